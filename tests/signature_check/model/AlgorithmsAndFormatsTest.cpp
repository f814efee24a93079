/*
 * Tests the value types for signature algorithm, signature format and digest algorithm:
 * case-insensitive name parsing, the exact `std::invalid_argument` texts for refused values,
 * reading and writing parameter maps (`salg`, `dalg`, `signatureFormat` and indexed `salg_N`
 * keys), format equality and stream input. `messageOf` runs a lambda and returns the `what()` text
 * of the expected exception type, so these tests pin whole messages. `GostSignatureAlgorithm`
 * narrows `SignatureAlgorithm` to the GOST types. It refuses RSA and undefined values, and in the
 * setter and the assignment from a map the refused type is still what the object holds afterwards.
 */
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include "DigestAlgorithm.h"
#include "Exceptions.h"
#include "GostSignatureAlgorithm.h"
#include "MessageOf.h"
#include "SignatureAlgorithm.h"
#include "SignatureFormat.h"

namespace
{
using nvs::DigestAlgorithm;
using nvs::ParametersMap;
using nvs::SignatureAlgorithm;
using nvs::gost::GostSignatureAlgorithm;
using nvs::gost::SignatureFormat;

using nvs_test::messageOf;

// Converts through the enum to `int`, so the tests can compare against plain numbers: 0 is
// undefined, 1 GOST2001, 2 GOST2012 and 3 RSA, as these cases pin them.
int typeOf(const SignatureAlgorithm& algorithm)
{
    return static_cast<SignatureAlgorithm::SignatureAlgorithmType>(algorithm);
}

TEST(SignatureAlgorithm, NamesAreMatchedWithoutRegardToCase)
{
    const struct
    {
        const wchar_t* name;
        int type;
    } cases[] = {
        {L"GOST2012", 2}, {L"gost2012", 2}, {L"Gost2012", 2}, {L"GOST2001", 1}, {L"gOsT2001", 1}, {L"RSA", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type);
        EXPECT_EQ(typeOf(SignatureAlgorithm(c.name)), c.type);
        // RSA is skipped for the GOST type, which refuses it (see RefusedNames).
        if (c.type != 3)
        {
            EXPECT_EQ(typeOf(GostSignatureAlgorithm(std::wstring(c.name))), c.type);
        }
    }
}

// There are two kinds of refusal. A name absent from the table is echoed verbatim after
// "Unsupported signature algorithm - ", with no trimming; a non-ASCII name is echoed in UTF-8. RSA
// parses, and only the GOST check then refuses it, by number.
TEST(SignatureAlgorithm, RefusedNames)
{
    const struct
    {
        const wchar_t* name;
        const char* message;
    } cases[] = {
        // Not in the table, nothing trimmed, no empty special case.
        {L"GOST", "Unsupported signature algorithm - GOST"},
        {L"", "Unsupported signature algorithm - "},
        {L" GOST2012", "Unsupported signature algorithm -  GOST2012"},
        {L"\u0413\u041e\u0421\u0422", "Unsupported signature algorithm - \xD0\x93\xD0\x9E\xD0\xA1\xD0\xA2"},
        // A name of the table that the GOST type refuses.
        {L"RSA", "Undefined signature algorithm: 3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(messageOf<std::invalid_argument>([&] { GostSignatureAlgorithm algorithm{std::wstring(c.name)}; }),
                  c.message);
    }
    // The base type gives the same text for an unknown name as the GOST type does.
    EXPECT_EQ(messageOf<std::invalid_argument>([] { SignatureAlgorithm algorithm(L"GOST"); }),
              "Unsupported signature algorithm - GOST");
}

TEST(SignatureAlgorithm, TypesAndValidity)
{
    // Any number past the table is refused at construction, before any name lookup.
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [] { SignatureAlgorithm algorithm(static_cast<SignatureAlgorithm::SignatureAlgorithmType>(4)); }),
              "Undefined signature algorithm: 4");
    EXPECT_EQ(messageOf<std::invalid_argument>([] { GostSignatureAlgorithm algorithm(SignatureAlgorithm::RSA); }),
              "Undefined signature algorithm: 3");
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [] { GostSignatureAlgorithm algorithm(SignatureAlgorithm(SignatureAlgorithm::RSA)); }),
              "Undefined signature algorithm: 3");

    // An empty string from `isValid` means valid. `true` lets the undefined value 0 pass, while
    // `false` returns the message; RSA is valid for the base type.
    const SignatureAlgorithm undefined;
    EXPECT_EQ(undefined.isValid(true), L"");
    EXPECT_EQ(undefined.isValid(false), L"Undefined signature algorithm: 0");
    EXPECT_NO_THROW(undefined.checkValidity(true));
    EXPECT_EQ(SignatureAlgorithm(SignatureAlgorithm::RSA).isValid(false), L"");

    EXPECT_EQ(SignatureAlgorithm::convertSignatureAlgorithmToString(SignatureAlgorithm::GOST2001), L"GOST2001");
    // Converting to a string refuses 0 with "Unknown", a different word from the "Undefined" used
    // by the validity checks.
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [] {
                      SignatureAlgorithm::convertSignatureAlgorithmToString(
                          SignatureAlgorithm::SignatureAlgorithmUndefined);
                  }),
              "Unknown signature algorithm: 0");
    EXPECT_EQ(nvs::gost::GOST2012SignatureAlgorithm.getSignatureAlgorithmAsString(), L"GOST2012");
    EXPECT_EQ(typeOf(nvs::gost::GOST2001SignatureAlgorithm), 1);
}

