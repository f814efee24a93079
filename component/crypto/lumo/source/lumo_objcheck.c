/* Single-object signature checks: one list object's embedded text signature
 * against a tree of keys, and a whole list of objects against one tree. */
#include "lumo_chain.h"

#include <string.h>

uint32_t LUMOCheckRawSign(HLUMO instance, const uint8_t* pSign, uint32_t dwSignSize, const uint8_t* pHash,
                          uint32_t dwHashSize, const uint8_t* pKey, uint32_t dwKeySize)
{
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    uint32_t result = traits->CheckSign(instance, pSign, dwSignSize, pHash, dwHashSize, pKey, dwKeySize);
    (void)LUMO_SetStatus(LUMO_NODE(instance), result);
    return result;
}

/* Checks every raw signature of |sign| with one key, stopping at the first
 * that verifies. */
static uint32_t CheckWithKey(HLUMO instance, const LUMO_AbstractSignatureTraits* traits, const uint8_t* sign,
                             uint32_t sign_size, const uint8_t* hash, uint32_t hash_size, const uint8_t* key,
                             uint32_t key_size)
{
    HLUMOLIST raw = NULL;
    uint32_t result = LUMO_ParList_Create(&raw);
    if (result != LUMO_ERR_OK)
        return result;
    result = traits->ConvertSignatureToRawList(sign, sign_size, raw);
    if (result == LUMO_ERR_OK)
    {
        result = LUMO_ERR_INVALID_SIGN; /* also when the text holds no signature */
        for (HDATA s = DATA_Get_FirstEx(LUMO_NODE(raw), NULL, 0); s != NULL; s = DATA_Get_Next(s, NULL))
        {
            uint8_t* value = NULL;
            uint32_t size = 0;
            if (!LUMO_DupBinProp(s, 0, &value, &size))
            {
                result = LUMO_ERR_NOT_ENOUGH_MEMORY;
                continue;
            }
            result = LUMOCheckRawSign(instance, value, size, hash, hash_size, key, key_size);
            LUMO_Free(value);
            if (result == LUMO_ERR_OK)
                break;
        }
    }
    LUMO_ParList_Delete(raw);
    return result;
}

/* ---- what a signature covers ------------------------------------------------------ */

/* A signature vouches only for the bytes before it.  The one kind of data
 * that may follow it is the certificate table of a PE image, exactly as the
 * image's header names it (an Authenticode signature is appended after the
 * text signature and does not change what the text signature covers).  The
 * header fields that name it must themselves lie before the signature:
 * fields read from the unsigned tail could name any appended data.
 *
 * One pass over the object records its size and the header fields needed:
 *   0x00  2  "MZ"            0x3C  4  e_lfanew
 *   e_lfanew  4 "PE\0\0", 20-byte file header (+16: optional header size),
 *   optional header (+24): magic 0x10B (PE32) or 0x20B (PE32+); the count of
 *   directories at +92 / +108 and the directories at +96 / +112, entry 4
 *   (the certificate table: file offset, size) 32 bytes on. */
#define PE_DOS_SIZE 64u
#define PE_WINDOW_SIZE 176u /* "PE\0\0" + file header + PE32+ up to entry 4 */

typedef struct ObjectExtent
{
    uint64_t total;
    uint8_t dos[PE_DOS_SIZE];
    uint32_t dos_bytes;
    uint64_t window_at; /* e_lfanew, once known */
    int window_known;
    uint8_t window[PE_WINDOW_SIZE];
    uint32_t window_bytes;
} ObjectExtent;

static uint32_t LE16(const uint8_t* p)
{
    return p[0] | ((uint32_t)p[1] << 8);
}
static uint32_t LE32(const uint8_t* p)
{
    return LE16(p) | (LE16(p + 2) << 16);
}

/* Copies the part of [want_at, want_at + want) that the chunk at |at| holds;
 * the ranges are filled front to back, so |*have| counts the bytes so far. */
static void Collect(const uint8_t* chunk, uint64_t at, uint32_t n, uint64_t want_at, uint8_t* dst, uint32_t want,
                    uint32_t* have)
{
    uint64_t from = want_at + *have;
    if (*have >= want || from < at || from >= at + n)
        return;
    uint64_t take = at + n - from;
    if (take > want - *have)
        take = want - *have;
    memcpy(dst + *have, chunk + (from - at), (size_t)take);
    *have += (uint32_t)take;
}

