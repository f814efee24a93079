// Shared readers of the DER parsers: booleans, bit strings, algorithm
// identifiers, validity, subject public key info, extensions, tag and
// byte-string helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DerTestUtil.h"
#include "read_utils.h"

using namespace dertest;

// Exercises the shared DER readers on hand-built byte strings. Each case wraps bytes in a CBS
// view, calls one reader, and checks both the result code and what landed in the outputs. Readers
// advance the CBS they are given, so the multi-element test feeds one buffer through successive
// calls in a fixed order. Failure cases check that outputs keep their sentinel values (-1, 99, 1
// or an empty CBS), so a failed read leaves outputs as they were. Null arguments give
// asndErrInvalidArgument, except in the equality and bit helpers, which answer not-matched or 0.
TEST(AsndTags, Helpers)
{
    // Tags follow the CBS layout, with class and constructed bits in the top byte. 0xa0 is
    // context-specific (0x80) plus constructed (0x20), and the tag number sits in the low bits, so
    // [3] becomes 0xa0000003.
    EXPECT_EQ(AsndConstructContextSpecificTag(0), 0xa0000000u);
    EXPECT_EQ(AsndConstructContextSpecificTag(3), 0xa0000003u);
    // Only the constructed bit decides. SEQUENCE and the [1] built above both carry it. 0x80000001
    // is a primitive context-specific tag and INTEGER is a primitive universal tag, so both give
    // asndErrInvalidFormat rather than a boolean false.
    EXPECT_EQ(AsndIsTagConstructed(CBS_ASN1_SEQUENCE), asndErrOk);
    EXPECT_EQ(AsndIsTagConstructed(0xa0000001), asndErrOk);
    EXPECT_EQ(AsndIsTagConstructed(0x80000001), asndErrInvalidFormat);
    EXPECT_EQ(AsndIsTagConstructed(CBS_ASN1_INTEGER), asndErrInvalidFormat);
}

TEST(AsndReaders, SimpleElements)
{
    // Elements in order: a SEQUENCE holding 05, an empty SET, OCTET STRING aa, INTEGER 80, an
    // empty constructed [1], and a primitive 81 00 kept for the failure checks.
    const Bytes in = hexBytes("30 01 05 31 00 04 01 aa 02 01 80 a1 00 81 00");
    CBS cbs = View(in);
    CBS out;
    // Each tag reader checks the tag, consumes the whole element from cbs, and returns only its
    // contents in out, so the SEQUENCE yields 05 without its tag or length.
    ASSERT_EQ(AsndReadSequenceTag(&cbs, &out), asndErrOk);
    EXPECT_EQ(ToHex(out), "05");
    // An empty SET still succeeds; out is then a zero-length view.
    ASSERT_EQ(AsndReadSetTag(&cbs, &out), asndErrOk);
    ASSERT_EQ(AsndReadOctetStringTag(&cbs, &out), asndErrOk);
    EXPECT_EQ(ToHex(out), "aa");
    ASSERT_EQ(AsndReadIntegerTag(&cbs, &out), asndErrOk);  // the value is not checked
    EXPECT_EQ(ToHex(out), "80");
    ASSERT_EQ(AsndReadConstructedTag(&cbs, &out, 0xa0000001), asndErrOk);
    // A primitive tag is refused before anything is read.
    EXPECT_EQ(AsndReadConstructedTag(&cbs, &out, 0x80000001), asndErrInvalidFormat);
    // Of the 15 input bytes, only 81 00 remains, which shows the refused constructed read consumed
    // nothing.
    EXPECT_EQ(CBS_len(&cbs), 2u);
    // The wrong element.
    EXPECT_EQ(AsndReadSequenceTag(&cbs, &out), asndErrInvalidFormat);
    // Either pointer being null is rejected as an argument error, not a format error.
    EXPECT_EQ(AsndReadSequenceTag(nullptr, &out), asndErrInvalidArgument);
    EXPECT_EQ(AsndReadSequenceTag(&cbs, nullptr), asndErrInvalidArgument);
}

