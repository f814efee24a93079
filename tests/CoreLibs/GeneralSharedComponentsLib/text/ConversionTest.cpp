/*
 * Tests the nvs text conversions: wide text to UTF-8 and back, containers of text, hex and Base64
 * byte text, file-size text, number text and the RSA signer server type names. Each wide/UTF-8
 * conversion is checked through three forms: the one returning a new string, the one writing into
 * a target, and the noexcept one. Table tests run every row under SCOPED_TRACE so a failing row is
 * named in the output. Inputs and expectations above 0x7F are built from numeric values with
 * bytesOf and unitsOf rather than written as literals, so negative or out-of-range units reach the
 * functions exactly as listed.
 */
#include "Conversion.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/archive/iterators/dataflow_exception.hpp>
#include <gtest/gtest.h>

namespace
{

using Bytes = std::vector<unsigned char>;

// Builds a narrow string byte by byte; each value is cast to char, so 0xC3 lands as the single
// byte C3 whether char is signed or not.
std::string bytesOf(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// Builds a wide string unit by unit, which lets rows feed units such as -1, -257 or 0x7FFFFFFF
// that no literal would carry portably.
std::wstring unitsOf(std::initializer_list<std::int64_t> values)
{
    std::wstring s;
    for (auto v : values)
        s.push_back(static_cast<wchar_t>(v));
    return s;
}

// ---------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------

TEST(Utf8Test, EncodeTable)
{
    // Each row pairs one wide unit with its expected UTF-8 bytes. Worked example: 0x20AC is the
    // bits 0010 000010 101100, which the three-byte pattern 1110xxxx 10xxxxxx 10xxxxxx turns into
    // E2 82 AC. The row for 0x80000041 shows that a negative 32-bit unit keeps only its low byte,
    // 0x41.
    struct
    {
        std::int64_t unit;
        std::string bytes;
    } const kCases[] = {
        // one byte, negative values keep their low 8 bits
        {0x41, bytesOf({0x41})},
        {0x00, bytesOf({0x00})},
        {0x7F, bytesOf({0x7F})},
        {-1, bytesOf({0xFF})},
        {static_cast<std::int32_t>(0x80000041u), bytesOf({0x41})},
        // two to four bytes
        {0x80, bytesOf({0xC2, 0x80})},
        {0xE9, bytesOf({0xC3, 0xA9})},
        {0x7FF, bytesOf({0xDF, 0xBF})},
        {0x20AC, bytesOf({0xE2, 0x82, 0xAC})},
        {0xD800, bytesOf({0xED, 0xA0, 0x80})},  // surrogates are not refused
        {0xFFFF, bytesOf({0xEF, 0xBF, 0xBF})},
        {0x1F600, bytesOf({0xF0, 0x9F, 0x98, 0x80})},
        {0x10FFFF, bytesOf({0xF4, 0x8F, 0xBF, 0xBF})},
        // the 31-bit forms beyond Unicode
        {0x200000, bytesOf({0xF8, 0x88, 0x80, 0x80, 0x80})},
        {0x4000000, bytesOf({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80})},
        {0x7FFFFFFF, bytesOf({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF})},
    };
    // Every row goes through all three encode forms, so they must agree on every unit, including
    // the negative and 31-bit ones.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.unit);
        const std::wstring wide = unitsOf({c.unit});
        EXPECT_EQ(nvs::convert(wide, 0), c.bytes);
        // The target starts non-empty so the test proves the into-target form replaces its
        // contents rather than appending.
        std::string target = "stale";
        nvs::convert(wide, target);
        EXPECT_EQ(target, c.bytes);
        EXPECT_EQ(nvs::convert_noexcept(wide), c.bytes);
    }
}

TEST(Utf8Test, DecodeTable)
{
    // Each row pairs input bytes with the expected wide units. Worked example for "lead restarts
    // sequence": E2 82 opens a three-byte sequence, the lead C3 abandons it and opens a two-byte
    // one, and A9 completes that as 0xE9, so only 0xE9 comes out.
    struct
    {
        const char* name;
        std::string bytes;
        std::wstring units;
    } const kCases[] = {
        {"ascii", "abc", L"abc"},
        {"two bytes", bytesOf({0xC3, 0xA9}), unitsOf({0xE9})},
        {"three bytes", bytesOf({0xE2, 0x82, 0xAC}), unitsOf({0x20AC})},
        {"four bytes", bytesOf({0xF0, 0x9F, 0x98, 0x80}), unitsOf({0x1F600})},
        {"four-byte form above Unicode", bytesOf({0xF7, 0xBF, 0xBF, 0xBF}), unitsOf({0x1FFFFF})},
        // malformed input: the sequence is dropped, decoding goes on
        {"cut by ascii", bytesOf({0xC3, 0x41}), L"A"},
        {"lone lead at end", bytesOf({0x41, 0xC3}), L"A"},
        {"unfinished three bytes", bytesOf({0xE2, 0x82}), L""},
        {"lone continuation", bytesOf({0x80, 0x41}), L"A"},
        {"continuation after a character", bytesOf({0xC3, 0xA9, 0xA9, 0x41}), unitsOf({0xE9, 0x41})},
        {"F8 to FF ignored inside a sequence", bytesOf({0xC3, 0xFF, 0xA9}), unitsOf({0xE9})},
        {"FF alone", bytesOf({0xFF}), L""},
        {"five-byte form", bytesOf({0xF8, 0x88, 0x80, 0x80, 0x80}), L""},
        {"lead restarts sequence", bytesOf({0xE2, 0x82, 0xC3, 0xA9}), unitsOf({0xE9})},
        // no validation beyond the structure
        {"overlong zero", bytesOf({0xC0, 0x80}), unitsOf({0})},
        {"surrogate", bytesOf({0xED, 0xA0, 0x80}), unitsOf({0xD800})},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nvs::convert(c.bytes, 0), c.units);
        // As in the encode table, a stale target checks that decoding overwrites it.
        std::wstring target = L"stale";
        nvs::convert(c.bytes, target);
        EXPECT_EQ(target, c.units);
        EXPECT_EQ(nvs::convert_noexcept(c.bytes), c.units);
    }
}

