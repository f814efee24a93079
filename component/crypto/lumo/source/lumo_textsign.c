/* Text signatures appended to objects, for both generations.
 *
 * GOST 2001 (94 bytes):  0D 0A 3B 3A | 88 chars: text of {01 40 r||s} | "%%"
 * GOST 2012 (T(P) + 10): 0D 0A 3A 21 | 4 chars: text of {02, P lo, P hi}
 *                        | T(P) chars: text of the P-byte payload | "%%"
 * 2012 payload: version (1 or 2), descriptor, [count C (LE16), C descriptors];
 * descriptor: curve byte, signature (64 or 128 bytes), and in version 2 a
 * LE16 length L with L bytes of extra data. */
#include "lumo_internal.h"

#include <string.h>

/* ---- 6-bit text form ------------------------------------------------------------- */

static const char B2Ttable[64] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";

/* Maps one character of the 64-character alphabet back to its 6-bit value, the reverse of
   B2Ttable; 255 marks any other byte, and TextToBin stops there. */
static uint8_t T2B(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return (uint8_t)(c - '0');
    if (c >= 'A' && c <= 'Z')
        return (uint8_t)(c - 'A' + 10);
    if (c >= 'a' && c <= 'z')
        return (uint8_t)(c - 'a' + 36);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return 255;
}

/* Number of characters needed for n bytes: 4 per full 3 bytes, plus one per started 6 bits of the
   remainder. For example, n = 66 gives 88, n = 2 gives 3 and n = 1 gives 2. */
uint32_t LUMO_TextSize(uint32_t n)
{
    return 4 * (n / 3) + (8 * (n % 3) + 5) / 6;
}

/* Packs the bytes least significant bit first: each byte is shifted in above the bits still
   waiting, and 6-bit groups are taken from the bottom. Returns the character count, or 0 when a
   buffer is null, overlapping at its start, too small, or n is 0. */
uint32_t BinToText(const uint8_t* src, uint32_t n, uint8_t* dst, uint32_t capacity)
{
    if (src == NULL || dst == NULL || src == dst || n == 0 || capacity < LUMO_TextSize(n))
        return 0;
    uint32_t acc = 0, bits = 0, written = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        /* The accumulator never holds more than 13 bits here, since fewer than 6 remain before
           each byte is added. */
        acc |= (uint32_t)src[i] << bits;
        bits += 8;
        while (bits >= 6)
        {
            dst[written++] = (uint8_t)B2Ttable[acc & 63u];
            acc >>= 6;
            bits -= 6;
        }
    }
    /* The last 2 or 4 leftover bits become one more character, with the high bits zero; this
       matches the remainder term of LUMO_TextSize. */
    if (bits > 0)
        dst[written++] = (uint8_t)B2Ttable[acc & 63u];
    return written;
}

/* Reverses BinToText, giving floor(6*s/8) bytes for a clean input, e.g. 88 characters to 66 bytes.
   A length with s % 4 == 1 is rejected, because a single trailing character cannot complete a
   byte. */
uint32_t TextToBin(const uint8_t* src, uint32_t s, uint8_t* dst, uint32_t capacity)
{
    if (src == NULL || dst == NULL || s % 4 == 1 || capacity < (uint32_t)((uint64_t)s * 3 / 4))
        return 0;
    uint32_t acc = 0, bits = 0, written = 0;
    for (uint32_t i = 0; i < s; ++i)
    {
        uint8_t v = T2B(src[i]);
        /* Decoding ends at the first byte outside the alphabet, so callers must compare the
           returned count with the count they expect. */
        if (v == 255)
            break;
        acc |= (uint32_t)v << bits;
        bits += 6;
        if (bits >= 8)
        {
            dst[written++] = (uint8_t)(acc & 0xFFu);
            acc >>= 8;
            bits -= 8;
        }
    }
    /* Bits left over that do not complete a byte are dropped. */
    return written;
}

/* ---- shared pieces ----------------------------------------------------------------- */

