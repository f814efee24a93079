/*
 * CMS attribute sets (RFC 5652 signedAttrs and unsignedAttrs), read through
 * a visitor, and the reader of one Attribute. Views alias the caller's
 * input; results and the visitor convention are those of read_utils.h.
 */
#ifndef NVS_CRYPTO_DER_ATTRIBUTES_PARSER_H
#define NVS_CRYPTO_DER_ATTRIBUTES_PARSER_H

#include "bytestring.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct AsndAttributesVisitorInterface AsndAttributesVisitorInterface;

    typedef struct AsndAttributesVisitorVtbl
    {
        /* |attrType|: OID contents; |attrValues|: the values element whole (in
         * CMS the SET OF values with its header). */
        AsndResult (*OnAttribute)(AsndAttributesVisitorInterface* visitor, CBS* attrType, CBS* attrValues);
    } AsndAttributesVisitorVtbl;

    struct AsndAttributesVisitorInterface
    {
        const AsndAttributesVisitorVtbl* vtbl;
    };

    /* AsndParseAttributes parses |attributes|, which must be exactly one
     * element tagged |tag| (for a SignerInfo's attribute sets
     * AsndConstructContextSpecificTag(0) or (1)) with nothing after, whose
     * contents are one or more Attributes, each reported with OnAttribute. A
     * primitive |tag| and empty contents are asndErrInvalidFormat. Returns
     * asndErrInvalidArgument for a null visitor (before reading anything), or
     * the first non-zero callback result unchanged. */
    AsndResult AsndParseAttributes(CBS attributes, AsndTag tag, AsndAttributesVisitorInterface* visitor);

    /* AsndReadAttribute reads from |parent|
     *   Attribute ::= SEQUENCE {
     *     attrType    OBJECT IDENTIFIER,   -- contents view
     *     attrValues  ANY }                -- exactly one element, whole
     * with nothing after. Returns asndErrInvalidArgument for a null argument and
     * asndErrInvalidFormat for anything malformed; the outputs are written only
     * on success. */
    AsndResult AsndReadAttribute(CBS* parent, CBS* outAttrType, CBS* outAttrValues);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_ATTRIBUTES_PARSER_H */
