// Test-only GOST R 34.10-2012 / R 34.10-2001 key generator and signer over
// libgcrypt. Linked into tests and fixture tools only, never into the
// program: nothing the program ships can sign.
//
// Curves are named as libgcrypt names them ("GOST2001-CryptoPro-A",
// "GOST2012-256-A", "GOST2012-512-tc26-C", the standards' test curves
// "GOST2001-test" and "GOST2012-512-test") or by their GostCurveId.
//
// Byte orders:
//   ByteOrder::Component  the primitives component's contract: key X || Y,
//                         signature r || s, each half little-endian; the
//                         digest is read as a little-endian number.
//   ByteOrder::BigEndian  every half big-endian and the digest read as a
//                         big-endian number (the form of the library's own
//                         GOST R 34.10-2001 code).
#ifndef NVS_TOOLS_TESTSIGNER_TEST_SIGNER_H
#define NVS_TOOLS_TESTSIGNER_TEST_SIGNER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nvs::testsigner
{

enum class ByteOrder
{
    Component,
    BigEndian
};

using Bytes = std::vector<std::uint8_t>;

// A private key on one curve. Failures (unknown curve, a libgcrypt error, a
// private value out of range) throw std::runtime_error.
class SigningKey
{
public:
    // generate makes a fresh random key.
    static SigningKey generate(const std::string& curveName);
    static SigningKey generate(int gostCurveId);
    // fromPrivate takes the private scalar d, big-endian, 0 < d < q.
    static SigningKey fromPrivate(const std::string& curveName, const Bytes& dBigEndian);

    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;
    ~SigningKey();

    const std::string& curveName() const { return m_curve; }
    // The GostCurveId of the curve, 0 for the test curves.
    int curveId() const { return m_curveId; }
    // L: bytes per coordinate and per signature half (32 or 64).
    std::size_t size() const { return m_size; }

    // publicKey gives X || Y, 2L bytes.
    Bytes publicKey(ByteOrder order = ByteOrder::Component) const;
    // sign gives r || s, 2L bytes, over the digest with a random nonce.
    Bytes sign(const Bytes& digest, ByteOrder order = ByteOrder::Component) const;
    // signWithNonce uses the nonce k (big-endian, 0 < k < q) so that the
    // published examples of the standards can be reproduced exactly.
    Bytes signWithNonce(const Bytes& digest, const Bytes& kBigEndian, ByteOrder order = ByteOrder::Component) const;
    // order gives the group order q, big-endian, L bytes.
    Bytes groupOrder() const;

private:
    struct Key;
    SigningKey(std::string curve, std::unique_ptr<Key> key);
    // The curve's parameters, without a private value yet.
    static std::unique_ptr<Key> curveKey(const std::string& curveName);

    std::string m_curve;
    int m_curveId = 0;
    std::size_t m_size = 0;
    std::unique_ptr<Key> m_key;
};

}  // namespace nvs::testsigner

#endif