TEST(AsndReaders, Boolean)
{
    // Input is the BOOLEAN contents only, without tag or length; the extension test covers the
    // tagged form.
    struct Case
    {
        const char* hex;
        AsndResult result;
        // Only meaningful when result is asndErrOk; DER allows exactly one byte, 00 or ff, so 01,
        // two bytes and empty all fail.
        int value;
    } kCases[] = {
        {"ff", asndErrOk, 1},
        {"00", asndErrOk, 0},
        {"01", asndErrInvalidFormat, 0},
        {"ff ff", asndErrInvalidFormat, 0},
        {"", asndErrInvalidFormat, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes in = hexBytes(c.hex);
        CBS cbs = View(in);
        // -1 is neither 0 nor 1, so any write on a failed read would show up.
        int value = -1;
        EXPECT_EQ(AsndReadBoolean(&cbs, &value), c.result);
        // On failure the sentinel must survive, meaning the reader writes value only after the
        // byte is validated.
        EXPECT_EQ(value, c.result == asndErrOk ? c.value : -1);
    }
}

TEST(AsndBitString, Parse)
{
    struct Case
    {
        // Contents of a BIT STRING: the first byte counts the unused low bits of the last byte,
        // and the rest are the bits. A count above 7 is refused even with no bytes after it, while
        // 01 01 fails because the single unused bit is set.
        const char* contents;
        AsndResult result;
        uint8_t unusedBits;
        const char* bytes;
    } kCases[] = {
        {"07 80", asndErrOk, 7, "80"},
        {"00 ab cd", asndErrOk, 0, "ab cd"},
        {"05", asndErrOk, 5, ""},  // no byte after the count: any count accepted
        {"00", asndErrOk, 0, ""},
        {"01 01", asndErrInvalidFormat, 0, ""},
        {"08 00", asndErrInvalidFormat, 0, ""},
        {"08", asndErrInvalidFormat, 0, ""},
        {"", asndErrInvalidFormat, 0, ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.contents);
        const Bytes in = hexBytes(c.contents);
        AsndParsedBitString bits;
        AsndParsedBitStringInit(&bits);
        // 99 lies outside the valid 0..7 range, so a partial write on failure would be detected.
        bits.unusedBits = 99;
        // The parser takes the contents by value and has no cursor to advance.
        EXPECT_EQ(AsndParseBitString(View(in), &bits), c.result);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(bits.unusedBits, c.unusedBits);
            // bytes excludes the leading count byte, so 07 80 yields 80.
            EXPECT_EQ(ToHex(bits.bytes), c.bytes);
        }
        else
        {
            EXPECT_EQ(bits.unusedBits, 99);  // unchanged
        }
    }
    // A null output is an argument error even for valid contents.
    EXPECT_EQ(AsndParseBitString(View(hexBytes("00")), nullptr), asndErrInvalidArgument);
}

TEST(AsndBitString, AssertBit)
{
    const Bytes top = hexBytes("00 80");
    const Bytes low = hexBytes("00 01");
    const Bytes twoBytes = hexBytes("07 00 80");
    AsndParsedBitString bits;
    ASSERT_EQ(AsndParseBitString(View(top), &bits), asndErrOk);
    // Bits count from the most significant bit of the first byte: bit 0 is 0x80 and bit 7 is 0x01,
    // so 80 sets only bit 0.
    EXPECT_EQ(AsndParsedBitStringAssertBit(&bits, 0), 1);
    EXPECT_EQ(AsndParsedBitStringAssertBit(&bits, 1), 0);
    // Asking past the last byte returns 0 rather than an error, so trailing bytes that were never
    // encoded read as cleared bits.
    EXPECT_EQ(AsndParsedBitStringAssertBit(&bits, 8), 0);  // past the bytes
    ASSERT_EQ(AsndParseBitString(View(low), &bits), asndErrOk);
    EXPECT_EQ(AsndParsedBitStringAssertBit(&bits, 7), 1);
    EXPECT_EQ(AsndParsedBitStringAssertBit(nullptr, 0), 0);
    // Key usage with two bytes: bit 8 (decipherOnly) is the top bit of the second.
    ASSERT_EQ(AsndParseBitString(View(twoBytes), &bits), asndErrOk);
    // With seven unused bits, the second byte 80 still carries its top bit, which is bit 8; the
    // first byte 00 leaves bit 0 clear.
    EXPECT_EQ(AsndParsedBitStringAssertBit(&bits, 8), 1);
    EXPECT_EQ(AsndParsedBitStringAssertBit(&bits, 0), 0);
}

