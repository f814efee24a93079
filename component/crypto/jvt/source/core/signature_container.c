/*
 * The embedded signature container: writer, reader, candidate validation and
 * the one-pass stream scan that finds the last valid container while hashing
 * the bytes before it and the whole stream.
 */
#include <string.h>

#include "base64.h"
#include "jvt_container.h"
#include "nstdc.h"

static const uint8_t startTag[4] = {0x0D, 0x0A, 0x3D, 0x21};
static const uint8_t endTag[2] = {0x25, 0x25};

enum
{
    StartTagSize = 4,
    EndTagSize = 2,
    HeaderTextOffset = 4,
    HeaderTextSize = 16,
    PayloadOffset = 20,
    ContainerHeaderSize = 12,
    /* base64encode_len(12) + 6: the frame around a payload of at least one
     * stored byte. */
    SmallestContainerSize = 23
};

/* The 12-byte header, held unpacked; encode_header and decode_header give
 * its byte layout:
 *   0 version, 1 flags[0], 2 flags[1], 3..5 size (24-bit LE),
 *   6..9 checksum (LE), 10..11 reserved. */
typedef struct ContainerHeader
{
    uint8_t version;
    uint8_t flags[2];
    uint32_t size;
    uint32_t checksum;
    uint16_t reserved;
} ContainerHeader;

static void encode_header(const ContainerHeader* header, uint8_t out[ContainerHeaderSize])
{
    out[0] = header->version;
    out[1] = header->flags[0];
    out[2] = header->flags[1];
    out[3] = (uint8_t)header->size;
    out[4] = (uint8_t)(header->size >> 8);
    out[5] = (uint8_t)(header->size >> 16);
    out[6] = (uint8_t)header->checksum;
    out[7] = (uint8_t)(header->checksum >> 8);
    out[8] = (uint8_t)(header->checksum >> 16);
    out[9] = (uint8_t)(header->checksum >> 24);
    out[10] = (uint8_t)header->reserved;
    out[11] = (uint8_t)(header->reserved >> 8);
}

/* Decodes the 16 header characters at |text|. Returns 1 when they are 16
 * base64 characters (exactly 12 bytes), else 0. */
static int decode_header(const uint8_t* text, ContainerHeader* header)
{
    /* 16 alphabet characters decode to 12 bytes and the decoder's zero. */
    char bytes[ContainerHeaderSize + 1];
    if (base64decode(bytes, (const char*)text, HeaderTextSize) != ContainerHeaderSize)
        return 0;
    const uint8_t* b = (const uint8_t*)bytes;
    header->version = b[0];
    header->flags[0] = b[1];
    header->flags[1] = b[2];
    header->size = (uint32_t)b[3] | (uint32_t)b[4] << 8 | (uint32_t)b[5] << 16;
    header->checksum = (uint32_t)b[6] | (uint32_t)b[7] << 8 | (uint32_t)b[8] << 16 | (uint32_t)b[9] << 24;
    header->reserved = (uint16_t)(b[10] | b[11] << 8);
    return 1;
}

static int is_base64_encoded(const ContainerHeader* header)
{
    return (header->flags[0] & 1) != 0;
}

/* The stored length L of a payload of |size| bytes (at most 16,777,215, so
 * the base64 length fits in an int). */
static size_t stored_length(uint32_t size, int base64)
{
    return base64 ? (size_t)base64encode_len((int)size) - 1 : size;
}

