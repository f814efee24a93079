#include "ParametersMap.h"

#include <stdexcept>

#include <boost/format.hpp>

namespace nvs
{

std::wstring extractParameter(const ParametersMap& map, const std::wstring& key)
{
    const auto it = map.find(key);
    if (it == map.end())
        throw NotFoundException("Parameter " + convert(key, 0) + " doesn't exist in parameters map.");
    return it->second;
}

std::wstring extractParameter(const ParametersMap& map, const std::wstring& key, const std::wstring& defaultValue)
{
    const auto it = map.find(key);
    return it == map.end() ? defaultValue : it->second;
}

std::wstring extractParameter(const ParametersMap& map, const std::wstring& key, const wchar_t* defaultValue)
{
    return extractParameter(map, key, std::wstring(defaultValue));
}

template <>
std::vector<unsigned char> extractParameter<std::vector<unsigned char>>(const ParametersMap& map,
                                                                        const std::wstring& key)
{
    return convertHexStringToByteSeq(extractParameter(map, key));
}

template <> std::wstring extractParameter<std::wstring>(const ParametersMap& map, const std::wstring& key)
{
    return extractParameter(map, key);
}

std::wstring formatParameterName(const std::wstring& name, const std::wstring& prefix, std::size_t index)
{
    const std::wstring suffix = (index == NoParameterIndex) ? std::wstring() : L"_" + std::to_wstring(index);
    return (boost::wformat(L"%1%%2%%3%") % prefix % name % suffix).str();
}

namespace detail
{
std::size_t readSequenceCount(const ParametersMap& map, const std::wstring& countKey)
{
    const auto it = map.find(countKey);
    if (it == map.end())
        return NoParameterIndex;
    const unsigned long count = boost::lexical_cast<unsigned long>(it->second);
    // The largest count ("-1" reads as it) stands for no count at all.
    if (count == NoParameterIndex)
        return NoParameterIndex;
    // The conversion wraps any other negative text round to a huge count;
    // refuse it, and any count larger than the number of entries that could
    // hold the elements, before anything is reserved.
    const bool negative = !it->second.empty() && it->second[0] == L'-' && count != 0;
    if (negative || count > map.size())
    {
        throw std::out_of_range("Parameter " + convert(countKey, 0) + " holds the element count " +
                                convert(it->second, 0) + ", which is out of range.");
    }
    return count;
}
}  // namespace detail

}  // namespace nvs
