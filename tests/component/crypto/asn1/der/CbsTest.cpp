// Byte-string reader: raw reads, identifiers, lengths, the cursor after a
// failure, integers, bit strings, booleans and the optional readers. Valid
// elements are rebuilt with the builder and compared byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "DerTestUtil.h"
#include "bytestring.h"

using namespace dertest;

namespace
{

// Rebuilds an element from its tag and contents.
Bytes Rebuild(unsigned tag, const Bytes& contents)
{
    // Rebuild opens a child with CBB_add_asn1, appends the contents and lets Finish write the
    // header, so the output is the builder's own encoding of tag and length. Callers compare it
    // with the input to show the reader accepted exactly what the builder would write. EXPECT_TRUE
    // is used rather than ASSERT_TRUE because ASSERT_* return from the enclosing function and so
    // only work in functions returning void.
    ScopedCBB b;
    CBB child;
    Bytes out;
    EXPECT_TRUE(CBB_init(b.get(), 0));
    EXPECT_TRUE(CBB_add_asn1(b.get(), &child, tag));
    EXPECT_TRUE(CBB_add_bytes(&child, contents.data(), contents.size()));
    // A failing step is recorded, but the function still returns whatever out holds, so a broken
    // build shows up both here and as a mismatch at the caller.
    EXPECT_TRUE(Finish(b.get(), &out));
    return out;
}

}  // namespace

TEST(CbsRaw, BigAndLittleEndianValues)
{
    // Each byte equals its one-based position, so the expected constants show directly which bytes
    // each read took and in what order.
    const Bytes in =
        hexBytes("01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f");
    CBS cbs = View(in);
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    // The big-endian reads take 1, 2, 3, 4 and 8 bytes in turn, 18 in all, so the next read starts
    // at 0x13; the u24 reader fills a uint32_t.
    ASSERT_TRUE(CBS_get_u8(&cbs, &u8));
    EXPECT_EQ(u8, 0x01);
    ASSERT_TRUE(CBS_get_u16(&cbs, &u16));
    EXPECT_EQ(u16, 0x0203);
    ASSERT_TRUE(CBS_get_u24(&cbs, &u32));
    EXPECT_EQ(u32, 0x040506u);
    ASSERT_TRUE(CBS_get_u32(&cbs, &u32));
    EXPECT_EQ(u32, 0x0708090au);
    ASSERT_TRUE(CBS_get_u64(&cbs, &u64));
    EXPECT_EQ(u64, 0x0b0c0d0e0f101112u);
    // The little-endian reads reverse byte order: 13 14 becomes 0x1413, then 15 16 17 18 becomes
    // 0x18171615, leaving the seven bytes 19 to 1f.
    ASSERT_TRUE(CBS_get_u16le(&cbs, &u16));
    EXPECT_EQ(u16, 0x1413);
    ASSERT_TRUE(CBS_get_u32le(&cbs, &u32));
    EXPECT_EQ(u32, 0x18171615u);
    // CBS_get_last_u8 takes the final byte and shrinks the view from the end, so the start stays
    // on 0x19.
    ASSERT_TRUE(CBS_get_last_u8(&cbs, &u8));
    EXPECT_EQ(u8, 0x1f);
    // Six bytes remain (19..1e): too few for a u64, and nothing moves.
    EXPECT_FALSE(CBS_get_u64le(&cbs, &u64));
    // Both the length and the first byte are checked because a failed read must move neither end
    // of the view.
    EXPECT_EQ(CBS_len(&cbs), 6u);
    EXPECT_EQ(CBS_data(&cbs)[0], 0x19);
}

TEST(CbsRaw, EmptyCursorRefusesEveryRead)
{
    CBS cbs;
    // A zero-length view with a null pointer: every read that needs a byte fails, while requests
    // for zero bytes succeed.
    CBS_init(&cbs, nullptr, 0);
    uint8_t u8;
    uint16_t u16;
    CBS out;
    EXPECT_FALSE(CBS_get_u8(&cbs, &u8));
    EXPECT_FALSE(CBS_get_u16le(&cbs, &u16));
    EXPECT_FALSE(CBS_get_last_u8(&cbs, &u8));
    // Searching an empty view finds nothing, so the search fails even for the byte 0.
    EXPECT_FALSE(CBS_get_until_first(&cbs, &out, 0));
    EXPECT_FALSE(CBS_skip(&cbs, 1));
    EXPECT_TRUE(CBS_skip(&cbs, 0));
    EXPECT_TRUE(CBS_get_bytes(&cbs, &out, 0));
    // With no bytes there is no zero byte, and comparing zero bytes with a null buffer counts as
    // equal.
    EXPECT_FALSE(CBS_contains_zero_byte(&cbs));
    EXPECT_TRUE(CBS_mem_equal(&cbs, nullptr, 0));
}

