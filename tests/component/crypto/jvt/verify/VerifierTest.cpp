// Verifier creation from trusted roots, duplicates, root validation, and the
// reference-counted sharing of clones.
#include "VerifyTestUtil.h"

#include "cert_builder.h"
#include "cmskit.h"
#include "rdbkit.h"
#include "test_signer.h"

#include <gtest/gtest.h>

namespace
{

using namespace nvs_jvt_test;
namespace cb = nvs::certbuilder;
namespace kit = nvs::rdbkit;
namespace cms = nvs::cmskit;
using nvs::testsigner::SigningKey;

class VerifierTest : public ::testing::Test
{
protected:
    // The hierarchy is built once for the whole suite and shared by every test through s_h; each
    // test only reads it, so no test may change its certificates or keys.
    static void SetUpTestSuite() { s_h = new kit::Hierarchy(kit::MakeHierarchy()); }
    static void TearDownTestSuite() { delete s_h; }

    // One library initialisation per test. Members are destroyed after the test body's locals, so
    // VerifierPtr holders declared in a test release their verifiers before the library is
    // de-initialised.
    LibraryScope m_library;
    static kit::Hierarchy* s_h;
};
kit::Hierarchy* VerifierTest::s_h = nullptr;

// The root only points into der and copies nothing here, so der must outlive every creation call
// that receives the root.
JvtTrustedRoot RootOf(const Bytes& der)
{
    return JvtTrustedRoot{der.data(), der.size()};
}

// Creation through the extended form, with a checker that needs no database.
JvtResult CreateEx(const std::vector<JvtTrustedRoot>& roots, RecordingHandler& handler, VerifierPtr& out)
{
    // Filled by JvtCreateRevocationChecker; released below whether or not the verifier is created,
    // so neither path keeps the caller's reference.
    const JvtRevocationChecker* checker = nullptr;
    // Only roots[0] is given to the checker (count 1). A duplicate or invalid root at index 1
    // therefore passes the checker and reaches JvtCreateVerifier_Ex, whose own validation is what
    // these tests observe.
    JvtResult result = JvtCreateRevocationChecker(roots.data(), 1, nullptr, 0, 0, nullptr, 0, handler.get(), &checker);
    if (result != jvtOk)
        return result;
    JvtVerifier* verifier = nullptr;
    result = JvtCreateVerifier_Ex(roots.data(), roots.size(), checker, handler.get(), &verifier);
    checker->vtbl->ReleaseReference(checker);
    // out takes ownership only on success; on failure it keeps whatever it held and verifier stays
    // unowned.
    if (result == jvtOk)
        out.reset(verifier);
    return result;
}

TEST_F(VerifierTest, ValidRootAndTheSameRootTwice)
{
    JvtTrustedRoot root = RootOf(s_h->root.certificate);
    JvtVerifier* verifier = nullptr;
    // The public form takes no handler and no container here (nullptr, 0).
    ASSERT_EQ(JvtCreateVerifier(&root, 1, nullptr, 0, &verifier), jvtOk);
    ASSERT_NE(verifier, nullptr);
    EXPECT_EQ(verifier->hashAlgorithm, jvtGost3411_2012_256);
    EXPECT_EQ(JvtDeleteVerifier(verifier), jvtOk);

    // A copy of the same bytes at another address is the same root.
    Bytes copy = s_h->root.certificate;
    RecordingHandler handler;
    VerifierPtr twice;
    // Two roots with identical bytes at different addresses: creation succeeds with one anchor
    // reported to OnVerifierCreated and no parsing failure, so duplicates are matched by content,
    // not by pointer.
    ASSERT_EQ(CreateEx({root, RootOf(copy)}, handler, twice), jvtOk);
    EXPECT_EQ(handler.anchorsAtCreation, 1u);
    EXPECT_TRUE(handler.parsingFailures.empty());
}

TEST_F(VerifierTest, TwoRootsWithEqualSerialsAreRefused)
{
    kit::HierarchyPlan plan;
    plan.name = "NVS twin";
    // The twin reuses the root serial under another name, so only the serial collides.
    plan.rootSerial = s_h->rootSerial;
    kit::Hierarchy twin = kit::MakeHierarchy(plan);
    std::vector<JvtTrustedRoot> roots = {RootOf(s_h->root.certificate), RootOf(twin.root.certificate)};
    RecordingHandler handler;
    VerifierPtr verifier;
    // Creation is refused with jvtErrAlreadyExists, and the second root, index 1, is reported as
    // the one that failed to parse.
    EXPECT_EQ(CreateEx(roots, handler, verifier), jvtErrAlreadyExists);
    EXPECT_EQ(handler.parsingFailures, std::vector<std::size_t>{1});

    // The public creation refuses them as well (in the revocation checker,
    // which sees the roots first).
    JvtVerifier* created = nullptr;
    EXPECT_EQ(JvtCreateVerifier(roots.data(), roots.size(), nullptr, 0, &created), jvtErrAlreadyExists);
    EXPECT_EQ(created, nullptr);
}

// Every root that is not a trusted-root candidate, with its code and the
// index reported.
TEST_F(VerifierTest, RootValidation)
{
    const SigningKey key = SigningKey::generate("GOST2012-256-A");
    const SigningKey other = SigningKey::generate("GOST2012-256-A");
    // Builds a self-issued root from one description and lets a case change a single property
    // before building. The fixed serial keeps the result the same across cases apart from that
    // change.
    auto variant = [&](auto change)
    {
        cb::CertificateDescription d = cb::rootDescription(key, "NVS variant root");
        d.serial = {0x61};
        change(d);
        return cb::build(d);
    };
    struct
    {
        const char* name;
        Bytes der;
        JvtResult expected;
    } cases[] = {
        {"not self-issued", variant([](cb::CertificateDescription& d) { d.issuer = "NVS someone else"; }),
         jvtErrInvalidValue},
        {"no subject key identifier", variant([](cb::CertificateDescription& d) { d.subjectKeyIdentifier.reset(); }),
         jvtErrInvalidValue},
        {"cA false",
         variant(
             [](cb::CertificateDescription& d)
             {
                 cb::BasicConstraints notCa;
                 notCa.ca = false;
                 d.basicConstraints = notCa;
             }),
         jvtErrInvalidValue},
        {"no basic constraints", variant([](cb::CertificateDescription& d) { d.basicConstraints.reset(); }),
         jvtErrInvalidValue},
        {"bad self-signature", variant([&](cb::CertificateDescription& d) { d.signerKey = &other; }),
         jvtErrInvalidSignature},
        {"not a certificate", Bytes{0x30, 0x03, 0x02, 0x01, 0x01}, jvtErrInvalidFormat},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // As the second root, so that the reported index is 1.
        std::vector<JvtTrustedRoot> roots = {RootOf(s_h->root.certificate), RootOf(c.der)};
        RecordingHandler handler;
        VerifierPtr verifier;
        const JvtRevocationChecker* checker = nullptr;
        // The checker sees only the valid first root and must succeed, so any failure below comes
        // from the verifier's own root checks.
        ASSERT_EQ(JvtCreateRevocationChecker(roots.data(), 1, nullptr, 0, 0, nullptr, 0, handler.get(), &checker),
                  jvtOk);
        JvtVerifier* created = nullptr;
        EXPECT_EQ(JvtCreateVerifier_Ex(roots.data(), roots.size(), checker, handler.get(), &created), c.expected);
        checker->vtbl->ReleaseReference(checker);
        EXPECT_EQ(created, nullptr);
        EXPECT_EQ(handler.parsingFailures, std::vector<std::size_t>{1});

        JvtTrustedRoot alone = RootOf(c.der);
        // The public path must reject the same root alone with the same code. Its reported index
        // is not checked here because no handler is passed.
        EXPECT_EQ(JvtCreateVerifier(&alone, 1, nullptr, 0, &created), c.expected);
    }
}

TEST_F(VerifierTest, ArgumentChecks)
{
    JvtTrustedRoot root = RootOf(s_h->root.certificate);
    JvtVerifier* verifier = nullptr;
    // A zero root count and a null root array are both rejected as arguments, even when the other
    // array is valid. Each null-handle call below is expected to leave verifier untouched at
    // nullptr.
    EXPECT_EQ(JvtCreateVerifier(&root, 0, nullptr, 0, &verifier), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateVerifier(nullptr, 1, nullptr, 0, &verifier), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateVerifierWithOptionalCrls(nullptr, 0, nullptr, 0, nullptr, 0, &verifier), jvtErrInvalidArgument);
    EXPECT_EQ(JvtDeleteVerifier(nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCloneVerifier(nullptr, &verifier), jvtErrInvalidArgument);
    EXPECT_EQ(JvtSetExtraCertificates(nullptr, nullptr, 0), jvtErrInvalidArgument);
    EXPECT_EQ(verifier, nullptr);
}

// A clone shares roots and checker and keeps working after its original is
// deleted; catalogs loaded later into either are not seen by the other.
// Under AddressSanitizer this also shows that references balance.
TEST_F(VerifierTest, CloneOutlivesItsOriginal)
{
    const Bytes first = {'f', 'i', 'r', 's', 't'}, second = {'s', 'e', 'c', 'o', 'n', 'd'};
    const Bytes name = MixedName("file.bin");
    // Each catalog holds one digest of content under name, signed by the code leaf and timestamped
    // by the TSA, with their certificates included. A verifier trusts a given content only after
    // that content's catalog has been loaded into it.
    auto catalogOf = [&](const Bytes& content)
    {
        return cms::WriteCatalog(cms::ValidCatalog({cms::CatalogDigest(content, name)}, s_h->codeLeaf,
                                                   {s_h->codeLeaf.certificate}, s_h->tsa, {s_h->tsa.certificate}));
    };
    const Bytes firstCatalog = catalogOf(first), secondCatalog = catalogOf(second);
    auto verify = [&](JvtVerifier* v, const Bytes& content)
    {
        return JvtVerifyObjectByBufferWithAdditionalContent(v, content.data(), content.size(), name.data(), name.size(),
                                                            nullptr, 0, nullptr);
    };

    JvtTrustedRoot root = RootOf(s_h->root.certificate);
    Bytes container = kit::SignedContainer(*s_h);
    JvtVerifier* original = nullptr;
    // The signed container from the hierarchy is passed at creation, unlike in the other tests.
    ASSERT_EQ(JvtCreateVerifier(&root, 1, container.data(), container.size(), &original), jvtOk);
    ASSERT_EQ(JvtLoadSignaturesCatalogByBuffer(original, firstCatalog.data(), firstCatalog.size()), jvtOk);

    JvtVerifier* cloned = nullptr;
    ASSERT_EQ(JvtCloneVerifier(original, &cloned), jvtOk);
    VerifierPtr clone(cloned);
    // Anchors and revocation checker are the same objects in both verifiers, while each has its
    // own catalog list.
    EXPECT_EQ(clone->anchors, original->anchors);
    EXPECT_EQ(clone->revocationChecker, original->revocationChecker);
    EXPECT_NE(clone->hashCatalogsList, original->hashCatalogsList);

    // Loaded after cloning, so only the original gets the second catalog. The clone must answer
    // jvtErrUntrusted for second.
    ASSERT_EQ(JvtLoadSignaturesCatalogByBuffer(original, secondCatalog.data(), secondCatalog.size()), jvtOk);
    EXPECT_EQ(verify(original, second), jvtOk);
    EXPECT_EQ(verify(clone.get(), second), jvtErrUntrusted);
    // The clone must keep working after the original is gone, with the first catalog it received
    // at cloning, because it still holds the shared anchors and checker.
    EXPECT_EQ(JvtDeleteVerifier(original), jvtOk);

    EXPECT_EQ(verify(clone.get(), first), jvtOk);
    EXPECT_EQ(verify(clone.get(), second), jvtErrUntrusted);
    ASSERT_EQ(JvtLoadSignaturesCatalogByBuffer(clone.get(), secondCatalog.data(), secondCatalog.size()), jvtOk);
    EXPECT_EQ(verify(clone.get(), second), jvtOk);
}

TEST_F(VerifierTest, ExtraCertificatesAreReplacedAndCleared)
{
    JvtTrustedRoot root = RootOf(s_h->root.certificate);
    JvtVerifier* created = nullptr;
    ASSERT_EQ(JvtCreateVerifier(&root, 1, nullptr, 0, &created), jvtOk);
    VerifierPtr verifier(created);

    JvtCertificate extra[] = {{s_h->codeLeaf.certificate.data(), s_h->codeLeaf.certificate.size()},
                              {s_h->tsa.certificate.data(), s_h->tsa.certificate.size()}};
    // Two extra certificates give the verifier a non-null store.
    ASSERT_EQ(JvtSetExtraCertificates(verifier.get(), extra, 2), jvtOk);
    EXPECT_NE(verifier->extraCerts, nullptr);

    // A clone shares the store; replacing it in the original leaves the
    // clone's intact.
    JvtVerifier* cloned = nullptr;
    ASSERT_EQ(JvtCloneVerifier(verifier.get(), &cloned), jvtOk);
    VerifierPtr clone(cloned);
    // Cloning shares the store pointer. Setting a new list on the original then gives the original
    // a new store and leaves the clone's in place.
    EXPECT_EQ(clone->extraCerts, verifier->extraCerts);
    ASSERT_EQ(JvtSetExtraCertificates(verifier.get(), extra, 1), jvtOk);
    EXPECT_NE(clone->extraCerts, verifier->extraCerts);

    // A null list with count 0 clears the store to nullptr.
    EXPECT_EQ(JvtSetExtraCertificates(verifier.get(), nullptr, 0), jvtOk);
    EXPECT_EQ(verifier->extraCerts, nullptr);

    Bytes garbage = {0x30, 0x00};
    JvtCertificate bad[] = {{garbage.data(), garbage.size()}};
    // Bytes that do not parse as a certificate give a negative result, and the store is still
    // empty afterwards.
    EXPECT_LT(JvtSetExtraCertificates(verifier.get(), bad, 1), 0);
    EXPECT_EQ(verifier->extraCerts, nullptr);
}

}  // namespace
