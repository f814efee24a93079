// The administrative and client-session sinks of the logger and their reaper.

#include <iostream>
#include <stdexcept>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/utility/setup/file.hpp>

#include "Logger"
#include "LoggerDateTime.h"

namespace fs = boost::filesystem;
namespace keywords = boost::log::keywords;
namespace sinks = boost::log::sinks;

namespace nvs
{
namespace logger
{

namespace
{
// The log directory: |baseDirectory| joined with the directory part of
// |relativePattern|, its time placeholders filled in with the current local
// time. The file name part stays for the sink's own placeholders.
fs::path logDirectoryOf(const std::wstring& baseDirectory, const std::wstring& relativePattern)
{
    // Only the directory part of the pattern is kept, e.g. base "/var/log" with pattern
    // "%Y/%m/app_%N.log" gives "/var/log/%Y/%m".
    const fs::path directory = fs::path(baseDirectory) / fs::path(relativePattern).parent_path();
    // The whole joined path is used as the format, so a '%' in the base directory is read as a
    // flag too; the directory is fixed at this call and later records do not move it to a new
    // date.
    return fs::path(getDateTime(boost::posix_time::second_clock::local_time(), directory.wstring()));
}

fs::path fileNamePatternOf(const fs::path& logDirectory, const std::wstring& relativePattern)
{
    // The file name part keeps its placeholders (such as %N) for the file sink to fill in.
    return logDirectory / fs::path(relativePattern).filename();
}

// Without a bound every record passes; with one, the severity must be strictly above it (bound
// warning: error passes, warning does not), and a record without a severity_level "Severity" is
// dropped.
bool aboveBound(const boost::optional<severity_level>& lowerBound, const boost::log::attribute_value_set& values)
{
    if (!lowerBound)
        return true;
    const auto level = boost::log::extract<severity_level>("Severity", values);
    return level && level.get() > *lowerBound;
}

// Only records whose "Administrative" attribute is present and true pass; the bound is captured by
// value.
boost::log::filter administrativeFilter(boost::optional<severity_level> lowerBound)
{
    return [lowerBound](const boost::log::attribute_value_set& values)
    {
        const auto administrative = boost::log::extract<bool>("Administrative", values);
        return administrative && administrative.get() && aboveBound(lowerBound, values);
    };
}

// The session id must match exactly, and administrative records never reach a session log even
// with a matching id; a record without "Administrative" counts as non-administrative.
boost::log::filter sessionFilter(const std::wstring& sessionId, boost::optional<severity_level> lowerBound)
{
    return [sessionId, lowerBound](const boost::log::attribute_value_set& values)
    {
        const auto id = boost::log::extract<std::wstring>("Session", values);
        if (!id || id.get() != sessionId)
            return false;
        const auto administrative = boost::log::extract<bool>("Administrative", values);
        if (administrative && administrative.get())
            return false;
        return aboveBound(lowerBound, values);
    };
}
}  // namespace

// ---------------------------------------------------------------------------
// ClientSessionLogBackend
// ---------------------------------------------------------------------------

FlexibleLogger::ClientSessionLogBackend::ClientSessionLogBackend(const FileSinkPtr& sink)
    : m_sink(sink), m_creationTime(std::chrono::system_clock::now()), m_currentFilePath(std::make_shared<fs::path>())
{
    auto backend = sink->locked_backend();
    // The handler captures this holder, which is why the destructor clears it before the holder
    // goes away.
    backend->set_open_handler([this](std::ostream& stream) { openNewFileHandler(stream); });
    const std::shared_ptr<fs::path> path = m_currentFilePath;
    // The close handler holds its own share of the path, not this holder, so it does not depend on
    // the holder's lifetime.
    backend->set_close_handler([path](std::ostream& stream) { closeFileHandler(stream, path); });
}

FlexibleLogger::ClientSessionLogBackend::~ClientSessionLogBackend()
{
    // The open handler refers to this holder; a sink that outlives it (still
    // registered, or reached by a record already on its way) must not call it.
    const FileSinkPtr sink = m_sink.lock();
    // A sink that no longer exists has no handlers left to clear.
    if (!sink)
        return;
    try
    {
        auto backend = sink->locked_backend();
        // Empty handler objects replace the ones that refer to this holder.
        backend->set_open_handler(sinks::text_file_backend::open_handler_type());
        backend->set_close_handler(sinks::text_file_backend::close_handler_type());
    }
    catch (...)
    {
        // Only allocation inside the lock can fail; nothing to undo.
    }
}

// Runs each time the backend opens a file and records that file's name in the shared path; errors
// go to standard output instead of leaving the handler.
void FlexibleLogger::ClientSessionLogBackend::openNewFileHandler(std::ostream&)
{
    try
    {
        const FileSinkPtr sink = m_sink.lock();
        if (!sink)
            throw std::runtime_error("Backend not valid");
        const auto backend = sink->locked_backend();
        if (!backend)
            throw std::runtime_error("Getting locked backend failed");
        *m_currentFilePath = backend->get_current_file_name();
    }
    catch (const std::exception& e)
    {
        std::cout << e.what() << std::endl;
    }
    catch (...)
    {
        std::cout << "unknown exception" << std::endl;
    }
}

void FlexibleLogger::ClientSessionLogBackend::closeFileHandler(std::ostream&, std::shared_ptr<fs::path>)
{
}

FileSinkPtr FlexibleLogger::ClientSessionLogBackend::sink() const
{
    // Empty once the sink is gone.
    return m_sink.lock();
}

bool FlexibleLogger::ClientSessionLogBackend::mayBeReaped(const std::chrono::seconds& period,
                                                          std::chrono::system_clock::time_point now) const
{
    // A count of 1 means the logging core's registration is the only owner left, so no caller
    // still holds the sink; an expired sink (count 0) is never reaped. With period 60 s, the first
    // pass after 60 s since creation removes it.
    return m_sink.use_count() == 1 && now - m_creationTime > period;
}

// ---------------------------------------------------------------------------
// FlexibleLogger
// ---------------------------------------------------------------------------

void FlexibleLogger::setAdministrativeLog(const std::wstring& baseDirectory, const std::wstring& relativePattern,
                                          std::uint64_t rotationSize,
                                          std::unique_ptr<RotationTimePoint>& rotationTimePoint,
                                          boost::optional<severity_level> lowerBound)
{
    const fs::path directory = logDirectoryOf(baseDirectory, relativePattern);
    // The directory must exist before the sink opens its first file in it.
    fs::create_directories(directory);
    // Without a rotation time point the predicate is empty, so only the size limit rotates.
    const auto rotation = rotationTimePoint
                              ? sinks::text_file_backend::time_based_rotation_predicate(*rotationTimePoint)
                              : sinks::text_file_backend::time_based_rotation_predicate();
    const FileSinkPtr sink = boost::log::add_file_log(
        keywords::file_name = fileNamePatternOf(directory, relativePattern).wstring(),
        keywords::target_file_name = std::wstring(), keywords::filter = administrativeFilter(lowerBound),
        keywords::rotation_size = rotationSize, keywords::time_based_rotation = rotation, keywords::auto_flush = true,
        keywords::format = s_fileLogFormatter);
    {
        auto backend = sink->locked_backend();
        // Rotated files are collected into the same directory they were written in.
        backend->set_file_collector(sinks::file::make_collector(keywords::target = directory));
        // Scanning existing matching files with counter update makes the %N counter continue after
        // files left by earlier runs.
        backend->scan_for_files(sinks::file::scan_matching, true);
    }
    // The holder installs the open and close handlers on the new sink; any previous holder is
    // destroyed here and clears its own sink's handlers.
    m_administrativeLog = std::make_unique<ClientSessionLogBackend>(sink);
}

FileSinkPtr FlexibleLogger::setClientSessionLog(const std::wstring& baseDirectory, const std::wstring& relativePattern,
                                                const nvs::common::SessionParameters& session,
                                                boost::optional<severity_level> lowerBound, fs::path& logDirectory)
{
    // Administrative sessions get no sink; their records reach the administrative log through its
    // filter.
    if (session.isAdministrative())
        return FileSinkPtr();
    // The output directory is set even when an existing sink is returned, from the current time.
    logDirectory = logDirectoryOf(baseDirectory, relativePattern);

    // The mutex is recursive because findClientSessionLog takes it again on this thread.
    const std::lock_guard<std::recursive_mutex> lock(m_sessionLogsMutex);
    // An entry whose sink has expired yields an empty pointer here, so a new sink is made.
    if (FileSinkPtr existing = findClientSessionLog(session))
        return existing;

    fs::create_directories(logDirectory);
    // Session logs have no size limit and an empty time predicate, so they are not rotated.
    FileSinkPtr sink = boost::log::add_file_log(
        keywords::file_name = fileNamePatternOf(logDirectory, relativePattern).wstring(),
        keywords::target_file_name = std::wstring(),
        keywords::filter = sessionFilter(session.getSessionID(), lowerBound),
        keywords::time_based_rotation = sinks::text_file_backend::time_based_rotation_predicate(),
        keywords::auto_flush = true, keywords::format = s_fileLogFormatter);
    // An entry whose sink no longer exists is replaced, so that the session's
    // new sink can be found and reaped.
    m_clientSessionLogs[session] = std::make_unique<ClientSessionLogBackend>(sink);
    // While the caller holds this pointer, mayBeReaped refuses to remove the sink.
    return sink;
}

FileSinkPtr FlexibleLogger::findClientSessionLog(const nvs::common::SessionParameters& session)
{
    const std::lock_guard<std::recursive_mutex> lock(m_sessionLogsMutex);
    const auto found = m_clientSessionLogs.find(session);
    if (found == m_clientSessionLogs.end())
        return FileSinkPtr();
    // Empty when the entry remains but its sink has expired.
    return found->second->sink();
}

void FlexibleLogger::removeBackend(FileSinkPtr& sink)
{
    const std::lock_guard<std::recursive_mutex> lock(m_sessionLogsMutex);
    // Only the first matching entry is erased; a null sink matches the first entry whose sink has
    // expired.
    for (auto it = m_clientSessionLogs.begin(); it != m_clientSessionLogs.end(); ++it)
    {
        if (it->second->sink() == sink)
        {
            m_clientSessionLogs.erase(it);
            break;
        }
    }
    // The sink is removed from the core even when no entry matched.
    boost::log::core::get()->remove_sink(sink);
}

void FlexibleLogger::startReaperThread(const std::chrono::seconds& period)
{
    // One reaper at a time, and none may outlive the logger.
    stopReaperThread();
    // The old reaper is already joined, so the new thread reads the period without a lock.
    m_reaperPeriod = period;
    m_reaperThread = boost::thread(&FlexibleLogger::reaperThreadFunc, this);
}

void FlexibleLogger::stopReaperThread()
{
    if (!m_reaperThread.joinable())
        return;
    // The interruption takes effect at the sleep, so a pass already holding the mutex runs to its
    // end first.
    m_reaperThread.interrupt();
    m_reaperThread.join();
}

void FlexibleLogger::reaperThreadFunc()
{
    for (;;)
    {
        try
        {
            {
                // The mutex is held for the whole pass; session logs cannot be added, found or
                // removed meanwhile.
                const std::lock_guard<std::recursive_mutex> lock(m_sessionLogsMutex);
                const auto now = std::chrono::system_clock::now();
                for (auto it = m_clientSessionLogs.begin(); it != m_clientSessionLogs.end();)
                {
                    if (it->second->mayBeReaped(m_reaperPeriod, now))
                    {
                        // The core's share goes first, so the destructor run by erase may already
                        // find the sink gone.
                        boost::log::core::get()->remove_sink(it->second->sink());
                        it = m_clientSessionLogs.erase(it);
                    }
                    else
                    {
                        ++it;
                    }
                }
            }
            // Passes come about a second apart, so a sink is reaped up to about a second after its
            // period has run out.
            boost::this_thread::sleep(boost::posix_time::seconds(1));
        }
        catch (const boost::thread_interrupted&)
        {
            return;
        }
        catch (...)
        {
            // The pass is dropped; the next one waits its second, so that an
            // error that repeats does not spin.
            try
            {
                boost::this_thread::sleep(boost::posix_time::seconds(1));
            }
            catch (const boost::thread_interrupted&)
            {
                // An interruption during the pause after a failed pass also ends the thread.
                return;
            }
        }
    }
}

}  // namespace logger
}  // namespace nvs
