// The registry check flow with a logger (the check command passes none): the
// records it writes, what leaves it as an exception, and silence without a
// logger. Files are copies of the bundled samples, checked against the
// signatures the build made for them with its demo hierarchy.

#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "CertificatePurpose.h"
#include "CheckSignatureResult.h"
#include "Conversion.h"
#include "CustomCertificatePurpose.h"
#include "FileOperations.h"
#include "FilesTestSupport.h"
#include "JvtException.h"
#include "LumoLibException.h"
#include "LumoLibWrapper.h"
#include "RealFileInfoEvaluator.h"
#include "RegistryCheckFlow.h"
#include "rdbkit.h"

namespace
{
namespace fs = boost::filesystem;
using files_test::LogCapture;
using files_test::TempDir;
using nvs::common::CheckSignatureResult;

// Every key body, signature file and sample copy in these tests is read through this one helper,
// so they are all loaded the same way.
std::vector<unsigned char> load(const std::string& path)
{
    return nvs::loadFileToByteSeq(path, "test", SIZE_MAX, true);
}

// Function-local static: built on the first call and shared by every test, so the returned
// reference stays valid. The registry checks in this file use this record; the single-file V3 test
// passes a default-constructed record instead.
const nvs::gost::CustomPurposeRecord& purpose()
{
    static const nvs::gost::CustomPurposeRecord record(
        L"CertDistrSign", true, nvs::gost::CertificatePurpose(nvs::crypto::Operable), L"1.3.6.1.4.1.32473.1800.1.1.17",
        nvs::convertHexStringToByteSeq(std::string("2B0601040181FD598E08010111")));
    return record;
}

// Each test gets a fresh temporary directory holding copies of two samples, a logger and the demo
// key bodies, so changes made to the files by one test never reach another.
class RegistryCheckFlow : public ::testing::Test
{
protected:
    RegistryCheckFlow()
    {
        m_logger = files_test::makeLogger();
        // Exactly two files are copied, which is why the valid summaries read "2 file(s)".
        for (const char* name : {"readme.txt", "tiny.exe"})
            fs::copy_file(fs::path(NVS_SAMPLES_DIR) / name, m_dir.path() / name);
        // A root certificate plus two registry key bodies. V1EmptyKeyBodyPassesThrough replaces
        // the third body with an empty one.
        m_keys = nvs::gost::PublicKeysBodies(load(NVS_V3_DEMO_DIR "/root-certificate.der"),
                                             load(NVS_LUMO_DEMO_DIR "/gost2012-nv-keys.reg"),
                                             load(NVS_LUMO_DEMO_DIR "/gost2012-operable-keys.reg"));
    }

    // Selects every file in the temporary directory and checks it against the named bundled
    // signature, with the fixture keys, `purpose()` and GOST2012. A null logger exercises the
    // silent path; `logFailedObjects` decides whether the V1 failure summary is written.
    CheckSignatureResult check(const std::string& signature, nvs::gost::SignatureFormat::Format format,
                               const nvs::logger::IFlexibleLoggerPtr& logger, bool logFailedObjects = false)
    {
        // The wildcard selection is built anew on each call, so a file added between calls is part
        // of the next check; AttemptsShareOneExpansion relies on this for its last step.
        return nvs::gost::checkFilesByRegistry(nvs::ObjectsToPerform(m_dir.path().wstring() + L"/*"), true, 1,
                                               load(std::string(NVS_SIGNED_SAMPLES_DIR) + "/" + signature), m_keys, {},
                                               purpose(), nvs::gost::GOST2012SignatureAlgorithm,
                                               nvs::gost::SignatureFormat(format), logger, logFailedObjects);
    }

    // Gives the full wide path. V3 result lines carry these full paths, while V1 lines carry only
    // the bare file name.
    std::wstring path(const char* name) const { return (m_dir.path() / name).wstring(); }

    // Overwrites the file so its digest no longer matches the signed sample; the other copy stays
    // valid.
    void change(const char* name) { files_test::writeFile(m_dir.path() / name, std::string("changed")); }

