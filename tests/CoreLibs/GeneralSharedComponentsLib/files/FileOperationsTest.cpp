/*
 * Exercises the nvs file helpers on real files in a per-test temporary directory. It covers loads
 * into bytes, strings, wide strings and line lists, saving, overwriting and appending, measuring
 * files and trees, creating directories, copying trees and renaming. Each test builds its inputs
 * through the files_test helpers, calls one helper and compares the result, the exception type or
 * the exact message. Some tests change process-wide state, such as the descriptor limit or the
 * current directory, and restore it before their final checks. Others skip when /dev/full or a
 * second writable file system is absent.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "Exceptions.h"
#include "FileOperations.h"
#include "FilesTestSupport.h"
#include "IFileReader.h"
#include "MessageOf.h"

namespace fs = boost::filesystem;
using files_test::TempDir;

namespace
{
using nvs_test::messageOf;

// Fixture whose only state is a TempDir; every path a test uses is built under m_dir.path(), or
// through m_dir.wide() for wide-character names.
class FileOperationsTest : public ::testing::Test
{
protected:
    TempDir m_dir;
};

TEST_F(FileOperationsTest, LoadReadsTheWantedBytes)
{
    // One mebibyte is 2^20 bytes. mib * 5 / 2 is 2621440 bytes and mib * 3 / 2 is 1572864 bytes,
    // so both large cases go past at least one whole mebibyte.
    const size_t mib = 1048576;
    // Each case gives the file size written, the byte count asked (SIZE_MAX for the whole file),
    // whether a short file is an error, and how many leading bytes must come back. For example,
    // "more than the file, not strict" writes 4 bytes, asks for 10 and expects all 4 with no
    // exception.
    struct
    {
        const char* name;
        size_t fileSize;
        size_t wanted;
        bool strict;
        size_t expected;
    } kCases[] = {
        {"empty file, whole", 0, SIZE_MAX, true, 0},
        {"whole file", 1000, SIZE_MAX, true, 1000},
        {"prefix", 1000, 10, true, 10},
        {"nothing asked", 1000, 0, true, 0},
        {"more than the file, not strict", 4, 10, false, 4},
        // Chunked reads across the 1 MiB boundary stop exactly at the count.
        {"1.5 MiB of 2.5 MiB", mib * 5 / 2, mib * 3 / 2, true, mib * 3 / 2},
        {"whole 2.5 MiB", mib * 5 / 2, SIZE_MAX, true, mib * 5 / 2},
        // A limit far beyond the file reserves no more than the file.
        {"huge limit, not strict", 1000, SIZE_MAX - 1, false, 1000},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> content = files_test::patternBytes(c.fileSize);
        const fs::path path = m_dir.path() / "data.bin";
        files_test::writeFile(path, content);
        const std::vector<unsigned char> loaded =
            nvs::loadFileToByteSeq(path.wstring(), L"Loading hash container", c.wanted, c.strict);
        // The expected value is the first c.expected bytes of what was written, so the loaded data
        // must match in both length and content.
        EXPECT_EQ(loaded, std::vector<unsigned char>(content.begin(), content.begin() + c.expected));
    }
}

TEST_F(FileOperationsTest, StrictShortReadNamesTitleAndCounts)
{
    const fs::path path = m_dir.path() / "short.bin";
    // A 4-byte file asked for 10 bytes in strict mode must fail. The message carries the title,
    // the path in angle brackets and both counts.
    files_test::writeFile(path, std::string("abcd"));
    EXPECT_EQ(
        messageOf<std::runtime_error>([&] { nvs::loadFileToByteSeq(path.wstring(), L"Loading NV key", 10, true); }),
        "Loading NV key: Cannot read the entire file <" + path.string() +
            ">: required to read 10 bytes, but read only 4 bytes");
    // With an empty narrow title, the message starts directly with "Cannot read" and has no ": "
    // prefix.
    EXPECT_EQ(messageOf<std::runtime_error>([&] { nvs::loadFileToByteSeq(path.string(), "", 10, true); }),
              "Cannot read the entire file <" + path.string() + ">: required to read 10 bytes, but read only 4 bytes");
}

TEST_F(FileOperationsTest, LoadFailuresCarryTheTitle)
{
    const fs::path missing = m_dir.path() / "missing.crl";
    // Only the type is checked: a missing file surfaces as Boost's filesystem_error rather than a
    // runtime_error carrying the title.
    EXPECT_THROW(nvs::loadFileToByteSeq(missing.wstring(), L"Loading CLR file", SIZE_MAX, true), fs::filesystem_error);
}

TEST_F(FileOperationsTest, LoadThatCannotOpenCarriesTheTitle)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer runtime opens descriptors of its own (its memory probes
    // use a pipe), so with none left it reports phantom faults.
    GTEST_SKIP() << "needs a process whose descriptors can all be taken";
#endif
    const fs::path path = m_dir.path() / "root.cer";
    files_test::writeFile(path, std::string("DER"));
    // Without a free descriptor the open fails after the size query.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Only the soft limit is lowered and the hard limit is kept, so the later setrlimit with the
    // saved values can raise it back.
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    // dup(0) repeats until it fails, which takes every descriptor the lowered limit leaves free.
    // The handles are kept in held so they can be closed again.
    for (int fd; (fd = dup(0)) >= 0;)
    {
        held.push_back(fd);
    }
    // The load runs while no descriptor is free. Its message is captured so the descriptors and
    // the limit can be restored before anything is compared.
    const std::string message = messageOf<std::runtime_error>(
        [&] { nvs::loadFileToByteSeq(path.wstring(), L"Loading Root certificate", SIZE_MAX, true); });
    for (int fd : held)
    {
        close(fd);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    // Unlike the short-read message, this one puts the path in double quotes and ends with a
    // period.
    EXPECT_EQ(message, "Loading Root certificate: Cannot open file \"" + path.string() + "\" for reading.");
}

TEST_F(FileOperationsTest, NonAsciiPathLoads)
{
    // The name mixes Cyrillic, an accented Latin letter and a character outside the Basic
    // Multilingual Plane, so a path conversion that loses any of them would miss the file.
    const std::wstring path = m_dir.wide(L"Ключи оператора é \U0001F511.bin");
    files_test::writeFile(fs::path(path), std::string("key bytes"));
    const std::vector<unsigned char> loaded = nvs::loadFileToByteSeq(path, L"Loading operable keys", SIZE_MAX, true);
    EXPECT_EQ(std::string(loaded.begin(), loaded.end()), "key bytes");

    // The UTF-8 forms reach the same file.
    std::string utf8Path = fs::path(path).string();
    EXPECT_EQ(nvs::loadFileToString(utf8Path, "Загрузка", SIZE_MAX, true), "key bytes");
    EXPECT_EQ(nvs::loadFileToWString(path, L"title"), L"key bytes");
}

TEST_F(FileOperationsTest, TextLoadsDecodeUtf8)
{
    const fs::path path = m_dir.path() / "text.txt";
    // Two 2-byte UTF-8 sequences sit between ASCII letters, giving 6 bytes that must decode to 4
    // wide characters.
    files_test::writeFile(path, std::string("d\xC3\xA9j\xC3\xA0"));
    EXPECT_EQ(nvs::loadFileToWString(path.string(), std::string("title")), L"d\u00E9j\u00E0");
    // The count limits bytes, not characters: asking for 3 returns "d" plus both bytes of the
    // first accented letter.
    EXPECT_EQ(nvs::loadFileToString(path.wstring(), L"title", 3, true), "d\xC3\xA9");
}

TEST_F(FileOperationsTest, LinesAreTrimmedOfQuotesAndBlanks)
{
    const fs::path path = m_dir.path() / "list.txt";
    // The input covers each trimming rule: surrounding spaces with double quotes, angle brackets,
    // single quotes, an empty line, and a line of only spaces and a tab. Three entries survive,
    // and their inner spaces are kept.
    files_test::writeFile(path, std::string("  \"/data/my file.bin\"  \n\n<x>\n \t \n'caf\xC3\xA9'\n"));
    EXPECT_EQ(nvs::loadFileToWStringSeq(path.string()),
              (std::vector<std::wstring>{L"/data/my file.bin", L"x", L"caf\u00E9"}));

    const fs::path missing = m_dir.path() / "missing.txt";
    EXPECT_EQ(messageOf<nvs::InputFilesException>([&] { nvs::loadFileToWStringSeq(missing.string()); }),
              "Failed to open file " + missing.string() + " for reading");
}

TEST_F(FileOperationsTest, SaveOverwriteAndAppend)
{
    const fs::path path = m_dir.path() / "out.bin";
    // Saving "abc" over the 10-character file leaves exactly "abc", so a save truncates rather
    // than writing over the front.
    nvs::saveStringToFile(path.string(), "0123456789");
    nvs::saveByteSeqToFile(path, std::vector<unsigned char>{'a', 'b', 'c'});
    EXPECT_EQ(files_test::readFile(path), "abc");
    // Overwriting at offset 1 replaces only that byte, turning "abc" into "aXc"; saving an empty
    // sequence later still truncates the file to zero length.
    nvs::overwriteByteSeqToFile(path.wstring(), std::vector<unsigned char>{'X'}, 1);
    EXPECT_EQ(files_test::readFile(path), "aXc");
    nvs::appendByteSeqToFile(path.string(), std::vector<unsigned char>{'!', '!'});
    EXPECT_EQ(files_test::readFile(path), "aXc!!");
    nvs::saveByteSeqToFile(path.wstring(), std::vector<unsigned char>{});
    EXPECT_EQ(files_test::readFile(path), "");

    const fs::path missing = m_dir.path() / "missing.bin";
    // Overwrite and append need an existing file: both throw on a missing path, and neither
    // creates it.
    EXPECT_THROW(nvs::overwriteByteSeqToFile(missing.wstring(), {1}, 0), std::runtime_error);
    EXPECT_THROW(nvs::appendByteSeqToFile(missing.string(), {1}), std::runtime_error);
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(FileOperationsTest, SaveThatCannotReachTheDiskFails)
{
    if (!fs::exists("/dev/full"))
    {
        GTEST_SKIP() << "no /dev/full";
    }
    // A small block sits in the stream buffer until the file is closed; the
    // save must not report success when that write fails.
    EXPECT_THROW(nvs::saveByteSeqToFile(std::string("/dev/full"), std::vector<unsigned char>{1, 2, 3}),
                 std::runtime_error);
}

TEST_F(FileOperationsTest, MeasuresFilesAndTrees)
{
    files_test::writeFile(m_dir.path() / "tree" / "a.bin", std::string(10, 'a'));
    files_test::writeFile(m_dir.path() / "tree" / "sub" / "b.bin", std::string(20, 'b'));
    fs::create_directories(m_dir.path() / "tree" / "empty");
    EXPECT_EQ(nvs::calculateFileOrDirectorySize(m_dir.path() / "tree" / "a.bin"), 10u);
    // A tree totals its regular files across nested directories, here 10 + 20 = 30 bytes, and an
    // empty directory measures 0.
    EXPECT_EQ(nvs::calculateFileOrDirectorySize((m_dir.path() / "tree").wstring()), 30u);
    EXPECT_EQ(nvs::calculateFileOrDirectorySize((m_dir.path() / "tree" / "empty").string()), 0u);

    // A link counts what it leads to.
    fs::create_symlink(m_dir.path() / "tree" / "sub" / "b.bin", m_dir.path() / "link.bin");
    EXPECT_EQ(nvs::calculateFileOrDirectorySize(m_dir.path() / "link.bin"), 20u);
}

TEST_F(FileOperationsTest, RelativeLinkPathIsResolvedFromTheCurrentDirectory)
{
    files_test::writeFile(m_dir.path() / "data" / "a.bin", std::string(6, 'a'));
    fs::create_directories(m_dir.path() / "dir" / "sub");
    // The link target "../../data/a.bin" is relative to the link's own directory dir/sub, while
    // the link path passed in is relative to the current directory. The expected size is the 6
    // bytes of data/a.bin.
    fs::create_symlink("../../data/a.bin", m_dir.path() / "dir" / "sub" / "link");
    const fs::path saved = fs::current_path();
    fs::current_path(m_dir.path());
    uint64_t size = 0;
    // EXPECT_NO_THROW does not end the test the way an ASSERT would, so the saved current
    // directory is always restored on the next line.
    EXPECT_NO_THROW(size = nvs::calculateFileOrDirectorySize(fs::path("dir/sub/link")));
    fs::current_path(saved);
    EXPECT_EQ(size, 6u);
}

TEST_F(FileOperationsTest, LinkBackIntoTheTreeIsCountedOnce)
{
    const fs::path tree = m_dir.path() / "tree";
    files_test::writeFile(tree / "a.bin", std::string(3, 'a'));
    fs::create_directories(tree / "sub");
    // tree/sub/loop points back at tree, and tree/again points at tree/sub. Following directory
    // links would reach a.bin again or never end, so only its 3 bytes may count.
    fs::create_directory_symlink(tree, tree / "sub" / "loop");
    fs::create_directory_symlink(tree / "sub", tree / "again");
    EXPECT_EQ(nvs::calculateFileOrDirectorySize(tree), 3u);
}

TEST_F(FileOperationsTest, MeasuringReportsMissingAndUnsupportedObjects)
{
    const fs::path missing = m_dir.path() / "missing";
    EXPECT_EQ(messageOf<nvs::NotFoundException>([&] { nvs::calculateFileOrDirectorySize(missing); }),
              "Cannot obtain size for " + missing.string() + ": file or directory not exists");

    const fs::path pipe = m_dir.path() / "pipe";
    // A named pipe is refused with a runtime_error that names the path and the object's type
    // number.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { nvs::calculateFileOrDirectorySize(pipe); }),
              "Cannot obtain size for " + pipe.string() + ": filesystem object type (7) not supported");
}

TEST_F(FileOperationsTest, MeasuringLogsWhatItFinds)
{
    files_test::LogCapture capture;
    const auto logger = files_test::makeLogger();
    files_test::writeFile(m_dir.path() / "a.bin", std::string(5, 'a'));
    fs::create_symlink(m_dir.path() / "a.bin", m_dir.path() / "link");
    // With a logger, measuring the link logs each object it visits and returns the 5 bytes of
    // a.bin.
    EXPECT_EQ(nvs::calculateFileOrDirectorySize(m_dir.path() / "link", logger), 5u);

    const auto records = capture.records();
    // Exactly two records are expected: the symlink at debug level with its target in double
    // quotes, then the target file at trace level.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].severity, nvs::logger::debug);
    EXPECT_EQ(records[0].message, m_dir.wide(L"link") + L" is a symlink (to \"" + m_dir.wide(L"a.bin") + L"\")");
    EXPECT_EQ(records[1].severity, nvs::logger::trace);
    EXPECT_EQ(records[1].message, m_dir.wide(L"a.bin") + L" is a regular file");
}

TEST_F(FileOperationsTest, CreateDirectoriesHandlesDotComponents)
{
    // createDirectories returns true only when it creates something; a trailing "." still creates
    // a/b.
    EXPECT_TRUE(nvs::createDirectories(m_dir.path() / "a" / "b" / "."));
    EXPECT_TRUE(fs::is_directory(m_dir.path() / "a" / "b"));
    // A path ending in ".." returns false without creating c, and an empty path returns false
    // rather than throwing.
    EXPECT_FALSE(nvs::createDirectories(m_dir.path() / "c" / ".."));
    EXPECT_FALSE(fs::exists(m_dir.path() / "c"));
    EXPECT_FALSE(nvs::createDirectories(fs::path()));
    EXPECT_TRUE(nvs::createDirectories(m_dir.path() / "d" / "e"));
    EXPECT_FALSE(nvs::createDirectories(m_dir.path() / "d" / "e"));
}

// SetUp builds a source tree with a.txt (3 bytes), sub/b.txt (5 bytes) and an empty directory. It
// names a target path beside it but does not create that path.
class CopyTreeTest : public FileOperationsTest
{
protected:
    void SetUp() override
    {
        m_source = m_dir.path() / "src";
        m_target = m_dir.path() / "dst";
        files_test::writeFile(m_source / "a.txt", std::string("aaa"));
        files_test::writeFile(m_source / "sub" / "b.txt", std::string("bbbbb"));
        fs::create_directories(m_source / "nothing-here");
    }

    fs::path m_source;
    fs::path m_target;
};

TEST_F(CopyTreeTest, CopiesFilesToTheirRelativePlaces)
{
    std::vector<std::string> copied;
    // The arguments are, in order: source, target, overwrite, filter (empty copies all), a
    // callback for each copied file, and whether existing targets are skipped with a warning. The
    // metric counts 2 files of 3 + 5 = 8 bytes.
    const nvs::FilesMetric metric = nvs::copyDirectoryFiles(
        m_source, m_target, false, {},
        [&](const fs::path& from, const fs::path& to)
        { copied.push_back(from.filename().string() + ">" + to.string()); },
        false);
    EXPECT_EQ(metric.filesCount, 2u);
    EXPECT_EQ(metric.totalSize, 8u);
    EXPECT_EQ(files_test::readFile(m_target / "a.txt"), "aaa");
    EXPECT_EQ(files_test::readFile(m_target / "sub" / "b.txt"), "bbbbb");
    // Directories exist only where a copied file lives.
    EXPECT_FALSE(fs::exists(m_target / "nothing-here"));
    EXPECT_EQ(copied.size(), 2u);
}

TEST_F(CopyTreeTest, FilterLeavesFilesUncopiedAndUncounted)
{
    const nvs::FilesMetric metric = nvs::copyDirectoryFiles(
        m_source, m_target, false, [](const fs::path& from, const fs::path&) { return from.filename() != "b.txt"; }, {},
        false);
    EXPECT_EQ(metric.filesCount, 1u);
    EXPECT_EQ(metric.totalSize, 3u);
    EXPECT_FALSE(fs::exists(m_target / "sub"));
}

TEST_F(CopyTreeTest, ExistingTargetStopsTheCopyUnlessOverwriting)
{
    files_test::writeFile(m_target / "a.txt", std::string("old"));
    files_test::writeFile(m_target / "sub" / "b.txt", std::string("old"));
    // With neither overwrite nor skipping, an existing target aborts the copy with
    // ProcessingFilesException. Its metric reports 0 files, and its message embeds Boost's
    // filesystem_error text.
    try
    {
        nvs::copyDirectoryFiles(m_source, m_target, false, {}, {}, false);
        FAIL() << "no exception";
    }
    catch (const nvs::ProcessingFilesException& e)
    {
        EXPECT_EQ(e.filesMetric.filesCount, 0u);
        EXPECT_NE(std::string(e.what()).find("boost::filesystem::filesystem_error: "), std::string::npos) << e.what();
    }
    EXPECT_EQ(files_test::readFile(m_target / "a.txt"), "old");

    files_test::LogCapture capture;
    // With the skip flag set, both existing files are left alone and nothing is counted. Each skip
    // logs one warning, so two in total.
    const nvs::FilesMetric skipped = nvs::copyDirectoryFiles(m_source, m_target, false, {}, {}, true);
    EXPECT_EQ(skipped.filesCount, 0u);
    int warnings = 0;
    for (const auto& record : capture.records())
    {
        warnings += record.severity == nvs::logger::warning ? 1 : 0;
    }
    EXPECT_EQ(warnings, 2);

    const nvs::FilesMetric replaced = nvs::copyDirectoryFiles(m_source, m_target, true, {}, {}, false);
    EXPECT_EQ(replaced.filesCount, 2u);
    EXPECT_EQ(files_test::readFile(m_target / "a.txt"), "aaa");
}

TEST_F(CopyTreeTest, MissingSourceFailsWithBoostsError)
{
    EXPECT_THROW(nvs::copyDirectoryFiles(m_dir.path() / "missing", m_target, false, {}, {}, false),
                 fs::filesystem_error);
}

TEST_F(FileOperationsTest, RenameWithinOneFileSystem)
{
    const fs::path from = m_dir.path() / "s.txt";
    const fs::path to = m_dir.path() / "d.txt";
    files_test::writeFile(from, std::string("new"));
    files_test::writeFile(to, std::string("old"));
    files_test::LogCapture capture;
    // Within one file system, renameFixed replaces the destination and logs nothing.
    nvs::renameFixed(from, to, files_test::makeLogger());
    EXPECT_TRUE(capture.records().empty());
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(files_test::readFile(to), "new");

    try
    {
        // An empty logger pointer is accepted. A missing source yields Boost's rename error
        // carrying both paths.
        nvs::renameFixed(m_dir.path() / "missing", to, nvs::logger::IFlexibleLoggerPtr());
        FAIL() << "no exception";
    }
    catch (const fs::filesystem_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("boost::filesystem::rename"), std::string::npos);
        EXPECT_EQ(e.path1(), m_dir.path() / "missing");
        EXPECT_EQ(e.path2(), to);
    }
}

// A writable directory on another file system than `here` (/dev/shm on most
// Linux systems), or an empty path.
fs::path secondFileSystem(const fs::path& here)
{
    // Two paths are on different file systems when stat reports different st_dev values. /dev/shm
    // is returned only if both stats succeed, the devices differ and it is writable.
    struct stat hereInfo;
    struct stat shmInfo;
    if (stat(here.c_str(), &hereInfo) != 0 || stat("/dev/shm", &shmInfo) != 0 || hereInfo.st_dev == shmInfo.st_dev ||
        access("/dev/shm", W_OK) != 0)
    {
        return fs::path();
    }
    return fs::path("/dev/shm");
}

TEST_F(FileOperationsTest, RenameAcrossFileSystemsCopiesOverTheDestination)
{
    const fs::path other = secondFileSystem(m_dir.path());
    if (other.empty())
    {
        GTEST_SKIP() << "no second writable file system";
    }
    // unique_path replaces each % with a random hex digit, so separate runs sharing /dev/shm use
    // different names.
    const fs::path from = other / fs::unique_path("nvs-files-test-%%%%-%%%%.txt");
    files_test::writeFile(from, std::string("new"));
    const fs::path to = m_dir.path() / "d.txt";
    files_test::writeFile(to, std::string("old"));

    files_test::LogCapture capture;
    // The log must show a backup to d.bak. After the call the source still exists, the destination
    // holds "new" and no d.bak remains; the test then removes the source itself.
    nvs::renameFixed(from, to, files_test::makeLogger());
    EXPECT_EQ(capture.messagesContaining(L"Backuping destination to \"" + m_dir.wide(L"d.bak") + L"\"").size(), 1u);
    EXPECT_TRUE(fs::exists(from));
    EXPECT_EQ(files_test::readFile(to), "new");
    EXPECT_FALSE(fs::exists(m_dir.path() / "d.bak"));
    fs::remove(from);
}

TEST_F(FileOperationsTest, CopyTreeAcrossFileSystems)
{
    const fs::path other = secondFileSystem(m_dir.path());
    if (other.empty())
    {
        GTEST_SKIP() << "no second writable file system";
    }
    const fs::path source = other / fs::unique_path("nvs-files-test-%%%%-%%%%");
    // The file is 17 bytes longer than nvs::maxBufferSize, so the copy must carry content past one
    // full buffer.
    const std::vector<unsigned char> big = files_test::patternBytes(nvs::maxBufferSize + 17);
    files_test::writeFile(source / "sub" / "big.bin", big);
    // Owner-only read, write and execute bits let the test see whether the copy carries
    // permissions over.
    fs::permissions(source / "sub" / "big.bin", fs::owner_read | fs::owner_write | fs::owner_exe);
    const nvs::FilesMetric metric = nvs::copyDirectoryFiles(source, m_dir.path() / "copy", false, {}, {}, false);
    EXPECT_EQ(metric.filesCount, 1u);
    const fs::path copied = m_dir.path() / "copy" / "sub" / "big.bin";
    EXPECT_EQ(nvs::loadFileToByteSeq(copied.wstring(), L"", SIZE_MAX, true), big);
    EXPECT_EQ(fs::status(copied).permissions(), fs::owner_read | fs::owner_write | fs::owner_exe);
    // An existing target is still refused without overwrite.
    EXPECT_THROW(nvs::copyDirectoryFiles(source, m_dir.path() / "copy", false, {}, {}, false),
                 nvs::ProcessingFilesException);
    fs::remove_all(source);
}
}  // namespace
