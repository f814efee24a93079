/* The PE-aware hasher: a header parser that learns the format from the bytes
 * as they arrive, and two running digests (plain and masked) that are
 * merged by cloning as soon as the masked one starts to differ.
 *
 * Header layout read (all little-endian):
 *   DOS header, 64 bytes at 0: e_magic "MZ" at 0, e_lfarlc at 24, e_lfanew
 *     (signed 32-bit) at 60
 *   NT signature, 4 bytes at e_lfanew: "PE\0\0"
 *   file header, 20 bytes at e_lfanew + 4: SizeOfOptionalHeader at 16
 *   optional header at file header + 20: Magic (0x10B PE32, 0x20B PE32+),
 *     CheckSum at + 64, NumberOfRvaAndSizes at + 92 / + 108, the data
 *     directory at + 96 / + 112, its security entry (4th of 8 bytes each)
 *     at directory + 32. */
#include <string.h>

#include "cryptopro.h"
#include "format_aware_hasher.h"

/* States advance in the order the header fields appear in the file. The two terminal states,
   PeFormat and UnknownFormat, are left only by Reset. jvtFachsInvalid marks a handler after a
   failed Update or after Finalize, and handler_usable refuses it. */
typedef enum FachState
{
    jvtFachsInvalid = 0,
    JvtFachsInitial = 1,
    JvtFachsProcessingPeDosHeader = 2,
    JvtFachsProcessingPeNtSignature = 3,
    JvtFachsProcessingPeImageFileHeader = 4,
    JvtFachsProcessingPeImageOptionalHeaderMagic = 5,
    JvtFachsProcessingPeImageOptionalHeaderNumberOfRvaAndSizes = 6,
    JvtFachsProcessingPeHeadersRemainder = 7,
    JvtFachsProcessingPeFormat = 8,
    JvtFachsProcessingUnknownFormat = 100
} FachState;

/* Records which digest took the latest bytes. Both means plain and weird were fed together, or are
   still fresh. Plain means only plain has moved since then, so weird is behind and must be rebuilt
   from plain before it takes bytes. Weird means only the masked digest is being fed. */
typedef enum FachLastHasherType
{
    fachLastHasherInvalid = 0,
    fachLastHasherBoth = 1,
    fachLastHasherPlain = 2,
    fachLastHasherWeird = 3
} FachLastHasherType;

/* hash_content tests the state before the type. In the terminal states the type is therefore
   ignored, and After acts like Inside. */
typedef enum FachHashingPositionType
{
    FachHashingPositionInvalid = 0,
    FachHashingPositionBefore = 1,
    FachHashingPositionInside = 2,
    FachHashingPositionAfter = 3
} FachHashingPositionType;

typedef struct FachExcludedRange
{
    file_pos_t begin;
    file_size_t size;
} FachExcludedRange;

enum
{
    /* kMaskBlockSize also bounds each masked run in hash_piece, because the zeros array it reads
       from is only that long. */
    kDosHeaderSize = 64,
    kFileHeaderSize = 20,
    kMaskBlockSize = 256
};

struct JvtFormatAwareContentHandlerObject
{
    /* hasherWeird receives bytes with excluded ranges replaced by zeros. hasherPlain receives
       bytes exactly as given. */
    JvtHasher* hasherWeird;
    JvtHasher* hasherPlain;
    /* hashingPosion is the file offset of the next byte to hash. parsingPos is the offset the
       header parser has consumed up to, and may run ahead of it within a piece. */
    file_pos_t hashingPosion;
    FachLastHasherType hashigLastType;
    FachExcludedRange* ranges;
    size_t rangesCapacity;
    size_t rangesCount;
    /* End of the last added range; add_range uses it to keep ranges in file order. */
    file_pos_t rangesEndPos;
    JvtFileFormat format;
    FachState state;
    file_pos_t parsingPos;
    /* Each byte array gathers its field across pieces, filled by collect at its absolute offset
       from the matching *Pos field. */
    uint8_t dosHeader[kDosHeaderSize];
    file_pos_t dosHeaderPos;
    uint8_t ntSignature[4];
    file_pos_t ntSignaturePos;
    uint8_t imageFileHeader[kFileHeaderSize];
    file_pos_t imageFileHeaderPos;
    uint8_t imageOptionalHeaderMagic[2];
    file_pos_t imageOptionalHeaderMagicPos;
    file_size_t imageOptionalHeaderCheckSumSize;
    file_pos_t imageOptionalHeaderCheckSumPos;
    uint8_t imageOptionalHeaderNumberOfRvaAndSizes[4];
    file_pos_t imageOptionalHeaderNumberOfRvaAndSizesPos;
    file_pos_t imageOptionalHeaderDataDirectoryPos;
    file_size_t imageOptionalHeaderSecurityDirectorySize;
    file_pos_t imageOptionalHeaderSecurityDirectoryPos;
    file_pos_t imageOptionalHeaderEndPos;
};

