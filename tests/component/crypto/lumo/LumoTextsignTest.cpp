// Text signature formats of both generations and the 6-bit text form.
#include "lumo_test_util.h"

namespace lumo_test
{
namespace
{

// T2001 and T2012 bind the two signature-trait tables, so each test calls one generation's format
// operations through the same interface.
const LUMO_AbstractSignatureTraits& T2001 = LUMO_Gost2001_SignatureTraits_Vtbl;
const LUMO_AbstractSignatureTraits& T2012 = LUMO_Gost2012_SignatureTraits_Vtbl;

// Returns the 6-bit text form as a std::string, so the result compares directly with string
// literals.
std::string SixBitText(const Bytes& bytes)
{
    Bytes t = SixBit(bytes);
    return std::string(t.begin(), t.end());
}

// Decodes text into at most capacity bytes. The buffer is then shrunk to the count TextToBin
// returns, so a refusal (0) gives an empty result and an early stop gives a shorter one.
Bytes FromSixBit(const std::string& text, std::uint32_t capacity)
{
    Bytes out(capacity);
    out.resize(TextToBin(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()),
                         out.data(), capacity));
    return out;
}

TEST(LumoSixBit, Alphabet)
{
    // Bit stream from bit 0 of byte 0, cut into 6-bit groups from the lowest
    // bit, alphabet 0-9 A-Z a-z + /.
    const struct
    {
        const char* hex;
        const char* text;
    } kCases[] = {
        {"616263", "X9sO"},  // "abc"
        {"00", "00"},       {"ff", "/3"},       {"3f", "/0"},
        {"000000", "0000"}, {"ffffff", "////"}, {"0102", "180"},  // 16 bits: two full groups and four padding bits
    };
    // Worked example: "0102" is the 16-bit value 0x0201 = 513. The low 6 bits are 1, giving '1'.
    // The next 6 bits are 513>>6 = 8, giving '8'. The last four bits are 0, giving '0'. "ff" gives
    // 63 = '/' and then the two leftover bits, 3 = '3'.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(SixBitText(hexBytes(c.hex)), c.text);
        // Decoding with spare capacity 8 still returns exactly the original bytes. So the padding
        // bits of the last group never produce an extra byte.
        EXPECT_EQ(hexText(FromSixBit(c.text, 8)), c.hex);
    }
    // The text size is ceil(8n/6). For example, 130 bytes are 1040 bits, which is 173 full groups
    // plus one partial group, so 174 characters.
    EXPECT_EQ(LUMO_TextSize(1), 2u);
    EXPECT_EQ(LUMO_TextSize(3), 4u);
    EXPECT_EQ(LUMO_TextSize(66), 88u);
    EXPECT_EQ(LUMO_TextSize(130), 174u);
}

TEST(LumoSixBit, RefusalsAndStops)
{
    // Pattern(66, 1) is a 66-byte source. It encodes to exactly 88 characters, which is the
    // boundary the capacity checks below probe.
    Bytes src = Pattern(66, 1);
    Bytes dst(88);
    // A refusal returns 0 and writes no partial text, even though 87 characters would hold most of
    // the output.
    EXPECT_EQ(BinToText(src.data(), 66, dst.data(), 87), 0u);  // capacity below T(n)
    EXPECT_EQ(BinToText(src.data(), 0, dst.data(), 88), 0u);
    EXPECT_EQ(BinToText(nullptr, 66, dst.data(), 88), 0u);
    EXPECT_EQ(BinToText(src.data(), 3, src.data(), 88), 0u);  // same buffer
    // Exactly T(66) = 88 characters of capacity are enough, and the call returns the character
    // count.
    EXPECT_EQ(BinToText(src.data(), 66, dst.data(), 88), 88u);
    Bytes back(66);
    EXPECT_EQ(TextToBin(dst.data(), 88, back.data(), 66), 66u);
    EXPECT_EQ(back, src);
    // Text lengths of n bytes have remainders 2, 3 or 0 modulo 4 (1 byte takes 2 characters, 2
    // take 3, 3 take 4). A remainder of 1 cannot come from any input.
    EXPECT_EQ(TextToBin(dst.data(), 5, back.data(), 66), 0u);   // 5 mod 4 == 1
    // The 88 characters decode to 66 bytes, so capacity for 65 is refused outright rather than
    // filled and cut.
    EXPECT_EQ(TextToBin(dst.data(), 88, back.data(), 65), 0u);  // capacity
    // Decoding stops at the first character outside the alphabet.
    EXPECT_EQ(FromSixBit("X9s*", 8).size(), 2u);
}