TEST(CbsRaw, BytesCopyAndCompare)
{
    // The 00 sits at offset 2 of 4, so CBS_contains_zero_byte has to look past the first byte to
    // find it.
    const Bytes in = hexBytes("aa bb 00 cc");
    CBS cbs = View(in);
    EXPECT_TRUE(CBS_contains_zero_byte(&cbs));
    EXPECT_TRUE(CBS_mem_equal(&cbs, in.data(), in.size()));
    // CBS_mem_equal also compares lengths: the first three bytes match, but a 3-byte buffer does
    // not equal a 4-byte view.
    EXPECT_FALSE(CBS_mem_equal(&cbs, in.data(), 3));

    CBS out;
    // Asking for 5 of 4 bytes fails without moving the cursor.
    EXPECT_FALSE(CBS_get_bytes(&cbs, &out, 5));
    EXPECT_EQ(CBS_len(&cbs), 4u);
    // CBS_get_bytes hands out the first 2 bytes as a sub-view and advances past them, leaving 00
    // cc.
    ASSERT_TRUE(CBS_get_bytes(&cbs, &out, 2));
    EXPECT_EQ(ToHex(out), "aa bb");
    EXPECT_EQ(CBS_data(&out), in.data());  // a view, not a copy

    uint8_t copy[2] = {0, 0};
    // Copying 3 bytes when 2 remain fails before writing anything, so copy[0] keeps its 0.
    EXPECT_FALSE(CBS_copy_bytes(&cbs, copy, 3));
    EXPECT_EQ(copy[0], 0);
    // The copy takes 00 then cc and empties the cursor.
    ASSERT_TRUE(CBS_copy_bytes(&cbs, copy, 2));
    EXPECT_EQ(copy[1], 0xcc);
    EXPECT_EQ(CBS_len(&cbs), 0u);
}

TEST(CbsRaw, LengthPrefixed)
{
    // Each row gives the input, the prefix width, whether the read succeeds, the body expected on
    // success and how many bytes the source cursor still holds afterwards.
    struct Case
    {
        const char* hex;
        int prefix;  // 1, 2 or 3 bytes
        bool ok;
        const char* body;
        size_t leftAfter;
    } kCases[] = {
        {"02 aa bb cc", 1, true, "aa bb", 1},
        {"00 01 aa", 2, true, "aa", 0},
        {"00 00 02 aa bb", 3, true, "aa bb", 0},
        // Body short: the length bytes stay consumed.
        {"03 aa bb", 1, false, "", 2},
        {"00 03 aa", 2, false, "", 1},
        // The length itself short: nothing consumed.
        {"00", 2, false, "", 1},
        {"", 1, false, "", 0},
    };
    // Traces: "02 aa bb cc" reads length 2, hands out aa bb and leaves cc; "03 aa bb" consumes the
    // length byte, finds only 2 of 3 body bytes and fails with 2 left; "00" cannot supply a 2-byte
    // length and keeps its one byte.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes in = hexBytes(c.hex);
        CBS cbs = View(in);
        CBS out;
        // The prefix width picks the reader; any value other than 1 or 2 selects the 3-byte one.
        int ok = c.prefix == 1   ? CBS_get_u8_length_prefixed(&cbs, &out)
                 : c.prefix == 2 ? CBS_get_u16_length_prefixed(&cbs, &out)
                                 : CBS_get_u24_length_prefixed(&cbs, &out);
        EXPECT_EQ(ok != 0, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(ToHex(out), c.body);
        }
        // The leftover count is checked on success and failure alike, which is what shows how much
        // a failed call consumed.
        EXPECT_EQ(CBS_len(&cbs), c.leftAfter);
    }
}

