// Streebog (GOST R 34.11-2012) through the component: the published examples,
// the context protocol, and agreement with libgcrypt called directly.
#include "GostR3411Examples.h"
#include "gostprim.h"
#include "gostprim_internal.h"
#include "gostprim_test_util.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <random>

namespace
{

using namespace gostprim_test;

using Example = gost_examples::StreebogExample;
using gost_examples::kStreebogExamples;
using gost_examples::kStreebogM1;
using gost_examples::streebogMessage;

// Hashes with libgcrypt directly to give an independent reference. The component first sets the
// library up, before gcry_md_hash_buffer is used.
Bytes gcryptDigest(unsigned bits, const Bytes& data)
{
    EXPECT_EQ(GostPrim_EnsureLibrary(), GOST_OK);
    // Any size other than 256 selects the 512-bit variant.
    const int algo = bits == 256 ? GCRY_MD_STRIBOG256 : GCRY_MD_STRIBOG512;
    Bytes out(bits / 8);
    gcry_md_hash_buffer(algo, out.data(), data.data(), data.size());
    return out;
}

TEST(GostprimStreebog, PublishedExamplesFedWholeInPiecesBytewiseAndAfterReset)
{
    for (const Example& ex : kStreebogExamples)
    {
        SCOPED_TRACE(ex.name);
        const Bytes m = streebogMessage(ex);
        const Bytes expected = hexBytes(ex.digest);
        // ex.m2 selects the 72-byte message and otherwise the 63-byte one, so neither message is a
        // whole 64-byte block.
        ASSERT_EQ(m.size(), ex.m2 ? 72u : 63u);

        EXPECT_EQ(hexText(streebog(ex.bits, m)), ex.digest);

        Hash pieces(ex.bits);
        // A split after 5 bytes leaves the second piece off any block boundary.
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
        // 100 bytes of other data come first, so a reset that kept any state would change the
        // digest.
        reset.update(Bytes(100, 0xAB));
        ASSERT_EQ(Gost_R34_11_clear(reset.handle()), GOST_OK);
        // The second init reuses the same buffer, and its size is passed in through size.
        std::size_t size = reset.buffer().size();
        GOST_R34_11_HANDLE again = nullptr;
        ASSERT_EQ(Gost_R34_11_2012_init(reset.buffer().data(), &size, ex.bits, &again), GOST_OK);
        // The old handle is dead after clear, so the Hash follows the new one.
        reset.setHandle(again);
        reset.update(m);
        EXPECT_EQ(reset.finish(), expected);

        // Checks libgcrypt itself against the published digest, so the later comparisons with it
        // rest on a checked reference.
        EXPECT_EQ(gcryptDigest(ex.bits, m), expected) << "libgcrypt disagrees with the standard";
    }
}

TEST(GostprimStreebog, EmptyMessageAgreesWithLibgcrypt)
{
    for (unsigned bits : {256u, 512u})
    {
        SCOPED_TRACE(bits);
        Hash h(bits);
        // A null pointer with length 0 is accepted, unlike a null pointer with length 5 in the
        // misuse test.
        ASSERT_EQ(Gost_R34_11_update(h.handle(), nullptr, 0), GOST_OK);
        EXPECT_EQ(h.finish(), gcryptDigest(bits, {}));
    }
}

// Lengths around the 64-byte block and far beyond, in random pieces.
TEST(GostprimStreebog, RandomPiecesAgreeWithLibgcrypt)
{
    // A fixed seed lets a failing length and split be reproduced.
    std::mt19937 rng(20121);
    for (unsigned bits : {256u, 512u})
    {
        for (std::size_t len : {1u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 65537u})
        {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << len << " bytes");
            Bytes data(len);
            for (auto& b : data)
                b = static_cast<std::uint8_t>(rng());
            Hash h(bits);
            std::size_t at = 0;
            while (at < len)
            {
                // Pieces run from 0 to 199 bytes, so empty updates are mixed in and the 65537-byte
                // message takes hundreds of calls.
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
    const Bytes m = streebogMessage(kStreebogExamples[0]);
    for (unsigned bits : {256u, 512u})
    {
        SCOPED_TRACE(bits);
        Hash h(bits);
        h.update(Bytes(m.begin(), m.begin() + 30));

        std::size_t size = 0;
        // A null buffer only asks for the size, which is written to size.
        EXPECT_EQ(Gost_R34_11_clone(h.handle(), nullptr, &size, nullptr), GOST_ERR_BUFFER_SIZE);
        ASSERT_GT(size, 0u);
        std::size_t small = size - 1;
        Bytes buffer(size);
        GOST_R34_11_HANDLE clone = nullptr;
        // A buffer one byte short is refused, and small is set to the size needed.
        EXPECT_EQ(Gost_R34_11_clone(h.handle(), buffer.data(), &small, &clone), GOST_ERR_BUFFER_SIZE);
        EXPECT_EQ(small, size);
        ASSERT_EQ(Gost_R34_11_clone(h.handle(), buffer.data(), &size, &clone), GOST_OK);

        // The clone finishes the message; the source takes other data.
        ASSERT_EQ(Gost_R34_11_update(clone, m.data() + 30, m.size() - 30), GOST_OK);
        Bytes fromClone(bits / 8);
        ASSERT_EQ(Gost_R34_11_final(clone, fromClone.data(), fromClone.size()), GOST_OK);
        EXPECT_EQ(fromClone, streebog(bits, m));
        EXPECT_EQ(Gost_R34_11_clear(clone), GOST_OK);

        // The source continues independently of the clone, with the first 30 bytes of m followed
        // by 'x'.
        h.update(Bytes{'x'});
        Bytes other(m.begin(), m.begin() + 30);
        other.push_back('x');
        EXPECT_EQ(h.finish(), streebog(bits, other));
    }
}

TEST(GostprimStreebog, SizeQueriesAnswerMinusTwoWithTheSize)
{
    for (unsigned bits : {256u, 512u})
    {
        SCOPED_TRACE(bits);
        std::size_t size = 0;
        // The size query works as it does for clone: a null buffer gets the size back.
        EXPECT_EQ(Gost_R34_11_2012_init(nullptr, &size, bits, nullptr), GOST_ERR_BUFFER_SIZE);
        EXPECT_GT(size, 0u);
        Bytes buffer(size);
        std::size_t tooSmall = size - 1;
        GOST_R34_11_HANDLE h = nullptr;
        EXPECT_EQ(Gost_R34_11_2012_init(buffer.data(), &tooSmall, bits, &h), GOST_ERR_BUFFER_SIZE);
        EXPECT_EQ(tooSmall, size);
        // The refusal hands back no handle.
        EXPECT_EQ(h, nullptr);
    }
}

TEST(GostprimStreebog, MisuseIsRefusedWithoutHarm)
{
    std::size_t size = 0;
    // 384 is not a supported digest size.
    EXPECT_EQ(Gost_R34_11_2012_init(nullptr, &size, 384, nullptr), GOST_ERR_UNSUPPORTED);
    EXPECT_EQ(Gost_R34_11_2012_init(nullptr, nullptr, 256, nullptr), GOST_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(Gost_R34_11_update(nullptr, "a", 1), GOST_ERR_INVALID_ARGUMENT);
    // Clearing a null handle succeeds.
    EXPECT_EQ(Gost_R34_11_clear(nullptr), GOST_OK);

    Hash h(256);
    EXPECT_EQ(Gost_R34_11_update(h.handle(), nullptr, 5), GOST_ERR_INVALID_ARGUMENT);
    Bytes shortOut(31);
    // 31 bytes is one short of a 256-bit digest.
    EXPECT_EQ(Gost_R34_11_final(h.handle(), shortOut.data(), shortOut.size()), GOST_ERR_INVALID_ARGUMENT);
    // The refused final left the context running.
    h.update(Bytes{'a', 'b', 'c'});
    const Bytes digest = h.finish();
    EXPECT_EQ(digest, gcryptDigest(256, Bytes{'a', 'b', 'c'}));
    // After final: no more data; a second final repeats the digest.
    EXPECT_EQ(Gost_R34_11_update(h.handle(), "d", 1), GOST_ERR_STATE);
    // The second finish on the same handle returns the same digest again.
    EXPECT_EQ(h.finish(), digest);

    // A cleared context is dead: calls refuse it, a second clear is ignored.
    GOST_R34_11_HANDLE dead = h.handle();
    ASSERT_EQ(Gost_R34_11_clear(dead), GOST_OK);
    EXPECT_EQ(Gost_R34_11_clear(dead), GOST_OK);
    EXPECT_EQ(Gost_R34_11_update(dead, "a", 1), GOST_ERR_INVALID_ARGUMENT);
    Bytes out(32);
    EXPECT_EQ(Gost_R34_11_final(dead, out.data(), out.size()), GOST_ERR_INVALID_ARGUMENT);
    // Detaches the cleared handle from h.
    h.setHandle(nullptr);
}

// Any alignment of the caller's buffer works: the context is placed inside.
TEST(GostprimStreebog, UnalignedBufferWorks)
{
    std::size_t size = 0;
    ASSERT_EQ(Gost_R34_11_2012_init(nullptr, &size, 256, nullptr), GOST_ERR_BUFFER_SIZE);
    // One spare byte lets the context start at an odd address.
    Bytes buffer(size + 1);
    GOST_R34_11_HANDLE h = nullptr;
    ASSERT_EQ(Gost_R34_11_2012_init(buffer.data() + 1, &size, 256, &h), GOST_OK);
    ASSERT_EQ(Gost_R34_11_update(h, kStreebogM1, 63), GOST_OK);
    Bytes out(32);
    ASSERT_EQ(Gost_R34_11_final(h, out.data(), out.size()), GOST_OK);
    // The unaligned context must reproduce the second published example's digest.
    EXPECT_EQ(hexText(out), kStreebogExamples[1].digest);
    Gost_R34_11_clear(h);
}

TEST(GostprimVersion, NamesTheComponent)
{
    const char* version = nullptr;
    ASSERT_EQ(CryptoPro_GetLibraryVersion(&version), GOST_OK);
    ASSERT_NE(version, nullptr);
    // The version text begins with "gostprim ".
    EXPECT_EQ(std::string(version).rfind("gostprim ", 0), 0u) << version;
    // A null out pointer is refused.
    EXPECT_EQ(CryptoPro_GetLibraryVersion(nullptr), GOST_ERR_INVALID_ARGUMENT);
}

}  // namespace
