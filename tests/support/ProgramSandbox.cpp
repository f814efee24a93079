/*
 * Runs a copy of a built program as a child process inside a temporary directory and turns its
 * captured output into log records. The constructor copies the program into the directory that
 * `m_temp` owns. `writeFile` and `setEnvironment` prepare what later runs will see. `run` builds
 * the argument vector and the child's environment in this order: the parent's variables, then
 * `ASAN_OPTIONS` with leak detection off, then the sandbox's own variables. It then forks,
 * connects standard input to /dev/null and stdout/stderr to two pipes, and drains both pipes with
 * poll until they close or the deadline passes. Each captured stream is finally cut into records
 * by `splitRecords` at lines that begin with the `recordPrefix` pattern.
 */
#include "ProgramSandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <regex>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>

// The process environment, walked by `run` to copy the test's own variables into the child.
extern char** environ;

namespace nvs
{
namespace test
{
namespace fs = boost::filesystem;

namespace
{
// Compiled once, on first use. Capture groups 1 to 4 are time, process id, thread id and severity.
// The blank after the severity bracket is part of the prefix, so "[info]m" is not a prefix.
const std::regex& recordPrefix()
{
    static const std::regex prefix(R"(\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6})\] \[P:(\d+)\] \[T:(\d+)\] )"
                                   R"(\[(trace|debug|info|warning|error|critical)\] )");
    return prefix;
}

// ASAN_OPTIONS of the child: the parent's options without any leak setting,
// then detect_leaks=0.
std::string childAsanOptions()
{
    // Example: with "a=1:detect_leaks=1::b=2" the result is "a=1:b=2:detect_leaks=0". When the
    // variable is unset the result is just "detect_leaks=0".
    std::string result;
    if (const char* current = std::getenv("ASAN_OPTIONS"))
    {
        std::string options(current);
        std::size_t start = 0;
        // Using `<=` lets a final option without a trailing colon be handled. After the last
        // option `start` becomes size+1 and the loop stops.
        while (start <= options.size())
        {
            std::size_t end = options.find(':', start);
            if (end == std::string::npos)
                end = options.size();
            const std::string option = options.substr(start, end - start);
            // `rfind(..., 0) == 0` is a starts-with test. Empty pieces from doubled or trailing
            // colons are dropped.
            if (!option.empty() && option.rfind("detect_leaks=", 0) != 0)
                result += option + ":";
            start = end + 1;
        }
    }
    return result + "detect_leaks=0";
}

// Resetting to -1 makes a second call a no-op, so the pipe ends closed early by `run` are not
// closed again by `~Pipe`.
void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Both ends are opened with O_CLOEXEC, so only the copies that `dup2` places on descriptors 0 to 2
// survive `execve` in the child.
struct Pipe
{
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
        read = fds[0];
        write = fds[1];
    }
    ~Pipe()
    {
        closeIfOpen(read);
        closeIfOpen(write);
    }
};
}  // namespace

std::vector<std::string> LogStream::messages() const
{
    std::vector<std::string> result;
    for (const auto& record : records)
        result.push_back(record.message);
    return result;
}

// Walks the text one line at a time. A line that starts with a prefix closes the open record at
// that point and opens a new one. Example from the tests: "[...] [info] \nBanner\n\n" followed by
// another prefix gives the message "\nBanner\n".
LogStream splitRecords(const std::string& text)
{
    LogStream stream;
    stream.raw = text;
    std::size_t lineStart = 0;
    std::size_t bodyStart = std::string::npos;  // start of the open record's message
    LogRecord open;
    auto closeRecord = [&](std::size_t end)
    {
        // Before any prefix has been seen, everything up to `end` is unframed text. For empty
        // input this stores "" and adds no record.
        if (bodyStart == std::string::npos)
        {
            stream.unframed = text.substr(0, end);
            return;
        }
        // Only one line end is removed. The rest of the message, including empty lines, is kept.
        open.message = text.substr(bodyStart, end - bodyStart);
        if (!open.message.empty() && open.message.back() == '\n')
            open.message.pop_back();
        stream.records.push_back(open);
    };
    while (lineStart < text.size())
    {
        std::smatch match;
        const auto begin = text.begin() + static_cast<std::ptrdiff_t>(lineStart);
        // `match_continuous` anchors the match at the line start, so a prefix found in the middle
        // of a line ("x[...") starts no record.
        if (std::regex_search(begin, text.end(), match, recordPrefix(), std::regex_constants::match_continuous))
        {
            closeRecord(lineStart);
            open = LogRecord();
            open.time = match[1];
            open.processId = match[2];
            open.threadId = match[3];
            open.severity = match[4];
            bodyStart = lineStart + static_cast<std::size_t>(match.length(0));
        }
        const std::size_t newline = text.find('\n', lineStart);
        // A final line without a line end stops the walk. The `closeRecord` call below still takes
        // that text up to the end.
        if (newline == std::string::npos)
            break;
        lineStart = newline + 1;
    }
    closeRecord(text.size());
    return stream;
}

// Mirrors the splitter's single drop: "a\n\n" becomes "a\n".
std::string printedMessage(const std::string& message)
{
    if (!message.empty() && message.back() == '\n')
        return message.substr(0, message.size() - 1);
    return message;
}

// `m_directory` is taken from `m_temp`, so `m_temp` must stay declared before `m_directory` in the
// class.
ProgramSandbox::ProgramSandbox(const std::string& builtProgram) : m_directory(m_temp.path())
{
    m_program = m_directory / fs::path(builtProgram).filename();
    fs::copy_file(builtProgram, m_program);
}

ProgramSandbox::~ProgramSandbox() = default;

fs::path ProgramSandbox::writeFile(const std::string& relativePath, const std::string& bytes) const
{
    const fs::path target = m_directory / relativePath;
    files_test::writeFile(target, bytes);
    return target;
}

void ProgramSandbox::setEnvironment(const std::string& name, const std::string& value)
{
    // A repeated name replaces the earlier value. It takes effect at the next `run`.
    m_environment[name] = value;
}

ProcessResult ProgramSandbox::run(const std::vector<std::string>& arguments, const fs::path& workingDirectory,
                                  int timeoutSeconds) const
{
    // Everything the child needs is prepared before fork: after it, the child
    // only calls async-signal-safe functions.
    const std::string programText = m_program.string();
    // An empty `workingDirectory` means the sandbox directory.
    const std::string directoryText = (workingDirectory.empty() ? m_directory : workingDirectory).string();
    std::vector<std::string> argumentTexts;
    // `argv[0]` is the path of the program copy.
    argumentTexts.push_back(programText);
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argumentTexts)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // A map lets later assignments win: the parent's variables, then `ASAN_OPTIONS`, then
    // `m_environment`. A test can therefore still set `ASAN_OPTIONS` itself. Splitting at the
    // first '=' keeps values such as "x=y" whole. Entries without '=' are dropped.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    variables["ASAN_OPTIONS"] = childAsanOptions();
    for (const auto& variable : m_environment)
        variables[variable.first] = variable.second;
    std::vector<std::string> environment;
    for (const auto& variable : variables)
        environment.push_back(variable.first + "=" + variable.second);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    Pipe out;
    Pipe err;
    // The program reads no input: give it an empty one rather than the test's.
    int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0)
        throw std::runtime_error(std::string("open /dev/null: ") + std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0)
    {
        closeIfOpen(input);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (child == 0)
    {
        // Descriptors created by `dup2` do not carry O_CLOEXEC, so these three survive `execve`. A
        // failure exits with 126.
        if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(out.write, STDOUT_FILENO) < 0 ||
            ::dup2(err.write, STDERR_FILENO) < 0)
            ::_exit(126);
        if (::chdir(directoryText.c_str()) != 0)
        {
            static const char message[] = "sandbox: chdir failed\n";
            (void)!::write(STDERR_FILENO, message, sizeof message - 1);
            ::_exit(126);
        }
        ::execve(programText.c_str(), argv.data(), envp.data());
        // `execve` returns only on failure. That case reports exit code 127.
        static const char message[] = "sandbox: execve failed\n";
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
        ::_exit(127);
    }
    // The parent must close its copies of the write ends, or `read` would never see end of file
    // after the child exits.
    closeIfOpen(input);
    closeIfOpen(out.write);
    closeIfOpen(err.write);

    ProcessResult result;
    result.processId = static_cast<long>(child);
    std::string outText;
    std::string errText;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Runs until both read ends are closed, or until a timeout or poll failure breaks out.
    while (out.read >= 0 || err.read >= 0)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than one millisecond left truncates to 0 and counts as a timeout. The killed child
        // is reaped by `waitpid` below.
        if (left.count() <= 0)
        {
            result.timedOut = true;
            ::kill(child, SIGKILL);
            break;
        }
        // A read end that is already closed holds -1. Poll ignores negative descriptors and
        // reports no events for them.
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0)
        {
            if (errno == EINTR)
                continue;
            ::kill(child, SIGKILL);
            break;
        }
        int* readers[2] = {&out.read, &err.read};
        std::string* sinks[2] = {&outText, &errText};
        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            // Only one read per ready stream per round. A full 64 KiB read simply leaves the rest
            // for the next poll.
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            // A read of 0 (end of file, also after POLLHUP) closes that stream. So does an error
            // other than EINTR.
            if (got > 0)
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                closeIfOpen(*readers[i]);
        }
    }

    int status = 0;
    // Retries on EINTR. This reaps the child in every path, including after SIGKILL.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // Example: a child killed by SIGKILL (9) reports 128 + 9 = 137.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.exitCode = 128 + WTERMSIG(status);
    result.out = splitRecords(outText);
    result.err = splitRecords(errText);
    return result;
}
}  // namespace test
}  // namespace nvs
