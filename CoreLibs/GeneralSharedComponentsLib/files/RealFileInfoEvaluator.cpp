/*
 * Turns a selection's inputs, plain paths and wildcard masks, into a list of (full path, FileInfo)
 * pairs. getFiles builds the list once and caches it, and takeFiles hands it away. Plain paths are
 * type-checked by checkType and added directly. Masks are grouped by their parent directory, whose
 * entries walk lists; isCandidate, shouldExcludeFile and pathMatchMask then filter them. The
 * sorted mode keeps input order and drops repeats through a set of listed paths, while the
 * unsorted mode gathers matches into a FilesMap keyed by full path and then drains it. Both stop
 * once maxFiles is reached.
 */
#include "RealFileInfoEvaluator.h"

#include <algorithm>

#include <boost/system/error_code.hpp>

#include "Exceptions.h"
#include "PathMasks.h"

namespace fs = boost::filesystem;

namespace nvs
{
namespace
{
// One entry of the selection's inputs, made absolute (without normalising
// "." or ".."). A mask's directory is taken literally, wildcards included.
struct Input
{
    explicit Input(const std::wstring& text)
        : path(fs::absolute(fs::path(text))), fullPath(path.wstring()), fileName(path.filename().wstring()),
          isMask(pathContainsMask(text))
    {
    }

