#pragma once

#include <cstdint>
#include <string>

#include "ParametersMapType.h"

namespace nvs
{
namespace common
{
// The identity of a client session: session text, administrative flag and a
// four-part version packed into two 32-bit fields. Ordered by flag, then text.
class SessionParameters
{
public:
    SessionParameters();
    SessionParameters(const std::wstring& sessionID, bool isAdministrative);
    SessionParameters(const std::wstring& sessionID, bool isAdministrative, std::int16_t v1, std::int16_t v2,
                      std::int16_t v3, std::int16_t v4);
    // "sessionID" required; "isAdministrative", "version_high" and
    // "version_low" default to false / 0.
    explicit SessionParameters(const ParametersMap& parameters);
    SessionParameters(const SessionParameters& other);
    SessionParameters& operator=(const SessionParameters& other);
    virtual ~SessionParameters();

    void addToParametersMap(ParametersMap& parameters) const;
    ParametersMap getAsParametersMap(const ParametersMap& base) const;
    operator ParametersMap() const;

    std::wstring getSessionID() const;
    std::string getSessionIDA() const;
    void setSessionID(const std::wstring& sessionID);
    bool isAdministrative() const;
    void setVersion(std::int16_t v1, std::int16_t v2, std::int16_t v3, std::int16_t v4);
    // "a.b.c.d" from the four 16-bit halves.
    std::wstring getVersionAsString() const;
    bool operator<(const SessionParameters& other) const;

    static const std::wstring s_sessionIDParameterName;         // "sessionID"
    static const std::wstring s_isAdministrativeParameterName;  // "isAdministrative"
    static const std::wstring s_versionHighParameterName;       // "version_high"
    static const std::wstring s_versionLowParameterName;        // "version_low"

private:
    std::wstring m_sessionID;
    bool m_isAdministrative;
    std::uint32_t m_versionHigh;
    std::uint32_t m_versionLow;
};
}  // namespace common
}  // namespace nvs
