/*
 * Hash catalogs: a CMS signed data whose encapsulated content lists file
 * digests. Loading verifies the signature with the advanced controller and
 * keeps the digests and the facts about every trusted signer; a lookup then
 * checks each trusted signer against the caller's required purpose and the
 * revocation of that very signature.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "nstdc.h"
#include "verifier_internal.h"
#include "well_known_oids.h"

/* ---- Reading a catalog from a callback ------------------------------------ */

enum
{
    /* Size of each read request and of the scratch buffer that receives it (64 KiB). */
    CatalogReadSize = 65536
};

/* A heap copy of one read, kept in a list until the total size is known. */
typedef struct CatalogPiece
{
    uint8_t* data;
    size_t size;
} CatalogPiece;

/* Item destructor for the piece list; frees the copy and the piece. */
static void DestroyPiece(void* item)
{
    CatalogPiece* piece = (CatalogPiece*)item;
    NstdcFree(piece->data);
    NstdcFree(piece);
}

/* Reads the stream from offset 0 until a read yields 0 bytes or fails, keeping each read as a
   piece. The pieces are then joined into one buffer. Example: reads of 65536, 65536 and 1000
   bytes, then 0, give three pieces and one 132072-byte body. An empty stream returns jvtOk with a
   NULL body and size 0. */
static JvtResult ReadStreamToBuffer(JvtReaderCallback readerCallbackFunction, void* callbackContext, uint8_t** outData,
                                    size_t* outSize)
{
    uint8_t* scratch = (uint8_t*)NstdcAlloc(CatalogReadSize);
    if (scratch == NULL)
        return jvtErrBadAlloc;
    JvtList* pieces = NULL;
    JvtResult result = JvtListCreate(&pieces, DestroyPiece);
    if (result < 0)
    {
        NstdcFree(scratch);
        return result;
    }
    size_t total = 0;
    file_pos_t offset = 0;
    for (;;)
    {
        uint32_t bytesRead = 0;
        /* Each call asks for the full scratch size at the running offset. A short read is
           accepted, and the next offset follows it, so only a 0-byte answer ends the stream. */
        result = readerCallbackFunction(callbackContext, offset, scratch, CatalogReadSize, &bytesRead);
        if (result < 0)
            break;
        if (bytesRead == 0)
            break;
        /* A callback that claims more than it was given room for is broken;
         * trusting the count would read past the scratch buffer. */
        if (bytesRead > CatalogReadSize || total + bytesRead < total)
        {
            result = jvtErrCallbackRead;
            break;
        }
        /* On a failure either allocation is released and the loop ends with jvtErrBadAlloc. */
        CatalogPiece* piece = (CatalogPiece*)NstdcAlloc(sizeof(*piece));
        uint8_t* copy = (uint8_t*)NstdcAlloc(bytesRead);
        if (piece == NULL || copy == NULL)
        {
            NstdcFree(piece);
            NstdcFree(copy);
            result = jvtErrBadAlloc;
            break;
        }
        memcpy(copy, scratch, bytesRead);
        piece->data = copy;
        piece->size = bytesRead;
        /* If the push fails, the list does not hold the piece, so it is destroyed here. */
        result = JvtListPushBack(pieces, piece);
        if (result < 0)
        {
            DestroyPiece(piece);
            break;
        }
        total += bytesRead;
        offset += bytesRead;
    }
    /* The scratch buffer is released on every path out of the loop. */
    NstdcFree(scratch);

    uint8_t* body = NULL;
    /* Joining happens only after a successful read of at least one byte; otherwise |body| stays
       NULL. */
    if (result >= 0 && total != 0)
    {
        body = (uint8_t*)NstdcAlloc(total);
        if (body == NULL)
            result = jvtErrBadAlloc;
        else
        {
            size_t at = 0;
            for (JvtListIterator it = JvtListGetBegin(pieces); it != JvtListGetEnd(pieces);
                 it = JvtListIteratorGetNext(it))
            {
                const CatalogPiece* piece = (const CatalogPiece*)JvtListIteratorGetItem(it);
                memcpy(body + at, piece->data, piece->size);
                at += piece->size;
            }
        }
    }
    /* Destroying the list frees every piece, whether or not the join succeeded. */
    JvtListDestroy(pieces);
    if (result < 0)
        return result;
    *outData = body;
    *outSize = total;
    return jvtOk;
}

