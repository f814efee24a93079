#include "format_aware_reader.h"

#include <string.h>

#include "nstdc.h"

/* A half-open byte range [begin, end) of the stream that reads as zeros. */
typedef struct ContentRange
{
    file_pos_t begin;
    file_pos_t end;
} ContentRange;

typedef struct JvtFormatAwareReaderBaseVtbl
{
    /* Reads from the wrapped source, unmasked; the reader is the context. */
    JvtResult (*InternalRead)(void* reader, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize,
                              uint32_t* bytesRead);
} JvtFormatAwareReaderBaseVtbl;

typedef struct JvtFormatAwareReaderBase
{
    const JvtFormatAwareReaderBaseVtbl* vtbl;
    ContentRange* ranges; /* ascending, not overlapping; owned */
    size_t rangesCount;
} JvtFormatAwareReaderBase;

typedef struct JvtFormatAwareReaderFromBuffer
{
    JvtFormatAwareReaderBase base;
    const uint8_t* bufferData; /* the caller's; not owned */
    size_t bufferSize;
} JvtFormatAwareReaderFromBuffer;

typedef struct JvtFormatAwareReaderFromCallback
{
    JvtFormatAwareReaderBase base;
    JvtReaderCallback sourceReaderCallbackFunction;
    void* sourceCallbackContext;
} JvtFormatAwareReaderFromCallback;

static JvtResult BufferInternalRead(void* reader, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize,
                                    uint32_t* bytesRead)
{
    const JvtFormatAwareReaderFromBuffer* self = reader;
    uint32_t count = 0;
    if (offset < self->bufferSize)
    {
        const file_pos_t left = self->bufferSize - offset;
        count = left < bufferSize ? (uint32_t)left : bufferSize;
        if (count != 0)
            memcpy(buffer, self->bufferData + offset, count);
    }
    *bytesRead = count;
    return jvtOk;
}

static JvtResult CallbackInternalRead(void* reader, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize,
                                      uint32_t* bytesRead)
{
    const JvtFormatAwareReaderFromCallback* self = reader;
    return self->sourceReaderCallbackFunction(self->sourceCallbackContext, offset, buffer, bufferSize, bytesRead);
}

static const JvtFormatAwareReaderBaseVtbl bufferReaderVtbl = {BufferInternalRead};
static const JvtFormatAwareReaderBaseVtbl callbackReaderVtbl = {CallbackInternalRead};

/* One read from the source. A source that claims more bytes than it was
 * given room for has written past the buffer or lies about it; either way
 * its data cannot be used. */
static JvtResult read_source(JvtFormatAwareReaderBase* reader, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize,
                             uint32_t* bytesRead)
{
    uint32_t count = 0;
    const JvtResult result = reader->vtbl->InternalRead(reader, offset, buffer, bufferSize, &count);
    if (result < 0)
        return result;
    if (count > bufferSize)
        return jvtErrCallbackRead;
    *bytesRead = count;
    return result;
}

/* Fills |size| bytes at |offset|, as far as the source has them: a source
 * may hand out fewer bytes than asked before its end, which only a count
 * of 0 marks. |*complete| says whether all |size| bytes came. */
static JvtResult read_header(JvtFormatAwareReaderBase* reader, file_pos_t offset, uint8_t* buffer, uint32_t size,
                             int* complete)
{
    uint32_t got = 0;
    while (got < size)
    {
        uint32_t count;
        const JvtResult result = read_source(reader, offset + got, buffer + got, size - got, &count);
        if (result < 0)
            return result;
        if (count == 0)
            break;
        got += count;
    }
    *complete = got == size;
    return jvtOk;
}

static uint16_t le16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

static uint32_t le32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Standard PE layouts: offsets in IMAGE_DOS_HEADER and, from e_lfanew, in
 * IMAGE_NT_HEADERS (4-byte signature, 20-byte IMAGE_FILE_HEADER, then the
 * optional header at 24). All fields little-endian. */
