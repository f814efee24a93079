#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "Exceptions.h"
#include "Logger"

namespace nvs
{
// Whole-file and directory operations over FileReader, FileWriter and
// Boost.Filesystem.

// Creates the file, or truncates it when it exists, and writes the bytes.
void saveByteSeqToFile(const std::string& path, const std::vector<unsigned char>& bytes);
void saveByteSeqToFile(const std::wstring& path, const std::vector<unsigned char>& bytes);
void saveByteSeqToFile(const boost::filesystem::path& path, const std::vector<unsigned char>& bytes);
// Writes the bytes at `offset` of an existing file without truncating it.
void overwriteByteSeqToFile(const std::wstring& path, const std::vector<unsigned char>& bytes, size_t offset);
// Appends the bytes to an existing file.
void appendByteSeqToFile(const std::string& path, const std::vector<unsigned char>& bytes);
void saveStringToFile(const std::string& path, const std::string& text);

// Reads up to `size` bytes from the start of the file (SIZE_MAX: the whole
// file) in chunks of at most maxBufferSize. Reader errors carry `title` as
// their context. With `strict`, fewer bytes than wanted throw
// std::runtime_error "<title>: Cannot read the entire file <path>: ...".
std::vector<unsigned char> loadFileToByteSeq(const std::wstring& path, const std::wstring& title, size_t size,
                                             bool strict);
// Path and title are UTF-8.
std::vector<unsigned char> loadFileToByteSeq(const std::string& path, const std::string& title, size_t size,
                                             bool strict);
std::string loadFileToString(const std::wstring& path, const std::wstring& title, size_t size, bool strict);
std::string loadFileToString(const std::string& path, const std::string& title, size_t size, bool strict);
// The whole file, strictly, decoded from UTF-8.
std::wstring loadFileToWString(const std::wstring& path, const std::wstring& title);
std::wstring loadFileToWString(const std::string& path, const std::string& title);
// The non-empty lines of a UTF-8 text file, trimmed of white space and of
// quotes, angle brackets and spaces at both ends.
std::vector<std::wstring> loadFileToWStringSeq(const std::string& path);

// Size of a file, or the sum over a directory tree. Symbolic links are
// followed; a directory reached a second time (same device and inode) counts
// once, so links that lead back into the tree cannot make it loop. Missing
// path: nvs::NotFoundException; a device, pipe or socket: std::runtime_error.
uint64_t calculateFileOrDirectorySize(const boost::filesystem::path& path, const logger::IFlexibleLoggerPtr& logger);
uint64_t calculateFileOrDirectorySize(const std::string& path);
uint64_t calculateFileOrDirectorySize(const std::wstring& path);
uint64_t calculateFileOrDirectorySize(const boost::filesystem::path& path);

// create_directories, except that a path ending in ".." creates nothing and
// one ending in "." creates its parent. Returns whether a directory was made.
bool createDirectories(const boost::filesystem::path& path);

// Copies the regular files below `source` to the same relative places below
// `destination`, creating directories where a copied file lives. A failure
// stops the copy with nvs::ProcessingFilesException (carrying the metric so
// far) unless `continueOnError`, which logs it as a warning and goes on.
FilesMetric copyDirectoryFiles(
    const boost::filesystem::path& source, const boost::filesystem::path& destination, bool overwrite,
    const std::function<bool(const boost::filesystem::path&, const boost::filesystem::path&)>& filter,
    const std::function<void(const boost::filesystem::path&, const boost::filesystem::path&)>& afterCopy,
    bool continueOnError);

// Renames; a move between file systems becomes a copy over the destination,
// which is backed up to <name>.bak meanwhile and restored if the copy fails.
// The source then stays in place. An empty logger writes no records.
void renameFixed(const boost::filesystem::path& source, const boost::filesystem::path& destination,
                 const logger::IFlexibleLoggerPtr& logger);
}  // namespace nvs