/* Wraps a handler so it can be used through the JvtHasher vtable; base is first so the cast in
   self_of holds. */
typedef struct JvtFormatAwareHasherObj
{
    JvtHasherObject base;
    JvtFormatAwareContentHandler* handler;
} JvtFormatAwareHasherObj;

typedef JvtFormatAwareHasherObj JvtFormatAwareHasher;

static uint16_t read_u16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

static uint32_t read_u32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* Accepts null so Delete can run on a handler whose hashers were only partly created. */
static void destroy_hasher(JvtHasher* hasher)
{
    if (hasher != NULL)
        hasher->vtbl->DestroyHasher(hasher);
}

/* Equal begin and end positions are allowed, so ranges may touch but not overlap. For example, a
   checksum range [216,220) may be followed by a security range [280,288). */
static JvtResult add_range(JvtFormatAwareContentHandler* h, file_pos_t begin, file_size_t size)
{
    /* Ranges come in file order and never overlap: the splitting in
     * hash_piece relies on it. */
    if (size == 0 || (h->rangesCount != 0 && begin < h->rangesEndPos))
        return jvtErrInvalidArgument;
    /* parse_header calls add_range at most twice per run (checksum, then security), so one growth
       by 3 covers a run. clear_fields keeps the buffer across Reset. */
    if (h->rangesCount == h->rangesCapacity)
    {
        const size_t capacity = h->rangesCapacity + 3;
        FachExcludedRange* grown = (FachExcludedRange*)NstdcAlloc(capacity * sizeof(FachExcludedRange));
        if (grown == NULL)
            return jvtErrBadAlloc;
        if (h->rangesCount != 0)
            memcpy(grown, h->ranges, h->rangesCount * sizeof(FachExcludedRange));
        NstdcFree(h->ranges);
        h->ranges = grown;
        h->rangesCapacity = capacity;
    }
    h->ranges[h->rangesCount].begin = begin;
    h->ranges[h->rangesCount].size = size;
    ++h->rangesCount;
    h->rangesEndPos = begin + size;
    return jvtOk;
}

/* collect copies the bytes of the piece [pieceBegin, pieceBegin + size) that
 * fall inside the window [windowBegin, windowBegin + windowSize) into |field|
 * and advances parsingPos past what it looked at. Returns 1 when the field is
 * complete, 0 when it waits for more data, negative on error. */
static int collect(JvtFormatAwareContentHandler* h, const uint8_t* piece, file_pos_t pieceBegin, size_t size,
                   file_pos_t windowBegin, size_t windowSize, uint8_t* field)
{
    const file_pos_t pieceEnd = pieceBegin + size;
    const file_pos_t windowEnd = windowBegin + windowSize;
    /* A window ending before bytes already consumed can no longer be filled, so it is an error;
       Update turns it into jvtErrInvalidState. */
    if (h->parsingPos > windowEnd)
        return jvtErrInvalidValue;
    /* The parser jumps forward to the window, or to the piece end if the window lies beyond it.
       With piece [0,100), parsingPos 64 and window [128,132), parsingPos becomes 100 and 0 is
       returned. The next piece [100,200) moves it to 128 and copies 128..131. */
    if (h->parsingPos < windowBegin)
        h->parsingPos = pieceEnd < windowBegin ? pieceEnd : windowBegin;
    while (h->parsingPos < windowEnd && h->parsingPos < pieceEnd)
    {
        if (h->parsingPos >= pieceBegin)
            field[h->parsingPos - windowBegin] = piece[h->parsingPos - pieceBegin];
        ++h->parsingPos;
    }
    return h->parsingPos == windowEnd ? 1 : 0;
}