// The 94 characters are a 4-byte header, 88 body characters and a 2-character footer. 88 is
// TextSize(66): two leading bytes (01 40) plus the 64 raw bytes.
TEST(LumoText2001, RoundTripAndLayout)
{
    const Bytes raw = Pattern(64, 4);
    Bytes text(94);
    ASSERT_EQ(T2001.ConvertSignatureToInternalFormat(raw.data(), 64, text.data(), 94), LUMO_ERR_OK);
    EXPECT_EQ(Bytes(text.begin(), text.begin() + 4), Bytes({0x0D, 0x0A, 0x3B, 0x3A}));
    EXPECT_EQ(Bytes(text.end() - 2, text.end()), Text("%%"));
    EXPECT_EQ(text, Text2001(raw));
    Bytes back(64);
    ASSERT_EQ(T2001.ConvertSignatureToRawFormat(text.data(), 94, back.data(), 64), LUMO_ERR_OK);
    EXPECT_EQ(back, raw);
    std::uint32_t size = 0;
    // ValidateSignature reports the whole framed size, header and footer included.
    EXPECT_EQ(T2001.ValidateSignature(text.data(), 94, &size), LUMO_ERR_OK);
    EXPECT_EQ(size, 94u);
    EXPECT_EQ(T2001.GetRawSignatureSize(), 64u);
    EXPECT_EQ(T2001.GetInternalSignatureSize(), 94u);
}

TEST(LumoText2001, ConversionRefusals)
{
    const Bytes raw = Pattern(64, 4);
    Bytes text(94), out(64);
    // Wrong sizes.
    EXPECT_EQ(T2001.ConvertSignatureToInternalFormat(raw.data(), 63, text.data(), 94), LUMO_ERR_INVALID_PARAMETER);
    // The output capacity must equal the internal size exactly. One byte too many is refused like
    // one too few.
    EXPECT_EQ(T2001.ConvertSignatureToInternalFormat(raw.data(), 64, text.data(), 95), LUMO_ERR_INVALID_PARAMETER);
    const Bytes good = Text2001(raw);
    EXPECT_EQ(T2001.ConvertSignatureToRawFormat(good.data(), 93, out.data(), 64), LUMO_ERR_INVALID_PARAMETER);
    // A body that does not start 01 40: not a signature, though the frame is right.
    const Bytes odd = Concat({{0x0D, 0x0A, 0x3B, 0x3A}, SixBit(Concat({{0x02, 0x40}, raw})), Text("%%")});
    std::uint32_t size = 0;
    // Validation checks only the frame, so it accepts this text. Conversion inspects the body and
    // reports no signature instead.
    EXPECT_EQ(T2001.ValidateSignature(odd.data(), 94, &size), LUMO_ERR_OK);
    EXPECT_EQ(T2001.ConvertSignatureToRawFormat(odd.data(), 94, out.data(), 64), LUMO_ERR_SIGN_NOT_FOUND);
    // A broken footer.
    Bytes broken = good;
    // Index 93 is the last footer character.
    broken[93] = '!';
    EXPECT_EQ(T2001.ValidateSignature(broken.data(), 94, &size), LUMO_ERR_INVALID_SIGN);
    EXPECT_EQ(T2001.ValidateSignature(good.data(), 93, &size), LUMO_ERR_INVALID_PARAMETER);
    // No list form for 2001.
    List list = MakeList();
    std::uint8_t* t = nullptr;
    // The 2001 traits refuse to build text from a list.
    EXPECT_EQ(T2001.ConvertSignatureListToInternalFormat(list.get(), &t, &size), LUMO_ERR_INVALID_PARAMETER);
    // The 2001 traits still split text into a list: one object whose value is the 64 raw bytes.
    ASSERT_EQ(T2001.ConvertSignatureToRawList(good.data(), 94, list.get()), LUMO_ERR_OK);
    HLUMOLISTOBJ obj = LUMO_ParList_GetFirstObject(list.get());
    std::uint32_t id = LUMO_ParList_GetObjectId(list.get(), obj);
    // size is set to the buffer capacity before GetObject, which reads the value into out.
    size = 64;
    EXPECT_EQ(LUMO_ParList_GetObject(list.get(), id, out.data(), &size), obj);
    EXPECT_EQ(out, raw);
}

