/*
 * Builds the messages of the JVT exceptions: a fixed prefix, the caller's text and the numeric
 * code, or, for certificate-chain failures, the verdict flags as a number and as the joined
 * descriptions of each set bit. The narrow and wide constructors build the same text; the narrow
 * chain text converts the wide description.
 */
#include "JvtException.h"

#include <cstddef>

#include "Conversion.h"

namespace nvs
{
namespace crypto
{
namespace
{
const char* const kPrefix = "JvtException: ";
const wchar_t* const kPrefixW = L"JvtException: ";

// Pairs one verdict bit with the description that formatTextDescription appends when that bit is
// set.
struct VerdictText
{
    JvtSignatureVerificationResultFlags flag;
    const wchar_t* text;
};

// In ascending bit order: the description follows it.
const VerdictText kVerdictTexts[] = {
    {jvtSignatureVerificationSignatureValueNotMatched, L"Invalid signature;"},
    {jvtSignatureVerificationMalformedContent, L"Malformed signature;"},
    {jvtSignatureVerificationIncompleteChain, L"Cannot build chain to trusted anchor;"},
    {jvtSignatureVerificationRevoked, L"Either one of certificates or signature is revoked;"},
    {jvtSignatureVerificationExpired, L"Some certificate is expired;"},
    {jvtSignatureVerificationInvalidExtension, L"Some certificate contains invalid extension;"},
    {jvtSignatureVerificationUnconsumedCriticalExtension, L"Some certificate contains unconsumed critical extension;"},
    {jvtSignatureVerificationInvalidUsage, L"Some certificate violates usage requirements;"},
    {jvtSignatureVerificationInvalidIssuer, L"Some certificate has invalid issuer;"},
    {jvtSignatureVerificationInvalidBasicContraints, L"Some certificate violates basic constraints;"},
    {jvtSignatureVerificationInvalidPurpose, L"Required purpose does not match actual;"},
    {jvtSignatureVerificationInvalidCertificateSign,
     L"Invalid certificate sign was found during certificate chain building;"},
    {jvtSignatureVerificationUntrustedRoot, L"Root certificate is untrusted;"},
};

// E.g. flags with two known bits set give the text, ". Verdict code: " and the flag value, then ".
// Verdict description: " and both descriptions in table order, the last one without its ';'.
std::string chainText(const std::string& text, JvtSignatureVerificationResultFlags flags)
{
    const std::string description = nvs::convert(JvtCertificateChainException::formatTextDescription(flags), 0);
    return text + ". Verdict code: " + nvs::to_string_noexcept(flags) + ". Verdict description: " + description;
}

std::wstring chainText(const std::wstring& text, JvtSignatureVerificationResultFlags flags)
{
    return text + L". Verdict code: " + nvs::to_wstring_noexcept(flags) + L". Verdict description: " +
           JvtCertificateChainException::formatTextDescription(flags);
}
}  // namespace

// E.g. text "open failed" with code 5 gives "JvtException: open failed. Code: 5"; the code is also
// kept for getCode.
JvtException::JvtException(const std::string& text, int code)
    : ExceptionBase(kPrefix + text + ". Code: " + nvs::to_string_noexcept(code)), m_code(code)
{
}

JvtException::JvtException(const std::wstring& text, int code)
    : ExceptionBase(kPrefixW + text + L". Code: " + nvs::to_wstring_noexcept(code)), m_code(code)
{
}

JvtException::JvtException(const std::string& text) : ExceptionBase(kPrefix + text)
{
}

JvtException::JvtException(const std::wstring& text) : ExceptionBase(kPrefixW + text)
{
}

JvtException::~JvtException() = default;

JvtResult JvtException::getCode() const
{
    return m_code;
}

// The chain exception calls this to set its code after the base constructor has run.
void JvtException::setCode(JvtResult code)
{
    m_code = code;
}

// The code argument is ignored: every chain exception reports jvtErrUntrusted, and its message
// carries the verdict rather than a code.
JvtCertificateChainException::JvtCertificateChainException(const std::string& text, int /*code*/,
                                                           JvtSignatureVerificationResultFlags flags)
    : JvtException(chainText(text, flags)), m_flags(flags)
{
    setCode(jvtErrUntrusted);
}

JvtCertificateChainException::JvtCertificateChainException(const std::wstring& text, int /*code*/,
                                                           JvtSignatureVerificationResultFlags flags)
    : JvtException(chainText(text, flags)), m_flags(flags)
{
    setCode(jvtErrUntrusted);
}

JvtCertificateChainException::~JvtCertificateChainException() = default;

JvtSignatureVerificationResultFlags JvtCertificateChainException::getFlags() const
{
    return m_flags;
}

// Walks the table in order and appends the text of each set bit. Bits that are not in the table
// add nothing, so flags of 0, or flags with only unknown bits, give an empty string.
std::wstring JvtCertificateChainException::formatTextDescription(JvtSignatureVerificationResultFlags flags)
{
    std::wstring description;
    for (const VerdictText& verdict : kVerdictTexts)
    {
        if ((flags & verdict.flag) != 0)
            description += verdict.text;
    }
    // Every text ends in ';': the last one loses it.
    if (!description.empty())
        description.pop_back();
    return description;
}
}  // namespace crypto
}  // namespace nvs
