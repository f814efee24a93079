#include "PathMasks.h"

// With sanitizers, GCC 12 reports maybe-uninitialized members deep inside
// std::regex's automaton; the warning is a known false positive there.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <regex>
#include <thread>

#include <boost/algorithm/string/replace.hpp>

#include <gtest/gtest.h>

namespace
{

TEST(PathMaskTest, ContainsMask)
{
    EXPECT_TRUE(nvs::pathContainsMask(L"*.txt"));
    EXPECT_TRUE(nvs::pathContainsMask(L"dir/a?c"));
    EXPECT_FALSE(nvs::pathContainsMask(L"dir/abc.txt"));
    EXPECT_FALSE(nvs::pathContainsMask(L""));
}

TEST(PathMaskTest, MatchTable)
{
    struct
    {
        const wchar_t* name;
        const wchar_t* mask;
        bool match;
    } const kCases[] = {
        // "?" is exactly one character, "*" any run, also none
        {L"abc", L"a?c", true},
        {L"ac", L"a?c", false},
        {L"abbc", L"a?c", false},
        {L".txt", L"*.txt", true},
        {L"a.txt", L"*.txt", true},
        {L"a.txt.bak", L"*.txt", false},  // the whole name must match
        {L"atxt", L"*.txt", false},       // "." is literal
        // case-sensitive
        {L"a.TXT", L"*.txt", false},
        {L"A.txt", L"A.TXT", false},
        // other characters keep their regular-expression meaning
        {L"file2.log", L"file[1-3].log", true},
        {L"file4.log", L"file[1-3].log", false},
        {L"aab.txt", L"a+b.txt", true},
        {L"a+b.txt", L"a+b.txt", false},
        // no line terminators for "*" and "?"
        {L"a\nb", L"a*b", false},
        {L"a\rb", L"a?b", false},
        // non-ASCII names
        {L"\u0444\u0430\u0439\u043b.txt", L"????.txt", true},
        {L"\U0001F600", L"?", true},
        // a name without wildcards is compared whole
        {L"name", L"name", true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.mask);
        EXPECT_EQ(nvs::pathMatchMask(c.name, c.mask), c.match);
    }
}

TEST(PathMaskTest, WildcardMasksAgreeWithTheirExpression)
{
    // Masks of literal characters, "?" and "*" are matched without building
    // an expression; every answer must be the expression's.
    const std::wstring kMasks[] = {L"*",       L"?",       L"",      L"*.bin", L"a*b", L"*a*b", L"a*b*c*",
                                   L"??*",     L"*?",      L"**a**", L"f?.*",  L"*.*", L"a.b",  L"*ab*ab",
                                   L"\u0444*", L"*\u2028", L"x*y?z", L"*?*?*", L"ab",  L"a??"};
    const std::wstring kNames[] = {L"",
                                   L"a",
                                   L"b",
                                   L"ab",
                                   L"aab",
                                   L"abab",
                                   L"acb",
                                   L"abcabc",
                                   L"a.b",
                                   L"axb",
                                   L"f1.bin",
                                   L"f12.bin",
                                   L".bin",
                                   L"aXbYc",
                                   L"xAyBz",
                                   L"a\nb",
                                   L"\r",
                                   L"ab\n",
                                   L"aabab",
                                   L"abaab",
                                   L"\u0444\u0430",
                                   L"x\u2028",
                                   L"\u2029",
                                   L"\U0001F600b",
                                   L"aaaaaaaaaaaaaaaaaaaaab"};
    for (const std::wstring& mask : kMasks)
    {
        std::wstring expression = mask;
        boost::algorithm::replace_all(expression, L".", L"\\.");
        boost::algorithm::replace_all(expression, L"?", L".");
        boost::algorithm::replace_all(expression, L"*", L".*");
        const std::wregex reference(expression, std::regex_constants::ECMAScript);
        for (const std::wstring& name : kNames)
        {
            SCOPED_TRACE(testing::Message()
                         << "mask " << testing::PrintToString(mask) << " name " << testing::PrintToString(name));
            EXPECT_EQ(nvs::pathMatchMask(name, mask), std::regex_match(name, reference));
        }
    }
}

TEST(PathMaskTest, InvalidMaskIsAnError)
{
    const wchar_t* const kMasks[] = {L"file[.log", L"a(b", L"x{2,1}", L"\\"};
    for (const auto* mask : kMasks)
    {
        SCOPED_TRACE(testing::Message() << mask);
        EXPECT_THROW(nvs::pathMatchMask(L"file.log", mask), std::regex_error);
        EXPECT_THROW(nvs::pathMatchMasks(L"file.log", {mask}), std::regex_error);
    }
}

// A mask's expression is kept between calls: the answers must follow the
// mask of each call, also after a refused mask and from another thread.
TEST(PathMaskTest, EachCallUsesItsOwnMask)
{
    struct
    {
        const wchar_t* name;
        const wchar_t* mask;
        bool match;
    } const kCalls[] = {
        {L"a.bin", L"*.bin", true},  {L"a.txt", L"*.bin", false}, {L"a.txt", L"*.txt", true},
        {L"a.bin", L"*.txt", false}, {L"a.bin", L"*.bin", true},  {L"ab.bin", L"?.bin", false},
        {L"a.bin", L"?.bin", true},  {L"a.bin", L"*.bin", true},
    };
    for (int round = 0; round < 2; ++round)
    {
        for (const auto& c : kCalls)
        {
            SCOPED_TRACE(testing::Message() << c.name << " " << c.mask);
            EXPECT_EQ(nvs::pathMatchMask(c.name, c.mask), c.match);
        }
        // A refused mask leaves no expression behind for the next call.
        EXPECT_THROW(nvs::pathMatchMask(L"a.bin", L"a(b"), std::regex_error);
        EXPECT_THROW(nvs::pathMatchMask(L"a.bin", L"a(b"), std::regex_error);
    }
    bool other = true;
    std::thread([&other] { other = nvs::pathMatchMask(L"a.bin", L"*.txt"); }).join();
    EXPECT_FALSE(other);
    EXPECT_TRUE(nvs::pathMatchMask(L"a.bin", L"*.bin"));
}

TEST(PathMaskTest, BackReferenceKeepsItsMeaning)
{
    EXPECT_TRUE(nvs::pathMatchMask(L"aa.log", L"(a)\\1.log"));
    EXPECT_FALSE(nvs::pathMatchMask(L"ab.log", L"(a)\\1.log"));
}

TEST(PathMaskTest, LongNamesAndManyStarsFinish)
{
    // A backtracking matcher overflows the stack on the long name and takes
    // exponential time on the many stars; both must answer at once.
    EXPECT_TRUE(nvs::pathMatchMask(std::wstring(1000000, L'a'), L"*"));
    EXPECT_TRUE(nvs::pathMatchMask(std::wstring(100000, L'a') + L".txt", L"a*.txt"));
    EXPECT_FALSE(nvs::pathMatchMask(std::wstring(60, L'a'), L"*a*a*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(nvs::pathMatchMask(std::wstring(60, L'a') + L"b", L"*a*a*a*a*a*a*a*a*a*a*a*a*b"));
}

TEST(PathMaskTest, OverlongNumbersAreAnError)
{
    // The library's own reading of these numbers overflows; they are refused.
    const wchar_t* const kMasks[] = {L"a{99999999999999999999}", L"a{1,99999999999999999999}",
                                     L"(a)\\3333333333333333333333"};
    for (const auto* mask : kMasks)
    {
        SCOPED_TRACE(testing::Message() << mask);
        EXPECT_THROW(nvs::pathMatchMask(L"a", mask), std::regex_error);
    }
    // long numbers elsewhere are plain characters, and short counts still count
    EXPECT_TRUE(nvs::pathMatchMask(L"log_202612150817330000000001.txt", L"log_2026121508173300000000??.txt"));
    EXPECT_TRUE(nvs::pathMatchMask(L"[x]123456789012345678901", L"\\[x]123456789012345678901"));
    EXPECT_TRUE(nvs::pathMatchMask(L"{123456789012345678901", L"[{]123456789012345678901"));
    EXPECT_TRUE(nvs::pathMatchMask(L"aaa", L"a{3}"));
    EXPECT_TRUE(nvs::pathMatchMask(L"aaa", L"a{1,000000000000000003}"));
}

TEST(PathMaskTest, OversizedMasksAreAnErrorNotACrash)
{
    // Compiling recurses per term and per group: these overflowed the stack.
    const std::wstring kMasks[] = {std::wstring(130000, L'a') + L"*", std::wstring(20000, L'(') + L"*",
                                   std::wstring(65, L'(') + L"a" + std::wstring(65, L')')};
    for (const auto& mask : kMasks)
    {
        SCOPED_TRACE(mask.size());
        EXPECT_THROW(nvs::pathMatchMask(L"abc", mask), std::regex_error);
    }
    // the largest accepted masks still work
    EXPECT_TRUE(nvs::pathMatchMask(std::wstring(4095, L'a'), std::wstring(4094, L'a') + L"?"));
    EXPECT_TRUE(nvs::pathMatchMask(L"a", std::wstring(64, L'(') + L"a" + std::wstring(64, L')')));
    // escaped and bracketed parentheses open no group
    std::wstring escaped, bracketed;
    for (int i = 0; i < 100; ++i)
    {
        escaped += L"\\(";
        bracketed += L"[(]";
    }
    EXPECT_TRUE(nvs::pathMatchMask(std::wstring(100, L'('), escaped));
    EXPECT_TRUE(nvs::pathMatchMask(std::wstring(100, L'('), bracketed));
}

TEST(PathMaskTest, MatchMasks)
{
    EXPECT_FALSE(nvs::pathMatchMasks(L"", {L"*"}));
    EXPECT_FALSE(nvs::pathMatchMasks(L"a", {}));
    EXPECT_TRUE(nvs::pathMatchMasks(L"a.log", {L"*.txt", L"*.log"}));
    EXPECT_FALSE(nvs::pathMatchMasks(L"a.bin", {L"*.txt", L"*.log"}));
    // the first match ends the search: a later invalid mask is not compiled
    EXPECT_TRUE(nvs::pathMatchMasks(L"a.txt", {L"*.txt", L"["}));
}

TEST(PathTextTest, BackslashAndSeparators)
{
    EXPECT_EQ(nvs::pathAddBackslashLong(L""), L"\\");
    EXPECT_EQ(nvs::pathAddBackslashLong(L"a"), L"a\\");
    EXPECT_EQ(nvs::pathAddBackslashLong(L"a\\"), L"a\\");
    EXPECT_EQ(nvs::makePrefered(L"a\\b/c", true), L"a/b/c");
    EXPECT_EQ(nvs::makePrefered(L"a\\b/c", false), L"a\\b\\c");
    EXPECT_EQ(nvs::makePrefered(std::wstring(L"a\\b/c")), L"a/b/c");
    EXPECT_EQ(nvs::makePrefered(boost::filesystem::path("x\\y")), boost::filesystem::path("x/y"));
}

TEST(PathTextTest, IsFile)
{
    namespace fs = boost::filesystem;
    EXPECT_TRUE(nvs::isFile(fs::file_status(fs::regular_file)));
    EXPECT_TRUE(nvs::isFile(fs::file_status(fs::reparse_file)));
    EXPECT_FALSE(nvs::isFile(fs::file_status(fs::directory_file)));
    EXPECT_FALSE(nvs::isFile(fs::file_status(fs::symlink_file)));
    EXPECT_FALSE(nvs::isFile(fs::file_status(fs::file_not_found)));
}

}  // namespace
