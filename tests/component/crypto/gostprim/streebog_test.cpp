// Streebog (GOST R 34.11-2012) through the component: the published examples,
// the context protocol, and agreement with libgcrypt called directly.
#include "gostprim.h"
#include "gostprim_internal.h"
#include "gostprim_test_util.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using namespace gostprim_test;

// GOST R 34.11-2012, appendix A (also RFC 6986, section 10). The standard
// prints messages and digests as numbers, most significant byte first; the
// rows below are the byte strings in the order they are hashed and output,
// that is the standard's hex read backwards.
// M1: the 63 ASCII digits "0123...9012".
const char kM1[] = "012345678901234567890123456789012345678901234567890123456789012";
// M2: 72 bytes of Cyrillic text in code page 1251.
const char kM2Hex[] =
    "d1e520e2e5f2f0e82c20d1f2f0e8e1eee6e820e2edf3f6e82c20e2e5fef2fa20f120eceef0ff20f1f2f0e5ebe0ece8"
    "20ede020f5f0e0e1f0fbff20efebfaeafb20c8e3eef0e5e2fb";

struct Example {
    const char* name;
    bool m2;
    unsigned bits;
    const char* digest;
};
const Example kExamples[] = {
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

Bytes message(const Example& ex)
{
    return ex.m2 ? hexBytes(kM2Hex) : Bytes(kM1, kM1 + std::strlen(kM1));
}

Bytes gcryptDigest(unsigned bits, const Bytes& data)
{
    EXPECT_EQ(GostPrim_EnsureLibrary(), GOST_OK);
    const int algo = bits == 256 ? GCRY_MD_STRIBOG256 : GCRY_MD_STRIBOG512;
    Bytes out(bits / 8);
    gcry_md_hash_buffer(algo, out.data(), data.data(), data.size());
    return out;
}

TEST(GostprimStreebog, PublishedExamplesFedWholeInPiecesBytewiseAndAfterReset)
{
    for (const Example& ex : kExamples) {
        SCOPED_TRACE(ex.name);
        const Bytes m = message(ex);
        const Bytes expected = hexBytes(ex.digest);
        ASSERT_EQ(m.size(), ex.m2 ? 72u : 63u);

        EXPECT_EQ(hexText(streebog(ex.bits, m)), ex.digest);

        Hash pieces(ex.bits);
        pieces.update(Bytes(m.begin(), m.begin() + 5));
        pieces.update(Bytes(m.begin() + 5, m.end()));
        EXPECT_EQ(pieces.finish(), expected);

        Hash bytewise(ex.bits);
        for (std::uint8_t b : m)
            ASSERT_EQ(Gost_R34_11_update(bytewise.handle(), &b, 1), GOST_OK);
        EXPECT_EQ(bytewise.finish(), expected);

        // Reset as the container-signature library does: clear, then init
        // again in the same buffer.
        Hash reset(ex.bits);
        reset.update(Bytes(100, 0xAB));
        ASSERT_EQ(Gost_R34_11_clear(reset.handle()), GOST_OK);
        std::size_t size = reset.buffer().size();
        GOST_R34_11_HANDLE again = nullptr;
        ASSERT_EQ(Gost_R34_11_2012_init(reset.buffer().data(), &size, ex.bits, &again), GOST_OK);
        reset.setHandle(again);
        reset.update(m);
        EXPECT_EQ(reset.finish(), expected);

        EXPECT_EQ(gcryptDigest(ex.bits, m), expected) << "libgcrypt disagrees with the standard";
    }
}

TEST(GostprimStreebog, EmptyMessageAgreesWithLibgcrypt)
{
    for (unsigned bits : {256u, 512u}) {
        SCOPED_TRACE(bits);
        Hash h(bits);
        ASSERT_EQ(Gost_R34_11_update(h.handle(), nullptr, 0), GOST_OK);
        EXPECT_EQ(h.finish(), gcryptDigest(bits, {}));
    }
}

// Lengths around the 64-byte block and far beyond, in random pieces.
TEST(GostprimStreebog, RandomPiecesAgreeWithLibgcrypt)
{
    std::mt19937 rng(20121);
    for (unsigned bits : {256u, 512u}) {
        for (std::size_t len : {1u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 65537u}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << len << " bytes");
            Bytes data(len);
            for (auto& b : data)
                b = static_cast<std::uint8_t>(rng());
            Hash h(bits);
            std::size_t at = 0;
            while (at < len) {
                const std::size_t n = std::min<std::size_t>(len - at, rng() % 200);
                ASSERT_EQ(Gost_R34_11_update(h.handle(), data.data() + at, n), GOST_OK);
                at += n;
            }
            EXPECT_EQ(h.finish(), gcryptDigest(bits, data));
        }
    }
}

