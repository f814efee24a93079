// The one-pass search for the last text signature: the stream form must
// agree with the whole-buffer form, and both with an independent hash of the
// bytes before the signature.
#include "lumo_test_util.h"

namespace lumo_test
{
namespace
{

// An independent reference hash made by libgcrypt's GOST R 34.11-94, used for the 2001 layouts as
// Streebog256 is used for the 2012 ones.
Bytes Gost94(const Bytes& data)
{
    Bytes out(32);
    gcry_md_hash_buffer(GCRY_MD_GOSTR3411_94, out.data(), data.data(), data.size());
    return out;
}

struct Outcome
{
    std::uint32_t result = 0;
    Bytes hash;
    Bytes sign;
    // Offset of the first byte of the signature text; compared only when a signature is found.
    std::uint64_t position = 0;
};

// A chunk of 0 runs the whole-buffer form over a copy of |data|. Any other chunk streams |data|
// through StreamSource into a working buffer of that size.
Outcome Search(HLUMO instance, const Bytes& data, std::size_t chunk)
{
    Outcome o;
    o.hash.resize(32);
    StreamSource source;
    source.data = data;
    source.chunk = chunk;
    Bytes work(chunk == 0 ? data.size() : chunk);
    Bytes copy = data;  // the whole-buffer form reads the caller's buffer
    std::uint8_t* sign = nullptr;
    std::uint32_t size = 0;
    if (chunk == 0)
    {
        o.result = LUMO_HashBufferFindSign(instance, copy.data(), static_cast<std::uint32_t>(copy.size()), nullptr,
                                           nullptr, o.hash.data(), 32, &sign, &size, &o.position);
    }
    else
    {
        o.result =
            LUMO_HashBufferFindSign(instance, work.data(), static_cast<std::uint32_t>(work.size()),
                                    &StreamSource::Callback, &source, o.hash.data(), 32, &sign, &size, &o.position);
        // Every streamed pass must end the stream, whether or not a signature was found.
        EXPECT_TRUE(source.Ended());
    }
    if (o.result == LUMO_ERR_OK)
        o.sign = Take(sign, size);
    // A failed search must hand out no signature buffer.
    EXPECT_TRUE(o.result == LUMO_ERR_OK || sign == nullptr);
    return o;
}

struct Layout
{
    const char* what;
    Bytes data;
    bool found;
    std::size_t position;  // of the last signature
    Bytes sign;
};

std::vector<Layout> Layouts2012()
{
    const Bytes d1 = Pattern(1000, 1), d2 = Pattern(333, 2), tail = Pattern(77, 3);
    // Each 2012 text built here comes out 98 bytes long, as the positions below show: "two" puts
    // s2 at 1000 + 98 + 333.
    const Bytes s1 = Text2012(Concat({{1, 4}, Pattern(64, 4)}));
    const Bytes s2 = Text2012(Concat({{1, 4}, Pattern(64, 5), {1, 0, 4}, Pattern(64, 6)}));
    const Bytes s512 = Text2012(Concat({{1, 100}, Pattern(128, 7)}));
    const Bytes stray = {0x0D, 0x0A, 0x3A, 0x21};
    // A header whose meta promises 60000 payload bytes that never come.
    const Bytes promise = Concat({stray, SixBit({2, 0x60, 0xEA})});
    Bytes promises;
    for (int i = 0; i < 2000; ++i)
        promises = Concat({promises, promise});
    return {
        {"no signature", d1, false, 0, {}},
        {"one", Concat({d1, s1}), true, 1000, s1},
        {"two", Concat({d1, s1, d2, s2}), true, 1000 + 98 + 333, s2},
        {"two in a row", Concat({d1, s1, s2}), true, 1098, s2},
        {"stray header before", Concat({d1, stray, d2, s1}), true, 1337, s1},
        {"stray header after", Concat({d1, s1, stray, d2}), true, 1000, s1},
        {"512-bit candidate", Concat({d1, s512}), true, 1000, s512},
        {"trailing bytes", Concat({d1, s1, tail}), true, 1000, s1},
        {"ends in CR LF", Concat({d1, {0x0D, 0x0A}}), false, 0, {}},
        {"header promising more", Concat({d1, promise, d2, s1}), true, 1000 + 8 + 333, s1},
        {"signature only", s1, true, 0, s1},
        {"a run of such headers", Concat({promises, s1}), true, 16000, s1},
        // A header promising 130 payload bytes (184 in all) whose end falls on
        // the footer of a real signature after it: the real one is the last.
        {"a promise ending on a later footer", Concat({d1, stray, SixBit({2, 130, 0}), Bytes(78, 'A'), s1}), true,
         1000 + 8 + 78, s1},
    };
}

std::vector<Layout> Layouts2001()
{
    // Each 2001 text here is 94 bytes, so "two" puts s2 at 1000 + 94 + 333.
    const Bytes d1 = Pattern(1000, 1), d2 = Pattern(333, 2), tail = Pattern(77, 3);
    const Bytes s1 = Text2001(Pattern(64, 4)), s2 = Text2001(Pattern(64, 5));
    // The inner header reuses the same 4 bytes as the outer one: 1000 + 4 + 40 puts it at 1044,
    // and the outer footer ends 92 bytes after 1000.
    const Bytes stray = {0x0D, 0x0A, 0x3B, 0x3A}, inner = stray;
    return {
        {"no signature", d1, false, 0, {}},
        {"one", Concat({d1, s1}), true, 1000, s1},
        {"two", Concat({d1, s1, d2, s2}), true, 1000 + 94 + 333, s2},
        {"two in a row", Concat({d1, s1, s2}), true, 1094, s2},
        {"stray header", Concat({d1, stray, d2, s1}), true, 1337, s1},
        {"trailing bytes", Concat({d1, s1, tail}), true, 1000, s1},
        {"ends in CR LF", Concat({d1, {0x0D, 0x0A}}), false, 0, {}},
        // A header and footer 92 bytes apart enclosing the header of another
        // pair: the inner one starts last.
        {"a header inside another",
         Concat({d1, stray, Bytes(40, 'A'), inner, Bytes(44, 'A'), Text("%%"), Bytes(42, 'A'), Text("%%")}), true, 1044,
         Concat({inner, Bytes(44, 'A'), Text("%%"), Bytes(42, 'A'), Text("%%")})},
    };
}

void CheckLayouts(LUMO_GOST kind, const std::vector<Layout>& layouts)
{
    Instance instance = MakeInstance(kind);
    // Read sizes of one byte, an odd small size, the length of a 2012 signature text, and one
    // larger than any layout, so headers and footers get split across reads in different ways.
    const std::size_t kReads[] = {1, 7, 98, 1 << 20};
    for (const Layout& l : layouts)
    {
        SCOPED_TRACE(l.what);
        const Outcome whole = Search(instance.get(), l.data, 0);
        // The bytes the hash must cover: everything before the last signature, or the whole data
        // when there is none.
        const Bytes covered(l.data.begin(), l.data.begin() + (l.found ? l.position : l.data.size()));
        const Bytes expected = kind == LUMO_GOST_2012 ? Streebog256(covered) : Gost94(covered);
        EXPECT_EQ(whole.result, l.found ? LUMO_ERR_OK : LUMO_ERR_SIGN_NOT_FOUND);
        // Compared as hex text so that a mismatch prints readably.
        EXPECT_EQ(hexText(whole.hash), hexText(expected));
        if (l.found)
        {
            EXPECT_EQ(whole.position, l.position);
            EXPECT_EQ(whole.sign, l.sign);
        }
        for (std::size_t chunk : kReads)
        {
            SCOPED_TRACE(chunk);
            const Outcome stream = Search(instance.get(), l.data, chunk);
            // Every stream form must agree with the whole-buffer form on result, hash and
            // signature, for every read size.
            EXPECT_EQ(stream.result, whole.result);
            EXPECT_EQ(hexText(stream.hash), hexText(whole.hash));
            EXPECT_EQ(stream.sign, whole.sign);
            if (l.found)
            {
                EXPECT_EQ(stream.position, whole.position);
            }
        }
    }
}

TEST(LumoSignSearch, StreamEqualsWholeBuffer2012)
{
    CheckLayouts(LUMO_GOST_2012, Layouts2012());
}
TEST(LumoSignSearch, StreamEqualsWholeBuffer2001)
{
    CheckLayouts(LUMO_GOST_2001, Layouts2001());
}

TEST(LumoSignSearch, Refusals)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    Bytes hash(32), work(16);
    std::uint8_t* sign = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(
        LUMO_HashBufferFindSign(instance.get(), nullptr, 16, nullptr, nullptr, hash.data(), 32, &sign, &size, nullptr),
        LUMO_ERR_INVALID_BUFFER);
    // A hash buffer of 20 bytes is refused; the searches here always need 32.
    EXPECT_EQ(LUMO_HashBufferFindSign(instance.get(), work.data(), 16, nullptr, nullptr, hash.data(), 20, &sign, &size,
                                      nullptr),
              LUMO_ERR_CANNOT_CALC_OBJ_HASH);
    // A bare instance node with no GOST traits property set.
    HDATA bare = DATA_Add(nullptr, nullptr, LUMO_PID_INSTANCE, 0, 0);
    EXPECT_EQ(LUMO_HashBufferFindSign(reinterpret_cast<HLUMO>(bare), work.data(), 16, nullptr, nullptr, hash.data(), 32,
                                      &sign, &size, nullptr),
              LUMO_ERR_NO_GOST_TRAITS);
    DATA_Remove(bare, nullptr);

