// Base64: lengths, texts (RFC 4648 section 10 test vectors), where decoding
// stops, and that decoding reads no further than the length it is given.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base64.h"

namespace
{

// The buffer is sized by base64encode_len and filled with '#', so the checks below show that the
// encoder wrote every byte, its returned count including the terminator.
std::string Encode(const std::string& plain)
{
    std::vector<char> out(static_cast<size_t>(base64encode_len(static_cast<int>(plain.size()))), '#');
    const int written = base64encode(out.data(), plain.data(), static_cast<int>(plain.size()));
    EXPECT_EQ(written, static_cast<int>(out.size()));
    EXPECT_EQ(out.back(), '\0');
    return std::string(out.data());
}

// Decodes with a buffer of exactly the size asked for; the text is passed
// with its length and no terminator.
std::string Decode(const std::string& text)
{
    // A vector without a terminator, so the decoder has only the length to stop at.
    const std::vector<char> in(text.begin(), text.end());
    const int needed = base64decode_len(in.data(), in.size());
    std::vector<char> out(static_cast<size_t>(needed), '#');
    const int decoded = base64decode(out.data(), in.data(), in.size());
    EXPECT_GE(decoded, 0);
    // The size from base64decode_len leaves room for a terminator after the decoded bytes.
    EXPECT_LT(decoded, needed);
    EXPECT_EQ(out[static_cast<size_t>(decoded)], '\0');
    return std::string(out.data(), static_cast<size_t>(decoded));
}

}  // namespace

// The length is 4 per started group of 3, plus 1: 4 bytes take two groups, giving 9. 1610612733
// bytes take 536870911 groups, 2147483644 + 1 = 2147483645. One more byte needs 2^31 + 1, which
// does not fit in an int, so 0 is returned.
TEST(Base64, EncodeLengths)
{
    const struct
    {
        int len;
        int expected;
    } kCases[] = {
        {0, 1},
        {1, 5},
        {2, 5},
        {3, 5},
        {4, 9},
        {12, 17},
        {1610612733, 2147483645},
        // Negative, and too large for the text size to fit in an int.
        {-1, 0},
        {1610612734, 0},
        {INT_MAX, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.len);
        EXPECT_EQ(base64encode_len(c.len), c.expected);
    }
    char untouched = '#';
    // A negative length writes nothing, not even the terminator, and returns 0.
    EXPECT_EQ(base64encode(&untouched, "", -1), 0);
    EXPECT_EQ(untouched, '#');
}

TEST(Base64, Rfc4648Vectors)
{
    const struct
    {
        const char* plain;
        const char* text;
    } kCases[] = {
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
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Encode(c.plain), c.text);
        EXPECT_EQ(Decode(c.text), c.plain);
    }
}

TEST(Base64, AllByteValuesRoundTrip)
{
    std::string plain;
    for (int i = 0; i < 256; i++)
        plain.push_back(static_cast<char>(i));
    for (size_t len = 0; len <= plain.size(); len += 37)
    {
        SCOPED_TRACE(len);
        const std::string part = plain.substr(0, len);
        EXPECT_EQ(Decode(Encode(part)), part);
    }
    // FB FF encodes to characters 62 and 63 of the alphabet, '+' and '/'.
    EXPECT_EQ(Encode("\xfb\xff"), "+/8=");
}

// base64decode_len counts the alphabet characters before the first other byte, m, and gives (m +
// 3) / 4 · 3 + 1. QUJDR has m = 5, giving 7, and =QUJD has m = 0, giving 1. A single character
// carries only 6 bits and decodes to nothing.
TEST(Base64, DecodeLengthsAndCounts)
{
    const struct
    {
        const char* text;
        int decodeLen;
        int count;
    } kCases[] = {
        {"", 1, 0},    {"=", 1, 0},    {"=QUJD", 1, 0}, {"Q", 4, 0},      {"QU", 4, 1},
        {"QUJ", 4, 2}, {"QUJD", 4, 3}, {"QUJDR", 7, 3}, {"QUJDRA", 7, 4}, {"QUJDRA==", 7, 4},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64decode_len(c.text, std::strlen(c.text)), c.decodeLen);
        EXPECT_EQ(static_cast<int>(Decode(c.text).size()), c.count);
    }
    EXPECT_EQ(Decode("QUJD"), "ABC");
    EXPECT_EQ(Decode("QUJDRA"), "ABCD");
}

// A newline, a space, the '-' and '_' of the URL-safe alphabet, a zero byte and padding each end
// the decode, and nothing after them is read.
TEST(Base64, StopsAtTheFirstByteOutsideTheAlphabet)
{
    const struct
    {
        std::string text;
        const char* plain;
    } kCases[] = {
        {"Zm9v\nYmFy", "foo"},    {"Zm9v YmFy", "foo"}, {"Zm9v\r\nYmFy", "foo"},
        {"Zm9v-YmFy", "foo"},     {"Zm9v_YmFy", "foo"}, {std::string("Zm9v\0YmFy", 9), "foo"},
        {"Zm9vYg==Zm9v", "foob"}, {"Zm9v%%", "foo"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode(c.text), c.plain);
    }
}

// Four full groups of four characters give 12 bytes, whatever byte comes next.
TEST(Base64, SixteenCharactersGiveTwelveBytes)
{
    const std::string header = "AAECAwQFBgcICQoL";
    for (const char stop : {'\0', '=', '%', '\n'})
    {
        SCOPED_TRACE(static_cast<int>(stop));
        const std::string text = header + stop + "more";
        const std::string plain = Decode(text);
        ASSERT_EQ(plain.size(), 12u);
        for (size_t i = 0; i < plain.size(); i++)
            EXPECT_EQ(static_cast<unsigned char>(plain[i]), i);
    }
}

TEST(Base64, ReadsNoFurtherThanTheLength)
{
    // The text's own length ends it: the alphabet bytes after it are not read.
    const char text[] = "QUJDREVG";
    // Only the first 4 characters count, so the size is 3 + 1.
    std::vector<char> out(static_cast<size_t>(base64decode_len(text, 4)));
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(base64decode(out.data(), text, 4), 3);
    EXPECT_EQ(std::string(out.data()), "ABC");
    // A null text of length 0 is empty.
    char one = '#';
    // Decoding still writes the terminator into the one-byte buffer.
    EXPECT_EQ(base64decode_len(nullptr, 0), 1);
    EXPECT_EQ(base64decode(&one, nullptr, 0), 0);
    EXPECT_EQ(one, '\0');
}
