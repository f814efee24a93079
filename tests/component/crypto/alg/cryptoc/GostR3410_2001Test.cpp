// GOST R 34.10-2001 verification on the test curve: the standard's example,
// signatures made by libgcrypt ("GOST2001-test") with their bad twins, the
// status codes and the curve arithmetic against libgcrypt's points.
#include <gtest/gtest.h>

#include <functional>

#include "cryptoc_test_util.h"

namespace cryptoc_test
{
namespace
{

// GOST R 34.10-2001, appendix A: test curve, public key, digest (as the
// number e) and signature, all big-endian hex.
const char kP[] = "8000000000000000000000000000000000000000000000000000000000000431";
const char kA[] = "0000000000000000000000000000000000000000000000000000000000000007";
const char kB[] = "5FBFF498AA938CE739B8E022FBAFEF40563F6E6A3472FC2A514C0CE9DAE23B7E";
// q bounds both signature halves, and the range cases below probe it at q - 1, q and q + 1.
const char kQ[] = "8000000000000000000000000000000150FE8A1892976154C59CFC193ACCF5B3";
const char kPx[] = "0000000000000000000000000000000000000000000000000000000000000002";
const char kPy[] = "08E2A8A0E65147D4BD6316030E16D19C85C97F0A9CA267122B96ABBCEA7E8FC8";
const char kKeyX[] = "7F2B49E270DB6D90D8595BEC458B50C58585BA1D4E9B788F6689DBD8E56FD80B";
const char kKeyY[] = "26F1B489D6701DD185C8413A977B3CBBAF64D1C593D26627DFFB101A87FF77DA";
const char kDigest[] = "2DFBC1B372D89A1188C09C52E0EEC61FCE52032AB1022E8E67ECE6672B043EE5";
const char kR[] = "41AA28D2F1AB148280CD9ED56FEDA41974053554A42767B83AD043FD39DC0493";
const char kS[] = "01456C64BA4642A1653C235A98A60249BCD6D3F746B631DF928014F6C5BF9C40";

Bytes concat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Works through libgcrypt integers and returns the result padded to 32 big-endian bytes, so the
// result must fit in 256 bits. For example, addSmall(q, 1) gives q + 1, whose last byte is 0xB4.
Bytes addSmall(const Bytes& be, int delta)
{
    Mpi x(be), r;
    if (delta >= 0)
        gcry_mpi_add_ui(r.get(), x.get(), unsigned(delta));
    else
        gcry_mpi_sub_ui(r.get(), x.get(), unsigned(-delta));
    return r.toBe(32);
}

// The key-registry library's form of a public key: the 64 bytes X || Y
// copied into the point's X and Y, Type 0, Z zero.
LPoint keyPoint(const Bytes& xy)
{
    // xy must hold 64 bytes. Zero-filling first is what leaves Type at 0 and Z empty.
    LPoint p;
    std::memset(&p, 0, sizeof p);
    std::memcpy(p.X, xy.data(), 32);
    std::memcpy(p.Y, xy.data() + 32, 32);
    return p;
}

struct Signed
{
    Bytes key;     // X || Y, big-endian
    Bytes digest;  // big-endian alpha
    Bytes sig;     // r || s, big-endian
};

// Each test starts from a seeded random state and a zeroed context that holds the preset
// parameters. Passing nulls for p, q, a, b and the base point, with sizes of 32, selects the
// preset.
class LR34_10_2001Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initGcrypt();
        uint8_t seed[64];
        for (int i = 0; i < 64; ++i)
            seed[i] = uint8_t(0x5A ^ i);
        // Seeding has to come before set_parms, which refuses an unseeded state with
        // CRYPC_BAD_ARGUMENT.
        ASSERT_EQ(CRYPC_OK, CrypC_ForceRandom_(&rs_, seed, 1));
        // Zeroed memory counts as a fresh context. Memory marked as another kind of context is
        // refused with CRYPC_WRONG_CONTEXT.
        std::memset(&ctx_, 0, sizeof ctx_);
        ASSERT_EQ(CRYPC_OK,
                  CrypC_LR34_10_2001_set_parms(&ctx_, &rs_, nullptr, 32, nullptr, 32, nullptr, nullptr, nullptr));
    }