/* ---- Building the catalog record ------------------------------------------ */

static JvtResult CopyBlob(const uint8_t* data, size_t size, JvtConstBlob* out)
{
    /* An empty source gives a NULL, 0 blob with success, so readers must check the size before the
       data. */
    out->data = NULL;
    out->size = 0;
    if (size == 0)
        return jvtOk;
    uint8_t* copy = (uint8_t*)NstdcAlloc(size);
    if (copy == NULL)
        return jvtErrBadAlloc;
    memcpy(copy, data, size);
    out->data = copy;
    out->size = size;
    return jvtOk;
}

/* An absent view gives a NULL blob pointer rather than an empty blob; ViewOfBlob turns that back
   into an empty view. */
static JvtResult NewBlob(const CBS* view, JvtConstBlob** out)
{
    *out = NULL;
    if (view == NULL)
        return jvtOk;
    JvtConstBlob* blob = (JvtConstBlob*)NstdcAlloc(sizeof(*blob));
    if (blob == NULL)
        return jvtErrBadAlloc;
    JvtResult result = CopyBlob(CBS_data(view), CBS_len(view), blob);
    if (result < 0)
    {
        NstdcFree(blob);
        return result;
    }
    *out = blob;
    return jvtOk;
}

/* Returns zero-filled memory, or NULL for a zero count or when count × itemSize would overflow.
   Callers skip the call for zero counts, so NULL from them means jvtErrBadAlloc. */
static void* AllocArray(size_t count, size_t itemSize)
{
    if (count == 0 || count > SIZE_MAX / itemSize)
        return NULL;
    void* array = NstdcAlloc(count * itemSize);
    if (array != NULL)
        memset(array, 0, count * itemSize);
    return array;
}

/* Each size counter grows as an item is initialised. When an allocation fails midway, the counters
   cover only initialised items, and BuildCatalog cleans the catalog with them. */
static JvtResult FillContainers(const AsndParsedHashContainerList* parsed, JvtHashCatalog* catalog)
{
    if (parsed->hashContainerItemsSize == 0)
        return jvtOk;
    catalog->hashContainerItems =
        (JvtHashContainer*)AllocArray(parsed->hashContainerItemsSize, sizeof(JvtHashContainer));
    if (catalog->hashContainerItems == NULL)
        return jvtErrBadAlloc;
    for (size_t c = 0; c < parsed->hashContainerItemsSize; ++c)
    {
        JvtHashContainerInit(&catalog->hashContainerItems[c]);
        catalog->hashContainerItemsSize = c + 1;
        const AsndParsedHashContainer* source = parsed->hashContainerItems[c];
        JvtHashContainer* target = &catalog->hashContainerItems[c];
        /* Containers are kept whatever their algorithm. VerifyHashByCatalog reads only those whose
           algorithm equals the verifier's. */
        target->digestAlgorithm = JvtConvertDigestAlgorithmToHashAlgorithmId(&source->digestAlgorithm);
        if (source->hashItemsSize == 0)
            continue;
        target->hashItems = (JvtHashItem*)AllocArray(source->hashItemsSize, sizeof(JvtHashItem));
        if (target->hashItems == NULL)
            return jvtErrBadAlloc;
        for (size_t i = 0; i < source->hashItemsSize; ++i)
        {
            JvtHashItemInit(&target->hashItems[i]);
            target->hashItemsSize = i + 1;
            const CBS* digest = &source->hashItems[i]->digest;
            JvtResult result = CopyBlob(CBS_data(digest), CBS_len(digest), &target->hashItems[i].digest);
            if (result < 0)
                return result;
        }
    }
    return jvtOk;
}

