/*
 * Opens files through POSIX descriptors and runs the file operations on them. File::Create
 * converts a wide path to UTF-8 and maps the disposition to open flags, and each disposition goes
 * through Open into long_path::OpenFile. FileAccessor walks a path of 4096 bytes or more one
 * directory at a time with openat, so the final openat receives a tail below that length. The
 * remaining methods make one system call each on the held descriptor and turn -1 into the last
 * result code.
 */
#include "posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "posix_result.h"
#include "string_t.h"
#include "text_converters.h"
#include "urx_assert.h"

namespace urx
{
namespace posix
{
namespace filesystem
{
namespace detail
{
namespace long_path
{

FileAccessor::~FileAccessor()
{
    // Only a descriptor the walk opened is closed; the -1 default and AT_FDCWD are left alone.
    if (m_dirDescriptor >= 0)
        ::close(m_dirDescriptor);
    std::free(m_buffer);
}

result_t FileAccessor::Initialize(const char* path) noexcept
{
    size_t remaining = std::strlen(path);
    // Until a walk step succeeds, lookups are relative to the current directory.
    m_dirDescriptor = AT_FDCWD;
    if (remaining < WindowSize)
    {
        // A short path is used in place without copying, so the caller's string must outlive the
        // accessor.
        m_pathTail = path;
        return result_code::sOk;
    }

    m_buffer = static_cast<char*>(std::malloc(WindowSize));
    if (m_buffer == nullptr)
        return result_code::eOutOfMemory;

    result_t rc = result_code::sOk;
    const char* at = path;
    while (rc == result_code::sOk && remaining >= WindowSize)
    {
        // Each step takes the next 4096-byte window, and the last "/" in it ends the directory
        // part that is opened.
        std::memcpy(m_buffer, at, WindowSize);
        const void* slash = memrchr(m_buffer, '/', WindowSize);
        if (slash == nullptr)
        {
            rc = result_code::eFileNotFound;
            break;
        }
        // For example, a 5000-byte path with its last slash in the window at offset 4000 opens
        // those 4000 bytes as a directory, then advances 4001 bytes, leaving 999.
        const size_t length = static_cast<size_t>(static_cast<const char*>(slash) - m_buffer);
        m_buffer[length] = '\0';
        const int dir = ::openat(m_dirDescriptor, m_buffer, O_RDONLY);
        if (dir == -1)
        {
            rc = GetLastResultCode();
            break;
        }
        // The previous directory is closed only after the next one is open, because the new one
        // was found relative to it.
        if (m_dirDescriptor != AT_FDCWD)
            ::close(m_dirDescriptor);
        m_dirDescriptor = dir;
        at += length + 1;
        remaining -= length + 1;
    }

    // On failure, a directory already opened stays in m_dirDescriptor and the destructor closes
    // it.
    if (rc != result_code::sOk)
    {
        std::free(m_buffer);
        m_buffer = nullptr;
        return rc;
    }
    // Fewer than WindowSize bytes remain: they and their NUL fit.
    std::memcpy(m_buffer, at, remaining + 1);
    // The tail in m_buffer is opened relative to the last directory reached.
    return result_code::sOk;
}

result_t OpenFile(const char* path, int openFlags, mode_t mode, int& descriptor) noexcept
{
    // The accessor is destroyed on return, closing the walk's directory; the file descriptor from
    // openat stays open.
    FileAccessor accessor;
    const result_t rc = accessor.Initialize(path);
    if (rc != result_code::sOk)
        return rc;
    const int fd = ::openat(accessor.GetDirDescriptor(), accessor.GetPathTail(), openFlags, mode);
    if (fd == -1)
        return GetLastResultCode();
    descriptor = fd;
    return result_code::sOk;
}

}  // namespace long_path
}  // namespace detail
}  // namespace filesystem

namespace
{
// Read and write for owner and group, reduced by the process umask when a file is created.
constexpr mode_t CreationMode = 0660;
}  // namespace

int File::DecodeAccessFlags(AccessMode access) noexcept
{
    const bool read = (access & file_flags::Read) != 0;
    const bool write = (access & file_flags::Write) != 0;
    if (read && write)
        return O_RDWR;
    if (write)
        return O_WRONLY;
    return O_RDONLY;
}

// The FileFlags argument is not read.
result_t File::Create(const std::wstring& path, AccessMode access, CreateDisposition disposition,
                      FileFlags /*flags*/) noexcept
{
    const int accessFlags = DecodeAccessFlags(access);
    types::basic_string_t<char> utf8;
    using converter =
        urx::filesystem::detail::PathConverter<text::Utf8CharConverter, urx::filesystem::detail::PathTypeAlias<char>>;
    const result_t rc = converter::DoIn(path, utf8);
    if (rc != result_code::sOk)
        return rc;
    const char* name = utf8.c_str();
    switch (disposition)
    {
    case file_flags::CreateAlways:
        // CreateAlways creates or truncates; Create fails if the file exists (O_EXCL); OpenAlways
        // creates only when missing; OpenExisting and TruncateExisting never create.
        return CreateAlwaysImpl(name, accessFlags);
    case file_flags::Create:
        return CreateImpl(name, accessFlags);
    case file_flags::OpenAlways:
        return OpenAlwaysImpl(name, accessFlags);
    case file_flags::OpenExisting:
        return OpenExistingImpl(name, accessFlags);
    case file_flags::TruncateExisting:
        return TruncateExistingImpl(name, accessFlags);
    default:
        return result_code::eInvalidArgument;
    }
}

result_t File::Open(const char* path, int openFlags, mode_t mode) noexcept
{
    URX_ASSERT(!IsValid());
    int fd = -1;
    const result_t rc = filesystem::detail::long_path::OpenFile(path, openFlags, mode, fd);
    if (rc < 0)
        return rc;
    // The assertion above means this assignment has nothing to close first.
    m_handle = fd;
    return result_code::sOk;
}

result_t File::CreateAlwaysImpl(const char* path, int accessFlags) noexcept
{
    return Open(path, accessFlags | O_CREAT | O_TRUNC, CreationMode);
}

result_t File::CreateImpl(const char* path, int accessFlags) noexcept
{
    return Open(path, accessFlags | O_CREAT | O_EXCL, CreationMode);
}

result_t File::OpenAlwaysImpl(const char* path, int accessFlags) noexcept
{
    return Open(path, accessFlags | O_CREAT, CreationMode);
}

result_t File::OpenExistingImpl(const char* path, int accessMode) noexcept
{
    URX_ASSERT(!(accessMode & 0100));
    return Open(path, accessMode, 0);
}

result_t File::TruncateExistingImpl(const char* path, int accessMode) noexcept
{
    URX_ASSERT(!(accessMode & 0100));
    return Open(path, accessMode | O_TRUNC, 0);
}

result_t File::Read(void* buffer, uint32_t size, uint32_t& read) noexcept
{
    // At most `size` bytes come back, so a successful count always fits in uint32_t.
    const ssize_t r = ::read(m_handle.GetValue(), buffer, size);
    if (r == -1)
        return GetLastResultCode();
    URX_ASSERT(r >= 0);
    read = static_cast<uint32_t>(r);
    return result_code::sOk;
}

result_t File::Write(const void* buffer, uint32_t size, uint32_t& written) noexcept
{
    const ssize_t w = ::write(m_handle.GetValue(), buffer, size);
    if (w == -1)
        return GetLastResultCode();
    URX_ASSERT(w >= 0);
    written = static_cast<uint32_t>(w);
    return result_code::sOk;
}

result_t File::Seek(SeekMethod method, int64_t offset, uint64_t* position) noexcept
{
    // The SeekMethod value is passed unchanged as lseek's whence.
    const off_t p = ::lseek(m_handle.GetValue(), static_cast<off_t>(offset), static_cast<int>(method));
    if (p == -1)
        return GetLastResultCode();
    if (position != nullptr)
        *position = static_cast<uint64_t>(p);
    return result_code::sOk;
}

result_t File::GetPos(uint64_t& position) const noexcept
{
    // A zero offset from SEEK_CUR reports the position without moving it.
    const off_t p = ::lseek(m_handle.GetValue(), 0, SEEK_CUR);
    if (p == -1)
        return GetLastResultCode();
    position = static_cast<uint64_t>(p);
    return result_code::sOk;
}

result_t File::GetSize(uint64_t& size) const noexcept
{
    struct stat st;
    if (::fstat(m_handle.GetValue(), &st) == -1)
        return GetLastResultCode();
    size = static_cast<uint64_t>(st.st_size);
    return result_code::sOk;
}

result_t File::SetSize(uint64_t size) noexcept
{
    // The limit keeps the cast to a 64-bit off_t from turning negative.
    if (size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return result_code::eInvalidArgument;
    if (::ftruncate(m_handle.GetValue(), static_cast<off_t>(size)) == -1)
        return GetLastResultCode();
    return result_code::sOk;
}

result_t File::Flush() noexcept
{
    // fsync waits until the file's data reaches storage.
    if (::fsync(m_handle.GetValue()) != 0)
        return GetLastResultCode();
    return result_code::sOk;
}

}  // namespace posix
}  // namespace urx
