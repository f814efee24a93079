/*
 * The real revocation checker over the trust anchors and their revocation
 * databases. (The dummy that checks nothing serves only the verification of
 * a database's own signature and lives with it, in verify_rdb.c.)
 *
 * A real checker is built once per verifier from the trusted roots and the
 * revocation database container; every database in the container is
 * verified against its own root (chain usage CrlSigning) before its anchor
 * takes it. After creation only the reference count changes.
 */
#include <stdint.h>
#include <string.h>

#include "jvt_rdb.h"
#include "nstdc.h"
#include "verifier_internal.h"

/* The checker behind the JvtRevocationChecker table. base must stay first, because each slot casts
   the table's pointer back to this struct. */
typedef struct RevocationCheckerImpl
{
    JvtRevocationChecker base;
    /* Holds one anchor per accepted root, in input order with duplicates skipped. anchorsSize
       counts the filled anchors, while the array has room for every root given. */
    JvtTrustAnchor* anchors;
    size_t anchorsSize;
    /* Starts at 1 for the creator, and the checker is destroyed when ReleaseReference brings it to
       0. */
    NstdcAtomicCounter refs;
} RevocationCheckerImpl;

/* ---- Lookups ------------------------------------------------------------- */

static int SerialEquals(const CBS* serial, const uint8_t* data, size_t size)
{
    /* The lengths must match first. Two empty serials compare equal without calling memcmp. */
    return CBS_len(serial) == size && (size == 0 || memcmp(CBS_data(serial), data, size) == 0);
}

static const JvtTrustAnchor* FindAnchorBySerial(const JvtTrustAnchor* anchors, size_t anchorsSize,
                                                const CBS* rootSerial)
{
    /* Anchors without a root are skipped and the first matching serial wins. Within a created
       checker serials are unique, because AddUniqueAnchors fails on a repeated serial. */
    if (anchors == NULL || rootSerial == NULL)
        return NULL;
    for (size_t i = 0; i < anchorsSize; ++i)
    {
        const JvtParsedCertificate* root = anchors[i].root;
        if (root == NULL)
            continue;
        const CBS* serial = &root->parsedCert.parsedTbsCertificate.serialNumber;
        if (SerialEquals(rootSerial, CBS_data(serial), CBS_len(serial)))
            return &anchors[i];
    }
    return NULL;
}

/* The database lookups take 32-bit sizes; a longer serial number or digest
 * cannot be listed, so it is simply not found there. */
static int FitsU32(size_t size)
{
    return size <= UINT32_MAX;
}

/* The lookups behind the real checker's slots, reached only through its
 * table: -8 (jvtErrUnknown) for a root serial number no anchor has; without a
 * database the skipped bit. */
static JvtResult CheckCertificateRevocation(const JvtTrustAnchor* anchors, size_t anchorsSize, const CBS* rootSerial,
                                            const CBS* childSerial, der_time_t checkingTime,
                                            JvtSignatureVerificationResultFlags* flags)
{
    if (flags == NULL || childSerial == NULL)
        return jvtErrInvalidArgument;
    /* With no anchors at all, the result is jvtErrUnknown, the same as for an unknown root. */
    if (anchors == NULL || anchorsSize == 0)
        return jvtErrUnknown;
    const JvtTrustAnchor* anchor = FindAnchorBySerial(anchors, anchorsSize, rootSerial);
    if (anchor == NULL)
        return jvtErrUnknown;
    /* A root without a database cannot be checked. The call still succeeds, and only the skipped
       bit is added. */
    if (anchor->rdb == NULL)
    {
        *flags |= jvtSignatureVerificationRevocationCheckSkipped;
        return jvtOk;
    }
    if (!FitsU32(CBS_len(childSerial)))
        return jvtOk;
    JvtRevocationCertificate certificate = {CBS_data(childSerial), (uint32_t)CBS_len(childSerial)};
    JvtDatetime revocationDate = 0;
    JvtResult result = JvtRevocationFindCertificate(anchor->rdb, &certificate, &revocationDate);
    /* A certificate that is not listed is not revoked. Any other negative result from the database
       is returned unchanged and leaves the flags as they were. */
    if (result == jvtErrNotFound)
        return jvtOk;
    if (result < 0)
        return result;
    /* Revoked from its revocation date on: a signature made before it stays
     * good. */
    if (checkingTime >= revocationDate)
        *flags |= jvtSignatureVerificationRevoked;
    return jvtOk;
}