    // Loads the key, verifies and unloads the key, as the registry library does.
    int verify(const Bytes& key, const Bytes& digest, const Bytes& sig)
    {
        const LPoint k = keyPoint(key);
        EXPECT_EQ(CRYPC_OK, CrypC_LR34_10_2001_set_public_key(&ctx_, &k));
        const int rc = CrypC_LR34_10_2001_verify(&ctx_, digest.data(), sig.data());
        // Clearing the key is needed before the next call, because setting a key while one is
        // loaded returns CRYPC_PUBLIC_KEY_SET.
        EXPECT_EQ(CRYPC_OK, CrypC_LR34_10_2001_clear_public_key(&ctx_));
        return rc;
    }

    // A good signature and its bad twins.
    void checkWithTwins(const Signed& good)
    {
        const Bytes q = hexBytes(kQ);
        // sig is r || s with 32 bytes each.
        const Bytes r(good.sig.begin(), good.sig.begin() + 32), s(good.sig.begin() + 32, good.sig.end());
        const Bytes zero(32, 0);
        auto flip = [](Bytes b, size_t bit)
        {
            // Bit numbers count from the lowest bit of the last byte. On the 64-byte signature,
            // bit 256 lands in byte 31, the lowest bit of r, and bit 356 lands in byte 19 bit 4,
            // which is bit 100 of r. On the key, bit 256 is the lowest bit of X.
            b[b.size() - 1 - bit / 8] ^= uint8_t(1u << (bit % 8));
            return b;
        };
        // Only the good case may return CRYPC_OK. Each other case must give the named status.
        const struct
        {
            const char* name;
            Bytes key, digest, sig;
            int expected;
        } kCases[] = {
            {"good", good.key, good.digest, good.sig, CRYPC_OK},
            // A flipped bit anywhere that matters.
            {"signature r bit 0", good.key, good.digest, flip(good.sig, 256), CRYPC_INVALID_SIGNATURE},
            {"signature r bit 100", good.key, good.digest, flip(good.sig, 356), CRYPC_INVALID_SIGNATURE},
            {"signature s bit 0", good.key, good.digest, flip(good.sig, 0), CRYPC_INVALID_SIGNATURE},
            {"signature s bit 200", good.key, good.digest, flip(good.sig, 200), CRYPC_INVALID_SIGNATURE},
            {"digest bit 0", good.key, flip(good.digest, 0), good.sig, CRYPC_INVALID_SIGNATURE},
            {"digest bit 255", good.key, flip(good.digest, 255), good.sig, CRYPC_INVALID_SIGNATURE},
            {"key X bit 0", flip(good.key, 256), good.digest, good.sig, CRYPC_INVALID_SIGNATURE},
            {"key Y bit 77", flip(good.key, 77), good.digest, good.sig, CRYPC_INVALID_SIGNATURE},
            // r and s exchanged.
            {"r and s exchanged", good.key, good.digest, concat(s, r), CRYPC_INVALID_SIGNATURE},
            // Out of range: 0 < r < q and 0 < s < q.
            {"r = 0", good.key, good.digest, concat(zero, s), CRYPC_R_IS_ZERO},
            {"s = 0", good.key, good.digest, concat(r, zero), CRYPC_S_IS_ZERO},
            {"r = s = 0", good.key, good.digest, concat(zero, zero), CRYPC_R_IS_ZERO},
            {"r = q", good.key, good.digest, concat(q, s), CRYPC_R_NOT_BELOW_Q},
            {"s = q", good.key, good.digest, concat(r, q), CRYPC_S_NOT_BELOW_Q},
            {"r = q + 1", good.key, good.digest, concat(addSmall(q, 1), s), CRYPC_R_NOT_BELOW_Q},
            {"s = q + 1", good.key, good.digest, concat(r, addSmall(q, 1)), CRYPC_S_NOT_BELOW_Q},
            {"r = q - 1 passes the range check", good.key, good.digest, concat(addSmall(q, -1), s),
             CRYPC_INVALID_SIGNATURE},
            {"s = q - 1 passes the range check", good.key, good.digest, concat(r, addSmall(q, -1)),
             CRYPC_INVALID_SIGNATURE},
        };
        // Each case loads the key, verifies and unloads it again, so one failing case leaves the
        // context ready for the next.
        for (const auto& c : kCases)
        {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.expected, verify(c.key, c.digest, c.sig));
        }
    }

    RND_State rs_{};
    LR34_10_2001 ctx_{};
};

// ---- libgcrypt as the signer and the point oracle (tests only) ----

using Sexp = nvs_test::GcrySexp;

