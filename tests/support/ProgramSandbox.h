#pragma once

// Process-level test harness: runs a built program from a fresh temporary
// directory and splits its console output into log records.

#include <map>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "FilesTestSupport.h"

namespace nvs
{
namespace test
{
// One console record: "[<time>] [P:<pid>] [T:<thread>] [<severity>] <message>".
struct LogRecord
{
    std::string time;  // "YYYY-MM-DD HH:MM:SS.ffffff"
    std::string processId;
    std::string threadId;
    std::string severity;  // trace, debug, info, warning, error or critical
    // The message as written: the text between this record's prefix and the
    // next one, less the one line end that the console adds (a message that
    // already ended with a line end gets none added, see printedMessage).
    std::string message;
};

// The records of one stream. `unframed` holds any text before the first
// record prefix; a well-formed stream has none.
struct LogStream
{
    std::string raw;
    std::string unframed;
    std::vector<LogRecord> records;

    std::vector<std::string> messages() const;
};

struct ProcessResult
{
    int exitCode = -1;   // the exit status, or 128 + signal when killed
    long processId = 0;  // the child's process id
    bool timedOut = false;
    LogStream out;
    LogStream err;
};

// Splits console text into records at every line that starts with a record
// prefix.
LogStream splitRecords(const std::string& text);

// What a message looks like once printed and split back: the console adds a
// line end only when the message has none, and the splitter drops one.
std::string printedMessage(const std::string& message);

// A fresh temporary directory holding a copy of the program, so that a test
// controls what lies beside it (for example "CRL.crl"). Removed on
// destruction.
class ProgramSandbox
{
public:
    explicit ProgramSandbox(const std::string& builtProgram);
    ~ProgramSandbox();
    ProgramSandbox(const ProgramSandbox&) = delete;
    ProgramSandbox& operator=(const ProgramSandbox&) = delete;

    const boost::filesystem::path& directory() const { return m_directory; }
    const boost::filesystem::path& program() const { return m_program; }

    // Writes a file relative to the sandbox directory (parents created).
    boost::filesystem::path writeFile(const std::string& relativePath, const std::string& bytes) const;

    // Sets (or replaces) a variable of the child's environment for later
    // runs; the rest of the environment is the test's own.
    void setEnvironment(const std::string& name, const std::string& value);

    // Runs the program copy with `arguments` in `workingDirectory` (the
    // sandbox directory when empty). The child gets ASAN_OPTIONS with leak
    // detection off (the program ends some paths without releasing its
    // logger, by design); other sanitizer options are kept. A run that takes
    // longer than `timeoutSeconds` is killed and reported as timed out.
    ProcessResult run(const std::vector<std::string>& arguments,
                      const boost::filesystem::path& workingDirectory = boost::filesystem::path(),
                      int timeoutSeconds = 60) const;

private:
    files_test::TempDir m_temp;
    boost::filesystem::path m_directory;
    boost::filesystem::path m_program;
    std::map<std::string, std::string> m_environment;
};
}  // namespace test
}  // namespace nvs
