// urx::typeid_t: the 32-bit type identifier of run-time type descriptions.
#pragma once

#include <cstdint>

namespace urx
{

enum typeid_t : uint32_t
{
};

}  // namespace urx