JvtResult JvtConvertPayloadToContainer(const uint8_t* payload, size_t payloadSize,
                                       JvtContainerEncodingType encodingType, uint8_t** container,
                                       size_t* containerSize)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (payload == NULL || container == NULL || containerSize == NULL || payloadSize == 0 ||
        payloadSize > JvtMaxContainerPayloadSize ||
        (encodingType != JvtContainerEncodingBinary && encodingType != JvtContainerEncodingBase64))
        return jvtErrInvalidArgument;

    const int base64 = encodingType == JvtContainerEncodingBase64;
    const size_t storedLength = stored_length((uint32_t)payloadSize, base64);
    const size_t total = MinimalContainerSize + storedLength;
    uint8_t* out = NstdcAlloc(total);
    if (out == NULL)
        return jvtErrBadAlloc;

    memcpy(out, startTag, StartTagSize);
    uint8_t* stored = out + PayloadOffset;
    if (base64)
        base64encode((char*)stored, (const char*)payload, (int)payloadSize); /* its zero lands on the footer */
    else
        memcpy(stored, payload, payloadSize);
    memcpy(stored + storedLength, endTag, EndTagSize);

    ContainerHeader header = {CurrentContainerVersion, {(uint8_t)encodingType, 0}, (uint32_t)payloadSize,
                              JvtCrc32(0, stored, storedLength), 0};
    uint8_t headerBytes[ContainerHeaderSize];
    encode_header(&header, headerBytes);
    /* The encoder's terminating zero falls on the first payload byte. */
    const uint8_t firstPayloadByte = stored[0];
    base64encode((char*)out + HeaderTextOffset, (const char*)headerBytes, ContainerHeaderSize);
    stored[0] = firstPayloadByte;

    *container = out;
    *containerSize = total;
    return jvtOk;
}

JvtResult JvtConvertContainerToPayload(const uint8_t* container, size_t containerSize, uint8_t** payload,
                                       size_t* payloadSize)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (container == NULL || payload == NULL || payloadSize == NULL || containerSize < SmallestContainerSize ||
        memcmp(container, startTag, StartTagSize) != 0 ||
        memcmp(container + containerSize - EndTagSize, endTag, EndTagSize) != 0)
        return jvtErrInvalidArgument;

    ContainerHeader header;
    if (!decode_header(container + HeaderTextOffset, &header) || header.version != CurrentContainerVersion)
        return jvtErrInvalidFormat;
    const int base64 = is_base64_encoded(&header);
    const size_t storedLength = stored_length(header.size, base64);
    if (containerSize != MinimalContainerSize + storedLength)
        return jvtErrInvalidFormat;
    const uint8_t* stored = container + PayloadOffset;
    if (JvtCrc32(0, stored, storedLength) != header.checksum)
        return jvtErrInvalidFormat;

    uint8_t* out;
    if (base64)
    {
        /* The decoder stops at the footer at the latest; a text that ends
         * early (a stray "=" or other character) decodes short. */
        const int room = base64decode_len((const char*)stored, storedLength);
        out = NstdcAlloc((size_t)room);
        if (out == NULL)
            return jvtErrBadAlloc;
        if (base64decode((char*)out, (const char*)stored, storedLength) != (int)header.size)
        {
            NstdcFree(out);
            return jvtErrInvalidFormat;
        }
    }
    else
    {
        out = NstdcAlloc(header.size);
        if (out == NULL)
            return jvtErrBadAlloc;
        memcpy(out, stored, header.size);
    }
    *payload = out;
    *payloadSize = header.size;
    return jvtOk;
}

/* ---- Candidates ------------------------------------------------------------ */

/* FindSignatureHeader looks for the start tag in the |size| bytes at
 * |data|: the first position where the full tag begins; failing that, the
 * start of the longest suffix (3, 2 or 1 bytes) that equals the tag's
 * beginning, so that a tag cut by a read boundary is carried over. Returns
 * 1 and the position in |*position|, or 0 when there is neither. */
static int FindSignatureHeader(const uint8_t* data, size_t size, size_t* position)
{
    if (data == NULL || size == 0)
        return 0;
    if (size >= StartTagSize)
    {
        const uint8_t* p = data;
        const uint8_t* const last = data + size - StartTagSize;
        while (p <= last)
        {
            p = memchr(p, startTag[0], (size_t)(last - p) + 1);
            if (p == NULL)
                break;
            if (memcmp(p, startTag, StartTagSize) == 0)
            {
                *position = (size_t)(p - data);
                return 1;
            }
            ++p;
        }
    }
    for (size_t suffix = size < StartTagSize - 1 ? size : StartTagSize - 1; suffix > 0; --suffix)
    {
        if (memcmp(data + size - suffix, startTag, suffix) == 0)
        {
            *position = size - suffix;
            return 1;
        }
    }
    return 0;
}

