/* Registry-set preparation: the chain of trust from the instance's master
 * key through the NV key registry and the operable key registries down to
 * the signed hash registries.  Each registry is verified before a byte of it
 * is parsed, and only the part its signature covers is ever parsed.
 *
 * One call works on a copy of the caller's list (the working copy);
 * registry nodes move from it to a processed set as they are dealt with, and
 * the caller's list receives their statuses at the end. */
#include "lumo_chain.h"

#include <string.h>

/* ---- helpers ---------------------------------------------------------------------------- */

uint32_t LUMO_CountDataChildren(HDATA node)
{
    uint32_t n = 0;
    for (HDATA c = DATA_Get_FirstEx(node, NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
        ++n;
    return n;
}

/* On success *hash is a fresh copy of the tree's LUMO_PID_REG_HASH value, and the caller releases
   it with LUMO_Free. A missing value gives LUMO_ERR_HASH_NOT_FOUND. */
uint32_t LUMO_GetObjectsHash(HDATA tree, void** hash, uint32_t* size)
{
    if (tree == NULL || hash == NULL || size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    uint8_t* copy = NULL;
    uint32_t n = 0;
    if (!LUMO_DupBinProp(tree, LUMO_PID_REG_HASH, &copy, &n) || copy == NULL)
        return LUMO_ERR_HASH_NOT_FOUND;
    *hash = copy;
    *size = n;
    return LUMO_ERR_OK;
}

int LUMO_CompareObjectsHash(HDATA tree, const uint8_t* bytes, uint32_t size)
{
    /* Empty input compares unequal, as does a tree with no stored hash. Only equal lengths with
       equal bytes give 1. */
    if (bytes == NULL || size == 0)
        return 0;
    void* hash = NULL;
    uint32_t n = 0;
    if (LUMO_GetObjectsHash(tree, &hash, &n) != LUMO_ERR_OK)
        return 0;
    int equal = n == size && memcmp(hash, bytes, size) == 0;
    LUMO_Free(hash);
    return equal;
}

/* A child of |container| whose registry hash equals |hash|. */
static HDATA FindByHash(HDATA container, const uint8_t* hash, uint32_t size)
{
    for (HDATA c = DATA_Get_FirstEx(container, NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
        if (LUMO_CompareObjectsHash(c, hash, size))
            return c;
    return NULL;
}

static HDATA NewTree(TPX_dword pid)
{
    return DATA_Add(NULL, NULL, pid, 0, 0);
}

static uint32_t AppOf(uint32_t pid)
{
    /* The app id is bits 16 to 23, so 0x00AB1234 gives 0xAB. */
    return (pid >> 16) & 0xFFu;
}

/* ---- the read limiter ----------------------------------------------------------------------- */

int32_t LUMO_StripCallback(void* ctx, void* buffer, uint32_t size, uint32_t command)
{
    /* AllowedBytes caps the bytes read through since the last begin or end. BEGIN and END reset
       the count only when the wrapped callback succeeds. */
    LUMO_StripCallbackCtx* c = (LUMO_StripCallbackCtx*)ctx;
    /* Once the count is past the limit, every later command fails. */
    if (c == NULL || c->OriginalCallback == NULL || c->ReadBytes > c->AllowedBytes)
        return -1;
    switch (command)
    {
    case LUMO_CB_BEGIN:
    case LUMO_CB_END:
    {
        int32_t r = c->OriginalCallback(c->OriginalContext, buffer, size, command);
        if (r >= 0)
            c->ReadBytes = 0;
        return r;
    }
    case LUMO_CB_READ:
    {
        /* With AllowedBytes 100 and ReadBytes 90, a 32-byte read asks for only 10 bytes. Once 100
           bytes are read, every later read asks for 0. */
        uint64_t left = c->AllowedBytes - c->ReadBytes;
        uint32_t ask = left < size ? (uint32_t)left : size;
        int32_t r = c->OriginalCallback(c->OriginalContext, buffer, ask, LUMO_CB_READ);
        /* A count beyond what was asked would let bytes past the limit in. */
        if (r > 0 && (uint32_t)r > ask)
            return -1;
        if (r > 0)
            c->ReadBytes += (uint32_t)r;
        return r;
    }
    /* Command 3 is passed through unchanged and not counted. Any other unknown command fails with
       -1. */
    case 3:
        return c->OriginalCallback(c->OriginalContext, buffer, size, command);
    default:
        return -1;
    }
}

/* ---- keys ------------------------------------------------------------------------------------- */

static int IsKeyNode(HDATA node)
{
    return (DATA_Get_Id(node, NULL) & LUMO_PID_CLASS_MASK) == LUMO_PID_KEY;
}

/* Gives a detached root the id of |pid| (the tree refuses a "change" to the
 * id it already has). */
static int SetId(HDATA root, TPX_dword pid)
{
    if ((DATA_Get_Id(root, NULL) & LUMO_ID_MASK) == (pid & LUMO_ID_MASK))
        return 1;
    return DATA_Replace_ID(root, NULL, (TPX_word)(pid & LUMO_ID_MASK));
}

/* Deep-copies |node| below |tree| under a fresh id of its class. */
static int CopyUnderFreshId(HDATA tree, HDATA node)
{
    /* On failure at any step the tree is left unchanged and the detached copy is freed. */
    TPX_dword pid = LUMO_FindUniquePID(tree, DATA_Get_Id(node, NULL));
    if (pid == 0)
        return 0;
    HDATA copy = DATA_Copy(NULL, NULL, node, 0);
    if (copy == NULL)
        return 0;
    if (!SetId(copy, pid) || DATA_Attach(tree, NULL, copy, 0) == NULL)
    {
        DATA_Remove(copy, NULL);
        return 0;
    }
    return 1;
}

/* Matches are key-class children of hRegRootData with the requested object type (when
   dwObjectsType is nonzero) and, if a parameter list is given, one accepted by it. With no
   hKeysTree the first match itself is returned. Otherwise every match is copied under a fresh id,
   a failed copy is skipped, and the tree comes back if at least one copy succeeded. */
HDATA LUMO_FindKeyData(HDATA hParamList, uint32_t dwObjectsType, HDATA hRegRootData, HDATA hKeysTree)
{
    int copied = 0;
    for (HDATA k = DATA_Get_FirstEx(hRegRootData, NULL, 0); k != NULL; k = DATA_Get_Next(k, NULL))
    {
        if (!IsKeyNode(k))
            continue;
        uint32_t key_type = 0;
        (void)LUMO_GetDwordProp(k, LUMO_PID_REG_OBJ_TYPE, &key_type);
        if (dwObjectsType != 0 && key_type != dwObjectsType)
            continue;
        if (hParamList != NULL && !LUMO_FindParamList(hParamList, k))
            continue;
        if (hKeysTree == NULL)
            return k;
        if (CopyUnderFreshId(hKeysTree, k))
            copied = 1;
    }
    return copied ? hKeysTree : NULL;
}

static HDATA ParamNode(HLUMOLIST list)
{
    return list != NULL ? LUMO_NODE(list) : NULL;
}

uint32_t LUMO_FindKeysTreeInBuffer(HLUMO instance, HLUMOLIST list, uint32_t dwObjectsType, const uint8_t* bytes,
                                   uint32_t size, HDATA hKeysTree)
{
    HDATA parsed = NULL;
    /* The parsed tree is temporary: matching keys are copied into hKeysTree before it is removed. */
    uint32_t result = LUMO_DeserializeRegBuffer(instance, (void*)bytes, size, NULL, NULL, 0, &parsed);
    if (result != LUMO_ERR_OK)
        return result;
    HDATA found = LUMO_FindKeyData(ParamNode(list), dwObjectsType, parsed, hKeysTree);
    DATA_Remove(parsed, NULL);
    return found != NULL ? LUMO_ERR_OK : LUMO_ERR_KEY_NOT_FOUND;
}

uint32_t LUMO_FindKeysTreeInObject(HLUMO instance, HLUMOLIST list, uint32_t dwObjectsType, HDATA hKeyRegObject,
                                   HDATA hKeysTree)
{
    /* An object whose first child is an already loaded tree is searched directly. Otherwise only
       an LUMO_OBJ_REG_BUFFER object is parsed, from its buffer or its callback. */
    HDATA loaded = DATA_Get_FirstEx(hKeyRegObject, NULL, 0);
    if (loaded != NULL)
        return LUMO_FindKeyData(ParamNode(list), dwObjectsType, loaded, hKeysTree) != NULL ? LUMO_ERR_OK
                                                                                           : LUMO_ERR_KEY_NOT_FOUND;
    LUMO_BufferedObject o;
    if (LUMO_KindOf(hKeyRegObject) != LUMO_OBJ_REG_BUFFER || !LUMO_GetBufferedObject(hKeyRegObject, &o))
        return LUMO_ERR_KEY_NOT_FOUND;
    HDATA parsed = NULL;
    uint32_t result = LUMO_DeserializeRegBuffer(instance, o.buffer, o.size, o.callback, o.context, 0, &parsed);
    if (result != LUMO_ERR_OK)
        return result;
    HDATA found = LUMO_FindKeyData(ParamNode(list), dwObjectsType, parsed, hKeysTree);
    DATA_Remove(parsed, NULL);
    return found != NULL ? LUMO_ERR_OK : LUMO_ERR_KEY_NOT_FOUND;
}

uint32_t LUMO_FindKeyInBuffer(HLUMO instance, HLUMOLIST list, uint32_t dwObjectsType, const uint8_t* bytes,
                              uint32_t size, void** pKey, uint32_t* dwKeySize)
{
    if (pKey == NULL || dwKeySize == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    HDATA keys = NewTree(LUMO_PID_KEY_REG);
    if (keys == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    uint32_t result = LUMO_FindKeysTreeInBuffer(instance, list, dwObjectsType, bytes, size, keys);
    if (result == LUMO_ERR_OK)
    {
        /* Exactly one matching key is required, and zero or several fail before any output is
           written. */
        uint32_t n = LUMO_CountDataChildren(keys);
        if (n == 0)
        {
            result = LUMO_ERR_KEY_NOT_FOUND;
        }
        else if (n > 1)
        {
            result = LUMO_ERR_MORE_THAN_ONE_KEY;
        }
        else
        {
            result = LUMO_PrepareTypeAssocByKeys(instance, list, keys);
            if (result == LUMO_ERR_OK)
            {
                uint8_t* key = NULL;
                uint32_t key_size = 0;
                *pKey = NULL;
                *dwKeySize = 0;
                /* The outputs are cleared first, so a key node without a binary value still
                   returns LUMO_ERR_OK with a null key. */
                if (LUMO_DupBinProp(DATA_Get_FirstEx(keys, NULL, 0), 0, &key, &key_size))
                {
                    *pKey = key;
                    *dwKeySize = key_size;
                }
            }
        }
    }
    DATA_Remove(keys, NULL);
    return result;
}

/* ---- one registry ------------------------------------------------------------------------------- */

static int InVerifiedCache(HLUMO instance, const uint8_t* hash, uint32_t size)
{
    /* Children of the instance in the LUMO_PID_REG_HASH class hold the hashes of objects that have
       already been verified. A match needs equal length and equal bytes. */
    for (HDATA c = DATA_Get_FirstEx(LUMO_NODE(instance), NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
    {
        if ((DATA_Get_Id(c, NULL) & LUMO_PID_CLASS_MASK) != LUMO_PID_REG_HASH)
            continue;
        uint8_t* value = NULL;
        uint32_t n = 0;
        if (!LUMO_DupBinProp(c, 0, &value, &n) || value == NULL)
            continue;
        int equal = n == size && memcmp(value, hash, size) == 0;
        LUMO_Free(value);
        if (equal)
            return 1;
    }
    return 0;
}

/* A cache hit returns OK without looking up keys or verifying. Otherwise keys come from pKeyData
   when it is given, or else from hKeyReg, filtered by type and list. After LUMO_CheckObject
   succeeds, the hash joins the cache, so the next check of that object is a lookup. With no hash,
   the cache is neither read nor written. */
uint32_t LUMO_CheckRegObject(HLUMO instance, HLUMOLIST list, uint32_t dwObjectsType, HDATA hRegObject, HDATA hKeyReg,
                             const uint8_t* pKeyData, uint32_t dwKeyDataSize)
{
    if (instance == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    uint8_t* hash = NULL;
    uint32_t hash_size = 0;
    int hashed = LUMO_PrepareObjectHash(instance, hRegObject, &hash, &hash_size) == LUMO_ERR_OK;
    if (hashed && InVerifiedCache(instance, hash, hash_size))
    {
        LUMO_Free(hash);
        return LUMO_ERR_OK;
    }

    uint32_t result;
    HDATA keys = NewTree(LUMO_PID_KEY_REG);
    if (keys == NULL)
    {
        result = LUMO_ERR_DATA_PROCESSING;
    }
    else
    {
        if (pKeyData != NULL)
            result = LUMO_FindKeysTreeInBuffer(instance, list, dwObjectsType, pKeyData, dwKeyDataSize, keys);
        else
            result = LUMO_FindKeyData(ParamNode(list), dwObjectsType, hKeyReg, keys) != NULL ? LUMO_ERR_OK
                                                                                             : LUMO_ERR_KEY_NOT_FOUND;
        if (result == LUMO_ERR_OK)
            result = LUMO_CheckObject(instance, hRegObject, keys);
        if (result == LUMO_ERR_OK && hashed)
        {
            TPX_dword pid = LUMO_FindUniquePID(LUMO_NODE(instance), LUMO_PID_REG_HASH);
            if (pid != 0)
                (void)DATA_Add(LUMO_NODE(instance), NULL, pid, (TPX_size_t)hash, hash_size);
        }
        DATA_Remove(keys, NULL);
    }
    LUMO_Free(hash);
    return result;
}

/* An OK result becomes LUMO_ERR_INVALID_OBJTYPE only when the parsed registry carries a type
   property that differs. Whatever comes out is written as the object's status. */
uint32_t LUMO_CheckRegType(HDATA hObjData, HDATA hRegData, uint32_t dwObjectsType, uint32_t dwResult)
{
    uint32_t type = 0;
    if (dwResult == LUMO_ERR_OK && hRegData != NULL && LUMO_GetDwordProp(hRegData, LUMO_PID_REG_OBJ_TYPE, &type) &&
        type != dwObjectsType)
        dwResult = LUMO_ERR_INVALID_OBJTYPE;
    (void)LUMO_SetStatus(hObjData, dwResult);
    return dwResult;
}

/* Verifies |node|'s signature with the key source. */
static uint32_t VerifyWithSource(HLUMO instance, uint32_t type, HDATA node, const CObjectCheckParams* params)
{
    /* Key sources are tried in this order of precedence. First, every key registry under
       m_hKeyRegsRoot in turn until one verifies, returning the last failing code. Then the single
       m_hKeyReg, and then raw key bytes. */
    if (params->m_hKeyRegsRoot != NULL)
    {
        HDATA reg = DATA_Get_FirstEx(params->m_hKeyRegsRoot, NULL, 0);
        if (reg == NULL)
            return LUMO_ERR_REG_NOT_FOUND;
        uint32_t result = LUMO_ERR_REG_NOT_FOUND;
        for (; reg != NULL && result != LUMO_ERR_OK; reg = DATA_Get_Next(reg, NULL))
            result = LUMO_CheckRegObject(instance, params->m_hObjectsList, type, node, reg, NULL, 0);
        return result;
    }
    if (params->m_hKeyReg != NULL)
        return LUMO_CheckRegObject(instance, params->m_hObjectsList, type, node, params->m_hKeyReg, NULL, 0);
    if (params->m_pKeyData != NULL)
        return LUMO_CheckRegObject(instance, params->m_hObjectsList, type, node, NULL, params->m_pKeyData,
                                   params->m_dwKeyDataSize);
    return LUMO_ERR_KEY_NOT_FOUND;
}

/* Parses the part of |node|'s blob that its signature covers. */
static uint32_t LoadCovered(HLUMO instance, HDATA node, uint64_t position, HDATA* root)
{
    LUMO_BufferedObject o;
    /* position is the length the signature covers, so 0 is refused. */
    if (!LUMO_GetBufferedObject(node, &o) || o.buffer == NULL || o.size == 0 || position == 0)
        return LUMO_ERR_INVALID_PARAMETER;
    if (o.callback == NULL)
    {
        /* In memory, position 300 of a 512-byte buffer parses only the first 300 bytes, and a
           position past the end is refused. With a callback, the limiter stops reads at position
           instead. */
        if (position > o.size)
            return LUMO_ERR_INVALID_PARAMETER;
        return LUMO_DeserializeRegBuffer(instance, o.buffer, (uint32_t)position, NULL, NULL, 0, root);
    }
    LUMO_StripCallbackCtx strip = {o.callback, o.context, position, 0};
    return LUMO_DeserializeRegBuffer(instance, o.buffer, o.size, LUMO_StripCallback, &strip, 0, root);
}

/* The working list is walked in order, and the first leaf node that passes every check is
   returned. The checks are a hash match with a registry already filed below hObjectRegRootData
   (giving LUMO_ERR_REG_ALREADY_PREPARED), then a header read, the signature, and a parse of the
   covered part with a type check. If no node qualifies, the result is LUMO_ERR_REG_NOT_FOUND. A
   node found here is still in the working list, and the caller moves it. */
uint32_t LUMO_FindRegObject(HLUMO instance, HLUMOLIST list, uint32_t dwObjectsType, HDATA* phRegObjData,
                            HDATA* phRegRootData, uint32_t* pbCheckSpecial, CObjectCheckParams* params,
                            HDATA hObjectRegRootData)
{
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    if (list == NULL || params == NULL || phRegObjData == NULL || phRegRootData == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    for (HDATA n = DATA_Get_FirstEx(LUMO_NODE(list), NULL, 0); n != NULL; n = DATA_Get_Next(n, NULL))
    {
        /* A node that already has children is not a blob to check and is skipped. */
        if (DATA_Get_FirstEx(n, NULL, 0) != NULL)
            continue;

        uint8_t* hash = NULL;
        uint32_t hash_size = 0;
        if (hObjectRegRootData != NULL && LUMO_PrepareObjectHash(instance, n, &hash, &hash_size) == LUMO_ERR_OK)
        {
            HDATA prepared = FindByHash(hObjectRegRootData, hash, hash_size);
            if (prepared != NULL)
            {
                LUMO_Free(hash);
                (void)LUMO_SetStatus(n, LUMO_ERR_OK);
                *phRegObjData = n;
                *phRegRootData = prepared;
                return LUMO_ERR_REG_ALREADY_PREPARED;
            }
        }

        uint32_t kind = LUMO_KindOf(n);
        LUMO_BufferedObject o;
        uint32_t result = LUMO_ERR_INVALID_PARAMETER;
        HDATA root = NULL;
        uint64_t position = 0;
        HPROP pos_prop = NULL;
        /* Only buffered registries and associations are checked. File kinds are passed over
           without a status. */
        if (kind != LUMO_OBJ_REG_BUFFER && kind != LUMO_OBJ_ASSOC_BUFFER)
            goto next;

        /* Header first: magic, version and type, without parsing anything. */
        if (!LUMO_GetBufferedObject(n, &o))
        {
            (void)LUMO_SetStatus(n, LUMO_ERR_INVALID_BUFFER);
            goto next;
        }
        /* A null root makes this a header-only read against the expected type. */
        result = LUMO_DeserializeRegBuffer(instance, o.buffer, o.size, o.callback, o.context, dwObjectsType, NULL);
        if (result != LUMO_ERR_OK)
        {
            (void)LUMO_SetStatus(n, result);
            goto next;
        }

        /* Then the signature, before a byte of the tree is parsed. */
        result = VerifyWithSource(instance, dwObjectsType, n, params);
        (void)LUMO_SetStatus(n, result);
        if (result != LUMO_ERR_OK)
            goto next;

        /* The status was already set to OK by the signature step. A node without the position
           property is therefore passed over with OK, which FinalStatusPass later turns into
           LUMO_ERR_INVALID_OBJTYPE. */
        pos_prop = DATA_Find_Prop(n, NULL, traits->GetCheckedObjSignPosPropId());
        if (pos_prop == NULL || PROP_Get_Val(pos_prop, &position, sizeof position) != sizeof position)
            goto next; /* passed over */
        result = LoadCovered(instance, n, position, &root);
        if (result != LUMO_ERR_OK)
            root = NULL;
        result = LUMO_CheckRegType(n, root, dwObjectsType, result);
        if (result != LUMO_ERR_OK)
        {
            if (root != NULL)
                DATA_Remove(root, NULL);
            goto next;
        }

        /* A nonzero *pbCheckSpecial on entry makes a base (non-special) registry a conflict
           reported with this node. Otherwise the flag is set to 1 after a base registry and to 0
           after a special one. */
        if (pbCheckSpecial != NULL)
        {
            int base = DATA_Find_Prop(root, NULL, LUMO_PID_REG_IS_SPECIAL) == NULL;
            if (*pbCheckSpecial != 0 && base)
            {
                DATA_Remove(root, NULL);
                (void)LUMO_SetStatus(n, LUMO_ERR_ANOTHER_BASE_REG_FOUND);
                LUMO_Free(hash);
                *phRegObjData = n;
                *phRegRootData = NULL;
                return LUMO_ERR_ANOTHER_BASE_REG_FOUND;
            }
            *pbCheckSpecial = base ? 1u : 0u;
        }

        /* The hash is stored in the parsed tree so that RegistryHash and later hash lookups find
           it there. */
        if (hash != NULL)
            (void)LUMO_SetBinProp(root, LUMO_PID_REG_HASH, hash, hash_size);
        LUMO_Free(hash);
        (void)LUMO_SetStatus(n, LUMO_ERR_OK);
        /* The recorded type is what LUMO_ProcessObjectsError later copies to the caller's object. */
        if (LUMO_SetDwordProp(n, LUMO_PID_REG_OBJ_TYPE, dwObjectsType) != LUMO_ERR_OK)
        {
            DATA_Remove(root, NULL);
            return LUMO_UNKNOWN_ERROR;
        }
        *phRegObjData = n;
        *phRegRootData = root;
        return LUMO_ERR_OK;
    next:
        LUMO_Free(hash);
    }
    return LUMO_ERR_REG_NOT_FOUND;
}

/* ---- statuses ----------------------------------------------------------------------------------- */

uint32_t LUMO_ProcessObjectsError(HDATA hObjectsList, HDATA hNotProcessedObjects, uint32_t dwResult)
{
    /* With no processed set, every object gets dwResult. Otherwise each object finds its copy in
       the processed set by id, and that copy's status and type are written back. An object without
       a processed copy has its status property removed, so untouched objects carry no result. */
    uint32_t result = LUMO_ERR_OK;
    for (HDATA l = DATA_Get_FirstEx(hObjectsList, NULL, 0); l != NULL; l = DATA_Get_Next(l, NULL))
    {
        if (LUMO_IsObject(l) != LUMO_ERR_OK)
            continue;
        if (hNotProcessedObjects == NULL)
        {
            if (LUMO_SetStatus(l, dwResult) != LUMO_ERR_OK)
                result = LUMO_UNKNOWN_ERROR;
            continue;
        }
        TPX_dword path[2] = {DATA_Get_Id(l, NULL), 0};
        HDATA p = DATA_Find(hNotProcessedObjects, path);
        uint32_t status = 0;
        if (p == NULL || !LUMO_GetDwordProp(p, LUMO_PID_RESULT, &status))
        {
            (void)DATA_Remove_Prop_ID(l, NULL, LUMO_PID_RESULT);
            continue;
        }
        uint32_t type = 0;
        if (LUMO_GetDwordProp(p, LUMO_PID_REG_OBJ_TYPE, &type) &&
            LUMO_SetBinProp(l, LUMO_CALLER_PID(LUMO_OBJPROP_REG_TYPE), &type, sizeof type) != LUMO_ERR_OK)
            result = LUMO_UNKNOWN_ERROR;
        if (LUMO_SetStatus(l, status) != LUMO_ERR_OK)
            result = LUMO_UNKNOWN_ERROR;
    }
    return result;
}

/* The final pass: every registry nobody accepted is marked and moved. */
static uint32_t FinalStatusPass(HDATA working, HDATA processed)
{
    HDATA n = DATA_Get_FirstEx(working, NULL, 0);
    while (n != NULL)
    {
        /* The next node is taken first because moving n unlinks it from the working list. */
        HDATA next = DATA_Get_Next(n, NULL);
        uint32_t kind = LUMO_KindOf(n);
        if (kind == LUMO_OBJ_ASSOC_FILE || kind == LUMO_OBJ_ASSOC_BUFFER || kind == LUMO_OBJ_REG_FILE ||
            kind == LUMO_OBJ_REG_BUFFER)
        {
            /* A node with no status keeps this preset. Like a node left at OK, it is then marked
               LUMO_ERR_INVALID_OBJTYPE, while failure statuses set by a stage are kept. */
            uint32_t status = LUMO_ERR_LIB_CODE_HACKED;
            (void)LUMO_GetDwordProp(n, LUMO_PID_RESULT, &status);
            if ((status == LUMO_ERR_OK || status == LUMO_ERR_LIB_CODE_HACKED) &&
                LUMO_SetStatus(n, LUMO_ERR_INVALID_OBJTYPE) != LUMO_ERR_OK)
                return LUMO_UNKNOWN_ERROR;
            if (!LUMO_MoveNode(processed, n))
                return LUMO_UNKNOWN_ERROR;
        }
        n = next;
    }
    return LUMO_ERR_OK;
}

/* ---- the stages ----------------------------------------------------------------------------------- */

static int SetApp(HDATA root, uint32_t app)
{
    /* Success is judged by reading the id back, since the replace call gives no result here. */
    DATA_Replace_App_ID(root, NULL, (TPX_byte)app, 8);
    return AppOf(DATA_Get_Id(root, NULL)) == app;
}

/* Gives a detached root a fresh id unique below |container|. */
static int SetFreshId(HDATA container, HDATA root)
{
    TPX_dword pid = LUMO_FindUniquePID(container, DATA_Get_Id(root, NULL));
    return pid != 0 && SetId(root, pid);
}

static uint32_t StageNvKey(HLUMO instance, HLUMOLIST working, HDATA processed)
{
    const uint8_t* master = NULL;
    uint32_t master_size = 0;
    uint32_t result = LUMO_GetMasterKey(instance, &master, &master_size);
    if (result != LUMO_ERR_OK)
        return result;
    /* The instance's master key is the only key source for the NV key registry. */
    CObjectCheckParams params = {NULL, NULL, NULL, master, master_size};
    HDATA node = NULL, root = NULL;
    result = LUMO_FindRegObject(instance, working, LUMO_REG_TYPE_NV_KEY, &node, &root, NULL, &params, NULL);
    if (result != LUMO_ERR_OK)
        return result;
    if (LUMO_FindInstanceChild(instance, 0, LUMO_APP_NV_KEY_REG) != NULL)
    {
        /* The registry prepared first stays in force. */
        DATA_Remove(root, NULL);
        return LUMO_MoveNode(processed, node) ? LUMO_ERR_OK : LUMO_UNKNOWN_ERROR;
    }
    /* The root is attached under the instance with the NV app id. That id is how StageOperable and
       a later call find it. */
    if (!SetApp(root, LUMO_APP_NV_KEY_REG) || DATA_Attach(LUMO_NODE(instance), NULL, root, 0) == NULL)
    {
        DATA_Remove(root, NULL);
        (void)LUMO_MoveNode(processed, node);
        return LUMO_ERR_DATA_PROCESSING;
    }
    return LUMO_MoveNode(processed, node) ? LUMO_ERR_OK : LUMO_UNKNOWN_ERROR;
}

/* 1 when the walk goes on to the hash registries, 0 when it ends with
 * *result. */
static int StageOperable(HLUMO instance, HLUMOLIST list, HLUMOLIST working, HDATA processed, uint32_t* result)
{
    /* If no container can be made, the walk goes on. StageHashRegs then finds no operable
       registries and verifies nothing. */
    HDATA container = LUMO_FindInstanceChild(instance, LUMO_PID_OPERABLE_KEY_REGS, LUMO_APP_OPERABLE_REG);
    if (container == NULL)
        container = DATA_Add(LUMO_NODE(instance), NULL, LUMO_PID_OPERABLE_KEY_REGS, 0, 0);
    if (container == NULL)
        return 1;
    HDATA nv = LUMO_FindInstanceChild(instance, 0, LUMO_APP_NV_KEY_REG);
    CObjectCheckParams params = {NULL, NULL, nv, NULL, 0};
    int accepted = 0;
    for (;;)
    {
        HDATA node = NULL, root = NULL;
        /* Without an NV key registry no operable registry can be verified, so the loop goes
           straight to its ending branch. */
        uint32_t r = nv != NULL ? LUMO_FindRegObject(instance, working, LUMO_REG_TYPE_OPERABLE_KEYS, &node, &root, NULL,
                                                     &params, container)
                                : LUMO_ERR_REG_NOT_FOUND;
        if (r == LUMO_ERR_OK)
        {
            /* If filing fails, the root is dropped, but the node is still moved to the processed
               set with its OK status. */
            if (!SetApp(root, LUMO_APP_OPERABLE_REG) || !SetFreshId(container, root) ||
                DATA_Attach(container, NULL, root, 0) == NULL)
            {
                DATA_Remove(root, NULL);
            }
            else
            {
                accepted = 1;
                (void)LUMO_PrepareTypeAssocByKeys(instance, list, root);
            }
            if (!LUMO_MoveNode(processed, node))
            {
                *result = LUMO_UNKNOWN_ERROR;
                return 0;
            }
        }
        else if (r == LUMO_ERR_REG_ALREADY_PREPARED)
        {
            if (!LUMO_MoveNode(processed, node))
            {
                *result = LUMO_UNKNOWN_ERROR;
                return 0;
            }
        }
        else
        {
            /* Any other code ends the loop. If this call accepted nothing and the container is
               empty, the container is removed and the preparation ends with
               LUMO_ERR_REG_NOT_FOUND. A container filled by an earlier call lets it go on. */
            if (!accepted && DATA_Get_FirstEx(container, NULL, 0) == NULL)
            {
                DATA_Remove(container, NULL);
                *result = LUMO_ERR_REG_NOT_FOUND;
                return 0;
            }
            return 1;
        }
    }
}

static HDATA HashContainer(HLUMO instance, uint32_t type)
{
    /* Only the low 16 bits of the type enter the container id, so type 0x10005 maps to
       LUMO_PID_HASH_REGS | 0x0005. */
    return LUMO_FindInstanceChild(instance, LUMO_PID_HASH_REGS | (type & 0xFFFFu), LUMO_APP_HASH_REG);
}

/* A base registry is the one child of a hash-registry container with id 0:
 * specials always get a fresh (never 0) id. */
static HDATA BaseRegistry(HDATA container)
{
    for (HDATA c = DATA_Get_FirstEx(container, NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
        if ((DATA_Get_Id(c, NULL) & LUMO_ID_MASK) == 0)
            return c;
    return NULL;
}

/* The hash of a verified registry: the one its tree stores, or else the
 * hash of its blob.  *hash is a new buffer (LUMO_Free) on success. */
static uint32_t RegistryHash(HLUMO instance, HDATA node, HDATA root, uint8_t** hash, uint32_t* hash_size)
{
    /* A hash already stored in the tree is preferred. Only without one is the blob hashed. */
    void* stored = NULL;
    if (LUMO_GetObjectsHash(root, &stored, hash_size) == LUMO_ERR_OK)
    {
        *hash = (uint8_t*)stored;
        return LUMO_ERR_OK;
    }
    return LUMO_PrepareObjectHash(instance, node, hash, hash_size);
}

static uint32_t Drop(HDATA root, uint32_t result)
{
    DATA_Remove(root, NULL);
    return result;
}

/* Files one verified hash registry |root| of |type| below the type's
 * container, which is made on first use (*container).  A type has one base
 * registry, at id 0, and any number of specials under fresh ids; a registry
 * filed already is a duplicate and dropped.  Takes |root| over whatever it
 * returns.  LUMO_ERR_OK: the walk goes on with the next registry of the type
 * (also when no container could be made, and the registry is passed over);
 * any other code ends the walk of the type with that code. */
static uint32_t FileHashRegistry(HLUMO instance, uint32_t type, HDATA* container, HDATA root, const uint8_t* hash,
                                 uint32_t hash_size)
{
    if (*container == NULL)
    {
        *container = DATA_Add(LUMO_NODE(instance), NULL, LUMO_PID_HASH_REGS | (type & 0xFFFFu), 0, 0);
        if (*container == NULL)
            return Drop(root, LUMO_ERR_OK);
    }
    if (DATA_Find_Prop(root, NULL, LUMO_PID_REG_IS_SPECIAL) == NULL)
    {
        HDATA base = BaseRegistry(*container);
        if (base != NULL)
            return Drop(root,
                        LUMO_CompareObjectsHash(base, hash, hash_size) ? LUMO_ERR_OK : LUMO_ERR_ANOTHER_BASE_REG_FOUND);
        if (!SetApp(root, LUMO_APP_HASH_REG) || !SetId(root, 0))
            return Drop(root, LUMO_ERR_DATA_PROCESSING);
    }
    else
    {
        if (FindByHash(*container, hash, hash_size) != NULL)
            return Drop(root, LUMO_ERR_OK);
        if (!SetApp(root, LUMO_APP_HASH_REG) || !SetFreshId(*container, root))
            return Drop(root, LUMO_ERR_DATA_PROCESSING);
    }
    if (DATA_Attach(*container, NULL, root, 0) == NULL)
        return Drop(root, LUMO_ERR_DATA_PROCESSING);
    /* The stored hash lets a duplicate, and step 1 of LUMO_FindRegObject, find this registry
       later. */
    if (DATA_Find_Prop(root, NULL, LUMO_PID_REG_HASH) == NULL)
        (void)DATA_Add_Prop(root, NULL, LUMO_PID_REG_HASH, (TPX_size_t)hash, hash_size);
    return LUMO_ERR_OK;
}

/* The hash registries of every object type the list's objects need, each
 * verified with the operable keys and filed below its type's container.  A
 * type counts as served ("hit") once it has a container, or when its walk
 * ended on a registry that was verified but could not be filed; the stage
 * succeeds once any type is served. */
static uint32_t StageHashRegs(HLUMO instance, HLUMOLIST list, HLUMOLIST working, HDATA processed,
                              uint32_t dwObjectsType)
{
    HDATA collection = LUMO_NewTypeCollection();
    if (collection == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    /* The collection receives every type the list's objects need. A zero first type or an empty
       collection ends the stage as OK with nothing done. */
    uint32_t first_type = LUMO_CheckObjectTypeByAssoc(instance, list, LUMO_NODE(list), dwObjectsType, collection);
    uint32_t count = LUMO_CollectionCount(collection);
    if (first_type == 0 || count == 0)
    {
        DATA_Remove(collection, NULL);
        return LUMO_ERR_OK;
    }
    HDATA operable = LUMO_FindInstanceChild(instance, LUMO_PID_OPERABLE_KEY_REGS, LUMO_APP_OPERABLE_REG);
    uint32_t result = LUMO_ERR_REG_NOT_FOUND;
    uint32_t hits = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t type = LUMO_CollectionItem(collection, i);
        if (type == 0)
            continue;
        HDATA container = HashContainer(instance, type);
        /* present says whether the type already has a container, from an earlier call or from an
           earlier registry in this walk. */
        uint32_t present = container != NULL;
        uint32_t base_flag = 0;
        CObjectCheckParams params = {list, operable, NULL, NULL, 0};
        for (;;)
        {
            HDATA node = NULL, root = NULL;
            uint32_t found = operable != NULL ? LUMO_FindRegObject(instance, working, type, &node, &root, &base_flag,
                                                                   &params, container)
                                              : LUMO_ERR_REG_NOT_FOUND;
            /* The walk goes on past an already prepared registry once its node is moved out. */
            if (found == LUMO_ERR_REG_ALREADY_PREPARED)
            {
                (void)LUMO_MoveNode(processed, node);
                continue;
            }
            /* The walk has run out of registries, and the type is served because it has a
               container. */
            if (found == LUMO_ERR_REG_NOT_FOUND && present)
            {
                result = LUMO_ERR_OK;
                ++hits;
                break;
            }
            if (found != LUMO_ERR_OK)
            {
                result = found;
                hits += present;
                break;
            }

            uint8_t* hash = NULL;
            uint32_t hash_size = 0;
            uint32_t code = RegistryHash(instance, node, root, &hash, &hash_size);
            if (code != LUMO_ERR_OK)
            {
                DATA_Remove(root, NULL);
                (void)LUMO_MoveNode(processed, node);
                result = code;
                hits += present;
                break;
            }
            code = FileHashRegistry(instance, type, &container, root, hash, hash_size);
            LUMO_Free(hash);
            (void)LUMO_MoveNode(processed, node);
            if (code != LUMO_ERR_OK)
            {
                result = code;
                ++hits;
                break;
            }
            present = 1;
        }
    }
    DATA_Remove(collection, NULL);
    /* Each type's walk overwrites result, so the last walk's code wins. For example, type A has a
       container and its walk ends with REG_NOT_FOUND (one hit), while type B ends with
       LUMO_ERR_INVALID_OBJTYPE: the stage still returns OK. An error comes back only when no type
       is served and the last walk ended with something other than REG_NOT_FOUND. */
    if (hits != 0 || result == LUMO_ERR_REG_NOT_FOUND)
        result = LUMO_ERR_OK;
    return result;
}

/* ---- the working copy ------------------------------------------------------------------------ */

/* The working copy of the caller's list: its root, and a copy of each node
 * in order. The preparation reads an object given by its hash for that hash
 * alone, when it looks for a prepared registry with the same one (step 1 of
 * LUMO_FindRegObject), and writes its status before it ever reads it; so
 * such an object's copy carries just its hash (LUMO_CopyHashOnly). Every
 * other node, and an object whose hash cannot be had here, is copied whole.
 * Null when the copy cannot be made. */
static HDATA NewWorkingCopy(HLUMO instance, HDATA list)
{
    HDATA working = DATA_Copy(NULL, NULL, list, 8);
    if (working == NULL)
        return NULL;
    /* Children are copied in order. A hash-only copy is tried first, and a whole copy is the
       fallback. */
    for (HDATA c = DATA_Get_FirstEx(list, NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
    {
        if (LUMO_CopyHashOnly(instance, working, c) == NULL && DATA_Copy(working, NULL, c, 0) == NULL)
        {
            DATA_Remove(working, NULL);
            return NULL;
        }
    }
    return working;
}

uint32_t LUMO_PrepareRegsSet(HLUMO hLUMO, HLUMOLIST hObjectsList, uint32_t dwObjectsType)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (hLUMO == NULL || hObjectsList == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* An empty list is refused before any working copy is made. */
    if (DATA_Get_FirstEx(LUMO_NODE(hObjectsList), NULL, 0) == NULL)
        return LUMO_ERR_OBJECT_NOT_FOUND;

    HDATA working = NewWorkingCopy(hLUMO, LUMO_NODE(hObjectsList));
    HDATA processed = NewTree(LUMO_PID_LIST);
    if (working == NULL || processed == NULL)
    {
        if (working != NULL)
            DATA_Remove(working, NULL);
        if (processed != NULL)
            DATA_Remove(processed, NULL);
        return LUMO_ERR_DATA_PROCESSING;
    }
    HLUMOLIST work = (HLUMOLIST)working;

    /* The stages follow the chain of trust, each needing keys filed by the one before. An NV
       failure skips both later stages, and a 0 from StageOperable skips the hash registries. */
    uint32_t r = StageNvKey(hLUMO, work, processed);
    if (r == LUMO_ERR_OK && StageOperable(hLUMO, hObjectsList, work, processed, &r))
        r = StageHashRegs(hLUMO, hObjectsList, work, processed, dwObjectsType);

    /* FinalStatusPass and the status write-back run whatever the stages returned, and a failure in
       either replaces r. */
    uint32_t pass = FinalStatusPass(working, processed);
    if (pass != LUMO_ERR_OK)
        r = pass;
    /* Because the processed set is passed, each caller object's status comes from that set, not
       from r. */
    if (LUMO_ProcessObjectsError(LUMO_NODE(hObjectsList), processed, r) != LUMO_ERR_OK)
        r = LUMO_UNKNOWN_ERROR;
    DATA_Remove(working, NULL);
    DATA_Remove(processed, NULL);
    return r;
}