static JvtResult CheckSignatureRevocation(const JvtTrustAnchor* anchors, size_t anchorsSize, const CBS* rootSerial,
                                          const CBS* childSerial, JvtHashAlgorithmId digestAlgorithm, const CBS* digest,
                                          JvtSignatureVerificationResultFlags* flags)
{
    if (flags == NULL || childSerial == NULL || digest == NULL)
        return jvtErrInvalidArgument;
    /* There is no separate empty-anchor test here. FindAnchorBySerial returns NULL for a NULL
       array and finds nothing for size 0, so the result is still jvtErrUnknown. */
    const JvtTrustAnchor* anchor = FindAnchorBySerial(anchors, anchorsSize, rootSerial);
    if (anchor == NULL)
        return jvtErrUnknown;
    if (anchor->rdb == NULL)
    {
        *flags |= jvtSignatureVerificationRevocationCheckSkipped;
        return jvtOk;
    }
    if (!FitsU32(CBS_len(childSerial)) || !FitsU32(CBS_len(digest)))
        return jvtOk;
    JvtRevocationSignature signature;
    signature.fileHash.hashAlgorithmId = digestAlgorithm;
    signature.fileHash.hashValue = CBS_data(digest);
    signature.fileHash.hashValueSize = (uint32_t)CBS_len(digest);
    signature.certificate.serialNumber = CBS_data(childSerial);
    signature.certificate.serialNumberSize = (uint32_t)CBS_len(childSerial);
    JvtResult result = JvtRevocationFindSignature(anchor->rdb, &signature);
    if (result == jvtErrNotFound)
        return jvtOk;
    if (result < 0)
        return result;
    *flags |= jvtSignatureVerificationRevoked;
    return jvtOk;
}

/* ---- Real checker -------------------------------------------------------- */

static void CleanAnchors(JvtTrustAnchor* anchors, size_t anchorsSize)
{
    if (anchors == NULL)
        return;
    for (size_t i = 0; i < anchorsSize; ++i)
        JvtTrustAnchor_Clean(&anchors[i]);
    NstdcFree(anchors);
}

static void RevocationCheckerImpl_Destroy(RevocationCheckerImpl* checker)
{
    /* anchorsSize must cover every anchor that may hold a root or database. The failure path of
       creation widens it to total first. */
    CleanAnchors(checker->anchors, checker->anchorsSize);
    NstdcFree(checker);
}

static void RevocationCheckerImpl_AddReference(const JvtRevocationChecker* base)
{
    if (base == NULL)
        return;
    RevocationCheckerImpl* checker = (RevocationCheckerImpl*)base;
    NstdcAtomicInc(&checker->refs);
}

static void RevocationCheckerImpl_ReleaseReference(const JvtRevocationChecker* base)
{
    if (base == NULL)
        return;
    RevocationCheckerImpl* checker = (RevocationCheckerImpl*)base;
    /* Only the release that brings the count to 0 frees the checker, its anchors included. */
    if (NstdcAtomicDec(&checker->refs) == 0)
        RevocationCheckerImpl_Destroy(checker);
}

static JvtResult RevocationCheckerImpl_CheckCertificateRevocation(const JvtRevocationChecker* base,
                                                                  const CBS* rootCertificateSerialNumber,
                                                                  const CBS* childCertificateSerialNumber,
                                                                  der_time_t checkingTime,
                                                                  JvtSignatureVerificationResultFlags* flags)
{
    if (base == NULL)
        return jvtErrInvalidArgument;
    const RevocationCheckerImpl* checker = (const RevocationCheckerImpl*)base;
    return CheckCertificateRevocation(checker->anchors, checker->anchorsSize, rootCertificateSerialNumber,
                                      childCertificateSerialNumber, checkingTime, flags);
}

