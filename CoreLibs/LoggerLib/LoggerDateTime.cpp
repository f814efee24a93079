#include "LoggerDateTime.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "Conversion.h"

std::wstring getDateTime(const boost::posix_time::ptime& time, const std::wstring& format)
{
    // The locale owns the facet from here on, also when building it fails.
    auto* facet = new boost::posix_time::wtime_facet();
    facet->format(format.c_str());
    const std::locale locale(std::locale::classic(), facet);
    std::wostringstream stream;
    stream.imbue(locale);
    stream << time;
    return stream.str();
}

std::wstring getCurrentDateTime(const std::wstring& format, bool withMicroseconds)
{
    const boost::posix_time::ptime now = withMicroseconds ? boost::posix_time::microsec_clock::local_time()
                                                          : boost::posix_time::second_clock::local_time();
    return getDateTime(now, format);
}

std::wstring getDateTime(const boost::posix_time::ptime& time)
{
    return getDateTime(time, L"%d.%m.%Y %H:%M:%S");
}

std::wstring getCurrentTime(const std::wstring& format)
{
    return getDateTime(boost::posix_time::second_clock::local_time(), format);
}

std::wstring getCurrentTime()
{
    return getCurrentTime(L"%H:%M:%S");
}

std::wstring getCurrentDate()
{
    return getCurrentTime(L"%d.%m.%Y");
}

std::chrono::system_clock::time_point string2TimePoint(const std::wstring& text, const std::wstring& format)
{
    const auto refuse = [&format]()
    { return std::invalid_argument("Invalid date/time format. Expected format: " + nvs::convert(format, 0)); };
    std::wistringstream stream(text);
    std::tm fields{};  // tm_isdst 0: the text is read as standard time
    stream >> std::get_time(&fields, format.c_str());
    if (stream.fail())
        throw refuse();
    // mktime's error value -1 is also the second before 1970; both are refused.
    // The clock counts nanoseconds in 64 bits: beyond 2262 its time point
    // would overflow.
    const std::time_t seconds = std::mktime(&fields);
    const auto latest =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::duration::max()).count();
    if (seconds < 0 || seconds > latest)
        throw refuse();
    return std::chrono::system_clock::from_time_t(seconds);
}

boost::posix_time::ptime getDateTime(const std::wstring& text, const std::wstring& format)
{
    auto* facet = new boost::posix_time::wtime_input_facet(format);
    const std::locale locale(std::locale::classic(), facet);
    std::wistringstream stream(text);
    stream.imbue(locale);
    // A failed read leaves the value as it was: not-a-date-time.
    boost::posix_time::ptime time(boost::posix_time::not_a_date_time);
    stream >> time;
    return time;
}