TEST(CbsRaw, UntilFirst)
{
    // The bytes are 61 62 3d 63; 0x3d is the delimiter searched for below.
    const Bytes in = hexBytes("61 62 3d 63");
    CBS cbs = View(in);
    CBS out;
    // A byte that never occurs makes the call fail and leaves all 4 bytes in place.
    EXPECT_FALSE(CBS_get_until_first(&cbs, &out, 0x7a));
    EXPECT_EQ(CBS_len(&cbs), 4u);
    // 0x3d sits at offset 2, so out receives the two bytes before it and the delimiter stays in
    // the cursor.
    ASSERT_TRUE(CBS_get_until_first(&cbs, &out, 0x3d));
    EXPECT_EQ(ToHex(out), "61 62");
    EXPECT_EQ(ToHex(cbs), "3d 63");  // the cursor starts at the byte found
    // With the cursor already on 0x3d the match is at offset 0, so the call succeeds with an empty
    // out rather than failing.
    ASSERT_TRUE(CBS_get_until_first(&cbs, &out, 0x3d));
    EXPECT_EQ(CBS_len(&out), 0u);
}

// Identifiers: one- and high-number forms, the refused forms. Every element
// has an empty body.
TEST(CbsDer, Identifiers)
{
    // tag is the reader's combined value: the identifier's top three bits move to bits 29 to 31
    // and the number fills the low bits. For example, a3 has class bits 101 and number 3, giving
    // 0xa0000003; 30 gives the constructed bit 0x20000000 plus 16.
    struct Case
    {
        const char* hex;
        bool ok;
        unsigned tag;
    } kCases[] = {
        // One-octet form, each class.
        {"01 00", true, 0x00000001},
        {"30 00", true, 0x20000010},
        {"31 00", true, 0x20000011},
        {"41 00", true, 0x40000001},
        {"80 00", true, 0x80000000},
        {"a3 00", true, 0xa0000003},
        {"c1 00", true, 0xc0000001},
        {"9e 00", true, 0x8000001e},
        // High form from 31 up to 0x1FFFFFFF.
        {"1f 1f 00", true, 0x0000001f},
        {"bf 1f 00", true, 0xa000001f},
        {"1f 81 00 00", true, 0x00000080},
        {"9f 81 48 00", true, 0x800000c8},
        {"1f 81 ff ff ff 7f 00", true, 0x1fffffff},
        // High form for a number below 31.
        {"1f 1e 00", false, 0},
        {"1f 00 00", false, 0},
        // Leading zero group.
        {"1f 80 01 00", false, 0},
        {"1f 80 1f 00", false, 0},
        // Past 0x1FFFFFFF, and past 64 bits.
        {"1f 82 80 80 80 00 00", false, 0},
        {"1f ff ff ff ff ff ff ff ff ff 7f 00", false, 0},
        // Universal tag 0, primitive and constructed.
        {"00 00", false, 0},
        {"20 00", false, 0},
        // Truncated.
        {"", false, 0},
        {"1f", false, 0},
        {"1f 81", false, 0},
        {"30", false, 0},
    };
    // High-form numbers are base-128 groups with the top bit as continuation: 1f 81 00 gives
    // 1*128+0 = 0x80, 9f 81 48 gives 128+72 = 200 = 0xc8, and 81 ff ff ff 7f gives 2^28 + (2^28 -
    // 1) = 0x1fffffff. 1f 82 80 80 80 00 starts at 2*128^4 = 0x20000000, one past the limit.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes in = hexBytes(c.hex);
        CBS cbs = View(in);
        CBS element;
        unsigned tag = 0;
        size_t headerLen = 0;
        // CBS_get_any_asn1_element hands back the whole element, header included, and reports the
        // header length separately.
        EXPECT_EQ(CBS_get_any_asn1_element(&cbs, &element, &tag, &headerLen) != 0, c.ok);
        // A fresh view is needed because the call above advanced cbs on success. Failing rows
        // carry tag 0, so the peek must also refuse tag 0, including on "00 00", whose identifier
        // would decode to it.
        CBS peek = View(in);
        EXPECT_EQ(CBS_peek_asn1_tag(&peek, c.tag) != 0, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(tag, c.tag);
            // Every body here is empty, so the header is the whole input.
            EXPECT_EQ(headerLen, in.size());
            // Equality holds only because each accepted input already uses the shortest identifier
            // form, which is the form the builder writes.
            EXPECT_EQ(Rebuild(c.tag, Bytes()), in);
        }
        else
        {
            EXPECT_EQ(CBS_len(&cbs), in.size());  // nothing consumed
        }
    }
}

