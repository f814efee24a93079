#pragma once

// Hex text of keys, vectors and fixture files. hexBytes refuses what is not
// exactly pairs of hex digits (white space may separate them), so a mistyped
// literal or a damaged key file is an error instead of silently shorter bytes.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nvs_tool
{
// Throws std::invalid_argument on an odd number of digits or on any other
// character than a hex digit or white space.
inline std::vector<std::uint8_t> hexBytes(std::string_view hex)
{
    auto digit = [hex](char c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument("not a hex digit in hex text: " + std::string(hex));
    };
    std::vector<std::uint8_t> out;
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
            out.push_back(static_cast<std::uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits in hex text: " + std::string(hex));
    return out;
}

// Lower-case digits, two per byte, nothing between them.
inline std::string hexText(const std::uint8_t* data, std::size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i)
    {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

inline std::string hexText(const std::vector<std::uint8_t>& bytes)
{
    return hexText(bytes.data(), bytes.size());
}
}  // namespace nvs_tool