TEST(Utf8Test, RoundTripUpToFourBytes)
{
    // The units sit at the edges that matter: either side of the surrogate range (0xD7FF, 0xE000),
    // the top of Unicode (0x10FFFF) and the largest four-byte value (0x1FFFFF). Five-byte values
    // are left out because the decode table shows they come back empty.
    const std::wstring text = unitsOf({0x41, 0xE9, 0x20AC, 0xD7FF, 0xE000, 0xFFFD, 0x1F600, 0x10FFFF, 0x1FFFFF});
    EXPECT_EQ(nvs::convert(nvs::convert(text, 0), 0), text);
    // Cyrillic as it arrives on a command line
    const std::string utf8 = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";
    // The reverse trip, UTF-8 to wide and back, must reproduce the original bytes.
    EXPECT_EQ(nvs::convert(nvs::convert(utf8, 0), 0), utf8);
}

TEST(Utf8Test, ContainersKeepOrderAndFirstKey)
{
    const std::vector<std::wstring> wide = {L"b", unitsOf({0xE9}), L""};
    const auto narrow = nvs::convert(wide);
    // ASSERT rather than EXPECT, so a wrong size stops the test before the indexed reads below.
    ASSERT_EQ(narrow.size(), 3u);
    EXPECT_EQ(narrow[1], bytesOf({0xC3, 0xA9}));
    EXPECT_EQ(narrow[2], "");
    EXPECT_EQ(nvs::convert(narrow), wide);

    // Two wide keys that encode to the same byte: the first in wide order stays.
    std::map<std::wstring, std::wstring> map;
    // -257 and -1 have the same low byte, 0xFF, so both encode to the one-byte key FF; in wide
    // order -257 comes first and its value is the one kept.
    map[unitsOf({-257})] = L"first";
    map[unitsOf({-1})] = L"second";
    map[L"k"] = unitsOf({0x20AC});
    const auto converted = nvs::convert(map);
    // Three wide keys give two narrow ones, because the two negative keys collapse into one.
    ASSERT_EQ(converted.size(), 2u);
    EXPECT_EQ(converted.at(bytesOf({0xFF})), "first");
    EXPECT_EQ(converted.at("k"), bytesOf({0xE2, 0x82, 0xAC}));
}

TEST(Utf8Test, ConvertForce)
{
    // Converting a string to a string returns the bytes untouched, even though FF C3 is not valid
    // UTF-8.
    const std::string invalid = bytesOf({0xFF, 0xC3});
    EXPECT_EQ((nvs::convert_force<std::string>(invalid)), invalid);
    EXPECT_EQ((nvs::convert_force<std::wstring>(bytesOf({0xC3, 0xA9}))), unitsOf({0xE9}));
    const std::vector<std::string> list = {"a", bytesOf({0xC3, 0xA9})};
    // Vectors are converted element by element with the element types the target names.
    EXPECT_EQ((nvs::convert_force<std::vector<std::wstring>>(list)),
              (std::vector<std::wstring>{L"a", unitsOf({0xE9})}));
}