/* ValidateSignature judges the candidate at |candidate| with |available|
 * bytes at hand:
 *   jvtErrInvalidArgument   fewer than 22 bytes (not yet a candidate);
 *   jvtErrInvalidSignature  no start tag, a header that does not decode, a
 *                           version other than 1, a size of 0, or (with the
 *                           whole container at hand) a missing footer or a
 *                           checksum that differs;
 *   jvtIncompleteSignature  the container is longer than |available|: its
 *                           size is in |*size|;
 *   jvtOk                   a valid container of |*size| bytes.
 * A base64 payload is not decoded here. */
static JvtResult ValidateSignature(const uint8_t* candidate, size_t available, size_t* size)
{
    if (available < MinimalContainerSize)
        return jvtErrInvalidArgument;
    if (memcmp(candidate, startTag, StartTagSize) != 0)
        return jvtErrInvalidSignature;
    ContainerHeader header;
    if (!decode_header(candidate + HeaderTextOffset, &header) || header.version != CurrentContainerVersion ||
        header.size == 0)
        return jvtErrInvalidSignature;
    const size_t storedLength = stored_length(header.size, is_base64_encoded(&header));
    const size_t total = MinimalContainerSize + storedLength;
    if (available < total)
    {
        *size = total;
        return jvtIncompleteSignature;
    }
    if (memcmp(candidate + PayloadOffset + storedLength, endTag, EndTagSize) != 0 ||
        JvtCrc32(0, candidate + PayloadOffset, storedLength) != header.checksum)
        return jvtErrInvalidSignature;
    *size = total;
    return jvtOk;
}

/* ---- The stream scan --------------------------------------------------------- */

typedef struct ScanState
{
    JvtHasher* hasher; /* the caller's, or null */
    size_t hashSize;

    /* The carry window: the bytes of the current candidate, from the stream
     * offset |carryPosition| on. It is full, and judged, when it holds
     * |carryCapacity| bytes; |carryAllocated| is the size of its buffer. */
    uint8_t* carry;
    size_t carrySize;
    size_t carryCapacity;
    size_t carryAllocated;
    file_pos_t carryPosition;

    /* The last valid container so far (a buffer of at least |savedSize|
     * bytes), and the digest of every stream byte before it. */
    uint8_t* saved;
    size_t savedSize;
    size_t savedAllocated;
    file_pos_t savedPosition;
    uint8_t* hashUpto;
    uint8_t* spareHash;
} ScanState;

static void release_state(ScanState* state)
{
    NstdcFree(state->carry);
    NstdcFree(state->saved);
    NstdcFree(state->hashUpto);
    NstdcFree(state->spareHash);
}

static JvtResult hash_bytes(ScanState* state, const uint8_t* data, size_t size)
{
    if (state->hasher == NULL || size == 0)
        return jvtOk;
    const JvtResult result = state->hasher->vtbl->UpdateHash(state->hasher, data, size);
    return result < 0 ? result : jvtOk;
}

/* Makes the digest of every byte hashed so far the hash up to the container
 * (a clone is finalised, so the running hash goes on). */
static JvtResult take_hash_upto(ScanState* state)
{
    if (state->hasher == NULL)
        return jvtOk;
    JvtHasher* clone = NULL;
    JvtResult result = state->hasher->vtbl->CloneHasher(state->hasher, &clone);
    if (result < 0)
        return result;
    result = clone->vtbl->GetFinalHash(clone, state->spareHash);
    clone->vtbl->DestroyHasher(clone);
    if (result < 0)
        return result;
    uint8_t* swap = state->hashUpto;
    state->hashUpto = state->spareHash;
    state->spareHash = swap;
    return jvtOk;
}

