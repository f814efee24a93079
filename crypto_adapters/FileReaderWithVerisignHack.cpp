/*
 * Forwards construction to nvs::FileReader with true as its last argument, and normalises the PE
 * headers of any read that starts at offset 0.
 */
#include "FileReaderWithVerisignHack.h"

#include "PEHeaderOperations.h"

namespace nvs
{
namespace gost
{
FileReaderWithVerisignHack::FileReaderWithVerisignHack(const std::wstring& path) : nvs::FileReader(path, true)
{
}

FileReaderWithVerisignHack::FileReaderWithVerisignHack(const std::wstring& path, const std::wstring& context)
    : nvs::FileReader(path, context, true)
{
}

FileReaderWithVerisignHack::~FileReaderWithVerisignHack() = default;

size_t FileReaderWithVerisignHack::read(void* buffer, size_t size)
{
    // The position is taken before the read, because the read advances it.
    const uint64_t position = getReaderPos();
    const size_t count = nvs::FileReader::read(buffer, size);
    if (position == 0)
        nvs::pe::fullVerisignHack(static_cast<uint8_t*>(buffer), count);
    return count;
}
}  // namespace gost
}  // namespace nvs
