/*
 * Tests urx's stream formatting: stream_put with explicit format_options_t, the narrow_stream
 * object and the format_* helpers, conversions between narrow and UTF-16 targets, and range
 * formatting. Output goes into urx::string through streambuf_container or narrow_stream and is
 * compared as std::string via textOf. The cases cover radix, width, fill, adjustment, show-base
 * and precision, including radices outside 2 to 36 and fill characters the target cannot hold.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "format_stream.h"

namespace
{

using urx::stream::format_options_t;

// Copies by size, so NUL characters in the output take part in the comparison.
std::string textOf(const urx::string& s)
{
    return std::string(s.data(), s.size());
}

// Writes one value with the given options into a fresh narrow string.
template <class T> std::string formatted(const format_options_t& options, T value, size_t* count = nullptr)
{
    urx::string out;
    urx::stream::detail::streambuf_container<urx::string> target(out);
    const size_t n = urx::stream::stream_put(target, options, value);
    if (count != nullptr)
        *count = n;
    return textOf(out);
}

// Sets every field explicitly; precision -1 is used for rows without a text limit, and such texts
// are written whole.
format_options_t options(int32_t radix, int32_t width, char32_t fill, int32_t adjust, bool showBase,
                         int32_t precision = -1)
{
    format_options_t o;
    o.SetRadix(radix);
    o.SetWidth(width);
    o.SetFill(fill);
    o.SetAdjust(adjust);
    o.SetShowBase(showBase);
    o.SetPrecision(precision);
    return o;
}

// Adjustment values as the table uses them: negative pads after the value, zero pads between the
// sign or base prefix and the digits, positive pads in front.
constexpr int32_t kLeft = -1, kInternal = 0, kRight = 1;

TEST(UrxFormat, PaddingRadixWidthFillAndPrecision)
{
    // value is written unless textIsValue is set; then text is written instead, and it may be
    // null.
    struct
    {
        const char* name;
        format_options_t options;
        int64_t value;     // used when text is null
        const char* text;  // a text value instead
        bool textIsValue;
        const char* expected;
    } const kCases[] = {
        {"hex show-base", options(16, 0, U' ', kRight, true), 255, nullptr, false, "0xff"},
        {"hex internal", options(16, 8, U'0', kInternal, true), 255, nullptr, false, "0x0000ff"},
        {"hex right", options(16, 8, U'0', kRight, true), 255, nullptr, false, "00000xff"},
        {"hex left", options(16, 8, U'0', kLeft, true), 255, nullptr, false, "0xff0000"},
        {"octal show-base", options(8, 0, U' ', kRight, true), 8, nullptr, false, "010"},
        {"decimal ignores show-base", options(10, 0, U' ', kRight, true), 8, nullptr, false, "8"},
        {"negative right", options(10, 4, U' ', kRight, false), -5, nullptr, false, "  -5"},
        {"negative internal", options(10, 4, U' ', kInternal, false), -5, nullptr, false, "-  5"},
        {"negative left", options(10, 4, U' ', kLeft, false), -5, nullptr, false, "-5  "},
        {"most negative", options(10, 0, U' ', kRight, false), INT64_MIN, nullptr, false, "-9223372036854775808"},
        {"negative hex as bits", options(16, 0, U' ', kRight, true), -1, nullptr, false, "0xffffffffffffffff"},
        {"zero radix 2", options(2, 0, U' ', kRight, false), 0, nullptr, false, "0"},
        {"zero radix 36", options(36, 0, U' ', kRight, false), 0, nullptr, false, "0"},
        {"radix 36", options(36, 0, U' ', kRight, false), 35, nullptr, false, "z"},
        {"radix 2", options(2, 0, U' ', kRight, false), 5, nullptr, false, "101"},
        {"width below length", options(10, 2, U'*', kRight, false), 12345, nullptr, false, "12345"},
        {"text precision", options(10, 0, U' ', kRight, false, 3), 0, "abcdef", true, "abc"},
        {"text precision and width", options(10, 5, U'.', kLeft, false, 3), 0, "abcdef", true, "abc.."},
        {"text width right", options(10, 8, U' ', kRight, false), 0, "abcdef", true, "  abcdef"},
        {"text NUL inside precision", options(10, 0, U' ', kRight, false, 10), 0, "ab", true, "ab"},
        {"null text", options(10, 0, U' ', kRight, false), 0, nullptr, true, ""},
        {"null text padded", options(10, 3, U'_', kRight, false), 0, nullptr, true, "___"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        size_t count = 0;
        // The integer path always goes through int64_t, which is why -1 in hex prints sixteen f's.
        const std::string out =
            c.textIsValue ? formatted(c.options, c.text, &count) : formatted(c.options, c.value, &count);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(count, out.size());
    }
    // The width counts as an unsigned 32-bit number; -1 as 32 bits is -1 as
    // an int and ffffffff in hex.
    EXPECT_EQ(formatted(options(16, 0, U' ', kRight, false), int32_t{-1}), "ffffffff");
    // A uint16_t is formatted as unsigned, so its largest value stays positive.
    EXPECT_EQ(formatted(options(10, 0, U' ', kRight, false), uint16_t{65535}), "65535");
}

// Radices outside 2..36 would divide by zero, loop or write NUL characters.
TEST(UrxFormat, RadixOutsideTwoToThirtySix)
{
    // Radices 0, 1 and -16 produce nothing at all, not even the width-4 padding.
    EXPECT_EQ(formatted(options(0, 4, U' ', kRight, false), 5), "");
    EXPECT_EQ(formatted(options(1, 0, U' ', kRight, false), 5u), "");
    EXPECT_EQ(formatted(options(-16, 0, U' ', kRight, false), 5u), "");
    // Radices above 36 act as 36: 35 becomes "z" and 36 becomes "10".
    EXPECT_EQ(formatted(options(37, 0, U' ', kRight, false), 35u), "z");
    EXPECT_EQ(formatted(options(1000, 0, U' ', kRight, false), 36u), "10");
}

TEST(UrxFormat, StreamObjectAndFormatters)
{
    urx::string out;
    // The stream writes through the pointer, so assigning a fresh string to out clears what later
    // output appends to.
    urx::stream::narrow_stream s(&out);
    s << "id=" << int32_t{-42} << " " << uint32_t{7};
    EXPECT_EQ(textOf(out), "id=-42 7");
    out = urx::string();
    // format_hex_0x pads to the full width of its type: 8 digits for 32 bits, 16 for 64 bits, and
    // a negative int32_t shows its 32-bit pattern.
    s << urx::format_hex_0x(uint32_t{0x80000046u}) << " " << urx::format_hex_0x(uint64_t{1}) << " "
      << urx::format_hex_0x(int32_t{-2});
    EXPECT_EQ(textOf(out), "0x80000046 0x0000000000000001 0xfffffffe");
    out = urx::string();
    // Options combine with |: width 3 right-aligns 5 with spaces, and fill '0' with width 4 turns
    // 0xA into 000a.
    s << urx::stream::format_dec(5, urx::stream::width(3)) << "|" << urx::stream::format_hex(uint64_t{0xABC}) << "|"
      << urx::stream::format_hex(10u, urx::stream::width(4) | urx::stream::fill(U'0'));
    EXPECT_EQ(textOf(out), "  5|abc|000a");
    // The stream's options stay after each value.
    s.GetOptions().SetWidth(4);
    out = urx::string();
    // Width 4 applies to both values: 1 gets three spaces in front, "ab" two.
    s << 1 << "ab";
    EXPECT_EQ(textOf(out), "   1  ab");

    urx::string other;
    // stream(other) makes a temporary stream; string views and string8_t values append as plain
    // text.
    urx::stream::stream(other) << urx::string8_view("view") << urx::types::string8_t(" v1") << 3;
    EXPECT_EQ(textOf(other), "view v13");
}

TEST(UrxFormat, CharacterConversionBetweenTargets)
{
    // UTF-16 text into a narrow target: a, U+00E9, b writes the a only.
    const urx::types::string16_t mixed(u"a\u00e9b");
    for (const char* locale : {"C", "C.UTF-8"})
    {
        SCOPED_TRACE(locale);
        // setlocale's result may be overwritten by the next call, so it is copied before switching
        // locales.
        const std::string saved = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
        urx::string out;
        urx::stream::narrow_stream s(&out);
        s << mixed;
        // In both locales the é stops the output, and the b after it is not written either.
        EXPECT_EQ(textOf(out), "a");
        std::setlocale(LC_ALL, saved.c_str());
    }

    // Into a UTF-16 string: narrow texts and integers with their options;
    // a fill beyond one UTF-16 unit pads nothing.
    urx::types::string16_t wide;
    wide << urx::stream::format_str("text") << urx::stream::format_dec(12, urx::stream::width(4));
    EXPECT_EQ(std::u16string(wide.c_str(), wide.size()), u"text  12");
    urx::types::string16_t unpadded;
    // This fill needs two UTF-16 units, so the padding is dropped while the digits are still
    // written.
    unpadded << urx::stream::format_hex(0xFFu, urx::stream::width(6) | urx::stream::fill(U'\U0001F600'));
    EXPECT_EQ(std::u16string(unpadded.c_str(), unpadded.size()), u"ff");
    urx::types::string16_t stopped;
    // The output stops at the first byte above 0x7F: "ok" is kept and the two-byte é is dropped.
    stopped << urx::stream::format_str("ok\xC3\xA9");
    EXPECT_EQ(std::u16string(stopped.c_str(), stopped.size()), u"ok");

    // A fill the C locale cannot write as one byte pads nothing.
    urx::string narrow;
    urx::stream::narrow_stream s(&narrow);
    s << urx::stream::format_hex(0xFFu, urx::stream::width(6) | urx::stream::fill(U'\u00e9'));
    EXPECT_EQ(textOf(narrow), "ff");
}

TEST(UrxFormat, Ranges)
{
    urx::string out;
    urx::stream::narrow_stream s(&out);
    const std::vector<const char*> none;
    // FormatRangeInColumn writes the separator before each element, so an empty range adds nothing
    // and two elements give "\na=1\nb=2".
    s << urx::FormatRangeInColumn(none, "\n", "");
    EXPECT_EQ(textOf(out), "");
    const std::vector<const char*> two{"a=1", "b=2"};
    s << urx::FormatRangeInColumn(two, "\n", "");
    EXPECT_EQ(textOf(out), "\na=1\nb=2");
    out = urx::string();
    // FormatRange writes its separator only between elements, and the last field is written only
    // for an empty range: "(none)" appears, the "-" does not.
    s << urx::detail::FormatRange<std::vector<const char*>::const_iterator>{two.begin(), two.end(), ", ", false, "-"}
      << urx::detail::FormatRange<std::vector<const char*>::const_iterator>{none.begin(), none.end(), ", ", false,
                                                                            "(none)"};
    EXPECT_EQ(textOf(out), "a=1, b=2(none)");
}

}  // namespace
