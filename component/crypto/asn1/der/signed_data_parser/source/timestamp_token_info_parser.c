/*
 * Parses a DER time-stamp TSTInfo and reports its fields to the visitor's callbacks in encoding
 * order. The required fields come first: version, policy OID, message imprint, serial number and
 * generation time. Then come the optional accuracy, ordering, nonce, [0] TSA name and [1]
 * extensions. Each optional field is recognised only by its tag at the cursor, so a field out of
 * order is left unread and the trailing checks reject it. A null callback is skipped, and a
 * callback's non-ok result is returned at once.
 */
#include "timestamp_token_info_parser.h"

#include "versioned_sequence.h"

/* Reports each Extension of the [1] element's contents. */
static AsndResult read_extensions(CBS* sequence, AsndTimestampTokenInfoVisitorInterface* visitor)
{
    CBS extensions;
    /* Fails when the next element is not [1], so any other trailing element ends the parse with
       this call's error. */
    AsndResult result = AsndReadConstructedTag(sequence, &extensions, AsndConstructContextSpecificTag(1));
    if (result != asndErrOk)
        return result;
    /* An empty [1] is accepted and reports nothing. Extensions go to OnExtension one at a time, so
       when a callback fails, the earlier extensions have already been reported. */
    while (CBS_len(&extensions) != 0)
    {
        CBS extension;
        CBS oid;
        CBS value;
        int isCritical;
        if ((result = AsndReadSequenceTag(&extensions, &extension)) != asndErrOk ||
            (result = AsndParseCertificateExtension(extension, &oid, &isCritical, &value)) != asndErrOk)
            return result;
        if (visitor->vtbl->OnExtension != NULL &&
            (result = visitor->vtbl->OnExtension(visitor, &oid, isCritical, &value)) != asndErrOk)
            return result;
    }
    return asndErrOk;
}

AsndResult AsndParseTimestampTokenInfo(CBS timestampTokenInfo, AsndTimestampTokenInfoVisitorInterface* visitor)
{
    if (visitor == NULL || visitor->vtbl == NULL)
        return asndErrInvalidArgument;
    const AsndTimestampTokenInfoVisitorVtbl* vtbl = visitor->vtbl;
    AsndResult result;
    CBS sequence;
    uint64_t version;
    if ((result = AsndReadVersionedSequence(timestampTokenInfo, &sequence, &version)) != asndErrOk)
        return result;
    if (vtbl->OnVersion != NULL && (result = vtbl->OnVersion(visitor, version)) != asndErrOk)
        return result;

    CBS policy;
    if (!CBS_get_asn1(&sequence, &policy, CBS_ASN1_OBJECT))
        return asndErrInvalidFormat;
    if (vtbl->OnPolicy != NULL && (result = vtbl->OnPolicy(visitor, &policy)) != asndErrOk)
        return result;

    AsndAlgorithmIdentifier hashAlgorithm;
    CBS hashedMessage;
    if ((result = AsndReadMessageImprint(&sequence, &hashAlgorithm, &hashedMessage)) != asndErrOk)
        return result;
    if (vtbl->OnMessageImprint != NULL &&
        (result = vtbl->OnMessageImprint(visitor, &hashAlgorithm, &hashedMessage)) != asndErrOk)
        return result;

    CBS serialNumber;
    if (AsndReadIntegerTag(&sequence, &serialNumber) != asndErrOk)
        return asndErrInvalidFormat;
    if (vtbl->OnSerialNumber != NULL && (result = vtbl->OnSerialNumber(visitor, &serialNumber)) != asndErrOk)
        return result;

    der_time_t genTime;
    if (!CBS_get_asn1_generalized_time(&sequence, &genTime, 1))
        return asndErrInvalidFormat;
    if (vtbl->OnGenTime != NULL && (result = vtbl->OnGenTime(visitor, genTime)) != asndErrOk)
        return result;

    /* Accuracy is the only optional SEQUENCE at this point, so its tag alone selects it. */
    if (CBS_peek_asn1_tag(&sequence, CBS_ASN1_SEQUENCE))
    {
        AsndAccuracy accuracy;
        if ((result = AsndReadAccuracy(&sequence, &accuracy)) != asndErrOk)
            return result;
        if (vtbl->OnAccuracy != NULL && (result = vtbl->OnAccuracy(visitor, &accuracy)) != asndErrOk)
            return result;
    }

    CBS orderingContents;
    int present;
    /* |orderingContents| holds only the BOOLEAN's contents, which AsndReadBoolean decodes. When
       the field is absent, no callback is made. */
    if (!CBS_get_optional_asn1(&sequence, &orderingContents, &present, CBS_ASN1_BOOLEAN))
        return asndErrInvalidFormat;
    if (present)
    {
        int ordering;
        if (AsndReadBoolean(&orderingContents, &ordering) != asndErrOk)
            return asndErrInvalidFormat;
        if (vtbl->OnOrdering != NULL && (result = vtbl->OnOrdering(visitor, ordering)) != asndErrOk)
            return result;
    }

    CBS nonce;
    /* The nonce is reported as the INTEGER's contents, without its tag and length. */
    if (!CBS_get_optional_asn1(&sequence, &nonce, &present, CBS_ASN1_INTEGER))
        return asndErrInvalidFormat;
    if (present && vtbl->OnNonce != NULL && (result = vtbl->OnNonce(visitor, &nonce)) != asndErrOk)
        return result;

    const AsndTag tsaTag = AsndConstructContextSpecificTag(0);
    if (CBS_peek_asn1_tag(&sequence, tsaTag))
    {
        CBS tsa;
        /* The TSA [0] element is passed whole, with its tag and length. */
        if (!CBS_get_asn1_element(&sequence, &tsa, tsaTag))
            return asndErrInvalidFormat;
        if (vtbl->OnTsa != NULL && (result = vtbl->OnTsa(visitor, &tsa)) != asndErrOk)
            return result;
    }

    /* Extensions are read only when bytes remain, so their absence is accepted; after them,
       nothing may follow. */
    if (CBS_len(&sequence) != 0 && (result = read_extensions(&sequence, visitor)) != asndErrOk)
        return result;
    return CBS_len(&sequence) == 0 ? asndErrOk : asndErrInvalidFormat;
}
