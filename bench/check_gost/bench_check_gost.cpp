// check_gost end to end against the primitives component (not a test).
//
//   bench_check_gost [MiB] [files]
//   bench_check_gost scale [--rounds R] [N...]
//
// On one file of MiB MiB (default 1024), kept in the page cache, times a
// check_gost run against a V3 catalog and against a V1 GOST 2012 registry and
// the component hashing the same bytes (Streebog-256 in 1 MiB reads), and
// prints each ratio (target <= 1.10) and the peak RSS of each run (target <=
// 32 MiB). Then a mask over |files| files of 4 KiB (default 2,000) against
// the component hashing them one by one, one run of a hashing program per
// file (target <= 1.0), and, for reference, against one run of that program
// over all the files. Inputs are signed with the build's demo hierarchy by
// the fixture tools, in a scratch directory that is removed at the end.
//
// `scale` measures how a check grows with the number of files: for each N
// (default 1,000, 20,000 and 65,527, the most one V1 check holds) N files of
// 512 bytes signed as a V3 catalog and as a V1 GOST 2012 registry, one mask
// over all of them; it prints the wall and CPU time of each check (best of R
// rounds, default 3), the ratio V1/V3 (target <= 1.5), the peak RSS of each run
// (target <= 64 MiB at the largest N) and, between the smallest and the
// largest N, the growth of each check's time divided by the growth of N
// (target <= 1.5: linear) and what one file adds to the peak RSS.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "ChildRun.h"
#include "ComponentHash.h"

namespace
{
namespace fs = boost::filesystem;
using Clock = std::chrono::steady_clock;

using bench::kPiece;
constexpr int kRounds = 3;

using bench::Run;
using bench::runProgram;

// Keeps the smallest time, CPU time and peak of the runs; a run that does not
// end with exit code 0 is kept as such.
void keepBest(Run& best, const Run& run, bool first)
{
    if (best.exitCode != 0 && !first)
        return;
    if (first || run.exitCode != 0)
    {
        best = run;
        return;
    }
    best.seconds = std::min(best.seconds, run.seconds);
    best.cpuSeconds = std::min(best.cpuSeconds, run.cpuSeconds);
    best.peakKiB = std::max(best.peakKiB, run.peakKiB);
}

void runTool(const std::vector<std::string>& arguments, const fs::path& directory)
{
    const Run run = runProgram(arguments, directory);
    if (run.exitCode != 0)
        throw std::runtime_error(arguments[0] + " " + arguments[1] + " failed: " + std::to_string(run.exitCode));
}

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Baseline
{
    double seconds = 0;
    double cpuSeconds = 0;
};

Baseline hashFilesOnce(const std::vector<std::string>& paths)
{
    bench::ComponentHasher hasher;
    std::uint8_t digest[32];
    Baseline run;
    const auto start = Clock::now();
    const double cpuStart = cpuNow();
    for (const std::string& path : paths)
        hasher.hashFile(path, digest);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.cpuSeconds = cpuNow() - cpuStart;
    return run;
}

void writeRandom(const fs::path& path, std::size_t bytes, std::mt19937_64& rng)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    std::vector<std::uint64_t> piece((std::min(bytes, kPiece) + 7) / 8);
    for (std::size_t left = bytes; left > 0;)
    {
        for (auto& word : piece)
            word = rng();
        const std::size_t n = std::min(left, kPiece);
        if (std::fwrite(piece.data(), 1, n, out) != n)
            throw std::runtime_error("cannot write " + path.string());
        left -= n;
    }
    std::fclose(out);
}

struct Measured
{
    Baseline baseline;
    Run v3;
    Run v1;
};

// The component and the two checks take turns, so that a change in the load
// of a shared machine falls on all three alike; the best of kRounds each.
Measured measure(const std::vector<std::string>& paths, const std::vector<std::string>& v3,
                 const std::vector<std::string>& v1, const fs::path& directory)
{
    Measured m;
    hashFilesOnce(paths);  // into the page cache
    for (int i = 0; i < kRounds; ++i)
    {
        const Baseline b = hashFilesOnce(paths);
        m.baseline.seconds = i == 0 ? b.seconds : std::min(m.baseline.seconds, b.seconds);
        m.baseline.cpuSeconds = i == 0 ? b.cpuSeconds : std::min(m.baseline.cpuSeconds, b.cpuSeconds);
        keepBest(m.v3, runProgram(v3, directory), i == 0);
        keepBest(m.v1, runProgram(v1, directory), i == 0);
    }
    return m;
}

