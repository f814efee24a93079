/*
 * Temporary stand-in for the verification records, the parsed objects and
 * the flag helpers that the trust engine builds on (lists, parsed
 * certificates and signed data, the verifier, the controller and result
 * handler tables, purpose coverage and flag ranking). Their owning module
 * replaces this file; the names and layouts here are that module's, so the
 * trust engine compiles unchanged against either.
 */
#ifndef NVS_CRYPTO_JVT_RECORDS_STANDIN_H
#define NVS_CRYPTO_JVT_RECORDS_STANDIN_H

#include <stddef.h>
#include <stdint.h>

#include "bytestring.h"
#include "certificate_parser.h"
#include "der_time.h"
#include "jvt.h"
#include "jvt_crypto.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Flags, usages, modes -------------------------------------------------- */

typedef uint32_t JvtSignatureVerificationResultFlags;
/* Bit flags of a verification result: bits below 0x100 record what was found and how, and bits
   from 0x100 up record failures, as EnumFailureValues masks. */
enum
{
    jvtSignatureVerificationNone = 0,
    jvtSignatureVerificationSigned = 0x1,
    /* The combine helpers keep Trusted only when every combined set carries it, while all other
       bits accumulate by OR. */
    jvtSignatureVerificationTrusted = 0x2,
    jvtSignatureVerificationEmbedded = 0x4,
    jvtSignatureVerificationCatalog = 0x8,
    /* Together with Trusted, this ranks one step below a plain trusted result in the flag ranking. */
    jvtSignatureVerificationRevocationCheckSkipped = 0x10,
    /* JvtCombineChainsFlags adds this bit whenever a nonzero timestamp set is merged in. */
    jvtSignatureVerificationCounterSignatureUsed = 0x20,
    /* From here on the bits are failures, which the ranking groups into levels. Any of this bit,
       MalformedContent or InvalidExtension ranks the same as a result lacking Signed. */
    jvtSignatureVerificationSignatureValueNotMatched = 0x100,
    jvtSignatureVerificationMalformedContent = 0x200,
    jvtSignatureVerificationIncompleteChain = 0x400,
    jvtSignatureVerificationRevoked = 0x800,
    jvtSignatureVerificationExpired = 0x1000,
    jvtSignatureVerificationInvalidExtension = 0x2000,
    jvtSignatureVerificationUnconsumedCriticalExtension = 0x4000,
    jvtSignatureVerificationInvalidUsage = 0x8000,
    jvtSignatureVerificationInvalidIssuer = 0x10000,
    jvtSignatureVerificationInvalidBasicContraints = 0x20000,
    jvtSignatureVerificationInvalidPurpose = 0x40000,
    jvtSignatureVerificationInvalidCertificateSign = 0x80000,
    /* This is the highest defined bit, hence EnumLastValue below; the ranking groups it with
       IncompleteChain. */
    jvtSignatureVerificationUntrustedRoot = 0x100000,
    jvtSignatureVerificationEnumLastValue = 0x100000,
    /* Masks every bit from 0x100 upward, including undefined high bits, so no bit under 0x100
       counts as a failure under this mask. */
    jvtSignatureVerificationEnumFailureValues = 0xFFFFFF00u,
    /* Union of every named flag: 0x3F for the low bits plus every bit from 0x100 through 0x100000
       gives 0x1FFF3F, leaving bits 0x40 and 0x80 out. */
    jvtSignatureVerificationEnumAllValues = 0x1FFF3F
};

/* States which use a certificate chain is checked for; controllers report it through
   GetCertificateChainUsage. */
typedef enum JvtCertificateChainUsage
{
    jvtCertificateChainUsageNone = 0,
    jvtCertificateChainUsageAny = 1,
    jvtCertificateChainUsageCodeSigning = 2,
    jvtCertificateChainUsageTimestampSigning = 3,
    jvtCertificateChainUsageCrlSigning = 4
} JvtCertificateChainUsage;

/* Stage of the nested verification; after None, the values follow the content, timestamp, signer
   info, signed data order in which the combine helpers take their sets. */
typedef enum JvtVerificationMode
{
    jvtVerificationModeNone = 0,
    jvtVerificationModeContent = 1,
    jvtVerificationModeTimestamp = 2,
    jvtVerificationModeSignerInfo = 3,
    jvtVerificationModeSignedData = 4
} JvtVerificationMode;

