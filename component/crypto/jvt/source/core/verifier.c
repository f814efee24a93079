/*
 * The verifier record: trusted roots, the revocation checker, the hash
 * algorithm and the attached hash catalogs. Anchors, checker and extra
 * certificates are shared by reference count between a verifier and its
 * clones; the catalog list is each verifier's own.
 *
 * The record takes any revocation checker through its interface; the real
 * checker is built above, in create_verifier.c, from the revocation
 * database container, whose databases are themselves verified with a
 * verifier record of this unit.
 */
#include <string.h>

#include "nstdc.h"
#include "verifier_internal.h"

/* Parses |anchor|, and when |validate| is set checks that it can be a
 * trusted root (its self-signature among other things). */
static JvtResult ParseTrustedRoot(const JvtTrustedRoot* anchor, size_t anchorIndex,
                                  JvtSignatureVerificationResultHandler* resultHandler,
                                  JvtParsedCertificate* outParsedAnchor, int validate)
{
    if (anchor == NULL || resultHandler == NULL || outParsedAnchor == NULL)
        return jvtErrInvalidArgument;
    JvtResult result = JvtParsedCertificate_Parse(anchor->certificate, anchor->certificateSize, outParsedAnchor);
    /* Root checks run only when parsing succeeded and validate is set, so a parse error is never
       masked by a validation error. */
    if (result >= 0 && validate)
        result = JvtIsValidGost2012RootCertificate(&outParsedAnchor->parsedCert);
    if (result < 0)
    {
        /* Running out of memory is not the certificate's fault, so it is not reported. On any
           failure the partly filled output is cleaned here, and the caller must not clean it
           again. */
        if (result != jvtErrBadAlloc)
            resultHandler->vtbl->OnCertificateParsingFailed(resultHandler, anchorIndex, anchor->certificate,
                                                            anchor->certificateSize);
        JvtParsedCertificate_Clean(outParsedAnchor);
    }
    return result;
}

/* On failure, the output has already been cleaned. Unless memory ran out, the handler was also
   given the caller's index of the root. */
JvtResult TrustedRoot_ParseAndValidate(const JvtTrustedRoot* anchor, size_t anchorIndex,
                                       JvtSignatureVerificationResultHandler* resultHandler,
                                       JvtParsedCertificate* outParsedAnchor)
{
    return ParseTrustedRoot(anchor, anchorIndex, resultHandler, outParsedAnchor, 1);
}

/* Compares a kept root's stored bytes with a candidate's raw bytes. Two empty certificates count
   as the same without calling memcmp. */
static int IsSameBytes(const JvtParsedCertificate* kept, const JvtTrustedRoot* root)
{
    return kept->body.size == root->certificateSize &&
           (root->certificateSize == 0 || memcmp(kept->body.data, root->certificate, root->certificateSize) == 0);
}

/* Serials match only when their lengths match, so a 1-byte serial and a 2-byte serial never match,
   whatever their values. */
static int IsSameSerial(const JvtParsedCertificate* left, const JvtParsedCertificate* right)
{
    const CBS* a = &left->parsedCert.parsedTbsCertificate.serialNumber;
    const CBS* b = &right->parsedCert.parsedTbsCertificate.serialNumber;
    return CBS_len(a) == CBS_len(b) && (CBS_len(a) == 0 || memcmp(CBS_data(a), CBS_data(b), CBS_len(a)) == 0);
}

/* Returns an initialized empty list, or NULL when allocation fails. The caller destroys it. */
static JvtHashCatalogsList* NewCatalogsList(void)
{
    JvtHashCatalogsList* list = (JvtHashCatalogsList*)NstdcAlloc(sizeof(*list));
    if (list != NULL)
        JvtHashCatalogsListInit(list);
    return list;
}

/* Runs in stages: parse the roots into a fresh array, hand the array to a certificate store, fill
   the record with references, then let the handler accept it. Each failure path undoes only the
   stages already done. */
