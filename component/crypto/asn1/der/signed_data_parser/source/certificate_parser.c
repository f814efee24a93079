/* The certificate and TBSCertificate parsers and the validation step. Every
 * view they hand out points into the caller's certificate bytes. */
#include "certificate_parser.h"

#include "well_known_oids.h"

/* Splits a Certificate into its three parts. The TBS view keeps its own tag and length, so it can
   be hashed as encoded and passed whole to AsndParseTbsCertificate. No output is written until
   every check has passed. */
AsndResult AsndParseCertificateBody(CBS inCertificateBody, CBS* outTbsCertificateElement,
                                    AsndAlgorithmIdentifier* outSignatureAlgorithm, CBS* outSignatureValue,
                                    uint8_t* outUnusedBits)
{
    if (outTbsCertificateElement == NULL || outSignatureAlgorithm == NULL || outSignatureValue == NULL)
        return asndErrInvalidArgument;

    /* Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue } */
    CBS certificate;
    if (!CBS_get_asn1(&inCertificateBody, &certificate, CBS_ASN1_SEQUENCE) || CBS_len(&inCertificateBody) != 0)
        return asndErrInvalidFormat;

    CBS tbs;
    /* Any tag is accepted here; AsndParseTbsCertificate later requires a SEQUENCE. */
    if (!CBS_get_any_asn1_element(&certificate, &tbs, NULL, NULL))
        return asndErrInvalidFormat;

    AsndAlgorithmIdentifier algorithm;
    AsndResult result = AsndReadAlgorithmIdentifier(&certificate, &algorithm);
    if (result != asndErrOk)
        return result;

    CBS bitStringContents;
    /* signatureValue must be the last element of the Certificate. */
    if (!CBS_get_asn1(&certificate, &bitStringContents, CBS_ASN1_BITSTRING) || CBS_len(&certificate) != 0)
        return asndErrInvalidFormat;
    AsndParsedBitString signature;
    result = AsndParseBitString(bitStringContents, &signature);
    if (result != asndErrOk)
        return result;
    /* A caller that takes no count accepts whole bytes only. */
    if (outUnusedBits == NULL && signature.unusedBits != 0)
        return asndErrInvalidArgument;

    *outTbsCertificateElement = tbs;
    *outSignatureAlgorithm = algorithm;
    *outSignatureValue = signature.bytes;
    if (outUnusedBits != NULL)
        *outUnusedBits = signature.unusedBits;
    return asndErrOk;
}

/* Calls a visitor slot when the table has it; a null slot is skipped. */
#define VISIT(visitor, slot, ...)                                                                                      \
    ((visitor)->vtbl->slot != NULL ? (visitor)->vtbl->slot((visitor), __VA_ARGS__) : asndErrOk)

/* Reads the extensions list, the contents of the [3] wrapper:
 *   Extensions ::= SEQUENCE OF Extension   -- may be empty
 * with nothing after the SEQUENCE. */
static AsndResult parse_extensions(CBS wrapper, AsndTbsCertificateVisitorInterface* visitor)
{
    CBS extensions;
    if (!CBS_get_asn1(&wrapper, &extensions, CBS_ASN1_SEQUENCE) || CBS_len(&wrapper) != 0)
        return asndErrInvalidFormat;
    while (CBS_len(&extensions) != 0)
    {
        CBS extension;
        /* Each Extension must be a SEQUENCE. AsndParseCertificateExtension splits it into the OID,
           the critical flag and a view of the extnValue contents. */
        if (!CBS_get_asn1(&extensions, &extension, CBS_ASN1_SEQUENCE))
            return asndErrInvalidFormat;
        CBS oid;
        CBS value;
        int isCritical;
        AsndResult result = AsndParseCertificateExtension(extension, &oid, &isCritical, &value);
        if (result != asndErrOk)
            return result;
        /* A visitor error stops at this extension; the extensions before it have already been
           delivered. */
        result = VISIT(visitor, OnExtension, &oid, isCritical, &value);
        if (result != asndErrOk)
            return result;
    }
    return asndErrOk;
}

/* Reads the TBSCertificate fields in DER order and hands each to the visitor right after reading
   it. A failure partway leaves the earlier callbacks applied. Null slots are skipped through
   VISIT. */