static JvtResult RevocationCheckerImpl_CheckSignatureRevocation(const JvtRevocationChecker* base,
                                                                const CBS* rootCertificateSerialNumber,
                                                                const CBS* leafCertificateSerialNumber,
                                                                JvtHashAlgorithmId digestAlgorithm, const CBS* digest,
                                                                JvtSignatureVerificationResultFlags* flags)
{
    if (base == NULL)
        return jvtErrInvalidArgument;
    const RevocationCheckerImpl* checker = (const RevocationCheckerImpl*)base;
    return CheckSignatureRevocation(checker->anchors, checker->anchorsSize, rootCertificateSerialNumber,
                                    leafCertificateSerialNumber, digestAlgorithm, digest, flags);
}

static const JvtRevocationCheckerVtbl revocationCheckerImplVtbl = {
    RevocationCheckerImpl_AddReference,
    RevocationCheckerImpl_ReleaseReference,
    RevocationCheckerImpl_CheckCertificateRevocation,
    RevocationCheckerImpl_CheckSignatureRevocation,
};

/* ---- Creation ------------------------------------------------------------ */

static int IsSameRootBytes(const JvtParsedCertificate* kept, const JvtTrustedRoot* root)
{
    /* Roots are compared by their full encoded bytes, not by serial number. */
    return kept != NULL && kept->body.size == root->certificateSize &&
           memcmp(kept->body.data, root->certificate, root->certificateSize) == 0;
}

static const CBS* SerialOfRoot(const JvtParsedCertificate* root)
{
    return &root->parsedCert.parsedTbsCertificate.serialNumber;
}

static JvtResult AddUniqueAnchors(const JvtTrustedRoot* roots, size_t rootsAmount, int isCrlOptional, size_t baseIndex,
                                  JvtTrustAnchor* anchors, size_t* count,
                                  JvtSignatureVerificationResultHandler* handler)
{
    for (size_t position = 0; position < rootsAmount; ++position)
    {
        const JvtTrustedRoot* root = &roots[position];
        /* index is the root's position across both lists: test roots are numbered after all
           trusted ones, and the handler sees this number. */
        size_t index = baseIndex + position;
        int duplicate = 0;
        /* A root equal byte for byte to a kept anchor is skipped silently. This test comes before
           the NULL and size check, so a NULL certificate is never compared and always fails below. */
        if (root->certificate != NULL)
        {
            for (size_t k = 0; k < *count && !duplicate; ++k)
                duplicate = IsSameRootBytes(anchors[k].root, root);
        }
        if (duplicate)
            continue;
        if (root->certificate == NULL || root->certificateSize == 0)
            return jvtErrInvalidArgument;

        JvtParsedCertificate* parsed = (JvtParsedCertificate*)NstdcAlloc(sizeof(*parsed));
        if (parsed == NULL)
            return jvtErrBadAlloc;
        JvtParsedCertificate_Init(parsed);
        JvtResult result = TrustedRoot_ParseAndValidate(root, index, handler, parsed);
        /* On failure the parsed copy is destroyed here, since no anchor has taken it yet. Earlier
           anchors stay for the caller's cleanup. */
        if (result < 0)
        {
            JvtParsedCertificate_Destroy(parsed);
            return result;
        }
        /* The anchor is counted before the serial check, so it is freed with the others if that
           check fails. */
        JvtTrustAnchor_SetRoot(&anchors[*count], parsed, isCrlOptional);
        ++*count;

        const CBS* serial = SerialOfRoot(parsed);
        /* Different root bytes with the same serial number are refused. The handler hears of it as
           a parsing failure of this root, and creation fails with jvtErrAlreadyExists. For
           example, two distinct roots sharing one serial fail at the second. */
        for (size_t k = 0; k + 1 < *count; ++k)
        {
            const CBS* other = SerialOfRoot(anchors[k].root);
            if (SerialEquals(serial, CBS_data(other), CBS_len(other)))
            {
                handler->vtbl->OnCertificateParsingFailed(handler, index, root->certificate, root->certificateSize);
                return jvtErrAlreadyExists;
            }
        }
    }
    return jvtOk;
}

