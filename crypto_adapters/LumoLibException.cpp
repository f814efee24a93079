/*
 * Turns key-registry library result codes into application exceptions. Adapter code calls
 * checkLumoResult after a library call that returns a code, checkLumoListResult after a list call
 * that returns an object handle, and toLumoSize before passing a 64-bit size to the library. All
 * three throw LumoLibException, whose message is the caller's context, " : ", and getLumoErrorText
 * of the code concerned. LumoLibSignatureNotVerifiedException keeps the same message form and adds
 * the names of the objects that did not verify. No state is kept between calls.
 */
#include "LumoLibException.h"

namespace nvs
{
LumoLibException::LumoLibException(const std::string& text) : ExceptionBase("LumoLibException: " + text)
{
}

LumoLibException::~LumoLibException() = default;

// The failed names are copied into the exception when it is built, so the caller's vector may
// change or go away afterwards.
LumoLibSignatureNotVerifiedException::LumoLibSignatureNotVerifiedException(
    const std::string& text, const std::vector<std::string>& failedObjects)
    : LumoLibException(text), m_failedObjects(failedObjects)
{
}

LumoLibSignatureNotVerifiedException::~LumoLibSignatureNotVerifiedException() = default;

std::vector<std::string> LumoLibSignatureNotVerifiedException::getFailedObjects() const
{
    return m_failedObjects;
}

namespace crypto
{
std::string getLumoErrorText(uint32_t code)
{
    // Each text is the code's own name. An exact match, no ranges: codes the
    // library uses internally (out of memory, no traits, ...) take the
    // fallback like any other value.
#define NVS_LUMO_TEXT(name)                                                                                            \
    case name:                                                                                                         \
        return #name
    // There is no default label: a code without a case leaves the switch and reaches the fallback
    // text below.
    switch (code)
    {
        NVS_LUMO_TEXT(LUMO_ERR_OK);
        NVS_LUMO_TEXT(LUMO_ERR_NOT_INITIALIZED);
        NVS_LUMO_TEXT(LUMO_ERR_IO_NOT_LOADED);
        NVS_LUMO_TEXT(LUMO_ERR_CANNOT_CREATE_REG_FILE);
        NVS_LUMO_TEXT(LUMO_ERR_CANNOT_WRITE_REG_FILE);
        NVS_LUMO_TEXT(LUMO_ERR_CANNOT_WRITE_REG_TOMEM);
        NVS_LUMO_TEXT(LUMO_ERR_CANNOT_OPEN_REG_FILE);
        NVS_LUMO_TEXT(LUMO_ERR_CANNOT_READ_REG_FILE);
        NVS_LUMO_TEXT(LUMO_ERR_INVALID_REG_FILE);
        NVS_LUMO_TEXT(LUMO_ERR_INVALID_REG_FILE_VERSION);
        NVS_LUMO_TEXT(LUMO_ERR_INVALID_REG_FILE_OBJTYPE);
        NVS_LUMO_TEXT(LUMO_ERR_KEY_NOT_FOUND);
        NVS_LUMO_TEXT(LUMO_ERR_REG_NOT_FOUND);
        NVS_LUMO_TEXT(LUMO_ERR_CANNOT_CALC_OBJ_HASH);
        NVS_LUMO_TEXT(LUMO_ERR_NOT_ALL_OBJECTS_FOUND);
        NVS_LUMO_TEXT(LUMO_ERR_INVALID_SIGN);
        NVS_LUMO_TEXT(LUMO_ERR_INVALID_BUFFER);
        NVS_LUMO_TEXT(LUMO_ERR_INVALID_PARAMETER);
        NVS_LUMO_TEXT(LUMO_ERR_INVALID_OBJTYPE);
        NVS_LUMO_TEXT(LUMO_ERR_DATA_PROCESSING);
        NVS_LUMO_TEXT(LUMO_ERR_HASH_NOT_FOUND);
        NVS_LUMO_TEXT(LUMO_ERR_ANOTHER_BASE_REG_FOUND);
        NVS_LUMO_TEXT(LUMO_ERR_LIB_CODE_HACKED);
        NVS_LUMO_TEXT(LUMO_ERR_CANNOT_CREATE_SIGN);
        NVS_LUMO_TEXT(LUMO_ERR_CRIPTO_LIB);
        NVS_LUMO_TEXT(LUMO_ERR_OBJECT_NOT_FOUND);
        NVS_LUMO_TEXT(LUMO_ERR_CALLBACK_READ_ERROR);
        NVS_LUMO_TEXT(LUMO_ERR_CANNOT_OPEN_FILE);
        NVS_LUMO_TEXT(LUMO_ERR_IO_NOT_INITIALIZED);
        NVS_LUMO_TEXT(LUMO_ERR_REGS_NOT_INITIALIZED);
        NVS_LUMO_TEXT(LUMO_ERR_MORE_THAN_ONE_KEY);
        NVS_LUMO_TEXT(LUMO_ERR_SIGN_NOT_FOUND);
        NVS_LUMO_TEXT(LUMO_ERR_ANOTHER_SIGN_FOUND);
        NVS_LUMO_TEXT(LUMO_ERR_INVALID_SIZE);
        NVS_LUMO_TEXT(LUMO_ERR_PROP_NOT_FOUND);
        NVS_LUMO_TEXT(LUMO_ERR_OBJECTS_NOT_EQUAL);
        NVS_LUMO_TEXT(LUMO_ERR_OUT_OF_RANGE);
        NVS_LUMO_TEXT(LUMO_ERR_ANOTHER_REG_FOUND);
        NVS_LUMO_TEXT(LUMO_UNKNOWN_ERROR);
    }
#undef NVS_LUMO_TEXT
    // std::to_string on the unsigned code prints plain decimal, so even the largest codes never
    // appear negative.
    return "Unknown error(" + std::to_string(code) + ")";
}

void checkLumoResult(uint32_t code, const std::string& context)
{
    if (code != LUMO_ERR_OK)
        throw LumoLibException(context + " : " + getLumoErrorText(code));
}

void checkLumoListResult(HLUMOLISTOBJ object, HLUMOLIST list, const std::string& context)
{
    if (object != nullptr)
        return;
    // The text names the code the list last recorded, not a code returned by this check.
    throw LumoLibException(context + " : " + getLumoErrorText(LUMO_ParList_GetLastError(list)));
}
uint32_t toLumoSize(uint64_t size, const std::string& context)
{
    // At the boundary, 4294967295 bytes passes and converts unchanged, while 4294967296 bytes
    // throws with the context and the byte count in the message.
    if (size > UINT32_MAX)
        throw LumoLibException(context + " : " + getLumoErrorText(LUMO_ERR_INVALID_SIZE) + " (" + std::to_string(size) +
                               " bytes do not fit the library's 32-bit size)");
    return static_cast<uint32_t>(size);
}
}  // namespace crypto
}  // namespace nvs
