/*
 * Tests the ParametersMap helpers. extractParameter reads text or typed values, with or without a
 * default. formatParameterName builds a key from a prefix, a name and an optional index.
 * getObjectsSeqAsParametersMap writes a sequence of elements into a map, and
 * initializeObjectsSeqFromParametersMap reads one back. Item is a minimal element type with the
 * reading constructors and the writing method these helpers are used with. readItems fixes the
 * prefix "item" and the count name "Count", so a lone element lives under "itemname", while an
 * indexed sequence uses "itemCount" with "itemname_0", "itemname_1" and so on.
 */
#include "ParametersMap.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace
{

using nvs::ParametersMap;

// A sequence element with one key, "name", as the model types store theirs.
struct Item
{
    std::wstring name;

    explicit Item(std::wstring n) : name(std::move(n)) {}
    // Reads the key for this element's index; a missing key throws NotFoundException from
    // extractParameter.
    Item(const ParametersMap& map, const std::wstring& prefix, std::size_t index)
        : name(nvs::extractParameter(map, nvs::formatParameterName(L"name", prefix, index)))
    {
    }
    // NoParameterIndex gives the key without an index suffix, which is the form used for a lone
    // element.
    Item(const ParametersMap& map, const std::wstring& prefix) : Item(map, prefix, nvs::NoParameterIndex) {}
    ParametersMap getAsParametersMap(const ParametersMap& base, const std::wstring& prefix, std::size_t index) const
    {
        // Starts from a copy of base, so entries already written, such as the count or other
        // elements, are kept.
        ParametersMap result = base;
        result[nvs::formatParameterName(L"name", prefix, index)] = name;
        return result;
    }
    bool operator==(const Item& other) const { return name == other.name; }
};

std::vector<Item> readItems(const ParametersMap& map, bool single)
{
    return nvs::initializeObjectsSeqFromParametersMap<Item>(map, L"item", L"Count", single);
}

TEST(ParametersMapTest, RequiredAndDefaultText)
{
    const ParametersMap map = {{L"a", L"1"}, {L"empty", L""}};
    EXPECT_EQ(nvs::extractParameter(map, L"a"), L"1");
    EXPECT_EQ(nvs::extractParameter(map, L"missing", L"dflt"), L"dflt");
    EXPECT_EQ(nvs::extractParameter(map, L"missing", std::wstring(L"d2")), L"d2");
    // A present but empty value wins over the default; the default is used only when the key is
    // absent.
    EXPECT_EQ(nvs::extractParameter(map, L"empty", L"dflt"), L"");
    EXPECT_EQ(nvs::extractParameter<std::wstring>(map, L"a"), L"1");
    try
    {
        nvs::extractParameter(map, L"caf\u00e9");
        ADD_FAILURE() << "found";
    }
    catch (const nvs::NotFoundException& e)
    {
        // The missing name is quoted in UTF-8, so é appears as C3 A9.
        EXPECT_STREQ(e.what(), "Parameter caf\xC3\xA9 doesn't exist in parameters map.");
    }
    EXPECT_THROW(nvs::extractParameter<bool>(map, L"missing"), nvs::NotFoundException);
    EXPECT_THROW(nvs::extractParameter<std::vector<unsigned char>>(map, L"missing"), nvs::NotFoundException);
}

TEST(ParametersMapTest, TypedValues)
{
    const ParametersMap map = {
        {L"int", L"-42"},        {L"ulong", L"18446744073709551615"},
        {L"minus1", L"-1"},      {L"one", L"1"},
        {L"zero", L"0"},         {L"plusOne", L"+1"},
        {L"zeroOne", L"01"},     {L"hex", L"0x0aFF"},
        {L"HEX", L"000AFF"},     {L"empty", L""},
        {L"spaced", L" 5"},      {L"true", L"true"},
        {L"two", L"2"},          {L"odd", L"ABC"},
        {L"big", L"2147483648"},
    };
    EXPECT_EQ(nvs::extractParameter(map, L"int", 0), -42);
    EXPECT_EQ(nvs::extractParameter(map, L"missing", 7), 7);
    EXPECT_EQ(nvs::extractParameter(map, L"ulong", 0ul), ULONG_MAX);
    // "-1" read as unsigned long wraps round to ULONG_MAX rather than being refused.
    EXPECT_EQ(nvs::extractParameter(map, L"minus1", 0ul), ULONG_MAX);
    EXPECT_TRUE(nvs::extractParameter<bool>(map, L"one"));
    EXPECT_FALSE(nvs::extractParameter<bool>(map, L"zero"));
    // Booleans are read as numbers: "+1" and "01" are true and "0" is false, while "2", "-1" and
    // "true" are refused below.
    EXPECT_TRUE(nvs::extractParameter<bool>(map, L"plusOne"));
    EXPECT_TRUE(nvs::extractParameter<bool>(map, L"zeroOne"));
    EXPECT_TRUE(nvs::extractParameter(map, L"missing", true));
    // Byte sequences are read as hex text, with or without a lowercase "0x" prefix.
    EXPECT_EQ(nvs::extractParameter<std::vector<unsigned char>>(map, L"hex"), (std::vector<unsigned char>{0x0A, 0xFF}));
    EXPECT_EQ(nvs::extractParameter<std::vector<unsigned char>>(map, L"HEX"),
              (std::vector<unsigned char>{0x00, 0x0A, 0xFF}));

    // a present value is converted even when a default is given
    const wchar_t* const kNotInt[] = {L"empty", L"spaced", L"big", L"true"};
    for (const auto* key : kNotInt)
    {
        SCOPED_TRACE(testing::Message() << key);
        // "big" is 2147483648, one past the largest 32-bit int, so the default's type sets the
        // range of the read.
        EXPECT_THROW(nvs::extractParameter(map, key, 0), boost::bad_lexical_cast);
    }
    const wchar_t* const kNotBool[] = {L"true", L"two", L"minus1", L"empty"};
    for (const auto* key : kNotBool)
    {
        SCOPED_TRACE(testing::Message() << key);
        EXPECT_THROW(nvs::extractParameter<bool>(map, key), boost::bad_lexical_cast);
    }
    // "ABC" has an odd number of hex digits, so the hex decoding refuses it.
    EXPECT_THROW(nvs::extractParameter<std::vector<unsigned char>>(map, L"odd"), std::runtime_error);
}

TEST(ParametersMapTest, FormatParameterName)
{
    EXPECT_EQ(nvs::formatParameterName(L"sourceName", L"", nvs::NoParameterIndex), L"sourceName");
    // The pieces are joined as prefix, name, "_" and index.
    EXPECT_EQ(nvs::formatParameterName(L"sourceName", L"file", 2), L"filesourceName_2");
    EXPECT_EQ(nvs::formatParameterName(L"n", L"", 0), L"n_0");
    EXPECT_EQ(nvs::formatParameterName(L"%1%", L"%", 1), L"%%1%_1");  // no reformatting of the pieces
}

TEST(ParametersMapTest, SequenceRoundTrips)
{
    const ParametersMap base = {{L"other", L"kept"}};
    // The empty sequence, one element and several elements are each written and read with the
    // single-element flag both off and on.
    const std::vector<std::vector<Item>> kSequences = {{}, {Item(L"a")}, {Item(L"a"), Item(L"b"), Item(L"c")}};
    for (const bool single : {false, true})
    {
        for (const auto& items : kSequences)
        {
            SCOPED_TRACE(testing::Message() << "single " << single << ", size " << items.size());
            const ParametersMap map = nvs::getObjectsSeqAsParametersMap(items, base, L"item", L"Count", single);
            EXPECT_EQ(map.at(L"other"), L"kept");
            if (items.empty() && single)
            {
                // nothing written, and reading asks for the unindexed element
                EXPECT_EQ(map, base);
                EXPECT_THROW(readItems(map, single), nvs::NotFoundException);
                continue;
            }
            EXPECT_EQ(readItems(map, single), items);
        }
    }
}

TEST(ParametersMapTest, SequenceWrittenForms)
{
    const ParametersMap base;
    // With the flag on, exactly one element is written unindexed and without a count. With the
    // flag off, or with two elements even when it is on, the count and indexed keys are written.
    const auto one = nvs::getObjectsSeqAsParametersMap(std::vector<Item>{Item(L"a")}, base, L"item", L"Count", true);
    EXPECT_EQ(one, (ParametersMap{{L"itemname", L"a"}}));
    const auto oneIndexed =
        nvs::getObjectsSeqAsParametersMap(std::vector<Item>{Item(L"a")}, base, L"item", L"Count", false);
    EXPECT_EQ(oneIndexed, (ParametersMap{{L"itemCount", L"1"}, {L"itemname_0", L"a"}}));
    const auto two =
        nvs::getObjectsSeqAsParametersMap(std::vector<Item>{Item(L"a"), Item(L"b")}, base, L"item", L"Count", true);
    EXPECT_EQ(two, (ParametersMap{{L"itemCount", L"2"}, {L"itemname_0", L"a"}, {L"itemname_1", L"b"}}));
    // An empty sequence with the flag off writes nothing, not even a count of 0.
    EXPECT_TRUE(nvs::getObjectsSeqAsParametersMap(std::vector<Item>{}, base, L"item", L"Count", false).empty());
}

TEST(ParametersMapTest, SequenceCounts)
{
    // count 0 and a missing count
    EXPECT_TRUE(readItems({{L"itemCount", L"0"}}, true).empty());
    EXPECT_TRUE(readItems({}, false).empty());
    // With the flag on and no count, exactly one unindexed element is read.
    EXPECT_EQ(readItems({{L"itemname", L"x"}}, true), std::vector<Item>{Item(L"x")});
    // a count whose element is missing
    EXPECT_THROW(readItems({{L"itemCount", L"2"}, {L"itemname_0", L"a"}, {L"other", L""}}, false),
                 nvs::NotFoundException);
    // a count that is no number
    EXPECT_THROW(readItems({{L"itemCount", L"two"}}, false), boost::bad_lexical_cast);
    // An empty count is refused as not a number rather than read as zero.
    EXPECT_THROW(readItems({{L"itemCount", L""}}, false), boost::bad_lexical_cast);
}

TEST(ParametersMapTest, SequenceCountIsChecked)
{
    // Negative counts would wrap round to huge ones, and a count beyond what
    // the map can hold would reserve room for elements that cannot exist.
    const wchar_t* const kCounts[] = {L"-2", L"18446744073709551614", L"1000000000", L"3"};
    for (const auto* count : kCounts)
    {
        for (const bool single : {false, true})
        {
            SCOPED_TRACE(testing::Message() << count << ", single " << single);
            const ParametersMap map = {{L"itemCount", count}, {L"itemname_0", L"a"}};
            EXPECT_THROW(readItems(map, single), std::out_of_range);
        }
    }
    try
    {
        readItems({{L"itemCount", L"-2"}}, false);
        ADD_FAILURE() << "accepted";
    }
    catch (const std::out_of_range& e)
    {
        // The message quotes the count as written, "-2", not its wrapped value.
        EXPECT_STREQ(e.what(), "Parameter itemCount holds the element count -2, which is out of range.");
    }
    // "-0" is zero, not negative
    EXPECT_TRUE(readItems({{L"itemCount", L"-0"}}, false).empty());
}

TEST(ParametersMapTest, LargestSequenceCountMeansNoCount)
{
    // "-1" reads as the largest count, which stands for a missing count: no
    // element with the single-element flag off, one unindexed element with it
    // on.
    for (const wchar_t* count : {L"-1", L"18446744073709551615"})
    {
        // SCOPED_TRACE is given narrow text, so the wide count is converted to UTF-8 first.
        SCOPED_TRACE(nvs::convert(std::wstring(count), 0));
        EXPECT_TRUE(readItems({{L"itemCount", count}, {L"itemname_0", L"a"}}, false).empty());
        EXPECT_EQ(readItems({{L"itemCount", count}, {L"itemname", L"x"}}, true), std::vector<Item>{Item(L"x")});
        // With the flag on, the largest count means a single unindexed element, so "itemname_0"
        // alone is not enough and reading throws.
        EXPECT_THROW(readItems({{L"itemCount", count}, {L"itemname_0", L"a"}}, true), nvs::NotFoundException);
    }
}

}  // namespace
