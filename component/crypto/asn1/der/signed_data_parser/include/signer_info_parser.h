/*
 * CMS SignerInfo (RFC 5652), read through a visitor. Views alias the
 * caller's input; results and the visitor convention are those of
 * read_utils.h.
 */
#ifndef NVS_CRYPTO_DER_SIGNER_INFO_PARSER_H
#define NVS_CRYPTO_DER_SIGNER_INFO_PARSER_H

#include <stdint.h>

#include "bytestring.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct AsndSignerInfoVisitorInterface AsndSignerInfoVisitorInterface;

    /* Callbacks of AsndParseSignerInfo, in document order. A null entry is
     * skipped. */
    typedef struct AsndSignerInfoVisitorVtbl
    {
        AsndResult (*OnVersion)(AsndSignerInfoVisitorInterface* visitor, uint64_t version);
        /* |issuer|: the issuer Name element whole; |serial|: INTEGER contents. */
        AsndResult (*OnIssuerAndSerial)(AsndSignerInfoVisitorInterface* visitor, CBS* issuer, CBS* serial);
        /* |keyIdentifier|: the OCTET STRING contents. */
        AsndResult (*OnSubjectKeyIdentifier)(AsndSignerInfoVisitorInterface* visitor, CBS* keyIdentifier);
        AsndResult (*OnDigestAlgorithm)(AsndSignerInfoVisitorInterface* visitor,
                                        const AsndAlgorithmIdentifier* algorithm);
        /* |element|: the [0] element whole; read it with AsndParseAttributes and
         * the tag AsndConstructContextSpecificTag(0). */
        AsndResult (*OnSignedAttributes)(AsndSignerInfoVisitorInterface* visitor, CBS* element);
        AsndResult (*OnSignatureAlgorithm)(AsndSignerInfoVisitorInterface* visitor,
                                           const AsndAlgorithmIdentifier* algorithm);
        /* |signature|: the OCTET STRING contents. */
        AsndResult (*OnSignature)(AsndSignerInfoVisitorInterface* visitor, CBS* signature);
        /* |element|: the [1] element whole. */
        AsndResult (*OnUnsignedAttributes)(AsndSignerInfoVisitorInterface* visitor, CBS* element);
    } AsndSignerInfoVisitorVtbl;

    struct AsndSignerInfoVisitorInterface
    {
        const AsndSignerInfoVisitorVtbl* vtbl;
    };

    /* AsndParseSignerInfo parses |signerInfo|, which must be exactly one
     *   SignerInfo ::= SEQUENCE {
     *     version             INTEGER,
     *     sid                 SignerIdentifier,
     *     digestAlgorithm     AlgorithmIdentifier,
     *     signedAttrs         [0] SET OF Attribute OPTIONAL,   -- element whole
     *     signatureAlgorithm  AlgorithmIdentifier,
     *     signature           OCTET STRING,
     *     unsignedAttrs       [1] SET OF Attribute OPTIONAL }  -- element whole
     *   SignerIdentifier ::= CHOICE {
     *     issuerAndSerialNumber  SEQUENCE { issuer ANY, serialNumber INTEGER },
     *     subjectKeyIdentifier   [0] { OCTET STRING } }
     * with nothing after. The subject key identifier is accepted only as the
     * constructed A0 len 04 len id; the primitive 80 len id that RFC 5652's
     * implicit tagging writes is asndErrInvalidFormat. Returns
     * asndErrInvalidArgument for a null visitor (before reading anything),
     * asndErrInvalidFormat for a malformed structure, or the first non-zero
     * callback result unchanged. */
    AsndResult AsndParseSignerInfo(CBS signerInfo, AsndSignerInfoVisitorInterface* visitor);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_SIGNER_INFO_PARSER_H */
