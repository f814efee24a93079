/* Parsers of the certificate extensions chain validation needs. Each reads
 * the contents of the extension's extnValue OCTET STRING; every view points
 * into the caller's bytes. */
#include "certificate_parser.h"

/* Walks the three optional fields in the fixed order [0], [1], [2]. Each field that is present is
   handed to its slot as a view of its contents. A null slot skips the call, but the field is still
   consumed. If a slot returns anything other than asndErrOk, the walk stops and that result is
   returned, so earlier slots may already have run. */
AsndResult AsndHandleCertificateExtensionAuthorityKeyIdentifier(
    CBS inExtensionValue, AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface* visitor)
{
    /* Only the table pointer is checked here; each slot is tested for null just before its own
       call. */
    if (visitor == NULL || visitor->vtbl == NULL)
        return asndErrInvalidArgument;

    /* AuthorityKeyIdentifier ::= SEQUENCE {
     *   keyIdentifier             [0] IMPLICIT OCTET STRING OPTIONAL,
     *   authorityCertIssuer       [1] IMPLICIT GeneralNames OPTIONAL,
     *   authorityCertSerialNumber [2] IMPLICIT INTEGER OPTIONAL } */
    CBS sequence;
    /* The SEQUENCE must fill the whole extnValue; any bytes after it fail with
       asndErrInvalidFormat. */
    if (!CBS_get_asn1(&inExtensionValue, &sequence, CBS_ASN1_SEQUENCE) || CBS_len(&inExtensionValue) != 0)
        return asndErrInvalidFormat;

    CBS field;
    int present;
    AsndResult result;
    /* CBS_get_optional_asn1 takes the element only when the next tag matches. A missing field
       therefore sets present to 0 and consumes nothing. */
    if (!CBS_get_optional_asn1(&sequence, &field, &present, CBS_ASN1_CONTEXT_SPECIFIC | 0))
        return asndErrInvalidFormat;
    if (present && visitor->vtbl->OnKeyIdentifier != NULL)
    {
        result = visitor->vtbl->OnKeyIdentifier(visitor, &field);
        if (result != asndErrOk)
            return result;
    }
    /* Unlike [0] and [2], which are matched as plain context-specific tags, [1] is matched against
       the tag AsndConstructContextSpecificTag(1) yields. */
    if (!CBS_get_optional_asn1(&sequence, &field, &present, AsndConstructContextSpecificTag(1)))
        return asndErrInvalidFormat;
    if (present && visitor->vtbl->OnAuthorityCertIssuer != NULL)
    {
        result = visitor->vtbl->OnAuthorityCertIssuer(visitor, &field);
        if (result != asndErrOk)
            return result;
    }
    if (!CBS_get_optional_asn1(&sequence, &field, &present, CBS_ASN1_CONTEXT_SPECIFIC | 2))
        return asndErrInvalidFormat;
    if (present && visitor->vtbl->OnAuthorityCertSerialNumber != NULL)
    {
        result = visitor->vtbl->OnAuthorityCertSerialNumber(visitor, &field);
        if (result != asndErrOk)
            return result;
    }
    /* Bytes left over fail with asndErrInvalidFormat. This covers an unknown field and fields out
       of order, e.g. [2] before [0], because the later reads never match them. */
    return CBS_len(&sequence) == 0 ? asndErrOk : asndErrInvalidFormat;
}

/* Calls OnExtendedKeyUsage once per OID, in encoded order. An empty list makes no calls and
   returns asndErrOk. */
AsndResult AsndHandleCertificateExtensionExtendedKeyUsage(
    CBS inExtensionValue, AsndCertificateExtensionExtendedKeyUsageVisitorInterface* visitor)
{
    if (visitor == NULL || visitor->vtbl == NULL)
        return asndErrInvalidArgument;

    /* SEQUENCE OF OBJECT IDENTIFIER; an empty SEQUENCE is accepted here. */
    CBS sequence;
    if (!CBS_get_asn1(&inExtensionValue, &sequence, CBS_ASN1_SEQUENCE) || CBS_len(&inExtensionValue) != 0)
        return asndErrInvalidFormat;
    /* A non-OID element fails only when it is reached, after earlier OIDs have already been
       delivered. */
    while (CBS_len(&sequence) != 0)
    {
        CBS oid;
        if (!CBS_get_asn1(&sequence, &oid, CBS_ASN1_OBJECT))
            return asndErrInvalidFormat;
        if (visitor->vtbl->OnExtendedKeyUsage != NULL)
        {
            const AsndResult result = visitor->vtbl->OnExtendedKeyUsage(visitor, &oid);
            if (result != asndErrOk)
                return result;
        }
    }
    return asndErrOk;
}

/* Resets the record with its Init function and sets isCritical before parsing. The record may
   therefore hold partial data when a later field fails. */