enum
{
    DosHeaderSize = 64,
    DosMagicOffset = 0,      /* e_magic "MZ" */
    DosRelocOffset = 24,     /* e_lfarlc */
    DosNewHeaderOffset = 60, /* e_lfanew, signed 32-bit */
    NtHeaders32Size = 248,
    NtHeaders64Size = 264,
    NtOptionalMagicOffset = 24,
    NtCheckSumOffset = 24 + 64,
    NtRvaCount32Offset = 24 + 92,
    NtRvaCount64Offset = 24 + 108,
    NtSecurityEntry32Offset = 24 + 96 + 4 * 8,
    NtSecurityEntry64Offset = 24 + 112 + 4 * 8,
    SecurityEntryIndex = 4,
    DataDirectoryEntrySize = 8
};

#define PeSignature 0x00004550u /* "PE\0\0" */
#define DosMagic 0x5A4Du
#define OptionalMagic32 0x10Bu
#define OptionalMagic64 0x20Bu

/* Decides whether |reader| holds a PE32 or PE32+ image and, if so, stores
 * the ranges to mask in ascending order (the CheckSum lies before the data
 * directory). Content that is not PE is not an error. */
static JvtResult detect_format(JvtFormatAwareReaderBase* reader, ContentRange* ranges, size_t* rangesCount,
                               JvtFileFormat* format)
{
    uint8_t dos[DosHeaderSize];
    uint8_t nt[NtHeaders64Size];
    int complete;
    *rangesCount = 0;
    *format = jvtFileFormatUnspecified;

    JvtResult result = read_header(reader, 0, dos, sizeof(dos), &complete);
    if (result < 0 || !complete)
        return result;
    if (le16(dos + DosMagicOffset) != DosMagic)
        return jvtOk;
    const uint16_t relocations = le16(dos + DosRelocOffset);
    if (relocations != 0 && relocations < DosHeaderSize)
        return jvtOk;
    const int32_t newHeader = (int32_t)le32(dos + DosNewHeaderOffset);
    if (newHeader < DosHeaderSize || newHeader % 4 != 0)
        return jvtOk;
    const file_pos_t ntOffset = (file_pos_t)newHeader;

    result = read_header(reader, ntOffset, nt, NtHeaders32Size, &complete);
    if (result < 0 || !complete)
        return result;
    if (le32(nt) != PeSignature)
        return jvtOk;
    const uint16_t magic = le16(nt + NtOptionalMagicOffset);
    uint32_t rvaCount;
    file_pos_t securityEntry;
    if (magic == OptionalMagic32)
    {
        rvaCount = le32(nt + NtRvaCount32Offset);
        securityEntry = ntOffset + NtSecurityEntry32Offset;
        *format = jvtFileFormatPortableExecutable32;
    }
    else if (magic == OptionalMagic64)
    {
        result = read_header(reader, ntOffset + NtHeaders32Size, nt + NtHeaders32Size,
                             NtHeaders64Size - NtHeaders32Size, &complete);
        if (result < 0 || !complete)
            return result;
        rvaCount = le32(nt + NtRvaCount64Offset);
        securityEntry = ntOffset + NtSecurityEntry64Offset;
        *format = jvtFileFormatPortableExecutable64;
    }
    else
    {
        return jvtOk;
    }

    ranges[0].begin = ntOffset + NtCheckSumOffset;
    ranges[0].end = ranges[0].begin + 4;
    *rangesCount = 1;
    if (rvaCount > SecurityEntryIndex)
    {
        ranges[1].begin = securityEntry;
        ranges[1].end = securityEntry + DataDirectoryEntrySize;
        *rangesCount = 2;
    }
    return jvtOk;
}

/* Zeroes the bytes of a read of |count| bytes at |offset| that fall inside
 * the masked ranges. */
static void mask_read(const JvtFormatAwareReaderBase* reader, file_pos_t offset, uint8_t* buffer, uint32_t count)
{
    /* A read that would end past 2^64 - 1 is cut there; no range lies so
     * far. */
    const file_pos_t readEnd = count > UINT64_MAX - offset ? UINT64_MAX : offset + count;
    file_pos_t current = offset;
    for (size_t i = 0; i < reader->rangesCount; i++)
    {
        const ContentRange* range = &reader->ranges[i];
        if (range->begin >= readEnd)
            break;
        if (range->end <= current)
            continue;
        const file_pos_t from = range->begin > current ? range->begin : current;
        const file_pos_t to = range->end < readEnd ? range->end : readEnd;
        memset(buffer + (from - offset), 0, (size_t)(to - from));
        current = to;
        if (range->end >= readEnd)
            break;
    }
}

