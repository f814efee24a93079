/*
 * Turns errno values and dynamic-loader error texts into framework result codes. Every path ends
 * in ResultCodeFromSystemError: GetLastResultCode feeds it errno, system_result_t::result feeds it
 * its stored native value, and module_result_t first reduces its text to such a value.
 */
#include "posix_result.h"

#include <cerrno>

namespace urx
{
namespace posix
{

result_t ResultCodeFromSystemError(unsigned value) noexcept
{
    using namespace result_code;
    switch (value)
    {
    case 0:
        return sOk;
    case EPERM:
    case EACCES:
        return eAccessDenied;
    case ENOENT:
        return eFileNotFound;
    case EIO:
        return eMediaError;
    case ENOEXEC:
        return eImageBadFormat;
    case EBADF:
        return eInvalidHandle;
    case ENOMEM:
        return eOutOfMemory;
    case EBUSY:
    case ETXTBSY:
        return eLocked;
    case EEXIST:
        return eAlreadyExists;
    case ENOTDIR:
        return ePathNotFound;
    case EINVAL:
        return eInvalidArgument;
    case EFBIG:
        return eFileTooBig;
    case ENOSPC:
        return eOutOfSpace;
    case ENAMETOOLONG:
        return eInvalidSize;
    case ELOOP:
        return eInvalidState;
    case EOVERFLOW:
        return eBufferTooSmall;
    case ENOSYM:
        return eSymbolNotFound;
    default:
        break;
    }
    // Unlisted values below 0x10000 keep their number in the low 16 bits under facility 6
    // (facPosixSystem), so 0x20 becomes 0x80060020, whose message is "Unknown result code". Larger
    // values give eUnknownPlatformError, and so does module_load_error's -2, which arrives as
    // 0xFFFFFFFE.
    if (value < LastErrnoValue)
        return static_cast<result_t>(0x80060000u | value);
    return eUnknownPlatformError;
}

result_t GetLastResultCode() noexcept
{
    // Read errno straight after the failing call, because a later library call may overwrite it.
    return ResultCodeFromSystemError(static_cast<unsigned>(errno));
}

system_result_t from_underlying_type(disambiguation_tag<system_result_t>, unsigned value) noexcept
{
    return system_result_t(static_cast<native_result_t>(value));
}

system_result_t module_result_t::system_result() const noexcept
{
    if (is_succeeded())
        return system_result_t(0);
    // Runs only for a non-empty text; a match yields ENOSYM, which the switch maps to
    // eSymbolNotFound.
    if (m_error.starts_with(string8_view(dlerror_literals::UNDEFINED_SYMBOL)))
        return system_result_t(static_cast<native_result_t>(ENOSYM));
    return module_load_error();
}

module_result_t from_underlying_type(disambiguation_tag<module_result_t>, const types::string8_t& text) noexcept
{
    module_result_t result;
    result.m_error.append_nofail_maybe_truncate(text.c_str(), text.size());
    return result;
}

}  // namespace posix
}  // namespace urx
