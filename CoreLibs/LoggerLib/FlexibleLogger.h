#pragma once

// The logger interface, the record object and the console implementation.
// Include "Logger" rather than this header.

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>

#include <boost/filesystem/path.hpp>
#include <boost/log/core/record.hpp>
#include <boost/log/expressions/formatter.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_channel_logger.hpp>
#include <boost/log/utility/value_ref.hpp>
#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/thread.hpp>
#include <boost/weak_ptr.hpp>

#include "LoggerTypes.h"
#include "SessionParameters.h"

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

    template <typename T> FlexibleLoggerRecord& operator<<(const T& value) &
    {
        if (m_record)
            m_stream << value;
        return *this;
    }
    // Insertions may start on the temporary that write() returns.
    template <typename T> FlexibleLoggerRecord& operator<<(const T& value) && { return *this << value; }
    FlexibleLoggerRecord& operator<<(std::wostream& (*manip)(std::wostream&)) &;
    FlexibleLoggerRecord& operator<<(std::ios_base& (*manip)(std::ios_base&)) &;
    FlexibleLoggerRecord& operator<<(std::wostream& (*manip)(std::wostream&)) && { return *this << manip; }
    FlexibleLoggerRecord& operator<<(std::ios_base& (*manip)(std::ios_base&)) && { return *this << manip; }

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

using FileSink = boost::log::sinks::synchronous_sink<boost::log::sinks::text_file_backend>;
// The handle of a file sink. The logging core owns every sink registered in it
// until it is removed from the core.
using FileSinkPtr = boost::shared_ptr<FileSink>;
using RotationTimePoint = boost::log::sinks::file::rotation_at_time_point;

