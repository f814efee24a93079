/*
 * Exercises the urx file layer on POSIX: create dispositions, access modes, reading, writing,
 * seeking and resizing through urx::File and urx::posix::File, the descriptor Handle's close
 * behaviour, UTF-8 path conversion, paths longer than the system limit, and the FileIO object
 * reached through the IIO interface. Each FileTest gets a fresh directory from mkdtemp in SetUp,
 * and TearDown deletes it with removeTree, so files made by one test never reach another.
 * LongPathTest adds helpers that build directory chains too deep for one path and read files back
 * one component at a time. Results are compared with result_code constants and checked on disk
 * with raw POSIX calls instead of the code under test.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "TrapCounter.h"
#include "file_flags.h"
#include "posix_file.h"
#include "posix_handle.h"
#include "result_code.h"
#include "urx_file.h"
#include "urx_interfaces.h"
#include "urx_object.h"

namespace
{

using namespace urx::result_code;
using urx::AccessMode;
using urx::CreateDisposition;
using urx::FileFlags;

// Shorthand for the last Create argument; every call in these tests passes no extra flags.
constexpr FileFlags kNoFlags = urx::file_flags::NoFlags;

// Converts each char to one wchar_t without decoding, so it is meant for ASCII paths; PathsAsUtf8
// appends its non-ASCII characters as wide literals instead of passing them through here.
std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Removes a directory tree through descriptors, so that trees deeper than
// the path limit go as well.
void removeTree(int parent, const char* name)
{
    // Opening relative to the parent descriptor keeps each call's path to a single component,
    // which is what lets the recursion go below the path limit.
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY);
    // Not openable as a directory: the entry is treated as a file and unlinked.
    if (fd == -1)
    {
        unlinkat(parent, name, 0);
        return;
    }
    // On success fdopendir takes over fd and closedir below closes it; on failure fd is still held
    // here, hence the explicit close.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr)
    {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(dir))
    {
        // Skipping self and parent keeps the recursion from looping on itself or climbing out of
        // the tree.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        // A subdirectory recurses with this directory's descriptor as its parent.
        if (entry->d_type == DT_DIR)
            removeTree(fd, entry->d_name);
        else
            unlinkat(fd, entry->d_name, 0);
    }
    closedir(dir);
    // The directory itself goes last, once it is empty and its descriptor is closed.
    unlinkat(parent, name, AT_REMOVEDIR);
}

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "urx-file-XXXXXX").string();
        // If this fails the test stops with m_dir still empty, and TearDown then skips the
        // cleanup.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            removeTree(AT_FDCWD, m_dir.c_str());
    }

    // Joins a name under the test directory without any normalisation.
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    // Creates or truncates with mode 0600 and requires the whole content to go out in one write;
    // an ASSERT failure here only returns from the helper.
    static void writeFile(const std::string& at, const std::string& content)
    {
        const int fd = open(at.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_NE(fd, -1);
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }

    // Returns false only when the file cannot be opened; one read of at most 256 bytes is enough
    // for the short contents these tests use.
    static bool readFile(const std::string& at, std::string& content)
    {
        const int fd = open(at.c_str(), O_RDONLY);
        if (fd == -1)
            return false;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        close(fd);
        // n is -1 on a failed read; clamping to 0 keeps assign from receiving a huge size.
        content.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        return true;
    }

    std::string m_dir;
};

TEST_F(FileTest, Dispositions)
{
    // One row per disposition number and starting state, with the expected result and what is on
    // disk afterwards.
    struct Case
    {
        uint32_t disposition;
        bool exists;
        urx::result_t result;
        bool present;         // the file is there afterwards
        const char* content;  // its content then
    };
    // Raw numbers go through static_cast so 0 and 6, which lie outside the five dispositions, can
    // be passed too.
    const Case kCases[] = {
        // CreateAlways: created or emptied
        {1, true, sOk, true, ""},
        {1, false, sOk, true, ""},
        // Create: an existing file fails and is kept
        {2, true, eAlreadyExists, true, "hello"},
        {2, false, sOk, true, ""},
        // OpenAlways: kept or created
        {3, true, sOk, true, "hello"},
        {3, false, sOk, true, ""},
        // OpenExisting: a missing file fails
        {4, true, sOk, true, "hello"},
        {4, false, eFileNotFound, false, ""},
        // TruncateExisting: emptied; a missing file fails
        {5, true, sOk, true, ""},
        {5, false, eFileNotFound, false, ""},
        // outside 1 to 5: refused without touching anything
        {0, true, eInvalidArgument, true, "hello"},
        {0, false, eInvalidArgument, false, ""},
        {6, true, eInvalidArgument, true, "hello"},
        {6, false, eInvalidArgument, false, ""},
    };
    // The umask can only be read by setting it, so the second call puts the original back. A new
    // file is expected to get 0660 minus the umask bits, e.g. umask 022 gives 0640.
    const mode_t mask = umask(0);
    umask(mask);
    int index = 0;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.disposition);
        SCOPED_TRACE(c.exists);
        // Each row uses its own name d0, d1, and so on, so no row sees a file left by an earlier
        // one.
        const std::string at = path("d" + std::to_string(index++));
        if (c.exists)
            writeFile(at, "hello");
        urx::File file;
        EXPECT_EQ(
            file.Create(wide(at), urx::file_flags::Write, static_cast<CreateDisposition>(c.disposition), kNoFlags),
            c.result);
        // A handle is expected exactly when the result is sOk.
        EXPECT_EQ(file.IsValid(), c.result == sOk);
        std::string content;
        EXPECT_EQ(readFile(at, content), c.present);
        EXPECT_EQ(content, c.content);
        // Only files this call created are checked for mode; a file that already existed keeps the
        // 0600 from writeFile.
        if (c.present && !c.exists)
        {
            struct stat st;
            ASSERT_EQ(stat(at.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0660 & ~mask);
        }
    }
}

TEST_F(FileTest, AccessModes)
{
    struct Case
    {
        uint32_t access;
        int flags;
    };
    // Each access value paired with the O_ACCMODE value the descriptor should carry; 0 opens
    // read-only just like 1.
    const Case kCases[] = {
        {0, O_RDONLY},
        {1, O_RDONLY},
        {2, O_WRONLY},
        {1 | 2, O_RDWR},
        // bits without meaning on POSIX change nothing
        {1 | 2 | 0x10000 | 0x20000, O_RDWR},
        {0x10000, O_RDONLY},
        {2 | 0x20000, O_WRONLY},
    };
    const std::string at = path("access");
    writeFile(at, "hello");
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.access);
        urx::posix::File file;
        // posix::File is used here because GetDescriptor exposes the raw descriptor for fcntl.
        ASSERT_EQ(file.Create(wide(at), static_cast<AccessMode>(c.access), urx::file_flags::OpenExisting, kNoFlags),
                  sOk);
        EXPECT_EQ(fcntl(file.GetDescriptor(), F_GETFL) & O_ACCMODE, c.flags);

        // What the mode does not allow fails with the descriptor's error.
        char byte = 0;
        uint32_t count = 0;
        // Reading a write-only descriptor or writing a read-only one is expected to fail with
        // eInvalidHandle, while the allowed direction succeeds.
        EXPECT_EQ(file.Read(&byte, 1, count), c.flags == O_WRONLY ? urx::result_t(eInvalidHandle) : urx::result_t(sOk));
        EXPECT_EQ(file.Write("x", 1, count), c.flags == O_RDONLY ? urx::result_t(eInvalidHandle) : urx::result_t(sOk));
        EXPECT_EQ(file.Close(), sOk);
        EXPECT_FALSE(file.IsValid());
        // Closing an already closed file is expected to succeed as well.
        EXPECT_EQ(file.Close(), sOk);
    }
}

TEST_F(FileTest, ReadWriteSeekSizeFlush)
{
    urx::File file;
    ASSERT_EQ(file.Create(wide(path("rw")), urx::file_flags::Read | urx::file_flags::Write,
                          urx::file_flags::CreateAlways, kNoFlags),
              sOk);
    uint32_t count = 0;
    ASSERT_EQ(file.Write("hello world", 11, count), sOk);
    EXPECT_EQ(count, 11u);
    uint64_t position = 0;
    ASSERT_EQ(file.GetPos(position), sOk);
    EXPECT_EQ(position, 11u);

    // Reading at the end gives nothing and is no failure.
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer), count), sOk);
    EXPECT_EQ(count, 0u);

    ASSERT_EQ(file.Seek(urx::file_flags::Begin, 6, &position), sOk);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(file.Read(buffer, 3, count), sOk);
    EXPECT_EQ(std::string(buffer, count), "wor");
    // After reading 3 bytes from 6 the position is 9, so -9 from Current lands exactly on 0.
    ASSERT_EQ(file.Seek(urx::file_flags::Current, -9, &position), sOk);
    EXPECT_EQ(position, 0u);
    ASSERT_EQ(file.Seek(urx::file_flags::End, 0, &position), sOk);
    EXPECT_EQ(position, 11u);
    // Without a position pointer the seek only moves.
    ASSERT_EQ(file.Seek(urx::file_flags::Begin, 2, nullptr), sOk);
    EXPECT_EQ(file.GetPos(position), sOk);
    EXPECT_EQ(position, 2u);
    // A position before the start is refused and nothing moves.
    EXPECT_EQ(file.Seek(urx::file_flags::Current, -3, &position), eInvalidArgument);
    EXPECT_EQ(position, 2u);

    uint64_t size = 0;
    ASSERT_EQ(file.GetSize(size), sOk);
    EXPECT_EQ(size, 11u);
    // Shrinking to 5 and then growing to 8 leaves "hello" followed by three zero bytes, which is
    // checked after Close.
    ASSERT_EQ(file.SetSize(5), sOk);
    ASSERT_EQ(file.GetSize(size), sOk);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(file.SetSize(8), sOk);
    ASSERT_EQ(file.GetSize(size), sOk);
    EXPECT_EQ(size, 8u);
    // A size an off_t cannot hold is refused without touching the file.
    EXPECT_EQ(file.SetSize(0x8000000000000000ull), eInvalidArgument);
    EXPECT_EQ(file.SetSize(0xFFFFFFFFFFFFFFFFull), eInvalidArgument);
    ASSERT_EQ(file.GetSize(size), sOk);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(file.Flush(), sOk);
    EXPECT_EQ(file.Close(), sOk);

    std::string content;
    ASSERT_TRUE(readFile(path("rw"), content));
    // The explicit length keeps the three NUL bytes in the expected string.
    EXPECT_EQ(content, std::string("hello\0\0\0", 8));
}

TEST_F(FileTest, ClosedFileOperationsFail)
{
    // A default-constructed File holds no descriptor, and each operation on it is expected to
    // report eInvalidHandle.
    urx::File file;
    uint32_t count = 0;
    uint64_t value = 0;
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1, count), eInvalidHandle);
    EXPECT_EQ(file.Write(&byte, 1, count), eInvalidHandle);
    EXPECT_EQ(file.Seek(urx::file_flags::Begin, 0, &value), eInvalidHandle);
    EXPECT_EQ(file.GetSize(value), eInvalidHandle);
    EXPECT_EQ(file.SetSize(1), eInvalidHandle);
    EXPECT_EQ(file.Flush(), eInvalidHandle);
}

// A descriptor that fails to close is an I/O condition: Close reports it,
// reassignment and destruction drop it, and nothing traps.
TEST(HandleTest, FailedCloseIsReportedNotTrapped)
{
    using Handle = urx::detail::Handle<urx::posix::detail::HandleTraits>;
    constexpr int kNotOpen = 987654;  // above any descriptor limit in use
    // Counts traps raised while it lives; none of the failing closes, reassignments or
    // destructions below may raise one.
    urx_test::TrapScope traps;
    {
        Handle handle(kNotOpen);
        EXPECT_TRUE(handle.IsValid());
        // Closing a descriptor that was never open fails, and that failure is reported as
        // eInvalidHandle. The handle is invalid afterwards anyway, so a second Close returns sOk.
        EXPECT_EQ(handle.Close(), eInvalidHandle);
        EXPECT_FALSE(handle.IsValid());
        EXPECT_EQ(handle.Close(), sOk);
    }
    {
        Handle handle(kNotOpen);
        // The failed close of the old value on assignment is dropped silently, and so is the close
        // of kNotOpen + 1 when moved is destroyed at the end of the scope.
        handle = kNotOpen + 1;
        EXPECT_EQ(handle.GetValue(), kNotOpen + 1);
        Handle moved(std::move(handle));
        EXPECT_FALSE(handle.IsValid());
        EXPECT_EQ(static_cast<int>(moved), kNotOpen + 1);
    }
    EXPECT_EQ(traps.count(), 0u);

    // dup gives a real descriptor: Detach returns it without closing, which is why reopened can
    // still close it with sOk.
    const int fd = dup(0);
    ASSERT_NE(fd, -1);
    Handle open(fd);
    EXPECT_EQ(open.Detach(), fd);
    EXPECT_FALSE(open.IsValid());
    Handle reopened(fd);
    EXPECT_EQ(reopened.Close(), sOk);
}

TEST_F(FileTest, PathsAsUtf8)
{
    urx::File file;
    ASSERT_EQ(
        file.Create(wide(m_dir) + L"/caf\u00e9-\u4e2d", urx::file_flags::Write, urx::file_flags::Create, kNoFlags),
        sOk);
    // The wide é and 中 must reach the file system as their UTF-8 bytes.
    EXPECT_TRUE(std::filesystem::exists(path("caf\xC3\xA9-\xE4\xB8\xAD")));

    // A character beyond Unicode has no UTF-8 form: nothing is opened.
    urx::File other;
    std::wstring bad = wide(path("x"));
    bad.push_back(static_cast<wchar_t>(0x110000));
    EXPECT_EQ(other.Create(bad, urx::file_flags::Write, urx::file_flags::CreateAlways, kNoFlags), eInvalidArgument);
    EXPECT_FALSE(other.IsValid());
    // The conversion fails before anything is created on disk.
    EXPECT_FALSE(std::filesystem::exists(path("x")));
}

// Paths longer than the system limit open by walking their directories.
class LongPathTest : public FileTest
{
protected:
    // 200 bytes stays below the usual 255-byte limit for one name, so only the nesting depth makes
    // the paths long.
    static constexpr size_t kComponent = 200;

    // Makes `depth` nested directories of 200-character names and returns
    // their path.
    std::string makeDeepDirectory(size_t depth)
    {
        const std::string name(kComponent, 'd');
        // Each directory is made and opened relative to the previous descriptor, so no call ever
        // sees the full path; EXPECT is used since ASSERT cannot return a value here.
        int fd = open(m_dir.c_str(), O_RDONLY | O_DIRECTORY);
        EXPECT_NE(fd, -1);
        std::string at = m_dir;
        for (size_t i = 0; i < depth; ++i)
        {
            EXPECT_EQ(mkdirat(fd, name.c_str(), 0700), 0);
            const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            EXPECT_NE(next, -1);
            close(fd);
            fd = next;
            at += "/" + name;
        }
        close(fd);
        return at;
    }

    // A file path of exactly `length` bytes inside a deep enough directory.
    std::string pathOfLength(size_t length)
    {
        size_t depth = 0;
        // Adds directories while one more 201-byte step would still leave room for "/" and a name
        // of at least one byte. For a 20-byte m_dir and length 4096 this stops at depth 20, giving
        // a 4040-byte directory and a 55-byte file name.
        while (m_dir.size() + (depth + 1) * (kComponent + 1) + 2 < length)
            ++depth;
        const std::string dir = makeDeepDirectory(depth);
        EXPECT_LT(dir.size() + 1, length);
        EXPECT_LE(length - dir.size() - 1, 255u);
        return dir + "/" + std::string(length - dir.size() - 1, 'f');
    }

    // Reads a file below m_dir through descriptors, one component at a time.
    std::string readDeep(const std::string& at)
    {
        // The first component keeps its leading slash, so openat treats it as absolute and ignores
        // AT_FDCWD; every later component is a single name opened relative to the previous
        // descriptor.
        int fd = AT_FDCWD;
        size_t start = 0;
        std::string content;
        for (;;)
        {
            const size_t slash = at.find('/', start + 1);
            const std::string part = at.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            const int next = openat(fd, part.empty() ? "/" : part.c_str(), O_RDONLY);
            // The previous directory is closed only after the next component was opened relative
            // to it.
            if (fd != AT_FDCWD)
                close(fd);
            if (next == -1)
                return "<missing>";
            fd = next;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        char buffer[64];
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        close(fd);
        return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    }
};

TEST_F(LongPathTest, DeepFileCreatedAndReadBack)
{
    // Two lengths on either side of the common 4096-byte path limit and two well past it.
    for (const size_t length : {4095u, 4096u, 5000u, 9000u})
    {
        SCOPED_TRACE(length);
        const std::string at = pathOfLength(length);
        ASSERT_EQ(at.size(), length);
        {
            urx::File file;
            ASSERT_EQ(file.Create(wide(at), urx::file_flags::Write, urx::file_flags::Create, kNoFlags), sOk);
            uint32_t written = 0;
            ASSERT_EQ(file.Write("deep", 4, written), sOk);
        }
        EXPECT_EQ(readDeep(at), "deep");

        urx::File again;
        ASSERT_EQ(again.Create(wide(at), urx::file_flags::Read, urx::file_flags::OpenExisting, kNoFlags), sOk);
        char buffer[8];
        uint32_t read = 0;
        ASSERT_EQ(again.Read(buffer, sizeof(buffer), read), sOk);
        EXPECT_EQ(std::string(buffer, read), "deep");
        // Removes the whole chain, so the next length's mkdirat on the same first name does not
        // find it already there.
        removeTree(AT_FDCWD, path(std::string(kComponent, 'd')).c_str());
    }
}

TEST_F(LongPathTest, WalkFailures)
{
    // No "/" in the first 4096 bytes: nothing is opened.
    urx::File file;
    EXPECT_EQ(file.Create(std::wstring(5000, L'x'), urx::file_flags::Write, urx::file_flags::CreateAlways, kNoFlags),
              eFileNotFound);
    EXPECT_FALSE(file.IsValid());

    // A missing directory on the way.
    std::string walked = m_dir;
    // These directories were never created, so the walk stops at the first one with eFileNotFound.
    while (walked.size() < 4500)
        walked += "/" + std::string(kComponent, 'n');
    EXPECT_EQ(file.Create(wide(walked + "/f"), urx::file_flags::Write, urx::file_flags::CreateAlways, kNoFlags),
              eFileNotFound);
    EXPECT_FALSE(file.IsValid());

    // A file where a directory should be.
    const std::string dir = makeDeepDirectory(21);
    writeFile(path("plain"), "x");
    const std::string throughFile = path("plain") + dir.substr(m_dir.size()) + "/f";
    ASSERT_GT(throughFile.size(), 4096u);
    EXPECT_EQ(file.Create(wide(throughFile), urx::file_flags::Write, urx::file_flags::CreateAlways, kNoFlags),
              ePathNotFound);
}

// The file I/O object through its interface.
TEST_F(FileTest, FileIOObject)
{
    using Counter = urx::ObjectModuleAutoLockTyped<urx::detail::FileIO>;
    // Counts live FileIO objects; comparing with the count before keeps the check independent of
    // objects other tests may still hold.
    const uint32_t liveBefore = Counter::live_count();

    // A null out-pointer is refused before the file system is touched.
    EXPECT_EQ(urx::CreateIOFromFile(wide(path("io")), urx::file_flags::Write, urx::file_flags::CreateAlways, kNoFlags,
                                    nullptr),
              eInvalidArgument);
    EXPECT_FALSE(std::filesystem::exists(path("io")));

    // A failed open leaves the out-pointer as it was.
    urx::IIO* const sentinel = reinterpret_cast<urx::IIO*>(0x1);
    urx::IIO* io = sentinel;
    EXPECT_EQ(urx::CreateIOFromFile(wide(path("missing")), urx::file_flags::Read, urx::file_flags::OpenExisting,
                                    kNoFlags, &io),
              eFileNotFound);
    EXPECT_EQ(io, sentinel);

    io = nullptr;
    ASSERT_EQ(urx::CreateIOFromFile(wide(path("io")), urx::file_flags::Read | urx::file_flags::Write,
                                    urx::file_flags::CreateAlways, kNoFlags, &io),
              sOk);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(Counter::live_count(), liveBefore + 1);

    uint32_t count = 0;
    ASSERT_EQ(io->Write("0123456789", 10, count), sOk);
    EXPECT_EQ(count, 10u);
    urx::file_pos_t position = 0;
    ASSERT_EQ(io->Seek(urx::io_seek_method::Begin, 3, &position), sOk);
    EXPECT_EQ(position, 3u);
    char buffer[4] = {};
    ASSERT_EQ(io->Read(buffer, 4, count), sOk);
    EXPECT_EQ(std::string(buffer, count), "3456");
    // Reading 4 bytes from 3 left the position at 7, so -2 gives 5.
    ASSERT_EQ(io->Seek(urx::io_seek_method::Current, -2, nullptr), sOk);
    ASSERT_EQ(io->GetPos(position), sOk);
    EXPECT_EQ(position, 5u);
    // The file holds 10 bytes, so End -1 is 9.
    ASSERT_EQ(io->Seek(urx::io_seek_method::End, -1, &position), sOk);
    EXPECT_EQ(position, 9u);

    // An origin outside Begin, Current and End is a caller error: reported,
    // then refused without moving.
    {
        urx_test::TrapScope traps;
        // 3 is none of the three seek methods; exactly one trap is expected, and the position
        // stays at 9.
        EXPECT_EQ(io->Seek(3, 0, &position), eInvalidArgument);
        EXPECT_EQ(traps.count(), 1u);
    }
    ASSERT_EQ(io->GetPos(position), sOk);
    EXPECT_EQ(position, 9u);

    urx::file_size_t size = 0;
    // Truncating to 4 leaves "0123", the content checked after the last release.
    ASSERT_EQ(io->SetSize(4), sOk);
    ASSERT_EQ(io->GetSize(size), sOk);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(io->SetSize(0x8000000000000000ull), eInvalidArgument);
    EXPECT_EQ(io->Flush(), sOk);

    // Lookup by interface id, then the last release closes the file.
    urx::IIO* again = nullptr;
    // QueryInterface adds a reference, so the two Releases count down 1 and 0. The last one
    // destroys the object, bringing the live count back and closing the file before readFile looks
    // at it.
    ASSERT_EQ(io->QueryInterface(urx::IIO::IfaceId, reinterpret_cast<void**>(&again)), sOk);
    EXPECT_EQ(again, io);
    EXPECT_EQ(again->Release(), 1u);
    EXPECT_EQ(io->Release(), 0u);
    EXPECT_EQ(Counter::live_count(), liveBefore);

    std::string content;
    ASSERT_TRUE(readFile(path("io"), content));
    EXPECT_EQ(content, "0123");
}

TEST_F(FileTest, FileIOObjectFromAnOpenFile)
{
    urx::File file;
    ASSERT_EQ(file.Create(wide(path("moved")), urx::file_flags::Write, urx::file_flags::CreateAlways, kNoFlags), sOk);
    // The File is moved into the object, leaving the original without a descriptor; intrusive_ptr
    // releases the object at the end of the test.
    const urx::intrusive_ptr<urx::IIO> io = urx::CreateIOFromFile(std::move(file));
    ASSERT_TRUE(io);
    EXPECT_FALSE(file.IsValid());
    uint32_t count = 0;
    EXPECT_EQ(io->Write("abc", 3, count), sOk);
    uint64_t size = 0;
    EXPECT_EQ(io->GetSize(size), sOk);
    EXPECT_EQ(size, 3u);
}

}  // namespace