static const uint8_t kHeader2001[4] = {0x0D, 0x0A, 0x3B, 0x3A};
static const uint8_t kHeader2012[4] = {0x0D, 0x0A, 0x3A, 0x21};
static const uint8_t kFooter[2] = {'%', '%'};

#define SIGN2001_SIZE 94u
#define SIGN2001_TEXT 88u
#define SIGN2012_MIN 98u
#define RAW_SIGN_SIZE 64u
#define DEFAULT_CURVE 4u

/* The first full header, else a header prefix that ends the bytes. */
static uint32_t FindHeader(const uint8_t header[4], const uint8_t* bytes, uint32_t count, const uint8_t** start)
{
    if (start != NULL)
        *start = NULL;
    if (bytes == NULL || count == 0 || start == NULL)
        return 0;
    /* A full header found anywhere wins, and the earliest one is taken. */
    for (uint32_t p = 0; p + 4 <= count; ++p)
        if (memcmp(bytes + p, header, 4) == 0)
        {
            *start = bytes + p;
            return 4;
        }
    /* Otherwise the longest header prefix that ends the buffer, from 3 bytes down to 1, is
       reported, so a header cut by the end of a buffer can still be found. */
    for (uint32_t n = 3; n >= 1; --n)
        if (count >= n && memcmp(bytes + count - n, header, n) == 0)
        {
            *start = bytes + count - n;
            return n;
        }
    return 0;
}

/* ---- GOST 2001 --------------------------------------------------------------------- */

static uint32_t Gost2001_FindSignatureHeader(const uint8_t* bytes, uint32_t count, const uint8_t** start)
{
    return FindHeader(kHeader2001, bytes, count, start);
}