// Lengths: short and long forms, the refused non-minimal and indefinite
// forms, under DER and under BER.
TEST(CbsDer, Lengths)
{
    // contentsLen body bytes are appended after the header at run time; derOk and berOk are the
    // two readers' results, and berFound and indefinite are the flags the BER reader should
    // report. For example, "04 82 01 00" is the long form with two length octets, 0x0100 = 256.
    struct Case
    {
        const char* header;
        size_t contentsLen;
        bool derOk;
        bool berOk;
        bool berFound;
        bool indefinite;
    } kCases[] = {
        {"04 00", 0, true, true, false, false},
        {"04 7f", 127, true, true, false, false},
        {"04 81 80", 128, true, true, false, false},
        {"04 81 ff", 255, true, true, false, false},
        {"04 82 01 00", 256, true, true, false, false},
        {"04 83 01 00 00", 65536, true, true, false, false},
        {"04 84 01 00 00 00", 0x1000000, true, true, false, false},
        // Long form for a length below 128.
        {"04 81 7f", 127, false, true, true, false},
        {"04 81 00", 0, false, true, true, false},
        // A leading zero length octet.
        {"04 82 00 80", 128, false, true, true, false},
        {"04 84 00 00 01 00", 256, false, true, true, false},
        // More than four length octets, and 0xFF.
        {"04 85 00 00 00 00 01", 1, false, false, false, false},
        {"04 ff", 0, false, false, false, false},
        // Indefinite: constructed only, and only under BER.
        {"30 80", 0, false, true, true, true},
        {"a0 80", 0, false, true, true, true},
        {"04 80", 0, false, false, false, false},
        // Truncated length octets.
        {"04 82 01", 0, false, false, false, false},
        {"04", 0, false, false, false, false},
    };
    // Rows with a non-minimal length, such as "04 81 7f" for 127, pass under BER with berFound set
    // and fail under DER.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.header);
        Bytes in = hexBytes(c.header);
        const size_t headerLen = in.size();
        // Only the count of body bytes matters; the values are i cut to 8 bits, and the largest
        // row builds a 0x1000000-byte body.
        for (size_t i = 0; i < c.contentsLen; i++)
            in.push_back(static_cast<uint8_t>(i));
        // The extra 0xee shows that the reader stops at the declared length, because it must still
        // be in the cursor afterwards.
        in.push_back(0xee);  // one byte after the element

        CBS der = View(in);
        CBS element;
        size_t gotHeader = 0;
        unsigned tag = 0;
        // ASSERT_EQ ends the test on a mismatch, since the checks that follow assume the expected
        // branch was taken.
        ASSERT_EQ(CBS_get_any_asn1_element(&der, &element, &tag, &gotHeader) != 0, c.derOk);
        if (c.derOk)
        {
            EXPECT_EQ(gotHeader, headerLen);
            EXPECT_EQ(CBS_len(&element), headerLen + c.contentsLen);
            EXPECT_EQ(ToHex(der), "ee");
            // The contents lie between the header and the trailing 0xee; the cast gives the
            // iterator offset a signed type.
            const Bytes contents(in.begin() + static_cast<long>(headerLen), in.end() - 1);
            // Only DER-accepted rows reach this, so each rebuilt element must equal the input
            // minus its trailing byte.
            EXPECT_EQ(Rebuild(tag, contents), Bytes(in.begin(), in.end() - 1));
        }
        else
        {
            EXPECT_EQ(CBS_len(&der), in.size());
        }

        CBS ber = View(in);
        // Both flags start at -1 so the failure branch can show that the reader wrote 0 to them.
        int berFound = -1;
        int indefinite = -1;
        ASSERT_EQ(CBS_get_any_ber_asn1_element(&ber, &element, &tag, &gotHeader, &berFound, &indefinite) != 0, c.berOk);
        if (c.berOk)
        {
            EXPECT_EQ(berFound != 0, c.berFound);
            EXPECT_EQ(indefinite != 0, c.indefinite);
            EXPECT_EQ(gotHeader, headerLen);
            // An indefinite element is handed back as its header alone.
            EXPECT_EQ(CBS_len(&element), headerLen + (c.indefinite ? 0 : c.contentsLen));
        }
        else
        {
            // The flags are cleared before anything is read.
            EXPECT_EQ(berFound, 0);
            EXPECT_EQ(indefinite, 0);
            // A refused header consumes nothing under BER either.
            EXPECT_EQ(CBS_len(&ber), in.size());
        }
    }
}

