#pragma once

// Pieces shared by the logger's console and file line formats; internal to
// the logger.

#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/core/record_view.hpp>
#include <boost/log/utility/formatting_ostream.hpp>

namespace nvs
{
namespace logger
{
namespace detail
{

// writeMessage inserts the record's "Message" (nothing when it has none), with
// units above U+10FFFF shown as U+FFFD so that the UTF-8 conversion of the
// stream cannot refuse it.
void writeMessage(const boost::log::record_view& record, boost::log::wformatting_ostream& stream);
void writeMessage(const boost::log::record_view& record, boost::log::formatting_ostream& stream);

// timeStampText returns |time| as "%Y-%m-%d %H:%M:%S.%f", or the special
// value's name ("not-a-date-time", ...).
std::string timeStampText(const boost::posix_time::ptime& time);

}  // namespace detail
}  // namespace logger
}  // namespace nvs
