/*
 * Tests how getExceptionText and getExceptionTextW describe the exception currently being handled,
 * and the members of the nvs exception family. The helpers throw inside a try and read the text
 * inside catch (...), because the text functions take no argument and work from the exception in
 * flight. The expected texts show how each kind is reported: standard errors and the family give
 * their message alone, errors carrying Boost's exception information get a "boost::exception: "
 * prefix, plain file-system errors get their paths appended, and anything else gives "unknown
 * exception".
 */
#include "Exceptions.h"

#include <functional>
#include <stdexcept>
#include <string>

#include <boost/exception/info.hpp>
#include <boost/filesystem/exception.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/throw_exception.hpp>
#include <gtest/gtest.h>

namespace
{

// The text getExceptionText gives for whatever |thrower| throws.
std::string textOf(const std::function<void()>& thrower)
{
    try
    {
        thrower();
    }
    catch (...)
    {
        return nvs::getExceptionText();
    }
    // Returned when nothing is thrown, so a thrower that fails to throw shows up as a mismatch
    // rather than passing.
    return "<nothing thrown>";
}

std::wstring wideTextOf(const std::function<void()>& thrower)
{
    try
    {
        thrower();
    }
    catch (...)
    {
        return nvs::getExceptionTextW();
    }
    return L"<nothing thrown>";
}

// Derives from boost::exception only, not from std::exception, so it has no what() to read.
struct BoostOnly : virtual boost::exception
{
};

using ErrorInfo = boost::error_info<struct ErrorInfoTag, int>;

// The UTF-8 bytes of é, used to build the expected narrow texts.
const std::string kEAcute = "\xC3\xA9";

TEST(ExceptionTextTest, Classification)
{
    namespace fs = boost::filesystem;
    const auto ioError = boost::system::errc::make_error_code(boost::system::errc::io_error);
    // Rows pair a throwing lambda with the text expected. An empty message is reported as
    // "std::exception". Empty paths are left out of the appended list, so a file-system error with
    // only a second path adds just " (b)".
    struct
    {
        const char* name;
        std::function<void()> thrower;
        std::string text;
    } const kCases[] = {
        // standard errors and the application family: the message alone
        {"runtime_error", [] { throw std::runtime_error("x"); }, "x"},
        {"empty runtime_error", [] { throw std::runtime_error(""); }, "std::exception"},
        {"input values", [] { throw nvs::InputValuesException("bad input"); }, "bad input"},
        {"input files", [] { throw nvs::InputFilesException("no files"); }, "no files"},
        {"processing",
         [] {
             // {2, 10} is a FilesMetric: two files with a total size of 10.
             throw nvs::ProcessingFilesException("half way", {2, 10});
         },
         "half way"},
        {"not found, wide", [] { throw nvs::NotFoundException(L"caf\u00e9"); }, "caf" + kEAcute},
        // errors that carry Boost's exception information
        {"through boost::throw_exception", [] { boost::throw_exception(std::runtime_error("x")); },
         "boost::exception: x"},
        {"lexical cast", [] { boost::lexical_cast<int>("nope"); },
         "boost::exception: bad lexical cast: source type value could not be interpreted as target"},
        {"filesystem error through boost::throw_exception",
         [ioError] { boost::throw_exception(fs::filesystem_error("op", fs::path("a"), ioError)); },
         std::string("boost::exception: ") + fs::filesystem_error("op", fs::path("a"), ioError).what()},
        // plain file-system errors get their paths appended
        {"filesystem error, two paths", [ioError] { throw fs::filesystem_error("op", "a", "b", ioError); },
         std::string("boost::filesystem::filesystem_error: ") + fs::filesystem_error("op", "a", "b", ioError).what() +
             " (a) (b)"},
        {"filesystem error, no path", [ioError] { throw fs::filesystem_error("op", ioError); },
         std::string("boost::filesystem::filesystem_error: ") + fs::filesystem_error("op", ioError).what()},
        {"filesystem error, second path only", [ioError] { throw fs::filesystem_error("op", "", "b", ioError); },
         std::string("boost::filesystem::filesystem_error: ") + fs::filesystem_error("op", "", "b", ioError).what() +
             " (b)"},
        {"utility failed", [] { throw nvs::UtilityFailedException("m", -1, "r"); }, "m. Exit Code: -1. Response: r"},
        {"int", [] { throw 5; }, "unknown exception"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.thrower), c.text);
    }
}

