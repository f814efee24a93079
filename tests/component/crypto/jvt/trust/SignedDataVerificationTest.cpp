// Signed-data verification through the advanced controller (what loading a
// hash catalog does) and the default controller (what checking an embedded
// signature does), over catalogs made with the CMS kit and certificates made
// with the certificate builder. Every time is the kit's fixed signing time
// inside long validity periods, so nothing depends on the clock.
#include "TrustHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace nvs_trust_test
{
namespace
{

// 864000000000 is 86400 seconds times 10^7, so this is one day if der_time_t counts 100-nanosecond
// ticks. The mutation rows only use it to put a leaf's notAfter just before the kit's signing
// time.
constexpr der_time_t kDay = UINT64_C(864000000000);

// Checks that exactly one signer survived as trusted and that it is the hierarchy Hierarchy::make
// builds: root serial {0x01, 0x7F}, leaf serial {0x0A, 0x0B, 0x0C}, and the single leaf purpose
// kLeafPurpose. The b parameter is not read.
void expectTrusted(const CatalogOutcome& out, const BuiltHierarchy& b)
{
    ASSERT_EQ(out.result, jvtOk);
    // The failure message prints whether the catalog parsed and the union of every flag, so an
    // untrusted run shows which rule refused it.
    ASSERT_EQ(out.trusted.size(), 1u) << "parsed " << out.parsed << ", flags " << std::hex << out.allFlags();
    const TrustedSigner& t = out.trusted[0];
    EXPECT_EQ(t.rootSerial, Bytes({0x01, 0x7F}));
    EXPECT_EQ(t.leafSerial, Bytes({0x0A, 0x0B, 0x0C}));
    ASSERT_EQ(t.leafPurposes.size(), 1u);
    EXPECT_EQ(t.leafPurposes[0], oid(kLeafPurpose));
    EXPECT_TRUE(t.content & jvtSignatureVerificationTrusted);
    EXPECT_TRUE(t.timestamp & jvtSignatureVerificationTrusted);
    EXPECT_TRUE(t.signerInfo & jvtSignatureVerificationTrusted);
    // Every bit set in any of the three flag words must lie below 0x100. Only the low flags may
    // appear on a fully trusted signer.
    EXPECT_LT(t.content | t.timestamp | t.signerInfo, 0x100u);
    ASSERT_EQ(out.handler.signedData.size(), 1u);
    // The signed-data level result must carry Trusted as well, not only the signer.
    EXPECT_EQ(out.handler.signedData[0] & jvtSignatureVerificationTrusted, jvtSignatureVerificationTrusted);
    ASSERT_EQ(out.handler.signers.size(), 1u);
    // The signer report's time must be the kit's fixed signing time, which is why no check here
    // depends on the clock.
    EXPECT_EQ(out.handler.signers[0].signingTime, kit::kSigningTime);
    (void)b;
}

TEST(SignedDataVerification, RootLeafCatalogWithTokenIsTrusted)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    TestVerifier verifier(b.root);
    CatalogOutcome out = verifyCatalog(kit::WriteCatalog(validCatalog(b)), verifier);
    expectTrusted(out, b);
    // One content chain and one time-stamp chain, each validated once; the
    // advanced controller leaves the signature's revocation to the lookup.
    EXPECT_EQ(out.handler.builtContentChains, 1);
    EXPECT_EQ(out.handler.builtTimestampChains, 1);
    // With root and leaf only, the revocation stub sees two certificate checks. That matches one
    // call per certificate below the root across the two chains: the leaf, and the TSA, which sits
    // directly under the root.
    EXPECT_EQ(verifier.revocation().signatureChecks, 0);
    EXPECT_EQ(verifier.revocation().certificateChecks, 2);
}

TEST(SignedDataVerification, RootIntermediateLeafCatalogWithTokenIsTrusted)
{
    BuiltHierarchy b = build(Hierarchy::make(1));
    TestVerifier verifier(b.root);
    expectTrusted(verifyCatalog(kit::WriteCatalog(validCatalog(b)), verifier), b);
}

// Nine intermediates and the leaf are ten certificates below the root: the
// most a chain may hold.
TEST(SignedDataVerification, TenCertificatesBelowTheRootAreTrusted)
{
    // Hierarchy::make(9) gives nine intermediates plus the leaf. Together with the "eleven
    // intermediates" row below, this brackets the chain-length limit.
    BuiltHierarchy b = build(Hierarchy::make(9));
    TestVerifier verifier(b.root);
    expectTrusted(verifyCatalog(kit::WriteCatalog(validCatalog(b)), verifier), b);
}

// One field of the valid catalog or hierarchy set wrong per row; each row
// names the flag the rule gives and the catalog must not be trusted.
struct Mutation
{
    // Shown through SCOPED_TRACE, so a failing row is named in the output.
    const char* name;
    // Count passed to Hierarchy::make. CA-constraint rows use 1, so there is an intermediate to
    // break.
    int intermediates;
    // Applied to the descriptions before they are built. Certificate fields must change here,
    // since building signs them.
    std::function<void(Hierarchy&)> hierarchy;
    // Applied to the plan after validCatalog, when the built certificate bytes are available, for
    // example to push the root into the signed data.
    std::function<void(kit::CatalogPlan&, const BuiltHierarchy&)> catalog;
    // Flags that must all appear in the run's combined flags; other flags may appear too.
    JvtSignatureVerificationResultFlags expected;
};

TEST(SignedDataVerification, OneFieldMutationsGiveTheirFlag)
{
    // No-op edits for rows that only touch the other side.
    auto noHierarchyChange = [](Hierarchy&) {};
    auto noCatalogChange = [](kit::CatalogPlan&, const BuiltHierarchy&) {};
    const Mutation kCases[] = {
        // Counter-signature and token structure.
        {"no counter-signature", 0, noHierarchyChange,
         [](kit::CatalogPlan& c, const BuiltHierarchy&) { c.signedData.signers[0].noCounterSignature = true; },
         jvtSignatureVerificationMalformedContent},
        {"token with two signer infos", 0, noHierarchyChange,
         [](kit::CatalogPlan& c, const BuiltHierarchy&) { c.signedData.signers[0].timestamp->twoSignerInfos = true; },
         jvtSignatureVerificationMalformedContent | jvtSignatureVerificationCounterSignatureUsed},
        {"imprint over other bytes", 0, noHierarchyChange,
         [](kit::CatalogPlan& c, const BuiltHierarchy&)
         { c.signedData.signers[0].timestamp->imprintOverOtherBytes = true; },
         jvtSignatureVerificationSignatureValueNotMatched},
        // Content signature.
        {"message digest of other content", 0, noHierarchyChange,
         [](kit::CatalogPlan& c, const BuiltHierarchy&)
         { c.signedData.signers[0].signerInfo.messageDigest = kit::AttributeForm::OtherValue; },
         jvtSignatureVerificationSignatureValueNotMatched},
        {"NULL digest parameters", 0, noHierarchyChange,
         [](kit::CatalogPlan& c, const BuiltHierarchy&)
         { c.signedData.signers[0].signerInfo.nullDigestParameters = true; },
         jvtSignatureVerificationMalformedContent},
        {"80-form signer identifier", 0, noHierarchyChange,
         [](kit::CatalogPlan& c, const BuiltHierarchy&)
         { c.signedData.signers[0].signerInfo.idForm = kit::SignerIdForm::KeyId80; },
         jvtSignatureVerificationMalformedContent},
        {"corrupted content signature", 0, noHierarchyChange,
         [](kit::CatalogPlan& c, const BuiltHierarchy&) { c.signedData.signers[0].signerInfo.corruptSignature = true; },
         jvtSignatureVerificationSignatureValueNotMatched},
        // Usage and purposes.
        {"leaf without EKU codeSigning", 0,
         [](Hierarchy& h) { h.leaf.extendedKeyUsage = cb::OidList{{"1.3.6.1.5.5.7.3.1"}}; }, noCatalogChange,
         jvtSignatureVerificationInvalidUsage},
        {"TSA without timeStamping", 0,
         [](Hierarchy& h) { h.tsa.extendedKeyUsage = cb::OidList{{cb::oid::kCodeSigning}}; }, noCatalogChange,
         jvtSignatureVerificationInvalidUsage},
        {"leaf without purposes", 0, [](Hierarchy& h) { h.leaf.customPurposes.reset(); }, noCatalogChange,
         jvtSignatureVerificationInvalidPurpose},
        {"purpose not covered by the issuer's", 0,
         [](Hierarchy& h) { h.leaf.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.6"}}; }, noCatalogChange,
         jvtSignatureVerificationInvalidPurpose},
        {"unknown critical extension", 0,
         [](Hierarchy& h) {
             // An extension marked critical whose OID the verifier does not consume, which must
             // yield UnconsumedCriticalExtension.
             h.leaf.extraExtensions.push_back({"1.2.3.4", true, {0x05, 0x00}});
         },
         noCatalogChange, jvtSignatureVerificationUnconsumedCriticalExtension},
        // Time and names.
        {"leaf expired at the trust time", 0, [](Hierarchy& h) { h.leaf.notAfter = kit::kSigningTime - kDay; },
         noCatalogChange, jvtSignatureVerificationExpired},
        {"issuer name off by one byte", 0, [](Hierarchy& h) { h.leaf.issuer = "NVS test roou"; }, noCatalogChange,
         jvtSignatureVerificationInvalidIssuer},
        // Constraints of the CA certificates.
        {"intermediate with cA false", 1, [](Hierarchy& h) { h.intermediates[0].basicConstraints->ca = false; },
         noCatalogChange, jvtSignatureVerificationInvalidBasicContraints},
        {"path length exceeded", 1, [](Hierarchy& h) { h.root.basicConstraints->pathLength = 0; }, noCatalogChange,
         jvtSignatureVerificationInvalidBasicContraints},
        {"key usage without keyCertSign", 1,
         [](Hierarchy& h) { h.intermediates[0].keyUsage = cb::KeyUsage{{cb::kCrlSign}}; }, noCatalogChange,
         jvtSignatureVerificationInvalidUsage},
        // Chain building.
        {"broken link signature", 0, [](Hierarchy& h) { h.leaf.signerKey = &keyNumber(99); }, noCatalogChange,
         jvtSignatureVerificationIncompleteChain | jvtSignatureVerificationInvalidCertificateSign},
        {"eleven intermediates", 11, noHierarchyChange, noCatalogChange, jvtSignatureVerificationIncompleteChain},
        {"root inside the signed data", 0, noHierarchyChange,
         [](kit::CatalogPlan& c, const BuiltHierarchy& b) { c.signedData.certificates.push_back(b.root); },
         jvtSignatureVerificationIncompleteChain},
        {"leaf missing from the signed data", 0, noHierarchyChange,
         [](kit::CatalogPlan& c, const BuiltHierarchy&) { c.signedData.certificates.clear(); },
         jvtSignatureVerificationIncompleteChain},
    };
    for (const Mutation& m : kCases)
    {
        SCOPED_TRACE(m.name);
        // Hierarchy edit, build, then catalog edit: this order is required because certificates
        // are signed during build and catalog edits may need the built bytes.
        Hierarchy h = Hierarchy::make(m.intermediates);
        m.hierarchy(h);
        BuiltHierarchy b = build(h);
        kit::CatalogPlan plan = validCatalog(b);
        m.catalog(plan, b);
        // A fresh verifier per row keeps revocation counters and library state from leaking
        // between rows.
        TestVerifier verifier(b.root);
        CatalogOutcome out = verifyCatalog(kit::WriteCatalog(plan), verifier);
        // A rule failure never turns into an error code. The run still returns jvtOk and the
        // failure shows only in flags.
        EXPECT_EQ(out.result, jvtOk);
        EXPECT_TRUE(out.trusted.empty());
        // Masking by m.expected checks that each expected bit is present while tolerating extra
        // bits. For example, a broken link needs both IncompleteChain and InvalidCertificateSign.
        EXPECT_EQ(out.allFlags() & m.expected, m.expected) << std::hex << out.allFlags();
        // No signed-data result may claim Trusted when the signer was refused.
        for (auto f : out.handler.signedData)
            EXPECT_FALSE(f & jvtSignatureVerificationTrusted);
    }
}

// Without signed attributes the signer's signature covers the content
// digest itself, which is what the kit signs then: the catalog is trusted.
TEST(SignedDataVerification, SignatureOverContentDigestWithoutSignedAttributesIsTrusted)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    kit::CatalogPlan plan = validCatalog(b);
    // Drops the signed attributes so the signature covers the content digest directly; the kit
    // signs accordingly.
    plan.signedData.signers[0].signerInfo.noSignedAttributes = true;
    TestVerifier verifier(b.root);
    expectTrusted(verifyCatalog(kit::WriteCatalog(plan), verifier), b);
}

TEST(SignedDataVerification, OnlyTheTrustedSecondSignerIsKept)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    kit::CatalogPlan plan = validCatalog(b);
    kit::SignerPlan broken = plan.signedData.signers[0];
    broken.signerInfo.corruptSignature = true;
    // The broken copy goes in front, so the good signer is second and cannot win just by coming
    // first.
    plan.signedData.signers.insert(plan.signedData.signers.begin(), broken);
    TestVerifier verifier(b.root);
    CatalogOutcome out = verifyCatalog(kit::WriteCatalog(plan), verifier);
    ASSERT_EQ(out.handler.signers.size(), 2u);
    // Reports follow signer order: index 0 is the corrupted one, index 1 the good one.
    EXPECT_EQ(out.handler.signers[0].signerInfo, jvtSignatureVerificationSignatureValueNotMatched);
    EXPECT_EQ(out.handler.signers[1].signerInfo, jvtSignatureVerificationTrusted);
    // Only the good signer appears among the controller's trusted results, identified by the leaf
    // serial.
    ASSERT_EQ(out.trusted.size(), 1u);
    EXPECT_EQ(out.trusted[0].leafSerial, Bytes({0x0A, 0x0B, 0x0C}));
    ASSERT_EQ(out.handler.signedData.size(), 1u);
    EXPECT_TRUE(out.handler.signedData[0] & jvtSignatureVerificationTrusted);
}

}  // namespace
}  // namespace nvs_trust_test