TEST(LumoText2012, RawRoundTripAndMeta)
{
    const Bytes raw = Pattern(64, 5);
    Bytes text(98);
    ASSERT_EQ(T2012.ConvertSignatureToInternalFormat(raw.data(), 64, text.data(), 98), LUMO_ERR_OK);
    // The 2012 header is 0D 0A 3A 21. The next four characters decode to three metadata bytes.
    EXPECT_EQ(Bytes(text.begin(), text.begin() + 4), Bytes({0x0D, 0x0A, 0x3A, 0x21}));
    Bytes meta(3);
    ASSERT_EQ(TextToBin(text.data() + 4, 4, meta.data(), 3), 3u);
    // Version 2, then the payload length 66 (0x42) in two bytes, low byte first. The 98 characters
    // add up as 4 header + 4 metadata + 88 payload (TextSize(66)) + 2 trailing.
    EXPECT_EQ(hexText(meta), "024200");
    // The payload is 01 04 followed by the raw bytes. Only these 64 bytes come back from
    // ConvertSignatureToRawFormat.
    EXPECT_EQ(text, Text2012(Concat({{0x01, 0x04}, raw})));
    Bytes back(64);
    ASSERT_EQ(T2012.ConvertSignatureToRawFormat(text.data(), 98, back.data(), 64), LUMO_ERR_OK);
    EXPECT_EQ(back, raw);
    EXPECT_EQ(T2012.GetInternalSignatureSize(), 98u);
}

TEST(LumoText2012, Validation)
{
    // The payload is 130 bytes, so the size is 4 + 4 + TextSize(130) = 174 + 2 = 184.
    const Bytes sig512 = Text2012(Concat({{0x01, 100}, Pattern(128, 1)}));  // P = 130
    ASSERT_EQ(sig512.size(), 184u);
    const struct
    {
        const char* what;
        Bytes bytes;
        std::uint32_t result;
        std::uint32_t size;
    } kCases[] = {
        {"512-bit whole", sig512, LUMO_ERR_OK, 184},
        {"512-bit cut to 98", Bytes(sig512.begin(), sig512.begin() + 98), LUMO_ERR_SIGN_TRUNCATED, 184},
        {"with trailing bytes", Concat({sig512, Text("tail")}), LUMO_ERR_OK, 184},
        {"short", Bytes(sig512.begin(), sig512.begin() + 97), LUMO_ERR_INVALID_PARAMETER, 0},
        {"meta version 1", Concat({{0x0D, 0x0A, 0x3A, 0x21}, SixBit({1, 66, 0}), Bytes(90, '0')}),
         LUMO_ERR_INVALID_SIGN, 0},
        {"payload size 0", Concat({{0x0D, 0x0A, 0x3A, 0x21}, SixBit({2, 0, 0}), Bytes(90, '0')}), LUMO_ERR_INVALID_SIGN,
         0},
        {"no footer", Concat({Bytes(sig512.begin(), sig512.end() - 1), Text("!")}), LUMO_ERR_INVALID_SIGN, 0},
        {"2001 header", Concat({{0x0D, 0x0A, 0x3B, 0x3A}, Bytes(sig512.begin() + 4, sig512.end())}),
         LUMO_ERR_INVALID_SIGN, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        std::uint32_t size = 0;
        EXPECT_EQ(T2012.ValidateSignature(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), &size), c.result);
        // Cases with size 0 do not pin the reported size. The truncated case still reports the 184
        // announced by its metadata.
        if (c.size != 0)
        {
            EXPECT_EQ(size, c.size);
        }
    }
}

