/*
 * Holds catalogs of digests: a catalog list owns heap catalogs, each catalog owns arrays of hash
 * containers and verification results, and each container owns an array of digest items plus an
 * optional sorted index of pointers into that array. Each type follows one pattern: Init empties,
 * Clean frees and re-inits, Swap exchanges fields shallowly, and Clone builds the copy in a
 * temporary, swaps it into the target only on success and then cleans the temporary. A failed
 * clone thus leaves the target unchanged, and a successful one frees the target's old contents.
 * JvtHashCatalogsListAddItem takes a catalog and indexes its containers, which
 * JvtHashContainerFindByDigest then searches by bisection, or by a scan where no index exists;
 * both return the first item in array order with the digest sought.
 */
#include <stdlib.h>
#include <string.h>

#include "jvt_parsed_hash_container.h"
#include "nstdc.h"

/* ---- Blobs ------------------------------------------------------------- */

static void BlobInit(JvtConstBlob* blob)
{
    blob->data = NULL;
    blob->size = 0;
}

/* Frees the bytes and resets the blob, so its fields never point at freed memory. */
static void BlobClean(JvtConstBlob* blob)
{
    NstdcFree((void*)blob->data);
    BlobInit(blob);
}

/* Copies into an empty |dst|. A blob of size 0 stays empty: no allocation. */
static JvtResult BlobCopy(const JvtConstBlob* src, JvtConstBlob* dst)
{
    /* |dst| is overwritten without being freed, so it must be empty; for size 0 it is not touched,
       and a null |src->data| is accepted there. */
    if (src->size == 0)
        return jvtOk;
    if (src->data == NULL)
        return jvtErrInvalidArgument;
    uint8_t* data = (uint8_t*)NstdcAlloc(src->size);
    if (data == NULL)
        return jvtErrBadAlloc;
    memcpy(data, src->data, src->size);
    dst->data = data;
    dst->size = src->size;
    return jvtOk;
}

/* A heap blob holding a copy of |src|, or null for a null |src|. */
static JvtResult BlobCopyToHeap(const JvtConstBlob* src, JvtConstBlob** dst)
{
    /* |*dst| is left as it is for a null |src|, so callers pass a field that already holds null; a
       non-null |src| of size 0 still gets an empty heap blob. */
    if (src == NULL)
        return jvtOk;
    JvtConstBlob* blob = (JvtConstBlob*)NstdcAlloc(sizeof(JvtConstBlob));
    if (blob == NULL)
        return jvtErrBadAlloc;
    BlobInit(blob);
    JvtResult result = BlobCopy(src, blob);
    if (result != jvtOk)
    {
        /* The blob is still empty after a failed BlobCopy, so freeing the record is enough. */
        NstdcFree(blob);
        return result;
    }
    *dst = blob;
    return jvtOk;
}

static void BlobDestroyHeap(JvtConstBlob* blob)
{
    if (blob == NULL)
        return;
    BlobClean(blob);
    NstdcFree(blob);
}

/* An array of |count| records of |size| bytes; null for a count of 0. The
 * byte count must not wrap for any count a record may claim. */
static JvtResult AllocArray(size_t count, size_t size, void** out)
{
    *out = NULL;
    /* |size| must not be 0, or the check below divides by zero; each caller passes a sizeof. */
    if (count == 0)
        return jvtOk;
    /* Example: for 16-byte records any count above SIZE_MAX / 16 would make the product wrap to a
       small number, so it is refused. */
    if (count > SIZE_MAX / size)
        return jvtErrBadAlloc;
    *out = NstdcAlloc(count * size);
    return *out == NULL ? jvtErrBadAlloc : jvtOk;
}

/* ---- Hash item --------------------------------------------------------- */

void JvtHashItemInit(JvtHashItem* item)
{
    if (item == NULL)
        return;
    BlobInit(&item->digest);
}

void JvtHashItemClean(JvtHashItem* item)
{
    if (item == NULL)
        return;
    BlobClean(&item->digest);
}

void JvtHashItemSwap(JvtHashItem* left, JvtHashItem* right)
{
    if (left == NULL || right == NULL)
        return;
    /* Shallow: the blob pointer changes owner, no bytes are copied. */
    JvtHashItem tmp = *left;
    *left = *right;
    *right = tmp;
}

