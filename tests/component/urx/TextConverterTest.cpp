/*
 * Tests urx text conversion between wide, UTF-16, UTF-8 and locale-dependent narrow text. Table
 * tests feed sources through the path converter, Convert and Cast, then through the DecodeChar,
 * EncodeChar and EncodeCharSize functions of the converter classes, and through the bounded buffer
 * conversion used for narrow trace text. Convert and the path converter return a result code and,
 * per the tests, leave the destination as it was on failure, while Cast throws std::bad_cast. The
 * narrow tests switch the C library locale for their duration through CLocale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "HexBytes.h"
#include "text_converters.h"

namespace
{

using urx::types::string16_t;
using urx::types::string8_t;
using Utf16 = urx::text::detail::Utf16CharConverterBase<char16_t>;
using Utf8 = urx::text::Utf8CharConverter;
using Wide = urx::text::FixedCharConverter<wchar_t>;
using PathConverter = urx::filesystem::detail::PathConverter<Utf8, urx::filesystem::detail::PathTypeAlias<char>>;

// Raw bytes up to size(), so the comparison with hexBytes sees every byte.
std::vector<uint8_t> bytesOf(const string8_t& s)
{
    return std::vector<uint8_t>(s.c_str(), s.c_str() + s.size());
}

std::u16string unitsOf(const string16_t& s)
{
    return std::u16string(s.c_str(), s.size());
}

// Sets the C library's locale for the multibyte converter and restores it.
class CLocale
{
public:
    // The current locale name is copied into a std::string, because the pointer setlocale returns
    // may be overwritten by the next call.
    explicit CLocale(const char* name) : m_old(std::setlocale(LC_ALL, nullptr))
    {
        // On an unknown name setlocale fails and changes nothing, and ok() reports false.
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~CLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool ok() const { return m_ok; }

private:
    std::string m_old;
    bool m_ok = false;
};

// Wide text to UTF-8 (the path conversion) and to UTF-16 (Cast and Convert).
// Surrogate values are no error: they pass as their own values.
TEST(UrxTextConvert, WideTextTable)
{
    struct
    {
        const char* name;
        std::wstring source;
        bool ok;
        const char* utf8Hex;
        std::u16string utf16;
    } const kCases[] = {
        {"empty", L"", true, "", u""},
        {"ascii, two and four units", std::wstring{0x41, 0xE9, 0x1F600}, true, "41C3A9F09F9880",
         std::u16string{0x41, 0xE9, 0xD83D, 0xDE00}},
        {"last scalar", std::wstring{0x10FFFF}, true, "F48FBFBF", std::u16string{0xDBFF, 0xDFFF}},
        {"lone surrogate", std::wstring{0xD800}, true, "EDA080", std::u16string{0xD800}},
        {"three-unit boundary", std::wstring{0x7FF, 0x800, 0xFFFF}, true, "DFBFE0A080EFBFBF",
         std::u16string{0x7FF, 0x800, 0xFFFF}},
        {"beyond Unicode", std::wstring{0x41, 0x110000}, false, "", u""},
        {"negative unit", std::wstring{static_cast<wchar_t>(-1)}, false, "", u""},
    };
    // Each source is converted twice, to UTF-8 and to UTF-16, into destinations that already hold
    // text, so a failure can be seen to leave them untouched.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        string8_t path("previous");
        // 0x1F600 becomes four UTF-8 bytes and a surrogate pair in UTF-16. Values above 0x10FFFF,
        // and the negative unit, fail with eInvalidArgument.
        EXPECT_EQ(PathConverter::DoIn(c.source, path), c.ok ? 0 : urx::result_code::eInvalidArgument);
        if (c.ok)
        {
            EXPECT_EQ(bytesOf(path), nvs_test::hexBytes(c.utf8Hex));
            EXPECT_EQ(PathConverter::Data(path), path.c_str());
        }
        else
        {
            EXPECT_EQ(std::string(path.c_str()), "previous");
        }

        string16_t wide(u"previous");
        EXPECT_EQ(urx::text::Convert(c.source, wide), c.ok ? 0 : urx::result_code::eInvalidArgument);
        if (c.ok)
        {
            EXPECT_EQ(unitsOf(wide), c.utf16);
            EXPECT_EQ(unitsOf(urx::text::Cast<string16_t>(c.source)), c.utf16);
        }
        else
        {
            EXPECT_EQ(unitsOf(wide), u"previous");
            EXPECT_THROW(urx::text::Cast<string16_t>(c.source), std::bad_cast);
        }
    }
}

TEST(UrxTextConvert, Offsets)
{
    string16_t destination(u"abcde");
    // The offset cuts the destination to its first units before the converted text is appended:
    // offset 3 with an empty source leaves "abc", and offset 1 with "XY" gives "aXY".
    EXPECT_EQ(urx::text::Convert(std::wstring(), destination, 3), 0);
    EXPECT_EQ(unitsOf(destination), u"abc");
    EXPECT_EQ(urx::text::Convert(std::wstring(L"XY"), destination, 1), 0);
    EXPECT_EQ(unitsOf(destination), u"aXY");
    // A failed conversion keeps even the part after the offset.
    EXPECT_EQ(urx::text::Convert(std::wstring{0x110000}, destination, 1), urx::result_code::eInvalidArgument);
    EXPECT_EQ(unitsOf(destination), u"aXY");
}

TEST(UrxTextConvert, Utf16Decoding)
{
    struct
    {
        const char* name;
        std::u16string units;
        char32_t character;
        size_t consumed;
    } const kCases[] = {
        {"pair", std::u16string{0xD83D, 0xDE00}, 0x1F600, 2},
        {"high then letter", std::u16string{0xD83D, 0x0041}, 0xD83D, 1},
        {"high at the end", std::u16string{0xD83D}, 0xD83D, 1},
        {"low alone", std::u16string{0xDE00, 0xD83D}, 0xDE00, 1},
        {"last pair", std::u16string{0xDBFF, 0xDFFF}, 0x10FFFF, 2},
        {"plain", std::u16string{0x0041}, 0x41, 1},
    };
    // DecodeChar returns how many units it used. A high surrogate followed by a low one combines:
    // 0x10000 + ((0xD83D - 0xD800) << 10) + (0xDE00 - 0xDC00) = 0x1F600. A surrogate without its
    // partner is returned as itself, using one unit.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        char32_t decoded = 0;
        EXPECT_EQ(Utf16::DecodeChar(c.units.data(), c.units.data() + c.units.size(), decoded), c.consumed);
        EXPECT_EQ(decoded, c.character);
    }
    char16_t out[2] = {};
    EXPECT_EQ(Utf16::EncodeChar(0x1F600, out), 2u);
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    // For 0x110000, beyond Unicode, EncodeChar writes nothing and returns 0, and the size
    // functions report 0.
    EXPECT_EQ(Utf16::EncodeChar(0x110000, out), 0u);
    EXPECT_EQ(Utf16::EncodeCharSize(0xFFFF), 1u);
    EXPECT_EQ(Utf16::EncodeCharSize(0x10000), 2u);
    EXPECT_EQ(Utf8::EncodeCharSize(0x110000), 0u);
}

TEST(UrxTextConvert, NarrowTextThroughTheCLocale)
{
    // The UTF-8 C locale makes the multibyte converter read UTF-8. Without it on the platform, the
    // test stops here.
    const CLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    EXPECT_EQ(unitsOf(urx::text::Cast<string16_t>("A\xC3\xA9\xF0\x9F\x98\x80")),
              (std::u16string{0x41, 0xE9, 0xD83D, 0xDE00}));
    // A null narrow pointer converts to an empty string.
    EXPECT_EQ(unitsOf(urx::text::Cast<string16_t>(static_cast<const char*>(nullptr))), u"");
    EXPECT_THROW(urx::text::Cast<string16_t>("A\xC3"), std::bad_cast);  // incomplete
    EXPECT_THROW(urx::text::Cast<string16_t>("\xFF"), std::bad_cast);   // invalid
    string16_t kept(u"kept");
    EXPECT_EQ(urx::text::Convert("\x80", kept), urx::result_code::eInvalidArgument);
    EXPECT_EQ(unitsOf(kept), u"kept");

    char out[8] = {'x', 'x'};
    // The null character encodes to one byte, and decoding stops after it with a count of 1 even
    // though more bytes follow.
    EXPECT_EQ(urx::text::MbCharConverter::EncodeChar(0, out), 1u);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(urx::text::MbCharConverter::EncodeChar(0xE9, out), 2u);
    EXPECT_EQ(std::string(out, 2), "\xC3\xA9");
    const char zero[] = {'\0', 'a'};
    char32_t c = 1;
    EXPECT_EQ(urx::text::MbCharConverter::DecodeChar(zero, zero + 2, c), 1u);
    EXPECT_EQ(c, 0u);
}

// A UTF-16 exception text into a narrow trace buffer: whole characters only,
// unencodable ones as "?".
TEST(UrxTextConvert, BoundedBufferAndReplacementCharacter)
{
    using ToBuffer = urx::detail::ConvertToBuffer<Utf16, urx::text::DefaultCharacterAdapter<Utf8, 63>>;
    // 'A', a surrogate pair and 'B' become 1, 4 and 1 UTF-8 bytes.
    const std::u16string source{0x41, 0xD83D, 0xDE00, 0x42};
    char buffer[8] = {};
    size_t room = 4;
    // room passes in the buffer size and comes back as the number of bytes written. With 4, only
    // 'A' fits before the conversion stops, yet the result is still 0.
    EXPECT_EQ(ToBuffer::Do(source.data(), source.size(), buffer, &room), 0);
    EXPECT_EQ(room, 1u) << "the four-unit character does not fit in the three left";
    room = sizeof(buffer);
    EXPECT_EQ(ToBuffer::Do(source.data(), source.size(), buffer, &room), 0);
    EXPECT_EQ(std::string(buffer, room), "A\xF0\x9F\x98\x80"
                                         "B");

    using Replace = urx::text::DefaultCharacterAdapter<Utf8, 63>;
    char out[8] = {};
    // The adapter writes one '?' byte for a character its converter cannot encode, so a buffer
    // conversion of 0x110000 still succeeds.
    EXPECT_EQ(Replace::EncodeChar(0x110000, out), 1u);
    EXPECT_EQ(out[0], '?');
    EXPECT_EQ(Replace::EncodeCharSize(0x110000), 1u);
    const std::u32string beyond{0x41, 0x110000};
    room = sizeof(out);
    EXPECT_EQ((urx::detail::ConvertToBuffer<urx::text::FixedCharConverter<char32_t>, Replace>::Do(beyond.data(), 2, out,
                                                                                                  &room)),
              0);
    EXPECT_EQ(std::string(out, room), "A?");
}

TEST(UrxTextConvert, Utf8Decoding)
{
    struct
    {
        const char* hex;
        size_t consumed;
        char32_t character;
    } const kCases[] = {
        {"41", 1, 0x41}, {"C3A9", 2, 0xE9}, {"F09F9880", 4, 0x1F600}, {"EDA080", 3, 0xD800}, {"C3", 0, 0},
        {"80", 0, 0},    {"C0AF", 0, 0},    {"F4908080", 0, 0},       {"E0808F", 0, 0},      {"C328", 0, 0},
    };
    // A count of 0 marks a rejected sequence, and the decoded value is not checked then; the
    // encoded surrogate "EDA080" is accepted.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const std::vector<uint8_t> bytes = nvs_test::hexBytes(c.hex);
        const char* p = reinterpret_cast<const char*>(bytes.data());
        char32_t decoded = 0;
        EXPECT_EQ(Utf8::DecodeChar(p, p + bytes.size(), decoded), c.consumed);
        if (c.consumed != 0)
        {
            EXPECT_EQ(decoded, c.character);
        }
    }
}

}  // namespace
