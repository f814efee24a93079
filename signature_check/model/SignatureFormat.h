#pragma once

#include <istream>
#include <map>
#include <string>

#include "ParametersMapType.h"

namespace nvs
{
namespace gost
{
extern const std::wstring s_signatureFormatParameterName;  // "signatureFormat"

// The signature format of an attempt: V1 and V2 (signed key registry), V3
// (hash catalog).
class SignatureFormat
{
public:
    enum Format : int
    {
        FormatUndefined = 0,
        V1 = 1,
        V2 = 2,
        V3 = 3
    };

    SignatureFormat();
    SignatureFormat(Format format);
    explicit SignatureFormat(const std::wstring& name);
    // Reads "signatureFormat" with default V1; a missing key throws
    // nvs::NotFoundException when `required`.
    SignatureFormat(const ParametersMap& parameters, bool required);
    SignatureFormat& operator=(const ParametersMap& parameters);
    virtual ~SignatureFormat();

    void initializeFromParametersMap(const ParametersMap& parameters, Format defaultFormat, bool required);
    ParametersMap getAsParametersMap(const ParametersMap& base) const;
    operator ParametersMap() const;

    // A format without a name: std::invalid_argument
    // "Unknown GOST Signature Format: <number>".
    static std::wstring convertToString(Format format);
    static std::string convertToStringA(Format format);
    // Case-insensitive; the empty text gives 0; an unknown name:
    // std::invalid_argument "Unrecognized GOST Signature Format: <name>".
    static Format fromStringToFormat(const std::wstring& name);

    std::wstring getStringFormated() const;
    std::string getStringFormatedA() const;
    void fromStringFormated(const std::wstring& name);
    void fromStringFormated(const std::string& utf8Name);

    // Empty for V1..V3, else "Unknown GOST Signature Format: <number>".
    std::wstring isValid() const;
    // V1 and V2 are interchangeable; otherwise the numbers must be equal.
    bool isEqual(const SignatureFormat& other) const;

    Format getFormat() const;
    void setFormat(Format format);
    bool isV3() const;

private:
    Format m_format;
};

// Reads one whitespace-delimited word and parses it when the read succeeded.
std::wistream& operator>>(std::wistream& stream, SignatureFormat& format);
}  // namespace gost
}  // namespace nvs
