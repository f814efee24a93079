/*
 * Tests the signature-check result, which holds a numeric code plus a set of extra flag bits. It
 * covers the text for codes and flags, merging two results, comparing them, conversion to and from
 * a ParametersMap, and the exception that carries a result. makeResult builds a result from a raw
 * code and a flag word. flagsOf reads the flags back through the map form, so every flag check
 * also passes through map writing.
 */
#include <string>

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include "CheckSignatureException.h"
#include "CheckSignatureResult.h"

namespace
{
using nvs::ParametersMap;
using nvs::common::CheckSignatureException;
using Result = nvs::common::CheckSignatureResult;

// The code is cast without a range check, so values such as -1 or 4 reach the type unchanged. Each
// set bit of flags is added on its own: for flags 5 the loop tries bits 1, 2 and 4, sets 1 and 4,
// and stops at 8 because 8 > 5.
Result makeResult(int code, int flags)
{
    Result result(static_cast<Result::tagCheckSignatureResult>(code));
    // A flag word of 0 never enters the loop, so the result carries no flags.
    for (int bit = 1; bit <= flags; bit <<= 1)
    {
        if (flags & bit)
            result.setAdditionalResult(static_cast<Result::AdditionalCheckResult>(bit));
    }
    return result;
}

int flagsOf(const Result& result)
{
    // at() throws if the key is missing. The merge test reads flags of 0 through this helper, so
    // the flag key is written even when no flag is set.
    return std::stoi(static_cast<ParametersMap>(result).at(L"checkSignatureAdditionalResult"));
}

TEST(CheckSignatureResult, DefaultIsNotDefined)
{
    const Result result;
    EXPECT_EQ(result.getResult(), Result::ResultNotDefined);
    EXPECT_FALSE(result.isValid());
    EXPECT_FALSE(result.additionalResultExists());
    EXPECT_EQ(result.getResultAsString(), L"Signature(s) verification result not defined");
    EXPECT_EQ(result.getAdditionalResultAsString(), L"");
}

TEST(CheckSignatureResult, CodeTexts)
{
    // Codes 0 to 3 each have their own text. Only code 1 counts as valid.
    const struct
    {
        int code;
        const wchar_t* text;
        bool valid;
    } cases[] = {
        {0, L"Signature(s) verification result not defined", false},
        {1, L"Signature(s) is valid", true},
        {2, L"Signature(s) not found", false},
        {3, L"Signature(s) is(are) not valid", false},
        // Codes outside the table read as not defined.
        {-1, L"Signature(s) verification result not defined", false},
        {4, L"Signature(s) verification result not defined", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        // A flag word of 0 keeps the flags out of the code checks.
        const Result result = makeResult(c.code, 0);
        EXPECT_EQ(result.getResultAsString(), c.text);
        EXPECT_EQ(result.isValid(), c.valid);
    }
}

TEST(CheckSignatureResult, FlagTexts)
{
    const struct
    {
        int flags;
        const wchar_t* text;
        bool exists;
    } cases[] = {
        {0, L"", false},
        {1, L"Signature(s) or Certificate(s) is(are) revoked", true},
        {2, L"Invalid purpose", true},
        {3, L"Signature(s) or Certificate(s) is(are) revoked\r\nInvalid purpose", true},
        // A signature refused for the checks it needs.
        {4, L"Signature(s) refused: verification needs too many signature checks", true},
        {7,
         L"Signature(s) or Certificate(s) is(are) revoked\r\nInvalid purpose\r\nSignature(s) refused: verification "
         L"needs too many signature checks",
         true},
        // Bits without a text are kept but print nothing.
        {8, L"", true},
        {10, L"Invalid purpose", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Flag texts are checked on a not-valid result (code 3). Texts of set bits join with
        // "\r\n" in rising bit order.
        const Result result = makeResult(3, c.flags);
        EXPECT_EQ(result.getAdditionalResultAsString(), c.text);
        EXPECT_EQ(result.additionalResultExists(), c.exists);
        // The static formatter gives the same text as the instance method for the same bits.
        EXPECT_EQ(Result::formatAdditionalResultAsString(static_cast<Result::AdditionalCheckResult>(c.flags)), c.text);
    }
}

// Merging keeps the larger code and ORs the flags. For example, {1,1} merged with {3,2} gives code
// 3 because 3 > 1, and flags 1|2 = 3.
TEST(CheckSignatureResult, MergeKeepsTheLargerCodeAndOrsTheFlags)
{
    const struct
    {
        int code, flags, otherCode, otherFlags, mergedCode, mergedFlags;
    } cases[] = {
        {2, 0, 1, 0, 2, 0},   // valid into not found: not found stays
        {1, 1, 3, 2, 3, 3},   // not valid with flags into valid
        {0, 0, 1, 0, 1, 0},   // anything beats not defined
        {3, 0, 2, 1, 3, 1},   // a smaller code changes only the flags
        {3, 2, 3, 2, 3, 2},   // merging an equal result changes nothing
        {1, 0, -1, 0, 1, 0},  // a negative code never wins
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.code << "/" << c.flags << " <- " << c.otherCode << "/" << c.otherFlags);
        Result result = makeResult(c.code, c.flags);
        const Result other = makeResult(c.otherCode, c.otherFlags);
        // updateResult returns the merged code.
        EXPECT_EQ(result.updateResult(other), c.mergedCode);
        EXPECT_EQ(result.getResult(), c.mergedCode);
        EXPECT_EQ(flagsOf(result), c.mergedFlags);
        // The merged-in result is never changed.
        EXPECT_EQ(other.getResult(), c.otherCode);
    }
}

// Merging a result into itself must leave its code and flags as they were.
TEST(CheckSignatureResult, MergeIntoItself)
{
    Result result = makeResult(2, 1);
    result.updateResult(result);
    EXPECT_EQ(result.getResult(), 2);
    EXPECT_EQ(flagsOf(result), 1);
}

// operator> looks at codes only. Equal codes with different flags compare false in both
// directions.
TEST(CheckSignatureResult, GreaterComparesCodesOnly)
{
    EXPECT_TRUE(makeResult(3, 0) > makeResult(2, 3));
    EXPECT_FALSE(makeResult(2, 3) > makeResult(3, 0));
    EXPECT_FALSE(makeResult(2, 0) > makeResult(2, 3));
    EXPECT_FALSE(makeResult(2, 3) > makeResult(2, 0));
}

TEST(CheckSignatureResult, ParametersMapRoundTrip)
{
    // Keys not owned by the result are kept. The base's code "0" is overwritten with the written
    // code.
    const ParametersMap base = {{L"other", L"kept"}, {L"checkSignatureResult", L"0"}};
    const ParametersMap written = makeResult(3, 2).getAsParametersMap(base);
    const ParametersMap expected = {
        {L"other", L"kept"}, {L"checkSignatureResult", L"3"}, {L"checkSignatureAdditionalResult", L"2"}};
    EXPECT_EQ(written, expected);

    // Building from the written map reads back both the code and the flags.
    const Result read(written);
    EXPECT_EQ(read.getResult(), 3);
    EXPECT_EQ(flagsOf(read), 2);

    // A negative code is written as signed text.
    EXPECT_EQ(static_cast<ParametersMap>(makeResult(-1, 0)).at(L"checkSignatureResult"), L"-1");
}

TEST(CheckSignatureResult, ReadingFromMaps)
{
    // An empty map is not an error. It gives code 0 and no flags.
    const Result empty{ParametersMap()};
    EXPECT_EQ(empty.getResult(), 0);
    EXPECT_FALSE(empty.additionalResultExists());

    // The code text is parsed as a number with boost::lexical_cast, so words and empty text throw.
    EXPECT_THROW(Result(ParametersMap{{L"checkSignatureResult", L"valid"}}), boost::bad_lexical_cast);
    EXPECT_THROW(Result(ParametersMap{{L"checkSignatureResult", L""}}), boost::bad_lexical_cast);

    // The code is stored before the flags are read.
    Result result = makeResult(1, 1);
    EXPECT_THROW(result = ParametersMap({{L"checkSignatureResult", L"2"}, {L"checkSignatureAdditionalResult", L"x"}}),
                 boost::bad_lexical_cast);
    // The flags still hold their old value 1, so a failed assignment leaves the object half
    // updated.
    EXPECT_EQ(result.getResult(), 2);
    EXPECT_EQ(flagsOf(result), 1);
}

TEST(CheckSignatureException, CarriesResultAndUtf8Message)
{
    const Result carried = makeResult(2, 1);
    try
    {
        // The wide message is given with non-ASCII characters. what() returns its UTF-8 bytes.
        throw CheckSignatureException(carried,
                                      L"Failed to load Hash Container: \u043a\u0430\u0442\u0430\u043b\u043e\u0433");
    }
    catch (const nvs::ExceptionBase& e)
    {
        EXPECT_STREQ(e.what(),
                     "Failed to load Hash Container: \xD0\xBA\xD0\xB0\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBE\xD0\xB3");
        // dynamic_cast on a reference throws std::bad_cast if the caught object is of another
        // type. A wrong type therefore fails the test and cannot read through a null pointer.
        const auto& check = dynamic_cast<const CheckSignatureException&>(e);
        EXPECT_EQ(check.m_result.getResult(), 2);
        EXPECT_EQ(flagsOf(check.m_result), 1);
    }
}
}  // namespace
