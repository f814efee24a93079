// Byte-string builder: identifiers, DER lengths with their moves, fixed
// prefixes, the sticky error, fixed buffers, finishing, discarding,
// integers, object identifiers from text and SET OF order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "DerTestUtil.h"
#include "bytestring.h"

using namespace dertest;

// The plain forms append big-endian and the le forms little-endian. The values are chosen so that
// the output counts up from 01 to 20 only if every byte lands in order.
TEST(CbbRaw, FixedWidthValues)
{
    ScopedCBB b;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    ASSERT_TRUE(CBB_add_u8(b.get(), 0x01));
    ASSERT_TRUE(CBB_add_u16(b.get(), 0x0203));
    ASSERT_TRUE(CBB_add_u24(b.get(), 0x040506));
    ASSERT_TRUE(CBB_add_u32(b.get(), 0x0708090a));
    ASSERT_TRUE(CBB_add_u64(b.get(), 0x0b0c0d0e0f101112));
    ASSERT_TRUE(CBB_add_u16le(b.get(), 0x1413));
    ASSERT_TRUE(CBB_add_u32le(b.get(), 0x18171615));
    ASSERT_TRUE(CBB_add_u64le(b.get(), 0x201f1e1d1c1b1a19));
    ASSERT_TRUE(CBB_add_zeros(b.get(), 2));
    Bytes out;
    ASSERT_TRUE(Finish(b.get(), &out));
    EXPECT_EQ(ToHex(out), "01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e "
                          "1f 20 00 00");
}

// 0x1000000 does not fit in 24 bits. The failure sticks: every later append and the finish also
// fail.
TEST(CbbRaw, U24OutOfRangePoisonsTheBuilder)
{
    ScopedCBB b;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    EXPECT_FALSE(CBB_add_u24(b.get(), 0x1000000));
    EXPECT_FALSE(CBB_add_u8(b.get(), 0));
    uint8_t* data = nullptr;
    size_t len = 0;
    EXPECT_FALSE(CBB_finish(b.get(), &data, &len));
}

TEST(CbbRaw, ReserveAndDidWrite)
{
    ScopedCBB b;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    uint8_t* p = nullptr;
    // CBB_reserve only makes room. The length grows only by the 2 bytes that CBB_did_write
    // commits.
    ASSERT_TRUE(CBB_reserve(b.get(), &p, 4));
    std::memcpy(p, "\xde\xad", 2);
    ASSERT_TRUE(CBB_did_write(b.get(), 2));
    EXPECT_EQ(CBB_len(b.get()), 2u);
    // Past the capacity reserved: refused, without poisoning.
    EXPECT_FALSE(CBB_did_write(b.get(), 1u << 20));
    // CBB_add_space reserves and commits in one step, which shows the refused commit left the
    // builder usable.
    ASSERT_TRUE(CBB_add_space(b.get(), &p, 1));
    *p = 0xbe;
    Bytes out;
    ASSERT_TRUE(Finish(b.get(), &out));
    EXPECT_EQ(ToHex(out), "de ad be");
}

// A parent with an open child refuses CBB_did_write, while the child itself can still reserve and
// append.
TEST(CbbRaw, DidWriteRefusedWithOpenChild)
{
    ScopedCBB b;
    CBB child;
    uint8_t* p = nullptr;
    ASSERT_TRUE(CBB_init(b.get(), 16));
    ASSERT_TRUE(CBB_add_u8_length_prefixed(b.get(), &child));
    EXPECT_FALSE(CBB_did_write(b.get(), 1));
    ASSERT_TRUE(CBB_reserve(&child, &p, 1));
    ASSERT_TRUE(CBB_add_u8(&child, 1));
}

TEST(CbbRaw, FixedPrefixes)
{
    ScopedCBB b;
    CBB c8, c16, c24;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    ASSERT_TRUE(CBB_add_u8_length_prefixed(b.get(), &c8));
    ASSERT_TRUE(CBB_add_u8(&c8, 0xaa));
    ASSERT_TRUE(CBB_add_u16_length_prefixed(&c8, &c16));
    ASSERT_TRUE(CBB_add_u16(&c16, 0xbbcc));
    ASSERT_TRUE(CBB_add_u24_length_prefixed(b.get(), &c24));  // closes c8 and c16
    ASSERT_TRUE(CBB_add_u8(&c24, 0xdd));
    Bytes out;
    ASSERT_TRUE(Finish(b.get(), &out));
    // c8 holds aa plus c16's 2-byte prefix and 2 contents, so its length is 05. c16's length is 00
    // 02, and c24's is 00 00 01.
    EXPECT_EQ(ToHex(out), "05 aa 00 02 bb cc 00 00 01 dd");
}