TEST(LumoText2012, RawFormatNeedsCurve4)
{
    Bytes out(64);
    const Bytes curve100 = Text2012(Concat({{0x01, 100}, Pattern(128, 1)}));
    // The text is valid, but raw conversion accepts only a first descriptor on curve 4 and refuses
    // curve 100.
    EXPECT_EQ(T2012.ConvertSignatureToRawFormat(curve100.data(), 184, out.data(), 64), LUMO_ERR_INVALID_SIGN);
    // A payload version 2 descriptor on curve 4 with 3 extra bytes.
    const Bytes v2 = Text2012(Concat({{0x02, 0x04}, Pattern(64, 2), {3, 0, 7, 8, 9}}));
    // For payload version 2, only the 64 signature bytes after the curve come out; the trailing
    // descriptor bytes are not copied.
    ASSERT_EQ(T2012.ConvertSignatureToRawFormat(v2.data(), static_cast<std::uint32_t>(v2.size()), out.data(), 64),
              LUMO_ERR_OK);
    EXPECT_EQ(out, Pattern(64, 2));
    // Text size not matching exactly.
    const Bytes v1 = Text2012(Concat({{0x01, 0x04}, Pattern(64, 2)}));
    const Bytes longer = Concat({v1, Text("x")});
    // Validation tolerates trailing bytes, but raw conversion demands the exact text size: 99 is
    // refused here.
    EXPECT_EQ(T2012.ConvertSignatureToRawFormat(longer.data(), 99, out.data(), 64), LUMO_ERR_INVALID_PARAMETER);
}

// Uses two calls: a null buffer first to learn the size, then a read into a buffer of that size.
// Both calls must return the same object.
Bytes ObjectValue(HLUMOLIST list, HLUMOLISTOBJ obj)
{
    std::uint32_t size = 0;
    std::uint32_t id = LUMO_ParList_GetObjectId(list, obj);
    EXPECT_EQ(LUMO_ParList_GetObject(list, id, nullptr, &size), obj);
    Bytes out(size);
    EXPECT_EQ(LUMO_ParList_GetObject(list, id, out.data(), &size), obj);
    return out;
}

// Collects object values in list order, from the first object through GetNextObject until null.
std::vector<Bytes> ListValues(HLUMOLIST list)
{
    std::vector<Bytes> values;
    for (HLUMOLISTOBJ o = LUMO_ParList_GetFirstObject(list); o != nullptr; o = LUMO_ParList_GetNextObject(list, o))
        values.push_back(ObjectValue(list, o));
    return values;
}

