/*
 * Tests of nvs::MultiThreadedObjectsHandler driving a per-file handler over a file selection.
 * PerformObjects enumerates the matching files, calls the handler with CompletionHandlerArguments
 * (file info, size, destination path and flags) and returns a FilesMetric; getResultsForAllTasks
 * then gathers the handler's results by task index. Most tests use one slot, in which each task
 * runs inline on the calling thread in list order, so side effects can be checked directly. The
 * cases cover a prebuilt file list passed in, zero slots, failing handlers, empty selections,
 * zero-size files, enumeration errors, destination paths, repeated collection with its trace
 * lines, void and pair result types, and directory mode.
 */
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "CheckSignatureResult.h"
#include "Exceptions.h"
#include "FilesTestSupport.h"
#include "MultiThreadedObjectsHandler.h"

namespace fs = boost::filesystem;
using files_test::TempDir;
using nvs::MTObjectsHandler::CompletionHandlerArguments;

namespace
{
// Exposes the task index, which only grows.
template <typename T> class InspectablePool : public nvs::MultiThreadedObjectsHandler<T>
{
public:
    using nvs::MultiThreadedObjectsHandler<T>::MultiThreadedObjectsHandler;
    // Read after a run to see how far the batch got.
    size_t taskIndex() const { return this->m_taskIndex; }
};

class WorkerPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sizes 1, 2 and 3 give a total of 6.
        files_test::writeFile(m_dir.path() / "a.bin", std::string(1, 'a'));
        files_test::writeFile(m_dir.path() / "b.bin", std::string(2, 'b'));
        files_test::writeFile(m_dir.path() / "c.bin", std::string(3, 'c'));
    }

    // A new mask selection over the three .bin files on every call.
    nvs::ObjectsToPerform allFiles() const { return nvs::ObjectsToPerform(m_dir.wide(L"*.bin")); }

    TempDir m_dir;
};

TEST_F(WorkerPoolTest, OneSlotRunsEverythingInlineInListOrder)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::wstring> order;
    InspectablePool<std::wstring> pool(1, {});
    const auto handler = [&](const CompletionHandlerArguments& arguments)
    {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(arguments.fileInfo.getFileName(false));
        return arguments.fileInfo.getFileName(false) + L":" + std::to_wstring(arguments.fileSize);
    };
    // Three files of 1+2+3 bytes, handled on the caller's thread in name order.
    const nvs::FilesMetric metric = pool.PerformObjects(allFiles(), handler, false, false, false);

    EXPECT_EQ(metric.filesCount, 3u);
    EXPECT_EQ(metric.totalSize, 6u);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"a.bin", L"b.bin", L"c.bin"}));
    EXPECT_EQ(pool.getResultsForAllTasks(), (std::vector<std::wstring>{L"a.bin:1", L"b.bin:2", L"c.bin:3"}));
    // One step per file handled.
    EXPECT_EQ(pool.taskIndex(), 3u);
}

// A list the pool may use up gives the same tasks, and is left with every
// entry let go; a list it may not is left as it was.
TEST_F(WorkerPoolTest, AListToUseUpIsLetGoEntryByEntry)
{
    // getFiles builds the list once; the first pool gets it by const reference, the second gets a
    // moved copy.
    nvs::RealFileInfoEvaluator evaluator(allFiles(), false, {});
    const nvs::RealFileInfoEvaluator::FilesSeq kept = evaluator.getFiles();
    nvs::RealFileInfoEvaluator::FilesSeq used = kept;
    const auto handler = [](const CompletionHandlerArguments& arguments)
    { return arguments.fileInfo.getFullFilePath() + L":" + std::to_wstring(arguments.fileSize); };
    InspectablePool<std::wstring> reading(1, {});
    InspectablePool<std::wstring> usingUp(1, {});
    const nvs::FilesMetric readMetric = reading.PerformObjects(allFiles(), handler, kept, false, false, false);
    const nvs::FilesMetric usedMetric =
        usingUp.PerformObjects(allFiles(), handler, std::move(used), false, false, false);

    // Both ways give the same metric and the same results.
    EXPECT_EQ(usedMetric.filesCount, readMetric.filesCount);
    EXPECT_EQ(usedMetric.totalSize, readMetric.totalSize);
    EXPECT_EQ(usingUp.getResultsForAllTasks(), reading.getResultsForAllTasks());
    ASSERT_EQ(used.size(), 3u);  // the storage stays the caller's
    for (const auto& entry : used)
    {
        // Empty, and holding no memory of its own any more.
        EXPECT_EQ(entry.first.capacity(), std::wstring().capacity());
        // The info's own path buffer is checked directly, not just its getter.
        EXPECT_EQ(entry.second.m_fullFilePath.capacity(), std::wstring().capacity());
        EXPECT_TRUE(entry.first.empty());
        EXPECT_TRUE(entry.second.getFullFilePath().empty());
    }
    // The list passed by const reference is untouched.
    EXPECT_EQ(kept[2].second.getFileName(false), L"c.bin");
}