// Each instance generates a new libgcrypt key pair on the GOST2001-test curve. It keeps the public
// point as X || Y for the registry form and signs digests with the private key.
class GcryptSigner
{
public:
    GcryptSigner()
    {
        Sexp parms;
        EXPECT_EQ(0u, gcry_sexp_build(nvs_test::out(parms), nullptr, "(genkey (ecc (curve \"GOST2001-test\")))"));
        EXPECT_EQ(0u, gcry_pk_genkey(nvs_test::out(key_), parms.get()));
        pub_.reset(gcry_sexp_find_token(key_.get(), "public-key", 0));
        priv_.reset(gcry_sexp_find_token(key_.get(), "private-key", 0));
        Sexp q;
        q.reset(gcry_sexp_find_token(pub_.get(), "q", 0));
        size_t len = 0;
        const char* data = gcry_sexp_nth_data(q.get(), 1, &len);
        // The q value is an uncompressed point: byte 0x04, then X and Y with 32 bytes each.
        EXPECT_EQ(65u, len);  // 04 || X || Y
        // On a wrong length keyXY_ stays empty, which the 64-byte assertion in the test catches.
        if (len == 65)
            keyXY_.assign(data + 1, data + 65);
    }

    const Bytes& key() const { return keyXY_; }

    // The digest is passed as the integer e under the gost flag. r and s are padded to 32
    // big-endian bytes each, giving the same r || s layout that CrypC_LR34_10_2001_verify reads.
    Bytes sign(const Bytes& digest) const
    {
        Mpi e(digest);
        Sexp data, sig, r, s;
        EXPECT_EQ(0u, gcry_sexp_build(nvs_test::out(data), nullptr, "(data (flags gost) (value %m))", e.get()));
        EXPECT_EQ(0u, gcry_pk_sign(nvs_test::out(sig), data.get(), priv_.get()));
        r.reset(gcry_sexp_find_token(sig.get(), "r", 0));
        s.reset(gcry_sexp_find_token(sig.get(), "s", 0));
        return concat(mpiOf(r.get()).toBe(32), mpiOf(s.get()).toBe(32));
    }

    // Rebuilds the 0x04-prefixed point from X || Y. The result is true only when gcry_pk_verify
    // returns 0.
    static bool verify(const Bytes& keyXY, const Bytes& digest, const Bytes& sig)
    {
        Mpi e(digest), r(Bytes(sig.begin(), sig.begin() + 32)), s(Bytes(sig.begin() + 32, sig.end()));
        const Bytes point = concat(Bytes{0x04}, keyXY);
        Sexp data, sv, pub;
        EXPECT_EQ(0u, gcry_sexp_build(nvs_test::out(data), nullptr, "(data (flags gost) (value %m))", e.get()));
        EXPECT_EQ(0u, gcry_sexp_build(nvs_test::out(sv), nullptr, "(sig-val (gost (r %m) (s %m)))", r.get(), s.get()));
        EXPECT_EQ(0u,
                  gcry_sexp_build(nvs_test::out(pub), nullptr, "(public-key (ecc (curve \"GOST2001-test\") (q %b)))",
                                  int(point.size()), point.data()));
        return gcry_pk_verify(sv.get(), data.get(), pub.get()) == 0;
    }

private:
    // Element 1 of a token such as (r ...) is the value bytes, read as a big-endian integer.
    static Mpi mpiOf(gcry_sexp_t token)
    {
        size_t len = 0;
        const char* d = gcry_sexp_nth_data(token, 1, &len);
        return Mpi(Bytes(d, d + len));
    }

    Sexp key_, pub_, priv_;
    Bytes keyXY_;
};

TEST_F(LR34_10_2001Test, StandardExampleAndItsTwins)
{
    const Signed example{concat(hexBytes(kKeyX), hexBytes(kKeyY)), hexBytes(kDigest),
                         concat(hexBytes(kR), hexBytes(kS))};
    // The oracle agrees with the byte order used here.
    EXPECT_TRUE(GcryptSigner::verify(example.key, example.digest, example.sig));
    // Checking the oracle first separates a byte-order mismatch from a verification failure in the
    // code under test.
    checkWithTwins(example);
}

TEST_F(LR34_10_2001Test, LibgcryptSignaturesAndTheirTwins)
{
    std::mt19937 rng(2001);
    // Three key pairs with four random digests each, and SCOPED_TRACE shows k * 10 + i.
    for (int k = 0; k < 3; ++k)
    {
        const GcryptSigner signer;
        ASSERT_EQ(64u, signer.key().size());
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(k * 10 + i);
            const Bytes digest = randomBytes(rng, 32);
            checkWithTwins(Signed{signer.key(), digest, signer.sign(digest)});
        }
    }
}

