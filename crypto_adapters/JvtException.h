#pragma once

// Container-signature library failures as application exceptions: the text
// names the operation and the library's result, and for a refused
// certificate chain every reason the library gave.

#include <string>

#include "Exceptions.h"
#include "jvt.h"
#include "jvt_verification.h"

namespace nvs
{
namespace crypto
{
class JvtException : public ExceptionBase
{
public:
    // "JvtException: <text>. Code: <code in signed decimal>".
    JvtException(const std::string& text, int code);
    JvtException(const std::wstring& text, int code);
    // "JvtException: <text>"; the code is 0.
    explicit JvtException(const std::string& text);
    explicit JvtException(const std::wstring& text);
    ~JvtException() override;

    JvtResult getCode() const;

protected:
    void setCode(JvtResult code);

private:
    JvtResult m_code = 0;
};

// A certificate chain the library refused. The code is always
// jvtErrUntrusted (-17), whatever the caller passes; the text is
// "JvtException: <text>. Verdict code: <flags in unsigned decimal>. Verdict
// description: <formatTextDescription(flags)>".
class JvtCertificateChainException : public JvtException
{
public:
    JvtCertificateChainException(const std::string& text, int code, JvtSignatureVerificationResultFlags flags);
    JvtCertificateChainException(const std::wstring& text, int code, JvtSignatureVerificationResultFlags flags);
    ~JvtCertificateChainException() override;

    JvtSignatureVerificationResultFlags getFlags() const;

    // The texts of the failure bits that are set (0x100 to 0x100000), in
    // ascending bit order, each ending in ';' but the last. Outcome bits
    // below 0x100 and bits above 0x100000 add nothing; no failure bit gives
    // an empty text.
    static std::wstring formatTextDescription(JvtSignatureVerificationResultFlags flags);

private:
    JvtSignatureVerificationResultFlags m_flags;
};
}  // namespace crypto
}  // namespace nvs