TEST(CbsDer, BerRequiresIndefiniteOutput)
{
    const Bytes in = hexBytes("04 00");
    CBS cbs = View(in);
    // Every out-pointer is null here, and the reader refuses even this valid two-byte element,
    // consuming nothing.
    EXPECT_FALSE(CBS_get_any_ber_asn1_element(&cbs, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(CBS_len(&cbs), 2u);
}

TEST(CbsDer, ElementPastTheEndLeavesCursor)
{
    // The SEQUENCE claims 5 content bytes, but only 3 follow.
    const Bytes in = hexBytes("30 05 02 01 01");
    CBS cbs = View(in);
    CBS out;
    // Both the tagged and the untagged reader fail on the overrun, and the cursor is still at the
    // start.
    EXPECT_FALSE(CBS_get_asn1(&cbs, &out, CBS_ASN1_SEQUENCE));
    EXPECT_FALSE(CBS_get_any_asn1(&cbs, &out, nullptr));
    EXPECT_EQ(CBS_len(&cbs), in.size());
}

TEST(CbsDer, WrongTagConsumesTheElement)
{
    // An OCTET STRING holding aa, then an INTEGER holding 5.
    const Bytes in = hexBytes("04 01 aa 02 01 05");
    CBS cbs = View(in);
    CBS out;
    // out starts as an empty view so the check below can show it was not written.
    CBS_init(&out, nullptr, 0);
    // The tag does not match, yet the call still steps past the OCTET STRING, unlike the overrun
    // above. A caller that wants to try another tag at the same place must keep its own copy of
    // the cursor from before the call.
    EXPECT_FALSE(CBS_get_asn1(&cbs, &out, CBS_ASN1_INTEGER));
    EXPECT_EQ(ToHex(cbs), "02 01 05");
    EXPECT_EQ(CBS_len(&out), 0u);  // not written on failure
    uint64_t value = 0;
    // The cursor now sits on the INTEGER, which reads normally.
    EXPECT_TRUE(CBS_get_asn1_uint64(&cbs, &value));
    EXPECT_EQ(value, 5u);
}

TEST(CbsDer, ContentsElementAndSkip)
{
    // A SEQUENCE holding INTEGER 5, then an empty OCTET STRING, then an empty SET.
    const Bytes in = hexBytes("30 03 02 01 05 04 00 31 00");
    CBS cbs = View(in);
    CBS element;
    // CBS_get_asn1_element keeps the header in its output, whereas CBS_get_asn1 gives the contents
    // only.
    ASSERT_TRUE(CBS_get_asn1_element(&cbs, &element, CBS_ASN1_SEQUENCE));
    EXPECT_EQ(ToHex(element), "30 03 02 01 05");
    ASSERT_TRUE(CBS_get_asn1(&cbs, nullptr, CBS_ASN1_OCTETSTRING));  // skipped
    CBS contents;
    unsigned tag = 0;
    // CBS_get_any_asn1 accepts any tag, reports it and hands out the contents, which are empty
    // here.
    ASSERT_TRUE(CBS_get_any_asn1(&cbs, &contents, &tag));
    EXPECT_EQ(tag, CBS_ASN1_SET);
    EXPECT_EQ(CBS_len(&contents), 0u);
    EXPECT_EQ(CBS_len(&cbs), 0u);
    CBS again = View(in);
    // Unlike CBS_get_asn1 above, the untyped reader refuses a null out and leaves the cursor
    // whole.
    EXPECT_FALSE(CBS_get_any_asn1(&again, nullptr, nullptr));  // out is required
    EXPECT_EQ(CBS_len(&again), in.size());
}

// INTEGER contents: minimality, sign, and the 64-bit readers.
TEST(CbsDer, Integers)
{
    // valid and negative describe the raw contents; uintOk and intOk say whether the 64-bit
    // readers accept those contents once they are wrapped as an INTEGER element, with the values
    // they should yield.
    struct Case
    {
        const char* contents;
        bool valid;
        bool negative;
        bool uintOk;
        uint64_t uintValue;
        bool intOk;
        int64_t intValue;
    } kCases[] = {
        {"00", true, false, true, 0, true, 0},
        {"7f", true, false, true, 127, true, 127},
        {"00 80", true, false, true, 128, true, 128},
        {"01 00", true, false, true, 256, true, 256},
        {"80", true, true, false, 0, true, -128},
        {"ff", true, true, false, 0, true, -1},
        {"ff 7f", true, true, false, 0, true, -129},
        {"7f ff ff ff ff ff ff ff", true, false, true, 0x7fffffffffffffff, true, std::numeric_limits<int64_t>::max()},
        {"80 00 00 00 00 00 00 00", true, true, false, 0, true, std::numeric_limits<int64_t>::min()},
        // 2^64 - 1 needs a ninth byte: unsigned only.
        {"00 ff ff ff ff ff ff ff ff", true, false, true, 0xffffffffffffffff, false, 0},
        {"00 80 00 00 00 00 00 00 00", true, false, true, 0x8000000000000000, false, 0},
        // Nine significant bytes.
        {"01 00 00 00 00 00 00 00 00", true, false, false, 0, false, 0},
        // Not minimal.
        {"00 7f", false, false, false, 0, false, 0},
        {"00 00", false, false, false, 0, false, 0},
        {"ff 80", false, true, false, 0, false, 0},
        {"ff ff", false, true, false, 0, false, 0},
        // Empty.
        {"", false, false, false, 0, false, 0},
    };
    // A leading 00 is allowed only when the next byte has its top bit set, so "00 80" is 128 but
    // "00 7f" is refused. Likewise ff may lead only before a byte with the top bit set, so "ff 7f"
    // is -129 while "ff 80" is refused, because 80 alone is already -128.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.contents);
        const Bytes contents = hexBytes(c.contents);
        CBS cbs = View(contents);
        int negative = -1;
        EXPECT_EQ(CBS_is_valid_asn1_integer(&cbs, &negative) != 0, c.valid);
        // Empty contents have no first byte, so the sign is not checked for them.
        if (!contents.empty())
        {
            EXPECT_EQ(negative != 0, c.negative);  // stored before the minimality test
        }
        // Unsigned means valid with a clear sign bit.
        EXPECT_EQ(CBS_is_unsigned_asn1_integer(&cbs) != 0, c.valid && !c.negative);

        // The 64-bit readers take a whole element, so the contents are wrapped with an INTEGER
        // header first.
        const Bytes element = Rebuild(CBS_ASN1_INTEGER, contents);
        CBS in = View(element);
        uint64_t u = 0;
        // The unsigned reader allows a ninth byte only as a leading 00, so 2^64 - 1 fits while "01
        // 00 .. 00", with nine significant bytes, does not.
        EXPECT_EQ(CBS_get_asn1_uint64(&in, &u) != 0, c.uintOk);
        if (c.uintOk)
        {
            EXPECT_EQ(u, c.uintValue);
            ScopedCBB b;
            Bytes written;
            ASSERT_TRUE(CBB_init(b.get(), 0));
            // The writer must choose the same shortest form, adding the 00 byte for values such as
            // 0x8000000000000000.
            ASSERT_TRUE(CBB_add_asn1_uint64(b.get(), c.uintValue));
            ASSERT_TRUE(Finish(b.get(), &written));
            EXPECT_EQ(ToHex(written), ToHex(element));
        }
        in = View(element);
        int64_t i = 0;
        // The signed reader refuses "00 80 00 .. 00", which is 2^63, one past the int64_t maximum.
        EXPECT_EQ(CBS_get_asn1_int64(&in, &i) != 0, c.intOk);
        if (c.intOk)
        {
            EXPECT_EQ(i, c.intValue);
            ScopedCBB b;
            Bytes written;
            ASSERT_TRUE(CBB_init(b.get(), 0));
            ASSERT_TRUE(CBB_add_asn1_int64(b.get(), c.intValue));
            ASSERT_TRUE(Finish(b.get(), &written));
            EXPECT_EQ(ToHex(written), ToHex(element));
        }
    }
}

TEST(CbsDer, TaggedIntegers)
{
    // Each 82 identifier is context-specific primitive [2], which the reader writes as the tag
    // value 0x80000002. The second element holds f9, read as -7 in two's complement, and the last
    // element is a plain INTEGER.
    const Bytes in = hexBytes("82 01 07 82 01 f9 02 01 07");
    CBS cbs = View(in);
    uint64_t u = 0;
    int64_t i = 0;
    ASSERT_TRUE(CBS_get_asn1_uint64_tagged(&cbs, &u, 0x80000002));
    EXPECT_EQ(u, 7u);
    ASSERT_TRUE(CBS_get_asn1_int64_tagged(&cbs, &i, 0x80000002));
    EXPECT_EQ(i, -7);
    // The tag check fails on the universal INTEGER.
    EXPECT_FALSE(CBS_get_asn1_uint64_tagged(&cbs, &u, 0x80000002));  // plain INTEGER
}

// BIT STRING contents.
TEST(CbsDer, BitStrings)
{
    // The first content byte counts the unused low bits of the last byte, 0 to 7. Bits are
    // numbered from the top of each byte: bit n is in data byte n/8 under the mask 0x80 >> (n %
    // 8), so in "00 80 01" bit 0 is the 0x80 and bit 15 is the 0x01.
    struct Case
    {
        const char* contents;
        bool valid;
        unsigned setBit;    // a bit that must read as set, or ~0u
        unsigned clearBit;  // a bit that must read as clear
    } kCases[] = {
        {"00", true, ~0u, 0},
        {"03 f8", true, 0, 5},
        {"07 80", true, 0, 1},
        {"00 80 01", true, 15, 16},  // bit 16 lies past the data
        {"00 01", true, 7, 0},
        // No count, count above 7, a count with no byte, unused bits set.
        {"", false, ~0u, 0},
        {"08 00", false, ~0u, 0},
        {"03", false, ~0u, 0},
        {"03 f9", false, ~0u, 0},
        {"01 01", false, ~0u, 0},
    };
    // "03 f8" has 3 unused bits and f8 leaves them zero, so it is valid; "03 f9" sets one of them
    // and is refused; "03" announces a count with no byte to hold the bits.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.contents);
        const Bytes contents = hexBytes(c.contents);
        CBS cbs = View(contents);
        EXPECT_EQ(CBS_is_valid_asn1_bitstring(&cbs) != 0, c.valid);
        // ~0u marks rows with no bit to test as set, and that includes every invalid row.
        if (c.setBit != ~0u)
        {
            EXPECT_TRUE(CBS_asn1_bitstring_has_bit(&cbs, c.setBit));
        }
        // The clear bit is tested on every row, invalid ones included; bit 16 of "00 80 01" lies
        // past the data yet reads as clear rather than failing.
        EXPECT_FALSE(CBS_asn1_bitstring_has_bit(&cbs, c.clearBit));
    }
    // An invalid string has no bits set at all.
    const Bytes bad = hexBytes("01 ff");
    CBS cbs = View(bad);
    // "01 ff" has its only unused bit set, so the string is invalid, and even bit 0, whose byte
    // bit is 1, reads as clear.
    EXPECT_FALSE(CBS_asn1_bitstring_has_bit(&cbs, 0));
}