// alpha mod q = 0 is replaced by 1, so digests 0, 1, q and q + 1 share a
// signature pairwise as the standard implies.
TEST_F(LR34_10_2001Test, DigestsCongruentModuloQ)
{
    const GcryptSigner signer;
    const Bytes q = hexBytes(kQ), one = addSmall(Bytes(32, 0), 1), zero(32, 0);
    const Bytes sig = signer.sign(one);
    EXPECT_EQ(CRYPC_OK, verify(signer.key(), one, sig));
    EXPECT_EQ(CRYPC_OK, verify(signer.key(), q, sig));
    EXPECT_EQ(CRYPC_OK, verify(signer.key(), zero, sig));
    EXPECT_EQ(CRYPC_OK, verify(signer.key(), addSmall(q, 1), sig));
    // q + 2 reduces to 2 rather than to 1, so the signature made for 1 is rejected.
    EXPECT_EQ(CRYPC_INVALID_SIGNATURE, verify(signer.key(), addSmall(q, 2), sig));

    const Bytes five = addSmall(zero, 5);
    const Bytes sig5 = signer.sign(five);
    // q + 5 reduces to 5 and is accepted with the signature made for 5.
    EXPECT_EQ(CRYPC_OK, verify(signer.key(), addSmall(q, 5), sig5));
}

// The registry library hands the 32 hash bytes over unchanged; they are read
// as the big-endian number alpha.
TEST_F(LR34_10_2001Test, SignatureOverAHashOfThisLibrary)
{
    // The hash uses the same test S-boxes as the standard's example, and it takes rs_ from the
    // fixture.
    COM_State sboxes{};
    std::memcpy(sboxes.Perms, CrypC_R34_11_1994_TestPerms, sizeof sboxes.Perms);
    R34_11_1994 h;
    std::memset(&h, 0, sizeof h);
    const std::string msg = "This is message, length=32 bytes";
    Bytes digest(32);
    ASSERT_EQ(CRYPC_OK, CrypC_R34_11_1994_init(&h, &sboxes, &rs_, nullptr));
    ASSERT_EQ(CRYPC_OK, CrypC_R34_11_1994_update(&h, msg.data(), int64_t(msg.size())));
    ASSERT_EQ(CRYPC_OK, CrypC_R34_11_1994_final(&h, digest.data()));

    const GcryptSigner signer;
    const Bytes sig = signer.sign(digest);
    EXPECT_EQ(CRYPC_OK, verify(signer.key(), digest, sig));
    // Reversing the bytes gives a different big-endian number, so the signature must fail.
    EXPECT_EQ(CRYPC_INVALID_SIGNATURE, verify(signer.key(), Bytes(digest.rbegin(), digest.rend()), sig));
}

TEST_F(LR34_10_2001Test, ExplicitParametersBuildThePreset)
{
    const Bytes p = hexBytes(kP), q = hexBytes(kQ), a = hexBytes(kA), b = hexBytes(kB);
    const LPoint base = keyPoint(concat(hexBytes(kPx), hexBytes(kPy)));
    LR34_10_2001 explicitCtx;
    // Filling with 0x5C checks that set_parms overwrites every byte, because the comparison below
    // covers the whole struct.
    std::memset(&explicitCtx, 0x5C, sizeof explicitCtx);  // unmarked memory
    ASSERT_EQ(CRYPC_OK,
              CrypC_LR34_10_2001_set_parms(&explicitCtx, &rs_, p.data(), 32, q.data(), 32, a.data(), b.data(), &base));
    EXPECT_EQ(&rs_, explicitCtx.RS);
    LR34_10_2001 normalised = explicitCtx;
    // RS is the only field expected to differ: explicitCtx points at rs_ while the preset copy
    // holds its own pointer.
    normalised.RS = _LC3410_Default0256.RS;
    EXPECT_EQ(0, std::memcmp(&normalised, &_LC3410_Default0256, sizeof normalised));
    // The preset copy refers to the library's own random state, seeded.
    ASSERT_NE(nullptr, ctx_.RS);
    EXPECT_EQ(1, ctx_.RS->Pass_);

    const LPoint key = keyPoint(concat(hexBytes(kKeyX), hexBytes(kKeyY)));
    const Bytes sig = concat(hexBytes(kR), hexBytes(kS));
    ASSERT_EQ(CRYPC_OK, CrypC_LR34_10_2001_set_public_key(&explicitCtx, &key));
    EXPECT_EQ(CRYPC_OK, CrypC_LR34_10_2001_verify(&explicitCtx, hexBytes(kDigest).data(), sig.data()));
    // The context has parameters but no key loaded here, so CrypC_LR34_10_2001_clear is used
    // instead of clear_public_key.
    EXPECT_EQ(CRYPC_OK, CrypC_LR34_10_2001_clear(&explicitCtx));
}

