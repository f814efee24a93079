/*
 * Holds a signature check's verdict as a severity-ordered code plus a bit set of extra findings,
 * and moves it to and from a parameter map as two decimal texts. Results of several checks are
 * combined with updateResult, which keeps the worst code and accumulates the flags. The formatters
 * turn the code and the flags into message text.
 */
#include "CheckSignatureResult.h"

#include "ParametersMap.h"

namespace nvs
{
namespace common
{
const std::wstring s_resultParameterName = L"checkSignatureResult";
const std::wstring s_additionalResultParameterName = L"checkSignatureAdditionalResult";

CheckSignatureResult::CheckSignatureResult() : m_result(ResultNotDefined), m_additionalResult(AdditionalResultNone)
{
}

CheckSignatureResult::CheckSignatureResult(tagCheckSignatureResult result)
    : m_result(result), m_additionalResult(AdditionalResultNone)
{
}

CheckSignatureResult::CheckSignatureResult(const CheckSignatureResult& other)
    : m_result(other.m_result), m_additionalResult(other.m_additionalResult)
{
}

CheckSignatureResult::CheckSignatureResult(const ParametersMap& parameters)
    : m_result(ResultNotDefined), m_additionalResult(AdditionalResultNone)
{
    initializeFromParametersMap(parameters);
}

CheckSignatureResult::~CheckSignatureResult() = default;

CheckSignatureResult& CheckSignatureResult::operator=(const CheckSignatureResult& other)
{
    m_result = other.m_result;
    m_additionalResult = other.m_additionalResult;
    return *this;
}

CheckSignatureResult& CheckSignatureResult::operator=(const ParametersMap& parameters)
{
    initializeFromParametersMap(parameters);
    return *this;
}

void CheckSignatureResult::initializeFromParametersMap(const ParametersMap& parameters)
{
    // With default 0 for both keys, a map lacking them reads back as ResultNotDefined with no
    // flags.
    m_result = nvs::extractParameter<int>(parameters, s_resultParameterName, 0);
    m_additionalResult = nvs::extractParameter<int>(parameters, s_additionalResultParameterName, 0);
}

ParametersMap CheckSignatureResult::getAsParametersMap(const ParametersMap& base) const
{
    ParametersMap result(base);
    // Written as plain decimal so the reader above parses them back; for example NotValid with the
    // revoked and invalid-purpose flags writes "3" and "3".
    result[s_resultParameterName] = std::to_wstring(m_result);
    result[s_additionalResultParameterName] = std::to_wstring(m_additionalResult);
    return result;
}

CheckSignatureResult::operator ParametersMap() const
{
    return getAsParametersMap(ParametersMap());
}

CheckSignatureResult::tagCheckSignatureResult CheckSignatureResult::getResult() const
{
    // The cast has no range check, so a code such as 7 read from a map comes back as an enum value
    // outside the named ones.
    return static_cast<tagCheckSignatureResult>(m_result);
}

void CheckSignatureResult::setResult(tagCheckSignatureResult result)
{
    m_result = result;
}

bool CheckSignatureResult::isValid() const
{
    return m_result == ResultValid;
}

void CheckSignatureResult::setAdditionalResult(AdditionalCheckResult additional)
{
    // Example: setting Revoked (1) and then InvalidPurpose (2) leaves 3.
    m_additionalResult |= additional;
}

bool CheckSignatureResult::additionalResultExists() const
{
    return m_additionalResult != AdditionalResultNone;
}

CheckSignatureResult::tagCheckSignatureResult CheckSignatureResult::updateResult(const CheckSignatureResult& other)
{
    // Example: merging NotFound (2) into Valid (1) gives NotFound; merging Valid into NotValid (3)
    // leaves NotValid; NotDefined (0) never replaces a defined code.
    if (other.m_result > m_result)
        m_result = other.m_result;
    m_additionalResult |= other.m_additionalResult;
    return getResult();
}

bool CheckSignatureResult::operator>(const CheckSignatureResult& other) const
{
    return m_result > other.m_result;
}

std::wstring CheckSignatureResult::getResultAsString() const
{
    return formatResultAsString(getResult());
}

std::wstring CheckSignatureResult::getAdditionalResultAsString() const
{
    return formatAdditionalResultAsString(static_cast<AdditionalCheckResult>(m_additionalResult));
}

std::wstring CheckSignatureResult::formatResultAsString(tagCheckSignatureResult result)
{
    // Example: code 0 or code 5 both fall to the default text.
    switch (static_cast<int>(result))
    {
    case ResultValid:
        return L"Signature(s) is valid";
    case ResultNotFound:
        return L"Signature(s) not found";
    case ResultNotValid:
        return L"Signature(s) is(are) not valid";
    default:
        return L"Signature(s) verification result not defined";
    }
}

std::wstring CheckSignatureResult::formatAdditionalResultAsString(AdditionalCheckResult additional)
{
    const int flags = static_cast<int>(additional);
    std::wstring text;
    // Example: flags 5 give the revoked text, CR LF, then the too-many-checks text; flags 0 give
    // an empty string.
    if (flags & AdditionalResultRevoked)
        text += L"Signature(s) or Certificate(s) is(are) revoked";
    if (flags & AdditionalResultInvalidPurpose)
    {
        // The separator goes only between texts, never first or last.
        if (!text.empty())
            text += L"\r\n";
        text += L"Invalid purpose";
    }
    if (flags & AdditionalResultTooManySignatureChecks)
    {
        if (!text.empty())
            text += L"\r\n";
        text += L"Signature(s) refused: verification needs too many signature checks";
    }
    return text;
}
}  // namespace common
}  // namespace nvs
