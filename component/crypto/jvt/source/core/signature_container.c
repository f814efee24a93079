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

    ContainerHeader header = {CurrentContainerVersion,
                              {(uint8_t)encodingType, 0},
                              (uint32_t)payloadSize,
                              JvtCrc32(0, stored, storedLength),
                              0};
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

/* ---- The stream scan --------------------------------------------------------- */

/* The scan keeps the bytes of the current candidate in a window. A crafted
 * stream can make that window hold megabytes while it presents thousands of
 * false candidates in turn, each declaring a payload that ends on one shared
 * "%%". Nothing here may cost more than a bounded amount per candidate on
 * top of a bounded amount per stream byte, or such a file would hang the
 * check:
 * - passing a candidate advances a start index; the held bytes are moved
 *   only when the buffer runs out of room, into a buffer at least twice
 *   their size, so each move is paid for by the bytes appended since the one
 *   before;
 * - the window keeps the running CRC-32 of its bytes at every CrcStep-th
 *   byte, and the CRC-32 of a candidate's payload is derived from the
 *   running values at its two ends instead of being computed over the
 *   payload again (window_crc).
 * What is found, hashed and handed out is the same as a plain left-to-right
 * search would give. */

enum
{
    CrcStep = 64
};

/* The CRC polynomial in the reflected form, where bit 31 holds x^0. */
static const uint32_t crcPolynomial = 0xEDB88320u;

/* a * b modulo the CRC polynomial, both in the reflected form. */
static uint32_t crc_multiply(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    for (uint32_t bit = 0x80000000u; bit != 0; bit >>= 1)
    {
        if (a & bit)
            product ^= b;
        b = (b & 1) ? (b >> 1) ^ crcPolynomial : b >> 1;
    }
    return product;
}

typedef struct ScanState
{
    JvtHasher* hasher; /* the caller's, or null */
    size_t hashSize;

    /* The window: the held bytes are bytes[start, end), the first of them at
     * the stream offset |startPosition|; every stream byte before that has
     * been hashed. When bytes are held, the first is a candidate (a start
     * tag, or a tag's beginning at the end of what is held), judged once
     * |need| bytes are held. */
    uint8_t* bytes;
    size_t start;
    size_t end;
    size_t allocated;
    file_pos_t startPosition;
    size_t need;
    /* crcMarks[k] is the CRC-32 of bytes[0, k * CrcStep), for every such
     * boundary up to |end|; crcOfAll that of bytes[0, end). */
    uint32_t* crcMarks;
    uint32_t crcOfAll;
    /* byteShifts[i][j] is x^(8 * j * 16^i) modulo the polynomial: a shift
     * by any 32-bit byte count is a product of one entry per hex digit.
     * Filled when a whole candidate is first judged (shiftsReady): most
     * streams hold none, and a check of many small files would otherwise
     * spend more on the table than on the scan. */
    uint32_t byteShifts[8][16];
    int shiftsReady;

    /* The last valid container so far (a buffer of at least |savedSize|
     * bytes), and the digest of every stream byte before it. */
    uint8_t* saved;
    size_t savedSize;
    size_t savedAllocated;
    file_pos_t savedPosition;
    uint8_t* hashUpto;
    uint8_t* spareHash;
} ScanState;

static void init_state(ScanState* state, JvtHasher* hasher)
{
    memset(state, 0, sizeof(*state));
    state->hasher = hasher;
    state->need = MinimalContainerSize;
}

static void fill_shifts(ScanState* state)
{
    uint32_t digitOne = 0x00800000u; /* x^8 */
    for (size_t i = 0; i < 8; ++i)
    {
        state->byteShifts[i][0] = 0x80000000u; /* x^0 */
        for (size_t j = 1; j < 16; ++j)
            state->byteShifts[i][j] = crc_multiply(state->byteShifts[i][j - 1], digitOne);
        for (size_t k = 0; k < 4; ++k)
            digitOne = crc_multiply(digitOne, digitOne);
    }
    state->shiftsReady = 1;
}

static void release_state(ScanState* state)
{
    NstdcFree(state->bytes);
    NstdcFree(state->crcMarks);
    NstdcFree(state->saved);
    NstdcFree(state->hashUpto);
    NstdcFree(state->spareHash);
}

static size_t held_bytes(const ScanState* state)
{
    return state->end - state->start;
}

/* Runs the running CRC-32 over the |count| bytes already stored after
 * |end| and takes them into the window. */
static void extend_window(ScanState* state, size_t count)
{
    while (count != 0)
    {
        const size_t toMark = CrcStep - state->end % CrcStep;
        const size_t take = count < toMark ? count : toMark;
        state->crcOfAll = JvtCrc32(state->crcOfAll, state->bytes + state->end, take);
        state->end += take;
        count -= take;
        if (state->end % CrcStep == 0)
            state->crcMarks[state->end / CrcStep] = state->crcOfAll;
    }
}

