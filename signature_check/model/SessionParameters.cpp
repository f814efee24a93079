/*
 * Converts a client session's identity between fields and a wide-string parameter map, and formats
 * its version. Constructors fill the fields either directly or by reading the four keys;
 * addToParametersMap writes them back as decimal text, and getAsParametersMap and the conversion
 * operator apply it to a copy of a base map or to an empty one. setVersion packs four 16-bit parts
 * into two 32-bit fields, and getVersionAsString splits them again. operator< puts
 * non-administrative sessions before administrative ones, then orders by session text.
 */
#include "SessionParameters.h"

#include <boost/format.hpp>

#include "Conversion.h"
#include "ParametersMap.h"

namespace nvs
{
namespace common
{
const std::wstring SessionParameters::s_sessionIDParameterName = L"sessionID";
const std::wstring SessionParameters::s_isAdministrativeParameterName = L"isAdministrative";
const std::wstring SessionParameters::s_versionHighParameterName = L"version_high";
const std::wstring SessionParameters::s_versionLowParameterName = L"version_low";

SessionParameters::SessionParameters() : m_isAdministrative(false), m_versionHigh(0), m_versionLow(0)
{
}

SessionParameters::SessionParameters(const std::wstring& sessionID, bool isAdministrative)
    : m_sessionID(sessionID), m_isAdministrative(isAdministrative), m_versionHigh(0), m_versionLow(0)
{
}

SessionParameters::SessionParameters(const std::wstring& sessionID, bool isAdministrative, std::int16_t v1,
                                     std::int16_t v2, std::int16_t v3, std::int16_t v4)
    : m_sessionID(sessionID), m_isAdministrative(isAdministrative), m_versionHigh(0), m_versionLow(0)
{
    // setVersion assigns both halves, so the zeros from the initializer list never survive this
    // constructor.
    setVersion(v1, v2, v3, v4);
}

// The version keys are read as int and then converted to unsigned, so a stored "65538" unpacks to
// the parts 1.2 in getVersionAsString.
SessionParameters::SessionParameters(const ParametersMap& parameters)
    : m_sessionID(nvs::extractParameter(parameters, s_sessionIDParameterName)),
      m_isAdministrative(nvs::extractParameter<bool>(parameters, s_isAdministrativeParameterName, false)),
      m_versionHigh(static_cast<std::uint32_t>(nvs::extractParameter<int>(parameters, s_versionHighParameterName, 0))),
      m_versionLow(static_cast<std::uint32_t>(nvs::extractParameter<int>(parameters, s_versionLowParameterName, 0)))
{
}

SessionParameters::SessionParameters(const SessionParameters& other) = default;
SessionParameters& SessionParameters::operator=(const SessionParameters& other) = default;
SessionParameters::~SessionParameters() = default;

void SessionParameters::addToParametersMap(ParametersMap& parameters) const
{
    parameters[s_sessionIDParameterName] = m_sessionID;
    // The flag is written as the digit 1 or 0, not as a word.
    parameters[s_isAdministrativeParameterName] = std::to_wstring(m_isAdministrative ? 1 : 0);
    parameters[s_versionHighParameterName] = std::to_wstring(m_versionHigh);
    parameters[s_versionLowParameterName] = std::to_wstring(m_versionLow);
}

ParametersMap SessionParameters::getAsParametersMap(const ParametersMap& base) const
{
    // Keys already in `base` with the same names are overwritten; all other entries are kept.
    ParametersMap result(base);
    addToParametersMap(result);
    return result;
}

SessionParameters::operator ParametersMap() const
{
    return getAsParametersMap(ParametersMap());
}

std::wstring SessionParameters::getSessionID() const
{
    return m_sessionID;
}

std::string SessionParameters::getSessionIDA() const
{
    return nvs::convert(m_sessionID, 0);
}

void SessionParameters::setSessionID(const std::wstring& sessionID)
{
    m_sessionID = sessionID;
}

bool SessionParameters::isAdministrative() const
{
    return m_isAdministrative;
}

void SessionParameters::setVersion(std::int16_t v1, std::int16_t v2, std::int16_t v3, std::int16_t v4)
{
    // Parts are sign-extended and packed as high * 65536 + low; the 64-bit
    // intermediate keeps the arithmetic defined where 32 bits would overflow,
    // and the store takes it modulo 2^32.
    m_versionHigh = static_cast<std::uint32_t>(static_cast<std::int64_t>(v1) * 65536 + v2);
    // Example: v3 = 1 and v4 = -1 give 65535, which prints as 0.65535, so a negative lower part
    // borrows from the upper one.
    m_versionLow = static_cast<std::uint32_t>(static_cast<std::int64_t>(v3) * 65536 + v4);
}

std::wstring SessionParameters::getVersionAsString() const
{
    // The uint16_t casts make each half print unsigned, e.g. a high field of 65538 prints as
    // "1.2".
    return (boost::wformat(L"%1%.%2%.%3%.%4%") % static_cast<std::uint16_t>(m_versionHigh >> 16) %
            static_cast<std::uint16_t>(m_versionHigh & 0xFFFF) % static_cast<std::uint16_t>(m_versionLow >> 16) %
            static_cast<std::uint16_t>(m_versionLow & 0xFFFF))
        .str();
}

bool SessionParameters::operator<(const SessionParameters& other) const
{
    // Sessions with equal flag and text compare equivalent whatever their versions, so an ordered
    // container keeps only one of them.
    if (m_isAdministrative == other.m_isAdministrative)
        return m_sessionID < other.m_sessionID;
    return !m_isAdministrative && other.m_isAdministrative;
}
}  // namespace common
}  // namespace nvs
