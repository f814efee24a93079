// Test-only CMS fixture kit: writes signed hash catalogs, their RFC 3161
// time-stamp tokens and signed data over any content, signed with the
// test-only signer.  Standard tools cannot write what the container-signature
// library accepts (signer identifiers in the A0 form, the token as an
// unsigned counter-signature, digest algorithms without parameters), so the
// tests make their own.  Linked into tests, fuzz targets and fixture tools,
// never into the program: nothing the program ships signs.
//
// Certificates are given as DER together with the key they certify; the kit
// reads from a certificate only its subject key identifier, issuer and serial
// number, and never builds one.  Every time in a description defaults to the
// fixed kSigningTime, so nothing a test makes depends on the clock.
//
// Every field that a verification rule of the library looks at has a switch
// in the description that sets it wrong on purpose, so that each rule can get
// its failing row from one valid description.  The defaults write what the
// library trusts.
//
// Failures (a certificate without the fields asked of it, a builder error, a
// signer error) throw std::runtime_error.
#ifndef NVS_TOOLS_CMSKIT_CMSKIT_H
#define NVS_TOOLS_CMSKIT_CMSKIT_H

#include "der_time.h"
#include "test_signer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nvs::cmskit
{

using Bytes = std::vector<std::uint8_t>;
using nvs::testsigner::SigningKey;

// 2026-01-15 12:00:00 UTC: the signing time of every token the kit makes
// unless a description says otherwise.
constexpr der_time_t kSigningTime = UINT64_C(134129520000000000);

// Content octets of the object identifiers the kit writes (no 06, no length).
Bytes Oid(const std::string& dotted);
extern const char* const kOidSignedData;            // 1.2.840.113549.1.7.2
extern const char* const kOidData;                  // 1.2.840.113549.1.7.1
extern const char* const kOidTstInfo;               // 1.2.840.113549.1.9.16.1.4
extern const char* const kOidCatalogContent;        // 1.3.6.1.4.1.32473.1800.3.2
extern const char* const kOidEmbeddedPayload;       // 1.3.6.1.4.1.32473.1800.3.1
extern const char* const kOidEmbeddedContent;       // 1.3.6.1.4.1.32473.1800.3.3
extern const char* const kOidContentTypeAttr;       // 1.2.840.113549.1.9.3
extern const char* const kOidMessageDigestAttr;     // 1.2.840.113549.1.9.4
extern const char* const kOidSigningTimeAttr;       // 1.2.840.113549.1.9.5
extern const char* const kOidCounterSignatureAttr;  // 1.3.6.1.4.1.311.3.3.1
extern const char* const kOidStreebog256;           // 1.2.643.7.1.1.2.2
extern const char* const kOidStreebog512;           // 1.2.643.7.1.1.2.3
extern const char* const kOidGost2012Key256;        // 1.2.643.7.1.1.1.1
extern const char* const kOidGost2012Key512;        // 1.2.643.7.1.1.1.2
extern const char* const kOidSignWithStreebog256;   // 1.2.643.7.1.1.3.2
extern const char* const kOidSignWithStreebog512;   // 1.2.643.7.1.1.3.3
extern const char* const kOidTimestampPolicy;       // 1.3.6.1.4.1.32473.1800.9.1, the kit's TSA policy

// GOST R 34.11-2012 digests, bytes as the primitives component returns them.
Bytes Streebog256(const Bytes& data);
Bytes Streebog512(const Bytes& data);

// The digest under which a catalog lists an object: H(H(content) ||
// additionalContent) with the 256-bit digest; the check passes the file's
// mixed file name as the additional content.  Plain content only: PE files
// are hashed with their checksum and certificate-table fields as zeros,
// which is the caller's business.
Bytes CatalogDigest(const Bytes& content, const Bytes& additionalContent);

// An AlgorithmIdentifier element: SEQUENCE { OID, NULL when |nullParameters| }.
Bytes AlgorithmIdentifier(const Bytes& oid, bool nullParameters = false);

// An Attribute element: SEQUENCE { OID, SET { values... } } (values are whole
// elements; the SET is written in the given order).
Bytes Attribute(const Bytes& oid, const std::vector<Bytes>& values);

// What the kit reads from a certificate.
struct CertificateFields
{
    Bytes subjectKeyIdentifier;  // the key identifier bytes; empty without the extension
    Bytes issuer;                // the issuer Name element, whole
    Bytes serialNumber;          // INTEGER contents
};
CertificateFields ReadCertificate(const Bytes& certificate);

// A certificate and the key it certifies.
struct Identity
{
    Bytes certificate;                      // DER
    std::shared_ptr<const SigningKey> key;  // signs under the certificate
};

// How a signer info names its signer.
enum class SignerIdForm
{
    KeyIdA0,          // [0] constructed holding an OCTET STRING: A0 len 04 len id (accepted)
    KeyId80,          // [0] primitive, RFC 5652's implicit tagging: 80 len id (refused)
    IssuerAndSerial,  // SEQUENCE { issuer, serialNumber }
};

// How one signed attribute is written.
enum class AttributeForm
{
    Right,       // once, one right value
    Missing,     // not written
    OtherValue,  // once, one value of the right type for other content
    Twice,       // the right attribute written twice
    TwoValues,   // once, with the right value twice in its SET
    WrongType,   // once, one value of another ASN.1 type (a NULL)
};

// One signer info.  Algorithms follow the key: Streebog-256 and
// 1.2.643.7.1.1.1.1 for a 256-bit key, Streebog-512 and 1.2.643.7.1.1.1.2
// for a 512-bit one, both without parameters.
struct SignerInfoPlan
{
    Identity signer;
    Bytes keyId;  // empty: the certificate's subject key identifier
    SignerIdForm idForm = SignerIdForm::KeyIdA0;

    Bytes digestAlgorithmOid;           // empty: by the key
    bool nullDigestParameters = false;  // the digest algorithm carries NULL parameters
    Bytes signatureAlgorithmOid;        // empty: the key's public-key algorithm
    bool nullSignatureParameters = false;

    // Without signed attributes the signature is over the content digest
    // itself; the switches below then have no effect.
    bool noSignedAttributes = false;
    AttributeForm contentType = AttributeForm::Right;
    AttributeForm messageDigest = AttributeForm::Right;  // OtherValue: the digest of other content
    // The signing-time attribute: a content signer carries none unless set
    // here; a time-stamp signer always carries one, the token's genTime
    // unless set here (signingTimeForm Missing leaves it out).
    std::optional<der_time_t> signingTime;
    AttributeForm signingTimeForm = AttributeForm::Right;
    bool signingTimeAsGeneralizedTime = false;  // else UTCTime for 1950..2049
    std::vector<Bytes> extraSignedAttributes;   // whole Attribute elements

    std::vector<Bytes> extraUnsignedAttributes;  // whole Attribute elements

    bool corruptSignature = false;  // the last bit of the signature value flipped
    // Signed by this key in place of the certificate's (a signature that does
    // not verify, with a right structure).
    std::shared_ptr<const SigningKey> otherKey;
};

// RFC 3161 time-stamp token over one signature value.
struct TimestampPlan
{
    // The token signer.  Its signing-time attribute is the time the library
    // trusts the content signer at: genTime unless the signer sets one.
    SignerInfoPlan signer;
    std::vector<Bytes> certificates;    // the token's own certificates, the TSA's chain
    der_time_t genTime = kSigningTime;  // GeneralizedTime without fraction
    Bytes policy;                       // empty: kOidTimestampPolicy
    Bytes serialNumber = {0x01};        // INTEGER contents
    std::optional<std::uint32_t> accuracySeconds;
    std::optional<Bytes> nonce;  // INTEGER contents

    bool imprintOverOtherBytes = false;                  // message imprint over other bytes than the signature
    Bytes imprintAlgorithmOid;                           // empty: Streebog-256
    bool imprintNullParameters = false;                  // the imprint algorithm carries NULL parameters
    Bytes contentType;                                   // eContentType; empty: id-ct-TSTInfo
    bool twoSignerInfos = false;                         // the token signer written twice
    bool criticalExtension = false;                      // a critical extension in TSTInfo
    std::optional<std::vector<Bytes>> digestAlgorithms;  // as in SignedDataPlan
    Bytes outerContentType;                              // the ContentInfo's type; empty: id-signedData
};

// The TSTInfo element for |signatureValue|.
Bytes WriteTstInfo(const TimestampPlan& plan, const Bytes& signatureValue);
// The token: ContentInfo { id-signedData, SignedData over TSTInfo }.
Bytes WriteTimestampToken(const TimestampPlan& plan, const Bytes& signatureValue);

// A signer info with its time-stamp counter-signature: the library trusts a
// signer only with a token over its signature value in the unsigned
// attribute 1.3.6.1.4.1.311.3.3.1.
struct SignerPlan
{
    SignerInfoPlan signerInfo;
    std::optional<TimestampPlan> timestamp;  // none: no counter-signature
    bool noCounterSignature = false;         // the token is made but not written
    bool counterSignatureTwoValues = false;  // the token twice in one attribute
    bool counterSignatureTwice = false;      // the attribute written twice
    Bytes counterSignatureType;              // empty: 1.3.6.1.4.1.311.3.3.1
};

// A signed data over any content.
struct SignedDataPlan
{
    Bytes contentType;      // eContentType, OID content octets
    Bytes content;          // eContent octets
    bool detached = false;  // no eContent at all
    // Written in place of the EncapsulatedContentInfo the fields above make
    // (any bytes, for a malformed one); the signers still sign the content
    // above.
    std::optional<Bytes> encapsulatedContentInfo;
    // Written as the certificates [0] in this order (chain building takes
    // the first match in document order).
    std::vector<Bytes> certificates;
    std::vector<SignerPlan> signers;  // written in this order
    // None: one identifier per distinct digest algorithm of the signers, in
    // DER's SET OF order.  Otherwise written as given, in the given order
    // (whole AlgorithmIdentifier elements).
    std::optional<std::vector<Bytes>> digestAlgorithms;
    std::uint64_t version = 1;
    Bytes outerContentType;  // the ContentInfo's type; empty: id-signedData
};

// The SignedData element, and around it ContentInfo { id-signedData, [0] }.
Bytes WriteSignedData(const SignedDataPlan& plan);
Bytes WriteSignedDataContentInfo(const SignedDataPlan& plan);

// ContentInfo { contentType, [0] content }: |content| is one whole element.
Bytes WriteContentInfo(const Bytes& contentType, const Bytes& content);

// One item of a hash container: a digest and optional attributes.
struct HashItem
{
    Bytes digest;
    std::vector<Bytes> attributes;  // whole Attribute elements; the SET written only when not empty
};

// One entry of a hash container: a digest algorithm and its items.
struct HashEntry
{
    Bytes digestAlgorithm;  // whole AlgorithmIdentifier; empty: Streebog-256 without parameters
    std::vector<HashItem> items;
};

// The hash container: SET OF entry, entries and items in the given order.
Bytes WriteHashContainer(const std::vector<HashEntry>& entries);

// A hash catalog: the signed data's content is the hash container of
// |entries| and its content type, when |signedData| names none, the catalog
// content type.
struct CatalogPlan
{
    std::vector<HashEntry> entries;
    SignedDataPlan signedData;
};
Bytes WriteCatalog(const CatalogPlan& plan);

// A valid catalog description: one entry of |digests| (Streebog-256); the
// signer |leaf| with the certificates |chain| (below the root, leaf first)
// in the signed data; its token by |tsa| with |tsaChain| in the token; all
// at kSigningTime.
CatalogPlan ValidCatalog(const std::vector<Bytes>& digests, const Identity& leaf, const std::vector<Bytes>& chain,
                         const Identity& tsa, const std::vector<Bytes>& tsaChain);

// A signer of a valid signature over any content: |signer| with a token by
// |tsa| (whose chain the token carries).
SignerPlan ValidSigner(const Identity& signer, const Identity& tsa, const std::vector<Bytes>& tsaChain);

// Embedded-signature content: SEQUENCE { digestAlgorithm, OCTET STRING
// digest, attributes element when not empty }; the content of a signed data
// of content type kOidEmbeddedContent.
Bytes WriteEmbeddedContent(const Bytes& digestAlgorithm, const Bytes& digest, const Bytes& attributes = {});
// The payload of an embedded signature container: ContentInfo {
// 1.3.6.1.4.1.32473.1800.3.1, [0] SET OF SignedData }, the elements in the
// given order (the library verifies them in document order).
Bytes WriteEmbeddedPayload(const std::vector<Bytes>& signedDataElements);

// The signature value of a signer info over |digest| as the library reads
// it: s || r, big-endian (the byte reverse of the primitives' r || s).
Bytes SignDigest(const SigningKey& key, const Bytes& digest);

}  // namespace nvs::cmskit

#endif
