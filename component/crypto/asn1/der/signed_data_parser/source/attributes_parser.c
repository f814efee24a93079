/*
 * Reads a caller-tagged SET OF Attribute and reports each attribute in order as its OID contents
 * and its whole values element, of any tag; AsndReadAttribute splits a single attribute, and the
 * loop stops at the first malformed one or the first non-zero callback result.
 */
#include "attributes_parser.h"

AsndResult AsndParseAttributes(CBS attributes, AsndTag tag, AsndAttributesVisitorInterface* visitor)
{
    if (visitor == NULL || visitor->vtbl == NULL)
        return asndErrInvalidArgument;
    CBS contents;
    AsndResult result = AsndReadConstructedTag(&attributes, &contents, tag);
    if (result != asndErrOk)
        return result;
    /* Bytes after the tagged element, or an element with no attributes at all, are
       asndErrInvalidFormat. */
    if (CBS_len(&attributes) != 0 || CBS_len(&contents) == 0)
        return asndErrInvalidFormat;
    while (CBS_len(&contents) != 0)
    {
        CBS attrType;
        CBS attrValues;
        if ((result = AsndReadAttribute(&contents, &attrType, &attrValues)) != asndErrOk)
            return result;
        if (visitor->vtbl->OnAttribute != NULL &&
            (result = visitor->vtbl->OnAttribute(visitor, &attrType, &attrValues)) != asndErrOk)
            return result;
    }
    return asndErrOk;
}

AsndResult AsndReadAttribute(CBS* parent, CBS* outAttrType, CBS* outAttrValues)
{
    if (parent == NULL || outAttrType == NULL || outAttrValues == NULL)
        return asndErrInvalidArgument;
    CBS sequence;
    CBS attrType;
    CBS attrValues;
    /* If the SEQUENCE is read but its inside is malformed, parent has already moved past it; the
       outputs are written only on success. */
    if (!CBS_get_asn1(parent, &sequence, CBS_ASN1_SEQUENCE) || !CBS_get_asn1(&sequence, &attrType, CBS_ASN1_OBJECT) ||
        !CBS_get_any_asn1_element(&sequence, &attrValues, NULL, NULL) || CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    *outAttrType = attrType;
    *outAttrValues = attrValues;
    return asndErrOk;
}