// The mask's baselines, as whole processes like the check itself: the
// hashing program run once per file (a user hashing the files one by one),
// and run once over all of them.
struct MaskBaselines
{
    Run perFile;
    Run allFiles;
};

struct MaskMeasured
{
    MaskBaselines baselines;
    Run v3;
    Run v1;
};

Run runPerFile(const std::vector<std::string>& names, const fs::path& directory)
{
    Run total;
    total.exitCode = 0;
    for (const std::string& name : names)
    {
        const Run run = runProgram({NVS_COMPONENT_HASH_TOOL, name}, directory);
        if (run.exitCode != 0)
            throw std::runtime_error("the hashing program failed on " + name);
        total.seconds += run.seconds;
        total.cpuSeconds += run.cpuSeconds;
        total.peakKiB = std::max(total.peakKiB, run.peakKiB);
    }
    return total;
}

MaskMeasured measureMask(const std::vector<std::string>& names, const std::vector<std::string>& v3,
                         const std::vector<std::string>& v1, const fs::path& directory)
{
    std::vector<std::string> all = {NVS_COMPONENT_HASH_TOOL};
    all.insert(all.end(), names.begin(), names.end());
    MaskMeasured m;
    runProgram(all, directory);  // into the page cache
    for (int i = 0; i < kRounds; ++i)
    {
        keepBest(m.baselines.perFile, runPerFile(names, directory), i == 0);
        keepBest(m.baselines.allFiles, runProgram(all, directory), i == 0);
        keepBest(m.v3, runProgram(v3, directory), i == 0);
        keepBest(m.v1, runProgram(v1, directory), i == 0);
    }
    if (m.baselines.allFiles.exitCode != 0)
        throw std::runtime_error("the hashing program failed over all files");
    return m;
}

std::vector<std::string> signBoth(const fs::path& dir, const std::vector<std::string>& files)
{
    std::vector<std::string> v3 = {NVS_V3DEMO_TOOL, "sign-catalog", NVS_V3_DEMO_DIR, "sign.cat"};
    std::vector<std::string> v1 = {NVS_V1FIXTURE_TOOL,        "sign-files",      "2012",
                                   NVS_LUMO_DEMO_ANCHORS_DIR, NVS_LUMO_DEMO_DIR, "sign.reg"};
    v3.insert(v3.end(), files.begin(), files.end());
    v1.insert(v1.end(), files.begin(), files.end());
    runTool(v3, dir);
    runTool(v1, dir);
    return {"sign.cat", "sign.reg"};
}

void report(const std::string& what, const Run& run, const Baseline& baseline, double target)
{
    if (run.exitCode != 0)
    {
        std::printf("%s: check_gost ended with exit code %d, not measured\n", what.c_str(), run.exitCode);
        return;
    }
    const double wallRatio = run.seconds / baseline.seconds;
    const double cpuRatio = run.cpuSeconds / baseline.cpuSeconds;
    std::printf("%s:\n"
                "  wall  check_gost %8.3f s  component %8.3f s  ratio %6.3f (target <= %.2f: %s)\n"
                "  CPU   check_gost %8.3f s  component %8.3f s  ratio %6.3f (target <= %.2f: %s)\n"
                "  peak RSS of check_gost %.1f MiB (target <= 32: %s)\n",
                what.c_str(), run.seconds, baseline.seconds, wallRatio, target, wallRatio <= target ? "met" : "NOT met",
                run.cpuSeconds, baseline.cpuSeconds, cpuRatio, target, cpuRatio <= target ? "met" : "NOT met",
                run.peakKiB / 1024.0, run.peakKiB <= 32 * 1024 ? "met" : "NOT met");
}

void reportMask(const std::string& what, const Run& run, const MaskBaselines& baselines)
{
    if (run.exitCode != 0)
    {
        std::printf("%s: check_gost ended with exit code %d, not measured\n", what.c_str(), run.exitCode);
        return;
    }
    const double wallRatio = run.seconds / baselines.perFile.seconds;
    const double cpuRatio = run.cpuSeconds / baselines.perFile.cpuSeconds;
    std::printf("%s:\n"
                "  wall  check_gost %8.3f s  component, a run per file %8.3f s  ratio %6.3f (target <= 1.00: %s)\n"
                "  CPU   check_gost %8.3f s  component, a run per file %8.3f s  ratio %6.3f (target <= 1.00: %s)\n"
                "  for reference, one component run over all files: wall %.3f s (ratio %.3f), CPU %.3f s (ratio %.3f)\n"
                "  peak RSS of check_gost %.1f MiB (target <= 32: %s)\n",
                what.c_str(), run.seconds, baselines.perFile.seconds, wallRatio, wallRatio <= 1.0 ? "met" : "NOT met",
                run.cpuSeconds, baselines.perFile.cpuSeconds, cpuRatio, cpuRatio <= 1.0 ? "met" : "NOT met",
                baselines.allFiles.seconds, run.seconds / baselines.allFiles.seconds, baselines.allFiles.cpuSeconds,
                run.cpuSeconds / baselines.allFiles.cpuSeconds, run.peakKiB / 1024.0,
                run.peakKiB <= 32 * 1024 ? "met" : "NOT met");
}

