/* Registry and signature extensions: direct operations on registry blobs and
 * signatures that need no prepared registry set.  Nothing here trusts a
 * blob: these calls list or extend what a caller hands in, and verifying a
 * registry stays the business of the registry-set preparation. */
#include "lumo_chain.h"

#include <string.h>

/* Null arguments are reported before initialization is checked. The sizes are checked only once
   the signature traits exist, because they supply the expected signature length. The signature
   must be exactly the traits' raw size, the hash exactly LUMO_HASH_SIZE bytes and the key exactly
   64 bytes, or the call returns LUMO_ERR_INVALID_BUFFER. Past those checks, the result is whatever
   LUMOCheckRawSign returns. */
uint32_t LUMO_CheckRawSignature(HLUMO hLUMO, const void* sign, uint32_t sign_size, const void* hash, uint32_t hash_size,
                                const void* key, uint32_t key_size)
{
    if (hLUMO == NULL || sign == NULL || hash == NULL || key == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    const LUMO_AbstractSignatureTraits* traits = LUMO_CreateSignatureTraits(hLUMO);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    if (sign_size != traits->GetRawSignatureSize() || hash_size != LUMO_HASH_SIZE || key_size != 64)
        return LUMO_ERR_INVALID_BUFFER;
    return LUMOCheckRawSign(hLUMO, (const uint8_t*)sign, sign_size, (const uint8_t*)hash, hash_size,
                            (const uint8_t*)key, key_size);
}

/* ---- listing ----------------------------------------------------------------------------------- */

static int IsWellKnownRegType(uint32_t type)
{
    /* Both bounds are inclusive. LUMO_GetHashesFromHashRegBuffer refuses any header object type in
       this range with LUMO_ERR_INVALID_REG_FILE_OBJTYPE, before the tree is parsed. */
    return type >= 0x7FFFF7u && type <= 0x7FFFFFu;
}

/* Adds |bytes| to |list| as a hash object with a library-chosen id. */
static uint32_t AddHashObject(HLUMOLIST list, const uint8_t* bytes, uint32_t size)
{
    if (LUMO_ParList_AddObjectHash(list, 0, bytes, size) != NULL)
        return LUMO_ERR_OK;
    /* Any failure other than running out of memory is reported as LUMO_ERR_INVALID_REG_FILE, so
       the caller sees a rejected item as a malformed registry. */
    uint32_t code = LUMO_ParList_GetLastError(list);
    return code == LUMO_ERR_NOT_ENOUGH_MEMORY ? code : LUMO_ERR_INVALID_REG_FILE;
}

/* The header is read and its type checked before the blob is deserialized. Hashes come from the
   LUMO_PID_HASH_ARRAY property, one array item per hash, or, if that property is absent, from the
   first property of each child. The first failing item stops the walk and its code is returned;
   *list then keeps the hashes added before it. */
uint32_t LUMO_GetHashesFromHashRegBuffer(HLUMO hLUMO, const void* blob, uint32_t size, HLUMOLIST* list,
                                         uint32_t* object_type, uint32_t* special)
{
    if (hLUMO == NULL || blob == NULL || size == 0 || list == NULL || object_type == NULL || special == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    TPX_REG_Header header;
    uint32_t valid = size;
    uint32_t result = LUMO_ReadRegHeaderFromMemory(hLUMO, (void*)blob, &valid, NULL, NULL, 0, &header, NULL);
    if (result != LUMO_ERR_OK)
        return result;
    *object_type = (header.object_type >> 8) & 0x7FFFFFu;
    /* The type is bits 8 to 30 of the header field. For 0x80012345, (0x80012345 >> 8) & 0x7FFFFF
       gives 0x123, and the set top bit makes *special 1 at the end. */
    if (IsWellKnownRegType(*object_type))
        return LUMO_ERR_INVALID_REG_FILE_OBJTYPE;
    HDATA root = NULL;
    /* A parse that reports success but yields no tree is treated as a failed one. */
    if (LUMO_DeserializeRegBuffer(hLUMO, (void*)blob, size, NULL, NULL, 0, &root) != LUMO_ERR_OK || root == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    /* From here on the parsed tree is removed on every return path. */
    result = LUMO_ParList_Create(list);
    if (result != LUMO_ERR_OK)
    {
        DATA_Remove(root, NULL);
        return result;
    }
    HPROP array = DATA_Find_Prop(root, NULL, LUMO_PID_HASH_ARRAY);
    if (array != NULL)
    {
        uint32_t count = PROP_Arr_Count(array);
        for (uint32_t i = 0; i < count && result == LUMO_ERR_OK; ++i)
        {
            /* A call with no buffer gives the item's size, and the second call copies it; a copied
               count that differs is a malformed item. A size of 0, or one too large for the
               uint32_t size the list takes, is refused. */
            TPX_size_t n = PROP_Arr_Get_Items(array, i, NULL, 0);
            if (n == 0 || n > UINT32_MAX)
            {
                result = LUMO_ERR_INVALID_REG_FILE;
                break;
            }
            uint8_t* item = (uint8_t*)LUMO_AllocBytes(n);
            if (item == NULL)
            {
                result = LUMO_ERR_NOT_ENOUGH_MEMORY;
                break;
            }
            result = PROP_Arr_Get_Items(array, i, item, n) == n ? AddHashObject(*list, item, (uint32_t)n)
                                                                : LUMO_ERR_INVALID_REG_FILE;
            LUMO_Free(item);
        }
    }
    else
    {
        /* Without the array, each child of the root is one entry, read from its first property as
           a byte string that is freed once it has been added. */
        for (HDATA c = DATA_Get_FirstEx(root, NULL, 0); c != NULL && result == LUMO_ERR_OK; c = DATA_Get_Next(c, NULL))
        {
            HPROP value = DATA_Get_First_Prop(c, NULL);
            uint32_t n = 0;
            uint8_t* bytes = LUMO_GetPropValueAsString(value, &n);
            if (bytes == NULL)
            {
                /* Only a readable, non-empty value that could not be copied is a
                 * memory failure; an array or any other form is not an entry. */
                result = PROP_Get_Val(value, NULL, 0) != 0 &&
                                 (PROP_Get_Type(value) == tpxt_bin || PROP_Get_Type(value) == tpxt_str) &&
                                 !TPX_PID_IS_ARRAY(PROP_Get_Id(value))
                             ? LUMO_ERR_NOT_ENOUGH_MEMORY
                             : LUMO_ERR_INVALID_REG_FILE;
                break;
            }
            result = AddHashObject(*list, bytes, n);
            LUMO_Free(bytes);
        }
    }
    *special = (header.object_type & 0x80000000u) != 0;
    DATA_Remove(root, NULL);
    return result;
}

/* The object type is resolved through the type association of params, and 0 ends the call. The
   blob is parsed with key_type, matching keys are copied into a scratch LUMO_PID_KEY_REG tree, and
   each key's value becomes one hash object in a new list. */
uint32_t LUMO_GetKeysFromKeyRegBuffer(HLUMO hLUMO, HLUMOLIST params, uint32_t object_type, uint32_t key_type,
                                      const void* blob, uint32_t size, HLUMOLIST* list)
{
    if (hLUMO == NULL || blob == NULL || list == NULL || size == 0)
        return LUMO_ERR_INVALID_PARAMETER;
    uint32_t type =
        LUMO_CheckObjectTypeByAssoc(hLUMO, params, params != NULL ? LUMO_NODE(params) : NULL, object_type, NULL);
    if (type == 0)
        return LUMO_ERR_INVALID_OBJTYPE;
    HDATA parsed = NULL;
    uint32_t result = LUMO_DeserializeRegBuffer(hLUMO, (void*)blob, size, NULL, NULL, key_type, &parsed);
    /* A returned tree is used even when the code is not OK. Only a missing tree ends the call,
       with LUMO_ERR_DATA_PROCESSING if the parser reported OK. */
    if (parsed == NULL)
        return result != LUMO_ERR_OK ? result : LUMO_ERR_DATA_PROCESSING;
    HDATA keys = DATA_Add(NULL, NULL, LUMO_PID_KEY_REG, 0, 0);
    if (keys == NULL)
    {
        DATA_Remove(parsed, NULL);
        return LUMO_ERR_DATA_PROCESSING;
    }
    if (LUMO_FindKeyData(params != NULL ? LUMO_NODE(params) : NULL, type, parsed, keys) == NULL)
    {
        result = LUMO_ERR_KEY_NOT_FOUND;
    }
    else
    {
        result = LUMO_ParList_Create(list);
        /* If the list cannot be created the loop never runs and that code is returned. Keys
           without a binary value are skipped, so success can come with an empty list. */
        for (HDATA k = DATA_Get_FirstEx(keys, NULL, 0); k != NULL && result == LUMO_ERR_OK; k = DATA_Get_Next(k, NULL))
        {
            uint8_t* key = NULL;
            uint32_t n = 0;
            if (!LUMO_DupBinProp(k, 0, &key, &n) || key == NULL)
                continue;
            if (LUMO_ParList_AddObjectHash(*list, 0, key, n) == NULL)
            {
                /* On a failed add the partly filled list is deleted and *list cleared, so no list
                   comes back with the error. */
                LUMO_ParList_Delete(*list);
                *list = NULL;
                result = LUMO_ERR_DATA_PROCESSING;
            }
            LUMO_Free(key);
        }
    }
    DATA_Remove(keys, NULL);
    DATA_Remove(parsed, NULL);
    return result;
}

/* ---- writing a key registry ------------------------------------------------------------------------ */

uint32_t LUMO_SaveKeyToBufferedKeyReg(HLUMO hLUMO, HLUMOLIST params, uint32_t object_type, uint32_t key_type,
                                      const void* key, uint32_t key_size, const void* blob, uint32_t size, void** out,
                                      uint32_t* out_size)
{
    /* The key is appended to the registry parsed from blob and size, and the whole tree is
       serialized into a new LUMO_AllocBytes buffer returned in *out. A parse that leaves no tree
       with LUMO_ERR_INVALID_BUFFER starts a new, empty key registry instead. */
    if (hLUMO == NULL || key == NULL || key_size == 0 || out == NULL || out_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    if (object_type == 0 || key_type == 0)
        return LUMO_ERR_INVALID_OBJTYPE;
    *out = NULL;
    *out_size = 0;
    HDATA root = NULL;
    uint32_t result = LUMO_DeserializeRegBuffer(hLUMO, (void*)blob, size, NULL, NULL, key_type, &root);
    if (root == NULL)
    {
        /* Any other parse failure returns LUMO_ERR_DATA_PROCESSING, not the parser's own code. */
        if (result != LUMO_ERR_INVALID_BUFFER)
            return LUMO_ERR_DATA_PROCESSING;
        root = DATA_Add(NULL, NULL, LUMO_PID_KEY_REG, 0, 0);
        if (root == NULL)
            return LUMO_ERR_DATA_PROCESSING;
    }
    /* This preset makes a failure to find an id, to add the key node or to add its type property
       end as LUMO_ERR_DATA_PROCESSING. Only LUMO_SaveParamsToTypeNode's code can turn the result
       into OK. */
    result = LUMO_ERR_DATA_PROCESSING;
    TPX_dword pid = LUMO_FindUniquePID(root, LUMO_PID_KEY);
    /* The key bytes become the node's value, under an id unique among the root's children of the
       key class. */
    HDATA node = pid != 0 ? DATA_Add(root, NULL, pid, (TPX_size_t)key, key_size) : NULL;
    if (node != NULL && DATA_Add_Prop(node, NULL, LUMO_PID_REG_OBJ_TYPE, object_type, sizeof object_type) != NULL)
        result = LUMO_SaveParamsToTypeNode(params, node);
    if (result == LUMO_ERR_OK)
    {
        /* A call with no buffer measures the output, and the second call must write exactly that
           many bytes. Otherwise the buffer is freed and *out stays null. */
        uint32_t needed = LUMO_SerializeRegToBuffer(hLUMO, key_type, root, NULL, 0);
        uint8_t* bytes = needed != 0 ? (uint8_t*)LUMO_AllocBytes(needed) : NULL;
        if (needed == 0)
        {
            result = LUMO_ERR_CANNOT_WRITE_REG_TOMEM;
        }
        else if (bytes == NULL)
        {
            result = LUMO_ERR_NOT_ENOUGH_MEMORY;
        }
        else if (LUMO_SerializeRegToBuffer(hLUMO, key_type, root, bytes, needed) != needed)
        {
            LUMO_Free(bytes);
            result = LUMO_ERR_CANNOT_WRITE_REG_TOMEM;
        }
        else
        {
            *out = bytes;
            *out_size = needed;
        }
    }
    /* The root is removed on every path once it exists, including a freshly made one. */
    DATA_Remove(root, NULL);
    return result;
}

/* ---- signature conversions --------------------------------------------------------------------------- */

uint32_t LUMO_ConvertSignatureFromRawToInternalFormat(HLUMO hLUMO, const void* raw, uint32_t size, void** text,
                                                      uint32_t* text_size)
{
    if (hLUMO == NULL || raw == NULL || size == 0 || text == NULL || text_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    const LUMO_AbstractSignatureTraits* traits = LUMO_CreateSignatureTraits(hLUMO);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    /* The output is sized by the traits, not by the input; the converter judges the input size. On
       failure the buffer is freed and *text is left untouched. */
    uint32_t n = traits->GetInternalSignatureSize();
    uint8_t* out = (uint8_t*)LUMO_AllocBytes(n);
    if (out == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    uint32_t result = traits->ConvertSignatureToInternalFormat((const uint8_t*)raw, size, out, n);
    if (result != LUMO_ERR_OK)
    {
        LUMO_Free(out);
        return result;
    }
    *text = out;
    *text_size = n;
    return LUMO_ERR_OK;
}

uint32_t LUMO_ConvertSignatureFromInternalToRawFormat(HLUMO hLUMO, const void* text, uint32_t size, void** raw,
                                                      uint32_t* raw_size)
{
    if (hLUMO == NULL || text == NULL || size == 0 || raw == NULL || raw_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    const LUMO_AbstractSignatureTraits* traits = LUMO_CreateSignatureTraits(hLUMO);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    /* This mirrors the conversion above, but the output is sized to the traits' raw signature
       size. */
    uint32_t n = traits->GetRawSignatureSize();
    uint8_t* out = (uint8_t*)LUMO_AllocBytes(n);
    if (out == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    uint32_t result = traits->ConvertSignatureToRawFormat((const uint8_t*)text, size, out, n);
    if (result != LUMO_ERR_OK)
    {
        LUMO_Free(out);
        return result;
    }
    *raw = out;
    *raw_size = n;
    return LUMO_ERR_OK;
}

uint32_t LUMO_ConvertSignatureFromInternalToRawListFormat(HLUMO hLUMO, const void* text, uint32_t size, HLUMOLIST list)
{
    if (hLUMO == NULL || text == NULL || size == 0 || list == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    const LUMO_AbstractSignatureTraits* traits = LUMO_CreateSignatureTraits(hLUMO);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    /* The list is filled by the traits; this function adds only the argument and traits checks. */
    return traits->ConvertSignatureToRawList((const uint8_t*)text, size, list);
}

uint32_t LUMO_ConvertSignatureListFromRawToInternalFormat(HLUMO hLUMO, HLUMOLIST list, void** text, uint32_t* text_size)
{
    if (hLUMO == NULL || list == NULL || text == NULL || text_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    const LUMO_AbstractSignatureTraits* traits = LUMO_CreateSignatureTraits(hLUMO);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    uint8_t* out = NULL;
    uint32_t n = 0;
    /* The buffer comes from the traits, and *text and *text_size are written only on success. */
    uint32_t result = traits->ConvertSignatureListToInternalFormat(list, &out, &n);
    if (result == LUMO_ERR_OK)
    {
        *text = out;
        *text_size = n;
    }
    return result;
}