/* The catalog's copy of one trusted result, at |r|. */
static JvtResult CopyResult(const JvtAdvancedVerificationControllerResult* source, JvtHashCatalog* catalog, size_t r)
{
    /* The slot is initialised and counted before anything is copied into it, so a failure below
       leaves it cleanable. */
    JvtHashCatalogVerificationResult* target = &catalog->verificationResults[r];
    JvtHashCatalogVerificationResultInit(target);
    catalog->verificationResultsSize = r + 1;
    JvtResult result = NewBlob(source->leafCertificate.leafCertificateSerialNumber,
                               (JvtConstBlob**)&target->leafCertificateSerialNumber);
    if (result >= 0)
        result = NewBlob(source->leafCertificate.rootCertificateSerialNumber,
                         (JvtConstBlob**)&target->rootCertificateSerialNumber);
    if (result < 0)
        return result;
    /* Purposes are copied only when both the count and the array are present. */
    size_t purposes = source->leafCertificate.leafCertificatePurposesSize;
    if (purposes != 0 && source->leafCertificate.leafCertificatePurposes != NULL)
    {
        JvtConstBlob* blobs = (JvtConstBlob*)AllocArray(purposes, sizeof(JvtConstBlob));
        if (blobs == NULL)
            return jvtErrBadAlloc;
        target->leafCertificatePurposes = blobs;
        for (size_t p = 0; p < purposes; ++p)
        {
            const CBS* purpose = &source->leafCertificate.leafCertificatePurposes[p];
            result = CopyBlob(CBS_data(purpose), CBS_len(purpose), &blobs[p]);
            /* The count includes a failed copy too; CopyBlob has left that blob NULL, 0, and the
               array was zero-filled. */
            target->leafCertificatePurposesSize = p + 1;
            if (result < 0)
                return result;
        }
    }
    target->contentVerificationFlags = source->contentVerificationFlags;
    target->timestampVerificationFlags = source->timestampVerificationFlags;
    return jvtOk;
}

/* Copies of one signer info each leave a trusted result, all alike: views
 * of the same root's and leaf's serial numbers and of the same purposes
 * (the certificates are found once, whoever names them), with the same
 * flags. A lookup answers the same for each of them, so only the first is
 * kept: otherwise every object looked up would walk every copy. */
typedef struct ResultPlace
{
    /* Points into the controller's trusted list, which must outlive the sort. */
    const JvtAdvancedVerificationControllerResult* result;
    /* Index of the result in list order; breaks ties so the first copy can be found. */
    size_t position;
} ResultPlace;

/* Compares addresses, not contents: results count as alike only when they share the very same
   views. */
static int CompareAddresses(const void* a, const void* b)
{
    return (uintptr_t)a < (uintptr_t)b ? -1 : (uintptr_t)a > (uintptr_t)b;
}

static int CompareSizes(size_t a, size_t b)
{
    return a < b ? -1 : a > b;
}

/* Orders results by what a lookup reads of them. */
static int CompareResults(const JvtAdvancedVerificationControllerResult* a,
                          const JvtAdvancedVerificationControllerResult* b)
{
    /* Order of keys: root serial, leaf serial, purposes array, purposes count, content flags,
       timestamp flags. */
    const JvtAdvancedVerificationControllerCertificate* x = &a->leafCertificate;
    const JvtAdvancedVerificationControllerCertificate* y = &b->leafCertificate;
    int order = CompareAddresses(x->rootCertificateSerialNumber, y->rootCertificateSerialNumber);
    if (order == 0)
        order = CompareAddresses(x->leafCertificateSerialNumber, y->leafCertificateSerialNumber);
    if (order == 0)
        order = CompareAddresses(x->leafCertificatePurposes, y->leafCertificatePurposes);
    if (order == 0)
        order = CompareSizes(x->leafCertificatePurposesSize, y->leafCertificatePurposesSize);
    if (order == 0)
        order = CompareSizes(a->contentVerificationFlags, b->contentVerificationFlags);
    if (order == 0)
        order = CompareSizes(a->timestampVerificationFlags, b->timestampVerificationFlags);
    return order;
}

static int CompareResultPlaces(const void* left, const void* right)
{
    const ResultPlace* a = (const ResultPlace*)left;
    const ResultPlace* b = (const ResultPlace*)right;
    /* qsort is not stable, so the position tie-break makes the first item of each alike group the
       earliest in list order. */
    int order = CompareResults(a->result, b->result);
    return order != 0 ? order : CompareSizes(a->position, b->position);
}

/* |keep|[i] := 1 for the first, in list order, of each group of alike
 * results. Sorting keeps this to n log n however many copies there are. */
