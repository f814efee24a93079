// Hand-built PE32 and PE32+ images for tests, as
// tests/component/crypto/common/pe_helper/pe_checksum_reference.py builds
// them: a byte pattern without zeros, headers with 16 directory entries, the
// CheckSum field left as pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LittleEndian.h"

namespace nvs_test
{

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLfanew = 0x80;

inline size_t DirectoryOffset(uint16_t magic)
{
    return kLfanew + 24 + (magic == 0x20b ? 112 : 96);
}

inline size_t HeadersEnd(uint16_t magic)
{
    return DirectoryOffset(magic) + 8 * 16;
}

// BuildPe: |tail| bytes after the headers; a security entry when
// securityOffset (from the end of the headers) is not 0.
inline Bytes BuildPe(uint16_t magic, size_t tail, uint32_t securityOffset = 0, uint32_t securitySize = 0)
{
    const size_t directory = DirectoryOffset(magic);
    const uint16_t optionalSize = static_cast<uint16_t>(directory - kLfanew - 24 + 8 * 16);
    Bytes image(HeadersEnd(magic) + tail);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i * 13 + 5) % 255 + 1);
    PutLe16(image, 0, 0x5a4d);
    PutLe16(image, 24, 0x40);
    PutLe32(image, 60, kLfanew);
    PutLe32(image, kLfanew, 0x4550);
    PutLe16(image, kLfanew + 20, optionalSize);
    PutLe16(image, kLfanew + 24, magic);
    PutLe32(image, directory - 4, 16);
    if (securityOffset != 0)  // else the entry stays pattern
    {
        PutLe32(image, directory + 32, static_cast<uint32_t>(HeadersEnd(magic)) + securityOffset);
        PutLe32(image, directory + 36, securitySize);
    }
    return image;
}

// What a PE-aware hash reads of a BuildPe image: its CheckSum field and
// security entry as zeros.
inline Bytes MaskedPe(Bytes image)
{
    const uint16_t magic = static_cast<uint16_t>(image[kLfanew + 24] | image[kLfanew + 25] << 8);
    PutLe32(image, kLfanew + 24 + 64, 0);
    PutLe32(image, DirectoryOffset(magic) + 32, 0);
    PutLe32(image, DirectoryOffset(magic) + 36, 0);
    return image;
}

}  // namespace nvs_test
