#pragma once

#include <string>

#include "ParametersMapType.h"

namespace nvs
{
namespace common
{
// Parameter-map keys of a check result (no prefix, no index).
extern const std::wstring s_resultParameterName;            // "checkSignatureResult"
extern const std::wstring s_additionalResultParameterName;  // "checkSignatureAdditionalResult"

// The outcome of a signature check: a result code and additional flags.
// Codes are ordered by severity; merging keeps the larger code and ORs the
// flags, so a merge never lowers the verdict and never drops a flag.
class CheckSignatureResult
{
public:
    enum tagCheckSignatureResult : int
    {
        ResultNotDefined = 0,
        ResultValid = 1,
        ResultNotFound = 2,
        ResultNotValid = 3
    };

    enum AdditionalCheckResult : int
    {
        AdditionalResultNone = 0,
        AdditionalResultRevoked = 1,
        AdditionalResultInvalidPurpose = 2,
        // Refused unverified: checking the signature would take more
        // signature checks than one verification makes.
        AdditionalResultTooManySignatureChecks = 4
    };

    CheckSignatureResult();
    // Stores the code without a range check; flags 0.
    CheckSignatureResult(tagCheckSignatureResult result);
    CheckSignatureResult(const CheckSignatureResult& other);
    // Reads "checkSignatureResult" and "checkSignatureAdditionalResult" as
    // signed decimal integers, each defaulting to 0 when missing; a value that
    // does not convert throws the conversion error (boost::bad_lexical_cast).
    explicit CheckSignatureResult(const ParametersMap& parameters);
    virtual ~CheckSignatureResult();

    CheckSignatureResult& operator=(const CheckSignatureResult& other);
    CheckSignatureResult& operator=(const ParametersMap& parameters);

    // The code is stored before the flags are read: a bad flags value leaves
    // the new code and the old flags.
    void initializeFromParametersMap(const ParametersMap& parameters);
    // A copy of `base` with the two entries set (replacing earlier values).
    ParametersMap getAsParametersMap(const ParametersMap& base) const;
    operator ParametersMap() const;

    tagCheckSignatureResult getResult() const;
    void setResult(tagCheckSignatureResult result);
    bool isValid() const;

    // ORs the flag in; no operation clears a flag.
    void setAdditionalResult(AdditionalCheckResult additional);
    bool additionalResultExists() const;

    // Merges `other` into this result (larger code wins, flags ORed) and
    // returns the merged code.
    tagCheckSignatureResult updateResult(const CheckSignatureResult& other);

    // Compares codes only, as signed integers.
    bool operator>(const CheckSignatureResult& other) const;

    std::wstring getResultAsString() const;
    std::wstring getAdditionalResultAsString() const;

    // Codes outside 1..3 give the text of "not defined".
    static std::wstring formatResultAsString(tagCheckSignatureResult result);
    // Revoked text, then (each after CR LF when not first) the
    // invalid-purpose and the too-many-checks texts; other bits add nothing.
    static std::wstring formatAdditionalResultAsString(AdditionalCheckResult additional);

private:
    int m_result;
    int m_additionalResult;
};

}  // namespace common
}  // namespace nvs
