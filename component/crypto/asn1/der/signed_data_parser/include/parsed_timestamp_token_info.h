/*
 * RFC 3161 TSTInfo as a flat record, filled by a visitor over
 * AsndParseTimestampTokenInfo. Every view in the record aliases the
 * caller's input, which must outlive it; the record owns nothing.
 */
#ifndef NVS_CRYPTO_DER_PARSED_TIMESTAMP_TOKEN_INFO_H
#define NVS_CRYPTO_DER_PARSED_TIMESTAMP_TOKEN_INFO_H

#include <stdint.h>

#include "bytestring.h"
#include "der_time.h"
#include "read_utils.h"
#include "timestamp_token_info_parser.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct AsndParsedTimestampTokenInfo
    {
        uint64_t version;
        CBS policy;                            /* OID contents */
        AsndAlgorithmIdentifier hashAlgorithm; /* message imprint algorithm */
        CBS hashedMessage;                     /* message imprint OCTET STRING contents */
        CBS serialNumber;                      /* INTEGER contents */
        der_time_t genTime;
        AsndAccuracy accuracy; /* 0 fields when absent */
        uint8_t ordering;      /* 1 when ordering is TRUE, else 0 */
        CBS nonce;             /* INTEGER contents; empty when absent */
        CBS tsa;               /* the [0] element whole; empty when absent */
    } AsndParsedTimestampTokenInfo;

    /* The visitor that fills a record; its table is
     * asndParsedTimestampTokenInfoVisitorVtbl. */
    typedef struct AsndParsedTimestampTokenInfoVisitor
    {
        AsndTimestampTokenInfoVisitorInterface base;
        AsndParsedTimestampTokenInfo* parsedTimestampTokenInfo;
    } AsndParsedTimestampTokenInfoVisitor;

    extern const AsndTimestampTokenInfoVisitorVtbl asndParsedTimestampTokenInfoVisitorVtbl;

    /* AsndParsedTimestampTokenInfoInit sets every number of |info| to 0 and
     * every view to empty. A null |info| is ignored. */
    void AsndParsedTimestampTokenInfoInit(AsndParsedTimestampTokenInfo* info);

    /* AsndPrepareParsedTimestampTokenInfo parses |timestampTokenInfo| (see
     * AsndParseTimestampTokenInfo) into |*out|, which the caller has set up
     * with AsndParsedTimestampTokenInfoInit: fields absent from the input keep
     * what they held. A critical extension is asndErrNotSupported; non-critical
     * ones are ignored. Returns asndErrInvalidArgument for a null |out| and
     * asndErrInvalidFormat for a malformed input. After a failure the fields
     * read before it have been written. */
    AsndResult AsndPrepareParsedTimestampTokenInfo(CBS timestampTokenInfo, AsndParsedTimestampTokenInfo* out);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_PARSED_TIMESTAMP_TOKEN_INFO_H */
