// Test harness of the trust engine: a small PKI made with the certificate
// builder (root, optional intermediates, code-signing leaf, time-stamping
// authority), catalogs made with the CMS kit, a verifier over the root, a
// revocation checker stub and a result handler that records what the
// library reports.
#pragma once

#include "trust.h"

#include "cert_builder.h"
#include "cmskit.h"

#include <memory>
#include <string>
#include <vector>

namespace nvs_trust_test
{

using Bytes = std::vector<std::uint8_t>;
namespace cb = nvs::certbuilder;
namespace kit = nvs::cmskit;

// Purposes of the test hierarchy: the root's, and the leaf's and the TSA's
// below it.
inline constexpr const char* kRootPurpose = "1.3.6.1.4.1.32473.1800.5";
inline constexpr const char* kLeafPurpose = "1.3.6.1.4.1.32473.1800.5.1";
inline constexpr const char* kTsaPurpose = "1.3.6.1.4.1.32473.1800.5.2";

const nvs::testsigner::SigningKey& keyNumber(int n);
std::shared_ptr<const nvs::testsigner::SigningKey> sharedKeyNumber(int n);

// Descriptions of a valid hierarchy; a test changes one field, then builds.
struct Hierarchy
{
    cb::CertificateDescription root;
    std::vector<cb::CertificateDescription> intermediates;  // nearest the root first
    cb::CertificateDescription leaf;
    cb::CertificateDescription tsa;

    // root -> leaf, or root -> intermediates... -> leaf; the TSA always
    // directly under the root.
    static Hierarchy make(int intermediates);
};

struct BuiltHierarchy
{
    Bytes root;
    std::vector<Bytes> intermediates;  // nearest the root first
    Bytes leaf;
    Bytes tsa;

    // The signed data's certificates: leaf first, then the intermediates
    // from the leaf upwards.
    std::vector<Bytes> leafChain() const;
};
BuiltHierarchy build(const Hierarchy& h);

// A valid catalog description over the hierarchy, one digest listed.
kit::CatalogPlan validCatalog(const BuiltHierarchy& b);
kit::SignerPlan validSigner(const BuiltHierarchy& b);

// A revocation checker that records its calls and marks listed serial
// numbers revoked.
struct RevocationStub
{
    JvtRevocationChecker base;
    std::vector<Bytes> revokedSerials;
    int certificateChecks = 0;
    int signatureChecks = 0;
    RevocationStub();
};

// A verifier over one root (and optional extra certificates).
class TestVerifier
{
public:
    explicit TestVerifier(const Bytes& root, const std::vector<Bytes>& extra = {});
    ~TestVerifier();
    TestVerifier(const TestVerifier&) = delete;
    TestVerifier& operator=(const TestVerifier&) = delete;
    const JvtVerifier* get() const { return &m_verifier; }
    RevocationStub& revocation() { return m_revocation; }

private:
    JvtVerifier m_verifier{};
    RevocationStub m_revocation;
};

struct SignerReport
{
    der_time_t signingTime;
    JvtSignatureVerificationResultFlags content, timestamp, signerInfo;
    JvtSignatureVerificationResultFlags all() const { return content | timestamp | signerInfo; }
};

// Records every report of the library.
struct RecordingHandler
{
    JvtSignatureVerificationResultHandler base;
    std::vector<SignerReport> signers;
    std::vector<JvtSignatureVerificationResultFlags> signedData;
    int signCheckFailures = 0;
    int builtContentChains = 0;
    int builtTimestampChains = 0;
    int incompleteChains = 0;
    bool nextSignerInfoRequired = true;
    bool nextSignedDataRequired = true;
    RecordingHandler();
};

// What a trusted signer of a catalog leaves behind, copied out of the
// advanced controller.
struct TrustedSigner
{
    Bytes rootSerial, leafSerial;
    std::vector<Bytes> leafPurposes;
    JvtSignatureVerificationResultFlags content, timestamp, signerInfo;
};

struct CatalogOutcome
{
    JvtResult result = 0;
    bool parsed = false;                 // the signed data parsed
    std::vector<TrustedSigner> trusted;  // the controller's signed-data results
    RecordingHandler handler;
    // Every flag the library reported: signed data and signer infos.
    JvtSignatureVerificationResultFlags allFlags() const;
};

// Verifies a catalog the way the catalog loader does: advanced controller,
// usage CodeSigning.
CatalogOutcome verifyCatalog(const Bytes& catalog, const TestVerifier& verifier);

// Verifies a signed data with the default controller over |contentDigest|
// (what an embedded signature's check does); returns the controller's final
// flags.
struct DefaultOutcome
{
    JvtResult result = 0;
    JvtSignatureVerificationResultFlags flags = 0;
    RecordingHandler handler;
};
DefaultOutcome verifyWithDefaultController(const Bytes& signedDataContentInfo, const TestVerifier& verifier,
                                           const Bytes& requiredPurpose, const Bytes& contentDigest);

Bytes oid(const std::string& dotted);

}  // namespace nvs_trust_test
