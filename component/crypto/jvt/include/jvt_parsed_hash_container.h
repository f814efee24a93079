/*
 * Container-signature library: the records a verifier keeps of a verified
 * hash catalog, and the reader of a catalog's hash container.
 *
 * Every byte string in these records is an owned copy (JvtConstBlob), so a
 * record outlives the catalog it was made from. Each record type has:
 *  - Init: an empty record;
 *  - Clean: frees everything owned and leaves an empty record (null is
 *    ignored; cleaning twice is harmless);
 *  - Swap: exchanges the contents of two records;
 *  - Clone(src, dst): a complete deep copy is built aside first and only
 *    then swapped into |dst|, whose old contents are cleaned. On failure
 *    (jvtErrBadAlloc, or jvtErrInvalidArgument for a null record) |dst| is
 *    left as it was. Blobs of size 0 are copied as empty blobs; a null
 *    serial-number pointer stays null; a container's digest index is
 *    copied with it, or stays null.
 * Memory comes from NstdcAlloc. These are the library's own building blocks
 * and are not gated by the initialisation test.
 */
#ifndef NVS_CRYPTO_JVT_PARSED_HASH_CONTAINER_H
#define NVS_CRYPTO_JVT_PARSED_HASH_CONTAINER_H

#include <stddef.h>
#include <stdint.h>

#include "bytestring.h"
#include "jvt.h"
#include "jvt_parsed_objects.h"
#include "jvt_verification.h"
#include "parsed_hash_container.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* One listed digest. */
    typedef struct JvtHashItem
    {
        JvtConstBlob digest;
    } JvtHashItem;

    /* The digests listed under one algorithm. A container is not changed once
     * its catalog is in a verifier's list: the list then gives it
     * |digestIndex|, every item's address ordered by digest (size, then bytes,
     * then array order), so that a file's digest is found by a binary search.
     * Null: no index (not built, or it could not be allocated); look-ups then
     * scan the items, with the same result. */
    struct JvtHashContainer
    {
        JvtHashAlgorithmId digestAlgorithm; /* 0 for an algorithm the library does not know */
        JvtHashItem* hashItems;
        size_t hashItemsSize;
        const JvtHashItem** digestIndex; /* hashItemsSize entries, or null */
    };

    /* What the catalog's verification found out about one trusted signer. */
    struct JvtHashCatalogVerificationResult
    {
        JvtConstBlob* leafCertificateSerialNumber; /* may be null */
        JvtConstBlob* rootCertificateSerialNumber; /* may be null */
        JvtConstBlob* leafCertificatePurposes;     /* the leaf's custom purpose OIDs, contents */
        size_t leafCertificatePurposesSize;
        JvtSignatureVerificationResultFlags contentVerificationFlags;
        JvtSignatureVerificationResultFlags timestampVerificationFlags;
    };

    typedef struct JvtHashCatalog
    {
        JvtHashContainer* hashContainerItems;
        size_t hashContainerItemsSize;
        JvtHashCatalogVerificationResult* verificationResults;
        size_t verificationResultsSize;
    } JvtHashCatalog;

    /* The catalogs attached to a verifier, in loading order; each owned. */
    struct JvtHashCatalogsList
    {
        JvtHashCatalog** hashCatalogItems;
        size_t hashCatalogItemsSize;
    };

    void JvtHashItemInit(JvtHashItem* item);
    void JvtHashItemClean(JvtHashItem* item);
    void JvtHashItemSwap(JvtHashItem* left, JvtHashItem* right);
    JvtResult JvtHashItemClone(const JvtHashItem* src, JvtHashItem* dst);

    void JvtHashContainerInit(JvtHashContainer* container);
    void JvtHashContainerClean(JvtHashContainer* container);
    void JvtHashContainerSwap(JvtHashContainer* left, JvtHashContainer* right);
    JvtResult JvtHashContainerClone(const JvtHashContainer* src, JvtHashContainer* dst);

    void JvtHashCatalogVerificationResultInit(JvtHashCatalogVerificationResult* result);
    void JvtHashCatalogVerificationResultClean(JvtHashCatalogVerificationResult* result);
    void JvtHashCatalogVerificationResultSwap(JvtHashCatalogVerificationResult* left,
                                              JvtHashCatalogVerificationResult* right);
    JvtResult JvtHashCatalogVerificationResultClone(const JvtHashCatalogVerificationResult* src,
                                                    JvtHashCatalogVerificationResult* dst);

    void JvtHashCatalogInit(JvtHashCatalog* catalog);
    void JvtHashCatalogClean(JvtHashCatalog* catalog);
    void JvtHashCatalogSwap(JvtHashCatalog* left, JvtHashCatalog* right);
    JvtResult JvtHashCatalogClone(const JvtHashCatalog* src, JvtHashCatalog* dst);

    /* JvtHashCatalogsListClean cleans and frees every catalog, then the
     * array. */
    void JvtHashCatalogsListInit(JvtHashCatalogsList* list);
    void JvtHashCatalogsListClean(JvtHashCatalogsList* list);
    void JvtHashCatalogsListSwap(JvtHashCatalogsList* left, JvtHashCatalogsList* right);
    JvtResult JvtHashCatalogsListClone(const JvtHashCatalogsList* src, JvtHashCatalogsList* dst);

    /* JvtHashCatalogsListDestroy cleans a heap list record and frees it; null is
     * ignored. */
    void JvtHashCatalogsListDestroy(JvtHashCatalogsList* list);

    /* JvtHashCatalogsListAddItem appends |catalog|, a heap record, which the
     * list then owns, and gives each of its containers without one a digest
     * index; a container whose index cannot be allocated keeps none (its
     * look-ups scan), which is no failure. The pointer array grows by exactly
     * one slot per call: jvtErrBadAlloc leaves the list unchanged and the
     * catalog the caller's; jvtErrInvalidArgument for a null argument. */
    JvtResult JvtHashCatalogsListAddItem(JvtHashCatalogsList* list, JvtHashCatalog* catalog);

    /* JvtHashContainerFindByDigest returns the first item, in array order,
     * whose digest has |digestSize| bytes equal to |digestData| (two empty
     * digests are equal), or null: none, an empty container or a null
     * container. It searches the container's digest index when it has one
     * (logarithmic), else scans the items. */
    const JvtHashItem* JvtHashContainerFindByDigest(const JvtHashContainer* container, const uint8_t* digestData,
                                                    size_t digestSize);

    /* JvtCoreParseHashContainer reads the EncapsulatedContentInfo element of a
     * hash catalog: its content type must be the catalog type
     * 1.3.6.1.4.1.32473.1800.3.2, and its content the hash container, which is
     * read into |outParsedHashContainerList| (initialised and empty; views into
     * the catalog's bytes). jvtErrInvalidArgument for a null output,
     * jvtErrInvalidFormat for any failure; the caller cleans the list in every
     * case. */
    JvtResult JvtCoreParseHashContainer(CBS encapsulatedContentInfo,
                                        AsndParsedHashContainerList* outParsedHashContainerList);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_PARSED_HASH_CONTAINER_H */
