/*
 * Trust engine of the container-signature library: the certificate store,
 * chain building and chain validation, signed-data verification with its
 * RFC 3161 counter-signature, the default and the advanced verification
 * controllers, and the verification context that carries one object's
 * hashes.
 *
 * Parsed objects and chains hold views: a chain is a JvtList of
 * AsndParsedCertificate* ordered leaf first, root last, whose pointers are
 * borrowed from the signed data's certificates, the extra-certificates store
 * and the anchors store; those must outlive the chain.
 */
#ifndef NVS_CRYPTO_JVT_TRUST_H
#define NVS_CRYPTO_JVT_TRUST_H

#include <stddef.h>
#include <stdint.h>

#include "format_aware_reader.h"
#include "jvt.h"
#include "jvt_crypto.h"
#include "jvt_list.h"
#include "jvt_parsed_objects.h"
#include "jvt_result_handler.h"
#include "jvt_trust.h"
#include "jvt_util.h"
#include "jvt_verification.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* ---- Certificate store -------------------------------------------------------- */

    typedef enum JvtCertificateType
    {
        jvtCertificateTypeRoot = 0,
        jvtCertificateTypeIntermediate = 1,
        jvtCertificateTypeLeaf = 2
    } JvtCertificateType;

/* The certificate parser's value of a basic constraints extension without a
 * pathLenConstraint. */