TEST(LumoText2012, TwoDescriptorsRoundTripThroughAList)
{
    const Bytes a = Pattern(64, 1), b = Pattern(64, 2);
    List list = MakeList();
    LUMO_ParList_AddObjectHash(list.get(), 1, a.data(), 64);
    LUMO_ParList_AddObjectHash(list.get(), 2, b.data(), 64);
    std::uint8_t* text = nullptr;
    std::uint32_t size = 0;
    // On success the call allocates the text and returns its length in size.
    ASSERT_EQ(T2012.ConvertSignatureListToInternalFormat(list.get(), &text, &size), LUMO_ERR_OK);
    const Bytes out = Take(text, size);
    // Payload: version 1, curve 4 + a, count 1, curve 4 + b: 133 bytes.
    const Bytes payload = Concat({{0x01, 0x04}, a, {0x01, 0x00, 0x04}, b});
    ASSERT_EQ(payload.size(), 133u);
    // The second descriptor is preceded by a two-byte count, 1, low byte first.
    EXPECT_EQ(out, Text2012(payload));

    List back = MakeList();
    ASSERT_EQ(T2012.ConvertSignatureToRawList(out.data(), size, back.get()), LUMO_ERR_OK);
    // Converting back yields one object per descriptor, in payload order.
    EXPECT_EQ(ListValues(back.get()), std::vector<Bytes>({a, b}));
}

