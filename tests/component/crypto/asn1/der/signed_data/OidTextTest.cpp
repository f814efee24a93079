// Object identifiers to and from dotted text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexBytes.h"
#include "der_utils.h"
#include "exception_handling.h"

namespace
{

using namespace crypto::asn1::der;
using nvs_test::hexBytes;

// Copies the blob into a vector so it compares with hexBytes results.
std::vector<uint8_t> Bytes(const blob_t& blob)
{
    return std::vector<uint8_t>(blob.begin(), blob.end());
}

}  // namespace

// The first sub-identifier holds both leading arcs: 8837 is (8 << 7) + 0x37 = 1079, and 1079 - 80
// = 999 gives 2.999, while 4F is 79 = 1·40 + 39.
TEST(OidText, ContentOctetsToText)
{
    const struct
    {
        const char* hex;
        bool ok;
        const char* text;      // the text when ok
        const char* fallback;  // ConvertOidToString
    } kCases[] = {
        {"2A864886F70D", true, "1.2.840.113549", "1.2.840.113549"},
        {"8837", true, "2.999", "2.999"},
        {"00", true, "0.0", "0.0"},
        {"27", true, "0.39", "0.39"},
        {"4F", true, "1.39", "1.39"},
        {"50", true, "2.0", "2.0"},
        // 2^64 - 1 as the first sub-identifier
        {"81FFFFFFFFFFFFFFFF7F", true, "2.18446744073709551535", "2.18446744073709551535"},
        // A non-minimal sub-identifier.
        {"8001", false, nullptr, "8001"},
        {"2A8001", false, nullptr, "2a8001"},
        // Content that ends inside a sub-identifier.
        {"2A86", false, nullptr, "2a86"},
        // A sub-identifier past 64 bits.
        {"82808080808080808000", false, nullptr, "82808080808080808000"},
        {"", false, nullptr, ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        const std::vector<uint8_t> octets = hexBytes(c.hex);
        const const_blob_range_t range(octets.data(), octets.data() + octets.size());
        // A sentinel: a refused input must leave the text as it is.
        std::string text = "untouched";
        EXPECT_EQ(utils::ObjectIdentifierToString(range, text), c.ok);
        EXPECT_EQ(text, c.ok ? c.text : "untouched");
        // On a refused input both fallbacks give the octets as lowercase hex, and an empty input
        // gives an empty string.
        EXPECT_EQ(utils::ConvertOidToString(range), c.fallback);
        const string_t asString = ConvertObjectIdentifierToString(range);
        EXPECT_EQ(std::string(asString.data(), asString.size()), c.fallback);
    }
}

// 2.40 is 2·40 + 40 = 120, the single byte 78, because only first arc 2 allows a second arc of 40
// or more. Under 2 the largest second arc is 2^64 - 1 - 80, since the sum must fit in 64 bits.
TEST(OidText, TextToContentOctets)
{
    const struct
    {
        const char* text;
        const char* hex;  // nullptr: refused
    } kCases[] = {
        {"1.2.840.113549", "2A864886F70D"},
        {"1.02", "2A"},  // leading zeros are accepted
        {"001.002.0840", "2A8648"},
        {"2.40", "78"},
        {"2.999", "8837"},
        {"0.39", "27"},
        {"1.3.6.1.4.1.32473.1800.2.3", "2B0601040181FD598E080203"},
        {"2.18446744073709551535", "81FFFFFFFFFFFFFFFF7F"},
        // First-arc and second-arc rules.
        {"3.1", nullptr},
        {"1.40", nullptr},
        {"0.40", nullptr},
        {"2.18446744073709551536", nullptr},
        // Shape.
        {"1", nullptr},
        {"1.", nullptr},
        {".1", nullptr},
        {"1..2", nullptr},
        {"1.2a", nullptr},
        {"", nullptr},
        {"1.2.18446744073709551616", nullptr},  // 2^64
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        // 0xEE shows that a refusal leaves the blob as it was and that a success replaces its
        // content rather than appending to it.
        blob_t oid = {0xEE};
        EXPECT_EQ(utils::ObjectIdentifierFromString(c.text, oid), c.hex != nullptr);
        EXPECT_EQ(Bytes(oid), c.hex != nullptr ? hexBytes(c.hex) : std::vector<uint8_t>{0xEE});
    }
}

TEST(OidText, InvalidTextThrowsTheCheckFailure)
{
    EXPECT_EQ(Bytes(ConvertObjectIdentifierFromString("2.5.29.15")), hexBytes("551D0F"));
    try
    {
        // 1.40 breaks the second-arc rule, so this call throws.
        ConvertObjectIdentifierFromString("1.40");
        FAIL() << "no exception";
    }
    catch (const urx::CheckFailedException& e)
    {
        EXPECT_TRUE(e.Description() == urx::types::string16_t(u"invalid OID string"));
    }
}