TEST_F(WorkerPoolTest, ZeroSlotsRunAsOne)
{
    // As with one slot: every task runs inline, on the calling thread.
    const std::thread::id caller = std::this_thread::get_id();
    // A pool built with zero slots.
    InspectablePool<int> pool(0, {});
    int calls = 0;
    pool.PerformObjects(
        allFiles(),
        [&](const CompletionHandlerArguments&)
        {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            return ++calls;
        },
        false, false, false);
    // Three calls in order, returned by index.
    EXPECT_EQ(pool.getResultsForAllTasks(), (std::vector<int>{1, 2, 3}));
    // Collecting with nothing queued returns at once.
    pool.waitForFirstTask();
}

TEST_F(WorkerPoolTest, InlineFailureStopsTheBatch)
{
    InspectablePool<std::wstring> pool(1, {});
    std::vector<std::wstring> handled;
    const auto handler = [&](const CompletionHandlerArguments& arguments)
    {
        const std::wstring name = arguments.fileInfo.getFileName(false);
        handled.push_back(name);
        if (name == L"b.bin")
        {
            throw std::runtime_error("hash failed");
        }
        return name;
    };
    // The handler throws on b.bin, so c.bin is never handled.
    EXPECT_THROW(pool.PerformObjects(allFiles(), handler, false, false, false), std::runtime_error);
    EXPECT_EQ(handled, (std::vector<std::wstring>{L"a.bin", L"b.bin"}));
    // The index stops at the failed task.
    EXPECT_EQ(pool.taskIndex(), 1u);
    // The failed task leaves a default result at its index.
    EXPECT_EQ(pool.getResultsForAllTasks(), (std::vector<std::wstring>{L"a.bin", L""}));
}

TEST_F(WorkerPoolTest, EmptySelectionIsRefused)
{
    InspectablePool<int> pool(1, {});
    try
    {
        pool.PerformObjects(
            nvs::ObjectsToPerform(m_dir.wide(L"*.none")), [](const CompletionHandlerArguments&) { return 0; }, false,
            false, false);
        FAIL() << "no exception";
    }
    catch (const nvs::InputFilesException& e)
    {
        // No file matches *.none, and the refusal comes before any task.
        EXPECT_STREQ(e.what(), "No files to process found");
    }
    // No task was started.
    EXPECT_EQ(pool.taskIndex(), 0u);
}

TEST_F(WorkerPoolTest, EmptyFileEndsTheBatch)
{
    // By code point b.bin sorts before b0.bin ('.' comes before '0') and b0.bin before c.bin, so
    // the empty file comes third.
    files_test::writeFile(m_dir.path() / "b0.bin", std::string());
    InspectablePool<int> pool(1, {});
    std::vector<std::wstring> handled;
    const auto handler = [&](const CompletionHandlerArguments& arguments)
    {
        handled.push_back(arguments.fileInfo.getFileName(false));
        return 1;
    };
    try
    {
        pool.PerformObjects(allFiles(), handler, false, false, false);
        FAIL() << "no exception";
    }
    catch (const nvs::InputFilesException& e)
    {
        // The message holds the narrow path of the empty file.
        EXPECT_EQ(std::string(e.what()), "File " + (m_dir.path() / "b0.bin").string() + " has zero size");
    }
    // Files before it were handled (inline), later ones were not.
    EXPECT_EQ(handled, (std::vector<std::wstring>{L"a.bin", L"b.bin"}));
}

TEST_F(WorkerPoolTest, EnumerationFailureComesBeforeAnyTask)
{
    InspectablePool<int> pool(1, {});
    int calls = 0;
    EXPECT_THROW(pool.PerformObjects(
                     nvs::ObjectsToPerform(m_dir.wide(L"missing.bin")),
                     [&](const CompletionHandlerArguments&) { return ++calls; }, false, false, false),
                 nvs::NotFoundException);
    // The missing input is reported during enumeration, before any call to the handler.
    EXPECT_EQ(calls, 0);
}

