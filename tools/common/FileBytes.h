#pragma once

// Writing the bytes a tool makes (keys, fixtures, seeds) to a file.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace nvs_tool
{
// Writes |bytes| to |path|, replacing what was there; false when the file
// cannot be written whole.
inline bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}
}  // namespace nvs_tool