// The tab-separated file line: time (with a tab and a blank after it), session
// (36 blanks when absent), thread id, severity, connection (22 blanks when
// absent), client host, user, sign method, action, object, each followed by a
// tab, then the message. Shared by addFileLog and the session sinks.
extern const boost::log::formatter s_fileLogFormatter;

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
    // Stops the reaper (interrupts it and waits for it: a pass sleeps at most a
    // second), then releases the holders. Leaves the core's filter, handler,
    // attributes and sinks as they are.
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

    // File sinks. Each creates the directory of its path with its parents
    // first; file names are Boost.Log patterns ("%N" the file counter, time
    // placeholders). Errors before the first record (directories, the sink,
    // the collector) leave as the file-system or logging library's exceptions.

    // A file sink with the bracketed line "[time] [T:thread] [session][severity]
    // message" (the message alone in only-useful mode). No rotation, no filter.
    void setFileLog(const std::wstring& fileNamePattern);

    // A file sink with the tab-separated line (the message alone in only-useful
    // mode), rotating at |rotationSize| bytes and at |rotationTimePoint| when it
    // is set, with a file collector in the file's directory limited to
    // |collectorLimit| bytes (0: no limit); the file counter continues after the
    // matching files found there. With |withOpenHandler| every new file starts
    // with a header and |linkPath| (when not empty) is made a hard link to it.
    FileSinkPtr addFileLog(const std::wstring& fileNamePattern, const std::wstring& linkPath,
                           std::uint64_t rotationSize, std::unique_ptr<RotationTimePoint>& rotationTimePoint,
                           std::uint64_t collectorLimit, bool withOpenHandler);

    // A rotating log whose current file is always reachable as |linkPath|. With
    // |splitSeverity|, records at or below it go to a side log in the
    // subdirectory named by that severity (collector limit |sideCollectorLimit|,
    // no header, no link) and the rest to the main log. A split severity above
    // critical is std::invalid_argument, before anything is created.
    void setFileLogWithRotation(const std::wstring& linkPath, const std::wstring& fileNamePattern,
                                std::uint64_t rotationSize, std::unique_ptr<RotationTimePoint>& rotationTimePoint,
                                boost::optional<severity_level> splitSeverity, std::uint64_t sideCollectorLimit);

    // Always throws std::runtime_error "setLogStash"; the arguments mean nothing.
    void setLogStash(const std::string&, const std::string&, const std::string&, const std::string&, int,
                     const std::chrono::milliseconds&, const boost::optional<severity_level>&);

    // The open handler of addFileLog: writes "Log file created in: " and the
    // time, then replaces whatever is at |linkPath| (a link of an earlier file
    // is removed, anything else renamed with ".bak" appended) by a hard link to
    // the file just opened, saying so in the file. Failures are written into
    // the file as "Exception: ..."; nothing leaves it. It uses no logger state,
    // so sinks that outlive the logger may still call it.
    static void openNewFileHandler(std::ostream& stream, const FileSinkPtr& sink, const std::wstring& linkPath);

    // Administrative and client-session sinks, chosen by record attributes. The
    // log directory is |baseDirectory| joined with the directory part of
    // |relativePattern|, with its time placeholders replaced by the current
    // local time; the file name part is left to the sink's own placeholders.

    // A sink for records whose "Administrative" is true (and whose severity is
    // above |lowerBound| when set), with a collector in its directory. Replaces
    // the holder of an earlier administrative sink; that sink stays in the core.
    void setAdministrativeLog(const std::wstring& baseDirectory, const std::wstring& relativePattern,
                              std::uint64_t rotationSize, std::unique_ptr<RotationTimePoint>& rotationTimePoint,
                              boost::optional<severity_level> lowerBound);

    // The sink of |session|: records whose "Session" equals its id and that are
    // not administrative (and above |lowerBound| when set). A live sink of the
    // session is returned again. An administrative session gets an empty handle
    // and nothing else happens; otherwise |logDirectory| receives the directory.
    FileSinkPtr setClientSessionLog(const std::wstring& baseDirectory, const std::wstring& relativePattern,
                                    const nvs::common::SessionParameters& session,
                                    boost::optional<severity_level> lowerBound, boost::filesystem::path& logDirectory);

    // The live sink of |session|, or an empty handle.
    FileSinkPtr findClientSessionLog(const nvs::common::SessionParameters& session);

    // Forgets the session whose sink is |sink|, if any, and removes |sink| from
    // the core either way.
    void removeBackend(FileSinkPtr& sink);

    // Starts the reaper: about once a second it drops the session sinks that
    // only the core still owns and that are older than |period|. A reaper
    // started earlier is stopped first.
    void startReaperThread(const std::chrono::seconds& period);

    static ConsoleSinkPtr s_consoleInfoLogger;
    static ConsoleSinkPtr s_consoleErrorLogger;
    static severity_level s_currentSeverityLevel;
    static bool s_onlyUsefull;

    // ClientSessionLogBackend watches an administrative or session sink: when
    // it was made and which file it has open. It does not own the sink; before
    // it goes it clears the handlers it gave the sink, so that no handler
    // outlives it.
    class ClientSessionLogBackend
    {
    public:
        explicit ClientSessionLogBackend(const FileSinkPtr& sink);
        ~ClientSessionLogBackend();
        ClientSessionLogBackend(const ClientSessionLogBackend&) = delete;
        ClientSessionLogBackend& operator=(const ClientSessionLogBackend&) = delete;

        // Records the name of the file just opened. Failures are written to
        // std::cout; nothing leaves it.
        void openNewFileHandler(std::ostream& stream);
        static void closeFileHandler(std::ostream& stream, std::shared_ptr<boost::filesystem::path> path);

        // The sink, or an empty handle when it no longer exists.
        FileSinkPtr sink() const;
        // True when only the logging core owns the sink and it was made more
        // than |period| before |now|.
        bool mayBeReaped(const std::chrono::seconds& period, std::chrono::system_clock::time_point now) const;

    private:
        boost::weak_ptr<FileSink> m_sink;
        std::chrono::system_clock::time_point m_creationTime;
        std::shared_ptr<boost::filesystem::path> m_currentFilePath;
    };

private:
    void reaperThreadFunc();
    void stopReaperThread();

    std::map<nvs::common::SessionParameters, std::unique_ptr<ClientSessionLogBackend>> m_clientSessionLogs;
    std::unique_ptr<ClientSessionLogBackend> m_administrativeLog;
    std::recursive_mutex m_sessionLogsMutex;  // guards m_clientSessionLogs
    std::chrono::seconds m_reaperPeriod{0};
    boost::thread m_reaperThread;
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
template <typename IdT, typename TagT> std::uint64_t get_native_id(const boost::log::value_ref<IdT, TagT>& ref)
{
    if (!ref)
        return 0;
    return static_cast<std::uint64_t>(ref.get().native_id());
}

}  // namespace logger
}  // namespace nvs