TEST_F(WorkerPoolTest, DestinationPaths)
{
    const fs::path out = m_dir.path() / "out";
    struct
    {
        const char* name;
        std::wstring outputDirectory;
        bool destinationIsDirectory;
        std::wstring expected;  // relative to the temporary directory
        const char* created;    // a directory that must exist afterwards
        bool createdIsTheDestination;
    } kCases[] = {
        {"no output directory: the file itself", L"", false, L"sub/a.txt", nullptr, false},
        {"output root with trailing separators", out.wstring() + L"//\\", false, L"out/sub/a.txt", "out/sub", false},
        {"destination made a directory", out.wstring() + L"/", true, L"out/sub/a.txt", "out/sub/a.txt", true},
    };
    files_test::writeFile(m_dir.path() / "sub" / "a.txt", std::string("x"));
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // out is removed before every case, so any directory found afterwards was made by that
        // case.
        fs::remove_all(out);
        nvs::ObjectsToPerform objects(m_dir.wide(L"*.txt"));
        objects.recursive = true;
        objects.outputDirectory = c.outputDirectory;
        // handlerFlag2 is passed on to the handler's arguments, while handlerFlag1 stays false.
        objects.handlerFlag2 = true;
        std::vector<CompletionHandlerArguments> seen;
        InspectablePool<int> pool(1, {});
        pool.PerformObjects(
            objects,
            [&](const CompletionHandlerArguments& arguments)
            {
                seen.push_back(arguments);
                return 0;
            },
            false, false, c.destinationIsDirectory);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].destinationPath, m_dir.wide(c.expected));
        EXPECT_FALSE(seen[0].handlerFlag1);
        EXPECT_TRUE(seen[0].handlerFlag2);
        EXPECT_EQ(seen[0].fileInfo.getRelativeFilePath(), L"sub/a.txt");
        if (c.created != nullptr)
        {
            EXPECT_TRUE(fs::is_directory(m_dir.path() / c.created));
            EXPECT_EQ(fs::is_directory(m_dir.path() / "out" / "sub" / "a.txt"), c.createdIsTheDestination);
        }
    }
}

TEST_F(WorkerPoolTest, ResultsCanBeCollectedTwiceWithTheirTraceLines)
{
    files_test::LogCapture capture;
    InspectablePool<nvs::common::CheckSignatureResult> pool(1, files_test::makeLogger());
    pool.PerformObjects(
        allFiles(),
        [](const CompletionHandlerArguments&)
        { return nvs::common::CheckSignatureResult(nvs::common::CheckSignatureResult::ResultValid); },
        false, false, false);
    // Collecting twice gives the same three results.
    const auto first = pool.getResultsForAllTasks();
    const auto second = pool.getResultsForAllTasks();
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[2].getResult(), nvs::common::CheckSignatureResult::ResultValid);

    std::vector<std::wstring> lines;
    for (const auto& record : capture.records())
    {
        // The logger gets only trace-level records.
        EXPECT_EQ(record.severity, nvs::logger::trace);
        // The size function's own lines, one per file.
        if (record.message.find(L" is a regular file") == std::wstring::npos)
        {
            lines.push_back(record.message);
        }
    }
    // Pins the exact count and order of trace lines: one size line per file, then the collection
    // lines.
    EXPECT_EQ(lines,
              (std::vector<std::wstring>{
                  L"File size: 1", L"File size: 2", L"File size: 3", L"Before collecting results for all tasks",
                  L"getResultsForAllTasks<HandlerReturnType>", L"getResultsForAllTasks<HandlerReturnType> finished",
                  L"getResultsForAllTasks<HandlerReturnType>", L"getResultsForAllTasks<HandlerReturnType> finished",
                  L"getResultsForAllTasks<HandlerReturnType>", L"getResultsForAllTasks<HandlerReturnType> finished"}));
}

TEST_F(WorkerPoolTest, VoidAndPairInstances)
{
    int calls = 0;
    nvs::MultiThreadedObjectsHandler<void> voidPool(1, {});
    voidPool.PerformObjects(
        allFiles(), [&](const CompletionHandlerArguments&) { ++calls; }, false, false, false);
    // For void the collection returns nothing but still waits for every task.
    voidPool.getResultsForAllTasks();
    EXPECT_EQ(calls, 3);

    typedef std::pair<std::wstring, std::wstring> Names;
    nvs::MultiThreadedObjectsHandler<Names> pairPool(1, {});
    pairPool.PerformObjects(
        allFiles(),
        [](const CompletionHandlerArguments& arguments)
        { return Names(arguments.fileInfo.getFileName(false), arguments.destinationPath); },
        false, false, false);
    const auto results = pairPool.getResultsForAllTasks();
    ASSERT_EQ(results.size(), 3u);
    // With no output directory the destination equals the source path.
    EXPECT_EQ(results[1], Names(L"b.bin", m_dir.wide(L"b.bin")));
}

TEST_F(WorkerPoolTest, DirectoryModeMeasuresTrees)
{
    files_test::writeFile(m_dir.path() / "tree" / "x" / "1.bin", std::string(4, 'x'));
    files_test::writeFile(m_dir.path() / "tree" / "y.bin", std::string(5, 'y'));
    std::vector<uint64_t> sizes;
    InspectablePool<int> pool(1, {});
    // The middle flag switches to directory mode, where tre? matches the directory tree.
    const nvs::FilesMetric metric = pool.PerformObjects(
        nvs::ObjectsToPerform(m_dir.wide(L"tre?")),
        [&](const CompletionHandlerArguments& arguments)
        {
            sizes.push_back(arguments.fileSize);
            return 0;
        },
        false, true, false);
    // One call for the tree, whose size is the 4+5 bytes of the files under it.
    EXPECT_EQ(sizes, std::vector<uint64_t>{9});
    EXPECT_EQ(metric.totalSize, 9u);
}
}  // namespace
