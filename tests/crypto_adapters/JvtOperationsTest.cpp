// The container-signature adapter's other operations through the real
// library: the hasher object, GOST hashing of files and buffers, embedded
// containers, the object's own signature and chain validation, with fixtures
// of the CMS, revocation and certificate kits.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "CheckSignatureResult.h"
#include "CustomCertificatePurpose.h"
#include "DigestAlgorithm.h"
#include "FilesTestSupport.h"
#include "GostR3411Examples.h"
#include "HexBytes.h"
#include "JvtException.h"
#include "JvtHasherImpl.h"
#include "JvtWrapper.h"
#include "LittleEndian.h"
#include "MessageOf.h"
#include "MixedNameBytes.h"
#include "cert_builder.h"
#include "cmskit.h"
#include "rdbkit.h"

namespace
{
namespace fs = boost::filesystem;
namespace cb = nvs::certbuilder;
using Bytes = std::vector<uint8_t>;
using nvs::DigestAlgorithm;
using nvs::common::CheckSignatureResult;
using nvs::crypto::JvtHasherImpl;
using nvs::crypto::JvtWrapper;
using nvs_test::PutLe32;

// Narrows the shared helper to std::exception, so a JvtException, an invalid_argument or a
// filesystem error can each be checked by its what() text alone.
std::string messageOf(const std::function<void()>& f)
{
    return nvs_test::messageOf<std::exception>(f);
}

// Copies a library blob into a plain byte vector so EXPECT_EQ can compare it with the vectors the
// CMS and revocation kits return.
Bytes bytesOf(const urx::types::blob_t& blob)
{
    return Bytes(blob.begin(), blob.end());
}

// Joins the parts in the order given. For example, concat({content, first}) is the 4000 content
// bytes followed by the container, and concat({hash, name}) is the input of a mixed digest.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<uint8_t>((i * 7 + seed) % 255 + 1);
    return bytes;
}

using adapters_test::mixedName;

// A PE32 image: MZ, e_lfanew 0x40, "PE\0\0", magic 0x10b, 16 directory
// entries; every other byte, the CheckSum and the certificate-table entry
// included, follows the pattern.
constexpr size_t kNt = 0x40;
// The optional header starts 24 bytes past the NT signature, and its CheckSum field sits 64 bytes
// into it: 0x40 + 24 + 64 = 152.
constexpr size_t kCheckSumAt = kNt + 24 + 64;
// PE32 data directories start 96 bytes into the optional header, each 8 bytes long, and entry 4 is
// the certificate table: 0x40 + 24 + 96 + 32 = 216.
constexpr size_t kCertificateEntryAt = kNt + 24 + 96 + 4 * 8;
// Only the header fields named above are overwritten, little-endian through PutLe32. The CheckSum
// and certificate-table bytes keep their nonzero filler, so excluding them from the hash visibly
// changes the digest.
Bytes pe32Image(size_t size)
{
    Bytes image = pattern(size, 3);
    image[0] = 'M';
    image[1] = 'Z';
    PutLe32(image, 60, kNt);
    PutLe32(image, kNt, 0x4550);
    image[kNt + 24] = 0x0b;
    image[kNt + 25] = 0x01;
    // NumberOfRvaAndSizes, 92 bytes into the PE32 optional header, declares 16 directories, so the
    // certificate-table entry at index 4 lies inside the declared range.
    PutLe32(image, kNt + 24 + 92, 16);
    return image;
}

// Takes the image by value and zeroes the 4 CheckSum bytes and the 8 certificate-table bytes. The
// format-aware digest equals the catalog digest of this copy, not of the image as it is on disk.
Bytes withPeFieldsZeroed(Bytes image)
{
    std::fill(image.begin() + kCheckSumAt, image.begin() + kCheckSumAt + 4, 0);
    std::fill(image.begin() + kCertificateEntryAt, image.begin() + kCertificateEntryAt + 8, 0);
    return image;
}

