// Hash catalogs and object verification with kit-made catalogs, embedded
// containers and revocation databases.
#include "VerifyTestUtil.h"

#include "CertificateTables.h"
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

const Bytes kName = MixedName("program.exe");

class ObjectVerificationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_h = new kit::Hierarchy(kit::MakeHierarchy()); }
    static void TearDownTestSuite() { delete s_h; }

    // A verifier over the hierarchy's root with |container| (none when empty).
    VerifierPtr MakeVerifier(const Bytes& container = {})
    {
        JvtTrustedRoot root{s_h->root.certificate.data(), s_h->root.certificate.size()};
        JvtVerifier* verifier = nullptr;
        EXPECT_EQ(
            JvtCreateVerifier(&root, 1, container.empty() ? nullptr : container.data(), container.size(), &verifier),
            jvtOk);
        return VerifierPtr(verifier);
    }

    static Bytes Catalog(const std::vector<Bytes>& digests, const cms::Identity& leaf)
    {
        return cms::WriteCatalog(
            cms::ValidCatalog(digests, leaf, {leaf.certificate}, s_h->tsa, {s_h->tsa.certificate}));
    }

    static JvtResult Load(JvtVerifier* verifier, const Bytes& catalog)
    {
        return JvtLoadSignaturesCatalogByBuffer(verifier, catalog.data(), catalog.size());
    }

    static JvtResult Verify(JvtVerifier* verifier, const Bytes& content, const Bytes& name = kName,
                            const Bytes& purpose = {}, JvtSignatureVerificationResult* result = nullptr)
    {
        ByteSource source{content};
        return JvtVerifyObjectByCallbackWithAdditionalContent(verifier, &ByteSource::Read, &source, name.data(),
                                                              name.size(), purpose.empty() ? nullptr : purpose.data(),
                                                              purpose.size(), result);
    }

    LibraryScope m_library;
    static kit::Hierarchy* s_h;
};
kit::Hierarchy* ObjectVerificationTest::s_h = nullptr;

// Listed, unlisted and renamed files against one trusted catalog.
TEST_F(ObjectVerificationTest, CatalogListsTheFileUnderItsName)
{
    const Bytes listed = {'l', 'i', 's', 't', 'e', 'd'};
    const Bytes unlisted = {'u', 'n', 'l', 'i', 's', 't', 'e', 'd'};
    VerifierPtr verifier = MakeVerifier(kit::SignedContainer(*s_h));
    ASSERT_EQ(Load(verifier.get(), Catalog({cms::CatalogDigest(listed, kName)}, s_h->codeLeaf)), jvtOk);

    JvtSignatureVerificationResult result{};
    EXPECT_EQ(Verify(verifier.get(), listed, kName, kit::CodePurposeOid(), &result), jvtOk);
    EXPECT_TRUE(result.verificationResultFlags & jvtSignatureVerificationTrusted);
    EXPECT_TRUE(result.verificationResultFlags & jvtSignatureVerificationCatalog);
    EXPECT_FALSE(result.verificationResultFlags & jvtSignatureVerificationRevocationCheckSkipped);
    EXPECT_EQ(result.checkedContentSize, listed.size());
    EXPECT_EQ(result.embeddedSignatureSize, 0u);

    EXPECT_EQ(Verify(verifier.get(), unlisted), jvtErrUntrusted);
    EXPECT_EQ(Verify(verifier.get(), listed, MixedName("renamed.exe")), jvtErrUntrusted);
    // A purpose the signer's leaf does not cover.
    EXPECT_EQ(Verify(verifier.get(), listed, kName, cms::Oid("1.3.6.1.4.1.32473.1800.5.2")), jvtErrUntrusted);
    // A parent arc of the leaf's purpose covers it.
    EXPECT_EQ(Verify(verifier.get(), listed, kName, cms::Oid("1.3.6.1.4.1.32473.1800.5")), jvtOk);

    // The buffer and ready-digest forms agree.
    EXPECT_EQ(JvtVerifyObjectByBufferWithAdditionalContent(verifier.get(), listed.data(), listed.size(), kName.data(),
                                                           kName.size(), nullptr, 0, nullptr),
              jvtOk);
    Bytes digest = cms::Streebog256(listed);
    EXPECT_EQ(JvtVerifyHashWithAdditionalContent(verifier.get(), jvtGost3411_2012_256, digest.data(), digest.size(),
                                                 kName.data(), kName.size(), nullptr, 0, nullptr),
              jvtOk);
    EXPECT_EQ(JvtVerifyHash(verifier.get(), jvtGost3411_2012_512, digest.data(), digest.size(), nullptr, 0, nullptr),
              jvtErrNotImplemented);
    EXPECT_EQ(JvtVerifyHash(verifier.get(), jvtGost3411_2012_256, digest.data(), 31, nullptr, 0, nullptr),
              jvtErrInvalidArgument);
}

