/*
 * Verification of one revocation database's own signature: the database
 * ends in an embedded signature container that must be trusted under the
 * database's root for CRL signing. Revocation itself is not consulted while
 * the database that would answer it is being checked: a dummy checker
 * answers "skipped".
 */
#include "verifier_internal.h"

JvtResult ValidateRevocationDatabase(const uint8_t* databaseData, size_t databaseSize,
                                     const uint8_t* rootCertificate, size_t rootCertificateSize,
                                     JvtSignatureVerificationResultHandler* resultHandler)
{
    if (databaseData == NULL || databaseSize == 0 || rootCertificate == NULL || rootCertificateSize == 0 ||
        resultHandler == NULL)
        return jvtErrInvalidArgument;

    const JvtRevocationChecker* dummy = NULL;
    JvtResult result = JvtCreateDummyRevocationChecker(&dummy);
    if (result < 0)
        return result;
    JvtTrustedRoot root = {rootCertificate, rootCertificateSize};
    JvtVerifier* verifier = NULL;
    result = JvtCreateVerifier_Ex(&root, 1, dummy, resultHandler, &verifier);
    dummy->vtbl->ReleaseReference(dummy);
    if (result < 0)
        return result;

    JvtVerifyRequest request;
    request.verifier = verifier;
    CBS_init(&request.requiredPurpose, NULL, 0);
    request.certificateChainUsage = jvtCertificateChainUsageCrlSigning;
    request.resultHandler = resultHandler;
    result = JvtVerifyObjectByBufferImpl(&request, databaseData, databaseSize, NULL, 0, 0);

    JvtResult deleteResult = JvtDeleteVerifier(verifier);
    return deleteResult < 0 ? deleteResult : result;
}