// Formats a raw flag set with the same formatter the results use, so expectations compare strings.
// 0 gives whatever the formatter prints for an empty set.
std::wstring additionalText(unsigned flags)
{
    return CheckSignatureResult::formatAdditionalResultAsString(
        static_cast<CheckSignatureResult::AdditionalCheckResult>(flags));
}

// ---- hasher ------------------------------------------------------------------------------

TEST(JvtHasherImplTest, PublishedValues)
{
    const Bytes message = gost_examples::streebogM1();
    // Each case pairs an algorithm with its published digest of the example message, its length in
    // bytes and the content bytes of the algorithm OID the hasher reports.
    const struct
    {
        DigestAlgorithm::Algorithm algorithm;
        const char* hash;
        size_t length;
        Bytes oid;
    } kCases[] = {
        {DigestAlgorithm::GOST2012, gost_examples::kStreebogM1Digest256, 32,
         nvs_test::hexBytes("2A 85 03 07 01 01 02 02")},
        {DigestAlgorithm::GOST2012_512, gost_examples::kStreebogM1Digest512, 64,
         nvs_test::hexBytes("2A 85 03 07 01 01 02 03")},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.length);
        JvtHasherImpl hasher{DigestAlgorithm(c.algorithm)};
        EXPECT_EQ(hasher.GetDigestLength(), c.length);
        const auto oid = hasher.GetDigestAlgorithm();
        EXPECT_EQ(Bytes(oid.begin(), oid.end()), c.oid);

        // In two pieces through the interface.
        hasher.Update(urx::types::const_blob_range_t(message.data(), message.data() + 10));
        hasher.Update(urx::types::const_blob_range_t(message.data() + 10, message.data() + message.size()));
        EXPECT_EQ(bytesOf(hasher.FinalizeDigest()), nvs_test::hexBytes(c.hash));

        // A second finalisation without a reset is the library's state error.
        try
        {
            hasher.FinalizeDigest();
            ADD_FAILURE() << "no exception";
        }
        catch (const nvs::crypto::JvtException& e)
        {
            EXPECT_STREQ(e.what(), "JvtException: Failed to finalize GOST Hasher context. Code: -2");
        }
        // After Reset with no further data, the digest must equal the kit's own Streebog of an
        // empty input, which shows that Reset clears both the finalised state and the earlier
        // data.
        hasher.Reset();
        EXPECT_EQ(bytesOf(hasher.FinalizeDigest()),
                  c.length == 32 ? nvs::cmskit::Streebog256({}) : nvs::cmskit::Streebog512({}));
    }
}

TEST(JvtHasherImplTest, OnlyTheGost2012DigestsAreAccepted)
{
    // Every one of these non-GOST2012 algorithms is refused at construction, before any library
    // context is made.
    for (auto algorithm : {DigestAlgorithm::SHA256, DigestAlgorithm::GOST94, DigestAlgorithm::SHA512})
    {
        SCOPED_TRACE(algorithm);
        EXPECT_THROW(JvtHasherImpl{DigestAlgorithm(algorithm)}, std::invalid_argument);
    }
    EXPECT_EQ(messageOf([] { JvtHasherImpl hasher{DigestAlgorithm(DigestAlgorithm::SHA256)}; }),
              "JVT not supports Digest Algorithm SHA256");
    // A raw hash-algorithm id that the library does not accept is passed through to it. The
    // library's code -3 comes back wrapped in a JvtException, unlike the adapter's own
    // invalid_argument above.
    EXPECT_EQ(messageOf([] { JvtHasherImpl hasher{static_cast<JvtHashAlgorithmId>(3)}; }),
              "JvtException: Failed to initialize JvtHasher. Code: -3");
}