/* From here on hash_content feeds only hasherPlain. Ranges already added stay in place, but
   Finalize takes the plain digest in this state. */
static void set_not_pe(JvtFormatAwareContentHandler* h)
{
    h->state = JvtFachsProcessingUnknownFormat;
    h->format = jvtFileFormatUnspecified;
}

/* parse_header runs the header parser over one piece that starts at
 * hashingPosion. */
static JvtResult parse_header(JvtFormatAwareContentHandler* h, const uint8_t* piece, size_t size)
{
    /* The loop lets one piece move through several states. It returns as soon as a field still
       needs bytes from a later piece, or once a terminal state has recorded the whole piece as
       seen. */
    const file_pos_t pieceBegin = h->hashingPosion;
    for (;;)
    {
        int got = 0;
        switch (h->state)
        {
        case JvtFachsInitial:
            /* Parsing must start at file offset 0 with nothing consumed. Any other position means
               Update was used out of order. */
            if (pieceBegin != 0 || h->parsingPos != 0)
                return jvtErrInvalidState;
            h->dosHeaderPos = 0;
            h->state = JvtFachsProcessingPeDosHeader;
            break;
        case JvtFachsProcessingPeDosHeader:
        {
            got = collect(h, piece, pieceBegin, size, h->dosHeaderPos, kDosHeaderSize, h->dosHeader);
            if (got <= 0)
                return got;
            const uint16_t lfarlc = read_u16(h->dosHeader + 24);
            const int32_t lfanew = (int32_t)read_u32(h->dosHeader + 60);
            /* A signed e_lfanew below 64 rejects both negative values and values inside the DOS
               header. For example, 128 passes, since it is at least 64 and a multiple of 4. */
            if (read_u16(h->dosHeader) != 0x5A4D || (lfarlc != 0 && lfarlc < 64) || lfanew < 64 || lfanew % 4 != 0)
            {
                set_not_pe(h);
                break;
            }
            h->ntSignaturePos = (file_pos_t)lfanew;
            h->state = JvtFachsProcessingPeNtSignature;
            break;
        }
        case JvtFachsProcessingPeNtSignature:
            got = collect(h, piece, pieceBegin, size, h->ntSignaturePos, 4, h->ntSignature);
            if (got <= 0)
                return got;
            if (read_u32(h->ntSignature) != 0x00004550)
            {
                set_not_pe(h);
                break;
            }
            h->imageFileHeaderPos = h->ntSignaturePos + 4;
            h->state = JvtFachsProcessingPeImageFileHeader;
            break;
        case JvtFachsProcessingPeImageFileHeader:
        {
            got = collect(h, piece, pieceBegin, size, h->imageFileHeaderPos, kFileHeaderSize, h->imageFileHeader);
            if (got <= 0)
                return got;
            /* Bytes 16..17 of the file header give the optional header's size. Zero means there is
               no optional header to read. */
            if (read_u16(h->imageFileHeader + 16) == 0)
            {
                set_not_pe(h);
                break;
            }
            h->imageOptionalHeaderMagicPos = h->imageFileHeaderPos + kFileHeaderSize;
            h->state = JvtFachsProcessingPeImageOptionalHeaderMagic;
            break;
        }
        case JvtFachsProcessingPeImageOptionalHeaderMagic:
        {
            got = collect(h, piece, pieceBegin, size, h->imageOptionalHeaderMagicPos, 2, h->imageOptionalHeaderMagic);
            if (got <= 0)
                return got;
            /* With e_lfanew 128: NT signature at 128, file header at 132, magic at 152. For PE32
               the checksum is then at 216, NumberOfRvaAndSizes at 244 and the directory at 248. */
            const file_pos_t magicPos = h->imageOptionalHeaderMagicPos;
            const uint16_t magic = read_u16(h->imageOptionalHeaderMagic);
            if (magic == 0x10B)
            {
                h->imageOptionalHeaderNumberOfRvaAndSizesPos = magicPos + 92;
                h->imageOptionalHeaderDataDirectoryPos = magicPos + 96;
                h->format = jvtFileFormatPortableExecutable32;
            }
            else if (magic == 0x20B)
            {
                h->imageOptionalHeaderNumberOfRvaAndSizesPos = magicPos + 108;
                h->imageOptionalHeaderDataDirectoryPos = magicPos + 112;
                h->format = jvtFileFormatPortableExecutable64;
            }
            else
            {
                set_not_pe(h);
                break;
            }
            h->imageOptionalHeaderCheckSumPos = magicPos + 64;
            h->imageOptionalHeaderCheckSumSize = 4;
            /* The checksum range is added as soon as its position is known. The parser sees each
               piece before it is hashed, so the range exists before any of its bytes reach a
               digest. */
            const JvtResult result = add_range(h, h->imageOptionalHeaderCheckSumPos, 4);
            if (result != jvtOk)
                return result;
            /* End of the optional header. For example, magic at 152 with SizeOfOptionalHeader 224
               gives 376. */
            h->imageOptionalHeaderEndPos = magicPos + read_u16(h->imageFileHeader + 16);
            h->state = JvtFachsProcessingPeImageOptionalHeaderNumberOfRvaAndSizes;
            break;
        }
        case JvtFachsProcessingPeImageOptionalHeaderNumberOfRvaAndSizes:
        {
            got = collect(h, piece, pieceBegin, size, h->imageOptionalHeaderNumberOfRvaAndSizesPos, 4,
                          h->imageOptionalHeaderNumberOfRvaAndSizes);
            if (got <= 0)
                return got;
            const uint32_t count = read_u32(h->imageOptionalHeaderNumberOfRvaAndSizes);
            /* count * 8 fits easily: count is 32-bit and positions 64-bit. */
            if (h->imageOptionalHeaderDataDirectoryPos + (file_size_t)count * 8 != h->imageOptionalHeaderEndPos)
            {
                set_not_pe(h);
                break;
            }
            /* The security entry begins 32 bytes into the directory, that is after four 8-byte
               entries. It exists only when there are more than four entries. */
            if (count > 4)
            {
                h->imageOptionalHeaderSecurityDirectoryPos = h->imageOptionalHeaderDataDirectoryPos + 32;
                h->imageOptionalHeaderSecurityDirectorySize = 8;
                const JvtResult result = add_range(h, h->imageOptionalHeaderSecurityDirectoryPos, 8);
                if (result != jvtOk)
                    return result;
            }
            h->state = JvtFachsProcessingPeHeadersRemainder;
            break;
        }
        case JvtFachsProcessingPeHeadersRemainder:
        {
            /* The rest of the optional header is passed over without copying. PeFormat is reached
               only once the piece covers its end. */
            const file_pos_t pieceEnd = pieceBegin + size;
            h->parsingPos = pieceEnd < h->imageOptionalHeaderEndPos ? pieceEnd : h->imageOptionalHeaderEndPos;
            if (h->parsingPos < h->imageOptionalHeaderEndPos)
                return jvtOk;
            h->state = JvtFachsProcessingPeFormat;
            break;
        }
        case JvtFachsProcessingPeFormat:
        /* Terminal states only mark the whole piece as consumed. */
        case JvtFachsProcessingUnknownFormat:
            h->parsingPos = pieceBegin + size;
            return jvtOk;
        default:
            return jvtErrInvalidState;
        }
    }
}

