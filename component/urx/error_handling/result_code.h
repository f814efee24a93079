// Framework result codes: a signed 32-bit value, negative exactly on
// failure. Bit 31 is the severity, bits 16 to 30 the facility, bits 0 to 15
// the code within the facility. Named codes of facilities 0 and 1 have
// English messages; every other code is "Unknown result code".
#pragma once

#include <cstdint>

#include "basic_string_view.h"
#include "urx_interfaces.h"

// Shifts out the 16 code bits and masks 15 bits, which drops severity bit 31: 0x80010102 gives
// 0x8001 & 0x7FFF = 1. The double cast lets the macro take enum constants as well as result_t. The
// result is an int, which result_code_message casts back to compare with the unsigned facility
// constants.
#define URX_GET_RESULT_FACILITY(code)                                                                                  \
    (static_cast<int>((static_cast<uint32_t>(static_cast<int>(code)) >> 16) & 0x7FFFu))

namespace urx
{

namespace result_severity
{
// Severity as a one-bit field. Every e-code below has bit 31 set, which is why those codes are
// negative and the success codes are not.
enum : uint32_t
{
    sevSuccess = 0,
    sevError = 1,
    sevMask = 1
};
}  // namespace result_severity

namespace result_facility
{
// Values of bits 16 to 30. facMask equals the mask in URX_GET_RESULT_FACILITY, so every facility
// value has to fit in 15 bits.
enum : uint32_t
{
    // Codes of facRtl get their messages from rtl_message and facSystem codes from system_message;
    // no other facility has a table.
    facRtl = 0,
    facSystem = 1,
    facNetwork = 2,
    facCrypto = 4,
    facReserved1 = 5,
    // The facility of the codes 0x80060000 | errno that posix::ResultCodeFromSystemError builds
    // for errno values it does not name.
    facPosixSystem = 6,
    facWindowsSystem = 7,
    facCustom = 0x2000,
    facMask = 0x7FFF
};
}  // namespace result_facility

namespace result_code
{
namespace detail
{
// Reinterprets an unsigned bit pattern as int32_t so that the enumerators can be written in hex.
// Any value with bit 31 set becomes negative; for example, 0x80000041 becomes -2147483583. Because
// it is constexpr, it can initialize the enumerators below.
constexpr int32_t error_code(uint32_t bits) noexcept
{
    return static_cast<int32_t>(bits);
}
}  // namespace detail

// Success codes of facility 0. Both are non-negative, and both have messages ("No error" and
// "False").
enum RtlSuccessCode : int32_t
{
    sOk = 0,
    sFalse = 1,
};

// Facility-0 errors, with 0x8000 in the top half. A new code gets a message only when a matching
// case is added to rtl_message in result_code.cpp.
enum RtlErrorCode : int32_t
{
    eNoInterface = detail::error_code(0x80000001u),
    eUnexpected = detail::error_code(0x80000040u),
    eOutOfMemory = detail::error_code(0x80000041u),
    eNotSupported = detail::error_code(0x80000042u),
    eNotImplemented = detail::error_code(0x80000043u),
    eBufferTooSmall = detail::error_code(0x80000044u),
    eAccessDenied = detail::error_code(0x80000045u),
    eInvalidArgument = detail::error_code(0x80000046u),
    eBadCast = detail::error_code(0x80000047u),
    eNotMatched = detail::error_code(0x8000004Au),
    eFail = detail::error_code(0x8000004Bu),
    eNotFound = detail::error_code(0x8000004Cu),
    eFound = detail::error_code(0x8000004Du),
    eLocked = detail::error_code(0x8000004Fu),
    eNotLocked = detail::error_code(0x80000050u),
    eOperationCanceled = detail::error_code(0x80000051u),
    // Alias of eOperationCanceled. A switch cannot list both names as cases, because duplicate
    // case values do not compile.
    eCancelled = detail::error_code(0x80000051u),
    eMethodNotFound = detail::error_code(0x80000057u),
    eStackEmpty = detail::error_code(0x80000058u),
    eMediaError = detail::error_code(0x80000059u),
    eInvalidSignature = detail::error_code(0x8000005Au),
    eInvalidVersion = detail::error_code(0x8000005Bu),
    // The errno map sends ENAMETOOLONG here.
    eInvalidSize = detail::error_code(0x8000005Cu),
    eInvalidType = detail::error_code(0x8000005Du),
    eOutOfRange = detail::error_code(0x8000005Eu),
    // Same value as eOutOfRange, so the two names cannot be told apart.
    eInvalidIndex = detail::error_code(0x8000005Eu),
    eOutOfSpace = detail::error_code(0x80000062u),
    eNotReady = detail::error_code(0x80000063u),
    eLessThan = detail::error_code(0x80000064u),
    eMoreThan = detail::error_code(0x80000065u),
    eProhibited = detail::error_code(0x80000066u),
    eAlreadyDone = detail::error_code(0x80000067u),
    eNeedReboot = detail::error_code(0x80000068u),
    eBasesCorrupted = detail::error_code(0x80000069u),
    // The errno map sends ELOOP here.
    eInvalidState = detail::error_code(0x8000006Au),
    eNotInitialized = detail::error_code(0x8000006Bu),
    eInsufficientResources = detail::error_code(0x8000006Cu),
    eReparsePointsProhibited = detail::error_code(0x8000006Eu),
    eInvalidResult = detail::error_code(0x80000071u),
    eUnknownException = detail::error_code(0x80000072u),
    eContractRequireViolation = detail::error_code(0x80000073u),
    eContractInvariantViolation = detail::error_code(0x80000074u),
    eContractEnsureViolation = detail::error_code(0x80000075u),
    eMetaInfoNotFound = detail::error_code(0x80000076u),
    eOverflow = detail::error_code(0x80000077u),
    eFileTooBig = detail::error_code(0x80000078u),
    eTraceLevelOk = detail::error_code(0x80000079u),
    eTraceLevelProhibited = detail::error_code(0x8000007Au),
    eClassNotFound = detail::error_code(0x80000100u),
    eSettingsRequired = detail::error_code(0x80000101u),
    eSettingsUnexpected = detail::error_code(0x80000102u),
    eWrongSettingsType = detail::error_code(0x80000103u),
    eWrongSettingsRevision = detail::error_code(0x80000104u),
    eSettingsNotFound = detail::error_code(0x80000105u),
    eUntrusted = detail::error_code(0x80000106u),
    eNoCurrentException = detail::error_code(0x80000150u),
    eExceptionHasNoResultCode = detail::error_code(0x80000151u),
    eExceptionWithSuccessfulResultCode = detail::error_code(0x80000152u),
    ePropertyNotFound = detail::error_code(0x80000180u),
    eTimeout = detail::error_code(0x80000221u),
    eInvalidSymbol = detail::error_code(0x80000300u),
    eNonDecSymbol = detail::error_code(0x80000301u),
    eNonHexSymbol = detail::error_code(0x80000302u),
    eNonBase64Symbol = detail::error_code(0x80000303u),
    eBadSyntax = detail::error_code(0x80000310u),
    eBadGuidSyntax = detail::error_code(0x80000311u),
    eBadOidSyntax = detail::error_code(0x80000312u),
    eBadDateTimeSyntax = detail::error_code(0x80000313u),
};

// Facility-1 errors, with 0x8001 in the top half. The posix errno map targets several of them,
// such as ENOENT to eFileNotFound and EEXIST to eAlreadyExists, and falls back to
// eUnknownPlatformError.
enum SystemErrorCode : int32_t
{
    // Also the result of any native value that is 0x10000 or more when read as unsigned, such as
    // module_load_error's -2.
    eUnknownPlatformError = detail::error_code(0x80010100u),
    eInvalidHandle = detail::error_code(0x80010101u),
    eFileNotFound = detail::error_code(0x80010102u),
    ePathNotFound = detail::error_code(0x80010103u),
    eSharingViolation = detail::error_code(0x80010104u),
    eAlreadyExists = detail::error_code(0x80010105u),
    eWaitAbandoned = detail::error_code(0x80010106u),
    // Reached from a loader text starting with "undefined symbol:" by way of ENOSYM.
    eSymbolNotFound = detail::error_code(0x80010107u),
    eSxsIncorrect = detail::error_code(0x80010108u),
    eInvalidPathName = detail::error_code(0x80010109u),
    eCanNotOpenAnonymous = detail::error_code(0x80010110u),
    ePasswordInvalid = detail::error_code(0x80010111u),
    eModuleNotFound = detail::error_code(0x80010112u),
    eSystemImageBadSignature = detail::error_code(0x80010113u),
    eCloudFileRequestAborted = detail::error_code(0x80010114u),
    eMemoryMappingFailed = detail::error_code(0x80010115u),
    eNetworkError = detail::error_code(0x80010116u),
    eImageBadFormat = detail::error_code(0x80010117u),
    eShutdownInProgress = detail::error_code(0x80010118u),
};

}  // namespace result_code

// A function from a code to its message; never throws.
using result_code_message_ptr = string8_view (*)(result_t) noexcept;

// rtl_result_code_message: the message of a facility-0 code; a code of
// another facility is an assertion and then looked up all the same. The
// views point to static storage.
string8_view rtl_result_code_message(result_t code) noexcept;

// system_result_code_message: the same for facility 1.
string8_view system_result_code_message(result_t code) noexcept;

// result_code_message: by facility; any facility but 0 and 1, or a code
// without a message, gives "Unknown result code".
string8_view result_code_message(result_t code) noexcept;

}  // namespace urx
