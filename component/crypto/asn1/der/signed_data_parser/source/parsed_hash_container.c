/*
 * Manages a three-level tree of heap records. A list owns an array of pointers to hash containers,
 * each container owns an array of pointers to hash items, and each item owns an array of pointers
 * to attributes. Each Clean walks its array, cleans and frees every child, frees the array and
 * then re-runs its Init, so the record reads as empty again. Digests, algorithm identifiers and
 * attribute values are views, and they are only reset.
 */
#include "parsed_hash_container.h"

#include "nstdc.h"

void AsndParsedHashItemInit(AsndParsedHashItem* item)
{
    if (item == NULL)
        return;
    item->digest = AsndMakeEmptyCbs();
    item->attributes = NULL;
    item->attributesSize = 0;
}

void AsndParsedHashItemClean(AsndParsedHashItem* item)
{
    if (item == NULL)
        return;
    /* attributesSize must count exactly the filled entries, because each entry up to that count is
       cleaned and freed. */
    for (size_t i = 0; i < item->attributesSize; i++)
    {
        AsndParsedAttributeClean(item->attributes[i]);
        NstdcFree(item->attributes[i]);
    }
    NstdcFree(item->attributes);
    AsndParsedHashItemInit(item);
}

void AsndParsedHashContainerInit(AsndParsedHashContainer* container)
{
    if (container == NULL)
        return;
    AsndAlgorithmIdentifierInit(&container->digestAlgorithm);
    container->hashItems = NULL;
    container->hashItemsSize = 0;
}

void AsndParsedHashContainerClean(AsndParsedHashContainer* container)
{
    if (container == NULL)
        return;
    for (size_t i = 0; i < container->hashItemsSize; i++)
    {
        AsndParsedHashItemClean(container->hashItems[i]);
        NstdcFree(container->hashItems[i]);
    }
    NstdcFree(container->hashItems);
    AsndParsedHashContainerInit(container);
}

void AsndParsedHashContainerListInit(AsndParsedHashContainerList* list)
{
    if (list == NULL)
        return;
    list->hashContainerItems = NULL;
    list->hashContainerItemsSize = 0;
}

void AsndParsedHashContainerListClean(AsndParsedHashContainerList* list)
{
    if (list == NULL)
        return;
    for (size_t i = 0; i < list->hashContainerItemsSize; i++)
    {
        AsndParsedHashContainerClean(list->hashContainerItems[i]);
        NstdcFree(list->hashContainerItems[i]);
    }
    NstdcFree(list->hashContainerItems);
    AsndParsedHashContainerListInit(list);
}
