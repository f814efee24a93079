// Verification against a hash catalog, through the real container-signature
// library with fixtures of the CMS and revocation kits. The verifier calls
// are wrapped at link time (--wrap) so that every created verifier can be
// matched with its deletion, and the object verifications so that they can
// be counted and, on demand, one answer replaced.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "CheckSignatureException.h"
#include "CheckSignatureResult.h"
#include "CustomCertificatePurpose.h"
#include "FileReader.h"
#include "FilesTestSupport.h"
#include "JvtException.h"
#include "JvtWrapper.h"
#include "MixedNameBytes.h"
#include "cmskit.h"
#include "jvt.h"
#include "jvt_verification.h"
#include "rdbkit.h"

// The link-time wrapping renames the library's own entry points to these __real_ names, and the
// wrappers below call them to reach the library.
extern "C"
{
    JvtResult __real_JvtCreateVerifier(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                                       const uint8_t* revocationDatabaseContainer,
                                       size_t revocationDatabaseContainerSize, JvtVerifier** newVerifier);
    JvtResult __real_JvtDeleteVerifier(JvtVerifier* verifier);
    JvtResult __real_JvtVerifyObjectByCallback(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                               void* callbackContext, const uint8_t* requiredPurpose,
                                               size_t requiredPurposeSize,
                                               JvtSignatureVerificationResult* verificationResult);
    JvtResult __real_JvtVerifyObjectByCallbackWithAdditionalContent(
        JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction, void* callbackContext,
        const uint8_t* additionalContentData, size_t additionalContentSize, const uint8_t* requiredPurpose,
        size_t requiredPurposeSize, JvtSignatureVerificationResult* verificationResult);
}

namespace
{
// What the wrappers saw.
struct LibraryCalls
{
    // Counts only creations the library reports as non-negative; a failed creation adds nothing.
    int verifiersCreated = 0;
    int verifiersDeleted = 0;
    // Handles created and not yet deleted. TearDown requires this to be empty.
    std::vector<JvtVerifier*> live;
    int plainVerifications = 0;
    int mixedVerifications = 0;
    // Copies of the additional content passed to each mixed verification, in call order, so index
    // 0 belongs to the first file checked.
    std::vector<std::vector<uint8_t>> additionalContents;
    std::vector<std::vector<uint8_t>> purposes;
    // Set only when a verification receives a null purpose pointer together with size 0.
    bool nullPurposeSeen = false;
    // Verification number |replaceCall| (1-based, both forms counted) answers
    // |replacement| after the library has run.
    int replaceCall = 0;
    JvtResult replacement = 0;

    int verifications() const { return plainVerifications + mixedVerifications; }
};
LibraryCalls g_calls;

// Called after the form's counter has already been incremented, so the running total is the
// 1-based number of the current call. The real library still runs before its answer is replaced.
// With replaceCall left at 0 no call ever matches, because the total is at least 1 by then.
JvtResult maybeReplace(JvtResult result)
{
    return g_calls.verifications() == g_calls.replaceCall ? g_calls.replacement : result;
}

void notePurpose(const uint8_t* purpose, size_t size)
{
    // A null purpose is recorded as an empty entry, which avoids pointer arithmetic on null.
    g_calls.purposes.emplace_back(purpose, purpose + (purpose ? size : 0));
    if (purpose == nullptr && size == 0)
        g_calls.nullPurposeSeen = true;
}
}  // namespace

