/*
 * Splits the encapsulated content of a JVT embedded signature into three views into the input
 * bytes. The content is a SEQUENCE of an AlgorithmIdentifier, an OCTET STRING digest and an
 * optional trailing element of attributes.
 */
#include "jvt_embedded_signature_encapsulated_content_parser.h"

AsndResult AsndParseJvtEmbeddedSignatureEncapsulatedContent(CBS encapsulatedContent,
                                                            AsndAlgorithmIdentifier* outDigestAlgorithm,
                                                            CBS* outDigestValue, CBS* outDerEncodedAttributes)
{
    if (outDigestAlgorithm == NULL || outDigestValue == NULL || outDerEncodedAttributes == NULL)
        return asndErrInvalidArgument;
    CBS sequence;
    AsndAlgorithmIdentifier algorithm;
    CBS digest;
    CBS attributes = AsndMakeEmptyCbs();
    /* The input must be exactly one SEQUENCE with nothing after it, and the outputs are written
       only once every field has been read. */
    if (!CBS_get_asn1(&encapsulatedContent, &sequence, CBS_ASN1_SEQUENCE) || CBS_len(&encapsulatedContent) != 0)
        return asndErrInvalidFormat;
    const AsndResult result = AsndReadAlgorithmIdentifier(&sequence, &algorithm);
    if (result != asndErrOk)
        return result;
    if (AsndReadOctetStringTag(&sequence, &digest) != asndErrOk)
        return asndErrInvalidFormat;
    /* Attributes keep their whole encoding, tag and length included, and stay an empty view when
       the sequence ends after the digest. Any element after them is refused by the next check. */
    if (CBS_len(&sequence) != 0 && !CBS_get_any_asn1_element(&sequence, &attributes, NULL, NULL))
        return asndErrInvalidFormat;
    if (CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    *outDigestAlgorithm = algorithm;
    *outDigestValue = digest;
    *outDerEncodedAttributes = attributes;
    return asndErrOk;
}
