/*
 * One attribute of a hash container item: the node of the parsed hash
 * container tree (parsed_hash_container.h) that holds it. Its views alias
 * the catalog bytes; it owns nothing.
 */
#ifndef NVS_CRYPTO_DER_PARSED_ATTRIBUTE_H
#define NVS_CRYPTO_DER_PARSED_ATTRIBUTE_H

#include "bytestring.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct AsndParsedAttribute
    {
        CBS attrType;   /* OID contents */
        CBS attrValues; /* the values element whole */
    } AsndParsedAttribute;

    /* AsndParsedAttributeInit and AsndParsedAttributeClean empty both views. A
     * null |attribute| is ignored. */
    void AsndParsedAttributeInit(AsndParsedAttribute* attribute);
    void AsndParsedAttributeClean(AsndParsedAttribute* attribute);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_PARSED_ATTRIBUTE_H */
