/*
 * Looks up the English message of a result code. result_code_message takes the facility from bits
 * 16 to 30 and dispatches to the facility-0 or the facility-1 table. Each table is a switch on the
 * whole 32-bit code, so the severity bit and the code bits must both match exactly. Every miss
 * returns the same kUnknown text, whether it happens in a table or in the dispatch.
 */
#include "result_code.h"

#include "urx_assert.h"

namespace urx
{

namespace
{

// Every miss returns this one string, so all unknown codes yield views of the same static text.
constexpr const char kUnknown[] = "Unknown result code";

// Exact lookups: only listed codes have messages; no range shares one.
const char* rtl_message(uint32_t code) noexcept
{
    // Holds the facility-0 success codes 0 and 1 as well as the errors. Aliases such as
    // eOperationCanceled and eCancelled share 0x80000051 and so share one case. A code added to
    // result_code.h gets a message only once a case is added here.
    switch (code)
    {
    case 0x00000000u:
        return "No error";
    case 0x00000001u:
        return "False";
    case 0x80000001u:
        return "Interface not supported";
    case 0x80000040u:
        return "Unexpected";
    case 0x80000041u:
        return "Out of memory";
    case 0x80000042u:
        return "Not supported";
    case 0x80000043u:
        return "Not implemented";
    case 0x80000044u:
        return "Buffer too small";
    case 0x80000045u:
        return "Access denied";
    case 0x80000046u:
        return "Invalid argument";
    case 0x80000047u:
        return "Bad cast";
    case 0x8000004Au:
        return "Not matched";
    case 0x8000004Bu:
        return "Unspecified error";
    case 0x8000004Cu:
        return "Not found";
    case 0x8000004Du:
        return "Found";
    case 0x8000004Fu:
        return "Locked";
    case 0x80000050u:
        return "Not locked";
    case 0x80000051u:
        return "Operation cancelled";
    case 0x80000057u:
        return "Method not found";
    case 0x80000058u:
        return "Stack is empty";
    case 0x80000059u:
        return "Media error";
    case 0x8000005Au:
        return "Invalid signature";
    case 0x8000005Bu:
        return "Invalid version";
    case 0x8000005Cu:
        return "Invalid size";
    case 0x8000005Du:
        return "Invalid type";
    case 0x8000005Eu:
        return "Out of range";
    case 0x80000062u:
        return "Out of space";
    case 0x80000063u:
        return "Not ready";
    case 0x80000064u:
        return "Less than";
    case 0x80000065u:
        return "More than";
    case 0x80000066u:
        return "Prohibited";
    case 0x80000067u:
        return "Already done";
    case 0x80000068u:
        return "Need reboot";
    case 0x80000069u:
        return "Bases corrupted";
    case 0x8000006Au:
        return "Invalid state";
    case 0x8000006Bu:
        return "Not initialized";
    case 0x8000006Cu:
        return "Insufficient resources";
    case 0x8000006Eu:
        return "Reparse Points Prohibited";
    case 0x80000071u:
        return "Invalid result";
    case 0x80000072u:
        return "Unknown exception";
    case 0x80000076u:
        return "Meta information not found";
    case 0x80000077u:
        return "Numerical type overflow";
    case 0x80000078u:
        return "File is too big";
    case 0x80000079u:
        return "Trace level ok";
    case 0x8000007Au:
        return "Trace level prohibited";
    case 0x80000100u:
        return "Class not found";
    case 0x80000101u:
        return "Settings are required";
    case 0x80000102u:
        return "Unexpected settings";
    case 0x80000103u:
        return "Wrong settings type";
    case 0x80000104u:
        return "Wrong settings revision";
    case 0x80000105u:
        return "Settings not found";
    case 0x80000106u:
        return "Object is untrusted";
    case 0x80000150u:
        return "No current exception";
    case 0x80000151u:
        return "Exception has no result code";
    case 0x80000152u:
        return "Exception with successful result code";
    case 0x80000180u:
        return "Property not found";
    case 0x80000221u:
        return "Operation timeout";
    case 0x80000300u:
        return "Invalid symbol";
    case 0x80000301u:
        return "Non dec symbol";
    case 0x80000302u:
        return "Non hex symbol";
    case 0x80000303u:
        return "Non base64 symbol";
    case 0x80000310u:
        return "Syntax error";
    case 0x80000311u:
        return "GUID syntax error";
    case 0x80000312u:
        return "OID syntax error";
    case 0x80000313u:
        return "DateTime syntax error";
    default:
        return kUnknown;
    }
}

// Facility-1 table. eUnknownPlatformError, the fallback of posix::ResultCodeFromSystemError for
// values of 0x10000 and up, reads "Unspecified platform error" here.
const char* system_message(uint32_t code) noexcept
{
    switch (code)
    {
    case 0x80010100u:
        return "Unspecified platform error";
    case 0x80010101u:
        return "Invalid handle";
    case 0x80010102u:
        return "File not found";
    case 0x80010103u:
        return "Path not found";
    case 0x80010104u:
        return "Sharing violation";
    case 0x80010105u:
        return "Already exists";
    case 0x80010106u:
        return "Wait abandoned";
    case 0x80010107u:
        return "Symbol not found";
    case 0x80010108u:
        return "Sxs is incorrect";
    case 0x80010109u:
        return "Invalid path name";
    case 0x80010110u:
        return "Cannot open an anonymous level security token";
    case 0x80010111u:
        return "Password is invalid";
    case 0x80010112u:
        return "Module not found";
    case 0x80010113u:
        return "System image bad signature";
    case 0x80010114u:
        return "Cloud file request aborted";
    case 0x80010115u:
        return "Memory mapping failed";
    case 0x80010116u:
        return "Network error";
    case 0x80010117u:
        return "System image bad format";
    case 0x80010118u:
        return "System shutdown in progress";
    default:
        return kUnknown;
    }
}

}  // namespace

string8_view rtl_result_code_message(result_t rc) noexcept
{
    // With assertions enabled, a wrong facility traps once per site. The lookup still runs, and
    // since every case of rtl_message lies in facility 0, the result is kUnknown. For example,
    // 0x80010102 gives "Unknown result code" here, not "File not found".
    URX_ASSERT(URX_GET_RESULT_FACILITY(rc) == result_facility::facRtl);
    // The cast keeps the bit pattern, so a negative code such as 0x80000041 matches its unsigned
    // case.
    return string8_view(rtl_message(static_cast<uint32_t>(rc)));
}

string8_view system_result_code_message(result_t rc) noexcept
{
    // Every case of system_message is a facility-1 code, so a code from another facility traps
    // once here and then falls to kUnknown.
    URX_ASSERT(URX_GET_RESULT_FACILITY(rc) == result_facility::facSystem);
    return string8_view(system_message(static_cast<uint32_t>(rc)));
}

string8_view result_code_message(result_t rc) noexcept
{
    // Worked example: 0x80010102 shifts to 0x8001 and is masked to 1, so it is facSystem and gives
    // "File not found". sOk is facility 0 and gives "No error". 0x80060002 from the errno map is
    // facility 6 and reaches the default.
    switch (static_cast<uint32_t>(URX_GET_RESULT_FACILITY(rc)))
    {
    case result_facility::facRtl:
        return rtl_result_code_message(rc);
    case result_facility::facSystem:
        return system_result_code_message(rc);
    default:
        // Any facility other than 0 and 1 lands here without an assertion, including the
        // facPosixSystem codes built by the errno map.
        return string8_view(kUnknown);
    }
}

}  // namespace urx
