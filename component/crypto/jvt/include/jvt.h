/*
 * Container-signature library: the frame every public operation shares.
 *
 * Calling conventions of the public interface:
 *  1. An operation first checks JvtIsInitializedLibrary and returns
 *     jvtErrNotInitialized (or 0 / null for value queries) when the library
 *     is not initialised, touching nothing.
 *  2. A required pointer that is null, a required count or size that is 0, or
 *     a data pointer that is null while its size is not 0 gives
 *     jvtErrInvalidArgument. A null data pointer with a size of 0 is an empty
 *     input.
 *  3. Out-parameters are written only on success unless an operation says
 *     otherwise.
 *  4. Buffers handed to the caller come from NstdcAlloc and go back through
 *     NstdcFree; objects through their own destroy or delete operation.
 *  5. Objects are records behind opaque handles; polymorphic ones begin with
 *     a pointer to a constant table of operations.
 */
#ifndef NVS_CRYPTO_JVT_H
#define NVS_CRYPTO_JVT_H

#include <stdint.h>

#include "nstdc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* JvtResult is the result of every library operation: 0 success, positive
 * information, negative error. Only a value below zero is a failure. */
typedef int32_t JvtResult;

enum
{
    jvtOk = 0,
    jvtErrOk = 0,
    jvtSignatureNotFound = 1,
    jvtIncompleteSignature = 2,
    jvtErrNotInitialized = -1,
    jvtErrInvalidState = -2,
    jvtErrInvalidArgument = -3,
    jvtErrInvalidFormat = -4,
    jvtErrNotImplemented = -5,
    jvtErrInvalidValue = -6,
    jvtErrBadAlloc = -7,
    jvtErrUnknown = -8,
    jvtErrNotEnough = -9,
    jvtErrAlreadyExists = -10,
    jvtErrNotFound = -11,
    jvtErrCryptoLib = -12,
    jvtErrInvalidSignature = -13,
    jvtErrInvalidSize = -14,
    jvtErrSigningFailed = -15,
    jvtErrCallbackRead = -16,
    jvtErrUntrusted = -17,
    jvtErrNotMatched = -18,
    jvtErrRdbAbsent = -19,
    jvtErrRdbAlreadyExists = -20,
    jvtErrIncorrectInternalDataAlignment = -21
};

/* Byte offset in a stream and byte count. */
typedef uint64_t file_pos_t;
typedef uint64_t file_size_t;

/* A point in time: 100-nanosecond intervals since 1601-01-01 00:00:00 UTC,
 * the unit of the DER codec's der_time_t. */
typedef uint64_t JvtDatetime;

/* Hash algorithms of the library; 32 bits wide. */
typedef enum JvtHashAlgorithmId
{
    jvtHashAlgorithmInvalid = 0,
    jvtGost3411_2012_256 = 1, /* GOST R 34.11-2012, 256-bit digest */
    jvtGost3411_2012_512 = 2, /* GOST R 34.11-2012, 512-bit digest */
    jvtHashAlgorithmMaxId = 0xFFFFFFFF
} JvtHashAlgorithmId;

/* JvtInitializeLibrary counts one more initialisation of the library and
 * returns jvtOk. When the counter, taken as unsigned, is already above
 * 1,000,000,000 it returns jvtErrInvalidState and leaves the counter as it
 * is. Each successful call needs one JvtDeInitializeLibrary. */
JvtResult JvtInitializeLibrary(void);

/* JvtDeInitializeLibrary takes back one initialisation. It returns
 * jvtErrInvalidState, leaving the counter as it is, when the library is not
 * initialised, and jvtErrInvalidState when the decremented counter is below
 * zero (a race with another de-initialisation); otherwise jvtOk. */
JvtResult JvtDeInitializeLibrary(void);

/* JvtIsInitializedLibrary returns 1 while at least one initialisation is
 * outstanding, else 0. */
int JvtIsInitializedLibrary(void);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_H */