TEST(CbbRaw, PrefixOverflowPoisonsTheBuilder)
{
    ScopedCBB b;
    CBB child;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    ASSERT_TRUE(CBB_add_u8_length_prefixed(b.get(), &child));
    ASSERT_TRUE(CBB_add_zeros(&child, 255));
    // The flush writes c8's one-byte prefix, and 255 is the largest value it can take.
    ASSERT_TRUE(CBB_flush(b.get()));  // 255 fits
    ASSERT_TRUE(CBB_add_u8_length_prefixed(b.get(), &child));
    ASSERT_TRUE(CBB_add_zeros(&child, 256));
    // 256 does not fit the one-byte prefix, so the flush fails and the error sticks.
    EXPECT_FALSE(CBB_flush(b.get()));
    // Every later append fails, on the parent and on a fresh child alike.
    EXPECT_FALSE(CBB_add_u8(b.get(), 1));
    // Even an empty append fails once the builder has failed.
    EXPECT_FALSE(CBB_add_bytes(b.get(), nullptr, 0));
    EXPECT_FALSE(CBB_add_asn1(b.get(), &child, CBS_ASN1_SEQUENCE));
    uint8_t* data = nullptr;
    size_t len = 0;
    EXPECT_FALSE(CBB_finish(b.get(), &data, &len));
}

TEST(CbbRaw, FixedBuffer)
{
    uint8_t buf[4] = {0, 0, 0, 0};
    ScopedCBB b;
    ASSERT_TRUE(CBB_init_fixed(b.get(), buf, sizeof(buf)));
    ASSERT_TRUE(CBB_add_u24(b.get(), 0x010203));
    // Three of the four bytes are used, so a two-byte value no longer fits.
    EXPECT_FALSE(CBB_add_u16(b.get(), 0x0405));  // one byte of room left
    EXPECT_FALSE(CBB_add_u8(b.get(), 0x04));     // and the failure sticks
    // Bytes written before the failure stay in the caller's buffer.
    EXPECT_EQ(buf[0], 0x01);
}

TEST(CbbRaw, FixedBufferFinishMayPassNulls)
{
    uint8_t buf[2];
    CBB cbb;
    ASSERT_TRUE(CBB_init_fixed(&cbb, buf, sizeof(buf)));
    ASSERT_TRUE(CBB_add_u16(&cbb, 0xabcd));
    // A fixed builder writes into the caller's buffer, so it accepts null outputs for data and
    // length.
    ASSERT_TRUE(CBB_finish(&cbb, nullptr, nullptr));
    EXPECT_EQ(buf[0], 0xab);
    CBB_cleanup(&cbb);  // released: nothing left to free
}

TEST(CbbRaw, FinishFailures)
{
    ScopedCBB b;
    CBB child;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    ASSERT_TRUE(CBB_add_asn1(b.get(), &child, CBS_ASN1_SEQUENCE));
    uint8_t* data = nullptr;
    size_t len = 0;
    // Finishing is refused on a child, and cleaning up a child does nothing, so the child can
    // still be written.
    EXPECT_FALSE(CBB_finish(&child, &data, &len));
    CBB_cleanup(&child);  // ignored for a child
    ASSERT_TRUE(CBB_add_u8(&child, 0x05));
    // A growable builder must hand its buffer to someone.
    EXPECT_FALSE(CBB_finish(b.get(), nullptr, &len));
    EXPECT_FALSE(CBB_finish(b.get(), &data, nullptr));
    // Nothing was released: the builder still finishes.
    Bytes out;
    ASSERT_TRUE(Finish(b.get(), &out));
    // A SEQUENCE of one content byte, 05.
    EXPECT_EQ(ToHex(out), "30 01 05");
    // Released now.
    EXPECT_FALSE(CBB_add_u8(b.get(), 0));
    EXPECT_FALSE(CBB_flush(b.get()));
}

