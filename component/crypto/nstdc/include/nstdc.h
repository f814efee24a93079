/*
 * Allocation and atomic counters of the container-signature library.
 *
 * Every buffer and object the library hands out comes from NstdcAlloc and
 * goes back through NstdcFree; counters shared between threads (the
 * initialisation counter, reference counts) change only through the atomic
 * operations below.
 */
#ifndef NVS_CRYPTO_NSTDC_H
#define NVS_CRYPTO_NSTDC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* NstdcAtomicCounter is a signed 32-bit counter. Read and change it only
     * through NstdcAtomicRead, NstdcAtomicInc and NstdcAtomicDec. */
    typedef int32_t NstdcAtomicCounter;

    /* NstdcAlloc returns a block of |size| bytes from the C library's malloc, or
     * null when |size| is 0 or memory is exhausted. Release it with NstdcFree. */
    void* NstdcAlloc(size_t size);

    /* NstdcFree releases a block from NstdcAlloc. A null pointer is allowed. */
    void NstdcFree(void* pointer);

    /* NstdcAtomicRead returns the current value of |counter|. */
    int32_t NstdcAtomicRead(const NstdcAtomicCounter* counter);

    /* NstdcAtomicInc increments |counter| as one locked step and returns the new
     * value. */
    int32_t NstdcAtomicInc(NstdcAtomicCounter* counter);

    /* NstdcAtomicDec decrements |counter| as one locked step and returns the new
     * value. */
    int32_t NstdcAtomicDec(NstdcAtomicCounter* counter);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_NSTDC_H */
