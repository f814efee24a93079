#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TrapCounter.h"
#include "result_code.h"
#include "urx_assert.h"

namespace
{

constexpr int kSiteALine = __LINE__ + 3;
int failAtSiteA(bool ok)
{
    URX_ASSERT(ok);
    return 1;
}

constexpr int kSiteBLine = __LINE__ + 3;
int failAtSiteB(int value)
{
    URX_ASSERT(value > 10);
    return 1;
}

constexpr int kAssumeLine = __LINE__ + 3;
void failAssumption(int n)
{
    URX_ASSUME(n != 0);
}

std::string reportOf(int line, const char* condition)
{
    return std::string(__FILE__) + ":" + std::to_string(line) + ": assertion failed: `" + condition + "'\n";
}

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string capture(void (*body)())
{
    testing::internal::CaptureStdout();
    body();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(UrxAssert, EachSiteReportsOnceAndExecutionGoesOn)
{
    static int reached = 0;
    urx_test::TrapScope traps;
    const std::string out = capture(
        []
        {
            for (int i = 0; i < 3; ++i)
                reached += failAtSiteA(false);
            reached += failAtSiteA(true);
            reached += failAtSiteB(1);
            reached += failAtSiteB(2);
        });
    EXPECT_EQ(reached, 6);
    EXPECT_EQ(traps.count(), 2u);
    EXPECT_EQ(occurrences(out, reportOf(kSiteALine, "ok")), 1u) << out;
    EXPECT_EQ(occurrences(out, reportOf(kSiteBLine, "value > 10")), 1u) << out;
    EXPECT_EQ(occurrences(out, "assertion failed"), 2u) << out;
}

TEST(UrxAssert, PassingConditionsReportNothing)
{
    urx_test::TrapScope traps;
    const std::string out = capture(
        []
        {
            failAtSiteB(11);
            failAssumption(1);
        });
    EXPECT_EQ(traps.count(), 0u);
    EXPECT_EQ(out, "");
}

TEST(UrxAssert, AssumptionNamesTheStoredResult)
{
    urx_test::TrapScope traps;
    const std::string out = capture(
        []
        {
            failAssumption(0);
            failAssumption(0);
        });
    EXPECT_EQ(traps.count(), 1u);
    EXPECT_EQ(out, reportOf(kAssumeLine, "expressionResult"));
}

TEST(UrxAssert, MessageOfACodeOfAnotherFacilityIsReportedAndLookedUpAllTheSame)
{
    urx_test::TrapScope traps;
    static urx::string8_view message;
    const std::string out =
        capture([] { message = urx::rtl_result_code_message(static_cast<urx::result_t>(0x80010102u)); });
    EXPECT_EQ(traps.count(), 1u);
    EXPECT_NE(out.find(": assertion failed: `URX_GET_RESULT_FACILITY(rc) == result_facility::facRtl'\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(std::string(message.data(), message.size()), "Unknown result code");
}

TEST(UrxAssert, RaiseFunctionTrapsWithoutReport)
{
    urx_test::TrapScope traps;
    const std::string out = capture(
        []
        {
            urx_detail_raise_assertion_failure("ignored");
            urx_detail_raise_assertion_failure(nullptr);
        });
    EXPECT_EQ(traps.count(), 2u);
    EXPECT_EQ(out, "");
}

}  // namespace
