// The mixed file name: the last path component, lower-cased, as UTF-16 code
// units and a closing 0 unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <boost/locale/encoding_errors.hpp>

#include "CalculateMixedFileName.h"
#include "HexBytes.h"

namespace
{
using Units = std::vector<uint16_t>;

Units unitsOf(const std::u16string& text)
{
    Units units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

TEST(MixedFileName, LastComponentLowerCased)
{
    const struct
    {
        const char* what;
        std::string path;  // UTF-8
        std::u16string name;
    } kCases[] = {
        // Directories play no part; ASCII letters lower-case.
        {"nested path", "dir/Sub/File.TXT", u"file.txt"},
        {"upper-case name", "FILE.EXE", u"file.exe"},
        {"other directory", "b/x.bin", u"x.bin"},
        // Boost.Filesystem's filename(): "." after a trailing separator, the
        // root itself, nothing for nothing; a backslash is an ordinary byte.
        {"trailing separator", "dir/", u"."},
        {"root", "/", u"/"},
        {"empty path", "", u""},
        {"backslash", "Dir\\Name.TXT", u"dir\\name.txt"},
        // Beyond ASCII, as the C.utf8 classification of the standard-library
        // backend says.
        {"Cyrillic", "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.TXT",
         u"\u043F\u0440\u0438\u0432\u0435\u0442.txt"},
        // U+0130 gives a plain "i" (ICU would add U+0307).
        {"dotted capital I", "\xC4\xB0STANBUL.txt", u"istanbul.txt"},
        {"Latin-1 letters", "\xC3\x84\xC3\x96.DOC", u"\u00E4\u00F6.doc"},
        // Outside the BMP: a surrogate pair.
        {"emoji", "\xF0\x9F\x98\x80X.bin", u"\U0001F600x.bin"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nvs::calculateMixedFileName(boost::filesystem::path(c.path)), unitsOf(c.name));
    }
}

TEST(MixedFileName, ByteFormIsUtf16LittleEndianWithTheZeroUnit)
{
    const Units units = nvs::calculateMixedFileName(boost::filesystem::path("C:/Soft/SETUP.EXE"));
    std::vector<uint8_t> bytes(units.size() * 2);
    std::memcpy(bytes.data(), units.data(), bytes.size());
    EXPECT_EQ(bytes, nvs_test::hexBytes("73 00 65 00 74 00 75 00 70 00 2E 00 65 00 78 00 65 00 00 00"));

    const Units emoji = nvs::calculateMixedFileName(boost::filesystem::path("\xF0\x9F\x98\x80"));
    EXPECT_EQ(emoji, (Units{0xD83D, 0xDE00, 0}));
}

TEST(MixedFileName, AsciiNamesLowerCaseAsInNamesWithOtherLetters)
{
    // Every ASCII character but the separator and the terminator, once in a
    // pure ASCII name and once beside a Cyrillic letter: the two names must
    // differ only by that letter.
    for (int c = 1; c < 0x80; ++c)
    {
        if (c == '/')
            continue;
        SCOPED_TRACE(c);
        const std::string ascii = std::string("N") + static_cast<char>(c);
        const Units plain = nvs::calculateMixedFileName(boost::filesystem::path(ascii));
        Units mixed = nvs::calculateMixedFileName(boost::filesystem::path(ascii + "\xD0\x96"));
        ASSERT_EQ(mixed.size(), plain.size() + 1);
        EXPECT_EQ(mixed[mixed.size() - 2], 0x0436);
        mixed.erase(mixed.end() - 2);
        EXPECT_EQ(plain, mixed);
        EXPECT_EQ(plain[0], u'n');
    }
}

TEST(MixedFileName, InvalidUtf8IsRefused)
{
    // The lower-casing would silently drop these bytes and give the name of
    // another file.
    const char* const kInvalid[] = {
        "A\xFF.TXT",         // not a lead byte
        "x\xC3",             // cut short
        "\xC0\xAF.txt",      // overlong "/"
        "\xED\xA0\x80.txt",  // a surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
    };
    for (const char* name : kInvalid)
    {
        SCOPED_TRACE(name);
        EXPECT_THROW(nvs::calculateMixedFileName(boost::filesystem::path(name)), boost::locale::conv::conversion_error);
    }
}

TEST(MixedFileName, ThreadsAtFirstUseGetTheSameResult)
{
    Units first, second;
    std::thread a([&] { first = nvs::calculateMixedFileName(boost::filesystem::path("x/Readme.TXT")); });
    std::thread b([&] { second = nvs::calculateMixedFileName(boost::filesystem::path("y/README.txt")); });
    a.join();
    b.join();
    EXPECT_EQ(first, unitsOf(u"readme.txt"));
    EXPECT_EQ(second, first);
}
}  // namespace