TEST(Utf8Test, GetBitsInstances)
{
    // Each expectation is the byte the encode table produces at that position. Worked examples:
    // utf8GetBits<5, 6>(0xE9) takes 0xE9 >> 6 = 3 under the lead 110 and gives 0xC3;
    // utf8GetBits<1, 30>(0x7FFFFFFF) takes 1 under the lead 1111110 and gives 0xFD.
    const wchar_t c = static_cast<wchar_t>(0x7FFFFFFF);
    EXPECT_EQ((nvs::utf8GetBits<6, 0>(c)), 0xBF);
    EXPECT_EQ((nvs::utf8GetBits<5, 6>(static_cast<wchar_t>(0xE9))), 0xC3);
    EXPECT_EQ((nvs::utf8GetBits<4, 12>(static_cast<wchar_t>(0x20AC))), 0xE2);
    EXPECT_EQ((nvs::utf8GetBits<3, 18>(static_cast<wchar_t>(0x1F600))), 0xF0);
    EXPECT_EQ((nvs::utf8GetBits<2, 24>(static_cast<wchar_t>(0x200000))), 0xF8);
    EXPECT_EQ((nvs::utf8GetBits<1, 30>(c)), 0xFD);
}

TEST(Utf8Test, MultiByteFromWString)
{
    // The result always ends with a 0 unit, so empty text gives the single element {0}.
    EXPECT_EQ(nvs::getMultiByteFromWString(""), (std::vector<unsigned short>{0}));
    // bytes are zero-extended, never sign-extended
    EXPECT_EQ(nvs::getMultiByteFromWString(bytesOf({0x61, 0xC3, 0xFF})),
              (std::vector<unsigned short>{0x61, 0xC3, 0xFF, 0}));
}

// ---------------------------------------------------------------------------
// Hexadecimal
// ---------------------------------------------------------------------------

TEST(HexTest, BytesToText)
{
    // 0x0A gives "0a", with the leading zero, so each byte always takes exactly two digits; the
    // flag picks the case of the letters.
    const Bytes bytes = {0x00, 0x0A, 0xFF};
    EXPECT_EQ(nvs::convertByteSeqToHexString(bytes, false), "000aff");
    EXPECT_EQ(nvs::convertByteSeqToHexString(bytes, true), "000AFF");
    EXPECT_EQ(nvs::convertByteSeqToHexStringW(bytes, true), L"000AFF");
    EXPECT_EQ(nvs::convertByteSeqToHexStringT<wchar_t>(bytes, false), L"000aff");
    EXPECT_EQ(nvs::convertByteSeqToHexString({}, true), "");
}

TEST(HexTest, TextToBytes)
{
    // Rows pair hex text with the bytes expected. A lowercase "0x" prefix is skipped, and the text
    // is read two characters at a time. Worked example for "-1": "%2X" reads the pair as minus
    // one, and its low byte is 0xFF.
    struct
    {
        const char* text;
        Bytes bytes;
    } const kCases[] = {
        {"", {}},
        {"0x", {}},
        {"0x0aFF", {0x0A, 0xFF}},
        {"0AFF", {0x0A, 0xFF}},
        {"000aff", {0x00, 0x0A, 0xFF}},
        // what "%2X" accepts inside a pair
        {"A,", {0x0A}},
        {" 1", {0x01}},
        {"+1", {0x01}},
        {"-1", {0xFF}},
        // "0X" is no prefix: it is a pair, which "%2X" reads as 0
        {"0X0A", {0x00, 0x0A}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        // The second check feeds the same text as wide text, so both overloads must accept the
        // same inputs.
        EXPECT_EQ(nvs::convertHexStringToByteSeq(std::string(c.text)), c.bytes);
        EXPECT_EQ(nvs::convertHexStringToByteSeq(nvs::convert(std::string(c.text), 0)), c.bytes);
    }
    // a round trip of every byte value
    Bytes all;
    // All 256 byte values, encoded in each letter case, must decode back to the same bytes.
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<unsigned char>(i));
    EXPECT_EQ(nvs::convertHexStringToByteSeq(nvs::convertByteSeqToHexString(all, true)), all);
    EXPECT_EQ(nvs::convertHexStringToByteSeq(nvs::convertByteSeqToHexStringW(all, false)), all);
}