#define UnspecifiedPathLenConstraint UINT64_C(0xFFFFFFFFFFFFFFFF)

    /* JvtCreateCertificateStore makes a read-only store of |certsCount| parsed
     * certificates looked up by subject key identifier. On success the store
     * takes over |certs| (an array from ParsedCertificateArray_Create, released
     * with the last reference) and holds one reference. Returns
     * jvtErrNotInitialized, jvtErrInvalidArgument for a null array or output or
     * a count of 0, jvtErrNotFound when a certificate has no subject key
     * identifier (the array stays the caller's), jvtErrBadAlloc. */
    JvtResult JvtCreateCertificateStore(const JvtParsedCertificate* certs, size_t certsCount,
                                        const JvtCertificateStore** outCertificateStore);

    /* ---- Signature checks of one verification ------------------------------------------ */

    /* JvtSignatureChecks makes the signature checks of one verification (a
     * catalog, an object's embedded container, a revocation database's): each
     * distinct check once, remembered with its outcome by what it checks (the
     * algorithm, the key, the digest of the signed bytes, the signature), and
     * at most jvtMaxSignatureChecksPerVerification of them; a further distinct
     * check answers jvtErrTooManySignatureChecks without being made. Digests of
     * certificates' signed bytes are kept by the address and size of those
     * bytes, which must stay in place and unchanged while the records live.
     * Start with JvtSignatureChecks_Init and release with
     * JvtSignatureChecks_Clean on every path. */
    typedef struct JvtSignatureChecks
    {
        struct JvtCheckedSignature* checked; /* sorted by what each checks */
        size_t checkedCount;
        size_t checkedCapacity;
        struct JvtSignedBytesDigest* digests; /* open addressing by address */
        size_t digestsCount;
        size_t digestsCapacity;
        size_t made; /* checks made */
    } JvtSignatureChecks;

    void JvtSignatureChecks_Init(JvtSignatureChecks* checks);
    void JvtSignatureChecks_Clean(JvtSignatureChecks* checks);

    /* JvtSignatureChecks_Made: the signature checks made so far (0 for null). */
    size_t JvtSignatureChecks_Made(const JvtSignatureChecks* checks);

    /* JvtSignatureChecks_CheckCertificateSign answers as
     * JvtCheckGost2012CertificateSign(parent, child), making the check only when
     * the same one was not made before, or jvtErrTooManySignatureChecks. A null
     * |checks| always checks, without a bound. */
    JvtResult JvtSignatureChecks_CheckCertificateSign(JvtSignatureChecks* checks, const AsndParsedCertificate* parent,
                                                      const AsndParsedCertificate* child);

    /* JvtSignatureChecks_CheckSignature answers as CheckSignature with the same
     * arguments, in the same way. */
    JvtResult JvtSignatureChecks_CheckSignature(JvtSignatureChecks* checks, const CBS* signature,
                                                const CBS* digestAlgorithmOid, const uint8_t* digest, size_t digestSize,
                                                const CBS* subjectPublicKey,
                                                const CBS* subjectPublicKeyAlgorithmParameters);

    /* ---- Certificates by key identifier -------------------------------------------------- */

    /* JvtCertificateIndex is a list of AsndParsedCertificate* (a signed data's
     * certificates) sorted by subject key identifier, for chain building to look
     * issuers up in logarithmic time. It borrows the certificates, which must
     * outlive it. */
    typedef struct JvtCertificateIndex
    {
        struct JvtCertificateIndexEntry* entries;
        size_t count;
    } JvtCertificateIndex;

    /* JvtCertificateIndex_Build indexes the certificates of |certificates| (null
     * or empty: an empty index) that carry a subject key identifier. Returns 0,
     * jvtErrInvalidArgument for a null |index|, jvtErrBadAlloc (|index| then
     * empty). Release with JvtCertificateIndex_Clean. */
    JvtResult JvtCertificateIndex_Build(const JvtList* certificates, JvtCertificateIndex* index);
    void JvtCertificateIndex_Clean(JvtCertificateIndex* index);

    /* JvtCertificateIndex_Find gives the certificate whose subject key
     * identifier equals |keyId| exactly, the first in list order when several
     * do; null when none does. */
    const AsndParsedCertificate* JvtCertificateIndex_Find(const JvtCertificateIndex* index, const CBS* keyId);

    /* ---- Chain building and validation ---------------------------------------------- */

    /* BuildCertificateChain builds a chain from the key identifier
     * |authorityKeyIdentifier| (a signer's subject key identifier) through
     * |parsedCertificates| (AsndParsedCertificate*, the signed data's) and the
     * verifier's extra certificates to a root of the verifier's anchors, checks
     * every link's signature, validates the chain at |timestamp| under the
     * controller's chain usage and reports every outcome to |controller|.
     * Issuers are found by key identifiers alone first: a chain that reaches no
     * root of the anchors is reported incomplete without any signature check.
     * Links are then checked from the root down, so that each check is made
     * with a key that the root already vouches for; of several broken links
     * the one nearest the root is reported. |outCertificateChain| must be
     * empty and receives borrowed pointers. Returns 0 (the verdict lies with
     * the controller), jvtErrInvalidArgument, or the first negative result of
     * a controller slot, the revocation checker or a list operation. */
    JvtResult BuildCertificateChain(JvtVerificationControllerInterface* controller, der_time_t timestamp,
                                    const JvtList* parsedCertificates, const CBS* authorityKeyIdentifier,
                                    JvtList* outCertificateChain);

    /* BuildCertificateChain_Ex is BuildCertificateChain with
     * |parsedCertificates| looked up through |parsedCertificatesIndex|, its
     * index, and the link checks made through |checks|; either may be null (the
     * list is then walked, each link checked). jvtErrTooManySignatureChecks from
     * a link check is returned as it is. */
    JvtResult BuildCertificateChain_Ex(JvtVerificationControllerInterface* controller, der_time_t timestamp,
                                       const JvtList* parsedCertificates,
                                       const JvtCertificateIndex* parsedCertificatesIndex, JvtSignatureChecks* checks,
                                       const CBS* authorityKeyIdentifier, JvtList* outCertificateChain);

    /* JvtValidateChainInternal checks |certificateChain| (leaf first, at least
     * two certificates) at |timestamp| against the rules of |chainUsage| and
     * writes every violated rule as a bit to |outValidationResult|; it never
     * adds Trusted and never stops at the first violation. Returns 0,
     * jvtErrInvalidArgument, or a negative result of the revocation checker. */
    JvtResult JvtValidateChainInternal(const JvtRevocationChecker* revocationChecker,
                                       JvtCertificateChainUsage chainUsage, der_time_t timestamp,
                                       const JvtList* certificateChain,
                                       JvtSignatureVerificationResultFlags* outValidationResult);

    /* ---- Signed-data verification ------------------------------------------------------ */

    /* VerifySignedData verifies every signer info of |signedData| that uses the
     * controller's digest algorithm: content chain, content signature and the
     * mandatory time-stamp counter-signature, whose signer's signing time is the
     * trust time. Findings go to |controller|. Returns 0 when the signed data
     * was processed, or the first negative result of a slot, the hasher,
     * memory or a list operation. */
    JvtResult VerifySignedData(JvtVerificationControllerInterface* controller, const JvtParsedSignedData* signedData);

    /* VerifySignedData_Ex is VerifySignedData with its signature checks made
     * through |checks|, which one verification shares over all its signed data;
     * VerifySignedData keeps its own for the one call. Ends at once with
     * jvtErrTooManySignatureChecks when the checks run out. */
    JvtResult VerifySignedData_Ex(JvtVerificationControllerInterface* controller, const JvtParsedSignedData* signedData,
                                  JvtSignatureChecks* checks);

    /* ProcessSignedAttributes checks content type, message digest and, when
     * |supposedSigningTime| is given, the signing time against the supposed
     * values: 0, jvtErrNotMatched for a value that differs, jvtErrInvalidFormat
     * for a missing, repeated or malformed attribute. */
    JvtResult ProcessSignedAttributes(const JvtParsedAttributes* parsedAttributes, const CBS* supposedContentTypeOid,
                                      const CBS* supposedMessageDigest, const der_time_t* supposedSigningTime);

    /* CalculateSignedAttributesDigest hashes the signed attributes element with
     * its [0] identifier read as SET OF. The digest is allocated for the caller
     * (NstdcFree). */
    JvtResult CalculateSignedAttributesDigest(JvtHashAlgorithmId hashAlgorithm, const CBS* signedAttributes,
                                              uint8_t** outDigest, size_t* outDigestSize);

    /* CheckSignature verifies a GOST R 34.10-2012 signature over |digest| with
     * the key and parameters of a subject public key info: 0,
     * jvtErrInvalidFormat for an unreadable key, jvtErrInvalidSignature. */
    JvtResult CheckSignature(const CBS* signature, const CBS* digestAlgorithmOid, const uint8_t* digest,
                             size_t digestSize, const CBS* subjectPublicKey,
                             const CBS* subjectPublicKeyAlgorithmParameters);

    /* IsDigestAlgorithmCompatibleWithSignatureAlgorithm returns 1 when the
     * digest suits the signature algorithm, both without parameters. */
    int IsDigestAlgorithmCompatibleWithSignatureAlgorithm(const AsndAlgorithmIdentifier* digestAlgorithm,
                                                          const AsndAlgorithmIdentifier* signatureAlgorithm);

    /* ---- What both controllers share ------------------------------------------------- */

    /* The head of both controllers: the interface VerifySignedData calls, the
     * handler their events go to, the chain usage a content chain is validated
     * for and the mode, which routes flags and chain events to the flag set of
     * the content chain, the time-stamp, the signer info or the signed data.
     * Most slots are one implementation over this head; |kind| says what each
     * controller does differently (verification_controller.c). */
    typedef struct JvtVerificationControllerKind JvtVerificationControllerKind;

    typedef struct JvtVerificationControllerCommon
    {
        JvtVerificationControllerInterface base;
        const JvtVerificationControllerKind* kind;
        JvtSignatureVerificationResultHandler* resultHandler;
        JvtCertificateChainUsage requiredCertificateChainUsage;
        JvtVerificationMode currentVerificationMode;
    } JvtVerificationControllerCommon;

    /* ---- Default controller ----------------------------------------------------------- */

    typedef struct JvtDefaultVerificationController
    {
        JvtVerificationControllerCommon common;
        const CBS* requiredPurpose;
        JvtHashAlgorithmId contentDigestAlgorithmId;
        const CBS* contentDigest;
        JvtVerificationFlagsSet currentFlags;
        JvtVerificationFlagsSet bestInCurrentSignedDataFlags;
        JvtSignatureVerificationResultFlags currentSignedDataVerificationResultFlags;
        JvtVerificationFlagsSet overallBestFlags;
        JvtSignatureVerificationResultFlags bestSignedDataVerificationResultFlags;
    } JvtDefaultVerificationController;

    /* JvtDefaultVerificationController_Create: |contentDigest| and
     * |requiredPurpose| (which may be empty) are borrowed and must outlive the
     * controller. */
    JvtResult JvtDefaultVerificationController_Create(JvtHashAlgorithmId encapsulatedContentInfoDigestAlgorithm,
                                                      JvtCertificateChainUsage requiredCertificateChainUsage,
                                                      JvtHashAlgorithmId contentDigestAlgorithmId,
                                                      const CBS* contentDigest, const CBS* requiredPurpose,
                                                      const JvtVerifier* verifier,
                                                      JvtSignatureVerificationResultHandler* resultHandler,
                                                      JvtDefaultVerificationController** newController);
    void JvtDefaultVerificationController_Destroy(JvtDefaultVerificationController* controller);
    JvtSignatureVerificationResultFlags JvtDefaultVerificationController_GetFlags(
        const JvtDefaultVerificationController* controller);
    JvtVerificationControllerInterface* JvtDefaultVerificationController_CastToBasePtr(
        JvtDefaultVerificationController* controller);

    /* ---- Advanced controller ---------------------------------------------------------- */

    typedef struct JvtAdvancedVerificationControllerCertificate
    {
        const CBS* rootCertificateSerialNumber;
        const CBS* leafCertificateSerialNumber;
        const CBS* leafCertificatePurposes;
        size_t leafCertificatePurposesSize;
    } JvtAdvancedVerificationControllerCertificate;

    typedef struct JvtAdvancedVerificationControllerResult
    {
        JvtAdvancedVerificationControllerCertificate leafCertificate;
        JvtSignatureVerificationResultFlags contentVerificationFlags;
        JvtSignatureVerificationResultFlags timestampVerificationFlags;
        JvtSignatureVerificationResultFlags signerInfoVerificationFlags;
    } JvtAdvancedVerificationControllerResult;

    void JvtAdvancedVerificationControllerResult_Init(JvtAdvancedVerificationControllerResult* result);
    JvtAdvancedVerificationControllerResult* JvtAdvancedVerificationControllerResult_Create(void);
    void JvtAdvancedVerificationControllerResult_Destroy(void* result);

    typedef struct JvtAdvancedVerificationController
    {
        JvtVerificationControllerCommon common;
        JvtAdvancedVerificationControllerResult* currentResult;
        int isCurrentSignerInfoGood;
        JvtSignatureVerificationResultFlags signedDataVerificationFlags;
        JvtList* signerInfoResults;
        JvtList* signedDataResults;
    } JvtAdvancedVerificationController;

    JvtResult JvtAdvancedVerificationController_Create(JvtHashAlgorithmId encapsulatedContentInfoDigestAlgorithm,
                                                       JvtCertificateChainUsage requiredCertificateChainUsage,
                                                       const JvtVerifier* verifier,
                                                       JvtSignatureVerificationResultHandler* resultHandler,
                                                       JvtAdvancedVerificationController** newObject);
    void JvtAdvancedVerificationController_Destroy(JvtAdvancedVerificationController* controller);
    JvtVerificationControllerInterface* JvtAdvancedVerificationController_CastToBasePtr(
        JvtAdvancedVerificationController* controller);

    /* ---- Verification context ---------------------------------------------------------- */

    /* JvtVerificationContext_Initialize zeroes |context| and gives it a hasher
     * and two digest buffers for |hashAlgorithm|. Release with
     * JvtVerificationContext_Cleanup, also after a failure. */
    JvtResult JvtVerificationContext_Initialize(JvtHashAlgorithmId hashAlgorithm, JvtVerificationContext* context);
    JvtResult JvtVerificationContext_Cleanup(JvtVerificationContext* context);
    /* JvtVerificationContext_SetCatalogHash copies a digest of the context's
     * algorithm and size into the entire-content digest. */
    JvtResult JvtVerificationContext_SetCatalogHash(JvtHashAlgorithmId hashAlgorithm, const uint8_t* digestData,
                                                    size_t digestSize, JvtVerificationContext* context);
    JvtResult JvtVerificationContext_ResetContentHash(JvtVerificationContext* context);
    /* JvtVerificationContext_ProcessContentAndPrepareContext reads the stream
     * once in 1 MiB pieces: both digests, the sizes and a copy of the last valid
     * embedded container. Returns 0 with a container, 1 without (the checked
     * digest then zero and the checked size the whole size), or an error. */
    JvtResult JvtVerificationContext_ProcessContentAndPrepareContext(JvtReaderCallback readerCallbackFunction,
                                                                     void* callbackContext,
                                                                     JvtVerificationContext* context);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_TRUST_H */
