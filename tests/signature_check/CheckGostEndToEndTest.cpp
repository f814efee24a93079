// check_gost as a user runs it: the built program, started from a fresh
// directory that holds copies of the bundled samples (under "files/") and a
// "CRL.crl" beside the program only when a case puts one there; the samples'
// signatures come from the build. Both streams are compared record by record.

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "CertificateTables.h"
#include "ProgramSandbox.h"

namespace
{
namespace fs = boost::filesystem;
using nvs::test::LogRecord;
using nvs::test::printedMessage;
using nvs::test::ProcessResult;
using nvs::test::ProgramSandbox;

// The build date and time come from the compiler: matched by pattern.
const std::regex bannerPattern(
    "\nNorvantis Lab Signature Checker, version 3\\.0\\.7\\.5733, Linux, [A-Za-z]+, x64, compiled "
    "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\n");

const std::string noCrl = "CRL is not provided";
const std::string tryV3 = "Trying to verify V3 signature";
const std::string tryV1 = "Trying to verify V1 signature";
const std::string completed = "Operation completed successfully";
const std::string nonAscii = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.txt";  // "пример.txt"

std::string valid(const std::string& file)
{
    return "File [ " + file + " ] - GOST Signature(s) is valid";
}

std::string notValid(const std::string& file)
{
    return "File [ " + file + " ] - GOST Signature(s) is(are) not valid";
}

const std::string tooManyChecks = "Registry file - Signature(s) refused: verification needs too many signature checks";

std::string failed(int code)
{
    return "Operation failed, error code: " + std::to_string(code);
}

// The warning for a --crl file that cannot be loaded, with the system's
// reason as the file-size query reports it.
std::string cannotLoadCrl(const std::string& path, const std::string& reason)
{
    return "Cannot load CRL from " + path +
           ": boost::filesystem::filesystem_error: boost::filesystem::file_size: " + reason + ": \"" + path + "\" (" +
           path + ")";
}

bool isWarning(const std::string& message)
{
    return message == noCrl || message.rfind("Cannot load CRL from ", 0) == 0;
}

// One row. In arguments and expected texts "@signed/" stands for the
// directory of the build's sample signatures (and their revocation database),
// "@fixtures/" for the revocation databases made for these tests, "@demo/"
// for the demo V1 hierarchy and "@sandbox/" for the sandbox directory.
struct Case
{
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> out;  // after the banner
    std::vector<std::string> err;
    // Changes to the copies of the samples before the run.
    std::vector<std::string> flipFirstByte = {};
    std::vector<std::pair<std::string, std::string>> renames = {};
    std::vector<std::pair<std::string, std::string>> writes = {};  // path, content
    std::vector<std::pair<std::string, std::string>> copies = {};  // source, path in the sandbox
    std::string workingDirectory = {};                             // relative to the sandbox
    std::vector<std::string> unreadable = {};                      // made unreadable before the run
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::string expand(const std::string& text, const fs::path& sandbox)
{
    std::string result = text;
    const std::pair<std::string, std::string> names[] = {
        {"@signed/", std::string(NVS_SIGNED_SAMPLES_DIR) + "/"},
        {"@demo/", std::string(NVS_LUMO_DEMO_DIR) + "/"},
        {"@fixtures/", std::string(NVS_E2E_FIXTURES_DIR) + "/"},
        {"@sandbox/", sandbox.string() + "/"},
    };
    for (const auto& name : names)
        for (size_t at = result.find(name.first); at != std::string::npos; at = result.find(name.first, at))
        {
            result.replace(at, name.first.size(), name.second);
            at += name.second.size();
        }
    return result;
}

std::vector<std::string> messages(const std::vector<LogRecord>& records)
{
    std::vector<std::string> result;
    for (const LogRecord& record : records)
        result.push_back(record.message);
    return result;
}

std::vector<std::string> printed(const std::vector<std::string>& messages)
{
    std::vector<std::string> result;
    for (const std::string& message : messages)
        result.push_back(printedMessage(message));
    return result;
}

void copySamples(const ProgramSandbox& sandbox)
{
    fs::create_directories(sandbox.directory() / "files");
    for (fs::directory_iterator it(NVS_SAMPLES_DIR), end; it != end; ++it)
        fs::copy_file(it->path(), sandbox.directory() / "files" / it->path().filename());
}

void flipFirstByte(const fs::path& path)
{
    std::fstream file(path.string(), std::ios::in | std::ios::out | std::ios::binary);
    const char first = static_cast<char>(file.get());
    file.seekp(0);
    file.put(static_cast<char>(first ^ 0x01));
    ASSERT_TRUE(file.good()) << path;
}

const std::string v1Registry = "@signed/samples-gost2012.reg";
const std::string v1Registry2001 = "@signed/samples-gost2001.reg";
const std::string catalog = "@signed/samples.cat";

// One row per line group, as a table reads.
// clang-format off
const Case cases[] = {
    // V3: a catalog that lists the file decides alone.
    {"V3 catalog covering the file", {"check_gost", "--file", "files/readme.txt", "--registry", catalog}, 0,
     {noCrl, tryV3, valid("files/readme.txt"), completed}, {}},
    {"V3 file changed by one byte", {"check_gost", "--file", "files/readme.txt", "--registry", catalog}, 41,
     {noCrl, tryV3, tryV1}, {notValid("files/readme.txt"), failed(41)}, {"files/readme.txt"}},
    // The file name is part of what the catalog signs.
    {"V3 renamed file", {"check_gost", "--file", "files/renamed.txt", "--registry", catalog}, 41,
     {noCrl, tryV3, tryV1}, {notValid("files/renamed.txt"), failed(41)}, {}, {{"files/readme.txt", "files/renamed.txt"}}},
    {"V3 mask over the samples", {"check_gost", "--file", "files/*", "--registry", catalog}, 0,
     {noCrl, tryV3, valid("files/*"), completed}, {}},
    {"V3 mask with one file changed", {"check_gost", "--file", "files/*", "--registry", catalog}, 41,
     {noCrl, tryV3, tryV1}, {notValid("files/*"), failed(41)}, {"files/tiny.exe"}},
    {"V3 non-ASCII file name", {"check_gost", "--file", "files/" + nonAscii, "--registry", catalog}, 0,
     {noCrl, tryV3, valid("files/" + nonAscii), completed}, {}},

    // V1: the V3 attempt finds no catalog, the registry decides.
    {"V1 registry", {"check_gost", "--file", "files/readme.txt", "--registry", v1Registry}, 0,
     {noCrl, tryV3, tryV1, valid("files/readme.txt"), completed}, {}},
    {"V1 changed file", {"check_gost", "--file", "files/readme.txt", "--registry", v1Registry}, 41,
     {noCrl, tryV3, tryV1}, {notValid("files/readme.txt"), failed(41)}, {"files/readme.txt"}},
    {"V1 renamed file", {"check_gost", "--file", "files/renamed.txt", "--registry", v1Registry}, 41,
     {noCrl, tryV3, tryV1}, {notValid("files/renamed.txt"), failed(41)}, {}, {{"files/readme.txt", "files/renamed.txt"}}},
    {"V1 mask over the samples", {"check_gost", "--file", "files/*", "--registry", v1Registry}, 0,
     {noCrl, tryV3, tryV1, valid("files/*"), completed}, {}},
    {"V1 mask with one file changed", {"check_gost", "--file", "files/*", "--registry", v1Registry}, 41,
     {noCrl, tryV3, tryV1}, {notValid("files/*"), failed(41)}, {"files/tiny.exe"}},
    {"V1 non-ASCII file name", {"check_gost", "--file", "files/" + nonAscii, "--registry", v1Registry}, 0,
     {noCrl, tryV3, tryV1, valid("files/" + nonAscii), completed}, {}},
    {"V1 GOST2001 with its keys",
     {"check_gost", "--file", "files/readme.txt", "--registry", v1Registry2001, "--salg", "GOST2001", "--nv",
      "@demo/gost2001-nv-keys.reg", "--oper", "@demo/gost2001-operable-keys.reg"},
     0, {noCrl, tryV3, tryV1, valid("files/readme.txt"), completed}, {}},
    // GOST 2001 has no built-in keys: the empty key registry fails the list.
    {"V1 GOST2001 without keys",
     {"check_gost", "--file", "files/readme.txt", "--registry", v1Registry2001, "--salg", "GOST2001"}, 255,
     {noCrl, tryV3, tryV1},
     {"LumoLibException: LUMO_ParList_AddBufferedReg failed for received byteSeq : LUMO_ERR_INVALID_PARAMETER",
      failed(255)}},
    // GOST 2012 registries are not GOST 2001 ones, and the other way round.
    {"V1 GOST2012 registry checked as GOST2001",
     {"check_gost", "--file", "files/readme.txt", "--registry", v1Registry, "--salg", "GOST2001", "--nv",
      "@demo/gost2001-nv-keys.reg", "--oper", "@demo/gost2001-operable-keys.reg"},
     41, {noCrl, tryV3, tryV1}, {notValid("files/readme.txt"), failed(41)}},

    // The revocation database: --crl, else CRL.crl beside the program, else
    // the warning. A named file that cannot be read is passed over with a
    // warning that says why, so a revoked signer cannot pass unnoticed.
    {"--crl naming a missing file",
     {"check_gost", "--file", "files/readme.txt", "--registry", v1Registry, "--crl", "missing.crl"}, 0,
     {cannotLoadCrl("missing.crl", "No such file or directory"), noCrl, tryV3, tryV1, valid("files/readme.txt"),
      completed}, {}},
    {"--crl naming a directory",
     {"check_gost", "--file", "files/readme.txt", "--registry", v1Registry, "--crl", "files"}, 0,
     {cannotLoadCrl("files", "Operation not permitted"), noCrl, tryV3, tryV1, valid("files/readme.txt"),
      completed}, {}},
    // The database beside the program still stands in for the named one.
    {"--crl naming a missing file, CRL.crl beside the program",
     {"check_gost", "--file", "files/readme.txt", "--registry", catalog, "--crl", "missing.crl"}, 0,
     {cannotLoadCrl("missing.crl", "No such file or directory"), "CRL successfully loaded from @sandbox/CRL.crl",
      tryV3, valid("files/readme.txt"), completed}, {}, {}, {}, {}, {{"@signed/samples.crl", "CRL.crl"}}},
    {"--crl naming an unreadable file",
     {"check_gost", "--file", "files/readme.txt", "--registry", v1Registry, "--crl", "locked.crl"}, 0,
     {"Cannot load CRL from locked.crl: Loading CLR file: Cannot open file \"locked.crl\" for reading.", noCrl,
      tryV3, tryV1, valid("files/readme.txt"), completed}, {}, {}, {}, {{"locked.crl", "x"}}, {}, {}, {"locked.crl"}},
    {"--crl naming an empty file",
     {"check_gost", "--file", "files/readme.txt", "--registry", v1Registry, "--crl", "empty.crl"}, 0,
     {"CRL successfully loaded from empty.crl", noCrl, tryV3, tryV1, valid("files/readme.txt"), completed}, {}, {},
     {}, {{"empty.crl", ""}}},
    // Beside the program, not in the working directory.
    {"CRL.crl beside the program",
     {"check_gost", "--file", "../files/readme.txt", "--registry", v1Registry}, 0,
     {"CRL successfully loaded from @sandbox/CRL.crl", noCrl, tryV3, tryV1, valid("../files/readme.txt"),
      completed},
     {}, {}, {}, {{"CRL.crl", ""}, {"work/CRL.crl", "not read"}}, {}, "work"},

    // A database that covers the root, given or found beside the program.
    {"--crl covering the root",
     {"check_gost", "--file", "files/readme.txt", "--registry", catalog, "--crl", "@signed/samples.crl"}, 0,
     {"CRL successfully loaded from @signed/samples.crl", tryV3, valid("files/readme.txt"), completed}, {}},
    {"CRL.crl beside the program covering the root",
     {"check_gost", "--file", "files/readme.txt", "--registry", catalog}, 0,
     {"CRL successfully loaded from @sandbox/CRL.crl", tryV3, valid("files/readme.txt"), completed}, {}, {}, {},
     {}, {{"@signed/samples.crl", "CRL.crl"}}},
    // The catalog's signer is revoked: no signer of the catalog is trusted.
    {"revoked catalog signer",
     {"check_gost", "--file", "files/readme.txt", "--registry", catalog, "--crl",
      "@fixtures/revoked-catalog-signer.crl"},
     41, {"CRL successfully loaded from @fixtures/revoked-catalog-signer.crl", tryV3, tryV1},
     {notValid("files/readme.txt"), failed(41)}},
    // A database of another hierarchy leaves the verifier without a root:
    // an error, not a verdict, so V1 is not tried either.
    {"database of a hierarchy that matches no root",
     {"check_gost", "--file", "files/readme.txt", "--registry", v1Registry, "--crl",
      "@fixtures/foreign-hierarchy.crl"},
     255, {"CRL successfully loaded from @fixtures/foreign-hierarchy.crl", tryV3},
     {"JvtException: Failed to initialize JVT Verifier. Code: -19", failed(255)}},

    // A signature that needs more signature checks than a verification
    // makes (fillers in the root's name before the genuine signer info) is
    // refused, and the result says why; a revocation database so refused
    // leaves the verifier without one, which ends the run.
    {"catalog needing too many signature checks",
     {"check_gost", "--file", "files/readme.txt", "--registry", "@fixtures/crafted.cat"}, 41,
     {noCrl, tryV3, tryV1}, {notValid("files/readme.txt"), tooManyChecks, failed(41)}},
    {"embedded container needing too many signature checks",
     {"check_gost", "--file", "files/crafted-readme.txt", "--registry", catalog}, 41,
     {noCrl, tryV3, tryV1}, {notValid("files/crafted-readme.txt"), tooManyChecks, failed(41)}, {}, {}, {},
     {{"@fixtures/crafted-readme.txt", "files/crafted-readme.txt"}}},
    {"revocation database needing too many signature checks",
     {"check_gost", "--file", "files/readme.txt", "--registry", catalog, "--crl", "@fixtures/crafted.crl"}, 255,
     {"CRL successfully loaded from @fixtures/crafted.crl", tryV3},
     {"JvtException: Failed to initialize JVT Verifier: revocation database refused, verifying it needs more than "
      "64 signature checks. Code: -22", failed(255)}},

    // Errors before a verdict end with 255.
    {"empty signature file", {"check_gost", "--file", "files/readme.txt", "--registry", "empty.sig"}, 255,
     {noCrl, tryV3}, {"JvtException: Failed to load Hash Container. Code: -3", failed(255)}, {}, {},
     {{"empty.sig", ""}}},
    {"missing --file path", {"check_gost", "--file", "files/missing.txt", "--registry", v1Registry}, 255,
     {noCrl, tryV3}, {"@sandbox/files/missing.txt: file or directory not exists", failed(255)}},
    {"a directory as --file", {"check_gost", "--file", "files", "--registry", v1Registry}, 255,
     {noCrl, tryV3},
     {"@sandbox/files is a directory, not a file. Use mask i.e. @sandbox/files/*", failed(255)}},
    // The algorithm is read before the signature file.
    {"--salg RSA with a missing registry",
     {"check_gost", "--file", "files/readme.txt", "--registry", "missing.reg", "--salg", "RSA"}, 255, {},
     {"Undefined signature algorithm: 3", failed(255)}},
    {"a zero-size file under V1", {"check_gost", "--file", "files/empty.txt", "--registry", v1Registry}, 255,
     {noCrl, tryV3, tryV1}, {"File @sandbox/files/empty.txt has zero size", failed(255)}, {}, {},
     {{"files/empty.txt", ""}}},
};
// clang-format on

class CheckGostEndToEnd : public ::testing::TestWithParam<Case>
{
};

TEST_P(CheckGostEndToEnd, StreamsAndExitCode)
{
    const Case& c = GetParam();
    ProgramSandbox sandbox(NVS_SIGNATURE_CHECK_PROGRAM);
    copySamples(sandbox);
    const fs::path root = sandbox.directory();
    for (const std::string& path : c.flipFirstByte)
        flipFirstByte(root / path);
    for (const auto& rename : c.renames)
        fs::rename(root / rename.first, root / rename.second);
    for (const auto& write : c.writes)
        sandbox.writeFile(write.first, write.second);
    for (const auto& copy : c.copies)
        fs::copy_file(expand(copy.first, root), root / copy.second);
    for (const std::string& path : c.unreadable)
    {
        // Permissions do not stop the superuser.
        if (geteuid() == 0)
            GTEST_SKIP() << "running as root: " << path << " stays readable";
        fs::permissions(root / path, fs::no_perms);
    }

    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(expand(argument, root));
    const ProcessResult result =
        sandbox.run(arguments, c.workingDirectory.empty() ? fs::path() : root / c.workingDirectory);

    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out.unframed, "") << result.out.raw;
    EXPECT_EQ(result.err.unframed, "") << result.err.raw;
    ASSERT_FALSE(result.out.records.empty()) << result.out.raw;
    EXPECT_TRUE(std::regex_match(result.out.records[0].message, bannerPattern)) << result.out.records[0].message;