/* Makes room for |more| bytes after the held ones. The held bytes move to
 * the front of a buffer of at least twice the held bytes and |more|: the
 * next move then waits until at least as many bytes have been appended as
 * it will move. */
static JvtResult reserve_window(ScanState* state, size_t more)
{
    if (state->allocated - state->end >= more)
        return jvtOk;
    const size_t held = held_bytes(state);
    /* A candidate never takes in more than it needs to be judged, so
     * held + more stays within the largest container and cannot wrap. */
    const size_t wanted = 2 * (held + more);
    uint8_t* bytes = state->bytes;
    uint32_t* marks = state->crcMarks;
    size_t allocated = state->allocated;
    if (wanted > allocated)
    {
        allocated = wanted;
        bytes = NstdcAlloc(allocated);
        marks = NstdcAlloc((allocated / CrcStep + 1) * sizeof(uint32_t));
        if (bytes == NULL || marks == NULL)
        {
            NstdcFree(bytes);
            NstdcFree(marks);
            return jvtErrBadAlloc;
        }
    }
    if (held != 0)
        memmove(bytes, state->bytes + state->start, held);
    if (bytes != state->bytes)
    {
        NstdcFree(state->bytes);
        NstdcFree(state->crcMarks);
        state->bytes = bytes;
        state->crcMarks = marks;
        state->allocated = allocated;
    }
    state->start = 0;
    state->end = 0;
    state->crcOfAll = 0;
    state->crcMarks[0] = 0;
    extend_window(state, held);
    return jvtOk;
}

static JvtResult append_window(ScanState* state, const uint8_t* data, size_t size)
{
    const JvtResult result = reserve_window(state, size);
    if (result < 0)
        return result;
    memcpy(state->bytes + state->end, data, size);
    extend_window(state, size);
    return jvtOk;
}

/* The CRC-32 of bytes[0, index), from the nearest mark below. */
static uint32_t running_crc(const ScanState* state, size_t index)
{
    const size_t mark = index / CrcStep;
    return JvtCrc32(state->crcMarks[mark], state->bytes + mark * CrcStep, index - mark * CrcStep);
}

/* The CRC-32 of the |length| held bytes from bytes[from]. CRC-32 is affine:
 * crc(A || B) = crc(A) * x^(8 |B|) + crc(B) modulo the polynomial (the
 * complements before and after cancel out), so crc(B) follows from the
 * running values before and after B. */
static uint32_t window_crc(ScanState* state, size_t from, size_t length)
{
    if (!state->shiftsReady)
        fill_shifts(state);
    /* x^(2^32) = x, as the order of x divides 2^32 - 1: beyond 32 bits the
     * digits start over (a stored payload is far shorter anyway). */
    uint32_t shift = 0x80000000u; /* x^0 */
    for (size_t i = 0, rest = length; rest != 0; ++i, rest >>= 4)
        if ((rest & 15) != 0)
            shift = crc_multiply(shift, state->byteShifts[i & 7][rest & 15]);
    return running_crc(state, from + length) ^ crc_multiply(shift, running_crc(state, from));
}

static JvtResult hash_bytes(ScanState* state, const uint8_t* data, size_t size)
{
    if (state->hasher == NULL || size == 0)
        return jvtOk;
    const JvtResult result = state->hasher->vtbl->UpdateHash(state->hasher, data, size);
    return result < 0 ? result : jvtOk;
}

/* Hashes the first |count| held bytes and lets them go. */
static JvtResult pass_window(ScanState* state, size_t count)
{
    if (count == 0)
        return jvtOk; /* the window may not even have a buffer yet */
    const JvtResult result = hash_bytes(state, state->bytes + state->start, count);
    if (result < 0)
        return result;
    state->start += count;
    state->startPosition += count;
    if (state->start == state->end)
    {
        /* Empty: start over at the front without moving anything. */
        state->start = 0;
        state->end = 0;
        state->crcOfAll = 0;
        state->crcMarks[0] = 0;
    }
    return jvtOk;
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

/* ValidateSignature judges the candidate at the window's start with the
 * held bytes at hand:
 *   jvtErrInvalidArgument   fewer than 22 bytes (not yet a candidate);
 *   jvtErrInvalidSignature  no start tag, a header that does not decode, a
 *                           version other than 1, a size of 0, or (with the
 *                           whole container at hand) a missing footer or a
 *                           checksum that differs;
 *   jvtIncompleteSignature  the container is longer than what is held: its
 *                           size is in |*size|;
 *   jvtOk                   a valid container of |*size| bytes.
 * A base64 payload is not decoded here. */
static JvtResult ValidateSignature(ScanState* state, size_t* size)
{
    const size_t available = held_bytes(state);
    const uint8_t* const candidate = state->bytes + state->start;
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
        window_crc(state, state->start + PayloadOffset, storedLength) != header.checksum)
        return jvtErrInvalidSignature;
    *size = total;
    return jvtOk;
}

