/* The public hasher operations: initialisation gate, argument checks and the
 * finalisation state, over the hasher's table of operations. */
#include "cryptopro.h"

/* Only jvtGost3411_2012_256 and jvtGost3411_2012_512 are accepted. Any other id is rejected before
   the backend is asked. The hasher is marked ready before it is returned, so it takes updates at
   once. */
JvtResult JvtCreateHasher(JvtHashAlgorithmId hashAlgoritm, JvtHasher** newHasher)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (newHasher == NULL || (hashAlgoritm != jvtGost3411_2012_256 && hashAlgoritm != jvtGost3411_2012_512))
        return jvtErrInvalidArgument;
    JvtHasher* hasher = NULL;
    const JvtResult result = JvtCryptoPro_CreateHasher(hashAlgoritm, &hasher);
    if (result != jvtOk)
        return result;
    hasher->readyToUpdate = 1;
    *newHasher = hasher;
    return jvtOk;
}

JvtResult JvtCloneHasher(JvtHasher* hasher, JvtHasher** clonedHasher)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (hasher == NULL || clonedHasher == NULL)
        return jvtErrInvalidArgument;
    /* Readiness of the source is not checked here, so a finalised hasher can be cloned as well. */
    return hasher->vtbl->CloneHasher(hasher, clonedHasher);
}

JvtResult JvtDeleteHasher(JvtHasher* hasher)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (hasher == NULL)
        return jvtErrInvalidArgument;
    hasher->vtbl->DestroyHasher(hasher);
    return jvtOk;
}

JvtResult JvtResetHasher(JvtHasher* hasher)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (hasher == NULL)
        return jvtErrInvalidArgument;
    const JvtResult result = hasher->vtbl->ResetHasher(hasher);
    if (result != jvtOk)
        return result;
    /* Readiness comes back only when the backend reset succeeds. For a hasher that already exists,
       this is the only path back to the ready state. */
    hasher->readyToUpdate = 1;
    return jvtOk;
}

JvtResult JvtUpdateHasher(JvtHasher* hasher, const void* data, size_t dataSize)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* A NULL data pointer is allowed when the size is 0, and it is passed on as an empty update. */
    if (hasher == NULL || (data == NULL && dataSize != 0))
        return jvtErrInvalidArgument;
    if (!hasher->readyToUpdate)
        return jvtErrInvalidState;
    return hasher->vtbl->UpdateHash(hasher, data, dataSize);
}

JvtResult JvtFinalizeHasher(JvtHasher* hasher, uint8_t* digestData, size_t digestDataSize)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* The buffer must be exactly the digest size, for example 32 bytes for jvtGost3411_2012_256. A
       64-byte buffer for that algorithm is rejected, not truncated. */
    if (hasher == NULL || digestData == NULL || digestDataSize != hasher->vtbl->GetHashSize(hasher))
        return jvtErrInvalidArgument;
    if (!hasher->readyToUpdate)
        return jvtErrInvalidState;
    const JvtResult result = hasher->vtbl->GetFinalHash(hasher, digestData);
    if (result != jvtOk)
        return result;
    /* The flag is cleared only on success, so a failed finalisation leaves the hasher still
       accepting updates. */
    hasher->readyToUpdate = 0;
    return jvtOk;
}

JvtResult JvtFinalizeHasherWithAdditionalContent(JvtHasher* hasher, const void* additionalContent,
                                                 size_t additionalContentSize, uint8_t* digestData,
                                                 size_t digestDataSize)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (hasher == NULL || digestData == NULL || (additionalContent == NULL && additionalContentSize != 0))
        return jvtErrInvalidArgument;
    if (!hasher->readyToUpdate)
        return jvtErrInvalidState;
    const size_t size = hasher->vtbl->GetHashSize(hasher);
    if (digestDataSize != size)
        return jvtErrInvalidArgument;

    /* H(H(data) || additional content). The inner digest stays in a local
     * buffer so that the caller's buffer is written only on success. */
    uint8_t inner[64];
    /* 64 bytes holds the largest digest that JvtGetDigestSize knows. */
    if (size > sizeof(inner))
        return jvtErrUnknown;
    JvtResult result = hasher->vtbl->GetFinalHash(hasher, inner);
    if (result != jvtOk)
        return result;
    /* The flag is cleared before rehashing and never set again here, so the hasher ends finalised
       whether the rest succeeds or fails. For a 32-byte digest and 10 bytes of extra content, the
       second pass hashes 42 bytes. */
    hasher->readyToUpdate = 0;
    result = hasher->vtbl->ResetHasher(hasher);
    if (result == jvtOk)
        result = hasher->vtbl->UpdateHash(hasher, inner, size);
    if (result == jvtOk)
        result = hasher->vtbl->UpdateHash(hasher, additionalContent, additionalContentSize);
    if (result == jvtOk)
        result = hasher->vtbl->GetFinalHash(hasher, digestData);
    return result;
}

size_t JvtGetHashDigestSize(JvtHasher* hasher)
{
    if (!JvtIsInitializedLibrary() || hasher == NULL)
        return 0;
    return hasher->vtbl->GetHashSize(hasher);
}

JvtHashAlgorithmId JvtGetHashAlgorithmIdentifier(JvtHasher* hasher)
{
    if (!JvtIsInitializedLibrary() || hasher == NULL)
        return jvtHashAlgorithmInvalid;
    return hasher->vtbl->GetHashAlgorithmIdentifier(hasher);
}

/* This needs no initialised library and no hasher. Unknown ids give 0. */
size_t JvtGetDigestSize(JvtHashAlgorithmId hashAlgorithm)
{
    switch (hashAlgorithm)
    {
    case jvtGost3411_2012_256:
        return 32;
    case jvtGost3411_2012_512:
        return 64;
    default:
        return 0;
    }
}