static JvtResult CreateVerifier(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                                const JvtRevocationChecker* revocationChecker,
                                JvtSignatureVerificationResultHandler* resultHandler, int validateRoots,
                                JvtVerifier** newVerifier)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* An empty root set is rejected. Because the first root can never be a duplicate, a successful
       loop always keeps at least one root. */
    if (newVerifier == NULL || resultHandler == NULL || revocationChecker == NULL || trustedRoots == NULL ||
        trustedRootsAmount == 0)
        return jvtErrInvalidArgument;
    /* Keeps the multiplication below from wrapping, which would allocate an array too small for
       the roots. */
    if (trustedRootsAmount > SIZE_MAX / sizeof(JvtParsedCertificate))
        return jvtErrBadAlloc;

    JvtHashCatalogsList* catalogs = NewCatalogsList();
    if (catalogs == NULL)
        return jvtErrBadAlloc;
    JvtParsedCertificate* roots = (JvtParsedCertificate*)NstdcAlloc(trustedRootsAmount * sizeof(JvtParsedCertificate));
    if (roots == NULL)
    {
        JvtHashCatalogsListDestroy(catalogs);
        return jvtErrBadAlloc;
    }

    /* roots[0..kept) holds the parsed roots. Byte duplicates are skipped, so inputs A, B, A give
       kept = 2. */
    size_t kept = 0;
    JvtResult result = jvtOk;
    for (size_t k = 0; k < trustedRootsAmount && result >= 0; ++k)
    {
        const JvtTrustedRoot* root = &trustedRoots[k];
        int duplicate = 0;
        /* A root is compared only with roots already kept, and an exact byte copy is dropped
           without any report. */
        for (size_t i = 0; i < kept && !duplicate; ++i)
            duplicate = IsSameBytes(&roots[i], root);
        if (duplicate)
            continue;
        /* This entry is counted in kept only after a successful parse, because ParseTrustedRoot
           cleans a failed entry itself. */
        JvtParsedCertificate_Init(&roots[kept]);
        result = ParseTrustedRoot(root, k, resultHandler, &roots[kept], validateRoots);
        if (result < 0)
            break;
        ++kept;
        /* The new root sits at kept - 1. A serial clash with an earlier root fails creation and is
           reported under the caller's index k, but the root stays counted so that its memory is
           freed below. */
        for (size_t i = 0; i + 1 < kept; ++i)
        {
            if (IsSameSerial(&roots[i], &roots[kept - 1]))
            {
                resultHandler->vtbl->OnCertificateParsingFailed(resultHandler, k, root->certificate,
                                                                root->certificateSize);
                result = jvtErrAlreadyExists;
                break;
            }
        }
    }

    const JvtCertificateStore* anchors = NULL;
    /* The store takes the array over as it is, so this view stays valid
     * while the store lives. */
    const JvtParsedCertificate* keptRoots = roots;
    /* Until the store takes the array, the array belongs to this function. */
    if (result >= 0)
    {
        result = JvtCreateCertificateStore(roots, kept, &anchors);
        if (result >= 0)
            roots = NULL; /* the store owns them now */
    }
    if (result < 0)
    {
        /* roots is NULL once a store has taken it, so the array is destroyed directly only when no
           store was created. */
        if (roots != NULL)
            ParsedCertificateArray_Destroy(roots, kept);
        JvtHashCatalogsListDestroy(catalogs);
        return result;
    }

    JvtVerifierObject* verifier = (JvtVerifierObject*)NstdcAlloc(sizeof(*verifier));
    if (verifier == NULL)
    {
        /* Only the store's reference is dropped here. The roots array is not destroyed directly
           because the store took it over. */
        anchors->vtbl->ReleaseReference(anchors);
        JvtHashCatalogsListDestroy(catalogs);
        return jvtErrBadAlloc;
    }
    /* The verifier takes its own reference. The reference from creating the store is released
       after the handler call, leaving the verifier holding one. */
    anchors->vtbl->AddReference(anchors);
    verifier->anchors = anchors;
    revocationChecker->vtbl->AddReference(revocationChecker);
    verifier->revocationChecker = revocationChecker;
    /* The hash algorithm is fixed at creation, and clones copy it. */
    verifier->hashAlgorithm = jvtGost3411_2012_256;
    verifier->hashCatalogsList = catalogs;
    verifier->extraCerts = NULL;

    /* keptRoots is still valid here because the store holds the array. The record is already
       complete, so if the handler refuses, JvtDeleteVerifier releases everything it took. */
    result = resultHandler->vtbl->OnVerifierCreated(resultHandler, keptRoots, kept, revocationChecker);
    anchors->vtbl->ReleaseReference(anchors);
    if (result < 0)
    {
        JvtDeleteVerifier(verifier);
        return result;
    }
    *newVerifier = verifier;
    return jvtOk;
}

/* Public entry point: every root must pass the root checks as well as parsing. */
JvtResult JvtCreateVerifier_Ex(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                               const JvtRevocationChecker* revocationChecker,
                               JvtSignatureVerificationResultHandler* resultHandler, JvtVerifier** newVerifier)
{
    return CreateVerifier(trustedRoots, trustedRootsAmount, revocationChecker, resultHandler, 1, newVerifier);
}

