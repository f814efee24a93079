#include "nv_alloc.h"

#include <stdlib.h>

void GetNvAlloc(nv_alloc_func_ptr_t* alloc, nv_free_func_ptr_t* release)
{
    if (alloc != NULL)
        *alloc = malloc;
    if (release != NULL)
        *release = free;
}
