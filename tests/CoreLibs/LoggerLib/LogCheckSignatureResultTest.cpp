/*
 * Checks the console lines logCheckSignatureResult writes for one file's check result: which
 * stream receives them, at which severity, and how the method and prefix shape the text. The
 * ConsoleCaptureTest fixture redirects wcout and wcerr and starts the console logger. Each case
 * clears both captures, logs one result, and compares the records parsed from each stream with the
 * expected ones. Valid results go to wcout at info; the other results go to wcerr at error, with a
 * second line for additional flags.
 */
#include "Logger"

// With sanitizers, GCC 12 reports maybe-uninitialized members deep inside
// std::regex's automaton; the warning is a known false positive there.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <iostream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "CheckSignatureResult.h"
#include "ConsoleCapture.h"
#include "Conversion.h"

namespace
{

using nvs::common::CheckSignatureResult;
using namespace nvs::logger;

// The fixed endings of the result lines; the expected records join them to the file part and the
// method or prefix.
const std::wstring kValid = L"Signature(s) is valid";
const std::wstring kNotValid = L"Signature(s) is(are) not valid";
const std::wstring kRevoked = L"Signature(s) or Certificate(s) is(are) revoked";

// Each flag bit is set separately; the bit with value 8 has no named constant and gives a second
// line whose text after "Registry file - " is empty.
CheckSignatureResult resultOf(CheckSignatureResult::tagCheckSignatureResult code, int flags)
{
    CheckSignatureResult result(code);
    if (flags & CheckSignatureResult::AdditionalResultRevoked)
        result.setAdditionalResult(CheckSignatureResult::AdditionalResultRevoked);
    if (flags & CheckSignatureResult::AdditionalResultInvalidPurpose)
        result.setAdditionalResult(CheckSignatureResult::AdditionalResultInvalidPurpose);
    if (flags & 8)
        result.setAdditionalResult(static_cast<CheckSignatureResult::AdditionalCheckResult>(8));
    return result;
}

class LogCheckSignatureResultTest : public logger_test::ConsoleCaptureTest
{
protected:
    // The result line is on the useful channel: it passes any lower bound.
    void SetUp() override { startConsole(critical); }
};

TEST_F(LogCheckSignatureResultTest, Lines)
{
    using R = CheckSignatureResult;
    using Records = std::vector<std::pair<std::wstring, std::wstring>>;
    const std::wstring file = L"/tmp/a.bin";
    struct
    {
        const char* name;
        CheckSignatureResult result;
        std::wstring method;
        std::wstring prefix;
        // out and err: the records expected on wcout and on wcerr, in order; an empty list means
        // the stream must stay empty.
        Records out;
        Records err;
    } const kCases[] = {
        {"valid",
         resultOf(R::ResultValid, 0),
         L"GOST",
         L"Registry file",
         {{L"info", L"File [ /tmp/a.bin ] - GOST " + kValid}},
         {}},
        {"valid with flags: no second line",
         resultOf(R::ResultValid, R::AdditionalResultRevoked),
         L"GOST",
         L"Registry file",
         {{L"info", L"File [ /tmp/a.bin ] - GOST " + kValid}},
         {}},
        {"not valid, revoked, prefix",
         resultOf(R::ResultNotValid, R::AdditionalResultRevoked),
         L"GOST",
         L"Registry file",
         {},
         {{L"error", L"File [ /tmp/a.bin ] - GOST " + kNotValid}, {L"error", L"Registry file - " + kRevoked}}},
        {"not valid, revoked, no prefix",
         resultOf(R::ResultNotValid, R::AdditionalResultRevoked),
         L"GOST",
         L"",
         {},
         {{L"error", L"File [ /tmp/a.bin ] - GOST " + kNotValid}, {L"error", L"File [ /tmp/a.bin ] - " + kRevoked}}},
        {"empty method: no extra blank",
         resultOf(R::ResultNotValid, 0),
         L"",
         L"Registry file",
         {},
         {{L"error", L"File [ /tmp/a.bin ] - " + kNotValid}}},
        {"not found without flags: one error line",
         resultOf(R::ResultNotFound, 0),
         L"GOST",
         L"Registry file",
         {},
         {{L"error", L"File [ /tmp/a.bin ] - GOST " + R::formatResultAsString(R::ResultNotFound)}}},
        {"a flag without text",
         resultOf(R::ResultNotValid, 8),
         L"GOST",
         L"Registry file",
         {},
         {{L"error", L"File [ /tmp/a.bin ] - GOST " + kNotValid}, {L"error", L"Registry file - "}}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Both captures are emptied so that each case compares only its own lines.
        m_out.str(L"");
        m_err.str(L"");
        logCheckSignatureResult(file, c.result, m_logger, c.method, c.prefix);
        EXPECT_EQ(recordsOf(m_out.str()), c.out);
        EXPECT_EQ(recordsOf(m_err.str()), c.err);
    }
}

}  // namespace
