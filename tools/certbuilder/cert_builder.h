// Test-only builder of GOST R 34.10-2012 X.509 certificates: a small
// description in, DER bytes out, written with the DER builder and signed
// with the test signer. Linked into tests, fuzz seed makers and fixture
// tools only, never into the program.
//
// The description also yields malformed variants that a careful issuer never
// makes: an extension written twice, outer and inner signature algorithms
// that differ, an unknown critical extension, key parameters that do not
// suit the key, a signature by another key than the one named.
//
// Byte orders are those of the GOST profiles for X.509: the key is X || Y,
// each little-endian, inside an OCTET STRING inside the BIT STRING; the
// signature value is s || r, each big-endian (the test signer's r || s
// little-endian, reversed); the digest is Streebog of the TBSCertificate
// (256 bits for a 256-bit signer key, 512 for a 512-bit one).
#ifndef NVS_TOOLS_CERTBUILDER_CERT_BUILDER_H
#define NVS_TOOLS_CERTBUILDER_CERT_BUILDER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "der_time.h"
#include "test_signer.h"

namespace nvs::certbuilder
{

using Bytes = std::vector<std::uint8_t>;

// Object identifiers in dotted text, as the description takes them.
namespace oid
{
inline constexpr const char* kSubjectKeyIdentifier = "2.5.29.14";
inline constexpr const char* kKeyUsage = "2.5.29.15";
inline constexpr const char* kBasicConstraints = "2.5.29.19";
inline constexpr const char* kCrlDistributionPoints = "2.5.29.31";
inline constexpr const char* kAuthorityKeyIdentifier = "2.5.29.35";
inline constexpr const char* kExtendedKeyUsage = "2.5.29.37";
inline constexpr const char* kCustomPurposes = "1.3.6.1.4.1.32473.1800.2.1";
inline constexpr const char* kCodeSigning = "1.3.6.1.5.5.7.3.3";
inline constexpr const char* kTimeStamping = "1.3.6.1.5.5.7.3.8";
inline constexpr const char* kGostKey256 = "1.2.643.7.1.1.1.1";
inline constexpr const char* kGostKey512 = "1.2.643.7.1.1.1.2";
inline constexpr const char* kSignWithDigest256 = "1.2.643.7.1.1.3.2";
inline constexpr const char* kSignWithDigest512 = "1.2.643.7.1.1.3.3";
inline constexpr const char* kDigest256 = "1.2.643.7.1.1.2.2";
inline constexpr const char* kDigest512 = "1.2.643.7.1.1.2.3";
inline constexpr const char* kRsa = "1.2.840.113549.1.1.1";
}  // namespace oid

// KeyUsage bit numbers as X.509 counts them (bit 0 the first).
enum KeyUsageBit : unsigned
{
    kDigitalSignature = 0,
    kNonRepudiation = 1,
    kKeyEncipherment = 2,
    kKeyCertSign = 5,
    kCrlSign = 6,
};

struct KeyIdentifier
{
    Bytes keyId;
    bool critical = false;
};

struct BasicConstraints
{
    bool ca = true;
    // Written as an explicit BOOLEAN FALSE when ca is false (DER omits it).
    bool writeFalse = false;
    std::optional<std::uint64_t> pathLength;
    bool critical = true;
};

struct KeyUsage
{
    std::vector<unsigned> bits;
    bool critical = true;
};

// A SEQUENCE OF OBJECT IDENTIFIER: extended key usage or custom purposes.
struct OidList
{
    std::vector<std::string> oids;
    bool critical = false;
};

struct CrlDistributionPoints
{
    std::string uri;
    bool critical = false;
};

// Any extension: the OID and the DER bytes inside its extnValue OCTET
// STRING.
struct Extension
{
    std::string oid;
    bool critical = false;
    Bytes value;
};

// An AlgorithmIdentifier as written: an empty oid means the natural one.
struct AlgorithmForm
{
    std::string oid;
    bool nullParameters = false;
};

struct CertificateDescription
{
    // 1 writes no version field (and, with no extensions asked for, a v1
    // certificate); any other number n writes [0] INTEGER n - 1.
    int version = 3;
    std::string subject = "NVS test certificate";  // CN; empty gives an empty Name
    std::optional<std::string> issuer;             // CN; unset = subject
    Bytes serial = {0x01};                         // INTEGER contents
    der_time_t notBefore = 0;                      // 0 = 2020-01-01 00:00:00
    der_time_t notAfter = 0;                       // 0 = 2050-01-01 00:00:00

    // The key the certificate names, and the key that signs it (null: the
    // subject key, a self-signed certificate). Neither is owned.
    const testsigner::SigningKey* subjectKey = nullptr;
    const testsigner::SigningKey* signerKey = nullptr;

    // Key algorithm: GOST 2012 256 or 512 by the key's size, parameters
    // SEQUENCE { parameter set, digest } with the digest when withDigestOid.
    bool withDigestOid = true;
    std::optional<std::string> keyAlgorithmOid;
    std::optional<std::string> keyParamSetOid;     // unset: the key's curve
    std::optional<std::string> digestParamSetOid;  // unset: by the key's size
    std::optional<Bytes> keyAlgorithmParameters;   // raw element, overrides the three above

    AlgorithmForm signatureAlgorithm;                      // inner (TBS) field
    std::optional<AlgorithmForm> outerSignatureAlgorithm;  // unset: as the inner one

    std::optional<KeyIdentifier> subjectKeyIdentifier;
    std::optional<KeyIdentifier> authorityKeyIdentifier;
    std::optional<BasicConstraints> basicConstraints;
    std::optional<KeyUsage> keyUsage;
    std::optional<OidList> extendedKeyUsage;
    std::optional<OidList> customPurposes;
    std::optional<CrlDistributionPoints> crlDistributionPoints;
    std::vector<Extension> extraExtensions;  // after the ones above, in order

    // Malformed variant: the extension of this OID is written twice.
    std::optional<std::string> duplicateExtension;
};

// build writes the certificate. Throws std::runtime_error when the
// description cannot be written (no subject key, a bad OID text, a builder
// failure).
Bytes build(const CertificateDescription& description);

// keyIdentifierOf gives a 20-byte identifier of a key: the first bytes of
// Streebog-256 over its public key octets.
Bytes keyIdentifierOf(const testsigner::SigningKey& key);

// rootDescription describes a valid self-signed trusted root: v3, subject
// key identifier, authority key identifier, basic constraints cA
// (critical), key usage keyCertSign and cRLSign.
CertificateDescription rootDescription(const testsigner::SigningKey& key, const std::string& name = "NVS test root");

// issuedDescription describes a certificate of |subjectKey| issued by
// |issuerKey| under |issuerName|, with the identifiers that link the two.
CertificateDescription issuedDescription(const testsigner::SigningKey& subjectKey, const std::string& subjectName,
                                         const testsigner::SigningKey& issuerKey, const std::string& issuerName);

// paramSetOidOf gives the parameter-set OID of a component curve
// (GostCurveId); throws for the test curves, which have none.
std::string paramSetOidOf(int gostCurveId);

// derTime gives the ticks of a UTC date and time.
der_time_t derTime(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0);

}  // namespace nvs::certbuilder

#endif