static void ScanChunk(ObjectExtent* e, const uint8_t* chunk, uint32_t n)
{
    uint64_t at = e->total;
    e->total += n;
    Collect(chunk, at, n, 0, e->dos, PE_DOS_SIZE, &e->dos_bytes);
    if (!e->window_known && e->dos_bytes == PE_DOS_SIZE)
    {
        e->window_known = 1;
        e->window_at = LE32(e->dos + 0x3C);
        /* A header that starts inside the DOS header was read with it. */
        Collect(e->dos, 0, PE_DOS_SIZE, e->window_at, e->window, PE_WINDOW_SIZE, &e->window_bytes);
    }
    if (e->window_known)
        Collect(chunk, at, n, e->window_at, e->window, PE_WINDOW_SIZE, &e->window_bytes);
}

static uint32_t MeasureObject(const LUMO_BufferedObject* o, ObjectExtent* e)
{
    memset(e, 0, sizeof *e);
    if (o->callback == NULL)
    {
        ScanChunk(e, (const uint8_t*)o->buffer, o->size);
        return LUMO_ERR_OK;
    }
    if (o->callback(o->context, NULL, 0, LUMO_CB_BEGIN) < 0)
        return LUMO_ERR_CALLBACK_READ_ERROR;
    uint32_t result = LUMO_ERR_OK;
    for (;;)
    {
        int32_t got = o->callback(o->context, o->buffer, o->size, LUMO_CB_READ);
        if (got == 0)
            break;
        if (got < 0 || (uint32_t)got > o->size)
        {
            result = LUMO_ERR_CALLBACK_READ_ERROR;
            break;
        }
        ScanChunk(e, (const uint8_t*)o->buffer, (uint32_t)got);
    }
    (void)o->callback(o->context, NULL, 0, LUMO_CB_END);
    return result;
}

/* Whether the image's certificate table is exactly [from, total), named by
 * header fields that all lie before |signed_end| (the signature's start). */
static int CertificateTableIsRest(const ObjectExtent* e, uint64_t signed_end, uint64_t from)
{
    if (e->dos_bytes != PE_DOS_SIZE || e->dos[0] != 'M' || e->dos[1] != 'Z')
        return 0;
    if (signed_end < PE_DOS_SIZE)
        return 0;
    const uint8_t* w = e->window;
    if (e->window_bytes < 24 + 2 || memcmp(w, "PE\0\0", 4) != 0)
        return 0;
    uint32_t optional_size = LE16(w + 4 + 16);
    uint32_t count_at, dirs_at;
    switch (LE16(w + 24))
    {
    case 0x10B:
        count_at = 92;
        dirs_at = 96;
        break;
    case 0x20B:
        count_at = 108;
        dirs_at = 112;
        break;
    default:
        return 0;
    }
    uint32_t entry_at = dirs_at + 4 * 8;
    if (optional_size < entry_at + 8 || e->window_bytes < 24 + entry_at + 8)
        return 0;
    /* window_at < 2^32, so the sum cannot wrap. */
    if (e->window_at + 24 + entry_at + 8 > signed_end)
        return 0;
    if (LE32(w + 24 + count_at) <= 4)
        return 0;
    uint64_t offset = LE32(w + 24 + entry_at);
    uint64_t size = LE32(w + 24 + entry_at + 4);
    return size != 0 && offset == from && offset + size == e->total;
}

/* LUMO_ERR_OK when nothing but what may follow a signature follows the one
 * the object's search found (its position is cached on the object). */