TEST(CbbRaw, ClosedChildCannotBeWritten)
{
    ScopedCBB b;
    CBB child;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    ASSERT_TRUE(CBB_add_asn1(b.get(), &child, CBS_ASN1_SEQUENCE));
    // The child's SEQUENCE is flushed with no contents, which gives 30 00.
    ASSERT_TRUE(CBB_add_u8(b.get(), 0x05));  // writing to the parent closes the child
    EXPECT_FALSE(CBB_add_u8(&child, 0x06));
    Bytes out;
    ASSERT_TRUE(Finish(b.get(), &out));
    EXPECT_EQ(ToHex(out), "30 00 05");
}

TEST(CbbRaw, DiscardChildKeepsIdentifier)
{
    ScopedCBB b;
    CBB child, grandchild;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    ASSERT_TRUE(CBB_add_u8(b.get(), 0x01));
    ASSERT_TRUE(CBB_add_asn1(b.get(), &child, CBS_ASN1_SEQUENCE));
    ASSERT_TRUE(CBB_add_asn1(&child, &grandchild, CBS_ASN1_OCTETSTRING));
    ASSERT_TRUE(CBB_add_u8(&grandchild, 0xaa));
    // The discard drops the child's length byte and contents, and every builder below it. The
    // identifier 30 already written stays, so the length is 2.
    CBB_discard_child(b.get());
    EXPECT_EQ(CBB_len(b.get()), 2u);
    // Nothing below the discarded child writes any more.
    EXPECT_FALSE(CBB_add_u8(&child, 0));
    EXPECT_FALSE(CBB_add_u8(&grandchild, 0));
    CBB_discard_child(b.get());  // no child: nothing happens
    Bytes out;
    ASSERT_TRUE(Finish(b.get(), &out));
    EXPECT_EQ(ToHex(out), "01 30");
}

