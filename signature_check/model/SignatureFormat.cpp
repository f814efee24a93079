/*
 * Converts a signature format among the enum, a case-insensitive name and the "signatureFormat"
 * entry of a parameter map. Loading from a map falls back to a default format when the key is
 * missing, unless the caller requires it. The name table serves both text directions, and only the
 * three named formats have text. isValid reports formats outside V1..V3, isEqual treats V1 and V2
 * as one, and the stream operator parses a single word.
 */
#include "SignatureFormat.h"

#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/format.hpp>

#include "Conversion.h"
#include "Exceptions.h"
#include "ParametersMap.h"

namespace nvs
{
namespace gost
{
// Defined at namespace scope and declared extern in the header, so other files share this key.
const std::wstring s_signatureFormatParameterName = L"signatureFormat";

namespace
{
// FormatUndefined has no entry, so a default-constructed object throws when turned into text or
// into a map.
const std::map<SignatureFormat::Format, std::wstring> s_mapSignatureFormatToString = {
    {SignatureFormat::V1, L"V1"},
    {SignatureFormat::V2, L"V2"},
    {SignatureFormat::V3, L"V3"},
};
}

SignatureFormat::SignatureFormat() : m_format(FormatUndefined)
{
}

SignatureFormat::SignatureFormat(Format format) : m_format(format)
{
}

// An empty name gives FormatUndefined without throwing.
SignatureFormat::SignatureFormat(const std::wstring& name) : m_format(fromStringToFormat(name))
{
}

SignatureFormat::SignatureFormat(const ParametersMap& parameters, bool required) : m_format(FormatUndefined)
{
    initializeFromParametersMap(parameters, V1, required);
}

SignatureFormat& SignatureFormat::operator=(const ParametersMap& parameters)
{
    // Never required here: a missing key gives V1, and an unknown name throws before m_format is
    // assigned, so the old format stays.
    initializeFromParametersMap(parameters, V1, false);
    return *this;
}

SignatureFormat::~SignatureFormat() = default;

void SignatureFormat::initializeFromParametersMap(const ParametersMap& parameters, Format defaultFormat, bool required)
{
    std::wstring name;
    try
    {
        // Only NotFoundException is caught; any other failure of the lookup propagates.
        name = nvs::extractParameter(parameters, s_signatureFormatParameterName);
    }
    catch (const nvs::NotFoundException&)
    {
        if (required)
            throw;
        m_format = defaultFormat;
        return;
    }
    // A key that is present but empty gives FormatUndefined, not the default.
    m_format = fromStringToFormat(name);
}

ParametersMap SignatureFormat::getAsParametersMap(const ParametersMap& base) const
{
    ParametersMap result(base);
    // Throws std::invalid_argument when the format has no name.
    result[s_signatureFormatParameterName] = getStringFormated();
    return result;
}

SignatureFormat::operator ParametersMap() const
{
    return getAsParametersMap(ParametersMap());
}

std::wstring SignatureFormat::convertToString(Format format)
{
    const auto found = s_mapSignatureFormatToString.find(format);
    if (found == s_mapSignatureFormatToString.end())
        throw std::invalid_argument("Unknown GOST Signature Format: " + std::to_string(static_cast<int>(format)));
    return found->second;
}

std::string SignatureFormat::convertToStringA(Format format)
{
    return nvs::convert(convertToString(format), 0);
}

SignatureFormat::Format SignatureFormat::fromStringToFormat(const std::wstring& name)
{
    if (name.empty())
        return FormatUndefined;
    for (const auto& entry : s_mapSignatureFormatToString)
    {
        if (boost::algorithm::iequals(name, entry.second))
            return entry.first;
    }
    throw std::invalid_argument("Unrecognized GOST Signature Format: " + nvs::convert(name, 0));
}

std::wstring SignatureFormat::getStringFormated() const
{
    return convertToString(m_format);
}

std::string SignatureFormat::getStringFormatedA() const
{
    return convertToStringA(m_format);
}

void SignatureFormat::fromStringFormated(const std::wstring& name)
{
    m_format = fromStringToFormat(name);
}

void SignatureFormat::fromStringFormated(const std::string& utf8Name)
{
    fromStringFormated(nvs::convert(utf8Name, 0));
}

std::wstring SignatureFormat::isValid() const
{
    if (m_format == V1 || m_format == V2 || m_format == V3)
        return std::wstring();
    return (boost::wformat(L"Unknown GOST Signature Format: %1%") % static_cast<int>(m_format)).str();
}

bool SignatureFormat::isEqual(const SignatureFormat& other) const
{
    // Example: V1 against V2 is equal, V2 against V3 is not, and two FormatUndefined objects are
    // equal.
    if (m_format == V1 || m_format == V2)
        return other.m_format == V1 || other.m_format == V2;
    return m_format == other.m_format;
}

SignatureFormat::Format SignatureFormat::getFormat() const
{
    return m_format;
}

void SignatureFormat::setFormat(Format format)
{
    m_format = format;
}

bool SignatureFormat::isV3() const
{
    return m_format == V3;
}

std::wistream& operator>>(std::wistream& stream, SignatureFormat& format)
{
    std::wstring word;
    stream >> word;
    // A word ending exactly at end of stream sets eofbit, so good() is false and the format stays
    // unchanged.
    if (stream.good())
        format.fromStringFormated(word);
    return stream;
}
}  // namespace gost
}  // namespace nvs