static void ReportRdbFailure(JvtSignatureVerificationResultHandler* handler, const char* text, const uint8_t* id,
                             size_t idSize, size_t index, JvtResult result)
{
    handler->vtbl->OnRdbLoadFailed(handler, text, id, idSize, index, result);
}

/* Loads, verifies and hands out every database of |container| to the anchor
 * of its root. */
static JvtResult AttachDatabases(RevocationCheckerImpl* checker, const JvtRevocationContainer* container,
                                 JvtSignatureVerificationResultHandler* handler)
{
    uint32_t databaseCount = 0;
    JvtResult result = JvtRevocationGetDatabaseCount(container, &databaseCount);
    if (result < 0)
        return result;
    for (uint32_t i = 0; i < databaseCount; ++i)
    {
        const uint8_t* database = NULL;
        uint32_t databaseSize = 0;
        result = JvtRevocationGetDatabase(container, i, &database, &databaseSize);
        if (result < 0)
            return result;

        JvtRevocationHierarchyId id;
        result = JvtRevocationGetHierarchyId(database, databaseSize, &id);
        if (result < 0)
        {
            ReportRdbFailure(handler, "Failed to get revocation databases identifier.", NULL, 0, i, result);
            return result;
        }

        CBS idView;
        CBS_init(&idView, id.id, id.idSize);
        /* The hierarchy identifier is matched against root serial numbers. A database for a root
           that no anchor has is skipped without error. */
        JvtTrustAnchor* anchor = (JvtTrustAnchor*)FindAnchorBySerial(checker->anchors, checker->anchorsSize, &idView);
        if (anchor == NULL)
            continue;
        /* A second database for the same root fails the whole creation. */
        if (anchor->rdb != NULL)
        {
            ReportRdbFailure(handler, "Duplicate revocation database.", id.id, id.idSize, i, jvtErrRdbAlreadyExists);
            return jvtErrRdbAlreadyExists;
        }

        /* The handler's recorded results are cleared before the database's own signature is
           verified through it. */
        handler->vtbl->Reset(handler);
        result = ValidateRevocationDatabase(database, databaseSize, anchor->root->body.data, anchor->root->body.size,
                                            handler);
        if (result < 0)
        {
            ReportRdbFailure(handler, "Failed to verify signature of revocation database.", id.id, id.idSize, i,
                             result);
            return result;
        }

        JvtRevocationDb* db = NULL;
        result = JvtRevocationLoadDb(database, databaseSize, &db);
        if (result < 0)
        {
            ReportRdbFailure(handler, "Failed to load revocation database.", id.id, id.idSize, i, result);
            return result;
        }
        /* If the handler refuses the loaded database, it is destroyed and the anchor stays without
           one, which the required-database check below may then reject. */
        if (handler->vtbl->OnRevocationDbLoad(handler, db) < 0)
        {
            JvtRevocationDestroyDb(db);
            continue;
        }
        JvtTrustAnchor_SetRdb(anchor, db);
    }
    return jvtOk;
}

