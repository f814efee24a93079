// GOST 28147-89 block operations, checked against libgcrypt's GOST 28147-89
// (its default S-boxes are the GOST R 34.11-94 test parameter set) and a
// nibble-by-nibble textbook round written here.
#include <gtest/gtest.h>

#include "cryptoc_test_util.h"

namespace cryptoc_test
{
namespace
{

class Gost28147Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initGcrypt();
        // The S-boxes must be in Perms before CrypC__InitGost runs, because it builds the K_
        // tables from them; every cipher call in these tests then takes table_.K_.
        std::memcpy(table_.Perms, CrypC_R34_11_1994_TestPerms, sizeof table_.Perms);
        CrypC__InitGost(table_.Perms, table_.K_);
    }

    static std::vector<uint32_t> keyWords(const Bytes& key)
    {
        std::vector<uint32_t> k(8);
        // Exactly 32 bytes are copied into 8 words, so the key must be at least 32 bytes long.
        std::memcpy(k.data(), key.data(), 32);  // little-endian words
        return k;
    }

    // Failed libgcrypt calls are recorded as non-fatal expectations, so an 8-byte output is
    // returned even then; block must hold at least 8 bytes.
    static Bytes gcryptEcb(const Bytes& key, const Bytes& block, bool encrypt)
    {
        gcry_cipher_hd_t h = nullptr;
        EXPECT_EQ(0u, gcry_cipher_open(&h, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_ECB, 0));
        EXPECT_EQ(0u, gcry_cipher_setkey(h, key.data(), key.size()));
        Bytes out(8);
        if (encrypt)
            EXPECT_EQ(0u, gcry_cipher_encrypt(h, out.data(), 8, block.data(), 8));
        else
            EXPECT_EQ(0u, gcry_cipher_decrypt(h, out.data(), 8, block.data(), 8));
        gcry_cipher_close(h);
        return out;
    }

    // Textbook round: add key, substitute each nibble (S-box 1 on the lowest),
    // rotate left by 11.
    uint32_t textbookG(uint32_t x) const
    {
        // The key word is added by the caller. Nibble n = 0 (bits 0..3) goes through Perms[7] and
        // nibble 7 through Perms[0], so Perms is stored with S-box 1 last. The return line is a
        // rotate left by 11, because 11 + 21 = 32.
        uint32_t y = 0;
        for (int n = 0; n < 8; ++n)
            y |= uint32_t(table_.Perms[7 - n][(x >> (4 * n)) & 15]) << (4 * n);
        return (y << 11) | (y >> 21);
    }

    COM_State table_{};
};

TEST_F(Gost28147Test, EncryptionAndDecryptionMatchLibgcrypt)
{
    std::mt19937 rng(28147);
    for (int i = 0; i < 64; ++i)
    {
        SCOPED_TRACE(i);
        const Bytes key = randomBytes(rng, 32);
        const Bytes block = randomBytes(rng, 8);
        const auto k = keyWords(key);
        Bytes enc(8), dec(8);
        // Three checks: encryption agrees with libgcrypt, decrypting the result gives the block
        // back, and decrypting the raw block agrees with libgcrypt's decryption.
        CrypC__GOSTE_(table_.K_, k.data(), block.data(), enc.data());
        EXPECT_EQ(hexText(gcryptEcb(key, block, true)), hexText(enc));
        CrypC__GOSTD_(table_.K_, k.data(), enc.data(), dec.data());
        EXPECT_EQ(hexText(block), hexText(dec));
        CrypC__GOSTD_(table_.K_, k.data(), block.data(), dec.data());
        EXPECT_EQ(hexText(gcryptEcb(key, block, false)), hexText(dec));
    }
}

TEST_F(Gost28147Test, SplitKeyActsAsThePlainKey)
{
    std::mt19937 rng(2);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        const auto k = keyWords(randomBytes(rng, 32));
        // Split form: 16 words where split[w] ^ split[w + 8] == k[w]. The calls without the
        // trailing underscore take this form, and the ones with it take the plain 8 words.
        std::vector<uint32_t> split(16);
        for (int w = 0; w < 8; ++w)
        {
            split[w + 8] = static_cast<uint32_t>(rng());
            split[w] = k[w] ^ split[w + 8];
        }
        const Bytes block = randomBytes(rng, 8);
        Bytes plain(8), shared(8);
        CrypC__GOSTE_(table_.K_, k.data(), block.data(), plain.data());
        CrypC__GOSTE(table_.K_, split.data(), block.data(), shared.data());
        EXPECT_EQ(hexText(plain), hexText(shared));
        CrypC__GOSTD(table_.K_, split.data(), shared.data(), shared.data());  // in place
        EXPECT_EQ(hexText(block), hexText(shared));

        Bytes macPlain = randomBytes(rng, 8), macSplit = macPlain;
        // The MAC step updates its 8-byte state in place from the block, so the two states start
        // equal and must end equal.
        CrypC__GOSTA_(table_.K_, k.data(), macPlain.data(), block.data());
        CrypC__GOSTA(table_.K_, split.data(), macSplit.data(), block.data());
        EXPECT_EQ(hexText(macPlain), hexText(macSplit));
    }
}

