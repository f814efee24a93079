/*
 * Format-aware reader of the container-signature library.
 *
 * A portable-executable (PE) image carries two header fields that change
 * when the image is signed or stamped: the optional header's CheckSum and
 * the security (certificate table) entry of the data directory. The reader
 * wraps a byte source, decides once at creation whether it holds a PE32 or
 * PE32+ image, and from then on hands out every read with the bytes of
 * those fields set to zero, so that a content hash does not depend on them.
 * Any other content reads unchanged. The reader is itself a
 * JvtReaderCallback plus a context, usable wherever a callback is taken.
 */
#ifndef NVS_CRYPTO_JVT_FORMAT_AWARE_READER_H
#define NVS_CRYPTO_JVT_FORMAT_AWARE_READER_H

#include <stddef.h>
#include <stdint.h>

#include "jvt.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* JvtReaderCallback reads up to |bufferSize| bytes at |offset| into
     * |buffer| and stores the count in |*bytesRead|; a count of 0 means the end
     * of the data. A negative result aborts the read and is handed on. */
    typedef JvtResult (*JvtReaderCallback)(void* context, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize,
                                           uint32_t* bytesRead);

    /* What the format detection found. */
    typedef enum JvtFileFormat
    {
        jvtFileFormatUnspecified = 0, /* not PE: nothing is masked */
        jvtFileFormatPortableExecutable32 = 1,
        jvtFileFormatPortableExecutable64 = 2,
        jvtFileFormatEnumLastValue = 2
    } JvtFileFormat;

    /* JvtCreateFormatAwareReaderFromBuffer makes a reader over the |bufferSize|
     * bytes at |bufferData|, which it does not copy: they must outlive the
     * reader. On success it returns jvtOk and writes the reader's callback to
     * |*outReaderCallbackFunction|, its context to |*outCallbackContext| and,
     * when |outFileFormat| is not null, the detected format. It returns
     * jvtErrInvalidArgument when |bufferData| is null with a size that is not
     * 0 or when either required out-pointer is null, and jvtErrBadAlloc when
     * memory is exhausted. Content that is not PE is not an error. Not gated by
     * the initialisation test. Release the reader with
     * JvtDestroyFormatAwareReader. */
    JvtResult JvtCreateFormatAwareReaderFromBuffer(const uint8_t* bufferData, size_t bufferSize,
                                                   JvtReaderCallback* outReaderCallbackFunction,
                                                   void** outCallbackContext, JvtFileFormat* outFileFormat);

    /* JvtCreateFormatAwareReaderFromCallback is the same over the caller's
     * callback and context, which must outlive the reader; reads are passed to
     * them unchanged. It returns jvtErrInvalidArgument when the callback, its
     * context or a required out-pointer is null. A negative result of the
     * callback during the detection is returned unchanged and no reader is
     * made; so is jvtErrCallbackRead when the callback reports more bytes than
     * it was asked for. */
    JvtResult JvtCreateFormatAwareReaderFromCallback(JvtReaderCallback readerCallbackFunction, void* callbackContext,
                                                     JvtReaderCallback* outReaderCallbackFunction,
                                                     void** outCallbackContext, JvtFileFormat* outFileFormat);

    /* JvtDestroyFormatAwareReader releases a reader. |callbackContext| must be
     * a context that a creator above returned, or null (ignored). */
    void JvtDestroyFormatAwareReader(void* callbackContext);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_FORMAT_AWARE_READER_H */