    // A begin that fails gets no end.
    StreamSource failing;
    failing.fail_begin = true;
    void* found = nullptr;
    EXPECT_EQ(LUMO_FindSignatureByBuffer(instance.get(), work.data(), 16, &StreamSource::Callback, &failing, &found,
                                         &size, nullptr),
              LUMO_ERR_CALLBACK_READ_ERROR);
    EXPECT_FALSE(failing.Ended());
    // A read that fails mid-way ends the pass and hands nothing out.
    StreamSource broken;
    broken.data = Concat({Pattern(300, 1), Text2012(Concat({{1, 4}, Pattern(64, 2)}))});
    broken.chunk = 16;
    broken.fail_read = 20;
    EXPECT_EQ(LUMO_FindSignatureByBuffer(instance.get(), work.data(), 16, &StreamSource::Callback, &broken, &found,
                                         &size, nullptr),
              LUMO_ERR_CALLBACK_READ_ERROR);
    EXPECT_TRUE(broken.Ended());
    EXPECT_EQ(found, nullptr);
    // A null instance is refused with LUMO_ERR_INVALID_PARAMETER before the buffer is used.
    EXPECT_EQ(LUMO_FindSignatureByBuffer(nullptr, work.data(), 16, nullptr, nullptr, &found, &size, nullptr),
              LUMO_ERR_INVALID_PARAMETER);
}

TEST(LumoSignSearch, TotalTellsWhetherDataFollowsTheSignature)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const Bytes s1 = Text2012(Concat({{1, 4}, Pattern(64, 4)}));
    const Bytes data = Concat({Pattern(500, 1), s1, Text("more")});
    StreamSource source;
    source.data = data;
    source.chunk = 7;
    Bytes work(7), hash(32);
    std::uint8_t* sign = nullptr;
    std::uint32_t size = 0;
    std::uint64_t position = 0, total = 0;
    ASSERT_EQ(LUMO_HashBufferFindSignEx(instance.get(), work.data(), 7, &StreamSource::Callback, &source, hash.data(),
                                        32, &sign, &size, &position, &total),
              LUMO_ERR_OK);
    LUMO_Free(sign);
    // Position plus size ends at byte 598, that is 500 data bytes plus the 98-byte text. |total|
    // counts the 4 bytes after it as well, 602 in all.
    EXPECT_EQ(position + size, 598u);
    EXPECT_EQ(total, data.size());
}

