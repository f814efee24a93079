#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "IFileReader.h"

namespace nvs
{
// Reads one file through a stdio stream with 64-bit offsets, at chosen
// positions and never past an optional cropping position. Every message names
// the context ("FileReader" when none was given) and the path.
//
// A wide path goes through Boost.Filesystem's path conversion (UTF-8 once the
// program has imbued its locale); a narrow path is taken as the native path.
class FileReader : public IFileReader
{
public:
    explicit FileReader(const std::wstring& path, bool shared = true);
    explicit FileReader(const std::string& path, bool shared = true);
    FileReader(const std::wstring& path, const std::wstring& contextName, bool shared = true);
    // The narrow context name is UTF-8.
    FileReader(const std::string& path, const std::string& contextName, bool shared = true);
    // A context given as a literal would otherwise convert to the `shared`
    // flag and be lost.
    FileReader(const std::wstring& path, const wchar_t* contextName, bool shared = true);
    FileReader(const std::string& path, const char* contextName, bool shared = true);

    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    ~FileReader() override;

    void rewind() override;
    size_t read(void* buffer, size_t size) override;
    void setCroppingPosition(size_t position) override;

    // Throws std::out_of_range beyond the cropping position (a position equal
    // to it is accepted), std::runtime_error when the seek fails.
    virtual void setReaderPos(size_t position);
    virtual uint64_t getReaderPos();
    // Reads up to buffer.size() bytes and shrinks the vector to the count read.
    virtual size_t read(std::vector<unsigned char>& buffer);
    // The size taken when the file was opened.
    virtual size_t getSize() const;

    // Throws std::logic_error once the file has been closed.
    void isValid() const;
    void close();
    const boost::filesystem::path& getFileName() const;

    // Calls `handler` with successive chunks of at most maxBufferSize bytes
    // from the current position; the last call always gets an empty chunk.
    void PerformForFile(const std::function<void(const std::vector<unsigned char>&)>& handler);

protected:
    void open(bool shared);

private:
    std::string contextText() const;

    FILE* m_file = nullptr;
    boost::filesystem::path m_path;
    uint64_t m_size = 0;
    std::wstring m_contextName;
    std::optional<uint64_t> m_croppingPosition;
};
}  // namespace nvs