TEST_F(LR34_10_2001Test, StatusCodes)
{
    const Bytes digest = hexBytes(kDigest), sig = concat(hexBytes(kR), hexBytes(kS));
    const LPoint key = keyPoint(concat(hexBytes(kKeyX), hexBytes(kKeyY)));

    // Lifecycle.
    EXPECT_EQ(CRYPC_NO_PUBLIC_KEY, CrypC_LR34_10_2001_verify(&ctx_, digest.data(), sig.data()));
    EXPECT_EQ(CRYPC_OK, CrypC_LR34_10_2001_set_public_key(&ctx_, &key));
    // A second key without a clear gives CRYPC_PUBLIC_KEY_SET, and new parameters on an
    // initialised context give CRYPC_ALREADY_INITIALIZED.
    EXPECT_EQ(CRYPC_PUBLIC_KEY_SET, CrypC_LR34_10_2001_set_public_key(&ctx_, &key));
    EXPECT_EQ(CRYPC_ALREADY_INITIALIZED,
              CrypC_LR34_10_2001_set_parms(&ctx_, &rs_, nullptr, 32, nullptr, 32, nullptr, nullptr, nullptr));
    // The snapshot taken after loading the key lets the comparison confirm that verify writes
    // nothing into the context.
    const LR34_10_2001 before = ctx_;
    EXPECT_EQ(CRYPC_OK, CrypC_LR34_10_2001_verify(&ctx_, digest.data(), sig.data()));
    EXPECT_EQ(0, std::memcmp(&before, &ctx_, sizeof ctx_));  // verification changes nothing
    EXPECT_EQ(CRYPC_OK, CrypC_LR34_10_2001_clear_public_key(&ctx_));
    EXPECT_EQ(CRYPC_NO_PUBLIC_KEY, CrypC_LR34_10_2001_verify(&ctx_, digest.data(), sig.data()));

    // Null arguments.
    EXPECT_EQ(CRYPC_BAD_ARGUMENT, CrypC_LR34_10_2001_verify(nullptr, digest.data(), sig.data()));
    EXPECT_EQ(CRYPC_BAD_ARGUMENT, CrypC_LR34_10_2001_verify(&ctx_, nullptr, sig.data()));
    EXPECT_EQ(CRYPC_BAD_ARGUMENT, CrypC_LR34_10_2001_verify(&ctx_, digest.data(), nullptr));
    EXPECT_EQ(CRYPC_BAD_ARGUMENT, CrypC_LR34_10_2001_set_public_key(&ctx_, nullptr));
    EXPECT_EQ(CRYPC_BAD_ARGUMENT, CrypC_LR34_10_2001_set_public_key(nullptr, &key));
    EXPECT_EQ(CRYPC_BAD_ARGUMENT, CrypC_LR34_10_2001_clear_public_key(nullptr));
    EXPECT_EQ(CRYPC_BAD_ARGUMENT, CrypC_LR34_10_2001_clear(nullptr));

    // set_parms refusals on a fresh context.
    LR34_10_2001 fresh;
    std::memset(&fresh, 0, sizeof fresh);
    EXPECT_EQ(CRYPC_BAD_ARGUMENT,
              CrypC_LR34_10_2001_set_parms(nullptr, &rs_, nullptr, 32, nullptr, 32, nullptr, nullptr, nullptr));
    EXPECT_EQ(CRYPC_BAD_ARGUMENT,
              CrypC_LR34_10_2001_set_parms(&fresh, nullptr, nullptr, 32, nullptr, 32, nullptr, nullptr, nullptr));
    // A q size of 48 is refused with CRYPC_UNSUPPORTED_SIZE even when q itself is null.
    EXPECT_EQ(CRYPC_UNSUPPORTED_SIZE,
              CrypC_LR34_10_2001_set_parms(&fresh, &rs_, nullptr, 32, nullptr, 48, nullptr, nullptr, nullptr));
    // An all-zero random state counts as unseeded and is refused.
    RND_State unseeded{};
    EXPECT_EQ(CRYPC_BAD_ARGUMENT,
              CrypC_LR34_10_2001_set_parms(&fresh, &unseeded, nullptr, 32, nullptr, 32, nullptr, nullptr, nullptr));
    const Bytes p = hexBytes(kP), q = hexBytes(kQ), a = hexBytes(kA), b = hexBytes(kB);
    const LPoint base = keyPoint(concat(hexBytes(kPx), hexBytes(kPy)));
    EXPECT_EQ(CRYPC_UNSUPPORTED_SIZE,
              CrypC_LR34_10_2001_set_parms(&fresh, &rs_, p.data(), 48, q.data(), 32, a.data(), b.data(), &base));
    // p ends in 0x31, so XOR with 1 makes it 0x30, an even modulus, which is refused with
    // CRYPC_UNSUPPORTED_SIZE.
    Bytes evenP = p;
    evenP[31] ^= 1;
    EXPECT_EQ(CRYPC_UNSUPPORTED_SIZE,
              CrypC_LR34_10_2001_set_parms(&fresh, &rs_, evenP.data(), 32, q.data(), 32, a.data(), b.data(), &base));
    LR34_10_2001 zeroed;
    std::memset(&zeroed, 0, sizeof zeroed);
    EXPECT_EQ(0, std::memcmp(&zeroed, &fresh, sizeof fresh));  // refusals changed nothing
    EXPECT_EQ(CRYPC_NOT_INITIALIZED, CrypC_LR34_10_2001_set_public_key(&fresh, &key));
    EXPECT_EQ(CRYPC_NOT_INITIALIZED, CrypC_LR34_10_2001_clear_public_key(&fresh));
    EXPECT_EQ(CRYPC_NOT_INITIALIZED, CrypC_LR34_10_2001_verify(&fresh, digest.data(), sig.data()));
    // Clearing a context that never got parameters succeeds, but it still reports
    // CRYPC_NOT_INITIALIZED afterwards.
    ASSERT_EQ(CRYPC_OK, CrypC_LR34_10_2001_clear(&fresh));
    EXPECT_EQ(CRYPC_NOT_INITIALIZED, CrypC_LR34_10_2001_verify(&fresh, digest.data(), sig.data()));

    // A hash context is another kind of context.
    R34_11_1994 hashCtx;
    std::memset(&hashCtx, 0, sizeof hashCtx);
    ASSERT_EQ(CRYPC_OK, CrypC_R34_11_1994_clear(&hashCtx));
    // A cleared hash context carries the hash Mark, so each verify-side call rejects it with
    // CRYPC_WRONG_CONTEXT.
    auto* asVerify = reinterpret_cast<LR34_10_2001*>(&hashCtx);
    EXPECT_EQ(CRYPC_WRONG_CONTEXT, CrypC_LR34_10_2001_clear(asVerify));
    EXPECT_EQ(CRYPC_WRONG_CONTEXT, CrypC_LR34_10_2001_verify(asVerify, digest.data(), sig.data()));
    EXPECT_EQ(CRYPC_WRONG_CONTEXT, CrypC_LR34_10_2001_clear_public_key(asVerify));
    LR34_10_2001 marked;
    std::memset(&marked, 0, sizeof marked);
    // A hash Mark on an otherwise zero context is enough for set_parms and set_public_key to
    // refuse it.
    marked.Mark = CRYPC_MARK_R34_11_1994;
    EXPECT_EQ(CRYPC_WRONG_CONTEXT,
              CrypC_LR34_10_2001_set_parms(&marked, &rs_, nullptr, 32, nullptr, 32, nullptr, nullptr, nullptr));
    EXPECT_EQ(CRYPC_WRONG_CONTEXT, CrypC_LR34_10_2001_set_public_key(&marked, &key));

    // clear ends the life of a context with parameters.
    ASSERT_EQ(CRYPC_OK, CrypC_LR34_10_2001_clear(&ctx_));
    // After clear the context keeps its Mark but IsReady is 0.
    EXPECT_EQ(CRYPC_MARK_LR34_10_2001, ctx_.Mark);
    EXPECT_EQ(0u, ctx_.IsReady);
}

