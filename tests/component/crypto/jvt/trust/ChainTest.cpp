// Chain building (where issuers are looked for, in which order, and what
// ends a chain) and chain validation of a caller's chain, over certificates
// of the certificate builder.
#include "TrustHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace nvs_trust_test
{
namespace
{

constexpr int kOtherKey = 99;

kit::CatalogPlan catalogWithCertificates(const BuiltHierarchy& b, std::vector<Bytes> certificates)
{
    kit::CatalogPlan plan = validCatalog(b);
    plan.signedData.certificates = std::move(certificates);
    return plan;
}

TEST(ChainBuilding, IssuerFoundAmongTheExtraCertificates)
{
    BuiltHierarchy b = build(Hierarchy::make(1));
    TestVerifier verifier(b.root, {b.intermediates[0]});
    CatalogOutcome out = verifyCatalog(kit::WriteCatalog(catalogWithCertificates(b, {b.leaf})), verifier);
    EXPECT_EQ(out.trusted.size(), 1u) << std::hex << out.allFlags();
}

TEST(ChainBuilding, SignerCertificateFoundAmongTheExtraCertificates)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    TestVerifier verifier(b.root, {b.leaf});
    CatalogOutcome out = verifyCatalog(kit::WriteCatalog(catalogWithCertificates(b, {})), verifier);
    EXPECT_EQ(out.trusted.size(), 1u) << std::hex << out.allFlags();
}

// The signed data's certificates are searched before the extra ones: an
// issuer there with the right key identifier but a broken signature is taken
// (and fails) although the extra store holds the good one.
TEST(ChainBuilding, SignedDataCertificatesComeBeforeTheExtraCertificates)
{
    Hierarchy h = Hierarchy::make(1);
    BuiltHierarchy b = build(h);
    Hierarchy forged = h;
    forged.intermediates[0].signerKey = &keyNumber(kOtherKey);
    Bytes forgedIntermediate = cb::build(forged.intermediates[0]);

    TestVerifier verifier(b.root, {b.intermediates[0]});
    CatalogOutcome out =
        verifyCatalog(kit::WriteCatalog(catalogWithCertificates(b, {b.leaf, forgedIntermediate})), verifier);
    EXPECT_TRUE(out.trusted.empty());
    EXPECT_EQ(out.handler.signCheckFailures, 1);
    const auto expected = jvtSignatureVerificationIncompleteChain | jvtSignatureVerificationInvalidCertificateSign;
    EXPECT_EQ(out.allFlags() & expected, expected);
}

// The extra certificates are searched before the anchors, and a root found
// there is found again as its own issuer: roots come only from the anchors.
TEST(ChainBuilding, RootAmongTheExtraCertificatesIsNeverTheEndOfAChain)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    TestVerifier verifier(b.root, {b.root});
    CatalogOutcome out = verifyCatalog(kit::WriteCatalog(validCatalog(b)), verifier);
    EXPECT_TRUE(out.trusted.empty());
    EXPECT_TRUE(out.allFlags() & jvtSignatureVerificationIncompleteChain);
    EXPECT_EQ(out.handler.signCheckFailures, 0);
}

// A signer key identifier that names a trusted root directly gives no chain:
// the signer's certificate must come from the signed data or the extra
// certificates.
TEST(ChainBuilding, SignerNamingTheRootDirectlyIsIncomplete)
{
    BuiltHierarchy b = build(Hierarchy::make(0));
    kit::CatalogPlan plan = validCatalog(b);
    plan.signedData.signers[0].signerInfo.keyId = cb::keyIdentifierOf(keyNumber(0));
    TestVerifier verifier(b.root);
    CatalogOutcome out = verifyCatalog(kit::WriteCatalog(plan), verifier);
    EXPECT_TRUE(out.trusted.empty());
    EXPECT_TRUE(out.allFlags() & jvtSignatureVerificationIncompleteChain);
}

// A root whose key differs from the one that signed the top of the chain:
// the link to the anchor fails with the signature bit.
TEST(ChainBuilding, AnchorThatDidNotSignTheChainIsASignatureFailure)
{
    Hierarchy h = Hierarchy::make(0);
    BuiltHierarchy b = build(h);
    // Same subject key identifier as the real root, another key.
    cb::CertificateDescription impostor = cb::rootDescription(keyNumber(kOtherKey), "NVS test root");
    impostor.subjectKeyIdentifier = cb::KeyIdentifier{cb::keyIdentifierOf(keyNumber(0))};
    impostor.authorityKeyIdentifier = impostor.subjectKeyIdentifier;
    TestVerifier verifier(cb::build(impostor));
    CatalogOutcome out = verifyCatalog(kit::WriteCatalog(validCatalog(b)), verifier);
    EXPECT_TRUE(out.trusted.empty());
    EXPECT_GE(out.handler.signCheckFailures, 1);
    const auto expected = jvtSignatureVerificationIncompleteChain | jvtSignatureVerificationInvalidCertificateSign;
    EXPECT_EQ(out.allFlags() & expected, expected);
}

