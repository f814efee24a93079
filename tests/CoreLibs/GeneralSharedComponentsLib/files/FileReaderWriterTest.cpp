/*
 * Checks nvs::FileReader and nvs::FileWriter on real files in a temporary directory. The reader
 * tests cover positioned and vector reads, and a cropping limit that caps both reads and
 * positions. They also cover the chunked PerformForFile pass, a size fixed at opening, and the
 * exact messages for failed opens and closed handles. A subclass overriding only the pointer read
 * shows that the vector read and the chunked pass dispatch through it. The writer tests cover the
 * overwrite and open-existing flag rules, seeking, closing, and write or flush failures on
 * /dev/full.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "FileReader.h"
#include "FileWriter.h"
#include "FilesTestSupport.h"
#include "MessageOf.h"

namespace fs = boost::filesystem;
using files_test::TempDir;

namespace
{
// What Boost writes for a path inside a message: in double quotes.
std::string quoted(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

using nvs_test::messageOf;

class FileReaderTest : public ::testing::Test
{
protected:
    // A 200-byte file of distinct bytes.
    void SetUp() override
    {
        m_bytes = files_test::patternBytes(200);
        m_file = m_dir.path() / "data.bin";
        files_test::writeFile(m_file, m_bytes);
    }

    TempDir m_dir;
    fs::path m_file;
    std::vector<unsigned char> m_bytes;
};

TEST_F(FileReaderTest, ReadsFromChosenPositions)
{
    nvs::FileReader reader(m_file.wstring());
    EXPECT_EQ(reader.getSize(), 200u);

    std::vector<unsigned char> chunk(16);
    reader.setReaderPos(150);
    EXPECT_EQ(reader.getReaderPos(), 150u);
    ASSERT_EQ(reader.read(chunk), 16u);
    // From position 150, the 16 bytes read equal m_bytes[150] to m_bytes[165].
    EXPECT_EQ(chunk, std::vector<unsigned char>(m_bytes.begin() + 150, m_bytes.begin() + 166));

    reader.rewind();
    EXPECT_EQ(reader.getReaderPos(), 0u);
    unsigned char first[4] = {};
    // After rewind, the pointer overload fills exactly the 4 bytes asked from the start of the
    // file.
    ASSERT_EQ(reader.read(first, sizeof first), 4u);
    EXPECT_EQ(first[3], m_bytes[3]);
}

TEST_F(FileReaderTest, VectorReadShrinksToWhatWasRead)
{
    nvs::FileReader reader(m_file.wstring());
    std::vector<unsigned char> empty;
    // Reading into an empty vector asks for nothing and returns 0.
    EXPECT_EQ(reader.read(empty), 0u);
    EXPECT_TRUE(empty.empty());

    reader.setReaderPos(190);
    std::vector<unsigned char> chunk(16);
    // From 190 only 10 of the 200 bytes remain, so the 16-element vector shrinks to 10; the next
    // read, at the end, returns 0.
    EXPECT_EQ(reader.read(chunk), 10u);
    EXPECT_EQ(chunk, std::vector<unsigned char>(m_bytes.begin() + 190, m_bytes.end()));
    EXPECT_EQ(reader.read(chunk), 0u);
}

TEST_F(FileReaderTest, CroppingBoundsEveryRead)
{
    // Each case may set a position before the crop at 100, a position after it, or neither
    // (SIZE_MAX), then asks for a byte count and expects the count returned.
    struct
    {
        const char* name;
        size_t startBeforeCrop;  // SIZE_MAX: none
        size_t start;            // SIZE_MAX: none
        size_t asked;
        size_t expected;
    } kCases[] = {
        // The read is lowered to the distance left before the limit.
        {"read across the limit", SIZE_MAX, 90, 50, 10},
        {"read ending before the limit", SIZE_MAX, 40, 50, 50},
        // At or past the limit nothing is read.
        {"at the limit", SIZE_MAX, 100, 50, 0},
        {"moved past the limit before it was set", 150, SIZE_MAX, 50, 0},
        // A size near SIZE_MAX must not wrap the position-plus-size test and
        // so read past the buffer.
        {"huge size", SIZE_MAX, 90, SIZE_MAX, 10},
        {"huge size less one", SIZE_MAX, 95, SIZE_MAX - 1, 5},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        nvs::FileReader reader(m_file.wstring());
        if (c.startBeforeCrop != SIZE_MAX)
        {
            reader.setReaderPos(c.startBeforeCrop);
        }
        reader.setCroppingPosition(100);
        if (c.start != SIZE_MAX)
        {
            reader.setReaderPos(c.start);
        }
        // The position is read back after all setting so the comparison starts where the reader
        // actually is, which is 150 in the case moved before cropping.
        const uint64_t position = reader.getReaderPos();
        // No expected count exceeds 64, so a reader that keeps to the limit never writes past this
        // buffer, even when asked for SIZE_MAX bytes.
        std::vector<unsigned char> buffer(64, 0xEE);
        ASSERT_EQ(reader.read(buffer.data(), c.asked), c.expected);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.expected, m_bytes.begin() + position));
    }
}

TEST_F(FileReaderTest, PositionBeyondCroppingLimitIsRefused)
{
    nvs::FileReader reader(m_file.wstring(), L"Loading hash container");
    reader.setCroppingPosition(100);
    // The limit itself is an allowed position. One past it throws out_of_range naming both numbers
    // after the context.
    EXPECT_NO_THROW(reader.setReaderPos(100));
    EXPECT_EQ(messageOf<std::out_of_range>([&] { reader.setReaderPos(101); }),
              "Loading hash container: Cannot set reader position to 101 because it is beyond cropping limit 100");
}

TEST_F(FileReaderTest, PerformForFileOfEmptyFileCallsOnceWithNothing)
{
    const fs::path empty = m_dir.path() / "empty.bin";
    files_test::writeFile(empty, std::string());
    nvs::FileReader reader(empty.wstring());
    std::vector<size_t> sizes;
    // An empty file still produces one callback, carrying an empty chunk.
    reader.PerformForFile([&](const std::vector<unsigned char>& chunk) { sizes.push_back(chunk.size()); });
    EXPECT_EQ(sizes, std::vector<size_t>{0});
}

TEST_F(FileReaderTest, PerformForFileReadsMebibyteChunks)
{
    const std::vector<unsigned char> big = files_test::patternBytes(nvs::maxBufferSize + 1);
    const fs::path path = m_dir.path() / "big.bin";
    files_test::writeFile(path, big);

    nvs::FileReader reader(path.wstring());
    std::vector<size_t> sizes;
    std::vector<unsigned char> seen;
    reader.PerformForFile(
        [&](const std::vector<unsigned char>& chunk)
        {
            sizes.push_back(chunk.size());
            seen.insert(seen.end(), chunk.begin(), chunk.end());
        });
    // maxBufferSize + 1 bytes arrive as one full chunk, a 1-byte chunk and a final empty chunk;
    // joined together they equal the file.
    EXPECT_EQ(sizes, (std::vector<size_t>{nvs::maxBufferSize, 1, 0}));
    EXPECT_EQ(seen, big);
}

TEST_F(FileReaderTest, SizeIsTakenAtOpening)
{
    nvs::FileReader reader(m_file.wstring());
    {
        // Appending through a separate stream after opening leaves getSize at 200, so the size is
        // not queried again.
        std::ofstream grow(m_file.string(), std::ios::binary | std::ios::app);
        grow << "more bytes";
    }
    EXPECT_EQ(reader.getSize(), 200u);
}

TEST_F(FileReaderTest, MessagesNameTheContext)
{
    struct
    {
        const char* name;
        std::function<void()> open;
        std::string context;
    } kCases[] = {
        {"no context", [&] { nvs::FileReader(m_file.wstring(), false); }, "FileReader"},
        {"empty wide context", [&] { nvs::FileReader(m_file.wstring(), std::wstring(), false); }, "FileReader"},
        {"wide context", [&] { nvs::FileReader(m_file.wstring(), std::wstring(L"Loading CLR file"), false); },
         "Loading CLR file"},
        {"UTF-8 context", [&] { nvs::FileReader(m_file.string(), std::string("Загрузка"), false); }, "Загрузка"},
        // A literal must reach the context, not the shared flag.
        {"wide literal context", [&] { nvs::FileReader(m_file.wstring(), L"Loading hash container", false); },
         "Loading hash container"},
        {"narrow literal context", [&] { nvs::FileReader(m_file.string(), "Loading NV key", false); },
         "Loading NV key"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOf<std::runtime_error>(c.open), c.context + ": Cannot open file " + quoted(m_file) +
                                                             " for reading: locking for read not implemented");
    }
}

TEST_F(FileReaderTest, MissingFileFailsInTheSizeQuery)
{
    const std::wstring missing = m_dir.wide(L"missing.bin");
    // The size query runs before the open, so a missing file throws Boost's filesystem_error
    // whether the flag is true or false.
    EXPECT_THROW(nvs::FileReader(missing, true), fs::filesystem_error);
    // Even when the other arguments would fail too.
    EXPECT_THROW(nvs::FileReader(missing, L"Loading Root certificate", false), fs::filesystem_error);
}

TEST_F(FileReaderTest, FileThatCannotBeOpenedNamesTitleAndPath)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizer runtime opens descriptors of its own (its memory probes
    // use a pipe), so with none left it reports phantom faults.
    GTEST_SKIP() << "needs a process whose descriptors can all be taken";
#endif
    // No descriptor left: the size query works, the open does not (this holds
    // for root too, unlike file permissions).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> held;
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // The soft limit is lowered to 64 and dup(0) repeats until it fails, holding every free
    // descriptor; they are closed and the limit restored after the message is captured.
    for (int fd; (fd = dup(0)) >= 0;)
    {
        held.push_back(fd);
    }
    const std::string message =
        messageOf<std::runtime_error>([&] { nvs::FileReader(m_file.wstring(), L"Loading Root certificate", true); });
    for (int fd : held)
    {
        close(fd);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(message, "Loading Root certificate: Cannot open file " + quoted(m_file) + " for reading.");
}

TEST_F(FileReaderTest, ClosedReaderRefusesWork)
{
    nvs::FileReader reader(m_file.wstring(), L"Loading hash container");
    // A second close is accepted. After it, read, rewind and getReaderPos throw logic_error naming
    // the context and the quoted path.
    reader.close();
    reader.close();
    const std::string expected = "Loading hash container: " + quoted(m_file) + " file handle has been closed";
    std::vector<unsigned char> buffer(4);
    EXPECT_EQ(messageOf<std::logic_error>([&] { reader.read(buffer); }), expected);
    EXPECT_EQ(messageOf<std::logic_error>([&] { reader.rewind(); }), expected);
    EXPECT_EQ(messageOf<std::logic_error>([&] { reader.getReaderPos(); }), expected);
}

TEST_F(FileReaderTest, PathWithQuoteAndAmpersandIsEscapedInMessages)
{
    const fs::path odd = m_dir.path() / "a\"b&c.bin";
    files_test::writeFile(odd, std::string("x"));
    // Boost quoting uses & as its escape character, so a"b&c.bin appears as a&"b&&c.bin inside the
    // double quotes.
    EXPECT_EQ(messageOf<std::runtime_error>([&] { nvs::FileReader(odd.wstring(), false); }),
              "FileReader: Cannot open file \"" + m_dir.path().string() +
                  "/a&\"b&&c.bin\" for reading: locking for read not implemented");
}

TEST_F(FileReaderTest, NonAsciiWidePathOpens)
{
    const std::wstring name = m_dir.wide(L"подпись-é-\U0001F600.sig");
    files_test::writeFile(fs::path(name), std::string("abc"));
    nvs::FileReader reader(name, L"Loading hash container");
    std::vector<unsigned char> buffer(8);
    EXPECT_EQ(reader.read(buffer), 3u);
    // getFileName gives back the same wide name that was passed in.
    EXPECT_EQ(reader.getFileName().wstring(), name);
}

// The adapters' PE-normalising reader overrides the pointer read only; the
// vector read and the chunked pass must go through the override.
class UpperCasingReader : public nvs::FileReader
{
public:
    using nvs::FileReader::FileReader;
    size_t read(void* buffer, size_t size) override
    {
        // Only the count bytes actually read are uppercased; the rest of the buffer is left as it
        // was.
        const size_t count = nvs::FileReader::read(buffer, size);
        auto* bytes = static_cast<unsigned char*>(buffer);
        for (size_t i = 0; i < count; ++i)
        {
            bytes[i] = static_cast<unsigned char>(std::toupper(bytes[i]));
        }
        return count;
    }
    using nvs::FileReader::read;
};

TEST_F(FileReaderTest, OverriddenReadIsSeenByVectorReadAndChunkedPass)
{
    const fs::path text = m_dir.path() / "text.txt";
    files_test::writeFile(text, std::string("abc"));
    UpperCasingReader reader(text.wstring());
    std::vector<unsigned char> buffer(8);
    reader.read(buffer);
    // The 8-element vector shrinks to the 3 bytes read, so the string is exactly the override's
    // uppercased output.
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "ABC");
    reader.rewind();
    std::string seen;
    reader.PerformForFile([&](const std::vector<unsigned char>& chunk) { seen.append(chunk.begin(), chunk.end()); });
    EXPECT_EQ(seen, "ABC");
}

class FileWriterTest : public ::testing::Test
{
protected:
    TempDir m_dir;
};

TEST_F(FileWriterTest, OpeningRules)
{
    // The flags are, in order, overwrite, openExisting and a trailing flag that is true in every
    // case. error is the expected message tail, and result is the file content afterwards, or
    // nullptr when no file may exist.
    struct
    {
        const char* name;
        bool exists;
        bool overwrite;
        bool openExisting;
        const char* error;   // nullptr: opens
        const char* result;  // file content after writing "XY"
    } kCases[] = {
        {"new file", false, false, false, nullptr, "XY"},
        {"new file, overwrite", false, true, false, nullptr, "XY"},
        {"existing file is not replaced by default", true, false, false, "already exists", "0123456789"},
        {"existing file truncated with overwrite", true, true, false, nullptr, "XY"},
        {"existing file updated in place", true, false, true, nullptr, "XY23456789"},
        {"missing file cannot be updated", false, false, true, "file not exists", nullptr},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, so each case works on its own file.
        const fs::path path = m_dir.path() / c.name;
        if (c.exists)
        {
            files_test::writeFile(path, std::string("0123456789"));
        }
        const std::string message = messageOf<std::runtime_error>(
            [&]
            {
                nvs::FileWriter writer(path, c.overwrite, c.openExisting, true);
                writer.write(std::vector<unsigned char>{'X', 'Y'});
            });
        // messageOf returns "no exception" when the call does not throw, which is what the success
        // branch checks.
        if (c.error != nullptr)
        {
            EXPECT_EQ(message,
                      "FileWriter: Cannot open file " + quoted(path) + " for writing: " + std::string(c.error));
        }
        else
        {
            EXPECT_EQ(message, "no exception");
        }
        if (c.result != nullptr)
        {
            EXPECT_EQ(files_test::readFile(path), c.result);
        }
        else
        {
            EXPECT_FALSE(fs::exists(path));
        }
    }
}

TEST_F(FileWriterTest, RefusedFlags)
{
    const fs::path path = m_dir.path() / "out.bin";
    // overwrite and openExisting together are refused with invalid_argument. A trailing false
    // fails as it does for the reader, and neither attempt leaves a file.
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { nvs::FileWriter(path, true, true, true); }),
              "FileWriter: Cannot open file " + quoted(path) + " for writing: invalid flags combination");
    EXPECT_EQ(messageOf<std::runtime_error>([&] { nvs::FileWriter(path.wstring(), true, false, false); }),
              "FileWriter: Cannot open file " + quoted(path) + " for writing: locking for read not implemented");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(FileWriterTest, SeeksAndWritesBlocks)
{
    const fs::path path = m_dir.path() / "out.bin";
    {
        nvs::FileWriter writer(path.string(), false, false, true);
        writer.write("hello world", 11);
        // rewind(6) moves to offset 6, so "W" replaces the lowercase w; seekToEnd then appends
        // "!", and the empty write changes nothing.
        writer.rewind(6);
        writer.write("W", 1);
        writer.seekToEnd();
        writer.write(std::vector<unsigned char>{'!'});
        writer.write(std::vector<unsigned char>{});
        writer.flush();
    }
    // The inner scope ends the writer's life before the file is read back.
    EXPECT_EQ(files_test::readFile(path), "hello World!");
}

TEST_F(FileWriterTest, ClosedWriterRefusesWorkAndLogsCloseOnce)
{
    files_test::LogCapture capture;
    const fs::path path = m_dir.path() / "out.bin";
    nvs::FileWriter writer(path, false, false, true);
    writer.close();
    // Closing twice still produces a single "closed" record.
    writer.close();

    const std::string expected = "FileWriter: file handle for file " + quoted(path) + " has been closed";
    EXPECT_EQ(messageOf<std::logic_error>([&] { writer.write(std::vector<unsigned char>{1}); }), expected);
    EXPECT_EQ(messageOf<std::logic_error>([&] { writer.rewind(0); }), expected);
    EXPECT_EQ(messageOf<std::logic_error>([&] { writer.seekToEnd(); }), expected);
    // Never a null stream to fflush, which would flush every stream instead.
    EXPECT_EQ(messageOf<std::logic_error>([&] { writer.flush(); }), expected);

    const auto closed = capture.messagesContaining(L" closed");
    ASSERT_EQ(closed.size(), 1u);
    // The record starts with the source file name and a line number in brackets, followed by the
    // quoted path.
    const std::wregex form(L"\\[FileWriter\\.cpp: [0-9]+\\] File \"" + path.wstring() + L"\" closed");
    EXPECT_TRUE(std::regex_match(closed[0], form)) << std::string(closed[0].begin(), closed[0].end());
    EXPECT_EQ(capture.records().back().severity, nvs::logger::debug);
}

TEST_F(FileWriterTest, FullDeviceFailuresAreReported)
{
    if (!fs::exists("/dev/full"))
    {
        GTEST_SKIP() << "no /dev/full";
    }
    // A block larger than the stream buffer reaches the device at once.
    const std::vector<unsigned char> big(1 << 20, 0x55);
    EXPECT_EQ(messageOf<std::runtime_error>(
                  [&]
                  {
                      nvs::FileWriter writer(std::string("/dev/full"), true, false, true);
                      writer.write(big);
                  }),
              "FileWriter: Cannot write to file \"/dev/full\": No space left on device");
    // A small block only fails when it is flushed.
    EXPECT_EQ(messageOf<std::runtime_error>(
                  [&]
                  {
                      nvs::FileWriter writer(std::string("/dev/full"), true, false, true);
                      writer.write(std::vector<unsigned char>{1, 2, 3});
                      writer.flush();
                  }),
              "FileWriter: Flushing stream buffer for file \"/dev/full\" failed");
}
}  // namespace
