/*
 * Each keyword below ties a record attribute's name to its value type, so that filters and
 * formatters can read the value by keyword. Reading a keyword gives an empty result when a record
 * lacks the attribute or holds it with another type.
 */
#pragma once

// Attribute keywords of the logger's records, for filters and formatters.

#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/attributes/current_process_id.hpp>
#include <boost/log/attributes/current_thread_id.hpp>
#include <boost/log/expressions/keyword.hpp>

#include "LoggerTypes.h"

namespace nvs
{
namespace logger
{

// The name string must equal the one records are tagged with; SessionSinks.cpp reads "Severity",
// "Administrative" and "Session" by these same strings, so a renamed attribute stops matching
// there too.
BOOST_LOG_ATTRIBUTE_KEYWORD(timestamp, "TimeStamp", boost::posix_time::ptime)
BOOST_LOG_ATTRIBUTE_KEYWORD(utc_timestamp, "UTCTimeStamp", boost::posix_time::ptime)
BOOST_LOG_ATTRIBUTE_KEYWORD(administrative, "Administrative", bool)
BOOST_LOG_ATTRIBUTE_KEYWORD(process_id, "ProcessID", boost::log::attributes::current_process_id::value_type)
BOOST_LOG_ATTRIBUTE_KEYWORD(thread_id, "ThreadID", boost::log::attributes::current_thread_id::value_type)
BOOST_LOG_ATTRIBUTE_KEYWORD(severity, "Severity", nvs::logger::severity_level)
BOOST_LOG_ATTRIBUTE_KEYWORD(connection, "Connection", std::string)
BOOST_LOG_ATTRIBUTE_KEYWORD(client_host_name, "ClientHostName", std::wstring)
BOOST_LOG_ATTRIBUTE_KEYWORD(user, "User", std::string)
BOOST_LOG_ATTRIBUTE_KEYWORD(signmethod, "SignMethod", std::wstring)
BOOST_LOG_ATTRIBUTE_KEYWORD(action, "Action", std::wstring)
BOOST_LOG_ATTRIBUTE_KEYWORD(object, "Object", std::wstring)
BOOST_LOG_ATTRIBUTE_KEYWORD(session, "Session", std::wstring)

}  // namespace logger
}  // namespace nvs