JvtResult JvtHashItemClone(const JvtHashItem* src, JvtHashItem* dst)
{
    if (src == NULL || dst == NULL)
        return jvtErrInvalidArgument;
    JvtHashItem copy;
    JvtHashItemInit(&copy);
    /* BlobCopy sets the temporary's digest only on success, so this early return leaks nothing and
       leaves |dst| unchanged. */
    JvtResult result = BlobCopy(&src->digest, &copy.digest);
    if (result != jvtOk)
        return result;
    /* After the swap the temporary holds |dst|'s old digest, which the clean frees. */
    JvtHashItemSwap(&copy, dst);
    JvtHashItemClean(&copy);
    return jvtOk;
}

/* ---- Hash container ---------------------------------------------------- */

void JvtHashContainerInit(JvtHashContainer* container)
{
    if (container == NULL)
        return;
    container->digestAlgorithm = jvtHashAlgorithmInvalid;
    container->hashItems = NULL;
    container->hashItemsSize = 0;
    container->digestIndex = NULL;
}

void JvtHashContainerClean(JvtHashContainer* container)
{
    if (container == NULL)
        return;
    if (container->hashItems != NULL)
    {
        for (size_t i = 0; i < container->hashItemsSize; ++i)
            JvtHashItemClean(&container->hashItems[i]);
    }
    NstdcFree(container->hashItems);
    /* The index owns only its pointer array; the items it points at were freed with hashItems
       above. */
    NstdcFree((void*)container->digestIndex);
    JvtHashContainerInit(container);
}

void JvtHashContainerSwap(JvtHashContainer* left, JvtHashContainer* right)
{
    if (left == NULL || right == NULL)
        return;
    JvtHashContainer tmp = *left;
    *left = *right;
    *right = tmp;
}

JvtResult JvtHashContainerClone(const JvtHashContainer* src, JvtHashContainer* dst)
{
    if (src == NULL || dst == NULL || (src->hashItems == NULL && src->hashItemsSize != 0))
        return jvtErrInvalidArgument;
    JvtHashContainer copy;
    JvtHashContainerInit(&copy);
    copy.digestAlgorithm = src->digestAlgorithm;
    /* For 0 items the array stays null and the loops below do nothing. */
    JvtResult result = AllocArray(src->hashItemsSize, sizeof(JvtHashItem), (void**)&copy.hashItems);
    if (result != jvtOk)
        return result;
    /* Every slot is empty before the first copy, so a clean-up after any
     * failure sees only whole items. */
    copy.hashItemsSize = src->hashItemsSize;
    for (size_t i = 0; i < copy.hashItemsSize; ++i)
        JvtHashItemInit(&copy.hashItems[i]);
    /* The loop stops at the first failed item; the items after it stay empty. */
    for (size_t i = 0; i < copy.hashItemsSize && result == jvtOk; ++i)
        result = JvtHashItemClone(&src->hashItems[i], &copy.hashItems[i]);
    /* The index holds addresses: each entry moves to the same position in
     * the copy's array. */
    if (result == jvtOk && src->digestIndex != NULL && copy.hashItemsSize != 0)
    {
        void* index = NULL;
        /* If this allocation fails the index stays null and the loop below is skipped by its
           result test. */
        result = AllocArray(copy.hashItemsSize, sizeof(JvtHashItem*), &index);
        copy.digestIndex = (const JvtHashItem**)index;
        for (size_t i = 0; i < copy.hashItemsSize && result == jvtOk; ++i)
            copy.digestIndex[i] = &copy.hashItems[src->digestIndex[i] - src->hashItems];
    }
    if (result == jvtOk)
        JvtHashContainerSwap(&copy, dst);
    /* On success the temporary holds |dst|'s old contents, on failure the partial copy; cleaning
       it frees either. */
    JvtHashContainerClean(&copy);
    return result;
}

