// Pool tests that run tasks on threads of their own. They are meant to be
// clean under ThreadSanitizer (`scripts/test.sh tsan`).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CalculateHashesForAllFiles.h"
#include "FilesTestSupport.h"
#include "MultiThreadedObjectsHandler.h"

using files_test::TempDir;

namespace
{
// A one-shot signal between threads.
class Gate
{
public:
    // The flag stays set under the lock, so a wait that starts after open returns at once.
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers both spurious wakeups and an open that came before the wait.
        m_condition.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

template <typename T> class InspectablePool : public MultiThreadedWithReturns<T>
{
public:
    using MultiThreadedWithReturns<T>::MultiThreadedWithReturns;
    // The count of tasks queued and not yet collected, read from the pool's protected queue.
    size_t queued() const { return this->m_queue.size(); }
};

TEST(WorkerPoolConcurrency, ResultsAreStoredByTaskIndexWhateverTheFinishingOrder)
{
    // Two slots and an empty logger.
    InspectablePool<int> pool(2, {});
    Gate releaseFirst;
    std::atomic<int> finished{0};
    const std::thread::id caller = std::this_thread::get_id();

    // Task 0 waits until task 1 has finished, so they finish in reverse order.
    pool.queueTask(
        [&]
        {
            releaseFirst.wait();
            ++finished;
            return 100;
        });
    pool.queueTask(
        [&]
        {
            // With two slots the task runs on a worker thread, not on the caller's.
            EXPECT_NE(std::this_thread::get_id(), caller);
            ++finished;
            releaseFirst.open();
            return 101;
        });
    // Both tasks hold a slot.
    EXPECT_EQ(pool.queued(), 2u);
    // The slots are full: the third task starts only after one of the first
    // two has been collected.
    pool.queueTask(
        [&]
        {
            // The third task only starts after a slot was freed by collecting a finished task, so
            // at least one increment has happened.
            EXPECT_GE(finished.load(), 1);
            return 102;
        });
    // One task was collected and the new one took its place.
    EXPECT_EQ(pool.queued(), 2u);
    // Task 0 finished last, yet its 100 sits at index 0.
    EXPECT_EQ(pool.getResultsForAllTasks(), (std::vector<int>{100, 101, 102}));
    EXPECT_EQ(pool.queued(), 0u);
}

TEST(WorkerPoolConcurrency, NeverMoreTasksThanSlots)
{
    const size_t slots = 3;
    InspectablePool<size_t> pool(slots, {});
    std::atomic<size_t> running{0};
    std::atomic<size_t> highest{0};
    // Twelve tasks with three slots; each sleeps 2 to 8 ms, e.g. i=1 gives 7 ms and i=3 gives 3
    // ms, so finishing order differs from queue order.
    for (size_t i = 0; i < 12; ++i)
    {
        pool.queueTask(
            [&, i]
            {
                const size_t now = ++running;
                size_t seen = highest.load();
                // Raises highest to now unless another thread has already stored a larger value;
                // on failure compare_exchange_weak reloads seen and the loop retries.
                while (now > seen && !highest.compare_exchange_weak(seen, now))
                {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2 + (i * 5) % 7));
                --running;
                return i * i;
            });
        // Each queueTask returns with no more tasks queued than slots.
        EXPECT_LE(pool.queued(), slots);
    }
    const std::vector<size_t> results = pool.getResultsForAllTasks();
    ASSERT_EQ(results.size(), 12u);
    for (size_t i = 0; i < results.size(); ++i)
    {
        EXPECT_EQ(results[i], i * i);
    }
    EXPECT_LE(highest.load(), slots);
    EXPECT_GE(highest.load(), 1u);
}

TEST(WorkerPoolConcurrency, FailuresAreCollectedInQueueOrder)
{
    // With four slots all tasks run at once; task 1 sleeps 30 ms, so task 3 fails first in time.
    InspectablePool<std::string> pool(4, {});
    const char* kNames[] = {"zero", "one", "two", "three"};
    for (int i = 0; i < 4; ++i)
    {
        pool.queueTask(
            [i, &kNames]() -> std::string
            {
                // The later failure finishes first.
                std::this_thread::sleep_for(std::chrono::milliseconds(i == 1 ? 30 : 1));
                if (i == 1 || i == 3)
                {
                    throw std::runtime_error(std::string("task ") + kNames[i] + " failed");
                }
                return kNames[i];
            });
    }
    std::vector<std::exception_ptr> errors;
    const std::vector<std::string> results = pool.getResultsForAllTasks(&errors);
    // Failed tasks leave a default-constructed, empty string at their index.
    EXPECT_EQ(results, (std::vector<std::string>{"zero", "", "two", ""}));
    ASSERT_EQ(errors.size(), 2u);
    std::vector<std::string> texts;
    for (const std::exception_ptr& error : errors)
    {
        try
        {
            // Rethrowing each stored exception_ptr is the way to read its message.
            std::rethrow_exception(error);
        }
        catch (const std::runtime_error& e)
        {
            texts.push_back(e.what());
        }
    }
    // The errors follow queue order, not the order in which the tasks failed.
    EXPECT_EQ(texts, (std::vector<std::string>{"task one failed", "task three failed"}));
}

TEST(WorkerPoolConcurrency, WithoutErrorVectorTheFirstFailureInQueueOrderIsThrown)
{
    // The gate is declared outside the block so that it outlives the pool, whose destructor waits
    // on the task that uses it.
    Gate releaseLast;
    {
        InspectablePool<int> pool(3, {});
        pool.queueTask([] { return 0; });
        pool.queueTask(
            []() -> int
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                throw std::runtime_error("second");
            });
        pool.queueTask(
            [&]() -> int
            {
                releaseLast.wait();
                throw std::runtime_error("third");
            });
        try
        {
            // Task 0 succeeds and task 1's failure is thrown, although task 2 is still blocked.
            pool.getResultsForAllTasks();
            FAIL() << "no exception";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "second");
        }
        // The task behind it is still queued and running; the destructor waits.
        EXPECT_EQ(pool.queued(), 1u);
        // Opened before the block ends, so the destructor's wait on task 2 can finish.
        releaseLast.open();
    }
}

