/*
 * Implements the record object, the core exception handler, the console formatting and the
 * logger's filter and console setup. FlexibleLogger::write opens a record on the global source
 * tag_logger, where the core filter set by setSeverityLowerBound or setOnlyUsefullFilter decides
 * whether it is accepted. The record collects text and pushes itself through the same source when
 * destroyed. Console sinks pick their line format from s_onlyUsefull when they are created, so
 * setOnlyUsefullFilter must run before setConsoleLog for message-only console lines. The static
 * members are shared by every logger object and are changed without a lock.
 */
#include "Logger"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <locale>
#include <sstream>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/expressions/filter.hpp>
#include <boost/log/expressions/message.hpp>
#include <boost/log/utility/exception_handler.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/log/utility/setup/console.hpp>
#include <boost/phoenix/bind/bind_function.hpp>

#include "Conversion.h"
#include "LoggerDateTime.h"
#include "LoggerFormatting.h"

namespace logging = boost::log;
namespace sinks = boost::log::sinks;

// One lazily created global source; write() opens records on it and the record destructor pushes
// them through it.
BOOST_LOG_GLOBAL_LOGGER_DEFAULT(nvs::logger::tag_logger, nvs::logger::GlobalLoggerType)

namespace nvs
{
namespace logger
{

ConsoleSinkPtr FlexibleLogger::s_consoleInfoLogger;
ConsoleSinkPtr FlexibleLogger::s_consoleErrorLogger;
// Before any bound is set, the core has no filter and every record passes, matching this initial
// trace.
severity_level FlexibleLogger::s_currentSeverityLevel = trace;
bool FlexibleLogger::s_onlyUsefull = false;

// Case-sensitive exact match against the six names; the matching index is cast to the severity
// value, and any other text, the empty string included, gives trace.
severity_level convertStrToLoggerSeverity(const std::string& text)
{
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        if (text == severityLevelStrings[i])
            return static_cast<severity_level>(i);
    }
    return trace;
}

// ---------------------------------------------------------------------------
// FlexibleLoggerRecord
// ---------------------------------------------------------------------------

FlexibleLoggerRecord::FlexibleLoggerRecord() noexcept = default;

// boost::move leaves the caller's record empty. A rejected, empty record leaves the stream
// unattached, and the m_record checks then drop every insertion.
FlexibleLoggerRecord::FlexibleLoggerRecord(boost::log::record& record) : m_record(boost::move(record))
{
    if (m_record)
        m_stream.attach_record(m_record);
}

FlexibleLoggerRecord::FlexibleLoggerRecord(FlexibleLoggerRecord&& other) noexcept
{
    if (other.m_record)
    {
        // Attaching a stream gives the record a new, empty message: carry the
        // text inserted so far over to it.
        other.m_stream.flush();
        // Read only after the flush, which moves the buffered text into the record's Message
        // attribute.
        std::wstring text;
        if (const auto message = boost::log::extract<std::wstring>("Message", other.m_record.attribute_values()))
            text = message.get();
        // Detaching before the move keeps other's stream from pointing at a record it no longer
        // holds; other's destructor then sees an empty record and pushes nothing.
        other.m_stream.detach_from_record();
        m_record = boost::move(other.m_record);
        try
        {
            m_stream.attach_record(m_record);
            m_stream << text;
        }
        catch (...)
        {
            // Only allocation can fail here; the record is dropped rather than
            // leaving a move constructor by an exception.
            m_stream.detach_from_record();
            m_record.reset();
        }
    }
}

FlexibleLoggerRecord::~FlexibleLoggerRecord()
{
    // A record that was never accepted has no attached stream, so there is nothing to flush or
    // push.
    if (!m_record)
        return;
    try
    {
        // Without the flush, the last insertions would stay in the stream buffer and never reach
        // the Message attribute.
        m_stream.flush();
        tag_logger::get().push_record(boost::move(m_record));
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << std::endl;
    }
    catch (...)
    {
        std::cerr << "unknown exception" << std::endl;
    }
    // Runs whether the push succeeded or failed, so the stream never keeps a reference to the
    // moved-out record.
    m_stream.detach_from_record();
}

FlexibleLoggerRecord& FlexibleLoggerRecord::operator<<(std::wostream& (*manip)(std::wostream&)) &
{
    if (m_record)
        m_stream << manip;
    return *this;
}

FlexibleLoggerRecord& FlexibleLoggerRecord::operator<<(std::ios_base& (*manip)(std::ios_base&)) &
{
    if (m_record)
        m_stream << manip;
    return *this;
}

// ---------------------------------------------------------------------------
// Exception handler
// ---------------------------------------------------------------------------

namespace
{
// A narrow copy of the local time prefix, because the handler writes to the narrow std::cerr.
std::string handlerTimePrefix()
{
    return convert(getCurrentDateTime(L"%d.%m.%Y %H:%M:%S ", false), 0);
}
}  // namespace

void FlexibleLoggerExceptionHandler::operator()(const std::exception& e) const
{
    std::cerr << handlerTimePrefix() << "Exception in logger: " << e.what() << std::endl;
}

void FlexibleLoggerExceptionHandler::operator()() const
{
    std::cerr << handlerTimePrefix() << "Unknown exception in logger" << std::endl;
}

// ---------------------------------------------------------------------------
// Console line
// ---------------------------------------------------------------------------

namespace detail
{
namespace
{
// The console streams, and the file sinks' conversion to UTF-8, encode
// through the program's UTF-8 facet, which refuses units above U+10FFFF (the
// UTF-8 decoder can make them, up to U+1FFFFF, from four-byte forms in
// arguments or file names). The standard-error stream then throws from a
// destructor and the process terminates; the standard-output stream goes bad
// and loses every later line; a file sink loses the record. Such units are
// shown as U+FFFD.
template <typename StreamT> void writePrintableMessage(const boost::log::record_view& record, StreamT& stream)
{
    const auto message = boost::log::extract<std::wstring>("Message", record);
    if (!message)
        return;
    const std::wstring& text = message.get();
    // Codes up to 0x10FFFF are accepted. Where wchar_t is 16 bits wide, every unit passes and the
    // text is written unchanged.
    const auto printable = [](wchar_t c) { return static_cast<std::uint32_t>(c) <= 0x10FFFFu; };
    // The common case writes the text without copying it.
    if (std::all_of(text.begin(), text.end(), printable))
    {
        stream << text;
        return;
    }
    // The record view is read-only, so replacement is done on a copy; for example, a unit 0x110000
    // becomes U+FFFD while the rest of the text is kept.
    std::wstring shown(text);
    std::replace_if(
        shown.begin(), shown.end(), [&](wchar_t c) { return !printable(c); }, L'\uFFFD');
    stream << shown;
}
}  // namespace

// The two overloads let wide console formatters and narrow file formatters share the same
// replacement.
void writeMessage(const boost::log::record_view& record, boost::log::wformatting_ostream& stream)
{
    writePrintableMessage(record, stream);
}

void writeMessage(const boost::log::record_view& record, boost::log::formatting_ostream& stream)
{
    writePrintableMessage(record, stream);
}

std::string timeStampText(const boost::posix_time::ptime& time)
{
    // Special values such as not-a-date-time have no date parts to print, so their library name is
    // written instead.
    if (time.is_special())
        return boost::posix_time::to_simple_string(time);
    const auto date = time.date();
    const auto tod = time.time_of_day();
    char text[64];
    // With microsecond resolution, 9:05:03.25 prints as "09:05:03.250000"; the 64-byte buffer
    // holds any four-digit year.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%06ld", static_cast<int>(date.year()),
                  static_cast<int>(date.month()), static_cast<int>(date.day()), static_cast<int>(tod.hours()),
                  static_cast<int>(tod.minutes()), static_cast<int>(tod.seconds()),
                  static_cast<long>(tod.fractional_seconds()));
    return text;
}
}  // namespace detail

