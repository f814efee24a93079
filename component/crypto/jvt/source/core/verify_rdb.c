/*
 * Verification of one revocation database's own signature: the database
 * ends in an embedded signature container that must be trusted under the
 * database's root for CRL signing. Revocation itself is not consulted while
 * the database that would answer it is being checked: a dummy checker
 * answers "skipped".
 *
 * This unit sits above object verification and the verifier record and
 * below the real revocation checker, which calls it for every database it
 * takes; so the dummy lives here and not beside the real checker.
 */
#include "nstdc.h"
#include "verifier_internal.h"

/* ---- Dummy checker ------------------------------------------------------- */

typedef struct DummyRevocationChecker
{
    JvtRevocationChecker base;
    NstdcAtomicCounter refs;
} DummyRevocationChecker;

static void DummyRevocationChecker_AddReference(const JvtRevocationChecker* base)
{
    if (base == NULL)
        return;
    NstdcAtomicInc(&((DummyRevocationChecker*)base)->refs);
}

static void DummyRevocationChecker_ReleaseReference(const JvtRevocationChecker* base)
{
    if (base == NULL)
        return;
    DummyRevocationChecker* checker = (DummyRevocationChecker*)base;
    if (NstdcAtomicDec(&checker->refs) == 0)
        NstdcFree(checker);
}

static JvtResult DummyRevocationChecker_CheckCertificateRevocation(const JvtRevocationChecker* base,
                                                                   const CBS* rootCertificateSerialNumber,
                                                                   const CBS* childCertificateSerialNumber,
                                                                   der_time_t checkingTime,
                                                                   JvtSignatureVerificationResultFlags* flags)
{
    (void)base;
    (void)rootCertificateSerialNumber;
    (void)childCertificateSerialNumber;
    (void)checkingTime;
    if (flags == NULL)
        return jvtErrInvalidArgument;
    *flags |= jvtSignatureVerificationRevocationCheckSkipped;
    return jvtOk;
}

static JvtResult DummyRevocationChecker_CheckSignatureRevocation(const JvtRevocationChecker* base,
                                                                 const CBS* rootCertificateSerialNumber,
                                                                 const CBS* leafCertificateSerialNumber,
                                                                 JvtHashAlgorithmId digestAlgorithm, const CBS* digest,
                                                                 JvtSignatureVerificationResultFlags* flags)
{
    (void)base;
    (void)rootCertificateSerialNumber;
    (void)leafCertificateSerialNumber;
    (void)digestAlgorithm;
    (void)digest;
    if (flags == NULL)
        return jvtErrInvalidArgument;
    *flags |= jvtSignatureVerificationRevocationCheckSkipped;
    return jvtOk;
}

static const JvtRevocationCheckerVtbl dummyRevocationCheckerVtbl = {
    DummyRevocationChecker_AddReference,
    DummyRevocationChecker_ReleaseReference,
    DummyRevocationChecker_CheckCertificateRevocation,
    DummyRevocationChecker_CheckSignatureRevocation,
};

static JvtResult CreateDummyRevocationChecker(const JvtRevocationChecker** outRevocationChecker)
{
    if (outRevocationChecker == NULL)
        return jvtErrInvalidArgument;
    DummyRevocationChecker* checker = (DummyRevocationChecker*)NstdcAlloc(sizeof(*checker));
    if (checker == NULL)
        return jvtErrBadAlloc;
    checker->base.vtbl = &dummyRevocationCheckerVtbl;
    checker->refs = 1;
    *outRevocationChecker = &checker->base;
    return jvtOk;
}

/* ---- Database signature ------------------------------------------------ */

JvtResult ValidateRevocationDatabase(const uint8_t* databaseData, size_t databaseSize, const uint8_t* rootCertificate,
                                     size_t rootCertificateSize, JvtSignatureVerificationResultHandler* resultHandler)
{
    if (databaseData == NULL || databaseSize == 0 || rootCertificate == NULL || rootCertificateSize == 0 ||
        resultHandler == NULL)
        return jvtErrInvalidArgument;

    const JvtRevocationChecker* dummy = NULL;
    JvtResult result = CreateDummyRevocationChecker(&dummy);
    if (result < 0)
        return result;
    JvtTrustedRoot root = {rootCertificate, rootCertificateSize};
    JvtVerifier* verifier = NULL;
    /* |rootCertificate| is an anchor of the checker being built, validated
     * when it joined. */
    result = CreateVerifierOverValidatedRoots(&root, 1, dummy, resultHandler, &verifier);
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
