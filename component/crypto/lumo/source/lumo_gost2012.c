/* GOST 2012 generation: traits, Streebog hashing context and GOST R
 * 34.10-2012 signature check over the GOST 2012 primitives component. */
#include "gostprim.h"
#include "lumo_internal.h"

#include <string.h>

/* ---- curves -------------------------------------------------------------------- */

/* The curve of a bare 64-byte signature or key; the others name theirs in a
 * leading byte, whose table lives with the signature text formats. */
#define LUMO_DEFAULT_CURVE 4u

/* ---- Streebog hashing context ----------------------------------------------------- */

typedef struct LUMO_CryptoPro_HashingContext
{
    /* First member, so the base pointer can be cast back to this struct. */
    LUMO_AbstractHashingContext base;
    /* Heap block sized by the primitive's size query; it holds the hash state and is owned by this
       context. */
    void* hashContextBuffer;
    /* Handle into hashContextBuffer; NULL when init failed, which DestroyContext checks. */
    GOST_R34_11_HANDLE hashHandle;
    /* Either 32 or 64, enforced at creation; also the length SetInitialHash feeds. */
    uint32_t digestSize;
} LUMO_CryptoPro_HashingContext;

static uint32_t CryptoPro_GetHashSize(LUMO_AbstractHashingContext* ctx)
{
    return ((LUMO_CryptoPro_HashingContext*)ctx)->digestSize;
}

static uint32_t CryptoPro_UpdateHash(LUMO_AbstractHashingContext* ctx, const void* bytes, uint32_t count)
{
    LUMO_CryptoPro_HashingContext* c = (LUMO_CryptoPro_HashingContext*)ctx;
    /* Empty input returns at once without calling the primitive. */
    if (count == 0)
        return LUMO_ERR_OK;
    return Gost_R34_11_update(c->hashHandle, bytes, count) == 0 ? LUMO_ERR_OK : LUMO_ERR_CRIPTO_LIB;
}

/* Unlike the 2001 context, this does not reset: the start hash is appended to whatever was already
   fed, and it must hold digestSize bytes. */
static uint32_t CryptoPro_SetInitialHash(LUMO_AbstractHashingContext* ctx, const uint8_t* hash)
{
    /* Chaining for Streebog is H' = H(H || data): the start hash is data. */
    return CryptoPro_UpdateHash(ctx, hash, ((LUMO_CryptoPro_HashingContext*)ctx)->digestSize);
}

