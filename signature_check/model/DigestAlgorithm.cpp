/*
 * Wraps a digest-algorithm id and converts it to and from text through the one id-to-name table
 * defined here. Parsing checks the table, ignoring case, before two input-only aliases, and
 * printing looks the id up in the same table, so every printable name parses back to its own id.
 * Equality and ordering use only the stored id, which is what lets the type serve as a std::map
 * key.
 */
#include "DigestAlgorithm.h"

#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>

#include "Conversion.h"

namespace nvs
{
// std::map keeps the entries sorted by id, so the parsing loop and getAlgorithmsList walk them in
// id order. DigestUndefined has no entry, so toString throws for it.
const std::map<DigestAlgorithm::Algorithm, std::wstring> mapHashAlgNames = {
    {DigestAlgorithm::SHA1, L"SHA1"},
    {DigestAlgorithm::SHA256, L"SHA256"},
    {DigestAlgorithm::GOST94, L"GOST94"},
    {DigestAlgorithm::GOST2012, L"GOST2012"},
    {DigestAlgorithm::GOST2012_512, L"GOST2012_512"},
    {DigestAlgorithm::SHA384, L"SHA384"},
    {DigestAlgorithm::SHA512, L"SHA512"},
};

DigestAlgorithm::DigestAlgorithm() : m_algorithm(DigestUndefined)
{
}

DigestAlgorithm::DigestAlgorithm(Algorithm algorithm) : m_algorithm(algorithm)
{
}

DigestAlgorithm::DigestAlgorithm(const std::wstring& name) : m_algorithm(convertStringToDigestAlgorithm(name))
{
}

// The UTF-8 text is first widened with nvs::convert and then parsed exactly as the wide
// constructor parses it.
DigestAlgorithm::DigestAlgorithm(const std::string& utf8Name)
    : m_algorithm(convertStringToDigestAlgorithm(nvs::convert(utf8Name, 0)))
{
}

bool DigestAlgorithm::operator==(const DigestAlgorithm& other) const
{
    return m_algorithm == other.m_algorithm;
}

bool DigestAlgorithm::operator!=(const DigestAlgorithm& other) const
{
    return m_algorithm != other.m_algorithm;
}

bool DigestAlgorithm::operator==(Algorithm other) const
{
    return m_algorithm == other;
}

bool DigestAlgorithm::operator!=(Algorithm other) const
{
    return m_algorithm != other;
}

// Orders by the numeric id, as std::map keys need; e.g. SHA512 (8) sorts after SHA384 (6).
bool DigestAlgorithm::operator<(const DigestAlgorithm& other) const
{
    return static_cast<int>(m_algorithm) < static_cast<int>(other.m_algorithm);
}

DigestAlgorithm::Algorithm DigestAlgorithm::convertStringToDigestAlgorithm(const std::wstring& name)
{
    // Empty text gives the undefined state rather than an error, the same state the default
    // constructor gives.
    if (name.empty())
        return DigestUndefined;
    for (const auto& entry : mapHashAlgNames)
    {
        // Compares the whole text ignoring case, so "sha256" returns SHA256 (2), while "SHA256x"
        // matches no entry.
        if (boost::algorithm::iequals(name, entry.second))
            return entry.first;
    }
    // Short names accepted on input only; never printed.
    if (boost::algorithm::iequals(name, L"GOST"))
        return GOST94;
    if (boost::algorithm::iequals(name, L"SHA2"))
        return SHA256;
    // The message carries the rejected name, converted back to narrow text.
    throw std::runtime_error("Unsupported digest algorithm - " + nvs::convert(name, 0));
}

void DigestAlgorithm::fromString(const std::wstring& name)
{
    m_algorithm = convertStringToDigestAlgorithm(name);
}

void DigestAlgorithm::fromStringA(const std::string& utf8Name)
{
    m_algorithm = convertStringToDigestAlgorithm(nvs::convert(utf8Name, 0));
}

std::wstring DigestAlgorithm::toString() const
{
    const auto found = mapHashAlgNames.find(m_algorithm);
    // Reached for DigestUndefined (0) and for any number cast into the enum that has no table
    // entry, such as 7.
    if (found == mapHashAlgNames.end())
        throw std::invalid_argument("Unknown digest algorithm: " + std::to_string(static_cast<int>(m_algorithm)));
    return found->second;
}

std::string DigestAlgorithm::toStringA() const
{
    return nvs::convert(toString(), 0);
}

DigestAlgorithm::Algorithm DigestAlgorithm::getAlgorithm() const
{
    return m_algorithm;
}

void DigestAlgorithm::setAlgorithm(Algorithm algorithm)
{
    m_algorithm = algorithm;
}

bool DigestAlgorithm::isNull() const
{
    return m_algorithm == DigestUndefined;
}

bool DigestAlgorithm::isSHAFamily() const
{
    return m_algorithm == SHA1 || m_algorithm == SHA256 || m_algorithm == SHA512;
}

bool DigestAlgorithm::isGOSTFamily() const
{
    return m_algorithm == GOST94 || m_algorithm == GOST2012 || m_algorithm == GOST2012_512;
}

std::string DigestAlgorithm::getAlgorithmsList()
{
    std::string list;
    for (const auto& entry : mapHashAlgNames)
    {
        if (!list.empty())
            list += ", ";
        // With the present table this yields "SHA1, SHA256, GOST94, GOST2012, GOST2012_512,
        // SHA384, SHA512".
        list += nvs::convert(entry.second, 0);
    }
    return list;
}
}  // namespace nvs
