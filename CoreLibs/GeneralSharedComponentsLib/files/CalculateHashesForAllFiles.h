#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DigestAlgorithm.h"
#include "Exceptions.h"
#include "FileNameWithHash.h"
#include "Logger"
#include "ObjectsToPerform.h"
#include "RealFileInfoEvaluator.h"

namespace nvs
{
// Hashes one file: (full path, size in bytes, quiet, logger) -> hash bytes.
typedef std::function<std::vector<unsigned char>(const std::wstring&, size_t, bool, const logger::IFlexibleLoggerPtr&)>
    CalculateHashForFileFunc;
typedef std::map<DigestAlgorithm, CalculateHashForFileFunc> CalculateHashForFileFuncMap;
typedef std::vector<FileNameWithHash> FileNameWithHashSeq;

// Hashes every file of the selection with the one function of `function`, one
// pool task per file (`maxParallel` slots; 1 runs them all on the calling
// thread, more needs a function that is safe to call concurrently). Results
// are in enumeration order. The first flag has no effect. With `quiet` false
// a logger must be given. Fails as the enumeration and the pool fail (no
// files, a file of size 0) or as the hash function fails.
FileNameWithHashSeq calculateHashesForAllFiles(const ObjectsToPerform& objectsToPerform,
                                               const CalculateHashForFileFuncMap::value_type& function,
                                               size_t maxParallel, bool unused, bool quiet,
                                               const logger::IFlexibleLoggerPtr& logger);
// The same; `metric` receives the number of files and their total size.
FileNameWithHashSeq calculateHashesForAllFiles(const ObjectsToPerform& objectsToPerform,
                                               const CalculateHashForFileFuncMap::value_type& function,
                                               size_t maxParallel, bool unused, bool quiet,
                                               const logger::IFlexibleLoggerPtr& logger, FilesMetric& metric);
// The same over a list that RealFileInfoEvaluator made from the selection
// already, so that a caller that expands the selection itself does not have
// it expanded again; the selection still gives the pool its output settings.
FileNameWithHashSeq calculateHashesForAllFiles(const ObjectsToPerform& objectsToPerform,
                                               const RealFileInfoEvaluator::FilesSeq& files,
                                               const CalculateHashForFileFuncMap::value_type& function,
                                               size_t maxParallel, bool unused, bool quiet,
                                               const logger::IFlexibleLoggerPtr& logger, FilesMetric& metric);
// The same over a list it takes over (RealFileInfoEvaluator::takeFiles):
// each entry is let go as soon as its file's task is made, so that the list
// is not held whole beside the records.
FileNameWithHashSeq calculateHashesForAllFiles(const ObjectsToPerform& objectsToPerform,
                                               RealFileInfoEvaluator::FilesSeq&& files,
                                               const CalculateHashForFileFuncMap::value_type& function,
                                               size_t maxParallel, bool unused, bool quiet,
                                               const logger::IFlexibleLoggerPtr& logger, FilesMetric& metric);
// Every file gets one hash per entry of `functions`, computed in ascending
// digest order.
FileNameWithHashSeq calculateHashesForAllFilesEx(const ObjectsToPerform& objectsToPerform,
                                                 const CalculateHashForFileFuncMap& functions, size_t maxParallel,
                                                 bool unused, bool quiet, const logger::IFlexibleLoggerPtr& logger);
}  // namespace nvs