TEST(AsndAlgorithmIdentifier, Read)
{
    struct Case
    {
        // A whole AlgorithmIdentifier element, tag and length included.
        const char* hex;
        AsndResult result;
        const char* oid;
        // Parameters are kept as a raw element with tag and length (05 00 for NULL), or empty when
        // absent.
        const char* parameters;
    } kCases[] = {
        // GOST R 34.11-2012 256 without parameters, with NULL, with a SEQUENCE.
        {"30 0a 06 08 2a 85 03 07 01 01 02 02", asndErrOk, "2a 85 03 07 01 01 02 02", ""},
        {"30 0c 06 08 2a 85 03 07 01 01 02 02 05 00", asndErrOk, "2a 85 03 07 01 01 02 02", "05 00"},
        {"30 07 06 01 2a 30 02 05 00", asndErrOk, "2a", "30 02 05 00"},
        // Two parameter elements, no OID first, not a SEQUENCE, bad inner DER.
        {"30 07 06 01 2a 05 00 05 00", asndErrInvalidFormat, "", ""},
        {"30 02 05 00", asndErrInvalidFormat, "", ""},
        {"31 03 06 01 2a", asndErrInvalidFormat, "", ""},
        {"30 05 06 01 2a 05 81", asndErrInvalidFormat, "", ""},
        {"30 00", asndErrInvalidFormat, "", ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes in = hexBytes(c.hex);
        CBS cbs = View(in);
        // Starting from the empty form makes the failure check on algorithmOid meaningful.
        AsndAlgorithmIdentifier algorithm = AsndAlgorithmIdentifierMakeEmpty();
        EXPECT_EQ(AsndReadAlgorithmIdentifier(&cbs, &algorithm), c.result);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(ToHex(algorithm.algorithmOid), c.oid);
            EXPECT_EQ(ToHex(algorithm.algorithmParameters), c.parameters);
            // Success must consume the entire SEQUENCE from cbs.
            EXPECT_EQ(CBS_len(&cbs), 0u);
        }
        else
        {
            // A failed read leaves the OID empty rather than pointing into the input.
            EXPECT_EQ(CBS_len(&algorithm.algorithmOid), 0u);
        }
    }
}

TEST(AsndAlgorithmIdentifier, Compare)
{
    const Bytes none = hexBytes("30 03 06 01 2a");
    const Bytes null = hexBytes("30 05 06 01 2a 05 00");
    const Bytes other = hexBytes("30 03 06 01 2b");
    // Left uninitialised; each is filled by a read that must succeed before any comparison.
    AsndAlgorithmIdentifier a, b, c, d;
    CBS cbs = View(none);
    ASSERT_EQ(AsndReadAlgorithmIdentifier(&cbs, &a), asndErrOk);
    cbs = View(null);
    ASSERT_EQ(AsndReadAlgorithmIdentifier(&cbs, &b), asndErrOk);
    cbs = View(other);
    ASSERT_EQ(AsndReadAlgorithmIdentifier(&cbs, &c), asndErrOk);
    cbs = View(none);
    ASSERT_EQ(AsndReadAlgorithmIdentifier(&cbs, &d), asndErrOk);
    // Two separate reads of the same bytes compare equal, so comparison goes by OID and parameter
    // bytes, not by identity.
    EXPECT_EQ(AsndAlgorithmIdentifierCompare(&a, &d), asndErrOk);
    EXPECT_EQ(AsndAlgorithmIdentifierCompare(&a, &b), asndErrNotMatched);  // absent vs NULL
    EXPECT_EQ(AsndAlgorithmIdentifierCompare(&a, &c), asndErrNotMatched);
    // Unlike AsndIsEqualCbs, a null side here is an argument error.
    EXPECT_EQ(AsndAlgorithmIdentifierCompare(&a, nullptr), asndErrInvalidArgument);
    EXPECT_EQ(AsndAlgorithmIdentifierCompare(nullptr, &a), asndErrInvalidArgument);
    // After Clean, a compares equal to a freshly Init'd identifier, so both leave the same empty
    // state.
    AsndAlgorithmIdentifierClean(&a);
    AsndAlgorithmIdentifier empty;
    AsndAlgorithmIdentifierInit(&empty);
    EXPECT_EQ(AsndAlgorithmIdentifierCompare(&a, &empty), asndErrOk);
}