static uint32_t Gost2001_FindSignature(const uint8_t* bytes, uint32_t count, const uint8_t** start, uint32_t* size)
{
    if (bytes == NULL || count == 0 || start == NULL || size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    if (count < SIGN2001_SIZE)
        return LUMO_ERR_SIGN_NOT_FOUND;
    /* Scans backward from the last offset where 94 bytes still fit, so the last framed signature
       in the bytes is returned. */
    for (uint32_t p = count - SIGN2001_SIZE + 1; p-- > 0;)
    {
        if (memcmp(bytes + p, kHeader2001, 4) == 0 && memcmp(bytes + p + 92, kFooter, 2) == 0)
        {
            *start = bytes + p;
            *size = SIGN2001_SIZE;
            return LUMO_ERR_OK;
        }
    }
    return LUMO_ERR_SIGN_NOT_FOUND;
}

static uint32_t Gost2001_ValidateSignature(const uint8_t* bytes, uint32_t count, uint32_t* size)
{
    if (bytes == NULL || count < SIGN2001_SIZE)
        return LUMO_ERR_INVALID_PARAMETER;
    /* Only the framing (header and footer) is checked here; the text between them is read by
       Gost2001_Decode. */
    if (memcmp(bytes, kHeader2001, 4) != 0 || memcmp(bytes + 92, kFooter, 2) != 0)
        return LUMO_ERR_INVALID_SIGN;
    if (size != NULL)
        *size = SIGN2001_SIZE;
    return LUMO_ERR_OK;
}

static uint32_t Gost2001_ToInternal(const uint8_t* raw, uint32_t raw_size, uint8_t* text, uint32_t text_size)
{
    if (raw == NULL || text == NULL || raw_size != RAW_SIGN_SIZE || text_size != SIGN2001_SIZE)
        return LUMO_ERR_INVALID_PARAMETER;
    /* The 66-byte body (two prefix bytes and the 64 signature bytes) encodes to exactly 88
       characters. */
    uint8_t body[66];
    uint8_t out[SIGN2001_SIZE];
    body[0] = 0x01;
    body[1] = 0x40;
    memcpy(body + 2, raw, RAW_SIGN_SIZE);
    /* The text is built in a local buffer and copied at the end, so the caller's buffer is left
       unchanged on failure. */
    memcpy(out, kHeader2001, 4);
    if (BinToText(body, sizeof body, out + 4, SIGN2001_TEXT) != SIGN2001_TEXT)
        return LUMO_ERR_CANNOT_CREATE_SIGN;
    memcpy(out + 92, kFooter, 2);
    memcpy(text, out, sizeof out);
    return LUMO_ERR_OK;
}

static uint32_t Gost2001_Decode(const uint8_t* text, uint32_t size, uint8_t raw[RAW_SIGN_SIZE])
{
    if (text == NULL || size != SIGN2001_SIZE || memcmp(text, kHeader2001, 4) != 0 ||
        memcmp(text + 92, kFooter, 2) != 0)
        return LUMO_ERR_INVALID_PARAMETER;
    uint8_t body[66];
    /* The 88 characters must decode to all 66 bytes, and the first two bytes must be the fixed
       prefix that Gost2001_ToInternal writes. */
    if (TextToBin(text + 4, SIGN2001_TEXT, body, sizeof body) != sizeof body || body[0] != 0x01 || body[1] != 0x40)
        return LUMO_ERR_SIGN_NOT_FOUND;
    memcpy(raw, body + 2, RAW_SIGN_SIZE);
    return LUMO_ERR_OK;
}

static uint32_t Gost2001_ToRaw(const uint8_t* text, uint32_t text_size, uint8_t* raw, uint32_t raw_size)
{
    if (raw == NULL || raw_size != RAW_SIGN_SIZE)
        return LUMO_ERR_INVALID_PARAMETER;
    return Gost2001_Decode(text, text_size, raw);
}

static uint32_t Gost2001_ToRawList(const uint8_t* text, uint32_t text_size, HLUMOLIST list)
{
    if (list == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    uint8_t raw[RAW_SIGN_SIZE];
    uint32_t result = Gost2001_Decode(text, text_size, raw);
    if (result != LUMO_ERR_OK)
        return result;
    /* The signature goes into the list as one hash object with id 0. */
    return LUMO_ParList_AddObjectHash(list, 0, raw, sizeof raw) != NULL ? LUMO_ERR_OK : LUMO_ERR_DATA_PROCESSING;
}

static uint32_t Gost2001_ListToInternal(HLUMOLIST list, uint8_t** text, uint32_t* text_size)
{
    (void)list;
    (void)text;
    (void)text_size;
    return LUMO_ERR_INVALID_PARAMETER;
}

static uint32_t RawSignatureSize(void)
{
    return RAW_SIGN_SIZE;
}
static uint32_t Gost2001_InternalSize(void)
{
    return SIGN2001_SIZE;
}

/* Entries are given by position, so their order must follow the field order of
   LUMO_AbstractSignatureTraits. */
const LUMO_AbstractSignatureTraits LUMO_Gost2001_SignatureTraits_Vtbl = {
    Gost2001_FindSignatureHeader, Gost2001_FindSignature, Gost2001_ToInternal,        Gost2001_ToRaw,
    Gost2001_ListToInternal,      Gost2001_ToRawList,     Gost2001_ValidateSignature, RawSignatureSize,
    Gost2001_InternalSize,
};

/* ---- GOST 2012 ------------------------------------------------------------------------ */

/* The curves a descriptor (or a GOST 2012 key) names by its first byte, with
 * the size of their private keys: a signature is twice that. */
typedef struct CurveDescriptor
{
    uint32_t curveId;
    uint32_t privateKeySize;
} CurveDescriptor;

/* Curves 1 to 4 give 64-byte signatures, and curves 100 to 102 give 128-byte ones. */
static const CurveDescriptor curveDescriptors[] = {
    {1, 32}, {2, 32}, {3, 32}, {4, 32}, {100, 64}, {101, 64}, {102, 64},
};

static const CurveDescriptor* FindCurve(uint32_t curve)
{
    for (size_t i = 0; i < sizeof curveDescriptors / sizeof curveDescriptors[0]; ++i)
        if (curveDescriptors[i].curveId == curve)
            return &curveDescriptors[i];
    return NULL;
}

uint32_t GetSignatureSizeByCurveId(uint32_t curve)
{
    const CurveDescriptor* d = FindCurve(curve);
    return d != NULL ? 2 * d->privateKeySize : 0;
}

/* Size of the descriptor at descriptor: in version 1 it is the curve byte plus the signature; in
   any other nonzero version it also has a little-endian length L and L extra bytes. For example,
   curve 4 with L = 3 gives 1 + 64 + 2 + 3 = 70. The result is 0 for an unknown curve or when
   available is too small. */
uint32_t GetSignDescriptorSize(uint32_t payload_version, const uint8_t* descriptor, uint32_t available)
{
    if (descriptor == NULL || available == 0 || payload_version == 0)
        return 0;
    uint32_t signature = GetSignatureSizeByCurveId(descriptor[0]);
    if (signature == 0)
        return 0;
    uint32_t base = 1 + signature;
    if (payload_version == 1)
        return available >= base ? base : 0;
    if (available < base + 2)
        return 0;
    uint32_t total = base + 2 + (descriptor[base] | ((uint32_t)descriptor[base + 1] << 8));
    return available >= total ? total : 0;
}

/* Decodes the meta: 1 and the payload size when it is a version-2 meta. */
static int DecodeMeta(const uint8_t* text, uint32_t* payload_size)
{
    uint8_t meta[3];
    /* The first 4 text characters must decode to 3 bytes, and the first byte must be 2. */
    if (TextToBin(text, 4, meta, sizeof meta) != 3 || meta[0] != 2)
        return 0;
    *payload_size = meta[1] | ((uint32_t)meta[2] << 8);
    return 1;
}

static uint32_t Gost2012_ValidateSignature(const uint8_t* bytes, uint32_t count, uint32_t* size)
{
    /* 98 bytes is the smallest text signature, one bare curve descriptor: P = 66 gives T(66) + 10
       = 98. */
    if (bytes == NULL || count < SIGN2012_MIN)
        return LUMO_ERR_INVALID_PARAMETER;
    uint32_t p = 0;
    if (memcmp(bytes, kHeader2012, 4) != 0 || !DecodeMeta(bytes + 4, &p) || p == 0)
        return LUMO_ERR_INVALID_SIGN;
    /* The whole length is 4 header bytes, 4 meta characters, T(P) payload characters and 2 footer
       bytes. */
    uint32_t total = LUMO_TextSize(p) + 10;
    if (total > count)
    {
        /* The needed length is reported even on truncation, so the caller can tell how many bytes
           to read. */
        if (size != NULL)
            *size = total;
        return LUMO_ERR_SIGN_TRUNCATED;
    }
    if (memcmp(bytes + total - 2, kFooter, 2) != 0)
        return LUMO_ERR_INVALID_SIGN;
    if (size != NULL)
        *size = total;
    return LUMO_ERR_OK;
}

static uint32_t Gost2012_FindSignatureHeader(const uint8_t* bytes, uint32_t count, const uint8_t** start)
{
    return FindHeader(kHeader2012, bytes, count, start);
}

static uint32_t Gost2012_FindSignature(const uint8_t* bytes, uint32_t count, const uint8_t** start, uint32_t* size)
{
    if (bytes == NULL || count == 0 || start == NULL || size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    if (count < SIGN2012_MIN)
        return LUMO_ERR_SIGN_NOT_FOUND;
    /* Scans backward from the last offset where 98 bytes still fit, so the last valid signature
       wins. A candidate that runs past the end counts as not found. */
    for (uint32_t p = count - SIGN2012_MIN + 1; p-- > 0;)
    {
        uint32_t found = 0;
        /* The cheap first-byte test skips the full validation at most offsets. */
        if (bytes[p] == kHeader2012[0] && Gost2012_ValidateSignature(bytes + p, count - p, &found) == LUMO_ERR_OK)
        {
            *start = bytes + p;
            *size = found;
            return LUMO_ERR_OK;
        }
    }
    return LUMO_ERR_SIGN_NOT_FOUND;
}

/* Writes header, meta, payload text and footer; |out| holds T(P) + 10. */
static uint32_t Encode2012(const uint8_t* payload, uint32_t p, uint8_t* out)
{
    /* P is written as 16 little-endian bits, so callers must keep P at or below 0xFFFF. */
    uint8_t meta[3] = {2, (uint8_t)(p & 0xFFu), (uint8_t)(p >> 8)};
    uint32_t text = LUMO_TextSize(p);
    memcpy(out, kHeader2012, 4);
    /* The 3 meta bytes always encode to exactly 4 characters, and the payload starts at offset 8. */
    if (BinToText(meta, 3, out + 4, 4) != 4 || BinToText(payload, p, out + 8, text) != text)
        return LUMO_ERR_CANNOT_CREATE_SIGN;
    memcpy(out + 8 + text, kFooter, 2);
    return LUMO_ERR_OK;
}

static uint32_t Gost2012_ToInternal(const uint8_t* raw, uint32_t raw_size, uint8_t* text, uint32_t text_size)
{
    if (raw == NULL || text == NULL || raw_size != RAW_SIGN_SIZE || text_size != SIGN2012_MIN)
        return LUMO_ERR_INVALID_PARAMETER;
    /* Version 1 with curve 4 and a 64-byte signature gives P = 66, which encodes to exactly
       SIGN2012_MIN = 98 bytes; this is why text_size must equal it. */
    uint8_t payload[2 + RAW_SIGN_SIZE];
    uint8_t out[SIGN2012_MIN];
    payload[0] = 0x01;
    payload[1] = DEFAULT_CURVE;
    memcpy(payload + 2, raw, RAW_SIGN_SIZE);
    uint32_t result = Encode2012(payload, sizeof payload, out);
    if (result == LUMO_ERR_OK)
        memcpy(text, out, sizeof out);
    return result;
}

/* Validates a whole text signature of exactly |size| bytes and decodes its
 * payload into a new buffer.  |short_payload| is the code for P <= 65. */
static uint32_t Decode2012(const uint8_t* text, uint32_t size, uint32_t short_payload, uint8_t** payload,
                           uint32_t* payload_size)
{
    uint32_t valid = 0;
    /* The signature must fill size exactly; trailing bytes make the call fail. */
    if (Gost2012_ValidateSignature(text, size, &valid) != LUMO_ERR_OK || valid != size)
        return LUMO_ERR_INVALID_PARAMETER;
    uint32_t p = 0;
    if (!DecodeMeta(text + 4, &p))
        return LUMO_ERR_DATA_PROCESSING;
    /* A payload of 65 bytes or fewer cannot hold the version byte, a curve byte and a 64-byte
       signature, so the caller's own code is returned. */
    if (p <= 65)
        return short_payload;
    if (size != LUMO_TextSize(p) + 10)
        return LUMO_ERR_DATA_PROCESSING;
    /* On success the caller owns the P-byte payload and releases it with LUMO_Free. */
    uint8_t* bytes = (uint8_t*)LUMO_AllocBytes(p);
    if (bytes == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    /* A character outside the alphabet shortens the decode and is reported as an invalid
       signature. */
    if (TextToBin(text + 8, LUMO_TextSize(p), bytes, p) != p)
    {
        LUMO_Free(bytes);
        return LUMO_ERR_INVALID_SIGN;
    }
    *payload = bytes;
    *payload_size = p;
    return LUMO_ERR_OK;
}

static uint32_t Gost2012_ToRaw(const uint8_t* text, uint32_t text_size, uint8_t* raw, uint32_t raw_size)
{
    if (raw == NULL || raw_size != RAW_SIGN_SIZE)
        return LUMO_ERR_INVALID_PARAMETER;
    uint8_t* payload = NULL;
    uint32_t p = 0;
    uint32_t result = Decode2012(text, text_size, LUMO_ERR_DATA_PROCESSING, &payload, &p);
    if (result != LUMO_ERR_OK)
        return result;
    /* Only the first descriptor is read; it must be complete and name curve 4, and only its first
       64 signature bytes are copied. Any extra data or later descriptors are ignored. */
    uint32_t d = GetSignDescriptorSize(payload[0], payload + 1, p - 1);
    if (d == 0 || payload[1] != DEFAULT_CURVE)
    {
        result = LUMO_ERR_INVALID_SIGN;
    }
    else
    {
        memcpy(raw, payload + 2, RAW_SIGN_SIZE);
    }
    LUMO_Free(payload);
    return result;
}

/* Adds one descriptor to a list: a version-1 curve-4 descriptor as its bare
 * 64 signature bytes, any other descriptor whole. */
static int AddDescriptor(HLUMOLIST list, uint32_t version, const uint8_t* d, uint32_t size)
{
    /* The bare 64 bytes match what Gost2012_ListToInternal treats as a curve-4 signature, so a
       list written by one can be read by the other. */
    if (version == 1 && d[0] == DEFAULT_CURVE)
        return LUMO_ParList_AddObjectHash(list, 0, d + 1, RAW_SIGN_SIZE) != NULL;
    return LUMO_ParList_AddObjectHash(list, 0, d, size) != NULL;
}

/* Walks the payload: the version byte, the first descriptor, then, if bytes remain, a
   little-endian count C and C more descriptors. Descriptors added before a failure stay in the
   list. */
static uint32_t Gost2012_ToRawList(const uint8_t* text, uint32_t text_size, HLUMOLIST list)
{
    if (list == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    uint8_t* payload = NULL;
    uint32_t p = 0;
    uint32_t result = Decode2012(text, text_size, LUMO_ERR_INVALID_PARAMETER, &payload, &p);
    if (result != LUMO_ERR_OK)
        return result;

    uint32_t version = payload[0];
    uint32_t d = GetSignDescriptorSize(version, payload + 1, p - 1);
    if (d == 0)
    {
        result = LUMO_ERR_INVALID_SIGN;
    }
    else if (!AddDescriptor(list, version, payload + 1, d))
    {
        result = LUMO_ERR_DATA_PROCESSING;
    }
    else
    {
        uint32_t at = 1 + d;
        if (at == p)
        {
            result = LUMO_ERR_OK;
        }
        else if (p - at == 1)
        {
            result = LUMO_ERR_DATA_PROCESSING;
        }
        else
        {
            uint32_t count = payload[at] | ((uint32_t)payload[at + 1] << 8);
            at += 2;
            result = LUMO_ERR_OK;
            for (uint32_t i = 0; i < count; ++i)
            {
                uint32_t rest = p - at;
                /* Every remaining descriptor needs at least 65 bytes (a curve byte and 64
                   signature bytes), so a count that cannot fit is rejected before parsing. For
                   example, with 2 descriptors left, at least 130 bytes must remain. */
                if (rest <= 64 || (uint64_t)rest < 65ull * (count - i))
                {
                    result = LUMO_ERR_DATA_PROCESSING;
                    break;
                }
                uint32_t size = GetSignDescriptorSize(version, payload + at, rest);
                if (size == 0 || !AddDescriptor(list, version, payload + at, size))
                {
                    result = LUMO_ERR_DATA_PROCESSING;
                    break;
                }
                at += size;
            }
        }
    }
    LUMO_Free(payload);
    return result;
}

/* Builds a version-1 payload from the list's hash objects in two passes: the first measures it and
   the second writes it, and the two must agree exactly. Three 64-byte hashes, for example, give P
   = 1 + 3 * 65 + 2 = 198 and a text of T(198) + 10 = 274 bytes. The caller owns *text. */
static uint32_t Gost2012_ListToInternal(HLUMOLIST list, uint8_t** text, uint32_t* text_size)
{
    if (list == NULL || text == NULL || text_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    HDATA first = DATA_Get_FirstEx(LUMO_NODE(list), NULL, 0);
    if (first == NULL)
        return LUMO_ERR_INVALID_PARAMETER;

    /* First pass: count the descriptors and measure the payload. */
    uint32_t values = 0;
    /* The payload starts at 1 for the version byte. */
    uint64_t payload_size = 1;
    HDATA last_hash = NULL;
    for (HDATA node = first; node != NULL; node = DATA_Get_Next(node, NULL))
    {
        if ((DATA_Get_Id(node, NULL) & LUMO_KIND_MASK) != LUMO_OBJ_HASH)
            continue;
        TPX_size_t n = PROP_Get_Val(DATA_Get_First_Prop(node, NULL), NULL, 0);
        if (n < RAW_SIGN_SIZE)
            return LUMO_ERR_INVALID_PARAMETER;
        /* A 64-byte value gains a curve byte; a longer value is taken as a whole descriptor that
           already starts with its curve byte. */
        payload_size += n == RAW_SIGN_SIZE ? n + 1 : n;
        ++values;
        last_hash = node;
    }
    if (values == 0)
        return LUMO_ERR_INVALID_PARAMETER;
    /* No non-hash node may follow the last hash object in the list. */
    if (DATA_Get_Next(last_hash, NULL) != NULL)
        return LUMO_ERR_DATA_PROCESSING;
    /* The count of further descriptors follows the first descriptor only when there is more than
       one. */
    if (values > 1)
        payload_size += 2;
    /* The meta carries the payload size in 16 bits. */
    if (payload_size > 0xFFFF || values - 1 > 0xFFFF)
        return LUMO_ERR_DATA_PROCESSING;

    uint32_t p = (uint32_t)payload_size;
    uint8_t* payload = (uint8_t*)LUMO_AllocBytes(p);
    if (payload == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    uint32_t at = 0, index = 0;
    payload[at++] = 0x01;
    for (HDATA node = first; node != NULL; node = DATA_Get_Next(node, NULL))
    {
        if ((DATA_Get_Id(node, NULL) & LUMO_KIND_MASK) != LUMO_OBJ_HASH)
            continue;
        HPROP value = DATA_Get_First_Prop(node, NULL);
        TPX_size_t n = PROP_Get_Val(value, NULL, 0);
        if (n == RAW_SIGN_SIZE)
            payload[at++] = DEFAULT_CURVE;
        /* The bound check keeps the write inside the measured payload even if a value's size
           changed between the passes. */
        if (at + n > p || PROP_Get_Val(value, payload + at, n) != n)
            break;
        at += (uint32_t)n;
        /* The count is written right after the first descriptor, which is where Gost2012_ToRawList
           reads it. */
        if (index++ == 0 && values > 1)
        {
            payload[at++] = (uint8_t)((values - 1) & 0xFFu);
            payload[at++] = (uint8_t)((values - 1) >> 8);
        }
    }
    uint32_t result = LUMO_ERR_DATA_PROCESSING;
    /* Any mismatch with the first pass leaves the result as LUMO_ERR_DATA_PROCESSING. */
    if (at == p)
    {
        uint32_t total = LUMO_TextSize(p) + 10;
        uint8_t* out = (uint8_t*)LUMO_AllocBytes(total);
        if (out == NULL)
        {
            result = LUMO_ERR_NOT_ENOUGH_MEMORY;
        }
        else if ((result = Encode2012(payload, p, out)) != LUMO_ERR_OK)
        {
            LUMO_Free(out);
        }
        else
        {
            *text = out;
            *text_size = total;
        }
    }
    LUMO_Free(payload);
    return result;
}

static uint32_t Gost2012_InternalSize(void)
{
    /* Reports the size of the single-signature form that Gost2012_ToInternal writes. */
    return SIGN2012_MIN;
}

const LUMO_AbstractSignatureTraits LUMO_Gost2012_SignatureTraits_Vtbl = {
    Gost2012_FindSignatureHeader, Gost2012_FindSignature, Gost2012_ToInternal,        Gost2012_ToRaw,
    Gost2012_ListToInternal,      Gost2012_ToRawList,     Gost2012_ValidateSignature, RawSignatureSize,
    Gost2012_InternalSize,
};
