#pragma once

// Helpers shared by the tests: temporary trees, file contents, captured
// log records and the program's UTF-8 locale.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "Logger"

namespace files_test
{
// Installs the locale the entry point installs (UTF-8 text, wide file paths
// converted as UTF-8). Called by every fixture; idempotent.
void useProgramLocale();

// A fresh directory below the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const boost::filesystem::path& path() const { return m_path; }
    // path() / relative, as wide text.
    std::wstring wide(const std::wstring& relative) const;

private:
    boost::filesystem::path m_path;
};

// Writes `content` to `path`, creating missing parent directories.
void writeFile(const boost::filesystem::path& path, const std::string& content);
void writeFile(const boost::filesystem::path& path, const std::vector<unsigned char>& content);
std::string readFile(const boost::filesystem::path& path);
// `size` bytes of a pattern that does not repeat every 256 bytes.
std::vector<unsigned char> patternBytes(size_t size);

// One record as a sink saw it.
struct CapturedRecord
{
    nvs::logger::severity_level severity;
    unsigned channel;
    std::wstring message;
};

// Receives every record of the logging core while it exists.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedRecord> records() const;
    // Messages that contain `part`.
    std::vector<std::wstring> messagesContaining(const std::wstring& part) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// A logger object over the logging core, as the program creates it.
nvs::logger::IFlexibleLoggerPtr makeLogger();
}  // namespace files_test