/* The callback handed out for every reader. */
static JvtResult ReaderCallbackImpl(void* context, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize,
                                    uint32_t* bytesRead)
{
    if (context == NULL || (buffer == NULL && bufferSize != 0))
        return jvtErrInvalidArgument;
    JvtFormatAwareReaderBase* reader = context;
    uint32_t count = 0;
    const JvtResult result = read_source(reader, offset, buffer, bufferSize, &count);
    if (result < 0)
        return result;
    if (count != 0)
        mask_read(reader, offset, buffer, count);
    if (bytesRead != NULL)
        *bytesRead = count;
    return result;
}

/* Detects the format through |probe| (a reader on the stack), then moves it
 * with its ranges to the heap. Nothing is allocated when the detection
 * fails. */
static JvtResult finish_reader(JvtFormatAwareReaderBase* probe, size_t readerSize,
                               JvtReaderCallback* outReaderCallbackFunction, void** outCallbackContext,
                               JvtFileFormat* outFileFormat)
{
    ContentRange ranges[2];
    size_t rangesCount;
    JvtFileFormat format;
    const JvtResult result = detect_format(probe, ranges, &rangesCount, &format);
    if (result < 0)
        return result;

    JvtFormatAwareReaderBase* reader = NstdcAlloc(readerSize);
    if (reader == NULL)
        return jvtErrBadAlloc;
    memcpy(reader, probe, readerSize);
    reader->ranges = NULL;
    reader->rangesCount = 0;
    if (rangesCount != 0)
    {
        reader->ranges = NstdcAlloc(rangesCount * sizeof(ContentRange));
        if (reader->ranges == NULL)
        {
            NstdcFree(reader);
            return jvtErrBadAlloc;
        }
        memcpy(reader->ranges, ranges, rangesCount * sizeof(ContentRange));
        reader->rangesCount = rangesCount;
    }
    *outReaderCallbackFunction = ReaderCallbackImpl;
    *outCallbackContext = reader;
    if (outFileFormat != NULL)
        *outFileFormat = format;
    return jvtOk;
}

JvtResult JvtCreateFormatAwareReaderFromBuffer(const uint8_t* bufferData, size_t bufferSize,
                                               JvtReaderCallback* outReaderCallbackFunction, void** outCallbackContext,
                                               JvtFileFormat* outFileFormat)
{
    if ((bufferData == NULL && bufferSize != 0) || outReaderCallbackFunction == NULL || outCallbackContext == NULL)
        return jvtErrInvalidArgument;
    JvtFormatAwareReaderFromBuffer probe = {{&bufferReaderVtbl, NULL, 0}, bufferData, bufferSize};
    return finish_reader(&probe.base, sizeof(probe), outReaderCallbackFunction, outCallbackContext, outFileFormat);
}

JvtResult JvtCreateFormatAwareReaderFromCallback(JvtReaderCallback readerCallbackFunction, void* callbackContext,
                                                 JvtReaderCallback* outReaderCallbackFunction,
                                                 void** outCallbackContext, JvtFileFormat* outFileFormat)
{
    if (readerCallbackFunction == NULL || callbackContext == NULL || outReaderCallbackFunction == NULL ||
        outCallbackContext == NULL)
        return jvtErrInvalidArgument;
    JvtFormatAwareReaderFromCallback probe = {{&callbackReaderVtbl, NULL, 0}, readerCallbackFunction, callbackContext};
    return finish_reader(&probe.base, sizeof(probe), outReaderCallbackFunction, outCallbackContext, outFileFormat);
}

void JvtDestroyFormatAwareReader(void* callbackContext)
{
    JvtFormatAwareReaderBase* reader = callbackContext;
    if (reader == NULL)
        return;
    NstdcFree(reader->ranges);
    NstdcFree(reader);
}
