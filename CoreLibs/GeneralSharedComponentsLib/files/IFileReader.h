#pragma once

#include <cstddef>

namespace nvs
{
// Chunk size of whole-file loads and chunked passes over a file.
constexpr size_t maxBufferSize = 1048576;

// Positioned reading of one file, as the signature libraries' read callbacks
// see it.
class IFileReader
{
public:
    virtual ~IFileReader() = default;

    // Back to offset 0.
    virtual void rewind() = 0;
    // Reads up to `size` bytes at the current position; returns the count,
    // 0 when nothing more can be read.
    virtual size_t read(void* buffer, size_t size) = 0;
    // Reads stop at this absolute offset from now on.
    virtual void setCroppingPosition(size_t position) = 0;
};
}  // namespace nvs