/* Weird resumes from plain's current state. The old weird is destroyed only after the clone
   succeeds, so on failure it is left as it was. */
static JvtResult clone_plain_into_weird(JvtFormatAwareContentHandler* h)
{
    JvtHasher* clone = NULL;
    const JvtResult result = h->hasherPlain->vtbl->CloneHasher(h->hasherPlain, &clone);
    if (result != jvtOk)
        return result;
    destroy_hasher(h->hasherWeird);
    h->hasherWeird = clone;
    return jvtOk;
}

static JvtResult hash_content(JvtFormatAwareContentHandler* h, FachHashingPositionType type, const uint8_t* plain,
                              const uint8_t* masked, size_t length)
{
    JvtResult result = jvtOk;
    /* Once the file is known not to be PE, only plain advances and weird is left behind. Finalize
       ignores weird in this state. */
    if (h->state == JvtFachsProcessingUnknownFormat)
    {
        result = h->hasherPlain->vtbl->UpdateHash(h->hasherPlain, plain, length);
        h->hashigLastType = fachLastHasherPlain;
    }
    else if (h->state == JvtFachsProcessingPeFormat)
    {
        /* If plain moved alone before the format was settled, weird first catches up from plain,
           then takes the masked bytes. */
        if (h->hashigLastType == fachLastHasherPlain)
            result = clone_plain_into_weird(h);
        if (result == jvtOk)
            result = h->hasherWeird->vtbl->UpdateHash(h->hasherWeird, masked, length);
        h->hashigLastType = fachLastHasherWeird;
    }
    else if (type == FachHashingPositionBefore)
    {
        result = h->hasherPlain->vtbl->UpdateHash(h->hasherPlain, plain, length);
        h->hashigLastType = fachLastHasherPlain;
    }
    else
    {
        /* Plain moved alone since the last sync, which happens for bytes before the first range.
           Weird is rebuilt from plain so both cover the same prefix before this run. */
        if (h->hashigLastType != fachLastHasherBoth)
            result = clone_plain_into_weird(h);
        if (result == jvtOk)
            result = h->hasherPlain->vtbl->UpdateHash(h->hasherPlain, plain, length);
        if (result == jvtOk)
            result = h->hasherWeird->vtbl->UpdateHash(h->hasherWeird, masked, length);
        h->hashigLastType = fachLastHasherBoth;
    }
    /* The position advances only on success, so after a failure hashingPosion and the stored bytes
       still agree. */
    if (result == jvtOk)
        h->hashingPosion += length;
    return result;
}