// ---- curve arithmetic against libgcrypt's points ----

class CurveArithmeticTest : public LR34_10_2001Test
{
protected:
    void SetUp() override
    {
        LR34_10_2001Test::SetUp();
        // The libgcrypt context is created for the same named curve, so its base point g serves as
        // the reference for the scalar products.
        ASSERT_EQ(0u, gcry_mpi_ec_new(&ec_, nullptr, "GOST2001-test"));
    }
    // Releases the libgcrypt context made in SetUp, so the ctx_.RS-based fixture and libgcrypt are
    // both cleaned up per test.
    void TearDown() override { gcry_ctx_release(ec_); }

    // k * P through libgcrypt, as big-endian X || Y.
    Bytes gcryptMul(const Bytes& k)
    {
        Mpi scalar(k), x, y;
        const nvs_test::GcryPoint g(gcry_mpi_ec_get_point("g", ec_, 1));
        const nvs_test::GcryPoint r(gcry_mpi_point_new(0));
        // Computes k * g in libgcrypt, and the affine X and Y are then padded to 32 big-endian
        // bytes each.
        gcry_mpi_ec_mul(r.get(), scalar.get(), g.get(), ec_);
        EXPECT_EQ(0, gcry_mpi_ec_get_affine(x.get(), y.get(), r.get(), ec_));
        return concat(x.toBe(32), y.toBe(32));
    }