TEST(CbsDer, Booleans)
{
    struct Case
    {
        // ok is the expected result for the whole element read as a BOOLEAN; value is the int
        // written on success.
        const char* hex;
        bool ok;
        int value;
    } kCases[] = {
        {"01 01 00", true, 0}, {"01 01 ff", true, 1},     {"01 01 01", false, 0}, {"01 01 80", false, 0},
        {"01 00", false, 0},   {"01 02 00 00", false, 0}, {"02 01 00", false, 0},
    };
    // Only the contents 00 and ff are accepted; 01, 80, an empty body, two bytes and a non-BOOLEAN
    // tag are all refused.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes in = hexBytes(c.hex);
        CBS cbs = View(in);
        // The -1 shows whether the reader wrote anything.
        int value = -1;
        EXPECT_EQ(CBS_get_asn1_bool(&cbs, &value) != 0, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(value, c.value);
            ScopedCBB b;
            Bytes written;
            ASSERT_TRUE(CBB_init(b.get(), 0));
            // Any nonzero input writes the TRUE form ff, so passing 7 still rebuilds "01 01 ff".
            ASSERT_TRUE(CBB_add_asn1_bool(b.get(), c.value ? 7 : 0));
            ASSERT_TRUE(Finish(b.get(), &written));
            EXPECT_EQ(written, in);
        }
    }
}