/* hash_piece splits a piece against the excluded ranges. */
static JvtResult hash_piece(JvtFormatAwareContentHandler* h, const uint8_t* data, size_t size)
{
    /* Each pass takes the longest run lying wholly before, inside or past one range. With checksum
       [216,220) and pos 200, that is 16 bytes before it, then 4 bytes inside where weird gets
       zeros, then what follows. */
    static const uint8_t zeros[kMaskBlockSize];
    while (size != 0)
    {
        const file_pos_t pos = h->hashingPosion;
        size_t index = 0;
        /* Ranges are sorted and disjoint, so the first range not yet wholly passed is either the
           one containing pos or the next one ahead. */
        while (index < h->rangesCount && h->ranges[index].begin + h->ranges[index].size <= pos)
            ++index;
        size_t length = size;
        JvtResult result;
        if (index == h->rangesCount)
        {
            FachHashingPositionType type = FachHashingPositionInside;
            /* With no range known yet, such as while the headers are still being read, bytes count
               as Inside, so both digests receive them unchanged. */
            if (h->rangesCount != 0 && h->state == JvtFachsProcessingPeFormat)
                type = FachHashingPositionAfter;
            result = hash_content(h, type, data, data, length);
        }
        else if (pos < h->ranges[index].begin)
        {
            /* The run stops at the range start so the masked bytes begin exactly there. */
            const file_size_t before = h->ranges[index].begin - pos;
            if (before < length)
                length = (size_t)before;
            result =
                hash_content(h, index == 0 ? FachHashingPositionBefore : FachHashingPositionInside, data, data, length);
        }
        else
        {
            const file_size_t inside = h->ranges[index].begin + h->ranges[index].size - pos;
            if (inside < length)
                length = (size_t)inside;
            /* Zeros stands in for masked bytes, and it is only kMaskBlockSize long, so longer
               ranges take several passes. */
            if (length > kMaskBlockSize)
                length = kMaskBlockSize;
            result = hash_content(h, FachHashingPositionInside, data, zeros, length);
        }
        if (result != jvtOk)
            return result;
        data += length;
        size -= length;
    }
    return jvtOk;
}

/* Only a handler with both hashers and a non-invalid state can take data or finalize. */
static JvtResult handler_usable(JvtFormatAwareContentHandler* h)
{
    if (h == NULL)
        return jvtErrInvalidArgument;
    if (h->hasherPlain == NULL || h->hasherWeird == NULL || h->state == jvtFachsInvalid)
        return jvtErrInvalidState;
    return jvtOk;
}

/* The hashers and range buffer are kept for reuse, and rangesCount is zeroed so old ranges drop
   out. Last type is Both because fresh or reset hashers share the same empty state, so nothing
   needs cloning before the first bytes. */
