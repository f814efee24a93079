// The open parameters of the framework's file layer: access mode, open
// disposition, further flags and seek origin.
#pragma once

#include <cstdint>

namespace urx
{
namespace file_flags
{

// AccessMode: bit 1 read, bit 2 write; other bits are accepted and change
// nothing on POSIX.
enum AccessMode : uint32_t
{
    Read = 1,
    Write = 2,
};

inline constexpr AccessMode operator|(AccessMode a, AccessMode b) noexcept
{
    return static_cast<AccessMode>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

enum CreateDisposition : uint32_t
{
    CreateAlways = 1,      // create, or truncate an existing file
    Create = 2,            // create; an existing file fails
    OpenAlways = 3,        // open, creating a missing file
    OpenExisting = 4,      // open; a missing file fails
    TruncateExisting = 5,  // open and truncate; a missing file fails
};

// FileFlags: ignored on POSIX; callers pass 0.
enum FileFlags : uint32_t
{
    NoFlags = 0,
};

// SeekMethod: the origins of lseek.
enum SeekMethod : uint32_t
{
    Begin = 0,
    Current = 1,
    End = 2,
};

}  // namespace file_flags

using file_flags::AccessMode;
using file_flags::CreateDisposition;
using file_flags::FileFlags;
using file_flags::SeekMethod;

}  // namespace urx
