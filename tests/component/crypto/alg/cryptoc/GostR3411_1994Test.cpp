// GOST R 34.11-94 with the test parameter set: published examples, the
// deliberate differences stored registries depend on, piecewise feeding and
// status codes; libgcrypt's GOST R 34.11-94 (same parameter set) is the
// oracle for non-empty messages.
#include <gtest/gtest.h>

#include "cryptoc_test_util.h"

namespace cryptoc_test
{
namespace
{

class R34_11_1994Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initGcrypt();
        std::memcpy(sboxes_.Perms, CrypC_R34_11_1994_TestPerms, sizeof sboxes_.Perms);
        std::memset(&ctx_, 0, sizeof ctx_);
    }

    void start(const void* sync = nullptr)
    {
        ASSERT_EQ(0, CrypC_R34_11_1994_clear(&ctx_));
        ASSERT_EQ(0, CrypC_R34_11_1994_init(&ctx_, &sboxes_, &rs_, sync));
    }

    std::string finish()
    {
        uint8_t d[32];
        EXPECT_EQ(0, CrypC_R34_11_1994_final(&ctx_, d));
        return hexText(d, 32);
    }

    std::string hash(const Bytes& msg, const void* sync = nullptr)
    {
        start(sync);
        // An empty vector may have no buffer, and a null buffer is refused.
        const uint8_t none = 0;
        EXPECT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.empty() ? &none : msg.data(), int64_t(msg.size())));
        return finish();
    }

    static std::string gcryptHash(const Bytes& msg)
    {
        uint8_t d[32];
        gcry_md_hash_buffer(GCRY_MD_GOSTR3411_94, d, msg.data(), msg.size());
        return hexText(d, 32);
    }

    COM_State sboxes_{};
    RND_State rs_{};
    R34_11_1994 ctx_{};
};

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

TEST_F(R34_11_1994Test, KnownAnswers)
{
    const struct
    {
        const char* source;
        Bytes message;
        const char* digest;
        bool standardDigest;  // the same as a plain reading of the standard
    } kCases[] = {
        // GOST R 34.11-94, appendix A (test parameter set), both examples.
        {"standard example 1", text("This is message, length=32 bytes"),
         "b1c466d37519b82e8319819ff32595e047a28cb6f83eff1c6916a815a637fffa", true},
        {"standard example 2", text("Suppose the original message has length = 50 bytes"),
         "471aba57a60a770d3a76130635c1fbea4ef14de51f78b4ae57dd893b62f55208", true},
        // Stored registries: the empty message processes one zero block first
        // (a plain reading of the standard gives ce85b99c...).
        {"empty message, zero block", Bytes(), "891d358a84c6033cf17bac82d77bb5d6791695a08ffce3768d39fbcacf8b29bd",
         false},
        // Widely published test-parameter-set digests (cross-checked below).
        {"abc", text("abc"), "f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d", true},
        {"message digest", text("message digest"), "ad4434ecb18f2c99b60cbe59ec3d2469582b65273f48de72db2fde16a4889a4d",
         true},
        {"128 x U", Bytes(128, 'U'), "53a3a3ed25180cef0c1d85a074273e551c25660a87062a52d926a9e8fe5733a4", true},
        {"a million a", Bytes(1000000, 'a'), "5c00ccc2734cdd3332d3d4749576e3c1a7dbaf0e7ea74e9fa602413c90a129fa", true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(c.digest, hash(c.message));
        const size_t len = c.message.size();
        if (len > 0 && len <= 4096)
        {
            // Two pieces, then byte by byte; each start resets the used context.
            start();
            ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, c.message.data(), int64_t(len / 2)));
            ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, c.message.data() + len / 2, int64_t(len - len / 2)));
            EXPECT_EQ(c.digest, finish());
            start();
            for (size_t i = 0; i < len; ++i)
                ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, &c.message[i], 1));
            EXPECT_EQ(c.digest, finish());
        }
        if (c.standardDigest)
            EXPECT_EQ(c.digest, gcryptHash(c.message));
        else
            EXPECT_NE(c.digest, gcryptHash(c.message));
    }
}