TEST(CbsOptional, AbsentConsumesNothing)
{
    // An empty SEQUENCE where a constructed context-specific [0], the a0 identifier or tag
    // 0xa0000000, is asked for.
    const Bytes in = hexBytes("30 00");
    CBS cbs = View(in);
    const uint8_t marker = 0;
    CBS out;
    // out points at a one-byte marker so an unwritten out can be recognised by its address.
    CBS_init(&out, &marker, 1);
    int present = -1;
    // An absent element is success with present set to 0; the cursor keeps both bytes and out is
    // left as it was.
    ASSERT_TRUE(CBS_get_optional_asn1(&cbs, &out, &present, 0xa0000000));
    EXPECT_EQ(present, 0);
    EXPECT_EQ(CBS_len(&cbs), 2u);
    EXPECT_EQ(CBS_data(&out), &marker);  // left as it was

    CBS empty;
    CBS_init(&empty, nullptr, 0);
    present = -1;
    // An empty input also counts as absent, and out may then be null.
    ASSERT_TRUE(CBS_get_optional_asn1(&empty, nullptr, &present, CBS_ASN1_SEQUENCE));
    EXPECT_EQ(present, 0);
}

TEST(CbsOptional, PresentElement)
{
    const Bytes in = hexBytes("a0 03 02 01 05 30 00");
    CBS cbs = View(in);
    CBS out;
    int present = 0;
    // The [0] wrapper is consumed and out gets its contents, leaving the next element in the
    // cursor.
    ASSERT_TRUE(CBS_get_optional_asn1(&cbs, &out, &present, 0xa0000000));
    EXPECT_EQ(present, 1);
    EXPECT_EQ(ToHex(out), "02 01 05");
    EXPECT_EQ(ToHex(cbs), "30 00");
    // A present element that runs past the end fails and consumes nothing.
    const Bytes truncated = hexBytes("a0 05 02 01");
    CBS t = View(truncated);
    // A truncated present element fails, unlike an absent one.
    EXPECT_FALSE(CBS_get_optional_asn1(&t, &out, &present, 0xa0000000));
    EXPECT_EQ(CBS_len(&t), truncated.size());
}

