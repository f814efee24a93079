/*
 * Inside view of the GOST primitives component, for the test-only signer and
 * the component's own tests. Not part of the component's interface: the
 * signature libraries include gostprim.h only.
 */
#ifndef NVS_COMPONENT_CRYPTO_GOSTPRIM_INTERNAL_GOSTPRIM_INTERNAL_H
#define NVS_COMPONENT_CRYPTO_GOSTPRIM_INTERNAL_GOSTPRIM_INTERNAL_H

#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* GostPrim_EnsureLibrary sets libgcrypt up once per process (thread-safe)
       and returns GOST_OK, or GOST_ERR_LIBRARY when that failed. */
    int GostPrim_EnsureLibrary(void);

    /* The curves the component knows, including the two test curves of the
       standards, which only tests reach. */
    typedef struct GostPrimCurve
    {
        int id;               /* a GostCurveId, or 0 for a test curve */
        const char* gcryName; /* libgcrypt's name of the curve */
        size_t size;          /* L: bytes per coordinate and per signature half */
    } GostPrimCurve;

    /* GostPrim_CurveById returns the curve of a GostCurveId, or null. */
    const GostPrimCurve* GostPrim_CurveById(int id);

    /* GostPrim_CurveByName returns the curve with the given libgcrypt name
       (the component's curves and "GOST2001-test", "GOST2012-512-test"), or null. */
    const GostPrimCurve* GostPrim_CurveByName(const char* gcryName);

    /* GostPrim_Verify is the verification behind Gost_R34_10_2012_set_public_key
       and Gost_R34_10_2012_verify in one call on any known curve, with the
       component's byte order and results. */
    int GostPrim_Verify(const GostPrimCurve* curve, const void* key, size_t keySize, const void* digest,
                        size_t digestSize, const void* signature, size_t signatureSize);

#ifdef __cplusplus
}
#endif

#endif
