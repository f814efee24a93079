#pragma once

// Key-registry library results as application exceptions: the text of a
// result code, the two result checks the adapters call after every library
// call, and the exceptions they throw.

#include <cstdint>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "lumo.h"

namespace nvs
{
// A failure reported by the key-registry library. The message is
// "LumoLibException: " followed by the text given.
class LumoLibException : public ExceptionBase
{
public:
    explicit LumoLibException(const std::string& text);
    ~LumoLibException() override;
};

// Objects of a registry check that did not verify, by name, in the order the
// library reported them. The message is built as for the base class.
class LumoLibSignatureNotVerifiedException : public LumoLibException
{
public:
    LumoLibSignatureNotVerifiedException(const std::string& text, const std::vector<std::string>& failedObjects);
    ~LumoLibSignatureNotVerifiedException() override;

    // A copy, so the exception stays unchanged however often it is read.
    std::vector<std::string> getFailedObjects() const;

private:
    std::vector<std::string> m_failedObjects;
};

namespace crypto
{
// The name of a result code ("LUMO_ERR_OK", ...), or "Unknown error(<code in
// unsigned decimal>)" for a code without one.
std::string getLumoErrorText(uint32_t code);

// Returns when |code| is LUMO_ERR_OK; otherwise throws LumoLibException with
// "<context> : <getLumoErrorText(code)>". Verdict codes throw too: callers that
// take them as answers test for them first.
void checkLumoResult(uint32_t code, const std::string& context);

// Returns when |object| is not null, without calling the library; otherwise
// throws LumoLibException with the context and the text of the list's last
// result (LUMO_ERR_INVALID_PARAMETER for a null list).
void checkLumoListResult(HLUMOLISTOBJ object, HLUMOLIST list, const std::string& context);

// |size| as the library's 32-bit size; a larger size is refused with
// LumoLibException ("<context> : LUMO_ERR_INVALID_SIZE (...)"), never cut.
uint32_t toLumoSize(uint64_t size, const std::string& context);
}  // namespace crypto
}  // namespace nvs
