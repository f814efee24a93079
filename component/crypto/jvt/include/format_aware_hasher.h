/*
 * PE-aware hasher of the container-signature library.
 *
 * Computes in one pass, over data pushed in pieces of any size, the digest
 * that hashing the content through the format-aware reader gives: for a
 * PE32 or PE32+ image the optional header's CheckSum and the security entry
 * of the data directory count as zeros, for anything else the bytes count as
 * they are. It never reads ahead: until the header tells the format it keeps
 * two running digests, one over the plain bytes and one over the masked
 * bytes, and it reports the format when finalised.
 *
 * Unlike the format-aware reader it requires the data directory to end
 * exactly where the optional header ends; an image where it does not is
 * hashed plain and reported as not PE.
 */
#ifndef NVS_CRYPTO_JVT_FORMAT_AWARE_HASHER_H
#define NVS_CRYPTO_JVT_FORMAT_AWARE_HASHER_H

#include <stddef.h>
#include <stdint.h>

#include "format_aware_reader.h"
#include "jvt.h"
#include "jvt_crypto.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct JvtFormatAwareContentHandlerObject JvtFormatAwareContentHandler;

    /* JvtCreateFormatAwareHasher makes the PE-aware hasher as a JvtHasher of
     * |hashAlgoritm|, ready for data; it is used and released with the hasher
     * operations of jvt_crypto.h. Finalising it does not report the format.
     * jvtErrNotInitialized, jvtErrInvalidArgument for a null out-pointer or an
     * unknown algorithm, jvtErrBadAlloc, or the hasher creation failure. */
    JvtResult JvtCreateFormatAwareHasher(JvtHashAlgorithmId hashAlgoritm, JvtHasher** newHasher);

    /* JvtFormatAwareContentHandler_Create makes a handler with two fresh
     * hashers of |hashAlgoritm| and stores it in |*newHandler|.
     * jvtErrInvalidArgument for a null out-pointer, jvtErrBadAlloc, or the
     * hasher creation failure. Not gated by the initialisation test. */
    JvtResult JvtFormatAwareContentHandler_Create(JvtHashAlgorithmId hashAlgoritm,
                                                  JvtFormatAwareContentHandler** newHandler);

    /* JvtFormatAwareContentHandler_Update feeds the next |dataSize| bytes.
     * jvtErrInvalidArgument for a null handler or null data with a non-zero
     * size; jvtErrInvalidState after finalisation or an earlier failure (until
     * a reset); any internal failure makes the handler dead and gives
     * jvtErrInvalidState. */
    JvtResult JvtFormatAwareContentHandler_Update(JvtFormatAwareContentHandler* handler, const void* data,
                                                  size_t dataSize);

    /* JvtFormatAwareContentHandler_Finalize writes the digest (the masked one
     * for a PE image, else the plain one) to |digestData|, whose size must be
     * the digest size, and the format to |*outFileFormat| when that is not
     * null. The handler is dead afterwards until a reset. */
    JvtResult JvtFormatAwareContentHandler_Finalize(JvtFormatAwareContentHandler* handler, uint8_t* digestData,
                                                    size_t digestDataSize, JvtFileFormat* outFileFormat);

    /* JvtFormatAwareContentHandler_Reset starts a new content. */
    JvtResult JvtFormatAwareContentHandler_Reset(JvtFormatAwareContentHandler* handler);

    /* JvtFormatAwareContentHandler_Clone makes an independent copy with the
     * same running state. */
    JvtResult JvtFormatAwareContentHandler_Clone(JvtFormatAwareContentHandler* handler,
                                                 JvtFormatAwareContentHandler** clonedHandler);

    /* JvtFormatAwareContentHandler_Delete releases a handler; jvtErrInvalidArgument
     * for null. */
    JvtResult JvtFormatAwareContentHandler_Delete(JvtFormatAwareContentHandler* handler);

    /* The digest size and algorithm of the handler's hashers; 0 for null. */
    size_t JvtFormatAwareContentHandler_GetHashDigestSize(JvtFormatAwareContentHandler* handler);
    JvtHashAlgorithmId JvtFormatAwareContentHandler_JvtHashAlgorithmIdentifier(JvtFormatAwareContentHandler* handler);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_FORMAT_AWARE_HASHER_H */