/* Gives the carry a buffer of at least |size| bytes, keeping its bytes. */
static JvtResult reserve_carry(ScanState* state, size_t size)
{
    if (size <= state->carryAllocated)
        return jvtOk;
    uint8_t* grown = NstdcAlloc(size);
    if (grown == NULL)
        return jvtErrBadAlloc;
    if (state->carrySize != 0)
        memcpy(grown, state->carry, state->carrySize);
    NstdcFree(state->carry);
    state->carry = grown;
    state->carryAllocated = size;
    return jvtOk;
}

/* Starts a new carry at the stream offset |position| with the |size| bytes
 * at |data| (which must not lie in the carry's buffer). */
static JvtResult start_carry(ScanState* state, file_pos_t position, const uint8_t* data, size_t size)
{
    state->carrySize = 0;
    state->carryCapacity = size > MinimalContainerSize ? size : MinimalContainerSize;
    state->carryPosition = position;
    const JvtResult result = reserve_carry(state, state->carryCapacity);
    if (result < 0)
        return result;
    if (size != 0)
        memcpy(state->carry, data, size);
    state->carrySize = size;
    return jvtOk;
}

/* Judges the full carry. Afterwards the carry is either empty, or holds a
 * new candidate (full again when it kept at least its capacity), or waits
 * for more bytes of the same candidate. */
static JvtResult judge_carry(ScanState* state)
{
    size_t size = 0;
    JvtResult result = ValidateSignature(state->carry, state->carrySize, &size);
    if (result == jvtIncompleteSignature)
    {
        state->carryCapacity = size;
        return reserve_carry(state, size);
    }
    if (result == jvtOk)
    {
        result = take_hash_upto(state);
        if (result < 0)
            return result;
        /* The carry's buffer becomes the saved copy; the bytes after the
         * container move on to a new carry. */
        uint8_t* const old = state->carry;
        const size_t oldSize = state->carrySize;
        const file_pos_t oldPosition = state->carryPosition;
        NstdcFree(state->saved);
        state->saved = old;
        state->savedSize = size;
        state->savedAllocated = state->carryAllocated;
        state->savedPosition = oldPosition;
        state->carry = NULL;
        state->carrySize = 0;
        state->carryAllocated = 0;

        /* The container's own bytes are hashed with what follows it. */
        const uint8_t* rest = old + size;
        const size_t restSize = oldSize - size;
        size_t header = 0;
        if (FindSignatureHeader(rest, restSize, &header))
        {
            result = hash_bytes(state, old, size + header);
            if (result < 0)
                return result;
            return start_carry(state, oldPosition + size + header, rest + header, restSize - header);
        }
        result = hash_bytes(state, old, oldSize);
        if (result < 0)
            return result;
        return start_carry(state, oldPosition + oldSize, NULL, 0);
    }

    /* Not a container: the next candidate starts after its first byte. */
    size_t header = 0;
    if (!FindSignatureHeader(state->carry + 1, state->carrySize - 1, &header))
    {
        result = hash_bytes(state, state->carry, state->carrySize);
        if (result < 0)
            return result;
        state->carryPosition += state->carrySize;
        state->carrySize = 0;
        state->carryCapacity = MinimalContainerSize;
        return jvtOk;
    }
    const size_t skipped = header + 1;
    result = hash_bytes(state, state->carry, skipped);
    if (result < 0)
        return result;
    state->carrySize -= skipped;
    memmove(state->carry, state->carry + skipped, state->carrySize);
    state->carryPosition += skipped;
    state->carryCapacity = state->carrySize > MinimalContainerSize ? state->carrySize : MinimalContainerSize;
    return jvtOk;
}

/* Consumes one read of |size| bytes that starts at the stream offset
 * |position|. */
