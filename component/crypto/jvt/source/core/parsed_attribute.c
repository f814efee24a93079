/*
 * Turns an encoded set of attributes into a list of attribute records, each holding its type and a
 * list of its value elements, and finds attributes by type. JvtParseAttributes hands a visitor to
 * AsndParseAttributes, which calls OnAttribute for each attribute; OnAttribute builds a record,
 * fills its values through ReadValues and appends it to the caller's list. Types and values are
 * CBS views into the parsed bytes, so those bytes must outlive the list. The list must come from
 * JvtParsedAttributesInit before parsing; it is created with DestroyAttribute as its callback, and
 * each record's value list with DestroyValue.
 */
#include "attributes_parser.h"
#include "jvt_parsed_objects.h"
#include "nstdc.h"
#include "well_known_oids.h"

/* Value records are plain heap CBS views. */
static void DestroyValue(void* item)
{
    NstdcFree(item);
}

/* The record's value list is released first, then the heap record itself, which
   JvtParsedAttributeDestroy leaves alone. */
static void DestroyAttribute(void* item)
{
    JvtParsedAttribute* attribute = (JvtParsedAttribute*)item;
    JvtParsedAttributeDestroy(attribute);
    NstdcFree(attribute);
}

JvtResult JvtParsedAttributesInit(JvtParsedAttributes* attributes)
{
    if (attributes == NULL)
        return jvtErrInvalidArgument;
    JvtList* list = NULL;
    JvtResult result = JvtListCreate(&list, DestroyAttribute);
    if (result != jvtOk)
        return result;
    attributes->parsedAttributes = list;
    return jvtOk;
}

void JvtParsedAttributesDestroy(JvtParsedAttributes* attributes)
{
    if (attributes == NULL)
        return;
    JvtListDestroy(attributes->parsedAttributes);
    attributes->parsedAttributes = NULL;
}

JvtResult JvtParsedAttributeInit(JvtParsedAttribute* attribute)
{
    if (attribute == NULL)
        return jvtErrInvalidArgument;
    JvtList* values = NULL;
    JvtResult result = JvtListCreate(&values, DestroyValue);
    if (result != jvtOk)
        return result;
    /* The type stays empty until the visitor sets it; destroy frees only the value list, since the
       type is a view that owns no bytes. */
    attribute->attributeType = AsndMakeEmptyCbs();
    attribute->attributeValues = values;
    return jvtOk;
}

void JvtParsedAttributeDestroy(JvtParsedAttribute* attribute)
{
    if (attribute == NULL)
        return;
    JvtListDestroy(attribute->attributeValues);
    attribute->attributeValues = NULL;
}

/* ---- Attribute visitor --------------------------------------------------- */

typedef struct JvtAttributesVisitor
{
    AsndAttributesVisitorInterface base;
    JvtParsedAttributes* parsedAttributes;
} JvtAttributesVisitor;

/* Reads the values element
 *   attrValues  SET OF AttributeValue    -- nothing after the SET
 * into |attribute|'s value list, one heap view per whole value element. */
static AsndResult ReadValues(CBS attrValues, JvtParsedAttribute* attribute)
{
    CBS set;
    /* The values must be exactly one SET with nothing after it; an empty SET is accepted and
       leaves the record with zero values. */
    if (!CBS_get_asn1(&attrValues, &set, CBS_ASN1_SET) || CBS_len(&attrValues) != 0)
        return asndErrInvalidFormat;
    while (CBS_len(&set) != 0)
    {
        CBS element;
        unsigned tag;
        size_t headerLength;
        /* Each element is kept whole, header included: a value with a 2-byte header and 3 content
           bytes is stored as a 5-byte view. */
        if (!CBS_get_any_asn1_element(&set, &element, &tag, &headerLength))
            return asndErrInvalidFormat;
        CBS* value = (CBS*)NstdcAlloc(sizeof(CBS));
        if (value == NULL)
            return asndErrBadAlloc;
        *value = element;
        /* A refused push leaves the view outside the list, so it is freed here; views pushed
           earlier stay and are freed when OnAttribute destroys the record. */
        if (JvtListPushBack(attribute->attributeValues, value) != jvtOk)
        {
            NstdcFree(value);
            return asndErrBadAlloc;
        }
    }
    return asndErrOk;
}

static AsndResult OnAttribute(AsndAttributesVisitorInterface* base, CBS* attrType, CBS* attrValues)
{
    JvtAttributesVisitor* visitor = (JvtAttributesVisitor*)base;
    if (visitor == NULL || visitor->parsedAttributes == NULL || attrType == NULL || attrValues == NULL)
        return asndErrInvalidArgument;

    JvtParsedAttribute* attribute = (JvtParsedAttribute*)NstdcAlloc(sizeof(JvtParsedAttribute));
    if (attribute == NULL)
        return asndErrBadAlloc;
    if (JvtParsedAttributeInit(attribute) != jvtOk)
    {
        NstdcFree(attribute);
        return asndErrBadAlloc;
    }
    attribute->attributeType = *attrType;

    AsndResult result = ReadValues(*attrValues, attribute);
    /* The record is appended only after all its values were read; until then it belongs to this
       function, and any failure destroys it with the values read so far. */
    if (result == asndErrOk && JvtListPushBack(visitor->parsedAttributes->parsedAttributes, attribute) != jvtOk)
        result = asndErrBadAlloc;
    if (result != asndErrOk)
        DestroyAttribute(attribute);
    return result;
}

static const AsndAttributesVisitorVtbl jvtAttributesVisitorVtbl = {OnAttribute};

JvtResult JvtParseAttributes(CBS attributes, AsndTag tag, JvtParsedAttributes* outParsedAttributes)
{
    if (outParsedAttributes == NULL || outParsedAttributes->parsedAttributes == NULL)
        return jvtErrInvalidArgument;
    JvtAttributesVisitor visitor;
    visitor.base.vtbl = &jvtAttributesVisitorVtbl;
    visitor.parsedAttributes = outParsedAttributes;
    /* Any failure of the walk, a refused allocation included, is reported as jvtErrInvalidFormat;
       records appended for earlier attributes stay in the list. */
    if (AsndParseAttributes(attributes, tag, &visitor.base) != asndErrOk)
        return jvtErrInvalidFormat;
    return jvtOk;
}

/* ---- Lookups ------------------------------------------------------------- */

const CBS* LocateAttributeWithSingleValue(const JvtParsedAttributes* parsedAttributes, const CBS* attributeType)
{
    if (parsedAttributes == NULL || parsedAttributes->parsedAttributes == NULL || attributeType == NULL)
        return NULL;
    const JvtList* list = parsedAttributes->parsedAttributes;
    for (JvtListIterator it = JvtListGetBegin(list); it != JvtListGetEnd(list); it = JvtListIteratorGetNext(it))
    {
        const JvtParsedAttribute* attribute = (const JvtParsedAttribute*)JvtListIteratorGetItem(it);
        if (AsndIsEqualCbs(&attribute->attributeType, attributeType) != asndErrOk)
            continue;
        /* A matching type with zero or several values is passed over and the search goes on, so
           the first record of that type with exactly one value wins; the view returned belongs to
           that record's value list. */
        if (JvtListGetSize(attribute->attributeValues) == 1)
            return (const CBS*)JvtListGetFront(attribute->attributeValues);
    }
    return NULL;
}

const CBS* LocateCounterSignatureAttribute(const JvtParsedAttributes* parsedAttributes)
{
    return LocateAttributeWithSingleValue(parsedAttributes, AsndOidCmsAttribute_Rfc3161CounterSignature());
}
