/*
 * The hash container, the encapsulated content of a hash catalog (content
 * type 1.3.6.1.4.1.32473.1800.3.2, checked by the caller), read through a
 * visitor. Views alias the caller's input; results and the visitor
 * convention are those of read_utils.h. For the container as a tree see
 * hash_container_visitor.h.
 */
#ifndef NVS_CRYPTO_DER_HASH_CONTAINER_PARSER_H
#define NVS_CRYPTO_DER_HASH_CONTAINER_PARSER_H

#include "bytestring.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct AsndHashContainerVisitorInterface AsndHashContainerVisitorInterface;

    /* Callbacks of AsndParseHashContainer, in document order. A null entry is
     * skipped. */
    typedef struct AsndHashContainerVisitorVtbl
    {
        /* Starts an entry. */
        AsndResult (*OnDigestAlgorithm)(AsndHashContainerVisitorInterface* visitor,
                                        const AsndAlgorithmIdentifier* algorithm);
        /* Starts an item of the current entry; |digest|: OCTET STRING contents. */
        AsndResult (*OnDigest)(AsndHashContainerVisitorInterface* visitor, CBS* digest);
        /* An attribute of the current item; |attrType|: OID contents,
         * |attrValues|: the values element whole. */
        AsndResult (*OnAttribute)(AsndHashContainerVisitorInterface* visitor, CBS* attrType, CBS* attrValues);
    } AsndHashContainerVisitorVtbl;

    struct AsndHashContainerVisitorInterface
    {
        const AsndHashContainerVisitorVtbl* vtbl;
    };

    /* AsndParseHashContainer parses |inHashContainer|, which must be exactly
     * one
     *   container ::= SET OF entry
     *   entry     ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier,
     *                            digests SET OF item }
     *   item      ::= SEQUENCE { digest OCTET STRING,
     *                            attributes SET OF Attribute OPTIONAL }
     *   Attribute ::= SEQUENCE { attrType OBJECT IDENTIFIER, attrValues ANY }
     * with nothing after it at any level. Empty SETs are accepted everywhere.
     * Returns asndErrInvalidArgument for a null visitor (before reading
     * anything), asndErrInvalidFormat for a malformed structure, or the first
     * non-zero callback result unchanged. */
    AsndResult AsndParseHashContainer(CBS inHashContainer, AsndHashContainerVisitorInterface* visitor);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_HASH_CONTAINER_PARSER_H */
