#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nvs
{
// The input selection of a run: paths and wildcard masks with exclusions,
// flags and a file limit.
struct ObjectsToPerform
{
    // One path or mask; no exclusions, not recursive, no file limit, no
    // output directory, every flag off.
    explicit ObjectsToPerform(const std::wstring& path);

    std::vector<std::wstring> objects;       // paths or masks, in order
    std::vector<std::wstring> excludeMasks;  // file-name masks that exclude a file
    std::vector<std::wstring> excludePaths;  // excluded directories, or a directory with a file-name mask
    bool recursive;                          // walk directories recursively
    std::uint32_t maxFiles;                  // stop collecting at this many files (0xFFFFFFFF: no limit)
    std::wstring outputDirectory;            // destination root for per-file output (empty: none)
    bool handlerFlag1;                       // copied into each per-file task
    bool sorted;                             // keep the input order instead of one full-path order
    bool handlerFlag2;                       // copied into each per-file task
    bool skipSymlinks;                       // skip symbolic links, with a log line
};
}  // namespace nvs
