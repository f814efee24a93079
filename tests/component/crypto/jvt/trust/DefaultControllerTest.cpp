// The default controller over a signed data of an embedded signature: it
// checks the required purpose and the signature's revocation itself and
// keeps the best flags of every signer and signed data.
#include "TrustHarness.h"

#include <gtest/gtest.h>

namespace nvs_trust_test
{
namespace
{

const Bytes kContent = {'e', 'm', 'b', 'e', 'd', 'd', 'e', 'd'};

Bytes embeddedSignedData(const BuiltHierarchy& b, std::vector<kit::SignerPlan> signers)
{
    kit::SignedDataPlan plan;
    plan.contentType = oid("1.3.6.1.4.1.32473.1800.3.3");
    plan.content = kContent;
    plan.certificates = b.leafChain();
    plan.signers = std::move(signers);
    return kit::WriteSignedDataContentInfo(plan);
}

const Bytes kDigest(32, 0x5A);

TEST(DefaultController, TrustedSignerGivesTrustedFlagsWithCounterSignature)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    TestVerifier verifier(b.root);
    DefaultOutcome out =
        verifyWithDefaultController(embeddedSignedData(b, {validSigner(b)}), verifier, oid(kRootPurpose), kDigest);
    ASSERT_EQ(out.result, jvtOk);
    const auto expected = jvtSignatureVerificationSigned | jvtSignatureVerificationTrusted |
                          jvtSignatureVerificationEmbedded | jvtSignatureVerificationCounterSignatureUsed;
    EXPECT_EQ(out.flags, expected) << std::hex << out.flags;
    EXPECT_EQ(verifier.revocation().signatureChecks, 1);
}

TEST(DefaultController, RevokedSignatureIsNotTrusted)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    TestVerifier verifier(b.root);
    verifier.revocation().revokedSerials = {{0x0A, 0x0B, 0x0C}};
    DefaultOutcome out =
        verifyWithDefaultController(embeddedSignedData(b, {validSigner(b)}), verifier, oid(kLeafPurpose), kDigest);
    ASSERT_EQ(out.result, jvtOk);
    EXPECT_FALSE(out.flags & jvtSignatureVerificationTrusted);
    EXPECT_TRUE(out.flags & jvtSignatureVerificationRevoked) << std::hex << out.flags;
}

// A leaf whose purposes do not cover the required one: 0x40000 in the
// content flags, no revocation lookup, not trusted.
TEST(DefaultController, RequiredPurposeNotCoveredSkipsTheRevocationCheck)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    TestVerifier verifier(b.root);
    DefaultOutcome out = verifyWithDefaultController(embeddedSignedData(b, {validSigner(b)}), verifier,
                                                     oid("1.3.6.1.4.1.32473.1800.7"), kDigest);
    ASSERT_EQ(out.result, jvtOk);
    EXPECT_FALSE(out.flags & jvtSignatureVerificationTrusted);
    EXPECT_TRUE(out.flags & jvtSignatureVerificationInvalidPurpose) << std::hex << out.flags;
    EXPECT_EQ(verifier.revocation().signatureChecks, 0);
    ASSERT_EQ(out.handler.signers.size(), 1u);
    EXPECT_TRUE(out.handler.signers[0].content & jvtSignatureVerificationInvalidPurpose);
}

// The best signer of the signed data decides: a broken first signer does not
// hide a trusted second one.
TEST(DefaultController, BestSignerOfTheSignedDataWins)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    kit::SignerPlan broken = validSigner(b);
    broken.signerInfo.corruptSignature = true;
    Bytes signedData = embeddedSignedData(b, {broken, validSigner(b)});
    TestVerifier verifier(b.root);

    DefaultOutcome all = verifyWithDefaultController(signedData, verifier, {}, kDigest);
    EXPECT_EQ(all.handler.signers.size(), 2u);
    EXPECT_TRUE(all.flags & jvtSignatureVerificationTrusted) << std::hex << all.flags;
}

// A signed data whose digest algorithms lack Streebog-256: malformed at the
// signed-data level, no signer reported.
TEST(DefaultController, MissingDigestAlgorithmIsMalformedWithoutSigners)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    kit::SignedDataPlan plan;
    plan.contentType = oid("1.3.6.1.4.1.32473.1800.3.3");
    plan.content = kContent;
    plan.certificates = b.leafChain();
    plan.signers = {validSigner(b)};
    plan.digestAlgorithms = std::vector<Bytes>{kit::AlgorithmIdentifier(oid(kit::kOidStreebog512))};
    TestVerifier verifier(b.root);
    DefaultOutcome out = verifyWithDefaultController(kit::WriteSignedDataContentInfo(plan), verifier, {}, kDigest);
    ASSERT_EQ(out.result, jvtOk);
    EXPECT_TRUE(out.handler.signers.empty());
    ASSERT_EQ(out.handler.signedData.size(), 1u);
    EXPECT_EQ(out.handler.signedData[0], jvtSignatureVerificationMalformedContent);
    EXPECT_FALSE(out.flags & jvtSignatureVerificationTrusted);
}

}  // namespace
}  // namespace nvs_trust_test
