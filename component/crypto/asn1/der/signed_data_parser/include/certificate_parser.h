/*
 * DER parsers for X.509 certificates and the extensions chain validation
 * needs, and the GOST R 34.10-2012 key helpers.
 *
 * A certificate parses into one flat record, AsndParsedCertificate, whose
 * fields are views into the certificate bytes: the caller keeps those bytes
 * alive and unchanged while the record is in use. The only memory a record
 * owns is the array of the custom certificate-purposes extension, allocated
 * with NstdcAlloc and released by the clean functions.
 *
 * Calling order: AsndParsedCertificateInit, then
 * AsndParseAndValidateCertificate (or AsndParseCertificate), use the record
 * while the certificate bytes live, then AsndParsedCertificateClean (also
 * after a failed parse). Cleaning an initialised record that was never
 * filled, or cleaning twice, is harmless.
 *
 * Results are those of read_utils.h: malformed or non-DER input, trailing
 * bytes, repeated known extensions and repeated authority-key-identifier
 * fields give asndErrInvalidFormat; null arguments and a non-empty purposes
 * record asndErrInvalidArgument; a failed purposes allocation (and so an
 * empty purposes list) asndErrBadAlloc; disagreeing purpose passes
 * asndErrFailed; a validation mismatch asndErrNotMatched.
 */
#ifndef NVS_CRYPTO_DER_CERTIFICATE_PARSER_H
#define NVS_CRYPTO_DER_CERTIFICATE_PARSER_H

#include <stddef.h>
#include <stdint.h>