static JvtResult consume_read(ScanState* state, file_pos_t position, const uint8_t* data, size_t size)
{
    size_t used = 0;
    while (used < size)
    {
        JvtResult result;
        if (state->carrySize == 0)
        {
            size_t header = 0;
            if (!FindSignatureHeader(data + used, size - used, &header))
                return hash_bytes(state, data + used, size - used);
            result = hash_bytes(state, data + used, header);
            if (result < 0)
                return result;
            used += header;
            const size_t left = size - used;
            const size_t take = left < MinimalContainerSize ? left : MinimalContainerSize;
            result = start_carry(state, position + used, data + used, take);
            if (result < 0)
                return result;
            used += take;
        }
        else
        {
            const size_t room = state->carryCapacity - state->carrySize;
            const size_t left = size - used;
            const size_t take = left < room ? left : room;
            memcpy(state->carry + state->carrySize, data + used, take);
            state->carrySize += take;
            used += take;
        }
        while (state->carrySize != 0 && state->carrySize == state->carryCapacity)
        {
            result = judge_carry(state);
            if (result < 0)
                return result;
        }
    }
    return jvtOk;
}

/* At the end of the stream the carry holds a candidate longer than the
 * stream: it is not valid, but containers may lie behind its tag. They are
 * searched for as the scan would have: valid ones are skipped over whole,
 * anything else by one byte. */
static JvtResult finish_carry(ScanState* state)
{
    size_t found = 0;
    size_t foundSize = 0;
    int haveFound = 0;
    size_t offset = 0;
    while (state->carrySize > MinimalContainerSize && state->carrySize - offset > MinimalContainerSize)
    {
        size_t size = 0;
        if (ValidateSignature(state->carry + offset, state->carrySize - offset, &size) == jvtOk)
        {
            found = offset;
            foundSize = size;
            haveFound = 1;
            offset += size;
        }
        else
            ++offset;
    }
    if (!haveFound)
        return hash_bytes(state, state->carry, state->carrySize);

    if (state->savedAllocated < foundSize)
    {
        uint8_t* copy = NstdcAlloc(foundSize);
        if (copy == NULL)
            return jvtErrBadAlloc;
        NstdcFree(state->saved);
        state->saved = copy;
        state->savedAllocated = foundSize;
    }
    memcpy(state->saved, state->carry + found, foundSize);
    state->savedSize = foundSize;
    state->savedPosition = state->carryPosition + found;

    JvtResult result = hash_bytes(state, state->carry, found);
    if (result < 0)
        return result;
    result = take_hash_upto(state);
    if (result < 0)
        return result;
    return hash_bytes(state, state->carry + found, state->carrySize - found);
}