static void clear_fields(JvtFormatAwareContentHandler* h)
{
    JvtHasher* weird = h->hasherWeird;
    JvtHasher* plain = h->hasherPlain;
    FachExcludedRange* ranges = h->ranges;
    const size_t capacity = h->rangesCapacity;
    memset(h, 0, sizeof(*h));
    h->hasherWeird = weird;
    h->hasherPlain = plain;
    h->ranges = ranges;
    h->rangesCapacity = capacity;
    h->state = JvtFachsInitial;
    h->hashigLastType = fachLastHasherBoth;
}

JvtResult JvtFormatAwareContentHandler_Create(JvtHashAlgorithmId hashAlgoritm,
                                              JvtFormatAwareContentHandler** newHandler)
{
    if (newHandler == NULL)
        return jvtErrInvalidArgument;
    JvtFormatAwareContentHandler* h = (JvtFormatAwareContentHandler*)NstdcAlloc(sizeof(JvtFormatAwareContentHandler));
    if (h == NULL)
        return jvtErrBadAlloc;
    /* Zeroed first so Delete, if a hasher fails to create, sees null for anything not yet made. */
    memset(h, 0, sizeof(*h));
    JvtResult result = JvtCryptoPro_CreateHasher(hashAlgoritm, &h->hasherPlain);
    if (result == jvtOk)
        result = JvtCryptoPro_CreateHasher(hashAlgoritm, &h->hasherWeird);
    if (result != jvtOk)
    {
        JvtFormatAwareContentHandler_Delete(h);
        return result;
    }
    clear_fields(h);
    *newHandler = h;
    return jvtOk;
}

JvtResult JvtFormatAwareContentHandler_Update(JvtFormatAwareContentHandler* handler, const void* data, size_t dataSize)
{
    if (handler == NULL || (data == NULL && dataSize != 0))
        return jvtErrInvalidArgument;
    JvtResult result = handler_usable(handler);
    if (result != jvtOk)
        return result;
    if (dataSize == 0)
        return jvtOk;
    /* The parser sees the whole piece before any of it is hashed, so every
     * excluded range is known before its first byte is hashed. */
    result = parse_header(handler, (const uint8_t*)data, dataSize);
    if (result == jvtOk)
        result = hash_piece(handler, (const uint8_t*)data, dataSize);
    /* Any failure poisons the handler: its state becomes invalid, so later Update and Finalize are
       refused until Reset. Callers see jvtErrInvalidState whatever the underlying cause was. */
    if (result != jvtOk)
    {
        handler->state = jvtFachsInvalid;
        return jvtErrInvalidState;
    }
    return jvtOk;
}

JvtResult JvtFormatAwareContentHandler_Finalize(JvtFormatAwareContentHandler* handler, uint8_t* digestData,
                                                size_t digestDataSize, JvtFileFormat* outFileFormat)
{
    JvtResult result = handler_usable(handler);
    if (result != jvtOk)
        return result;
    /* The buffer size must equal the digest size exactly: 32 or 64. */
    if (digestData == NULL || digestDataSize != handler->hasherPlain->vtbl->GetHashSize(handler->hasherPlain))
        return jvtErrInvalidArgument;
    JvtFileFormat format = handler->format;
    /* Only a completed PE header parse gives the masked digest. Anything else, including a PE
       whose headers never fully arrived, gives the plain digest and an unspecified format. */
    if (handler->state == JvtFachsProcessingPeFormat)
    {
        if (handler->hashigLastType == fachLastHasherPlain)
            result = clone_plain_into_weird(handler);
        if (result == jvtOk)
            result = handler->hasherWeird->vtbl->GetFinalHash(handler->hasherWeird, digestData);
    }
    else
    {
        format = jvtFileFormatUnspecified;
        result = handler->hasherPlain->vtbl->GetFinalHash(handler->hasherPlain, digestData);
    }
    /* The handler is invalidated even on success, so each run finalizes once until Reset. */
    handler->state = jvtFachsInvalid;
    if (result != jvtOk)
        return jvtErrInvalidState;
    handler->format = format;
    if (outFileFormat != NULL)
        *outFileFormat = format;
    return jvtOk;
}

/* The state is not checked here, which lets Reset recover a handler invalidated by a failed Update
   or by Finalize. */
