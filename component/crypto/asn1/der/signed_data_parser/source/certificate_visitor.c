/* The TBS visitor: stores each field of a TBSCertificate in the record it is
 * bound to and decodes the extensions chain validation needs. */
#include "certificate_parser.h"

#include "well_known_oids.h"

/* The cast is valid only when the interface pointer addresses an AsndTbsCertificateVisitor. A null
   bound record makes every handler return asndErrInvalidArgument. */
static AsndParsedTbsCertificate* record_of(AsndTbsCertificateVisitorInterface* visitor)
{
    if (visitor == NULL)
        return NULL;
    return ((AsndTbsCertificateVisitor*)visitor)->certificate;
}

AsndResult AsndTbsCertificateVisitorOnVersion(AsndTbsCertificateVisitorInterface* visitor, uint64_t version)
{
    AsndParsedTbsCertificate* record = record_of(visitor);
    if (record == NULL)
        return asndErrInvalidArgument;
    record->version = version;
    return asndErrOk;
}

/* The OnVersion through OnSubjectPublicKeyInfo handlers copy values by struct assignment. The CBS
   views stored still point into the parsed bytes. */
AsndResult AsndTbsCertificateVisitorOnSerialNumber(AsndTbsCertificateVisitorInterface* visitor, CBS* serialNumber)
{
    AsndParsedTbsCertificate* record = record_of(visitor);
    if (record == NULL || serialNumber == NULL)
        return asndErrInvalidArgument;
    record->serialNumber = *serialNumber;
    return asndErrOk;
}

AsndResult AsndTbsCertificateVisitorOnSignature(AsndTbsCertificateVisitorInterface* visitor,
                                                const AsndAlgorithmIdentifier* signature)
{
    AsndParsedTbsCertificate* record = record_of(visitor);
    if (record == NULL || signature == NULL)
        return asndErrInvalidArgument;
    record->signature = *signature;
    return asndErrOk;
}

AsndResult AsndTbsCertificateVisitorOnIssuer(AsndTbsCertificateVisitorInterface* visitor, CBS* issuer)
{
    AsndParsedTbsCertificate* record = record_of(visitor);
    if (record == NULL || issuer == NULL)
        return asndErrInvalidArgument;
    record->issuer = *issuer;
    return asndErrOk;
}

AsndResult AsndTbsCertificateVisitorOnValidity(AsndTbsCertificateVisitorInterface* visitor, der_time_t notBefore,
                                               der_time_t notAfter)
{
    AsndParsedTbsCertificate* record = record_of(visitor);
    if (record == NULL)
        return asndErrInvalidArgument;
    record->notBefore = notBefore;
    record->notAfter = notAfter;
    return asndErrOk;
}

AsndResult AsndTbsCertificateVisitorOnSubject(AsndTbsCertificateVisitorInterface* visitor, CBS* subject)
{
    AsndParsedTbsCertificate* record = record_of(visitor);
    if (record == NULL || subject == NULL)
        return asndErrInvalidArgument;
    record->subject = *subject;
    return asndErrOk;
}

AsndResult AsndTbsCertificateVisitorOnSubjectPublicKeyInfo(AsndTbsCertificateVisitorInterface* visitor,
                                                           CBS* subjectPublicKey,
                                                           const AsndAlgorithmIdentifier* algorithm, uint8_t unusedBits)
{
    AsndParsedTbsCertificate* record = record_of(visitor);
    if (record == NULL || subjectPublicKey == NULL || algorithm == NULL)
        return asndErrInvalidArgument;
    record->subjectPublicKey = *subjectPublicKey;
    record->subjectPublicKeyAlgorithm = *algorithm;
    record->subjectPublicKeyUnusedBits = unusedBits;
    return asndErrOk;
}

/* Runs the parser of a known extension unless it was seen before; the flag is
 * set only when the parser succeeds. */
#define PARSE_ONCE(isSet, parse)                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        if (isSet)                                                                                                     \
            return asndErrInvalidFormat;                                                                               \
        const AsndResult parsed = (parse);                                                                             \
        if (parsed == asndErrOk)                                                                                       \
            isSet = 1;                                                                                                 \
        return parsed;                                                                                                 \
    } while (0)

/* Dispatches on the extension OID. Five known extensions are decoded through PARSE_ONCE. CRL
   distribution points are stored raw, and the custom purposes extension is decoded as well. A
   repeat of any of these seven fails with asndErrInvalidFormat. Other OIDs are only counted. */
