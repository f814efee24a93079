#pragma once

#include <cstdint>
#include <vector>

#include <boost/filesystem/path.hpp>

namespace nvs
{
// The mixed file name both signature libraries chain into a file's hash: the
// last component of |path| (Boost.Filesystem's filename(): "." for a trailing
// separator, empty for an empty path), lower-cased, as UTF-16 code units
// followed by one 0 unit. Passed to a library as those units in memory order
// (UTF-16LE), two bytes per unit, the 0 unit included.
//
// Throws boost::locale::conv::conversion_error when the name is not valid
// UTF-8. Safe to call from any thread.
std::vector<uint16_t> calculateMixedFileName(const boost::filesystem::path& path);
}  // namespace nvs
