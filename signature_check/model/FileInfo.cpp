/*
 * Holds a file's full path together with the character index at which its part relative to the
 * input root starts, and derives the root, the relative path, the file name and the extension from
 * those two values. The record round-trips through a parameter map under keys built by
 * formatParameterName from a base name, a prefix and an index, so several records can share one
 * map. noOffset marks a missing offset and is never written to the map.
 */
#include "FileInfo.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/path.hpp>

#include "Conversion.h"
#include "ParametersMap.h"
#include "PathMasks.h"

namespace nvs
{
const std::wstring s_fullFilePathParameterName = L"sourceName";
const std::wstring s_relativeOffsetParameterName = L"relativePathOffset";

namespace
{
// The path components are taken from the UTF-8 form: on this platform a
// path holds narrow text, and going through our own codec keeps the result
// independent of whichever locale the path class was imbued with.
boost::filesystem::path toPath(const std::wstring& text)
{
    return boost::filesystem::path(nvs::convert(text, 0));
}

std::wstring trimmed(std::wstring text, wchar_t character)
{
    // Strips any run of that one character from both ends; occurrences inside the text stay.
    boost::algorithm::trim_if(text, [character](wchar_t c) { return c == character; });
    return text;
}
}  // namespace

FileInfo::FileInfo() : m_relativeFilePathOffset(noOffset)
{
}

FileInfo::FileInfo(const std::wstring& fullFilePath, std::size_t relativeFilePathOffset)
    : m_fullFilePath(fullFilePath), m_relativeFilePathOffset(relativeFilePathOffset)
{
}

FileInfo::FileInfo(const ParametersMap& parameters, const std::wstring& prefix, std::size_t index)
    : m_relativeFilePathOffset(noOffset)
{
    initializeFromParametersMap(parameters, prefix, index);
}

FileInfo::FileInfo(const FileInfo& other) = default;
FileInfo& FileInfo::operator=(const FileInfo& other) = default;
FileInfo::~FileInfo() = default;

void FileInfo::initializeFromParametersMap(const ParametersMap& parameters, const std::wstring& prefix,
                                           std::size_t index)
{
    m_fullFilePath =
        nvs::extractParameter(parameters, nvs::formatParameterName(s_fullFilePathParameterName, prefix, index));
    // Read as unsigned long and stored as size_t; when the key is missing the offset falls back to
    // noOffset.
    m_relativeFilePathOffset = nvs::extractParameter<unsigned long>(
        parameters, nvs::formatParameterName(s_relativeOffsetParameterName, prefix, index), noOffset);
}

ParametersMap FileInfo::getAsParametersMap(const ParametersMap& base, const std::wstring& prefix,
                                           std::size_t index) const
{
    ParametersMap result(base);
    result[nvs::formatParameterName(s_fullFilePathParameterName, prefix, index)] = m_fullFilePath;
    // Leaving out noOffset keeps SIZE_MAX out of the map, and reading the map back without the key
    // restores noOffset, so the round trip holds.
    if (m_relativeFilePathOffset != noOffset)
        result[nvs::formatParameterName(s_relativeOffsetParameterName, prefix, index)] =
            std::to_wstring(m_relativeFilePathOffset);
    return result;
}

FileInfo::operator ParametersMap() const
{
    // Uses an empty prefix and noOffset as the index, the same pair FileNameWithHash passes, so
    // both classes write the same key names.
    return getAsParametersMap(ParametersMap(), std::wstring(), noOffset);
}

std::wstring FileInfo::getFullFilePath() const
{
    return m_fullFilePath;
}

void FileInfo::setFullFilePath(const std::wstring& path)
{
    m_fullFilePath = path;
}

void FileInfo::setFullFilePath(const std::string& utf8Path)
{
    m_fullFilePath = nvs::convert(utf8Path, 0);
}

std::size_t FileInfo::getRelativeFilePathOffset() const
{
    return m_relativeFilePathOffset;
}

void FileInfo::setRelativeFilePathOffset(std::size_t offset)
{
    m_relativeFilePathOffset = offset;
}

std::wstring FileInfo::getRelativeFilePath() const
{
    if (m_relativeFilePathOffset == noOffset)
        return m_fullFilePath;
    // E.g. "/data/in/sub/a.txt" with offset 8: substr gives "/sub/a.txt", and trimming gives
    // "sub/a.txt".
    return trimmed(m_fullFilePath.substr(m_relativeFilePathOffset), L'/');
}

std::string FileInfo::getRelativeFilePathA() const
{
    return nvs::convert(getRelativeFilePath(), 0);
}

std::wstring FileInfo::getRootFilePath() const
{
    if (m_relativeFilePathOffset == noOffset)
        return m_fullFilePath;
    // With the same example this gives "/data/in", the first 8 characters, without trimming.
    return m_fullFilePath.substr(0, m_relativeFilePathOffset);
}

std::wstring FileInfo::getFileName(bool backslashToSlash) const
{
    return nvs::convert(getFileNameA(backslashToSlash), 0);
}

std::string FileInfo::getFileNameA(bool backslashToSlash) const
{
    // With the flag set, the text first goes through nvs::makePrefered, so a backslash-separated
    // path still yields its last component.
    const std::wstring text = backslashToSlash ? nvs::makePrefered(m_fullFilePath) : m_fullFilePath;
    return toPath(text).filename().string();
}

std::wstring FileInfo::getFileExt() const
{
    // extension() keeps the leading dot, e.g. ".gz"; trimming removes it to give "gz".
    return trimmed(nvs::convert(toPath(m_fullFilePath).extension().string(), 0), L'.');
}

std::wstring FileInfo::getUserFriendlyDescription() const
{
    const std::wstring relative = getRelativeFilePath();
    if (relative.empty())
        return std::wstring();
    return L"File: " + relative + L". ";
}
}  // namespace nvs