// Without a revocation database the verifier works and says the check was
// skipped.
TEST_F(ObjectVerificationTest, NoDatabaseMarksEveryAnswer)
{
    const Bytes content = {'x'};
    VerifierPtr verifier = MakeVerifier();
    ASSERT_EQ(Load(verifier.get(), Catalog({cms::CatalogDigest(content, kName)}, s_h->codeLeaf)), jvtOk);
    JvtSignatureVerificationResult result{};
    EXPECT_EQ(Verify(verifier.get(), content, kName, {}, &result), jvtOk);
    EXPECT_TRUE(result.verificationResultFlags & jvtSignatureVerificationRevocationCheckSkipped);
    EXPECT_TRUE(result.verificationResultFlags & jvtSignatureVerificationTrusted);
}

// The catalog of a PE file lists the hash with CheckSum and the certificate
// table entry as zeros, so a checksum changed after signing does not matter.
TEST_F(ObjectVerificationTest, PeChecksumChangedAfterSigning)
{
    Bytes image = PeImage();
    VerifierPtr verifier = MakeVerifier(kit::SignedContainer(*s_h));
    ASSERT_EQ(Load(verifier.get(), Catalog({cms::CatalogDigest(PeMasked(image), kName)}, s_h->codeLeaf)), jvtOk);
    JvtSignatureVerificationResult result{};
    EXPECT_EQ(Verify(verifier.get(), image, kName, {}, &result), jvtOk);
    EXPECT_EQ(result.fileFormat, jvtFileFormatPortableExecutable32);
    PutLe32(image, kPeChecksumOffset, 0xCAFEBABE);
    EXPECT_EQ(Verify(verifier.get(), image), jvtOk);
    image[kPeChecksumOffset + 8] ^= 1;  // a byte beside it is covered
    EXPECT_EQ(Verify(verifier.get(), image), jvtErrUntrusted);
}