TEST_F(R34_11_1994Test, PiecewiseFeedingEqualsOneCall)
{
    std::mt19937 rng(1994);
    for (size_t len : {1u, 31u, 32u, 33u, 63u, 64u, 65u, 96u, 97u, 1000u, 4099u})
    {
        SCOPED_TRACE(len);
        const Bytes msg = randomBytes(rng, len);
        const std::string whole = hash(msg);
        EXPECT_EQ(gcryptHash(msg), whole);

        // Two pieces, at every split for short messages.
        for (size_t cut = 0; cut <= len; cut += (len > 100 ? 37 : 1))
        {
            SCOPED_TRACE(cut);
            start();
            ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.data(), int64_t(cut)));
            ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.data() + cut, int64_t(len - cut)));
            EXPECT_EQ(whole, finish());
        }

        // Byte by byte.
        start();
        for (size_t i = 0; i < len; ++i)
            ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, &msg[i], 1));
        EXPECT_EQ(whole, finish());

        // Random piece sizes, after a reset of a used context.
        ASSERT_EQ(0, CrypC_R34_11_1994_clear(&ctx_));
        ASSERT_EQ(0, CrypC_R34_11_1994_init(&ctx_, &sboxes_, &rs_, nullptr));
        for (size_t pos = 0; pos < len;)
        {
            const size_t n = std::min<size_t>(len - pos, rng() % 70);
            ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.data() + pos, int64_t(n)));
            pos += n;
        }
        EXPECT_EQ(whole, finish());
    }
}

TEST_F(R34_11_1994Test, EmptyAndNegativeUpdatesChangeNothing)
{
    const Bytes msg = text("abc");
    start();
    ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.data(), 3));
    const R34_11_1994 before = ctx_;
    EXPECT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.data(), 0));
    EXPECT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.data(), -5));
    EXPECT_EQ(0, std::memcmp(&before, &ctx_, sizeof ctx_));
    EXPECT_EQ("f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d", finish());
}

// A start vector is taken with the bytes of each 32-bit group reversed: the
// bytes 1..32 start the computation from H = 4,3,2,1, 8,7,6,5, ..., 32,31,30,29.
TEST_F(R34_11_1994Test, StartVectorGroupsAreReversed)
{
    Bytes sync(32), reversed(32);
    for (int i = 0; i < 32; ++i)
        sync[i] = uint8_t(i + 1);
    for (int i = 0; i < 32; ++i)
        reversed[i] = sync[(i / 4) * 4 + 3 - i % 4];
    const Bytes msg = text("Suppose the original message has length = 50 bytes");

    const std::string viaSync = hash(msg, sync.data());
    start();
    std::memcpy(ctx_.Digest, reversed.data(), 32);
    ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.data(), int64_t(msg.size())));
    EXPECT_EQ(finish(), viaSync);
    EXPECT_NE(hash(msg), viaSync);
}

// final works on copies of H and the control sum, so a copy of a running
// context yields the intermediate digest while the original goes on.
TEST_F(R34_11_1994Test, FinalisedCopyGivesIntermediateDigest)
{
    std::mt19937 rng(7);
    const Bytes msg = randomBytes(rng, 200);
    start();
    ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.data(), 77));
    R34_11_1994 copy = ctx_;
    uint8_t d[32];
    ASSERT_EQ(0, CrypC_R34_11_1994_final(&copy, d));
    EXPECT_EQ(gcryptHash(Bytes(msg.begin(), msg.begin() + 77)), hexText(d, 32));
    EXPECT_EQ(0, std::memcmp(copy.Digest, ctx_.Digest, 32));
    EXPECT_EQ(0, std::memcmp(copy.SumVec, ctx_.SumVec, 32));
    ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.data() + 77, 123));
    EXPECT_EQ(gcryptHash(msg), finish());
}

