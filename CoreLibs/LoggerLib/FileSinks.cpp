// The file and rotation sinks of the logger and the two file line formats.

#include <stdexcept>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/utility/setup/file.hpp>

#include "Conversion.h"
#include "Logger"
#include "LoggerFormatting.h"
#include "PathMasks.h"

namespace fs = boost::filesystem;
namespace keywords = boost::log::keywords;
namespace sinks = boost::log::sinks;

namespace nvs
{
namespace logger
{

namespace
{
using detail::writeMessage;

// "[time] [T:thread] [session][severity] message": the session piece only for
// a wide "Session", and no blank between it and the severity.
void formatBracketedLine(const boost::log::record_view& record, boost::log::formatting_ostream& stream)
{
    // The brackets are written even when the timestamp or severity is missing, so every line keeps
    // the same layout.
    stream << "[";
    if (const auto time = record[timestamp])
        stream << detail::timeStampText(time.get());
    stream << "] [T:" << get_native_id(record[thread_id]) << "] ";
    if (const auto id = record[session])
        stream << "[" << id.get() << "]";
    stream << "[";
    if (const auto level = record[severity])
        stream << level.get();
    stream << "] ";
    writeMessage(record, stream);
}

// Writes the value when it has type T, then a tab.
template <typename T>
void writeColumn(const boost::log::record_view& record, const char* name, boost::log::formatting_ostream& stream)
{
    // extract yields nothing both for a missing attribute and for one of another type; then only
    // the tab is written.
    if (const auto value = boost::log::extract<T>(name, record))
        stream << value.get();
    stream << '\t';
}

// A column that keeps its width when the record lacks the attribute: |blanks|
// blanks then a tab; present with another type than T, a tab alone.
template <typename T>
void writePaddedColumn(const boost::log::record_view& record, const char* name, std::size_t blanks,
                       boost::log::formatting_ostream& stream)
{
    // Looks the attribute up by name alone, whatever its type, so only a truly absent attribute is
    // padded.
    const auto& values = record.attribute_values();
    if (values.find(name) == values.end())
    {
        stream << std::string(blanks, ' ') << '\t';
        return;
    }
    writeColumn<T>(record, name, stream);
}

void formatTabSeparatedLine(const boost::log::record_view& record, boost::log::formatting_ostream& stream)
{
    // A missing timestamp writes nothing, not even its tab, so the remaining columns shift one
    // place left.
    if (const auto time = record[timestamp])
        stream << detail::timeStampText(time.get()) << "\t ";
    writePaddedColumn<std::wstring>(record, "Session", 36, stream);
    if (const auto id = record[thread_id])
        stream << id.get();  // the logging library's own text form, not the native number
    stream << '\t';
    if (const auto level = record[severity])
        stream << level.get();
    stream << '\t';
    writePaddedColumn<std::string>(record, "Connection", 22, stream);
    // These columns have no padding; each ends with a tab, so the message is always the last
    // column.
    writeColumn<std::wstring>(record, "ClientHostName", stream);
    writeColumn<std::string>(record, "User", stream);
    writeColumn<std::wstring>(record, "SignMethod", stream);
    writeColumn<std::wstring>(record, "Action", stream);
    writeColumn<std::wstring>(record, "Object", stream);
    writeMessage(record, stream);
}

void formatMessageOnly(const boost::log::record_view& record, boost::log::formatting_ostream& stream)
{
    writeMessage(record, stream);
}

// Creates the directory that will hold |path| and returns it (absolute).
fs::path prepareDirectoryOf(const std::wstring& path)
{
    // A relative pattern is resolved against the current working directory. Only the parent is
    // created, because the file name may hold placeholders. create_directories does nothing for an
    // existing directory and throws filesystem_error on failure.
    const fs::path directory = fs::absolute(fs::path(path)).parent_path();
    fs::create_directories(directory);
    return directory;
}

sinks::text_file_backend::time_based_rotation_predicate rotationPredicateOf(
    const std::unique_ptr<RotationTimePoint>& timePoint)
{
    // An empty predicate disables time-based rotation; only the size limit can then rotate the
    // file.
    if (!timePoint)
        return sinks::text_file_backend::time_based_rotation_predicate();
    // Copies the time point, so the predicate does not depend on the caller's object staying
    // alive.
    return sinks::text_file_backend::time_based_rotation_predicate(RotationTimePoint(*timePoint));
}
}  // namespace

const boost::log::formatter s_fileLogFormatter(&formatTabSeparatedLine);

void FlexibleLogger::setFileLog(const std::wstring& fileNamePattern)
{
    // This sink has no rotation size, no time rotation and no collector. add_file_log registers it
    // with the logging core, so the handle can be dropped.
    prepareDirectoryOf(fileNamePattern);
    const boost::log::formatter format =
        s_onlyUsefull ? boost::log::formatter(&formatMessageOnly) : boost::log::formatter(&formatBracketedLine);
    boost::log::add_file_log(keywords::file_name = fileNamePattern, keywords::target_file_name = std::wstring(),
                             keywords::time_based_rotation = rotationPredicateOf(nullptr), keywords::auto_flush = true,
                             keywords::format = format);
}

FileSinkPtr FlexibleLogger::addFileLog(const std::wstring& fileNamePattern, const std::wstring& linkPath,
                                       std::uint64_t rotationSize,
                                       std::unique_ptr<RotationTimePoint>& rotationTimePoint,
                                       std::uint64_t collectorLimit, bool withOpenHandler)
{
    const fs::path directory = prepareDirectoryOf(fileNamePattern);
    const boost::log::formatter format = s_onlyUsefull ? boost::log::formatter(&formatMessageOnly) : s_fileLogFormatter;
    FileSinkPtr sink = boost::log::add_file_log(
        keywords::file_name = fileNamePattern, keywords::target_file_name = std::wstring(),
        keywords::rotation_size = rotationSize, keywords::time_based_rotation = rotationPredicateOf(rotationTimePoint),
        keywords::auto_flush = true, keywords::format = format);

    // The collector moves rotated files into the pattern's own directory. A nonzero limit caps the
    // total size kept there, removing the oldest files; zero keeps everything. The scan picks up
    // files that already match the pattern, so they count toward the limit and the file counter
    // continues after them.
    auto backend = sink->locked_backend();
    if (collectorLimit != 0)
        backend->set_file_collector(
            sinks::file::make_collector(keywords::target = directory, keywords::max_size = collectorLimit));
    else
        backend->set_file_collector(sinks::file::make_collector(keywords::target = directory));
    backend->scan_for_files(sinks::file::scan_matching, true);

    // The open handler runs each time the back end opens a new file, after rotation too.
    if (withOpenHandler)
    {
        // The handler lives in the sink's own back end: a strong handle there
        // would keep the sink alive for ever.
        const boost::weak_ptr<FileSink> weakSink(sink);
        // lock() gives null once the sink is gone; openNewFileHandler then throws "Backend not
        // valid" and writes that into the stream.
        backend->set_open_handler([weakSink, linkPath](std::ostream& stream)
                                  { openNewFileHandler(stream, weakSink.lock(), linkPath); });
    }
    return sink;
}

void FlexibleLogger::setFileLogWithRotation(const std::wstring& linkPath, const std::wstring& fileNamePattern,
                                            std::uint64_t rotationSize,
                                            std::unique_ptr<RotationTimePoint>& rotationTimePoint,
                                            boost::optional<severity_level> splitSeverity,
                                            std::uint64_t sideCollectorLimit)
{
    // The severity names the side directory; an undefined one has no name.
    if (splitSeverity && static_cast<std::uint32_t>(*splitSeverity) > static_cast<std::uint32_t>(critical))
        throw std::invalid_argument("The split severity of a rotating log must be trace to critical");

    // The link's directory must exist before the main sink opens its first file, because the open
    // handler creates the hard link there.
    prepareDirectoryOf(linkPath);
    const FileSinkPtr mainSink = addFileLog(fileNamePattern, linkPath, rotationSize, rotationTimePoint, 0, true);
    if (!splitSeverity)
        return;

    const severity_level split = *splitSeverity;
    const fs::path mainPattern = fs::absolute(fs::path(fileNamePattern));
    // For example, the pattern "/var/log/app/app_%N.log" gives "/var/log/app/<name of the split
    // severity>/app_%N.log".
    const fs::path sidePattern =
        mainPattern.parent_path() / severityLevelStrings[static_cast<std::uint32_t>(split)] / mainPattern.filename();
    // The side sink gets no link and no open handler, but its own collector limit.
    const FileSinkPtr sideSink =
        addFileLog(sidePattern.wstring(), std::wstring(), rotationSize, rotationTimePoint, sideCollectorLimit, false);
    sideSink->set_filter(
        [split](const boost::log::attribute_value_set& values)
        {
            // Records at or below the split go to the side sink and the rest to the main one, so
            // each record goes to exactly one of them. A record without a Severity attribute
            // passes neither filter.
            const auto level = boost::log::extract<severity_level>("Severity", values);
            return level && level.get() <= split;
        });
    mainSink->set_filter(
        [split](const boost::log::attribute_value_set& values)
        {
            const auto level = boost::log::extract<severity_level>("Severity", values);
            return level && level.get() > split;
        });
}

void FlexibleLogger::setLogStash(const std::string&, const std::string&, const std::string&, const std::string&, int,
                                 const std::chrono::milliseconds&, const boost::optional<severity_level>&)
{
    throw std::runtime_error("setLogStash");
}

void FlexibleLogger::openNewFileHandler(std::ostream& stream, const FileSinkPtr& sink, const std::wstring& linkPath)
{
    try
    {
        // Each new file starts with its local creation time.
        stream << "Log file created in: "
               << boost::posix_time::to_iso_extended_string(boost::posix_time::microsec_clock::local_time()) << "\n\n"
               << std::flush;
        if (linkPath.empty())
            return;

        const fs::path link(linkPath);
        const fs::path backup(linkPath + L".bak");
        boost::system::error_code ec;
        // symlink_status inspects a symbolic link itself, not its target; an error counts as no
        // entry.
        const fs::file_status status = fs::symlink_status(link, ec);
        if (!ec && fs::exists(status))
        {
            // A second link means the entry still shares a log file's content:
            // it is the link to the previous file and may go.
            if (fs::is_regular_file(status) && fs::hard_link_count(link) > 1)
            {
                fs::remove(link, ec);
                if (ec)
                    fs::rename(link, backup);
            }
            else
            {
                fs::rename(link, backup);
            }
        }

        if (!sink)
            throw std::runtime_error("Backend not valid");
        const std::wstring preferredLink = makePrefered(linkPath);
        // Both names get slashes in place of backslashes before the link is made.
        const fs::path current = makePrefered(sink->locked_backend()->get_current_file_name());
        stream << "Creating hardlink " << convert(preferredLink, 0) << " -> " << current << "\n\n" << std::flush;
        // Fails if the link name still exists; the exception is caught below and no link is made.
        fs::create_hard_link(current, fs::path(preferredLink));
    }
    catch (const std::exception& e)
    {
        // A failure here is written into the new log file itself instead of leaving the back end's
        // file opening.
        stream << "Exception: " << e.what() << '\n' << std::flush;
    }
    catch (...)
    {
        stream << "Exception: unknown\n" << std::flush;
    }
}

}  // namespace logger
}  // namespace nvs