extern "C"
{
    JvtResult __wrap_JvtCreateVerifier(const JvtTrustedRoot* trustedRoots, size_t trustedRootsAmount,
                                       const uint8_t* revocationDatabaseContainer,
                                       size_t revocationDatabaseContainerSize, JvtVerifier** newVerifier)
    {
        const JvtResult result = __real_JvtCreateVerifier(trustedRoots, trustedRootsAmount, revocationDatabaseContainer,
                                                          revocationDatabaseContainerSize, newVerifier);
        // Non-negative results count as a successful creation, and the new handle is added to
        // live.
        if (result >= 0)
        {
            ++g_calls.verifiersCreated;
            g_calls.live.push_back(*newVerifier);
        }
        return result;
    }

    JvtResult __wrap_JvtDeleteVerifier(JvtVerifier* verifier)
    {
        // Erases the first matching handle and counts the deletion. A handle never seen is not
        // counted, but the real deletion still runs.
        for (auto it = g_calls.live.begin(); it != g_calls.live.end(); ++it)
        {
            if (*it == verifier)
            {
                g_calls.live.erase(it);
                ++g_calls.verifiersDeleted;
                break;
            }
        }
        return __real_JvtDeleteVerifier(verifier);
    }

    JvtResult __wrap_JvtVerifyObjectByCallback(JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction,
                                               void* callbackContext, const uint8_t* requiredPurpose,
                                               size_t requiredPurposeSize,
                                               JvtSignatureVerificationResult* verificationResult)
    {
        // Counted before the real call, so maybeReplace compares against this call's own number.
        ++g_calls.plainVerifications;
        notePurpose(requiredPurpose, requiredPurposeSize);
        return maybeReplace(__real_JvtVerifyObjectByCallback(verifier, readerCallbackFunction, callbackContext,
                                                             requiredPurpose, requiredPurposeSize, verificationResult));
    }

    JvtResult __wrap_JvtVerifyObjectByCallbackWithAdditionalContent(
        JvtVerifier* verifier, JvtReaderCallback readerCallbackFunction, void* callbackContext,
        const uint8_t* additionalContentData, size_t additionalContentSize, const uint8_t* requiredPurpose,
        size_t requiredPurposeSize, JvtSignatureVerificationResult* verificationResult)
    {
        ++g_calls.mixedVerifications;
        // Copies the additional content before the real call, so the record survives whatever the
        // adapter does with its buffer afterwards.
        g_calls.additionalContents.emplace_back(additionalContentData, additionalContentData + additionalContentSize);
        notePurpose(requiredPurpose, requiredPurposeSize);
        return maybeReplace(__real_JvtVerifyObjectByCallbackWithAdditionalContent(
            verifier, readerCallbackFunction, callbackContext, additionalContentData, additionalContentSize,
            requiredPurpose, requiredPurposeSize, verificationResult));
    }
}

