#pragma once

#include <cstdint>

namespace nvs
{
namespace gost
{
// The filters of a key-registry check. The model names no filter itself:
// a filter is known by its number, which the key-registry parameter list
// takes as the 32-bit id of the parameter that carries the filter's value.
class FilterValue
{
public:
    enum FilterType : std::uint32_t
    {
    };
};
}  // namespace gost
}  // namespace nvs
