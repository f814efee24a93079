#pragma once

// The logger interface, the record object and the console implementation.
// Include "Logger" rather than this header.

#include <cstdint>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include <boost/log/core/record.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_channel_logger.hpp>
#include <boost/log/utility/value_ref.hpp>
#include <boost/shared_ptr.hpp>

#include "LoggerTypes.h"

namespace nvs
{
namespace logger
{

// The type of the process-wide global logger source (tag_logger).
using GlobalLoggerType = boost::log::sources::wseverity_channel_logger_mt<severity_level, channel>;

// FlexibleLoggerRecord is one record being written: insert text into it with
// operator<<; the record goes to the sinks when the object is destroyed (at the
// end of the full expression for the temporary that write() returns). A record
// that the filters rejected is empty: insertions into it are discarded.
// Narrow text is converted to wide with the locale that was global when the
// record was opened. Move-only.
class FlexibleLoggerRecord
{
public:
    FlexibleLoggerRecord() noexcept;
    // Takes |record| over and attaches the stream to it.
    explicit FlexibleLoggerRecord(boost::log::record& record);
    FlexibleLoggerRecord(FlexibleLoggerRecord&& other) noexcept;
    FlexibleLoggerRecord(const FlexibleLoggerRecord&) = delete;
    FlexibleLoggerRecord& operator=(const FlexibleLoggerRecord&) = delete;
    FlexibleLoggerRecord& operator=(FlexibleLoggerRecord&&) = delete;
    // Emits the record. Nothing leaves it: a failure of the push is written to
    // std::cerr as its what() text, or "unknown exception".
    ~FlexibleLoggerRecord();

    // True when the record was accepted and its text will be emitted.
    bool isOpen() const noexcept { return static_cast<bool>(m_record); }

    template <typename T>
    FlexibleLoggerRecord& operator<<(const T& value) &
    {
        if (m_record)
            m_stream << value;
        return *this;
    }
    // Insertions may start on the temporary that write() returns.
    template <typename T>
    FlexibleLoggerRecord& operator<<(const T& value) &&
    {
        return *this << value;
    }
    FlexibleLoggerRecord& operator<<(std::wostream& (*manip)(std::wostream&)) &;
    FlexibleLoggerRecord& operator<<(std::ios_base& (*manip)(std::ios_base&)) &;
    FlexibleLoggerRecord& operator<<(std::wostream& (*manip)(std::wostream&)) &&
    {
        return *this << manip;
    }
    FlexibleLoggerRecord& operator<<(std::ios_base& (*manip)(std::ios_base&)) &&
    {
        return *this << manip;
    }

private:
    boost::log::basic_record_ostream<wchar_t> m_stream;
    boost::log::record m_record;
};

// IFlexibleLogger is the logger handle that nearly every operation receives.
class IFlexibleLogger
{
public:
    virtual ~IFlexibleLogger() = default;
    // write opens a record at |level| on |ch|; see FlexibleLoggerRecord.
    virtual FlexibleLoggerRecord write(severity_level level, channel ch) = 0;
    // getCurrentSeverityLevel returns the lower bound last set.
    virtual severity_level getCurrentSeverityLevel() const = 0;
};

using IFlexibleLoggerPtr = std::shared_ptr<IFlexibleLogger>;

using ConsoleSinkPtr =
    boost::shared_ptr<boost::log::sinks::synchronous_sink<boost::log::sinks::basic_text_ostream_backend<wchar_t>>>;

// FlexibleLogger is the logger over the logging core. All objects share the
// core's configuration and the static members below; the system creates one.
// The configuration operations take no lock: call them from one thread while
// no other thread logs.
class FlexibleLogger : public IFlexibleLogger
{
public:
    // Installs the core exception handler and the global attributes "LineID",
    // "TimeStamp", "ProcessID", "ThreadID" and "UTCTimeStamp" (an attribute that
    // exists keeps its first value). Sets no filter and adds no sink.
    FlexibleLogger();
    // Leaves the core's filter, handler, attributes and sinks as they are.
    ~FlexibleLogger() override;

    FlexibleLoggerRecord write(severity_level level, channel ch) override;
    severity_level getCurrentSeverityLevel() const override;

    // Core filter: severity at or above |level|, or a channel other than
    // general. Records the bound.
    void setSeverityLowerBound(severity_level level);
    // The same for a severity name; a name that is none of the six means trace.
    void setSeverityLowerBound(const std::wstring& levelName);

    // Empty |filter|: only useful records pass (the bound is kept). Otherwise
    // useful records at or above the named level, and any record at or above
    // warning, pass; the bound becomes that level. Either way, sinks created
    // afterwards print the message alone.
    void setOnlyUsefullFilter(const std::wstring& filter);

    // Replaces the console sinks: records below error on std::wcout, error and
    // above on std::wcerr, each line ended and flushed.
    void setConsoleLog();
    // Removes the console sinks from the core.
    void removeConsoleLog();

    static ConsoleSinkPtr s_consoleInfoLogger;
    static ConsoleSinkPtr s_consoleErrorLogger;
    static severity_level s_currentSeverityLevel;
    static bool s_onlyUsefull;
};

// FlexibleLoggerExceptionHandler writes a failure inside the logging core to
// std::cerr as one line: the local time "%d.%m.%Y %H:%M:%S ", then
// "Exception in logger: " and what(), or "Unknown exception in logger".
struct FlexibleLoggerExceptionHandler
{
    using result_type = void;
    void operator()(const std::exception& e) const;
    void operator()() const;
};

// get_native_id returns the operating system's number behind a process or
// thread identifier, or 0 when |ref| is empty.
template <typename IdT, typename TagT>
std::uint64_t get_native_id(const boost::log::value_ref<IdT, TagT>& ref)
{
    if (!ref)
        return 0;
    return static_cast<std::uint64_t>(ref.get().native_id());
}

} // namespace logger
} // namespace nvs
