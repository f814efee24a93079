// urx::File, the platform's file behind one type, and the file I/O object
// that shows an open file as urx::IIO.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "file_flags.h"
#include "intrusive_ptr.h"
#include "posix_file.h"
#include "result_code.h"
#include "urx_interfaces.h"
#include "urx_object.h"

namespace urx
{

class File
{
public:
    File() noexcept = default;
    File(File&&) noexcept = default;
    File& operator=(File&&) = delete;
    ~File() = default;

    bool IsValid() const noexcept { return m_file.IsValid(); }

    result_t Create(const std::wstring& path, AccessMode access, CreateDisposition disposition,
                    FileFlags flags) noexcept
    {
        return m_file.Create(path, access, disposition, flags);
    }
    result_t Read(void* buffer, uint32_t size, uint32_t& read) noexcept { return m_file.Read(buffer, size, read); }
    result_t Write(const void* buffer, uint32_t size, uint32_t& written) noexcept
    {
        return m_file.Write(buffer, size, written);
    }
    result_t Seek(SeekMethod method, int64_t offset, uint64_t* position) noexcept
    {
        return m_file.Seek(method, offset, position);
    }
    result_t GetPos(uint64_t& position) const noexcept { return m_file.GetPos(position); }
    result_t GetSize(uint64_t& size) const noexcept { return m_file.GetSize(size); }
    result_t SetSize(uint64_t size) noexcept { return m_file.SetSize(size); }
    result_t Flush() noexcept { return m_file.Flush(); }
    result_t Close() noexcept { return m_file.Close(); }

private:
    posix::File m_file;
};

// MapIoSeekMethodToFileSeekMethod: Begin, Current and End keep their values.
inline SeekMethod MapIoSeekMethodToFileSeekMethod(io_seek_method::Type method) noexcept
{
    return static_cast<SeekMethod>(method);
}

namespace detail
{

class FileIO : public object::Ifaces<IIO>
{
public:
    explicit FileIO(File&& file) noexcept : m_file(std::move(file)) {}

    result_t Read(void* buffer, uint32_t size, uint32_t& read) override;
    result_t Write(const void* buffer, uint32_t size, uint32_t& written) override;
    // Seek: a method other than Begin, Current or End is a caller error:
    // asserted, then eInvalidArgument without moving.
    result_t Seek(io_seek_method::Type seekMethod, file_offset_t offset, file_pos_t* newPos) override;
    result_t GetPos(file_pos_t& pos) const override;
    result_t GetSize(file_size_t& size) const override;
    result_t SetSize(file_size_t size) override;
    result_t Flush() override;

private:
    File m_file;
};

}  // namespace detail

// CreateIOFromFile: a new file I/O object owning the open file;
// std::bad_alloc when no memory is left.
intrusive_ptr<IIO> CreateIOFromFile(File&& file);

// CreateIOFromFile: opens the file and stores one reference to a new file
// I/O object in `*io`; on failure `*io` is untouched and nothing stays open.
result_t CreateIOFromFile(const std::wstring& path, AccessMode access, CreateDisposition disposition, FileFlags flags,
                          IIO** io);

}  // namespace urx