/* Holds the three per-signer-info result sets in the argument order of JvtCombineSignerInfoFlags,
   which folds them into one set. */
typedef struct JvtVerificationFlagsSet
{
    JvtSignatureVerificationResultFlags contentVerificationResultFlags;
    JvtSignatureVerificationResultFlags timestampVerificationResultFlags;
    JvtSignatureVerificationResultFlags signerInfoVerificationResultFlags;
} JvtVerificationFlagsSet;
void JvtVerificationFlagsSet_Init(JvtVerificationFlagsSet* set);

/* ---- Lists ------------------------------------------------------------------ */

typedef void (*JvtListDestroyItemFunc)(void* item);
/* Node of a doubly linked list holding an untyped item pointer; an iterator is simply a pointer to
   such a node. */
typedef struct JvtListElement
{
    void* item;
    struct JvtListElement* prev;
    struct JvtListElement* next;
} JvtListElement;
/* List header holding an element count, the first node, and an item destructor of the type that
   JvtListCreate takes. */
typedef struct JvtListObject
{
    size_t size;
    JvtListElement* head;
    JvtListDestroyItemFunc destroyFunc;
} JvtListObject;
typedef JvtListObject JvtList;
/* Because iterators are node pointers, GetItem, GetNext and GetPrev work on a node rather than on
   a list plus an index. */
typedef JvtListElement* JvtListIterator;

JvtResult JvtListCreate(JvtList** list, JvtListDestroyItemFunc destroyFunc);
void JvtListDestroy(JvtList* list);
size_t JvtListGetSize(const JvtList* list);
JvtListIterator JvtListGetBegin(const JvtList* list);
JvtListIterator JvtListGetEnd(const JvtList* list);
JvtListIterator JvtListIteratorGetNext(JvtListIterator it);
JvtListIterator JvtListIteratorGetPrev(JvtListIterator it);
void* JvtListIteratorGetItem(JvtListIterator it);
void* JvtListGetFront(const JvtList* list);
void* JvtListGetBack(const JvtList* list);
void JvtListClear(JvtList* list);
JvtResult JvtListPushBack(JvtList* list, void* item);
void JvtListSplice(JvtList* list, JvtListIterator pos, JvtList* another);

/* ---- Certificates ------------------------------------------------------------ */

typedef struct JvtConstBlob
{
    /* Pointer and length pair over bytes that are only read through this view. */
    const uint8_t* data;
    size_t size;
} JvtConstBlob;

/* Raw certificate input: the encoded body and its size in bytes, in the form
   ParsedCertificateArray_Create takes as an array. */
typedef struct JvtCertificate
{
    const uint8_t* body;
    size_t size;
} JvtCertificate;

/* Keeps the encoded bytes next to their parsed form, so code holding a parsed certificate can
   still reach the exact input bytes. */
typedef struct JvtParsedCertificate
{
    JvtConstBlob body;
    AsndParsedCertificate parsedCert;
} JvtParsedCertificate;

/* Init, Parse and Clean act on a struct the caller provides; Parse fills a passed-in struct
   instead of returning a new one, and its parameter name asks for an initialized one. */
void JvtParsedCertificate_Init(JvtParsedCertificate* cert);
void JvtParsedCertificate_Clean(JvtParsedCertificate* cert);
JvtResult JvtParsedCertificate_Parse(const uint8_t* certificateBody, size_t certificateBodySize,
                                     JvtParsedCertificate* initializedParsedCert);
/* Array form of Parse, which builds parsed certificates from certsCount raw ones; Destroy takes
   the array back together with that count. */
JvtResult ParsedCertificateArray_Create(const JvtCertificate* certs, size_t certsCount,
                                        JvtParsedCertificate** outParsedCerts);
void ParsedCertificateArray_Destroy(JvtParsedCertificate* parsedCertificates, size_t parsedCertificatesCount);

/* ---- Interfaces ----------------------------------------------------------------- */

typedef struct JvtCertificateStore JvtCertificateStore;
/* Certificate store behind a function table; lookup is by key identifier bytes and yields a const
   parsed certificate that callers only read. */