// ---- scale: many small files --------------------------------------------------

constexpr std::size_t kSmallFile = 512;

struct ScalePoint
{
    std::size_t files = 0;
    Run v3;
    Run v1;
};

ScalePoint measureScale(const fs::path& scratch, std::size_t count, int rounds, std::mt19937_64& rng)
{
    const fs::path dir = scratch / ("n" + std::to_string(count));
    fs::create_directories(dir);
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        names.push_back("f" + std::to_string(i) + ".bin");
        writeRandom(dir / names.back(), kSmallFile, rng);
    }
    const auto sigs = signBoth(dir, names);
    const std::string program = NVS_SIGNATURE_CHECK_PROGRAM;
    const std::vector<std::string> v3 = {program, "check_gost", "--file", "*.bin", "--registry", sigs[0]};
    const std::vector<std::string> v1 = {program, "check_gost", "--file", "*.bin", "--registry", sigs[1]};
    ScalePoint point;
    point.files = count;
    runProgram(v3, dir);  // into the page cache
    for (int i = 0; i < rounds; ++i)
    {
        keepBest(point.v3, runProgram(v3, dir), i == 0);
        keepBest(point.v1, runProgram(v1, dir), i == 0);
    }
    boost::system::error_code ignored;
    fs::remove_all(dir, ignored);
    return point;
}

const char* verdict(bool met)
{
    return met ? "met" : "NOT met";
}

void reportScale(const std::vector<ScalePoint>& points, int rounds)
{
    std::printf("check_gost over N files of %zu bytes, one mask (best of %d run(s) each)\n", kSmallFile, rounds);
    std::printf("%8s  %9s  %9s  %7s  %9s  %9s  %7s  %11s  %11s\n", "files", "V3 wall s", "V1 wall s", "V1/V3",
                "V3 CPU s", "V1 CPU s", "V1/V3", "V3 peak MiB", "V1 peak MiB");
    const std::size_t largest = points.back().files;
    bool wallMet = true;
    bool cpuMet = true;
    bool memoryMet = true;
    for (const ScalePoint& p : points)
    {
        if (p.v3.exitCode != 0 || p.v1.exitCode != 0)
        {
            std::printf("%8zu  check_gost ended with exit codes %d (V3) and %d (V1), not measured\n", p.files,
                        p.v3.exitCode, p.v1.exitCode);
            wallMet = cpuMet = false;
            continue;
        }
        const double wall = p.v1.seconds / p.v3.seconds;
        const double cpu = p.v1.cpuSeconds / p.v3.cpuSeconds;
        wallMet = wallMet && wall <= 1.5;
        cpuMet = cpuMet && cpu <= 1.5;
        if (p.files == largest)
            memoryMet = std::max(p.v3.peakKiB, p.v1.peakKiB) <= 64 * 1024;
        std::printf("%8zu  %9.3f  %9.3f  %7.3f  %9.3f  %9.3f  %7.3f  %11.1f  %11.1f\n", p.files, p.v3.seconds,
                    p.v1.seconds, wall, p.v3.cpuSeconds, p.v1.cpuSeconds, cpu, p.v3.peakKiB / 1024.0,
                    p.v1.peakKiB / 1024.0);
    }
    std::printf("V1/V3 at every N (target <= 1.50): wall %s, CPU %s\n", verdict(wallMet), verdict(cpuMet));
    std::printf("peak RSS at %zu files (target <= 64 MiB): %s\n", largest, verdict(memoryMet));
    if (points.size() < 2)
        return;
    const ScalePoint& small = points.front();
    const ScalePoint& big = points.back();
    if (small.v3.exitCode != 0 || small.v1.exitCode != 0 || big.v3.exitCode != 0 || big.v1.exitCode != 0)
        return;
    const double growth = static_cast<double>(big.files) / static_cast<double>(small.files);
    auto linear = [&](const char* what, double v3, double v1)
    {
        std::printf("%s at %zu files / at %zu files / %.1f: V3 %.3f, V1 %.3f (target <= 1.50: V3 %s, V1 %s)\n", what,
                    big.files, small.files, growth, v3, v1, verdict(v3 <= 1.5), verdict(v1 <= 1.5));
    };
    linear("wall time", big.v3.seconds / small.v3.seconds / growth, big.v1.seconds / small.v1.seconds / growth);
    linear("CPU time", big.v3.cpuSeconds / small.v3.cpuSeconds / growth,
           big.v1.cpuSeconds / small.v1.cpuSeconds / growth);
    // What one more file costs: the growth of the peak over the growth of N.
    const double files = static_cast<double>(big.files - small.files);
    std::printf("peak RSS per file between %zu and %zu files: V3 %.0f bytes, V1 %.0f bytes\n", small.files, big.files,
                static_cast<double>(big.v3.peakKiB - small.v3.peakKiB) * 1024.0 / files,
                static_cast<double>(big.v1.peakKiB - small.v1.peakKiB) * 1024.0 / files);
}

