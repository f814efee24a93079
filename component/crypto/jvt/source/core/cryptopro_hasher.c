/* The hasher over the component's GOST R 34.11-2012 functions. */
#include "cryptopro.h"

#include "nstdc.h"

/* The cast holds because base is the first member of JvtCryptoProHasher, and both create and clone
   hand out &base, which is the address of the whole struct. */
static JvtCryptoProHasher* self_of(JvtHasher* hasher)
{
    return (JvtCryptoProHasher*)hasher;
}

/* The identifier and size getters ignore their argument: a hasher's width is fixed by which of the
   two vtables it was given at creation or copied at clone. */
static JvtHashAlgorithmId GetHashAlgorithmIdentifier256(JvtHasher* hasher)
{
    (void)hasher;
    return jvtGost3411_2012_256;
}

static JvtHashAlgorithmId GetHashAlgorithmIdentifier512(JvtHasher* hasher)
{
    (void)hasher;
    return jvtGost3411_2012_512;
}

static size_t GetHashSize256(JvtHasher* hasher)
{
    (void)hasher;
    return 32;
}

static size_t GetHashSize512(JvtHasher* hasher)
{
    (void)hasher;
    return 64;
}

static JvtResult UpdateHash(JvtHasher* hasher, const void* data, size_t size)
{
    return Gost_R34_11_update(self_of(hasher)->hashHandle, data, size) == GOST_OK ? jvtOk : jvtErrCryptoLib;
}

static JvtResult GetFinalHash(JvtHasher* hasher, uint8_t* out)
{
    /* GetHashSize through the vtable gives 32 or 64, so |out| must hold at least that many bytes
       for this hasher's width. */
    const size_t size = hasher->vtbl->GetHashSize(hasher);
    /* The digest is used in the byte order the component returns it. */
    return Gost_R34_11_final(self_of(hasher)->hashHandle, out, size) == GOST_OK ? jvtOk : jvtErrCryptoLib;
}

static JvtResult ResetHasher(JvtHasher* hasher)
{
    JvtCryptoProHasher* self = self_of(hasher);
    /* The width comes from the vtable, so a 512 hasher gets 64 * 8 = 512 bits, the value create
       passed to init. */
    const unsigned bits = (unsigned)(hasher->vtbl->GetHashSize(hasher) * 8);
    /* The old state is cleared and the same buffer is rebuilt in place. contextBufferSize still
       holds the size the component asked for at creation, so no new allocation is made. */
    Gost_R34_11_clear(self->hashHandle);
    self->hashHandle = NULL;
    /* The same buffer is initialised again; on failure the handle stays null
     * and every later call on it is refused by the component. */
    size_t size = self->contextBufferSize;
    if (Gost_R34_11_2012_init(self->hashContextBuffer, &size, bits, &self->hashHandle) != GOST_OK)
        return jvtErrCryptoLib;
    return jvtOk;
}

/* Declared ahead so the two vtables below can name them; their bodies follow the tables. */
static JvtResult CloneHasher(JvtHasher* hasher, JvtHasher** clone);
static void DestroyHasher(JvtHasher* hasher);

static const JvtHasherVtbl jvtCryptoProHasherVtbl_256 = {
    GetHashAlgorithmIdentifier256, GetHashSize256, UpdateHash, GetFinalHash, ResetHasher, CloneHasher, DestroyHasher,
};

static const JvtHasherVtbl jvtCryptoProHasherVtbl_512 = {
    GetHashAlgorithmIdentifier512, GetHashSize512, UpdateHash, GetFinalHash, ResetHasher, CloneHasher, DestroyHasher,
};

/* The copy gets its own buffer of the source's recorded size, and the component copies the running
   state into it. After this the two hashers advance independently. */
static JvtResult CloneHasher(JvtHasher* hasher, JvtHasher** clone)
{
    JvtCryptoProHasher* source = self_of(hasher);
    JvtCryptoProHasher* copy = (JvtCryptoProHasher*)NstdcAlloc(sizeof(JvtCryptoProHasher));
    if (copy == NULL)
        return jvtErrBadAlloc;
    copy->hashContextBuffer = NstdcAlloc(source->contextBufferSize);
    if (copy->hashContextBuffer == NULL)
    {
        NstdcFree(copy);
        return jvtErrBadAlloc;
    }
    copy->contextBufferSize = source->contextBufferSize;
    copy->hashHandle = NULL;
    size_t size = copy->contextBufferSize;
    if (Gost_R34_11_clone(source->hashHandle, copy->hashContextBuffer, &size, &copy->hashHandle) != GOST_OK)
    {
        NstdcFree(copy->hashContextBuffer);
        NstdcFree(copy);
        return jvtErrCryptoLib;
    }
    /* The vtable is copied rather than chosen again, so the clone keeps the source's digest width
       and identifier. */
    copy->base.vtbl = source->base.vtbl;
    copy->base.readyToUpdate = source->base.readyToUpdate;
    *clone = &copy->base;
    return jvtOk;
}

/* The component state is cleared before the buffer holding it is freed. The vtable is nulled
   before the struct itself is released. */
static void DestroyHasher(JvtHasher* hasher)
{
    JvtCryptoProHasher* self = self_of(hasher);
    Gost_R34_11_clear(self->hashHandle);
    NstdcFree(self->hashContextBuffer);
    self->base.vtbl = NULL;
    NstdcFree(self);
}

JvtResult JvtCryptoPro_CreateHasher(JvtHashAlgorithmId hashAlgorithm, JvtHasher** outHasher)
{
    /* *outHasher is written only on success. Every failure path frees whatever this call had
       allocated up to that point. */
    if (outHasher == NULL)
        return jvtErrInvalidArgument;
    JvtCryptoProHasher* hasher = (JvtCryptoProHasher*)NstdcAlloc(sizeof(JvtCryptoProHasher));
    if (hasher == NULL)
        return jvtErrBadAlloc;
    unsigned bits;
    const JvtHasherVtbl* vtbl;
    switch (hashAlgorithm)
    {
    case jvtGost3411_2012_256:
        bits = 256;
        vtbl = &jvtCryptoProHasherVtbl_256;
        break;
    case jvtGost3411_2012_512:
        bits = 512;
        vtbl = &jvtCryptoProHasherVtbl_512;
        break;
    default:
        NstdcFree(hasher);
        return jvtErrInvalidArgument;
    }

    /* The component answers a query without a buffer with -2 and the size it
     * needs; anything else means it cannot serve us. */
    size_t size = 0;
    /* First pass: with no buffer and no handle, only the needed context size is reported back
       through |size|. */
    if (Gost_R34_11_2012_init(NULL, &size, bits, NULL) != GOST_ERR_BUFFER_SIZE)
    {
        NstdcFree(hasher);
        return jvtErrCryptoLib;
    }
    hasher->hashContextBuffer = NstdcAlloc(size);
    if (hasher->hashContextBuffer == NULL)
    {
        NstdcFree(hasher);
        return jvtErrBadAlloc;
    }
    hasher->contextBufferSize = size;
    hasher->hashHandle = NULL;
    /* Second pass builds the context in the buffer just allocated. |size| is passed by address and
       may change, while contextBufferSize keeps the queried value for reset and clone. */
    if (Gost_R34_11_2012_init(hasher->hashContextBuffer, &size, bits, &hasher->hashHandle) != GOST_OK)
    {
        NstdcFree(hasher->hashContextBuffer);
        NstdcFree(hasher);
        return jvtErrCryptoLib;
    }
    hasher->base.vtbl = vtbl;
    hasher->base.readyToUpdate = 0;
    *outHasher = &hasher->base;
    return jvtOk;
}
