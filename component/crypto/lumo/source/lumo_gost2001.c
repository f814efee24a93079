/* GOST 2001 generation: traits, primitives set-up, GOST R 34.11-94 hashing
 * context and GOST R 34.10-2001 signature check over the cryptoc primitives. */
#include "cryptoc.h"
#include "lumo_internal.h"

#include <string.h>

/* ---- primitive status mapping ----------------------------------------------- */

static const struct
{
    /* Status value as returned by the cryptoc primitives. */
    int cryptoc;
    /* Result reported for that status; several statuses may share one result. */
    uint32_t lumo;
} CryptoCToLumoErrorTable[] = {
    {0, LUMO_ERR_OK},
    {3, LUMO_ERR_KEY_NOT_FOUND},
    {5, LUMO_ERR_INVALID_SIGN},
    {15, LUMO_ERR_INVALID_PARAMETER},
    {16, LUMO_ERR_INVALID_BUFFER},
    {10, LUMO_ERR_CANNOT_OPEN_REG_FILE},
    {11, LUMO_ERR_CANNOT_READ_REG_FILE},
    {12, LUMO_ERR_CANNOT_READ_REG_FILE},
};

/* Searches the table in order; any status not listed becomes LUMO_ERR_CRIPTO_LIB. For example,
   verify returning 5 gives LUMO_ERR_INVALID_SIGN, while an unlisted 7 gives LUMO_ERR_CRIPTO_LIB. */
uint32_t LUMO_CryptoCToLumoError(int code)
{
    for (size_t i = 0; i < sizeof CryptoCToLumoErrorTable / sizeof CryptoCToLumoErrorTable[0]; ++i)
        if (CryptoCToLumoErrorTable[i].cryptoc == code)
            return CryptoCToLumoErrorTable[i].lumo;
    return LUMO_ERR_CRIPTO_LIB;
}

/* The S-box record of the GOST R 34.11-94 test parameter set; the cipher
 * tables are built into the caller's copy when a hash starts. */
static void FillTestParamSet(COM_State* state)
{
    /* The copy length comes from the destination field, so the source record must be at least that
       large. */
    memcpy(state->Perms, CrypC_R34_11_1994_TestPerms, sizeof state->Perms);
}

/* Seed of the instance's generator state.  Verification never draws from
 * the generator; the primitives only insist that it is seeded. */
static const uint8_t kGeneratorSeed[64] = {
    0x6b, 0x1f, 0x93, 0x2e, 0xd4, 0x07, 0x5a, 0xc1, 0x38, 0xe2, 0x7d, 0x90, 0x4f, 0xb6, 0x21, 0x0c,
    0x85, 0x3a, 0xf7, 0x62, 0x19, 0xce, 0x54, 0xab, 0x0e, 0x97, 0x4c, 0x31, 0xe8, 0x75, 0xda, 0x03,
    0xbf, 0x28, 0x61, 0x9e, 0x45, 0xf0, 0x1b, 0x86, 0x7a, 0xd3, 0x2c, 0x59, 0xe4, 0x0b, 0x96, 0x3f,
    0xc8, 0x51, 0x0a, 0xed, 0x74, 0x2b, 0x9c, 0x67, 0x13, 0xfa, 0x85, 0x4e, 0x30, 0xd9, 0x66, 0xb2,
};

/* Returns NULL when the pointer property is absent, as after a failed set-up or while PostClone
   rebuilds the primitives. */
static RND_State* InstanceRndState(HLUMO instance)
{
    void* state = NULL;
    return LUMO_GetPtrProp(LUMO_NODE(instance), LUMO_PID_RND_STATE, &state) ? (RND_State*)state : NULL;
}

/* Same lookup for the verify context; LUMO_Gost2001_CheckSign treats a NULL result as an invalid
   signature. */
static LR34_10_2001* InstanceVerifyContext(HLUMO instance)
{
    void* ctx = NULL;
    return LUMO_GetPtrProp(LUMO_NODE(instance), LUMO_PID_VERIFY_CONTEXT, &ctx) ? (LR34_10_2001*)ctx : NULL;
}

/* ---- set-up and release of the primitives ------------------------------------------- */