int scaleMain(int argc, char** argv)
{
    int rounds = kRounds;
    std::vector<std::size_t> counts;
    for (int i = 2; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc)
        {
            rounds = std::atoi(argv[++i]);
            continue;
        }
        counts.push_back(std::strtoul(argv[i], nullptr, 10));
        if (counts.back() == 0)
            rounds = 0;
    }
    if (rounds <= 0)
    {
        std::fprintf(stderr, "usage: bench_check_gost scale [--rounds R] [N...]\n");
        return 2;
    }
    if (counts.empty())
        counts = {1000, 20000, 65527};
    std::sort(counts.begin(), counts.end());
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("nvs-bench-%%%%-%%%%");
    int status = 0;
    try
    {
        std::mt19937_64 rng(3411);
        std::vector<ScalePoint> points;
        for (std::size_t count : counts)
            points.push_back(measureScale(scratch, count, rounds, rng));
        reportScale(points, rounds);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "bench_check_gost: %s\n", e.what());
        status = 2;
    }
    boost::system::error_code ignored;
    fs::remove_all(scratch, ignored);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "scale")
        return scaleMain(argc, argv);
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const std::size_t fileCount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2000;
    if (mib == 0 || fileCount == 0)
    {
        std::fprintf(stderr, "usage: bench_check_gost [MiB] [files]\n");
        return 2;
    }
    const char* version = nullptr;
    if (CryptoPro_GetLibraryVersion(&version) != GOST_OK)
    {
        std::fprintf(stderr, "libgcrypt cannot be set up\n");
        return 2;
    }
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("nvs-bench-%%%%-%%%%");
    int status = 0;
    try
    {
        fs::create_directories(scratch / "big");
        fs::create_directories(scratch / "many");
        std::mt19937_64 rng(3411);

        writeRandom(scratch / "big" / "big.bin", mib << 20, rng);
        const auto bigSigs = signBoth(scratch / "big", {"big.bin"});
        const std::string program = NVS_SIGNATURE_CHECK_PROGRAM;
        const Measured big =
            measure({(scratch / "big" / "big.bin").string()},
                    {program, "check_gost", "--file", "big.bin", "--registry", bigSigs[0]},
                    {program, "check_gost", "--file", "big.bin", "--registry", bigSigs[1]}, scratch / "big");

        std::vector<std::string> names;
        for (std::size_t i = 0; i < fileCount; ++i)
        {
            names.push_back("f" + std::to_string(i) + ".bin");
            writeRandom(scratch / "many" / names.back(), 4096, rng);
        }
        const auto manySigs = signBoth(scratch / "many", names);
        const MaskMeasured many =
            measureMask(names, {program, "check_gost", "--file", "*.bin", "--registry", manySigs[0]},
                        {program, "check_gost", "--file", "*.bin", "--registry", manySigs[1]}, scratch / "many");

        std::printf("check_gost against the primitives component (best of %d runs each)\n", kRounds);
        report("V3, 1 file of " + std::to_string(mib) + " MiB", big.v3, big.baseline, 1.10);
        report("V1, 1 file of " + std::to_string(mib) + " MiB", big.v1, big.baseline, 1.10);
        reportMask("V3, mask over " + std::to_string(fileCount) + " files of 4 KiB", many.v3, many.baselines);
        reportMask("V1, mask over " + std::to_string(fileCount) + " files of 4 KiB", many.v1, many.baselines);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "bench_check_gost: %s\n", e.what());
        status = 2;
    }
    boost::system::error_code ignored;
    fs::remove_all(scratch, ignored);
    return status;
}
