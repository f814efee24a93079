// The bridges from the framework into the application: the trace sink over
// the logger and the result-code exception.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FilesTestSupport.h"
#include "UrxException.h"
#include "UrxLogger.h"
#include "result_code.h"
#include "urx_exception.h"

namespace
{
using nvs::UrxLogger;

// Traces one message the way the framework's trace stream does.
void trace(UrxLogger& sink, uint32_t level, const std::string& text)
{
    // Asks PrepareMsg for one byte more than the text but copies the text without a terminator,
    // and then passes TraceMsg only text.size(). The sink must therefore go by the length it is
    // given. A failed ASSERT here ends only this helper, not the calling test.
    char* buffer = nullptr;
    ASSERT_EQ(sink.PrepareMsg(level, &buffer, text.size() + 1), 0);
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer, text.data(), text.size());
    ASSERT_EQ(sink.TraceMsg(buffer, text.size()), 0);
}

TEST(UrxLoggerTest, LevelsBecomeSeverities)
{
    using nvs::logger::severity_level;
    // Only 300, 500 and 800 map to their own severities. Every other level listed, including 0 and
    // 1000, becomes info.
    const struct
    {
        uint32_t level;
        severity_level severity;
    } kCases[] = {
        {300, nvs::logger::error}, {500, nvs::logger::warning}, {800, nvs::logger::debug},
        {100, nvs::logger::info},  {200, nvs::logger::info},    {600, nvs::logger::info},
        {700, nvs::logger::info},  {1000, nvs::logger::info},   {0, nvs::logger::info},
    };
    files_test::LogCapture capture;
    UrxLogger sink(files_test::makeLogger());
    for (const auto& c : kCases)
        trace(sink, c.level, "level " + std::to_string(c.level));

    // One record per trace call, in call order. Each record is on channel 0 and holds the text
    // widened to a wide string.
    const auto records = capture.records();
    ASSERT_EQ(records.size(), std::size(kCases));
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(kCases[i].level);
        EXPECT_EQ(records[i].severity, kCases[i].severity);
        EXPECT_EQ(records[i].channel, 0u);
        EXPECT_EQ(records[i].message, L"level " + std::to_wstring(kCases[i].level));
    }
}

TEST(UrxLoggerTest, EachMessageCarriesExactlyItsOwnBytes)
{
    files_test::LogCapture capture;
    UrxLogger sink(files_test::makeLogger());
    // The second message is shorter than the first. Any leftover bytes of the first in a reused
    // buffer would show up in it if the length were not honoured.
    trace(sink, 300, "a rather long first message");
    trace(sink, 300, "short");
    // A message that needs a larger buffer keeps nothing of the old one.
    trace(sink, 300, std::string(5000, 'x'));
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].message, L"a rather long first message");
    EXPECT_EQ(records[1].message, L"short");
    EXPECT_EQ(records[2].message, std::wstring(5000, L'x'));
}

TEST(UrxLoggerTest, WithoutALoggerMessagesGoToStandardOutput)
{
    // With a null logger, each message is written to standard output followed by a newline. The
    // level plays no part: 300 and 800 come out the same way.
    UrxLogger sink(nullptr);
    testing::internal::CaptureStdout();
    trace(sink, 300, "first line");
    trace(sink, 800, "second");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "first line\nsecond\n");
}

TEST(UrxLoggerTest, InterfacesAndReferenceCounts)
{
    UrxLogger sink(nullptr);
    // Two interface ids succeed with 0 and set the out pointer to the sink seen as urx::ITracer.
    // Any other id returns 0x80000001 and leaves the pointer as it was, still pointing at marker.
    const struct
    {
        uint32_t iid;
        int32_t result;
        bool self;
    } kCases[] = {
        {0, 0, true},
        {0x6EF3329B, 0, true},
        {0x0000000A, static_cast<int32_t>(0x80000001u), false},
        {0xCE153B3B, static_cast<int32_t>(0x80000001u), false},
    };
    int marker = 0;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.iid);
        void* out = &marker;
        EXPECT_EQ(sink.QueryInterface(c.iid, &out), c.result);
        EXPECT_EQ(out, c.self ? static_cast<void*>(static_cast<urx::ITracer*>(&sink)) : &marker);
    }
    // AddRef and Release both report 10 however often they are called. The stack-allocated sink is
    // not freed by Release.
    EXPECT_EQ(sink.AddRef(), 10u);
    EXPECT_EQ(sink.Release(), 10u);
    EXPECT_EQ(sink.Release(), 10u);
}

TEST(UrxExceptionTest, TextEndsInTheCodesMessage)
{
    // The text is "UrxException: ", then the message, then ". Description: " and the code's
    // description. A wide message is converted to UTF-8, and an unknown code gives "Unknown result
    // code".
    const int32_t code = static_cast<int32_t>(urx::result_code::eInvalidArgument);
    const nvs::UrxException narrow("Failed to read file", code);
    EXPECT_STREQ(narrow.what(), "UrxException: Failed to read file. Description: Invalid argument");
    EXPECT_EQ(narrow.getCode(), code);

    const nvs::UrxException wide(L"\u0424\u0430\u0439\u043B", code);
    EXPECT_STREQ(wide.what(), "UrxException: \xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB. Description: Invalid argument");
    EXPECT_EQ(wide.getCode(), code);

    EXPECT_STREQ(nvs::UrxException("x", 0x7FFF0001).what(), "UrxException: x. Description: Unknown result code");
}

TEST(UrxExceptionTest, FrameworkExceptionsKeepTheirDescription)
{
    const int32_t code = static_cast<int32_t>(urx::result_code::eNotImplemented);
    try
    {
        // A urx::ResultCodeException from the callable becomes a UrxException with the same code.
        // Its text starts with the prefix and the framework's description, and it includes the
        // source location as "prep.cpp(12)".
        nvs::withUrxExceptions(
            "Failed to prepare",
            [&]() -> int
            { throw urx::ResultCodeException(urx::source_location("prep.cpp", 12), code, u"no extension"); });
        FAIL() << "no exception";
    }
    catch (const nvs::UrxException& e)
    {
        EXPECT_EQ(e.getCode(), code);
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("UrxException: Failed to prepare: no extension", 0), 0u) << text;
        EXPECT_NE(text.find("prep.cpp(12)"), std::string::npos) << text;
        EXPECT_NE(text.find(". Description: Not implemented"), std::string::npos) << text;
    }
    // Application exceptions and others pass unchanged.
    EXPECT_THROW(nvs::withUrxExceptions("x", []() -> int { throw std::bad_alloc(); }), std::bad_alloc);
    // When nothing is thrown, the callable's return value is passed through.
    EXPECT_EQ(nvs::withUrxExceptions("x", [] { return 7; }), 7);
}
}  // namespace