AsndResult AsndParseCertificateExtensionAuthorityKeyIdentifier(
    int isCritical, CBS inExtensionValue, AsndParsedExtensionAuthorityKeyIdentifier* outParsedExtension)
{
    if (outParsedExtension == NULL)
        return asndErrInvalidArgument;
    AsndParsedExtensionAuthorityKeyIdentifierInit(outParsedExtension);
    outParsedExtension->isCritical = isCritical;
    AsndCertificateExtensionAuthorityKeyIdentifierVisitor visitor;
    AsndCertificateExtensionAuthorityKeyIdentifierVisitorInit(&visitor, outParsedExtension);
    return AsndHandleCertificateExtensionAuthorityKeyIdentifier(inExtensionValue, &visitor.base);
}

/* The record is written only after the OCTET STRING is read, so on failure it is untouched,
   including isCritical. */
AsndResult AsndParseCertificateExtensionSubjectKeyIdentifier(
    int isCritical, CBS inExtensionValue, AsndParsedExtensionSubjectKeyIdentifier* outParsedExtension)
{
    if (outParsedExtension == NULL)
        return asndErrInvalidArgument;
    /* SubjectKeyIdentifier ::= OCTET STRING */
    CBS keyIdentifier;
    if (!CBS_get_asn1(&inExtensionValue, &keyIdentifier, CBS_ASN1_OCTETSTRING) || CBS_len(&inExtensionValue) != 0)
        return asndErrInvalidFormat;
    outParsedExtension->isCritical = isCritical;
    outParsedExtension->subjectKeyIdentifier = keyIdentifier;
    return asndErrOk;
}

/* Example: SEQUENCE { BOOLEAN TRUE, INTEGER 3 } gives isCa 1 and pathLenConstraint 3. An empty
   SEQUENCE gives isCa 0 and pathLenConstraint UINT64_MAX. */
AsndResult AsndParseCertificateExtensionBasicConstraints(int isCritical, CBS inExtensionValue,
                                                         AsndParsedExtensionBasicConstraints* outParsedExtension)
{
    if (outParsedExtension == NULL)
        return asndErrInvalidArgument;

    /* BasicConstraints ::= SEQUENCE {
     *   cA                 BOOLEAN DEFAULT FALSE,  -- an explicit FALSE is accepted
     *   pathLenConstraint  INTEGER (0..MAX) OPTIONAL } */
    CBS sequence;
    if (!CBS_get_asn1(&inExtensionValue, &sequence, CBS_ASN1_SEQUENCE) || CBS_len(&inExtensionValue) != 0)
        return asndErrInvalidFormat;
    int isCa = 0;
    CBS boolean;
    int present;
    if (!CBS_get_optional_asn1(&sequence, &boolean, &present, CBS_ASN1_BOOLEAN))
        return asndErrInvalidFormat;
    if (present && AsndReadBoolean(&boolean, &isCa) != asndErrOk)
        return asndErrInvalidFormat;
    /* Stays UINT64_MAX when pathLenConstraint is absent. */
    uint64_t pathLenConstraint = UINT64_MAX;
    /* CBS_get_asn1_uint64 needs an INTEGER tag and rejects negative values and values that do not
       fit in 64 bits. */
    if (CBS_len(&sequence) != 0 && !CBS_get_asn1_uint64(&sequence, &pathLenConstraint))
        return asndErrInvalidFormat;
    /* Anything after the integer, or a second element where the BOOLEAN was missing, fails here. */
    if (CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;

    outParsedExtension->isCritical = isCritical;
    outParsedExtension->isCa = isCa;
    outParsedExtension->pathLenConstraint = pathLenConstraint;
    return asndErrOk;
}

/* Errors from AsndParseBitString pass through unchanged. The record is written only on success. */
AsndResult AsndParseCertificateExtensionKeyUsage(int isCritical, CBS inExtensionValue,
                                                 AsndParsedExtensionKeyUsage* outParsedExtension)
{
    if (outParsedExtension == NULL)
        return asndErrInvalidArgument;
    /* KeyUsage ::= BIT STRING */
    CBS contents;
    if (!CBS_get_asn1(&inExtensionValue, &contents, CBS_ASN1_BITSTRING) || CBS_len(&inExtensionValue) != 0)
        return asndErrInvalidFormat;
    AsndParsedBitString keyUsage;
    const AsndResult result = AsndParseBitString(contents, &keyUsage);
    if (result != asndErrOk)
        return result;
    outParsedExtension->isCritical = isCritical;
    outParsedExtension->keyUsage = keyUsage;
    return asndErrOk;
}

/* Resets the record and sets isCritical, then fills it through a visitor bound to it. Partial data
   may remain on failure. */
AsndResult AsndParseCertificateExtensionExtendedKeyUsage(int isCritical, CBS inExtensionValue,
                                                         AsndParsedExtensionExtendedKeyUsage* outParsedExtension)
{
    if (outParsedExtension == NULL)
        return asndErrInvalidArgument;
    AsndParsedExtensionExtendedKeyUsageInit(outParsedExtension);
    outParsedExtension->isCritical = isCritical;
    AsndCertificateExtensionExtendedKeyUsageVisitor visitor;
    AsndCertificateExtensionExtendedKeyUsageVisitorInit(&visitor, outParsedExtension);
    return AsndHandleCertificateExtensionExtendedKeyUsage(inExtensionValue, &visitor.base);
}