#include "bytestring.h"
#include "der_time.h"
#include "read_utils.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* ---- Records ------------------------------------------------------------- */

    /* An extension kept undecoded. */
    typedef struct AsndParsedExtension
    {
        CBS extensionOid; /* contents view of the OID */
        int isCritical;
        CBS extensionValue; /* contents view of the extnValue OCTET STRING */
    } AsndParsedExtension;

    typedef struct AsndParsedExtensionAuthorityKeyIdentifier
    {
        int isCritical;
        CBS keyIdentifier;             /* contents of [0]; empty when absent */
        CBS authorityCertIssuer;       /* contents of [1]; empty when absent */
        CBS authorityCertSerialNumber; /* contents of [2]; empty when absent */
    } AsndParsedExtensionAuthorityKeyIdentifier;

    typedef struct AsndParsedExtensionSubjectKeyIdentifier
    {
        int isCritical;
        CBS subjectKeyIdentifier; /* contents of the OCTET STRING */
    } AsndParsedExtensionSubjectKeyIdentifier;

    typedef struct AsndParsedExtensionBasicConstraints
    {
        int isCritical;
        int isCa;                   /* 0 when absent */
        uint64_t pathLenConstraint; /* all ones when absent */
    } AsndParsedExtensionBasicConstraints;

    typedef struct AsndParsedExtensionKeyUsage
    {
        int isCritical;
        AsndParsedBitString keyUsage; /* bit 0 = digitalSignature */
    } AsndParsedExtensionKeyUsage;

    typedef struct AsndParsedExtensionExtendedKeyUsage
    {
        int isCritical;
        int isServerAuth;
        int isClientAuth;
        int isCodeSigning;
        int isEmailProtection;
        int isTimeStamping;
        int isOcspSigning;
        int isAnyExtendedKeyUsage;
        size_t unknownAmount; /* every key purpose listed, the recognised ones included */
    } AsndParsedExtensionExtendedKeyUsage;

    typedef struct AsndParsedExtensionCertificatePurposes
    {
        int isCritical;
        const CBS* certificatePurposes; /* owned array of OID contents views (NstdcAlloc) */
        size_t certificatePurposesSize;
    } AsndParsedExtensionCertificatePurposes;

    /* The decoded extensions; each is*Set flag tells that the record beside it
     * holds a decoded extension. */
    typedef struct AsndParsedExtensions
    {
        int isAuthorityKeyIdentifierSet;
        AsndParsedExtensionAuthorityKeyIdentifier authorityKeyIdentifier;
        int isSubjectKeyIdentifierSet;
        AsndParsedExtensionSubjectKeyIdentifier subjectKeyIdentifier;
        int isBasicConstraintsSet;
        AsndParsedExtensionBasicConstraints basicConstraints;
        int isKeyUsageSet;
        AsndParsedExtensionKeyUsage keyUsage;
        int isExtendedKeyUsageSet;
        AsndParsedExtensionExtendedKeyUsage extendedKeyUsage;
        int isCrlDistributionPointsSet;
        AsndParsedExtension crlDistributionPoints;
        int isCertificatePurposesSet;
        AsndParsedExtensionCertificatePurposes certificatePurposes;
        size_t otherExtensionsAmount;           /* extensions of any other OID */
        size_t unknownCriticalExtensionsAmount; /* how many of those are critical */
    } AsndParsedExtensions;

    typedef struct AsndParsedTbsCertificate
    {
        uint64_t version; /* 0 when absent (v1), 2 for v3 */
        CBS serialNumber; /* INTEGER contents */
        AsndAlgorithmIdentifier signature;
        CBS issuer; /* Name, whole element */
        der_time_t notBefore;
        der_time_t notAfter;
        CBS subject;          /* Name, whole element */
        CBS subjectPublicKey; /* bits view */
        uint8_t subjectPublicKeyUnusedBits;
        AsndAlgorithmIdentifier subjectPublicKeyAlgorithm;
        AsndParsedExtensions parsedExtensions;
    } AsndParsedTbsCertificate;

    typedef struct AsndParsedCertificate
    {
        AsndParsedTbsCertificate parsedTbsCertificate;
        CBS tbsCertificateBody;                     /* TBSCertificate element, whole: the signed bytes */
        AsndAlgorithmIdentifier signatureAlgorithm; /* outer signature algorithm */
        CBS signatureValue;                         /* bits view */
        uint8_t signatureUnusedBits;
    } AsndParsedCertificate;

    /* ---- Visitors ------------------------------------------------------------ */

    typedef struct AsndTbsCertificateVisitorVtbl AsndTbsCertificateVisitorVtbl;

    /* Receives the fields of a TBSCertificate in document order. */
    typedef struct AsndTbsCertificateVisitorInterface
    {
        const AsndTbsCertificateVisitorVtbl* vtbl;
    } AsndTbsCertificateVisitorInterface;

    struct AsndTbsCertificateVisitorVtbl
    {
        AsndResult (*OnVersion)(AsndTbsCertificateVisitorInterface* visitor, uint64_t version);
        AsndResult (*OnSerialNumber)(AsndTbsCertificateVisitorInterface* visitor, CBS* serialNumber);
        AsndResult (*OnSignature)(AsndTbsCertificateVisitorInterface* visitor,
                                  const AsndAlgorithmIdentifier* signature);
        AsndResult (*OnIssuer)(AsndTbsCertificateVisitorInterface* visitor, CBS* issuer);
        AsndResult (*OnValidity)(AsndTbsCertificateVisitorInterface* visitor, der_time_t notBefore,
                                 der_time_t notAfter);
        AsndResult (*OnSubject)(AsndTbsCertificateVisitorInterface* visitor, CBS* subject);
        AsndResult (*OnSubjectPublicKeyInfo)(AsndTbsCertificateVisitorInterface* visitor, CBS* subjectPublicKey,
                                             const AsndAlgorithmIdentifier* algorithm, uint8_t unusedBits);
        AsndResult (*OnExtension)(AsndTbsCertificateVisitorInterface* visitor, CBS* oid, int isCritical, CBS* value);
    };

    typedef struct AsndCertificateExtensionAuthorityKeyIdentifierVisitorVtbl
        AsndCertificateExtensionAuthorityKeyIdentifierVisitorVtbl;

    typedef struct AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface
    {
        const AsndCertificateExtensionAuthorityKeyIdentifierVisitorVtbl* vtbl;
    } AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface;

    struct AsndCertificateExtensionAuthorityKeyIdentifierVisitorVtbl
    {
        AsndResult (*OnKeyIdentifier)(AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface* visitor,
                                      CBS* keyIdentifier);
        AsndResult (*OnAuthorityCertIssuer)(AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface* visitor,
                                            CBS* authorityCertIssuer);
        AsndResult (*OnAuthorityCertSerialNumber)(
            AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface* visitor, CBS* authorityCertSerialNumber);
    };

    typedef struct AsndCertificateExtensionExtendedKeyUsageVisitorVtbl
        AsndCertificateExtensionExtendedKeyUsageVisitorVtbl;

    typedef struct AsndCertificateExtensionExtendedKeyUsageVisitorInterface
    {
        const AsndCertificateExtensionExtendedKeyUsageVisitorVtbl* vtbl;
    } AsndCertificateExtensionExtendedKeyUsageVisitorInterface;

    struct AsndCertificateExtensionExtendedKeyUsageVisitorVtbl
    {
        AsndResult (*OnExtendedKeyUsage)(AsndCertificateExtensionExtendedKeyUsageVisitorInterface* visitor,
                                         CBS* keyPurposeId);
    };

    /* Fills an AsndParsedTbsCertificate and decodes its known extensions. */
    typedef struct AsndTbsCertificateVisitor
    {
        AsndTbsCertificateVisitorInterface base;
        AsndParsedTbsCertificate* certificate;
    } AsndTbsCertificateVisitor;

    /* Fills an authority-key-identifier record; each is* flag tells that its
     * field was seen. */
    typedef struct AsndCertificateExtensionAuthorityKeyIdentifierVisitor
    {
        AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface base;
        AsndParsedExtensionAuthorityKeyIdentifier* parsedExtension;
        int isKeyIdentifier;
        int isAuthorityCertIssuer;
        int isAuthorityCertSerialNumber;
    } AsndCertificateExtensionAuthorityKeyIdentifierVisitor;

    /* Fills an extended-key-usage record. */
    typedef struct AsndCertificateExtensionExtendedKeyUsageVisitor
    {
        AsndCertificateExtensionExtendedKeyUsageVisitorInterface base;
        AsndParsedExtensionExtendedKeyUsage* parsedExtension;
    } AsndCertificateExtensionExtendedKeyUsageVisitor;

    /* Counts (purposes null) or collects (purposes set) the OIDs of a custom
     * certificate-purposes extension. */
    typedef struct JvtCertificatePurposesVisitor
    {
        AsndCertificateExtensionExtendedKeyUsageVisitorInterface base;
        size_t purposesCount;
        size_t purposesIndex;
        CBS* purposes;
    } JvtCertificatePurposesVisitor;

    /* AsndTbsCertificateVisitorInit binds |visitor| to |certificate|, which it
     * does not take ownership of. */
    void AsndTbsCertificateVisitorInit(AsndTbsCertificateVisitor* visitor, AsndParsedTbsCertificate* certificate);

    /* AsndCertificateExtensionAuthorityKeyIdentifierVisitorInit binds |visitor|
     * to |record| with no field seen yet. */
    void AsndCertificateExtensionAuthorityKeyIdentifierVisitorInit(
        AsndCertificateExtensionAuthorityKeyIdentifierVisitor* visitor,
        AsndParsedExtensionAuthorityKeyIdentifier* record);

    /* AsndCertificateExtensionExtendedKeyUsageVisitorInit binds |visitor| to
     * |record|. */
    void AsndCertificateExtensionExtendedKeyUsageVisitorInit(AsndCertificateExtensionExtendedKeyUsageVisitor* visitor,
                                                             AsndParsedExtensionExtendedKeyUsage* record);

    /* The callbacks of the TBS visitor. Each returns asndErrInvalidArgument for a
     * null visitor or pointer argument and otherwise stores what it gets.
     * OnExtension decodes AuthorityKeyIdentifier, SubjectKeyIdentifier,
     * BasicConstraints, KeyUsage, ExtendedKeyUsage and the custom purposes
     * extension, keeps CrlDistributionPoints undecoded (a repeat of any of these
     * is asndErrInvalidFormat) and counts every other extension, and how many of
     * those are critical. */
    AsndResult AsndTbsCertificateVisitorOnVersion(AsndTbsCertificateVisitorInterface* visitor, uint64_t version);
    AsndResult AsndTbsCertificateVisitorOnSerialNumber(AsndTbsCertificateVisitorInterface* visitor, CBS* serialNumber);
    AsndResult AsndTbsCertificateVisitorOnSignature(AsndTbsCertificateVisitorInterface* visitor,
                                                    const AsndAlgorithmIdentifier* signature);
    AsndResult AsndTbsCertificateVisitorOnIssuer(AsndTbsCertificateVisitorInterface* visitor, CBS* issuer);
    AsndResult AsndTbsCertificateVisitorOnValidity(AsndTbsCertificateVisitorInterface* visitor, der_time_t notBefore,
                                                   der_time_t notAfter);
    AsndResult AsndTbsCertificateVisitorOnSubject(AsndTbsCertificateVisitorInterface* visitor, CBS* subject);
    AsndResult AsndTbsCertificateVisitorOnSubjectPublicKeyInfo(AsndTbsCertificateVisitorInterface* visitor,
                                                               CBS* subjectPublicKey,
                                                               const AsndAlgorithmIdentifier* algorithm,
                                                               uint8_t unusedBits);
    AsndResult AsndTbsCertificateVisitorOnExtension(AsndTbsCertificateVisitorInterface* visitor, CBS* oid,
                                                    int isCritical, CBS* value);

    /* AsndCertificateExtensionExtendedKeyUsageVisitorOnExtendedKeyUsage sets the
     * flag of a recognised key purpose (a repeat is asndErrInvalidFormat) and
     * counts every purpose in unknownAmount. */
    AsndResult AsndCertificateExtensionExtendedKeyUsageVisitorOnExtendedKeyUsage(
        AsndCertificateExtensionExtendedKeyUsageVisitorInterface* visitor, CBS* keyPurposeId);

    /* ---- Parsing --------------------------------------------------------------- */

    /* AsndParseCertificate parses |inCertificate| without validation into a
     * record the caller has initialised. It stops at the first failure and
     * returns its code; fields stored before the failure stay in the record,
     * which the caller cleans in any case. */
    AsndResult AsndParseCertificate(CBS inCertificate, AsndParsedCertificate* outParsedCertificate);

    /* AsndParseAndValidateCertificate parses and validates |inCertificate| into
     * a fresh record and replaces |*outParsedCertificate| (releasing the
     * purposes array it held) only on success; on failure the caller's record
     * is unchanged. */
    AsndResult AsndParseAndValidateCertificate(CBS inCertificate, AsndParsedCertificate* outParsedCertificate);

    /* AsndParsedCertificateValidate checks that the outer and inner signature
     * algorithms are equal (OID and parameter bytes) and, for a GOST R
     * 34.10-2012 key, that its parameter set suits its size and its digest
     * parameter set suits the parameter set. Other keys pass without further
     * checks. asndErrNotMatched on a mismatch; the key-parameter parser's code
     * when the parameters do not parse. */
    AsndResult AsndParsedCertificateValidate(const AsndParsedCertificate* certificate);

    /* AsndParseCertificateBody reads
     *   Certificate ::= SEQUENCE {
     *     tbsCertificate      TBSCertificate,     -- any element, taken whole
     *     signatureAlgorithm  AlgorithmIdentifier,
     *     signatureValue      BIT STRING }
     * with nothing after it or inside it. |*outTbsCertificateElement| is an
     * element view, |*outSignatureValue| a bits view. When |outUnusedBits| is
     * null a non-zero unused-bit count gives asndErrInvalidArgument. Outputs are
     * written only on success. */
    AsndResult AsndParseCertificateBody(CBS inCertificateBody, CBS* outTbsCertificateElement,
                                        AsndAlgorithmIdentifier* outSignatureAlgorithm, CBS* outSignatureValue,
                                        uint8_t* outUnusedBits);

    /* AsndParseTbsCertificate reads
     *   TBSCertificate ::= SEQUENCE {
     *     version          [0] EXPLICIT INTEGER DEFAULT 0,
     *     serialNumber     INTEGER,
     *     signature        AlgorithmIdentifier,
     *     issuer           Name,               -- any element
     *     validity         Validity,
     *     subject          Name,               -- any element
     *     subjectPublicKeyInfo SubjectPublicKeyInfo,
     *     issuerUniqueID   [1] IMPLICIT BIT STRING OPTIONAL,  -- skipped
     *     subjectUniqueID  [2] IMPLICIT BIT STRING OPTIONAL,  -- skipped
     *     extensions       [3] EXPLICIT SEQUENCE OF Extension OPTIONAL }
     * with nothing after, reporting each field to |visitor| in that order. */
    AsndResult AsndParseTbsCertificate(CBS inTbsCertificate, AsndTbsCertificateVisitorInterface* visitor);

    /* ---- Extensions ------------------------------------------------------------ */

    /* Each parser reads the contents of an extension's OCTET STRING
     * (|inExtensionValue|) into its record and copies |isCritical| there.
     * asndErrInvalidArgument for a null record. */

    /* AuthorityKeyIdentifier ::= SEQUENCE {
     *   keyIdentifier             [0] IMPLICIT OCTET STRING OPTIONAL,
     *   authorityCertIssuer       [1] IMPLICIT GeneralNames OPTIONAL,
     *   authorityCertSerialNumber [2] IMPLICIT INTEGER OPTIONAL } */
    AsndResult AsndParseCertificateExtensionAuthorityKeyIdentifier(
        int isCritical, CBS inExtensionValue, AsndParsedExtensionAuthorityKeyIdentifier* outParsedExtension);

    /* SubjectKeyIdentifier ::= OCTET STRING */
    AsndResult AsndParseCertificateExtensionSubjectKeyIdentifier(
        int isCritical, CBS inExtensionValue, AsndParsedExtensionSubjectKeyIdentifier* outParsedExtension);

    /* BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE,
     *                                 pathLenConstraint INTEGER (0..MAX) OPTIONAL }
     * An explicitly encoded FALSE is accepted. The record is written only on
     * success. */
    AsndResult AsndParseCertificateExtensionBasicConstraints(int isCritical, CBS inExtensionValue,
                                                             AsndParsedExtensionBasicConstraints* outParsedExtension);

    /* KeyUsage ::= BIT STRING. The record is written only on success. */
    AsndResult AsndParseCertificateExtensionKeyUsage(int isCritical, CBS inExtensionValue,
                                                     AsndParsedExtensionKeyUsage* outParsedExtension);

    /* ExtKeyUsageSyntax ::= SEQUENCE OF KeyPurposeId (an empty SEQUENCE is
     * accepted). */
    AsndResult AsndParseCertificateExtensionExtendedKeyUsage(int isCritical, CBS inExtensionValue,
                                                             AsndParsedExtensionExtendedKeyUsage* outParsedExtension);

    /* The custom purposes extension (1.3.6.1.4.1.32473.1800.2.1), a SEQUENCE OF
     * OBJECT IDENTIFIER, read in a counting and a collecting pass. The record
     * must be empty (null array, count 0), else asndErrInvalidArgument. On
     * success it owns an array of OID contents views; on failure it is left as
     * it was. An empty list asks for an array of zero views, which NstdcAlloc
     * refuses: the certificate is refused with asndErrBadAlloc. */
    AsndResult AsndParseCertificateExtensionJvtCertificatePurposes(
        int isCritical, CBS inExtensionValue, AsndParsedExtensionCertificatePurposes* outParsedExtension);

    /* AsndHandleCertificateExtensionAuthorityKeyIdentifier reads the
     * AuthorityKeyIdentifier syntax and reports each present field to
     * |visitor|. */
    AsndResult AsndHandleCertificateExtensionAuthorityKeyIdentifier(
        CBS inExtensionValue, AsndCertificateExtensionAuthorityKeyIdentifierVisitorInterface* visitor);

    /* AsndHandleCertificateExtensionExtendedKeyUsage reads a SEQUENCE OF
     * OBJECT IDENTIFIER and reports each OID's contents to |visitor|. */
    AsndResult AsndHandleCertificateExtensionExtendedKeyUsage(
        CBS inExtensionValue, AsndCertificateExtensionExtendedKeyUsageVisitorInterface* visitor);

    /* ---- GOST R 34.10-2012 key helpers ---------------------------------------- */

    /* AsndParsePublicKeyParametersForGost2012 reads the key algorithm's
     * parameters element
     *   SEQUENCE { publicKeyParamSet OBJECT IDENTIFIER,
     *              digestParamSet    OBJECT IDENTIFIER OPTIONAL }
     * with nothing after (an encryption parameter set is refused). Both outputs
     * are contents views; the digest one is empty when absent. */
    AsndResult AsndParsePublicKeyParametersForGost2012(CBS inPublicKeyParams, CBS* outPublicKeyParamSetOid,
                                                       CBS* outDigestParamSetOid);

    /* AsndParseEncodedPublicKeyForGost2012 takes the key bits, which must be
     * exactly one OCTET STRING, and returns its contents: the raw key (X then Y,
     * each little-endian) handed to signature verification. */
    AsndResult AsndParseEncodedPublicKeyForGost2012(CBS inEncodedPublicKey, CBS* outRawPublicKey);

    /* AsndDetermineGost2012DigestAlgorithmOidByKeyParamsetOid returns the digest
     * OID a parameter set implies (Streebog-256 for TC26 256 A and CryptoPro A,
     * B, C; Streebog-512 for TC26 512 A, B, C), or null for any other OID. */
    const CBS* AsndDetermineGost2012DigestAlgorithmOidByKeyParamsetOid(CBS publicKeyParamsetOid);

    /* ---- Record initialisation and cleaning ------------------------------------ */

    void AsndParsedCertificateInit(AsndParsedCertificate* certificate);
    void AsndParsedTbsCertificateInit(AsndParsedTbsCertificate* certificate);
    void AsndParsedExtensionsInit(AsndParsedExtensions* extensions);
    void AsndParsedExtensionInit(AsndParsedExtension* extension);
    void AsndParsedExtensionAuthorityKeyIdentifierInit(AsndParsedExtensionAuthorityKeyIdentifier* extension);
    void AsndParsedExtensionSubjectKeyIdentifierInit(AsndParsedExtensionSubjectKeyIdentifier* extension);
    void AsndParsedExtensionBasicConstraintsInit(AsndParsedExtensionBasicConstraints* extension);
    void AsndParsedExtensionKeyUsageInit(AsndParsedExtensionKeyUsage* extension);
    void AsndParsedExtensionExtendedKeyUsageInit(AsndParsedExtensionExtendedKeyUsage* extension);
    void AsndParsedExtensionCertificatePurposesInit(AsndParsedExtensionCertificatePurposes* extension);

    /* The clean functions release the custom-purposes array and leave it null
     * with a count of 0; every other field is a view and stays as it is. A null
     * record is ignored. */
    void AsndParsedCertificateClean(AsndParsedCertificate* certificate);
    void AsndParsedTbsCertificateClean(AsndParsedTbsCertificate* certificate);
    void AsndParsedExtensionsClean(AsndParsedExtensions* extensions);
    void AsndParsedExtensionCertificatePurposesClean(AsndParsedExtensionCertificatePurposes* extension);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_CERTIFICATE_PARSER_H */
