#pragma once

// Severities and channels of the process-wide logger.

#include <cstdint>
#include <ostream>
#include <string>

namespace nvs
{
namespace logger
{

// A higher value is more severe; levels compare as integers.
enum severity_level : std::uint32_t
{
    trace = 0,
    debug = 1,
    info = 2,
    warning = 3,
    error = 4,
    critical = 5,
};

// The stream of interest of a record; never printed.
enum channel : std::uint32_t
{
    general = 0,  // ordinary records
    useful = 3,   // the check-result line
};

// The names of the severities, indexed by value. Each unit that includes this
// header has its own copy, built before main.
static const std::string severityLevelStrings[6] = {"trace", "debug", "info", "warning", "error", "critical"};

// convertStrToLoggerSeverity returns the severity whose name equals |text|
// exactly (case-sensitive), or trace when none does.
severity_level convertStrToLoggerSeverity(const std::string& text);

// Writes the severity's name, or its value as a signed decimal number when it
// is above critical. Wide streams get the name widened.
template <typename CharT, typename TraitsT>
std::basic_ostream<CharT, TraitsT>& operator<<(std::basic_ostream<CharT, TraitsT>& stream, severity_level level)
{
    const auto value = static_cast<std::uint32_t>(level);
    if (value <= 5)
    {
        const std::string& name = severityLevelStrings[value];
        for (char c : name)
            stream << static_cast<CharT>(c);  // the names are ASCII
    }
    else
    {
        stream << static_cast<std::int32_t>(value);
    }
    return stream;
}

}  // namespace logger
}  // namespace nvs
