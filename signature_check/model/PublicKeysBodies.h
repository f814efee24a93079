#pragma once

#include <string>
#include <vector>

#include "ParametersMapType.h"

namespace nvs
{
namespace gost
{
// The trusted key material of a check: the root certificate (DER) trusted by
// format V3, and the NV and operable key registries trusted by format V1.
// Wide-text arguments are base64, byte vectors are raw bytes, and the
// parameter-map form is upper-case hexadecimal. No body is ever inspected.
class PublicKeysBodies
{
public:
    typedef std::vector<unsigned char> ByteSeq;

    PublicKeysBodies();
    PublicKeysBodies(const ByteSeq& rootKeyBody, const ByteSeq& nvKeyBody, const ByteSeq& operableKeysBodies);
    PublicKeysBodies(const ByteSeq& nvKeyBody, const ByteSeq& operableKeysBodies);
    PublicKeysBodies(const std::wstring& rootKeyBase64, const std::wstring& nvKeyBase64,
                     const std::wstring& operableKeysBase64);
    PublicKeysBodies(const std::wstring& nvKeyBase64, const std::wstring& operableKeysBase64);
    explicit PublicKeysBodies(const ParametersMap& parameters);
    PublicKeysBodies(const PublicKeysBodies& other);
    PublicKeysBodies& operator=(const PublicKeysBodies& other);
    virtual ~PublicKeysBodies();

    // "RootKeyBody" optional (missing: empty), "NVFile" and "operFile"
    // required (nvs::NotFoundException). Each body is replaced as soon as it
    // is decoded.
    void initializeFromParametersMap(const ParametersMap& parameters);
    ParametersMap getAsParametersMap(const ParametersMap& base) const;
    operator ParametersMap() const;

    ByteSeq getRootKeyBody() const;
    ByteSeq getNVKeyBody() const;
    ByteSeq getOperableKeysBodies() const;

    void setRootKeyBody(const ByteSeq& body);
    // Decodes first: a bad text leaves the old body.
    void setRootKeyBody(const std::wstring& base64);
    void setNVKeyBody(const ByteSeq& body);
    void setOperableKeysBodies(const ByteSeq& body);

    static const std::wstring s_rootKeyParameterName;      // "RootKeyBody"
    static const std::wstring s_nvKeyParameterName;        // "NVFile"
    static const std::wstring s_operableKeyParameterName;  // "operFile"

private:
    ByteSeq m_rootKeyBody;
    ByteSeq m_nvKeyBody;
    ByteSeq m_operableKeysBodies;
};
}  // namespace gost
}  // namespace nvs
