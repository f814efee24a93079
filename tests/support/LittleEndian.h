#pragma once

// Little-endian fields written into and read from the images tests build
// by hand (PE headers, containers, databases).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nvs_test
{

inline void PutLe16(std::vector<uint8_t>& image, std::size_t at, uint16_t value)
{
    image[at] = static_cast<uint8_t>(value);
    image[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLe32(std::vector<uint8_t>& image, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t GetLe32(const std::vector<uint8_t>& image, std::size_t at)
{
    return image[at] | (image[at + 1] << 8) | (image[at + 2] << 16) | (uint32_t(image[at + 3]) << 24);
}

}  // namespace nvs_test
