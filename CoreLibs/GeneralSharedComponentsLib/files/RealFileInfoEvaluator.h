#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "FileInfo.h"
#include "Logger"
#include "ObjectsToPerform.h"

namespace nvs
{
// Expands an input selection (paths and wildcard masks with exclusions) into
// the ordered list of files to process. Each listed file carries the offset at
// which its part relative to the input begins:
//   named directly, sorted order     the index of the file name
//   named directly, unsorted order   the index of the separator before it
//   found in a directory             the length of that directory's path text
// Unsorted order lists the whole selection in full-path order; sorted order
// keeps the input order, each mask's matches in full-path order.
class RealFileInfoEvaluator
{
public:
    typedef std::vector<std::pair<std::wstring, FileInfo>> FilesSeq;

    // One directory and the masks to apply in it (an empty path: none pending).
    struct DirectoryMasks
    {
        boost::filesystem::path path;
        std::vector<std::wstring> masks;
    };

    // Relative exclude paths are made absolute here, against the current
    // directory of this moment.
    RealFileInfoEvaluator(const ObjectsToPerform& objectsToPerform, bool processDirectories,
                          const logger::IFlexibleLoggerPtr& logger);

    // Builds the list on the first call; every call returns a copy of it.
    // Inputs named directly that do not exist: nvs::NotFoundException; of the
    // wrong kind: nvs::InputFilesException; walk failures: Boost's error; a
    // mask that is not a valid pattern: std::regex_error.
    FilesSeq evaluate();
    // The same list without a copy: built on the first call (of either),
    // valid as long as the evaluator.
    const FilesSeq& getFiles();
    // Hands the list over (built first, as getFiles builds it), for the
    // list's last user, which can let its entries go one by one; a reference
    // from getFiles dangles then, and the next getFiles or evaluate builds
    // the list again.
    FilesSeq takeFiles();
    // The selection as the evaluator holds it (exclude paths made absolute).
    const ObjectsToPerform& getObjectsToPerform() const { return m_objectsToPerform; }

private:
    typedef std::map<std::wstring, FileInfo> FilesMap;

    void evaluateSorted();
    void evaluateUnsorted();
    bool evaluateDirectory(DirectoryMasks& directory, std::set<std::wstring>& listed);
    void directoryEntryHandler(const boost::filesystem::directory_entry& entry, size_t directoryLength,
                               const std::wstring& mask, FilesMap& files);
    void directoryEntryHandlerUnsorted(const boost::filesystem::directory_entry& entry, size_t directoryLength,
                                       const std::vector<std::wstring>& masks, FilesMap& files);
    bool appendFile(const FileInfo& file, std::set<std::wstring>* listed);
    static void appendFileToMap(FilesMap& files, const FileInfo& file);
    bool shouldExcludeFile(const boost::filesystem::path& path);
    void checkType(const boost::filesystem::path& path);

    bool isCandidate(const boost::filesystem::directory_entry& entry) const;
    std::vector<boost::filesystem::directory_entry> walk(const boost::filesystem::path& directory) const;

    ObjectsToPerform m_objectsToPerform;
    bool m_processDirectories;
    bool m_evaluated;
    FilesSeq m_files;
    logger::IFlexibleLoggerPtr m_logger;
};
}  // namespace nvs
