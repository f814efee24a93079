// What a crafted signature can cost, counted in signature verifications
// rather than time: the primitive verification and the hashing of
// certificates' signed bytes are wrapped at link time to be counted. Each
// shape of the craft kit is verified in the three places a check meets one:
// as a catalog, as an object's embedded container and as a revocation
// database's.
#include "VerifyTestUtil.h"

#include "cmskit.h"
#include "craftkit.h"
#include "rdbkit.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace
{
std::size_t s_verifications = 0;
std::size_t s_largeDigests = 0;
std::size_t s_largeSize = SIZE_MAX;
}  // namespace

extern "C"
{
    int __real_Gost_R34_10_2012_verify(void* handle, const void* digest, size_t digestSize, const void* signature,
                                       size_t signatureSize);

    int __wrap_Gost_R34_10_2012_verify(void* handle, const void* digest, size_t digestSize, const void* signature,
                                       size_t signatureSize)
    {
        ++s_verifications;
        return __real_Gost_R34_10_2012_verify(handle, digest, digestSize, signature, signatureSize);
    }

    JvtResult __real_JvtDigestOfBytes(JvtHashAlgorithmId hashAlgorithm, const uint8_t* data, size_t size,
                                      uint8_t* digest, size_t* digestSize);

    JvtResult __wrap_JvtDigestOfBytes(JvtHashAlgorithmId hashAlgorithm, const uint8_t* data, size_t size,
                                      uint8_t* digest, size_t* digestSize)
    {
        if (size >= s_largeSize)
            ++s_largeDigests;
        return __real_JvtDigestOfBytes(hashAlgorithm, data, size, digest, digestSize);
    }
}

