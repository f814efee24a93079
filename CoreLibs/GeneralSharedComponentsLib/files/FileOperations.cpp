#include "FileOperations.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>
#include <utility>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>
#include <boost/log/sources/record_ostream.hpp>

#include "Conversion.h"
#include "FileReader.h"
#include "FileWriter.h"
#include "PathMasks.h"

namespace fs = boost::filesystem;

namespace nvs
{
namespace
{
// The file's base name, for the source-location prefix of log records.
const char* sourceBaseName()
{
    const char* name = __FILE__;
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

// Writes one block and closes. The flush comes before the close because the
// close cannot report anything: a write that only failed when the buffer
// reached the disk (a full file system, say) must not pass for success.
void writeAndClose(FileWriter& writer, const std::vector<unsigned char>& bytes)
{
    writer.write(bytes);
    writer.flush();
    writer.close();
}

// Copies a regular file. Boost's copy_file hands the work to the kernel,
// which refuses some copies between file systems (EXDEV); those are copied
// here in chunks instead, with the source's permissions.
void copyRegularFile(const fs::path& source, const fs::path& target, bool overwrite, boost::system::error_code& error)
{
    error.clear();
    fs::copy_file(source, target, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, error);
    if (error != boost::system::errc::cross_device_link)
    {
        return;
    }
    error.clear();
    try
    {
        // The refused attempt has already created the target (an existing
        // one without `overwrite` fails before that), so it is replaced.
        FileReader reader(source.wstring(), true);
        FileWriter writer(target, true, false, true);
        std::vector<unsigned char> buffer(maxBufferSize);
        while (reader.read(buffer) != 0)
        {
            writer.write(buffer);
            buffer.resize(maxBufferSize);
        }
        writer.flush();
        writer.close();
        fs::permissions(target, fs::status(source).permissions());
    }
    catch (const fs::filesystem_error& e)
    {
        error = e.code();
    }
    catch (...)
    {
        error = boost::system::errc::make_error_code(boost::system::errc::io_error);
    }
}

typedef std::set<std::pair<dev_t, ino_t>> VisitedDirectories;

uint64_t measure(const fs::path& path, const logger::IFlexibleLoggerPtr& logger, VisitedDirectories& visited)
{
    const fs::file_status status = fs::symlink_status(path);
    if (status.type() == fs::file_not_found)
    {
        throw NotFoundException("Cannot obtain size for " + path.string() + ": file or directory not exists");
    }
    if (fs::is_symlink(status))
    {
        // Resolved against the current directory, as the system resolves a
        // relative link path when it is opened.
        const fs::path resolved = fs::canonical(path);
        if (logger)
        {
            logger->write(logger::debug, logger::general)
                << path.wstring() << L" is a symlink (to " << resolved << L")";
        }
        return measure(resolved, logger, visited);
    }
    if (isFile(status))
    {
        if (logger)
        {
            logger->write(logger::trace, logger::general) << path.wstring() << L" is a regular file";
        }
        return fs::file_size(path);
    }
    if (fs::is_directory(status))
    {
        if (logger)
        {
            logger->write(logger::trace, logger::general) << path.wstring() << L" is a directory";
        }
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && !visited.insert(std::make_pair(info.st_dev, info.st_ino)).second)
        {
            // Reached again through a link: already counted.
            return 0;
        }
        uint64_t total = 0;
        for (fs::directory_iterator it(path), end; it != end; ++it)
        {
            total += measure(it->path(), logger, visited);
        }
        return total;
    }
    throw std::runtime_error("Cannot obtain size for " + path.string() + ": filesystem object type (" +
                             std::to_string(static_cast<int>(status.type())) + ") not supported");
}
}  // namespace

void saveByteSeqToFile(const fs::path& path, const std::vector<unsigned char>& bytes)
{
    FileWriter writer(path, true, false, true);
    writeAndClose(writer, bytes);
}

void saveByteSeqToFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FileWriter writer(path, true, false, true);
    writeAndClose(writer, bytes);
}

void saveByteSeqToFile(const std::wstring& path, const std::vector<unsigned char>& bytes)
{
    FileWriter writer(path, true, false, true);
    writeAndClose(writer, bytes);
}