TEST(LumoText2012, TextToListCases)
{
    // Each s1 and s2 is a 64-byte curve-4 signature; s512 is 128 bytes.
    const Bytes s1 = Pattern(64, 1), s2 = Pattern(64, 2), s512 = Pattern(128, 3);
    const struct
    {
        const char* what;
        Bytes payload;
        std::uint32_t result;
        std::vector<Bytes> values;
    } kCases[] = {
        {"one curve-4 descriptor", Concat({{1, 4}, s1}), LUMO_ERR_OK, {s1}},
        {"512-bit descriptor kept whole", Concat({{1, 100}, s512}), LUMO_ERR_OK, {Concat({{100}, s512})}},
        {"count 0", Concat({{1, 4}, s1, {0, 0}}), LUMO_ERR_OK, {s1}},
        {"one stray byte after the first", Concat({{1, 4}, s1, {7}}), LUMO_ERR_DATA_PROCESSING, {s1}},
        {"count 2 with one descriptor", Concat({{1, 4}, s1, {2, 0, 4}, s2}), LUMO_ERR_DATA_PROCESSING, {s1}},
        {"bad curve in the second", Concat({{1, 4}, s1, {1, 0, 9}, s2}), LUMO_ERR_DATA_PROCESSING, {s1}},
        {"version 2 with extra data",
         Concat({{2, 4}, s1, {2, 0, 0xAA, 0xBB}}),
         LUMO_ERR_OK,
         {Concat({{4}, s1, {2, 0, 0xAA, 0xBB}})}},
        {"bad first curve", Concat({{1, 9}, s1}), LUMO_ERR_INVALID_SIGN, {}},
        {"payload too small", Concat({{1, 4}, Pattern(40, 1)}), LUMO_ERR_INVALID_PARAMETER, {}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        const Bytes text = Text2012(c.payload);
        List list = MakeList();
        // Failures after the first descriptor keep the objects already added. A bad first
        // descriptor or a too-small payload adds none.
        EXPECT_EQ(T2012.ConvertSignatureToRawList(text.data(), static_cast<std::uint32_t>(text.size()), list.get()),
                  c.result);
        // Values are compared even when the call failed, pinning what a partial conversion leaves
        // in the list.
        EXPECT_EQ(ListValues(list.get()), c.values);
    }
}

TEST(LumoText2012, ListToTextRefusals)
{
    std::uint8_t* text = nullptr;
    std::uint32_t size = 0;
    {
        List empty = MakeList();
        // A list with no hash object gives nothing to encode and is refused.
        EXPECT_EQ(T2012.ConvertSignatureListToInternalFormat(empty.get(), &text, &size), LUMO_ERR_INVALID_PARAMETER);
    }
    {
        List list = MakeList();
        const Bytes shortv = Pattern(63, 1);
        LUMO_ParList_AddObjectHash(list.get(), 1, shortv.data(), 63);
        // A 63-byte hash does not match a curve-4 signature of 64 bytes.
        EXPECT_EQ(T2012.ConvertSignatureListToInternalFormat(list.get(), &text, &size), LUMO_ERR_INVALID_PARAMETER);
    }
    {
        List list = MakeList();
        const Bytes v = Pattern(64, 1);
        LUMO_ParList_AddDWordParam(list.get(), 1, 1);  // before: ignored
        LUMO_ParList_AddObjectHash(list.get(), 1, v.data(), 64);
        ASSERT_EQ(T2012.ConvertSignatureListToInternalFormat(list.get(), &text, &size), LUMO_ERR_OK);
        // A successful call allocated text, so it is released before the next call writes text
        // again.
        LUMO_Free(text);
        LUMO_ParList_AddDWordParam(list.get(), 2, 1);  // after the last hash: refused
        // A non-hash object after the last hash is refused, while one before the first hash is
        // skipped.
        EXPECT_EQ(T2012.ConvertSignatureListToInternalFormat(list.get(), &text, &size), LUMO_ERR_DATA_PROCESSING);
    }
}

TEST(LumoTextHeaders, FindHeaderAndPrefixes)
{
    const struct
    {
        const char* what;
        Bytes bytes;
        std::uint32_t matched;
        std::size_t start;
    } kCases[] = {
        {"full header inside", Concat({Text("ab"), {0x0D, 0x0A, 0x3A, 0x21}, Text("cd")}), 4, 2},
        {"three at the end", Concat({Text("ab"), {0x0D, 0x0A, 0x3A}}), 3, 2},
        {"two at the end", Concat({Text("ab"), {0x0D, 0x0A}}), 2, 2},
        {"one at the end", Concat({Text("ab"), {0x0D}}), 1, 2},
        {"prefix not at the end", Concat({{0x0D, 0x0A}, Text("ab")}), 0, 0},
        {"2001 header is not 2012", Concat({Text("ab"), {0x0D, 0x0A, 0x3B, 0x3A}}), 0, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // Only a partial match at the very end of the data counts, as a header that may be cut
        // off. A full header counts anywhere.
        const std::uint8_t* start = nullptr;
        EXPECT_EQ(T2012.FindSignatureHeader(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()), &start),
                  c.matched);
        if (c.matched != 0)
        {
            EXPECT_EQ(start, c.bytes.data() + c.start);
        }
        else
        {
            // With no match, start is reset to null rather than left as it was.
            EXPECT_EQ(start, nullptr);
        }
    }
}

TEST(LumoTextFind, TheLastSignatureWins)
{
    const Bytes s1 = Text2001(Pattern(64, 1)), s2 = Text2001(Pattern(64, 2));
    const Bytes data = Concat({Pattern(100, 1), s1, Pattern(50, 2), s2, Text("tail")});
    const std::uint8_t* start = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(T2001.FindSignature(data.data(), static_cast<std::uint32_t>(data.size()), &start, &size), LUMO_ERR_OK);
    // The last signature begins after 100 bytes, the 94-byte first signature and 50 bytes: 244.
    EXPECT_EQ(start - data.data(), 100 + 94 + 50);
    EXPECT_EQ(size, 94u);
    // The first signature would end at byte 194, so 93 bytes hold none.
    EXPECT_EQ(T2001.FindSignature(data.data(), 93, &start, &size), LUMO_ERR_SIGN_NOT_FOUND);
    EXPECT_EQ(T2001.FindSignature(nullptr, 93, &start, &size), LUMO_ERR_INVALID_PARAMETER);

    Instance instance = MakeInstance(LUMO_GOST_2001);
    const void* found = nullptr;
    ASSERT_EQ(LUMO_FindSignature(instance.get(), data.data(), static_cast<std::uint32_t>(data.size()), &found, &size),
              LUMO_ERR_OK);
    // The instance-level search on a 2001 instance finds the same last signature at 244.
    EXPECT_EQ(static_cast<const std::uint8_t*>(found) - data.data(), 244);
}

}  // namespace
}  // namespace lumo_test