// A catalog whose signer is revoked does not load; a revoked signature of
// one file leaves the other files of the catalog trusted.
TEST_F(ObjectVerificationTest, RevokedSignerAndRevokedSignature)
{
    const Bytes first = {'o', 'n', 'e'}, second = {'t', 'w', 'o'};
    const Bytes catalog = Catalog({cms::CatalogDigest(first, kName), cms::CatalogDigest(second, kName)}, s_h->codeLeaf);
    const Bytes leafSerial = kit::SerialOf(s_h->codeLeaf.certificate);

    // Revoked at the signing time: revoked. A tick later: not yet.
    VerifierPtr revokedSigner =
        MakeVerifier(kit::SignedContainer(*s_h, {rw::RevokedCertificate{leafSerial, cms::kSigningTime}}));
    EXPECT_EQ(Load(revokedSigner.get(), catalog), jvtErrUntrusted);
    EXPECT_EQ(revokedSigner->hashCatalogsList->hashCatalogItemsSize, 0u);
    EXPECT_EQ(Verify(revokedSigner.get(), first), jvtErrUntrusted);
    VerifierPtr laterRevocation =
        MakeVerifier(kit::SignedContainer(*s_h, {rw::RevokedCertificate{leafSerial, cms::kSigningTime + 1}}));
    EXPECT_EQ(Load(laterRevocation.get(), catalog), jvtOk);
    EXPECT_EQ(Verify(laterRevocation.get(), first), jvtOk);

    VerifierPtr revokedSignature = MakeVerifier(
        kit::SignedContainer(*s_h, {}, {rw::RevokedSignature{1, cms::CatalogDigest(first, kName), leafSerial}}));
    ASSERT_EQ(Load(revokedSignature.get(), catalog), jvtOk);
    JvtSignatureVerificationResult result{};
    EXPECT_EQ(Verify(revokedSignature.get(), first, kName, {}, &result), jvtErrUntrusted);
    EXPECT_TRUE(result.verificationResultFlags & jvtSignatureVerificationRevoked);
    EXPECT_EQ(Verify(revokedSignature.get(), second), jvtOk);
}

// The first catalog's signer lacks the required purpose; the second trusts
// the file.
TEST_F(ObjectVerificationTest, OnlyTheSecondCatalogIsTrusted)
{
    const Bytes content = {'b', 'o', 't', 'h'};
    const Bytes digest = cms::CatalogDigest(content, kName);
    cms::Identity narrow = kit::IssueCodeLeaf(*s_h, {"1.3.6.1.4.1.32473.1800.5.9"}, {0x21, 0x09});
    VerifierPtr verifier = MakeVerifier();
    ASSERT_EQ(Load(verifier.get(), Catalog({digest}, narrow)), jvtOk);
    EXPECT_EQ(Verify(verifier.get(), content, kName, kit::CodePurposeOid()), jvtErrUntrusted);
    ASSERT_EQ(Load(verifier.get(), Catalog({digest}, s_h->codeLeaf)), jvtOk);
    EXPECT_EQ(verifier->hashCatalogsList->hashCatalogItemsSize, 2u);
    JvtSignatureVerificationResult result{};
    EXPECT_EQ(Verify(verifier.get(), content, kName, kit::CodePurposeOid(), &result), jvtOk);
    EXPECT_FALSE(result.verificationResultFlags & jvtSignatureVerificationInvalidPurpose);
}

// Digests listed under the 512-bit algorithm are never compared.
TEST_F(ObjectVerificationTest, CatalogUnder512BitAlgorithmIsNeverSearched)
{
    const Bytes content = {'5', '1', '2'};
    cms::CatalogPlan plan =
        cms::ValidCatalog({}, s_h->codeLeaf, {s_h->codeLeaf.certificate}, s_h->tsa, {s_h->tsa.certificate});
    plan.entries[0].digestAlgorithm = cms::AlgorithmIdentifier(cms::Oid(cms::kOidStreebog512));
    plan.entries[0].items.push_back(cms::HashItem{cms::CatalogDigest(content, kName), {}});
    VerifierPtr verifier = MakeVerifier();
    ASSERT_EQ(Load(verifier.get(), cms::WriteCatalog(plan)), jvtOk);
    EXPECT_EQ(Verify(verifier.get(), content), jvtErrUntrusted);
}