    // pt is taken by value, so the conversion leaves the caller's point intact. A point in
    // Montgomery form, marked in Type, is converted back to plain integers before X and Y are read
    // as 8 words each.
    Bytes affine(LPoint pt)
    {
        EXPECT_EQ(CRYPC_OK, CrypC_LProjToAffi(&pt, &ctx_));
        if (pt.Type & CRYPC_POINT_MONTGOMERY)
        {
            EXPECT_EQ(CRYPC_OK, CrypC_LMontToInt(&pt, &ctx_));
        }
        return concat(beFromWords(pt.X, 8), beFromWords(pt.Y, 8));
    }

    // A point counts as at infinity when every Z word is 0.
    static bool atInfinity(const LPoint& pt)
    {
        for (CELL z : pt.Z)
            if (z != 0)
                return false;
        return true;
    }

    gcry_ctx_t ec_ = nullptr;
};

TEST_F(CurveArithmeticTest, ScalarMultiplesMatchLibgcrypt)
{
    std::mt19937 rng(34);
    const Bytes q = hexBytes(kQ);
    // The fixed scalars 1, 2, 3 and q - 1 cover the smallest multiples and the one just before
    // infinity.
    std::vector<Bytes> scalars = {addSmall(Bytes(32, 0), 1), addSmall(Bytes(32, 0), 2), addSmall(Bytes(32, 0), 3),
                                  addSmall(q, -1)};
    for (int i = 0; i < 6; ++i)
    {
        Bytes k = randomBytes(rng, 32);
        // q begins with byte 0x80, so any value whose top byte is at most 0x7F is below q.
        k[0] &= 0x7F;  // below q
        scalars.push_back(k);
    }
    for (const Bytes& k : scalars)
    {
        SCOPED_TRACE(hexText(k));
        LPoint out;
        // The base point is taken from the context's preset A000P_, and the scalar is converted to
        // words for CrypC_LCuPower.
        ASSERT_EQ(CRYPC_OK, CrypC_LCuPower(&ctx_.A000P_, wordsFromBe(k).data(), &out, &ctx_));
        EXPECT_EQ(hexText(gcryptMul(k)), hexText(affine(out)));
    }
    // The standard's key is d * P.
    LPoint key;
    // The 32-byte scalar is the standard's private key d, and its product with the base point must
    // reproduce the example public key X and Y.
    ASSERT_EQ(
        CRYPC_OK,
        CrypC_LCuPower(&ctx_.A000P_,
                       wordsFromBe(hexBytes("7A929ADE789BB9BE10ED359DD39A72C11B60961F49397EEE1D19CE9891EC3B28")).data(),
                       &key, &ctx_));
    EXPECT_EQ(hexText(concat(hexBytes(kKeyX), hexBytes(kKeyY))), hexText(affine(key)));
}

