/*
 * Narrows the base signature algorithm to GOST2001 and GOST2012. The constructors that take a
 * type, a name, another algorithm or a parameter map validate it, and getGost2012 validates again
 * before it answers. Reading from a parameter map is inherited and is followed by the check. A
 * list of algorithms is stored as indexed "salg" keys, which the static pair writes out and reads
 * back into a vector, placing each element by its index.
 */
#include "GostSignatureAlgorithm.h"

#include <limits>
#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/lexical_cast.hpp>

#include "Conversion.h"

namespace nvs
{
namespace gost
{
GostSignatureAlgorithm::GostSignatureAlgorithm() : nvs::SignatureAlgorithm()
{
}

GostSignatureAlgorithm::GostSignatureAlgorithm(const nvs::SignatureAlgorithm& algorithm) : nvs::SignatureAlgorithm()
{
    // Takes only the type, through the base's conversion to SignatureAlgorithmType, and then
    // refuses any type that is not GOST.
    m_type = static_cast<SignatureAlgorithmType>(algorithm);
    GostSignatureAlgorithm::checkValidity(false);
}

GostSignatureAlgorithm::GostSignatureAlgorithm(SignatureAlgorithmType type) : nvs::SignatureAlgorithm(type)
{
    GostSignatureAlgorithm::checkValidity(false);
}

GostSignatureAlgorithm::GostSignatureAlgorithm(const std::wstring& name) : nvs::SignatureAlgorithm(name)
{
    GostSignatureAlgorithm::checkValidity(false);
}

GostSignatureAlgorithm::GostSignatureAlgorithm(const ParametersMap& parameters, bool allowUndefinedRead,
                                               bool allowUndefinedCheck)
    : nvs::SignatureAlgorithm()
{
    // allowUndefinedRead governs the base reader and allowUndefinedCheck the check that follows,
    // so a caller can read leniently and still refuse type 0.
    initializeFromParametersMap(parameters, allowUndefinedRead);
    GostSignatureAlgorithm::checkValidity(allowUndefinedCheck);
}

GostSignatureAlgorithm::GostSignatureAlgorithm(const GostSignatureAlgorithm& other) : nvs::SignatureAlgorithm(other)
{
}

GostSignatureAlgorithm& GostSignatureAlgorithm::operator=(const GostSignatureAlgorithm& other)
{
    nvs::SignatureAlgorithm::operator=(other);
    return *this;
}

GostSignatureAlgorithm& GostSignatureAlgorithm::operator=(const ParametersMap& parameters)
{
    initializeFromParametersMap(parameters, false);
    checkValidity(false);
    return *this;
}

GostSignatureAlgorithm::~GostSignatureAlgorithm() = default;

GostSignatureAlgorithm::operator ParametersMap() const
{
    // SIZE_MAX as the index yields the single unindexed key.
    return getAsParametersMap(SIZE_MAX, ParametersMap());
}

void GostSignatureAlgorithm::checkValidity(bool allowUndefined) const
{
    // E.g. type 0 passes only when allowUndefined is set; every other type that is not GOST
    // throws.
    if ((allowUndefined && m_type == SignatureAlgorithmUndefined) || m_type == GOST2001 || m_type == GOST2012)
        return;
    throw std::invalid_argument("Undefined signature algorithm: " + std::to_string(static_cast<int>(m_type)));
}

bool GostSignatureAlgorithm::getGost2012() const
{
    checkValidity(false);
    return m_type == GOST2012;
}

ParametersMap GostSignatureAlgorithm::getObjectsSeqAsParametersMap(
    const std::vector<GostSignatureAlgorithm>& algorithms, const ParametersMap& base)
{
    ParametersMap result(base);
    // The vector position becomes the key index, so reading the map back puts each element into
    // the same slot.
    for (std::size_t i = 0; i < algorithms.size(); ++i)
    {
        // An entry already in the base map keeps its value.
        for (const auto& entry : algorithms[i].getAsParametersMap(i, ParametersMap()))
            result.insert(entry);
    }
    return result;
}

std::vector<GostSignatureAlgorithm> GostSignatureAlgorithm::initializeObjectsSeqFromParametersMap(
    const ParametersMap& parameters)
{
    std::vector<GostSignatureAlgorithm> result;
    for (const auto& entry : parameters)
    {
        // Keys arrive in the map's string order, not numeric order ("salg_10" comes before
        // "salg_2"); placing elements by index makes that order harmless.
        if (!boost::algorithm::starts_with(entry.first, s_algorithmParameterName))
            continue;
        // The character after "salg" is the separator; the index follows it.
        const std::wstring indexText = entry.first.substr(s_algorithmParameterName.size() + 1);
        // A minus sign would wrap around to a huge unsigned index: refuse it
        // instead of addressing outside the vector.
        if (!indexText.empty() && indexText[0] == L'-')
            throw std::invalid_argument("Negative sequence index in parameter " + nvs::convert(entry.first, 0));
        const std::size_t index = boost::lexical_cast<unsigned long>(indexText);
        // The largest index would make the grown size, index + 1, wrap round to
        // 0 and the element land outside the vector.
        if (index == std::numeric_limits<std::size_t>::max())
            throw std::invalid_argument("Sequence index out of range in parameter " + nvs::convert(entry.first, 0));
        ParametersMap single;
        single[s_algorithmParameterName] = entry.second;
        // Each value is checked alone with undefined refused, so one non-GOST entry makes the
        // whole list throw.
        GostSignatureAlgorithm element(single, false, false);
        if (result.size() <= index)
            result.resize(index + 1);
        // Two keys that parse to the same index, such as "salg_1" and "salg_01", leave the one
        // read later.
        result[index] = element;
    }
    return result;
}
}  // namespace gost
}  // namespace nvs