    // `m_dir` is constructed before the constructor body runs, so its path is available for the
    // copies.
    TempDir m_dir;
    nvs::logger::IFlexibleLoggerPtr m_logger;
    nvs::gost::PublicKeysBodies m_keys;
};

// Both formats end a valid check with the same summary.
TEST_F(RegistryCheckFlow, ValidWritesTheSummary)
{
    // The V1 registry file and the V3 catalog both sign the same two samples, so both must give
    // the identical summary line.
    const struct
    {
        const char* signature;
        nvs::gost::SignatureFormat::Format format;
    } kCases[] = {
        {"samples-gost2012.reg", nvs::gost::SignatureFormat::V1},
        {"samples.cat", nvs::gost::SignatureFormat::V3},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.signature);
        // A new capture in each iteration, so each case sees only the records written by its own
        // check.
        LogCapture capture;
        EXPECT_EQ(check(c.signature, c.format, m_logger).getResult(), CheckSignatureResult::ResultValid);
        EXPECT_EQ(capture.messagesContaining(L"GOST registry"),
                  std::vector<std::wstring>{L"GOST registry signature verified for 2 file(s)"});
    }
}

// Attempts handed one expansion of the selection check the same files: a
// file that appears after the first attempt is not in the second.
TEST_F(RegistryCheckFlow, AttemptsShareOneExpansion)
{
    // One evaluator, expanded once, is handed to both attempts; this is the shared expansion the
    // test title refers to.
    nvs::RealFileInfoEvaluator files(nvs::ObjectsToPerform(m_dir.path().wstring() + L"/*"), false, nullptr);
    const auto attempt = [&](const char* signature, nvs::gost::SignatureFormat::Format format)
    {
        return nvs::gost::checkFilesByRegistry(
                   files, true, 1, load(std::string(NVS_SIGNED_SAMPLES_DIR) + "/" + signature), m_keys, {}, purpose(),
                   nvs::gost::GOST2012SignatureAlgorithm, nvs::gost::SignatureFormat(format), m_logger, false)
            .getResult();
    };
    EXPECT_EQ(attempt("samples.cat", nvs::gost::SignatureFormat::V3), CheckSignatureResult::ResultValid);
    // Written after the first attempt. If the second attempt expanded the selection again, this
    // unsigned file would turn its result into NotValid and the count into 3.
    files_test::writeFile(m_dir.path() / "late.txt", std::string("not signed"));
    LogCapture capture;
    EXPECT_EQ(attempt("samples-gost2012.reg", nvs::gost::SignatureFormat::V1), CheckSignatureResult::ResultValid);
    EXPECT_EQ(capture.messagesContaining(L"GOST registry"),
              std::vector<std::wstring>{L"GOST registry signature verified for 2 file(s)"});
    // A fresh selection sees it.
    EXPECT_EQ(check("samples-gost2012.reg", nvs::gost::SignatureFormat::V1, nullptr).getResult(),
              CheckSignatureResult::ResultNotValid);
}

// V3 result lines come in path order whatever order the selection lists
// its files in.
TEST_F(RegistryCheckFlow, V3ResultLinesComeInPathOrder)
{
    // One changed file makes the result NotValid, and V3 then writes a line for each file, valid
    // or not, so the order of the lines can be checked.
    change("tiny.exe");
    for (bool sorted : {false, true})
    {
        SCOPED_TRACE(sorted);
        // The list is deliberately in reverse path order (tiny.exe, then readme.txt), and the
        // `sorted` flag is tried both ways to show that the output order depends on neither.
        nvs::ObjectsToPerform objects(path("tiny.exe"));
        objects.objects.push_back(path("readme.txt"));
        objects.sorted = sorted;
        LogCapture capture;
        EXPECT_EQ(nvs::gost::checkFilesByRegistry(
                      objects, true, 1, load(std::string(NVS_SIGNED_SAMPLES_DIR) + "/samples.cat"), m_keys, {},
                      purpose(), nvs::gost::GOST2012SignatureAlgorithm,
                      nvs::gost::SignatureFormat(nvs::gost::SignatureFormat::V3), m_logger, false)
                      .getResult(),
                  CheckSignatureResult::ResultNotValid);
        const std::vector<std::wstring> lines = capture.messagesContaining(L"File [ ");
        // ASSERT stops the iteration here, so `lines[1]` is never read from a shorter vector.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find(path("readme.txt")), std::wstring::npos);
        EXPECT_NE(lines[1].find(path("tiny.exe")), std::wstring::npos);
    }
}