/* Skips the root checks, but roots are still parsed, deduplicated by bytes and checked for
   clashing serials. */
JvtResult CreateVerifierOverValidatedRoots(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                                           const JvtRevocationChecker* revocationChecker,
                                           JvtSignatureVerificationResultHandler* resultHandler,
                                           JvtVerifier** newVerifier)
{
    return CreateVerifier(trustedRoots, trustedRootsAmount, revocationChecker, resultHandler, 0, newVerifier);
}

JvtResult JvtDeleteVerifier(JvtVerifier* verifier)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (verifier == NULL)
        return jvtErrInvalidArgument;
    /* Each field is checked for NULL, so a record with any of them unset is freed without touching
       those fields. */
    if (verifier->extraCerts != NULL)
        verifier->extraCerts->vtbl->ReleaseReference(verifier->extraCerts);
    if (verifier->hashCatalogsList != NULL)
        JvtHashCatalogsListDestroy(verifier->hashCatalogsList);
    if (verifier->revocationChecker != NULL)
        verifier->revocationChecker->vtbl->ReleaseReference(verifier->revocationChecker);
    if (verifier->anchors != NULL)
        verifier->anchors->vtbl->ReleaseReference(verifier->anchors);
    NstdcFree(verifier);
    return jvtOk;
}

/* The clone shares anchors, checker and extra certificates by taking a reference on each. It gets
   its own catalog list, filled by JvtHashCatalogsListClone, so catalogs attached later to one
   verifier do not reach the other. */
JvtResult JvtCloneVerifier(const JvtVerifier* verifier, JvtVerifier** clonedVerifier)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (verifier == NULL || clonedVerifier == NULL)
        return jvtErrInvalidArgument;
    /* The list is cloned before the record is allocated, so an allocation failure leaves only the
       list to destroy. */
    JvtHashCatalogsList* catalogs = NewCatalogsList();
    if (catalogs == NULL)
        return jvtErrBadAlloc;
    JvtResult result = JvtHashCatalogsListClone(verifier->hashCatalogsList, catalogs);
    if (result < 0)
    {
        JvtHashCatalogsListDestroy(catalogs);
        return result;
    }
    JvtVerifierObject* clone = (JvtVerifierObject*)NstdcAlloc(sizeof(*clone));
    if (clone == NULL)
    {
        JvtHashCatalogsListDestroy(catalogs);
        return jvtErrBadAlloc;
    }
    /* References are taken only after every allocation has succeeded, so no failure path has to
       release them. */
    clone->anchors = verifier->anchors;
    if (clone->anchors != NULL)
        clone->anchors->vtbl->AddReference(clone->anchors);
    clone->revocationChecker = verifier->revocationChecker;
    if (clone->revocationChecker != NULL)
        clone->revocationChecker->vtbl->AddReference(clone->revocationChecker);
    clone->extraCerts = verifier->extraCerts;
    if (clone->extraCerts != NULL)
        clone->extraCerts->vtbl->AddReference(clone->extraCerts);
    clone->hashAlgorithm = verifier->hashAlgorithm;
    clone->hashCatalogsList = catalogs;
    *clonedVerifier = clone;
    return jvtOk;
}

/* Replaces the verifier's extra certificates, and a count of zero clears them. The old store is
   released only after the new one is built, so a failure leaves the previous set in place. */
JvtResult JvtSetExtraCertificates(JvtVerifier* verifier, const JvtCertificate* extraCertificates,
                                  size_t extraCertificatesCount)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* A NULL array is accepted only together with a count of zero. */
    if (verifier == NULL || (extraCertificates == NULL && extraCertificatesCount != 0))
        return jvtErrInvalidArgument;
    const JvtCertificateStore* store = NULL;
    if (extraCertificatesCount != 0)
    {
        JvtParsedCertificate* parsed = NULL;
        JvtResult result = ParsedCertificateArray_Create(extraCertificates, extraCertificatesCount, &parsed);
        if (result < 0)
            return result;
        result = JvtCreateCertificateStore(parsed, extraCertificatesCount, &store);
        if (result < 0)
        {
            /* The store did not take the array, so the parsed certificates are freed here. */
            ParsedCertificateArray_Destroy(parsed, extraCertificatesCount);
            return result;
        }
    }
    /* Clones holding their own reference keep the old store. This verifier keeps the new store's
       creation reference without adding one. */
    if (verifier->extraCerts != NULL)
        verifier->extraCerts->vtbl->ReleaseReference(verifier->extraCerts);
    verifier->extraCerts = store;
    return jvtOk;
}