static JvtResult MarkDistinctResults(const JvtList* trustedResults, size_t count, uint8_t* keep)
{
    /* |count| must equal the list size, since one place is written per list item. */
    ResultPlace* places = (ResultPlace*)AllocArray(count, sizeof(ResultPlace));
    if (places == NULL)
        return jvtErrBadAlloc;
    size_t i = 0;
    for (JvtListIterator it = JvtListGetBegin(trustedResults); it != JvtListGetEnd(trustedResults);
         it = JvtListIteratorGetNext(it), ++i)
    {
        places[i].result = (const JvtAdvancedVerificationControllerResult*)JvtListIteratorGetItem(it);
        places[i].position = i;
    }
    qsort(places, count, sizeof(ResultPlace), CompareResultPlaces);
    for (i = 0; i < count; ++i)
        keep[places[i].position] = i == 0 || CompareResults(places[i - 1].result, places[i].result) != 0;
    NstdcFree(places);
    return jvtOk;
}

/* The array is sized for every trusted result, but only kept ones are copied.
   verificationResultsSize counts only those. */
static JvtResult FillResults(const JvtList* trustedResults, JvtHashCatalog* catalog)
{
    size_t count = JvtListGetSize(trustedResults);
    if (count == 0)
        return jvtOk;
    uint8_t* keep = (uint8_t*)AllocArray(count, 1);
    if (keep == NULL)
        return jvtErrBadAlloc;
    JvtResult marked = MarkDistinctResults(trustedResults, count, keep);
    if (marked < 0)
    {
        NstdcFree(keep);
        return marked;
    }
    catalog->verificationResults =
        (JvtHashCatalogVerificationResult*)AllocArray(count, sizeof(JvtHashCatalogVerificationResult));
    if (catalog->verificationResults == NULL)
    {
        NstdcFree(keep);
        return jvtErrBadAlloc;
    }
    size_t r = 0, position = 0;
    JvtResult result = jvtOk;
    /* The loop stops at the first failed copy; BuildCatalog then cleans what was copied. */
    for (JvtListIterator it = JvtListGetBegin(trustedResults); it != JvtListGetEnd(trustedResults) && result >= 0;
         it = JvtListIteratorGetNext(it), ++position)
    {
        if (!keep[position])
            continue;
        /* |r| advances only for kept results, so copies are packed at the front. */
        result = CopyResult((const JvtAdvancedVerificationControllerResult*)JvtListIteratorGetItem(it), catalog, r++);
    }
    NstdcFree(keep);
    return result;
}

/* On success the caller owns the catalog. On failure everything built so far is cleaned and freed. */
static JvtResult BuildCatalog(const AsndParsedHashContainerList* parsed, const JvtList* trustedResults,
                              JvtHashCatalog** outCatalog)
{
    JvtHashCatalog* catalog = (JvtHashCatalog*)NstdcAlloc(sizeof(*catalog));
    if (catalog == NULL)
        return jvtErrBadAlloc;
    JvtHashCatalogInit(catalog);
    JvtResult result = FillContainers(parsed, catalog);
    if (result >= 0)
        result = FillResults(trustedResults, catalog);
    if (result < 0)
    {
        JvtHashCatalogClean(catalog);
        NstdcFree(catalog);
        return result;
    }
    *outCatalog = catalog;
    return jvtOk;
}

static void DestroyCatalog(JvtHashCatalog* catalog)
{
    JvtHashCatalogClean(catalog);
    NstdcFree(catalog);
}

/* ---- Catalog check ------------------------------------------------------- */

/* Ends a check that found no trusted signer: both reports are made, their
 * answers do not change the outcome. */
static JvtResult FailUntrusted(JvtSignatureVerificationResultHandler* handler, JvtResult result)
{
    /* The answers of both reports are ignored, and the caller's |result| is returned as is. */
    handler->vtbl->OnEmbeddedSignatureChecked(handler, jvtSignatureVerificationNone);
    handler->vtbl->OnFinalResult(handler, 0);
    return result;
}

/* Runs one signed data through an advanced controller for code signing, in the order
   IsNextSignedDataRequired, begin, verify, end. On success the caller owns the controller and its
   trusted results. On any failure the controller is destroyed here. */
