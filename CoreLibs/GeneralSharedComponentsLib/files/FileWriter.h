#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace nvs
{
// Writes one file through a stdio stream under explicit creation rules:
//   overwrite and openExisting both set       invalid flags combination
//   shared false                              not implemented
//   file exists, neither flag set             "already exists"
//   file missing, openExisting                "file not exists"
//   openExisting (file exists)                update in place from offset 0
//   otherwise                                 create, or truncate with overwrite
// Every message begins with "FileWriter: ".
class FileWriter
{
public:
    FileWriter(const boost::filesystem::path& path, bool overwrite, bool openExisting, bool shared);
    FileWriter(const std::wstring& path, bool overwrite, bool openExisting, bool shared);
    FileWriter(const std::string& path, bool overwrite, bool openExisting, bool shared);

    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Closes the file; never throws.
    virtual ~FileWriter();

    virtual void rewind(long offset);
    virtual void seekToEnd();
    virtual void write(const std::vector<unsigned char>& data);
    // One block write; a block not written whole throws with the C library's
    // error text.
    virtual void write(const void* data, size_t size);

    // Throws std::logic_error once the file has been closed.
    void isValid() const;
    // Also refuses a closed writer, so that no null stream reaches fflush
    // (which would flush every output stream of the process instead).
    void flush();
    // Logs "File <path> closed" at debug level; a closed writer does nothing.
    void close();

protected:
    void open(bool overwrite, bool openExisting, bool shared);

private:
    FILE* m_file = nullptr;
    bool m_openExisting = false;
    boost::filesystem::path m_path;
};
}  // namespace nvs
