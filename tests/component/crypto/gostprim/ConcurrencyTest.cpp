// The component sets libgcrypt up once, on whichever thread calls first;
// threads that start together each with their own contexts must all get
// correct results. Run under ThreadSanitizer with `scripts/test.sh tsan`.
#include "GostR3411Examples.h"
#include "gostprim.h"
#include "gostprim_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using namespace gostprim_test;

TEST(GostprimConcurrency, FirstUseFromManyThreadsAtOnce)
{
    // GOST R 34.11-2012 example 1 (M1), 256-bit digest.
    const std::string m1 = gost_examples::kStreebogM1;
    const Bytes expected = hexBytes(gost_examples::kStreebogM1Digest256);

    std::atomic<bool> go{false};
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int round = 0; round < 20; ++round)
                {
                    std::size_t size = 0;
                    if (Gost_R34_11_2012_init(nullptr, &size, 256, nullptr) != GOST_ERR_BUFFER_SIZE)
                        return;
                    Bytes buffer(size);
                    GOST_R34_11_HANDLE h = nullptr;
                    if (Gost_R34_11_2012_init(buffer.data(), &size, 256, &h) != GOST_OK)
                        return;
                    Gost_R34_11_update(h, m1.data(), m1.size());
                    Bytes out(32);
                    Gost_R34_11_final(h, out.data(), out.size());
                    Gost_R34_11_clear(h);
                    const char* version = nullptr;
                    if (out != expected || CryptoPro_GetLibraryVersion(&version) != GOST_OK)
                        return;
                }
                ++good;
            });
    }
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 8);
}

}  // namespace
