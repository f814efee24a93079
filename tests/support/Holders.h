#pragma once

// Holders of the library objects the tests make: each releases its object
// with the library's own function on every path out of a test.

#include "Held.h"
#include "lumo.h"
#include "property.h"

#include <gcrypt.h>

#include <cstdint>

namespace nvs_test
{
using nvs_tool::Held;
using nvs_tool::out;

using LumoInstance = Held<tagHLUMO, LUMO_Instance_Delete>;
using LumoList = Held<tagHLUMOLIST, LUMO_ParList_Delete>;
// A buffer the key-registry library allocated.
using LumoBuffer = Held<std::uint8_t, LUMO_Free>;

inline void removeTree(HDATA tree)
{
    DATA_Remove(tree, nullptr);
}
// A detached property tree with everything below it.
using DataTree = Held<tagHDATA, removeTree>;

using GcryMpi = Held<gcry_mpi, gcry_mpi_release>;
using GcryPoint = Held<gcry_mpi_point, gcry_mpi_point_release>;
using GcrySexp = Held<gcry_sexp, gcry_sexp_release>;
using GcryContext = Held<gcry_context, gcry_ctx_release>;
}  // namespace nvs_test