/* Orders digests by size, then bytes; 0 for equal digests. */
static int CompareDigest(const JvtConstBlob* left, const uint8_t* rightData, size_t rightSize)
{
    /* Size decides first: a 20-byte digest orders before any 32-byte one whatever its bytes. */
    if (left->size != rightSize)
        return left->size < rightSize ? -1 : 1;
    /* Two empty digests are equal without reading their data, which may be null; memcmp's result
       keeps only its sign, not -1 or 1. */
    return rightSize == 0 ? 0 : memcmp(left->data, rightData, rightSize);
}

/* Equal digests keep array order, so that the first of a run is the first
 * in the array. */
static int CompareIndexEntries(const void* left, const void* right)
{
    const JvtHashItem* l = *(const JvtHashItem* const*)left;
    const JvtHashItem* r = *(const JvtHashItem* const*)right;
    int order = CompareDigest(&l->digest, r->digest.data, r->digest.size);
    if (order != 0)
        return order;
    /* All entries point into one array, so address order is array order; qsort need not be stable,
       and this tie-break keeps equal digests in array order anyway. */
    return l < r ? -1 : (l > r ? 1 : 0);
}

/* Gives |container| its digest index unless it has one. A refused
 * allocation leaves it without: look-ups scan instead. */
static void BuildDigestIndex(JvtHashContainer* container)
{
    /* An empty or already indexed container is left as it is. */
    if (container->digestIndex != NULL || container->hashItems == NULL || container->hashItemsSize == 0)
        return;
    void* block = NULL;
    if (AllocArray(container->hashItemsSize, sizeof(JvtHashItem*), &block) != jvtOk)
        return;
    const JvtHashItem** index = (const JvtHashItem**)block;
    for (size_t i = 0; i < container->hashItemsSize; ++i)
        index[i] = &container->hashItems[i];
    /* Sorted by digest, then address: the order the bisection in JvtHashContainerFindByDigest
       relies on. */
    qsort(index, container->hashItemsSize, sizeof(JvtHashItem*), CompareIndexEntries);
    container->digestIndex = index;
}

static const JvtHashItem* ScanForDigest(const JvtHashContainer* container, const uint8_t* digestData, size_t digestSize)
{
    /* The first bytes are compared in place, so that the items that differ
     * there (nearly all) cost no call. */
    uint64_t head = 0;
    /* Example: for a 5-byte digest headSize is 5, and the other 3 bytes of both head and itemHead
       stay 0, so only the 5 digest bytes decide. */
    const size_t headSize = digestSize < sizeof head ? digestSize : sizeof head;
    if (headSize != 0)
        memcpy(&head, digestData, headSize);
    for (size_t i = 0; i < container->hashItemsSize; ++i)
    {
        const JvtConstBlob* digest = &container->hashItems[i].digest;
        /* Sizes are checked first, so digest->data holds at least headSize bytes for the copy
           below. */
        if (digest->size != digestSize)
            continue;
        /* The first item with an empty digest matches an empty search, as the index path also
           returns. */
        if (digestSize == 0)
            return &container->hashItems[i];
        uint64_t itemHead = 0;
        memcpy(&itemHead, digest->data, headSize);
        /* Equal heads only let an item through to the full memcmp; unequal heads rule it out. */
        if (itemHead == head && memcmp(digest->data, digestData, digestSize) == 0)
            return &container->hashItems[i];
    }
    return NULL;
}

