/* Cleaning of the certificate records: the custom-purposes array is the only
 * memory a record owns; every other field is a view and stays as it is. */
#include "certificate_parser.h"

#include "nstdc.h"

void AsndParsedExtensionCertificatePurposesClean(AsndParsedExtensionCertificatePurposes* extension)
{
    if (extension == NULL)
        return;
    NstdcFree((void*)extension->certificatePurposes);
    extension->certificatePurposes = NULL;
    extension->certificatePurposesSize = 0;
}

void AsndParsedExtensionsClean(AsndParsedExtensions* extensions)
{
    if (extensions == NULL)
        return;
    AsndParsedExtensionCertificatePurposesClean(&extensions->certificatePurposes);
}

void AsndParsedTbsCertificateClean(AsndParsedTbsCertificate* certificate)
{
    if (certificate == NULL)
        return;
    AsndParsedExtensionsClean(&certificate->parsedExtensions);
}

void AsndParsedCertificateClean(AsndParsedCertificate* certificate)
{
    if (certificate == NULL)
        return;
    AsndParsedTbsCertificateClean(&certificate->parsedTbsCertificate);
}