    fs::path path;
    std::wstring fullPath;
    std::wstring fileName;
    bool isMask;
};
}  // namespace

RealFileInfoEvaluator::RealFileInfoEvaluator(const ObjectsToPerform& objectsToPerform, bool processDirectories,
                                             const logger::IFlexibleLoggerPtr& logger)
    : m_objectsToPerform(objectsToPerform), m_processDirectories(processDirectories), m_evaluated(false),
      m_logger(logger)
{
    // Relative exclude paths are made absolute against the current directory so that they compare
    // equal to the absolute ancestors tested in shouldExcludeFile.
    for (std::wstring& excluded : m_objectsToPerform.excludePaths)
    {
        const fs::path path(excluded);
        if (path.is_relative())
        {
            excluded = fs::absolute(path).wstring();
        }
    }
}

RealFileInfoEvaluator::FilesSeq RealFileInfoEvaluator::evaluate()
{
    // Returns a copy of the cached list; getFiles avoids that copy.
    return getFiles();
}

const RealFileInfoEvaluator::FilesSeq& RealFileInfoEvaluator::getFiles()
{
    // m_evaluated is set only after the evaluation returns, so a call that threw is retried in
    // full next time.
    if (!m_evaluated)
    {
        // A failed evaluation leaves nothing behind for a later call.
        m_files.clear();
        if (m_objectsToPerform.sorted)
        {
            evaluateSorted();
        }
        else
        {
            evaluateUnsorted();
        }
        m_evaluated = true;
    }
    return m_files;
}

RealFileInfoEvaluator::FilesSeq RealFileInfoEvaluator::takeFiles()
{
    getFiles();
    FilesSeq files;
    files.swap(m_files);
    // Resetting the flag makes a later getFiles evaluate again instead of returning the emptied
    // list.
    m_evaluated = false;
    return files;
}

void RealFileInfoEvaluator::evaluateSorted()
{
    DirectoryMasks pending;
    std::set<std::wstring> listed;
    for (const std::wstring& text : m_objectsToPerform.objects)
    {
        const Input input(text);
        if (!input.isMask)
        {
            checkType(input.path);
            // Pending masks are listed before the plain path is added, so the output follows the
            // input order.
            if (!pending.path.empty() && !evaluateDirectory(pending, listed))
            {
                return;
            }
            // A false return from appendFile means the limit was reached, and nothing more is
            // evaluated.
            if (!shouldExcludeFile(input.path) &&
                !appendFile(FileInfo(input.fullPath, input.fullPath.size() - input.fileName.size()), &listed))
            {
                return;
            }
            continue;
        }

        const fs::path directory = input.path.parent_path();
        if (!pending.path.empty() && pending.path != directory)
        {
            if (!evaluateDirectory(pending, listed))
            {
                return;
            }
        }
        // evaluateDirectory leaves pending empty, so after a flush the new directory starts a
        // fresh group.
        if (pending.path.empty())
        {
            pending.path = directory;
        }
        pending.masks.push_back(input.fileName);
    }
    if (!pending.path.empty())
    {
        evaluateDirectory(pending, listed);
    }
}

void RealFileInfoEvaluator::evaluateUnsorted()
{
    FilesMap files;
    // Keyed by directory, so all masks for one directory share a single walk whatever their order
    // in the input.
    std::map<fs::path, DirectoryMasks> directories;
    for (const std::wstring& text : m_objectsToPerform.objects)
    {
        const Input input(text);
        if (!input.isMask)
        {
            checkType(input.path);
            if (!shouldExcludeFile(input.path))
            {
                appendFileToMap(files, FileInfo(input.fullPath, input.fullPath.size() - input.fileName.size() - 1));
            }
            continue;
        }
        const fs::path directory = input.path.parent_path();
        DirectoryMasks& record = directories[directory];
        if (record.path.empty())
        {
            record.path = directory;
        }
        record.masks.push_back(input.fileName);
    }

    for (const auto& directory : directories)
    {
        const size_t directoryLength = directory.first.wstring().size();
        for (const fs::directory_entry& entry : walk(directory.first))
        {
            directoryEntryHandlerUnsorted(entry, directoryLength, directory.second.masks, files);
        }
    }

    // Each record leaves the map as it enters the list, so that a large
    // selection is not held twice.
    m_files.reserve(std::min<size_t>(files.size(), m_objectsToPerform.maxFiles));
    while (!files.empty())
    {
        // No listed set is passed, so appendFile does no duplicate check here.
        const bool more = appendFile(files.begin()->second, nullptr);
        files.erase(files.begin());
        if (!more)
        {
            break;
        }
    }
}

bool RealFileInfoEvaluator::evaluateDirectory(DirectoryMasks& directory, std::set<std::wstring>& listed)
{
    // The directory is walked once and its entries are reused for every mask. The masks are copied
    // and the group reset first, so pending is empty for the caller even after an early return.
    const std::vector<fs::directory_entry> entries = walk(directory.path);
    const size_t directoryLength = directory.path.wstring().size();
    const std::vector<std::wstring> masks = directory.masks;
    directory = DirectoryMasks();

    for (const std::wstring& mask : masks)
    {
        // Each mask gets its own map, so the list holds all matches of the first mask, then those
        // of the next. A file matching both masks is kept once through listed.
        FilesMap files;
        for (const fs::directory_entry& entry : entries)
        {
            directoryEntryHandler(entry, directoryLength, mask, files);
        }
        for (const auto& file : files)
        {
            if (!appendFile(file.second, &listed))
            {
                return false;
            }
        }
    }
    return true;
}

std::vector<fs::directory_entry> RealFileInfoEvaluator::walk(const fs::path& directory) const
{
    std::vector<fs::directory_entry> entries;
    if (m_objectsToPerform.recursive)
    {
        // Default options: links to directories are listed, not entered.
        for (fs::recursive_directory_iterator it(directory), end; it != end; ++it)
        {
            entries.push_back(*it);
        }
    }
    else
    {
        for (fs::directory_iterator it(directory), end; it != end; ++it)
        {
            entries.push_back(*it);
        }
    }
    return entries;
}

bool RealFileInfoEvaluator::isCandidate(const fs::directory_entry& entry) const
{
    // Links are followed; an entry whose status cannot be taken (a dangling
    // link, a link loop) is passed over.
    boost::system::error_code error;
    // status follows links, so a link is judged by its target.
    const fs::file_status status = fs::status(entry.path(), error);
    if (error)
    {
        return false;
    }
    return isFile(status) || (m_processDirectories && fs::is_directory(status));
}

void RealFileInfoEvaluator::directoryEntryHandler(const fs::directory_entry& entry, size_t directoryLength,
                                                  const std::wstring& mask, FilesMap& files)
{
    if (!isCandidate(entry) || shouldExcludeFile(entry.path()))
    {
        return;
    }
    // The mask is tested against the entry's file name only, so in a recursive walk "*.txt"
    // matches at any depth.
    if (pathMatchMask(entry.path().filename().wstring(), mask))
    {
        appendFileToMap(files, FileInfo(entry.path().wstring(), directoryLength));
    }
}

void RealFileInfoEvaluator::directoryEntryHandlerUnsorted(const fs::directory_entry& entry, size_t directoryLength,
                                                          const std::vector<std::wstring>& masks, FilesMap& files)
{
    if (!isCandidate(entry) || shouldExcludeFile(entry.path()))
    {
        return;
    }
    const std::wstring name = entry.path().filename().wstring();
    for (const std::wstring& mask : masks)
    {
        if (pathMatchMask(name, mask))
        {
            appendFileToMap(files, FileInfo(entry.path().wstring(), directoryLength));
        }
    }
}

bool RealFileInfoEvaluator::appendFile(const FileInfo& file, std::set<std::wstring>* listed)
{
    if (listed != nullptr && listed->count(file.m_fullFilePath) != 0)
    {
        // A repeat is skipped without counting toward the limit and without stopping the
        // evaluation.
        return true;
    }
    m_files.emplace_back(file.m_fullFilePath, file);
    if (listed != nullptr)
    {
        listed->insert(file.m_fullFilePath);
    }
    // The file is in before the limit is tested: a limit of 0 still keeps one.
    return m_files.size() < m_objectsToPerform.maxFiles;
}

void RealFileInfoEvaluator::appendFileToMap(FilesMap& files, const FileInfo& file)
{
    files.emplace(file.m_fullFilePath, file);
}

bool RealFileInfoEvaluator::shouldExcludeFile(const fs::path& path)
{
    // Exclude masks, like include masks, see only the file name.
    const std::wstring name = path.filename().wstring();
    for (const std::wstring& mask : m_objectsToPerform.excludeMasks)
    {
        try
        {
            if (pathMatchMask(name, mask))
            {
                return true;
            }
        }
        catch (...)
        {
            if (m_logger)
            {
                m_logger->write(logger::error, logger::general)
                    << L"Checking exclude mask " << mask << L" failed: " << getExceptionTextW();
            }
            throw;
        }
    }

    for (const std::wstring& excluded : m_objectsToPerform.excludePaths)
    {
        const fs::path excludedPath(excluded);
        // A plain exclude path removes everything below it. Each ancestor is compared, so "/a/b"
        // excludes "/a/b/c/d.txt" but neither "/a/b" itself nor "/a/bc/x".
        if (!pathContainsMask(excluded))
        {
            for (fs::path ancestor = path.parent_path(); !ancestor.empty(); ancestor = ancestor.parent_path())
            {
                if (ancestor == excludedPath)
                {
                    return true;
                }
            }
        }
        else if (path.parent_path() == excludedPath.parent_path() &&
                 pathMatchMask(name, excludedPath.filename().wstring()))
        {
            // A masked exclude path applies only to entries directly inside its own directory.
            return true;
        }
    }

    if (m_objectsToPerform.skipSymlinks)
    {
        boost::system::error_code error;
        // symlink_status does not follow the link, so the link itself is detected. When the status
        // cannot be read, the entry does not count as a link.
        if (fs::is_symlink(fs::symlink_status(path, error)))
        {
            if (m_logger)
            {
                m_logger->write(logger::info, logger::general)
                    << path.wstring() << L" skipped, because it is symlink (to " << fs::read_symlink(path, error)
                    << L")";
            }
            return true;
        }
    }
    return false;
}

void RealFileInfoEvaluator::checkType(const fs::path& path)
{
    // A missing path yields file_not_found rather than an exception, and it gets its own
    // NotFoundException.
    fs::file_status status = fs::symlink_status(path);
    if (status.type() == fs::file_not_found)
    {
        throw NotFoundException(path.string() + ": file or directory not exists");
    }
    if (fs::is_symlink(status))
    {
        // A link is checked by what it resolves to; canonical throws when it cannot resolve.
        status = fs::status(fs::canonical(path));
    }
    if (isFile(status) == m_processDirectories)
    {
        if (m_processDirectories)
        {
            throw InputFilesException(path.string() + " is a file, not a directory");
        }
        throw InputFilesException(path.string() + " is a directory, not a file. Use mask i.e. " +
                                  (path / "*").string());
    }
}
}  // namespace nvs
