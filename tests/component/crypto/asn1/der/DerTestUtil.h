// Helpers of the DER codec tests: hex parsing and builder output as bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "bytestring.h"

namespace dertest
{

using Bytes = std::vector<uint8_t>;

// "30 03 02 01 05" -> bytes.
using nvs_test::hexBytes;

// Bytes -> "30 03 02 01 05": the tests' hex writer, a space between bytes.
inline std::string ToHex(const uint8_t* data, size_t len)
{
    const std::string digits = nvs_test::hexText(data, len);
    std::string out;
    for (size_t i = 0; i < digits.size(); i += 2)
    {
        if (i != 0)
            out.push_back(' ');
        out.append(digits, i, 2);
    }
    return out;
}

inline std::string ToHex(const Bytes& bytes)
{
    return ToHex(bytes.data(), bytes.size());
}

inline std::string ToHex(const CBS& cbs)
{
    return ToHex(CBS_data(&cbs), CBS_len(&cbs));
}

inline CBS View(const Bytes& bytes)
{
    CBS cbs;
    CBS_init(&cbs, bytes.data(), bytes.size());
    return cbs;
}

// Finishes a growable builder and returns its bytes; empty on failure.
inline bool Finish(CBB* cbb, Bytes* out)
{
    uint8_t* data = nullptr;
    size_t len = 0;
    if (!CBB_finish(cbb, &data, &len))
        return false;
    out->assign(data, data + len);
    std::free(data);
    return true;
}

// The library's holder owns a test's top-level builder.
using crypto::asn1::der::ScopedCBB;

}  // namespace dertest