// The pointer-form Update and the finaliser return 0 on success. The finaliser writes H(H(data) ||
// extra) into the caller's 32-byte buffer, the same chaining the mixed-name file hashing uses.
TEST(JvtHasherImplTest, AdditionalContentIsChainedAfterTheDataHash)
{
    const Bytes data = pattern(1000, 1), extra = mixedName(u"a.bin");
    JvtHasherImpl hasher{DigestAlgorithm(DigestAlgorithm::GOST2012)};
    ASSERT_EQ(hasher.Update(data.data(), data.size()), 0);
    Bytes digest(32);
    ASSERT_EQ(hasher.FinalizeHasherWithAdditionalContent(extra.data(), extra.size(), digest.data(), digest.size()), 0);
    EXPECT_EQ(digest, nvs::cmskit::Streebog256(concat({nvs::cmskit::Streebog256(data), extra})));
}

// ---- hashing of files and buffers ------------------------------------------------------------

class JvtOperationsTest : public ::testing::Test
{
protected:
    // Sets the program's locale before any path is written or converted between its wide and
    // narrow forms.
    void SetUp() override { files_test::useProgramLocale(); }

    // Writes into the per-test temporary directory. Loops write the same name again in each case
    // and rely on the new content replacing the old.
    fs::path write(const std::string& name, const Bytes& content)
    {
        const fs::path path = m_dir.path() / name;
        files_test::writeFile(path, content);
        return path;
    }
    Bytes read(const fs::path& path)
    {
        const std::string s = files_test::readFile(path);
        return Bytes(s.begin(), s.end());
    }

    files_test::TempDir m_dir;
    // Constructed for each test; the library initialisation behind it runs once per process.
    JvtWrapper m_jvt;
};

TEST_F(JvtOperationsTest, BufferAndFileFormsAgree)
{
    const DigestAlgorithm gost256(DigestAlgorithm::GOST2012), gost512(DigestAlgorithm::GOST2012_512);
    // Sizes are empty, short, exactly 1 MiB and a little over 2 MiB, so file hashing is exercised
    // at and across the 1 MiB boundary as well as on an empty file.
    for (size_t size : {size_t(0), size_t(63), size_t(1048576), size_t(1048576 * 2 + 5)})
    {
        SCOPED_TRACE(size);
        const Bytes content = pattern(size, 2);
        const fs::path path = write("Data.BIN", content);
        EXPECT_EQ(m_jvt.calculateGOSTHash(path.wstring(), gost256, false, false, L""),
                  nvs::cmskit::Streebog256(content));
        EXPECT_EQ(m_jvt.calculateGOSTHash(path.wstring(), gost512, false, false, L""),
                  nvs::cmskit::Streebog512(content));
        EXPECT_EQ(m_jvt.calculateGOSTHashForBuff(content, gost256, false, L""), nvs::cmskit::Streebog256(content));

        // The mixed digest is Streebog256 of the content digest followed by the lower-cased file
        // name "data.bin". The upper-case "Data.BIN" on disk therefore gives the same value.
        const Bytes mixed =
            nvs::cmskit::Streebog256(concat({nvs::cmskit::Streebog256(content), mixedName(u"data.bin")}));
        EXPECT_EQ(m_jvt.calculateGOSTHash(path.wstring(), gost256, true, false, L""), mixed);
        // The narrow-path overload, with its empty narrow name, must give the same mixed digest as
        // the wide one.
        EXPECT_EQ(m_jvt.calculateGOSTHash(path.string(), gost256, true, false, ""), mixed);
        EXPECT_EQ(m_jvt.calculateGOSTHashForBuff(content, gost256, true, L"Data.BIN"), mixed);
        // An explicit name replaces the path's own last component, so the file form and the buffer
        // form agree when both are given "other.bin".
        EXPECT_EQ(m_jvt.calculateGOSTHash(path.wstring(), gost256, true, false, L"other.bin"),
                  m_jvt.calculateGOSTHashForBuff(content, gost256, true, L"other.bin"));
        // Without a PE header the format-aware reading changes nothing.
        EXPECT_EQ(m_jvt.calculateGOSTHash(path.wstring(), gost256, true, true, L""), mixed);
    }
}