// Every failed object gets a result line under its bare file name; the
// summary only when asked for.
TEST_F(RegistryCheckFlow, V1FailedObjectsAreNamed)
{
    // Only tiny.exe is changed, so exactly one failure line is expected, naming "tiny.exe" alone
    // rather than its full path as in V3.
    change("tiny.exe");
    for (bool logFailedObjects : {false, true})
    {
        SCOPED_TRACE(logFailedObjects);
        LogCapture capture;
        EXPECT_EQ(check("samples-gost2012.reg", nvs::gost::SignatureFormat::V1, m_logger, logFailedObjects).getResult(),
                  CheckSignatureResult::ResultNotValid);
        EXPECT_EQ(capture.messagesContaining(L"File [ "),
                  std::vector<std::wstring>{L"File [ tiny.exe ] - GOST Signature(s) is(are) not valid"});
        const auto summary = capture.messagesContaining(L"GOST registry signatures for 1 file(s) not verified: ");
        // Worked case: with `logFailedObjects` false the summary count is 0; with true it is 1,
        // and the per-file line is the same in both iterations.
        EXPECT_EQ(summary.size(), logFailedObjects ? 1u : 0u);
    }
}

// Both formats run with a changed file and no logger, V1 even with `logFailedObjects` true; the
// capture must stay completely empty.
TEST_F(RegistryCheckFlow, WithoutALoggerNothingIsWritten)
{
    change("tiny.exe");
    LogCapture capture;
    EXPECT_EQ(check("samples-gost2012.reg", nvs::gost::SignatureFormat::V1, nullptr, true).getResult(),
              CheckSignatureResult::ResultNotValid);
    EXPECT_EQ(check("samples.cat", nvs::gost::SignatureFormat::V3, nullptr).getResult(),
              CheckSignatureResult::ResultNotValid);
    EXPECT_TRUE(capture.records().empty());
}

// An empty key body fails while the list is built: an exception, no verdict.
TEST_F(RegistryCheckFlow, V1EmptyKeyBodyPassesThrough)
{
    // Emptying the operable body makes building the key list throw `LumoLibException`, which
    // escapes the check instead of becoming a NotValid or NotFound result.
    m_keys.setOperableKeysBodies({});
    EXPECT_THROW(check("samples-gost2012.reg", nvs::gost::SignatureFormat::V1, m_logger), nvs::LumoLibException);
}

// Per-file lines in path order, then the summary.
TEST_F(RegistryCheckFlow, V3LinesInPathOrder)
{
    // Changing readme.txt puts the failure first in path order, before the valid tiny.exe line.
    // Because not every file verified, no "verified" summary appears.
    change("readme.txt");
    LogCapture capture;
    EXPECT_EQ(check("samples.cat", nvs::gost::SignatureFormat::V3, m_logger).getResult(),
              CheckSignatureResult::ResultNotValid);
    EXPECT_EQ(capture.messagesContaining(L"File [ "),
              (std::vector<std::wstring>{L"File [ " + path("readme.txt") + L" ] - GOST Signature(s) is(are) not valid",
                                         L"File [ " + path("tiny.exe") + L" ] - GOST Signature(s) is valid"}));
    EXPECT_TRUE(capture.messagesContaining(L"GOST registry signature verified").empty());
}

// A signature file that is no catalog is the catalog's verdict, not found,
// with the adapter's text; no file is verified.
TEST_F(RegistryCheckFlow, V3NotACatalogIsNotFound)
{
    LogCapture capture;
    // The V1 registry file is handed over as a V3 catalog. Loading it fails, so the result is
    // NotFound with a single "Failed to load Hash Container" message and no per-file lines.
    EXPECT_EQ(check("samples-gost2012.reg", nvs::gost::SignatureFormat::V3, m_logger).getResult(),
              CheckSignatureResult::ResultNotFound);
    EXPECT_EQ(capture.messagesContaining(L"Failed to load Hash Container: ").size(), 1u);
    EXPECT_TRUE(capture.messagesContaining(L"File [ ").empty());
}