JvtResult JvtCreateRevocationChecker(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                                     const JvtTrustedRoot* testRoots, size_t testRootsAmount,
                                     int isRdbRequiredForAllTestRoots, const uint8_t* revocationDatabaseContainer,
                                     size_t revocationDatabaseContainerSize,
                                     JvtSignatureVerificationResultHandler* resultHandler,
                                     const JvtRevocationChecker** outRevocationChecker)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* NULL arrays are allowed only with zero counts, at least one root is needed in total, and the
       handler and out pointer are required. */
    if ((trustedRoots == NULL && trustedRootsAmount != 0) || (testRoots == NULL && testRootsAmount != 0) ||
        (trustedRootsAmount == 0 && testRootsAmount == 0) ||
        (revocationDatabaseContainer == NULL && revocationDatabaseContainerSize != 0) || outRevocationChecker == NULL ||
        resultHandler == NULL)
        return jvtErrInvalidArgument;
    /* The container format counts in 32 bits. */
    if (revocationDatabaseContainerSize > UINT32_MAX)
        return jvtErrInvalidArgument;
    /* total < trustedRootsAmount catches the sum wrapping around. The second test keeps total *
       sizeof(JvtTrustAnchor) from overflowing below. */
    size_t total = trustedRootsAmount + testRootsAmount;
    if (total < trustedRootsAmount || total > SIZE_MAX / sizeof(JvtTrustAnchor))
        return jvtErrInvalidArgument;

    RevocationCheckerImpl* checker = (RevocationCheckerImpl*)NstdcAlloc(sizeof(*checker));
    if (checker == NULL)
        return jvtErrBadAlloc;
    checker->base.vtbl = &revocationCheckerImplVtbl;
    checker->refs = 1;
    checker->anchorsSize = 0;
    checker->anchors = (JvtTrustAnchor*)NstdcAlloc(total * sizeof(JvtTrustAnchor));
    if (checker->anchors == NULL)
    {
        NstdcFree(checker);
        return jvtErrBadAlloc;
    }
    /* All total slots are initialized up front, even though only anchorsSize of them receive a
       root. */
    for (size_t i = 0; i < total; ++i)
        JvtTrustAnchor_Init(&checker->anchors[i]);

    JvtRevocationContainer* container = NULL;
    JvtResult result = AddUniqueAnchors(trustedRoots, trustedRootsAmount, 0, 0, checker->anchors, &checker->anchorsSize,
                                        resultHandler);
    /* Trusted roots always require a database (isCrlOptional 0). Test roots require one only when
       isRdbRequiredForAllTestRoots is set. */
    if (result >= 0)
        result = AddUniqueAnchors(testRoots, testRootsAmount, !isRdbRequiredForAllTestRoots, trustedRootsAmount,
                                  checker->anchors, &checker->anchorsSize, resultHandler);
    if (result >= 0 && revocationDatabaseContainerSize != 0)
    {
        result = JvtRevocationLoadContainer(revocationDatabaseContainer, (uint32_t)revocationDatabaseContainerSize,
                                            &container);
        /* A container that fails to load is reported with index SIZE_MAX, since no single database
           is at fault. */
        if (result < 0)
            ReportRdbFailure(resultHandler, "Failed to load revocation databases container.", NULL, 0, SIZE_MAX,
                             result);
        else
            result = AttachDatabases(checker, container, resultHandler);

        /* This check runs only when a container was given. The loop stops at the first anchor
           lacking a required database, so only that one is reported: if anchors 0 and 2 both lack
           one, only index 0 is reported. */
        for (size_t i = 0; result >= 0 && i < checker->anchorsSize; ++i)
        {
            const JvtTrustAnchor* anchor = &checker->anchors[i];
            if (anchor->rdb == NULL && !anchor->isCrlOptional)
            {
                const CBS* serial = SerialOfRoot(anchor->root);
                ReportRdbFailure(resultHandler, "Required revocation database is absent.", CBS_data(serial),
                                 CBS_len(serial), i, jvtErrRdbAbsent);
                result = jvtErrRdbAbsent;
            }
        }
    }
    /* The container is destroyed on success and failure alike. */
    if (container != NULL)
        JvtRevocationDestroyContainer(container);
    if (result >= 0)
    {
        /* The handler sees the finished anchors and can still fail the creation. */
        JvtResult handlerResult =
            resultHandler->vtbl->OnRevocationCheckerCreated(resultHandler, checker->anchors, checker->anchorsSize);
        if (handlerResult < 0)
            result = handlerResult;
    }
    if (result < 0)
    {
        /* Anchors past anchorsSize were never filled; cleaning all of them
         * is safe because each starts empty. */
        checker->anchorsSize = total;
        RevocationCheckerImpl_Destroy(checker);
        return result;
    }
    *outRevocationChecker = &checker->base;
    return jvtOk;
}
