// Links checked once within a signed data and answered from memory after
// that: each answer is the one a fresh check gives, so signer infos that
// share certificates get, one by one, the flags each gets alone.
#include "TrustHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace nvs_trust_test
{
namespace
{

constexpr int kOtherKey = 99;
const Bytes kDigest(32, 0x5A);

class Parsed
{
public:
    explicit Parsed(const Bytes& der)
    {
        JvtParsedCertificate_Init(&m_cert);
        if (JvtParsedCertificate_Parse(der.data(), der.size(), &m_cert) != jvtOk)
            throw std::runtime_error("test certificate does not parse");
    }
    ~Parsed() { JvtParsedCertificate_Clean(&m_cert); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;
    const AsndParsedCertificate& get() const { return m_cert.parsedCert; }

private:
    JvtParsedCertificate m_cert;
};

struct Checks
{
    JvtSignatureChecks checks;
    Checks() { JvtSignatureChecks_Init(&checks); }
    ~Checks() { JvtSignatureChecks_Clean(&checks); }
};

TEST(SignatureChecks, RememberedOnlyForTheSameBytesUnderTheSameKey)
{
    Hierarchy h = Hierarchy::make(1);
    BuiltHierarchy b = build(h);
    Hierarchy other = h;
    other.leaf.signerKey = &keyNumber(kOtherKey);               // the same signed bytes, another signature
    other.intermediates[0].subjectKey = &keyNumber(kOtherKey);  // the same names and identifiers, another key
    const Parsed root(b.root), intermediate(b.intermediates[0]), leaf(b.leaf), leafSignedByOther(cb::build(other.leaf)),
        impostor(cb::build(other.intermediates[0]));
    AsndParsedCertificate otherBytes = leaf.get();
    otherBytes.tbsCertificateBody = intermediate.get().tbsCertificateBody;  // the leaf's signature over other bytes
    AsndParsedCertificate unusedBits = leaf.get();
    unusedBits.signatureUnusedBits = 1;
    // The leaf's signed bytes and signature copied elsewhere: the same check.
    const Bytes leafCopy = b.leaf;
    const Parsed copiedLeaf(leafCopy);

    struct Row
    {
        const char* name;
        const AsndParsedCertificate* parent;
        const AsndParsedCertificate* child;
        bool valid;
        std::size_t made;  // checks made so far
    };
    const Row kRows[] = {
        {"leaf under its issuer", &intermediate.get(), &leaf.get(), true, 1},
        {"the same again", &intermediate.get(), &leaf.get(), true, 1},
        {"a copy of the leaf", &intermediate.get(), &copiedLeaf.get(), true, 1},
        {"same bytes, another signature", &intermediate.get(), &leafSignedByOther.get(), false, 2},
        {"same signature, other bytes", &intermediate.get(), &otherBytes, false, 3},
        {"same signature and bytes, unused bits", &intermediate.get(), &unusedBits, false, 3},
        {"under another key", &impostor.get(), &leaf.get(), false, 4},
        {"intermediate under the root", &root.get(), &intermediate.get(), true, 5},
        {"leaf under its issuer once more", &intermediate.get(), &leaf.get(), true, 5},
        {"another signature again", &intermediate.get(), &leafSignedByOther.get(), false, 5},
        {"under another key again", &impostor.get(), &leaf.get(), false, 5},
    };
    Checks checks;
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.name);
        const JvtResult fresh = JvtCheckGost2012CertificateSign(row.parent, row.child);
        EXPECT_EQ(fresh == jvtOk, row.valid);
        EXPECT_EQ(JvtSignatureChecks_CheckCertificateSign(&checks.checks, row.parent, row.child), fresh);
        EXPECT_EQ(JvtSignatureChecks_Made(&checks.checks), row.made);
    }
}

// However many distinct checks one verification asks for, it makes at most
// jvtMaxSignatureChecksPerVerification of them: a further one is refused
// without being made, while those made before still answer as they did.
TEST(SignatureChecks, AtMostTheBoundAreMade)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    const Parsed root(b.root), leaf(b.leaf);
    const std::size_t kBound = jvtMaxSignatureChecksPerVerification;
    std::vector<Bytes> signatures;
    for (std::size_t i = 0; i < kBound + 20; ++i)
    {
        signatures.push_back(Bytes(64, 0x33));
        std::memcpy(signatures.back().data(), &i, sizeof i);
    }
    const auto childSignedWith = [&](std::size_t i)
    {
        AsndParsedCertificate child = leaf.get();
        child.signatureValue = AsndMakeCbs(signatures[i].data(), signatures[i].size());
        return child;
    };

    Checks checks;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < signatures.size(); ++i)
        {
            SCOPED_TRACE(i);
            const AsndParsedCertificate child = childSignedWith(i);
            const JvtResult expected = i < kBound ? JvtCheckGost2012CertificateSign(&root.get(), &child)
                                                  : JvtResult(jvtErrTooManySignatureChecks);
            ASSERT_EQ(JvtSignatureChecks_CheckCertificateSign(&checks.checks, &root.get(), &child), expected);
        }
    EXPECT_EQ(JvtSignatureChecks_Made(&checks.checks), kBound);
    // A good link is refused as well once the bound is reached, unless it was
    // made before.
    EXPECT_EQ(JvtSignatureChecks_CheckCertificateSign(&checks.checks, &root.get(), &leaf.get()),
              jvtErrTooManySignatureChecks);
    Checks fresh;
    EXPECT_EQ(JvtSignatureChecks_CheckCertificateSign(&fresh.checks, &root.get(), &leaf.get()), jvtOk);
    // Without records every check is made, without a bound.
    for (std::size_t i = 0; i < signatures.size(); ++i)
    {
        const AsndParsedCertificate child = childSignedWith(i);
        ASSERT_EQ(JvtSignatureChecks_CheckCertificateSign(nullptr, &root.get(), &child),
                  JvtCheckGost2012CertificateSign(&root.get(), &child));
    }
}

