/*
 * Container-signature library: the records and tables of operations that the
 * verification code hands around.
 *
 * Every verification ends in a set of flag bits, not in an error: bits below
 * 0x100 say what was found, bits from 0x100 up say which rule failed. The
 * verifier, its trust anchors, a request and its result, the verification
 * context of one object, and the interfaces of certificate stores,
 * revocation checkers, verification controllers and result handlers are
 * declared here; the code that fills and implements them lives with each of
 * those parts.
 *
 * An interface is a record whose first member points to a constant table of
 * operations; an implementation embeds the interface as its first member and
 * casts to it. Operations of the controller and result-handler tables return
 * JvtResult unless shown otherwise; a negative answer ends the verification
 * in progress with that answer.
 */
#ifndef NVS_CRYPTO_JVT_VERIFICATION_H
#define NVS_CRYPTO_JVT_VERIFICATION_H

#include <stddef.h>
#include <stdint.h>

#include "bytestring.h"
#include "certificate_parser.h"
#include "der_time.h"
#include "format_aware_reader.h"
#include "jvt.h"
#include "jvt_crypto.h"
#include "jvt_rdb.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* ---- Verification-result flags ------------------------------------------ */

    /* A 32-bit unsigned set of the bits below. A set is good when it has no
     * failure bit (value below 0x100). The shared conversion header of the
     * application declares the same type for its number texts. */
    typedef uint32_t JvtSignatureVerificationResultFlags;

    enum
    {
        jvtSignatureVerificationNone = 0,
        /* What was found. */
        jvtSignatureVerificationSigned = 0x1,
        jvtSignatureVerificationTrusted = 0x2,
        jvtSignatureVerificationEmbedded = 0x4, /* from an embedded signature container */
        jvtSignatureVerificationCatalog = 0x8,  /* from a hash catalog */
        jvtSignatureVerificationRevocationCheckSkipped = 0x10,
        jvtSignatureVerificationCounterSignatureUsed = 0x20,
        /* Failures. */
        jvtSignatureVerificationSignatureValueNotMatched = 0x100,
        jvtSignatureVerificationMalformedContent = 0x200,
        jvtSignatureVerificationIncompleteChain = 0x400,
        jvtSignatureVerificationRevoked = 0x800,
        jvtSignatureVerificationExpired = 0x1000,
        jvtSignatureVerificationInvalidExtension = 0x2000, /* ranked, never set by the library */
        jvtSignatureVerificationUnconsumedCriticalExtension = 0x4000,
        jvtSignatureVerificationInvalidUsage = 0x8000,
        jvtSignatureVerificationInvalidIssuer = 0x10000,
        jvtSignatureVerificationInvalidBasicContraints = 0x20000,
        jvtSignatureVerificationInvalidPurpose = 0x40000,
        jvtSignatureVerificationInvalidCertificateSign = 0x80000, /* always with IncompleteChain */
        jvtSignatureVerificationUntrustedRoot = 0x100000,
        /* Bounds and masks. */
        jvtSignatureVerificationEnumLastValue = 0x100000,
        jvtSignatureVerificationEnumFailureValues = 0xFFFFFF00u,
        jvtSignatureVerificationEnumAllValues = 0x1FFF3F
    };

    /* ---- Chain usage and verification mode ---------------------------------- */

    typedef enum JvtCertificateChainUsage
    {
        jvtCertificateChainUsageNone = 0,
        jvtCertificateChainUsageAny = 1,
        jvtCertificateChainUsageCodeSigning = 2,      /* objects and hash catalogs */
        jvtCertificateChainUsageTimestampSigning = 3, /* time-stamp tokens */
        jvtCertificateChainUsageCrlSigning = 4        /* revocation databases */
    } JvtCertificateChainUsage;

    typedef enum JvtVerificationMode
    {
        jvtVerificationModeNone = 0,
        jvtVerificationModeContent = 1,   /* content chain being built */
        jvtVerificationModeTimestamp = 2, /* time-stamp token being verified */
        jvtVerificationModeSignerInfo = 3,
        jvtVerificationModeSignedData = 4
    } JvtVerificationMode;

    /* The flags of one signer: its content chain, its time-stamp and the signer
     * info itself. */
    typedef struct JvtVerificationFlagsSet
    {
        JvtSignatureVerificationResultFlags contentVerificationResultFlags;
        JvtSignatureVerificationResultFlags timestampVerificationResultFlags;
        JvtSignatureVerificationResultFlags signerInfoVerificationResultFlags;
    } JvtVerificationFlagsSet;

    /* JvtVerificationFlagsSet_Init zeroes |flagsSet|; null is ignored. */
    void JvtVerificationFlagsSet_Init(JvtVerificationFlagsSet* flagsSet);

    /* ---- The public result of a verification -------------------------------- */

    typedef struct JvtSignatureVerificationResult
    {
        /* Bytes covered by the embedded signature: the content before the
         * container, or the whole content without one. */
        file_size_t checkedContentSize;
        /* Size of the embedded container; 0 without one. */
        file_size_t embeddedSignatureSize;
        JvtSignatureVerificationResultFlags verificationResultFlags;
        JvtFileFormat fileFormat;
    } JvtSignatureVerificationResult;

    /* ---- Records of other parts, seen here only behind pointers -------------- */

    typedef struct JvtListObject JvtList;
    typedef struct JvtParsedCertificate JvtParsedCertificate;
    typedef struct JvtParsedSignerInfo JvtParsedSignerInfo;
    typedef struct JvtParsedSignedData JvtParsedSignedData;
    typedef struct JvtHashContainer JvtHashContainer;
    typedef struct JvtHashCatalogVerificationResult JvtHashCatalogVerificationResult;
    typedef struct JvtHashCatalogsList JvtHashCatalogsList;

    /* ---- Certificate store --------------------------------------------------- */

    typedef struct JvtCertificateStore JvtCertificateStore;

    typedef struct JvtCertificateStoreVtbl
    {
        void (*AddReference)(const JvtCertificateStore* store);
        /* Frees the store when the last reference goes. */
        void (*ReleaseReference)(const JvtCertificateStore* store);
        /* The certificate whose subject key identifier is |keyId|, or null. */
        const JvtParsedCertificate* (*FindCertificateByKeyId)(const JvtCertificateStore* store, const uint8_t* keyId,
                                                              size_t keyIdSize);
    } JvtCertificateStoreVtbl;

    struct JvtCertificateStore
    {
        const JvtCertificateStoreVtbl* vtbl;
    };

    /* ---- Trust anchor -------------------------------------------------------- */

    /* One trusted root with its revocation database. The anchor owns both. */
    typedef struct JvtTrustAnchor
    {
        JvtParsedCertificate* root;
        JvtRevocationDb* rdb; /* null when the root has no database */
        int isCrlOptional;
    } JvtTrustAnchor;

    /* JvtTrustAnchor_Init zeroes |anchor|; null is ignored. */
    void JvtTrustAnchor_Init(JvtTrustAnchor* anchor);

    /* JvtTrustAnchor_SetRoot stores |root| (a heap record, see
     * JvtParsedCertificate_Destroy) and |isCrlOptional| without copying; the
     * anchor takes ownership of |root|. Null |anchor| is ignored. */
    void JvtTrustAnchor_SetRoot(JvtTrustAnchor* anchor, JvtParsedCertificate* root, int isCrlOptional);

    /* JvtTrustAnchor_SetRdb stores |rdb| without copying; the anchor takes
     * ownership of it. Null |anchor| is ignored. */
    void JvtTrustAnchor_SetRdb(JvtTrustAnchor* anchor, JvtRevocationDb* rdb);

    /* JvtTrustAnchor_Clean destroys the root and the database when present and
     * leaves the anchor as JvtTrustAnchor_Init does. Null is ignored; cleaning
     * twice is harmless. */
    void JvtTrustAnchor_Clean(JvtTrustAnchor* anchor);

    /* ---- Revocation checker -------------------------------------------------- */

    typedef struct JvtRevocationChecker JvtRevocationChecker;

    /* The check slots only add bits to the flags they are given:
     * jvtSignatureVerificationRevoked or
     * jvtSignatureVerificationRevocationCheckSkipped. */
    typedef struct JvtRevocationCheckerVtbl
    {
        void (*AddReference)(const JvtRevocationChecker* checker);
        /* Frees the checker when the last reference goes. */
        void (*ReleaseReference)(const JvtRevocationChecker* checker);
        JvtResult (*CheckCertificateRevocation)(const JvtRevocationChecker* checker,
                                                const CBS* rootCertificateSerialNumber,
                                                const CBS* childCertificateSerialNumber, der_time_t checkingTime,
                                                JvtSignatureVerificationResultFlags* flags);
        JvtResult (*CheckSignatureRevocation)(const JvtRevocationChecker* checker,
                                              const CBS* rootCertificateSerialNumber,
                                              const CBS* leafCertificateSerialNumber,
                                              JvtHashAlgorithmId digestAlgorithm, const CBS* digest,
                                              JvtSignatureVerificationResultFlags* flags);
    } JvtRevocationCheckerVtbl;

    struct JvtRevocationChecker
    {
        const JvtRevocationCheckerVtbl* vtbl;
    };

    /* ---- Verifier ------------------------------------------------------------ */

    /* The library's unit of trust; created, cloned and deleted by the verifier
     * operations. */
    typedef struct JvtVerifierObject
    {
        const JvtCertificateStore* anchors;            /* the accepted roots; shared by reference count */
        const JvtRevocationChecker* revocationChecker; /* shared by reference count */
        JvtHashAlgorithmId hashAlgorithm;              /* always jvtGost3411_2012_256 */
        JvtHashCatalogsList* hashCatalogsList;         /* the attached catalogs; owned */
        const JvtCertificateStore* extraCerts;         /* null or shared by reference count */
    } JvtVerifierObject;

    typedef JvtVerifierObject JvtVerifier;

    /* ---- Result handler ------------------------------------------------------ */

    typedef struct JvtSignatureVerificationResultHandler JvtSignatureVerificationResultHandler;

    /* The findings of a verification travel through these 27 slots, in this
     * order. The first argument is the handler. */
    typedef struct JvtSignatureVerificationResultHandlerVtbl
    {
        /* 0 */ JvtResult (*OnVerifierCreated)(JvtSignatureVerificationResultHandler* handler,
                                               const JvtParsedCertificate* trustedAnchors, size_t trustedAnchorsSize,
                                               const void* revocationChecker);
        /* 1 */ JvtResult (*OnRevocationCheckerCreated)(JvtSignatureVerificationResultHandler* handler,
                                                        const JvtTrustAnchor* trustAnchors, size_t trustAnchorsCount);
        /* 2 */ JvtResult (*OnContentProcessed)(JvtSignatureVerificationResultHandler* handler,
                                                file_size_t checkedContentSize, file_size_t signatureContainerSize,
                                                file_size_t entireContentSize, JvtHashAlgorithmId digestAlgorithmId,
                                                size_t digestSize, const uint8_t* checkedContentDigest,
                                                const uint8_t* entireContentDigest, const uint8_t* purpose,
                                                size_t purposeSize);
        /* 3 */ JvtResult (*OnHashFound)(JvtSignatureVerificationResultHandler* handler,
                                         const JvtHashCatalogVerificationResult* catalogVerificationResult,
                                         JvtSignatureVerificationResultFlags hashVerificationResultFlags);
        /* 4 */ JvtResult (*OnSignerInfoStarted)(JvtSignatureVerificationResultHandler* handler,
                                                 const JvtParsedSignerInfo* signerInfo);
        /* 5 */ JvtResult (*OnCertificateSignCheckFailure)(JvtSignatureVerificationResultHandler* handler,
                                                           const AsndParsedCertificate* childCertificate,
                                                           const AsndParsedCertificate* parentCandidateCertificate);
        /* 6 */ JvtResult (*OnBuiltContentChain)(JvtSignatureVerificationResultHandler* handler,
                                                 const JvtList* certificateChain);
        /* 7 */ JvtResult (*OnIncompleteContentChain)(JvtSignatureVerificationResultHandler* handler,
                                                      const JvtList* certificateChain);
        /* 8 */ JvtResult (*OnBuiltTimestampChain)(JvtSignatureVerificationResultHandler* handler,
                                                   const JvtList* certificateChain);
        /* 9 */ JvtResult (*OnIncompleteTimestampChain)(JvtSignatureVerificationResultHandler* handler,
                                                        const JvtList* certificateChain);
        /* 10 */ JvtResult (*OnValidatedContentChain)(JvtSignatureVerificationResultHandler* handler,
                                                      const JvtList* certificateChain,
                                                      JvtSignatureVerificationResultFlags flags);
        /* 11 */ JvtResult (*OnValidatedTimestampChain)(JvtSignatureVerificationResultHandler* handler,
                                                        const JvtList* certificateChain,
                                                        JvtSignatureVerificationResultFlags flags);
        /* 12 */ JvtResult (*OnSignerInfoChecked)(JvtSignatureVerificationResultHandler* handler,
                                                  const JvtParsedSignerInfo* signerInfo, der_time_t signingTime,
                                                  JvtSignatureVerificationResultFlags contentFlags,
                                                  JvtSignatureVerificationResultFlags timestampFlags,
                                                  JvtSignatureVerificationResultFlags signerInfoFlags);
        /* 13 */ int (*IsNextSignerInfoRequired)(JvtSignatureVerificationResultHandler* handler);
        /* 14 */ JvtResult (*OnSignedDataStarted)(JvtSignatureVerificationResultHandler* handler,
                                                  const JvtParsedSignedData* signedData);
        /* 15 */ JvtResult (*OnSignedDataChecked)(JvtSignatureVerificationResultHandler* handler,
                                                  const JvtParsedSignedData* signedData,
                                                  JvtSignatureVerificationResultFlags flags);
        /* 16 */ int (*IsNextSignedDataRequired)(JvtSignatureVerificationResultHandler* handler);
        /* 17 */ JvtResult (*OnEmbeddedSignatureChecked)(JvtSignatureVerificationResultHandler* handler,
                                                         JvtSignatureVerificationResultFlags flags);
        /* 18 */ JvtResult (*OnFinalResult)(JvtSignatureVerificationResultHandler* handler, int isTrustedResult);
        /* 19 */ void (*Reset)(JvtSignatureVerificationResultHandler* handler);
        /* 20 */ JvtResult (*OnRevocationDbLoad)(JvtSignatureVerificationResultHandler* handler,
                                                 const JvtRevocationDb* revocationDb);
        /* 21 */ JvtResult (*OnFileFormat)(JvtSignatureVerificationResultHandler* handler, JvtFileFormat fileFormat);
        /* 22 */ void (*OnRdbLoadFailed)(JvtSignatureVerificationResultHandler* handler, const char* errorDescription,
                                         const uint8_t* rootSerialNumber, size_t rootSerialNumberSize, size_t rdbIndex,
                                         JvtResult operationResult);
        /* 23 */ JvtResult (*OnCertificateParsingFailed)(JvtSignatureVerificationResultHandler* handler,
                                                         size_t certificateNumber, const uint8_t* certificateBody,
                                                         size_t certificateBodySize);
        /* 24 */ JvtResult (*OnAdditionalContent)(JvtSignatureVerificationResultHandler* handler,
                                                  const uint8_t* additionalContent, size_t additionalContentSize,
                                                  JvtHashAlgorithmId digestAlgorithmId, size_t digestSize,
                                                  const uint8_t* checkedContentDigest,
                                                  const uint8_t* entireContentDigest);
        /* 25 */ JvtResult (*OnHashContainer)(JvtSignatureVerificationResultHandler* handler,
                                              const JvtHashContainer* hashContainer);
        /* 26 */ int (*IsSignedDataVerificationRequiredForcedly)(JvtSignatureVerificationResultHandler* handler,
                                                                 JvtSignatureVerificationResultFlags flags);
    } JvtSignatureVerificationResultHandlerVtbl;

    struct JvtSignatureVerificationResultHandler
    {
        const JvtSignatureVerificationResultHandlerVtbl* vtbl;
    };

    /* ---- Request and verification context ------------------------------------ */

    typedef struct JvtVerifyRequest
    {
        const JvtVerifier* verifier;
        CBS requiredPurpose; /* content bytes of the required purpose OID; may be empty */
        /* jvtCertificateChainUsageCodeSigning for every public operation;
         * jvtCertificateChainUsageCrlSigning for a revocation database. */
        JvtCertificateChainUsage certificateChainUsage;
        JvtSignatureVerificationResultHandler* resultHandler;
    } JvtVerifyRequest;

    /* One object's hashes on their way through a verification. */
    typedef struct JvtVerificationContext
    {
        JvtHasher* hasher;
        JvtHashAlgorithmId hashAlgorithmId;
        size_t hashSize;
        uint8_t* checkedContentHash; /* hashSize bytes: the content before the container */
        uint8_t* entireContentHash;  /* hashSize bytes: the whole content */
        uint32_t signatureContainerSize;
        uint8_t* signatureContainer; /* a copy of the container, or null */
        file_size_t entireContentSize;
        file_size_t checkedContentSize;
        file_pos_t signatureContainerPosition;
        JvtFileFormat fileFormat;
    } JvtVerificationContext;

    /* ---- Verification controller --------------------------------------------- */

    typedef struct JvtVerificationControllerInterface JvtVerificationControllerInterface;

    /* The 21 slots a signed-data verification reports to, in this order. The
     * first argument is the controller; the event slots return JvtResult. */
    typedef struct JvtVerificationControllerInterfaceVtbl
    {
        /* 0 */ const JvtVerifier* (*GetVerifier)(JvtVerificationControllerInterface* controller);
        /* 1 */ JvtCertificateChainUsage (*GetCertificateChainUsage)(JvtVerificationControllerInterface* controller);
        /* 2 */ JvtResult (*CheckSignatureRevocation)(JvtVerificationControllerInterface* controller,
                                                      const CBS* rootSerial, const CBS* leafSerial,
                                                      JvtSignatureVerificationResultFlags* flags);
        /* 3 */ JvtResult (*OnSignatureVerificationResultFlags)(JvtVerificationControllerInterface* controller,
                                                                JvtSignatureVerificationResultFlags flags);
        /* 4 */ JvtResult (*OnCertificateSignCheckFailure)(JvtVerificationControllerInterface* controller,
                                                           const AsndParsedCertificate* childCertificate,
                                                           const AsndParsedCertificate* parentCandidateCertificate);
        /* 5 */ JvtResult (*OnIncompleteCertificateChain)(JvtVerificationControllerInterface* controller,
                                                          JvtSignatureVerificationResultFlags flags,
                                                          const JvtList* certificateChain);
        /* 6 */ JvtResult (*OnBuiltCertificateChain)(JvtVerificationControllerInterface* controller,
                                                     const JvtList* certificateChain);
        /* 7 */ JvtResult (*OnValidatedCertificateChain)(JvtVerificationControllerInterface* controller,
                                                         const JvtList* certificateChain,
                                                         JvtSignatureVerificationResultFlags flags);
        /* 8 */ JvtResult (*OnContentChainBuildingBegin)(JvtVerificationControllerInterface* controller);
        /* 9 */ JvtResult (*CheckContentLeafCertificatePurposes)(JvtVerificationControllerInterface* controller,
                                                                 const CBS* leafCertificatePurposes,
                                                                 size_t leafCertificatePurposesSize,
                                                                 JvtSignatureVerificationResultFlags* flags);
        /* 10 */ JvtResult (*OnContentChainBuildingEnd)(JvtVerificationControllerInterface* controller,
                                                        const JvtList* certificateChain,
                                                        JvtSignatureVerificationResultFlags flags);
        /* 11 */ JvtResult (*OnCounterSignatureVerificationBegin)(JvtVerificationControllerInterface* controller);
        /* 12 */ JvtResult (*OnCounterSignatureVerificationEnd)(JvtVerificationControllerInterface* controller,
                                                                JvtSignatureVerificationResultFlags flags);
        /* 13 */ int (*IsCurrentSignerInfoGood)(JvtVerificationControllerInterface* controller);
        /* 14 */ JvtResult (*OnSignerInfoVerificationBegin)(JvtVerificationControllerInterface* controller,
                                                            const JvtParsedSignerInfo* signerInfo);
        /* 15 */ JvtResult (*OnSignerInfoVerificationEnd)(JvtVerificationControllerInterface* controller,
                                                          const JvtParsedSignerInfo* signerInfo, der_time_t signingTime,
                                                          JvtSignatureVerificationResultFlags flags);
        /* 16 */ int (*IsNextSignerInfoRequired)(JvtVerificationControllerInterface* controller);
        /* 17 */ JvtResult (*OnSignedDataVerificationBegin)(JvtVerificationControllerInterface* controller,
                                                            const JvtParsedSignedData* signedData);
        /* 18 */ JvtResult (*OnSignedDataVerificationEnd)(JvtVerificationControllerInterface* controller,
                                                          const JvtParsedSignedData* signedData,
                                                          JvtSignatureVerificationResultFlags flags);
        /* 19 */ int (*IsNextSignedDataRequired)(JvtVerificationControllerInterface* controller);
        /* 20 */ int (*IsSignedDataVerificationRequiredForcedly)(JvtVerificationControllerInterface* controller,
                                                                 JvtSignatureVerificationResultFlags flags);
    } JvtVerificationControllerInterfaceVtbl;

    struct JvtVerificationControllerInterface
    {
        const JvtVerificationControllerInterfaceVtbl* vtbl;
        /* The algorithm the signed data's content and its signers must use; the
         * creators pass the verifier's algorithm. */
        JvtHashAlgorithmId encapsulatedContentInfoDigestAlgorithm;
        const JvtVerifier* verifier;
    };

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_VERIFICATION_H */
