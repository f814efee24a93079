/*
 * The verification context carries one object's hashes through a
 * verification: the digest of the content an embedded container covers
 * (the bytes before it) and the digest of the whole content, both from one
 * pass over the stream.
 */
#include <string.h>

#include "jvt_container.h"
#include "nstdc.h"
#include "trust.h"

/* Every stream scan the library starts reads in pieces of this size. */
#define ContentReadSize 1048576u

/* Zeroes the context, then creates the hasher and two digest buffers of the algorithm's size, both
   zeroed. On any failure it leaves the context zeroed, so Cleanup can still be called on it. */
JvtResult JvtVerificationContext_Initialize(JvtHashAlgorithmId hashAlgorithm, JvtVerificationContext* context)
{
    if (context == NULL || hashAlgorithm == jvtHashAlgorithmInvalid)
        return jvtErrInvalidArgument;
    memset(context, 0, sizeof(*context));
    JvtResult r = JvtCreateHasher(hashAlgorithm, &context->hasher);
    if (r < 0)
    {
        /* Nulled so that a later Cleanup does not pass a hasher that failed to be created to
           JvtDeleteHasher. */
        context->hasher = NULL;
        return r;
    }
    context->hashAlgorithmId = hashAlgorithm;
    context->hashSize = JvtGetDigestSize(hashAlgorithm);
    context->checkedContentHash = (uint8_t*)NstdcAlloc(context->hashSize);
    context->entireContentHash = (uint8_t*)NstdcAlloc(context->hashSize);
    if (context->checkedContentHash == NULL || context->entireContentHash == NULL)
    {
        JvtVerificationContext_Cleanup(context);
        return jvtErrBadAlloc;
    }
    memset(context->checkedContentHash, 0, context->hashSize);
    memset(context->entireContentHash, 0, context->hashSize);
    return jvtOk;
}

/* Releases the hasher, both digests and any container found, then zeroes the whole context. */
JvtResult JvtVerificationContext_Cleanup(JvtVerificationContext* context)
{
    if (context == NULL)
        return jvtErrInvalidArgument;
    if (context->hasher != NULL)
        JvtDeleteHasher(context->hasher);
    NstdcFree(context->checkedContentHash);
    NstdcFree(context->entireContentHash);
    NstdcFree(context->signatureContainer);
    memset(context, 0, sizeof(*context));
    return jvtOk;
}

/* Replaces the whole-content digest with one supplied from outside. The algorithm and size must
   match those the context was initialized with. */
JvtResult JvtVerificationContext_SetCatalogHash(JvtHashAlgorithmId hashAlgorithm, const uint8_t* digestData,
                                                size_t digestSize, JvtVerificationContext* context)
{
    if (context == NULL || digestData == NULL || hashAlgorithm != context->hashAlgorithmId ||
        digestSize != context->hashSize || context->entireContentHash == NULL)
        return jvtErrInvalidArgument;
    memcpy(context->entireContentHash, digestData, digestSize);
    return jvtOk;
}

/* Zeroes the digest of the covered content and leaves the whole-content digest as it was. */
JvtResult JvtVerificationContext_ResetContentHash(JvtVerificationContext* context)
{
    if (context == NULL || context->checkedContentHash == NULL)
        return jvtErrInvalidArgument;
    memset(context->checkedContentHash, 0, context->hashSize);
    return jvtOk;
}

/* Reads the stream once, filling both digests, the content size and the container found. The
   non-negative result can be jvtSignatureNotFound, which callers must not treat as an error. */
JvtResult JvtVerificationContext_ProcessContentAndPrepareContext(JvtReaderCallback readerCallbackFunction,
                                                                 void* callbackContext, JvtVerificationContext* context)
{
    if (context == NULL || context->hasher == NULL)
        return jvtErrInvalidArgument;
    /* A context processed twice keeps only the last container found. */
    NstdcFree(context->signatureContainer);
    context->signatureContainer = NULL;
    context->signatureContainerSize = 0;
    context->signatureContainerPosition = 0;
    JvtResult r = JvtHashStreamFindSignatureContainer(
        readerCallbackFunction, callbackContext, ContentReadSize, &context->entireContentSize,
        &context->signatureContainer, &context->signatureContainerSize, &context->signatureContainerPosition,
        context->hasher, context->checkedContentHash, context->entireContentHash);
    if (r < 0)
        return r;
    /* With no container, the covered content is the whole stream, and its digest is left zeroed
       rather than taken from the scan. */
    if (r == jvtSignatureNotFound)
    {
        context->checkedContentSize = context->entireContentSize;
        memset(context->checkedContentHash, 0, context->hashSize);
    }
    else
    {
        /* The covered content ends where the container begins: a container at offset 4096 makes
           checkedContentSize 4096. */
        context->checkedContentSize = context->signatureContainerPosition;
    }
    return r;
}

/* Digests a stream through a reader that knows its file format and returns the whole-content
   digest. |digestSize| must equal the digest size of |hashAlgorithm|. */
JvtResult JvtCalculateCatalogHashByCallback(JvtReaderCallback readerCallbackFunction, void* callbackContext,
                                            uint32_t readBufferSize, JvtHashAlgorithmId hashAlgorithm,
                                            uint8_t* digestData, size_t digestSize)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (readBufferSize == 0 || digestData == NULL || hashAlgorithm == jvtHashAlgorithmInvalid ||
        callbackContext == NULL || readerCallbackFunction == NULL)
        return jvtErrInvalidArgument;
    JvtVerificationContext context;
    JvtResult r = JvtVerificationContext_Initialize(hashAlgorithm, &context);
    if (r < 0)
        return r;
    /* The expected size is taken from the initialized context. */
    if (digestSize != context.hashSize)
    {
        JvtVerificationContext_Cleanup(&context);
        return jvtErrInvalidArgument;
    }
    JvtReaderCallback reader = NULL;
    void* readerContext = NULL;
    r = JvtCreateFormatAwareReaderFromCallback(readerCallbackFunction, callbackContext, &reader, &readerContext,
                                               &context.fileFormat);
    /* The format-aware reader is destroyed only if it was created, and before the context is
       cleaned up. */
    if (r >= 0)
    {
        r = JvtVerificationContext_ProcessContentAndPrepareContext(reader, readerContext, &context);
        if (r >= 0)
            memcpy(digestData, context.entireContentHash, digestSize);
        JvtDestroyFormatAwareReader(readerContext);
    }
    JvtVerificationContext_Cleanup(&context);
    return r;
}