void overwriteByteSeqToFile(const std::wstring& path, const std::vector<unsigned char>& bytes, size_t offset)
{
    FileWriter writer(path, false, true, true);
    writer.rewind(static_cast<long>(offset));
    writeAndClose(writer, bytes);
}

void appendByteSeqToFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FileWriter writer(path, false, true, true);
    writer.seekToEnd();
    writeAndClose(writer, bytes);
}

void saveStringToFile(const std::string& path, const std::string& text)
{
    saveByteSeqToFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> loadFileToByteSeq(const std::wstring& path, const std::wstring& title, size_t size,
                                             bool strict)
{
    FileReader reader(path, title, true);
    const size_t wanted = size == SIZE_MAX ? reader.getSize() : size;

    std::vector<unsigned char> result;
    // A limit larger than the file reserves only the file.
    result.reserve(std::min(wanted, reader.getSize()));
    std::vector<unsigned char> buffer;
    while (result.size() < wanted)
    {
        buffer.resize(std::min(wanted - result.size(), maxBufferSize));
        if (reader.read(buffer) == 0)
        {
            break;
        }
        result.insert(result.end(), buffer.begin(), buffer.end());
    }

    if (strict && result.size() != wanted)
    {
        const std::wstring prefix = title.empty() ? std::wstring() : title + L": ";
        std::string text;
        convert((boost::wformat(L"%1%Cannot read the entire file <%2%>: required to read %3% bytes, but read only "
                                L"%4% bytes") %
                 prefix % path % wanted % result.size())
                    .str(),
                text);
        throw std::runtime_error(text);
    }
    return result;
}

std::vector<unsigned char> loadFileToByteSeq(const std::string& path, const std::string& title, size_t size,
                                             bool strict)
{
    std::wstring widePath;
    std::wstring wideTitle;
    convert(path, widePath);
    convert(title, wideTitle);
    return loadFileToByteSeq(widePath, wideTitle, size, strict);
}

std::string loadFileToString(const std::wstring& path, const std::wstring& title, size_t size, bool strict)
{
    const std::vector<unsigned char> bytes = loadFileToByteSeq(path, title, size, strict);
    return std::string(bytes.begin(), bytes.end());
}

std::string loadFileToString(const std::string& path, const std::string& title, size_t size, bool strict)
{
    const std::vector<unsigned char> bytes = loadFileToByteSeq(path, title, size, strict);
    return std::string(bytes.begin(), bytes.end());
}

std::wstring loadFileToWString(const std::wstring& path, const std::wstring& title)
{
    std::wstring text;
    convert(loadFileToString(path, title, SIZE_MAX, true), text);
    return text;
}

std::wstring loadFileToWString(const std::string& path, const std::string& title)
{
    std::wstring text;
    convert(loadFileToString(path, title, SIZE_MAX, true), text);
    return text;
}

std::vector<std::wstring> loadFileToWStringSeq(const std::string& path)
{
    std::ifstream stream(path);
    if (!stream.is_open())
    {
        throw InputFilesException("Failed to open file " + path + " for reading");
    }
    std::vector<std::wstring> lines;
    std::string line;
    while (std::getline(stream, line))
    {
        boost::algorithm::trim(line, std::locale());
        boost::algorithm::trim_if(line, boost::algorithm::is_any_of("\"'<> "));
        if (line.empty())
        {
            continue;
        }
        std::wstring wide;
        convert(line, wide);
        lines.push_back(wide);
    }
    return lines;
}

uint64_t calculateFileOrDirectorySize(const fs::path& path, const logger::IFlexibleLoggerPtr& logger)
{
    VisitedDirectories visited;
    return measure(path, logger, visited);
}

uint64_t calculateFileOrDirectorySize(const std::string& path)
{
    return calculateFileOrDirectorySize(fs::path(path), logger::IFlexibleLoggerPtr());
}

uint64_t calculateFileOrDirectorySize(const std::wstring& path)
{
    return calculateFileOrDirectorySize(fs::path(path), logger::IFlexibleLoggerPtr());
}

uint64_t calculateFileOrDirectorySize(const fs::path& path)
{
    return calculateFileOrDirectorySize(path, logger::IFlexibleLoggerPtr());
}

bool createDirectories(const fs::path& path)
{
    if (path.empty() || path.filename() == "..")
    {
        return false;
    }
    if (path.filename() == ".")
    {
        const fs::path parent = path.parent_path();
        return parent.empty() ? false : fs::create_directories(parent);
    }
    return fs::create_directories(path);
}

FilesMetric copyDirectoryFiles(const fs::path& source, const fs::path& destination, bool overwrite,
                               const std::function<bool(const fs::path&, const fs::path&)>& filter,
                               const std::function<void(const fs::path&, const fs::path&)>& afterCopy,
                               bool continueOnError)
{
    fs::recursive_directory_iterator it(source);
    const fs::recursive_directory_iterator end;

    FilesMetric metric{};
    std::set<fs::path> createdDirectories;
    const size_t sourceLength = source.wstring().size();
    try
    {
        for (; it != end; ++it)
        {
            try
            {
                const fs::path& entry = it->path();
                const std::wstring relative = entry.wstring().substr(sourceLength);
                fs::path target = destination;
                target /= relative;
                const fs::path targetDirectory = target.parent_path();

                if (!fs::is_regular_file(it->status()))
                {
                    BOOST_LOG_CHANNEL_SEV(logger::tag_logger::get(), logger::general, logger::trace)
                        << "[" << sourceBaseName() << ": " << __LINE__ << "] Found " << entry
                        << ", but it's not a file";
                    continue;
                }
                BOOST_LOG_CHANNEL_SEV(logger::tag_logger::get(), logger::general, logger::trace)
                    << "[" << sourceBaseName() << ": " << __LINE__ << "] Found file " << entry;

                if (filter && !filter(entry, target))
                {
                    continue;
                }
                if (createdDirectories.count(targetDirectory) == 0)
                {
                    createDirectories(targetDirectory);
                    createdDirectories.insert(targetDirectory);
                }
                boost::system::error_code copyError;
                copyRegularFile(entry, target, overwrite, copyError);
                if (copyError)
                {
                    throw fs::filesystem_error("boost::filesystem::copy_file", entry, target, copyError);
                }
                metric.filesCount += 1;
                metric.totalSize += calculateFileOrDirectorySize(entry);
                if (afterCopy)
                {
                    afterCopy(entry, target);
                }
            }
            catch (...)
            {
                if (!continueOnError)
                {
                    throw;
                }
                BOOST_LOG_CHANNEL_SEV(logger::tag_logger::get(), logger::general, logger::warning)
                    << getExceptionText();
            }
        }
    }
    catch (...)
    {
        throw ProcessingFilesException(getExceptionText(), metric);
    }
    return metric;
}

void renameFixed(const fs::path& source, const fs::path& destination, const logger::IFlexibleLoggerPtr& logger)
{
    boost::system::error_code renameError;
    fs::rename(source, destination, renameError);
    if (!renameError)
    {
        return;
    }
    if (renameError != boost::system::errc::cross_device_link)
    {
        throw fs::filesystem_error("boost::filesystem::rename", source, destination, renameError);
    }

    fs::path backup;
    if (fs::exists(destination))
    {
        backup = destination;
        backup.replace_extension("bak");
        if (logger)
        {
            logger->write(logger::trace, logger::general) << L"Backuping destination to " << backup;
        }
        boost::system::error_code backupError;
        fs::rename(destination, backup, backupError);
        if (backupError)
        {
            throw fs::filesystem_error("Rename", destination, backup, backupError);
        }
    }

    if (logger)
    {
        logger->write(logger::trace, logger::general)
            << L"Copying source " << source << L" to destination " << destination;
    }
    boost::system::error_code copyError;
    if (fs::is_regular_file(source))
    {
        copyRegularFile(source, destination, false, copyError);
    }
    else
    {
        fs::copy(source, destination, copyError);
    }
    if (copyError)
    {
        if (logger)
        {
            logger->write(logger::error, logger::general) << L"Copying source " << source << L" to destination "
                                                          << destination << L" failed with code " << copyError;
        }
        if (!backup.empty())
        {
            fs::rename(backup, destination);
        }
        throw fs::filesystem_error("Rename", source, destination, copyError);
    }
    if (!backup.empty())
    {
        fs::remove_all(backup);
    }
}
}  // namespace nvs
