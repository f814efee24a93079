/*
 * Tests file-related records. ObjectsToPerform is checked for its defaults. FileInfo splits a full
 * path at an offset into root and relative parts and also gives names, extensions and keyed map
 * forms. FileNameWithHash adds one hash per digest algorithm, with hex or base64 map encoding and
 * text descriptions. SessionParameters packs four 16-bit version parts into two numbers and orders
 * sessions. noOffset marks a path with no relative part.
 */
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include "Exceptions.h"
#include "FileInfo.h"
#include "FileNameWithHash.h"
#include "ObjectsToPerform.h"
#include "SessionParameters.h"

namespace
{
using nvs::DigestAlgorithm;
using nvs::FileInfo;
using nvs::FileNameWithHash;
using nvs::ParametersMap;
using nvs::common::SessionParameters;
using Bytes = std::vector<unsigned char>;

// SIZE_MAX as an offset means the whole path is both root and relative path.
const std::size_t noOffset = SIZE_MAX;

TEST(ObjectsToPerform, OnePath)
{
    // Building from a single path leaves every other setting at its default. maxFiles starts at
    // 0xFFFFFFFF.
    const nvs::ObjectsToPerform objects(L"/data/*.bin");
    EXPECT_EQ(objects.objects, std::vector<std::wstring>{L"/data/*.bin"});
    EXPECT_TRUE(objects.excludeMasks.empty());
    EXPECT_TRUE(objects.excludePaths.empty());
    EXPECT_FALSE(objects.recursive);
    EXPECT_EQ(objects.maxFiles, 0xFFFFFFFFu);
    EXPECT_TRUE(objects.outputDirectory.empty());
    EXPECT_FALSE(objects.handlerFlag1);
    EXPECT_FALSE(objects.sorted);
    EXPECT_FALSE(objects.handlerFlag2);
    EXPECT_FALSE(objects.skipSymlinks);
}

// The root is the path before the offset and the relative path is the rest with slashes trimmed
// from both ends. For "/data/in/sub/a.txt" at 8, the root is "/data/in" and "/sub/a.txt" trims to
// "sub/a.txt". The description is "File: <relative>. ", or empty when the relative path is empty.
TEST(FileInfo, RelativeAndRootPaths)
{
    const struct
    {
        const wchar_t* path;
        std::size_t offset;
        const wchar_t* relative;
        const wchar_t* root;
        const wchar_t* description;
    } cases[] = {
        {L"/data/in/sub/a.txt", 8, L"sub/a.txt", L"/data/in", L"File: sub/a.txt. "},
        {L"/data/in/sub/a.txt", 9, L"sub/a.txt", L"/data/in/", L"File: sub/a.txt. "},
        {L"/data/in/sub/a.txt", noOffset, L"/data/in/sub/a.txt", L"/data/in/sub/a.txt", L"File: /data/in/sub/a.txt. "},
        // Only "/" itself is trimmed, not a character whose low byte is 0x2F.
        {L"/d/x\u022f", 2, L"x\u022f", L"/d", L"File: x\u022f. "},
        {L"/d/", 2, L"", L"/d", L""},
        {L"/d//a//", 2, L"a", L"/d", L"File: a. "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.offset);
        const FileInfo info(c.path, c.offset);
        EXPECT_EQ(info.getRelativeFilePath(), c.relative);
        EXPECT_EQ(info.getRootFilePath(), c.root);
        EXPECT_EQ(info.getUserFriendlyDescription(), c.description);
    }
    // The narrow relative path is UTF-8.
    EXPECT_EQ(FileInfo(L"/d/\u044f.txt", 2).getRelativeFilePathA(), "\xD1\x8F.txt");
    // An offset past the end of the path.
    EXPECT_THROW(FileInfo(L"/a", 3).getRelativeFilePath(), std::out_of_range);
    // An offset of 3 on a 2-character path makes the relative path throw out_of_range, yet the
    // root is still the whole path.
    EXPECT_EQ(FileInfo(L"/a", 3).getRootFilePath(), L"/a");
}

TEST(FileInfo, NamesAndExtensions)
{
    // With true a backslash path gives "a.txt", and with false it comes back whole. A slash path
    // gives its last part even with false.
    EXPECT_EQ(FileInfo(L"C:\\dir\\a.txt", noOffset).getFileName(true), L"a.txt");
    EXPECT_EQ(FileInfo(L"C:\\dir\\a.txt", noOffset).getFileName(false), L"C:\\dir\\a.txt");
    EXPECT_EQ(FileInfo(L"/dir/\u0444\u0430\u0439\u043b.bin", noOffset).getFileName(false),
              L"\u0444\u0430\u0439\u043b.bin");
    EXPECT_EQ(FileInfo(L"/dir/\u0444.bin", noOffset).getFileNameA(false), "\xD1\x84.bin");
    EXPECT_EQ(FileInfo(L"a", noOffset).getFileName(false), L"a");

    // The extension is the text after the last dot of the name. A trailing dot, "." and ".." give
    // none, while ".profile" gives "profile".
    const struct
    {
        const wchar_t* path;
        const wchar_t* extension;
    } extensions[] = {
        {L"a/b.tar.gz", L"gz"},      {L"a/b", L""},  {L"a/b.", L""},
        {L"a/.profile", L"profile"}, {L"a/..", L""}, {L"a/.", L""},
    };
    for (const auto& e : extensions)
    {
        SCOPED_TRACE(std::string(e.path, e.path + std::wcslen(e.path)));
        EXPECT_EQ(FileInfo(e.path, noOffset).getFileExt(), e.extension);
    }
}

TEST(FileInfo, ParametersMaps)
{
    // Keys are prefix + field name + "_<index>", with no separator after the prefix. "file" and 2
    // give "filesourceName_2".
    const FileInfo info(L"/data/a.bin", 6);
    const ParametersMap written = info.getAsParametersMap({{L"x", L"y"}}, L"file", 2);
    EXPECT_EQ(written, (ParametersMap{
                           {L"filesourceName_2", L"/data/a.bin"}, {L"filerelativePathOffset_2", L"6"}, {L"x", L"y"}}));
    const FileInfo read(written, L"file", 2);
    EXPECT_EQ(read.getFullFilePath(), L"/data/a.bin");
    EXPECT_EQ(read.getRelativeFilePathOffset(), 6u);

    // Without an offset only the path key is written, and reading gives none.
    const ParametersMap withoutOffset = static_cast<ParametersMap>(FileInfo(L"/a", noOffset));
    // With no offset only the path key is written. On reading, a missing offset and an offset of
    // "-1" both give noOffset.
    EXPECT_EQ(withoutOffset, (ParametersMap{{L"sourceName", L"/a"}}));
    EXPECT_EQ(FileInfo(withoutOffset, L"", noOffset).getRelativeFilePathOffset(), noOffset);
    EXPECT_EQ(FileInfo(ParametersMap{{L"sourceName", L"/a"}, {L"relativePathOffset", L"-1"}}, L"", noOffset)
                  .getRelativeFilePathOffset(),
              noOffset);

    try
    {
        // Reading with prefix "file" and index 0 asks for "filesourceName_0", so the unprefixed
        // key is not found.
        FileInfo missing(ParametersMap{{L"sourceName", L"/a"}}, L"file", 0);
        FAIL() << "no exception";
    }
    catch (const nvs::NotFoundException& e)
    {
        EXPECT_STREQ(e.what(), "Parameter filesourceName_0 doesn't exist in parameters map.");
    }
    EXPECT_THROW(FileInfo(ParametersMap{{L"sourceName", L"/a"}, {L"relativePathOffset", L"x"}}, L"", noOffset),
                 boost::bad_lexical_cast);

    FileInfo set;
    // The narrow setter takes UTF-8.
    set.setFullFilePath(std::string("/\xD1\x84"));
    EXPECT_EQ(set.getFullFilePath(), L"/\u0444");
}

TEST(FileNameWithHash, ParametersMapRoundTrip)
{
    // The default digest is written as "fileHash" in uppercase hex. A named digest is written as
    // "fileHash_<NAME>" in base64, so "foo" becomes "Zm9v".
    FileNameWithHash record(L"/data/a.bin", 6);
    record.setHash(DigestAlgorithm(), Bytes{0x00, 0x0a, 0xff});
    // The digest may be given as text. "gost2012" is matched without case and written as GOST2012.
    record.setHash(L"gost2012", Bytes{'f', 'o', 'o'});
    const ParametersMap written = static_cast<ParametersMap>(record);
    EXPECT_EQ(written, (ParametersMap{{L"sourceName", L"/data/a.bin"},
                                      {L"relativePathOffset", L"6"},
                                      {L"fileHash", L"000AFF"},
                                      {L"fileHash_GOST2012", L"Zm9v"}}));

    // Reading restores each hash from the encoding its key implies.
    const FileNameWithHash read(written);
    EXPECT_EQ(read.getFullFilePath(), L"/data/a.bin");
    EXPECT_EQ(read.getHash(DigestAlgorithm()), (Bytes{0x00, 0x0a, 0xff}));
    EXPECT_EQ(read.getHash(DigestAlgorithm(DigestAlgorithm::GOST2012)), (Bytes{'f', 'o', 'o'}));
    // Several hashes: the file's hash is the one of digest 0.
    EXPECT_EQ(read.getFileHash(), (Bytes{0x00, 0x0a, 0xff}));

    // The character after "fileHash" is skipped; an empty digest name is 0.
    const FileNameWithHash odd(
        ParametersMap{{L"sourceName", L"/a"}, {L"fileHash-", L"Zm9v"}, {L"fileHashXsha1", L"YmFy"}});
    // The choice between base64 and hex depends on the key length, not on the digest. "fileHash-"
    // skips "-", which leaves an empty name (digest 0), but its value is still read as base64.
    // "fileHashXsha1" gives SHA1 because the name is matched without case.
    EXPECT_EQ(odd.getHash(DigestAlgorithm()), (Bytes{'f', 'o', 'o'}));
    EXPECT_EQ(odd.getHash(DigestAlgorithm(DigestAlgorithm::SHA1)), (Bytes{'b', 'a', 'r'}));
}

// Each bad map throws on construction. The message comes from the hex decoder, the base64 decoder,
// the digest-name lookup or the path lookup.
TEST(FileNameWithHash, ReadingErrors)
{
    const struct
    {
        const char* name;
        ParametersMap map;
        const char* message;
    } cases[] = {
        {"odd hexadecimal",
         {{L"sourceName", L"/a"}, {L"fileHash", L"ABC"}},
         "String <ABC> must contain even number of characters to be converted to byte sequence"},
        {"bad base64",
         {{L"sourceName", L"/a"}, {L"fileHash_SHA1", L"Zm9*"}},
         "attempt to decode a value not in base64 char set"},
        {"unknown digest", {{L"sourceName", L"/a"}, {L"fileHash_MD5", L"Zm9v"}}, "Unsupported digest algorithm - MD5"},
        {"no path", {{L"fileHash", L"00"}}, "Parameter sourceName doesn't exist in parameters map."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            FileNameWithHash record(c.map);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::exception& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(FileNameWithHash, FileHash)
{
    // With a single hash, getFileHash returns it whatever the digest.
    const FileNameWithHash one(L"/a", {DigestAlgorithm(DigestAlgorithm::GOST2012), Bytes{1, 2}}, noOffset);
    EXPECT_EQ(one.getFileHash(), (Bytes{1, 2}));

    // With no hash at all, getFileHash throws and names the default digest "Undefined" and the
    // path.
    const FileNameWithHash none(L"/data/a.bin", noOffset);
    try
    {
        none.getFileHash();
        FAIL() << "no exception";
    }
    catch (const nvs::NotFoundException& e)
    {
        EXPECT_STREQ(e.what(), "Undefined hash not found for file /data/a.bin");
    }

    FileNameWithHash two(FileInfo(L"/a", noOffset), {DigestAlgorithm(DigestAlgorithm::SHA256), Bytes{1}});
    two.setHash(DigestAlgorithm(DigestAlgorithm::GOST2012), Bytes{2});
    // With two hashes and neither of them the default digest, getFileHash finds nothing and
    // throws.
    EXPECT_THROW(two.getFileHash(), nvs::NotFoundException);
    try
    {
        two.getHash(DigestAlgorithm(DigestAlgorithm::SHA1));
        FAIL() << "no exception";
    }
    catch (const nvs::NotFoundException& e)
    {
        EXPECT_STREQ(e.what(), "SHA1 hash not found for file /a");
    }
    // setHash replaces the hash of the same digest.
    two.setHash(L"SHA256", Bytes{3});
    EXPECT_EQ(two.getHash(DigestAlgorithm(DigestAlgorithm::SHA256)), Bytes{3});
}

// Without a hash, the description is "File: a.bin." with no trailing space, and hash-only mode
// gives an empty string.
TEST(FileNameWithHash, Descriptions)
{
    const FileNameWithHash none(L"/data/in/a.bin", 8);
    EXPECT_EQ(none.getUserFriendlyDescription(false), L"File: a.bin.");
    EXPECT_EQ(none.getUserFriendlyDescription(true), L"");

    const FileNameWithHash one(L"/data/in/a.bin", {DigestAlgorithm(DigestAlgorithm::GOST2012), Bytes{'f', 'o', 'o'}},
                               8);
    // A single hash is shown as "Hash: <base64>" without a digest name.
    EXPECT_EQ(one.getUserFriendlyDescription(false), L"File: a.bin. Hash: Zm9v");
    EXPECT_EQ(one.getUserFriendlyDescription(true), L"Hash: Zm9v");

    FileNameWithHash two(L"/data/in/a.bin", 8);
    two.setHash(DigestAlgorithm(DigestAlgorithm::GOST2012), Bytes{'b', 'a', 'r'});
    two.setHash(DigestAlgorithm(DigestAlgorithm::SHA256), Bytes{'f', 'o', 'o'});
    // Several hashes show as "NAME: base64". In hash-only mode they are joined by ", "; otherwise
    // each goes on its own "\r\n\t" line. The order is not insertion order: SHA256 comes before
    // GOST2012 though it was set later.
    EXPECT_EQ(two.getUserFriendlyDescription(true), L"SHA256: Zm9v, GOST2012: YmFy");
    EXPECT_EQ(two.getUserFriendlyDescription(false), L"File: a.bin. \r\n\tSHA256: Zm9v\r\n\tGOST2012: YmFy");

    two.setHash(DigestAlgorithm(), Bytes{'f', 'o', 'o'});
    EXPECT_EQ(two.getUserFriendlyDescription(true), L"Undefined: Zm9v, SHA256: Zm9v, GOST2012: YmFy");

    FileNameWithHash unnamed(L"/a", noOffset);
    // With digest value 7 stored next to the default, both the description and map writing throw
    // invalid_argument.
    unnamed.setHash(DigestAlgorithm(static_cast<DigestAlgorithm::Algorithm>(7)), Bytes{1});
    unnamed.setHash(DigestAlgorithm(), Bytes{1});
    EXPECT_THROW(unnamed.getUserFriendlyDescription(true), std::invalid_argument);
    EXPECT_THROW(unnamed.getAsParametersMap({}), std::invalid_argument);
}

// Parts are printed as unsigned 16-bit values, and a negative lower part borrows from the part
// above. For 1 and -1, 65536 - 1 = 65535, which prints as 0.65535.
TEST(SessionParameters, VersionPacking)
{
    const struct
    {
        std::int16_t a, b, c, d;
        const wchar_t* text;
    } cases[] = {
        {3, 0, 7, 5733, L"3.0.7.5733"},
        {1, -1, 0, 0, L"0.65535.0.0"},
        {32767, 32767, 0, 1, L"32767.32767.0.1"},
        {-32768, -32768, -1, -1, L"32767.32768.65534.65535"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::wcslen(c.text)));
        // The session ID and the administrative flag play no part in the version text.
        const SessionParameters session(L"s", false, c.a, c.b, c.c, c.d);
        EXPECT_EQ(session.getVersionAsString(), c.text);
    }
}

TEST(SessionParameters, ParametersMaps)
{
    // version_high is a*65536+b: 3*65536+0 = 196608. version_low is c*65536+d: 7*65536+5733 =
    // 464485.
    const SessionParameters session(L"\u0441\u0435\u0441\u0441\u0438\u044f", true, 3, 0, 7, 5733);
    const ParametersMap written = static_cast<ParametersMap>(session);
    EXPECT_EQ(written, (ParametersMap{{L"sessionID", L"\u0441\u0435\u0441\u0441\u0438\u044f"},
                                      {L"isAdministrative", L"1"},
                                      {L"version_high", L"196608"},
                                      {L"version_low", L"464485"}}));
    const SessionParameters read(written);
    EXPECT_EQ(read.getSessionID(), session.getSessionID());
    EXPECT_EQ(read.getSessionIDA(), "\xD1\x81\xD0\xB5\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F");
    EXPECT_TRUE(read.isAdministrative());
    EXPECT_EQ(read.getVersionAsString(), L"3.0.7.5733");

    // Only the session ID is required. Without the other keys the session is not administrative
    // and the version is 0.0.0.0.
    const SessionParameters defaults(ParametersMap{{L"sessionID", L"x"}});
    EXPECT_FALSE(defaults.isAdministrative());
    EXPECT_EQ(defaults.getVersionAsString(), L"0.0.0.0");

    EXPECT_THROW(SessionParameters(ParametersMap{{L"isAdministrative", L"1"}}), nvs::NotFoundException);
    EXPECT_THROW(SessionParameters(ParametersMap{{L"sessionID", L"x"}, {L"isAdministrative", L"true"}}),
                 boost::bad_lexical_cast);
    // A negative first part is written above the signed 32-bit range and
    // cannot be read back.
    const ParametersMap negative = static_cast<ParametersMap>(SessionParameters(L"x", false, -1, 0, 0, 0));
    // -1*65536 is written as the unsigned 32-bit value 0xFFFF0000.
    EXPECT_EQ(negative.at(L"version_high"), L"4294901760");
    EXPECT_THROW(SessionParameters{negative}, boost::bad_lexical_cast);

    SessionParameters changed(L"a", false);
    changed.setSessionID(L"b");
    EXPECT_EQ(changed.getSessionID(), L"b");
}

TEST(SessionParameters, Ordering)
{
    // Non-administrative sessions sort before administrative ones, whatever their IDs.
    const SessionParameters b(L"b", false);
    const SessionParameters a(L"a", true);
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    // With equal flags, sessions sort by ID.
    EXPECT_TRUE(SessionParameters(L"a", false) < SessionParameters(L"b", false));
    // Versions take no part.
    const SessionParameters v1(L"a", false, 1, 0, 0, 0);
    const SessionParameters v2(L"a", false, 2, 0, 0, 0);
    EXPECT_FALSE(v1 < v2);
    EXPECT_FALSE(v2 < v1);
}
}  // namespace