TEST(ExceptionTextTest, BoostExceptionThatIsNoStdException)
{
    // The Boost information text has no what() message to put after a prefix, so the test checks
    // only that the value 42 appears and that neither the unknown text nor the prefix does.
    const std::string text = textOf([] { throw BoostOnly() << ErrorInfo(42); });
    EXPECT_NE(text, "unknown exception");
    EXPECT_EQ(text.rfind("boost::exception: ", 0), std::string::npos);
    EXPECT_NE(text.find("42"), std::string::npos) << text;
}

TEST(ExceptionTextTest, CurrentExceptionStaysActive)
{
    try
    {
        try
        {
            throw nvs::InputValuesException("outer");
        }
        catch (...)
        {
            EXPECT_EQ(nvs::getExceptionText(), "outer");
            // Rethrowing after reading the text shows that getExceptionText neither handles nor
            // replaces the current exception.
            throw;  // still the same exception
        }
    }
    catch (const nvs::InputValuesException& e)
    {
        EXPECT_STREQ(e.what(), "outer");
    }
}

TEST(ExceptionTextTest, WideText)
{
    // The wide text decodes the UTF-8 message, so C3 A9 becomes the single unit é.
    EXPECT_EQ(wideTextOf([] { throw std::runtime_error("caf\xC3\xA9"); }), L"caf\u00e9");
    EXPECT_EQ(wideTextOf([] { throw 1; }), L"unknown exception");
}

TEST(ExceptionBaseTest, WideMessageBecomesUtf8)
{
    // The wide constructor stores its message as UTF-8, and the four-byte 😀 shows units beyond
    // 0xFFFF are encoded whole. The narrow constructor keeps its bytes as given, even the invalid
    // FF.
    const nvs::ExceptionBase e(std::wstring(L"x\u00e9\U0001F600"));
    EXPECT_EQ(std::string(e.what()), "x" + kEAcute + "\xF0\x9F\x98\x80");
    const nvs::ExceptionBase narrow(std::string("as is \xFF"));
    EXPECT_EQ(std::string(narrow.what()), "as is \xFF");
    const std::runtime_error& base = e;  // the family is a runtime_error
    EXPECT_STREQ(base.what(), e.what());
}

TEST(ExceptionBaseTest, MembersOfTheFamily)
{
    const nvs::ProcessingFilesException processing("m", nvs::FilesMetric{3, 4096});
    EXPECT_EQ(processing.filesMetric.filesCount, 3u);
    EXPECT_EQ(processing.filesMetric.totalSize, 4096u);

    const nvs::UtilityFailedException utility("tool failed", 7, "out of paper");
    EXPECT_EQ(utility.getReturnCode(), 7);
    EXPECT_EQ(utility.getResponse(), "out of paper");
    // The description joins the message, the exit code and the response in a fixed order, with ".
    // " between them.
    EXPECT_EQ(utility.getDescription(), "tool failed. Exit Code: 7. Response: out of paper");
}

TEST(ExceptionBaseTest, CodeText)
{
    // Codes are printed as 0x followed by 16 lowercase hex digits, zero-padded.
    EXPECT_EQ(nvs::fmt(255), "0x00000000000000ff");
    EXPECT_EQ(nvs::fmt(UINT64_MAX), "0xffffffffffffffff");
    EXPECT_EQ(nvs::formatTextDescription("Failed", 255), "Failed. Code 0x00000000000000ff");
}

}  // namespace
