// The harness itself: record splitting, streams kept apart, exit codes and
// the sandbox directory.

#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "ProgramSandbox.h"

namespace
{
using nvs::test::splitRecords;

// The first record's message begins with the blank rest of its prefix line and keeps the empty
// line before the next prefix. The last record spans two lines up to the end of the text.
TEST(RecordSplitter, RecordsSpanLinesUntilTheNextPrefix)
{
    const std::string text = "[2026-12-15 06:29:24.004211] [P:42] [T:140000] [info] \nBanner\n\n"
                             "[2026-12-15 06:29:24.004300] [P:42] [T:140000] [warning] one line\n"
                             "[2026-12-15 06:29:24.004400] [P:42] [T:7] [critical] two\nlines\n";
    const auto stream = splitRecords(text);
    EXPECT_EQ(stream.unframed, "");
    ASSERT_EQ(stream.records.size(), 3u);
    EXPECT_EQ(stream.records[0].time, "2026-12-15 06:29:24.004211");
    EXPECT_EQ(stream.records[0].processId, "42");
    EXPECT_EQ(stream.records[0].threadId, "140000");
    EXPECT_EQ(stream.records[0].severity, "info");
    EXPECT_EQ(stream.records[0].message, "\nBanner\n");
    EXPECT_EQ(stream.records[1].message, "one line");
    EXPECT_EQ(stream.records[2].severity, "critical");
    EXPECT_EQ(stream.records[2].message, "two\nlines");
}

// Each case gives the text that must end up unframed and how many records follow it. A prefix that
// is not at a line start, or that is malformed, leaves the whole text unframed.
TEST(RecordSplitter, TextOutsideRecordsIsReported)
{
    const struct
    {
        const char* text;
        const char* unframed;
        std::size_t records;
    } cases[] = {
        {"", "", 0},
        {"stray\n", "stray\n", 0},
        {"x[2026-12-15 06:29:24.004211] [P:1] [T:1] [info] m\n", "x[2026-12-15 06:29:24.004211] [P:1] [T:1] [info] m\n",
         0},
        // Malformed prefixes: five-digit fraction, unknown severity, no blank after it.
        {"[2026-12-15 06:29:24.00421] [P:1] [T:1] [info] m\n", "[2026-12-15 06:29:24.00421] [P:1] [T:1] [info] m\n", 0},
        {"[2026-12-15 06:29:24.004211] [P:1] [T:1] [notice] m\n",
         "[2026-12-15 06:29:24.004211] [P:1] [T:1] [notice] m\n", 0},
        {"[2026-12-15 06:29:24.004211] [P:1] [T:1] [info]m\n", "[2026-12-15 06:29:24.004211] [P:1] [T:1] [info]m\n", 0},
        {"lead\n[2026-12-15 06:29:24.004211] [P:1] [T:1] [info] m\n", "lead\n", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto stream = splitRecords(c.text);
        EXPECT_EQ(stream.unframed, c.unframed);
        EXPECT_EQ(stream.records.size(), c.records);
    }
}

// Exactly one trailing line end goes per call.
TEST(RecordSplitter, PrintedMessage)
{
    EXPECT_EQ(nvs::test::printedMessage("a"), "a");
    EXPECT_EQ(nvs::test::printedMessage("a\n"), "a");
    EXPECT_EQ(nvs::test::printedMessage("a\n\n"), "a\n");
}

// Uses /bin/sh as the program. This checks the copy, files beside it, separate streams, exit
// codes, environment, working directory, input, signals, timeout, and that the directory is gone
// once the sandbox is destroyed.
TEST(ProgramSandbox, RunsACopyInAFreshDirectory)
{
    boost::filesystem::path directory;
    {
        nvs::test::ProgramSandbox sandbox("/bin/sh");
        directory = sandbox.directory();
        EXPECT_TRUE(boost::filesystem::exists(sandbox.program()));
        EXPECT_EQ(sandbox.program().parent_path(), directory);
        sandbox.writeFile("sub/CRL.crl", "bytes");

        const auto result = sandbox.run(
            {"-c", "printf out; printf err >&2; cat sub/CRL.crl; printf '%s' \"$ASAN_OPTIONS\" >&2; exit 41"});
        EXPECT_EQ(result.exitCode, 41);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.out.raw, "outbytes");
        // Leak detection is switched off in the child.
        const std::string& err = result.err.raw;
        // Stderr starts with "err" and is followed by the child's `ASAN_OPTIONS` value.
        EXPECT_EQ(err.rfind("err", 0), 0u) << err;
        EXPECT_NE(err.find("detect_leaks=0"), std::string::npos) << err;
        EXPECT_EQ(err.find("detect_leaks=1"), std::string::npos) << err;

        const auto elsewhere = sandbox.run({"-c", "pwd"}, directory / "sub");
        // Compared against the canonical form of the subdirectory's path.
        EXPECT_EQ(elsewhere.out.raw, boost::filesystem::canonical(directory / "sub").string() + "\n");

        // A value containing '=' must reach the child unchanged.
        sandbox.setEnvironment("NVS_PROBE", "x=y");
        EXPECT_EQ(sandbox.run({"-c", "printf '%s' \"$NVS_PROBE\""}).out.raw, "x=y");

        // Standard input is empty.
        EXPECT_EQ(sandbox.run({"-c", "cat"}).out.raw, "");

        // The shell kills itself with signal 9, so the expected code is 137.
        const auto killed = sandbox.run({"-c", "kill -9 $$"});
        EXPECT_EQ(killed.exitCode, 128 + 9);

        // `exec` makes sleep the child process itself, so the SIGKILL after the one-second
        // deadline reaches it and closes the pipes.
        const auto slow = sandbox.run({"-c", "exec sleep 30"}, boost::filesystem::path(), 1);
        EXPECT_TRUE(slow.timedOut);
    }
    // The temporary directory is removed together with the sandbox.
    EXPECT_FALSE(boost::filesystem::exists(directory));
}
}  // namespace