namespace
{
using detail::writeMessage;

// "[time] [P:pid] [T:thread] [severity] message"; a missing attribute leaves
// its piece empty (time, severity, message) or 0 (process, thread).
void formatConsoleLine(const boost::log::record_view& record, boost::log::wformatting_ostream& stream)
{
    stream << L"[";
    if (const auto time = record[timestamp])
        stream << convert(detail::timeStampText(time.get()), 0);
    stream << L"] [P:" << get_native_id(record[process_id]) << L"] [T:" << get_native_id(record[thread_id]) << L"] [";
    if (const auto level = record[severity])
        stream << level.get();
    stream << L"] ";
    writeMessage(record, stream);
}

void formatMessageOnly(const boost::log::record_view& record, boost::log::wformatting_ostream& stream)
{
    writeMessage(record, stream);
}

// A record without a Severity attribute passes neither console filter, so it reaches neither
// stream.
bool severityBelowError(const boost::log::attribute_value_set& values)
{
    const auto level = boost::log::extract<severity_level>("Severity", values);
    return level && level.get() < error;
}

bool severityAtLeastError(const boost::log::attribute_value_set& values)
{
    const auto level = boost::log::extract<severity_level>("Severity", values);
    return level && level.get() >= error;
}

// add_console_log registers the sink in the core. The formatter is fixed at this point, so
// changing s_onlyUsefull later only affects sinks made afterwards.
ConsoleSinkPtr addConsoleSink(std::wostream& stream, bool (*filter)(const boost::log::attribute_value_set&))
{
    ConsoleSinkPtr sink = boost::log::add_console_log(stream, boost::log::keywords::auto_flush = true);
    // A newline is added only when the message does not already end with one, so no blank lines
    // appear.
    sink->locked_backend()->set_auto_newline_mode(sinks::auto_newline_mode::insert_if_missing);
    if (FlexibleLogger::s_onlyUsefull)
        sink->set_formatter(&formatMessageOnly);
    else
        sink->set_formatter(&formatConsoleLine);
    sink->set_filter(filter);
    return sink;
}
}  // namespace