// The length block carries the bit count modulo 2^32 only: 2^29 more bytes
// make no difference, 2^28 more do.
TEST_F(R34_11_1994Test, LengthIsCountedModulo2To32Bits)
{
    std::mt19937 rng(8);
    const Bytes msg = randomBytes(rng, 64);
    start();
    ASSERT_EQ(0, CrypC_R34_11_1994_update(&ctx_, msg.data(), 64));
    ASSERT_EQ(32u, ctx_.MsgLength);
    R34_11_1994 wrapped = ctx_, shifted = ctx_;
    wrapped.MsgLength += 0x20000000u;
    shifted.MsgLength += 0x10000000u;
    uint8_t a[32], b[32];
    ASSERT_EQ(0, CrypC_R34_11_1994_final(&wrapped, a));
    ASSERT_EQ(0, CrypC_R34_11_1994_final(&shifted, b));
    const std::string plain = finish();
    EXPECT_EQ(plain, hexText(a, 32));
    EXPECT_NE(plain, hexText(b, 32));
}

TEST_F(R34_11_1994Test, StatusCodes)
{
    uint8_t buf[32] = {};
    R34_11_1994 garbage;
    std::memset(&garbage, 0xA5, sizeof garbage);

    // Null arguments.
    EXPECT_EQ(15, CrypC_R34_11_1994_clear(nullptr));
    EXPECT_EQ(15, CrypC_R34_11_1994_init(nullptr, &sboxes_, &rs_, nullptr));
    EXPECT_EQ(15, CrypC_R34_11_1994_init(&garbage, nullptr, &rs_, nullptr));
    EXPECT_EQ(15, CrypC_R34_11_1994_init(&garbage, &sboxes_, nullptr, nullptr));
    EXPECT_EQ(15, CrypC_R34_11_1994_update(nullptr, buf, 1));
    EXPECT_EQ(15, CrypC_R34_11_1994_final(nullptr, buf));

    // Another kind of context of this library.
    R34_11_1994 other{};
    other.Mark = CRYPC_MARK_LR34_10_2001;
    EXPECT_EQ(14, CrypC_R34_11_1994_clear(&other));
    EXPECT_EQ(14, CrypC_R34_11_1994_init(&other, &sboxes_, &rs_, nullptr));
    EXPECT_EQ(14, CrypC_R34_11_1994_update(&other, buf, 1));
    EXPECT_EQ(14, CrypC_R34_11_1994_final(&other, buf));
    EXPECT_EQ(CRYPC_MARK_LR34_10_2001, other.Mark);

    // Cleared but not started; unmarked memory.
    R34_11_1994 cleared;
    std::memset(&cleared, 0xA5, sizeof cleared);
    ASSERT_EQ(0, CrypC_R34_11_1994_clear(&cleared));
    EXPECT_EQ(2, CrypC_R34_11_1994_update(&cleared, buf, 1));
    EXPECT_EQ(2, CrypC_R34_11_1994_final(&cleared, buf));
    EXPECT_EQ(2, CrypC_R34_11_1994_update(&garbage, buf, 1));
    EXPECT_EQ(15, CrypC_R34_11_1994_update(&cleared, nullptr, 1));
    EXPECT_EQ(15, CrypC_R34_11_1994_final(&cleared, nullptr));

    // Unmarked memory is cleared by init, which then works.
    ASSERT_EQ(0, CrypC_R34_11_1994_init(&garbage, &sboxes_, &rs_, nullptr));
    EXPECT_EQ(CRYPC_MARK_R34_11_1994, garbage.Mark);
    const R34_11_1994 started = garbage;
    EXPECT_EQ(1, CrypC_R34_11_1994_init(&garbage, &sboxes_, &rs_, buf));
    EXPECT_EQ(0, std::memcmp(&started, &garbage, sizeof garbage));
    ASSERT_EQ(0, CrypC_R34_11_1994_final(&garbage, buf));
    EXPECT_EQ("891d358a84c6033cf17bac82d77bb5d6791695a08ffce3768d39fbcacf8b29bd", hexText(buf, 32));
}

}  // namespace
}  // namespace cryptoc_test