// Of two certificates with one key identifier in the signed data the first
// is taken, wherever certificates with key identifiers that sort around
// theirs sit.
TEST(ChainBuilding, FirstOfTwoCertificatesWithOneKeyIdentifierIsTaken)
{
    Hierarchy h = Hierarchy::make(1);
    BuiltHierarchy b = build(h);
    Hierarchy forged = h;
    forged.intermediates[0].signerKey = &keyNumber(kOtherKey);
    const Bytes forgedIntermediate = cb::build(forged.intermediates[0]);

    const Bytes keyId = h.intermediates[0].subjectKeyIdentifier->keyId;
    Bytes below = keyId, above = keyId, shorter(keyId.begin(), keyId.end() - 1), longer = keyId;
    below.back()--;
    above.back()++;
    longer.push_back(0);
    std::vector<Bytes> decoys;
    for (const Bytes& id : {Bytes(20, 0x00), below, shorter, above, longer, Bytes(20, 0xFF)})
    {
        cb::CertificateDescription d = cb::rootDescription(keyNumber(kOtherKey), "NVS decoy");
        d.subjectKeyIdentifier = cb::KeyIdentifier{id};
        decoys.push_back(cb::build(d));
    }

    // The two at every pair of places among the others.
    for (bool goodFirst : {true, false})
    {
        SCOPED_TRACE(goodFirst ? "the issuer's certificate first" : "the forged one first");
        const Bytes& first = goodFirst ? b.intermediates[0] : forgedIntermediate;
        const Bytes& second = goodFirst ? forgedIntermediate : b.intermediates[0];
        TestVerifier verifier(b.root);
        const std::size_t places = decoys.size() + 2;
        for (std::size_t at = 0; at < places; ++at)
            for (std::size_t later = at + 1; later < places; ++later)
            {
                SCOPED_TRACE(testing::Message() << "at " << at << " and " << later);
                std::vector<Bytes> certificates = {b.leaf};
                for (std::size_t i = 0, decoy = 0; i < places; ++i)
                    certificates.push_back(i == at ? first : i == later ? second : decoys[decoy++]);
                CatalogOutcome out =
                    verifyCatalog(kit::WriteCatalog(catalogWithCertificates(b, certificates)), verifier);
                EXPECT_EQ(out.trusted.size(), goodFirst ? 1u : 0u) << std::hex << out.allFlags();
                EXPECT_EQ(out.handler.signCheckFailures, goodFirst ? 0 : 1);
            }
    }
}