// The setter stores the new type before checking it, so after the refusal the object holds RSA
// (3), not its earlier GOST2012.
TEST(SignatureAlgorithm, SetterKeepsTheRefusedType)
{
    GostSignatureAlgorithm algorithm(SignatureAlgorithm::GOST2012);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { algorithm.setSignatureAlgorithm(L"RSA"); }),
              "Undefined signature algorithm: 3");
    EXPECT_EQ(typeOf(algorithm), 3);
}

TEST(SignatureAlgorithm, Gost2012Flag)
{
    EXPECT_TRUE(GostSignatureAlgorithm(SignatureAlgorithm::GOST2012).getGost2012());
    EXPECT_FALSE(GostSignatureAlgorithm(SignatureAlgorithm::GOST2001).getGost2012());
    // `getGost2012` checks validity first, so an undefined algorithm throws instead of answering
    // false.
    EXPECT_EQ(messageOf<std::invalid_argument>([] { GostSignatureAlgorithm().getGost2012(); }),
              "Undefined signature algorithm: 0");
}

// Each signature type maps to one digest; undefined maps to the undefined digest rather than
// throwing.
TEST(SignatureAlgorithm, RelevantDigest)
{
    EXPECT_EQ(SignatureAlgorithm(SignatureAlgorithm::GOST2001).getRelevantDigestAlgorithm(), DigestAlgorithm::GOST94);
    EXPECT_EQ(SignatureAlgorithm(SignatureAlgorithm::GOST2012).getRelevantDigestAlgorithm(), DigestAlgorithm::GOST2012);
    EXPECT_EQ(SignatureAlgorithm(SignatureAlgorithm::RSA).getRelevantDigestAlgorithm(), DigestAlgorithm::SHA256);
    EXPECT_EQ(SignatureAlgorithm().getRelevantDigestAlgorithm(), DigestAlgorithm::DigestUndefined);
}

