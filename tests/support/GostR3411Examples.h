#pragma once

// The published examples of GOST R 34.11-2012, appendix A (also RFC 6986,
// section 10). The standard prints messages and digests as numbers, most
// significant byte first; the rows below are the byte strings in the order
// they are hashed and output, that is the standard's hex read backwards.
// Shared by the tests of every hashing layer.

#include <cstdint>
#include <cstring>
#include <vector>

#include "HexBytes.h"

namespace gost_examples
{

// M1: the 63 ASCII digits "0123...9012".
inline constexpr char kStreebogM1[] = "012345678901234567890123456789012345678901234567890123456789012";
// M2: 72 bytes of Cyrillic text in code page 1251.
inline constexpr char kStreebogM2Hex[] =
    "d1e520e2e5f2f0e82c20d1f2f0e8e1eee6e820e2edf3f6e82c20e2e5fef2fa20f120eceef0ff20f1f2f0e5ebe0ece8"
    "20ede020f5f0e0e1f0fbff20efebfaeafb20c8e3eef0e5e2fb";

struct StreebogExample
{
    const char* name;
    bool m2;  // the message: M2, else M1
    unsigned bits;
    const char* digest;
};

inline constexpr StreebogExample kStreebogExamples[] = {
    // Example 1: M1, 512-bit then 256-bit digest.
    {"M1/512", false, 512,
     "1b54d01a4af5b9d5cc3d86d68d285462b19abc2475222f35c085122be4ba1ffa"
     "00ad30f8767b3a82384c6574f024c311e2a481332b08ef7f41797891c1646f48"},
    {"M1/256", false, 256, "9d151eefd8590b89daa6ba6cb74af9275dd051026bb149a452fd84e5e57b5500"},
    // Example 2: M2.
    {"M2/512", true, 512,
     "1e88e62226bfca6f9994f1f2d51569e0daf8475a3b0fe61a5300eee46d961376"
     "035fe83549ada2b8620fcd7c496ce5b33f0cb9dddc2b6460143b03dabac9fb28"},
    {"M2/256", true, 256, "9dd2fe4e90409e5da87f53976d7405b0c0cac628fc669a741d50063c557e8f50"},
};

// Example 1's digests, by name.
inline constexpr const char* kStreebogM1Digest512 = kStreebogExamples[0].digest;
inline constexpr const char* kStreebogM1Digest256 = kStreebogExamples[1].digest;

inline std::vector<std::uint8_t> streebogM1()
{
    return std::vector<std::uint8_t>(kStreebogM1, kStreebogM1 + std::strlen(kStreebogM1));
}

inline std::vector<std::uint8_t> streebogMessage(const StreebogExample& example)
{
    return example.m2 ? nvs_test::hexBytes(kStreebogM2Hex) : streebogM1();
}

}  // namespace gost_examples
