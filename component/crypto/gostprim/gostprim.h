/*
 * GOST R 34.11-2012 (Streebog) hashing and GOST R 34.10-2012 signature
 * verification behind a caller-owned context protocol.
 *
 * Context protocol. Every context lives in memory the caller provides. An
 * init or clone call with a null buffer, or with *size smaller than needed,
 * stores the size needed in *size and returns GOST_ERR_BUFFER_SIZE (-2);
 * given a large enough buffer it builds the context there and hands back a
 * handle that points into that buffer. The buffer must stay in place until
 * the matching clear call, which releases what the context holds and wipes
 * it; the caller then frees the buffer. After clear the same buffer may be
 * initialised again.
 *
 * Byte order (the conventions of the published GOST profiles for CMS and
 * X.509; L is 32 for the 256-bit curves and 64 for the 512-bit ones):
 *   - public key: X then Y, L bytes each, each little-endian; these are the
 *     octets of a certificate's GOST public key;
 *   - signature:  r then s, L bytes each, each little-endian; this is the
 *     byte reverse of the CMS and X.509 signature value (s then r,
 *     big-endian);
 *   - digest:     read as one little-endian number, which is how the
 *     Streebog output of this component is meant to be used.
 *
 * Results: GOST_OK (0) on success; negative GOST_ERR_ codes on failure;
 * Gost_R34_10_2012_verify answers GOST_SIGNATURE_INVALID (1) for a
 * well-formed signature that does not verify. Nothing here logs, aborts or
 * keeps global state beyond the one-time libgcrypt set-up, which is
 * thread-safe. A context is used by one thread at a time.
 */
#ifndef NVS_COMPONENT_CRYPTO_GOSTPRIM_GOSTPRIM_H
#define NVS_COMPONENT_CRYPTO_GOSTPRIM_GOSTPRIM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C"
{
#endif

#define GOST_OK 0
#define GOST_SIGNATURE_INVALID 1
/* A null pointer, a zero or wrong size, a handle that is not a live context. */
#define GOST_ERR_INVALID_ARGUMENT (-1)
/* No buffer, or a buffer that is too small: *size holds the size needed. */
#define GOST_ERR_BUFFER_SIZE (-2)
/* A digest length, curve or flag value this component does not offer. */
#define GOST_ERR_UNSUPPORTED (-3)
/* A call out of order: update after final, verify without a public key. */
#define GOST_ERR_STATE (-4)
/* libgcrypt could not be set up or failed. */
#define GOST_ERR_LIBRARY (-5)

    /* Curves for GOST R 34.10-2012 verification. The values are fixed: they are
       stored in signatures and registries. */
    typedef enum GostCurveId
    {
        GostCurve256CryptoPro_R3410_2001A = 1, /* 1.2.643.2.2.35.1 */
        GostCurve256CryptoPro_R3410_2001B = 2, /* 1.2.643.2.2.35.2 */
        GostCurve256CryptoPro_R3410_2001C = 3, /* 1.2.643.2.2.35.3 */
        GostCurve256Tc26_Gost3410_2012A = 4,   /* 1.2.643.7.1.2.1.1.1 */
        GostCurve512Tc26_Gost3410_2012A = 100, /* 1.2.643.7.1.2.1.2.1 */
        GostCurve512Tc26_Gost3410_2012B = 101, /* 1.2.643.7.1.2.1.2.2 */
        GostCurve512Tc26_Gost3410_2012C = 102  /* 1.2.643.7.1.2.1.2.3 */
    } GostCurveId;

    typedef struct GostR3411Context* GOST_R34_11_HANDLE;
    typedef struct GostR3410Context* GOST_R34_10_HANDLE;

    /* Gost_R34_11_2012_init starts a Streebog computation with a digest of
       |digestBits| (256 or 512) in |buffer| of *|size| bytes and stores its
       handle in *|handle|. Size protocol as above: with a null |buffer| the
       handle may be null. Returns GOST_OK, GOST_ERR_BUFFER_SIZE,
       GOST_ERR_UNSUPPORTED for other digest lengths, GOST_ERR_INVALID_ARGUMENT,
       GOST_ERR_LIBRARY. On failure *|handle| is left null when given. */
    int Gost_R34_11_2012_init(void* buffer, size_t* size, unsigned digestBits, GOST_R34_11_HANDLE* handle);

    /* Gost_R34_11_update feeds |dataSize| bytes at |data| (null allowed with
       size 0). It neither copies the data nor allocates. GOST_ERR_STATE after
       Gost_R34_11_final. */
    int Gost_R34_11_update(GOST_R34_11_HANDLE handle, const void* data, size_t dataSize);

    /* Gost_R34_11_final finishes the computation and writes the digest (32 or
       64 bytes, the byte order libgcrypt and the GOST profiles use) to |digest|,
       whose size |digestSize| must be at least the digest length
       (GOST_ERR_INVALID_ARGUMENT otherwise, and the context is untouched). A
       second call writes the same digest again. */
    int Gost_R34_11_final(GOST_R34_11_HANDLE handle, void* digest, size_t digestSize);

    /* Gost_R34_11_clone copies the running state of |source| into a new context
       in |buffer| (size protocol as for init); both continue independently. */
    int Gost_R34_11_clone(GOST_R34_11_HANDLE source, void* buffer, size_t* size, GOST_R34_11_HANDLE* handle);

    /* Gost_R34_11_clear releases and wipes the context. A null handle, or one
       already cleared, is ignored. Returns GOST_OK. */
    int Gost_R34_11_clear(GOST_R34_11_HANDLE handle);

    /* Gost_R34_10_2012_init prepares a verification context for |curve| in
       |buffer| (size protocol as above). |flags| must be 0
       (GOST_ERR_UNSUPPORTED otherwise, as for an unknown curve). */
    int Gost_R34_10_2012_init(void* buffer, size_t* size, GostCurveId curve, unsigned flags,
                              GOST_R34_10_HANDLE* handle);

    /* Gost_R34_10_2012_set_public_key loads the public key: exactly 2L bytes, X
       then Y, each little-endian (GOST_ERR_INVALID_ARGUMENT for another size; the
       context then has no key). A point that is not on the curve is taken, and
       no signature verifies with it: a damaged key is a verdict, not an error.
       A key set before is replaced. */
    int Gost_R34_10_2012_set_public_key(GOST_R34_10_HANDLE handle, const void* key, size_t keySize);

    /* Gost_R34_10_2012_verify checks a signature (exactly 2L bytes, r then s,
       each little-endian) over a digest of 32 or 64 bytes read as a
       little-endian number. GOST_OK when it verifies; GOST_SIGNATURE_INVALID
       when it does not, including r or s equal to 0 or not less than the
       group order q; GOST_ERR_STATE without a public key;
       GOST_ERR_INVALID_ARGUMENT for wrong sizes or null pointers. */
    int Gost_R34_10_2012_verify(GOST_R34_10_HANDLE handle, const void* digest, size_t digestSize, const void* signature,
                                size_t signatureSize);

    /* Gost_R34_10_2012_clear releases and wipes the context; null or cleared
       handles are ignored. Returns GOST_OK. */
    int Gost_R34_10_2012_clear(GOST_R34_10_HANDLE handle);

    /* CryptoPro_GetLibraryVersion stores a pointer to this component's version
       text (static, not to be freed) in *|version|. GOST_ERR_INVALID_ARGUMENT
       for a null |version|, GOST_ERR_LIBRARY when libgcrypt cannot be set up. */
    int CryptoPro_GetLibraryVersion(const char** version);

#ifdef __cplusplus
}
#endif

#endif