// The top three bits of the tag become the identifier's class and constructed bits. Numbers of 31
// and above use the high form, base 128: 200 = 1*128 + 72 gives 81 48.
TEST(CbbDer, Identifiers)
{
    struct Case
    {
        unsigned tag;
        const char* hex;
    } kCases[] = {
        {CBS_ASN1_INTEGER, "02 00"},
        {CBS_ASN1_SEQUENCE, "30 00"},
        {0xa0000000, "a0 00"},
        {0x8000001e, "9e 00"},
        {0x0000001f, "1f 1f 00"},
        {0xa0000000 + 200, "bf 81 48 00"},
        {0x40000080, "5f 81 00 00"},
        {0x1fffffff, "1f 81 ff ff ff 7f 00"},
        // The builder does not refuse tag 0.
        {0, "00 00"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        ScopedCBB b;
        CBB child;
        Bytes out;
        ASSERT_TRUE(CBB_init(b.get(), 0));
        ASSERT_TRUE(CBB_add_asn1(b.get(), &child, c.tag));
        ASSERT_TRUE(Finish(b.get(), &out));
        EXPECT_EQ(ToHex(out), ToHex(hexBytes(c.hex)));
    }
}

// DER lengths: one byte reserved, widened and the contents moved on flush.
TEST(CbbDer, LongLengths)
{
    struct Case
    {
        size_t len;
        const char* header;
    } kCases[] = {
        {0, "04 00"},         {127, "04 7f"},         {128, "04 81 80"},         {255, "04 81 ff"},
        {256, "04 82 01 00"}, {65535, "04 82 ff ff"}, {65536, "04 83 01 00 00"}, {0x1000000, "04 84 01 00 00 00"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.len);
        ScopedCBB b;
        CBB child;
        ASSERT_TRUE(CBB_init(b.get(), 0));
        ASSERT_TRUE(CBB_add_asn1(b.get(), &child, CBS_ASN1_OCTETSTRING));
        uint8_t* p = nullptr;
        ASSERT_TRUE(CBB_add_space(&child, &p, c.len));
        for (size_t i = 0; i < c.len; i++)
            p[i] = static_cast<uint8_t>(i * 7);
        Bytes out;
        ASSERT_TRUE(Finish(b.get(), &out));
        const Bytes header = hexBytes(c.header);
        ASSERT_EQ(out.size(), header.size() + c.len);
        EXPECT_EQ(ToHex(out.data(), header.size()), ToHex(header));
        bool intact = true;
        for (size_t i = 0; i < c.len; i++)
            intact = intact && out[header.size() + i] == static_cast<uint8_t>(i * 7);
        EXPECT_TRUE(intact);
        // The output must also parse back as an OCTET STRING of the same length.
        CBS cbs = View(out);
        CBS contents;
        EXPECT_TRUE(CBS_get_asn1(&cbs, &contents, CBS_ASN1_OCTETSTRING));
        EXPECT_EQ(CBS_len(&contents), c.len);
    }
}

TEST(CbbDer, NestedLongLengths)
{
    ScopedCBB b;
    CBB outer, inner;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    ASSERT_TRUE(CBB_add_asn1(b.get(), &outer, CBS_ASN1_SEQUENCE));
    ASSERT_TRUE(CBB_add_asn1(&outer, &inner, CBS_ASN1_OCTETSTRING));
    ASSERT_TRUE(CBB_add_zeros(&inner, 300));
    ASSERT_TRUE(CBB_add_asn1_bool(&outer, 1));
    Bytes out;
    ASSERT_TRUE(Finish(b.get(), &out));
    // 300 contents + 4 header, then 3 for the BOOLEAN: 307 in the SEQUENCE.
    ASSERT_EQ(out.size(), 4u + 307u);
    // 0x133 is 307 and 0x12c is 300. Both headers widen, the inner one first.
    EXPECT_EQ(ToHex(out.data(), 8), "30 82 01 33 04 82 01 2c");
    // The BOOLEAN true is encoded as ff.
    EXPECT_EQ(ToHex(out.data() + out.size() - 3, 3), "01 01 ff");
}

// Integers take the fewest two's-complement bytes. An unsigned value with its top bit set gets a
// leading 00, so 0x80 gives 00 80 and 2^64 - 1 gives nine bytes.
TEST(CbbDer, Integers)
{
    struct Case
    {
        bool isSigned;
        uint64_t u;
        int64_t i;
        const char* hex;
    } kCases[] = {
        {false, 0, 0, "02 01 00"},
        {false, 0x7f, 0, "02 01 7f"},
        {false, 0x80, 0, "02 02 00 80"},
        {false, 0x100, 0, "02 02 01 00"},
        {false, 0xffffffffffffffff, 0, "02 09 00 ff ff ff ff ff ff ff ff"},
        {true, 0, 0, "02 01 00"},
        {true, 0, 127, "02 01 7f"},
        {true, 0, 128, "02 02 00 80"},
        {true, 0, -1, "02 01 ff"},
        {true, 0, -128, "02 01 80"},
        {true, 0, -129, "02 02 ff 7f"},
        {true, 0, -256, "02 02 ff 00"},
        {true, 0, INT64_MIN, "02 08 80 00 00 00 00 00 00 00"},
        {true, 0, INT64_MAX, "02 08 7f ff ff ff ff ff ff ff"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        ScopedCBB b;
        ASSERT_TRUE(CBB_init(b.get(), 0));
        ASSERT_TRUE(c.isSigned ? CBB_add_asn1_int64(b.get(), c.i) : CBB_add_asn1_uint64(b.get(), c.u));
        Bytes out;
        ASSERT_TRUE(Finish(b.get(), &out));
        EXPECT_EQ(ToHex(out), ToHex(hexBytes(c.hex)));
    }
}

TEST(CbbDer, TaggedValuesAndOctetString)
{
    ScopedCBB b;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    // Tag 0x80000001 is context-specific primitive [1], which gives identifier 81. The value -2
    // encodes as fe.
    ASSERT_TRUE(CBB_add_asn1_uint64_tagged(b.get(), 5, 0x80000001));
    ASSERT_TRUE(CBB_add_asn1_int64_tagged(b.get(), -2, 0x80000002));
    const uint8_t data[] = {0xca, 0xfe};
    ASSERT_TRUE(CBB_add_asn1_octet_string(b.get(), data, sizeof(data)));
    ASSERT_TRUE(CBB_add_asn1_bool(b.get(), 0));
    Bytes out;
    ASSERT_TRUE(Finish(b.get(), &out));
    EXPECT_EQ(ToHex(out), "81 01 05 82 01 fe 04 02 ca fe 01 01 00");
}

// The first two components join as 40 * first + second. 1.2 gives 42, which is 2a, and 2.999 gives
// 1079 = 8*128 + 55, which is 88 37. Under 2, the largest second component is 2^64 - 1 - 80.
TEST(CbbDer, ObjectIdentifiersFromText)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* hex;
    } kCases[] = {
        {"1.2.840.113549", true, "2a 86 48 86 f7 0d"},
        {"0.0", true, "00"},
        {"0.39", true, "27"},
        {"1.39", true, "4f"},
        {"2.5.29.37.0", true, "55 1d 25 00"},
        // Under 2 the second component is not limited to 39.
        {"2.999", true, "88 37"},
        {"2.18446744073709551535", true, "81 ff ff ff ff ff ff ff ff 7f"},
        {"1.2.18446744073709551615", true, "2a 81 ff ff ff ff ff ff ff ff 7f"},
        // Too few components, stray dots, other characters.
        {"", false, ""},
        {"1", false, ""},
        {"1.", false, ""},
        {"1..2", false, ""},
        {".1.2", false, ""},
        {"1.2.", false, ""},
        {"1.2 ", false, ""},
        {"1.2.a", false, ""},
        {"1.-2", false, ""},
        // First component above 2, second above 39 under 0 or 1.
        {"3.1", false, ""},
        {"1.40", false, ""},
        {"0.40", false, ""},
        // Leading zeros.
        {"1.02", false, ""},
        {"01.2", false, ""},
        {"1.2.00", false, ""},
        // 2^64 and 40 * 2 + second past 2^64 - 1.
        {"1.2.18446744073709551616", false, ""},
        {"2.18446744073709551536", false, ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        ScopedCBB b;
        ASSERT_TRUE(CBB_init(b.get(), 0));
        // A nonzero return means success. On success the builder's output must be checked.
        const bool ok = CBB_add_asn1_oid_from_text(b.get(), c.text, std::strlen(c.text)) != 0;
        EXPECT_EQ(ok, c.ok);
        if (c.ok)
        {
            Bytes out;
            ASSERT_TRUE(Finish(b.get(), &out));
            EXPECT_EQ(ToHex(out), ToHex(hexBytes(c.hex)));
        }
    }
    // The length bounds the text: a digit past it is not read.
    ScopedCBB b;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    // Only "1.2" lies within the 3 characters, so the output is just 2a.
    ASSERT_TRUE(CBB_add_asn1_oid_from_text(b.get(), "1.23", 3));
    Bytes out;
    ASSERT_TRUE(Finish(b.get(), &out));
    EXPECT_EQ(ToHex(out), "2a");
}

// The elements must come out sorted as byte strings: 04 01 00 comes before 04 02 00 00, and 04
// before 31. Equal elements are kept.
TEST(CbbDer, SetOfOrder)
{
    struct Case
    {
        const char* in;
        bool ok;
        const char* out;
    } kCases[] = {
        {"31 00 04 01 00", true, "04 01 00 31 00"},
        {"04 02 00 00 04 01 00", true, "04 01 00 04 02 00 00"},
        {"02 01 03 02 01 01 02 01 02", true, "02 01 01 02 01 02 02 01 03"},
        {"30 00 30 00", true, "30 00 30 00"},
        {"02 01 05", true, "02 01 05"},
        {"", true, ""},
        // Contents that are not whole DER elements.
        {"02 01 05 02 02", false, ""},
        {"04 81 01 00 04 00", false, ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.in);
        ScopedCBB b;
        CBB set;
        const Bytes in = hexBytes(c.in);
        ASSERT_TRUE(CBB_init(b.get(), 0));
        ASSERT_TRUE(CBB_add_asn1(b.get(), &set, CBS_ASN1_SET));
        ASSERT_TRUE(CBB_add_bytes(&set, in.data(), in.size()));
        // CBB_flush_asn1_set_of sorts the set's contents in place. CBB_data then shows them while
        // the set is still open.
        EXPECT_EQ(CBB_flush_asn1_set_of(&set) != 0, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(ToHex(CBB_data(&set), CBB_len(&set)), ToHex(hexBytes(c.out)));
        }
        else
        {
            // Refused contents do not poison the builder.
            EXPECT_TRUE(CBB_add_u8(&set, 0));
        }
    }
}
