/* The GOST R 34.11-94 / R 34.10-2001 primitives of the key-registry library
 * (static library nvs_cryptoc): GOST 28147-89 block operations, the
 * GOST R 34.11-94 hash, multi-precision and Montgomery arithmetic, and
 * GOST R 34.10-2001 verification. */
#ifndef NVS_CRYPTOC_H
#define NVS_CRYPTOC_H

#include "cryptoc_base.h"
#include "gost28147.h"
#include "lmath.h"
#include "lr34_10_2001.h"
#include "r34_11_1994.h"

#endif /* NVS_CRYPTOC_H */