typedef struct JvtCertificateStoreVtbl
{
    /* Reference counting works through const pointers, so stores shared read-only can still be
       retained and released. */
    void (*AddReference)(const JvtCertificateStore* store);
    void (*ReleaseReference)(const JvtCertificateStore* store);
    const JvtParsedCertificate* (*FindCertificateByKeyId)(const JvtCertificateStore* store, const uint8_t* keyId,
                                                         size_t keyIdSize);
} JvtCertificateStoreVtbl;
/* The table pointer is the only member, and every operation is reached as store->vtbl->Op(store,
   ...). */
struct JvtCertificateStore
{
    const JvtCertificateStoreVtbl* vtbl;
};

typedef struct JvtRevocationChecker JvtRevocationChecker;
/* Revocation checks report both through a flags out-parameter and through their JvtResult,
   identifying certificates by serial numbers relative to their root. */
typedef struct JvtRevocationCheckerVtbl
{
    void (*AddReference)(const JvtRevocationChecker* checker);
    void (*ReleaseReference)(const JvtRevocationChecker* checker);
    /* Checks a child certificate under a root as of the given checking time. */
    JvtResult (*CheckCertificateRevocation)(const JvtRevocationChecker* checker, const CBS* rootCertificateSerialNumber,
                                            const CBS* childCertificateSerialNumber, der_time_t checkingTime,
                                            JvtSignatureVerificationResultFlags* flags);
    /* Checks a signature identified by its root and leaf serials, together with a digest and that
       digest's algorithm. */
    JvtResult (*CheckSignatureRevocation)(const JvtRevocationChecker* checker, const CBS* rootCertificateSerialNumber,
                                          const CBS* leafCertificateSerialNumber, JvtHashAlgorithmId digestAlgorithm,
                                          const CBS* digest, JvtSignatureVerificationResultFlags* flags);
} JvtRevocationCheckerVtbl;
struct JvtRevocationChecker
{
    const JvtRevocationCheckerVtbl* vtbl;
};

struct JvtHashCatalogsList;
/* Verification context made up of trust anchors, the revocation checker, a hash algorithm, hash
   catalogs and a second store of extra certificates, all held by pointer. */
typedef struct JvtVerifierObject
{
    const JvtCertificateStore* anchors;
    const JvtRevocationChecker* revocationChecker;
    JvtHashAlgorithmId hashAlgorithm;
    struct JvtHashCatalogsList* hashCatalogsList;
    const JvtCertificateStore* extraCerts;
} JvtVerifierObject;
typedef JvtVerifierObject JvtVerifier;

/* ---- Parsed attributes, signer infos, signed data ------------------------------- */

typedef struct JvtParsedAttribute
{
    /* An attribute is its type bytes plus a list of its values; LocateAttributeWithSingleValue
       looks one up by type. */
    CBS attributeType;
    JvtList* attributeValues;
} JvtParsedAttribute;
typedef struct JvtParsedAttributes
{
    JvtList* parsedAttributes;
} JvtParsedAttributes;

/* The CBS fields are byte views of the signer info's parts, while the two parsed attribute sets
   hold the decoded signed and unsigned attributes. */
typedef struct JvtParsedSignerInfo
{
    CBS subjectKeyIdentifier;
    AsndAlgorithmIdentifier digestAlgorithm;
    AsndAlgorithmIdentifier signatureAlgorithm;
    CBS signedAttrs;
    CBS signature;
    CBS unsignedAttrs;
    JvtParsedAttributes parsedSignedAttrs;
    JvtParsedAttributes parsedUnsignedAttrs;
} JvtParsedSignerInfo;

/* Keeps digest algorithms, certificates and signer infos as lists, and the encapsulated content as
   raw bytes, which CalculateEncapsulatedContentInfoDigest parses and hashes. */
typedef struct JvtParsedSignedData
{
    JvtList* digestAlgorithms;
    CBS encapContentInfo;
    JvtList* certificates;
    JvtList* signerInfos;
} JvtParsedSignedData;

/* Create hands a new struct out through the double pointer, JvtParseSignedData fills an existing
   one, and Destroy takes what Create produced. */
