/*
 * Converts the base certificate purposes between their enum value, a display text and a
 * parameter-map entry, and sorts them into the root, NV and operable families. One table of texts
 * drives both directions: convertToString looks a value up and fromString scans for a text. The
 * parameter-map read and write go through those two. Reading never fails, because an unmatched
 * text gives PurposeUndefined, while writing throws for any value without a text. So
 * PurposeUndefined read from a map throws when it is written back.
 */
#include "CertificatePurpose.h"

#include <stdexcept>

#include <boost/format.hpp>

#include "Conversion.h"
#include "ParametersMap.h"

namespace nvs
{
namespace gost
{
const std::wstring s_purposeParameterName = L"certificatePurpose";

// The table covers 1..7 and leaves out PurposeUndefined, so getAsString on a default-constructed
// object throws; texts with spaces such as "NV Timestamp" must match exactly when read back.
const std::map<nvs::crypto::CertificatePurpose, std::wstring> s_mapPurposeToString = {
    {nvs::crypto::Root, L"Root"},
    {nvs::crypto::NV, L"NV"},
    {nvs::crypto::Operable, L"Operable"},
    {nvs::crypto::NVTimestamp, L"NV Timestamp"},
    {nvs::crypto::OperableTimestamp, L"Operable Timestamp"},
    {nvs::crypto::NVCRL, L"NV CRL"},
    {nvs::crypto::OperableCRL, L"Operable CRL"},
};

CertificatePurpose::CertificatePurpose() : m_purpose(nvs::crypto::PurposeUndefined)
{
}

CertificatePurpose::CertificatePurpose(nvs::crypto::CertificatePurpose purpose) : m_purpose(purpose)
{
}

CertificatePurpose::CertificatePurpose(const CertificatePurpose& other) : m_purpose(other.m_purpose)
{
}

CertificatePurpose::CertificatePurpose(const ParametersMap& parameters) : m_purpose(nvs::crypto::PurposeUndefined)
{
    initializeFromParametersMap(parameters);
}

CertificatePurpose& CertificatePurpose::operator=(const CertificatePurpose& other)
{
    m_purpose = other.m_purpose;
    return *this;
}

CertificatePurpose& CertificatePurpose::operator=(nvs::crypto::CertificatePurpose purpose)
{
    m_purpose = purpose;
    return *this;
}

CertificatePurpose& CertificatePurpose::operator=(const ParametersMap& parameters)
{
    initializeFromParametersMap(parameters);
    return *this;
}

CertificatePurpose::~CertificatePurpose() = default;

void CertificatePurpose::initializeFromParametersMap(const ParametersMap& parameters)
{
    // A missing entry gives the empty default text, which matches no table entry and so yields
    // PurposeUndefined.
    m_purpose = fromString(nvs::extractParameter(parameters, s_purposeParameterName, std::wstring()));
}

ParametersMap CertificatePurpose::getAsParametersMap(const ParametersMap& base) const
{
    // The text is computed before base is copied, so an unknown value throws before any result map
    // is built.
    const std::wstring text = getAsString();
    ParametersMap result(base);
    result[s_purposeParameterName] = text;
    return result;
}

CertificatePurpose::operator ParametersMap() const
{
    return getAsParametersMap(ParametersMap());
}

std::wstring CertificatePurpose::getAsString() const
{
    return convertToString(m_purpose);
}

std::wstring CertificatePurpose::isValid() const
{
    // The bound relies on Root..OperableCRL being the contiguous values 1..7; for example 8 gives
    // "Unknown Certificate Purpose: 8" and 0 gives the same message with 0.
    if (m_purpose >= nvs::crypto::Root && m_purpose <= nvs::crypto::OperableCRL)
        return std::wstring();
    return (boost::wformat(L"Unknown Certificate Purpose: %1%") % static_cast<int>(m_purpose)).str();
}

bool CertificatePurpose::isRoot() const
{
    return m_purpose == nvs::crypto::Root;
}

bool CertificatePurpose::isNV() const
{
    // Each family is listed value by value rather than as a range, because NV values (2, 4, 6) and
    // operable values (3, 5, 7) interleave.
    return m_purpose == nvs::crypto::NV || m_purpose == nvs::crypto::NVTimestamp || m_purpose == nvs::crypto::NVCRL;
}

bool CertificatePurpose::isOperable() const
{
    return m_purpose == nvs::crypto::Operable || m_purpose == nvs::crypto::OperableTimestamp ||
           m_purpose == nvs::crypto::OperableCRL;
}

CertificatePurpose CertificatePurpose::getChildForNV() const
{
    switch (m_purpose)
    {
    case nvs::crypto::NV:
        return CertificatePurpose(nvs::crypto::Operable);
    case nvs::crypto::NVTimestamp:
        return CertificatePurpose(nvs::crypto::OperableTimestamp);
    case nvs::crypto::NVCRL:
        return CertificatePurpose(nvs::crypto::OperableCRL);
    default:
        // Root, the operable values and PurposeUndefined all end here.
        throw std::invalid_argument("getChildForNV");
    }
}

nvs::crypto::CertificatePurpose CertificatePurpose::getPurpose() const
{
    return m_purpose;
}

std::wstring CertificatePurpose::convertToString(nvs::crypto::CertificatePurpose purpose)
{
    const auto found = s_mapPurposeToString.find(purpose);
    if (found == s_mapPurposeToString.end())
        throw std::invalid_argument("Unknown Certificate Purpose: " + std::to_string(static_cast<int>(purpose)));
    return found->second;
}

std::string CertificatePurpose::convertToStringA(nvs::crypto::CertificatePurpose purpose)
{
    // Throws exactly as convertToString does, before any conversion happens.
    return nvs::convert(convertToString(purpose), 0);
}

nvs::crypto::CertificatePurpose CertificatePurpose::fromString(const std::wstring& text)
{
    // Linear scan of the seven entries in key order; texts are unique, so the first match is the
    // only one, and "nv" does not match "NV".
    for (const auto& entry : s_mapPurposeToString)
    {
        if (entry.second == text)
            return entry.first;
    }
    return nvs::crypto::PurposeUndefined;
}
}  // namespace gost
}  // namespace nvs
