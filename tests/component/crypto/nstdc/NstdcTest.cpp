// Allocation and atomic counters of the container-signature library.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "nstdc.h"

TEST(Nstdc, AllocZeroIsNull)
{
    EXPECT_EQ(NstdcAlloc(0), nullptr);
    NstdcFree(nullptr);
}

TEST(Nstdc, AllocAndFree)
{
    void* p = NstdcAlloc(64);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xab, 64);
    NstdcFree(p);
}

TEST(Nstdc, CounterSteps)
{
    NstdcAtomicCounter counter = 0;
    EXPECT_EQ(NstdcAtomicInc(&counter), 1);
    EXPECT_EQ(NstdcAtomicInc(&counter), 2);
    EXPECT_EQ(NstdcAtomicDec(&counter), 1);
    EXPECT_EQ(NstdcAtomicDec(&counter), 0);
    EXPECT_EQ(NstdcAtomicDec(&counter), -1);
    EXPECT_EQ(NstdcAtomicRead(&counter), -1);
}

TEST(NstdcConcurrency, CounterLosesNoStep)
{
    NstdcAtomicCounter counter = 0;
    constexpr int kThreads = 4;
    constexpr int kSteps = 100000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back(
            [&counter, t]
            {
                for (int i = 0; i < kSteps; i++)
                {
                    NstdcAtomicInc(&counter);
                    if (t % 2 == 1)
                        NstdcAtomicDec(&counter);
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(NstdcAtomicRead(&counter), kThreads / 2 * kSteps);
}