JvtResult JvtParsedSignedData_Create(JvtParsedSignedData** created);
void JvtParsedSignedData_Destroy(JvtParsedSignedData* signedData);
JvtResult JvtParseSignedData(CBS signedData, JvtParsedSignedData* out);
/* A counter signature is parsed into the same JvtParsedSignedData shape as the main signature. */
JvtResult ParseCounterSignatureSignedData(const CBS* counterSignature, JvtParsedSignedData* timestampSignedData);
const CBS* LocateAttributeWithSingleValue(const JvtParsedAttributes* parsedAttributes, const CBS* attributeType);
/* Finds the counter signature in a parsed attribute set and returns its value bytes as a CBS. */
const CBS* LocateCounterSignatureAttribute(const JvtParsedAttributes* parsedAttributes);

/* ---- Controller and result handler tables --------------------------------------- */

typedef struct JvtSignatureVerificationResultHandler JvtSignatureVerificationResultHandler;
struct JvtHashCatalogVerificationResult;
struct JvtHashContainer;
struct JvtTrustAnchor;

/* Event callbacks that a result handler implements; each takes the handler as its first argument,
   and most report failure through a JvtResult. */
typedef struct JvtSignatureVerificationResultHandlerVtbl
{
    JvtResult (*OnVerifierCreated)(JvtSignatureVerificationResultHandler* h, const JvtParsedCertificate* trustedAnchors,
                                   size_t trustedAnchorsSize, const void* revocationChecker);
    JvtResult (*OnRevocationCheckerCreated)(JvtSignatureVerificationResultHandler* h,
                                            const struct JvtTrustAnchor* trustAnchors, size_t trustAnchorsCount);
    /* The checked-content and entire-content digest buffers share one digestSize, computed with
       the digest algorithm given alongside them. */
    JvtResult (*OnContentProcessed)(JvtSignatureVerificationResultHandler* h, file_size_t checkedContentSize,
                                    file_size_t signatureContainerSize, file_size_t entireContentSize,
                                    JvtHashAlgorithmId digestAlgorithmId, size_t digestSize,
                                    const uint8_t* checkedContentDigest, const uint8_t* entireContentDigest,
                                    const uint8_t* purpose, size_t purposeSize);
    JvtResult (*OnHashFound)(JvtSignatureVerificationResultHandler* h,
                             const struct JvtHashCatalogVerificationResult* catalogVerificationResult,
                             JvtSignatureVerificationResultFlags hashVerificationResultFlags);
    JvtResult (*OnSignerInfoStarted)(JvtSignatureVerificationResultHandler* h, const JvtParsedSignerInfo* signerInfo);
    JvtResult (*OnCertificateSignCheckFailure)(JvtSignatureVerificationResultHandler* h,
                                               const AsndParsedCertificate* childCertificate,
                                               const AsndParsedCertificate* parentCandidateCertificate);
    /* The handler has separate built, incomplete and validated events for content chains and
       timestamp chains, while the controller reports chains through a single set of callbacks. */
    JvtResult (*OnBuiltContentChain)(JvtSignatureVerificationResultHandler* h, const JvtList* certificateChain);
    JvtResult (*OnIncompleteContentChain)(JvtSignatureVerificationResultHandler* h, const JvtList* certificateChain);
    JvtResult (*OnBuiltTimestampChain)(JvtSignatureVerificationResultHandler* h, const JvtList* certificateChain);
    JvtResult (*OnIncompleteTimestampChain)(JvtSignatureVerificationResultHandler* h, const JvtList* certificateChain);
    JvtResult (*OnValidatedContentChain)(JvtSignatureVerificationResultHandler* h, const JvtList* certificateChain,
                                         JvtSignatureVerificationResultFlags flags);
    JvtResult (*OnValidatedTimestampChain)(JvtSignatureVerificationResultHandler* h, const JvtList* certificateChain,
                                           JvtSignatureVerificationResultFlags flags);
    /* Receives the content, timestamp and signer info flag sets separately, along with the signing
       time. */
    JvtResult (*OnSignerInfoChecked)(JvtSignatureVerificationResultHandler* h, const JvtParsedSignerInfo* signerInfo,
                                     der_time_t signingTime, JvtSignatureVerificationResultFlags content,
                                     JvtSignatureVerificationResultFlags timestamp,
                                     JvtSignatureVerificationResultFlags signerInfoFlags);
    /* The int-returning members are yes/no queries rather than events, and
       IsSignedDataVerificationRequiredForcedly decides from a flag set. */
    int (*IsNextSignerInfoRequired)(JvtSignatureVerificationResultHandler* h);
    JvtResult (*OnSignedDataStarted)(JvtSignatureVerificationResultHandler* h, const JvtParsedSignedData* signedData);
    JvtResult (*OnSignedDataChecked)(JvtSignatureVerificationResultHandler* h, const JvtParsedSignedData* signedData,
                                     JvtSignatureVerificationResultFlags flags);
    int (*IsNextSignedDataRequired)(JvtSignatureVerificationResultHandler* h);
    JvtResult (*OnEmbeddedSignatureChecked)(JvtSignatureVerificationResultHandler* h,
                                            JvtSignatureVerificationResultFlags flags);
    JvtResult (*OnFinalResult)(JvtSignatureVerificationResultHandler* h, int isTrustedResult);
    void (*Reset)(JvtSignatureVerificationResultHandler* h);
    JvtResult (*OnRevocationDbLoad)(JvtSignatureVerificationResultHandler* h, const void* revocationDb);
    JvtResult (*OnFileFormat)(JvtSignatureVerificationResultHandler* h, int fileFormat);
    /* Like Reset, this returns void, so a failed revocation database load cannot be turned into an
       error through this callback. */
    void (*OnRdbLoadFailed)(JvtSignatureVerificationResultHandler* h, const char* errorDescription,
                            const uint8_t* rootSerialNumber, size_t rootSerialNumberSize, size_t rdbIndex,
                            JvtResult operationResult);
    JvtResult (*OnCertificateParsingFailed)(JvtSignatureVerificationResultHandler* h, size_t certificateNumber,
                                            const uint8_t* certificateBody, size_t certificateBodySize);
    JvtResult (*OnAdditionalContent)(JvtSignatureVerificationResultHandler* h, const uint8_t* additionalContent,
                                     size_t additionalContentSize, JvtHashAlgorithmId digestAlgorithmId,
                                     size_t digestSize, const uint8_t* checkedContentDigest,
                                     const uint8_t* entireContentDigest);
    JvtResult (*OnHashContainer)(JvtSignatureVerificationResultHandler* h, const struct JvtHashContainer* container);
    int (*IsSignedDataVerificationRequiredForcedly)(JvtSignatureVerificationResultHandler* h,
                                                    JvtSignatureVerificationResultFlags flags);
} JvtSignatureVerificationResultHandlerVtbl;
struct JvtSignatureVerificationResultHandler
{
    const JvtSignatureVerificationResultHandlerVtbl* vtbl;
};

