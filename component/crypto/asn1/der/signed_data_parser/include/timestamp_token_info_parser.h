/*
 * RFC 3161 TSTInfo, the content of a time-stamp token, read through a
 * visitor. Views alias the caller's input; results and the visitor
 * convention are those of read_utils.h. For the TSTInfo as a flat record see
 * parsed_timestamp_token_info.h.
 */
#ifndef NVS_CRYPTO_DER_TIMESTAMP_TOKEN_INFO_PARSER_H
#define NVS_CRYPTO_DER_TIMESTAMP_TOKEN_INFO_PARSER_H

#include <stdint.h>

#include "bytestring.h"
#include "der_time.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct AsndTimestampTokenInfoVisitorInterface AsndTimestampTokenInfoVisitorInterface;

    /* Callbacks of AsndParseTimestampTokenInfo, in document order. A null entry
     * is skipped. */
    typedef struct AsndTimestampTokenInfoVisitorVtbl
    {
        AsndResult (*OnVersion)(AsndTimestampTokenInfoVisitorInterface* visitor, uint64_t version);
        /* |policy|: OID contents. */
        AsndResult (*OnPolicy)(AsndTimestampTokenInfoVisitorInterface* visitor, CBS* policy);
        /* |hashedMessage|: OCTET STRING contents. */
        AsndResult (*OnMessageImprint)(AsndTimestampTokenInfoVisitorInterface* visitor,
                                       const AsndAlgorithmIdentifier* hashAlgorithm, CBS* hashedMessage);
        /* |serialNumber|: INTEGER contents, not checked. */
        AsndResult (*OnSerialNumber)(AsndTimestampTokenInfoVisitorInterface* visitor, CBS* serialNumber);
        AsndResult (*OnGenTime)(AsndTimestampTokenInfoVisitorInterface* visitor, der_time_t genTime);
        AsndResult (*OnAccuracy)(AsndTimestampTokenInfoVisitorInterface* visitor, const AsndAccuracy* accuracy);
        AsndResult (*OnOrdering)(AsndTimestampTokenInfoVisitorInterface* visitor, int ordering);
        /* |nonce|: INTEGER contents, not checked. */
        AsndResult (*OnNonce)(AsndTimestampTokenInfoVisitorInterface* visitor, CBS* nonce);
        /* |tsa|: the [0] element whole. */
        AsndResult (*OnTsa)(AsndTimestampTokenInfoVisitorInterface* visitor, CBS* tsa);
        /* |oid| and |value|: contents views; |isCritical| 0 or 1. */
        AsndResult (*OnExtension)(AsndTimestampTokenInfoVisitorInterface* visitor, CBS* oid, int isCritical,
                                  CBS* value);
    } AsndTimestampTokenInfoVisitorVtbl;

    struct AsndTimestampTokenInfoVisitorInterface
    {
        const AsndTimestampTokenInfoVisitorVtbl* vtbl;
    };

    /* AsndParseTimestampTokenInfo parses |timestampTokenInfo|, which must be
     * exactly one
     *   TSTInfo ::= SEQUENCE {
     *     version         INTEGER,
     *     policy          OBJECT IDENTIFIER,
     *     messageImprint  MessageImprint,
     *     serialNumber    INTEGER,
     *     genTime         GeneralizedTime,           -- fraction allowed
     *     accuracy        Accuracy OPTIONAL,
     *     ordering        BOOLEAN OPTIONAL,          -- 00 or FF
     *     nonce           INTEGER OPTIONAL,
     *     tsa             [0] GeneralName OPTIONAL,  -- constructed, whole
     *     extensions      [1] IMPLICIT SEQUENCE OF Extension OPTIONAL }
     * with nothing after. Returns asndErrInvalidArgument for a null visitor
     * (before reading anything), asndErrInvalidFormat for a malformed
     * structure, or the first non-zero callback result unchanged. */
    AsndResult AsndParseTimestampTokenInfo(CBS timestampTokenInfo, AsndTimestampTokenInfoVisitorInterface* visitor);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_TIMESTAMP_TOKEN_INFO_PARSER_H */