namespace
{

using namespace nvs_jvt_test;
namespace kit = nvs::rdbkit;
namespace craft = nvs::craftkit;

constexpr std::size_t kBound = jvtMaxSignatureChecksPerVerification;
// A real signer info: its content chain's link, its content signature, its
// token's chain link and the token's signature.
constexpr std::size_t kGenuine = 4;
constexpr std::size_t kLargeFiller = 64 * 1024;

struct Count
{
    JvtResult result;
    std::size_t verifications;
    std::size_t largeDigests;
};

// Runs |verify| with the counters at zero.
Count counted(const std::function<JvtResult()>& verify)
{
    s_verifications = 0;
    s_largeDigests = 0;
    const JvtResult result = verify();
    return Count{result, s_verifications, s_largeDigests};
}

VerifierPtr verifierOf(const kit::Hierarchy& h, const Bytes& database = {})
{
    const JvtTrustedRoot root{h.root.certificate.data(), h.root.certificate.size()};
    JvtVerifier* verifier = nullptr;
    EXPECT_EQ(JvtCreateVerifier(&root, 1, database.empty() ? nullptr : database.data(), database.size(), &verifier),
              jvtOk);
    return VerifierPtr(verifier);
}

TEST(SignatureCheckCount, EachShapeCostsAtMostWhatTheDesignAllows)
{
    LibraryScope library;
    const kit::Hierarchy h = kit::MakeHierarchy();
    const craft::Target code{h.root.certificate, h.codeLeaf, h.tsa};
    const craft::Target crl{h.root.certificate, h.crlLeaf, h.tsa};
    const Bytes content(4096, 0x42);
    const Bytes digest = kit::EmbeddedDigest(content);
    // Creating a verifier checks its root's self-signature once; a database
    // costs what is counted beyond that.
    const std::size_t creation = counted([&] { return verifierOf(h) ? jvtOk : jvtErrUnknown; }).verifications;

    enum Outcome
    {
        Trusted,
        Untrusted,
        Refused
    };
    struct Case
    {
        const char* name;
        craft::Shape shape;
        Outcome outcome;
        std::size_t verifications;
    };
    const auto shape = [](std::size_t fillers, std::size_t chain, std::size_t forged, std::size_t genuine)
    {
        craft::Shape s;
        s.fillers = fillers;
        s.chainSignerInfos = chain;
        s.forgedCopies = forged;
        s.genuineCopies = genuine;
        return s;
    };
    craft::Shape largeFiller = shape(1, 0, 0, 0);
    largeFiller.signerInfosPerFiller = 200;
    largeFiller.fillerExtraBytes = kLargeFiller;
    const Case kCases[] = {
        // Each filler is one failing link to the root; the bound ends them.
        {"fillers past the bound, then a self-made chain and the genuine signer info", shape(200, 40, 0, 1), Refused,
         kBound},
        {"fillers past the bound, then copies of the genuine signer info", shape(200, 0, 0, 20), Refused, kBound},
        {"fillers within the bound, then the chain and the genuine signer info", shape(kBound - 20, 40, 0, 1), Trusted,
         kBound - 20 + 1 + kGenuine},
        // Copies cost what one costs.
        {"copies of the genuine signer info", shape(0, 0, 0, 300), Trusted, kGenuine},
        // The chain's link to the root is checked first, once.
        {"a self-made chain of ten under the root's name", shape(0, 300, 0, 0), Untrusted, 1},
        // Each forged content signature under the genuine chain is a check
        // of its own.
        {"forged signatures past the bound, then the genuine signer info", shape(0, 0, 200, 1), Refused, kBound},
        {"forged signatures within the bound, then the genuine signer info", shape(0, 0, kBound / 2, 1), Trusted,
         1 + kBound / 2 + kGenuine - 1},
        {"a large filler named by many signer infos", largeFiller, Untrusted, 1},
    };

    s_largeSize = kLargeFiller;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const JvtResult expected = c.outcome == Trusted     ? JvtResult(jvtOk)
                                   : c.outcome == Untrusted ? JvtResult(jvtErrUntrusted)
                                                            : JvtResult(jvtErrTooManySignatureChecks);
        const bool large = c.shape.fillerExtraBytes != 0;
        {
            SCOPED_TRACE("as a catalog");
            const Bytes catalog = craft::Catalog(code, c.shape, {digest});
            const VerifierPtr verifier = verifierOf(h);
            const Count n = counted(
                [&] { return JvtLoadSignaturesCatalogByBuffer(verifier.get(), catalog.data(), catalog.size()); });
            EXPECT_EQ(n.result, expected);
            EXPECT_EQ(n.verifications, c.verifications);
            EXPECT_EQ(n.largeDigests, large ? 1u : 0u);
        }
        {
            SCOPED_TRACE("as an embedded container");
            Bytes file = content;
            const Bytes container = craft::EmbeddedContainer(code, c.shape, digest);
            file.insert(file.end(), container.begin(), container.end());
            const VerifierPtr verifier = verifierOf(h);
            JvtSignatureVerificationResult record{};
            const Count n = counted(
                [&] { return JvtVerifyObjectByBuffer(verifier.get(), file.data(), file.size(), nullptr, 0, &record); });
            EXPECT_EQ(n.result, expected);
            EXPECT_EQ(n.verifications, c.verifications);
            EXPECT_EQ(n.largeDigests, large ? 1u : 0u);
        }
        {
            SCOPED_TRACE("as a revocation database");
            const Bytes database = craft::RevocationDatabase(crl, c.shape, h.rootSerial);
            const JvtTrustedRoot root{h.root.certificate.data(), h.root.certificate.size()};
            JvtVerifier* verifier = nullptr;
            const Count n =
                counted([&] { return JvtCreateVerifier(&root, 1, database.data(), database.size(), &verifier); });
            EXPECT_EQ(n.result, expected);
            EXPECT_EQ(n.verifications - creation, c.verifications);
            EXPECT_EQ(n.largeDigests, large ? 1u : 0u);
            if (verifier != nullptr)
            {
                EXPECT_EQ(JvtDeleteVerifier(verifier), jvtOk);
            }
        }
    }
    s_largeSize = SIZE_MAX;
}

// The embedded container of a file is refused, and the file is still
// trusted when a catalog lists it: the refusal is of the container, not of
// the file.
TEST(SignatureCheckCount, ARefusedContainerLeavesTheCatalogToDecide)
{
    LibraryScope library;
    const kit::Hierarchy h = kit::MakeHierarchy();
    const craft::Target code{h.root.certificate, h.codeLeaf, h.tsa};
    const Bytes content(4096, 0x42);
    Bytes file = content;
    const Bytes container = craft::EmbeddedContainer(
        code,
        []
        {
            craft::Shape s;
            s.fillers = kBound + 1;
            return s;
        }(),
        kit::EmbeddedDigest(content));
    file.insert(file.end(), container.begin(), container.end());

    const VerifierPtr verifier = verifierOf(h);
    JvtSignatureVerificationResult record{};
    EXPECT_EQ(JvtVerifyObjectByBuffer(verifier.get(), file.data(), file.size(), nullptr, 0, &record),
              jvtErrTooManySignatureChecks);
    EXPECT_NE(record.embeddedSignatureSize, 0u);
    EXPECT_EQ(record.verificationResultFlags & jvtSignatureVerificationTrusted, 0u);

    // A catalog that lists the whole file, container and all.
    const Bytes catalog = nvs::cmskit::WriteCatalog(nvs::cmskit::ValidCatalog(
        {nvs::cmskit::Streebog256(file)}, h.codeLeaf, {h.codeLeaf.certificate}, h.tsa, {h.tsa.certificate}));
    ASSERT_EQ(JvtLoadSignaturesCatalogByBuffer(verifier.get(), catalog.data(), catalog.size()), jvtOk);
    EXPECT_EQ(JvtVerifyObjectByBuffer(verifier.get(), file.data(), file.size(), nullptr, 0, &record), jvtOk);
    EXPECT_NE(record.verificationResultFlags & jvtSignatureVerificationCatalog, 0u);
}

}  // namespace

