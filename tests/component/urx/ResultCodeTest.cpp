/*
 * Pins the numeric values and message texts of the named result codes, how the facility field is
 * taken out of a code, and how POSIX errno values and dynamic-loader error texts become result
 * codes. messageOf turns the message view into a std::string for comparison; unlisted, reserved
 * and custom codes all read the fallback message. The errno map sends the listed values to named
 * codes and other values up to 0xFFFE into the POSIX facility, with the errno in the low 16 bits.
 * It sends 0xFFFF to symbol-not-found and anything wider to the unspecified platform error.
 * module_result_t classifies a loader text by a case-sensitive prefix and keeps at most 255
 * characters of it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "TrapCounter.h"
#include "posix_result.h"
#include "result_code.h"

namespace
{

// Copies the bytes by the view's explicit length instead of depending on a terminating null.
std::string messageOf(uint32_t code)
{
    // The unsigned code is reinterpreted as result_t, so codes with the top bit set arrive as
    // negative values.
    const urx::string8_view m = urx::result_code_message(static_cast<urx::result_t>(code));
    return std::string(m.data(), m.size());
}

// Every named code with its value and message; named codes without a
// message read "Unknown result code".
TEST(UrxResultCode, EveryNamedCodeAndMessage)
{
    // Each row pairs a named constant with the literal value it must keep and its expected
    // message. Two pairs of names share a value (eOperationCanceled with eCancelled, eOutOfRange
    // with eInvalidIndex), so both names of a pair read the same message. The named value is
    // int32_t so that its sign can be compared with the top bit.
    struct
    {
        int32_t named;
        uint32_t code;
        const char* message;
    } const kCases[] = {
        {urx::result_code::sOk, 0x00000000u, "No error"},
        {urx::result_code::sFalse, 0x00000001u, "False"},
        {urx::result_code::eNoInterface, 0x80000001u, "Interface not supported"},
        {urx::result_code::eUnexpected, 0x80000040u, "Unexpected"},
        {urx::result_code::eOutOfMemory, 0x80000041u, "Out of memory"},
        {urx::result_code::eNotSupported, 0x80000042u, "Not supported"},
        {urx::result_code::eNotImplemented, 0x80000043u, "Not implemented"},
        {urx::result_code::eBufferTooSmall, 0x80000044u, "Buffer too small"},
        {urx::result_code::eAccessDenied, 0x80000045u, "Access denied"},
        {urx::result_code::eInvalidArgument, 0x80000046u, "Invalid argument"},
        {urx::result_code::eBadCast, 0x80000047u, "Bad cast"},
        {urx::result_code::eNotMatched, 0x8000004Au, "Not matched"},
        {urx::result_code::eFail, 0x8000004Bu, "Unspecified error"},
        {urx::result_code::eNotFound, 0x8000004Cu, "Not found"},
        {urx::result_code::eFound, 0x8000004Du, "Found"},
        {urx::result_code::eLocked, 0x8000004Fu, "Locked"},
        {urx::result_code::eNotLocked, 0x80000050u, "Not locked"},
        {urx::result_code::eOperationCanceled, 0x80000051u, "Operation cancelled"},
        {urx::result_code::eCancelled, 0x80000051u, "Operation cancelled"},
        {urx::result_code::eMethodNotFound, 0x80000057u, "Method not found"},
        {urx::result_code::eStackEmpty, 0x80000058u, "Stack is empty"},
        {urx::result_code::eMediaError, 0x80000059u, "Media error"},
        {urx::result_code::eInvalidSignature, 0x8000005Au, "Invalid signature"},
        {urx::result_code::eInvalidVersion, 0x8000005Bu, "Invalid version"},
        {urx::result_code::eInvalidSize, 0x8000005Cu, "Invalid size"},
        {urx::result_code::eInvalidType, 0x8000005Du, "Invalid type"},
        {urx::result_code::eOutOfRange, 0x8000005Eu, "Out of range"},
        {urx::result_code::eInvalidIndex, 0x8000005Eu, "Out of range"},
        {urx::result_code::eOutOfSpace, 0x80000062u, "Out of space"},
        {urx::result_code::eNotReady, 0x80000063u, "Not ready"},
        {urx::result_code::eLessThan, 0x80000064u, "Less than"},
        {urx::result_code::eMoreThan, 0x80000065u, "More than"},
        {urx::result_code::eProhibited, 0x80000066u, "Prohibited"},
        {urx::result_code::eAlreadyDone, 0x80000067u, "Already done"},
        {urx::result_code::eNeedReboot, 0x80000068u, "Need reboot"},
        {urx::result_code::eBasesCorrupted, 0x80000069u, "Bases corrupted"},
        {urx::result_code::eInvalidState, 0x8000006Au, "Invalid state"},
        {urx::result_code::eNotInitialized, 0x8000006Bu, "Not initialized"},
        {urx::result_code::eInsufficientResources, 0x8000006Cu, "Insufficient resources"},
        {urx::result_code::eReparsePointsProhibited, 0x8000006Eu, "Reparse Points Prohibited"},
        {urx::result_code::eInvalidResult, 0x80000071u, "Invalid result"},
        {urx::result_code::eUnknownException, 0x80000072u, "Unknown exception"},
        {urx::result_code::eContractRequireViolation, 0x80000073u, "Unknown result code"},
        {urx::result_code::eContractInvariantViolation, 0x80000074u, "Unknown result code"},
        {urx::result_code::eContractEnsureViolation, 0x80000075u, "Unknown result code"},
        {urx::result_code::eMetaInfoNotFound, 0x80000076u, "Meta information not found"},
        {urx::result_code::eOverflow, 0x80000077u, "Numerical type overflow"},
        {urx::result_code::eFileTooBig, 0x80000078u, "File is too big"},
        {urx::result_code::eTraceLevelOk, 0x80000079u, "Trace level ok"},
        {urx::result_code::eTraceLevelProhibited, 0x8000007Au, "Trace level prohibited"},
        {urx::result_code::eClassNotFound, 0x80000100u, "Class not found"},
        {urx::result_code::eSettingsRequired, 0x80000101u, "Settings are required"},
        {urx::result_code::eSettingsUnexpected, 0x80000102u, "Unexpected settings"},
        {urx::result_code::eWrongSettingsType, 0x80000103u, "Wrong settings type"},
        {urx::result_code::eWrongSettingsRevision, 0x80000104u, "Wrong settings revision"},
        {urx::result_code::eSettingsNotFound, 0x80000105u, "Settings not found"},
        {urx::result_code::eUntrusted, 0x80000106u, "Object is untrusted"},
        {urx::result_code::eNoCurrentException, 0x80000150u, "No current exception"},
        {urx::result_code::eExceptionHasNoResultCode, 0x80000151u, "Exception has no result code"},
        {urx::result_code::eExceptionWithSuccessfulResultCode, 0x80000152u, "Exception with successful result code"},
        {urx::result_code::ePropertyNotFound, 0x80000180u, "Property not found"},
        {urx::result_code::eTimeout, 0x80000221u, "Operation timeout"},
        {urx::result_code::eInvalidSymbol, 0x80000300u, "Invalid symbol"},
        {urx::result_code::eNonDecSymbol, 0x80000301u, "Non dec symbol"},
        {urx::result_code::eNonHexSymbol, 0x80000302u, "Non hex symbol"},
        {urx::result_code::eNonBase64Symbol, 0x80000303u, "Non base64 symbol"},
        {urx::result_code::eBadSyntax, 0x80000310u, "Syntax error"},
        {urx::result_code::eBadGuidSyntax, 0x80000311u, "GUID syntax error"},
        {urx::result_code::eBadOidSyntax, 0x80000312u, "OID syntax error"},
        {urx::result_code::eBadDateTimeSyntax, 0x80000313u, "DateTime syntax error"},
        {urx::result_code::eUnknownPlatformError, 0x80010100u, "Unspecified platform error"},
        {urx::result_code::eInvalidHandle, 0x80010101u, "Invalid handle"},
        {urx::result_code::eFileNotFound, 0x80010102u, "File not found"},
        {urx::result_code::ePathNotFound, 0x80010103u, "Path not found"},
        {urx::result_code::eSharingViolation, 0x80010104u, "Sharing violation"},
        {urx::result_code::eAlreadyExists, 0x80010105u, "Already exists"},
        {urx::result_code::eWaitAbandoned, 0x80010106u, "Wait abandoned"},
        {urx::result_code::eSymbolNotFound, 0x80010107u, "Symbol not found"},
        {urx::result_code::eSxsIncorrect, 0x80010108u, "Sxs is incorrect"},
        {urx::result_code::eInvalidPathName, 0x80010109u, "Invalid path name"},
        {urx::result_code::eCanNotOpenAnonymous, 0x80010110u, "Cannot open an anonymous level security token"},
        {urx::result_code::ePasswordInvalid, 0x80010111u, "Password is invalid"},
        {urx::result_code::eModuleNotFound, 0x80010112u, "Module not found"},
        {urx::result_code::eSystemImageBadSignature, 0x80010113u, "System image bad signature"},
        {urx::result_code::eCloudFileRequestAborted, 0x80010114u, "Cloud file request aborted"},
        {urx::result_code::eMemoryMappingFailed, 0x80010115u, "Memory mapping failed"},
        {urx::result_code::eNetworkError, 0x80010116u, "Network error"},
        {urx::result_code::eImageBadFormat, 0x80010117u, "System image bad format"},
        {urx::result_code::eShutdownInProgress, 0x80010118u, "System shutdown in progress"},
    };
    // Traps are counted over the whole loop; a lookup that reported an assertion would show in the
    // count at the end.
    urx_test::TrapScope traps;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // The named constant, reinterpreted as unsigned, must equal the literal.
        EXPECT_EQ(static_cast<uint32_t>(c.named), c.code);
        EXPECT_EQ(messageOf(c.code), c.message);
        // Error codes are exactly those with the top bit set, that is, the negative named values.
        EXPECT_EQ(c.code >= 0x80000000u, c.named < 0);
    }
    EXPECT_EQ(traps.count(), 0u) << "each code went to the message table of its own facility";
}

TEST(UrxResultCode, CodesWithoutMessage)
{
    // Codes without a table entry, spread over several facilities, all read the same fallback
    // text.
    const uint32_t kCodes[] = {
        2,           // facility 0, not listed
        0x80000002,  // facility 0, not listed
        0x80000048,  // between listed codes
        0x80060004,  // facility 6: POSIX errno
        0x00010100,  // facility 1, positive
        0x80020001,  // reserved facility
        0xA0000001,  // custom facility
        0xFFFFFFFF,
    };
    for (const uint32_t code : kCodes)
    {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        EXPECT_EQ(messageOf(code), "Unknown result code");
    }
    // The fallback "Unknown result code" has 19 characters, and the view's size counts no
    // terminating null.
    EXPECT_EQ(urx::result_code_message(2).size(), 19u);
}

TEST(UrxResultCode, FacilityField)
{
    // URX_GET_RESULT_FACILITY takes the 15 bits above the low 16 and leaves out the sign bit:
    // 0xA0000001 gives 0xA000 & 0x7FFF = 0x2000, and 0xFFFFFFFF gives 0x7FFF.
    struct
    {
        uint32_t code;
        int facility;
    } const kCases[] = {
        {0x80010102, 1}, {0x80060002, 6}, {0xA0000001, 0x2000}, {0x00000001, 0}, {0xFFFFFFFF, 0x7FFF}, {0x80000041, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // The code goes in as int, so the codes with the top bit set are negative here and still
        // yield the facility values listed.
        EXPECT_EQ(URX_GET_RESULT_FACILITY(static_cast<int>(c.code)), c.facility);
    }
    // The POSIX and custom facility constants equal the facility values computed for 0x80060002
    // and 0xA0000001 above.
    EXPECT_EQ(urx::result_facility::facPosixSystem, 6u);
    EXPECT_EQ(urx::result_facility::facCustom, 0x2000u);
    EXPECT_EQ(urx::result_severity::sevError, 1u);
}

TEST(UrxPosixResult, ErrnoMap)
{
    // value is unsigned so that values beyond any errno, such as 0x10000 and 0xFFFFFFFF, can be
    // fed in.
    struct
    {
        unsigned value;
        uint32_t code;
    } const kCases[] = {
        {0, 0x00000000},
        {EPERM, 0x80000045},
        {EACCES, 0x80000045},
        {ENOENT, 0x80010102},
        {EIO, 0x80000059},
        {ENOEXEC, 0x80010117},
        {EBADF, 0x80010101},
        {ENOMEM, 0x80000041},
        {EBUSY, 0x8000004F},
        {ETXTBSY, 0x8000004F},
        {EEXIST, 0x80010105},
        {ENOTDIR, 0x80010103},
        {EINVAL, 0x80000046},
        {EFBIG, 0x80000078},
        {ENOSPC, 0x80000062},
        {ENAMETOOLONG, 0x8000005C},
        {ELOOP, 0x8000006A},
        {EOVERFLOW, 0x80000044},
        {0xFFFF, 0x80010107},  // ENOSYM
        // No named equivalent: the POSIX facility.
        {EINTR, 0x80060004},
        {EAGAIN, 0x8006000B},
        {0xFFFE, 0x8006FFFE},
        // No longer an errno value.
        {0x10000, 0x80010100},
        {0xFFFFFFFF, 0x80010100},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.value);
        // EINTR (4) has no named code and becomes 0x80060004, the POSIX facility 6 with the errno
        // in the low 16 bits; 0xFFFE still fits and becomes 0x8006FFFE.
        EXPECT_EQ(static_cast<uint32_t>(urx::posix::ResultCodeFromSystemError(c.value)), c.code);
        // system_result_t built from the same value must give the same code as the plain function.
        EXPECT_EQ(static_cast<uint32_t>(urx::posix::system_result_t(static_cast<int32_t>(c.value)).result()), c.code);
    }
    // The Linux values the map is keyed on.
    EXPECT_EQ(EPERM, 1);
    EXPECT_EQ(ETXTBSY, 26);
    EXPECT_EQ(ENAMETOOLONG, 36);
    EXPECT_EQ(ELOOP, 40);
    EXPECT_EQ(EOVERFLOW, 75);

    // GetLastResultCode reads errno, so setting ENOENT yields the file-not-found code 0x80010102.
    errno = ENOENT;
    EXPECT_EQ(static_cast<uint32_t>(urx::posix::GetLastResultCode()), 0x80010102u);
    // A default-constructed system_result_t holds success.
    EXPECT_EQ(urx::posix::system_result_t().result(), 0);
    // Rebuilding from the stored unsigned 0xFFFFFFFE gives the signed code -2, the value that
    // module_load_error carries below.
    EXPECT_EQ(urx::posix::from_underlying_type(urx::disambiguation_tag<urx::posix::system_result_t>(), 0xFFFFFFFEu)
                  .m_resultCode,
              -2);
}

TEST(UrxPosixResult, ModuleResults)
{
    // Each row gives a loader text, whether it counts as success, the system code it becomes and
    // the final result code.
    struct
    {
        const char* text;
        bool succeeded;
        int32_t system;
        uint32_t code;
    } const kCases[] = {
        {"", true, 0, 0},
        {"undefined symbol: Jvt_Init", false, 0xFFFF, 0x80010107},
        {"undefined symbol:", false, 0xFFFF, 0x80010107},
        {"Undefined symbol: x", false, -2, 0x80010100},          // case-sensitive
        {"lib.so: undefined symbol: x", false, -2, 0x80010100},  // only at the start
        {"libmissing.so: cannot open shared object file", false, -2, 0x80010100},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        // Built straight from the text. An empty text is success with code 0, and only text that
        // begins with exactly "undefined symbol:" leads to 0xFFFF.
        const urx::posix::module_result_t result(c.text);
        EXPECT_EQ(result.is_succeeded(), c.succeeded);
        // Other failures keep -2, which maps to the unspecified platform error 0x80010100, as
        // values past 0xFFFF do in the errno map.
        EXPECT_EQ(result.system_result().m_resultCode, c.system);
        EXPECT_EQ(static_cast<uint32_t>(result.result()), c.code);
    }
    // module_load_error carries the -2 code, read here in its unsigned form 0xFFFFFFFE.
    EXPECT_EQ(urx::posix::module_result_t::module_load_error().underlying_value(), 0xFFFFFFFEu);
    EXPECT_STREQ(urx::posix::dlerror_literals::UNDEFINED_SYMBOL, "undefined symbol:");

    // An 18-character prefix plus 282 characters makes a 300-character text, which is cut to its
    // first 255 characters.
    const std::string longText = "undefined symbol: " + std::string(282, 's');
    const urx::posix::module_result_t cut(longText.c_str());
    EXPECT_EQ(std::string(cut.error().data(), cut.error().size()), longText.substr(0, 255));
    // The cut text keeps the prefix, so the classification does not change.
    EXPECT_EQ(static_cast<uint32_t>(cut.result()), 0x80010107u);

    // A module result can be rebuilt from its stored text alone, and the classification runs again
    // on that text.
    const urx::types::string8_t stored("undefined symbol: y");
    const auto rebuilt =
        urx::posix::from_underlying_type(urx::disambiguation_tag<urx::posix::module_result_t>(), stored);
    EXPECT_EQ(static_cast<uint32_t>(rebuilt.result()), 0x80010107u);
}

}  // namespace