typedef struct JvtVerificationControllerInterface JvtVerificationControllerInterface;
/* Controller table that supplies the verifier and the chain usage, performs revocation and leaf
   purpose checks, and receives begin and end events for content chains, counter signatures, signer
   infos and signed data. */
typedef struct JvtVerificationControllerInterfaceVtbl
{
    const JvtVerifier* (*GetVerifier)(const JvtVerificationControllerInterface* c);
    JvtCertificateChainUsage (*GetCertificateChainUsage)(const JvtVerificationControllerInterface* c);
    JvtResult (*CheckSignatureRevocation)(JvtVerificationControllerInterface* c, const CBS* rootSerial,
                                          const CBS* leafSerial, JvtSignatureVerificationResultFlags* flags);
    JvtResult (*OnSignatureVerificationResultFlags)(JvtVerificationControllerInterface* c,
                                                    JvtSignatureVerificationResultFlags flags);
    JvtResult (*OnCertificateSignCheckFailure)(JvtVerificationControllerInterface* c,
                                               const AsndParsedCertificate* childCertificate,
                                               const AsndParsedCertificate* parentCandidateCertificate);
    JvtResult (*OnIncompleteCertificateChain)(JvtVerificationControllerInterface* c,
                                              JvtSignatureVerificationResultFlags flags,
                                              const JvtList* certificateChain);
    JvtResult (*OnBuiltCertificateChain)(JvtVerificationControllerInterface* c, const JvtList* certificateChain);
    JvtResult (*OnValidatedCertificateChain)(JvtVerificationControllerInterface* c, const JvtList* certificateChain,
                                             JvtSignatureVerificationResultFlags flags);
    JvtResult (*OnContentChainBuildingBegin)(JvtVerificationControllerInterface* c);
    /* Takes the leaf's purpose list and reports through flags; this is the same list shape that
       JvtVerifyCertificatePurposes checks against a required purpose. */
    JvtResult (*CheckContentLeafCertificatePurposes)(JvtVerificationControllerInterface* c,
                                                     const CBS* leafCertificatePurposes,
                                                     size_t leafCertificatePurposesSize,
                                                     JvtSignatureVerificationResultFlags* flags);
    JvtResult (*OnContentChainBuildingEnd)(JvtVerificationControllerInterface* c, const JvtList* certificateChain,
                                           JvtSignatureVerificationResultFlags flags);
    JvtResult (*OnCounterSignatureVerificationBegin)(JvtVerificationControllerInterface* c);
    JvtResult (*OnCounterSignatureVerificationEnd)(JvtVerificationControllerInterface* c,
                                                   JvtSignatureVerificationResultFlags flags);
    /* Queries take a const controller, while event methods take a mutable one and so may change
       its state. */
    int (*IsCurrentSignerInfoGood)(const JvtVerificationControllerInterface* c);
    JvtResult (*OnSignerInfoVerificationBegin)(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignerInfo* signerInfo);
    JvtResult (*OnSignerInfoVerificationEnd)(JvtVerificationControllerInterface* c,
                                             const JvtParsedSignerInfo* signerInfo, der_time_t signingTime,
                                             JvtSignatureVerificationResultFlags flags);
    int (*IsNextSignerInfoRequired)(const JvtVerificationControllerInterface* c);
    JvtResult (*OnSignedDataVerificationBegin)(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignedData* signedData);
    JvtResult (*OnSignedDataVerificationEnd)(JvtVerificationControllerInterface* c,
                                             const JvtParsedSignedData* signedData,
                                             JvtSignatureVerificationResultFlags flags);
    int (*IsNextSignedDataRequired)(const JvtVerificationControllerInterface* c);
    int (*IsSignedDataVerificationRequiredForcedly)(const JvtVerificationControllerInterface* c,
                                                    JvtSignatureVerificationResultFlags flags);
} JvtVerificationControllerInterfaceVtbl;
/* The table pointer comes first, followed by the digest algorithm used for the encapsulated
   content and the verifier, which GetVerifier returns with the same const type. */