// Copies of a signer info are one signer to a catalog's lookups: an object
// looked up meets each distinct trusted signer once, however many copies the
// catalog holds (here none covers the purpose asked for, so the lookup
// walks them all).
TEST(SignatureCheckCount, CopiesOfASignerInfoAreOneSignerOfTheCatalog)
{
    LibraryScope library;
    const kit::Hierarchy h = kit::MakeHierarchy();
    const craft::Target code{h.root.certificate, h.codeLeaf, h.tsa};
    const Bytes digest(32, 0x5D);
    craft::Shape copies;
    copies.genuineCopies = 300;
    const Bytes catalog = craft::Catalog(code, copies, {digest});
    const VerifierPtr verifier = verifierOf(h);
    ASSERT_EQ(JvtLoadSignaturesCatalogByBuffer(verifier.get(), catalog.data(), catalog.size()), jvtOk);

    const Bytes otherPurpose = nvs::cmskit::Oid("1.2.3");
    JvtSignatureVerificationResultHandlerImpl handler;
    JvtSignatureVerificationResultHandlerImpl_Init(&handler);
    EXPECT_EQ(JvtVerifyHash_Ex(verifier.get(), jvtGost3411_2012_256, digest.data(), digest.size(), otherPurpose.data(),
                               otherPurpose.size(), JvtSignatureVerificationResultHandlerImpl_CastToBasePtr(&handler)),
              jvtErrUntrusted);
    EXPECT_EQ(handler.amountOfHashesFound, 1u);
    JvtSignatureVerificationResultHandlerImpl_Clean(&handler);
    EXPECT_EQ(JvtVerifyHash(verifier.get(), jvtGost3411_2012_256, digest.data(), digest.size(), nullptr, 0, nullptr),
              jvtOk);
}

// The signed data of one embedded container share one bound: a container of
// many signed data costs no more than one, whatever it holds.
TEST(SignatureCheckCount, TheSignedDataOfAContainerShareTheBound)
{
    LibraryScope library;
    const kit::Hierarchy h = kit::MakeHierarchy();
    const craft::Target code{h.root.certificate, h.codeLeaf, h.tsa};
    const craft::Target crl{h.root.certificate, h.crlLeaf, h.tsa};
    craft::Shape shape;
    shape.fillers = kBound / 2 + 10;
    shape.signedData = 3;
    const Bytes content(4096, 0x42);
    Bytes file = content;
    const Bytes container = craft::EmbeddedContainer(code, shape, kit::EmbeddedDigest(content));
    file.insert(file.end(), container.begin(), container.end());

    const VerifierPtr verifier = verifierOf(h);
    JvtSignatureVerificationResult record{};
    const Count object =
        counted([&] { return JvtVerifyObjectByBuffer(verifier.get(), file.data(), file.size(), nullptr, 0, &record); });
    EXPECT_EQ(object.result, jvtErrTooManySignatureChecks);
    EXPECT_EQ(object.verifications, kBound);

    const std::size_t creation = counted([&] { return verifierOf(h) ? jvtOk : jvtErrUnknown; }).verifications;
    const Bytes database = craft::RevocationDatabase(crl, shape, h.rootSerial);
    const JvtTrustedRoot root{h.root.certificate.data(), h.root.certificate.size()};
    JvtVerifier* withDatabase = nullptr;
    const Count created =
        counted([&] { return JvtCreateVerifier(&root, 1, database.data(), database.size(), &withDatabase); });
    EXPECT_EQ(created.result, jvtErrTooManySignatureChecks);
    EXPECT_EQ(created.verifications - creation, kBound);
    EXPECT_EQ(withDatabase, nullptr);
}