TEST_F(JvtOperationsTest, AnotherDigestIsRefusedBeforeTheFileIsOpened)
{
    const std::wstring missing = (m_dir.path() / "missing.bin").wstring();
    // Neither input could be hashed anyway: the file does not exist. An invalid_argument rather
    // than a filesystem error therefore shows that the algorithm is checked first.
    EXPECT_THROW(m_jvt.calculateGOSTHash(missing, DigestAlgorithm(DigestAlgorithm::SHA256), false, false, L""),
                 std::invalid_argument);
    EXPECT_THROW(m_jvt.calculateGOSTHashForBuff(Bytes{1}, DigestAlgorithm(DigestAlgorithm::GOST94), false, L""),
                 std::invalid_argument);
}

// The digest the format-aware, mixed GOST2012 hashing gives for a PE32 image
// is the one a catalog must list for the file to verify.
TEST_F(JvtOperationsTest, FormatAwareDigestOfAPeImageIsWhatACatalogLists)
{
    const Bytes image = pe32Image(5000);
    const fs::path path = write("Setup.EXE", image);
    const Bytes digest =
        m_jvt.calculateGOSTHash(path.wstring(), DigestAlgorithm(DigestAlgorithm::GOST2012), true, true, L"");
    // The catalog digest is computed over the image with CheckSum and certificate entry zeroed and
    // with the lower-cased name "setup.exe". The inequality below shows that those fields really
    // are left out.
    EXPECT_EQ(digest, nvs::cmskit::CatalogDigest(withPeFieldsZeroed(image), mixedName(u"setup.exe")));
    EXPECT_NE(digest, nvs::cmskit::CatalogDigest(image, mixedName(u"setup.exe")));

    const nvs::rdbkit::Hierarchy h = nvs::rdbkit::MakeHierarchy();
    // A catalog signed by the code-signing leaf and countersigned by the TSA, listing exactly the
    // digest computed above.
    const Bytes catalog = nvs::cmskit::WriteCatalog(
        nvs::cmskit::ValidCatalog({digest}, h.codeLeaf, {h.codeLeaf.certificate}, h.tsa, {h.tsa.certificate}));
    // Checks the file against that catalog with mixing on, no revocation database and an empty
    // purpose record. The map must hold this one path as valid.
    const auto results = m_jvt.checkSignatureByHashContainer({path.wstring()}, true, catalog, h.root.certificate, {},
                                                             nvs::gost::CustomPurposeRecord());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.begin()->second.getResult(), CheckSignatureResult::ResultValid);
}

TEST_F(JvtOperationsTest, HashingForAFileLogsAndNamesTheFailure)
{
    const fs::path path = write("a.bin", pattern(100, 1));
    const DigestAlgorithm gost(DigestAlgorithm::GOST2012);
    {
        files_test::LogCapture capture;
        EXPECT_EQ(
            m_jvt.calculateGOSTHashForFile(path.wstring(), gost, false, false, L"S-1", false, files_test::makeLogger()),
            nvs::cmskit::Streebog256(pattern(100, 1)));
        // Exactly one success message, naming the full wide path, reaches the captured log.
        EXPECT_EQ(capture.messagesContaining(L"File " + path.wstring() + L" hashed successfully").size(), 1u);
    }
    // No logger: silent, not a crash.
    EXPECT_EQ(m_jvt.calculateGOSTHashForFile(path.wstring(), gost, false, false, L"S-1", false, nullptr),
              nvs::cmskit::Streebog256(pattern(100, 1)));

    const fs::path missing = m_dir.path() / "missing.bin";
    files_test::LogCapture capture;
    const std::string message = messageOf(
        [&] {
            m_jvt.calculateGOSTHashForFile(missing.wstring(), gost, false, false, L"S-2", false,
                                           files_test::makeLogger());
        });
    // rfind(prefix, 0) == 0 tests that the message starts with "File <path> hashing failed. ".
    // What follows the prefix is not fixed.
    EXPECT_EQ(message.rfind("File " + missing.string() + " hashing failed. ", 0), 0u) << message;
    EXPECT_EQ(capture.messagesContaining(L" hashing failed. ").size(), 1u);
}

