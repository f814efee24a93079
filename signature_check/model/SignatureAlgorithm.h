#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "DigestAlgorithm.h"
#include "ParametersMapType.h"

namespace nvs
{
// A signature algorithm: GOST2001, GOST2012 or RSA, each naming its digest.
class SignatureAlgorithm
{
public:
    enum SignatureAlgorithmType : int
    {
        SignatureAlgorithmUndefined = 0,
        GOST2001 = 1,
        GOST2012 = 2,
        RSA = 3
    };

    SignatureAlgorithm();
    // Parses the name (case-insensitive), then checkValidity(false) of this
    // class. Unknown name: std::invalid_argument
    // "Unsupported signature algorithm - <name>".
    explicit SignatureAlgorithm(const std::wstring& name);
    // Stores the type, then checkValidity(false) of this class.
    SignatureAlgorithm(SignatureAlgorithmType type);
    SignatureAlgorithm(const SignatureAlgorithm& other);
    SignatureAlgorithm& operator=(const SignatureAlgorithm& other);
    virtual ~SignatureAlgorithm();

    operator SignatureAlgorithmType() const;

    // Reads "dalg", and "salg" only when "dalg" gave the default (0 when the
    // undefined type is allowed, else GOST2001). No check.
    void initializeFromParametersMap(const ParametersMap& parameters, bool allowUndefined);
    // A copy of `base` with the type under "salg" (index SIZE_MAX) or
    // "salg_<index>".
    ParametersMap getAsParametersMap(std::size_t index, const ParametersMap& base) const;

    // Empty when valid, else "Undefined signature algorithm: <type>".
    std::wstring isValid(bool allowUndefined) const;
    // Throws std::invalid_argument with the isValid text when not valid.
    virtual void checkValidity(bool allowUndefined) const;

    static SignatureAlgorithmType convertStringToSignatureAlgorithm(const std::wstring& name);
    // A type without a name: std::invalid_argument "Unknown signature algorithm: <type>".
    static std::wstring convertSignatureAlgorithmToString(SignatureAlgorithmType type);

    // Stores the parsed type, then the virtual checkValidity(false); the new
    // type stays stored when the check throws.
    void setSignatureAlgorithm(const std::wstring& name);
    std::wstring getSignatureAlgorithmAsString() const;
    // GOST2001 -> GOST94, GOST2012 -> GOST2012, RSA -> SHA256, others -> 0.
    DigestAlgorithm getRelevantDigestAlgorithm() const;

    static const std::map<SignatureAlgorithmType, std::wstring> g_mapSignatureAlgNames;
    static const std::wstring s_algorithmParameterName;  // "salg"

protected:
    SignatureAlgorithmType m_type;
};
}  // namespace nvs