namespace
{
using Bytes = std::vector<uint8_t>;
using nvs::common::CheckSignatureException;
using nvs::common::CheckSignatureResult;
using nvs::crypto::JvtException;
using nvs::crypto::JvtWrapper;
using Results = std::map<std::wstring, CheckSignatureResult>;

const CheckSignatureResult::tagCheckSignatureResult kValid = CheckSignatureResult::ResultValid;
const CheckSignatureResult::tagCheckSignatureResult kNotValid = CheckSignatureResult::ResultNotValid;

using adapters_test::mixedName;

// A 32-bit linear congruential step, with unsigned wrap-around and each byte taken from the top 8
// bits of the state. Different seeds start from different states, giving distinct contents for the
// World's files.
Bytes pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    uint32_t x = 0x9E3779B9u ^ seed;
    for (auto& b : bytes)
    {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

// Builds a purpose record with the dotted text as its wide identifier and the kit's encoding of
// the same OID. RequiredPurpose shows which of these the adapter passes to the library.
nvs::gost::CustomPurposeRecord purposeRecord(const std::string& dotted)
{
    return nvs::gost::CustomPurposeRecord(L"Code", true, nvs::gost::CertificatePurpose(nvs::crypto::Root),
                                          std::wstring(dotted.begin(), dotted.end()), nvs::cmskit::Oid(dotted));
}

// Files and a catalog under one test hierarchy, made once for the suite.
struct World
{
    nvs::rdbkit::Hierarchy h;
    nvs::rdbkit::Hierarchy stranger;  // another root, another signer
    Bytes rdb;                        // a signed revocation database for h's root
    Bytes catalog;                    // lists the files below with their mixed names
    Bytes plainCatalog;               // lists listed.bin without its mixed name
    Bytes strangerCatalog;            // a valid catalog under the other root

    Bytes listed = pattern(3000, 1);
    Bytes cyrillic = pattern(777, 2);
    Bytes big = pattern(0x100000 * 2 + 12345, 3);  // several reads of the library's 1 MiB
    Bytes unlisted = pattern(1500, 4);
    Bytes tamperedOriginal = pattern(2000, 5);
    Bytes tampered;  // tamperedOriginal with one byte changed
    Bytes embedded;  // content and a trusted container over it, not in the catalog

    // The stranger hierarchy gets its own name and root serial, so its root, signer and database
    // are distinct from h's.
    World()
        : h(nvs::rdbkit::MakeHierarchy()), stranger(nvs::rdbkit::MakeHierarchy(
                                               []
                                               {
                                                   nvs::rdbkit::HierarchyPlan plan;
                                                   plan.name = "Stranger";
                                                   plan.rootSerial = {0x10, 0x02};
                                                   return plan;
                                               }()))
    {
        using nvs::cmskit::CatalogDigest;
        tampered = tamperedOriginal;
        // Flipping one bit at offset 1000 leaves the catalog listing the original digest, which
        // the tampered file no longer matches.
        tampered[1000] ^= 0x01;
        const Bytes embeddedName = mixedName(u"embedded.bin");
        // The container is made over a different 900-byte content with the name "embedded.bin".
        // Neither that file nor its digest is listed in any catalog.
        embedded = nvs::rdbkit::SignWithContainer(pattern(900, 6), h.codeLeaf, h, &embeddedName);

        rdb = nvs::rdbkit::SignedContainer(h);
        // Each entry combines the content with the lower-cased name, while SetUp writes some files
        // under mixed case. Only mixing that lower-cases the name can make them match.
        catalog = makeCatalog(h, {CatalogDigest(listed, mixedName(u"listed.bin")),
                                  CatalogDigest(cyrillic, mixedName(u"\u0444\u0430\u0439\u043b.bin")),
                                  CatalogDigest(big, mixedName(u"big.bin")),
                                  CatalogDigest(tamperedOriginal, mixedName(u"tampered.bin"))});
        // Lists only the plain content digest, so only a check without name mixing matches it.
        plainCatalog = makeCatalog(h, {nvs::cmskit::Streebog256(listed)});
        strangerCatalog = makeCatalog(stranger, {CatalogDigest(listed, mixedName(u"listed.bin"))});
    }

    static Bytes makeCatalog(const nvs::rdbkit::Hierarchy& hierarchy, const std::vector<Bytes>& digests)
    {
        return nvs::cmskit::WriteCatalog(nvs::cmskit::ValidCatalog(
            digests, hierarchy.codeLeaf, {hierarchy.codeLeaf.certificate}, hierarchy.tsa, {hierarchy.tsa.certificate}));
    }
};

class JvtCatalogCheck : public ::testing::Test
{
protected:
    // One World is shared by every test in the suite and is deleted in TearDownTestSuite.
    static void SetUpTestSuite() { s_world = new World(); }
    static void TearDownTestSuite()
    {
        delete s_world;
        s_world = nullptr;
    }

    // Each test gets fresh copies of all six files in its own directory.
    void SetUp() override
    {
        files_test::useProgramLocale();
        const World& w = *s_world;
        files_test::writeFile(m_dir.path() / "Listed.BIN", w.listed);
        files_test::writeFile(m_dir.path() / "\xD0\xA4\xD0\xB0\xD0\x99\xD0\x9B.bin", w.cyrillic);
        files_test::writeFile(m_dir.path() / "big.bin", w.big);
        files_test::writeFile(m_dir.path() / "unlisted.bin", w.unlisted);
        files_test::writeFile(m_dir.path() / "tampered.bin", w.tampered);
        files_test::writeFile(m_dir.path() / "embedded.bin", w.embedded);
        // Reset after the files are written and before the test body, so the counters hold only
        // the test's own library calls.
        g_calls = LibraryCalls();
    }

    // Every verifier that was made was deleted, whatever the outcome.
    void TearDown() override
    {
        // Also runs after tests that ended by an exception, so every path out of the check must
        // delete its verifier.
        EXPECT_EQ(g_calls.verifiersDeleted, g_calls.verifiersCreated);
        EXPECT_TRUE(g_calls.live.empty());
    }

    std::wstring file(const std::wstring& name) const { return m_dir.wide(name); }

    // Each call builds its own JvtWrapper, which goes out of scope when the check returns or
    // throws.
    Results check(const std::vector<std::wstring>& files, bool mixName, const Bytes& catalog, const Bytes& root,
                  const Bytes& rdb, const nvs::gost::CustomPurposeRecord& purpose)
    {
        JvtWrapper wrapper;
        return wrapper.checkSignatureByHashContainer(files, mixName, catalog, root, rdb, purpose);
    }

    // Default check: the suite's catalog, root and database, with the code purpose required.
    Results check(const std::vector<std::wstring>& files, bool mixName = true)
    {
        return check(files, mixName, s_world->catalog, s_world->h.root.certificate, s_world->rdb,
                     purposeRecord(nvs::rdbkit::kCodePurpose));
    }

    static World* s_world;
    files_test::TempDir m_dir;
};
World* JvtCatalogCheck::s_world = nullptr;

// The maps must have equal sizes. Each expected path must be present, have its code and carry no
// additional result.
void expectResults(const Results& results,
                   const std::map<std::wstring, CheckSignatureResult::tagCheckSignatureResult>& expected)
{
    ASSERT_EQ(results.size(), expected.size());
    for (const auto& [path, code] : expected)
    {
        SCOPED_TRACE(nvs::convert(path, 0));
        const auto it = results.find(path);
        ASSERT_NE(it, results.end());
        EXPECT_EQ(it->second.getResult(), code);
        EXPECT_FALSE(it->second.additionalResultExists());
    }
}

TEST_F(JvtCatalogCheck, ValidAndNotValidPerFile)
{
    const std::wstring cyrillic = file(L"\u0424\u0430\u0419\u041b.bin");
    // Six paths in one call: one verifier, one mixed verification per path, and results keyed by
    // the paths as given.
    const Results results = check({file(L"Listed.BIN"), cyrillic, file(L"big.bin"), file(L"unlisted.bin"),
                                   file(L"tampered.bin"), file(L"embedded.bin")});
    expectResults(results, {{file(L"Listed.BIN"), kValid},
                            {cyrillic, kValid},
                            {file(L"big.bin"), kValid},
                            {file(L"unlisted.bin"), kNotValid},
                            {file(L"tampered.bin"), kNotValid},
                            // Trusted by its own container, though no catalog lists it.
                            {file(L"embedded.bin"), kValid}});
    EXPECT_EQ(g_calls.verifiersCreated, 1);
    EXPECT_EQ(g_calls.plainVerifications, 0);
    ASSERT_EQ(g_calls.mixedVerifications, 6);
    // The lower-cased last component, UTF-16LE, the 0 unit included.
    EXPECT_EQ(g_calls.additionalContents[0], mixedName(u"listed.bin"));
    EXPECT_EQ(g_calls.additionalContents[1], mixedName(u"\u0444\u0430\u0439\u043b.bin"));
    // The required purpose is the record's identifier content bytes.
    EXPECT_EQ(g_calls.purposes[0], nvs::rdbkit::CodePurposeOid());
}

TEST_F(JvtCatalogCheck, WithoutRevocationDatabase)
{
    // An empty database still lets the verifier be made and the catalog decide.
    const Results results = check({file(L"Listed.BIN"), file(L"unlisted.bin")}, true, s_world->catalog,
                                  s_world->h.root.certificate, {}, purposeRecord(nvs::rdbkit::kCodePurpose));
    expectResults(results, {{file(L"Listed.BIN"), kValid}, {file(L"unlisted.bin"), kNotValid}});
}

TEST_F(JvtCatalogCheck, RepeatedPathKeepsItsFirstResult)
{
    // The third verification, of the first path again, is made to say "not
    // trusted": the path keeps the result of its first verification.
    g_calls.replaceCall = 3;
    g_calls.replacement = jvtErrUntrusted;
    const Results results = check({file(L"Listed.BIN"), file(L"unlisted.bin"), file(L"Listed.BIN")});
    EXPECT_EQ(g_calls.verifications(), 3);
    expectResults(results, {{file(L"Listed.BIN"), kValid}, {file(L"unlisted.bin"), kNotValid}});

    // And the other way round.
    g_calls = LibraryCalls();
    g_calls.replaceCall = 1;
    g_calls.replacement = jvtErrUntrusted;
    expectResults(check({file(L"Listed.BIN"), file(L"Listed.BIN")}), {{file(L"Listed.BIN"), kNotValid}});
}

// Read by position, the list is not copied and each position gets its own
// result, in the order given: a path given twice is answered twice.
TEST_F(JvtCatalogCheck, ResultsByPositionFollowTheList)
{
    // The third position, Listed.BIN again, is answered "not trusted". Unlike the map form, the
    // vector keeps it as a separate result at index 2.
    g_calls.replaceCall = 3;
    g_calls.replacement = jvtErrUntrusted;
    const std::vector<std::wstring> files = {file(L"Listed.BIN"), file(L"unlisted.bin"), file(L"Listed.BIN"),
                                             file(L"embedded.bin")};
    std::vector<std::size_t> asked;
    JvtWrapper wrapper;
    // The overload takes a count and an accessor. asked shows that each index is requested exactly
    // once, in order, rather than the list being copied first.
    const std::vector<CheckSignatureResult> results = wrapper.checkSignatureByHashContainer(
        files.size(),
        [&](std::size_t i) -> const std::wstring&
        {
            asked.push_back(i);
            return files[i];
        },
        true, s_world->catalog, s_world->h.root.certificate, s_world->rdb, purposeRecord(nvs::rdbkit::kCodePurpose));
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3}));
    ASSERT_EQ(results.size(), 4u);
    const CheckSignatureResult::tagCheckSignatureResult expected[] = {kValid, kNotValid, kNotValid, kValid};
    for (std::size_t i = 0; i < results.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].getResult(), expected[i]);
        EXPECT_FALSE(results[i].additionalResultExists());
    }
    ASSERT_EQ(g_calls.mixedVerifications, 4);
    EXPECT_EQ(g_calls.additionalContents[3], mixedName(u"embedded.bin"));
}

