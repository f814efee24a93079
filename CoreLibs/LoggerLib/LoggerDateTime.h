#pragma once

// Time texts of the logger's unit. Formats use the flags of Boost.Date_Time's
// time facets (the strftime flags plus "%f" for six digits of microseconds),
// except string2TimePoint, whose format is that of std::get_time.

#include <chrono>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

// getDateTime returns |time| formatted with |format|. The result does not
// depend on the global locale.
std::wstring getDateTime(const boost::posix_time::ptime& time, const std::wstring& format);

// getCurrentDateTime returns the current local time formatted with |format|, at
// microsecond resolution when |withMicroseconds| is set, else whole seconds.
std::wstring getCurrentDateTime(const std::wstring& format, bool withMicroseconds);

// getDateTime returns |time| as "%d.%m.%Y %H:%M:%S".
std::wstring getDateTime(const boost::posix_time::ptime& time);

// getCurrentTime returns the current local time, whole seconds, formatted with
// |format|; without a format as "%H:%M:%S".
std::wstring getCurrentTime(const std::wstring& format);
std::wstring getCurrentTime();

// getCurrentDate returns the current local date as "%d.%m.%Y".
std::wstring getCurrentDate();

// string2TimePoint reads |text| with std::get_time and |format| in the global
// locale, as local standard time; fields the format does not set are 0. It
// throws std::invalid_argument "Invalid date/time format. Expected format: "
// and the format when the text does not match or the time cannot be given,
// lies before 1970-01-01 00:00:00 UTC or after the clock's range (2262).
std::chrono::system_clock::time_point string2TimePoint(const std::wstring& text, const std::wstring& format);

// getDateTime reads |text| with |format|. A text from which no time can be
// read gives not-a-date-time; nothing is thrown for it.
boost::posix_time::ptime getDateTime(const std::wstring& text, const std::wstring& format);