AsndResult AsndTbsCertificateVisitorOnExtension(AsndTbsCertificateVisitorInterface* visitor, CBS* oid, int isCritical,
                                                CBS* value)
{
    AsndParsedTbsCertificate* record = record_of(visitor);
    if (record == NULL || oid == NULL || value == NULL)
        return asndErrInvalidArgument;
    AsndParsedExtensions* ext = &record->parsedExtensions;

    /* PARSE_ONCE returns on every path, so a matching branch never falls through to the later
       checks. */
    if (AsndIsEqualCbs(oid, AsndOidCertificateExtension_AuthorityKeyIdentifier()) == asndErrOk)
        PARSE_ONCE(ext->isAuthorityKeyIdentifierSet, AsndParseCertificateExtensionAuthorityKeyIdentifier(
                                                         isCritical, *value, &ext->authorityKeyIdentifier));
    if (AsndIsEqualCbs(oid, AsndOidCertificateExtension_SubjectKeyIdentifier()) == asndErrOk)
        PARSE_ONCE(ext->isSubjectKeyIdentifierSet,
                   AsndParseCertificateExtensionSubjectKeyIdentifier(isCritical, *value, &ext->subjectKeyIdentifier));
    if (AsndIsEqualCbs(oid, AsndOidCertificateExtension_BasicConstraints()) == asndErrOk)
        PARSE_ONCE(ext->isBasicConstraintsSet,
                   AsndParseCertificateExtensionBasicConstraints(isCritical, *value, &ext->basicConstraints));
    if (AsndIsEqualCbs(oid, AsndOidCertificateExtension_KeyUsage()) == asndErrOk)
        PARSE_ONCE(ext->isKeyUsageSet, AsndParseCertificateExtensionKeyUsage(isCritical, *value, &ext->keyUsage));
    if (AsndIsEqualCbs(oid, AsndOidCertificateExtension_ExtendedKeyUsage()) == asndErrOk)
        PARSE_ONCE(ext->isExtendedKeyUsageSet,
                   AsndParseCertificateExtensionExtendedKeyUsage(isCritical, *value, &ext->extendedKeyUsage));

    /* Kept undecoded as OID, flag and value view. */
    if (AsndIsEqualCbs(oid, AsndOidCertificateExtension_CrlDistributionPoints()) == asndErrOk)
    {
        if (ext->isCrlDistributionPointsSet)
            return asndErrInvalidFormat;
        ext->crlDistributionPoints.extensionOid = *oid;
        ext->crlDistributionPoints.isCritical = isCritical;
        ext->crlDistributionPoints.extensionValue = *value;
        ext->isCrlDistributionPointsSet = 1;
        return asndErrOk;
    }

    /* CBS_mem_equal matches only when the OID has exactly JVT_ENTERPRISE_OID_SIZE bytes, all
       equal. */
    if (CBS_mem_equal(oid, JvtCertificateExtensionCustomPurposes, JVT_ENTERPRISE_OID_SIZE))
        PARSE_ONCE(ext->isCertificatePurposesSet,
                   AsndParseCertificateExtensionJvtCertificatePurposes(isCritical, *value, &ext->certificatePurposes));

    /* Example: an unrecognized critical extension raises both counters by 1; a non-critical one
       raises only otherExtensionsAmount. */
    ext->otherExtensionsAmount++;
    if (isCritical)
        ext->unknownCriticalExtensionsAmount++;
    return asndErrOk;
}

/* Positional initializer: the order must match the slot order of AsndTbsCertificateVisitorVtbl. */
static const AsndTbsCertificateVisitorVtbl tbsCertificateVisitorVtbl = {
    AsndTbsCertificateVisitorOnVersion,
    AsndTbsCertificateVisitorOnSerialNumber,
    AsndTbsCertificateVisitorOnSignature,
    AsndTbsCertificateVisitorOnIssuer,
    AsndTbsCertificateVisitorOnValidity,
    AsndTbsCertificateVisitorOnSubject,
    AsndTbsCertificateVisitorOnSubjectPublicKeyInfo,
    AsndTbsCertificateVisitorOnExtension,
};

/* A null certificate is stored as is; every handler then returns asndErrInvalidArgument. */
void AsndTbsCertificateVisitorInit(AsndTbsCertificateVisitor* visitor, AsndParsedTbsCertificate* certificate)
{
    if (visitor == NULL)
        return;
    visitor->base.vtbl = &tbsCertificateVisitorVtbl;
    visitor->certificate = certificate;
}
