/* The custom certificate-purposes extension (1.3.6.1.4.1.32473.1800.2.1):
 *   CertificatePurposes ::= SEQUENCE OF OBJECT IDENTIFIER
 * read twice through the extended-key-usage syntax reader, once to count the
 * purposes and once to collect them into an array sized exactly. */
#include "certificate_parser.h"

#include <stdint.h>

#include "nstdc.h"

static AsndResult OnPurpose(AsndCertificateExtensionExtendedKeyUsageVisitorInterface* visitor, CBS* keyPurposeId)
{
    if (visitor == NULL || keyPurposeId == NULL)
        return asndErrInvalidArgument;
    JvtCertificatePurposesVisitor* self = (JvtCertificatePurposesVisitor*)visitor;
    if (self->purposes == NULL)
    {
        self->purposesCount++;
        return asndErrOk;
    }
    /* The collecting pass sees more purposes than the counting pass did. */
    if (self->purposesIndex >= self->purposesCount)
        return asndErrFailed;
    self->purposes[self->purposesIndex++] = *keyPurposeId;
    return asndErrOk;
}

static const AsndCertificateExtensionExtendedKeyUsageVisitorVtbl vtbl = {OnPurpose};

AsndResult AsndParseCertificateExtensionJvtCertificatePurposes(
    int isCritical, CBS inExtensionValue, AsndParsedExtensionCertificatePurposes* outParsedExtension)
{
    if (outParsedExtension == NULL || outParsedExtension->certificatePurposes != NULL ||
        outParsedExtension->certificatePurposesSize != 0)
        return asndErrInvalidArgument;

    JvtCertificatePurposesVisitor visitor;
    visitor.base.vtbl = &vtbl;
    visitor.purposesCount = 0;
    visitor.purposesIndex = 0;
    visitor.purposes = NULL;
    AsndResult result = AsndHandleCertificateExtensionExtendedKeyUsage(inExtensionValue, &visitor.base);
    if (result != asndErrOk)
        return result;

    /* Every OID takes at least two input bytes, so no real input gets near
     * an overflowing array size; the check keeps that true for any count. */
    if (visitor.purposesCount > SIZE_MAX / sizeof(CBS))
        return asndErrBadAlloc;
    /* An empty list asks for zero bytes, which NstdcAlloc answers with null:
     * the certificate is refused rather than given a purposes extension that
     * grants nothing. */
    CBS* purposes = (CBS*)NstdcAlloc(visitor.purposesCount * sizeof(CBS));
    if (purposes == NULL)
        return asndErrBadAlloc;
    for (size_t i = 0; i < visitor.purposesCount; i++)
        purposes[i] = AsndMakeEmptyCbs();
    visitor.purposes = purposes;

    result = AsndHandleCertificateExtensionExtendedKeyUsage(inExtensionValue, &visitor.base);
    if (result == asndErrOk && visitor.purposesIndex != visitor.purposesCount)
        result = asndErrFailed;
    if (result != asndErrOk)
    {
        NstdcFree(purposes);
        return result;
    }

    outParsedExtension->isCritical = isCritical;
    outParsedExtension->certificatePurposes = purposes;
    outParsedExtension->certificatePurposesSize = visitor.purposesCount;
    return asndErrOk;
}