TEST(GostprimStreebog, CloneEqualsStraightHashAndBothContinue)
{
    const Bytes m = message(kExamples[0]);
    for (unsigned bits : {256u, 512u}) {
        SCOPED_TRACE(bits);
        Hash h(bits);
        h.update(Bytes(m.begin(), m.begin() + 30));

        std::size_t size = 0;
        EXPECT_EQ(Gost_R34_11_clone(h.handle(), nullptr, &size, nullptr), GOST_ERR_BUFFER_SIZE);
        ASSERT_GT(size, 0u);
        std::size_t small = size - 1;
        Bytes buffer(size);
        GOST_R34_11_HANDLE clone = nullptr;
        EXPECT_EQ(Gost_R34_11_clone(h.handle(), buffer.data(), &small, &clone), GOST_ERR_BUFFER_SIZE);
        EXPECT_EQ(small, size);
        ASSERT_EQ(Gost_R34_11_clone(h.handle(), buffer.data(), &size, &clone), GOST_OK);

        // The clone finishes the message; the source takes other data.
        ASSERT_EQ(Gost_R34_11_update(clone, m.data() + 30, m.size() - 30), GOST_OK);
        Bytes fromClone(bits / 8);
        ASSERT_EQ(Gost_R34_11_final(clone, fromClone.data(), fromClone.size()), GOST_OK);
        EXPECT_EQ(fromClone, streebog(bits, m));
        EXPECT_EQ(Gost_R34_11_clear(clone), GOST_OK);

        h.update(Bytes{'x'});
        Bytes other(m.begin(), m.begin() + 30);
        other.push_back('x');
        EXPECT_EQ(h.finish(), streebog(bits, other));
    }
}

TEST(GostprimStreebog, SizeQueriesAnswerMinusTwoWithTheSize)
{
    for (unsigned bits : {256u, 512u}) {
        SCOPED_TRACE(bits);
        std::size_t size = 0;
        EXPECT_EQ(Gost_R34_11_2012_init(nullptr, &size, bits, nullptr), GOST_ERR_BUFFER_SIZE);
        EXPECT_GT(size, 0u);
        Bytes buffer(size);
        std::size_t tooSmall = size - 1;
        GOST_R34_11_HANDLE h = nullptr;
        EXPECT_EQ(Gost_R34_11_2012_init(buffer.data(), &tooSmall, bits, &h), GOST_ERR_BUFFER_SIZE);
        EXPECT_EQ(tooSmall, size);
        EXPECT_EQ(h, nullptr);
    }
}

TEST(GostprimStreebog, MisuseIsRefusedWithoutHarm)
{
    std::size_t size = 0;
    EXPECT_EQ(Gost_R34_11_2012_init(nullptr, &size, 384, nullptr), GOST_ERR_UNSUPPORTED);
    EXPECT_EQ(Gost_R34_11_2012_init(nullptr, nullptr, 256, nullptr), GOST_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Gost_R34_11_update(nullptr, "a", 1), GOST_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Gost_R34_11_clear(nullptr), GOST_OK);

    Hash h(256);
    EXPECT_EQ(Gost_R34_11_update(h.handle(), nullptr, 5), GOST_ERR_INVALID_ARGUMENT);
    Bytes shortOut(31);
    EXPECT_EQ(Gost_R34_11_final(h.handle(), shortOut.data(), shortOut.size()), GOST_ERR_INVALID_ARGUMENT);
    // The refused final left the context running.
    h.update(Bytes{'a', 'b', 'c'});
    const Bytes digest = h.finish();
    EXPECT_EQ(digest, gcryptDigest(256, Bytes{'a', 'b', 'c'}));
    // After final: no more data; a second final repeats the digest.
    EXPECT_EQ(Gost_R34_11_update(h.handle(), "d", 1), GOST_ERR_STATE);
    EXPECT_EQ(h.finish(), digest);

    // A cleared context is dead: calls refuse it, a second clear is ignored.
    GOST_R34_11_HANDLE dead = h.handle();
    ASSERT_EQ(Gost_R34_11_clear(dead), GOST_OK);
    EXPECT_EQ(Gost_R34_11_clear(dead), GOST_OK);
    EXPECT_EQ(Gost_R34_11_update(dead, "a", 1), GOST_ERR_INVALID_ARGUMENT);
    Bytes out(32);
    EXPECT_EQ(Gost_R34_11_final(dead, out.data(), out.size()), GOST_ERR_INVALID_ARGUMENT);
    h.setHandle(nullptr);
}

// Any alignment of the caller's buffer works: the context is placed inside.
TEST(GostprimStreebog, UnalignedBufferWorks)
{
    std::size_t size = 0;
    ASSERT_EQ(Gost_R34_11_2012_init(nullptr, &size, 256, nullptr), GOST_ERR_BUFFER_SIZE);
    Bytes buffer(size + 1);
    GOST_R34_11_HANDLE h = nullptr;
    ASSERT_EQ(Gost_R34_11_2012_init(buffer.data() + 1, &size, 256, &h), GOST_OK);
    ASSERT_EQ(Gost_R34_11_update(h, kM1, 63), GOST_OK);
    Bytes out(32);
    ASSERT_EQ(Gost_R34_11_final(h, out.data(), out.size()), GOST_OK);
    EXPECT_EQ(hexText(out), kExamples[1].digest);
    Gost_R34_11_clear(h);
}

TEST(GostprimVersion, NamesTheComponent)
{
    const char* version = nullptr;
    ASSERT_EQ(CryptoPro_GetLibraryVersion(&version), GOST_OK);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version).rfind("gostprim ", 0), 0u) << version;
    EXPECT_EQ(CryptoPro_GetLibraryVersion(nullptr), GOST_ERR_INVALID_ARGUMENT);
}

}  // namespace
