/*
 * Creation of a verifier from trusted roots and a revocation database
 * container: the real revocation checker is built from the container (each
 * database verified under its own root) and handed to a new verifier record.
 * The top of the library's verification units: nothing below calls it.
 */
#include "nstdc.h"
#include "verifier_internal.h"

/* Both root lists may have a NULL pointer only with a zero count, and at least one list must be
   non-empty, so a call with no roots at all fails with jvtErrInvalidArgument. */
JvtResult JvtCreateVerifierWithOptionalCrls(const JvtTrustedRoot* rootsWithRequiredCrls,
                                            size_t rootsWithRequiredCrlsCount,
                                            const JvtTrustedRoot* rootsWithOptionalCrls,
                                            size_t rootsWithOptionalCrlsCount,
                                            const uint8_t* revocationDatabaseContainer,
                                            size_t revocationDatabaseContainerSize, JvtVerifier** newVerifier)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if ((rootsWithRequiredCrls == NULL && rootsWithRequiredCrlsCount != 0) ||
        (rootsWithOptionalCrls == NULL && rootsWithOptionalCrlsCount != 0) ||
        (rootsWithRequiredCrlsCount == 0 && rootsWithOptionalCrlsCount == 0))
        return jvtErrInvalidArgument;

    /* A result handler that lives on the stack, passed to both the checker and the verifier; it is
       cleaned on every path after the argument checks. */
    JvtSignatureVerificationResultHandlerImpl handler;
    JvtSignatureVerificationResultHandlerImpl_Init(&handler);
    JvtSignatureVerificationResultHandler* base = JvtSignatureVerificationResultHandlerImpl_CastToBasePtr(&handler);

    const JvtRevocationChecker* checker = NULL;
    JvtResult result = JvtCreateRevocationChecker(
        rootsWithRequiredCrls, rootsWithRequiredCrlsCount, rootsWithOptionalCrls, rootsWithOptionalCrlsCount, 0,
        revocationDatabaseContainer, revocationDatabaseContainerSize, base, &checker);
    /* A non-negative result counts as success here, so success codes other than jvtOk also go on
       to build the verifier. */
    if (result >= 0)
    {
        /* For example, 2 required and 3 optional roots give an array of 5, with the optional ones
           at indices 2 to 4. */
        size_t total = rootsWithRequiredCrlsCount + rootsWithOptionalCrlsCount;
        JvtTrustedRoot* all = (JvtTrustedRoot*)NstdcAlloc(total * sizeof(JvtTrustedRoot));
        if (all == NULL)
            result = jvtErrBadAlloc;
        else
        {
            for (size_t i = 0; i < rootsWithRequiredCrlsCount; ++i)
                all[i] = rootsWithRequiredCrls[i];
            for (size_t i = 0; i < rootsWithOptionalCrlsCount; ++i)
                all[rootsWithRequiredCrlsCount + i] = rootsWithOptionalCrls[i];
            /* The checker has validated every one of these roots. */
            result = CreateVerifierOverValidatedRoots(all, total, checker, base, newVerifier);
            /* Freed right after the call, so anything the verifier keeps from this array must have
               been copied during creation. */
            NstdcFree(all);
        }
        /* Drops the reference that creation gave this function, whether or not the verifier was
           made. */
        checker->vtbl->ReleaseReference(checker);
    }
    JvtSignatureVerificationResultHandlerImpl_Clean(&handler);
    return result;
}

JvtResult JvtCreateVerifier(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                            const uint8_t* revocationDatabaseContainer, size_t revocationDatabaseContainerSize,
                            JvtVerifier** newVerifier)
{
    /* With no optional roots, trustedRootsAmount must be non-zero, or the call fails with
       jvtErrInvalidArgument. */
    return JvtCreateVerifierWithOptionalCrls(trustedRoots, trustedRootsAmount, NULL, 0, revocationDatabaseContainer,
                                             revocationDatabaseContainerSize, newVerifier);
}
