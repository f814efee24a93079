#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "datetime"
#include "result_code.h"

namespace
{
bool g_clockFails = false;
}  // namespace

// The clock as the test program sees it: the C library's, unless a test
// makes it fail.
extern "C" int clock_gettime(clockid_t clock, timespec* ts) noexcept
{
    if (g_clockFails)
    {
        errno = EINVAL;
        return -1;
    }
    using clock_fn = int (*)(clockid_t, timespec*);
    static const clock_fn real = reinterpret_cast<clock_fn>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real(clock, ts);
}

namespace
{

// Clock readings through the timespec constructor to 100-nanosecond counts
// since 1601-01-01 UTC.
TEST(DateTimeTest, ConversionTable)
{
    struct Case
    {
        int64_t seconds;
        long nanoseconds;
        uint64_t expected;
    };
    const Case kCases[] = {
        // the POSIX epoch is the epoch difference
        {0, 0, 116444736000000000ull},
        // 2000-01-01 00:00:00 UTC
        {946684800, 0, 125911584000000000ull},
        // nanoseconds truncate to whole intervals
        {1700000000, 123456789, 133444736001234567ull},
        {0, 999, 116444736000000009ull},
        {0, 99, 116444736000000000ull},
        {0, 100, 116444736000000001ull},
        // one interval before the epoch of the count
        {-11644473600, 100, 1ull},
        {-11644473600, 0, 0ull},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.seconds);
        SCOPED_TRACE(c.nanoseconds);
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(c.seconds);
        ts.tv_nsec = c.nanoseconds;
        const urx::DateTime time{urx::posix::DateTime(urx::posix::DateTimeBase(ts))};
        EXPECT_EQ(static_cast<uint64_t>(time.GetDateTime()), c.expected);
        EXPECT_EQ(time.GetDateTime().dt, c.expected);
    }
}

TEST(DateTimeTest, InvalidTimestampIsAllOnes)
{
    const urx::posix::DateTime time{urx::posix::DateTimeBase(urx::posix::INVALID_TIMESTAMP)};
    EXPECT_EQ(static_cast<uint64_t>(time.GetDateTime()), 0xFFFFFFFFFFFFFFFFull);
}

TEST(DateTimeTest, CountConvertsBack)
{
    for (const uint64_t count : {0ull, 1ull, 133444736001234567ull, 0xFFFFFFFFFFFFFFFFull})
    {
        const datetime_t value(count);
        EXPECT_EQ(static_cast<uint64_t>(value), count);
    }
    EXPECT_EQ(static_cast<uint64_t>(datetime_t()), 0u);
}

TEST(DateTimeTest, CurrentReadsTheClock)
{
    timespec before{};
    timespec after{};
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &before), 0);
    const uint64_t now = urx::DateTime::Current().GetDateTime();
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &after), 0);
    const uint64_t low = urx::posix::DateTime(urx::posix::DateTimeBase(before)).GetDateTime();
    const uint64_t high = urx::posix::DateTime(urx::posix::DateTimeBase(after)).GetDateTime();
    EXPECT_LE(low, now);
    EXPECT_LE(now, high);
}

}  // namespace

namespace
{

TEST(DateTimeTest, UnreadableClockThrows)
{
    g_clockFails = true;
    try
    {
        urx::DateTime::Current();
        g_clockFails = false;
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const urx::datetime::TimeSystemError& e)
    {
        g_clockFails = false;
        EXPECT_EQ(e.ResultCode(), urx::result_code::eInvalidArgument);
        const std::string file = e.source().file_name();
        const std::string header = "system/datetime/posix/datetime";
        ASSERT_GE(file.size(), header.size());
        EXPECT_EQ(file.substr(file.size() - header.size()), header);
        const urx::types::string16_t text = e.Text();
        EXPECT_EQ(std::u16string(text.c_str(), text.size()), u"Cannot get system time: 0x80000046 (Invalid argument)");
    }
}

}  // namespace