JvtResult JvtHashStreamFindSignatureContainer(JvtReaderCallback readerCallbackFunction, void* callbackContext,
                                              uint32_t readBufferSize, file_size_t* outTotalDataSize,
                                              uint8_t** outSignatureContainer,
                                              uint32_t* outSignatureContainerSize,
                                              file_pos_t* outSignatureContainerPosition, JvtHasher* hasher,
                                              uint8_t* outHashUptoContainer, uint8_t* outHashOfStream)
{
    if (readerCallbackFunction == NULL || callbackContext == NULL || readBufferSize == 0 ||
        (outSignatureContainer == NULL && outSignatureContainerSize == NULL &&
         outSignatureContainerPosition == NULL && hasher == NULL))
        return jvtErrInvalidArgument;
    if (hasher != NULL ? (outHashUptoContainer == NULL && outHashOfStream == NULL)
                       : (outHashUptoContainer != NULL || outHashOfStream != NULL))
        return jvtErrInvalidArgument;
    if (hasher != NULL && !hasher->readyToUpdate)
        return jvtErrInvalidState;

    ScanState state;
    memset(&state, 0, sizeof(state));
    state.hasher = hasher;
    state.carryCapacity = MinimalContainerSize;

    JvtResult result = jvtOk;
    uint8_t* readBuffer = NstdcAlloc(readBufferSize);
    if (readBuffer == NULL)
        return jvtErrBadAlloc;
    if (hasher != NULL)
    {
        state.hashSize = hasher->vtbl->GetHashSize(hasher);
        state.hashUpto = NstdcAlloc(state.hashSize);
        state.spareHash = NstdcAlloc(state.hashSize);
        if (state.hashUpto == NULL || state.spareHash == NULL)
        {
            result = jvtErrBadAlloc;
            goto done;
        }
    }

    file_pos_t position = 0;
    for (;;)
    {
        uint32_t bytesRead = 0;
        /* A count beyond the buffer would have the scan read past it. */
        if (readerCallbackFunction(callbackContext, position, readBuffer, readBufferSize, &bytesRead) < 0 ||
            bytesRead > readBufferSize)
        {
            result = jvtErrCallbackRead;
            goto done;
        }
        if (bytesRead == 0)
            break;
        result = consume_read(&state, position, readBuffer, bytesRead);
        if (result < 0)
            goto done;
        position += bytesRead;
    }

    result = finish_carry(&state);
    if (result < 0)
        goto done;
    if (outHashOfStream != NULL)
    {
        /* Finalised before anything is handed out, so that a failure leaves
         * the caller owning nothing. */
        result = hasher->vtbl->GetFinalHash(hasher, outHashOfStream);
        if (result < 0)
            goto done;
        hasher->readyToUpdate = 0;
    }

    if (outTotalDataSize != NULL)
        *outTotalDataSize = position;
    if (state.saved == NULL)
    {
        if (outSignatureContainer != NULL)
            *outSignatureContainer = NULL;
        if (outSignatureContainerSize != NULL)
            *outSignatureContainerSize = 0;
        if (outSignatureContainerPosition != NULL)
            *outSignatureContainerPosition = 0;
        result = jvtSignatureNotFound;
        goto done;
    }
    if (outHashUptoContainer != NULL)
        memcpy(outHashUptoContainer, state.hashUpto, state.hashSize);
    if (outSignatureContainer != NULL)
    {
        *outSignatureContainer = state.saved;
        state.saved = NULL;
    }
    if (outSignatureContainerSize != NULL)
        *outSignatureContainerSize = (uint32_t)state.savedSize;
    if (outSignatureContainerPosition != NULL)
        *outSignatureContainerPosition = state.savedPosition;
    result = jvtOk;

done:
    NstdcFree(readBuffer);
    release_state(&state);
    return result;
}

JvtResult JvtFindStreamSignatureContainer(JvtReaderCallback readerCallback, void* context, uint8_t** container,
                                          uint32_t* containerSize, file_pos_t* containerPosition)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (container == NULL && containerSize == NULL && containerPosition == NULL)
        return jvtErrInvalidArgument;
    return JvtHashStreamFindSignatureContainer(readerCallback, context, StreamFindBufferSize, NULL, container,
                                               containerSize, containerPosition, NULL, NULL, NULL);
}

JvtResult JvtFindSignatureContainer(const uint8_t* buffer, size_t bufferSize, const uint8_t** containerPointer,
                                    size_t* containerSize)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (buffer == NULL || bufferSize == 0 || containerPointer == NULL || containerSize == NULL)
        return jvtErrInvalidArgument;

    JvtReaderCallback reader = NULL;
    void* readerContext = NULL;
    JvtResult result = JvtCreateFormatAwareReaderFromBuffer(buffer, bufferSize, &reader, &readerContext, NULL);
    if (result < 0)
        return result;
    const uint32_t readSize = bufferSize < StreamFindBufferSize ? (uint32_t)bufferSize : StreamFindBufferSize;
    uint32_t size = 0;
    file_pos_t position = 0;
    result = JvtHashStreamFindSignatureContainer(reader, readerContext, readSize, NULL, NULL, &size, &position,
                                                 NULL, NULL, NULL);
    JvtDestroyFormatAwareReader(readerContext);
    if (result < 0)
        return result;
    if (result == jvtSignatureNotFound)
    {
        *containerPointer = buffer;
        *containerSize = 0;
        return jvtSignatureNotFound;
    }
    if (position > bufferSize || size > bufferSize - position)
        return jvtErrUnknown;
    *containerPointer = buffer + position;
    *containerSize = size;
    return jvtOk;
}
