#include "FileReader.h"

#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>

#include "Conversion.h"

namespace nvs
{
namespace
{
std::wstring decodeContext(const std::string& utf8)
{
    std::wstring wide;
    convert(utf8, wide);
    return wide;
}
}  // namespace

FileReader::FileReader(const std::wstring& path, bool shared) : m_path(path)
{
    open(shared);
}

FileReader::FileReader(const std::string& path, bool shared) : m_path(path)
{
    open(shared);
}

FileReader::FileReader(const std::wstring& path, const std::wstring& contextName, bool shared)
    : m_path(path), m_contextName(contextName)
{
    open(shared);
}

FileReader::FileReader(const std::string& path, const std::string& contextName, bool shared)
    : m_path(path), m_contextName(decodeContext(contextName))
{
    open(shared);
}

FileReader::FileReader(const std::wstring& path, const wchar_t* contextName, bool shared)
    : FileReader(path, std::wstring(contextName ? contextName : L""), shared)
{
}

FileReader::FileReader(const std::string& path, const char* contextName, bool shared)
    : FileReader(path, std::string(contextName ? contextName : ""), shared)
{
}

FileReader::~FileReader()
{
    close();
}

std::string FileReader::contextText() const
{
    if (m_contextName.empty())
    {
        return "FileReader";
    }
    std::string text;
    convert(m_contextName, text);
    return text;
}

void FileReader::open(bool shared)
{
    // The size query comes first, so a missing or unreadable path fails with
    // Boost's own error whatever the other arguments are.
    m_size = boost::filesystem::file_size(m_path);
    if (!shared)
    {
        throw std::runtime_error(
            (boost::format("%1%: Cannot open file %2% for reading: locking for read not implemented") % contextText() %
             m_path)
                .str());
    }
    m_file = std::fopen(m_path.c_str(), "rb");
    if (m_file == nullptr)
    {
        throw std::runtime_error(
            (boost::format("%1%: Cannot open file %2% for reading.") % contextText() % m_path).str());
    }
}

void FileReader::isValid() const
{
    if (m_file == nullptr)
    {
        throw std::logic_error((boost::format("%1%: %2% file handle has been closed") % contextText() % m_path).str());
    }
}

void FileReader::close()
{
    if (m_file != nullptr)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

const boost::filesystem::path& FileReader::getFileName() const
{
    return m_path;
}

void FileReader::setReaderPos(size_t position)
{
    isValid();
    if (m_croppingPosition && position > *m_croppingPosition)
    {
        throw std::out_of_range(
            (boost::format("%1%: Cannot set reader position to %2% because it is beyond cropping limit %3%") %
             contextText() % position % *m_croppingPosition)
                .str());
    }
    // A position that does not fit off_t turns negative and the seek refuses it.
    if (fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0)
    {
        throw std::runtime_error(
            (boost::format("%1%: Cannot seek to the position of file %2% that makes me a sad panda.") % contextText() %
             m_path)
                .str());
    }
}

uint64_t FileReader::getReaderPos()
{
    isValid();
    const off_t position = ftello(m_file);
    if (position == -1)
    {
        throw std::runtime_error((boost::format("%1%: Cannot obtain position of file %2% that makes me a sad panda.") %
                                  contextText() % m_path)
                                     .str());
    }
    return static_cast<uint64_t>(position);
}

void FileReader::rewind()
{
    setReaderPos(0);
}

void FileReader::setCroppingPosition(size_t position)
{
    m_croppingPosition = position;
}

size_t FileReader::read(void* buffer, size_t size)
{
    isValid();
    if (m_croppingPosition)
    {
        const uint64_t position = getReaderPos();
        if (position >= *m_croppingPosition)
        {
            return 0;
        }
        // Compared as a distance so that a huge size cannot wrap the sum.
        const uint64_t left = *m_croppingPosition - position;
        if (size > left)
        {
            size = static_cast<size_t>(left);
        }
    }
    if (size == 0)
    {
        return 0;
    }
    const size_t count = std::fread(buffer, 1, size, m_file);
    const int error = std::ferror(m_file);
    if (error != 0)
    {
        throw std::runtime_error(
            (boost::format("%1%: Cannot read from file %2%: code %3%") % contextText() % m_path % error).str());
    }
    return count;
}

size_t FileReader::read(std::vector<unsigned char>& buffer)
{
    const size_t count = read(buffer.data(), buffer.size());
    buffer.resize(count);
    return count;
}

size_t FileReader::getSize() const
{
    return static_cast<size_t>(m_size);
}

void FileReader::PerformForFile(const std::function<void(const std::vector<unsigned char>&)>& handler)
{
    std::vector<unsigned char> buffer(maxBufferSize);
    for (;;)
    {
        const size_t count = read(buffer);
        handler(buffer);
        if (count == 0)
        {
            break;
        }
    }
}
}  // namespace nvs