TEST(WorkerPoolConcurrency, FailureCollectedForAFreeSlotLeavesQueueTask)
{
    Gate releaseSecond;
    InspectablePool<int> pool(2, {});
    // Task 0 fails at once while task 1 blocks, and both slots stay taken.
    pool.queueTask([]() -> int { throw std::runtime_error("early failure"); });
    pool.queueTask(
        [&]
        {
            releaseSecond.wait();
            return 1;
        });
    // Both slots are busy; the failed task is the one that finishes, so it is
    // collected for the free slot and its failure leaves before the new task
    // starts.
    std::atomic<bool> started{false};
    try
    {
        // A third task needs a slot, so queueTask collects task 0 and rethrows its failure before
        // the new task is queued.
        pool.queueTask(
            [&]
            {
                started = true;
                return 2;
            });
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "early failure");
    }
    // Only task 1 remains queued.
    EXPECT_EQ(pool.queued(), 1u);
    releaseSecond.open();
    // The failed task 0 leaves the default 0; the third task never ran.
    EXPECT_EQ(pool.getResultsForAllTasks(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(started);
}

class BatchHashingConcurrency : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 8; ++i)
        {
            // Files f0.bin to f7.bin hold 1 to 8 bytes, 36 bytes in all.
            files_test::writeFile(m_dir.path() / ("f" + std::to_string(i) + ".bin"), std::string(i + 1, 'x'));
        }
    }

    TempDir m_dir;
};

TEST_F(BatchHashingConcurrency, ResultsFollowEnumerationOrderWhateverFinishesFirst)
{
    std::mutex mutex;
    std::set<std::thread::id> threads;
    const nvs::CalculateHashForFileFuncMap::value_type function{
        nvs::DigestAlgorithm::GOST2012,
        [&](const std::wstring& path, size_t size, bool, const nvs::logger::IFlexibleLoggerPtr&)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            // Larger files finish first.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (10 - static_cast<int>(size))));
            // The one-byte hash is the character just before .bin, e.g. 3 for f3.bin, so each
            // result shows which file it came from.
            return std::vector<unsigned char>(path.end() - 5, path.end() - 4);
        }};
    nvs::FilesMetric metric;
    files_test::LogCapture capture;
    const nvs::FileNameWithHashSeq results = nvs::calculateHashesForAllFiles(
        nvs::ObjectsToPerform(m_dir.wide(L"*.bin")), function, 4, false, false, files_test::makeLogger(), metric);
    ASSERT_EQ(results.size(), 8u);
    for (size_t i = 0; i < results.size(); ++i)
    {
        // Results follow file order f0 to f7 whatever order the threads finished in.
        EXPECT_EQ(results[i].getFileName(false), L"f" + std::to_wstring(i) + L".bin");
        EXPECT_EQ(results[i].getFileHash(), std::vector<unsigned char>{static_cast<unsigned char>('0' + i)});
    }
    EXPECT_EQ(metric.totalSize, 36u);
    // With four threads the work spread over more than one worker.
    EXPECT_GT(threads.size(), 1u);
}

TEST_F(BatchHashingConcurrency, FailureOfOneFileEndsTheBatchAfterRunningTasksFinish)
{
    std::atomic<int> calls{0};
    const nvs::CalculateHashForFileFuncMap::value_type function{
        nvs::DigestAlgorithm::GOST2012,
        [&](const std::wstring& path, size_t, bool, const nvs::logger::IFlexibleLoggerPtr&)
        {
            ++calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            if (path.find(L"f2.bin") != std::wstring::npos)
            {
                throw std::runtime_error("cannot read f2");
            }
            return std::vector<unsigned char>{1};
        }};
    // Three threads; the hash of f2.bin throws and the batch ends with that error.
    EXPECT_THROW(
        nvs::calculateHashesForAllFiles(nvs::ObjectsToPerform(m_dir.wide(L"*.bin")), function, 3, false, true, {}),
        std::runtime_error);
    // At least f0, f1 and f2 were hashed before the failure came out.
    EXPECT_GE(calls.load(), 3);
}
}  // namespace