JvtResult JvtFormatAwareContentHandler_Reset(JvtFormatAwareContentHandler* handler)
{
    if (handler == NULL)
        return jvtErrInvalidArgument;
    if (handler->hasherPlain == NULL || handler->hasherWeird == NULL)
        return jvtErrInvalidState;
    JvtResult result = handler->hasherPlain->vtbl->ResetHasher(handler->hasherPlain);
    if (result == jvtOk)
        result = handler->hasherWeird->vtbl->ResetHasher(handler->hasherWeird);
    if (result != jvtOk)
    {
        handler->state = jvtFachsInvalid;
        return jvtErrInvalidState;
    }
    clear_fields(handler);
    return jvtOk;
}

JvtResult JvtFormatAwareContentHandler_Clone(JvtFormatAwareContentHandler* handler,
                                             JvtFormatAwareContentHandler** clonedHandler)
{
    if (handler == NULL || clonedHandler == NULL || handler->hasherPlain == NULL || handler->hasherWeird == NULL)
        return jvtErrInvalidArgument;
    /* The struct copy shares owned pointers, so they are nulled before anything can fail. Delete
       on a half-built copy then never frees the source's hashers or ranges. */
    JvtFormatAwareContentHandler* copy =
        (JvtFormatAwareContentHandler*)NstdcAlloc(sizeof(JvtFormatAwareContentHandler));
    if (copy == NULL)
        return jvtErrBadAlloc;
    *copy = *handler;
    copy->hasherPlain = NULL;
    copy->hasherWeird = NULL;
    copy->ranges = NULL;
    copy->rangesCapacity = 0;
    JvtResult result = jvtOk;
    if (handler->rangesCount != 0)
    {
        /* The copy's range buffer is sized to the count exactly; add_range grows it if more are
           added. */
        copy->ranges = (FachExcludedRange*)NstdcAlloc(handler->rangesCount * sizeof(FachExcludedRange));
        if (copy->ranges == NULL)
            result = jvtErrBadAlloc;
        else
        {
            memcpy(copy->ranges, handler->ranges, handler->rangesCount * sizeof(FachExcludedRange));
            copy->rangesCapacity = handler->rangesCount;
        }
    }
    if (result == jvtOk)
        result = handler->hasherPlain->vtbl->CloneHasher(handler->hasherPlain, &copy->hasherPlain);
    if (result == jvtOk)
        result = handler->hasherWeird->vtbl->CloneHasher(handler->hasherWeird, &copy->hasherWeird);
    if (result != jvtOk)
    {
        JvtFormatAwareContentHandler_Delete(copy);
        return result;
    }
    *clonedHandler = copy;
    return jvtOk;
}

JvtResult JvtFormatAwareContentHandler_Delete(JvtFormatAwareContentHandler* handler)
{
    if (handler == NULL)
        return jvtErrInvalidArgument;
    /* Owned hashers and the range buffer are released before the handler itself. */
    destroy_hasher(handler->hasherPlain);
    destroy_hasher(handler->hasherWeird);
    NstdcFree(handler->ranges);
    NstdcFree(handler);
    return jvtOk;
}

size_t JvtFormatAwareContentHandler_GetHashDigestSize(JvtFormatAwareContentHandler* handler)
{
    /* Returns 0 for a missing handler or hasher rather than an error code. */
    if (handler == NULL || handler->hasherPlain == NULL)
        return 0;
    return handler->hasherPlain->vtbl->GetHashSize(handler->hasherPlain);
}

JvtHashAlgorithmId JvtFormatAwareContentHandler_JvtHashAlgorithmIdentifier(JvtFormatAwareContentHandler* handler)
{
    if (handler == NULL || handler->hasherPlain == NULL)
        return jvtHashAlgorithmInvalid;
    return handler->hasherPlain->vtbl->GetHashAlgorithmIdentifier(handler->hasherPlain);
}

/* ---- The JvtHasher form ---------------------------------------------------- */

static JvtFormatAwareHasher* self_of(JvtHasher* hasher)
{
    return (JvtFormatAwareHasher*)hasher;
}

static JvtHashAlgorithmId FormatAwareHasher_GetHashAlgorithmIdentifier(JvtHasher* hasher)
{
    return JvtFormatAwareContentHandler_JvtHashAlgorithmIdentifier(self_of(hasher)->handler);
}

static size_t FormatAwareHasher_GetHashSize(JvtHasher* hasher)
{
    return JvtFormatAwareContentHandler_GetHashDigestSize(self_of(hasher)->handler);
}

