/*
 * Checks the date and time helpers against a table of cases. Each case runs one call, outcomeOf
 * turns its result, or the std::invalid_argument it throws, into text, and that text must match
 * the case's regular expression in full. Local time is set to UTC first, so parsed texts and their
 * epoch counts agree with no offset. Cases on the current time check only the shape of the text,
 * since its digits change from run to run.
 */
#include "LoggerDateTime.h"

// With sanitizers, GCC 12 reports maybe-uninitialized members deep inside
// std::regex's automaton; the warning is a known false positive there.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <chrono>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "Conversion.h"
#include "LogFileFixture.h"

namespace
{

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

// Gives Boost's simple text form, with the month as a three-letter name, or the name of a special
// value such as not-a-date-time.
std::wstring textOf(const ptime& time)
{
    return boost::posix_time::to_simple_wstring(time);
}

// Only whole seconds since the epoch survive: to_time_t drops any fraction before the count is
// printed as a decimal number.
std::wstring textOf(std::chrono::system_clock::time_point point)
{
    return std::to_wstring(static_cast<long long>(std::chrono::system_clock::to_time_t(point)));
}

// Runs |call| and gives its text, or "throws: " and the exception's text.
std::wstring outcomeOf(const std::function<std::wstring()>& call)
{
    // Only std::invalid_argument becomes text here; any other exception escapes and fails the
    // test, so a case cannot pass by throwing something else.
    try
    {
        return call();
    }
    catch (const std::invalid_argument& e)
    {
        return L"throws: " + nvs::convert(std::string(e.what()), 0);
    }
}

// kDotted is the layout that getDateTime uses when no format is given, as the "default format" and
// "ptime round trip" cases show.
const std::wstring kDotted = L"%d.%m.%Y %H:%M:%S";
const std::wstring kIso = L"%Y-%m-%d %H:%M:%S";

TEST(LoggerDateTime, FormatsAndParses)
{
    // Must run before any case: string2TimePoint reads text as local standard time, and the
    // expected epoch counts below assume that local time is UTC.
    logger_test::useUtcAsLocalTime();
    const ptime sample = time_from_string("2026-12-15 06:29:24.004211");
    // Boundaries for string2TimePoint: the first second of the epoch gives 0, while the second
    // before it, a time of day alone and a year past the clock's range all throw instead of giving
    // a negative or wrapped count.
    struct
    {
        const char* what;
        std::function<std::wstring()> call;
        // Matched in full with regex_match, so dots and the '|' in the texts are escaped and
        // nothing extra may follow.
        const wchar_t* expected;  // a regular expression
    } kCases[] = {
        // Formatting a given time.
        {"full format with microseconds", [&] { return getDateTime(sample, L"%Y-%m-%d %H:%M:%S.%f"); },
         L"2026-12-15 06:29:24\\.004211"},
        {"default format drops the fraction", [&] { return getDateTime(sample); }, L"15\\.12\\.2026 06:29:24"},
        {"special value", [&] { return getDateTime(ptime(), kDotted); }, L"not-a-date-time"},
        // The current time: only its shape is known.
        {"current date", [] { return getCurrentDate(); }, L"\\d{2}\\.\\d{2}\\.\\d{4}"},
        {"current time", [] { return getCurrentTime(); }, L"\\d{2}:\\d{2}:\\d{2}"},
        {"current time, own format", [] { return getCurrentTime(L"%Y|%j"); }, L"\\d{4}\\|\\d{3}"},
        {"whole seconds give zero microseconds", [] { return getCurrentDateTime(L"%S.%f", false); },
         L"\\d{2}\\.000000"},
        // std::get_time parsing, read as local standard time (UTC here).
        {"parse to a time point", [] { return textOf(string2TimePoint(L"2026-12-15 06:29:24", kIso)); }, L"1797316164"},
        {"time point round trip",
         []
         {
             // Converting through time_t keeps whole seconds only, so the round trip holds because
             // the parsed text has no fraction.
             const auto point = string2TimePoint(L"2026-12-15 06:29:24", kIso);
             return getDateTime(boost::posix_time::from_time_t(std::chrono::system_clock::to_time_t(point)), kIso);
         },
         L"2026-12-15 06:29:24"},
        {"text that does not match", [] { return textOf(string2TimePoint(L"15/12/2026", kIso)); },
         L"throws: Invalid date/time format\\. Expected format: %Y-%m-%d %H:%M:%S"},
        {"time of day alone falls before 1970", [] { return textOf(string2TimePoint(L"06:29:24", L"%H:%M:%S")); },
         L"throws: Invalid date/time format\\. Expected format: %H:%M:%S"},
        {"last second before 1970", [] { return textOf(string2TimePoint(L"1969-12-31 23:59:59", kIso)); },
         L"throws: Invalid date/time format\\. Expected format: %Y-%m-%d %H:%M:%S"},
        // The clock's nanoseconds would overflow: refused, not wrapped round.
        {"beyond the clock's range", [] { return textOf(string2TimePoint(L"4054-12-15 06:29:24", kIso)); },
         L"throws: Invalid date/time format\\. Expected format: %Y-%m-%d %H:%M:%S"},
        {"first second of 1970", [] { return textOf(string2TimePoint(L"1970-01-01 00:00:00", kIso)); }, L"0"},
        // Facet parsing into a ptime; a failed read is not-a-date-time.
        {"parse to a ptime", [] { return textOf(getDateTime(std::wstring(L"15.12.2026 06:29:24"), kDotted)); },
         L"2026-Dec-15 06:29:24"},
        {"ptime round trip", [] { return getDateTime(getDateTime(std::wstring(L"15.12.2026 06:29:24"), kDotted)); },
         L"15\\.12\\.2026 06:29:24"},
        {"empty text", [] { return textOf(getDateTime(std::wstring(), kDotted)); }, L"not-a-date-time"},
        {"month 13", [] { return textOf(getDateTime(std::wstring(L"15.13.2026 06:29:24"), kDotted)); },
         L"not-a-date-time"},
    };
    for (const auto& c : kCases)
    {
        // Names the failing case in the failure output, because all cases share one loop.
        SCOPED_TRACE(c.what);
        const std::wstring outcome = outcomeOf(c.call);
        // The pattern is compiled again for every case, and the outcome is converted to narrow
        // text only so gtest can print it.
        EXPECT_TRUE(std::regex_match(outcome, std::wregex(c.expected))) << nvs::convert(outcome, 0);
    }
}

}  // namespace
