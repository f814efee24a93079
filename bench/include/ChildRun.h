#pragma once
// One run of another program, as the benchmarks time it: its output
// discarded, its wall time, CPU time and peak RSS taken from the child alone.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench
{

// Wall time is what a user waits; CPU time (user + system) is what the run
// costs, and is the steadier figure on a machine that other work shares.
struct Run
{
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKiB = 0;
    int exitCode = -1;
};

// Runs |arguments| (the first looked up in PATH when it has no slash) in
// |directory|, or in the current one when it is null.
inline Run runProgramIn(const std::vector<std::string>& arguments, const char* directory)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0)
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (directory != nullptr && chdir(directory) != 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        throw std::runtime_error("wait4 failed");
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKiB = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

inline Run runProgram(const std::vector<std::string>& arguments)
{
    return runProgramIn(arguments, nullptr);
}

// |directory| is any path type with c_str().
template <class Path> Run runProgram(const std::vector<std::string>& arguments, const Path& directory)
{
    return runProgramIn(arguments, directory.c_str());
}

}  // namespace bench
