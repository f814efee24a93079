#pragma once

// Helpers with which the model types read values out of parameter maps, form
// indexed keys and store sequences of objects.
//
// A parameter map is a std::map from wide key to wide value. Numbers are
// decimal text, flags "1" or "0", byte strings upper-case hexadecimal and plain
// texts are stored as they are.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>

#include "Conversion.h"
#include "Exceptions.h"

namespace nvs
{

using ParametersMap = std::map<std::wstring, std::wstring>;

// The index that means "no index": keys formed with it carry no suffix.
constexpr std::size_t NoParameterIndex = SIZE_MAX;

// extractParameter returns the value under |key|; a missing key throws
// NotFoundException "Parameter <key> doesn't exist in parameters map.".
std::wstring extractParameter(const ParametersMap& map, const std::wstring& key);

// extractParameter returns the value under |key|, or |defaultValue| when the
// key is missing (a present but empty value is returned as it is).
std::wstring extractParameter(const ParametersMap& map, const std::wstring& key, const std::wstring& defaultValue);
std::wstring extractParameter(const ParametersMap& map, const std::wstring& key, const wchar_t* defaultValue);

// extractParameter<T> (required form) returns the value under |key| converted
// with boost::lexical_cast (the whole text must convert, else
// boost::bad_lexical_cast); a missing key throws NotFoundException.
template <typename T> T extractParameter(const ParametersMap& map, const std::wstring& key)
{
    return boost::lexical_cast<T>(extractParameter(map, key));
}

// Byte strings are hexadecimal text (convertHexStringToByteSeq and its
// std::runtime_error texts).
template <>
std::vector<unsigned char> extractParameter<std::vector<unsigned char>>(const ParametersMap& map,
                                                                        const std::wstring& key);

template <> std::wstring extractParameter<std::wstring>(const ParametersMap& map, const std::wstring& key);

// extractParameter (defaulting form) returns the value under |key| converted to
// T, or a copy of |defaultValue| when the key is missing. A present value is
// always converted, even an empty one.
template <typename T> T extractParameter(const ParametersMap& map, const std::wstring& key, const T& defaultValue)
{
    const auto it = map.find(key);
    if (it == map.end())
        return defaultValue;
    return boost::lexical_cast<T>(it->second);
}

// formatParameterName returns prefix + name, then "_" + index in decimal unless
// |index| is NoParameterIndex: ("sourceName", "file", 2) gives
// "filesourceName_2".
std::wstring formatParameterName(const std::wstring& name, const std::wstring& prefix, std::size_t index);

namespace detail
{
// readSequenceCount reads the element count stored under |countKey|. A missing
// key, and the count NoParameterIndex itself ("-1" reads as it), give
// NoParameterIndex. A count that does not convert throws
// boost::bad_lexical_cast; any other negative count, or one larger than the map
// could describe, throws std::out_of_range: a count is checked, never wrapped
// round.
std::size_t readSequenceCount(const ParametersMap& map, const std::wstring& countKey);
}  // namespace detail

// initializeObjectsSeqFromParametersMap reads a sequence stored under |prefix|:
// with the count key (prefix + countPostfix) present, elements 0 to count - 1
// are built in order from (map, prefix, i); with it missing, one element is
// built from (map, prefix) when |singleElement| is set, and none otherwise.
// Whatever an element's constructor throws passes through; for the count see
// detail::readSequenceCount.
template <typename T>
std::vector<T> initializeObjectsSeqFromParametersMap(const ParametersMap& map, const std::wstring& prefix,
                                                     const std::wstring& countPostfix, bool singleElement)
{
    std::vector<T> result;
    const std::size_t count = detail::readSequenceCount(map, prefix + countPostfix);
    if (count != NoParameterIndex)
    {
        result.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            result.emplace_back(map, prefix, i);
    }
    else if (singleElement)
    {
        result.emplace_back(map, prefix);
    }
    return result;
}

// getObjectsSeqAsParametersMap returns a copy of |baseMap| with |objects| added:
// nothing for an empty vector; with |singleElement| set and one element, that
// element's keys without index and no count; otherwise the count under
// prefix + countPostfix and each element i's keys with index i.
template <typename T>
ParametersMap getObjectsSeqAsParametersMap(const std::vector<T>& objects, const ParametersMap& baseMap,
                                           const std::wstring& prefix, const std::wstring& countPostfix,
                                           bool singleElement)
{
    if (objects.empty())
        return baseMap;
    if (singleElement && objects.size() == 1)
        return objects.front().getAsParametersMap(baseMap, prefix, NoParameterIndex);
    ParametersMap result = baseMap;
    result[prefix + countPostfix] = std::to_wstring(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        result = objects[i].getAsParametersMap(result, prefix, i);
    return result;
}

}  // namespace nvs
