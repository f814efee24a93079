/* The extended-key-usage visitor: sets the flag of each recognised key
 * purpose and counts every purpose listed. */
#include "certificate_parser.h"

#include "well_known_oids.h"

/* Looks the OID up in a per-call table whose entries point at flags in the bound record; a null
   visitor, OID or record is asndErrInvalidArgument. */
AsndResult AsndCertificateExtensionExtendedKeyUsageVisitorOnExtendedKeyUsage(
    AsndCertificateExtensionExtendedKeyUsageVisitorInterface* visitor, CBS* keyPurposeId)
{
    if (visitor == NULL || keyPurposeId == NULL)
        return asndErrInvalidArgument;
    AsndParsedExtensionExtendedKeyUsage* record =
        ((AsndCertificateExtensionExtendedKeyUsageVisitor*)visitor)->parsedExtension;
    if (record == NULL)
        return asndErrInvalidArgument;

    const struct
    {
        const CBS* (*oid)(void);
        int* flag;
    } known[] = {
        {AsndOidCertificateKeyPurpose_AnyExtendedKeyUsage, &record->isAnyExtendedKeyUsage},
        {AsndOidCertificateKeyPurpose_ServerAuth, &record->isServerAuth},
        {AsndOidCertificateKeyPurpose_ClientAuth, &record->isClientAuth},
        {AsndOidCertificateKeyPurpose_CodeSigning, &record->isCodeSigning},
        {AsndOidCertificateKeyPurpose_EmailProtection, &record->isEmailProtection},
        {AsndOidCertificateKeyPurpose_TimeStamping, &record->isTimeStamping},
        {AsndOidCertificateKeyPurpose_OcspSigning, &record->isOcspSigning},
    };
    for (size_t i = 0; i < sizeof(known) / sizeof(known[0]); i++)
    {
        if (AsndIsEqualCbs(keyPurposeId, known[i].oid()) != asndErrOk)
            continue;
        /* A recognised purpose listed twice is asndErrInvalidFormat; unrecognised ones are never
           checked for repeats. */
        if (*known[i].flag)
            return asndErrInvalidFormat;
        *known[i].flag = 1;
        break;
    }
    /* Every purpose counts, the recognised ones included. */
    record->unknownAmount++;
    /* For ServerAuth, ClientAuth and one unrecognised OID, isServerAuth and isClientAuth become 1
       and unknownAmount grows by 3. */
    return asndErrOk;
}

static const AsndCertificateExtensionExtendedKeyUsageVisitorVtbl
    certificateExtensionExtendedKeyUsageVisitorInterfaceVtbl = {
        AsndCertificateExtensionExtendedKeyUsageVisitorOnExtendedKeyUsage,
};

/* Only the vtbl and record pointer are set; the record's flags and unknownAmount are left as they
   are, so the caller must zero it first, or a stale flag turns the first matching purpose into
   asndErrInvalidFormat. */
void AsndCertificateExtensionExtendedKeyUsageVisitorInit(AsndCertificateExtensionExtendedKeyUsageVisitor* visitor,
                                                         AsndParsedExtensionExtendedKeyUsage* record)
{
    if (visitor == NULL)
        return;
    visitor->base.vtbl = &certificateExtensionExtendedKeyUsageVisitorInterfaceVtbl;
    visitor->parsedExtension = record;
}