TEST(AsndValidity, Read)
{
    struct Case
    {
        const char* hex;
        AsndResult result;
    } kCases[] = {
        // UTCTime 700101000000Z, GeneralizedTime 20500101000000Z.
        {"30 20 17 0d 37 30 30 31 30 31 30 30 30 30 30 30 5a 18 0f 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5a",
         asndErrOk},
        // A fraction is not accepted here.
        {"30 24 17 0d 37 30 30 31 30 31 30 30 30 30 30 30 5a 18 11 32 30 35 30 30 31 30 31 30 30 30 30 30 30 2e 35 5a",
         asndErrInvalidFormat},
        // One time only; a third element after.
        {"30 0f 17 0d 37 30 30 31 30 31 30 30 30 30 30 30 5a", asndErrInvalidFormat},
        {"30 22 17 0d 37 30 30 31 30 31 30 30 30 30 30 30 5a 18 0f 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5a 05 "
         "00",
         asndErrInvalidFormat},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes in = hexBytes(c.hex);
        CBS cbs = View(in);
        // 1 is a sentinel that no valid time in these cases produces.
        der_time_t notBefore = 1, notAfter = 1;
        // The SEQUENCE must hold exactly two times, and a UTCTime may be followed by a
        // GeneralizedTime.
        EXPECT_EQ(AsndReadValidityPeriod(&cbs, &notBefore, &notAfter), c.result);
        if (c.result == asndErrOk)
        {
            // The two results differ by 25246080000000000, which is (80*365 + 20) days * 86400 s *
            // 10^7, so der_time_t counts 100-nanosecond units.
            EXPECT_EQ(notBefore, 116444736000000000u);
            EXPECT_EQ(notAfter, 141690816000000000u);
        }
        else
        {
            // Neither output is touched unless the whole period parses.
            EXPECT_EQ(notBefore, 1u);
            EXPECT_EQ(notAfter, 1u);
        }
    }
}

TEST(AsndSubjectPublicKeyInfo, Read)
{
    struct Case
    {
        const char* hex;
        // When false, nullptr is passed for the unused-bit count, and the reader then accepts only
        // keys with zero unused bits.
        bool takeUnusedBits;
        AsndResult result;
        const char* key;
        uint8_t unusedBits;
    } kCases[] = {
        {"30 0a 30 03 06 01 2a 03 03 00 04 aa", false, asndErrOk, "04 aa", 0},
        {"30 0a 30 03 06 01 2a 03 03 00 04 aa", true, asndErrOk, "04 aa", 0},
        {"30 09 30 03 06 01 2a 03 02 04 f0", true, asndErrOk, "f0", 4},
        // Unused bits where the caller takes no count.
        {"30 09 30 03 06 01 2a 03 02 04 f0", false, asndErrInvalidArgument, "", 0},
        // Unused bits set, one more element, no BIT STRING.
        {"30 09 30 03 06 01 2a 03 02 04 f1", true, asndErrInvalidFormat, "", 0},
        {"30 0c 30 03 06 01 2a 03 03 00 04 aa 05 00", true, asndErrInvalidFormat, "", 0},
        {"30 05 30 03 06 01 2a", true, asndErrInvalidFormat, "", 0},
        {"30 08 30 03 06 01 2a 04 01 00", true, asndErrInvalidFormat, "", 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const Bytes in = hexBytes(c.hex);
        CBS cbs = View(in);
        AsndAlgorithmIdentifier algorithm = AsndAlgorithmIdentifierMakeEmpty();
        CBS key = AsndMakeEmptyCbs();
        uint8_t unusedBits = 99;
        // Case 4 shows that a nonzero count with no place to report it is an argument error, while
        // f1 with four unused bits fails as a format error because its unused low bits are not
        // zero.
        EXPECT_EQ(AsndReadSubjectPublicKeyInfo(&cbs, &algorithm, &key, c.takeUnusedBits ? &unusedBits : nullptr),
                  c.result);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(ToHex(algorithm.algorithmOid), "2a");
            // key is the BIT STRING contents after the count byte, so 03 03 00 04 aa yields 04 aa.
            EXPECT_EQ(ToHex(key), c.key);
            if (c.takeUnusedBits)
            {
                EXPECT_EQ(unusedBits, c.unusedBits);
            }
        }
        else
        {
            EXPECT_EQ(CBS_len(&key), 0u);
            // On failure key stays empty and the count keeps its 99 sentinel.
            EXPECT_EQ(unusedBits, 99);
        }
    }
}

