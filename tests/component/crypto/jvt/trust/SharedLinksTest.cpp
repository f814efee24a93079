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

struct Links
{
    JvtVerifiedLinks links;
    Links() { JvtVerifiedLinks_Init(&links); }
    ~Links() { JvtVerifiedLinks_Clean(&links); }
};

TEST(VerifiedLinks, RememberedOnlyForTheSameBytesUnderTheSameKey)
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

    struct Row
    {
        const char* name;
        const AsndParsedCertificate* parent;
        const AsndParsedCertificate* child;
        bool valid;
    };
    const Row kRows[] = {
        {"leaf under its issuer", &intermediate.get(), &leaf.get(), true},
        {"the same again", &intermediate.get(), &leaf.get(), true},
        {"same bytes, another signature", &intermediate.get(), &leafSignedByOther.get(), false},
        {"same signature, other bytes", &intermediate.get(), &otherBytes, false},
        {"same signature and bytes, unused bits", &intermediate.get(), &unusedBits, false},
        {"under another key", &impostor.get(), &leaf.get(), false},
        {"intermediate under the root", &root.get(), &intermediate.get(), true},
        {"leaf under its issuer once more", &intermediate.get(), &leaf.get(), true},
        {"another signature again", &intermediate.get(), &leafSignedByOther.get(), false},
        {"under another key again", &impostor.get(), &leaf.get(), false},
    };
    Links links;
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.name);
        const JvtResult fresh = JvtCheckGost2012CertificateSign(row.parent, row.child);
        EXPECT_EQ(fresh == jvtOk, row.valid);
        EXPECT_EQ(JvtVerifiedLinks_CheckCertificateSign(&links.links, row.parent, row.child), fresh);
    }
    EXPECT_EQ(links.links.count, 6u);  // one per distinct link
}

// However many links one verification checks, it remembers at most 1,024 of
// them and 1 MiB of their bytes, and answers those beyond as fresh checks.
TEST(VerifiedLinks, RememberAtMostTheirBound)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    const Parsed root(b.root), leaf(b.leaf);
    // Key parameters that do not parse: every check fails at once, the same
    // way each time, and is remembered.
    const Bytes null = {0x05, 0x00};
    AsndParsedCertificate parent = root.get();
    parent.parsedTbsCertificate.subjectPublicKeyAlgorithm.algorithmParameters = AsndMakeCbs(null.data(), null.size());

    struct Bound
    {
        const char* name;
        std::size_t links;
        std::size_t signedBytes;  // of each child
    };
    const Bound kBounds[] = {
        {"links", 1100, 16},
        {"bytes", 300, 4096},
    };
    for (const Bound& bound : kBounds)
    {
        SCOPED_TRACE(bound.name);
        Links links;
        std::vector<Bytes> signatures, signedBytes;
        for (std::size_t i = 0; i < bound.links; ++i)
        {
            signatures.push_back(Bytes(64, 0x33));
            std::memcpy(signatures.back().data(), &i, sizeof i);
            signedBytes.push_back(Bytes(bound.signedBytes, 0x44));
        }
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < bound.links; ++i)
            {
                AsndParsedCertificate child = leaf.get();
                child.signatureValue = AsndMakeCbs(signatures[i].data(), signatures[i].size());
                child.tbsCertificateBody = AsndMakeCbs(signedBytes[i].data(), signedBytes[i].size());
                ASSERT_EQ(JvtVerifiedLinks_CheckCertificateSign(&links.links, &parent, &child),
                          JvtCheckGost2012CertificateSign(&parent, &child));
            }
        EXPECT_LT(links.links.count, bound.links);
        EXPECT_LE(links.links.count, 1024u);
        EXPECT_LE(links.links.bytes, std::size_t(1) << 20);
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