// Worked case: `{dalg=1, salg=2}` gives 2 when undefined is refused (default 1: `dalg` equals it,
// so `salg` is read) but 1 when undefined is allowed (default 0: `dalg` differs and wins). An
// empty map gives the default itself, and values are never range-checked while reading.
TEST(SignatureAlgorithm, ReadingFromMaps)
{
    const struct
    {
        const char* name;
        ParametersMap map;
        bool allowUndefined;
        int type;
    } cases[] = {
        {"dalg differs from the default and hides salg", {{L"dalg", L"2"}, {L"salg", L"1"}}, false, 2},
        {"dalg equal to the default 1: salg read", {{L"dalg", L"1"}, {L"salg", L"2"}}, false, 2},
        {"dalg differs from the default 0", {{L"dalg", L"1"}, {L"salg", L"2"}}, true, 1},
        {"empty map, undefined refused", {}, false, 1},
        {"empty map, undefined allowed", {}, true, 0},
        {"salg only", {{L"salg", L"2"}}, true, 2},
        // No check while reading.
        {"value outside the table", {{L"salg", L"7"}}, false, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SignatureAlgorithm algorithm;
        algorithm.initializeFromParametersMap(c.map, c.allowUndefined);
        EXPECT_EQ(typeOf(algorithm), c.type);
    }
    SignatureAlgorithm algorithm;
    // A non-numeric value surfaces as Boost's cast exception, not as `invalid_argument`.
    EXPECT_THROW(algorithm.initializeFromParametersMap({{L"salg", L"two"}}, false), boost::bad_lexical_cast);

    // With the second flag true an empty map reads as 0; the third flag then decides whether 0
    // passes the check that follows.
    EXPECT_EQ(typeOf(GostSignatureAlgorithm(ParametersMap{{L"salg", L"2"}}, false, false)), 2);
    EXPECT_EQ(typeOf(GostSignatureAlgorithm(ParametersMap(), true, true)), 0);
    EXPECT_EQ(messageOf<std::invalid_argument>([] { GostSignatureAlgorithm(ParametersMap(), true, false); }),
              "Undefined signature algorithm: 0");

    // Assignment keeps the type it read when the check then fails.
    GostSignatureAlgorithm assigned(SignatureAlgorithm::GOST2012);
    // The map is read first (giving 3) and checked afterwards, so the throw leaves the object
    // holding 3.
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [&] {
                      assigned = ParametersMap{{L"salg", L"3"}};
                  }),
              "Undefined signature algorithm: 3");
    EXPECT_EQ(typeOf(assigned), 3);
}

TEST(SignatureAlgorithm, WritingToMaps)
{
    const GostSignatureAlgorithm gost2012(SignatureAlgorithm::GOST2012);
    EXPECT_EQ(static_cast<ParametersMap>(gost2012), (ParametersMap{{L"salg", L"2"}}));
    // The index picks the key `salg_3`, whose existing value 1 is replaced by 2, while unrelated
    // entries are kept.
    EXPECT_EQ(gost2012.getAsParametersMap(3, {{L"salg_3", L"1"}, {L"x", L"y"}}),
              (ParametersMap{{L"salg_3", L"2"}, {L"x", L"y"}}));
}

TEST(SignatureAlgorithm, Sequences)
{
    const std::vector<GostSignatureAlgorithm> sequence = {GostSignatureAlgorithm(SignatureAlgorithm::GOST2001),
                                                          GostSignatureAlgorithm(SignatureAlgorithm::GOST2012)};
    // An existing entry keeps its value; no count key is written.
    EXPECT_EQ(GostSignatureAlgorithm::getObjectsSeqAsParametersMap(sequence, {{L"salg_0", L"2"}}),
              (ParametersMap{{L"salg_0", L"2"}, {L"salg_1", L"2"}}));

    // The highest index sets the size: `salg_2` gives three elements, and the gap at index 1 is
    // left undefined (0). `dalg` and `other` are ignored.
    const auto read = GostSignatureAlgorithm::initializeObjectsSeqFromParametersMap(
        {{L"salg_0", L"2"}, {L"salg_2", L"1"}, {L"dalg", L"2"}, {L"other", L"x"}});
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(typeOf(read[0]), 2);
    EXPECT_EQ(typeOf(read[1]), 0);
    EXPECT_EQ(typeOf(read[2]), 1);

    EXPECT_TRUE(GostSignatureAlgorithm::initializeObjectsSeqFromParametersMap({}).empty());
    // Each element read is checked, so RSA at any index refuses the whole sequence.
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [] {
                      GostSignatureAlgorithm::initializeObjectsSeqFromParametersMap({{L"salg_0", L"3"}});
                  }),
              "Undefined signature algorithm: 3");
    // A non-numeric index throws the cast exception; a bare `salg` with no index throws
    // `out_of_range`.
    EXPECT_THROW(GostSignatureAlgorithm::initializeObjectsSeqFromParametersMap({{L"salg_x", L"1"}}),
                 boost::bad_lexical_cast);
    EXPECT_THROW(GostSignatureAlgorithm::initializeObjectsSeqFromParametersMap({{L"salg", L"1"}}), std::out_of_range);
}