TEST_F(JvtCatalogCheck, EmptyListGivesEmptyMap)
{
    // Even an empty list makes exactly one verifier (deleted again, per TearDown) and yields an
    // empty map.
    EXPECT_TRUE(check({}).empty());
    EXPECT_EQ(g_calls.verifiersCreated, 1);
}

TEST_F(JvtCatalogCheck, WithoutMixedNameNoAdditionalContent)
{
    // Entries made with the mixed name do not match; a trusted container
    // made with it does not either.
    expectResults(check({file(L"Listed.BIN"), file(L"embedded.bin")}, false),
                  {{file(L"Listed.BIN"), kNotValid}, {file(L"embedded.bin"), kNotValid}});
    EXPECT_EQ(g_calls.mixedVerifications, 0);
    EXPECT_EQ(g_calls.plainVerifications, 2);

    // An entry of the plain content hash matches.
    g_calls = LibraryCalls();
    expectResults(check({file(L"Listed.BIN")}, false, s_world->plainCatalog, s_world->h.root.certificate, s_world->rdb,
                        purposeRecord(nvs::rdbkit::kCodePurpose)),
                  {{file(L"Listed.BIN"), kValid}});
}

TEST_F(JvtCatalogCheck, RequiredPurpose)
{
    const std::vector<std::wstring> files = {file(L"Listed.BIN"), file(L"embedded.bin")};
    const World& w = *s_world;

    // None required: null and 0 reach the library.
    expectResults(check(files, true, w.catalog, w.h.root.certificate, w.rdb, nvs::gost::CustomPurposeRecord()),
                  {{files[0], kValid}, {files[1], kValid}});
    EXPECT_TRUE(g_calls.nullPurposeSeen);

    // A prefix of the signer's purpose covers it.
    expectResults(check(files, true, w.catalog, w.h.root.certificate, w.rdb, purposeRecord("1.3.6.1.4.1.32473.1800.5")),
                  {{files[0], kValid}, {files[1], kValid}});

    // A purpose the signer does not carry.
    expectResults(
        check(files, true, w.catalog, w.h.root.certificate, w.rdb, purposeRecord("1.3.6.1.4.1.32473.1800.5.2")),
        {{files[0], kNotValid}, {files[1], kNotValid}});
}