// Where a chain ends is found from key identifiers alone: a chain to no root
// of the anchors is incomplete, untrusted as ever, without any of its links
// checked, so that even a chain of broken links gives the incomplete bit
// alone and no signature failure.
TEST(ChainBuilding, ChainToAForeignRootIsIncompleteWithoutLinkChecks)
{
    struct Row
    {
        const char* name;
        int intermediates;
        bool brokenLinks;
        bool rootShipped;  // the foreign root among the signed data's certificates
    };
    const Row kRows[] = {
        {"sound links, root not shipped", 2, false, false},
        {"sound links, root shipped", 2, false, true},
        {"every link broken, root not shipped", 2, true, false},
        {"leaf alone with a broken link, root shipped", 0, true, true},
    };
    const Bytes trusted = cb::build(cb::rootDescription(keyNumber(kOtherKey), "NVS trusted root"));
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.name);
        Hierarchy h = Hierarchy::make(row.intermediates);
        if (row.brokenLinks)
        {
            h.leaf.signerKey = &keyNumber(kOtherKey);
            for (auto& d : h.intermediates)
                d.signerKey = &keyNumber(kOtherKey);
        }
        BuiltHierarchy b = build(h);
        std::vector<Bytes> certificates = b.leafChain();
        if (row.rootShipped)
            certificates.push_back(b.root);
        const Bytes catalog = kit::WriteCatalog(catalogWithCertificates(b, certificates));

        TestVerifier verifier(trusted);
        CatalogOutcome out = verifyCatalog(catalog, verifier);
        EXPECT_EQ(out.result, jvtOk);
        EXPECT_TRUE(out.trusted.empty());
        ASSERT_EQ(out.handler.signers.size(), 1u);
        EXPECT_EQ(out.handler.signers[0].content, jvtSignatureVerificationIncompleteChain)
            << std::hex << out.handler.signers[0].content;
        EXPECT_EQ(out.handler.signers[0].timestamp, 0u);
        EXPECT_EQ(out.handler.signers[0].signerInfo, 0u);
        EXPECT_EQ(out.handler.signCheckFailures, 0);
        EXPECT_EQ(out.handler.incompleteChains, 1);
        EXPECT_EQ(out.handler.builtContentChains, 0);

        DefaultOutcome embedded = verifyWithDefaultController(catalog, verifier, {}, Bytes(32, 0x5A));
        EXPECT_EQ(embedded.result, jvtOk);
        EXPECT_EQ(embedded.flags & ~(jvtSignatureVerificationSigned | jvtSignatureVerificationEmbedded),
                  jvtSignatureVerificationIncompleteChain)
            << std::hex << embedded.flags;
        EXPECT_EQ(embedded.handler.signCheckFailures, 0);

        // What the check command sees of it: a catalog without a trusted
        // signer.
        const JvtTrustedRoot root = {trusted.data(), trusted.size()};
        JvtVerifier* real = nullptr;
        ASSERT_EQ(JvtCreateVerifier(&root, 1, nullptr, 0, &real), jvtOk);
        EXPECT_EQ(JvtLoadSignaturesCatalogByBuffer(real, catalog.data(), catalog.size()), jvtErrUntrusted);
        EXPECT_EQ(JvtDeleteVerifier(real), jvtOk);
    }
}

/* ---- Caller's chains -------------------------------------------------------------- */

struct CallerChain
{
    const char* name;
    int intermediates;
    std::function<void(Hierarchy&)> change;
    JvtCertificateChainUsage usage;
    const char* requiredPurpose;  // null: none
    JvtResult result;
    JvtSignatureVerificationResultFlags flags;  // exactly, on success; as a subset, on failure
    bool verifierHasAnotherBuildOfTheRoot = false;
};

JvtResult validate(const TestVerifier& verifier, const std::vector<Bytes>& chain, JvtCertificateChainUsage usage,
                   const Bytes& purpose, JvtSignatureVerificationResultFlags* flags)
{
    std::vector<JvtConstBlobRange> ranges;
    for (const auto& c : chain)
        ranges.push_back({c.data(), c.data() + c.size()});
    return JvtValidateCertificateChain(verifier.get(), ranges.data(), ranges.size(), usage,
                                       purpose.empty() ? nullptr : purpose.data(), purpose.size(), kit::kSigningTime,
                                       flags);
}

