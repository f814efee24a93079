#pragma once

// File-name masks and path texts.
//
// A mask is a file-name pattern in which "*" stands for any run of characters
// (also none) and "?" for exactly one. It is matched as an ECMAScript regular
// expression made by three replacements, in this order: "." becomes "\.", "?"
// becomes "." and "*" becomes ".*"; every other character keeps its regular-
// expression meaning ("file[1-3].log" matches "file2.log"). The match is case-
// sensitive and covers the whole name; "*" and "?" match no line terminator.

#include <string>
#include <vector>

#include <boost/filesystem/file_status.hpp>
#include <boost/filesystem/path.hpp>

namespace nvs
{

// pathContainsMask returns true when |text| contains "?" or "*".
bool pathContainsMask(const std::wstring& text);

// pathMatchMask returns true when the whole |name| matches |mask|. A mask that
// does not form a valid expression throws std::regex_error.
bool pathMatchMask(const std::wstring& name, const std::wstring& mask);

// pathMatchMasks returns true when |name| is not empty and matches one of
// |masks|, tried in order; throws like pathMatchMask.
bool pathMatchMasks(const std::wstring& name, const std::vector<std::wstring>& masks);

// pathAddBackslashLong returns |text| with one backslash appended unless it
// already ends with one.
std::wstring pathAddBackslashLong(const std::wstring& text);

// isFile returns true for a regular file or a reparse file.
bool isFile(const boost::filesystem::file_status& status);

// makePrefered returns |text| with every backslash made a slash (|toSlash|
// true) or every slash made a backslash (|toSlash| false).
std::wstring makePrefered(const std::wstring& text, bool toSlash);
std::wstring makePrefered(const std::wstring& text);
boost::filesystem::path makePrefered(const boost::filesystem::path& path);

}  // namespace nvs
