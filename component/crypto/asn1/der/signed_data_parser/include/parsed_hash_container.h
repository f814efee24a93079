/*
 * The hash container of a hash catalog as an owned tree of arrays:
 * list -> containers (one per entry) -> items (one per digest) ->
 * attributes. Every node and pointer array comes from NstdcAlloc and is
 * released by the Clean functions; the views in the nodes alias the catalog
 * bytes, which must outlive the tree. The tree is built by the visitor of
 * hash_container_visitor.h.
 */
#ifndef NVS_CRYPTO_DER_PARSED_HASH_CONTAINER_H
#define NVS_CRYPTO_DER_PARSED_HASH_CONTAINER_H

#include <stddef.h>

#include "bytestring.h"
#include "parsed_attribute.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct AsndParsedHashItem
    {
        CBS digest;                       /* OCTET STRING contents */
        AsndParsedAttribute** attributes; /* in document order */
        size_t attributesSize;
    } AsndParsedHashItem;

    typedef struct AsndParsedHashContainer
    {
        AsndAlgorithmIdentifier digestAlgorithm;
        AsndParsedHashItem** hashItems; /* in document order */
        size_t hashItemsSize;
    } AsndParsedHashContainer;

    typedef struct AsndParsedHashContainerList
    {
        AsndParsedHashContainer** hashContainerItems; /* in document order */
        size_t hashContainerItemsSize;
    } AsndParsedHashContainerList;

    /* The Init functions set views empty, arrays null and sizes 0; the Clean
     * functions release what the node owns (the nodes below it and their
     * arrays) and leave it as Init does, but do not release the node itself.
     * A null argument is ignored. */
    void AsndParsedHashContainerListInit(AsndParsedHashContainerList* list);
    void AsndParsedHashContainerListClean(AsndParsedHashContainerList* list);
    void AsndParsedHashContainerInit(AsndParsedHashContainer* container);
    void AsndParsedHashContainerClean(AsndParsedHashContainer* container);
    void AsndParsedHashItemInit(AsndParsedHashItem* item);
    void AsndParsedHashItemClean(AsndParsedHashItem* item);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_PARSED_HASH_CONTAINER_H */
