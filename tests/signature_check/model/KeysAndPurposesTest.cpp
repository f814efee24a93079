/*
 * Tests two model classes. PublicKeysBodies holds three key bodies (root, NV, operable), built
 * from base64 texts, raw bytes or a parameters map, and written back to a map as hex.
 * CertificatePurpose wraps a purpose value with its text form, a root/NV/operable classification
 * and conversion to and from a map. The key tests check decoding, setters, a map round trip, and
 * which failures throw and what they leave in place. The purpose tests walk a table of values,
 * named and unnamed, and check texts, classification and errors.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CertificatePurpose.h"
#include "Exceptions.h"
#include "PublicKeysBodies.h"

namespace
{
using nvs::ParametersMap;
using nvs::gost::CertificatePurpose;
using nvs::gost::PublicKeysBodies;
using Bytes = std::vector<unsigned char>;

// Casts a plain number to the enum, so the tests can also build values that have no name, such as
// -1 and 8.
CertificatePurpose purpose(int value)
{
    return CertificatePurpose(static_cast<nvs::crypto::CertificatePurpose>(value));
}

TEST(PublicKeysBodies, FromBase64Texts)
{
    // RFC 4648 test vectors: "foo" and "foobar".
    const PublicKeysBodies three(L"", L"Zm9v", L"Zm9vYmFy");
    // With three texts the order is root, NV, operable, and an empty text decodes to an empty
    // body.
    EXPECT_TRUE(three.getRootKeyBody().empty());
    EXPECT_EQ(three.getNVKeyBody(), (Bytes{'f', 'o', 'o'}));
    EXPECT_EQ(three.getOperableKeysBodies(), (Bytes{'f', 'o', 'o', 'b', 'a', 'r'}));

    const PublicKeysBodies empty(L"", L"", L"");
    EXPECT_TRUE(empty.getRootKeyBody().empty());
    EXPECT_TRUE(empty.getNVKeyBody().empty());
    EXPECT_TRUE(empty.getOperableKeysBodies().empty());

    // Two texts: NV first, then operable; no root.
    const PublicKeysBodies two(L"Zm9v", L"YmFy");
    // With two texts the root body stays empty and the texts fill NV then operable.
    EXPECT_TRUE(two.getRootKeyBody().empty());
    EXPECT_EQ(two.getNVKeyBody(), (Bytes{'f', 'o', 'o'}));
    EXPECT_EQ(two.getOperableKeysBodies(), (Bytes{'b', 'a', 'r'}));

    // A character outside the base64 alphabet makes construction throw; any exception type passes
    // here.
    EXPECT_ANY_THROW(PublicKeysBodies(L"Zm9v", L"*bad*"));
}

TEST(PublicKeysBodies, FromBytesAndSetters)
{
    // The byte constructor takes the same order as the text one: root {1}, NV {2, 3}, operable
    // {4}.
    PublicKeysBodies keys(Bytes{1}, Bytes{2, 3}, Bytes{4});
    EXPECT_EQ(keys.getRootKeyBody(), Bytes{1});
    keys.setRootKeyBody(L"AAEC");  // base64 of 00 01 02
    EXPECT_EQ(keys.getRootKeyBody(), (Bytes{0, 1, 2}));
    // A text that does not decode leaves the old body.
    EXPECT_ANY_THROW(keys.setRootKeyBody(L"A*"));
    EXPECT_EQ(keys.getRootKeyBody(), (Bytes{0, 1, 2}));
    keys.setRootKeyBody(Bytes{9});
    // An empty vector is accepted as a body.
    keys.setNVKeyBody(Bytes{});
    keys.setOperableKeysBodies(Bytes{0xFF});
    EXPECT_EQ(keys.getRootKeyBody(), Bytes{9});
    EXPECT_TRUE(keys.getNVKeyBody().empty());
    EXPECT_EQ(keys.getOperableKeysBodies(), Bytes{0xFF});

    // Like the two-text constructor, two vectors fill NV then operable and leave root empty.
    const PublicKeysBodies two(Bytes{7}, Bytes{8});
    EXPECT_TRUE(two.getRootKeyBody().empty());
    EXPECT_EQ(two.getNVKeyBody(), Bytes{7});
}

TEST(PublicKeysBodies, ParametersMapRoundTrip)
{
    const PublicKeysBodies keys(Bytes{0x00, 0x0A, 0xFF}, Bytes{}, Bytes{0xab, 0xcd});
    // Writes into a copy of the given map. It overwrites NVFile ("00" becomes "" because the NV
    // body is empty), adds RootKeyBody and operFile, and keeps unrelated keys such as "other".
    // Bytes become upper-case hex, two digits each: 00 0A FF gives "000AFF".
    const ParametersMap written = keys.getAsParametersMap({{L"NVFile", L"00"}, {L"other", L"x"}});
    const ParametersMap expected = {
        {L"RootKeyBody", L"000AFF"}, {L"NVFile", L""}, {L"operFile", L"ABCD"}, {L"other", L"x"}};
    EXPECT_EQ(written, expected);

    // Reading the written map restores every body; the empty NVFile value reads as an empty body.
    const PublicKeysBodies read(written);
    EXPECT_EQ(read.getRootKeyBody(), keys.getRootKeyBody());
    EXPECT_TRUE(read.getNVKeyBody().empty());
    EXPECT_EQ(read.getOperableKeysBodies(), keys.getOperableKeysBodies());
}

TEST(PublicKeysBodies, ReadingFromMaps)
{
    // RootKeyBody may be absent from a map, but NVFile and operFile are required.
    const PublicKeysBodies withoutRoot(ParametersMap{{L"NVFile", L"01"}, {L"operFile", L"02"}});
    EXPECT_TRUE(withoutRoot.getRootKeyBody().empty());
    EXPECT_EQ(withoutRoot.getNVKeyBody(), Bytes{1});

    try
    {
        PublicKeysBodies keys(ParametersMap{{L"operFile", L"02"}});
        FAIL() << "no exception";
    }
    catch (const nvs::NotFoundException& e)
    {
        EXPECT_STREQ(e.what(), "Parameter NVFile doesn't exist in parameters map.");
    }
    // An odd count of hex digits ("0") fails with std::runtime_error, not NotFoundException.
    EXPECT_THROW(PublicKeysBodies(ParametersMap{{L"NVFile", L"0"}, {L"operFile", L"02"}}), std::runtime_error);

    // Bodies read before a failure keep their new values.
    PublicKeysBodies keys(Bytes{1}, Bytes{2}, Bytes{3});
    // The map lacks operFile, so reading fails there after root and NV were already replaced by AA
    // and BB. The operable body keeps {3}, which shows the read order is root, NV, operable.
    EXPECT_THROW(keys.initializeFromParametersMap({{L"RootKeyBody", L"AA"}, {L"NVFile", L"BB"}}),
                 nvs::NotFoundException);
    EXPECT_EQ(keys.getRootKeyBody(), Bytes{0xAA});
    EXPECT_EQ(keys.getNVKeyBody(), Bytes{0xBB});
    EXPECT_EQ(keys.getOperableKeysBodies(), Bytes{3});
}

TEST(CertificatePurpose, TextsAndClassification)
{
    // Each row pairs a purpose value with its expected text and classification; the nullptr rows
    // (0, 8, 9 and -1) are values without a name.
    const struct
    {
        int value;
        const wchar_t* text;  // nullptr: no text
        bool root, nv, operable;
    } cases[] = {
        {0, nullptr, false, false, false},        {1, L"Root", true, false, false},
        {2, L"NV", false, true, false},           {3, L"Operable", false, false, true},
        {4, L"NV Timestamp", false, true, false}, {5, L"Operable Timestamp", false, false, true},
        {6, L"NV CRL", false, true, false},       {7, L"Operable CRL", false, false, true},
        {8, nullptr, false, false, false},        {-1, nullptr, false, false, false},
        {9, nullptr, false, false, false},
    };
    for (const auto& c : cases)
    {
        // Tags every failure inside the loop with the value under test.
        SCOPED_TRACE(c.value);
        const CertificatePurpose p = purpose(c.value);
        EXPECT_EQ(p.isRoot(), c.root);
        EXPECT_EQ(p.isNV(), c.nv);
        EXPECT_EQ(p.isOperable(), c.operable);
        if (c.text)
        {
            // For named purposes isValid returns an empty string rather than a bool, and
            // fromString maps the text back to the same value.
            EXPECT_EQ(p.getAsString(), c.text);
            EXPECT_EQ(p.isValid(), L"");
            EXPECT_EQ(CertificatePurpose::fromString(c.text), c.value);
        }
        else
        {
            // For unnamed values isValid returns the error text. getAsString throws
            // std::invalid_argument carrying the same words as narrow text, and getAsParametersMap
            // throws too.
            EXPECT_EQ(p.isValid(), L"Unknown Certificate Purpose: " + std::to_wstring(c.value));
            try
            {
                p.getAsString();
                ADD_FAILURE() << "no exception";
            }
            catch (const std::invalid_argument& e)
            {
                EXPECT_EQ(std::string(e.what()), "Unknown Certificate Purpose: " + std::to_string(c.value));
            }
            EXPECT_THROW(p.getAsParametersMap({}), std::invalid_argument);
        }
    }
    // convertToStringA gives the narrow text of an enum value directly.
    EXPECT_EQ(CertificatePurpose::convertToStringA(nvs::crypto::NVTimestamp), "NV Timestamp");
}

TEST(CertificatePurpose, FromStringIsExact)
{
    // Only the exact text matches, so case, surrounding spaces and the inner space all matter. A
    // mismatch gives PurposeUndefined instead of throwing.
    for (const wchar_t* text : {L"nv", L" NV", L"NV ", L"", L"NVCRL", L"nv crl"})
        EXPECT_EQ(CertificatePurpose::fromString(text), nvs::crypto::PurposeUndefined);
    EXPECT_EQ(CertificatePurpose::fromString(L"NV CRL"), nvs::crypto::NVCRL);
}

TEST(CertificatePurpose, ChildForNV)
{
    // Each NV purpose maps to its operable counterpart: 2 to Operable, 4 to OperableTimestamp, 6
    // to OperableCRL.
    EXPECT_EQ(purpose(2).getChildForNV().getPurpose(), nvs::crypto::Operable);
    EXPECT_EQ(purpose(4).getChildForNV().getPurpose(), nvs::crypto::OperableTimestamp);
    EXPECT_EQ(purpose(6).getChildForNV().getPurpose(), nvs::crypto::OperableCRL);
    // Every other value, including Root and the operable purposes, throws std::invalid_argument
    // whose what() is the method's name.
    for (int value : {0, 1, 3, 5, 7, 8})
    {
        SCOPED_TRACE(value);
        try
        {
            purpose(value).getChildForNV();
            ADD_FAILURE() << "no exception";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), "getChildForNV");
        }
    }
}

TEST(CertificatePurpose, ParametersMaps)
{
    // Converting to a map writes one key, certificatePurpose, holding the purpose text.
    EXPECT_EQ(static_cast<ParametersMap>(purpose(4)), (ParametersMap{{L"certificatePurpose", L"NV Timestamp"}}));
    EXPECT_EQ(CertificatePurpose(ParametersMap{{L"certificatePurpose", L"Operable CRL"}}).getPurpose(),
              nvs::crypto::OperableCRL);
    // Reading goes through the exact-text match, so a wrong-case text or a missing key gives
    // PurposeUndefined and no exception.
    EXPECT_EQ(CertificatePurpose(ParametersMap{{L"certificatePurpose", L"operable"}}).getPurpose(),
              nvs::crypto::PurposeUndefined);
    EXPECT_EQ(CertificatePurpose(ParametersMap()).getPurpose(), nvs::crypto::PurposeUndefined);
    CertificatePurpose assigned(nvs::crypto::Root);
    // Assigning a map replaces the purpose; Root becomes PurposeUndefined because the map is
    // empty.
    assigned = ParametersMap{};
    EXPECT_EQ(assigned.getPurpose(), nvs::crypto::PurposeUndefined);
}
}  // namespace
