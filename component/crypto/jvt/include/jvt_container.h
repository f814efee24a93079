/*
 * Container-signature library: the embedded signature container and CRC-32.
 *
 * A signed file may carry its signature appended to its content as a
 * container (offsets from the container's first byte; L is the length of
 * the payload as stored):
 *
 *   0        4   start tag 0D 0A 3D 21 (CR, LF, "=", "!")
 *   4       16   the 12-byte header as 16 base64 characters (no padding)
 *   20       L   the payload: raw (L = size) or as base64 text
 *                (L = 4 * ceil(size / 3), "=" padded)
 *   20 + L   2   end tag "%%"
 *
 * The header (12 bytes, little-endian fields):
 *
 *   0   version      1; any other value is refused
 *   1   flags[0]     encoding: bit 0 set means the payload is base64 text
 *   2   flags[1]     0 (not checked on reading)
 *   3   size         payload size in bytes (decoded size for base64), 24 bits,
 *                    1 to 16,777,215
 *   6   checksum     CRC-32 of the L stored payload bytes (for base64: of the
 *                    text)
 *   10  reserved     0 (not checked on reading)
 *
 * The stream scan finds the LAST valid container of a stream in one pass,
 * reading strictly sequentially, while hashing the bytes before that
 * container and the whole stream. What it finds does not depend on how the
 * stream is cut into reads, and its cost grows linearly with the stream
 * whatever the content, however many false start tags it holds.
 */
#ifndef NVS_CRYPTO_JVT_CONTAINER_H
#define NVS_CRYPTO_JVT_CONTAINER_H

#include <stddef.h>
#include <stdint.h>

