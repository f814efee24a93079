// Helpers shared by the key-registry library tests.
#ifndef NVS_TESTS_LUMO_TEST_UTIL_H
#define NVS_TESTS_LUMO_TEST_UTIL_H

#include "cryptoc.h"
#include "lumo_internal.h"

#include "HexBytes.h"
#include "Holders.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lumo_test
{

using Bytes = std::vector<std::uint8_t>;

using nvs_test::hexBytes;
using nvs_test::hexText;

inline Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Deterministic filler bytes.
inline Bytes Pattern(std::size_t n, std::uint8_t seed)
{
    Bytes out(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out)
    {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
        // Keep stray header bytes out of filler; tables add them on purpose.
        if (b == 0x0D)
            b = 0x0E;
    }
    return out;
}

// Streebog-256 computed by libgcrypt directly: the independent reference.
inline Bytes Streebog256(const Bytes& data)
{
    Bytes out(32);
    gcry_md_hash_buffer(GCRY_MD_STRIBOG256, out.data(), data.data(), data.size());
    return out;
}

// GOST R 34.11-94 with the test parameter set, computed by libgcrypt: the
// independent reference for non-empty data (the library's empty-message value
// differs, see LumoHash2001.EmptyStreamHashesTheZeroBlock).
inline Bytes Gost94(const Bytes& data)
{
    Bytes out(32);
    gcry_md_hash_buffer(GCRY_MD_GOSTR3411_94, out.data(), data.data(), data.size());
    return out;
}

// GOST R 34.11-94 with the test parameter set and a start vector, straight
// from the primitives.
inline Bytes Gost94WithStart(const Bytes& start, const Bytes& data)
{
    COM_State sboxes;
    std::memset(&sboxes, 0, sizeof sboxes);
    std::memcpy(sboxes.Perms, CrypC_R34_11_1994_TestPerms, sizeof sboxes.Perms);
    RND_State rnd;
    std::memset(&rnd, 0, sizeof rnd);
    R34_11_1994 ctx;
    std::memset(&ctx, 0, sizeof ctx);
    Bytes out(32);
    EXPECT_EQ(CrypC_R34_11_1994_init(&ctx, &sboxes, &rnd, start.data()), 0);
    EXPECT_EQ(CrypC_R34_11_1994_update(&ctx, data.data(), static_cast<std::int64_t>(data.size())), 0);
    EXPECT_EQ(CrypC_R34_11_1994_final(&ctx, out.data()), 0);
    return out;
}

// Initialises the library once for the whole test program.
class LumoEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        gcry_check_version(nullptr);
        ASSERT_EQ(LUMO_Initialize_Library(), LUMO_ERR_OK);
    }
};

using Instance = nvs_test::LumoInstance;
inline Instance MakeInstance(LUMO_GOST kind)
{
    return Instance(LUMO_Instance_Create(kind));
}

using List = nvs_test::LumoList;
inline List MakeList()
{
    HLUMOLIST list = nullptr;
    EXPECT_EQ(LUMO_ParList_Create(&list), LUMO_ERR_OK);
    return List(list);
}

using LumoBuffer = nvs_test::LumoBuffer;
using Tree = nvs_test::DataTree;

inline Bytes Take(void* p, std::uint32_t n)
{
    LumoBuffer owner(static_cast<std::uint8_t*>(p));
    return p != nullptr ? Bytes(owner.get(), owner.get() + n) : Bytes();
}

// A read callback over bytes in memory, delivering at most |chunk| bytes a
// read, recording the commands it receives, and failing where told.
struct StreamSource
{
    Bytes data;
    std::size_t chunk = 1 << 20;
    std::size_t pos = 0;
    std::vector<std::uint32_t> commands;
    bool fail_begin = false;
    int fail_read = -1;  // 1-based read number that returns -1
    int reads = 0;

    static std::int32_t Callback(void* context, void* buffer, std::uint32_t size, std::uint32_t command)
    {
        auto* self = static_cast<StreamSource*>(context);
        self->commands.push_back(command);
        switch (command)
        {
        case LUMO_CB_BEGIN:
            if (self->fail_begin)
                return -1;
            self->pos = 0;
            self->reads = 0;
            return 0;
        case LUMO_CB_READ:
        {
            if (++self->reads == self->fail_read)
                return -1;
            std::size_t n = std::min<std::size_t>({size, self->chunk, self->data.size() - self->pos});
            if (n != 0)
                std::memcpy(buffer, self->data.data() + self->pos, n);
            self->pos += n;
            return static_cast<std::int32_t>(n);
        }
        default:
            return 0;
        }
    }

    bool Ended() const { return !commands.empty() && commands.back() == LUMO_CB_END; }
    int Count(std::uint32_t command) const
    {
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }
};

// Encodes bytes in the library's 6-bit text form.
inline Bytes SixBit(const Bytes& bytes)
{
    Bytes out(LUMO_TextSize(static_cast<std::uint32_t>(bytes.size())));
    EXPECT_EQ(BinToText(bytes.data(), static_cast<std::uint32_t>(bytes.size()), out.data(),
                        static_cast<std::uint32_t>(out.size())),
              out.size());
    return out;
}

// A GOST 2012 text signature around a payload of any content.
inline Bytes Text2012(const Bytes& payload)
{
    Bytes meta = {2, static_cast<std::uint8_t>(payload.size() & 0xFF), static_cast<std::uint8_t>(payload.size() >> 8)};
    return Concat({{0x0D, 0x0A, 0x3A, 0x21}, SixBit(meta), SixBit(payload), Text("%%")});
}

// A GOST 2001 text signature around a raw signature.
inline Bytes Text2001(const Bytes& raw)
{
    Bytes body = Concat({{0x01, 0x40}, raw});
    return Concat({{0x0D, 0x0A, 0x3B, 0x3A}, SixBit(body), Text("%%")});
}

}  // namespace lumo_test

#endif
