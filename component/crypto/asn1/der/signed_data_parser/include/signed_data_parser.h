/*
 * CMS SignedData (RFC 5652) and a SET OF SignedData, read through visitors.
 *
 * The parsers check structure only: what the fields mean (content types,
 * versions, algorithms) is for their callers to decide. Every view handed
 * to a visitor aliases the caller's input, which must outlive it. Results,
 * views and the visitor convention are those of read_utils.h.
 */
#ifndef NVS_CRYPTO_DER_SIGNED_DATA_PARSER_H
#define NVS_CRYPTO_DER_SIGNED_DATA_PARSER_H

#include <stdint.h>

#include "bytestring.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct AsndSignedDataVisitorInterface AsndSignedDataVisitorInterface;

    /* Callbacks of AsndParseSignedData, in document order. A null entry is
     * skipped. */
    typedef struct AsndSignedDataVisitorVtbl
    {
        AsndResult (*OnVersion)(AsndSignedDataVisitorInterface* visitor, uint64_t version);
        AsndResult (*OnDigestAlgorithm)(AsndSignedDataVisitorInterface* visitor,
                                        const AsndAlgorithmIdentifier* algorithm);
        /* |element|: the encapContentInfo element whole. */
        AsndResult (*OnEncapsulatedContent)(AsndSignedDataVisitorInterface* visitor, CBS* element);
        /* |element|: one element of certificates, whole; not parsed here. */
        AsndResult (*OnCertificate)(AsndSignedDataVisitorInterface* visitor, CBS* element);
        /* |element|: one element of crls, whole. */
        AsndResult (*OnCrl)(AsndSignedDataVisitorInterface* visitor, CBS* element);
        /* |element|: one SignerInfo, whole (see signer_info_parser.h). */
        AsndResult (*OnSignerInfo)(AsndSignedDataVisitorInterface* visitor, CBS* element);
    } AsndSignedDataVisitorVtbl;

    struct AsndSignedDataVisitorInterface
    {
        const AsndSignedDataVisitorVtbl* vtbl;
    };

    typedef struct AsndSignedDataSetVisitorInterface AsndSignedDataSetVisitorInterface;

    typedef struct AsndSignedDataSetVisitorVtbl
    {
        /* |element|: one element of the SET, whole, of any tag. */
        AsndResult (*OnSignedData)(AsndSignedDataSetVisitorInterface* visitor, CBS* element);
    } AsndSignedDataSetVisitorVtbl;

    struct AsndSignedDataSetVisitorInterface
    {
        const AsndSignedDataSetVisitorVtbl* vtbl;
    };

    /* AsndParseSignedData parses |signedData|, which must be exactly one
     *   SignedData ::= SEQUENCE {
     *     version           INTEGER,                        -- OnVersion
     *     digestAlgorithms  SET OF AlgorithmIdentifier,     -- OnDigestAlgorithm each
     *     encapContentInfo  ANY,                            -- OnEncapsulatedContent
     *     certificates      [0] IMPLICIT SET OF ANY OPTIONAL,  -- OnCertificate each
     *     crls              [1] IMPLICIT SET OF ANY OPTIONAL,  -- OnCrl each
     *     signerInfos       SET OF ANY }                    -- OnSignerInfo each
     * with nothing after it and nothing after signerInfos. Empty SETs are
     * accepted. Returns asndErrInvalidArgument for a null visitor (before
     * reading anything), asndErrInvalidFormat for a malformed structure, or the
     * first non-zero callback result unchanged. */
    AsndResult AsndParseSignedData(CBS signedData, AsndSignedDataVisitorInterface* visitor);

    /* AsndParseSignedDataSet parses |signedDataSet|, which must be exactly one
     * SET, and reports each element of it, of any tag, with OnSignedData. An
     * empty SET is accepted. Results as AsndParseSignedData. */
    AsndResult AsndParseSignedDataSet(CBS signedDataSet, AsndSignedDataSetVisitorInterface* visitor);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_SIGNED_DATA_PARSER_H */