TEST_F(RegistryCheckFlow, HashingFailureNamesTheFile)
{
    // Hashing a file that does not exist must throw `std::runtime_error`, and the message must
    // begin with the file's name.
    const auto lumo = std::make_shared<nvs::crypto::Lumo>(nvs::gost::GOST2012SignatureAlgorithm);
    const std::wstring missing = path("missing.txt");
    try
    {
        nvs::gost::calculateHashForFile(missing, false, lumo, L"", true, nullptr);
        // Reached only if no exception was thrown.
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        // The expected text narrows the wide path with `nvs::convert`, so it matches however the
        // message was built from the path.
        const std::string prefix = "File " + nvs::convert(missing, 0) + " hashing failed. ";
        // Only the prefix is compared, because the rest of the message comes from the lower layer;
        // the full text is streamed on a mismatch.
        EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix) << e.what();
    }
}
// A buffer hashes as the same bytes read from a file, the mixed name taken
// from the override when there is one.
TEST_F(RegistryCheckFlow, BufferHashAgreesWithFileHash)
{
    const auto lumo = std::make_shared<nvs::crypto::Lumo>(nvs::gost::GOST2012SignatureAlgorithm);
    const std::vector<unsigned char> data = load((m_dir.path() / "readme.txt").string());
    // The reference digest is of the file on disk with its name mixed in (the third argument
    // true).
    const auto fileHash = lumo->getFileHash(path("readme.txt"), false, true, L"");
    EXPECT_EQ(nvs::gost::calculateGOSTHashForBuffer(lumo, L"readme.txt", data, true, L""), fileHash);
    // A different buffer name with the override "README.TXT" still matches the hash of readme.txt.
    // The override replaces the name, and the name's case does not change the digest.
    EXPECT_EQ(nvs::gost::calculateGOSTHashForBuffer(lumo, L"other.txt", data, true, L"README.TXT"), fileHash);
    // The same bytes under a different name with no override differ, which shows that the name
    // really enters the digest.
    EXPECT_NE(nvs::gost::calculateGOSTHashForBuffer(lumo, L"other.txt", data, true, L""), fileHash);
    // Turning mixing off also differs, because the file hash above included the name.
    EXPECT_NE(nvs::gost::calculateGOSTHashForBuffer(lumo, L"readme.txt", data, false, L""), fileHash);
}