TEST_F(Gost28147Test, AuthenticationStepIsSixteenRoundsWithoutFinalExchange)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        const auto k = keyWords(randomBytes(rng, 32));
        const Bytes p = randomBytes(rng, 8);
        Bytes state = randomBytes(rng, 8);
        // Reference step: state XOR p, read as two little-endian halves, then 16 rounds.
        uint32_t n1, n2;
        {
            Bytes x(8);
            for (int b = 0; b < 8; ++b)
                x[b] = state[b] ^ p[b];
            std::memcpy(&n1, x.data(), 4);
            std::memcpy(&n2, x.data() + 4, 4);
        }
        for (int r = 0; r < 16; ++r)
        {
            // k[r % 8] gives the key words in order 0..7 twice.
            const uint32_t t = n2 ^ textbookG(n1 + k[r % 8]);
            n2 = n1;
            n1 = t;
        }
        CrypC__GOSTA_(table_.K_, k.data(), state.data(), p.data());
        Bytes expected(8);
        // n1 is written first with no final swap, which is the missing exchange the test name
        // refers to.
        std::memcpy(expected.data(), &n1, 4);
        std::memcpy(expected.data() + 4, &n2, 4);
        EXPECT_EQ(hexText(expected), hexText(state));
    }
}

TEST_F(Gost28147Test, ClearKeepsTheSBoxes)
{
    // Clearing zeroes every K_ word but leaves Perms as copied in SetUp, and a null pointer is
    // accepted.
    CrypC__ClearGost(&table_);
    for (uint32_t w : table_.K_)
        ASSERT_EQ(0u, w);
    EXPECT_EQ(0, std::memcmp(table_.Perms, CrypC_R34_11_1994_TestPerms, sizeof table_.Perms));
    CrypC__ClearGost(nullptr);  // ignored
}

TEST(CryptocByteOrder, Helpers)
{
    // The expected values show a full byte reversal, for example 0x01020304 becomes 0x04030201.
    // SwapQ only exchanges the two 32-bit halves.
    EXPECT_EQ(0x04030201u, HTonL(0x01020304u));
    EXPECT_EQ(0x0201u, HTonS(0x0102u));
    EXPECT_EQ(0x0807060504030201ull, HTonQ(0x0102030405060708ull));
    EXPECT_EQ(0x0506070801020304ull, SwapQ(0x0102030405060708ull));
    CELL words[2] = {0x01020304u, 0x05060708u};
    // Applying the two conversions one after the other is expected to leave both words unchanged.
    _HTONL(words, 2);
    HTON(words, 2);
    EXPECT_EQ(0x01020304u, words[0]);
    EXPECT_EQ(0x05060708u, words[1]);
}

TEST(CryptocVersion, VersionAndRandomState)
{
    const char* version = nullptr;
    EXPECT_EQ(0, CrypC_GetVersionString(&version));
    EXPECT_STREQ("<cryptoc:ver:2.0.1>", version);
    EXPECT_EQ(15, CrypC_GetVersionString(nullptr));

    RND_State state;
    // Filling with 0xAA makes any field that CrypC_ForceRandom_ does not set show up as a
    // mismatch.
    std::memset(&state, 0xAA, sizeof state);
    uint8_t seed[64];
    for (int i = 0; i < 64; ++i)
        seed[i] = uint8_t(i);
    EXPECT_EQ(0, CrypC_ForceRandom_(&state, seed, 0));
    EXPECT_EQ(1, state.Pass_);
    EXPECT_EQ(0u, state.OLZ_);
    EXPECT_EQ(0u, state.F_);
    // X0_ is seed bytes 0..3 read little-endian (00 01 02 03 gives 0x03020100), and y3_ is bytes
    // 60..63 (0x3C..0x3F gives 0x3F3E3D3C).
    EXPECT_EQ(0x03020100u, state.X0_);
    EXPECT_EQ(0x3F3E3D3Cu, state.y3_);
    // With a null seed and a last argument of 1, Pass_ drops to 0. A null state is refused with
    // 15.
    EXPECT_EQ(0, CrypC_ForceRandom_(&state, nullptr, 1));
    EXPECT_EQ(0, state.Pass_);
    EXPECT_EQ(15, CrypC_ForceRandom_(nullptr, seed, 1));
}

}  // namespace
}  // namespace cryptoc_test