#include "format_aware_reader.h"
#include "jvt.h"
#include "jvt_crypto.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* How the writer stores a payload; the value fills the header's first flags
     * byte. */
    typedef enum JvtContainerEncodingType
    {
        JvtContainerEncodingBinary = 0,
        JvtContainerEncodingBase64 = 1
    } JvtContainerEncodingType;

    enum
    {
        /* The only container version there is. */
        CurrentContainerVersion = 1,
        /* Tags, header and footer without payload; a container is at least one
         * byte longer. */
        MinimalContainerSize = 22,
        /* The read size of every stream scan the library starts itself. */
        StreamFindBufferSize = 1048576,
        /* The largest payload the 24-bit size field holds. */
        JvtMaxContainerPayloadSize = 0xFFFFFF
    };

    /* JvtCrc32 continues the CRC-32 |crc| (0 to start) over the |length| bytes
     * at |buffer| and returns it: the CRC of ISO-HDLC, as zlib's crc32
     * (reflected polynomial 0xEDB88320, complemented before and after). A null
     * |buffer| returns 0. Not gated by the initialisation test. */
    uint32_t JvtCrc32(uint32_t crc, const void* buffer, size_t length);

    /* JvtConvertPayloadToContainer frames the |payloadSize| bytes at |payload|,
     * stored raw or as base64 text by |encodingType|, and returns jvtOk with the
     * new container in |*container| (22 + L bytes, released by the caller with
     * NstdcFree) and its size in |*containerSize|. jvtErrInvalidArgument for a
     * null pointer, a size of 0 or above 16,777,215, or another encoding;
     * jvtErrBadAlloc. Outputs are written only on success. */
    JvtResult JvtConvertPayloadToContainer(const uint8_t* payload, size_t payloadSize,
                                           JvtContainerEncodingType encodingType, uint8_t** container,
                                           size_t* containerSize);

    /* JvtConvertContainerToPayload reads the container of |containerSize| bytes
     * at |container| back and returns jvtOk with a new buffer holding the
     * payload in |*payload| (released with NstdcFree) and the header's size in
     * |*payloadSize|. jvtErrInvalidArgument for a null pointer, fewer than 23
     * bytes, no start tag or no "%%" at the end (a broken frame);
     * jvtErrInvalidFormat when the header text does not decode to 12 bytes, the
     * version is not 1, the container's size does not match the header's size
     * and encoding, the checksum differs, or a base64 payload does not decode to
     * exactly the header's size; jvtErrBadAlloc. Outputs are written only on
     * success. */
    JvtResult JvtConvertContainerToPayload(const uint8_t* container, size_t containerSize, uint8_t** payload,
                                           size_t* payloadSize);

    /* JvtFindSignatureContainer finds the last valid container in the
     * |bufferSize| bytes at |buffer|, read through a format-aware reader (the PE
     * CheckSum and certificate-table fields read as zeros) in pieces of at most
     * StreamFindBufferSize bytes, without hashing. It returns jvtOk with
     * |*containerPointer| pointing into |buffer| (not a copy) at the container
     * and its size in |*containerSize|; jvtSignatureNotFound with the pointer at
     * |buffer| and the size 0; jvtErrInvalidArgument for a null pointer or a
     * size of 0; jvtErrUnknown when the reported container does not lie inside
     * the buffer; otherwise the error of the reader or the scan. */
    JvtResult JvtFindSignatureContainer(const uint8_t* buffer, size_t bufferSize, const uint8_t** containerPointer,
                                        size_t* containerSize);

    /* JvtFindStreamSignatureContainer runs the stream scan over
     * |readerCallback| (no format-aware masking) with reads of
     * StreamFindBufferSize bytes and no hashing. Each out-pointer may be null,
     * but not all three (jvtErrInvalidArgument). Results as
     * JvtHashStreamFindSignatureContainer; with a container found,
     * |*container| receives a copy, released with NstdcFree. */
    JvtResult JvtFindStreamSignatureContainer(JvtReaderCallback readerCallback, void* context, uint8_t** container,
                                              uint32_t* containerSize, file_pos_t* containerPosition);

    /* JvtHashStreamFindSignatureContainer is the scan engine. It reads the
     * stream through |readerCallbackFunction| with |callbackContext| from
     * offset 0 to the first read of 0 bytes, each read of up to
     * |readBufferSize| bytes starting where the previous one ended, and finds
     * the last valid container. With a |hasher| (ready for data; its running
     * state is continued) every stream byte is fed to it once, in order:
     * |outHashUptoContainer| receives the digest of the bytes before the winning
     * container and |outHashOfStream| the digest of the whole stream (each,
     * when not null, with room for the hasher's digest size); the hasher ends
     * finalised when |outHashOfStream| is given.
     *
     * Returns jvtOk when a container was found: |*outSignatureContainer| owns a
     * copy of it (when null the copy is dropped), |*outSignatureContainerSize|
     * its size, |*outSignatureContainerPosition| the stream offset of its first
     * byte, |*outTotalDataSize| the stream size. Returns jvtSignatureNotFound
     * when there is none: the container pointer is set to null, size and
     * position to 0, the total size and the stream digest are reported and
     * |outHashUptoContainer| is not written. Every output is optional.
     *
     * Errors (nothing is reported, nothing handed out): jvtErrInvalidArgument
     * when the callback or its context is null, |readBufferSize| is 0, the
     * container, size, position and hasher outputs are all null, a hasher comes
     * without a hash output or hash outputs without a hasher;
     * jvtErrInvalidState for a finalised hasher; jvtErrCallbackRead when the
     * callback fails or reports more bytes than it was asked for; jvtErrBadAlloc;
     * the hasher's own code when it fails. Not gated by the initialisation
     * test. */
    JvtResult JvtHashStreamFindSignatureContainer(JvtReaderCallback readerCallbackFunction, void* callbackContext,
                                                  uint32_t readBufferSize, file_size_t* outTotalDataSize,
                                                  uint8_t** outSignatureContainer, uint32_t* outSignatureContainerSize,
                                                  file_pos_t* outSignatureContainerPosition, JvtHasher* hasher,
                                                  uint8_t* outHashUptoContainer, uint8_t* outHashOfStream);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_CONTAINER_H */
