/*
 * Converts a signature algorithm between the enum, a case-insensitive name and an integer stored
 * under "salg", and maps it to its digest. g_mapSignatureAlgNames drives both name conversions.
 * The name and type constructors and setSignatureAlgorithm validate the type they store; the
 * default constructor and initializeFromParametersMap store without any check.
 */
#include "SignatureAlgorithm.h"

#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>

#include "Conversion.h"
#include "ParametersMap.h"

namespace nvs
{
// The undefined type has no entry here, so it cannot be turned into text and no name parses to it.
const std::map<SignatureAlgorithm::SignatureAlgorithmType, std::wstring> SignatureAlgorithm::g_mapSignatureAlgNames = {
    {SignatureAlgorithm::GOST2001, L"GOST2001"},
    {SignatureAlgorithm::GOST2012, L"GOST2012"},
    {SignatureAlgorithm::RSA, L"RSA"},
};

const std::wstring SignatureAlgorithm::s_algorithmParameterName = L"salg";

namespace
{
// Only read here; getAsParametersMap writes the type under "salg" alone.
const std::wstring digestAlgorithmParameterName = L"dalg";
}

SignatureAlgorithm::SignatureAlgorithm() : m_type(SignatureAlgorithmUndefined)
{
}

SignatureAlgorithm::SignatureAlgorithm(const std::wstring& name) : m_type(convertStringToSignatureAlgorithm(name))
{
    // convertStringToSignatureAlgorithm returns only table entries, all of which are valid, so
    // this check cannot fail for a parsed name.
    SignatureAlgorithm::checkValidity(false);
}

SignatureAlgorithm::SignatureAlgorithm(SignatureAlgorithmType type) : m_type(type)
{
    // A type cast from any other integer, e.g. 0 or 7, throws std::invalid_argument here.
    SignatureAlgorithm::checkValidity(false);
}

SignatureAlgorithm::SignatureAlgorithm(const SignatureAlgorithm& other) : m_type(other.m_type)
{
}

SignatureAlgorithm& SignatureAlgorithm::operator=(const SignatureAlgorithm& other)
{
    m_type = other.m_type;
    return *this;
}

SignatureAlgorithm::~SignatureAlgorithm() = default;

SignatureAlgorithm::operator SignatureAlgorithmType() const
{
    return m_type;
}

void SignatureAlgorithm::initializeFromParametersMap(const ParametersMap& parameters, bool allowUndefined)
{
    const int defaultType = allowUndefined ? SignatureAlgorithmUndefined : GOST2001;
    // Example with allowUndefined false: "dalg" = 2 gives GOST2012 and "salg" is ignored; with
    // "dalg" missing, or explicitly 1, the default 1 comes back and "salg" decides.
    int type = nvs::extractParameter<int>(parameters, digestAlgorithmParameterName, defaultType);
    if (type == defaultType)
        type = nvs::extractParameter<int>(parameters, s_algorithmParameterName, defaultType);
    // Any integer is stored, even one with no enum value.
    m_type = static_cast<SignatureAlgorithmType>(type);
}

ParametersMap SignatureAlgorithm::getAsParametersMap(std::size_t index, const ParametersMap& base) const
{
    ParametersMap result(base);
    std::wstring key = s_algorithmParameterName;
    // SIZE_MAX marks the unindexed key; index 2 gives "salg_2".
    if (index != SIZE_MAX)
        key += L"_" + std::to_wstring(index);
    // Written as a decimal number, e.g. RSA becomes "3".
    result[key] = std::to_wstring(static_cast<int>(m_type));
    return result;
}

std::wstring SignatureAlgorithm::isValid(bool allowUndefined) const
{
    if ((allowUndefined && m_type == SignatureAlgorithmUndefined) || m_type == GOST2001 || m_type == GOST2012 ||
        m_type == RSA)
        return std::wstring();
    return L"Undefined signature algorithm: " + std::to_wstring(static_cast<int>(m_type));
}

void SignatureAlgorithm::checkValidity(bool allowUndefined) const
{
    const std::wstring problem = SignatureAlgorithm::isValid(allowUndefined);
    if (!problem.empty())
        throw std::invalid_argument(nvs::convert(problem, 0));
}

SignatureAlgorithm::SignatureAlgorithmType SignatureAlgorithm::convertStringToSignatureAlgorithm(
    const std::wstring& name)
{
    // Linear search over the table, so "gost2012" matches GOST2012.
    for (const auto& entry : g_mapSignatureAlgNames)
    {
        if (boost::algorithm::iequals(name, entry.second))
            return entry.first;
    }
    throw std::invalid_argument("Unsupported signature algorithm - " + nvs::convert(name, 0));
}

std::wstring SignatureAlgorithm::convertSignatureAlgorithmToString(SignatureAlgorithmType type)
{
    const auto found = g_mapSignatureAlgNames.find(type);
    if (found == g_mapSignatureAlgNames.end())
        throw std::invalid_argument("Unknown signature algorithm: " + std::to_string(static_cast<int>(type)));
    return found->second;
}

void SignatureAlgorithm::setSignatureAlgorithm(const std::wstring& name)
{
    m_type = convertStringToSignatureAlgorithm(name);
    checkValidity(false);
}

std::wstring SignatureAlgorithm::getSignatureAlgorithmAsString() const
{
    return convertSignatureAlgorithmToString(m_type);
}

DigestAlgorithm SignatureAlgorithm::getRelevantDigestAlgorithm() const
{
    // The default branch covers the undefined type and any out-of-range integer.
    switch (m_type)
    {
    case GOST2001:
        return DigestAlgorithm(DigestAlgorithm::GOST94);
    case GOST2012:
        return DigestAlgorithm(DigestAlgorithm::GOST2012);
    case RSA:
        return DigestAlgorithm(DigestAlgorithm::SHA256);
    default:
        return DigestAlgorithm(DigestAlgorithm::DigestUndefined);
    }
}
}  // namespace nvs