// A file without an embedded signature has none to find in V1.
TEST_F(RegistryCheckFlow, SingleFileWithoutEmbeddedSignatureIsNotFound)
{
    // A plain text file carries no signature, so the file form and the buffer form must both
    // report NotFound rather than NotValid.
    const auto v1 = nvs::gost::SignatureFormat(nvs::gost::SignatureFormat::V1);
    EXPECT_EQ(nvs::gost::checkFile(path("readme.txt"), false, true, m_keys, {}, purpose(),
                                   nvs::gost::GOST2012SignatureAlgorithm, v1)
                  .getResult(),
              CheckSignatureResult::ResultNotFound);
    EXPECT_EQ(nvs::gost::checkFileByBuffer(L"readme.txt", load((m_dir.path() / "readme.txt").string()), false, true,
                                           nvs::gost::GOST2012SignatureAlgorithm, v1, m_keys, {}, purpose())
                  .getResult(),
              CheckSignatureResult::ResultNotFound);
}
// V3 checks a single file against the container at its own end, trusting the
// one root of the key bodies; the file and buffer forms agree.
TEST_F(RegistryCheckFlow, V3SingleFileEmbeddedContainer)
{
    using Bytes = std::vector<unsigned char>;
    const nvs::rdbkit::Hierarchy h = nvs::rdbkit::MakeHierarchy();
    // Content is 3000 bytes of the pattern `(i * 7 + 1)` truncated to a byte: for example, byte 0
    // is 1, byte 1 is 8, and byte 37 is 260 mod 256 = 4.
    Bytes content(3000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<unsigned char>(i * 7 + 1);
    // The mixed file name: the lower-case name in UTF-16LE with its terminator.
    Bytes name;
    // Each ASCII character is followed by a zero byte; for "signed.bin" that gives 20 bytes, plus
    // the 2-byte terminator = 22.
    for (char c : std::string("signed.bin"))
        name.insert(name.end(), {static_cast<unsigned char>(c), 0});
    name.insert(name.end(), {0, 0});
    // The name bytes are handed to the signer so that the signed digest includes the name; the
    // checks below mix in the name to match.
    const Bytes signedFile = nvs::rdbkit::SignWithContainer(content, h.codeLeaf, h, &name);
    Bytes changed = signedFile;
    // Byte 100 lies inside the 3000 content bytes, ahead of the appended container, so flipping
    // its lowest bit changes the digest but leaves the container readable, which gives NotValid
    // rather than NotFound.
    changed[100] ^= 0x01;
    // Only a root certificate is given, with the other two bodies empty. In the V1 registry flow
    // an empty body throws (see V1EmptyKeyBodyPassesThrough), but here a single root is accepted.
    const nvs::gost::PublicKeysBodies trusted(h.root.certificate, Bytes(), Bytes());
    // A different plan name gives a separate root, so the container is found but its chain does
    // not reach the trusted root: NotValid, not NotFound.
    nvs::rdbkit::HierarchyPlan otherPlan;
    otherPlan.name = "NVS other";
    const nvs::gost::PublicKeysBodies otherRoot(nvs::rdbkit::MakeHierarchy(otherPlan).root.certificate, Bytes(),
                                                Bytes());
    const nvs::gost::CustomPurposeRecord anyPurpose;
    const auto v3 = nvs::gost::SignatureFormat(nvs::gost::SignatureFormat::V3);

    const struct
    {
        const char* name;
        // References are enough here: every `Bytes` and key object they bind to is a local that
        // outlives the loop.
        const Bytes& file;
        const nvs::gost::PublicKeysBodies& keys;
        CheckSignatureResult::tagCheckSignatureResult result;
    } kCases[] = {
        {"trusted container", signedFile, trusted, CheckSignatureResult::ResultValid},
        {"changed byte", changed, trusted, CheckSignatureResult::ResultNotValid},
        {"no container", content, trusted, CheckSignatureResult::ResultNotFound},
        {"other root", signedFile, otherRoot, CheckSignatureResult::ResultNotValid},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The same path is rewritten for each case, so the name mixed in for the file form is
        // always "signed.bin".
        files_test::writeFile(m_dir.path() / "signed.bin", c.file);
        EXPECT_EQ(nvs::gost::checkFile(path("signed.bin"), false, true, c.keys, {}, anyPurpose,
                                       nvs::gost::GOST2012SignatureAlgorithm, v3)
                      .getResult(),
                  c.result);
        // The buffer is named "Signed.BIN" yet gives the same verdicts as the file form, so the
        // case of the mixed-in name does not matter.
        EXPECT_EQ(nvs::gost::checkFileByBuffer(L"Signed.BIN", c.file, false, true,
                                               nvs::gost::GOST2012SignatureAlgorithm, v3, c.keys, {}, anyPurpose)
                      .getResult(),
                  c.result);
    }

    // Without the name mixed in, the digest no longer matches.
    EXPECT_EQ(nvs::gost::checkFileByBuffer(L"signed.bin", signedFile, false, false,
                                           nvs::gost::GOST2012SignatureAlgorithm, v3, trusted, {}, anyPurpose)
                  .getResult(),
              CheckSignatureResult::ResultNotValid);
    // Errors that are not verdicts reach the caller.
    EXPECT_ANY_THROW(nvs::gost::checkFile(path("missing.bin"), false, true, trusted, {}, anyPurpose,
                                          nvs::gost::GOST2012SignatureAlgorithm, v3));
    // All three key bodies empty is an error, not a verdict: `JvtException` reaches the caller.
    EXPECT_THROW(nvs::gost::checkFileByBuffer(L"signed.bin", signedFile, false, true,
                                              nvs::gost::GOST2012SignatureAlgorithm, v3,
                                              nvs::gost::PublicKeysBodies(Bytes(), Bytes(), Bytes()), {}, anyPurpose),
                 nvs::crypto::JvtException);
}
}  // namespace