TEST(LumoSignSearch, ListObjectsAreChainedAndCached)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const Bytes body = Pattern(700, 8);
    const Bytes s1 = Text2012(Concat({{1, 4}, Pattern(64, 4)}));
    StreamSource source;
    source.data = Concat({body, s1});
    source.chunk = 50;
    List list = MakeList();
    Bytes work(50);
    HLUMOLISTOBJ obj = LUMO_ParList_AddBufferedObject(list.get(), 0, work.data(), 50, &StreamSource::Callback, &source);
    const Bytes name = {'n', 0};
    // Gives the object a 2-byte hashing property; the hash below becomes Streebog256 of
    // Streebog256(body) followed by those 2 bytes.
    ASSERT_EQ(LUMO_ParList_SetObjectHashingProp(list.get(), obj, name.data(), 2), LUMO_ERR_OK);

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        std::uint8_t *hash = nullptr, *sign = nullptr;
        std::uint32_t hash_size = 0, sign_size = 0;
        ASSERT_EQ(LUMO_HashObjectFindSign(instance.get(), LUMO_NODE(obj), &hash, &hash_size, &sign, &sign_size),
                  LUMO_ERR_OK);
        EXPECT_EQ(hexText(Take(hash, hash_size)), hexText(Streebog256(Concat({Streebog256(body), name}))));
        EXPECT_EQ(Take(sign, sign_size), s1);
        // The begin count stays at 1 after both passes, so the second pass never reads the source.
        EXPECT_EQ(source.Count(LUMO_CB_BEGIN), 1);  // the second answer comes from the cache
    }
    std::uint64_t position = 0;
    std::uint32_t size = sizeof position;
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, LUMO_OBJPROP_SIGN_POS_2012, &position, &size), LUMO_ERR_OK);
    // The 2012 position is cached at 700, the body length; no 2001 search ran, so the 2001
    // property is absent.
    EXPECT_EQ(position, 700u);
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, LUMO_OBJPROP_SIGN_POS_2001, &position, &size),
              LUMO_ERR_PROP_NOT_FOUND);
}

