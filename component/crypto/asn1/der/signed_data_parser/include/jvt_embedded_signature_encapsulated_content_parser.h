/*
 * The encapsulated content of an embedded signature (content type
 * 1.3.6.1.4.1.32473.1800.3.3, checked by the caller). Views alias the
 * caller's input.
 */
#ifndef NVS_CRYPTO_DER_JVT_EMBEDDED_SIGNATURE_ENCAPSULATED_CONTENT_PARSER_H
#define NVS_CRYPTO_DER_JVT_EMBEDDED_SIGNATURE_ENCAPSULATED_CONTENT_PARSER_H

#include "bytestring.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* AsndParseJvtEmbeddedSignatureEncapsulatedContent parses
     * |encapsulatedContent|, which must be exactly one
     *   SEQUENCE {
     *     digestAlgorithm  AlgorithmIdentifier,
     *     digest           OCTET STRING,     -- contents view
     *     attributes       ANY OPTIONAL }    -- at most one element, whole
     * with nothing after. |*outDerEncodedAttributes| is the empty view when
     * the attributes are absent. Returns asndErrInvalidArgument for a null
     * output and asndErrInvalidFormat for anything malformed; the outputs are
     * written only on success. */
    AsndResult AsndParseJvtEmbeddedSignatureEncapsulatedContent(CBS encapsulatedContent,
                                                                AsndAlgorithmIdentifier* outDigestAlgorithm,
                                                                CBS* outDigestValue, CBS* outDerEncodedAttributes);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_JVT_EMBEDDED_SIGNATURE_ENCAPSULATED_CONTENT_PARSER_H */
