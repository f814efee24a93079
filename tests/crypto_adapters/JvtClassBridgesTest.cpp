// The operations that run the container-signature library's class-based
// code through the framework bridges: the PE checksum update on disk and the
// TBS certificate preparation for cross-signing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "DigestAlgorithm.h"
#include "FilesTestSupport.h"
#include "JvtWrapper.h"
#include "LittleEndian.h"
#include "PEChecksumUpdate.h"
#include "PeImages.h"
#include "UrxException.h"
#include "cert_builder.h"
#include "cmskit.h"
#include "result_code.h"

namespace
{
namespace fs = boost::filesystem;
namespace cb = nvs::certbuilder;
using Bytes = std::vector<uint8_t>;
using nvs_test::PutLe16;
using nvs_test::PutLe32;

// The images whose checksums were computed outside the project for the
// class-based library's own tests.
using nvs_test::BuildPe;
using nvs_test::kLfanew;

// Fixture: SetUp switches to the program locale, each test gets its own temporary directory m_dir,
// and read returns a file's bytes for comparison.
class JvtClassBridgesTest : public ::testing::Test
{
protected:
    void SetUp() override { files_test::useProgramLocale(); }
    Bytes read(const fs::path& path)
    {
        const std::string s = files_test::readFile(path);
        return Bytes(s.begin(), s.end());
    }
    files_test::TempDir m_dir;
};

TEST_F(JvtClassBridgesTest, ChecksumUpdateWritesTheReferenceChecksum)
{
    const struct
    {
        const char* name;
        uint16_t magic;
        size_t tail;
        uint32_t reference;
    } kCases[] = {
        {"PE32, even size", 0x10b, 300, 0x0000EAA0},
        {"PE32, odd size", 0x10b, 301, 0x0000EB1D},
        {"PE32+, even size", 0x20b, 500, 0x0000728C},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes image = BuildPe(c.magic, c.tail);
        const fs::path path = m_dir.path() / "image.exe";
        files_test::writeFile(path, image);
        // Updates the file in place; a null logger is accepted here.
        nvs::pe::UpdatePeOptionalHeaderChecksum(path.wstring(), nullptr);
        Bytes expected = image;
        // The checksum sits 64 bytes into the optional header, which starts 24 bytes after
        // e_lfanew (4-byte signature plus 20-byte file header); every other byte must stay as
        // written.
        PutLe32(expected, kLfanew + 24 + 64, c.reference);
        EXPECT_EQ(read(path), expected);
    }
}

TEST_F(JvtClassBridgesTest, ChecksumUpdateFailuresCarryTheFrameworkCode)
{
    const fs::path text = m_dir.path() / "notes.txt";
    const Bytes content(500, 'x');
    files_test::writeFile(text, content);
    files_test::LogCapture capture;
    try
    {
        // A text file is not a PE image: the error carries eInvalidType, and the file stays as
        // written.
        nvs::pe::UpdatePeOptionalHeaderChecksum(text.wstring(), files_test::makeLogger());
        ADD_FAILURE() << "no exception";
    }
    catch (const nvs::UrxException& e)
    {
        EXPECT_EQ(e.getCode(), static_cast<int32_t>(urx::result_code::eInvalidType));
        // rfind with position 0 checks that what() starts with the prefix; the description after
        // it is not fixed.
        EXPECT_EQ(std::string(e.what()).rfind("UrxException: Failed to update checksum in PE header. Description: ", 0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(read(text), content);

    try
    {
        // A missing file fails while reading, with a negative code.
        nvs::pe::UpdatePeOptionalHeaderChecksum((m_dir.path() / "missing.exe").wstring(), nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const nvs::UrxException& e)
    {
        EXPECT_LT(e.getCode(), 0);
        EXPECT_EQ(std::string(e.what()).rfind("UrxException: Failed to read file. Description: ", 0), 0u) << e.what();
    }
}

// The TBSCertificate inside a DER certificate: the first element of the
// outer SEQUENCE.
Bytes tbsOf(const Bytes& certificate)
{
    // Header size of the DER element at at: 2 bytes in short form, else 2 plus the count of length
    // bytes in the low 7 bits. Example: 30 82 01 2A has a 4-byte header.
    auto headerLength = [&](size_t at)
    {
        const uint8_t first = certificate.at(at + 1);
        return first < 0x80 ? size_t(2) : size_t(2 + (first & 0x7F));
    };
    // Content length: the short-form byte itself, or the long-form bytes read big-endian; for 30
    // 82 01 2A that is 0x012A, 298.
    auto contentLength = [&](size_t at)
    {
        const uint8_t first = certificate.at(at + 1);
        if (first < 0x80)
            return size_t(first);
        size_t length = 0;
        for (size_t i = 0; i < (first & 0x7Fu); ++i)
            length = length << 8 | certificate.at(at + 2 + i);
        return length;
    };
    // The outer SEQUENCE's header is skipped and the first inner element is returned whole, header
    // included; at throws on truncated input.
    const size_t tbsAt = headerLength(0);
    return Bytes(certificate.begin() + tbsAt, certificate.begin() + tbsAt + headerLength(tbsAt) + contentLength(tbsAt));
}

TEST_F(JvtClassBridgesTest, TbsCertificatePreparation)
{
    // Two fresh GOST keys, so the certificate is signed by a different key than the subject's.
    const auto issuer = nvs::testsigner::SigningKey::generate("GOST2012-256-A");
    const auto subject = nvs::testsigner::SigningKey::generate("GOST2012-256-A");
    auto description = cb::issuedDescription(subject, "tls.example", issuer, "NVS issuer");
    description.serial = {0x55, 0x66};
    cb::BasicConstraints endEntity;
    endEntity.ca = false;
    description.basicConstraints = endEntity;
    description.keyUsage = cb::KeyUsage{{cb::kDigitalSignature}};
    description.crlDistributionPoints = cb::CrlDistributionPoints{"http://crl.example/a.crl"};
    // The full description includes CRL distribution points, so preparation succeeds.
    const Bytes tbs = tbsOf(cb::build(description));

    nvs::crypto::JvtWrapper jvt;
    const urx::types::blob_t prepared =
        jvt.prepareTbsCertificate(urx::types::const_blob_range_t(tbs.data(), tbs.data() + tbs.size()), nullptr);
    const Bytes preparedBytes(prepared.begin(), prepared.end());
    EXPECT_FALSE(preparedBytes.empty());
    // Preparation changes the bytes, and the GOST hash of the TBS equals the Streebog-256 of the
    // prepared form, not of the input.
    EXPECT_NE(preparedBytes, tbs);
    EXPECT_EQ(
        jvt.calculateGOSTHashForTbsCertificate(urx::types::const_blob_range_t(tbs.data(), tbs.data() + tbs.size()),
                                               nvs::DigestAlgorithm(nvs::DigestAlgorithm::GOST2012), nullptr),
        nvs::cmskit::Streebog256(preparedBytes));

    // A required extension missing: the library's code and its trace reach
    // the application.
    description.crlDistributionPoints.reset();
    const Bytes incomplete = tbsOf(cb::build(description));
    // The capture collects what the logger passed to the call writes.
    files_test::LogCapture capture;
    try
    {
        jvt.prepareTbsCertificate(
            urx::types::const_blob_range_t(incomplete.data(), incomplete.data() + incomplete.size()),
            files_test::makeLogger());
        ADD_FAILURE() << "no exception";
    }
    catch (const nvs::UrxException& e)
    {
        EXPECT_EQ(e.getCode(), static_cast<int32_t>(urx::result_code::eNotFound));
        EXPECT_STREQ(e.what(), "UrxException: Failed to prepare TBS Certificate. Description: Not found");
    }
    const auto records = capture.records();
    ASSERT_FALSE(records.empty());
    // The last record is an error naming the CRL distribution points extension by its OID.
    EXPECT_EQ(records.back().severity, nvs::logger::error);
    EXPECT_NE(records.back().message.find(L"Required extension 2.5.29.31 not present"), std::wstring::npos);

    // A SEQUENCE claiming 3 content bytes with only 2 following is rejected as an invalid
    // argument.
    const Bytes garbage = {0x30, 0x03, 0x01, 0x02};
    try
    {
        jvt.prepareTbsCertificate(urx::types::const_blob_range_t(garbage.data(), garbage.data() + garbage.size()),
                                  nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const nvs::UrxException& e)
    {
        EXPECT_EQ(e.getCode(), static_cast<int32_t>(urx::result_code::eInvalidArgument));
    }
}
}  // namespace
