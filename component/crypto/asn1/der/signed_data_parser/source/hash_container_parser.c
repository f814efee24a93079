/*
 * Walks a hash container: a SET of entries, each a SEQUENCE of an algorithm identifier and a SET
 * of items. Each item is a digest OCTET STRING, optionally followed by a SET of attributes.
 * AsndParseHashContainer loops over entries with read_entry, which loops over items with
 * read_item. Callbacks fire in document order: OnDigestAlgorithm once per entry, then OnDigest and
 * OnAttribute for its items. Any slot may be null, and a non-ok slot result stops parsing and is
 * returned, leaving earlier callbacks applied.
 */
#include "hash_container_parser.h"

#include "attributes_parser.h"

/* Reads one item: SEQUENCE { OCTET STRING, SET OF Attribute OPTIONAL }. */
static AsndResult read_item(CBS* items, AsndHashContainerVisitorInterface* visitor)
{
    /* The table is not checked for null here; AsndParseHashContainer has already done so. */
    const AsndHashContainerVisitorVtbl* vtbl = visitor->vtbl;
    AsndResult result;
    CBS item;
    CBS digest;
    if (AsndReadSequenceTag(items, &item) != asndErrOk || AsndReadOctetStringTag(&item, &digest) != asndErrOk)
        return asndErrInvalidFormat;
    if (vtbl->OnDigest != NULL && (result = vtbl->OnDigest(visitor, &digest)) != asndErrOk)
        return result;
    /* An item holding only a digest ends here. */
    if (CBS_len(&item) == 0)
        return asndErrOk;
    CBS attributes;
    /* The attribute SET must be the last element of the item. */
    if (AsndReadSetTag(&item, &attributes) != asndErrOk || CBS_len(&item) != 0)
        return asndErrInvalidFormat;
    while (CBS_len(&attributes) != 0)
    {
        CBS attrType;
        CBS attrValues;
        if ((result = AsndReadAttribute(&attributes, &attrType, &attrValues)) != asndErrOk)
            return result;
        if (vtbl->OnAttribute != NULL && (result = vtbl->OnAttribute(visitor, &attrType, &attrValues)) != asndErrOk)
            return result;
    }
    return asndErrOk;
}

/* Reads one entry: SEQUENCE { AlgorithmIdentifier, SET OF item }. */
static AsndResult read_entry(CBS* container, AsndHashContainerVisitorInterface* visitor)
{
    AsndResult result;
    CBS entry;
    AsndAlgorithmIdentifier algorithm;
    if (AsndReadSequenceTag(container, &entry) != asndErrOk)
        return asndErrInvalidFormat;
    if ((result = AsndReadAlgorithmIdentifier(&entry, &algorithm)) != asndErrOk)
        return result;
    /* Fires before the items are read, so a visitor sees each algorithm before its digests. */
    if (visitor->vtbl->OnDigestAlgorithm != NULL &&
        (result = visitor->vtbl->OnDigestAlgorithm(visitor, &algorithm)) != asndErrOk)
        return result;
    CBS items;
    if (AsndReadSetTag(&entry, &items) != asndErrOk || CBS_len(&entry) != 0)
        return asndErrInvalidFormat;
    /* An empty item SET makes no OnDigest call. */
    while (CBS_len(&items) != 0)
        if ((result = read_item(&items, visitor)) != asndErrOk)
            return result;
    return asndErrOk;
}

AsndResult AsndParseHashContainer(CBS inHashContainer, AsndHashContainerVisitorInterface* visitor)
{
    if (visitor == NULL || visitor->vtbl == NULL)
        return asndErrInvalidArgument;
    CBS container;
    if (AsndReadSetTag(&inHashContainer, &container) != asndErrOk || CBS_len(&inHashContainer) != 0)
        return asndErrInvalidFormat;
    while (CBS_len(&container) != 0)
    {
        const AsndResult result = read_entry(&container, visitor);
        if (result != asndErrOk)
            return result;
    }
    return asndErrOk;
}
