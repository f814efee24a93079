/* Appending a ready text signature to an object. */
#include "lumo_internal.h"

#include <string.h>

/* Grows |*out| by |count| bytes from |bytes|: a new block holding the old
 * bytes and the new ones. */
static uint32_t Append(uint8_t** out, uint32_t* out_size, const void* bytes, uint32_t count)
{
    /* The sum is taken in 64 bits so that a total beyond the 32-bit size field is refused instead
       of wrapping; for example, 0xFFFFFFF0 bytes plus 0x20 more is rejected. */
    if ((uint64_t)*out_size + count > UINT32_MAX)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    /* Each call allocates a fresh block of the combined size and copies both parts into it. The
       old block is released only after the copy, so it stays intact if allocation fails. */
    uint8_t* grown = (uint8_t*)LUMO_AllocBytes((size_t)*out_size + count);
    if (grown == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    if (*out_size != 0)
        memcpy(grown, *out, *out_size);
    if (count != 0)
        memcpy(grown + *out_size, bytes, count);
    LUMO_Free(*out);
    *out = grown;
    *out_size += count;
    return LUMO_ERR_OK;
}

/* Builds the signed object as the object's bytes followed by |sign|. The bytes come straight from
   |buffer|, or, with a callback, from chunks read into |buffer| as a work area of |size| bytes
   until the callback reports zero. */
static uint32_t SignBody(void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback, void* context,
                         const void* sign, uint32_t sign_size, void** signed_buffer, uint32_t* signed_size)
{
    /* Outputs are cleared only after these checks pass, so on a parameter error they keep whatever
       the caller put there. */
    if (buffer == NULL || size == 0 || sign == NULL || sign_size == 0 || signed_buffer == NULL || signed_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    *signed_buffer = NULL;
    *signed_size = 0;
    uint8_t* out = NULL;
    uint32_t out_size = 0;
    uint32_t result = LUMO_ERR_OK;
    if (callback == NULL)
    {
        result = Append(&out, &out_size, buffer, size);
    }
    else
    {
        if (callback(context, NULL, 0, LUMO_CB_BEGIN) < 0)
            return LUMO_ERR_CALLBACK_READ_ERROR;
        for (;;)
        {
            int32_t got = callback(context, buffer, size, LUMO_CB_READ);
            if (got == 0)
                break;
            /* A count larger than the work buffer would copy bytes the callback never wrote, so
               reading stops with an error. */
            if (got < 0 || (uint32_t)got > size)
            {
                result = LUMO_ERR_CALLBACK_READ_ERROR;
                break;
            }
            result = Append(&out, &out_size, buffer, (uint32_t)got);
            if (result != LUMO_ERR_OK)
                break;
        }
        (void)callback(context, NULL, 0, LUMO_CB_END);
    }
    if (result == LUMO_ERR_OK)
        result = Append(&out, &out_size, sign, sign_size);
    /* On any failure the partial block is released, and the outputs stay NULL and zero. */
    if (result != LUMO_ERR_OK)
    {
        LUMO_Free(out);
        return result;
    }
    *signed_buffer = out;
    *signed_size = out_size;
    return LUMO_ERR_OK;
}

uint32_t LUMO_SignBufferBySign(HLUMO instance, void* buffer, uint32_t size, pfnLUMO_GetBuffer_CallBack callback,
                               void* context, const void* sign, uint32_t sign_size, void** signed_buffer,
                               uint32_t* signed_size)
{
    (void)instance;
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    return SignBody(buffer, size, callback, context, sign, sign_size, signed_buffer, signed_size);
}

uint32_t LUMO_SignOneObjectToObjectBySignBuffer(HLUMO instance, HLUMOLIST list, const void* sign, uint32_t sign_size,
                                                void** signed_buffer, uint32_t* signed_size)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (instance == NULL || list == NULL || sign == NULL || sign_size == 0 || signed_buffer == NULL ||
        signed_size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* Only the first node whose kind bits mark a buffered object is signed, and the function
       returns right after it. A list without such a node yields LUMO_ERR_OBJECT_NOT_FOUND. */
    for (HDATA node = DATA_Get_FirstEx(LUMO_NODE(list), NULL, 0); node != NULL; node = DATA_Get_Next(node, NULL))
    {
        if ((DATA_Get_Id(node, NULL) & LUMO_KIND_MASK) != LUMO_OBJ_BUFFER)
            continue;
        LUMO_BufferedObject o;
        if (!LUMO_GetBufferedObject(node, &o))
            return LUMO_ERR_INVALID_PARAMETER;
        return SignBody(o.buffer, o.size, o.callback, o.context, sign, sign_size, signed_buffer, signed_size);
    }
    return LUMO_ERR_OBJECT_NOT_FOUND;
}