TEST(CallerChainValidation, RulesPerUsage)
{
    auto same = [](Hierarchy&) {};
    const CallerChain kCases[] = {
        // Valid chains.
        {"code signing, purpose covered", 0, same, jvtCertificateChainUsageCodeSigning, kRootPurpose, jvtOk,
         jvtSignatureVerificationTrusted},
        {"code signing through an intermediate", 1, same, jvtCertificateChainUsageCodeSigning, kLeafPurpose, jvtOk,
         jvtSignatureVerificationTrusted},
        // Purposes.
        {"required purpose not covered by the leaf's", 0, same, jvtCertificateChainUsageCodeSigning,
         "1.3.6.1.4.1.32473.1800.5.1.7", jvtErrUntrusted, jvtSignatureVerificationInvalidPurpose},
        {"leaf purpose 1.2.4 under root purpose 1.2.3", 0,
         [](Hierarchy& h) { h.leaf.customPurposes = cb::OidList{{"1.3.6.1.4.1.32473.1800.4"}}; },
         jvtCertificateChainUsageCodeSigning, nullptr, jvtErrUntrusted, jvtSignatureVerificationInvalidPurpose},
        {"leaf purposes equal to and below the root's", 0,
         [](Hierarchy& h) {
             h.leaf.customPurposes = cb::OidList{{kRootPurpose, kLeafPurpose}};
         },
         jvtCertificateChainUsageCodeSigning, nullptr, jvtOk, jvtSignatureVerificationTrusted},
        // Usages of the intermediate and the root.
        {"time stamping: intermediate without extended key usage", 1,
         [](Hierarchy& h) { h.leaf.extendedKeyUsage = cb::OidList{{cb::oid::kTimeStamping}}; },
         jvtCertificateChainUsageTimestampSigning, nullptr, jvtErrUntrusted, jvtSignatureVerificationInvalidUsage},
        {"CRL signing: root without cRLSign", 0,
         [](Hierarchy& h)
         {
             h.root.keyUsage = cb::KeyUsage{{cb::kKeyCertSign}};
             h.leaf.keyUsage = cb::KeyUsage{{cb::kCrlSign}};
         },
         jvtCertificateChainUsageCrlSigning, nullptr, jvtErrUntrusted, jvtSignatureVerificationInvalidUsage},
        // CA bits of the leaf.
        {"leaf that is a CA with keyCertSign", 0,
         [](Hierarchy& h)
         {
             h.leaf.basicConstraints = cb::BasicConstraints{};
             h.leaf.keyUsage = cb::KeyUsage{{cb::kDigitalSignature, cb::kKeyCertSign}};
         },
         jvtCertificateChainUsageCodeSigning, nullptr, jvtOk, jvtSignatureVerificationTrusted},
        {"leaf with keyCertSign without basic constraints", 0,
         [](Hierarchy& h) {
             h.leaf.keyUsage = cb::KeyUsage{{cb::kDigitalSignature, cb::kKeyCertSign}};
         },
         jvtCertificateChainUsageCodeSigning, nullptr, jvtErrUntrusted, jvtSignatureVerificationInvalidBasicContraints},
        // Links and the root.
        {"broken link", 0, [](Hierarchy& h) { h.leaf.signerKey = &keyNumber(kOtherKey); },
         jvtCertificateChainUsageCodeSigning, nullptr, jvtErrUntrusted,
         jvtSignatureVerificationIncompleteChain | jvtSignatureVerificationInvalidCertificateSign},
        // Same key and identifier, other signature bytes.
        {"root not among the verifier's", 0, same, jvtCertificateChainUsageCodeSigning, nullptr, jvtErrUntrusted,
         jvtSignatureVerificationUntrustedRoot, true},
    };
    for (const CallerChain& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Hierarchy h = Hierarchy::make(c.intermediates);
        c.change(h);
        BuiltHierarchy b = build(h);
        std::vector<Bytes> chain = b.leafChain();
        chain.push_back(b.root);
        TestVerifier verifier(c.verifierHasAnotherBuildOfTheRoot ? cb::build(h.root) : b.root);
        JvtSignatureVerificationResultFlags flags = 0xFFFFFFFF;
        Bytes purpose = c.requiredPurpose ? oid(c.requiredPurpose) : Bytes{};
        EXPECT_EQ(validate(verifier, chain, c.usage, purpose, &flags), c.result);
        if (c.result == jvtOk)
            EXPECT_EQ(flags & ~jvtSignatureVerificationRevocationCheckSkipped, c.flags) << std::hex << flags;
        else
            EXPECT_EQ(flags & c.flags, c.flags) << std::hex << flags;
    }
}

TEST(CallerChainValidation, RefusedArguments)
{
    BuiltHierarchy b = build(Hierarchy::make(1));
    TestVerifier verifier(b.root);
    JvtSignatureVerificationResultFlags flags = 0;
    // A chain of the trusted root alone passes the links and the trust test,
    // then the rules refuse a single certificate.
    EXPECT_EQ(validate(verifier, {b.root}, jvtCertificateChainUsageCodeSigning, {}, &flags), jvtErrInvalidArgument);
    // A required purpose only with code signing.
    EXPECT_EQ(validate(verifier, {b.leaf, b.intermediates[0], b.root}, jvtCertificateChainUsageTimestampSigning,
                       oid(kLeafPurpose), &flags),
              jvtErrInvalidArgument);
    EXPECT_EQ(validate(verifier, {b.leaf, b.intermediates[0], b.root}, jvtCertificateChainUsageAny, {}, &flags),
              jvtErrInvalidArgument);
    // A chain that does not end in a self-signed certificate.
    flags = 0;
    EXPECT_EQ(validate(verifier, {b.leaf, b.intermediates[0]}, jvtCertificateChainUsageCodeSigning, {}, &flags),
              jvtErrUntrusted);
    EXPECT_EQ(flags, jvtSignatureVerificationIncompleteChain);
    // Not DER.
    EXPECT_EQ(validate(verifier, {Bytes{0x30, 0x00}, b.root}, jvtCertificateChainUsageCodeSigning, {}, &flags),
              jvtErrInvalidFormat);
}

}  // namespace
}  // namespace nvs_trust_test
