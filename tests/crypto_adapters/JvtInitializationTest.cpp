// Once-per-process initialisation of the container-signature library. The
// library's two counting calls are wrapped at link time (--wrap), so the test
// counts them and can make one initialisation fail; everything else is the
// real library.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "JvtException.h"
#include "JvtInitializer.h"
#include "JvtWrapper.h"
#include "jvt.h"

extern "C"
{
    JvtResult __real_JvtInitializeLibrary(void);
    JvtResult __real_JvtDeInitializeLibrary(void);

    int g_initializeCalls = 0;
    int g_deInitializeCalls = 0;
    JvtResult g_failNextInitializeWith = 0;
    bool g_checkExit = false;

    JvtResult __wrap_JvtInitializeLibrary(void)
    {
        ++g_initializeCalls;
        if (g_failNextInitializeWith != 0)
        {
            const JvtResult result = g_failNextInitializeWith;
            g_failNextInitializeWith = 0;
            return result;
        }
        return __real_JvtInitializeLibrary();
    }

    // Runs at exit, from the initializer's static holder. In the exit test a
    // second call, or one without exactly one initialisation before it, ends the
    // process with a code that test refuses.
    JvtResult __wrap_JvtDeInitializeLibrary(void)
    {
        ++g_deInitializeCalls;
        if (!g_checkExit)
            return __real_JvtDeInitializeLibrary();
        if (g_deInitializeCalls != 1 || g_initializeCalls != 1)
            std::_Exit(3);
        const JvtResult result = __real_JvtDeInitializeLibrary();
        std::fprintf(stderr, "de-initialised once, library initialised: %d\n", JvtIsInitializedLibrary());
        std::fflush(stderr);
        return result;
    }
}

namespace
{
using nvs::crypto::JvtInitializer;

TEST(JvtInitialization, RefusedThenRetriedThenOnce)
{
    ASSERT_EQ(JvtIsInitializedLibrary(), 0);

    g_failNextInitializeWith = jvtErrInvalidState;
    try
    {
        JvtInitializer::initializeJvt();
        FAIL() << "a refused initialisation passed";
    }
    catch (const nvs::crypto::JvtException& e)
    {
        EXPECT_STREQ(e.what(), "JvtException: Failed to initialize JVT Library. Code: -2");
        EXPECT_EQ(e.getCode(), -2);
    }
    EXPECT_EQ(g_initializeCalls, 1);
    EXPECT_EQ(JvtIsInitializedLibrary(), 0);

    // Nothing was kept: the next call tries again and succeeds.
    JvtInitializer::initializeJvt();
    EXPECT_EQ(g_initializeCalls, 2);
    EXPECT_EQ(JvtIsInitializedLibrary(), 1);

    JvtInitializer::initializeJvt();
    JvtInitializer::initializeJvt();
    EXPECT_EQ(g_initializeCalls, 2);
    EXPECT_EQ(g_deInitializeCalls, 0);

    // The counter is at exactly 1: one de-initialisation ends it. Put back
    // for the rest of the process.
    ASSERT_EQ(__real_JvtDeInitializeLibrary(), jvtOk);
    EXPECT_EQ(JvtIsInitializedLibrary(), 0);
    ASSERT_EQ(__real_JvtInitializeLibrary(), jvtOk);
}

// In a fresh process: two adapter objects built one after the other call the
// library's initialisation once, and the process ends with one
// de-initialisation that leaves the library uninitialised.
TEST(JvtInitializationDeathTest, OneDeInitialisationAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_checkExit = true;
            if (JvtIsInitializedLibrary() != 0)
                std::_Exit(5);
            auto first = std::make_shared<nvs::crypto::JvtWrapper>();
            first.reset();
            auto second = std::make_shared<nvs::crypto::JvtWrapper>();
            second.reset();
            if (g_initializeCalls != 1 || JvtIsInitializedLibrary() != 1)
                std::_Exit(4);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "de-initialised once, library initialised: 0");
}
}  // namespace
