// The program's fixed start-up cost against OpenSSL (not a test).
//
//   bench_startup [pairs]
//
// Two pairings, each run |pairs| times (default 31) with the two commands
// taking turns after one warm-up each, so that a change in the load of a
// shared machine falls on both alike:
// - `NVSignatureCheck help` against `openssl version` (target <= 1.0);
// - a V3 check of the bundled samples against their catalog against
//   `openssl cms -verify` of the same catalog with the same root (target <=
//   1.2). OpenSSL checks the signature and the chain and hashes no file.
// Prints the best and the median wall and CPU time (user + system) of each
// command and the median of the ratios pair by pair; wall time is the target.
//
// Needs openssl and its GOST engine (Debian's libengine-gost-openssl, which
// scripts/install-deps.sh installs): OpenSSL alone cannot verify a GOST
// signature. The root is handed to it as PEM, written to a scratch directory
// that is removed at the end; `-purpose any`, since the catalog signer's
// certificate names a purpose of its own that OpenSSL does not know.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildRun.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::Run;
using bench::runProgram;

std::string commandText(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

Run runExpecting(const std::vector<std::string>& arguments, int exitCode)
{
    const Run run = runProgram(arguments);
    if (run.exitCode != exitCode)
        throw std::runtime_error(commandText(arguments) + "\n  ended with " + std::to_string(run.exitCode) +
                                 ", expected " + std::to_string(exitCode));
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double best(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

struct Command
{
    std::string label;
    std::vector<std::string> arguments;
    int exitCode;
};

void printRow(const std::string& label, const std::vector<double>& wall, const std::vector<double>& cpu)
{
    std::printf("  %-28s %9.1f %9.1f %9.1f %9.1f\n", label.c_str(), best(wall) * 1e3, median(wall) * 1e3,
                best(cpu) * 1e3, median(cpu) * 1e3);
}

// A and B take turns, A first.
void pair(const Command& a, const Command& b, int pairs, double target)
{
    std::printf("\nA: %s\nB: %s\n", commandText(a.arguments).c_str(), commandText(b.arguments).c_str());
    runExpecting(a.arguments, a.exitCode);
    runExpecting(b.arguments, b.exitCode);
    std::vector<double> wallA, cpuA, wallB, cpuB, wallRatio, cpuRatio;
    for (int i = 0; i < pairs; ++i)
    {
        const Run ra = runExpecting(a.arguments, a.exitCode);
        const Run rb = runExpecting(b.arguments, b.exitCode);
        wallA.push_back(ra.seconds);
        cpuA.push_back(ra.cpuSeconds);
        wallB.push_back(rb.seconds);
        cpuB.push_back(rb.cpuSeconds);
        wallRatio.push_back(ra.seconds / rb.seconds);
        // A run shorter than the clock's tick reports no CPU time at all.
        if (rb.cpuSeconds > 0)
            cpuRatio.push_back(ra.cpuSeconds / rb.cpuSeconds);
    }
    std::printf("  %-28s %9s %9s %9s %9s\n", "ms", "wall best", "median", "cpu best", "median");
    printRow("A " + a.label, wallA, cpuA);
    printRow("B " + b.label, wallB, cpuB);
    const double ratio = median(wallRatio);
    std::printf("  A/B, median of %d pairs: wall %.2f", pairs, ratio);
    if (!cpuRatio.empty())
        std::printf(", cpu %.2f", median(cpuRatio));
    std::printf(" (target <= %.1f: %s)\n", target, ratio <= target ? "met" : "NOT met");
}

std::string base64(const std::vector<unsigned char>& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1)
            v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2)
            v |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

// The DER certificate as a PEM file, which is what `-CAfile` reads.
void writePem(const fs::path& der, const fs::path& pem)
{
    std::ifstream in(der, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || bytes.empty())
        throw std::runtime_error("cannot read " + der.string());
    const std::string text = base64(bytes);
    std::ofstream out(pem);
    out << "-----BEGIN CERTIFICATE-----\n";
    for (std::size_t i = 0; i < text.size(); i += 64)
        out << text.substr(i, 64) << '\n';
    out << "-----END CERTIFICATE-----\n";
    if (!out.flush())
        throw std::runtime_error("cannot write " + pem.string());
}

// Removes the scratch directory on every way out.
struct ScratchDir
{
    fs::path path;
    ScratchDir()
    {
        std::string pattern = (fs::temp_directory_path() / "nvs-bench-startup-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch directory");
        path = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};
}  // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 31;
    if (pairs < 1)
    {
        std::fprintf(stderr, "usage: %s [pairs]\n", argv[0]);
        return 2;
    }
    try
    {
        ScratchDir scratch;
        const fs::path rootPem = scratch.path / "root.pem";
        writePem(NVS_V3_ROOT_CERTIFICATE, rootPem);
        const std::string program = NVS_SIGNATURE_CHECK_PROGRAM;
        const std::string catalog = std::string(NVS_SIGNED_SAMPLES_DIR) + "/samples.cat";

        const Command help{"NVSignatureCheck help", {program, "help"}, 160};
        const Command version{"openssl version", {"openssl", "version"}, 0};
        const Command check{
            "V3 check of the samples",
            {program, "check_gost", "--file", std::string(NVS_SAMPLES_DIR) + "/*", "--registry", catalog},
            0};
        const Command cms{"openssl cms -verify",
                          {"openssl", "cms", "-verify", "-engine", "gost", "-inform", "DER", "-in", catalog, "-binary",
                           "-CAfile", rootPem.string(), "-purpose", "any", "-out", "/dev/null"},
                          0};
        if (runProgram(cms.arguments).exitCode != 0)
        {
            std::fprintf(stderr,
                         "openssl cannot verify the samples' catalog: it needs openssl and its GOST engine "
                         "(libengine-gost-openssl)\n  %s\n",
                         commandText(cms.arguments).c_str());
            return 2;
        }

        std::printf("start-up, %d pairs of runs taking turns after one warm-up each\n", pairs);
        pair(help, version, pairs, 1.0);
        pair(check, cms, pairs, 1.2);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        return 2;
    }
}