const JvtHashItem* JvtHashContainerFindByDigest(const JvtHashContainer* container, const uint8_t* digestData,
                                                size_t digestSize)
{
    /* A container without items returns null, as does a null |digestData| with a non-zero size. */
    if (container == NULL || container->hashItems == NULL || (digestData == NULL && digestSize != 0))
        return NULL;
    if (container->digestIndex == NULL)
        return ScanForDigest(container, digestData, digestSize);
    /* The first entry not less than the digest: among equal digests the
     * index keeps array order, so this is the first of them in the array. */
    size_t low = 0;
    size_t high = container->hashItemsSize;
    /* Trace for index [A, B1, B2, C] with A < B < C, searching B: low 0, high 4; middle 2 (B2) is
       not less, high 2; middle 1 (B1) is not less, high 1; middle 0 (A) is less, low 1; the loop
       ends on B1, the earlier B in the array. */
    while (low < high)
    {
        /* Written this way so that low + high cannot wrap. */
        const size_t middle = low + (high - low) / 2;
        if (CompareDigest(&container->digestIndex[middle]->digest, digestData, digestSize) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    /* low equals the item count when every digest is less than the one sought. */
    if (low == container->hashItemsSize ||
        CompareDigest(&container->digestIndex[low]->digest, digestData, digestSize) != 0)
        return NULL;
    /* The item belongs to the container and stays valid until the container is cleaned. */
    return container->digestIndex[low];
}

/* ---- Verification result ------------------------------------------------ */

void JvtHashCatalogVerificationResultInit(JvtHashCatalogVerificationResult* result)
{
    if (result == NULL)
        return;
    result->leafCertificateSerialNumber = NULL;
    result->rootCertificateSerialNumber = NULL;
    result->leafCertificatePurposes = NULL;
    result->leafCertificatePurposesSize = 0;
    result->contentVerificationFlags = jvtSignatureVerificationNone;
    result->timestampVerificationFlags = jvtSignatureVerificationNone;
}

void JvtHashCatalogVerificationResultClean(JvtHashCatalogVerificationResult* result)
{
    if (result == NULL)
        return;
    /* Serial numbers are heap blobs of their own, so each is cleaned and then freed; purposes are
       blobs inside one array. */
    BlobDestroyHeap(result->leafCertificateSerialNumber);
    BlobDestroyHeap(result->rootCertificateSerialNumber);
    if (result->leafCertificatePurposes != NULL)
    {
        for (size_t i = 0; i < result->leafCertificatePurposesSize; ++i)
            BlobClean(&result->leafCertificatePurposes[i]);
    }
    NstdcFree(result->leafCertificatePurposes);
    JvtHashCatalogVerificationResultInit(result);
}

void JvtHashCatalogVerificationResultSwap(JvtHashCatalogVerificationResult* left,
                                          JvtHashCatalogVerificationResult* right)
{
    if (left == NULL || right == NULL)
        return;
    JvtHashCatalogVerificationResult tmp = *left;
    *left = *right;
    *right = tmp;
}

JvtResult JvtHashCatalogVerificationResultClone(const JvtHashCatalogVerificationResult* src,
                                                JvtHashCatalogVerificationResult* dst)
{
    if (src == NULL || dst == NULL || (src->leafCertificatePurposes == NULL && src->leafCertificatePurposesSize != 0))
        return jvtErrInvalidArgument;
    JvtHashCatalogVerificationResult copy;
    JvtHashCatalogVerificationResultInit(&copy);
    copy.contentVerificationFlags = src->contentVerificationFlags;
    copy.timestampVerificationFlags = src->timestampVerificationFlags;

    /* A null serial number leaves the copy's field null, as Init set it. */
    JvtResult result = BlobCopyToHeap(src->leafCertificateSerialNumber, &copy.leafCertificateSerialNumber);
    if (result == jvtOk)
        result = BlobCopyToHeap(src->rootCertificateSerialNumber, &copy.rootCertificateSerialNumber);
    if (result == jvtOk)
        result =
            AllocArray(src->leafCertificatePurposesSize, sizeof(JvtConstBlob), (void**)&copy.leafCertificatePurposes);
    if (result == jvtOk)
    {
        /* The size is set and every slot emptied before any copy, so the clean after a failure
           frees only blobs already made. */
        copy.leafCertificatePurposesSize = src->leafCertificatePurposesSize;
        for (size_t i = 0; i < copy.leafCertificatePurposesSize; ++i)
            BlobInit(&copy.leafCertificatePurposes[i]);
        for (size_t i = 0; i < copy.leafCertificatePurposesSize && result == jvtOk; ++i)
            result = BlobCopy(&src->leafCertificatePurposes[i], &copy.leafCertificatePurposes[i]);
    }
    if (result == jvtOk)
        JvtHashCatalogVerificationResultSwap(&copy, dst);
    /* Frees |dst|'s old contents on success, the partial copy on failure. */
    JvtHashCatalogVerificationResultClean(&copy);
    return result;
}

/* ---- Catalog ------------------------------------------------------------ */

void JvtHashCatalogInit(JvtHashCatalog* catalog)
{
    if (catalog == NULL)
        return;
    catalog->hashContainerItems = NULL;
    catalog->hashContainerItemsSize = 0;
    catalog->verificationResults = NULL;
    catalog->verificationResultsSize = 0;
}

void JvtHashCatalogClean(JvtHashCatalog* catalog)
{
    if (catalog == NULL)
        return;
    if (catalog->hashContainerItems != NULL)
    {
        for (size_t i = 0; i < catalog->hashContainerItemsSize; ++i)
            JvtHashContainerClean(&catalog->hashContainerItems[i]);
    }
    NstdcFree(catalog->hashContainerItems);
    if (catalog->verificationResults != NULL)
    {
        for (size_t i = 0; i < catalog->verificationResultsSize; ++i)
            JvtHashCatalogVerificationResultClean(&catalog->verificationResults[i]);
    }
    NstdcFree(catalog->verificationResults);
    JvtHashCatalogInit(catalog);
}

void JvtHashCatalogSwap(JvtHashCatalog* left, JvtHashCatalog* right)
{
    if (left == NULL || right == NULL)
        return;
    JvtHashCatalog tmp = *left;
    *left = *right;
    *right = tmp;
}

JvtResult JvtHashCatalogClone(const JvtHashCatalog* src, JvtHashCatalog* dst)
{
    if (src == NULL || dst == NULL || (src->hashContainerItems == NULL && src->hashContainerItemsSize != 0) ||
        (src->verificationResults == NULL && src->verificationResultsSize != 0))
        return jvtErrInvalidArgument;
    JvtHashCatalog copy;
    JvtHashCatalogInit(&copy);

    JvtResult result =
        AllocArray(src->hashContainerItemsSize, sizeof(JvtHashContainer), (void**)&copy.hashContainerItems);
    if (result == jvtOk)
    {
        /* As in the container clone, slots are emptied before copying, so a failure at container i
           leaves only whole containers for the clean below. */
        copy.hashContainerItemsSize = src->hashContainerItemsSize;
        for (size_t i = 0; i < copy.hashContainerItemsSize; ++i)
            JvtHashContainerInit(&copy.hashContainerItems[i]);
        for (size_t i = 0; i < copy.hashContainerItemsSize && result == jvtOk; ++i)
            result = JvtHashContainerClone(&src->hashContainerItems[i], &copy.hashContainerItems[i]);
    }
    /* Verification results are copied only after every container was; the first failure skips the
       rest. */
    if (result == jvtOk)
        result = AllocArray(src->verificationResultsSize, sizeof(JvtHashCatalogVerificationResult),
                            (void**)&copy.verificationResults);
    if (result == jvtOk)
    {
        copy.verificationResultsSize = src->verificationResultsSize;
        for (size_t i = 0; i < copy.verificationResultsSize; ++i)
            JvtHashCatalogVerificationResultInit(&copy.verificationResults[i]);
        for (size_t i = 0; i < copy.verificationResultsSize && result == jvtOk; ++i)
            result = JvtHashCatalogVerificationResultClone(&src->verificationResults[i], &copy.verificationResults[i]);
    }
    if (result == jvtOk)
        JvtHashCatalogSwap(&copy, dst);
    JvtHashCatalogClean(&copy);
    return result;
}

/* ---- Catalog list ------------------------------------------------------- */

void JvtHashCatalogsListInit(JvtHashCatalogsList* list)
{
    if (list == NULL)
        return;
    list->hashCatalogItems = NULL;
    list->hashCatalogItemsSize = 0;
}

/* Each catalog is a heap record owned by the list, so it is cleaned and then freed. */
static void DestroyCatalog(JvtHashCatalog* catalog)
{
    JvtHashCatalogClean(catalog);
    NstdcFree(catalog);
}

void JvtHashCatalogsListClean(JvtHashCatalogsList* list)
{
    if (list == NULL)
        return;
    if (list->hashCatalogItems != NULL)
    {
        for (size_t i = 0; i < list->hashCatalogItemsSize; ++i)
            DestroyCatalog(list->hashCatalogItems[i]);
    }
    NstdcFree(list->hashCatalogItems);
    JvtHashCatalogsListInit(list);
}

void JvtHashCatalogsListSwap(JvtHashCatalogsList* left, JvtHashCatalogsList* right)
{
    if (left == NULL || right == NULL)
        return;
    JvtHashCatalogsList tmp = *left;
    *left = *right;
    *right = tmp;
}

JvtResult JvtHashCatalogsListClone(const JvtHashCatalogsList* src, JvtHashCatalogsList* dst)
{
    if (src == NULL || dst == NULL || (src->hashCatalogItems == NULL && src->hashCatalogItemsSize != 0))
        return jvtErrInvalidArgument;
    JvtHashCatalogsList copy;
    JvtHashCatalogsListInit(&copy);
    /* For 0 catalogs the array stays null and the loop does nothing; a refused array stops the
       loop before it starts. */
    JvtResult result = AllocArray(src->hashCatalogItemsSize, sizeof(JvtHashCatalog*), (void**)&copy.hashCatalogItems);
    /* The size grows with each catalog made, so a clean-up after a failure
     * frees exactly the catalogs that exist. */
    for (size_t i = 0; i < src->hashCatalogItemsSize && result == jvtOk; ++i)
    {
        JvtHashCatalog* catalog = (JvtHashCatalog*)NstdcAlloc(sizeof(JvtHashCatalog));
        if (catalog == NULL)
        {
            result = jvtErrBadAlloc;
            break;
        }
        JvtHashCatalogInit(catalog);
        /* Stored before its clone, so a catalog whose clone fails is still freed by the clean
           below. */
        copy.hashCatalogItems[copy.hashCatalogItemsSize++] = catalog;
        /* A null source entry fails as an invalid argument after its empty catalog was stored. */
        if (src->hashCatalogItems[i] == NULL)
            result = jvtErrInvalidArgument;
        else
            result = JvtHashCatalogClone(src->hashCatalogItems[i], catalog);
    }
    if (result == jvtOk)
        JvtHashCatalogsListSwap(&copy, dst);
    JvtHashCatalogsListClean(&copy);
    return result;
}

void JvtHashCatalogsListDestroy(JvtHashCatalogsList* list)
{
    if (list == NULL)
        return;
    JvtHashCatalogsListClean(list);
    /* The list record itself must be heap memory. */
    NstdcFree(list);
}

JvtResult JvtHashCatalogsListAddItem(JvtHashCatalogsList* list, JvtHashCatalog* catalog)
{
    if (list == NULL || catalog == NULL)
        return jvtErrInvalidArgument;
    /* Refuses any size for which size + 1 pointers would wrap the byte count; with 8-byte
       pointers, a size of SIZE_MAX / 8 is refused. */
    if (list->hashCatalogItemsSize >= SIZE_MAX / sizeof(JvtHashCatalog*))
        return jvtErrBadAlloc;
    const size_t size = list->hashCatalogItemsSize;
    /* A new array one longer replaces the old one, so the list changes only on success and a
       failure leaves |catalog| with the caller. */
    JvtHashCatalog** items = (JvtHashCatalog**)NstdcAlloc((size + 1) * sizeof(JvtHashCatalog*));
    if (items == NULL)
        return jvtErrBadAlloc;
    if (size != 0)
        memcpy(items, list->hashCatalogItems, size * sizeof(JvtHashCatalog*));
    /* From here the list owns |catalog| and frees it in JvtHashCatalogsListClean with NstdcFree,
       so it must come from NstdcAlloc and the caller must not free it. */
    items[size] = catalog;
    NstdcFree(list->hashCatalogItems);
    list->hashCatalogItems = items;
    list->hashCatalogItemsSize = size + 1;
    /* From here on the list's catalogs do not change: each file checked
     * against them searches every container once. */
    for (size_t c = 0; catalog->hashContainerItems != NULL && c < catalog->hashContainerItemsSize; ++c)
        BuildDigestIndex(&catalog->hashContainerItems[c]);
    /* A container whose index could not be allocated still answers look-ups by scanning; the
       result is jvtOk either way. */
    return jvtOk;
}
