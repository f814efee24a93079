/* Property tree: nodes and paths, typed values and arrays, serialized stream. */
#ifndef NVS_PROPERTY_PROPERTY_H
#define NVS_PROPERTY_PROPERTY_H

#include "tpx_data.h"
#include "tpx_prop.h"
#include "tpx_serialize.h"
#include "tpx_types.h"

#endif /* NVS_PROPERTY_PROPERTY_H */