TEST_F(CurveArithmeticTest, InfinityDoublingAndAddition)
{
    const Bytes q = hexBytes(kQ);
    // q P is the point at infinity; (q - 1) P + P too.
    LPoint inf, minus;
    ASSERT_EQ(CRYPC_OK, CrypC_LCuPower(&ctx_.A000P_, wordsFromBe(q).data(), &inf, &ctx_));
    EXPECT_TRUE(atInfinity(inf));
    ASSERT_EQ(CRYPC_OK, CrypC_LCuPower(&ctx_.A000P_, wordsFromBe(addSmall(q, -1)).data(), &minus, &ctx_));
    LPoint sum = minus;
    // (q - 1) P + P equals q P, so the sum must also land at infinity.
    ASSERT_EQ(CRYPC_OK, CrypC_LCuAdd(&sum, &ctx_.A000P_, &ctx_));
    EXPECT_TRUE(atInfinity(sum));
    // A zero scalar gives (1 : 1 : 0) in ordinary form.
    LPoint zero;
    // A zero scalar must give infinity too, with X and Y set as in the comment above.
    ASSERT_EQ(CRYPC_OK, CrypC_LCuPower(&ctx_.A000P_, wordsFromBe(Bytes(32, 0)).data(), &zero, &ctx_));
    EXPECT_TRUE(atInfinity(zero));
    EXPECT_EQ(1u, zero.X[7]);
    EXPECT_EQ(1u, zero.Y[7]);
    EXPECT_EQ(CRYPC_POINT_JACOBIAN, zero.Type);
    // Infinity is the neutral element on either side.
    LPoint a = inf;
    ASSERT_EQ(CRYPC_OK, CrypC_LCuAdd(&a, &ctx_.A000P_, &ctx_));
    EXPECT_EQ(hexText(concat(hexBytes(kPx), hexBytes(kPy))), hexText(affine(a)));
    a = ctx_.A000P_;
    ASSERT_EQ(CRYPC_OK, CrypC_LCuAdd(&a, &inf, &ctx_));
    EXPECT_EQ(hexText(concat(hexBytes(kPx), hexBytes(kPy))), hexText(affine(a)));
    // Adding a point to itself doubles it; a point with a non-trivial Z too.
    LPoint twice = ctx_.A000P_, dub = ctx_.A000P_;
    ASSERT_EQ(CRYPC_OK, CrypC_LCuAdd(&twice, &ctx_.A000P_, &ctx_));
    ASSERT_EQ(CRYPC_OK, CrypC_LCuDub(&dub, &ctx_));
    EXPECT_EQ(hexText(gcryptMul(addSmall(Bytes(32, 0), 2))), hexText(affine(twice)));
    EXPECT_EQ(hexText(affine(dub)), hexText(affine(twice)));
    LPoint three = dub;
    // dub is added to itself, so the result is compared with 4 times the base point.
    ASSERT_EQ(CRYPC_OK, CrypC_LCuAdd(&three, &dub, &ctx_));  // Z != 1 on both sides
    EXPECT_EQ(hexText(gcryptMul(addSmall(Bytes(32, 0), 4))), hexText(affine(three)));
}

TEST_F(CurveArithmeticTest, ReductionsModuloQ)
{
    const Bytes q = hexBytes(kQ), p = hexBytes(kP);
    const struct
    {
        const char* name;
        Bytes in, out;
    } kCases[] = {
        {"below q unchanged", addSmall(q, -1), addSmall(q, -1)},
        {"q is zero", q, Bytes(32, 0)},
        {"q + 5", addSmall(q, 5), addSmall(Bytes(32, 0), 5)},
        {"p - 1", addSmall(p, -1),
         [&]
         {
             Mpi a(addSmall(p, -1)), m(q), r;
             gcry_mpi_mod(r.get(), a.get(), m.get());
             return r.toBe(32);
         }()},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CELL> x = wordsFromBe(c.in), y = x;
        // Both reductions run on copies of the same words and must give the same result.
        ASSERT_EQ(CRYPC_OK, CrypC_LCuModuloQQ(x.data(), &ctx_));
        ASSERT_EQ(CRYPC_OK, CrypC_LCuModuloPQ(y.data(), &ctx_));
        EXPECT_EQ(hexText(c.out), hexText(beFromWords(x.data(), 8)));
        EXPECT_EQ(hexText(c.out), hexText(beFromWords(y.data(), 8)));
    }
}

TEST_F(CurveArithmeticTest, EquationOnWordArrays)
{
    // The 96 bytes digest || r || s become the 24 words that CrypC_LCuCheck reads, and a key has
    // to be loaded first.
    std::vector<CELL> field = wordsFromBe(concat(hexBytes(kDigest), concat(hexBytes(kR), hexBytes(kS))));
    const LPoint key = keyPoint(concat(hexBytes(kKeyX), hexBytes(kKeyY)));
    ASSERT_EQ(CRYPC_OK, CrypC_LR34_10_2001_set_public_key(&ctx_, &key));
    EXPECT_EQ(CRYPC_OK, CrypC_LCuCheck(&ctx_, field.data()));
    // Changing one bit of the 24-word input must turn the result into CRYPC_INVALID_SIGNATURE.
    field[23] ^= 1;
    EXPECT_EQ(CRYPC_INVALID_SIGNATURE, CrypC_LCuCheck(&ctx_, field.data()));
}

}  // namespace
}  // namespace cryptoc_test