// Even "-0", whose value is zero, is refused, as is a negative number too large to fit.
TEST(SignatureAlgorithm, NegativeSequenceIndexIsRefused)
{
    // "-1" would otherwise wrap round to the largest index.
    for (const wchar_t* key : {L"salg_-1", L"salg_-0", L"salg_-18446744073709551615"})
    {
        SCOPED_TRACE(std::string(key, key + std::wcslen(key)));
        EXPECT_THROW(GostSignatureAlgorithm::initializeObjectsSeqFromParametersMap({{key, L"1"}}),
                     std::invalid_argument);
    }
}

// The message names the offending key, so the caller can see which parameter was refused.
TEST(SignatureAlgorithm, SequenceIndexThatWrapsRoundIsRefused)
{
    // The largest index: growing the vector to index + 1 elements would wrap
    // round to none and the element would be written outside it.
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  []
                  {
                      GostSignatureAlgorithm::initializeObjectsSeqFromParametersMap(
                          {{L"salg_0", L"2"}, {L"salg_18446744073709551615", L"1"}});
                  }),
              "Sequence index out of range in parameter salg_18446744073709551615");
}

// Format names are case-insensitive, and an empty name gives 0 without throwing.
TEST(SignatureFormat, Names)
{
    const struct
    {
        const wchar_t* name;
        int format;
    } cases[] = {{L"V1", 1}, {L"v2", 2}, {L"v3", 3}, {L"V3", 3}, {L"", 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(SignatureFormat::fromStringToFormat(c.name), c.format);
    }
    // An unparsable name says "Unrecognized", while the stored value 0 is reported as "Unknown".
    EXPECT_EQ(messageOf<std::invalid_argument>([] { SignatureFormat::fromStringToFormat(L"V4"); }),
              "Unrecognized GOST Signature Format: V4");
    EXPECT_EQ(SignatureFormat(SignatureFormat::V3).getStringFormated(), L"V3");
    EXPECT_EQ(SignatureFormat(SignatureFormat::V1).getStringFormatedA(), "V1");
    EXPECT_TRUE(SignatureFormat(L"v3").isV3());
    EXPECT_FALSE(SignatureFormat(SignatureFormat::V2).isV3());
}

// `isValid` returns the message, while text and map conversion throw it.
TEST(SignatureFormat, UndefinedFormat)
{
    const SignatureFormat undefined;
    EXPECT_EQ(undefined.isValid(), L"Unknown GOST Signature Format: 0");
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { undefined.getStringFormated(); }),
              "Unknown GOST Signature Format: 0");
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { undefined.getAsParametersMap({}); }),
              "Unknown GOST Signature Format: 0");
    EXPECT_EQ(SignatureFormat(SignatureFormat::V2).isValid(), L"");
}

