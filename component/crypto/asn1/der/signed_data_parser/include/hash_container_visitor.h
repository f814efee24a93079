/*
 * The visitor that builds a parsed hash container tree
 * (parsed_hash_container.h) from AsndParseHashContainer.
 *
 * Calling order for a hash catalog: AsndParsedHashContainerListInit,
 * AsndParseEncapsulatedContentInfo on the signed data's encapsulated
 * content, a check of the content type, AsndHashContainerVisitorInit on the
 * list, AsndParseHashContainer on the eContent, use of the list, and
 * AsndParsedHashContainerListClean, after a failure too: nodes built before
 * a failure stay in the list.
 */
#ifndef NVS_CRYPTO_DER_HASH_CONTAINER_VISITOR_H
#define NVS_CRYPTO_DER_HASH_CONTAINER_VISITOR_H

#include <stddef.h>

#include "hash_container_parser.h"
#include "parsed_hash_container.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* A pointer array that is full grows to size + size / GrowDeltaDivider +
     * MinimalGrowDelta slots, so that catalogs with many digests cost few
     * reallocations. */
    enum
    {
        GrowDeltaDivider = 16,
        MinimalGrowDelta = 8
    };

    typedef struct AsndHashContainerVisitor
    {
        AsndHashContainerVisitorInterface base;
        AsndParsedHashContainerList* parsedHashContainers; /* the list it fills; not owned */
        size_t hashContainerItemsCapacity;                 /* slots allocated in the list's array */
        size_t hashItemsCapacity;                          /* in the last container's item array */
        size_t attributesCapacity;                         /* in the last item's attribute array */
    } AsndHashContainerVisitor;

    /* The callbacks: OnDigestAlgorithm appends a container to the list,
     * OnDigest an item to the last container and OnAttribute an attribute to
     * the last item of the last container (asndErrInvalidFormat when there is
     * none). Each returns asndErrInvalidArgument for a null argument and
     * asndErrBadAlloc when memory is exhausted. */
    extern const AsndHashContainerVisitorVtbl hashContainerVisitorInterfaceVtbl;

    /* AsndHashContainerVisitorInit binds |visitor| to |list|, which must be
     * empty (as AsndParsedHashContainerListInit leaves it): the capacities it
     * tracks start at 0. Returns asndErrInvalidArgument for a null argument or
     * a list that is not empty, leaving |visitor| unchanged. The visitor does
     * not take ownership of |list|. */
    AsndResult AsndHashContainerVisitorInit(AsndHashContainerVisitor* visitor, AsndParsedHashContainerList* list);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_HASH_CONTAINER_VISITOR_H */