// Two controllers, each over one catalog: the signer reports.
using Verify = std::function<std::vector<SignerReport>(const Bytes&, const TestVerifier&, int*)>;

std::vector<SignerReport> byAdvancedController(const Bytes& catalog, const TestVerifier& verifier, int* failures)
{
    CatalogOutcome out = verifyCatalog(catalog, verifier);
    EXPECT_EQ(out.result, jvtOk);
    *failures = out.handler.signCheckFailures;
    return out.handler.signers;
}

std::vector<SignerReport> byDefaultController(const Bytes& catalog, const TestVerifier& verifier, int* failures)
{
    DefaultOutcome out = verifyWithDefaultController(catalog, verifier, oid(kLeafPurpose), kDigest);
    EXPECT_EQ(out.result, jvtOk);
    *failures = out.handler.signCheckFailures;
    return out.handler.signers;
}

// Signer infos that share the content chain, one trusted among bad ones:
// corrupt content signatures, a leaf whose link to the shared intermediate
// is broken, and time-stamp tokens whose authority's certificate matches the
// real one in everything but its signature (each token lives only as long
// as its signer info, so another token's certificate may take the same
// place in memory).
TEST(SharedLinks, EverySignerGetsTheFlagsItGetsAlone)
{
    Hierarchy h = Hierarchy::make(1);
    BuiltHierarchy b = build(h);
    cb::CertificateDescription brokenLeaf = h.leaf;
    brokenLeaf.subjectKeyIdentifier = cb::KeyIdentifier{Bytes(20, 0x4C)};
    brokenLeaf.serial = {0x0A, 0x0B, 0x0D};
    brokenLeaf.signerKey = &keyNumber(kOtherKey);
    cb::CertificateDescription forgedTsa = h.tsa;
    forgedTsa.signerKey = &keyNumber(kOtherKey);

    const kit::SignerPlan good = validSigner(b);
    kit::SignerPlan corrupt = good;
    corrupt.signerInfo.corruptSignature = true;
    kit::SignerPlan viaBrokenLeaf = good;
    viaBrokenLeaf.signerInfo.signer.certificate = cb::build(brokenLeaf);
    kit::SignerPlan forgedToken = good;
    forgedToken.timestamp->certificates = {cb::build(forgedTsa)};
    const std::vector<kit::SignerPlan> signers = {corrupt, viaBrokenLeaf, good,        forgedToken,
                                                  good,    viaBrokenLeaf, forgedToken, corrupt};

    std::vector<Bytes> certificates = b.leafChain();
    certificates.push_back(viaBrokenLeaf.signerInfo.signer.certificate);
    const auto catalogOf = [&](std::vector<kit::SignerPlan> s)
    {
        kit::CatalogPlan plan = validCatalog(b);
        plan.signedData.certificates = certificates;
        plan.signedData.signers = std::move(s);
        return kit::WriteCatalog(plan);
    };

    const std::pair<const char*, Verify> kControllers[] = {{"advanced controller", byAdvancedController},
                                                           {"default controller", byDefaultController}};
    for (const auto& [name, verify] : kControllers)
    {
        SCOPED_TRACE(name);
        TestVerifier verifier(b.root);
        int failures = 0;
        const std::vector<SignerReport> shared = verify(catalogOf(signers), verifier, &failures);
        ASSERT_EQ(shared.size(), signers.size());
        int freshFailures = 0;
        for (std::size_t i = 0; i < signers.size(); ++i)
        {
            SCOPED_TRACE(i);
            int f = 0;
            const std::vector<SignerReport> alone = verify(catalogOf({signers[i]}), verifier, &f);
            freshFailures += f;
            ASSERT_EQ(alone.size(), 1u);
            EXPECT_EQ(shared[i].signingTime, alone[0].signingTime);
            EXPECT_EQ(shared[i].content, alone[0].content) << std::hex << alone[0].content;
            EXPECT_EQ(shared[i].timestamp, alone[0].timestamp) << std::hex << alone[0].timestamp;
            EXPECT_EQ(shared[i].signerInfo, alone[0].signerInfo) << std::hex << alone[0].signerInfo;
        }
        EXPECT_EQ(failures, freshFailures);

        // The rows are what they claim to be.
        const auto broken = jvtSignatureVerificationIncompleteChain | jvtSignatureVerificationInvalidCertificateSign;
        EXPECT_EQ(shared[0].signerInfo, jvtSignatureVerificationSignatureValueNotMatched);
        EXPECT_EQ(shared[1].content & broken, broken);
        EXPECT_EQ(shared[2].signerInfo, jvtSignatureVerificationTrusted);
        EXPECT_EQ(shared[3].timestamp & broken, broken);
        EXPECT_EQ(freshFailures, 4);
    }
}

}  // namespace
}  // namespace nvs_trust_test
