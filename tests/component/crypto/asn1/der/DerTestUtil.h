// Helpers of the DER codec tests: hex parsing and builder output as bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "bytestring.h"

namespace dertest {

using Bytes = std::vector<uint8_t>;

// "30 03 02 01 05" -> bytes.
using nvs_test::hexBytes;

inline std::string ToHex(const uint8_t* data, size_t len)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < len; i++)
    {
        if (i != 0)
            out.push_back(' ');
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0xf]);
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
