#include "CalculateHashesForAllFiles.h"

#include <utility>

#include "MultiThreadedObjectsHandler.h"

namespace nvs
{
FileNameWithHashSeq calculateHashesForAllFiles(const ObjectsToPerform& objectsToPerform,
                                               const CalculateHashForFileFuncMap::value_type& function,
                                               size_t maxParallel, bool unused, bool quiet,
                                               const logger::IFlexibleLoggerPtr& logger)
{
    FilesMetric metric;
    return calculateHashesForAllFiles(objectsToPerform, function, maxParallel, unused, quiet, logger, metric);
}

namespace
{
// The batch of calculateHashesForAllFiles over an expanded selection (one
// it may use up when |taken| is set), or over the selection itself when
// both are null.
FileNameWithHashSeq hashFiles(const ObjectsToPerform& objectsToPerform, const RealFileInfoEvaluator::FilesSeq* files,
                              RealFileInfoEvaluator::FilesSeq* taken,
                              const CalculateHashForFileFuncMap::value_type& function, size_t maxParallel, bool unused,
                              bool quiet, const logger::IFlexibleLoggerPtr& logger, FilesMetric& metric,
                              const char* signature)
{
    if (!quiet && logger)
    {
        logger->write(logger::trace, logger::general) << signature << ": "
                                                      << "started.";
    }

    const DigestAlgorithm digest = function.first;
    const CalculateHashForFileFunc& hashFunction = function.second;
    const MultiThreadedObjectsHandler<FileNameWithHash>::Handler handler =
        [&digest, &hashFunction, quiet, &logger](const MTObjectsHandler::CompletionHandlerArguments& arguments)
    {
        const std::wstring fullPath = arguments.fileInfo.getFullFilePath();
        const std::vector<unsigned char> hash =
            hashFunction(fullPath, static_cast<size_t>(arguments.fileSize), quiet, logger);
        return FileNameWithHash(fullPath, std::make_pair(digest, hash), arguments.fileInfo.getRelativeFilePathOffset());
    };

    FileNameWithHashSeq results;
    {
        MultiThreadedObjectsHandler<FileNameWithHash> pool(maxParallel, logger);
        if (taken)
            metric = pool.PerformObjects(objectsToPerform, handler, std::move(*taken), unused, false, false);
        else if (files)
            metric = pool.PerformObjects(objectsToPerform, handler, *files, unused, false, false);
        else
            metric = pool.PerformObjects(objectsToPerform, handler, unused, false, false);
        pool.template getResultsForAllTasks<void>();
        results = pool.takeResults();
    }

    if (!quiet && logger)
    {
        logger->write(logger::trace, logger::general)
            << signature << ": Calculation of hashes finished, size of result: <" << results.size() << ">";
    }
    return results;
}
}  // namespace

FileNameWithHashSeq calculateHashesForAllFiles(const ObjectsToPerform& objectsToPerform,
                                               const CalculateHashForFileFuncMap::value_type& function,
                                               size_t maxParallel, bool unused, bool quiet,
                                               const logger::IFlexibleLoggerPtr& logger, FilesMetric& metric)
{
    return hashFiles(objectsToPerform, nullptr, nullptr, function, maxParallel, unused, quiet, logger, metric,
                     __PRETTY_FUNCTION__);
}

FileNameWithHashSeq calculateHashesForAllFiles(const ObjectsToPerform& objectsToPerform,
                                               const RealFileInfoEvaluator::FilesSeq& files,
                                               const CalculateHashForFileFuncMap::value_type& function,
                                               size_t maxParallel, bool unused, bool quiet,
                                               const logger::IFlexibleLoggerPtr& logger, FilesMetric& metric)
{
    return hashFiles(objectsToPerform, &files, nullptr, function, maxParallel, unused, quiet, logger, metric,
                     __PRETTY_FUNCTION__);
}

FileNameWithHashSeq calculateHashesForAllFiles(const ObjectsToPerform& objectsToPerform,
                                               RealFileInfoEvaluator::FilesSeq&& files,
                                               const CalculateHashForFileFuncMap::value_type& function,
                                               size_t maxParallel, bool unused, bool quiet,
                                               const logger::IFlexibleLoggerPtr& logger, FilesMetric& metric)
{
    // Held here, so that the list's own storage goes when the batch ends.
    RealFileInfoEvaluator::FilesSeq taken(std::move(files));
    return hashFiles(objectsToPerform, nullptr, &taken, function, maxParallel, unused, quiet, logger, metric,
                     __PRETTY_FUNCTION__);
}

FileNameWithHashSeq calculateHashesForAllFilesEx(const ObjectsToPerform& objectsToPerform,
                                                 const CalculateHashForFileFuncMap& functions, size_t maxParallel,
                                                 bool unused, bool quiet, const logger::IFlexibleLoggerPtr& logger)
{
    if (!quiet && logger)
    {
        logger->write(logger::trace, logger::general) << __PRETTY_FUNCTION__ << ": "
                                                      << "started.";
    }

    const MultiThreadedObjectsHandler<FileNameWithHash>::Handler handler =
        [&functions, quiet, &logger](const MTObjectsHandler::CompletionHandlerArguments& arguments)
    {
        FileNameWithHash record(arguments.fileInfo);
        const std::wstring fullPath = arguments.fileInfo.getFullFilePath();
        for (const auto& function : functions)
        {
            record.setHash(function.first,
                           function.second(fullPath, static_cast<size_t>(arguments.fileSize), quiet, logger));
        }
        return record;
    };

    FileNameWithHashSeq results;
    {
        MultiThreadedObjectsHandler<FileNameWithHash> pool(maxParallel, logger);
        pool.PerformObjects(objectsToPerform, handler, unused, false, false);
        results = pool.getResultsForAllTasks();
    }

    if (!quiet && logger)
    {
        logger->write(logger::trace, logger::general)
            << __PRETTY_FUNCTION__ << ": Calculation of hashes finished, size of result: <" << results.size() << ">";
    }
    return results;
}
}  // namespace nvs
