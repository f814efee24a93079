/*
 * Tests custom certificate purposes. CustomCertificatePurpose is a bare name with case-insensitive
 * equality, keyed map forms and sequence forms. CustomPurposeRecord joins a name with a public
 * flag, a base CertificatePurpose, a dotted OID text and the DER OID bytes. The record tests cover
 * map round trips, OID prefix tests, lookup by name in a list, and loading a list from an XML
 * tree. defaultRecord and recordWithOid build records, and parseXml turns text into a boost
 * property tree. failureOf runs the XML loader and returns the invalid_argument message it throws.
 */
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include "CustomCertificatePurpose.h"
#include "Exceptions.h"

namespace
{
using nvs::ParametersMap;
using nvs::gost::CertificatePurpose;
using nvs::gost::CustomCertificatePurpose;
using nvs::gost::CustomPurposeRecord;
using Bytes = std::vector<unsigned char>;

// 1.3.6.1.4.1.32473.1800.1.1.17 in DER content bytes: 2B (1.3), 06 01 04 01,
// 81 FD 59 (32473), 8E 08 (1800), 01 01 11.
const Bytes defaultOid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x81, 0xFD, 0x59, 0x8E, 0x08, 0x01, 0x01, 0x11};

// A public record based on Operable, whose dotted text and bytes give the same OID.
CustomPurposeRecord defaultRecord()
{
    return CustomPurposeRecord(L"CertDistrSign", true, CertificatePurpose(nvs::crypto::Operable),
                               L"1.3.6.1.4.1.32473.1800.1.1.17", defaultOid);
}

// An internal NV record with empty dotted text. Only the name and the OID bytes vary between
// calls.
CustomPurposeRecord recordWithOid(const std::wstring& name, const Bytes& oid)
{
    return CustomPurposeRecord(name, false, CertificatePurpose(nvs::crypto::NV), L"", oid);
}

// read_xml throws its own parse error on malformed text. That error is separate from the loader
// failures that failureOf catches.
boost::property_tree::ptree parseXml(const std::string& text)
{
    std::istringstream stream(text);
    boost::property_tree::ptree tree;
    boost::property_tree::read_xml(stream, tree);
    return tree;
}

// Only std::invalid_argument is caught. Any other exception leaves the helper and fails the test.
std::string failureOf(const std::string& xml)
{
    try
    {
        CustomPurposeRecord::initializePurposesFromXML(parseXml(xml));
    }
    catch (const std::invalid_argument& e)
    {
        return e.what();
    }
    return "no exception";
}

TEST(CustomCertificatePurpose, NamesCompareWithoutCase)
{
    // Equality ignores letter case but not length, so a shorter name is a different purpose.
    EXPECT_TRUE(CustomCertificatePurpose(L"CertDistrSign") == CustomCertificatePurpose(L"certdistrsign"));
    EXPECT_FALSE(CustomCertificatePurpose(L"CertDistrSign") == CustomCertificatePurpose(L"CertDistr"));
    // A default purpose equals one with an empty name, and it reports itself as null.
    EXPECT_TRUE(CustomCertificatePurpose() == CustomCertificatePurpose(L""));
    EXPECT_FALSE(CustomCertificatePurpose() == CustomCertificatePurpose(L"x"));
    EXPECT_TRUE(CustomCertificatePurpose().isNull());
    // The narrow constructor takes UTF-8, and getPurposeNameA encodes back to UTF-8. The two forms
    // round-trip.
    EXPECT_FALSE(CustomCertificatePurpose(std::string("\xD1\x84")).isNull());
    EXPECT_EQ(CustomCertificatePurpose(std::string("\xD1\x84")).getPurposeName(), L"\u0444");
    EXPECT_EQ(CustomCertificatePurpose(L"\u0444").getPurposeNameA(), "\xD1\x84");
}