static JvtResult VerifyWithController(JvtVerifier* verifier, JvtParsedSignedData* signedData,
                                      JvtSignatureVerificationResultHandler* handler,
                                      JvtAdvancedVerificationController** outController)
{
    JvtAdvancedVerificationController* controller = NULL;
    JvtResult result = JvtAdvancedVerificationController_Create(
        verifier->hashAlgorithm, jvtCertificateChainUsageCodeSigning, verifier, handler, &controller);
    if (result < 0)
        return result;
    JvtVerificationControllerInterface* base = JvtAdvancedVerificationController_CastToBasePtr(controller);
    int required = base->vtbl->IsNextSignedDataRequired(base);
    /* Only a negative answer matters; a zero or positive one lets verification go on. */
    result = required < 0 ? required : jvtOk;
    if (result >= 0)
        result = base->vtbl->OnSignedDataVerificationBegin(base, signedData);
    if (result >= 0)
    {
        JvtSignatureChecks checks;
        JvtSignatureChecks_Init(&checks);
        result = VerifySignedData_Ex(base, signedData, &checks);
        JvtSignatureChecks_Clean(&checks);
    }
    if (result >= 0)
        result = base->vtbl->OnSignedDataVerificationEnd(base, signedData, jvtSignatureVerificationNone);
    /* A run that ends without error but keeps no trusted signer still counts as untrusted. */
    if (result >= 0 && JvtListGetSize(controller->signedDataResults) == 0)
        result = jvtErrUntrusted;
    if (result < 0)
    {
        JvtAdvancedVerificationController_Destroy(controller);
        return result;
    }
    *outController = controller;
    return jvtOk;
}

/* Parses the body as a ContentInfo of signed data and verifies it. Both outcomes are reported to
   the handler. Then the encapsulated hash container is read into a new catalog, each container is
   reported, and the catalog is added to the verifier. Parsed data and the controller are freed
   before the catalog is used, which is possible because the catalog holds only copies. */
static JvtResult VerifyCatalogImpl(JvtVerifier* verifier, const uint8_t* body, size_t size,
                                   JvtSignatureVerificationResultHandler* handler)
{
    CBS contentInfo, contentType, content;
    CBS_init(&contentInfo, body, size);
    const CBS* signedDataOid = AsndOidCmsContentType_SignedData();
    if (AsndParseContentInfo(contentInfo, &contentType, &content) != asndErrOk ||
        AsndIsEqualCbs(&contentType, signedDataOid) != asndErrOk)
        return jvtErrInvalidFormat;

    JvtParsedSignedData* signedData = NULL;
    JvtResult result = JvtParsedSignedData_Create(&signedData);
    if (result < 0)
        return result;
    result = JvtParseSignedData(content, signedData);
    if (result < 0)
    {
        JvtParsedSignedData_Destroy(signedData);
        /* An error from the final report wins over one from the first report. With neither, the
           result is jvtErrUntrusted. */
        JvtResult first = handler->vtbl->OnEmbeddedSignatureChecked(handler, jvtSignatureVerificationMalformedContent);
        JvtResult final = handler->vtbl->OnFinalResult(handler, 0);
        if (final < 0)
            return final;
        return first < 0 ? first : jvtErrUntrusted;
    }

    JvtAdvancedVerificationController* controller = NULL;
    result = VerifyWithController(verifier, signedData, handler, &controller);
    if (result < 0)
    {
        JvtParsedSignedData_Destroy(signedData);
        return FailUntrusted(handler, result);
    }

    JvtResult first = handler->vtbl->OnEmbeddedSignatureChecked(handler, jvtSignatureVerificationTrusted);
    JvtResult final = handler->vtbl->OnFinalResult(handler, 1);
    /* Here an error from the first report takes precedence over the final one. */
    result = first < 0 ? first : final;

    AsndParsedHashContainerList parsed;
    AsndParsedHashContainerListInit(&parsed);
    if (result >= 0)
    {
        /* A trusted signature over something that is not a hash container
         * is no catalog. */
        result = JvtCoreParseHashContainer(signedData->encapContentInfo, &parsed);
        if (result < 0)
            result = jvtErrInvalidFormat;
    }
    JvtHashCatalog* catalog = NULL;
    if (result >= 0)
        result = BuildCatalog(&parsed, controller->signedDataResults, &catalog);
    /* Freed before containers are reported; FillContainers and CopyResult copied all the bytes the
       catalog keeps. */
    AsndParsedHashContainerListClean(&parsed);
    JvtAdvancedVerificationController_Destroy(controller);
    JvtParsedSignedData_Destroy(signedData);
    if (result < 0)
        return result;

    for (size_t c = 0; c < catalog->hashContainerItemsSize; ++c)
    {
        /* A container the handler rejects discards the whole catalog before it reaches the
           verifier. */
        result = handler->vtbl->OnHashContainer(handler, &catalog->hashContainerItems[c]);
        if (result < 0)
        {
            DestroyCatalog(catalog);
            return result;
        }
    }
    /* Once added, the catalog belongs to the verifier's list. If adding fails, it is destroyed
       here. */
    result = JvtHashCatalogsListAddItem(verifier->hashCatalogsList, catalog);
    if (result < 0)
    {
        DestroyCatalog(catalog);
        return result;
    }
    return jvtOk;
}

