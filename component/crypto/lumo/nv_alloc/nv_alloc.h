/* Allocation provider of the key-registry library. */
#ifndef NVS_LUMO_NV_ALLOC_H
#define NVS_LUMO_NV_ALLOC_H

#include "lumo.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* GetNvAlloc stores malloc and free into whichever pointer is non-null. */
    void GetNvAlloc(nv_alloc_func_ptr_t* alloc, nv_free_func_ptr_t* release);

#ifdef __cplusplus
}
#endif

#endif
