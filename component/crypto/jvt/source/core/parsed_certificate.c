/*
 * Owns parsed certificates together with a private copy of their encoded bytes.
 * JvtParsedCertificate_Parse copies the input, parses and validates the copy, and only then
 * replaces a record's old contents, so the views in the parsed certificate point into memory the
 * record itself frees in JvtParsedCertificate_Clean. A record must go through
 * JvtParsedCertificate_Init before Parse, since Parse cleans its old contents.
 * ParsedCertificateArray_Create and ParsedCertificateArray_Destroy do the same for a whole array
 * of inputs.
 */
#include <string.h>

#include "jvt_parsed_objects.h"
#include "nstdc.h"

void JvtParsedCertificate_Init(JvtParsedCertificate* cert)
{
    if (cert == NULL)
        return;
    cert->body.data = NULL;
    cert->body.size = 0;
    AsndParsedCertificateInit(&cert->parsedCert);
}

void JvtParsedCertificate_Clean(JvtParsedCertificate* cert)
{
    if (cert == NULL)
        return;
    AsndParsedCertificateClean(&cert->parsedCert);
    NstdcFree((void*)cert->body.data);
    /* Re-initializing leaves the record empty and ready for another Parse. */
    JvtParsedCertificate_Init(cert);
}

void JvtParsedCertificate_Destroy(JvtParsedCertificate* cert)
{
    if (cert == NULL)
        return;
    JvtParsedCertificate_Clean(cert);
    NstdcFree(cert);
}

JvtResult JvtParsedCertificate_Parse(const uint8_t* certificateBody, size_t certificateBodySize,
                                     JvtParsedCertificate* initializedParsedCert)
{
    /* A null body is accepted only with size 0; then no copy is made and the parser sees an empty
       input. */
    if (initializedParsedCert == NULL || (certificateBody == NULL && certificateBodySize != 0))
        return jvtErrInvalidArgument;

    uint8_t* copy = NULL;
    if (certificateBodySize != 0)
    {
        copy = (uint8_t*)NstdcAlloc(certificateBodySize);
        if (copy == NULL)
            return jvtErrBadAlloc;
        memcpy(copy, certificateBody, certificateBodySize);
    }

    /* Parse the copy, not the caller's bytes: the views must outlive them. */
    AsndParsedCertificate parsed;
    AsndParsedCertificateInit(&parsed);
    CBS input;
    CBS_init(&input, copy, certificateBodySize);
    if (AsndParseAndValidateCertificate(input, &parsed) != asndErrOk)
    {
        AsndParsedCertificateClean(&parsed);
        NstdcFree(copy);
        return jvtErrInvalidFormat;
    }

    /* The old contents are dropped only after the new parse succeeded, so on any failure the
       record is left as it was. */
    JvtParsedCertificate_Clean(initializedParsedCert);
    initializedParsedCert->parsedCert = parsed;
    initializedParsedCert->body.data = copy;
    initializedParsedCert->body.size = certificateBodySize;
    return jvtOk;
}

JvtResult ParsedCertificateArray_Create(const JvtCertificate* certs, size_t certsCount,
                                        JvtParsedCertificate** outParsedCerts)
{
    if (outParsedCerts == NULL || certs == NULL || certsCount == 0)
        return jvtErrInvalidArgument;
    /* The byte count must not wrap for any count a caller may pass. */
    if (certsCount > SIZE_MAX / sizeof(JvtParsedCertificate))
        return jvtErrBadAlloc;
    JvtParsedCertificate* array = (JvtParsedCertificate*)NstdcAlloc(certsCount * sizeof(JvtParsedCertificate));
    if (array == NULL)
        return jvtErrBadAlloc;

    for (size_t i = 0; i < certsCount; ++i)
    {
        /* Each record is set up just before its own parse, so records past index i are never
           touched and must not be cleaned. */
        JvtParsedCertificate_Init(&array[i]);
        JvtResult result = JvtParsedCertificate_Parse(certs[i].body, certs[i].size, &array[i]);
        /* Example: a failure at i = 2 means records 0, 1 and 2 are initialized, so destroying 3 of
           them frees each copy and parse made so far. */
        if (result != jvtOk)
        {
            /* The failing record and every one before it. */
            ParsedCertificateArray_Destroy(array, i + 1);
            return result;
        }
    }
    *outParsedCerts = array;
    return jvtOk;
}

void ParsedCertificateArray_Destroy(JvtParsedCertificate* parsedCertificates, size_t parsedCertificatesCount)
{
    if (parsedCertificates == NULL)
        return;
    /* The first parsedCertificatesCount records must all be initialized; they are cleaned from
       last to first before the array is freed. */
    for (size_t i = parsedCertificatesCount; i > 0; --i)
        JvtParsedCertificate_Clean(&parsedCertificates[i - 1]);
    NstdcFree(parsedCertificates);
}
