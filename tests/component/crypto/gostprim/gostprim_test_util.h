// Helpers of the GOST primitives tests: hex, files, and scoped contexts that
// follow the component's size protocol.
#ifndef NVS_TESTS_GOSTPRIM_TEST_UTIL_H
#define NVS_TESTS_GOSTPRIM_TEST_UTIL_H

#include "gostprim.h"

#include "HexBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gostprim_test
{

using Bytes = std::vector<std::uint8_t>;

using nvs_test::hexBytes;
using nvs_test::hexText;

// Takes its argument by value, so the caller's bytes stay as they were; the tests use it to turn
// big-endian numbers into the component's order and back.
inline Bytes reversed(Bytes bytes)
{
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Each half reversed: the component's order from big-endian halves and back.
inline Bytes halvesReversed(const Bytes& bytes)
{
    // Splits X || Y at half = size / 2 and returns reversed(X) || reversed(Y); {1,2,3,4} gives
    // {2,1,4,3}, and a second call restores the input. With an odd size the first part takes the
    // extra byte.
    const std::size_t half = bytes.size() / 2;
    Bytes out(bytes.rbegin() + static_cast<std::ptrdiff_t>(half), bytes.rend());
    out.insert(out.end(), bytes.rbegin(), bytes.rbegin() + static_cast<std::ptrdiff_t>(half));
    return out;
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // EXPECT rather than ASSERT: an unreadable file records a failure and yields empty bytes.
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Streebog context in a buffer of the size the component asks for.
class Hash
{
public:
    // Follows the size protocol: init with no buffer answers GOST_ERR_BUFFER_SIZE and the size,
    // then init runs again inside a buffer of that size, which the object keeps for the handle's
    // lifetime.
    explicit Hash(unsigned bits)
    {
        std::size_t size = 0;
        EXPECT_EQ(Gost_R34_11_2012_init(nullptr, &size, bits, nullptr), GOST_ERR_BUFFER_SIZE);
        m_buffer.resize(size);
        EXPECT_EQ(Gost_R34_11_2012_init(m_buffer.data(), &size, bits, &m_handle), GOST_OK);
        m_bits = bits;
    }
    // Copies are deleted so that only one object ever clears the handle.
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;
    ~Hash() { Gost_R34_11_clear(m_handle); }

    GOST_R34_11_HANDLE handle() const { return m_handle; }
    std::vector<std::uint8_t>& buffer() { return m_buffer; }
    // Used after the caller has cleared the handle and run init again in buffer(); passing nullptr
    // keeps the destructor from clearing a handle that was already cleared.
    void setHandle(GOST_R34_11_HANDLE handle) { m_handle = handle; }

    // ASSERT in a void function: on failure only this call returns early, and the test goes on.
    void update(const Bytes& data) { ASSERT_EQ(Gost_R34_11_update(m_handle, data.data(), data.size()), GOST_OK); }
    Bytes finish()
    {
        // A 256-bit context gives 32 bytes, a 512-bit one 64.
        Bytes out(m_bits / 8);
        EXPECT_EQ(Gost_R34_11_final(m_handle, out.data(), out.size()), GOST_OK);
        return out;
    }

private:
    std::vector<std::uint8_t> m_buffer;
    GOST_R34_11_HANDLE m_handle = nullptr;
    unsigned m_bits = 0;
};

inline Bytes streebog(unsigned bits, const Bytes& data)
{
    Hash h(bits);
    h.update(data);
    return h.finish();
}

// A verification context on one curve.
class Verifier
{
public:
    // Same two-step init as Hash; flags stay 0, because the tests show that any other value is
    // refused.
    explicit Verifier(GostCurveId curve)
    {
        std::size_t size = 0;
        EXPECT_EQ(Gost_R34_10_2012_init(nullptr, &size, curve, 0, nullptr), GOST_ERR_BUFFER_SIZE);
        m_buffer.resize(size);
        EXPECT_EQ(Gost_R34_10_2012_init(m_buffer.data(), &size, curve, 0, &m_handle), GOST_OK);
    }
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;
    ~Verifier() { Gost_R34_10_2012_clear(m_handle); }

    GOST_R34_10_HANDLE handle() const { return m_handle; }
    int setKey(const Bytes& key) { return Gost_R34_10_2012_set_public_key(m_handle, key.data(), key.size()); }
    int verify(const Bytes& digest, const Bytes& signature)
    {
        return Gost_R34_10_2012_verify(m_handle, digest.data(), digest.size(), signature.data(), signature.size());
    }

private:
    std::vector<std::uint8_t> m_buffer;
    GOST_R34_10_HANDLE m_handle = nullptr;
};

// What the signature libraries do: set the key, verify; either step may
// refuse a damaged key.
inline int keyAndVerify(GostCurveId curve, const Bytes& key, const Bytes& digest, const Bytes& signature)
{
    // A refused key returns set_public_key's code unchanged; otherwise the result is that of
    // verify.
    Verifier v(curve);
    const int rc = v.setKey(key);
    return rc != GOST_OK ? rc : v.verify(digest, signature);
}

// Four 256-bit curve ids first, then three 512-bit ones.
inline const GostCurveId kAllCurves[] = {
    GostCurve256CryptoPro_R3410_2001A, GostCurve256CryptoPro_R3410_2001B, GostCurve256CryptoPro_R3410_2001C,
    GostCurve256Tc26_Gost3410_2012A,   GostCurve512Tc26_Gost3410_2012A,   GostCurve512Tc26_Gost3410_2012B,
    GostCurve512Tc26_Gost3410_2012C,
};

inline std::size_t curveSize(GostCurveId curve)
{
    // Treats every id from GostCurve512Tc26_Gost3410_2012A on as a 64-byte curve and every id
    // below it as a 32-byte one.
    return curve >= GostCurve512Tc26_Gost3410_2012A ? 64 : 32;
}

}  // namespace gostprim_test

#endif