// ---------------------------------------------------------------------------
// FlexibleLogger
// ---------------------------------------------------------------------------

FlexibleLogger::FlexibleLogger()
{
    const auto core = boost::log::core::get();
    // With std::nothrow, an exception that is not a std::exception reaches the handler's
    // argument-less operator instead of leaving the core.
    core->set_exception_handler(
        boost::log::make_exception_handler<std::exception>(FlexibleLoggerExceptionHandler(), std::nothrow));
    boost::log::add_common_attributes();
    core->add_global_attribute("UTCTimeStamp", boost::log::attributes::utc_clock());
}

FlexibleLogger::~FlexibleLogger()
{
    // The reaper uses the members below; it must have ended before they go.
    stopReaperThread();
}

// open_record applies the core filter. A rejected record comes back empty and produces an empty
// FlexibleLoggerRecord, so the caller's insertions are never formatted.
FlexibleLoggerRecord FlexibleLogger::write(severity_level level, channel ch)
{
    auto& source = tag_logger::get();
    boost::log::record record =
        source.open_record((boost::log::keywords::severity = level, boost::log::keywords::channel = ch));
    if (record)
        return FlexibleLoggerRecord(record);
    return FlexibleLoggerRecord();
}

severity_level FlexibleLogger::getCurrentSeverityLevel() const
{
    return s_currentSeverityLevel;
}

namespace
{
// For example, with bound warning, an info record on general is dropped but an info record on
// useful passes. A record with neither attribute is dropped.
bool lowerBoundFilter(severity_level bound, const boost::log::attribute_value_set& values)
{
    const auto level = boost::log::extract<severity_level>("Severity", values);
    const auto ch = boost::log::extract<channel>("Channel", values);
    return (level && level.get() >= bound) || (ch && ch.get() != general);
}

bool usefulOnlyFilter(const boost::log::attribute_value_set& values)
{
    const auto ch = boost::log::extract<channel>("Channel", values);
    return ch && ch.get() == useful;
}

bool usefulAtLeastFilter(severity_level bound, const boost::log::attribute_value_set& values)
{
    const auto level = boost::log::extract<severity_level>("Severity", values);
    const auto ch = boost::log::extract<channel>("Channel", values);
    // For example, with bound info, an info record on useful passes, an info record on general is
    // dropped, and a warning on general passes.
    return (level && level.get() >= bound && ch && ch.get() == useful) || (level && level.get() >= warning);
}
}  // namespace

// set_filter replaces any earlier filter, the only-useful one included, but s_onlyUsefull stays
// set, so sinks made later still print the message alone.
void FlexibleLogger::setSeverityLowerBound(severity_level level)
{
    boost::log::core::get()->set_filter([level](const boost::log::attribute_value_set& values)
                                        { return lowerBoundFilter(level, values); });
    s_currentSeverityLevel = level;
}

void FlexibleLogger::setSeverityLowerBound(const std::wstring& levelName)
{
    setSeverityLowerBound(convertStrToLoggerSeverity(convert(levelName, 0)));
}

void FlexibleLogger::setOnlyUsefullFilter(const std::wstring& filter)
{
    if (filter.empty())
    {
        // The stored bound is left as it was, so getCurrentSeverityLevel still reports the earlier
        // value.
        boost::log::core::get()->set_filter(&usefulOnlyFilter);
    }
    else
    {
        const severity_level level = convertStrToLoggerSeverity(convert(filter, 0));
        boost::log::core::get()->set_filter([level](const boost::log::attribute_value_set& values)
                                            { return usefulAtLeastFilter(level, values); });
        s_currentSeverityLevel = level;
    }
    // Affects only sinks created after this call; sinks that already exist keep their formatter.
    s_onlyUsefull = true;
}

void FlexibleLogger::setConsoleLog()
{
    // Removing first means repeated calls do not duplicate every console line.
    removeConsoleLog();
    s_consoleInfoLogger = addConsoleSink(std::wcout, &severityBelowError);
    s_consoleErrorLogger = addConsoleSink(std::wcerr, &severityAtLeastError);
}

// The static handles stay set after removal, so a later setConsoleLog removes these same sinks
// again before making new ones.
void FlexibleLogger::removeConsoleLog()
{
    const auto core = boost::log::core::get();
    if (s_consoleInfoLogger)
        core->remove_sink(s_consoleInfoLogger);
    if (s_consoleErrorLogger)
        core->remove_sink(s_consoleErrorLogger);
}

}  // namespace logger
}  // namespace nvs