/* Keeps a copy of the |size|-byte container at the window's start as the
 * last one found. */
static JvtResult save_container(ScanState* state, size_t size)
{
    if (state->savedAllocated < size)
    {
        uint8_t* copy = NstdcAlloc(size);
        if (copy == NULL)
            return jvtErrBadAlloc;
        NstdcFree(state->saved);
        state->saved = copy;
        state->savedAllocated = size;
    }
    memcpy(state->saved, state->bytes + state->start, size);
    state->savedSize = size;
    state->savedPosition = state->startPosition;
    return jvtOk;
}

/* Passes the first |skip| held bytes and those after them up to the next
 * start tag (or a tag's beginning at the end of what is held); that is the
 * next candidate. */
static JvtResult pass_to_next_candidate(ScanState* state, size_t skip)
{
    const size_t held = held_bytes(state);
    size_t header = 0;
    size_t count = held;
    if (FindSignatureHeader(state->bytes + state->start + skip, held - skip, &header))
        count = skip + header;
    state->need = MinimalContainerSize;
    return pass_window(state, count);
}

/* Judges the candidate at the window's start once |need| bytes are held, or
 * at the end of the stream (|atEnd|), when a candidate longer than what is
 * left is not valid. A valid one is kept and skipped whole; anything else
 * is passed by one byte. */
static JvtResult judge_candidate(ScanState* state, int atEnd)
{
    size_t size = 0;
    JvtResult result = ValidateSignature(state, &size);
    if (result == jvtIncompleteSignature && !atEnd)
    {
        state->need = size;
        return jvtOk;
    }
    if (result != jvtOk)
        return pass_to_next_candidate(state, 1);

    result = take_hash_upto(state);
    if (result < 0)
        return result;
    result = save_container(state, size);
    if (result < 0)
        return result;
    /* The container's own bytes are hashed with what follows it. */
    return pass_to_next_candidate(state, size);
}

/* Consumes one read of |size| bytes that starts at the stream offset
 * |position|. Without a candidate held, bytes are hashed straight from the
 * read; a candidate takes in only as many bytes as it needs to be judged. */
static JvtResult consume_read(ScanState* state, file_pos_t position, const uint8_t* data, size_t size)
{
    size_t used = 0;
    while (used < size)
    {
        JvtResult result;
        if (held_bytes(state) == 0)
        {
            size_t header = 0;
            if (!FindSignatureHeader(data + used, size - used, &header))
                return hash_bytes(state, data + used, size - used);
            result = hash_bytes(state, data + used, header);
            if (result < 0)
                return result;
            used += header;
            state->startPosition = position + used;
            state->need = MinimalContainerSize;
        }
        const size_t room = state->need - held_bytes(state);
        const size_t left = size - used;
        const size_t take = left < room ? left : room;
        result = append_window(state, data + used, take);
        if (result < 0)
            return result;
        used += take;
        while (held_bytes(state) != 0 && held_bytes(state) >= state->need)
        {
            result = judge_candidate(state, 0);
            if (result < 0)
                return result;
        }
    }
    return jvtOk;
}

/* At the end of the stream the window holds a candidate longer than the
 * stream: it is not valid, but containers may lie behind its tag. */
static JvtResult finish_window(ScanState* state)
{
    while (held_bytes(state) > MinimalContainerSize)
    {
        const JvtResult result = judge_candidate(state, 1);
        if (result < 0)
            return result;
    }
    return pass_window(state, held_bytes(state));
}

JvtResult JvtHashStreamFindSignatureContainer(JvtReaderCallback readerCallbackFunction, void* callbackContext,
                                              uint32_t readBufferSize, file_size_t* outTotalDataSize,
                                              uint8_t** outSignatureContainer, uint32_t* outSignatureContainerSize,
                                              file_pos_t* outSignatureContainerPosition, JvtHasher* hasher,
                                              uint8_t* outHashUptoContainer, uint8_t* outHashOfStream)
{
    if (readerCallbackFunction == NULL || callbackContext == NULL || readBufferSize == 0 ||
        (outSignatureContainer == NULL && outSignatureContainerSize == NULL && outSignatureContainerPosition == NULL &&
         hasher == NULL))
        return jvtErrInvalidArgument;
    if (hasher != NULL ? (outHashUptoContainer == NULL && outHashOfStream == NULL)
                       : (outHashUptoContainer != NULL || outHashOfStream != NULL))
        return jvtErrInvalidArgument;
    if (hasher != NULL && !hasher->readyToUpdate)
        return jvtErrInvalidState;

    ScanState state;
    init_state(&state, hasher);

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

    result = finish_window(&state);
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
    result = JvtHashStreamFindSignatureContainer(reader, readerContext, readSize, NULL, NULL, &size, &position, NULL,
                                                 NULL, NULL);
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