TEST(LumoSignSearch, UnsignedListObjectAnswersNotFoundTwice)
{
    Instance instance = MakeInstance(LUMO_GOST_2001);
    Bytes body = Pattern(300, 9);
    List list = MakeList();
    // A registered buffer with no callback, holding 300 unsigned bytes.
    HLUMOLISTOBJ obj = LUMO_ParList_AddBufferedReg(list.get(), 1, body.data(), 300, nullptr, nullptr);
    for (int pass = 0; pass < 2; ++pass)
    {
        std::uint8_t *hash = nullptr, *sign = nullptr;
        std::uint32_t hash_size = 0, sign_size = 0;
        EXPECT_EQ(LUMO_HashObjectFindSign(instance.get(), LUMO_NODE(obj), &hash, &hash_size, &sign, &sign_size),
                  LUMO_ERR_SIGN_NOT_FOUND);
        EXPECT_EQ(hash, nullptr);
        EXPECT_EQ(sign, nullptr);
    }
}

TEST(LumoSignSearch, HashIgnoringTheSignature)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const Bytes body = Pattern(400, 2);
    Bytes signed_body = Concat({body, Text2012(Concat({{1, 4}, Pattern(64, 1)}))});
    std::uint8_t* hash = nullptr;
    std::uint32_t size = 0;
    // With a last argument of 0, the hash covers only the 400 bytes before the signature.
    ASSERT_EQ(LUMO_HashObjectByBufferCheckSignImp(instance.get(), signed_body.data(),
                                                  static_cast<std::uint32_t>(signed_body.size()), nullptr, nullptr,
                                                  &hash, &size, 0),
              LUMO_ERR_OK);
    EXPECT_EQ(Take(hash, size), Streebog256(body));
    // With 1, finding a signature is refused with LUMO_ERR_ANOTHER_SIGN_FOUND.
    EXPECT_EQ(LUMO_HashObjectByBufferCheckSignImp(instance.get(), signed_body.data(),
                                                  static_cast<std::uint32_t>(signed_body.size()), nullptr, nullptr,
                                                  &hash, &size, 1),
              LUMO_ERR_ANOTHER_SIGN_FOUND);
    Bytes plain = body;
    // The same flag on an unsigned buffer succeeds and gives the same hash as flag 0 did on the
    // signed one.
    ASSERT_EQ(LUMO_HashObjectByBufferCheckSignImp(instance.get(), plain.data(), 400, nullptr, nullptr, &hash, &size, 1),
              LUMO_ERR_OK);
    EXPECT_EQ(Take(hash, size), Streebog256(body));
}

}  // namespace
}  // namespace lumo_test

namespace lumo_test
{
namespace
{

TEST(LumoSignSearch, AFailedHashIsNeverHandedOut)
{
    // A 2001 instance whose primitives were never set up: its hash cannot
    // start.  Neither form of the search may then answer "no signature" (which
    // would hand out the hash as the hash of the object).
    HDATA node = DATA_Add(nullptr, nullptr, LUMO_PID_INSTANCE, 0, 0);
    // Only the 2001 GOST traits are attached; nothing else of the instance is set up.
    ASSERT_NE(
        DATA_Add_Prop(node, nullptr, LUMO_PID_GOST_TRAITS, reinterpret_cast<TPX_size_t>(&LUMO_Gost2001_GostTraits), 0),
        nullptr);
    HLUMO broken = reinterpret_cast<HLUMO>(node);
    Bytes data = Pattern(500, 1);
    Bytes hash(32);
    std::uint8_t* sign = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(
        LUMO_HashBufferFindSign(broken, data.data(), 500, nullptr, nullptr, hash.data(), 32, &sign, &size, nullptr),
        LUMO_ERR_CRIPTO_LIB);
    StreamSource source;
    source.data = data;
    Bytes work(64);
    // The stream form must fail the same way as the whole-buffer form.
    EXPECT_EQ(LUMO_HashBufferFindSign(broken, work.data(), 64, &StreamSource::Callback, &source, hash.data(), 32, &sign,
                                      &size, nullptr),
              LUMO_ERR_CRIPTO_LIB);
    Bytes signed_data = Concat({data, Text2001(Pattern(64, 2))});
    EXPECT_EQ(LUMO_HashBufferFindSign(broken, signed_data.data(), static_cast<std::uint32_t>(signed_data.size()),
                                      nullptr, nullptr, hash.data(), 32, &sign, &size, nullptr),
              LUMO_ERR_CRIPTO_LIB);
    // A found signature is not handed out when the hash failed.
    EXPECT_EQ(sign, nullptr);
    void* digest = nullptr;
    EXPECT_EQ(LUMO_HashObjectByBuffer(broken, data.data(), 500, nullptr, nullptr, &digest, &size), LUMO_ERR_CRIPTO_LIB);
    EXPECT_EQ(digest, nullptr);
    // Such a partly built instance must still delete cleanly.
    EXPECT_EQ(LUMO_Instance_Delete(broken), LUMO_ERR_OK);
}

}  // namespace
}  // namespace lumo_test