uint32_t LUMO_InitCriptoLibrary(HLUMO instance)
{
    if (instance == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* Both blocks are requested before either is checked, so a single failure path can release
       whichever one was obtained. */
    RND_State* state = (RND_State*)LUMO_AllocBytes(sizeof(RND_State));
    LR34_10_2001* ctx = (LR34_10_2001*)LUMO_AllocBytes(sizeof(LR34_10_2001));
    if (state == NULL || ctx == NULL)
    {
        LUMO_Free(state);
        LUMO_Free(ctx);
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    }
    /* Both blocks start zeroed, so the failure path below can clear ctx with defined contents even
       if set_parms never ran. */
    memset(state, 0, sizeof *state);
    memset(ctx, 0, sizeof *ctx);
    /* The generator is seeded before set_parms, which receives the state. */
    CrypC_ForceRandom_(state, kGeneratorSeed, 1);

    /* Every failure after allocation reports LUMO_ERR_NOT_INITIALIZED, whichever step failed. */
    uint32_t result = LUMO_ERR_NOT_INITIALIZED;
    /* A zero status means the parameters were set; any other value goes straight to the cleanup. */
    if (CrypC_LR34_10_2001_set_parms(ctx, state, NULL, 32, NULL, 32, NULL, NULL, NULL) == 0)
    {
        /* Links the context to this instance's generator; DeInit releases the context before the
           state it references. */
        ctx->RS = state;
        /* The pointers reach DATA_Add_Prop as the bytes of a local variable with sizeof(void*),
           the form LUMO_GetPtrProp reads back. */
        void* state_address = state;
        void* ctx_address = ctx;
        if (DATA_Add_Prop(LUMO_NODE(instance), NULL, LUMO_PID_RND_STATE, (TPX_size_t)&state_address,
                          sizeof state_address) != NULL)
        {
            if (DATA_Add_Prop(LUMO_NODE(instance), NULL, LUMO_PID_VERIFY_CONTEXT, (TPX_size_t)&ctx_address,
                              sizeof ctx_address) != NULL)
                return LUMO_ERR_OK;
            /* Undoes the first property so that no property is left naming the state freed below. */
            DATA_Remove_Prop_ID(LUMO_NODE(instance), NULL, LUMO_PID_RND_STATE);
        }
    }
    /* Reached on every failure; the primitive's own teardown runs on ctx before its block is
       released. */
    CrypC_LR34_10_2001_clear(ctx);
    LUMO_Free(state);
    LUMO_Free(ctx);
    return result;
}

/* Each block is released only if its property is present, so an instance whose set-up failed or
   was partly undone can still be deleted; the node is removed last. */
uint32_t LUMO_DeInitCriptoLibrary(HLUMO instance)
{
    LR34_10_2001* ctx = InstanceVerifyContext(instance);
    if (ctx != NULL)
    {
        /* Cleared and freed before the generator state it points at through RS. */
        CrypC_LR34_10_2001_clear(ctx);
        LUMO_Free(ctx);
    }
    RND_State* state = InstanceRndState(instance);
    if (state != NULL)
    {
        /* Wiped before release because it holds the seeded generator state. */
        LUMO_SecureZeroMemory(state, sizeof *state);
        LUMO_Free(state);
    }
    return LUMO_Instance_Delete_Impl(instance);
}

/* ---- GOST R 34.11-94 hashing context ------------------------------------------------- */

typedef struct LUMOHash
{
    /* Running R 34.11-94 state, started by CryptoC_Start and finalised by the final calls. */
    R34_11_1994 HContext;
    /* Parameter record whose permutation field FillTestParamSet fills before each start. */
    COM_State PContext;
    /* Output buffer for the 32-byte digest. */
    uint8_t hash[32];
} LUMOHash;

typedef struct LUMO_CryptoC_HashingContext
{
    /* Must stay the first member, because the vtable functions cast the base pointer back to this
       struct. */
    LUMO_AbstractHashingContext base;
    /* Kept so each restart can look up the instance's generator state; the instance must outlive
       the context. */
    HLUMO instance;
    LUMOHash h;
} LUMO_CryptoC_HashingContext;

/* Starts (or restarts) the computation with the given start vector.  The
 * status of the primitive is kept: a context whose start failed refuses
 * every later step instead of producing an all-zero digest. */
static int CryptoC_Start(LUMO_CryptoC_HashingContext* c, const uint8_t* start_vector)
{
    /* Wipes any earlier computation and digest, so a restart never mixes in old state. */
    memset(&c->h, 0, sizeof c->h);
    FillTestParamSet(&c->h.PContext);
    RND_State* state = InstanceRndState(c->instance);
    if (state == NULL)
        return 2; /* not started */
    /* The create path passes a null start_vector; SetInitialHash passes the caller's hash. */
    return CrypC_R34_11_1994_init(&c->h.HContext, &c->h.PContext, state, start_vector);
}

/* Fixed at 32 bytes for this generation, whatever the instance. */
static uint32_t CryptoC_GetHashSize(LUMO_AbstractHashingContext* ctx)
{
    (void)ctx;
    return 32;
}

/* Restarts from scratch with the given hash as start vector, discarding any data fed earlier; any
   non-zero status becomes LUMO_ERR_CRIPTO_LIB. */
static uint32_t CryptoC_SetInitialHash(LUMO_AbstractHashingContext* ctx, const uint8_t* hash)
{
    LUMO_CryptoC_HashingContext* c = (LUMO_CryptoC_HashingContext*)ctx;
    int status = CryptoC_Start(c, hash);
    return status == 0 ? LUMO_ERR_OK : LUMO_ERR_CRIPTO_LIB;
}

static uint32_t CryptoC_UpdateHash(LUMO_AbstractHashingContext* ctx, const void* bytes, uint32_t count)
{
    LUMO_CryptoC_HashingContext* c = (LUMO_CryptoC_HashingContext*)ctx;
    /* An empty update returns at once without calling the primitive. */
    if (count == 0)
        return LUMO_ERR_OK;
    /* count is widened to the primitive's signed 64-bit length, so no uint32_t value can turn
       negative. */
    int status = CrypC_R34_11_1994_update(&c->h.HContext, bytes, (int64_t)count);
    return status == 0 ? LUMO_ERR_OK : LUMO_ERR_CRIPTO_LIB;
}

/* Finalises a heap copy of the whole state so the live context keeps accepting updates; the
   caller's buffer must hold 32 bytes and is written only on success. */
static uint32_t CryptoC_GetIntermediateHash(LUMO_AbstractHashingContext* ctx, uint8_t* hash)
{
    LUMO_CryptoC_HashingContext* c = (LUMO_CryptoC_HashingContext*)ctx;
    LUMOHash* copy = (LUMOHash*)LUMO_AllocBytes(sizeof(LUMOHash));
    if (copy == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    memcpy(copy, &c->h, sizeof *copy);
    int status = CrypC_R34_11_1994_final(&copy->HContext, copy->hash);
    if (status == 0)
        memcpy(hash, copy->hash, 32);
    /* The copy holds hash state, so it is cleared and wiped before release, on success and failure
       alike. */
    CrypC_R34_11_1994_clear(&copy->HContext);
    LUMO_SecureZeroMemory(copy, sizeof *copy);
    LUMO_Free(copy);
    return status == 0 ? LUMO_ERR_OK : LUMO_ERR_CRIPTO_LIB;
}

static uint32_t CryptoC_GetFinalHash(LUMO_AbstractHashingContext* ctx, uint8_t* hash)
{
    LUMO_CryptoC_HashingContext* c = (LUMO_CryptoC_HashingContext*)ctx;
    /* Finalises the live state and clears it whatever the status; on failure the caller's buffer
       is left untouched. */
    int status = CrypC_R34_11_1994_final(&c->h.HContext, c->h.hash);
    CrypC_R34_11_1994_clear(&c->h.HContext);
    if (status != 0)
        return LUMO_ERR_CRIPTO_LIB;
    memcpy(hash, c->h.hash, 32);
    return LUMO_ERR_OK;
}

static void CryptoC_DestroyContext(LUMO_AbstractHashingContext* ctx)
{
    /* A null context is tolerated; otherwise the whole struct, digest included, is wiped before
       release. */
    if (ctx == NULL)
        return;
    LUMO_SecureZeroMemory(ctx, sizeof(LUMO_CryptoC_HashingContext));
    LUMO_Free(ctx);
}

/* Positional initialiser: the order must match the member order of
   LUMO_AbstractHashingContext_Vtbl. */
static const LUMO_AbstractHashingContext_Vtbl kCryptoCHashingVtbl = {
    CryptoC_GetHashSize,         CryptoC_SetInitialHash, CryptoC_UpdateHash,
    CryptoC_GetIntermediateHash, CryptoC_GetFinalHash,   CryptoC_DestroyContext,
};

uint32_t LUMO_CryptoC_CreateHashingContext(HLUMO instance, LUMO_AbstractHashingContext** ctx)
{
    if (ctx == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    *ctx = NULL;
    LUMO_CryptoC_HashingContext* c = (LUMO_CryptoC_HashingContext*)LUMO_AllocBytes(sizeof(LUMO_CryptoC_HashingContext));
    if (c == NULL)
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    /* Zeroing leaves the instance and hash state defined even if the start below fails early. */
    memset(c, 0, sizeof *c);
    c->base.lpVtbl = &kCryptoCHashingVtbl;
    c->instance = instance;
    /* A start that fails leaves the hash state unstarted; update and final
     * then report the failure (never a zero digest). */
    (void)CryptoC_Start(c, NULL);
    *ctx = &c->base;
    return LUMO_ERR_OK;
}

/* ---- GOST R 34.10-2001 check --------------------------------------------------------- */

uint32_t LUMO_Gost2001_CheckSign(HLUMO instance, const uint8_t* sign, uint32_t sign_size, const uint8_t* hash,
                                 uint32_t hash_size, const uint8_t* key, uint32_t key_size)
{
    /* A missing verify context, for example after a failed set-up, is reported as an invalid
       signature rather than a distinct error. */
    LR34_10_2001* ctx = InstanceVerifyContext(instance);
    if (ctx == NULL)
        return LUMO_ERR_INVALID_SIGN;
    /* Only minimum sizes are enforced; longer inputs are accepted and only their leading bytes
       used, so a 65-byte key uses bytes 0 to 63. */
    if (sign == NULL || hash == NULL || key == NULL || sign_size < 64 || hash_size < 32 || key_size < 64)
        return LUMO_ERR_INVALID_SIGN;

    LPoint point;
    memset(&point, 0, sizeof point);
    /* The key is read as X in its first 32 bytes and Y in the next 32. */
    memcpy(point.X, key, 32);
    memcpy(point.Y, key + 32, 32);
    point.Type = 0;
    /* The rejected point is wiped before returning, as on the success path. */
    if (CrypC_LR34_10_2001_set_public_key(ctx, &point) != 0)
    {
        LUMO_SecureZeroMemory(&point, sizeof point);
        return LUMO_ERR_INVALID_SIGN;
    }
    /* The verify status goes through the mapping table; the public key is then cleared from the
       per-instance context, so no key carries over to the next check. */
    uint32_t result = LUMO_CryptoCToLumoError(CrypC_LR34_10_2001_verify(ctx, hash, sign));
    CrypC_LR34_10_2001_clear_public_key(ctx);
    LUMO_SecureZeroMemory(&point, sizeof point);
    return result;
}

/* ---- the traits table ------------------------------------------------------------------- */

static uint32_t Gost2001_DeleteInstance(HLUMO instance)
{
    /* Releases the primitives, then the node. */
    return LUMO_DeInitCriptoLibrary(instance);
}
static LUMO_GOST Gost2001_GetGostVersion(void)
{
    return LUMO_GOST_2001;
}
/* The key points at static storage that the caller must not free. */
static uint32_t Gost2001_GetMasterKey(const uint8_t** key, uint32_t* size)
{
    if (key == NULL || size == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    *key = gost2001MasterKey;
    *size = LUMO_MASTER_KEY_SIZE;
    return LUMO_ERR_OK;
}
/* Runs at creation, after the traits property exists, and builds this instance's generator and
   verify context. */
static uint32_t Gost2001_PostInit(HLUMO instance)
{
    return LUMO_InitCriptoLibrary(instance);
}
static uint32_t Gost2001_PostClone(HLUMO instance)
{
    /* The copy must not share (and later free) the original's primitives. */
    DATA_Remove_Prop_ID(LUMO_NODE(instance), NULL, LUMO_PID_RND_STATE);
    DATA_Remove_Prop_ID(LUMO_NODE(instance), NULL, LUMO_PID_VERIFY_CONTEXT);
    /* Builds fresh primitives owned by the copy. */
    return LUMO_InitCriptoLibrary(instance);
}
static uint16_t Gost2001_GetRegistryVersion(void)
{
    return 1;
}
static const LUMO_AbstractSignatureTraits* Gost2001_GetSignatureTraits(void)
{
    return &LUMO_Gost2001_SignatureTraits_Vtbl;
}
static uint32_t Gost2001_GetCheckedObjHashPropId(void)
{
    return 0x2A6E0001u;
}
static uint32_t Gost2001_GetCheckedObjExternalSignHashPropId(void)
{
    return 0x2A140002u;
}
static uint32_t Gost2001_GetCheckedObjSignPropId(void)
{
    return 0x2A6E0002u;
}
static uint32_t Gost2001_GetCheckedObjSignPosPropId(void)
{
    return 0x106E0003u;
}
static uint32_t Gost2001_GetCheckedObjSignedByPropId(void)
{
    return LUMO_OBJPROP_SIGNED_BY_2001;
}
/* The instance is unused; the primitives' status goes through the same mapping table. */
static uint32_t Gost2001_GetGostLibraryVersionString(HLUMO instance, const char** text)
{
    (void)instance;
    return LUMO_CryptoCToLumoError(CrypC_GetVersionString(text));
}

/* Positional initialiser: entries must stay in the member order of LUMO_GostTraits. */
const LUMO_GostTraits LUMO_Gost2001_GostTraits = {
    Gost2001_DeleteInstance,
    Gost2001_GetGostVersion,
    Gost2001_GetMasterKey,
    Gost2001_PostInit,
    Gost2001_PostClone,
    Gost2001_GetRegistryVersion,
    Gost2001_GetSignatureTraits,
    LUMO_CryptoC_CreateHashingContext,
    LUMO_Gost2001_CheckSign,
    Gost2001_GetCheckedObjHashPropId,
    Gost2001_GetCheckedObjExternalSignHashPropId,
    Gost2001_GetCheckedObjSignPropId,
    Gost2001_GetCheckedObjSignPosPropId,
    Gost2001_GetCheckedObjSignedByPropId,
    Gost2001_GetGostLibraryVersionString,
};
