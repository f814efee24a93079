// The test-only signer: the published examples reproduced exactly, the two
// byte orders, and signatures that libgcrypt's own verification accepts on
// every curve.
#include "test_signer.h"

#include "GostR3410Examples.h"
#include "HexBytes.h"
#include "Holders.h"
#include "gostprim.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace
{

using nvs::testsigner::ByteOrder;
using nvs::testsigner::Bytes;
using nvs::testsigner::SigningKey;

using nvs_test::hexBytes;

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes halvesReversed(const Bytes& bytes)
{
    const auto half = static_cast<std::ptrdiff_t>(bytes.size() / 2);
    Bytes out(bytes.rbegin() + half, bytes.rend());
    out.insert(out.end(), bytes.rbegin(), bytes.rbegin() + half);
    return out;
}

using gost_examples::Example;
const auto& kExamples = gost_examples::kR3410Examples;

TEST(TestSigner, ReproducesThePublishedExamples)
{
    for (const Example& ex : kExamples)
    {
        SCOPED_TRACE(ex.curve);
        const SigningKey key = SigningKey::fromPrivate(ex.curve, hexBytes(ex.d));
        EXPECT_EQ(key.curveId(), 0);
        const Bytes q = concat(hexBytes(ex.qx), hexBytes(ex.qy));
        EXPECT_EQ(key.publicKey(ByteOrder::BigEndian), q);
        EXPECT_EQ(key.publicKey(ByteOrder::Component), halvesReversed(q));

        const Bytes rs = concat(hexBytes(ex.r), hexBytes(ex.s));
        const Bytes e = hexBytes(ex.e);
        EXPECT_EQ(key.signWithNonce(e, hexBytes(ex.k), ByteOrder::BigEndian), rs);
        // The component's order: each half reversed, the digest read
        // little-endian.
        Bytes eLittle(e.rbegin(), e.rend());
        EXPECT_EQ(key.signWithNonce(eLittle, hexBytes(ex.k), ByteOrder::Component), halvesReversed(rs));
    }
}

// Cross-check with libgcrypt's own GOST verification (big-endian numbers).
bool gcryptVerifies(const SigningKey& key, const Bytes& digestBe, const Bytes& sigBe)
{
    const std::size_t len = key.size();
    const Bytes pub = concat(Bytes{0x04}, key.publicKey(ByteOrder::BigEndian));
    nvs_test::GcrySexp s_pub, s_sig, s_data;
    nvs_test::GcryMpi e, q;
    const Bytes order = key.groupOrder();
    EXPECT_EQ(gcry_mpi_scan(nvs_test::out(e), GCRYMPI_FMT_USG, digestBe.data(), digestBe.size(), nullptr), 0u);
    EXPECT_EQ(gcry_mpi_scan(nvs_test::out(q), GCRYMPI_FMT_USG, order.data(), order.size(), nullptr), 0u);
    gcry_mpi_mod(e.get(), e.get(), q.get());
    EXPECT_EQ(gcry_sexp_build(nvs_test::out(s_pub), nullptr, "(public-key(ecc(curve %s)(q %b)))",
                              key.curveName().c_str(), static_cast<int>(pub.size()), pub.data()),
              0u);
    EXPECT_EQ(gcry_sexp_build(nvs_test::out(s_sig), nullptr, "(sig-val(gost(r %b)(s %b)))", static_cast<int>(len),
                              sigBe.data(), static_cast<int>(len), sigBe.data() + len),
              0u);
    EXPECT_EQ(gcry_sexp_build(nvs_test::out(s_data), nullptr, "(data(flags raw)(value %M))", e.get()), 0u);
    return gcry_pk_verify(s_sig.get(), s_data.get(), s_pub.get()) == 0;
}

TEST(TestSigner, FreshKeysSignOnEveryCurveAsLibgcryptVerifies)
{
    const struct
    {
        const char* name;
        int id;
        std::size_t size;
    } kCurves[] = {
        {"GOST2001-CryptoPro-A", GostCurve256CryptoPro_R3410_2001A, 32},
        {"GOST2001-CryptoPro-B", GostCurve256CryptoPro_R3410_2001B, 32},
        {"GOST2001-CryptoPro-C", GostCurve256CryptoPro_R3410_2001C, 32},
        {"GOST2012-256-A", GostCurve256Tc26_Gost3410_2012A, 32},
        {"GOST2012-512-tc26-A", GostCurve512Tc26_Gost3410_2012A, 64},
        {"GOST2012-512-tc26-B", GostCurve512Tc26_Gost3410_2012B, 64},
        {"GOST2012-512-tc26-C", GostCurve512Tc26_Gost3410_2012C, 64},
        {"GOST2001-test", 0, 32},
        {"GOST2012-512-test", 0, 64},
    };
    for (const auto& c : kCurves)
    {
        SCOPED_TRACE(c.name);
        const SigningKey key = c.id ? SigningKey::generate(c.id) : SigningKey::generate(c.name);
        EXPECT_EQ(key.curveName(), c.name);
        EXPECT_EQ(key.curveId(), c.id);
        EXPECT_EQ(key.size(), c.size);
        EXPECT_EQ(key.publicKey().size(), 2 * c.size);

        // All ones: a digest above q, so the reduction is part of the check.
        for (const Bytes& digest : {Bytes(c.size, 0xFF), Bytes(32, 0x17)})
        {
            const Bytes sig = key.sign(digest, ByteOrder::BigEndian);
            ASSERT_EQ(sig.size(), 2 * c.size);
            EXPECT_TRUE(gcryptVerifies(key, digest, sig));
            Bytes other = digest;
            other.back() ^= 1;
            EXPECT_FALSE(gcryptVerifies(key, other, sig));
            // A fresh nonce each time.
            EXPECT_NE(key.sign(digest, ByteOrder::BigEndian), sig);
        }
        // Two fresh keys differ.
        const SigningKey second = c.id ? SigningKey::generate(c.id) : SigningKey::generate(c.name);
        EXPECT_NE(second.publicKey(), key.publicKey());
    }
}

TEST(TestSigner, RefusesWhatIsNotAKeyOrNonce)
{
    EXPECT_THROW(SigningKey::generate("NIST P-256"), std::runtime_error);
    EXPECT_THROW(SigningKey::generate("no such curve"), std::runtime_error);
    EXPECT_THROW(SigningKey::generate(5), std::runtime_error);
    EXPECT_THROW(SigningKey::fromPrivate("GOST2001-test", Bytes{}), std::runtime_error);
    EXPECT_THROW(SigningKey::fromPrivate("GOST2001-test", Bytes(32, 0)), std::runtime_error);

    const SigningKey key = SigningKey::fromPrivate("GOST2001-test", Bytes{7});
    const Bytes q = key.groupOrder();
    EXPECT_THROW(SigningKey::fromPrivate("GOST2001-test", q), std::runtime_error) << "d = q";
    EXPECT_THROW(key.signWithNonce(Bytes(32, 1), Bytes(32, 0), ByteOrder::Component), std::runtime_error);
    EXPECT_THROW(key.signWithNonce(Bytes(32, 1), q, ByteOrder::Component), std::runtime_error);
    EXPECT_THROW(key.sign(Bytes{}), std::runtime_error);
    EXPECT_THROW(key.sign(Bytes(65, 1)), std::runtime_error);
}

// Moving a key keeps it usable.
TEST(TestSigner, KeysMove)
{
    SigningKey a = SigningKey::generate(GostCurve256Tc26_Gost3410_2012A);
    const Bytes pub = a.publicKey();
    SigningKey b = std::move(a);
    EXPECT_EQ(b.publicKey(), pub);
    a = SigningKey::generate(GostCurve512Tc26_Gost3410_2012C);
    EXPECT_EQ(a.size(), 64u);
}

}  // namespace