// With an empty prefix the key is "customCertificatePurpose". An index other than SIZE_MAX appends
// "_<index>", so {"", 3} gives "customCertificatePurpose_3".
TEST(CustomCertificatePurpose, Keys)
{
    const struct
    {
        const wchar_t* prefix;
        std::size_t index;
        const wchar_t* key;
    } cases[] = {
        {L"", SIZE_MAX, L"customCertificatePurpose"},
        {L"", 3, L"customCertificatePurpose_3"},
        // The prefix replaces the name.
        {L"P", 0, L"P_0"},
        {L"P", SIZE_MAX, L"P"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key, c.key + std::wcslen(c.key)));
        const ParametersMap written = CustomCertificatePurpose(L"N").getAsParametersMap({}, c.prefix, c.index);
        EXPECT_EQ(written, (ParametersMap{{c.key, L"N"}}));
        // Reading with the same prefix and index looks up the same key.
        EXPECT_EQ(CustomCertificatePurpose(written, c.prefix, c.index).getPurposeName(), L"N");
    }
    try
    {
        // A missing key throws NotFoundException, and the message names the full indexed key.
        CustomCertificatePurpose missing(ParametersMap{}, L"", 1);
        FAIL() << "no exception";
    }
    catch (const nvs::NotFoundException& e)
    {
        EXPECT_STREQ(e.what(), "Parameter customCertificatePurpose_1 doesn't exist in parameters map.");
    }
}

TEST(CustomCertificatePurpose, Sequences)
{
    // A sequence writes its count under "customCertificatePurposeSeqSize" and each item under its
    // indexed key.
    EXPECT_EQ(CustomCertificatePurpose::getSeqAsParametersMap({CustomCertificatePurpose(L"A")}, {}),
              (ParametersMap{{L"customCertificatePurposeSeqSize", L"1"}, {L"customCertificatePurpose_0", L"A"}}));
    // An empty sequence writes no count key, only the base entries.
    EXPECT_EQ(CustomCertificatePurpose::getSeqAsParametersMap({}, {{L"x", L"y"}}), (ParametersMap{{L"x", L"y"}}));
    // Without a count key nothing is read. An unindexed purpose key is ignored.
    EXPECT_TRUE(
        CustomCertificatePurpose::initializeSeqFromParametersMap({{L"customCertificatePurpose", L"A"}}).empty());

    const std::vector<CustomCertificatePurpose> purposes = {CustomCertificatePurpose(L"A"),
                                                            CustomCertificatePurpose(L"B")};
    const auto read = CustomCertificatePurpose::initializeSeqFromParametersMap(
        CustomCertificatePurpose::getSeqAsParametersMap(purposes, {}));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].getPurposeName(), L"A");
    EXPECT_EQ(read[1].getPurposeName(), L"B");

    // A count larger than the stored items throws NotFoundException on the first missing index. A
    // non-numeric count fails in lexical_cast.
    EXPECT_THROW(CustomCertificatePurpose::initializeSeqFromParametersMap(
                     {{L"customCertificatePurposeSeqSize", L"2"}, {L"customCertificatePurpose_0", L"A"}}),
                 nvs::NotFoundException);
    EXPECT_THROW(CustomCertificatePurpose::initializeSeqFromParametersMap({{L"customCertificatePurposeSeqSize", L"x"}}),
                 boost::bad_lexical_cast);
    // A count equal to SIZE_MAX ("-1" reads as it) gives an empty sequence.
    EXPECT_TRUE(CustomCertificatePurpose::initializeSeqFromParametersMap(
                    {{L"customCertificatePurposeSeqSize", L"-1"}, {L"customCertificatePurpose_0", L"A"}})
                    .empty());
}

// The description is "<name> (<dotted OID>)". The type text is "Public" or "Internal" from the
// public flag.
TEST(CustomPurposeRecord, DefaultRecord)
{
    const CustomPurposeRecord record = defaultRecord();
    EXPECT_EQ(record.getHumanReadableDescription(), L"CertDistrSign (1.3.6.1.4.1.32473.1800.1.1.17)");
    EXPECT_EQ(record.getPurposeTypeAsStr(), L"Public");
    EXPECT_FALSE(record.isNull());
    EXPECT_EQ(record.getOID(), defaultOid);
    EXPECT_TRUE(record.publicPurpose());
    EXPECT_EQ(recordWithOid(L"x", {}).getPurposeTypeAsStr(), L"Internal");
    EXPECT_EQ(CustomPurposeRecord::s_ourOIDPrefix, L"1.3.6.1.4.1.32473.1800.1");

    // A default record is null, with no OID bytes and not public.
    const CustomPurposeRecord null;
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.getOID().empty());
    EXPECT_FALSE(null.publicPurpose());
}