AsndResult AsndParseTbsCertificate(CBS inTbsCertificate, AsndTbsCertificateVisitorInterface* visitor)
{
    if (visitor == NULL || visitor->vtbl == NULL)
        return asndErrInvalidArgument;

    CBS tbs;
    if (!CBS_get_asn1(&inTbsCertificate, &tbs, CBS_ASN1_SEQUENCE) || CBS_len(&inTbsCertificate) != 0)
        return asndErrInvalidFormat;

    /* version [0] EXPLICIT INTEGER DEFAULT 0; the value is not range-checked. */
    uint64_t version;
    /* An absent version yields the default 0. */
    if (!CBS_get_optional_asn1_uint64(&tbs, &version, AsndConstructContextSpecificTag(0), 0))
        return asndErrInvalidFormat;
    AsndResult result = VISIT(visitor, OnVersion, version);
    if (result != asndErrOk)
        return result;

    /* serialNumber INTEGER; neither sign nor minimality is checked. */
    CBS serialNumber;
    result = AsndReadIntegerTag(&tbs, &serialNumber);
    if (result != asndErrOk)
        return result;
    result = VISIT(visitor, OnSerialNumber, &serialNumber);
    if (result != asndErrOk)
        return result;

    AsndAlgorithmIdentifier signature;
    result = AsndReadAlgorithmIdentifier(&tbs, &signature);
    if (result != asndErrOk)
        return result;
    result = VISIT(visitor, OnSignature, &signature);
    if (result != asndErrOk)
        return result;

    /* The issuer is passed as the whole encoded element, tag included, without decoding its Name. */
    CBS issuer;
    if (!CBS_get_any_asn1_element(&tbs, &issuer, NULL, NULL))
        return asndErrInvalidFormat;
    result = VISIT(visitor, OnIssuer, &issuer);
    if (result != asndErrOk)
        return result;

    der_time_t notBefore;
    der_time_t notAfter;
    result = AsndReadValidityPeriod(&tbs, &notBefore, &notAfter);
    if (result != asndErrOk)
        return result;
    result = VISIT(visitor, OnValidity, notBefore, notAfter);
    if (result != asndErrOk)
        return result;

    CBS subject;
    if (!CBS_get_any_asn1_element(&tbs, &subject, NULL, NULL))
        return asndErrInvalidFormat;
    result = VISIT(visitor, OnSubject, &subject);
    if (result != asndErrOk)
        return result;

    AsndAlgorithmIdentifier keyAlgorithm;
    CBS subjectPublicKey;
    uint8_t unusedBits;
    result = AsndReadSubjectPublicKeyInfo(&tbs, &keyAlgorithm, &subjectPublicKey, &unusedBits);
    if (result != asndErrOk)
        return result;
    result = VISIT(visitor, OnSubjectPublicKeyInfo, &subjectPublicKey, &keyAlgorithm, unusedBits);
    if (result != asndErrOk)
        return result;

    /* issuerUniqueID [1] and subjectUniqueID [2]: skipped. */
    int present;
    /* A null output skips the element. If present, [1] must come before [2]; otherwise the later
       check for leftover bytes fails. */
    if (!CBS_get_optional_asn1(&tbs, NULL, &present, CBS_ASN1_CONTEXT_SPECIFIC | 1) ||
        !CBS_get_optional_asn1(&tbs, NULL, &present, CBS_ASN1_CONTEXT_SPECIFIC | 2))
        return asndErrInvalidFormat;

    CBS extensionsWrapper;
    /* Without the [3] wrapper no OnExtension call is made. */
    if (!CBS_get_optional_asn1(&tbs, &extensionsWrapper, &present, AsndConstructContextSpecificTag(3)))
        return asndErrInvalidFormat;
    if (present)
    {
        result = parse_extensions(extensionsWrapper, visitor);
        if (result != asndErrOk)
            return result;
    }

    /* Fields after the extensions, or fields out of order, leave bytes behind and fail here. */
    return CBS_len(&tbs) == 0 ? asndErrOk : asndErrInvalidFormat;
}

/* The visitor is bound to the record's parsedTbsCertificate. The TBS is then parsed from the view
   just stored in tbsCertificateBody. On failure the record may be partly written. */
AsndResult AsndParseCertificate(CBS inCertificate, AsndParsedCertificate* outParsedCertificate)
{
    if (outParsedCertificate == NULL)
        return asndErrInvalidArgument;
    AsndTbsCertificateVisitor visitor;
    AsndTbsCertificateVisitorInit(&visitor, &outParsedCertificate->parsedTbsCertificate);
    AsndResult result = AsndParseCertificateBody(
        inCertificate, &outParsedCertificate->tbsCertificateBody, &outParsedCertificate->signatureAlgorithm,
        &outParsedCertificate->signatureValue, &outParsedCertificate->signatureUnusedBits);
    if (result != asndErrOk)
        return result;
    return AsndParseTbsCertificate(outParsedCertificate->tbsCertificateBody, &visitor.base);
}

