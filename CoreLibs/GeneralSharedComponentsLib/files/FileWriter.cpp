/*
 * Implements FileWriter. Each constructor stores the path and calls open. open checks the flags
 * and whether the file exists, picks a stdio mode and opens the stream. The seek, write and flush
 * operations first call isValid, so a closed writer throws std::logic_error instead of handing a
 * null stream to the C library. Open and write failures carry the path and the errno text. close
 * releases the stream once and logs that it did; the destructor calls close and discards any
 * exception.
 */
#include "FileWriter.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>
#include <boost/log/sources/record_ostream.hpp>

#include "Logger"

namespace nvs
{
namespace
{
// The file's base name, for the source-location prefix of log records.
const char* sourceBaseName()
{
    // __FILE__ may hold a whole path; only '/' is searched, so "src/files/FileWriter.cpp" gives
    // "FileWriter.cpp", while a path using only backslashes comes back whole.
    const char* name = __FILE__;
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}
}  // namespace

FileWriter::FileWriter(const boost::filesystem::path& path, bool overwrite, bool openExisting, bool shared)
    : m_path(path)
{
    open(overwrite, openExisting, shared);
}

FileWriter::FileWriter(const std::wstring& path, bool overwrite, bool openExisting, bool shared) : m_path(path)
{
    open(overwrite, openExisting, shared);
}

FileWriter::FileWriter(const std::string& path, bool overwrite, bool openExisting, bool shared) : m_path(path)
{
    open(overwrite, openExisting, shared);
}

FileWriter::~FileWriter()
{
    // Logging inside close can throw, and an exception leaving a destructor would terminate the
    // program.
    try
    {
        close();
    }
    catch (...)
    {
    }
}

void FileWriter::open(bool overwrite, bool openExisting, bool shared)
{
    m_openExisting = openExisting;
    // overwrite truncates and openExisting keeps the contents, so the two cannot hold together.
    if (overwrite && openExisting)
    {
        throw std::invalid_argument(
            (boost::format("FileWriter: Cannot open file %1% for writing: invalid flags combination") % m_path).str());
    }
    if (!shared)
    {
        throw std::runtime_error(
            (boost::format("FileWriter: Cannot open file %1% for writing: locking for read not implemented") % m_path)
                .str());
    }
    // The existence test decides which of the two refusals below applies before any stream is
    // opened.
    const bool exists = boost::filesystem::exists(m_path);
    if (exists && !overwrite && !openExisting)
    {
        throw std::runtime_error(
            (boost::format("FileWriter: Cannot open file %1% for writing: already exists") % m_path).str());
    }
    if (!exists && openExisting)
    {
        throw std::runtime_error(
            (boost::format("FileWriter: Cannot open file %1% for writing: file not exists") % m_path).str());
    }
    // Without `overwrite` the file is created exclusively: one that appears
    // after the existence test is refused instead of being truncated.
    const char* mode = openExisting ? "r+b" : (overwrite ? "wb" : "wbx");
    m_file = std::fopen(m_path.c_str(), mode);
    if (m_file == nullptr)
    {
        // errno is saved at once, because building the message with boost::format may change it.
        const int error = errno;
        throw std::runtime_error(
            (boost::format("FileWriter: Cannot open file %1% for writing: %2%") % m_path % std::strerror(error)).str());
    }
}

void FileWriter::isValid() const
{
    if (m_file == nullptr)
    {
        throw std::logic_error((boost::format("FileWriter: file handle for file %1% has been closed") % m_path).str());
    }
}

void FileWriter::rewind(long offset)
{
    isValid();
    // The offset counts from the start of the file.
    if (std::fseek(m_file, offset, SEEK_SET) != 0)
    {
        throw std::runtime_error(
            (boost::format("FileWriter: Cannot seek to the position of file %1% that makes me a sad panda.") % m_path)
                .str());
    }
}

void FileWriter::seekToEnd()
{
    isValid();
    if (std::fseek(m_file, 0, SEEK_END) != 0)
    {
        throw std::runtime_error(
            (boost::format("FileWriter: Cannot seek to the end of file %1% that makes me a sad panda.") % m_path)
                .str());
    }
}

void FileWriter::write(const std::vector<unsigned char>& data)
{
    write(data.data(), data.size());
}

void FileWriter::write(const void* data, size_t size)
{
    isValid();
    // The validity check comes first, so an empty write on a closed writer still throws; on an
    // open one it never reaches fwrite.
    if (size == 0)
    {
        return;
    }
    // With an element size of 1, fwrite's return value is a byte count, so a short write shows up
    // directly as written < size.
    const size_t written = std::fwrite(data, 1, size, m_file);
    if (written != size)
    {
        const int error = errno;
        throw std::runtime_error(
            (boost::format("FileWriter: Cannot write to file %1%: %2%") % m_path % std::strerror(error)).str());
    }
}

void FileWriter::flush()
{
    isValid();
    if (std::fflush(m_file) != 0)
    {
        throw std::runtime_error(
            (boost::format("FileWriter: Flushing stream buffer for file %1% failed") % m_path).str());
    }
}

void FileWriter::close()
{
    if (m_file == nullptr)
    {
        return;
    }
    // Nulling the handle makes a second close, or the destructor after an explicit close, return
    // early instead of closing the stream twice.
    std::fclose(m_file);
    m_file = nullptr;
    BOOST_LOG_CHANNEL_SEV(logger::tag_logger::get(), logger::general, logger::debug)
        << "[" << sourceBaseName() << ": " << __LINE__ << "] File " << m_path << " closed";
}
}  // namespace nvs
