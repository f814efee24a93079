#pragma once

// The mixed file name written out by hand, so that tests do not take it from
// the code under test: the lower-cased name as UTF-16LE code units and a 0
// unit.

#include <cstdint>
#include <string>
#include <vector>

namespace adapters_test
{
inline std::vector<uint8_t> mixedName(const std::u16string& lowerCaseName)
{
    std::vector<uint8_t> bytes;
    for (char16_t unit : lowerCaseName + u'\0')
    {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}
}  // namespace adapters_test