// ---- containers ------------------------------------------------------------------------------

TEST_F(JvtOperationsTest, ConvertPayloadToContainer)
{
    const Bytes payload = pattern(300, 9);
    // The adapter's container must be byte-for-byte the kit's container for the same payload and
    // flag, for both flag values.
    EXPECT_EQ(m_jvt.convertPayloadToContainer(payload, false), nvs::rdbkit::Container(payload, false));
    EXPECT_EQ(m_jvt.convertPayloadToContainer(payload, true), nvs::rdbkit::Container(payload, true));
    // An empty payload is refused by the library with code -3, wrapped in a JvtException.
    EXPECT_EQ(messageOf([&] { m_jvt.convertPayloadToContainer({}, false); }),
              "JvtException: Failed to convert payload to JVT container. Code: -3");
}

TEST_F(JvtOperationsTest, FindCropAndCheck)
{
    const Bytes content = pattern(4000, 4);
    const Bytes first = nvs::rdbkit::Container(pattern(200, 5));
    const Bytes second = nvs::rdbkit::Container(pattern(300, 6), true);
    const Bytes trailer = {'t', 'a', 'i', 'l'};
    // found is the offset of the last container the search reports, cropped is what
    // cropLastSignature returns, and after is the file's content once the crop has run.
    const struct
    {
        const char* name;
        Bytes file;
        long found;  // offset of the container found, -1: none
        bool cropped;
        Bytes after;
    } kCases[] = {
        {"none", content, -1, true, content},
        {"one", concat({content, first}), long(content.size()), true, content},
        {"two", concat({content, first, second}), long(content.size() + first.size()), true, concat({content, first})},
        {"bytes after", concat({content, first, trailer}), long(content.size()), false,
         concat({content, first, trailer})},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const auto at = m_jvt.findSignatureInBuffer(c.file);
        // Turns the returned iterator into an offset, with end() mapped to -1 to match the table.
        EXPECT_EQ(at == c.file.end() ? -1L : long(at - c.file.begin()), c.found);
        EXPECT_EQ(m_jvt.isSignatureExists(c.file), c.found >= 0);
        const fs::path path = write("object.bin", c.file);
        EXPECT_EQ(m_jvt.isSignatureExists(path.wstring()), c.found >= 0);
        EXPECT_EQ(m_jvt.cropLastSignature(path.wstring()), c.cropped);
        EXPECT_EQ(read(path), c.after);
    }
    // A missing file surfaces as boost's filesystem_error rather than as a false result.
    EXPECT_THROW(m_jvt.cropLastSignature((m_dir.path() / "missing").wstring()), fs::filesystem_error);

    // No bytes hold no container (the library refuses an empty buffer).
    const Bytes empty;
    EXPECT_TRUE(m_jvt.findSignatureInBuffer(empty) == empty.end());
    EXPECT_FALSE(m_jvt.isSignatureExists(empty));
    const fs::path emptyFile = write("empty.bin", empty);
    EXPECT_FALSE(m_jvt.isSignatureExists(emptyFile.wstring()));
    // An empty file, like a file without a container, is reported as cropped and stays empty.
    EXPECT_TRUE(m_jvt.cropLastSignature(emptyFile.wstring()));
}