static JvtResult FormatAwareHasher_UpdateHash(JvtHasher* hasher, const void* data, size_t size)
{
    /* Errors from Update come back unchanged, and a failure leaves the handler invalid until
       Reset. */
    return JvtFormatAwareContentHandler_Update(self_of(hasher)->handler, data, size);
}

static JvtResult FormatAwareHasher_GetFinalHash(JvtHasher* hasher, uint8_t* out)
{
    JvtFormatAwareContentHandler* handler = self_of(hasher)->handler;
    /* The handler's own digest size is passed, so Finalize's size check always matches. The
       detected file format is dropped in this form. */
    return JvtFormatAwareContentHandler_Finalize(handler, out, JvtFormatAwareContentHandler_GetHashDigestSize(handler),
                                                 NULL);
}

static JvtResult FormatAwareHasher_ResetHasher(JvtHasher* hasher)
{
    return JvtFormatAwareContentHandler_Reset(self_of(hasher)->handler);
}

static JvtResult FormatAwareHasher_CloneHasher(JvtHasher* hasher, JvtHasher** clone);

static void FormatAwareHasher_DestroyHasher(JvtHasher* hasher)
{
    JvtFormatAwareHasher* self = self_of(hasher);
    if (self->handler != NULL)
        JvtFormatAwareContentHandler_Delete(self->handler);
    NstdcFree(self);
}

static const JvtHasherVtbl jvtFormatAwareHasherVtbl = {FormatAwareHasher_GetHashAlgorithmIdentifier,
                                                       FormatAwareHasher_GetHashSize,
                                                       FormatAwareHasher_UpdateHash,
                                                       FormatAwareHasher_GetFinalHash,
                                                       FormatAwareHasher_ResetHasher,
                                                       FormatAwareHasher_CloneHasher,
                                                       FormatAwareHasher_DestroyHasher};

/* Takes ownership of |handler|: if the allocation fails the handler is deleted here, so callers
   need not clean up. */
static JvtResult wrap_handler(JvtFormatAwareContentHandler* handler, int readyToUpdate, JvtHasher** outHasher)
{
    JvtFormatAwareHasher* self = (JvtFormatAwareHasher*)NstdcAlloc(sizeof(JvtFormatAwareHasher));
    if (self == NULL)
    {
        JvtFormatAwareContentHandler_Delete(handler);
        return jvtErrBadAlloc;
    }
    self->base.vtbl = &jvtFormatAwareHasherVtbl;
    self->base.readyToUpdate = readyToUpdate;
    self->handler = handler;
    *outHasher = &self->base;
    return jvtOk;
}

/* The clone keeps the source's readyToUpdate flag. */
static JvtResult FormatAwareHasher_CloneHasher(JvtHasher* hasher, JvtHasher** clone)
{
    JvtFormatAwareContentHandler* copy = NULL;
    const JvtResult result = JvtFormatAwareContentHandler_Clone(self_of(hasher)->handler, &copy);
    if (result != jvtOk)
        return result;
    return wrap_handler(copy, hasher->readyToUpdate, clone);
}

/* Internal creation leaves readyToUpdate at 0. */
static JvtResult JvtFormatAwareHasher_Create(JvtHashAlgorithmId hashAlgoritm, JvtHasher** outHasher)
{
    JvtFormatAwareContentHandler* handler = NULL;
    const JvtResult result = JvtFormatAwareContentHandler_Create(hashAlgoritm, &handler);
    if (result != jvtOk)
        return result;
    return wrap_handler(handler, 0, outHasher);
}

/* The library must be initialised, and only the two Streebog identifiers are accepted, before
   anything is allocated. Unlike JvtCryptoPro_CreateHasher, the returned hasher is marked ready to
   update. */
JvtResult JvtCreateFormatAwareHasher(JvtHashAlgorithmId hashAlgoritm, JvtHasher** newHasher)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (newHasher == NULL || (hashAlgoritm != jvtGost3411_2012_256 && hashAlgoritm != jvtGost3411_2012_512))
        return jvtErrInvalidArgument;
    JvtHasher* hasher = NULL;
    const JvtResult result = JvtFormatAwareHasher_Create(hashAlgoritm, &hasher);
    if (result != jvtOk)
        return result;
    hasher->readyToUpdate = 1;
    *newHasher = hasher;
    return jvtOk;
}
