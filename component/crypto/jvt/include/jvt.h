/*
 * Container-signature library: the frame every public operation shares.
 *
 * Calling conventions of the public interface:
 *  1. An operation first checks JvtIsInitializedLibrary and returns
 *     jvtErrNotInitialized (or 0 / null for value queries) when the library
 *     is not initialised, touching nothing.
 *  2. A required pointer that is null, a required count or size that is 0, or
 *     a data pointer that is null while its size is not 0 gives
 *     jvtErrInvalidArgument. A null data pointer with a size of 0 is an empty
 *     input.
 *  3. Out-parameters are written only on success unless an operation says
 *     otherwise.
 *  4. Buffers handed to the caller come from NstdcAlloc and go back through
 *     NstdcFree; objects through their own destroy or delete operation.
 *  5. Objects are records behind opaque handles; polymorphic ones begin with
 *     a pointer to a constant table of operations.
 */
#ifndef NVS_CRYPTO_JVT_H
#define NVS_CRYPTO_JVT_H

#include <stddef.h>
#include <stdint.h>

#include "nstdc.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* JvtResult is the result of every library operation: 0 success, positive
     * information, negative error. Only a value below zero is a failure. */
    typedef int32_t JvtResult;

    enum
    {
        jvtOk = 0,
        jvtErrOk = 0,
        jvtSignatureNotFound = 1,
        jvtIncompleteSignature = 2,
        jvtErrNotInitialized = -1,
        jvtErrInvalidState = -2,
        jvtErrInvalidArgument = -3,
        jvtErrInvalidFormat = -4,
        jvtErrNotImplemented = -5,
        jvtErrInvalidValue = -6,
        jvtErrBadAlloc = -7,
        jvtErrUnknown = -8,
        jvtErrNotEnough = -9,
        jvtErrAlreadyExists = -10,
        jvtErrNotFound = -11,
        jvtErrCryptoLib = -12,
        jvtErrInvalidSignature = -13,
        jvtErrInvalidSize = -14,
        jvtErrSigningFailed = -15,
        jvtErrCallbackRead = -16,
        jvtErrUntrusted = -17,
        jvtErrNotMatched = -18,
        jvtErrRdbAbsent = -19,
        jvtErrRdbAlreadyExists = -20,
        jvtErrIncorrectInternalDataAlignment = -21,
        /* Verification done, not trusted: the signature needed more signature
         * checks than one verification makes. */
        jvtErrTooManySignatureChecks = -22
    };

    /* The most signature checks (certificate links, content and time-stamp
     * signatures, each distinct one counted once) that one verification makes:
     * of a catalog, of an object's embedded container or of a revocation
     * database's. A signature that needs more is refused with
     * jvtErrTooManySignatureChecks. Real signatures need a few per signer
     * info; the bound keeps what a crafted one can cost to a fraction of a
     * second. */
    enum
    {
        jvtMaxSignatureChecksPerVerification = 64
    };

    /* Byte offset in a stream and byte count. */
    typedef uint64_t file_pos_t;
    typedef uint64_t file_size_t;

    /* A point in time: 100-nanosecond intervals since 1601-01-01 00:00:00 UTC,
     * the unit of the DER codec's der_time_t. */
    typedef uint64_t JvtDatetime;

    /* Hash algorithms of the library; 32 bits wide. */
    typedef enum JvtHashAlgorithmId
    {
        jvtHashAlgorithmInvalid = 0,
        jvtGost3411_2012_256 = 1, /* GOST R 34.11-2012, 256-bit digest */
        jvtGost3411_2012_512 = 2, /* GOST R 34.11-2012, 512-bit digest */
        jvtHashAlgorithmMaxId = 0xFFFFFFFF
    } JvtHashAlgorithmId;

    /* JvtInitializeLibrary counts one more initialisation of the library and
     * returns jvtOk. When the counter, taken as unsigned, is already above
     * 1,000,000,000 it returns jvtErrInvalidState and leaves the counter as it
     * is. Each successful call needs one JvtDeInitializeLibrary. */
    JvtResult JvtInitializeLibrary(void);

    /* JvtDeInitializeLibrary takes back one initialisation. It returns
     * jvtErrInvalidState, leaving the counter as it is, when the library is not
     * initialised, and jvtErrInvalidState when the decremented counter is below
     * zero (a race with another de-initialisation); otherwise jvtOk. */
    JvtResult JvtDeInitializeLibrary(void);

    /* JvtIsInitializedLibrary returns 1 while at least one initialisation is
     * outstanding, else 0. */
    int JvtIsInitializedLibrary(void);

    /* ---- Verifiers, hash catalogs and object verification ---------------------
     *
     * The records behind these handles are declared in jvt_verification.h; the
     * forward declarations below name the same records. */

    typedef struct JvtVerifierObject JvtVerifier;
    typedef struct JvtRevocationChecker JvtRevocationChecker;
    typedef struct JvtSignatureVerificationResultHandler JvtSignatureVerificationResultHandler;
    typedef struct JvtSignatureVerificationResult JvtSignatureVerificationResult;
    typedef struct JvtCertificate JvtCertificate;

    /* A read callback: up to |bufferSize| bytes at |offset| into |buffer|, the
     * count in |*bytesRead|; 0 bytes means the end of the data, a negative
     * result aborts (format_aware_reader.h declares the same type). */
    typedef JvtResult (*JvtReaderCallback)(void* context, file_pos_t offset, uint8_t* buffer, uint32_t bufferSize,
                                           uint32_t* bytesRead);

    /* A trusted root certificate as DER; the bytes need to stay valid only until
     * the creating call returns. */
    typedef struct JvtTrustedRoot
    {
        const uint8_t* certificate;
        size_t certificateSize;
    } JvtTrustedRoot;

    /* JvtCreateVerifier creates a verifier trusting |trustedRoots|, every one of
     * which requires revocation data: with a revocation database container
     * (|revocationDatabaseContainer|, |revocationDatabaseContainerSize|) each
     * root must have a database in it whose own signature is trusted under that
     * root for CRL signing, else jvtErrRdbAbsent (or the failure of loading or
     * verifying a database); with none (null, 0) every revocation answer carries
     * jvtSignatureVerificationRevocationCheckSkipped. Each root must be a
     * self-issued CA certificate with a subject key identifier
     * (jvtErrInvalidValue) whose self-signature verifies (jvtErrInvalidSignature;
     * an unparsable one jvtErrInvalidFormat); a root given twice is kept once;
     * two roots with the same serial number give jvtErrAlreadyExists. On success
     * |*newVerifier| holds the verifier; release it with JvtDeleteVerifier. */
    JvtResult JvtCreateVerifier(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                                const uint8_t* revocationDatabaseContainer, size_t revocationDatabaseContainerSize,
                                JvtVerifier** newVerifier);

    /* JvtCreateVerifierWithOptionalCrls is JvtCreateVerifier with a second group
     * of roots whose revocation databases may be missing from the container. */
    JvtResult JvtCreateVerifierWithOptionalCrls(const JvtTrustedRoot* rootsWithRequiredCrls,
                                                size_t rootsWithRequiredCrlsCount,
                                                const JvtTrustedRoot* rootsWithOptionalCrls,
                                                size_t rootsWithOptionalCrlsCount,
                                                const uint8_t* revocationDatabaseContainer,
                                                size_t revocationDatabaseContainerSize, JvtVerifier** newVerifier);

    /* JvtCreateVerifier_Ex creates a verifier over |trustedRoots| with the
     * caller's revocation checker (a reference is added) and result handler. */
    JvtResult JvtCreateVerifier_Ex(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                                   const JvtRevocationChecker* revocationChecker,
                                   JvtSignatureVerificationResultHandler* resultHandler, JvtVerifier** newVerifier);

    /* JvtCreateRevocationChecker builds the revocation checker of a verifier:
     * the roots of |trustedRoots| always require a database, those of
     * |testRoots| only when |isRdbRequiredForAllTestRoots| is not 0. Failures
     * are reported to |resultHandler|'s OnRdbLoadFailed. The new checker holds
     * one reference, released through its table. */
    JvtResult JvtCreateRevocationChecker(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                                         const JvtTrustedRoot* testRoots, size_t testRootsAmount,
                                         int isRdbRequiredForAllTestRoots, const uint8_t* revocationDatabaseContainer,
                                         size_t revocationDatabaseContainerSize,
                                         JvtSignatureVerificationResultHandler* resultHandler,
                                         const JvtRevocationChecker** outRevocationChecker);

    /* JvtDeleteVerifier releases |verifier| and its catalogs; shared parts live
     * on in its clones. */
    JvtResult JvtDeleteVerifier(JvtVerifier* verifier);

    /* JvtCloneVerifier makes a verifier sharing the roots, the revocation checker
     * and the extra certificates of |verifier|, with its own copy of the
     * catalogs attached so far. */
    JvtResult JvtCloneVerifier(const JvtVerifier* verifier, JvtVerifier** clonedVerifier);

    /* JvtSetExtraCertificates replaces the verifier's extra certificates for
     * chain building; a count of 0 removes them. */
    JvtResult JvtSetExtraCertificates(JvtVerifier* verifier, const JvtCertificate* extraCertificates,
                                      size_t extraCertificatesCount);

    /* JvtLoadSignaturesCatalogByBuffer verifies the hash catalog in
     * |signatureCatalogBody| and attaches it to |verifier|: jvtOk when attached,
     * jvtErrInvalidFormat when the body is not a catalog (not CMS, not signed
     * data, or a trusted signed data whose content is not a hash container),
     * jvtErrUntrusted when no signer is trusted; nothing is attached on any
     * failure. Does not take ownership of the body. */
    JvtResult JvtLoadSignaturesCatalogByBuffer(JvtVerifier* verifier, const uint8_t* signatureCatalogBody,
                                               size_t signatureCatalogBodySize);
    JvtResult JvtLoadSignaturesCatalogByBuffer_Ex(JvtVerifier* verifier, const uint8_t* signatureCatalogBody,
                                                  size_t signatureCatalogBodySize,
                                                  JvtSignatureVerificationResultHandler* resultHandler);

    /* JvtLoadSignaturesCatalogByCallback reads the whole stream first, then
     * checks it as the buffer form does. A stream of no bytes is not a catalog
     * (jvtErrInvalidFormat); a negative callback result is returned unchanged. */
    JvtResult JvtLoadSignaturesCatalogByCallback(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                                 void* callbackContext);
    JvtResult JvtLoadSignaturesCatalogByCallback_Ex(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                                    void* callbackContext,
                                                    JvtSignatureVerificationResultHandler* resultHandler);

    /* Object verification: jvtOk when the object is trusted, jvtErrUntrusted when
     * it is not, another negative code on error (jvtErrCallbackRead for a failing
     * read). The object is read PE-aware; its last embedded signature container
     * is checked first, but only when nothing follows it, or exactly the PE
     * certificate table that the image's header (itself within the bytes the
     * container covers) names; otherwise the object counts as having no embedded
     * signature. Then its whole-content hash is looked up in the attached
     * catalogs. The forms with additional content mix it into every hash:
     * H(hash || additional content). |requiredPurpose| (OID content bytes; null
     * and 0 for none) must be covered by the catalog signer's purposes. The
     * plain forms fill |verificationResult| when it is not null, whatever the
     * result. */
    JvtResult JvtVerifyObjectByCallback(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                        void* callbackContext, const uint8_t* requiredPurpose,
                                        size_t requiredPurposeSize, JvtSignatureVerificationResult* verificationResult);
    JvtResult JvtVerifyObjectByCallbackWithAdditionalContent(
        JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction, void* callbackContext,
        const uint8_t* additionalContentData, size_t additionalContentSize, const uint8_t* requiredPurpose,
        size_t requiredPurposeSize, JvtSignatureVerificationResult* verificationResult);
    JvtResult JvtVerifyObjectByBuffer(JvtVerifier* verifier, const uint8_t* bufferData, size_t bufferSize,
                                      const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                      JvtSignatureVerificationResult* verificationResult);
    JvtResult JvtVerifyObjectByBufferWithAdditionalContent(JvtVerifier* verifier, const uint8_t* bufferData,
                                                           size_t bufferSize, const uint8_t* additionalContentData,
                                                           size_t additionalContentSize, const uint8_t* requiredPurpose,
                                                           size_t requiredPurposeSize,
                                                           JvtSignatureVerificationResult* verificationResult);

    /* JvtVerifyHash looks a ready whole-content digest up in the catalogs. Only
     * jvtGost3411_2012_256 is implemented (jvtErrNotImplemented otherwise; 0 is
     * jvtErrInvalidArgument), with a digest of exactly 32 bytes. */
    JvtResult JvtVerifyHash(JvtVerifier* verifier, JvtHashAlgorithmId hashAlgorithm, const uint8_t* digestData,
                            size_t digestSize, const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                            JvtSignatureVerificationResult* verificationResult);
    JvtResult JvtVerifyHashWithAdditionalContent(JvtVerifier* verifier, JvtHashAlgorithmId hashAlgorithm,
                                                 const uint8_t* digestData, size_t digestSize,
                                                 const uint8_t* additionalContentData, size_t additionalContentSize,
                                                 const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                                 JvtSignatureVerificationResult* verificationResult);

    /* The _Ex forms take the caller's result handler in place of the record. */
    JvtResult JvtVerifyObjectByCallback_Ex(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                           void* callbackContext, const uint8_t* requiredPurpose,
                                           size_t requiredPurposeSize,
                                           JvtSignatureVerificationResultHandler* resultHandler);
    JvtResult JvtVerifyObjectByCallbackWithAdditionalContent_Ex(
        JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction, void* callbackContext,
        const uint8_t* additionalContentData, size_t additionalContentSize, const uint8_t* requiredPurpose,
        size_t requiredPurposeSize, JvtSignatureVerificationResultHandler* resultHandler);
    JvtResult JvtVerifyObjectByBuffer_Ex(JvtVerifier* verifier, const uint8_t* bufferData, size_t bufferSize,
                                         const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                         JvtSignatureVerificationResultHandler* resultHandler);
    JvtResult JvtVerifyObjectByBufferWithAdditionalContent_Ex(JvtVerifier* verifier, const uint8_t* bufferData,
                                                              size_t bufferSize, const uint8_t* additionalContentData,
                                                              size_t additionalContentSize,
                                                              const uint8_t* requiredPurpose,
                                                              size_t requiredPurposeSize,
                                                              JvtSignatureVerificationResultHandler* resultHandler);
    JvtResult JvtVerifyHash_Ex(JvtVerifier* verifier, JvtHashAlgorithmId hashAlgorithm, const uint8_t* digestData,
                               size_t digestSize, const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                               JvtSignatureVerificationResultHandler* resultHandler);
    JvtResult JvtVerifyHashWithAdditionalContent_Ex(JvtVerifier* verifier, JvtHashAlgorithmId hashAlgorithm,
                                                    const uint8_t* digestData, size_t digestSize,
                                                    const uint8_t* additionalContentData, size_t additionalContentSize,
                                                    const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                                    JvtSignatureVerificationResultHandler* resultHandler);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_H */
