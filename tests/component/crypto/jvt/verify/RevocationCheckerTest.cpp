// The revocation checker: databases verified at verifier creation, the codes
// and reports of every creation failure, and the two lookups.
#include "VerifyTestUtil.h"

#include "cert_builder.h"
#include "cmskit.h"
#include "rdbkit.h"
#include "revdb_writer.h"

#include <gtest/gtest.h>

namespace
{

using namespace nvs_jvt_test;
namespace kit = nvs::rdbkit;
namespace rw = nvs::revdbwriter;
namespace cms = nvs::cmskit;

class RevocationCheckerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_h = new kit::Hierarchy(kit::MakeHierarchy());
        kit::HierarchyPlan other;
        other.name = "NVS other";
        other.rootSerial = {0x77};
        s_other = new kit::Hierarchy(kit::MakeHierarchy(other));
        kit::HierarchyPlan noCrlSign;
        noCrlSign.name = "NVS no cRLSign";
        noCrlSign.rootSerial = {0x10, 0x03};
        noCrlSign.crlLeafWithoutCrlSign = true;
        s_noCrlSign = new kit::Hierarchy(kit::MakeHierarchy(noCrlSign));
    }
    static void TearDownTestSuite()
    {
        delete s_h;
        delete s_other;
        delete s_noCrlSign;
    }

    // Returns a non-owning view of the root certificate's bytes, so it stays valid only while |h|
    // lives; for the suite's hierarchies that is until TearDownTestSuite.
    JvtTrustedRoot Root(const kit::Hierarchy& h) const
    {
        return JvtTrustedRoot{h.root.certificate.data(), h.root.certificate.size()};
    }

    // Creates a checker for |h|'s root (database required) over |container|.
    JvtResult Create(const kit::Hierarchy& h, const Bytes& container, RecordingHandler& handler, CheckerPtr& out)
    {
        JvtTrustedRoot root = Root(h);
        const JvtRevocationChecker* checker = nullptr;
        // Passes one required root and no optional roots. An empty |container| becomes nullptr
        // with size 0, which means no container at all; the checker accepts this and skips every
        // check. ContainerBytes({}) is instead passed as real bytes and is refused as having no
        // database.
        JvtResult result =
            JvtCreateRevocationChecker(&root, 1, nullptr, 0, 0, container.empty() ? nullptr : container.data(),
                                       container.size(), handler.get(), &checker);
        // |out| is reset only on success, so a failed creation leaves it as it was. Callers pass
        // an empty CheckerPtr so they can assert that nothing was made.
        if (result == jvtOk)
            out.reset(checker);
        return result;
    }

    // Held for the lifetime of each test, unlike the hierarchies, which are shared across the
    // whole suite.
    LibraryScope m_library;
    static kit::Hierarchy* s_h;
    static kit::Hierarchy* s_other;
    static kit::Hierarchy* s_noCrlSign;
};

// These stay null until SetUpTestSuite runs and point to freed hierarchies after
// TearDownTestSuite.
kit::Hierarchy* RevocationCheckerTest::s_h = nullptr;
kit::Hierarchy* RevocationCheckerTest::s_other = nullptr;
kit::Hierarchy* RevocationCheckerTest::s_noCrlSign = nullptr;

// CBS_init aliases |bytes| without copying them, so every view must not outlive the Bytes it was
// made from.
CBS View(const Bytes& bytes)
{
    CBS cbs;
    CBS_init(&cbs, bytes.data(), bytes.size());
    return cbs;
}