TEST(CustomPurposeRecord, ParametersMapRoundTrip)
{
    // The record writes its base purpose text, name, public flag as 1 or 0, dotted OID, and OID
    // bytes as uppercase hex. Other keys in the base map are kept.
    const ParametersMap written = defaultRecord().getAsParametersMap({{L"x", L"y"}});
    EXPECT_EQ(written, (ParametersMap{{L"certificatePurpose", L"Operable"},
                                      {L"customCertificatePurpose", L"CertDistrSign"},
                                      {L"publicPurpose", L"1"},
                                      {L"stringReprOID", L"1.3.6.1.4.1.32473.1800.1.1.17"},
                                      {L"OID", L"2B0601040181FD598E08010111"},
                                      {L"x", L"y"}}));
    // Every written field is restored on reading, including the bytes decoded from hex.
    const CustomPurposeRecord read(written);
    EXPECT_EQ(read.getPurposeName(), L"CertDistrSign");
    EXPECT_TRUE(read.publicPurpose());
    EXPECT_EQ(read.getCertificatePurpose().getPurpose(), nvs::crypto::Operable);
    EXPECT_EQ(read.getHumanReadableDescription(), L"CertDistrSign (1.3.6.1.4.1.32473.1800.1.1.17)");
    EXPECT_EQ(read.getOID(), defaultOid);

    EXPECT_EQ(static_cast<ParametersMap>(recordWithOid(L"n", {})).at(L"publicPurpose"), L"0");
    // A record without a base purpose text cannot be written.
    EXPECT_THROW(CustomPurposeRecord().getAsParametersMap({}), std::invalid_argument);
}

TEST(CustomPurposeRecord, ReadingErrors)
{
    const ParametersMap good = defaultRecord();
    // The name, public flag, dotted OID and hex OID keys are each required. Removing any one of
    // them throws NotFoundException.
    for (const wchar_t* key : {L"customCertificatePurpose", L"publicPurpose", L"stringReprOID", L"OID"})
    {
        SCOPED_TRACE(std::string(key, key + std::wcslen(key)));
        ParametersMap map = good;
        map.erase(key);
        EXPECT_THROW(CustomPurposeRecord{map}, nvs::NotFoundException);
    }
    ParametersMap withoutPurpose = good;
    withoutPurpose.erase(L"certificatePurpose");
    // The base purpose key is optional. When it is absent the purpose reads as PurposeUndefined.
    EXPECT_EQ(CustomPurposeRecord(withoutPurpose).getCertificatePurpose().getPurpose(), nvs::crypto::PurposeUndefined);

    ParametersMap badFlag = good;
    badFlag[L"publicPurpose"] = L"true";
    // The public flag is parsed as a number, so "true" is rejected.
    EXPECT_THROW(CustomPurposeRecord{badFlag}, boost::bad_lexical_cast);
    ParametersMap badOid = good;
    badOid[L"OID"] = L"2B0";
    // Hex text of odd length cannot be turned into bytes.
    EXPECT_THROW(CustomPurposeRecord{badOid}, std::runtime_error);
}

// A child's OID must start with every byte of the parent's OID and be strictly longer. {2B 06 01}
// under {2B 06} matches both bytes and is longer, so it is a child. An empty parent accepts any
// non-empty child, but two empty OIDs fail the length test.
TEST(CustomPurposeRecord, IsChildFor)
{
    const struct
    {
        Bytes child;
        Bytes parent;
        bool isChild;
    } cases[] = {
        {{0x2B, 0x06, 0x01}, {0x2B, 0x06}, true},
        {{0x2B, 0x06, 0x01}, {0x2B, 0x06, 0x01}, false},  // equal
        {{0x2B, 0x06, 0x01}, {0x2B, 0x07}, false},
        {{0x2B, 0x06}, {0x2B, 0x06, 0x01}, false},  // longer parent
        {{0x2B}, {}, true},                         // any identifier is a child of none
        {{}, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.child.size() << " vs " << c.parent.size());
        EXPECT_EQ(recordWithOid(L"a", c.child).isChildFor(recordWithOid(L"b", c.parent)), c.isChild);
    }
}

TEST(CustomPurposeRecord, FindRecordInSequence)
{
    // Looking up a null purpose in an empty list returns a null record rather than throwing.
    EXPECT_TRUE(CustomPurposeRecord::findRecordInSeq({}, CustomCertificatePurpose()).isNull());

    const std::vector<CustomPurposeRecord> records = {recordWithOid(L"First", {0x01}), recordWithOid(L"FIRST", {0x02}),
                                                      recordWithOid(L"Other", {0x03})};
    // Names match without case and the first match wins. "first" finds "First" with OID 01 and
    // never reaches "FIRST".
    EXPECT_EQ(CustomPurposeRecord::findRecordInSeq(records, CustomCertificatePurpose(L"first")).getOID(), Bytes{0x01});
    EXPECT_EQ(CustomPurposeRecord::findRecordInSeq(records, CustomCertificatePurpose(L"other")).getOID(), Bytes{0x03});
    try
    {
        // An unknown name throws invalid_argument. The message carries the name in UTF-8.
        CustomPurposeRecord::findRecordInSeq(records, CustomCertificatePurpose(L"\u0424"));
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Gost Custom Certificate Purpose \xD0\xA4 not supported");
    }
}