    std::vector<std::string> expectedOut;
    for (const std::string& message : c.out)
        expectedOut.push_back(printedMessage(expand(message, root)));
    std::vector<std::string> expectedErr;
    for (const std::string& message : c.err)
        expectedErr.push_back(printedMessage(expand(message, root)));
    std::vector<std::string> out = messages(result.out.records);
    out.erase(out.begin());
    EXPECT_EQ(out, expectedOut) << result.out.raw;
    EXPECT_EQ(messages(result.err.records), expectedErr) << result.err.raw;
    // The warnings are about the revocation database; errors only on stderr.
    for (const LogRecord& record : result.out.records)
        EXPECT_EQ(record.severity, isWarning(record.message) ? "warning" : "info") << record.message;
    for (const LogRecord& record : result.err.records)
        EXPECT_EQ(record.severity, "error") << record.message;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, CheckGostEndToEnd, ::testing::ValuesIn(cases), caseName);

// A signed PE32 and PE32+ image with a table behind its embedded container,
// checked against a catalog that does not list it: the container decides,
// and it vouches for what follows it only when that is a well-formed
// attribute certificate table that the image's certificate-table entry names.
TEST(CheckGostCertificateTable, OnlyAnAttributeCertificateTableKeepsTheEmbeddedSignature)
{
    const std::string vectors = NVS_ATTRIBUTE_CERTIFICATE_DIR;
    const std::vector<nvs_test::CertificateTableCase> cases =
        nvs_test::CertificateTableCases(nvs_test::ReadVectorFile(vectors + "/signed-data.der"),
                                        nvs_test::ReadVectorFile(vectors + "/attribute-certificate.bin"));
    for (const std::string image : {"signed-pe32.exe", "signed-pe32plus.exe"})
    {
        const nvs_test::Bytes signedImage = nvs_test::ReadVectorFile(std::string(NVS_E2E_FIXTURES_DIR) + "/" + image);
        ProgramSandbox sandbox(NVS_SIGNATURE_CHECK_PROGRAM);
        const std::string file = "files/" + image;
        for (const nvs_test::CertificateTableCase& c : cases)
        {
            SCOPED_TRACE(image + ": " + c.name);
            const nvs_test::Bytes bytes = nvs_test::WithCertificateTable(signedImage, c.table, c.entrySize);
            sandbox.writeFile(file, std::string(bytes.begin(), bytes.end()));
            const ProcessResult result =
                sandbox.run({"check_gost", "--file", file, "--registry", expand(catalog, sandbox.directory())});
            EXPECT_FALSE(result.timedOut);
            EXPECT_EQ(result.exitCode, c.valid ? 0 : 41);
            std::vector<std::string> out = messages(result.out.records);
            if (!out.empty())
                out.erase(out.begin());  // the banner
            const std::vector<std::string> expectedOut =
                printed(c.valid ? std::vector<std::string>{noCrl, tryV3, valid(file), completed}
                                : std::vector<std::string>{noCrl, tryV3, tryV1});
            const std::vector<std::string> expectedErr =
                printed(c.valid ? std::vector<std::string>{} : std::vector<std::string>{notValid(file), failed(41)});
            EXPECT_EQ(out, expectedOut) << result.out.raw;
            EXPECT_EQ(messages(result.err.records), expectedErr) << result.err.raw;
        }
    }
}

// One V1 check holds at most 65,527 files. One more is refused before any
// file is measured or hashed: the selection also holds an empty file, whose
// "zero size" error would come first otherwise.
TEST(CheckGostFileLimit, OneFileTooManyIsRefusedBeforeHashing)
{
    ProgramSandbox sandbox(NVS_SIGNATURE_CHECK_PROGRAM);
    const fs::path files = sandbox.directory() / "many";
    fs::create_directories(files);
    const size_t count = 65528;
    for (size_t i = 0; i < count; ++i)
    {
        std::ofstream out((files / ("f" + std::to_string(i))).string(), std::ios::binary);
        if (i != count / 2)
            out << 'x';
    }
    const ProcessResult result =
        sandbox.run({"check_gost", "--file", "many/*", "--registry", expand(v1Registry, sandbox.directory())});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(messages(result.err.records),
              (std::vector<std::string>{"LUMO library cannot process 65528 files, maximum 65527", failed(255)}))
        << result.err.raw;
}
}  // namespace
