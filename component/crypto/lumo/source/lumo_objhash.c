/* The hash of a list object by its kind: a given hash, a buffered object, or
 * a registry buffer whose embedded signature is found and left out; the
 * result is kept on the object.  Above both the object hashing and the
 * signature search. */
#include "lumo_internal.h"

/* The object's hash; with |keep| a hash computed here is kept on it. */
static uint32_t ObjectHash(HLUMO instance, HDATA object, uint8_t** hash, uint32_t* size, int keep)
{
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    if (object == NULL || hash == NULL || size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    TPX_dword cache_pid = traits->GetCheckedObjExternalSignHashPropId();

    uint8_t* digest = NULL;
    uint32_t digest_size = 0;
    if (LUMO_DupBinProp(object, cache_pid, &digest, &digest_size) && digest != NULL)
    {
        *hash = digest;
        *size = digest_size;
        return LUMO_ERR_OK;
    }

    uint32_t result;
    switch (DATA_Get_Id(object, NULL) & LUMO_KIND_MASK)
    {
    case LUMO_OBJ_HASH:
        if (!LUMO_DupBinProp(object, 0, &digest, &digest_size) || digest == NULL)
            return LUMO_ERR_HASH_NOT_FOUND;
        result = LUMO_HashAdditionObjectParams(instance, object, digest, digest_size);
        break;
    case LUMO_OBJ_REG_BUFFER:
    {
        uint8_t* sign = NULL;
        uint32_t sign_size = 0;
        result = LUMO_HashObjectFindSign(instance, object, &digest, &digest_size, &sign, &sign_size);
        LUMO_Free(sign);
        break;
    }
    case LUMO_OBJ_BUFFER:
    {
        LUMO_BufferedObject o;
        if (!LUMO_GetBufferedObject(object, &o))
            return LUMO_ERR_INVALID_PARAMETER;
        result = LUMO_HashObjectByBufferImp(instance, o.buffer, o.size, o.callback, o.context, &digest, &digest_size);
        if (result == LUMO_ERR_OK)
            result = LUMO_HashAdditionObjectParams(instance, object, digest, digest_size);
        break;
    }
    default:
        return LUMO_ERR_HASH_NOT_FOUND;
    }
    if (result == LUMO_ERR_OK && keep && LUMO_SetBinProp(object, cache_pid, digest, digest_size) != LUMO_ERR_OK)
        result = LUMO_UNKNOWN_ERROR;
    if (result != LUMO_ERR_OK)
    {
        LUMO_Free(digest);
        return result;
    }
    *hash = digest;
    *size = digest_size;
    return LUMO_ERR_OK;
}

uint32_t LUMO_PrepareObjectHash(HLUMO instance, HDATA object, uint8_t** hash, uint32_t* size)
{
    return ObjectHash(instance, object, hash, size, 1);
}

HDATA LUMO_CopyHashOnly(HLUMO instance, HDATA tree, HDATA object)
{
    if (tree == NULL || object == NULL || (DATA_Get_Id(object, NULL) & LUMO_KIND_MASK) != LUMO_OBJ_HASH ||
        DATA_Get_FirstEx(object, NULL, 0) != NULL)
        return NULL;
    uint8_t* hash = NULL;
    uint32_t size = 0;
    if (ObjectHash(instance, object, &hash, &size, 0) != LUMO_ERR_OK)
        return NULL;
    /* The hash as the node's own value: without hashing properties the
     * node's hash is its value. */
    HDATA node = DATA_Add(tree, NULL, DATA_Get_Id(object, NULL), (TPX_size_t)hash, size);
    LUMO_Free(hash);
    return node;
}

uint32_t LUMO_HashObjectByList(HLUMO instance, HLUMOLIST list, void** hash, uint32_t* hash_size)
{
    if (instance == NULL || list == NULL || hash == NULL || hash_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    *hash = NULL;
    for (HDATA node = DATA_Get_FirstEx(LUMO_NODE(list), NULL, 0); node != NULL; node = DATA_Get_Next(node, NULL))
    {
        uint8_t* digest = NULL;
        uint32_t size = 0;
        uint32_t result = LUMO_PrepareObjectHash(instance, node, &digest, &size);
        if (result == LUMO_ERR_HASH_NOT_FOUND || result == LUMO_ERR_INVALID_OBJTYPE)
            continue;
        if (result == LUMO_ERR_OK)
        {
            *hash = digest;
            *hash_size = size;
        }
        return result;
    }
    return LUMO_ERR_OK;
}