// Without a container a root that requires a database is still accepted and
// every answer says the check was skipped.
TEST_F(RevocationCheckerTest, NoContainerSkipsEveryCheck)
{
    RecordingHandler handler;
    CheckerPtr checker;
    ASSERT_EQ(Create(*s_h, {}, handler, checker), jvtOk);
    EXPECT_TRUE(handler.rdbFailures.empty());

    CBS root = View(s_h->rootSerial), leaf = View(kit::SerialOf(s_h->codeLeaf.certificate));
    // Any 32 bytes will do, since a check that is skipped never compares the digest.
    Bytes digest(32, 0xAB);
    CBS digestView = View(digest);
    JvtSignatureVerificationResultFlags flags = 0;
    EXPECT_EQ(checker->vtbl->CheckCertificateRevocation(checker.get(), &root, &leaf, cms::kSigningTime, &flags), jvtOk);
    EXPECT_EQ(flags, jvtSignatureVerificationRevocationCheckSkipped);
    flags = 0;
    EXPECT_EQ(
        checker->vtbl->CheckSignatureRevocation(checker.get(), &root, &leaf, jvtGost3411_2012_256, &digestView, &flags),
        jvtOk);
    EXPECT_EQ(flags, jvtSignatureVerificationRevocationCheckSkipped);

    // A root the checker does not know cannot be answered for.
    CBS unknown = View(s_other->rootSerial);
    flags = 0;
    // An unknown root gives jvtErrUnknown from both lookups even with no database. The root is
    // rejected before the skipped bit could apply, so flags are not checked here.
    EXPECT_EQ(checker->vtbl->CheckCertificateRevocation(checker.get(), &unknown, &leaf, cms::kSigningTime, &flags),
              jvtErrUnknown);
    EXPECT_EQ(checker->vtbl->CheckSignatureRevocation(checker.get(), &unknown, &leaf, jvtGost3411_2012_256, &digestView,
                                                      &flags),
              jvtErrUnknown);
}

// A database covering the root answers without the skipped bit; a
// certificate is revoked from its revocation date on, not a tick before.
TEST_F(RevocationCheckerTest, CertificateRevokedFromItsDateOn)
{
    const Bytes revoked = {0x55, 0x01};
    const JvtDatetime date = nvs::certbuilder::derTime(2024, 3, 1);
    // The container holds one signed database for s_h. It lists only serial 55 01, revoked from
    // 2024-03-01.
    Bytes container = kit::SignedContainer(*s_h, {rw::RevokedCertificate{revoked, date}});
    RecordingHandler handler;
    CheckerPtr checker;
    ASSERT_EQ(Create(*s_h, container, handler, checker), jvtOk);
    EXPECT_TRUE(handler.rdbFailures.empty());

    CBS root = View(s_h->rootSerial), revokedView = View(revoked);
    const Bytes good = {0x55, 0x02};
    CBS goodView = View(good);
    struct
    {
        const CBS* serial;
        JvtDatetime time;
        JvtSignatureVerificationResultFlags expected;
    } cases[] = {
        {&revokedView, date - 1, 0},  // 2024-02-29 23:59:59.9999999
        {&revokedView, nvs::certbuilder::derTime(2024, 2, 29), 0},
        {&revokedView, date, jvtSignatureVerificationRevoked},  // 2024-03-01 00:00:00 exactly
        {&revokedView, date + 1, jvtSignatureVerificationRevoked},
        {&goodView, date + 1, 0},  // not listed
    };
    // The expected flags are compared exactly, so a covered root must not also set the skipped
    // bit. Serial 55 02 differs from the listed one by a single byte and is never revoked.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        JvtSignatureVerificationResultFlags flags = 0;
        EXPECT_EQ(checker->vtbl->CheckCertificateRevocation(checker.get(), &root, c.serial, c.time, &flags), jvtOk);
        EXPECT_EQ(flags, c.expected);
    }
}

// A signature entry is revoked whatever the time; the hash, its algorithm
// and the signer must all match.
TEST_F(RevocationCheckerTest, SignatureRevokedByHashAndSigner)
{
    const Bytes digest = cms::Streebog256({1, 2, 3});
    const Bytes leaf = kit::SerialOf(s_h->codeLeaf.certificate);
    // No certificate entries and one signature entry. It binds |digest| under Streebog-256 to the
    // code leaf's serial.
    Bytes container = kit::SignedContainer(*s_h, {}, {rw::RevokedSignature{1, digest, leaf}});
    RecordingHandler handler;
    CheckerPtr checker;
    ASSERT_EQ(Create(*s_h, container, handler, checker), jvtOk);

    CBS root = View(s_h->rootSerial), leafView = View(leaf);
    const Bytes otherLeaf = {0x20, 0x02};
    // Hashes {1, 2, 4}: the input differs from the listed one only in its last byte.
    const Bytes otherDigest = cms::Streebog256({1, 2, 4});
    CBS otherLeafView = View(otherLeaf);
    CBS digestView = View(digest), otherDigestView = View(otherDigest);
    struct
    {
        const char* name;
        const CBS* leaf;
        JvtHashAlgorithmId algorithm;
        const CBS* digest;
        JvtSignatureVerificationResultFlags expected;
    } cases[] = {
        {"listed", &leafView, jvtGost3411_2012_256, &digestView, jvtSignatureVerificationRevoked},
        {"other signer", &otherLeafView, jvtGost3411_2012_256, &digestView, 0},
        {"other digest", &leafView, jvtGost3411_2012_256, &otherDigestView, 0},
        {"other algorithm", &leafView, jvtGost3411_2012_512, &digestView, 0},
    };
    // Each unlisted case changes exactly one of signer, digest and algorithm from the listed
    // entry. For example, the same 32 bytes labelled as 512-bit must still give 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        JvtSignatureVerificationResultFlags flags = 0;
        EXPECT_EQ(checker->vtbl->CheckSignatureRevocation(checker.get(), &root, c.leaf, c.algorithm, c.digest, &flags),
                  jvtOk);
        EXPECT_EQ(flags, c.expected);
    }
}

