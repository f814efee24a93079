/* Initialisation of the certificate records: every view empty, every flag
 * and counter 0, no purposes array. */
#include "certificate_parser.h"

/* Null is ignored, as in every Init here, so a caller can reset a sub-record without checking it
   first. */
void AsndParsedExtensionInit(AsndParsedExtension* extension)
{
    if (extension == NULL)
        return;
    extension->extensionOid = AsndMakeEmptyCbs();
    extension->isCritical = 0;
    extension->extensionValue = AsndMakeEmptyCbs();
}

void AsndParsedExtensionAuthorityKeyIdentifierInit(AsndParsedExtensionAuthorityKeyIdentifier* extension)
{
    if (extension == NULL)
        return;
    extension->isCritical = 0;
    extension->keyIdentifier = AsndMakeEmptyCbs();
    extension->authorityCertIssuer = AsndMakeEmptyCbs();
    extension->authorityCertSerialNumber = AsndMakeEmptyCbs();
}

void AsndParsedExtensionSubjectKeyIdentifierInit(AsndParsedExtensionSubjectKeyIdentifier* extension)
{
    if (extension == NULL)
        return;
    extension->isCritical = 0;
    extension->subjectKeyIdentifier = AsndMakeEmptyCbs();
}

void AsndParsedExtensionBasicConstraintsInit(AsndParsedExtensionBasicConstraints* extension)
{
    if (extension == NULL)
        return;
    extension->isCritical = 0;
    extension->isCa = 0;
    /* Starts at UINT64_MAX rather than 0, so an unset limit stays distinct from a limit of zero. */
    extension->pathLenConstraint = UINT64_MAX;
}

void AsndParsedExtensionKeyUsageInit(AsndParsedExtensionKeyUsage* extension)
{
    if (extension == NULL)
        return;
    extension->isCritical = 0;
    /* The key-usage bits are reset by AsndParsedBitStringInit rather than here. */
    AsndParsedBitStringInit(&extension->keyUsage);
}

void AsndParsedExtensionExtendedKeyUsageInit(AsndParsedExtensionExtendedKeyUsage* extension)
{
    if (extension == NULL)
        return;
    extension->isCritical = 0;
    extension->isServerAuth = 0;
    extension->isClientAuth = 0;
    extension->isCodeSigning = 0;
    extension->isEmailProtection = 0;
    extension->isTimeStamping = 0;
    extension->isOcspSigning = 0;
    extension->isAnyExtendedKeyUsage = 0;
    extension->unknownAmount = 0;
}

void AsndParsedExtensionCertificatePurposesInit(AsndParsedExtensionCertificatePurposes* extension)
{
    if (extension == NULL)
        return;
    extension->isCritical = 0;
    /* A null pointer and a size of 0 are what AsndParseCertificateExtensionJvtCertificatePurposes
       requires of its output, so this Init must run before that parser. Running it on a filled
       record drops the array pointer without freeing it, so clean the record first. */
    extension->certificatePurposes = NULL;
    extension->certificatePurposesSize = 0;
}

/* Each presence flag is cleared next to the reset of its record, so a flag of 0 means the record
   holds only these defaults. Both counters start at 0. */
void AsndParsedExtensionsInit(AsndParsedExtensions* extensions)
{
    if (extensions == NULL)
        return;
    extensions->isAuthorityKeyIdentifierSet = 0;
    AsndParsedExtensionAuthorityKeyIdentifierInit(&extensions->authorityKeyIdentifier);
    extensions->isSubjectKeyIdentifierSet = 0;
    AsndParsedExtensionSubjectKeyIdentifierInit(&extensions->subjectKeyIdentifier);
    extensions->isBasicConstraintsSet = 0;
    AsndParsedExtensionBasicConstraintsInit(&extensions->basicConstraints);
    extensions->isKeyUsageSet = 0;
    AsndParsedExtensionKeyUsageInit(&extensions->keyUsage);
    extensions->isExtendedKeyUsageSet = 0;
    AsndParsedExtensionExtendedKeyUsageInit(&extensions->extendedKeyUsage);
    extensions->isCrlDistributionPointsSet = 0;
    /* CRL distribution points are kept as a generic extension record: OID, criticality flag and
       raw value. */
    AsndParsedExtensionInit(&extensions->crlDistributionPoints);
    extensions->isCertificatePurposesSet = 0;
    AsndParsedExtensionCertificatePurposesInit(&extensions->certificatePurposes);
    extensions->otherExtensionsAmount = 0;
    extensions->unknownCriticalExtensionsAmount = 0;
}

/* Resets the whole to-be-signed record, including the nested algorithm identifiers and extensions.
   The times and the public key's unused-bit count become 0. */
void AsndParsedTbsCertificateInit(AsndParsedTbsCertificate* certificate)
{
    if (certificate == NULL)
        return;
    certificate->version = 0;
    certificate->serialNumber = AsndMakeEmptyCbs();
    AsndAlgorithmIdentifierInit(&certificate->signature);
    certificate->issuer = AsndMakeEmptyCbs();
    certificate->notBefore = 0;
    certificate->notAfter = 0;
    certificate->subject = AsndMakeEmptyCbs();
    certificate->subjectPublicKey = AsndMakeEmptyCbs();
    certificate->subjectPublicKeyUnusedBits = 0;
    AsndAlgorithmIdentifierInit(&certificate->subjectPublicKeyAlgorithm);
    AsndParsedExtensionsInit(&certificate->parsedExtensions);
}

/* Also resets the TBS part. A purposes array already held is freed only by
   AsndParsedCertificateClean, so call that before reusing a filled certificate. */
void AsndParsedCertificateInit(AsndParsedCertificate* certificate)
{
    if (certificate == NULL)
        return;
    AsndParsedTbsCertificateInit(&certificate->parsedTbsCertificate);
    certificate->tbsCertificateBody = AsndMakeEmptyCbs();
    AsndAlgorithmIdentifierInit(&certificate->signatureAlgorithm);
    certificate->signatureValue = AsndMakeEmptyCbs();
    certificate->signatureUnusedBits = 0;
}