/* ---- Public loading ------------------------------------------------------ */

JvtResult JvtLoadSignaturesCatalogByBuffer_Ex(JvtVerifier* verifier, const uint8_t* signatureCatalogBody,
                                              size_t signatureCatalogBodySize,
                                              JvtSignatureVerificationResultHandler* resultHandler)
{
    /* The library must be initialised, and an empty buffer is rejected before any parsing. */
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (verifier == NULL || signatureCatalogBody == NULL || signatureCatalogBodySize == 0 || resultHandler == NULL)
        return jvtErrInvalidArgument;
    return VerifyCatalogImpl(verifier, signatureCatalogBody, signatureCatalogBodySize, resultHandler);
}

JvtResult JvtLoadSignaturesCatalogByBuffer(JvtVerifier* verifier, const uint8_t* signatureCatalogBody,
                                           size_t signatureCatalogBodySize)
{
    /* A default handler lives on the stack for the call and is cleaned after it. */
    JvtSignatureVerificationResultHandlerImpl handler;
    JvtSignatureVerificationResultHandlerImpl_Init(&handler);
    JvtResult result =
        JvtLoadSignaturesCatalogByBuffer_Ex(verifier, signatureCatalogBody, signatureCatalogBodySize,
                                            JvtSignatureVerificationResultHandlerImpl_CastToBasePtr(&handler));
    JvtSignatureVerificationResultHandlerImpl_Clean(&handler);
    return result;
}

JvtResult JvtLoadSignaturesCatalogByCallback_Ex(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                                void* callbackContext,
                                                JvtSignatureVerificationResultHandler* resultHandler)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (verifier == NULL || readerCallbackFunction == NULL || callbackContext == NULL || resultHandler == NULL)
        return jvtErrInvalidArgument;
    uint8_t* body = NULL;
    size_t size = 0;
    /* The whole stream is read into memory before any parsing. */
    JvtResult result = ReadStreamToBuffer(readerCallbackFunction, callbackContext, &body, &size);
    if (result < 0)
        return result;
    /* A stream that delivers nothing holds no catalog: not-a-catalog, as
     * for any other body that is not one. */
    if (size == 0)
        return jvtErrInvalidFormat;
    /* The body can be freed right after verification, since the stored catalog holds copies. */
    result = VerifyCatalogImpl(verifier, body, size, resultHandler);
    NstdcFree(body);
    return result;
}

JvtResult JvtLoadSignaturesCatalogByCallback(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                             void* callbackContext)
{
    JvtSignatureVerificationResultHandlerImpl handler;
    JvtSignatureVerificationResultHandlerImpl_Init(&handler);
    JvtResult result =
        JvtLoadSignaturesCatalogByCallback_Ex(verifier, readerCallbackFunction, callbackContext,
                                              JvtSignatureVerificationResultHandlerImpl_CastToBasePtr(&handler));
    JvtSignatureVerificationResultHandlerImpl_Clean(&handler);
    return result;
}

/* ---- Lookup -------------------------------------------------------------- */

static void ViewOfBlob(const JvtConstBlob* blob, CBS* out)
{
    /* An absent blob reads as an empty view. */
    if (blob == NULL)
        CBS_init(out, NULL, 0);
    else
        CBS_init(out, blob->data, blob->size);
}