// Worked pairs: V1 and V2 compare equal to each other, V3 only to itself, and 0 only to itself; so
// 1 vs 2 is true, while 3 vs 1 and 0 vs 1 are false.
TEST(SignatureFormat, Equality)
{
    const struct
    {
        int a, b;
        bool equal;
    } cases[] = {
        {1, 2, true},  {2, 1, true},  {1, 1, true},  {3, 3, true},  {0, 0, true},
        {3, 1, false}, {1, 3, false}, {0, 1, false}, {1, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(SignatureFormat(static_cast<SignatureFormat::Format>(c.a))
                      .isEqual(SignatureFormat(static_cast<SignatureFormat::Format>(c.b))),
                  c.equal);
    }
}

// A missing key gives V1 when the second argument is false and `NotFoundException` when it is
// true; an unknown value throws either way.
TEST(SignatureFormat, ParametersMaps)
{
    EXPECT_EQ(SignatureFormat(ParametersMap(), false).getFormat(), SignatureFormat::V1);
    EXPECT_THROW(SignatureFormat(ParametersMap(), true), nvs::NotFoundException);
    EXPECT_EQ(SignatureFormat(ParametersMap{{L"signatureFormat", L"V2"}}, true).getFormat(), SignatureFormat::V2);
    EXPECT_EQ(SignatureFormat(ParametersMap{{L"signatureFormat", L"V2"}}, false).getFormat(), SignatureFormat::V2);
    EXPECT_THROW(SignatureFormat(ParametersMap{{L"signatureFormat", L"V9"}}, false), std::invalid_argument);
    EXPECT_EQ(static_cast<ParametersMap>(SignatureFormat(SignatureFormat::V3)),
              (ParametersMap{{L"signatureFormat", L"V3"}}));
}

// Only the first whitespace-separated token is read; "tail" stays in the stream.
TEST(SignatureFormat, StreamInput)
{
    std::wistringstream stream(L"v3 tail");
    SignatureFormat format;
    stream >> format;
    EXPECT_EQ(format.getFormat(), SignatureFormat::V3);
}

// The ids are 1 to 6 and 8; 7 is refused by the texts test below.
TEST(DigestAlgorithm, Names)
{
    const struct
    {
        const wchar_t* name;
        int id;
    } cases[] = {
        {L"SHA1", 1},
        {L"sha256", 2},
        {L"GOST94", 3},
        {L"GOST2012", 4},
        {L"gost2012_512", 5},
        {L"SHA384", 6},
        {L"SHA512", 8},
        // Short forms accepted on input only.
        {L"sha2", 2},
        {L"gost", 3},
        {L"", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(DigestAlgorithm::convertStringToDigestAlgorithm(c.name), c.id);
    }
    // An unsupported digest name throws `std::runtime_error`, not the `invalid_argument` used for
    // signature algorithms.
    EXPECT_EQ(messageOf<std::runtime_error>([] { DigestAlgorithm::convertStringToDigestAlgorithm(L"MD5"); }),
              "Unsupported digest algorithm - MD5");
    // The narrow-string constructor matches case-insensitively too.
    EXPECT_EQ(DigestAlgorithm(std::string("Gost2012")).getAlgorithm(), DigestAlgorithm::GOST2012);
    EXPECT_EQ(DigestAlgorithm(DigestAlgorithm::SHA256).toString(), L"SHA256");
}
}  // namespace

namespace
{
TEST(DigestAlgorithm, TextsAndFamilies)
{
    EXPECT_EQ(DigestAlgorithm(DigestAlgorithm::GOST2012_512).toStringA(), "GOST2012_512");
    EXPECT_EQ(messageOf<std::invalid_argument>(
                  [] { DigestAlgorithm(static_cast<DigestAlgorithm::Algorithm>(7)).toString(); }),
              "Unknown digest algorithm: 7");
    EXPECT_EQ(messageOf<std::invalid_argument>([] { DigestAlgorithm().toStringA(); }), "Unknown digest algorithm: 0");
    // The list gives canonical names only, in id order, without the input-only short forms.
    EXPECT_EQ(DigestAlgorithm::getAlgorithmsList(), "SHA1, SHA256, GOST94, GOST2012, GOST2012_512, SHA384, SHA512");

    // Family membership pinned per id; 0 is in neither family and is the only null value.
    const struct
    {
        int id;
        bool sha, gost;
    } families[] = {{0, false, false}, {1, true, false}, {2, true, false},  {3, false, true},
                    {4, false, true},  {5, false, true}, {6, false, false}, {8, true, false}};
    for (const auto& f : families)
    {
        SCOPED_TRACE(f.id);
        const DigestAlgorithm digest(static_cast<DigestAlgorithm::Algorithm>(f.id));
        EXPECT_EQ(digest.isSHAFamily(), f.sha);
        EXPECT_EQ(digest.isGOSTFamily(), f.gost);
        EXPECT_EQ(digest.isNull(), f.id == 0);
    }
    // Ordering follows the ids (1 < 8), and a value compares directly against a bare enumerator.
    EXPECT_TRUE(DigestAlgorithm(DigestAlgorithm::SHA1) < DigestAlgorithm(DigestAlgorithm::SHA512));
    EXPECT_TRUE(DigestAlgorithm(DigestAlgorithm::SHA1) != DigestAlgorithm::SHA256);
}
}  // namespace