TEST(AsndExtension, Parse)
{
    struct Case
    {
        const char* contents;  // inside the Extension SEQUENCE
        AsndResult result;
        // 1 or 0; an absent flag and an explicit 01 01 00 both yield 0.
        int critical;
        // Value is the OCTET STRING contents with its 04 tag and length removed, unlike algorithm
        // parameters, which keep theirs.
        const char* value;
    } kCases[] = {
        // keyUsage, critical TRUE.
        {"06 03 55 1d 0f 01 01 ff 04 04 03 02 01 06", asndErrOk, 1, "03 02 01 06"},
        // Absent critical flag, and an explicitly encoded FALSE.
        {"06 03 55 1d 0f 04 04 03 02 01 06", asndErrOk, 0, "03 02 01 06"},
        {"06 03 55 1d 0f 01 01 00 04 00", asndErrOk, 0, ""},
        // A BOOLEAN byte other than 00 and FF, a trailing element, no value.
        {"06 03 55 1d 0f 01 01 01 04 00", asndErrInvalidFormat, 0, ""},
        {"06 03 55 1d 0f 04 00 05 00", asndErrInvalidFormat, 0, ""},
        {"06 03 55 1d 0f 01 01 ff", asndErrInvalidFormat, 0, ""},
        {"04 00", asndErrInvalidFormat, 0, ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.contents);
        const Bytes in = hexBytes(c.contents);
        CBS oid = AsndMakeEmptyCbs();
        CBS value = AsndMakeEmptyCbs();
        int critical = -1;
        // Contents go in by value, so a trailing element after the value must be detected inside
        // the parser.
        EXPECT_EQ(AsndParseCertificateExtension(View(in), &oid, &critical, &value), c.result);
        if (c.result == asndErrOk)
        {
            EXPECT_EQ(ToHex(oid), "55 1d 0f");
            EXPECT_EQ(critical, c.critical);
            EXPECT_EQ(ToHex(value), c.value);
        }
        else
        {
            // critical keeps -1 on failure, including when the bad BOOLEAN byte is met before the
            // value.
            EXPECT_EQ(critical, -1);
        }
    }
}

TEST(AsndBytes, Helpers)
{
    const Bytes a = hexBytes("01 02");
    const Bytes b = hexBytes("01 02");
    const Bytes c = hexBytes("01 03");
    CBS ca = AsndMakeCbs(a.data(), a.size());
    CBS cb = AsndMakeCbs(b.data(), b.size());
    CBS cc = AsndMakeCbs(c.data(), c.size());
    // Same first byte as a but one byte long, to check that a prefix does not match.
    CBS prefix = AsndMakeCbs(a.data(), 1);
    CBS e1 = AsndMakeEmptyCbs();
    // Zero-length view over real memory, in contrast to the null-data empty view.
    CBS e2 = AsndMakeCbs(a.data(), 0);
    // The empty CBS carries a null data pointer.
    EXPECT_EQ(CBS_data(&e1), nullptr);
    EXPECT_EQ(CBS_len(&e1), 0u);
    EXPECT_EQ(AsndIsEqualCbs(&ca, &cb), asndErrOk);
    EXPECT_EQ(AsndIsEqualCbs(&ca, &cc), asndErrNotMatched);
    EXPECT_EQ(AsndIsEqualCbs(&ca, &prefix), asndErrNotMatched);
    // Two empty views compare equal even though only one has a null data pointer.
    EXPECT_EQ(AsndIsEqualCbs(&e1, &e2), asndErrOk);
    // A null side answers not-matched rather than an argument error, unlike
    // AsndAlgorithmIdentifierCompare.
    EXPECT_EQ(AsndIsEqualCbs(&ca, nullptr), asndErrNotMatched);
}