// Each child of Gost/CustomPurposes becomes one record, in document order. The element name
// becomes the purpose name and the element text is decoded as hex OID bytes. The Public, Position
// and Description attributes are optional.
TEST(CustomPurposeRecord, FromXml)
{
    const auto records = CustomPurposeRecord::initializePurposesFromXML(
        parseXml("<Gost><CustomPurposes>"
                 "<CertDistrSign Position=\"3\" Description=\"Distribution\">2B0601040181FD598E08010111</CertDistrSign>"
                 "<Plain>2B06</Plain>"
                 "<Internal Public=\"false\" Position=\"9\">01</Internal>"
                 "<Zero Public=\"0\" Position=\"x\">02</Zero>"
                 "<Odd Public=\"yes\">03</Odd>"
                 "<\xD0\xA4 Description=\"\xD1\x84\">04<Child>ignored</Child></\xD0\xA4>"
                 "</CustomPurposes></Gost>"));
    // A nested child element does not stop its parent element from being read, so all six entries
    // appear.
    ASSERT_EQ(records.size(), 6u);

    EXPECT_EQ(records[0].getPurposeName(), L"CertDistrSign");
    EXPECT_EQ(records[0].getOID(), defaultOid);
    // A Description attribute replaces the dotted text inside the parentheses.
    EXPECT_EQ(records[0].getHumanReadableDescription(), L"CertDistrSign (Distribution)");
    EXPECT_EQ(records[0].getCertificatePurpose().getPurpose(), nvs::crypto::Operable);
    EXPECT_TRUE(records[0].publicPurpose());

    // No attributes: public, base purpose Operable, empty text form.
    EXPECT_TRUE(records[1].publicPurpose());
    EXPECT_EQ(records[1].getCertificatePurpose().getPurpose(), nvs::crypto::Operable);
    // XML records have no dotted text, so without a Description the parentheses stay empty.
    EXPECT_EQ(records[1].getHumanReadableDescription(), L"Plain ()");

    EXPECT_FALSE(records[2].publicPurpose());
    // A numeric Position becomes the base purpose value directly.
    EXPECT_EQ(static_cast<int>(records[2].getCertificatePurpose().getPurpose()), 9);

    // A non-numeric position counts as absent.
    EXPECT_FALSE(records[3].publicPurpose());
    EXPECT_EQ(records[3].getCertificatePurpose().getPurpose(), nvs::crypto::Operable);

    // A Public text that is not a boolean counts as absent.
    EXPECT_TRUE(records[4].publicPurpose());

    // A non-ASCII element name comes through as wide text.
    EXPECT_EQ(records[5].getPurposeName(), L"\u0424");
    EXPECT_EQ(records[5].getHumanReadableDescription(), L"\u0424 (\u0444)");

    // An empty CustomPurposes element gives an empty list.
    EXPECT_TRUE(CustomPurposeRecord::initializePurposesFromXML(parseXml("<Gost><CustomPurposes/></Gost>")).empty());
}

// Every loader failure is rethrown as invalid_argument with this prefix. That covers a missing
// Gost root, a missing CustomPurposes node, and decoder errors, whose message follows the prefix.
TEST(CustomPurposeRecord, FromXmlFailures)
{
    const std::string prefix = "Failed to initialize Gost Custom Certificate Purposes: ";
    // rfind(prefix, 0) == 0 tests that the message starts with the prefix. On failure the streamed
    // message shows the actual text.
    EXPECT_EQ(failureOf("<Other/>").rfind(prefix, 0), 0u) << failureOf("<Other/>");
    EXPECT_EQ(failureOf("<Gost><Other/></Gost>").rfind(prefix, 0), 0u);
    EXPECT_EQ(failureOf("<Gost><CustomPurposes><A>2B0</A></CustomPurposes></Gost>"),
              prefix + "String <2B0> must contain even number of characters to be converted to byte sequence");
    // The element text goes to the decoder untrimmed.
    EXPECT_EQ(failureOf("<Gost><CustomPurposes><A> 2B</A></CustomPurposes></Gost>").rfind(prefix, 0), 0u);
}
}  // namespace