// Every way a container can fail a verifier's creation, with its report.
TEST_F(RevocationCheckerTest, CreationFailuresAreReported)
{
    rw::Database own = rw::MakeDatabase(s_h->rootSerial, cms::kSigningTime, {}, {});
    rw::Database other = rw::MakeDatabase(s_other->rootSerial, cms::kSigningTime, {}, {});
    // Each slice is a database signed by its own hierarchy's CRL leaf, which is the only form
    // accepted as trusted.
    Bytes ownSlice = kit::SignedSlice(own, s_h->crlLeaf, *s_h);
    Bytes otherSlice = kit::SignedSlice(other, s_other->crlLeaf, *s_other);
    Bytes tampered = ownSlice;
    tampered[rw::kDatabaseHeaderSize - 8] ^= 1;  // the issued date, signed over
    // Signed under a CRL leaf of another root that carries this root's
    // serial number: the chain does not reach this root.
    Bytes foreignSigner = kit::SignedSlice(own, s_other->crlLeaf, *s_other);

    struct
    {
        const char* name;
        Bytes container;
        JvtResult expected;
        const char* text;
        std::size_t index;
        bool idIsRoot;
    } cases[] = {
        {"only another root's database", rw::ContainerBytes({otherSlice}), jvtErrRdbAbsent,
         "Required revocation database is absent.", 0, true},
        {"no database at all", rw::ContainerBytes({}), jvtErrRdbAbsent, "Required revocation database is absent.", 0,
         true},
        {"two databases for the root", rw::ContainerBytes({ownSlice, otherSlice, ownSlice}), jvtErrRdbAlreadyExists,
         "Duplicate revocation database.", 2, true},
        {"signed content changed", rw::ContainerBytes({tampered}), jvtErrUntrusted,
         "Failed to verify signature of revocation database.", 0, true},
        {"signed under another root", rw::ContainerBytes({foreignSigner}), jvtErrUntrusted,
         "Failed to verify signature of revocation database.", 0, true},
        {"unsigned database", rw::ContainerBytes({rw::Slice(rw::DatabaseBytes(own))}), jvtErrUntrusted,
         "Failed to verify signature of revocation database.", 0, true},
        {"not a container", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, jvtErrInvalidFormat,
         "Failed to load revocation databases container.", SIZE_MAX, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh handler and an empty checker for each case, so back() is this case's last report
        // and a stale checker cannot pass the check at 228.
        RecordingHandler handler;
        CheckerPtr checker;
        EXPECT_EQ(Create(*s_h, c.container, handler, checker), c.expected);
        EXPECT_FALSE(checker);
        ASSERT_FALSE(handler.rdbFailures.empty());
        const RdbFailure& failure = handler.rdbFailures.back();
        EXPECT_EQ(failure.text, c.text);
        EXPECT_EQ(failure.index, c.index);
        EXPECT_EQ(failure.result, c.expected);
        // Failures tied to a root carry its serial number. A container-level failure has no root
        // to name.
        EXPECT_EQ(failure.id, c.idIsRoot ? s_h->rootSerial : Bytes{});

        // The public creation gives the same code.
        JvtTrustedRoot root = Root(*s_h);
        JvtVerifier* verifier = nullptr;
        EXPECT_EQ(JvtCreateVerifier(&root, 1, c.container.data(), c.container.size(), &verifier), c.expected);
        EXPECT_EQ(verifier, nullptr);
    }
}

// A database signed by a leaf without cRLSign is not trusted: the verifier
// cannot be created.
TEST_F(RevocationCheckerTest, SignerWithoutCrlSignIsRefused)
{
    Bytes container = kit::SignedContainer(*s_noCrlSign);
    RecordingHandler handler;
    CheckerPtr checker;
    EXPECT_EQ(Create(*s_noCrlSign, container, handler, checker), jvtErrUntrusted);
    // Exactly one report: the signature failure ends creation before any other check reports.
    ASSERT_EQ(handler.rdbFailures.size(), 1u);
    EXPECT_EQ(handler.rdbFailures[0].text, "Failed to verify signature of revocation database.");

    // The same database signed by the code-signing leaf, which lacks cRLSign
    // as well, fails the same way.
    rw::Database db = rw::MakeDatabase(s_h->rootSerial, cms::kSigningTime, {}, {});
    Bytes byCodeLeaf = rw::ContainerBytes({kit::SignedSlice(db, s_h->codeLeaf, *s_h)});
    RecordingHandler second;
    // |checker| is still empty from the failed creation above, so the reuse keeps the no-output
    // precondition of Create.
    EXPECT_EQ(Create(*s_h, byCodeLeaf, second, checker), jvtErrUntrusted);
}

// A database for a root the verifier does not hold is skipped; an optional
// root may have none; a required one may not.
TEST_F(RevocationCheckerTest, OptionalAndForeignDatabases)
{
    rw::Database own = rw::MakeDatabase(s_h->rootSerial, cms::kSigningTime, {}, {});
    rw::Database other = rw::MakeDatabase(s_other->rootSerial, cms::kSigningTime, {}, {});
    // The foreign database comes first. A verifier holding only s_h must skip it and still find
    // its own.
    Bytes container = rw::ContainerBytes(
        {kit::SignedSlice(other, s_other->crlLeaf, *s_other), kit::SignedSlice(own, s_h->crlLeaf, *s_h)});
    JvtTrustedRoot root = Root(*s_h);
    JvtVerifier* verifier = nullptr;
    ASSERT_EQ(JvtCreateVerifier(&root, 1, container.data(), container.size(), &verifier), jvtOk);
    EXPECT_EQ(JvtDeleteVerifier(verifier), jvtOk);

    // s_other's database is in the container, s_noCrlSign (optional) has none.
    JvtTrustedRoot required = Root(*s_other);
    JvtTrustedRoot optional = Root(*s_noCrlSign);
    // s_other's database is found and s_noCrlSign may go without one. In the reversed call below,
    // the now required s_noCrlSign has no database, so the call fails with jvtErrRdbAbsent even
    // though s_other's database is present.
    ASSERT_EQ(
        JvtCreateVerifierWithOptionalCrls(&required, 1, &optional, 1, container.data(), container.size(), &verifier),
        jvtOk);
    EXPECT_EQ(JvtDeleteVerifier(verifier), jvtOk);
    // The other way round the required root has no database.
    EXPECT_EQ(
        JvtCreateVerifierWithOptionalCrls(&optional, 1, &required, 1, container.data(), container.size(), &verifier),
        jvtErrRdbAbsent);
}

// Each call breaks one argument: null roots, zero roots, a null container with nonzero size, a
// null handler and a null output. Every one gives jvtErrInvalidArgument, and |checker| is never
// written.
TEST_F(RevocationCheckerTest, ArgumentChecks)
{
    RecordingHandler handler;
    JvtTrustedRoot root = Root(*s_h);
    const JvtRevocationChecker* checker = nullptr;
    Bytes some = {1};
    EXPECT_EQ(JvtCreateRevocationChecker(nullptr, 1, nullptr, 0, 0, nullptr, 0, handler.get(), &checker),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateRevocationChecker(&root, 0, nullptr, 0, 0, nullptr, 0, handler.get(), &checker),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateRevocationChecker(&root, 1, nullptr, 0, 0, nullptr, 1, handler.get(), &checker),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateRevocationChecker(&root, 1, nullptr, 0, 0, nullptr, 0, nullptr, &checker),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateRevocationChecker(&root, 1, nullptr, 0, 0, nullptr, 0, handler.get(), nullptr),
              jvtErrInvalidArgument);
    EXPECT_EQ(checker, nullptr);
}

}  // namespace
