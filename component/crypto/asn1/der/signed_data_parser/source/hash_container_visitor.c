/*
 * Builds an AsndParsedHashContainerList from parser callbacks. A digest algorithm appends a new
 * container, a digest appends an item to the last container, and an attribute appends to that
 * container's last item. Pointer arrays grow through reserve_slot. Their capacities live in the
 * visitor, not the list, and track only the current last container and item. This relies on the
 * parser's call order and on a list that starts empty.
 */
#include "hash_container_visitor.h"

#include <stdint.h>
#include <string.h>

#include "nstdc.h"

/* Moves a block to a new one of |newSize| bytes, keeping the first
 * min(|oldSize|, |newSize|) bytes; the same block when the size does not
 * change. Returns null, leaving |block| alone, when memory is exhausted. */
static void* AsndRealloc(void* block, size_t oldSize, size_t newSize)
{
    /* Example: oldSize 16 and newSize 32 copy 16 bytes into a new 32-byte block and free the old
       one. */
    if (newSize == oldSize)
        return block;
    void* moved = NstdcAlloc(newSize);
    if (moved == NULL)
        return NULL;
    const size_t kept = oldSize < newSize ? oldSize : newSize;
    if (kept != 0)
        memcpy(moved, block, kept);
    NstdcFree(block);
    return moved;
}

/* Returns |array| (|size| slots used, |*capacity| allocated) with room for
 * one more pointer, grown and with its new slots zeroed when it was full;
 * null when memory is exhausted, |array| then unchanged. */
static void* reserve_slot(void* array, size_t size, size_t* capacity)
{
    if (size < *capacity)
        return array;
    const size_t slot = sizeof(void*);
    /* The growth is proportional to the current size plus a fixed minimum, so even an empty array
       gains slots. */
    const size_t grown = size + size / GrowDeltaDivider + MinimalGrowDelta;
    /* The sizes cannot wrap for arrays that fit in memory; a wrapped value
     * would shrink the array under the slot about to be written. */
    if (grown < size || grown > SIZE_MAX / slot)
        return NULL;
    uint8_t* moved = AsndRealloc(array, size * slot, grown * slot);
    if (moved == NULL)
        return NULL;
    /* The new slots are zeroed so unused entries read as null. */
    memset(moved + size * slot, 0, (grown - size) * slot);
    *capacity = grown;
    return moved;
}

static AsndHashContainerVisitor* visitor_of(AsndHashContainerVisitorInterface* visitor)
{
    return (AsndHashContainerVisitor*)visitor;
}

static AsndParsedHashContainer* last_container(const AsndParsedHashContainerList* list)
{
    return list->hashContainerItemsSize == 0 ? NULL : list->hashContainerItems[list->hashContainerItemsSize - 1];
}

static AsndResult AsndOnDigestAlgorithm(AsndHashContainerVisitorInterface* visitor,
                                        const AsndAlgorithmIdentifier* algorithm)
{
    if (visitor == NULL || algorithm == NULL || visitor_of(visitor)->parsedHashContainers == NULL)
        return asndErrInvalidArgument;
    AsndHashContainerVisitor* self = visitor_of(visitor);
    AsndParsedHashContainerList* list = self->parsedHashContainers;
    void* array =
        reserve_slot(list->hashContainerItems, list->hashContainerItemsSize, &self->hashContainerItemsCapacity);
    if (array == NULL)
        return asndErrBadAlloc;
    list->hashContainerItems = array;
    AsndParsedHashContainer* container = NstdcAlloc(sizeof(*container));
    if (container == NULL)
        return asndErrBadAlloc;
    AsndParsedHashContainerInit(container);
    container->digestAlgorithm = *algorithm;
    list->hashContainerItems[list->hashContainerItemsSize++] = container;
    /* A new container starts with empty arrays, so the item and attribute capacities restart at 0. */
    self->hashItemsCapacity = 0;
    self->attributesCapacity = 0;
    return asndErrOk;
}

static AsndResult OnDigest(AsndHashContainerVisitorInterface* visitor, CBS* digest)
{
    if (visitor == NULL || digest == NULL || visitor_of(visitor)->parsedHashContainers == NULL)
        return asndErrInvalidArgument;
    AsndHashContainerVisitor* self = visitor_of(visitor);
    AsndParsedHashContainer* container = last_container(self->parsedHashContainers);
    /* A digest arriving before any algorithm fails with asndErrInvalidFormat. */
    if (container == NULL)
        return asndErrInvalidFormat;
    void* array = reserve_slot(container->hashItems, container->hashItemsSize, &self->hashItemsCapacity);
    if (array == NULL)
        return asndErrBadAlloc;
    container->hashItems = array;
    AsndParsedHashItem* item = NstdcAlloc(sizeof(*item));
    if (item == NULL)
        return asndErrBadAlloc;
    AsndParsedHashItemInit(item);
    item->digest = *digest;
    container->hashItems[container->hashItemsSize++] = item;
    /* A new item starts with no attributes, so the attribute capacity restarts at 0. */
    self->attributesCapacity = 0;
    return asndErrOk;
}

static AsndResult OnAttribute(AsndHashContainerVisitorInterface* visitor, CBS* attrType, CBS* attrValues)
{
    if (visitor == NULL || attrType == NULL || attrValues == NULL || visitor_of(visitor)->parsedHashContainers == NULL)
        return asndErrInvalidArgument;
    AsndHashContainerVisitor* self = visitor_of(visitor);
    AsndParsedHashContainer* container = last_container(self->parsedHashContainers);
    /* Attributes need a container that already holds an item. */
    if (container == NULL || container->hashItemsSize == 0)
        return asndErrInvalidFormat;
    AsndParsedHashItem* item = container->hashItems[container->hashItemsSize - 1];
    void* array = reserve_slot(item->attributes, item->attributesSize, &self->attributesCapacity);
    if (array == NULL)
        return asndErrBadAlloc;
    item->attributes = array;
    AsndParsedAttribute* attribute = NstdcAlloc(sizeof(*attribute));
    if (attribute == NULL)
        return asndErrBadAlloc;
    attribute->attrType = *attrType;
    attribute->attrValues = *attrValues;
    item->attributes[item->attributesSize++] = attribute;
    return asndErrOk;
}

/* Positional: the order must match the slots of AsndHashContainerVisitorVtbl. */
const AsndHashContainerVisitorVtbl hashContainerVisitorInterfaceVtbl = {
    AsndOnDigestAlgorithm,
    OnDigest,
    OnAttribute,
};

AsndResult AsndHashContainerVisitorInit(AsndHashContainerVisitor* visitor, AsndParsedHashContainerList* list)
{
    if (visitor == NULL || list == NULL)
        return asndErrInvalidArgument;
    /* The list must be empty, since capacities start at 0 and would misdescribe existing arrays. */
    if (list->hashContainerItems != NULL || list->hashContainerItemsSize != 0)
        return asndErrInvalidArgument;
    visitor->base.vtbl = &hashContainerVisitorInterfaceVtbl;
    visitor->parsedHashContainers = list;
    visitor->hashContainerItemsCapacity = 0;
    visitor->hashItemsCapacity = 0;
    visitor->attributesCapacity = 0;
    return asndErrOk;
}