static uint32_t CheckCoverage(HLUMO instance, HDATA object, uint32_t sign_size)
{
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    LUMO_BufferedObject o;
    uint64_t position = 0;
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    HPROP pos = DATA_Find_Prop(object, NULL, traits->GetCheckedObjSignPosPropId());
    if (!LUMO_GetBufferedObject(object, &o) || pos == NULL || PROP_Get_Val(pos, NULL, 0) != sizeof position ||
        PROP_Get_Val(pos, &position, sizeof position) != sizeof position)
        return LUMO_ERR_INVALID_SIGN;
    ObjectExtent* e = (ObjectExtent*)LUMO_AllocBytes(sizeof(ObjectExtent));
    if (e == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    uint32_t result = MeasureObject(&o, e);
    uint64_t end = position + sign_size;
    if (result == LUMO_ERR_OK && e->total != end && !CertificateTableIsRest(e, position, end))
        result = LUMO_ERR_INVALID_SIGN;
    LUMO_Free(e);
    return result;
}

uint32_t LUMO_CheckObjectByBuffer(HLUMO instance, HDATA hObject, HDATA hKeysData)
{
    uint8_t *hash = NULL, *sign = NULL;
    uint32_t hash_size = 0, sign_size = 0;
    uint32_t result = LUMO_HashObjectFindSign(instance, hObject, &hash, &hash_size, &sign, &sign_size);
    if (result != LUMO_ERR_OK)
        return result;
    /* Registries are parsed only up to their signature, so what follows it
     * does not matter for them; any other object must end with it. */
    if (LUMO_KindOf(hObject) != LUMO_OBJ_REG_BUFFER)
    {
        result = CheckCoverage(instance, hObject, sign_size);
        if (result != LUMO_ERR_OK)
        {
            LUMO_Free(hash);
            LUMO_Free(sign);
            return result;
        }
    }

    uint32_t running = LUMO_ERR_INVALID_SIGN;
    if (LUMO_SetStatus(LUMO_NODE(instance), running) != LUMO_ERR_OK)
    {
        running = LUMO_UNKNOWN_ERROR;
    }
    else
    {
        for (HDATA k = DATA_Get_FirstEx(hKeysData, NULL, 0); k != NULL && running != LUMO_ERR_OK;
             k = DATA_Get_Next(k, NULL))
        {
            uint8_t* key = NULL;
            uint32_t key_size = 0;
            if (!LUMO_DupBinProp(k, 0, &key, &key_size))
                continue;
            if (key == NULL)
                continue; /* an empty key */
            const LUMO_AbstractSignatureTraits* traits = LUMO_CreateSignatureTraits(instance);
            running = traits == NULL ? LUMO_ERR_NO_GOST_TRAITS
                                     : CheckWithKey(instance, traits, sign, sign_size, hash, hash_size, key, key_size);
            LUMO_Free(key);
        }
    }
    (void)DATA_Remove_Prop_ID(LUMO_NODE(instance), NULL, LUMO_PID_RESULT);
    LUMO_Free(hash);
    LUMO_Free(sign);
    return running;
}

uint32_t LUMO_CheckObject(HLUMO instance, HDATA hObject, HDATA hKeysData)
{
    switch (LUMO_KindOf(hObject))
    {
    case LUMO_OBJ_BUFFER:
    case LUMO_OBJ_REG_BUFFER:
        return LUMO_CheckObjectByBuffer(instance, hObject, hKeysData);
    case LUMO_OBJ_FILE:
    case LUMO_OBJ_REG_FILE:
        return LUMO_ERR_CANNOT_OPEN_FILE; /* the library opens no files */
    default:
        return LUMO_ERR_INVALID_SIGN;
    }
}

uint32_t LUMO_CheckObjectList(HLUMO instance, HLUMOLIST list, HDATA hKeysData)
{
    if (list == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    HDATA first = DATA_Get_FirstEx(LUMO_NODE(list), NULL, 0);
    if (first == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* A list is vouched for only when something in it verified and nothing in
     * it failed: a list of objects that cannot carry a signature, or of
     * parameters alone, is not a success. */
    uint32_t result = LUMO_ERR_INVALID_SIGN;
    int verified = 0, failed = 0;
    for (HDATA node = first; node != NULL; node = DATA_Get_Next(node, NULL))
    {
        if (LUMO_IsObject(node) != LUMO_ERR_OK)
            continue; /* parameters keep no status */
        uint32_t status = LUMO_KindOf(node) == LUMO_OBJ_BUFFER ? LUMO_CheckObjectByBuffer(instance, node, hKeysData)
                                                               : LUMO_ERR_INVALID_SIGN;
        (void)LUMO_SetStatus(node, status);
        if (status == LUMO_ERR_OK)
        {
            verified = 1;
        }
        else
        {
            failed = 1;
            result = status;
        }
    }
    return verified && !failed ? LUMO_ERR_OK : result;
}