/* A result passes when any one of its purposes covers the required one. A result with no purposes
   never passes. */
static int IsPurposeCovered(const CBS* required, const JvtHashCatalogVerificationResult* result)
{
    for (size_t p = 0; p < result->leafCertificatePurposesSize; ++p)
    {
        CBS purpose;
        ViewOfBlob(&result->leafCertificatePurposes[p], &purpose);
        if (JvtDoesLeftPurposeCoverRight(required, &purpose))
            return 1;
    }
    return 0;
}

/* Walks catalogs in load order and, within each, containers with the verifier's algorithm that
   hold |digest|. Each stored signer result is reported through OnHashFound. The first trusted one
   ends the search with its flags. If none is trusted, the flags of the last result examined are
   returned, or none when the digest is found nowhere. */
JvtResult VerifyHashByCatalog(const JvtVerifyRequest* request, const uint8_t* digest, size_t digestSize,
                              JvtSignatureVerificationResultFlags* verificationFlags)
{
    *verificationFlags = jvtSignatureVerificationNone;
    const JvtVerifier* verifier = request->verifier;
    const JvtHashCatalogsList* catalogs = verifier->hashCatalogsList;
    /* With no catalogs loaded, nothing can vouch for the digest; the answer is none, without
       error. */
    if (catalogs == NULL)
        return jvtOk;
    JvtSignatureVerificationResultHandler* handler = request->resultHandler;
    JvtSignatureVerificationResultFlags flags = jvtSignatureVerificationNone;
    CBS digestView;
    CBS_init(&digestView, digest, digestSize);

    for (size_t k = 0; k < catalogs->hashCatalogItemsSize; ++k)
    {
        const JvtHashCatalog* catalog = catalogs->hashCatalogItems[k];
        for (size_t c = 0; c < catalog->hashContainerItemsSize; ++c)
        {
            const JvtHashContainer* container = &catalog->hashContainerItems[c];
            if (container->digestAlgorithm != verifier->hashAlgorithm)
                continue;
            if (JvtHashContainerFindByDigest(container, digest, digestSize) == NULL)
                continue;
            /* Reset for each matching container, so one with no stored results yields none. */
            flags = jvtSignatureVerificationNone;
            for (size_t r = 0; r < catalog->verificationResultsSize; ++r)
            {
                const JvtHashCatalogVerificationResult* result = &catalog->verificationResults[r];
                /* An empty required purpose skips the purpose test. */
                if (CBS_len(&request->requiredPurpose) != 0 && !IsPurposeCovered(&request->requiredPurpose, result))
                {
                    flags = jvtSignatureVerificationInvalidPurpose;
                }
                else
                {
                    flags = jvtSignatureVerificationNone;
                    CBS rootSerial, leafSerial;
                    ViewOfBlob(result->rootCertificateSerialNumber, &rootSerial);
                    ViewOfBlob(result->leafCertificateSerialNumber, &leafSerial);
                    const JvtRevocationChecker* checker = verifier->revocationChecker;
                    /* The checker writes its answer into |flags| for this signature's digest under
                       the stored root and leaf serials. */
                    JvtResult revocation = checker->vtbl->CheckSignatureRevocation(
                        checker, &rootSerial, &leafSerial, verifier->hashAlgorithm, &digestView, &flags);
                    /* A lookup that cannot answer must not let the file pass. */
                    if (revocation < 0)
                        flags |= jvtSignatureVerificationRevoked;
                    else if (!(flags & jvtSignatureVerificationRevoked))
                        flags |= jvtSignatureVerificationTrusted;
                }
                /* Every result examined is reported, untrusted ones included. A handler error
                   stops the search with the current flags. */
                JvtResult reported = handler->vtbl->OnHashFound(handler, result, flags);
                if (reported < 0)
                {
                    *verificationFlags = flags;
                    return reported;
                }
                /* The first trusted result wins; later results and catalogs are not consulted. */
                if (flags & jvtSignatureVerificationTrusted)
                {
                    *verificationFlags = flags;
                    return jvtOk;
                }
            }
        }
    }
    *verificationFlags = flags;
    return jvtOk;
}
