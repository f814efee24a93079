/*
 * Holds three public-key byte bodies (root, NV and operable) and moves them between raw bytes,
 * base64 text and a parameter map. Constructors and setters take raw bytes or base64, while the
 * parameter map carries hexadecimal under the keys RootKeyBody, NVFile and operFile. When reading,
 * only the root body may be missing; writing emits all three keys, empty bodies included.
 */
#include "PublicKeysBodies.h"

#include "Conversion.h"
#include "ParametersMap.h"

namespace nvs
{
namespace gost
{
const std::wstring PublicKeysBodies::s_rootKeyParameterName = L"RootKeyBody";
const std::wstring PublicKeysBodies::s_nvKeyParameterName = L"NVFile";
const std::wstring PublicKeysBodies::s_operableKeyParameterName = L"operFile";

PublicKeysBodies::PublicKeysBodies() = default;

PublicKeysBodies::PublicKeysBodies(const ByteSeq& rootKeyBody, const ByteSeq& nvKeyBody,
                                   const ByteSeq& operableKeysBodies)
    : m_rootKeyBody(rootKeyBody), m_nvKeyBody(nvKeyBody), m_operableKeysBodies(operableKeysBodies)
{
}

// Leaves the root body empty, for inputs that have no root key.
PublicKeysBodies::PublicKeysBodies(const ByteSeq& nvKeyBody, const ByteSeq& operableKeysBodies)
    : m_nvKeyBody(nvKeyBody), m_operableKeysBodies(operableKeysBodies)
{
}

PublicKeysBodies::PublicKeysBodies(const std::wstring& rootKeyBase64, const std::wstring& nvKeyBase64,
                                   const std::wstring& operableKeysBase64)
    : m_rootKeyBody(nvs::base64Decode(rootKeyBase64)), m_nvKeyBody(nvs::base64Decode(nvKeyBase64)),
      m_operableKeysBodies(nvs::base64Decode(operableKeysBase64))
{
}

PublicKeysBodies::PublicKeysBodies(const std::wstring& nvKeyBase64, const std::wstring& operableKeysBase64)
    : m_nvKeyBody(nvs::base64Decode(nvKeyBase64)), m_operableKeysBodies(nvs::base64Decode(operableKeysBase64))
{
}

PublicKeysBodies::PublicKeysBodies(const ParametersMap& parameters)
{
    initializeFromParametersMap(parameters);
}

PublicKeysBodies::PublicKeysBodies(const PublicKeysBodies& other) = default;
PublicKeysBodies& PublicKeysBodies::operator=(const PublicKeysBodies& other) = default;
PublicKeysBodies::~PublicKeysBodies() = default;

void PublicKeysBodies::initializeFromParametersMap(const ParametersMap& parameters)
{
    // A missing RootKeyBody reads as empty text and so as an empty body; a missing NVFile or
    // operFile makes extractParameter throw.
    m_rootKeyBody =
        nvs::convertHexStringToByteSeq(nvs::extractParameter(parameters, s_rootKeyParameterName, std::wstring()));
    m_nvKeyBody = nvs::convertHexStringToByteSeq(nvs::extractParameter(parameters, s_nvKeyParameterName));
    m_operableKeysBodies =
        nvs::convertHexStringToByteSeq(nvs::extractParameter(parameters, s_operableKeyParameterName));
}

ParametersMap PublicKeysBodies::getAsParametersMap(const ParametersMap& base) const
{
    ParametersMap result(base);
    // Writes hexadecimal to match the reader; the base64 form accepted by the constructors and
    // setters never appears in the map.
    result[s_rootKeyParameterName] = nvs::convertByteSeqToHexStringW(m_rootKeyBody, true);
    result[s_nvKeyParameterName] = nvs::convertByteSeqToHexStringW(m_nvKeyBody, true);
    result[s_operableKeyParameterName] = nvs::convertByteSeqToHexStringW(m_operableKeysBodies, true);
    return result;
}

PublicKeysBodies::operator ParametersMap() const
{
    return getAsParametersMap(ParametersMap());
}

PublicKeysBodies::ByteSeq PublicKeysBodies::getRootKeyBody() const
{
    return m_rootKeyBody;
}

PublicKeysBodies::ByteSeq PublicKeysBodies::getNVKeyBody() const
{
    return m_nvKeyBody;
}

PublicKeysBodies::ByteSeq PublicKeysBodies::getOperableKeysBodies() const
{
    return m_operableKeysBodies;
}

void PublicKeysBodies::setRootKeyBody(const ByteSeq& body)
{
    m_rootKeyBody = body;
}

// Only the root body has a base64 setter; the NV and operable bodies are set from raw bytes alone.
void PublicKeysBodies::setRootKeyBody(const std::wstring& base64)
{
    m_rootKeyBody = nvs::base64Decode(base64);
}

void PublicKeysBodies::setNVKeyBody(const ByteSeq& body)
{
    m_nvKeyBody = body;
}

void PublicKeysBodies::setOperableKeysBodies(const ByteSeq& body)
{
    m_operableKeysBodies = body;
}
}  // namespace gost
}  // namespace nvs