struct JvtVerificationControllerInterface
{
    const JvtVerificationControllerInterfaceVtbl* vtbl;
    JvtHashAlgorithmId encapsulatedContentInfoDigestAlgorithm;
    const JvtVerifier* verifier;
};

/* ---- Flag ranking and shared helpers ----------------------------------------- */

int JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(JvtSignatureVerificationResultFlags left,
                                                             JvtSignatureVerificationResultFlags right);
/* Repeats the declarations of the flag helpers header; both copies must match, because one set of
   definitions serves both headers. */
JvtSignatureVerificationResultFlags JvtCombineChainsFlags(JvtSignatureVerificationResultFlags content,
                                                          JvtSignatureVerificationResultFlags timestamp);
JvtSignatureVerificationResultFlags JvtCombineSignerInfoFlags(JvtSignatureVerificationResultFlags content,
                                                              JvtSignatureVerificationResultFlags timestamp,
                                                              JvtSignatureVerificationResultFlags signerInfo);
JvtSignatureVerificationResultFlags JvtCombineSignedDataFlags(JvtSignatureVerificationResultFlags content,
                                                              JvtSignatureVerificationResultFlags timestamp,
                                                              JvtSignatureVerificationResultFlags signerInfo,
                                                              JvtSignatureVerificationResultFlags signedData);
/* Purpose coverage is a byte-prefix test: the left purpose covers the right one when it is empty
   or when it forms the leading bytes of the right one. */
int JvtDoesLeftPurposeCoverRight(const CBS* leftPurpose, const CBS* rightPurpose);
JvtResult JvtVerifyCertificatePurposes(const CBS* requiredPurpose, const CBS* leafCertificatePurposes,
                                       size_t leafCertificatePurposesSize);
/* On success the caller receives a newly allocated digest and its size; on failure neither output
   is written. */
JvtResult JvtCalculateDataDigest(JvtHashAlgorithmId hashAlgorithm, CBS data, uint8_t** outDataDigest,
                                 size_t* outDataDigestSize);
JvtResult CalculateEncapsulatedContentInfoDigest(JvtHashAlgorithmId hashAlgorithm, CBS encapContentInfo,
                                                 uint8_t** outDigest, size_t* outDigestSize);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_RECORDS_STANDIN_H */
