// GOST R 34.10-2012 verification through the component: the published
// examples, signatures of the test signer on every curve with their bad
// twins, the range ends of r and s, and the context protocol.
#include "GostR3410Examples.h"
#include "Holders.h"
#include "gostprim.h"
#include "gostprim_internal.h"
#include "gostprim_test_util.h"
#include "test_signer.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace
{

using namespace gostprim_test;
using nvs::testsigner::ByteOrder;
using nvs::testsigner::SigningKey;

// The standard's examples (the 256-bit and 512-bit test curves); the
// component takes each half of key and signature, and the digest, reversed.
using StandardExample = gost_examples::Example;
const auto& kStandard = gost_examples::kR3410Examples;

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(GostprimVerify, StandardExamplesVerifyInTheComponentsByteOrder)
{
    for (const StandardExample& ex : kStandard)
    {
        SCOPED_TRACE(ex.curve);
        const GostPrimCurve* curve = GostPrim_CurveByName(ex.curve);
        ASSERT_NE(curve, nullptr) << "libgcrypt does not know the curve";
        const Bytes key = concat(reversed(hexBytes(ex.qx)), reversed(hexBytes(ex.qy)));
        const Bytes sig = concat(reversed(hexBytes(ex.r)), reversed(hexBytes(ex.s)));
        const Bytes digest = reversed(hexBytes(ex.e));
        auto verify = [&](const Bytes& k, const Bytes& d, const Bytes& s)
        { return GostPrim_Verify(curve, k.data(), k.size(), d.data(), d.size(), s.data(), s.size()); };
        EXPECT_EQ(verify(key, digest, sig), GOST_OK);

        // The same numbers big-endian, or r and s exchanged, do not verify.
        const Bytes bigEndianSig = concat(hexBytes(ex.r), hexBytes(ex.s));
        EXPECT_EQ(verify(key, digest, bigEndianSig), GOST_SIGNATURE_INVALID);
        EXPECT_EQ(verify(key, reversed(digest), sig), GOST_SIGNATURE_INVALID);
        const Bytes swapped = concat(reversed(hexBytes(ex.s)), reversed(hexBytes(ex.r)));
        EXPECT_EQ(verify(key, digest, swapped), GOST_SIGNATURE_INVALID);

        // Cross-check: libgcrypt verifies the example itself, big-endian.
        nvs_test::GcrySexp pub, sexpSig, data;
        const Bytes point = concat(concat(Bytes{0x04}, hexBytes(ex.qx)), hexBytes(ex.qy));
        const Bytes r = hexBytes(ex.r);
        const Bytes s = hexBytes(ex.s);
        const Bytes e = hexBytes(ex.e);
        ASSERT_EQ(gcry_sexp_build(nvs_test::out(pub), nullptr, "(public-key(ecc(curve %s)(q %b)))", ex.curve,
                                  static_cast<int>(point.size()), point.data()),
                  0u);
        ASSERT_EQ(gcry_sexp_build(nvs_test::out(sexpSig), nullptr, "(sig-val(gost(r %b)(s %b)))",
                                  static_cast<int>(r.size()), r.data(), static_cast<int>(s.size()), s.data()),
                  0u);
        ASSERT_EQ(gcry_sexp_build(nvs_test::out(data), nullptr, "(data(flags raw)(value %b))",
                                  static_cast<int>(e.size()), e.data()),
                  0u);
        EXPECT_EQ(gcry_pk_verify(sexpSig.get(), data.get(), pub.get()), 0u);
    }
}

Bytes randomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

// Every good signature gets its bad twins: one flipped bit in the digest,
// the signature or the key must fail, wherever it is.
TEST(GostprimVerify, SignerSignaturesVerifyOnEveryCurveAndTwinsFail)
{
    std::mt19937 rng(341012);
    for (GostCurveId curve : kAllCurves)
    {
        const std::size_t len = curveSize(curve);
        const SigningKey key = SigningKey::generate(curve);
        const Bytes pub = key.publicKey();
        ASSERT_EQ(pub.size(), 2 * len);
        // Streebog-256 digests on every curve (the key-registry library signs
        // 32-byte hashes even on the 512-bit curves), Streebog-512 on the
        // 512-bit ones.
        std::vector<std::size_t> digestSizes{32};
        if (len == 64)
            digestSizes.push_back(64);
        for (std::size_t dlen : digestSizes)
        {
            SCOPED_TRACE(testing::Message() << "curve " << curve << ", digest " << dlen);
            const Bytes digest = randomBytes(rng, dlen);
            const Bytes sig = key.sign(digest);
            ASSERT_EQ(sig.size(), 2 * len);
            ASSERT_EQ(keyAndVerify(curve, pub, digest, sig), GOST_OK);

            for (std::size_t at : {std::size_t{0}, dlen / 2, dlen - 1})
            {
                Bytes bad = digest;
                bad[at] ^= 0x01;
                EXPECT_EQ(keyAndVerify(curve, pub, bad, sig), GOST_SIGNATURE_INVALID) << "digest byte " << at;
            }
            for (std::size_t at : {std::size_t{0}, len - 1, len, 2 * len - 1})
            {
                Bytes bad = sig;
                bad[at] ^= 0x01;
                EXPECT_EQ(keyAndVerify(curve, pub, digest, bad), GOST_SIGNATURE_INVALID) << "signature byte " << at;
            }
            for (std::size_t at : {std::size_t{0}, len - 1, len, 2 * len - 1})
            {
                Bytes bad = pub;
                bad[at] ^= 0x01;
                EXPECT_EQ(keyAndVerify(curve, bad, digest, sig), GOST_SIGNATURE_INVALID) << "key byte " << at;
            }
            // A key of another curve of the same size does not verify.
            const GostCurveId other =
                curve == GostCurve256CryptoPro_R3410_2001A
                    ? GostCurve256CryptoPro_R3410_2001B
                    : (len == 32 ? GostCurve256CryptoPro_R3410_2001A
                                 : (curve == GostCurve512Tc26_Gost3410_2012A ? GostCurve512Tc26_Gost3410_2012B
                                                                             : GostCurve512Tc26_Gost3410_2012A));
            EXPECT_EQ(keyAndVerify(other, pub, digest, sig), GOST_SIGNATURE_INVALID);
        }
    }
}

// Adds |delta| (0 or 1) to a big-endian number of the same length.
Bytes plus(Bytes be, int delta)
{
    for (std::size_t i = be.size(); delta && i-- > 0;)
    {
        const int v = be[i] + delta;
        be[i] = static_cast<std::uint8_t>(v);
        delta = v >> 8;
    }
    return be;
}

Bytes minusOne(Bytes be)
{
    for (std::size_t i = be.size(); i-- > 0;)
    {
        if (be[i]-- != 0)
            break;
    }
    return be;
}

using Mpi = nvs_test::GcryMpi;

Mpi mpiOf(const Bytes& be)
{
    Mpi m;
    EXPECT_EQ(gcry_mpi_scan(nvs_test::out(m), GCRYMPI_FMT_USG, be.data(), be.size(), nullptr), 0u);
    return m;
}

Bytes bytesOf(gcry_mpi_t m, std::size_t len)
{
    Bytes tmp(len);
    std::size_t n = 0;
    EXPECT_EQ(gcry_mpi_print(GCRYMPI_FMT_USG, tmp.data(), len, &n, m), 0u);
    Bytes out(len - n, 0);
    out.insert(out.end(), tmp.begin(), tmp.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

// 0 < r < q and 0 < s < q: s = q - 1 verifies (a digest is chosen so that
// it comes out that way); 0, q and q + 1 fail for r and for s.
TEST(GostprimVerify, RangeEndsOfRAndS)
{
    for (GostCurveId curve : kAllCurves)
    {
        SCOPED_TRACE(testing::Message() << "curve " << curve);
        const std::size_t len = curveSize(curve);
        const Bytes d(len / 2, 0x5A);
        const Bytes k(len / 2, 0x3C);
        const SigningKey key = SigningKey::fromPrivate(GostPrim_CurveById(curve)->gcryName, d);
        const Bytes q = key.groupOrder();
        const Bytes pub = key.publicKey(ByteOrder::BigEndian);

        // r depends on k only; e = (q - 1 - r d) / k mod q gives s = q - 1.
        const Bytes anySig = key.signWithNonce(Bytes(32, 1), k, ByteOrder::BigEndian);
        const Bytes rBe(anySig.begin(), anySig.begin() + static_cast<std::ptrdiff_t>(len));
        Mpi qm = mpiOf(q), rm = mpiOf(rBe), dm = mpiOf(d), km = mpiOf(k);
        Mpi e(gcry_mpi_new(0)), kinv(gcry_mpi_new(0)), rd(gcry_mpi_new(0));
        gcry_mpi_mulm(rd.get(), rm.get(), dm.get(), qm.get());
        gcry_mpi_subm(e.get(), mpiOf(minusOne(q)).get(), rd.get(), qm.get());
        ASSERT_TRUE(gcry_mpi_invm(kinv.get(), km.get(), qm.get()));
        gcry_mpi_mulm(e.get(), e.get(), kinv.get(), qm.get());
        const Bytes digestBe = bytesOf(e.get(), len == 64 ? 64 : 32);
        const Bytes sigBe = key.signWithNonce(digestBe, k, ByteOrder::BigEndian);
        ASSERT_EQ(Bytes(sigBe.begin() + static_cast<std::ptrdiff_t>(len), sigBe.end()), minusOne(q));

        const Bytes componentKey = halvesReversed(pub);
        const Bytes digest = reversed(digestBe);
        auto check = [&](const Bytes& r, const Bytes& s)
        { return keyAndVerify(curve, componentKey, digest, concat(reversed(r), reversed(s))); };
        EXPECT_EQ(check(rBe, minusOne(q)), GOST_OK);

        const Bytes zero(len, 0);
        const struct
        {
            const char* name;
            Bytes value;
        } kBad[] = {{"0", zero}, {"q", q}, {"q + 1", plus(q, 1)}};
        for (const auto& bad : kBad)
        {
            SCOPED_TRACE(bad.name);
            EXPECT_EQ(check(bad.value, minusOne(q)), GOST_SIGNATURE_INVALID) << "as r";
            EXPECT_EQ(check(rBe, bad.value), GOST_SIGNATURE_INVALID) << "as s";
        }
    }
}

// e = alpha mod q, with 0 replaced by 1: a digest equal to q verifies like
// a digest of 1, and a digest of q + alpha like alpha.
TEST(GostprimVerify, DigestIsReducedModuloQ)
{
    const GostCurveId curve = GostCurve256CryptoPro_R3410_2001A;
    const SigningKey key = SigningKey::generate(curve);
    const Bytes q = key.groupOrder();
    Bytes one(32, 0);
    one[31] = 1;
    const Bytes sigForOne = key.sign(reversed(one));
    EXPECT_EQ(keyAndVerify(curve, key.publicKey(), reversed(q), sigForOne), GOST_OK);
    EXPECT_EQ(keyAndVerify(curve, key.publicKey(), Bytes(32, 0), sigForOne), GOST_OK);
    EXPECT_EQ(keyAndVerify(curve, key.publicKey(), reversed(plus(q, 1)), sigForOne), GOST_OK);
}

// The check adds points from a table of small sums aG + bQ while doubling:
// keys that are small multiples of G (or their negatives) make the table
// add a point to itself or to its negative, and d = 1 with the leading bits
// chosen below makes the running sum meet the table's entry (4G both).
// Signatures are built backwards from z1 and z2 (e = -r / z2, s = z1 e), so
// each must verify, or must fail where z1 + z2 d is 0 and the sum is the
// point at infinity; libgcrypt's own check must agree every time.
TEST(GostprimVerify, DegenerateSumsAgreeWithLibgcrypt)
{
    std::mt19937 rng(201203);
    const char* const kCurves[] = {"GOST2001-CryptoPro-A", "GOST2012-256-A", "GOST2012-512-tc26-A",
                                   "GOST2012-512-tc26-C", "GOST2001-test"};
    for (const char* curveName : kCurves)
    {
        const GostPrimCurve* curve = GostPrim_CurveByName(curveName);
        ASSERT_NE(curve, nullptr) << curveName;
        const std::size_t len = curve->size;
        const Bytes q = SigningKey::generate(curveName).groupOrder();
        Mpi qm = mpiOf(q);
        const unsigned width = (gcry_mpi_get_nbits(qm.get()) - 1) & ~1u;  // even, below q's length

        nvs_test::GcryContext ec;
        ASSERT_EQ(gcry_mpi_ec_new(nvs_test::out(ec), nullptr, curveName), 0u);
        nvs_test::GcryPoint g(gcry_mpi_ec_get_point("g", ec.get(), 1));

        // Leading four bits of z1 and z2, the rest random below 2^width.
        auto scalar = [&](unsigned top)
        {
            Mpi m(gcry_mpi_new(0));
            gcry_mpi_randomize(m.get(), width - 4, GCRY_WEAK_RANDOM);
            for (unsigned bit = 0; bit < 4; ++bit)
                if (top >> bit & 1)
                    gcry_mpi_set_bit(m.get(), width - 4 + bit);
            return m;
        };
        const Bytes one = plus(Bytes(len, 0), 1);
        const struct
        {
            const char* name;
            Bytes d;
            unsigned top1, top2;
            bool sameScalars;  // z2 = z1: with d = q - 1 the sum is infinity
        } kCases[] = {
            {"d = 1, the running sum meets 2G + 2Q", one, 0x6, 0x2, false},
            {"d = 1, G + Q in the table", one, 0x5, 0x5, false},
            {"d = 2, 2G + Q in the table", plus(one, 1), 0xB, 0x6, false},
            {"d = 3, 3G + Q in the table", plus(plus(one, 1), 1), 0xD, 0x7, false},
            {"d = q - 1, G + Q is infinity", minusOne(q), 0x5, 0x5, false},
            {"d = q - 2, 2G + Q is infinity", minusOne(minusOne(q)), 0x9, 0x6, false},
            {"d = q - 1, z2 = z1: the sum is infinity", minusOne(q), 0x7, 0x7, true},
            {"random d", randomBytes(rng, len / 2), 0x3, 0xC, false},
        };
        for (const auto& c : kCases)
        {
            SCOPED_TRACE(testing::Message() << curveName << ": " << c.name);
            const SigningKey key = SigningKey::fromPrivate(curveName, c.d);
            Mpi z1 = scalar(c.top1);
            Mpi z2 = c.sameScalars ? Mpi(gcry_mpi_copy(z1.get())) : scalar(c.top2);

            // C = (z1 + z2 d) G by libgcrypt; r = x(C) mod q.
            Mpi t(gcry_mpi_new(0)), x(gcry_mpi_new(0)), r(gcry_mpi_new(0));
            gcry_mpi_mulm(t.get(), z2.get(), mpiOf(c.d).get(), qm.get());
            gcry_mpi_addm(t.get(), t.get(), z1.get(), qm.get());
            nvs_test::GcryPoint sum(gcry_mpi_point_new(0));
            gcry_mpi_ec_mul(sum.get(), t.get(), g.get(), ec.get());
            const bool infinity = gcry_mpi_ec_get_affine(x.get(), nullptr, sum.get(), ec.get()) != 0;
            ASSERT_EQ(infinity, c.sameScalars);
            if (infinity)
                gcry_mpi_randomize(r.get(), width, GCRY_WEAK_RANDOM);  // any r: nothing can match
            else
                gcry_mpi_mod(r.get(), x.get(), qm.get());
            ASSERT_NE(gcry_mpi_cmp_ui(r.get(), 0), 0);

            // e = -r / z2 and s = z1 e (mod q) give back z1 = s / e, z2 = -r / e.
            Mpi e(gcry_mpi_new(0)), s(gcry_mpi_new(0)), inv(gcry_mpi_new(0));
            ASSERT_TRUE(gcry_mpi_invm(inv.get(), z2.get(), qm.get()));
            gcry_mpi_mulm(e.get(), r.get(), inv.get(), qm.get());
            gcry_mpi_subm(e.get(), qm.get(), e.get(), qm.get());
            gcry_mpi_mulm(s.get(), z1.get(), e.get(), qm.get());

            const Bytes rBe = bytesOf(r.get(), len), sBe = bytesOf(s.get(), len);
            const Bytes eBe = bytesOf(e.get(), len);
            const int expected = infinity ? GOST_SIGNATURE_INVALID : GOST_OK;
            const Bytes pub = key.publicKey();
            EXPECT_EQ(GostPrim_Verify(curve, pub.data(), pub.size(), reversed(eBe).data(), eBe.size(),
                                      concat(reversed(rBe), reversed(sBe)).data(), 2 * len),
                      expected);

            nvs_test::GcrySexp gpub, gsig, gdata;
            const Bytes point = concat(Bytes{0x04}, key.publicKey(ByteOrder::BigEndian));
            ASSERT_EQ(gcry_sexp_build(nvs_test::out(gpub), nullptr, "(public-key(ecc(curve %s)(q %b)))", curveName,
                                      static_cast<int>(point.size()), point.data()),
                      0u);
            ASSERT_EQ(gcry_sexp_build(nvs_test::out(gsig), nullptr, "(sig-val(gost(r %M)(s %M)))", r.get(), s.get()),
                      0u);
            ASSERT_EQ(gcry_sexp_build(nvs_test::out(gdata), nullptr, "(data(flags raw)(value %M))", e.get()), 0u);
            EXPECT_EQ(gcry_pk_verify(gsig.get(), gdata.get(), gpub.get()) == 0, expected == GOST_OK);
        }
    }
}

TEST(GostprimVerify, ContextProtocol)
{
    std::size_t size = 0;
    EXPECT_EQ(Gost_R34_10_2012_init(nullptr, &size, GostCurve256Tc26_Gost3410_2012A, 0, nullptr), GOST_ERR_BUFFER_SIZE);
    ASSERT_GT(size, 0u);
    Bytes buffer(size);
    std::size_t small = size - 1;
    GOST_R34_10_HANDLE h = nullptr;
    EXPECT_EQ(Gost_R34_10_2012_init(buffer.data(), &small, GostCurve256Tc26_Gost3410_2012A, 0, &h),
              GOST_ERR_BUFFER_SIZE);
    EXPECT_EQ(small, size);

    // Curve ids outside the table and non-zero flags are refused.
    for (int id : {0, 5, 99, 103, -1})
    {
        SCOPED_TRACE(id);
        std::size_t s = 0;
        EXPECT_EQ(Gost_R34_10_2012_init(nullptr, &s, static_cast<GostCurveId>(id), 0, nullptr), GOST_ERR_UNSUPPORTED);
    }
    EXPECT_EQ(Gost_R34_10_2012_init(buffer.data(), &size, GostCurve256Tc26_Gost3410_2012A, 1, &h),
              GOST_ERR_UNSUPPORTED);
    EXPECT_EQ(h, nullptr);

    const SigningKey key = SigningKey::generate(GostCurve256Tc26_Gost3410_2012A);
    const SigningKey otherKey = SigningKey::generate(GostCurve256Tc26_Gost3410_2012A);
    const Bytes digest(32, 0x42);
    const Bytes sig = key.sign(digest);

    ASSERT_EQ(Gost_R34_10_2012_init(buffer.data(), &size, GostCurve256Tc26_Gost3410_2012A, 0, &h), GOST_OK);
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 32, sig.data(), 64), GOST_ERR_STATE) << "no key yet";

    const Bytes pub = key.publicKey();
    EXPECT_EQ(Gost_R34_10_2012_set_public_key(h, pub.data(), 63), GOST_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Gost_R34_10_2012_set_public_key(h, pub.data(), 65), GOST_ERR_INVALID_ARGUMENT);
    Bytes offCurve(64, 0);
    offCurve[0] = 1;
    offCurve[32] = 1;
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 32, sig.data(), 64), GOST_ERR_STATE)
        << "a refused key leaves no key";
    // A point off the curve is a damaged key: taken, and nothing verifies.
    EXPECT_EQ(Gost_R34_10_2012_set_public_key(h, offCurve.data(), 64), GOST_OK);
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 32, sig.data(), 64), GOST_SIGNATURE_INVALID);
    EXPECT_EQ(Gost_R34_10_2012_set_public_key(h, pub.data(), 63), GOST_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 32, sig.data(), 64), GOST_ERR_STATE);

    // A wrong key, then the right one replacing it.
    const Bytes wrong = otherKey.publicKey();
    ASSERT_EQ(Gost_R34_10_2012_set_public_key(h, wrong.data(), wrong.size()), GOST_OK);
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 32, sig.data(), 64), GOST_SIGNATURE_INVALID);
    ASSERT_EQ(Gost_R34_10_2012_set_public_key(h, pub.data(), pub.size()), GOST_OK);
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 32, sig.data(), 64), GOST_OK);
    // Verification leaves the context as it was.
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 32, sig.data(), 64), GOST_OK);

    // Sizes: signature exactly 2L, digest 32 or 64.
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 32, sig.data(), 63), GOST_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 31, sig.data(), 64), GOST_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 0, sig.data(), 64), GOST_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Gost_R34_10_2012_verify(h, nullptr, 32, sig.data(), 64), GOST_ERR_INVALID_ARGUMENT);

    // Clear, then init again in the same buffer.
    EXPECT_EQ(Gost_R34_10_2012_clear(h), GOST_OK);
    EXPECT_EQ(Gost_R34_10_2012_clear(h), GOST_OK);
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 32, sig.data(), 64), GOST_ERR_INVALID_ARGUMENT);
    ASSERT_EQ(Gost_R34_10_2012_init(buffer.data(), &size, GostCurve256Tc26_Gost3410_2012A, 0, &h), GOST_OK);
    ASSERT_EQ(Gost_R34_10_2012_set_public_key(h, pub.data(), pub.size()), GOST_OK);
    EXPECT_EQ(Gost_R34_10_2012_verify(h, digest.data(), 32, sig.data(), 64), GOST_OK);
    EXPECT_EQ(Gost_R34_10_2012_clear(h), GOST_OK);
    EXPECT_EQ(Gost_R34_10_2012_clear(nullptr), GOST_OK);
}

}  // namespace
