/*
 * FileIO makes a File usable as an IIO stream: each method forwards to the wrapped File, and Seek
 * also checks its method first. CreateIOFromFile moves a File into a new FileIO object and returns
 * it as an intrusive IIO pointer. The path overload opens the File first and hands one reference
 * to the caller through the out-parameter.
 */
#include "urx_file.h"

#include "urx_assert.h"

namespace urx
{
namespace detail
{

result_t FileIO::Read(void* buffer, uint32_t size, uint32_t& read)
{
    return m_file.Read(buffer, size, read);
}

result_t FileIO::Write(const void* buffer, uint32_t size, uint32_t& written)
{
    return m_file.Write(buffer, size, written);
}

result_t FileIO::Seek(io_seek_method::Type seekMethod, file_offset_t offset, file_pos_t* newPos)
{
    URX_ASSERT((seekMethod == io_seek_method::Current) || (seekMethod == io_seek_method::Begin) ||
               (seekMethod == io_seek_method::End));
    // A method above End is refused at run time, even when the assertion is compiled out.
    if (seekMethod > io_seek_method::End)
        return result_code::eInvalidArgument;
    return m_file.Seek(MapIoSeekMethodToFileSeekMethod(seekMethod), offset, newPos);
}

result_t FileIO::GetPos(file_pos_t& pos) const
{
    return m_file.GetPos(pos);
}

result_t FileIO::GetSize(file_size_t& size) const
{
    return m_file.GetSize(size);
}

result_t FileIO::SetSize(file_size_t size)
{
    return m_file.SetSize(size);
}

result_t FileIO::Flush()
{
    return m_file.Flush();
}

}  // namespace detail

intrusive_ptr<IIO> CreateIOFromFile(File&& file)
{
    auto object = object::Create<detail::FileIO>(std::move(file));
    intrusive_ptr<IIO> result;
    // The detached pointer is attached without another reference, so the new object keeps a single
    // count, which now belongs to result.
    result.attach(detail::unambiguous_static_cast<IIO>(object.detach()));
    return result;
}

result_t CreateIOFromFile(const std::wstring& path, AccessMode access, CreateDisposition disposition, FileFlags flags,
                          IIO** io)
{
    if (io == nullptr)
        return result_code::eInvalidArgument;
    File file;
    const result_t rc = file.Create(path, access, disposition, flags);
    // On failure, *io is left unwritten.
    if (rc < 0)
        return rc;
    intrusive_ptr<IIO> object = CreateIOFromFile(std::move(file));
    if (!object)
        return result_code::eUnexpected;
    *io = object.detach();
    return result_code::sOk;
}

}  // namespace urx