// The object's own embedded signature: valid, not found, revoked.
TEST_F(JvtOperationsTest, EmbeddedSignatureOfTheObject)
{
    const nvs::rdbkit::Hierarchy h = nvs::rdbkit::MakeHierarchy();
    const Bytes content = pattern(3000, 7);
    const Bytes name = mixedName(u"signed.bin");
    // Signed with a container over the content and the mixed name "signed.bin". plainSigned below
    // has no name mixed in.
    const Bytes signedFile = nvs::rdbkit::SignWithContainer(content, h.codeLeaf, h, &name);
    const Bytes plainSigned = nvs::rdbkit::SignWithContainer(content, h.codeLeaf, h);
    const Bytes cleanDb = nvs::rdbkit::SignedContainer(h);
    // The revocation database lists the code-signing leaf's serial, so a signature by that leaf is
    // reported as not valid and carries an additional flag.
    const Bytes revokedDb = nvs::rdbkit::SignedContainer(
        h, {nvs::revdbwriter::RevokedCertificate{nvs::rdbkit::SerialOf(h.codeLeaf.certificate), 1}});

    const struct
    {
        const char* name;
        const Bytes& file;
        bool mix;
        const Bytes& db;
        CheckSignatureResult::tagCheckSignatureResult result;
        unsigned additional;
    } kCases[] = {
        {"valid", signedFile, true, cleanDb, CheckSignatureResult::ResultValid, 0},
        {"valid without name", plainSigned, false, cleanDb, CheckSignatureResult::ResultValid, 0},
        {"no database", signedFile, true, {}, CheckSignatureResult::ResultValid, 0},
        {"other name", plainSigned, true, cleanDb, CheckSignatureResult::ResultNotValid, 0},
        {"unsigned", content, true, cleanDb, CheckSignatureResult::ResultNotFound, 0},
        {"revoked", signedFile, true, revokedDb, CheckSignatureResult::ResultNotValid, 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const fs::path path = write("signed.bin", c.file);
        const CheckSignatureResult inFile = m_jvt.checkSignatureInside(path.wstring(), c.mix, h.root.certificate, c.db,
                                                                       nvs::gost::CustomPurposeRecord());
        EXPECT_EQ(inFile.getResult(), c.result);
        EXPECT_EQ(inFile.getAdditionalResultAsString(), additionalText(c.additional));
        // The buffer form takes the name separately. "Signed.BIN" is lower-cased to match the name
        // inside the container.
        const CheckSignatureResult inBuffer = m_jvt.checkSignatureInsideInBuffer(
            L"Signed.BIN", c.file, c.mix, h.root.certificate, c.db, nvs::gost::CustomPurposeRecord());
        EXPECT_EQ(inBuffer.getResult(), c.result);
        EXPECT_EQ(inBuffer.getAdditionalResultAsString(), additionalText(c.additional));
    }

    // The path form reads the root and the database from files.
    const fs::path path = write("signed.bin", signedFile);
    const fs::path root = write("root.cer", h.root.certificate);
    const fs::path db = write("revoked.rdb", revokedDb);
    // The path overload reads the root and the database from files. An empty database path means
    // that no database is used.
    EXPECT_EQ(m_jvt.checkSignatureInside(path.wstring(), true, root.wstring(), L"", nvs::gost::CustomPurposeRecord())
                  .getResult(),
              CheckSignatureResult::ResultValid);
    EXPECT_EQ(
        m_jvt.checkSignatureInside(path.wstring(), true, root.wstring(), db.wstring(), nvs::gost::CustomPurposeRecord())
            .getAdditionalResultAsString(),
        additionalText(CheckSignatureResult::AdditionalResultRevoked));
}

// ---- chains ------------------------------------------------------------------------------------

TEST_F(JvtOperationsTest, ChainOfThreeCertificates)
{
    const nvs::rdbkit::Hierarchy h = nvs::rdbkit::MakeHierarchy();
    const auto intermediateKey = nvs::testsigner::SigningKey::generate("GOST2012-256-A");
    const auto leafKey = nvs::testsigner::SigningKey::generate("GOST2012-256-A");

    // An intermediate issued by the hierarchy's root key. Its code purpose is the one the leaf
    // must carry as well.
    auto intermediateDescription = cb::issuedDescription(intermediateKey, "NVS intermediate", *h.root.key, h.rootName);
    intermediateDescription.serial = {0x20, 0x01};
    intermediateDescription.basicConstraints = cb::BasicConstraints{};
    intermediateDescription.keyUsage = cb::KeyUsage{{cb::kKeyCertSign, cb::kCrlSign}};
    // Purposes narrow down the chain: each certificate keeps its issuer's.
    intermediateDescription.customPurposes = cb::OidList{{nvs::rdbkit::kCodePurpose}};
    const Bytes intermediate = cb::build(intermediateDescription);

    auto leafDescription = cb::issuedDescription(leafKey, "NVS leaf", intermediateKey, "NVS intermediate");
    leafDescription.serial = {0x0A, 0x0B, 0x0C};
    leafDescription.keyUsage = cb::KeyUsage{{cb::kDigitalSignature}};
    leafDescription.extendedKeyUsage = cb::OidList{{cb::oid::kCodeSigning}};
    leafDescription.customPurposes = cb::OidList{{nvs::rdbkit::kCodePurpose}};
    const Bytes leaf = cb::build(leafDescription);
    // A copy of the leaf description whose only change is a notAfter in the past.
    auto expiredDescription = leafDescription;
    expiredDescription.notAfter = cb::derTime(2021, 1, 1);
    const Bytes expired = cb::build(expiredDescription);

    const Bytes cleanDb = nvs::rdbkit::SignedContainer(h);
    // Revokes the leaf by the serial given in its description.
    const Bytes revokedDb =
        nvs::rdbkit::SignedContainer(h, {nvs::revdbwriter::RevokedCertificate{leafDescription.serial, 1}});

    // Root, clean database, intermediate and leaf form a valid code-signing chain, so no exception
    // is thrown.
    EXPECT_NO_THROW(m_jvt.validateCertificateChain(h.root.certificate, cleanDb, jvtCertificateChainUsageCodeSigning,
                                                   intermediate, leaf));

    const struct
    {
        const char* name;
        const Bytes& leaf;
        const Bytes& db;
        JvtSignatureVerificationResultFlags flag;
        const char* text;
    } kRefused[] = {
        {"revoked", leaf, revokedDb, jvtSignatureVerificationRevoked,
         "Either one of certificates or signature is revoked"},
        {"expired", expired, cleanDb, jvtSignatureVerificationExpired, "Some certificate is expired"},
    };
    for (const auto& c : kRefused)
    {
        SCOPED_TRACE(c.name);
        try
        {
            m_jvt.validateCertificateChain(h.root.certificate, c.db, jvtCertificateChainUsageCodeSigning, intermediate,
                                           c.leaf);
            ADD_FAILURE() << "no exception";
        }
        catch (const nvs::crypto::JvtCertificateChainException& e)
        {
            // A refused chain keeps the untrusted code and reports its reasons as flag bits. Each
            // case requires its own bit and a fragment of the description text.
            EXPECT_EQ(e.getCode(), jvtErrUntrusted);
            EXPECT_TRUE(e.getFlags() & c.flag) << std::hex << e.getFlags();
            const std::string text = e.what();
            // The message prefix embeds the flag word in decimal, followed by a description that
            // must contain the case's text.
            EXPECT_EQ(text.rfind("JvtException: Certificate chain not valid. Verdict code: " +
                                     std::to_string(e.getFlags()) + ". Verdict description: ",
                                 0),
                      0u)
                << text;
            EXPECT_NE(text.find(c.text), std::string::npos) << text;
        }
    }

    // A malformed certificate is an error of the library, not a verdict.
    const Bytes broken(leaf.begin(), leaf.begin() + 20);
    const std::string message = messageOf(
        [&]
        {
            m_jvt.validateCertificateChain(h.root.certificate, cleanDb, jvtCertificateChainUsageCodeSigning,
                                           intermediate, broken);
        });
    EXPECT_EQ(message.rfind("JvtException: Failed to validate certificate chain. Code: -", 0), 0u) << message;
}
}  // namespace
