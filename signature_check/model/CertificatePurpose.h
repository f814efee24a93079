#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ParametersMapType.h"

namespace nvs
{
namespace crypto
{
// The base purposes of certificates in the key hierarchy.
enum CertificatePurpose : std::int32_t
{
    PurposeUndefined = 0,
    Root = 1,
    NV = 2,
    Operable = 3,
    NVTimestamp = 4,
    OperableTimestamp = 5,
    NVCRL = 6,
    OperableCRL = 7
};
}  // namespace crypto

namespace gost
{
extern const std::wstring s_purposeParameterName;  // "certificatePurpose"
extern const std::map<nvs::crypto::CertificatePurpose, std::wstring> s_mapPurposeToString;

// A base certificate purpose with its text, classification and the mapping
// from an NV purpose to the operable purpose below it. Any stored value is
// accepted; values outside 1..7 only fail when a text is asked for.
class CertificatePurpose
{
public:
    CertificatePurpose();
    CertificatePurpose(nvs::crypto::CertificatePurpose purpose);
    CertificatePurpose(const CertificatePurpose& other);
    explicit CertificatePurpose(const ParametersMap& parameters);
    CertificatePurpose& operator=(const CertificatePurpose& other);
    CertificatePurpose& operator=(nvs::crypto::CertificatePurpose purpose);
    CertificatePurpose& operator=(const ParametersMap& parameters);
    virtual ~CertificatePurpose();

    // Missing or unrecognised "certificatePurpose" text gives 0.
    void initializeFromParametersMap(const ParametersMap& parameters);
    // Throws the error of convertToString for a value without a text.
    ParametersMap getAsParametersMap(const ParametersMap& base) const;
    operator ParametersMap() const;

    std::wstring getAsString() const;
    // Empty for 1..7, else "Unknown Certificate Purpose: <value>".
    std::wstring isValid() const;
    bool isRoot() const;
    bool isNV() const;
    bool isOperable() const;
    // NV -> Operable, NV Timestamp -> Operable Timestamp, NV CRL -> Operable
    // CRL; anything else: std::invalid_argument "getChildForNV".
    CertificatePurpose getChildForNV() const;

    nvs::crypto::CertificatePurpose getPurpose() const;

    // A value without a text: std::invalid_argument
    // "Unknown Certificate Purpose: <value>".
    static std::wstring convertToString(nvs::crypto::CertificatePurpose purpose);
    static std::string convertToStringA(nvs::crypto::CertificatePurpose purpose);
    // Exact, case-sensitive match of the whole text; 0 when none matches.
    static nvs::crypto::CertificatePurpose fromString(const std::wstring& text);

private:
    nvs::crypto::CertificatePurpose m_purpose;
};
}  // namespace gost
}  // namespace nvs
