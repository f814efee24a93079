/*
 * Walks CMS SignedData, and sets of them, in document order and reports each part to a visitor
 * through its vtbl. Every callback is optional: a null entry skips that part. The first callback
 * result other than asndErrOk stops the walk and is returned. Only the digest algorithms are
 * parsed here; the encapsulated content, certificates, CRLs and signer infos go to the visitor as
 * whole elements, tag and length included.
 */
#include "signed_data_parser.h"

#include "versioned_sequence.h"

AsndResult AsndParseSignedData(CBS signedData, AsndSignedDataVisitorInterface* visitor)
{
    if (visitor == NULL || visitor->vtbl == NULL)
        return asndErrInvalidArgument;
    const AsndSignedDataVisitorVtbl* vtbl = visitor->vtbl;
    AsndResult result;
    CBS sequence;
    uint64_t version;
    /* The version is reported before anything else, so a visitor can refuse it before any other
       callback runs. */
    if ((result = AsndReadVersionedSequence(signedData, &sequence, &version)) != asndErrOk)
        return result;
    if (vtbl->OnVersion != NULL && (result = vtbl->OnVersion(visitor, version)) != asndErrOk)
        return result;

    CBS digestAlgorithms;
    if (!CBS_get_asn1(&sequence, &digestAlgorithms, CBS_ASN1_SET))
        return asndErrInvalidFormat;
    /* An empty digestAlgorithms SET is accepted and triggers no callback. */
    while (CBS_len(&digestAlgorithms) != 0)
    {
        AsndAlgorithmIdentifier algorithm;
        if ((result = AsndReadAlgorithmIdentifier(&digestAlgorithms, &algorithm)) != asndErrOk)
            return result;
        if (vtbl->OnDigestAlgorithm != NULL && (result = vtbl->OnDigestAlgorithm(visitor, &algorithm)) != asndErrOk)
            return result;
    }

    CBS encapsulatedContent;
    /* Any single element is taken as the encapsulated content, and its form is left to the visitor
       to check. */
    if (!CBS_get_any_asn1_element(&sequence, &encapsulatedContent, NULL, NULL))
        return asndErrInvalidFormat;
    if (vtbl->OnEncapsulatedContent != NULL &&
        (result = vtbl->OnEncapsulatedContent(visitor, &encapsulatedContent)) != asndErrOk)
        return result;

    CBS certificates;
    int present;
    /* The contents of the [0] field are walked as a list of elements. When the field is absent,
       the loop below does not run. */
    if (!CBS_get_optional_asn1(&sequence, &certificates, &present, AsndConstructContextSpecificTag(0)))
        return asndErrInvalidFormat;
    while (present && CBS_len(&certificates) != 0)
    {
        CBS certificate;
        if (!CBS_get_any_asn1_element(&certificates, &certificate, NULL, NULL))
            return asndErrInvalidFormat;
        if (vtbl->OnCertificate != NULL && (result = vtbl->OnCertificate(visitor, &certificate)) != asndErrOk)
            return result;
    }

    CBS crls;
    /* CRLs follow the same pattern under [1] and are looked for only after the certificates. */
    if (!CBS_get_optional_asn1(&sequence, &crls, &present, AsndConstructContextSpecificTag(1)))
        return asndErrInvalidFormat;
    while (present && CBS_len(&crls) != 0)
    {
        CBS crl;
        if (!CBS_get_any_asn1_element(&crls, &crl, NULL, NULL))
            return asndErrInvalidFormat;
        if (vtbl->OnCrl != NULL && (result = vtbl->OnCrl(visitor, &crl)) != asndErrOk)
            return result;
    }

    CBS signerInfos;
    /* signerInfos is required and must be the last field, so any trailing bytes are refused. */
    if (!CBS_get_asn1(&sequence, &signerInfos, CBS_ASN1_SET) || CBS_len(&sequence) != 0)
        return asndErrInvalidFormat;
    while (CBS_len(&signerInfos) != 0)
    {
        CBS signerInfo;
        if (!CBS_get_any_asn1_element(&signerInfos, &signerInfo, NULL, NULL))
            return asndErrInvalidFormat;
        if (vtbl->OnSignerInfo != NULL && (result = vtbl->OnSignerInfo(visitor, &signerInfo)) != asndErrOk)
            return result;
    }
    return asndErrOk;
}

/* |signedDataSet| must be exactly one SET. Each element in it goes whole to OnSignedData, and an
   empty SET succeeds with no call. */
AsndResult AsndParseSignedDataSet(CBS signedDataSet, AsndSignedDataSetVisitorInterface* visitor)
{
    if (visitor == NULL || visitor->vtbl == NULL)
        return asndErrInvalidArgument;
    CBS set;
    if (!CBS_get_asn1(&signedDataSet, &set, CBS_ASN1_SET) || CBS_len(&signedDataSet) != 0)
        return asndErrInvalidFormat;
    while (CBS_len(&set) != 0)
    {
        CBS signedData;
        AsndResult result;
        if (!CBS_get_any_asn1_element(&set, &signedData, NULL, NULL))
            return asndErrInvalidFormat;
        if (visitor->vtbl->OnSignedData != NULL &&
            (result = visitor->vtbl->OnSignedData(visitor, &signedData)) != asndErrOk)
            return result;
    }
    return asndErrOk;
}