static uint32_t CryptoPro_GetIntermediateHash(LUMO_AbstractHashingContext* ctx, uint8_t* hash)
{
    LUMO_CryptoPro_HashingContext* c = (LUMO_CryptoPro_HashingContext*)ctx;
    size_t size = 0;
    /* Repeats the size query, treating -2 with a non-zero size as the answer; for a 32-byte digest
       it asks for 256 bits. */
    if (Gost_R34_11_2012_init(NULL, &size, (int)(c->digestSize * 8), NULL) != -2 || size == 0)
        return LUMO_ERR_CRIPTO_LIB;
    void* buffer = LUMO_AllocBytes(size);
    if (buffer == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    GOST_R34_11_HANDLE clone = NULL;
    uint32_t result = LUMO_ERR_CRIPTO_LIB;
    /* The clone lives in a temporary buffer and is finalised instead of the live handle, so
       updates can continue afterwards. */
    if (Gost_R34_11_clone(c->hashHandle, buffer, &size, &clone) == 0)
    {
        if (Gost_R34_11_final(clone, hash, c->digestSize) == 0)
            result = LUMO_ERR_OK;
        Gost_R34_11_clear(clone);
    }
    LUMO_Free(buffer);
    return result;
}

static uint32_t CryptoPro_GetFinalHash(LUMO_AbstractHashingContext* ctx, uint8_t* hash)
{
    LUMO_CryptoPro_HashingContext* c = (LUMO_CryptoPro_HashingContext*)ctx;
    /* Finalises the live handle without clearing it; the handle is cleared only when the context
       is destroyed. */
    return Gost_R34_11_final(c->hashHandle, hash, c->digestSize) == 0 ? LUMO_ERR_OK : LUMO_ERR_CRIPTO_LIB;
}

static void CryptoPro_DestroyContext(LUMO_AbstractHashingContext* ctx)
{
    LUMO_CryptoPro_HashingContext* c = (LUMO_CryptoPro_HashingContext*)ctx;
    if (c == NULL)
        return;
    /* The handle is cleared only if init produced one; the buffer and struct are released either
       way. */
    if (c->hashHandle != NULL)
        Gost_R34_11_clear(c->hashHandle);
    LUMO_Free(c->hashContextBuffer);
    LUMO_Free(c);
}

static const LUMO_AbstractHashingContext_Vtbl kCryptoProHashingVtbl = {
    CryptoPro_GetHashSize,         CryptoPro_SetInitialHash, CryptoPro_UpdateHash,
    CryptoPro_GetIntermediateHash, CryptoPro_GetFinalHash,   CryptoPro_DestroyContext,
};

/* Set-up order is validate, query the state size, allocate the struct, allocate the state buffer,
   then initialise into it; each failure releases what exists and leaves *ctx NULL. */
uint32_t LUMO_CryptoPro_CreateHashingContext(uint32_t digest_size, LUMO_AbstractHashingContext** ctx)
{
    if (ctx == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    *ctx = NULL;
    /* Only 32 and 64 are accepted; 64 becomes a 512-bit request below, while 48 is refused. */
    if (digest_size != 32 && digest_size != 64)
        return LUMO_ERR_INVALID_PARAMETER;
    size_t size = 0;
    if (Gost_R34_11_2012_init(NULL, &size, (int)(digest_size * 8), NULL) != -2 || size == 0)
        return LUMO_ERR_CRIPTO_LIB;
    LUMO_CryptoPro_HashingContext* c =
        (LUMO_CryptoPro_HashingContext*)LUMO_AllocBytes(sizeof(LUMO_CryptoPro_HashingContext));
    if (c == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    memset(c, 0, sizeof *c);
    c->base.lpVtbl = &kCryptoProHashingVtbl;
    c->digestSize = digest_size;
    c->hashContextBuffer = LUMO_AllocBytes(size);
    if (c->hashContextBuffer == NULL)
    {
        LUMO_Free(c);
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    }
    if (Gost_R34_11_2012_init(c->hashContextBuffer, &size, (int)(digest_size * 8), &c->hashHandle) != 0)
    {
        /* Reset so that DestroyContext does not clear a handle init never produced. */
        c->hashHandle = NULL;
        CryptoPro_DestroyContext(&c->base);
        return LUMO_ERR_CRIPTO_LIB;
    }
    *ctx = &c->base;
    return LUMO_ERR_OK;
}

static uint32_t Gost2012_CreateHashingContext(HLUMO instance, LUMO_AbstractHashingContext** ctx)
{
    (void)instance;
    /* The instance plays no part; every 2012 context uses LUMO_HASH_SIZE. */
    return LUMO_CryptoPro_CreateHashingContext(LUMO_HASH_SIZE, ctx);
}

/* ---- GOST R 34.10-2012 check ---------------------------------------------------------- */

uint32_t LUMO_CryptoPro_CheckSign(uint32_t curve, const uint8_t* sign, uint32_t sign_size, const uint8_t* hash,
                                  uint32_t hash_size, const uint8_t* key, uint32_t key_size)
{
    size_t size = 0;
    /* Size query for the curve's verifier; a curve id it refuses fails here as
       LUMO_ERR_CRIPTO_LIB. */
    if (Gost_R34_10_2012_init(NULL, &size, (GostCurveId)curve, 0, NULL) != -2 || size == 0)
        return LUMO_ERR_CRIPTO_LIB;
    void* buffer = LUMO_AllocBytes(size);
    if (buffer == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    GOST_R34_10_HANDLE handle = NULL;
    if (Gost_R34_10_2012_init(buffer, &size, (GostCurveId)curve, 0, &handle) != 0)
    {
        LUMO_Free(buffer);
        return LUMO_ERR_CRIPTO_LIB;
    }
    /* A rejected key reports LUMO_ERR_CRIPTO_LIB, not LUMO_ERR_INVALID_SIGN. */
    if (Gost_R34_10_2012_set_public_key(handle, key, key_size) != 0)
    {
        Gost_R34_10_2012_clear(handle);
        LUMO_Free(buffer);
        return LUMO_ERR_CRIPTO_LIB;
    }
    /* Any non-zero verify status counts as an invalid signature. */
    uint32_t result =
        Gost_R34_10_2012_verify(handle, hash, hash_size, sign, sign_size) == 0 ? LUMO_ERR_OK : LUMO_ERR_INVALID_SIGN;
    /* The handle is cleared and its buffer released on every path after init. */
    Gost_R34_10_2012_clear(handle);
    LUMO_Free(buffer);
    return result;
}

/* Takes a leading curve byte off a signature or key of any size other than
 * 64 (and 0); a bare 64-byte value is on the default curve. */
static uint32_t SplitCurve(const uint8_t** bytes, uint32_t* size, uint32_t* curve, uint32_t* expected)
{
    *curve = LUMO_DEFAULT_CURVE;
    *expected = 64;
    /* Traces: size 64 keeps the default curve and expects 64; size 0 reads no byte and fails 0 >=
       64; size 63 reads its first byte as a curve id and leaves 62 bytes. */
    if (*size != 64 && *size != 0)
    {
        /* An id the table doesn't know yields 0, which is reported as an invalid signature. */
        uint32_t known = GetSignatureSizeByCurveId((*bytes)[0]);
        if (known == 0)
            return LUMO_ERR_INVALID_SIGN;
        *curve = (*bytes)[0];
        *expected = known;
        /* The pointer and size move past the curve byte, so the caller sees only the value. */
        ++*bytes;
        --*size;
    }
    /* Trailing bytes beyond the expected size are allowed. */
    return *size >= *expected ? LUMO_ERR_OK : LUMO_ERR_INVALID_SIGN;
}

uint32_t LUMO_Gost2012_CheckSign(HLUMO instance, const uint8_t* sign, uint32_t sign_size, const uint8_t* hash,
                                 uint32_t hash_size, const uint8_t* key, uint32_t key_size)
{
    (void)instance;
    /* The instance is ignored; this generation keeps no per-instance state. */
    if (sign == NULL || key == NULL || hash == NULL)
        return LUMO_ERR_INVALID_SIGN;
    uint32_t sign_curve, sign_expected, key_curve, key_expected;
    if (SplitCurve(&sign, &sign_size, &sign_curve, &sign_expected) != LUMO_ERR_OK)
        return LUMO_ERR_INVALID_SIGN;
    if (SplitCurve(&key, &key_size, &key_curve, &key_expected) != LUMO_ERR_OK)
        return LUMO_ERR_INVALID_SIGN;
    /* Both sides must name the same curve, so a bare 64-byte signature (default curve) paired with
       a key prefixed by another id is rejected. */
    if (sign_curve != key_curve)
        return LUMO_ERR_INVALID_SIGN;
    /* The expected sizes are passed rather than the remaining ones, so trailing bytes never reach
       the verifier; the hash size goes through unchecked here. */
    return LUMO_CryptoPro_CheckSign(sign_curve, sign, sign_expected, hash, hash_size, key, key_expected);
}

/* ---- the traits table ----------------------------------------------------------------- */

static uint32_t Gost2012_DeleteInstance(HLUMO instance)
{
    /* No primitives are held per instance, so deleting means removing the node. */
    return LUMO_Instance_Delete_Impl(instance);
}
static LUMO_GOST Gost2012_GetGostVersion(void)
{
    return LUMO_GOST_2012;
}
static uint32_t Gost2012_GetMasterKey(const uint8_t** key, uint32_t* size)
{
    if (key == NULL || size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    *key = gost2012MasterKey;
    *size = LUMO_MASTER_KEY_SIZE;
    return LUMO_ERR_OK;
}
/* Nothing is set up at creation; the traits table also uses this function for PostClone. */
static uint32_t Gost2012_PostInit(HLUMO instance)
{
    (void)instance;
    return LUMO_ERR_OK;
}
static uint16_t Gost2012_GetRegistryVersion(void)
{
    return 2;
}
static const LUMO_AbstractSignatureTraits* Gost2012_GetSignatureTraits(void)
{
    return &LUMO_Gost2012_SignatureTraits_Vtbl;
}
static uint32_t Gost2012_GetCheckedObjHashPropId(void)
{
    return 0x2A6E0004u;
}
static uint32_t Gost2012_GetCheckedObjExternalSignHashPropId(void)
{
    return 0x2A140003u;
}
static uint32_t Gost2012_GetCheckedObjSignPropId(void)
{
    return 0x2A6E0005u;
}
static uint32_t Gost2012_GetCheckedObjSignPosPropId(void)
{
    return 0x106E0006u;
}
static uint32_t Gost2012_GetCheckedObjSignedByPropId(void)
{
    return LUMO_OBJPROP_SIGNED_BY_2012;
}
static uint32_t Gost2012_GetGostLibraryVersionString(HLUMO instance, const char** text)
{
    (void)instance;
    /* A null out-pointer is refused before the library is asked. */
    if (text == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    return CryptoPro_GetLibraryVersion(text) == 0 ? LUMO_ERR_OK : LUMO_ERR_CRIPTO_LIB;
}

/* Positional initialiser: the order must match LUMO_GostTraits. The PostInit function fills the
   PostClone slot too, since a clone has nothing of its own to rebuild. */
const LUMO_GostTraits LUMO_Gost2012_GostTraits = {
    Gost2012_DeleteInstance,
    Gost2012_GetGostVersion,
    Gost2012_GetMasterKey,
    Gost2012_PostInit,
    Gost2012_PostInit,
    Gost2012_GetRegistryVersion,
    Gost2012_GetSignatureTraits,
    Gost2012_CreateHashingContext,
    LUMO_Gost2012_CheckSign,
    Gost2012_GetCheckedObjHashPropId,
    Gost2012_GetCheckedObjExternalSignHashPropId,
    Gost2012_GetCheckedObjSignPropId,
    Gost2012_GetCheckedObjSignPosPropId,
    Gost2012_GetCheckedObjSignedByPropId,
    Gost2012_GetGostLibraryVersionString,
};
