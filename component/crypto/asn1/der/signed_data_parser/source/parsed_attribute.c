/*
 * Resets the two views of an attribute record. Cleaning is the same reset, because the record owns
 * no memory.
 */
#include "parsed_attribute.h"

#include "read_utils.h"

void AsndParsedAttributeInit(AsndParsedAttribute* attribute)
{
    if (attribute == NULL)
        return;
    attribute->attrType = AsndMakeEmptyCbs();
    attribute->attrValues = AsndMakeEmptyCbs();
}

void AsndParsedAttributeClean(AsndParsedAttribute* attribute)
{
    AsndParsedAttributeInit(attribute);
}
