/* Object hashing: whole objects through a buffer or a read callback, and the
 * chaining of hashing properties into an object's hash.  The hash of a list
 * object, which may need its embedded signature found first, is built on
 * this in lumo_objhash.c. */
#include "lumo_internal.h"

#include <string.h>

/* ---- hashing a whole object ---------------------------------------------------------- */

uint32_t LUMO_HashObjectByBufferImp(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                    void* context, uint8_t** hash, uint32_t* hash_size)
{
    /* A non-null buffer of nonzero size is needed even when a callback supplies the data, because
       it is then the work buffer that each read fills, and at most size bytes are hashed per read. */
    if (buffer == NULL || size == 0)
        return LUMO_ERR_INVALID_PARAMETER;
    LUMO_AbstractHashingContext* ctx = NULL;
    uint32_t result = LUMO_CreateHashingContext(instance, &ctx);
    if (result != LUMO_ERR_OK)
        return result;
    /* A context creator that reports success but gives no context is still treated as a failure,
       and there is nothing to destroy. */
    if (ctx == NULL)
        return LUMO_UNKNOWN_ERROR;
    /* The digest is allocated at the context's own hash size, so the length reported through
       hash_size always matches what GetFinalHash wrote. */
    uint32_t digest_size = ctx->lpVtbl->GetHashSize(ctx);
    uint8_t* digest = (uint8_t*)LUMO_AllocBytes(digest_size);
    if (digest == NULL)
    {
        ctx->lpVtbl->DestroyContext(ctx);
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    }

    /* Without a callback the buffer holds the whole object and is hashed in one update. */
    if (callback == NULL)
    {
        result = ctx->lpVtbl->UpdateHash(ctx, buffer, size);
    }
    else if (callback(context, NULL, 0, LUMO_CB_BEGIN) < 0)
    {
        /* A negative answer to LUMO_CB_BEGIN ends the call before any read, and LUMO_CB_END is
           then not sent. */
        result = LUMO_ERR_CALLBACK_READ_ERROR;
    }
    else
    {
        for (;;)
        {
            /* Each LUMO_CB_READ asks for up to size bytes in the buffer: a positive count is
               hashed, zero marks the end of the object, and a negative count is a read error. */
            int32_t got = callback(context, buffer, size, LUMO_CB_READ);
            if (got <= 0)
            {
                if (got < 0)
                    result = LUMO_ERR_CALLBACK_READ_ERROR;
                break;
            }
            /* A callback that claims more than the work buffer holds is broken;
             * hashing bytes it never wrote would read past the buffer. */
            if ((uint32_t)got > size)
            {
                result = LUMO_ERR_CALLBACK_READ_ERROR;
                break;
            }
            result = ctx->lpVtbl->UpdateHash(ctx, buffer, (uint32_t)got);
            if (result != LUMO_ERR_OK)
                break;
        }
        (void)callback(context, NULL, 0, LUMO_CB_END);
    }

    /* Once BEGIN has succeeded, LUMO_CB_END is sent whatever the outcome and its answer is
       ignored; the final hash is taken only when every update succeeded. */
    if (result == LUMO_ERR_OK)
        result = ctx->lpVtbl->GetFinalHash(ctx, digest);
    if (result == LUMO_ERR_OK)
    {
        /* There are three output modes: a null hash discards the digest and reports only its size;
           a null *hash hands over the allocated digest, which the caller frees with LUMO_Free;
           otherwise digest_size bytes are copied into the caller's buffer. */
        if (hash_size != NULL)
            *hash_size = digest_size;
        if (hash == NULL)
        {
            LUMO_Free(digest);
        }
        else if (*hash == NULL)
        {
            *hash = digest;
        }
        else
        {
            memcpy(*hash, digest, digest_size);
            LUMO_Free(digest);
        }
    }
    else
    {
        /* On failure neither *hash nor *hash_size is written. */
        LUMO_Free(digest);
    }
    ctx->lpVtbl->DestroyContext(ctx);
    return result;
}