TEST(HexTest, RefusedTexts)
{
    // Rows pair refused text with the exact message of the runtime_error. The length check comes
    // first and quotes the whole text. A pair that does not read as a number quotes everything
    // from that pair to the end, so "12G4" reports "G4".
    struct
    {
        std::string text;
        std::string message;
    } const kCases[] = {
        // odd number of digits: the whole text is quoted
        {"abc", "String <abc> must contain even number of characters to be converted to byte sequence"},
        {"0xABC", "String <0xABC> must contain even number of characters to be converted to byte sequence"},
        // a pair that is no number: the rest of the text is quoted
        {"zz", "Cannot read value from zz"},
        {"12G4", "Cannot read value from G4"},
        {"12zz", "Cannot read value from zz"},
        {"00  ", "Cannot read value from   "},
        {std::string("00\0"
                     "1",
                     4),
         std::string("Cannot read value from \0"
                     "1",
                     24)},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            nvs::convertHexStringToByteSeq(c.text);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& e)
        {
            // Comparing with c_str() cuts the expected text at its first NUL, the same place where
            // what(), read as a C string, ends.
            EXPECT_EQ(std::string(e.what()), c.message.c_str());
        }
    }
    // the wide form quotes the UTF-8 form of its text
    try
    {
        // The wide text A, B, é becomes the four UTF-8 bytes 41 42 C3 A9, so it passes the
        // even-length check that its three units would fail. AB reads as 0xAB, then C3 A9 fails
        // and is quoted as UTF-8.
        nvs::convertHexStringToByteSeq(unitsOf({0x41, 0x42, 0xE9}));
        ADD_FAILURE() << "accepted";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "Cannot read value from " + bytesOf({0xC3, 0xA9}));
    }
}

// ---------------------------------------------------------------------------
// Base64 (RFC 4648 section 10 test vectors)
// ---------------------------------------------------------------------------

TEST(Base64Test, Rfc4648Vectors)
{
    // Rows pair data with its padded Base64 text. Each row is checked in both directions and in
    // both narrow and wide forms.
    struct
    {
        const char* data;
        const char* text;
    } const kCases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.data);
        const std::string data = c.data;
        const Bytes bytes(data.begin(), data.end());
        EXPECT_EQ(nvs::base64Encode(bytes), c.text);
        // The wide encoder must give exactly the narrow text, widened.
        EXPECT_EQ(nvs::base64EncodeW(bytes), nvs::convert(std::string(c.text), 0));
        EXPECT_EQ(nvs::base64Decode(std::string(c.text)), bytes);
        EXPECT_EQ(nvs::base64Decode(nvs::convert(std::string(c.text), 0)), bytes);
    }
}

TEST(Base64Test, DecodeLeniency)
{
    struct
    {
        const char* text;
        const char* data;
    } const kCases[] = {
        {"Zg", "f"},  // padding absent
        {"Zm8", "fo"},
        {"Zm9v\r\n", "foo"},            // trailing line break
        {"Zg==\n", "f"},                // line break after the padding
        {" Zm 9v\tYm\nFy ", "foobar"},  // white space anywhere
        {"Zg=====", "f"},               // any number of trailing "="
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        const std::string data = c.data;
        EXPECT_EQ(nvs::base64Decode(std::string(c.text)), Bytes(data.begin(), data.end()));
    }
    // "=" inside the text reads as zero bits
    EXPECT_EQ(nvs::base64Decode(std::string("A=AA")), (Bytes{0x00, 0x00, 0x00}));
    // "=" inside the text counts as the value 0. Worked example: "/=/A" is 63, 0, 63, 0, which is
    // the bits 111111 000000 111111 000000, regrouped as the bytes FC 0F C0.
    EXPECT_EQ(nvs::base64Decode(std::string("/=/A")), (Bytes{0xFC, 0x0F, 0xC0}));
}

TEST(Base64Test, RefusedTexts)
{
    const std::string kMessage = "attempt to decode a value not in base64 char set";
    // The refused texts are a character outside the alphabet, a leftover single character
    // ("Zm9vY", "A"), the URL-safe characters "-" and "_", and non-ASCII bytes.
    const std::string narrow[] = {"Zm9v*", "Zm9vY", "A", "Zm-v", "Zm_v", bytesOf({0x5A, 0xC3, 0xA9, 0x67})};
    for (const auto& text : narrow)
    {
        SCOPED_TRACE(text);
        try
        {
            nvs::base64Decode(text);
            ADD_FAILURE() << "accepted";
        }
        catch (const boost::archive::iterators::dataflow_exception& e)
        {
            EXPECT_EQ(kMessage, e.what());
        }
    }
    // wide units above 127 are refused, even when their low byte is in the alphabet
    EXPECT_THROW(nvs::base64Decode(unitsOf({0x5A, 0x167, 0x41, 0x41})), boost::archive::iterators::dataflow_exception);
}

