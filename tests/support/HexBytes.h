#pragma once

// hexBytes reads a hex literal of a test vector. White space may separate
// the digits; an odd number of digits or any other character is an error,
// so a mistyped vector fails its test instead of silently getting shorter.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nvs_test
{
inline std::vector<uint8_t> hexBytes(std::string_view hex)
{
    auto digit = [hex](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument("not a hex digit in test literal: " + std::string(hex));
    };
    std::vector<uint8_t> out;
    out.reserve(hex.size() / 2);
    int high = -1;
    for (char c : hex)
    {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r')
            continue;
        const int value = digit(c);
        if (high < 0)
        {
            high = value;
        }
        else
        {
            out.push_back(static_cast<uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits in test literal: " + std::string(hex));
    return out;
}
} // namespace nvs_test
