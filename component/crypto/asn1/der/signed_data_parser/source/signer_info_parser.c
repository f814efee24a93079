/*
 * Parses a DER CMS SignerInfo and reports its fields in encoding order to the visitor's callbacks:
 * version, signer identifier, digest algorithm, optional [0] signed attributes, signature
 * algorithm, signature, and optional [1] unsigned attributes. Every step reads from the same
 * |sequence| cursor, so the order of the reads is the order in which the fields must appear. A
 * null callback is skipped. A callback's non-ok result stops parsing and is returned unchanged.
 * Bytes left after the last field make the whole parse asndErrInvalidFormat.
 */
#include "signer_info_parser.h"

#include "versioned_sequence.h"

/* Reads the SignerIdentifier and reports it. */
static AsndResult read_signer_identifier(CBS* sequence, AsndSignerInfoVisitorInterface* visitor)
{
    const AsndSignerInfoVisitorVtbl* vtbl = visitor->vtbl;
    /* A SEQUENCE tag selects IssuerAndSerialNumber; anything else must be the [0] subject key
       identifier form. */
    if (CBS_peek_asn1_tag(sequence, CBS_ASN1_SEQUENCE))
    {
        CBS issuerAndSerial;
        CBS issuer;
        CBS serial;
        /* The issuer is taken as any single element and is not checked as a Name. The serial must
           be an INTEGER, and nothing may follow it inside the SEQUENCE. */
        if (!CBS_get_asn1(sequence, &issuerAndSerial, CBS_ASN1_SEQUENCE) ||
            !CBS_get_any_asn1_element(&issuerAndSerial, &issuer, NULL, NULL) ||
            AsndReadIntegerTag(&issuerAndSerial, &serial) != asndErrOk || CBS_len(&issuerAndSerial) != 0)
            return asndErrInvalidFormat;
        return vtbl->OnIssuerAndSerial != NULL ? vtbl->OnIssuerAndSerial(visitor, &issuer, &serial) : asndErrOk;
    }
    /* Only the constructed [0] wrapping an OCTET STRING is taken; the
     * primitive [0] fails on its tag here. */
    CBS wrapped;
    CBS keyIdentifier;
    if (AsndReadConstructedTag(sequence, &wrapped, AsndConstructContextSpecificTag(0)) != asndErrOk ||
        AsndReadOctetStringTag(&wrapped, &keyIdentifier) != asndErrOk || CBS_len(&wrapped) != 0)
        return asndErrInvalidFormat;
    return vtbl->OnSubjectKeyIdentifier != NULL ? vtbl->OnSubjectKeyIdentifier(visitor, &keyIdentifier) : asndErrOk;
}

/* Reads an optional constructed [tagNumber] element whole. */
static int read_optional_element(CBS* sequence, uint8_t tagNumber, CBS* element, int* present)
{
    const AsndTag tag = AsndConstructContextSpecificTag(tagNumber);
    *present = CBS_peek_asn1_tag(sequence, tag);
    /* Returns 1 with |*present| set to 0 when the tag is absent. When the tag is present, the
       element is taken with its tag and length, so callbacks see the whole [n] encoding. */
    return !*present || CBS_get_asn1_element(sequence, element, tag);
}

AsndResult AsndParseSignerInfo(CBS signerInfo, AsndSignerInfoVisitorInterface* visitor)
{
    /* Checked before any input is read, so a bad visitor is refused even for malformed data. */
    if (visitor == NULL || visitor->vtbl == NULL)
        return asndErrInvalidArgument;
    const AsndSignerInfoVisitorVtbl* vtbl = visitor->vtbl;
    AsndResult result;
    CBS sequence;
    uint64_t version;
    if ((result = AsndReadVersionedSequence(signerInfo, &sequence, &version)) != asndErrOk)
        return result;
    if (vtbl->OnVersion != NULL && (result = vtbl->OnVersion(visitor, version)) != asndErrOk)
        return result;

    if ((result = read_signer_identifier(&sequence, visitor)) != asndErrOk)
        return result;

    AsndAlgorithmIdentifier digestAlgorithm;
    if ((result = AsndReadAlgorithmIdentifier(&sequence, &digestAlgorithm)) != asndErrOk)
        return result;
    if (vtbl->OnDigestAlgorithm != NULL && (result = vtbl->OnDigestAlgorithm(visitor, &digestAlgorithm)) != asndErrOk)
        return result;

    CBS signedAttributes;
    int present;
    /* Only a constructed [0] counts as present; any other element is left in place for the
       signature AlgorithmIdentifier read that follows. */
    if (!read_optional_element(&sequence, 0, &signedAttributes, &present))
        return asndErrInvalidFormat;
    if (present && vtbl->OnSignedAttributes != NULL &&
        (result = vtbl->OnSignedAttributes(visitor, &signedAttributes)) != asndErrOk)
        return result;

    AsndAlgorithmIdentifier signatureAlgorithm;
    if ((result = AsndReadAlgorithmIdentifier(&sequence, &signatureAlgorithm)) != asndErrOk)
        return result;
    if (vtbl->OnSignatureAlgorithm != NULL &&
        (result = vtbl->OnSignatureAlgorithm(visitor, &signatureAlgorithm)) != asndErrOk)
        return result;

    CBS signature;
    if (AsndReadOctetStringTag(&sequence, &signature) != asndErrOk)
        return asndErrInvalidFormat;
    if (vtbl->OnSignature != NULL && (result = vtbl->OnSignature(visitor, &signature)) != asndErrOk)
        return result;

    CBS unsignedAttributes;
    if (!read_optional_element(&sequence, 1, &unsignedAttributes, &present))
        return asndErrInvalidFormat;
    if (present && vtbl->OnUnsignedAttributes != NULL &&
        (result = vtbl->OnUnsignedAttributes(visitor, &unsignedAttributes)) != asndErrOk)
        return result;

    return CBS_len(&sequence) == 0 ? asndErrOk : asndErrInvalidFormat;
}
