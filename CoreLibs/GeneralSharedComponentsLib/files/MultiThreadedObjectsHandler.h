#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "Exceptions.h"
#include "FileInfo.h"
#include "FileOperations.h"
#include "Logger"
#include "ObjectsToPerform.h"
#include "RealFileInfoEvaluator.h"

namespace detail_mt
{
// The results a pool keeps: one per task index, none for void tasks.
template <typename T> struct ResultsStore
{
    typedef std::vector<T> Seq;
    Seq values;
};

template <> struct ResultsStore<void>
{
    typedef void Seq;
};
}  // namespace detail_mt

// A bounded set of tasks whose results are kept by task index. With one slot
// every task runs on the calling thread inside queueTask; with more, each task
// runs on a thread of its own, at most that many at a time. The pool's members
// are touched only by the thread that queues and collects, so it takes no
// lock; tasks never write results themselves.
template <typename T> class MultiThreadedWithReturns
{
public:
    typedef std::function<T()> Task;
    typedef typename detail_mt::ResultsStore<T>::Seq ResultsSeq;

    struct QueueItem
    {
        QueueItem(size_t taskIndex, std::future<T>&& taskFuture) : index(taskIndex), future(std::move(taskFuture)) {}
        QueueItem(QueueItem&&) = default;
        QueueItem& operator=(QueueItem&&) = default;

        size_t index;
        std::future<T> future;
    };

    // A slot count of 0 is taken as 1: a pool without slots could never run
    // a task.
    MultiThreadedWithReturns(size_t maxParallel, const nvs::logger::IFlexibleLoggerPtr& logger)
        : m_maxParallel(maxParallel == 0 ? 1 : maxParallel), m_taskIndex(0), m_logger(logger)
    {
    }

    MultiThreadedWithReturns(const MultiThreadedWithReturns&) = delete;
    MultiThreadedWithReturns& operator=(const MultiThreadedWithReturns&) = delete;

    // Waits for the tasks still running; their results and failures are dropped.
    ~MultiThreadedWithReturns() { waitForAllTasks(); }

    // Inline: runs the task now; its failure leaves here and the task index
    // stays. Otherwise: when every slot is busy, first collects the oldest
    // finished task (whose failure leaves here), then starts this one.
    virtual void queueTask(const Task& task)
    {
        if (m_maxParallel == 1)
        {
            runHandlerAndStoreResult(m_taskIndex, task);
        }
        else
        {
            if (m_queue.size() >= m_maxParallel)
            {
                waitForFirstTask();
            }
            m_queue.emplace_back(m_taskIndex, std::async(std::launch::async, task));
        }
        ++m_taskIndex;
    }

    // Collects the oldest finished task, polling every 10 ms; returns at once
    // when nothing is queued.
    void waitForFirstTask()
    {
        while (!m_queue.empty())
        {
            for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
            {
                if (it->future.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                {
                    QueueItem item(std::move(*it));
                    m_queue.erase(it);
                    getAndStoreResultFromFuture(item);
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void runHandlerAndStoreResult(size_t index, const Task& task)
    {
        if constexpr (std::is_void_v<T>)
        {
            (void)index;
            task();
        }
        else
        {
            reserveResult(index);
            m_results.values.at(index) = task();
        }
    }

    // Rethrows the task's failure, leaving a default result at its index.
    void getAndStoreResultFromFuture(QueueItem& item)
    {
        if constexpr (std::is_void_v<T>)
        {
            item.future.get();
        }
        else
        {
            reserveResult(item.index);
            m_results.values.at(item.index) = item.future.get();
        }
    }

    // Collects every queued task in queue order. Without `errors` the first
    // failure is thrown on and the tasks behind it stay queued; with it every
    // failure is appended and the collection goes on. Returns every result
    // so far by task index (results stay in the pool).
    template <typename ResultsContainer = ResultsSeq>
    ResultsContainer getResultsForAllTasks(std::vector<std::exception_ptr>* errors = nullptr)
    {
        if (m_logger)
        {
            m_logger->write(nvs::logger::trace, nvs::logger::general) << "getResultsForAllTasks<HandlerReturnType>";
        }
        while (!m_queue.empty())
        {
            QueueItem item(std::move(m_queue.front()));
            m_queue.pop_front();
            try
            {
                getAndStoreResultFromFuture(item);
            }
            catch (...)
            {
                if (errors == nullptr)
                {
                    throw;
                }
                errors->push_back(std::current_exception());
            }
        }
        m_queue.clear();
        if (m_logger)
        {
            m_logger->write(nvs::logger::trace, nvs::logger::general)
                << "getResultsForAllTasks<HandlerReturnType> finished";
        }
        if constexpr (!std::is_void_v<ResultsContainer>)
        {
            return ResultsContainer(m_results.values.begin(), m_results.values.end());
        }
    }

    // Room for the results of |count| tasks, made once: a pool that knows
    // how many tasks come never moves its results while they arrive.
    void reserveResults(size_t count)
    {
        if constexpr (!std::is_void_v<T>)
        {
            m_results.values.reserve(count);
        }
    }

    // Hands the results over (by task index) and leaves the pool without
    // any; a caller that is done with the pool takes them without a copy.
    ResultsSeq takeResults()
    {
        ResultsSeq results;
        results.swap(m_results.values);
        return results;
    }

    // Waits for every queued task, ignoring failures; collects nothing.
    void waitForAllTasks()
    {
        for (QueueItem& item : m_queue)
        {
            try
            {
                if (item.future.valid())
                {
                    item.future.wait();
                }
            }
            catch (...)
            {
            }
        }
    }

protected:
    std::deque<QueueItem> m_queue;
    size_t m_maxParallel;
    size_t m_taskIndex;
    nvs::logger::IFlexibleLoggerPtr m_logger;
    detail_mt::ResultsStore<T> m_results;

private:
    void reserveResult(size_t index)
    {
        if (index >= m_results.values.size())
        {
            m_results.values.resize(index + 1);
        }
    }
};

namespace nvs
{
namespace MTObjectsHandler
{
// What the per-file handler receives; each task gets its own copy.
struct CompletionHandlerArguments
{
    FileInfo fileInfo;
    uint64_t fileSize = 0;
    std::wstring destinationPath;
    bool handlerFlag1 = false;
    bool handlerFlag2 = false;
};
}  // namespace MTObjectsHandler

// Runs one handler call per file of an input selection on the pool, with
// results in file order.
template <typename T> class MultiThreadedObjectsHandler : public MultiThreadedWithReturns<T>
{
public:
    typedef std::function<T(const MTObjectsHandler::CompletionHandlerArguments&)> Handler;

    MultiThreadedObjectsHandler(size_t maxParallel, const logger::IFlexibleLoggerPtr& logger)
        : MultiThreadedWithReturns<T>(maxParallel, logger)
    {
    }

    virtual ~MultiThreadedObjectsHandler() = default;

    // Expands the selection with RealFileInfoEvaluator, then as below. The
    // first flag has no effect.
    FilesMetric PerformObjects(const ObjectsToPerform& objectsToPerform, const Handler& handler, bool unused,
                               bool processDirectories, bool destinationIsDirectory)
    {
        RealFileInfoEvaluator evaluator(objectsToPerform, processDirectories, this->m_logger);
        return PerformObjects(objectsToPerform, handler, evaluator.evaluate(), unused, processDirectories,
                              destinationIsDirectory);
    }

    // Measures every file and queues one handler call per file, then waits
    // for all of them (the first failure is thrown on). An empty list, or a
    // file of size 0, throws nvs::InputFilesException. The handler is held by
    // reference until the last task has finished.
    FilesMetric PerformObjects(const ObjectsToPerform& objectsToPerform, const Handler& handler,
                               const RealFileInfoEvaluator::FilesSeq& files, bool, bool processDirectories,
                               bool destinationIsDirectory)
    {
        return performFiles(objectsToPerform, handler, files, processDirectories, destinationIsDirectory);
    }

    // The same over a list the pool may use up: each entry is let go (left
    // empty) as soon as its file's task is made, so that the list is not
    // held whole beside the results. The list's own storage stays the
    // caller's.
    FilesMetric PerformObjects(const ObjectsToPerform& objectsToPerform, const Handler& handler,
                               RealFileInfoEvaluator::FilesSeq&& files, bool, bool processDirectories,
                               bool destinationIsDirectory)
    {
        return performFiles(objectsToPerform, handler, files, processDirectories, destinationIsDirectory);
    }

private:
    // PerformObjects over a list of type Files: a const one is only read.
    template <typename Files>
    FilesMetric performFiles(const ObjectsToPerform& objectsToPerform, const Handler& handler, Files& files,
                             bool processDirectories, bool destinationIsDirectory)
    {
        boost::filesystem::path outputRoot;
        if (!objectsToPerform.outputDirectory.empty())
        {
            outputRoot = stripTrailingSeparators(objectsToPerform.outputDirectory);
            boost::filesystem::create_directories(outputRoot);
        }

        if (files.empty())
        {
            throw InputFilesException("No files to process found");
        }

        this->reserveResults(files.size());
        FilesMetric metric;
        metric.filesCount = files.size();
        metric.totalSize = 0;
        for (auto& file : files)
        {
            const FileInfo& info = file.second;
            const std::wstring& fullPath = info.m_fullFilePath;

            boost::filesystem::path destination;
            if (outputRoot.empty())
            {
                destination = processDirectories ? stripTrailingSeparators(fullPath) : fullPath;
            }
            else
            {
                destination = outputRoot;
                destination /= fullPath.substr(info.m_relativeFilePathOffset);
                boost::filesystem::create_directories(destinationIsDirectory ? destination : destination.parent_path());
            }

            const uint64_t size = calculateFileOrDirectorySize(boost::filesystem::path(fullPath), this->m_logger);
            metric.totalSize += size;
            if (this->m_logger)
            {
                this->m_logger->write(logger::trace, logger::general) << L"File size: " << size;
            }
            if (size == 0)
            {
                std::string utf8Path;
                convert(fullPath, utf8Path);
                throw InputFilesException("File " + utf8Path + " has zero size");
            }

            MTObjectsHandler::CompletionHandlerArguments arguments;
            arguments.fileInfo = info;
            arguments.fileSize = size;
            arguments.destinationPath = destination.wstring();
            arguments.handlerFlag1 = objectsToPerform.handlerFlag1;
            arguments.handlerFlag2 = objectsToPerform.handlerFlag2;
            if constexpr (!std::is_const_v<Files>)
            {
                // Swapped with empty strings, not assigned: an assignment
                // would keep the paths' memory.
                std::wstring().swap(file.first);
                std::wstring().swap(file.second.m_fullFilePath);
            }
            this->queueTask([&handler, arguments]() { return handler(arguments); });
        }

        if (this->m_logger)
        {
            this->m_logger->write(logger::trace, logger::general) << L"Before collecting results for all tasks";
        }
        // The results stay in the pool for the caller: none is copied here.
        this->template getResultsForAllTasks<void>();
        return metric;
    }

    static std::wstring stripTrailingSeparators(std::wstring text)
    {
        while (!text.empty() && (text.back() == L'/' || text.back() == L'\\'))
        {
            text.pop_back();
        }
        return text;
    }
};
}  // namespace nvs