// What is not a catalog, and what is not trusted.
TEST_F(ObjectVerificationTest, CatalogLoadingCodes)
{
    cms::SignedDataPlan otherType;
    otherType.contentType = cms::Oid(cms::kOidData);
    otherType.content = {1, 2, 3};
    otherType.certificates = {s_h->codeLeaf.certificate};
    otherType.signers.push_back(cms::ValidSigner(s_h->codeLeaf, s_h->tsa, {s_h->tsa.certificate}));

    cms::CatalogPlan untrusted =
        cms::ValidCatalog({Bytes(32, 1)}, s_h->codeLeaf, {s_h->codeLeaf.certificate}, s_h->tsa, {s_h->tsa.certificate});
    untrusted.signedData.signers[0].signerInfo.corruptSignature = true;

    struct
    {
        const char* name;
        Bytes body;
        JvtResult expected;
    } cases[] = {
        {"not CMS", Bytes{'h', 'e', 'l', 'l', 'o'}, jvtErrInvalidFormat},
        {"content info of another type", cms::WriteContentInfo(cms::Oid(cms::kOidData), Bytes{0x04, 0x01, 0x00}),
         jvtErrInvalidFormat},
        {"trusted signed data of another content type", cms::WriteSignedDataContentInfo(otherType),
         jvtErrInvalidFormat},
        {"signature does not verify", cms::WriteCatalog(untrusted), jvtErrUntrusted},
        {"valid", Catalog({Bytes(32, 2)}, s_h->codeLeaf), jvtOk},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VerifierPtr verifier = MakeVerifier();
        EXPECT_EQ(Load(verifier.get(), c.body), c.expected);
        EXPECT_EQ(verifier->hashCatalogsList->hashCatalogItemsSize, c.expected == jvtOk ? 1u : 0u);
        ByteSource source{c.body};
        EXPECT_EQ(JvtLoadSignaturesCatalogByCallback(verifier.get(), &ByteSource::Read, &source), c.expected);
    }

    VerifierPtr verifier = MakeVerifier();
    Bytes empty;
    EXPECT_EQ(JvtLoadSignaturesCatalogByBuffer(verifier.get(), empty.data(), 0), jvtErrInvalidArgument);
    // Through a callback an empty stream is no catalog.
    ByteSource nothing{};
    EXPECT_EQ(JvtLoadSignaturesCatalogByCallback(verifier.get(), &ByteSource::Read, &nothing), jvtErrInvalidFormat);
    ByteSource failing{{1, 2, 3}, 0};
    EXPECT_EQ(JvtLoadSignaturesCatalogByCallback(verifier.get(), &ByteSource::Read, &failing), -16);
    // A callback that claims more bytes than the room it was given is a
    // failed read, not a licence to copy past the scratch buffer.
    ByteSource lying{{1, 2, 3}};
    lying.overReport = true;
    EXPECT_EQ(JvtLoadSignaturesCatalogByCallback(verifier.get(), &ByteSource::Read, &lying), jvtErrCallbackRead);
}

// A file that ends in a trusted embedded container needs no catalog; bytes
// appended after the container take its verdict away.
TEST_F(ObjectVerificationTest, EmbeddedContainerCoversOnlyWhatPrecedesIt)
{
    const Bytes content = {'s', 'i', 'g', 'n', 'e', 'd', ' ', 'f', 'i', 'l', 'e'};
    const Bytes signedFile = kit::SignWithContainer(content, s_h->codeLeaf, *s_h, &kName);
    VerifierPtr verifier = MakeVerifier(kit::SignedContainer(*s_h));

    JvtSignatureVerificationResult result{};
    EXPECT_EQ(Verify(verifier.get(), signedFile, kName, kit::CodePurposeOid(), &result), jvtOk);
    EXPECT_TRUE(result.verificationResultFlags & jvtSignatureVerificationEmbedded);
    EXPECT_EQ(result.checkedContentSize, content.size());
    EXPECT_EQ(result.embeddedSignatureSize, signedFile.size() - content.size());

    // Another name: the signature covers H(H(content) || name).
    EXPECT_EQ(Verify(verifier.get(), signedFile, MixedName("other.exe")), jvtErrUntrusted);

    Bytes appended = signedFile;
    appended.push_back('!');
    EXPECT_EQ(Verify(verifier.get(), appended, kName, {}, &result), jvtErrUntrusted);
    EXPECT_EQ(result.embeddedSignatureSize, 0u);
    EXPECT_EQ(result.checkedContentSize, appended.size());

    // The catalog still decides for the appended file.
    ASSERT_EQ(Load(verifier.get(), Catalog({cms::CatalogDigest(appended, kName)}, s_h->codeLeaf)), jvtOk);
    EXPECT_EQ(Verify(verifier.get(), appended), jvtOk);
}

