// POSIX file access: a wide path opened as UTF-8 with an access mode and a
// disposition, paths beyond the system limit opened by walking their
// directories, and the file operations on the descriptor. Every failure is a
// framework result code.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "file_flags.h"
#include "posix_handle.h"
#include "result_code.h"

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

// FileAccessor: the directory and the path tail that openat takes for a
// path, walking through directories when the path is longer than 4095 bytes.
class FileAccessor
{
public:
    static constexpr size_t WindowSize = 4096;

    FileAccessor() noexcept = default;
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;
    // Closes a directory the walk opened and frees the tail buffer.
    ~FileAccessor();

    // Initialize: 0 with the directory and tail ready, or the failure of the
    // walk (eOutOfMemory, eFileNotFound for a window without "/", or the
    // openat failure).
    result_t Initialize(const char* path) noexcept;

    const char* GetPathTail() const noexcept { return m_buffer != nullptr ? m_buffer : m_pathTail; }
    int GetDirDescriptor() const noexcept { return m_dirDescriptor; }

private:
    const char* m_pathTail = nullptr;  // the caller's path, not owned
    char* m_buffer = nullptr;          // WindowSize bytes, owned
    int m_dirDescriptor = -1;
};

// OpenFile: opens `path` with openat relative to the current directory or to
// the last directory of the walk; the new descriptor goes to `descriptor`.
result_t OpenFile(const char* path, int openFlags, mode_t mode, int& descriptor) noexcept;

}  // namespace long_path
}  // namespace detail
}  // namespace filesystem

class File
{
public:
    File() noexcept = default;
    File(File&& other) noexcept = default;
    File& operator=(File&&) = delete;
    ~File() = default;

    bool IsValid() const noexcept { return m_handle.IsValid(); }
    int GetDescriptor() const noexcept { return m_handle.GetValue(); }

    // DecodeAccessFlags: read and write O_RDWR, write alone O_WRONLY, else
    // O_RDONLY.
    static int DecodeAccessFlags(AccessMode access) noexcept;

    // Create: converts the path to UTF-8 and opens it by the disposition; a
    // disposition outside 1 to 5 is eInvalidArgument and opens nothing.
    result_t Create(const std::wstring& path, AccessMode access, CreateDisposition disposition,
                    FileFlags flags) noexcept;

    // Open: the file must not be open yet.
    result_t Open(const char* path, int openFlags, mode_t mode) noexcept;

    result_t CreateAlwaysImpl(const char* path, int accessFlags) noexcept;
    result_t CreateImpl(const char* path, int accessFlags) noexcept;
    result_t OpenAlwaysImpl(const char* path, int accessFlags) noexcept;
    result_t OpenExistingImpl(const char* path, int accessFlags) noexcept;
    result_t TruncateExistingImpl(const char* path, int accessFlags) noexcept;

    // Read: one read; `read` 0 at the end of the file; a short count is not
    // completed.
    result_t Read(void* buffer, uint32_t size, uint32_t& read) noexcept;
    // Write: one write; the count may be short.
    result_t Write(const void* buffer, uint32_t size, uint32_t& written) noexcept;
    // Seek: `position` may be null.
    result_t Seek(SeekMethod method, int64_t offset, uint64_t* position) noexcept;
    result_t GetPos(uint64_t& position) const noexcept;
    result_t GetSize(uint64_t& size) const noexcept;
    // SetSize: a size above the largest signed 64-bit value is
    // eInvalidArgument without a call.
    result_t SetSize(uint64_t size) noexcept;
    result_t Flush() noexcept;

    // Close: the close result, or 0 when the file was not open.
    result_t Close() noexcept { return m_handle.Close(); }

private:
    urx::detail::Handle<detail::HandleTraits> m_handle;
};

}  // namespace posix
}  // namespace urx