/* Whether |oid| is one of the listed parameter sets. */
static int is_one_of(const CBS* oid, const CBS* (*const* sets)(void), size_t count)
{
    /* Calls each getter in turn; AsndIsEqualCbs returns asndErrOk on a match. */
    for (size_t i = 0; i < count; i++)
        if (AsndIsEqualCbs(oid, sets[i]()) == asndErrOk)
            return 1;
    return 0;
}

/* Tables of OID getter functions, walked by is_one_of. */
static const CBS* (*const kCryptoProSets[])(void) = {
    AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetA,
    AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetB,
    AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetC,
};

static const CBS* (*const kTc26_512Sets[])(void) = {
    AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetA,
    AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetB,
    AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetC,
};

/* Valid only on real arrays; a pointer argument would give a wrong count. */
#define COUNT_OF(array) (sizeof(array) / sizeof((array)[0]))

/* First requires the outer signatureAlgorithm to equal the TBS signature field. Keys whose OID is
   neither GOST 2012 256 nor 512 then pass without further checks. For those two, the parameter set
   and optional digest set must form an accepted pair, else asndErrNotMatched. */
AsndResult AsndParsedCertificateValidate(const AsndParsedCertificate* certificate)
{
    if (certificate == NULL)
        return asndErrInvalidArgument;
    const AsndParsedTbsCertificate* tbs = &certificate->parsedTbsCertificate;

    AsndResult result = AsndAlgorithmIdentifierCompare(&certificate->signatureAlgorithm, &tbs->signature);
    if (result != asndErrOk)
        return result;

    const CBS* keyOid = &tbs->subjectPublicKeyAlgorithm.algorithmOid;
    const int is256 = AsndIsEqualCbs(keyOid, AsndOidSignature_Gost2012_256()) == asndErrOk;
    const int is512 = AsndIsEqualCbs(keyOid, AsndOidSignature_Gost2012_512()) == asndErrOk;
    if (!is256 && !is512)
        return asndErrOk;

    CBS paramSet;
    CBS digestParamSet;
    result = AsndParsePublicKeyParametersForGost2012(tbs->subjectPublicKeyAlgorithm.algorithmParameters, &paramSet,
                                                     &digestParamSet);
    if (result != asndErrOk)
        return result;
    /* An empty digestParamSet view is treated as absent. */
    const int hasDigest = CBS_len(&digestParamSet) != 0;

    if (is256)
    {
        if (is_one_of(&paramSet, kCryptoProSets, COUNT_OF(kCryptoProSets)))
        {
            /* The CryptoPro sets are shared with GOST R 34.10-2001 keys, so a
             * 2012 key on them must name its digest. */
            if (!hasDigest || AsndIsEqualCbs(&digestParamSet, AsndOidDigest_Gost2012_256()) != asndErrOk)
                return asndErrNotMatched;
            return asndErrOk;
        }
        /* Outside the CryptoPro sets, a 256-bit key is accepted only on TC26 256 set A. Its digest
           set is optional there, but if present it must be the 2012-256 digest. */
        if (AsndIsEqualCbs(&paramSet, AsndOidSignatureKeyParams_Gost2012_256_Tc26_ParamSetA()) != asndErrOk)
            return asndErrNotMatched;
        if (hasDigest && AsndIsEqualCbs(&digestParamSet, AsndOidDigest_Gost2012_256()) != asndErrOk)
            return asndErrNotMatched;
        return asndErrOk;
    }

    /* A 512-bit key must use one of the three TC26 512 sets. A digest set, if present, must be the
       2012-512 digest. */
    if (!is_one_of(&paramSet, kTc26_512Sets, COUNT_OF(kTc26_512Sets)))
        return asndErrNotMatched;
    if (hasDigest && AsndIsEqualCbs(&digestParamSet, AsndOidDigest_Gost2012_512()) != asndErrOk)
        return asndErrNotMatched;
    return asndErrOk;
}

/* Works on a local record so the caller's record is unchanged on any failure. On success the old
   content is cleaned and replaced by a struct copy. Its views point into inCertificate, which must
   stay alive while they are used. */
AsndResult AsndParseAndValidateCertificate(CBS inCertificate, AsndParsedCertificate* outParsedCertificate)
{
    if (outParsedCertificate == NULL)
        return asndErrInvalidArgument;
    AsndParsedCertificate local;
    AsndParsedCertificateInit(&local);
    AsndResult result = AsndParseCertificate(inCertificate, &local);
    if (result == asndErrOk)
        result = AsndParsedCertificateValidate(&local);
    if (result != asndErrOk)
    {
        AsndParsedCertificateClean(&local);
        return result;
    }
    AsndParsedCertificateClean(outParsedCertificate);
    *outParsedCertificate = local;
    return asndErrOk;
}