// A PE image may carry its certificate table after the container when the
// covered header names exactly that table (here one record holding a short
// DER element; what a table must hold is pinned below).
TEST_F(ObjectVerificationTest, PeCertificateTableAfterTheContainer)
{
    const Bytes image = PeImage(700);
    const Bytes table = {0x10, 0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00,
                         0x04, 0x02, 0xAA, 0xBB, 0x00, 0x00, 0x00, 0x00};
    const Bytes container =
        kit::Container(kit::EmbeddedPayload(kit::EmbeddedDigest(PeMasked(image), &kName), s_h->codeLeaf, *s_h));
    VerifierPtr verifier = MakeVerifier();

    auto build = [&](std::uint32_t tableOffset, std::uint32_t tableSize, const Bytes& tail)
    {
        Bytes file = image;
        PutLe32(file, kPeSecurityEntryOffset, tableOffset);
        PutLe32(file, kPeSecurityEntryOffset + 4, tableSize);
        file.insert(file.end(), container.begin(), container.end());
        file.insert(file.end(), tail.begin(), tail.end());
        return file;
    };
    const std::uint32_t end = static_cast<std::uint32_t>(image.size() + container.size());
    const std::uint32_t size = static_cast<std::uint32_t>(table.size());
    Bytes longer = table;
    longer.push_back(0);
    struct
    {
        const char* name;
        Bytes file;
        JvtResult expected;
    } cases[] = {
        {"no table", build(0, 0, {}), jvtOk},
        {"table right after the container", build(end, size, table), jvtOk},
        {"entry names fewer bytes than follow", build(end, size, longer), jvtErrUntrusted},
        {"entry starts inside the container", build(end - 1, size + 1, table), jvtErrUntrusted},
        {"entry names no table", build(0, 0, table), jvtErrUntrusted},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Verify(verifier.get(), c.file), c.expected);
    }

    // A header that lies after the covered bytes proves nothing: the DOS
    // header's e_lfanew points past the container, into a tail that names
    // itself as the certificate table.
    auto signDos = [&](std::uint32_t lfanew, std::size_t padding)
    {
        Bytes dos(128 + padding, 'd');
        dos[0] = 'M';
        dos[1] = 'Z';
        PutLe32(dos, 60, lfanew);
        return kit::SignWithContainer(dos, s_h->codeLeaf, *s_h, &kName);
    };
    std::size_t containerSize = signDos(0, 0).size() - 128;
    std::size_t padding = (4 - (128 + containerSize) % 4) % 4;
    const std::uint32_t lfanew = static_cast<std::uint32_t>(128 + padding + containerSize);
    Bytes signedDos = signDos(lfanew, padding);
    ASSERT_EQ(signedDos.size(), lfanew);
    EXPECT_EQ(Verify(verifier.get(), signedDos), jvtOk);
    Bytes tail(248, 0);
    tail[0] = 'P';
    tail[1] = 'E';
    tail[24] = 0x0B;
    tail[25] = 0x01;
    PutLe32(tail, 24 + 92, 16);
    PutLe32(tail, 152, lfanew);
    PutLe32(tail, 156, static_cast<std::uint32_t>(tail.size()));
    Bytes forged = signedDos;
    forged.insert(forged.end(), tail.begin(), tail.end());
    JvtSignatureVerificationResult result{};
    EXPECT_EQ(Verify(verifier.get(), forged, kName, {}, &result), jvtErrUntrusted);
    EXPECT_EQ(result.fileFormat, jvtFileFormatPortableExecutable32);
}