uint32_t LUMO_HashObjectByBuffer(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                                 void* context, void** hash, uint32_t* hash_size)
{
    if (instance == NULL || hash == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    *hash = NULL;
    /* *hash is cleared first so that a failing call leaves it null; the null local digest makes
       the worker allocate the digest and hand it over. */
    uint8_t* digest = NULL;
    uint32_t result = LUMO_HashObjectByBufferImp(instance, buffer, size, callback, context, &digest, hash_size);
    if (result == LUMO_ERR_OK)
        *hash = digest;
    return result;
}

uint32_t LUMO_HashObjectByBufferGivenHashBuffer(HLUMO instance, void* buffer, uint32_t size,
                                                pfnLUMO_GetBuffer_CallBack callback, void* context, void* hash,
                                                uint32_t* hash_size)
{
    if (instance == NULL || hash_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* A null hash or a zero *hash_size is a size query: *hash_size becomes LUMO_HASH_SIZE and
       nothing is hashed, so a caller can call once to size its buffer and again to fill it. */
    if (hash == NULL || *hash_size == 0)
    {
        *hash_size = LUMO_HASH_SIZE;
        return LUMO_ERR_OK;
    }
    if (*hash_size < LUMO_HASH_SIZE)
        return LUMO_ERR_INVALID_PARAMETER;
    /* Because out is non-null, the worker copies the digest into the caller's buffer and
       overwrites *hash_size with the digest size. */
    uint8_t* out = (uint8_t*)hash;
    return LUMO_HashObjectByBufferImp(instance, buffer, size, callback, context, &out, hash_size);
}

/* ---- chaining ---------------------------------------------------------------------------- */

uint32_t LUMO_HashBufferToHash(HLUMO instance, const uint8_t* bytes, uint32_t count, uint8_t* hash, uint32_t size)
{
    /* Chains bytes onto an existing hash, which is both the starting state and the result; empty
       input is refused rather than treated as a no-op. */
    if (bytes == NULL || count == 0 || hash == NULL || size == 0)
        return LUMO_ERR_INVALID_PARAMETER;
    LUMO_AbstractHashingContext* ctx = NULL;
    uint32_t result = LUMO_CreateHashingContext(instance, &ctx);
    if (result != LUMO_ERR_OK)
        return result;
    if (ctx == NULL)
        return LUMO_UNKNOWN_ERROR;
    /* The chained value must have exactly the context's hash size. For example, a size of 32
       against a context whose GetHashSize gives 64 fails with LUMO_ERR_CRIPTO_LIB and leaves hash
       unchanged. */
    if (ctx->lpVtbl->GetHashSize(ctx) != size)
    {
        result = LUMO_ERR_CRIPTO_LIB;
    }
    else
    {
        /* The new value goes to a local first and is copied over hash only after all three steps
           succeed, so a failure leaves the caller's hash as it was. */
        uint8_t next[64];
        result = ctx->lpVtbl->SetInitialHash(ctx, hash);
        if (result == LUMO_ERR_OK)
            result = ctx->lpVtbl->UpdateHash(ctx, bytes, count);
        if (result == LUMO_ERR_OK)
            result = ctx->lpVtbl->GetFinalHash(ctx, next);
        if (result == LUMO_ERR_OK)
            memcpy(hash, next, size);
    }
    ctx->lpVtbl->DestroyContext(ctx);
    return result;
}

uint32_t LUMO_HashAdditionObjectParams(HLUMO instance, HDATA object, uint8_t* hash, uint32_t size)
{
    if (object == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* The walk starts after the first property, which on list nodes holds the node's own value,
       and visits the rest in tree order. */
    for (HPROP prop = PROP_Get_Next(DATA_Get_First_Prop(object, NULL)); prop != NULL; prop = PROP_Get_Next(prop))
    {
        /* Only properties whose id has 0x64 in bits 16 to 23 take part. */
        if (((PROP_Get_Id(prop) >> 16) & 0xFFu) != 0x64u)
            continue;
        uint32_t n = 0;
        /* Non-binary or empty values are skipped rather than chained. */
        if (PROP_Get_Type(prop) != tpxt_bin || PROP_Get_Val(prop, NULL, 0) == 0)
            continue;
        /* A null copy from LUMO_GetPropValueAsString is reported as out of memory. */
        uint8_t* value = LUMO_GetPropValueAsString(prop, &n);
        if (value == NULL)
            return LUMO_ERR_NOT_ENOUGH_MEMORY;
        /* Each value is chained onto the result of the previous one, so the outcome follows
           property order. On a failure, hash already holds the chaining of the earlier properties. */
        uint32_t result = LUMO_HashBufferToHash(instance, value, n, hash, size);
        LUMO_Free(value);
        if (result != LUMO_ERR_OK)
            return result;
    }
    return LUMO_ERR_OK;
}
