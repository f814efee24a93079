#include "nstdc.h"

#include <stdlib.h>

void* NstdcAlloc(size_t size)
{
    /* A zero-sized request is answered with null so that every caller sees
     * the same result on every C library. */
    if (size == 0)
        return NULL;
    return malloc(size);
}

void NstdcFree(void* pointer)
{
    free(pointer);
}

int32_t NstdcAtomicRead(const NstdcAtomicCounter* counter)
{
    return __atomic_load_n(counter, __ATOMIC_SEQ_CST);
}

int32_t NstdcAtomicInc(NstdcAtomicCounter* counter)
{
    return __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

int32_t NstdcAtomicDec(NstdcAtomicCounter* counter)
{
    return __atomic_sub_fetch(counter, 1, __ATOMIC_SEQ_CST);
}