// Behind the container of a signed PE32 or PE32+ image only a well-formed
// attribute certificate table may follow: every hash reads the entry that
// names the table as zeros, so whoever appends bytes can write the entry as
// well. The buffer and callback forms agree; the catalog still decides for
// the whole file.
TEST_F(ObjectVerificationTest, OnlyAnAttributeCertificateTableMayFollowTheContainer)
{
    const std::string vectors = NVS_ATTRIBUTE_CERTIFICATE_DIR;
    const Bytes signedData = nvs_test::ReadVectorFile(vectors + "/signed-data.der");
    const Bytes record = nvs_test::ReadVectorFile(vectors + "/attribute-certificate.bin");
    EXPECT_EQ(nvs_test::AttributeCertificate(signedData), record);  // our record writer agrees with the script
    const std::vector<nvs_test::CertificateTableCase> cases = nvs_test::CertificateTableCases(signedData, record);

    VerifierPtr verifier = MakeVerifier();
    Bytes refused;
    for (const std::uint16_t magic : {0x10b, 0x20b})
    {
        Bytes signedImage = nvs_test::BuildPe(magic, 512);
        const Bytes container = kit::Container(
            kit::EmbeddedPayload(kit::EmbeddedDigest(nvs_test::MaskedPe(signedImage), &kName), s_h->codeLeaf, *s_h));
        signedImage.insert(signedImage.end(), container.begin(), container.end());
        ASSERT_EQ(Verify(verifier.get(), signedImage, kName, kit::CodePurposeOid()), jvtOk);

        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(magic == 0x10b ? "PE32: " : "PE32+: ") + c.name);
            const Bytes file = nvs_test::WithCertificateTable(signedImage, c.table, c.entrySize);
            const JvtResult expected = c.valid ? jvtOk : jvtErrUntrusted;
            JvtSignatureVerificationResult result{};
            EXPECT_EQ(Verify(verifier.get(), file, kName, kit::CodePurposeOid(), &result), expected);
            EXPECT_EQ(result.embeddedSignatureSize, c.valid ? container.size() : 0u);
            EXPECT_EQ(JvtVerifyObjectByBufferWithAdditionalContent(verifier.get(), file.data(), file.size(),
                                                                   kName.data(), kName.size(), nullptr, 0, nullptr),
                      expected);
            if (!c.valid)
                refused = file;
        }
    }

    ASSERT_EQ(Load(verifier.get(), Catalog({cms::CatalogDigest(nvs_test::MaskedPe(refused), kName)}, s_h->codeLeaf)),
              jvtOk);
    EXPECT_EQ(Verify(verifier.get(), refused), jvtOk);
}

// A malformed container is a verdict, not an error: the catalog decides.
TEST_F(ObjectVerificationTest, MalformedContainerFallsBackToTheCatalog)
{
    const Bytes content = {'m', 'a', 'l'};
    Bytes file = content;
    Bytes bad = kit::Container({0x30, 0x03, 0x01, 0x01, 0xFF});
    file.insert(file.end(), bad.begin(), bad.end());
    VerifierPtr verifier = MakeVerifier();
    JvtSignatureVerificationResult result{};
    EXPECT_EQ(Verify(verifier.get(), file, kName, {}, &result), jvtErrUntrusted);
    EXPECT_TRUE(result.verificationResultFlags & jvtSignatureVerificationMalformedContent);
    ASSERT_EQ(Load(verifier.get(), Catalog({cms::CatalogDigest(file, kName)}, s_h->codeLeaf)), jvtOk);
    EXPECT_EQ(Verify(verifier.get(), file), jvtOk);

    ByteSource failing{file, 1};
    EXPECT_EQ(JvtVerifyObjectByCallbackWithAdditionalContent(verifier.get(), &ByteSource::Read, &failing, kName.data(),
                                                             kName.size(), nullptr, 0, nullptr),
              jvtErrCallbackRead);
}

}  // namespace