TEST(Base64Test, EncodeAllLengthsRoundTrip)
{
    Bytes data;
    // Lengths 0 to 63 cover every remainder modulo 3. The text length must always be a multiple of
    // four, so padding is always written. Byte values vary because n * 37 + 11 is truncated to a
    // byte.
    for (int n = 0; n < 64; ++n)
    {
        SCOPED_TRACE(n);
        const std::string text = nvs::base64Encode(data);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(nvs::base64Decode(text), data);
        data.push_back(static_cast<unsigned char>(n * 37 + 11));
    }
}

// ---------------------------------------------------------------------------
// Size and number text
// ---------------------------------------------------------------------------

TEST(FileSizeTest, Table)
{
    // Rows pair a size with its text. Sizes from 700 up move to the next unit, at about three
    // significant digits: 700 / 1024 = 0.6836 gives "0.684 Kbyte" and 1500 / 1024 = 1.465 gives
    // "1.46 Kbytes". The unit is singular up to exactly 1 and plural above, so 1025, shown as "1",
    // still reads "Kbytes".
    struct
    {
        unsigned long size;
        const wchar_t* text;
    } const kCases[] = {
        {0, L"0 byte"},
        {1, L"1 byte"},
        {2, L"2 bytes"},
        {699, L"699 bytes"},
        {700, L"0.684 Kbyte"},
        {1023, L"0.999 Kbyte"},
        {1024, L"1 Kbyte"},
        {1025, L"1 Kbytes"},
        {1500, L"1.46 Kbytes"},
        {1536, L"1.5 Kbytes"},
        {1000000, L"0.954 Mbyte"},
        {123456789, L"118 Mbytes"},
        {ULONG_MAX, L"16 Ebytes"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(nvs::convertFileSizeToString(c.size), c.text);
    }
}

// Large sets the top bit of the 32-bit underlying type, so printing it as a signed value would
// give a negative number.
enum class Flags : std::uint32_t
{
    Signed = 1,
    Trusted = 2,
    Large = 0x80000000u,
};

TEST(NumberTextTest, Decimal)
{
    EXPECT_EQ(nvs::to_string_noexcept(-5), "-5");
    EXPECT_EQ(nvs::to_wstring_noexcept(-5), L"-5");
    EXPECT_EQ(nvs::to_wstring_noexcept(INT_MIN), L"-2147483648");
    // flag sets are numbers, never names, and unsigned
    EXPECT_EQ(nvs::to_string_noexcept(static_cast<Flags>(3)), "3");
    EXPECT_EQ(nvs::to_wstring_noexcept(Flags::Large), L"2147483648");
}

TEST(SignerServerTypeTest, NamesAndValues)
{
    using nvs::RSASignerServerType;
    struct
    {
        const char* text;
        RSASignerServerType type;
    } const kCases[] = {
        {"luna", RSASignerServerType::Luna},           {"Luna", RSASignerServerType::Luna},
        {"CRYPTOPRO", RSASignerServerType::CryptoPro}, {"ANY", RSASignerServerType::Any},
        {"", RSASignerServerType::Unspecified},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nvs::convertStringToSignerServerType(c.text), c.type);
    }
    EXPECT_EQ(nvs::convertSignerServerTypeToString(RSASignerServerType::CryptoPro), L"CryptoPro");
    EXPECT_EQ(nvs::to_string(RSASignerServerType::CryptoPro), "1");
    EXPECT_EQ(nvs::to_wstring(RSASignerServerType::Unspecified), L"3");
    try
    {
        // A prefix of a valid name is refused, so matching is on the whole text.
        nvs::convertStringToSignerServerType("Lun");
        ADD_FAILURE() << "accepted";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Unrecognized RSA Signer Server type: Lun");
    }
    try
    {
        // Unspecified has no name, and the error message quotes its number, 3.
        nvs::convertSignerServerTypeToString(RSASignerServerType::Unspecified);
        ADD_FAILURE() << "accepted";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Unknown RSA Signer Server type: 3");
    }
}

}  // namespace