TEST(CbsOptional, OctetString)
{
    struct Case
    {
        // present and value are checked only when the call succeeds.
        const char* hex;
        bool ok;
        int present;
        const char* value;
    } kCases[] = {
        {"a0 03 04 01 aa", true, 1, "aa"},
        {"a0 02 04 00", true, 1, ""},
        {"30 00", true, 0, ""},
        {"", true, 0, ""},
        // Not an OCTET STRING inside, or more than one element.
        {"a0 03 02 01 01", false, 0, ""},
        {"a0 05 04 01 aa 05 00", false, 0, ""},
        {"a0 00", false, 0, ""},
    };
    // "a0 03 04 01 aa" wraps an OCTET STRING holding aa; "a0 00" is present but holds no OCTET
    // STRING and is refused; "a0 05 04 01 aa 05 00" holds an extra NULL after the OCTET STRING.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes in = hexBytes(c.hex);
        CBS cbs = View(in);
        const uint8_t marker = 0;
        CBS out;
        // The same marker is used as above, so a reset of out can be told apart from an untouched
        // one.
        CBS_init(&out, &marker, 1);
        int present = -1;
        EXPECT_EQ(CBS_get_optional_asn1_octet_string(&cbs, &out, &present, 0xa0000000) != 0, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(present, c.present);
            EXPECT_EQ(ToHex(out), c.value);
            // Unlike CBS_get_optional_asn1, which left out untouched, this reader resets out to an
            // empty view when the element is absent.
            if (!c.present)
            {
                EXPECT_EQ(CBS_data(&out), nullptr);  // the empty cursor
            }
        }
    }
}

TEST(CbsOptional, BoolAndUint64)
{
    // Each input goes through both readers, which ask for the same tag but expect different inner
    // types.
    struct Case
    {
        const char* hex;
        bool boolOk;
        int boolValue;
        bool uintOk;
        uint64_t uintValue;
    } kCases[] = {
        {"a1 03 01 01 ff", true, 1, false, 0},
        {"a1 03 01 01 00", true, 0, false, 0},
        {"a1 03 02 01 05", false, 0, true, 5},
        {"a1 04 02 02 00 80", false, 0, true, 128},
        // Absent: the defaults (1 and 42).
        {"30 00", true, 1, true, 42},
        // Bad contents inside a present element.
        {"a1 03 01 01 01", false, 0, false, 0},
        {"a1 03 02 01 80", false, 0, false, 0},
        {"a1 06 02 01 05 02 01 05", false, 0, false, 0},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes in = hexBytes(c.hex);
        CBS cbs = View(in);
        int b = -1;
        // 0xa0000001 is constructed context-specific [1], the a1 identifier; when it is absent the
        // reader yields the default 1.
        EXPECT_EQ(CBS_get_optional_asn1_bool(&cbs, &b, 0xa0000001, 1) != 0, c.boolOk);
        if (c.boolOk)
        {
            EXPECT_EQ(b, c.boolValue);
        }
        // The bool reader may have advanced the cursor, so the uint64 read starts again from the
        // input.
        cbs = View(in);
        uint64_t u = 0;
        // The default 42 comes back when a1 is absent. An INTEGER inside a1 fails the bool reader,
        // a BOOLEAN fails the uint64 reader, and a negative INTEGER or two INTEGERs inside fail
        // both.
        EXPECT_EQ(CBS_get_optional_asn1_uint64(&cbs, &u, 0xa0000001, 42) != 0, c.uintOk);
        if (c.uintOk)
        {
            EXPECT_EQ(u, c.uintValue);
        }
    }
}