// Catalogs that give the verdict of the whole attempt.
TEST_F(JvtCatalogCheck, CatalogVerdicts)
{
    const World& w = *s_world;
    // A key-registry signature file: not CMS signed data.
    const std::string v1 = "NVsw\x01\x00\x00\x00NVrg not a catalog";
    const struct
    {
        const char* name;
        Bytes catalog;
        CheckSignatureResult::tagCheckSignatureResult code;
        const char* text;
    } kCases[] = {
        {"key-registry file", Bytes(v1.begin(), v1.end()), CheckSignatureResult::ResultNotFound,
         "Failed to load Hash Container: Signature(s) not found"},
        {"signed data of another content type",
         nvs::cmskit::WriteSignedDataContentInfo(
             [&]
             {
                 // Starts from a valid catalog's signed-data plan and replaces only its content
                 // type and content, so the signature structure itself is well formed.
                 nvs::cmskit::SignedDataPlan plan =
                     nvs::cmskit::ValidCatalog({}, w.h.codeLeaf, {w.h.codeLeaf.certificate}, w.h.tsa,
                                               {w.h.tsa.certificate})
                         .signedData;
                 plan.contentType = nvs::cmskit::Oid(nvs::cmskit::kOidData);
                 plan.content = {0x31, 0x00};
                 return plan;
             }()),
         CheckSignatureResult::ResultNotFound, "Failed to load Hash Container: Signature(s) not found"},
        {"signer under another root", w.strangerCatalog, CheckSignatureResult::ResultNotValid,
         "Failed to load Hash Container: Signature(s) is(are) not valid"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        g_calls = LibraryCalls();
        try
        {
            check({file(L"Listed.BIN")}, true, c.catalog, w.h.root.certificate, w.rdb,
                  purposeRecord(nvs::rdbkit::kCodePurpose));
            ADD_FAILURE() << "no verdict";
        }
        catch (const CheckSignatureException& e)
        {
            EXPECT_STREQ(e.what(), c.text);
            EXPECT_EQ(e.m_result.getResult(), c.code);
            EXPECT_FALSE(e.m_result.additionalResultExists());
        }
        // In every case the verifier was made and deleted, and no object was verified once the
        // catalog was refused.
        EXPECT_EQ(g_calls.verifiersCreated, 1);
        EXPECT_EQ(g_calls.verifiersDeleted, 1);
        EXPECT_EQ(g_calls.verifications(), 0);
    }
}

// Failures of the run: JvtException with the library's code.
TEST_F(JvtCatalogCheck, LibraryFailures)
{
    const World& w = *s_world;
    const Bytes strangerRdb = nvs::rdbkit::SignedContainer(w.stranger);
    const struct
    {
        const char* name;
        Bytes catalog;
        Bytes root;
        Bytes rdb;
        const char* text;
        // 0 where the verifier itself cannot be created. 1 where creation succeeds and loading the
        // empty catalog fails, after which the verifier is still deleted.
        int verifiersCreated;
    } kCases[] = {
        {"empty catalog", {}, w.h.root.certificate, w.rdb, "JvtException: Failed to load Hash Container. Code: -3", 1},
        {"empty root", w.catalog, {}, w.rdb, "JvtException: Failed to initialize JVT Verifier. Code: -3", 0},
        {"leaf as root",
         w.catalog,
         w.h.codeLeaf.certificate,
         {},
         "JvtException: Failed to initialize JVT Verifier. Code: -6",
         0},
        {"database of another root", w.catalog, w.h.root.certificate, strangerRdb,
         "JvtException: Failed to initialize JVT Verifier. Code: -19", 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        g_calls = LibraryCalls();
        try
        {
            check({file(L"Listed.BIN")}, true, c.catalog, c.root, c.rdb, purposeRecord(nvs::rdbkit::kCodePurpose));
            ADD_FAILURE() << "no failure";
        }
        catch (const JvtException& e)
        {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(g_calls.verifiersCreated, c.verifiersCreated);
        EXPECT_EQ(g_calls.verifiersDeleted, c.verifiersCreated);
        EXPECT_EQ(g_calls.verifications(), 0);
    }
}

TEST_F(JvtCatalogCheck, VerificationFailureEndsTheCheck)
{
    const struct
    {
        JvtResult answer;
        const char* text;
    } kCases[] = {
        {jvtErrCryptoLib, "JvtException: Failed to verify inside signature. Code: -12"},
        {jvtErrCallbackRead, "JvtException: Failed to verify inside signature. Code: -16"},
        // An information code is no verdict on an object: refused, never
        // taken for valid.
        {jvtSignatureNotFound, "JvtException: Failed to verify inside signature. Code: 1"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        g_calls = LibraryCalls();
        // The second file's verification is replaced. The check stops at once, so the third file
        // is never verified, and the one verifier is deleted on the way out.
        g_calls.replaceCall = 2;
        g_calls.replacement = c.answer;
        try
        {
            check({file(L"Listed.BIN"), file(L"big.bin"), file(L"unlisted.bin")});
            ADD_FAILURE() << "no failure";
        }
        catch (const JvtException& e)
        {
            EXPECT_STREQ(e.what(), c.text);
            // The exception carries the replaced code itself, including the non-negative
            // information code.
            EXPECT_EQ(e.getCode(), c.answer);
        }
        EXPECT_EQ(g_calls.verifications(), 2);
        EXPECT_EQ(g_calls.verifiersDeleted, 1);
    }
}

TEST_F(JvtCatalogCheck, MissingFileEndsTheCheckWithTheReadersError)
{
    boost::filesystem::remove(m_dir.path() / "unlisted.bin");
    // The reader's filesystem error passes through unchanged. Only the first file is verified, and
    // TearDown checks that the verifier was still deleted.
    EXPECT_THROW(check({file(L"Listed.BIN"), file(L"unlisted.bin"), file(L"big.bin")}),
                 boost::filesystem::filesystem_error);
    EXPECT_EQ(g_calls.verifications(), 1);
    EXPECT_EQ(g_calls.verifiersCreated, 1);
}

// A reader whose second read fails.
class FailingReader : public nvs::FileReader
{
public:
    using nvs::FileReader::FileReader;
    using nvs::FileReader::read;
    // Every call, including the one that throws, advances the count. Only the second read throws;
    // later calls read normally.
    size_t read(void* buffer, size_t size) override
    {
        if (++m_reads == 2)
            throw std::runtime_error("the disk went away");
        return nvs::FileReader::read(buffer, size);
    }
    int reads() const { return m_reads; }

private:
    int m_reads = 0;
};

TEST_F(JvtCatalogCheck, CallbackTurnsReaderFailureIntoReadError)
{
    FailingReader reader(file(L"big.bin"), L"test", true);
    Bytes buffer(16);
    uint32_t count = 0xDEAD;
    // Seeks first: the bytes at the offset.
    ASSERT_EQ(nvs::crypto::FileReaderCallback(&reader, 0x100000, buffer.data(), 16, &count), jvtOk);
    EXPECT_EQ(count, 16u);
    EXPECT_EQ(buffer, Bytes(s_world->big.begin() + 0x100000, s_world->big.begin() + 0x100000 + 16));
    count = 0xDEAD;
    // The reader's second read throws. The callback turns that into jvtErrCallbackRead and leaves
    // the count untouched, so the marker value stays.
    EXPECT_EQ(nvs::crypto::FileReaderCallback(&reader, 0, buffer.data(), 16, &count), jvtErrCallbackRead);
    EXPECT_EQ(count, 0xDEADu);
    // Past the end: no bytes, no failure.
    EXPECT_EQ(nvs::crypto::FileReaderCallback(&reader, s_world->big.size(), buffer.data(), 16, &count), jvtOk);
    EXPECT_EQ(count, 0u);
    // No reader or nowhere to put the count: a read error, not a crash.
    EXPECT_EQ(nvs::crypto::FileReaderCallback(nullptr, 0, buffer.data(), 16, &count), jvtErrCallbackRead);
    EXPECT_EQ(nvs::crypto::FileReaderCallback(&reader, 0, buffer.data(), 16, nullptr), jvtErrCallbackRead);
}

TEST_F(JvtCatalogCheck, ReaderThatThrowsOnItsSecondReadGivesReadErrorThroughTheLibrary)
{
    nvs::crypto::JvtWrapper wrapper;
    // Built directly, bypassing the adapter's check. The catalog must load before any object can
    // be verified against it.
    const nvs::crypto::JvtVerifierPtr verifier =
        nvs::crypto::createJVTVerifier(s_world->h.root.certificate, s_world->rdb);
    ASSERT_EQ(JvtLoadSignaturesCatalogByBuffer(verifier.get(), s_world->catalog.data(), s_world->catalog.size()),
              jvtOk);
    FailingReader reader(file(L"big.bin"), L"test", true);
    const Bytes name = mixedName(u"big.bin");
    JvtSignatureVerificationResult record{};
    // The library stops at the first failed read and returns the callback's error: exactly 2 reads
    // were made, the second of which threw.
    EXPECT_EQ(JvtVerifyObjectByCallbackWithAdditionalContent(verifier.get(), &nvs::crypto::FileReaderCallback, &reader,
                                                             name.data(), name.size(), nullptr, 0, &record),
              jvtErrCallbackRead);
    EXPECT_EQ(reader.reads(), 2);

    // The same file through a reader that does not fail: trusted.
    nvs::FileReader good(file(L"big.bin"), L"test", true);
    EXPECT_EQ(JvtVerifyObjectByCallbackWithAdditionalContent(verifier.get(), &nvs::crypto::FileReaderCallback, &good,
                                                             name.data(), name.size(), nullptr, 0, &record),
              jvtOk);
}
}  // namespace
