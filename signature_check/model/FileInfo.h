#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ParametersMapType.h"

namespace nvs
{
extern const std::wstring s_fullFilePathParameterName;    // "sourceName"
extern const std::wstring s_relativeOffsetParameterName;  // "relativePathOffset"

// One file found by the enumeration: its full path and the index in that
// path at which the part relative to the input starts (SIZE_MAX: none).
class FileInfo
{
public:
    static constexpr std::size_t noOffset = SIZE_MAX;

    FileInfo();
    FileInfo(const std::wstring& fullFilePath, std::size_t relativeFilePathOffset);
    // Keys are formatParameterName(constant, prefix, index). "sourceName" is
    // required (nvs::NotFoundException); the offset defaults to SIZE_MAX.
    FileInfo(const ParametersMap& parameters, const std::wstring& prefix, std::size_t index);
    FileInfo(const FileInfo& other);
    FileInfo& operator=(const FileInfo& other);
    virtual ~FileInfo();

    void initializeFromParametersMap(const ParametersMap& parameters, const std::wstring& prefix, std::size_t index);
    // The offset key is written only when there is an offset.
    ParametersMap getAsParametersMap(const ParametersMap& base, const std::wstring& prefix, std::size_t index) const;
    operator ParametersMap() const;

    std::wstring getFullFilePath() const;
    void setFullFilePath(const std::wstring& path);
    void setFullFilePath(const std::string& utf8Path);
    std::size_t getRelativeFilePathOffset() const;
    void setRelativeFilePathOffset(std::size_t offset);

    // The path from the offset on, with every "/" removed from both ends;
    // the whole path when there is no offset. An offset past the end of the
    // path throws std::out_of_range.
    std::wstring getRelativeFilePath() const;
    std::string getRelativeFilePathA() const;
    // The first `offset` characters (the whole path when there is none).
    std::wstring getRootFilePath() const;
    // The last component; with `backslashToSlash` a backslash separates too.
    std::wstring getFileName(bool backslashToSlash) const;
    std::string getFileNameA(bool backslashToSlash) const;
    // The extension without dots ("gz" for a/b.tar.gz, empty for a/b.).
    std::wstring getFileExt() const;
    // "File: <relative path>. ", or empty when the relative path is empty.
    std::wstring getUserFriendlyDescription() const;

    std::wstring m_fullFilePath;
    std::size_t m_relativeFilePathOffset;
};
}  // namespace nvs
