// TLS cross-sign preparation: serial 1, validity rounded to the day, only
// the required extensions kept and sorted by OID, and the result codes and
// messages of each refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "RecordingTracer.h"
#include "cert_builder.h"
#include "der_certificate.h"
#include "der_utils.h"
#include "jvt_classes.h"
#include "test_signer.h"

namespace
{

namespace cb = nvs::certbuilder;
using namespace crypto::asn1::der;
using nvs_test::hexBytes;
using Bytes = std::vector<uint8_t>;

// Extension whose value is a SEQUENCE of OIDs naming further extensions that the preparation must
// keep.
const char* const kTlsRequired = "1.3.6.1.4.1.32473.1800.2.3";
// subjectAltName, which the preparation drops unless the TLS-required list names it.
const char* const kSubjectAltName = "2.5.29.17";

// The function-local static generates the key once and shares it across every test and every built
// certificate here.
const nvs::testsigner::SigningKey& Key()
{
    static const nvs::testsigner::SigningKey key = nvs::testsigner::SigningKey::generate(4);
    return key;
}

// Times with hours, minutes and seconds, a long serial, CRL distribution points and an alternative
// name, so each normalising step has something to change.
cb::CertificateDescription TlsDescription()
{
    cb::CertificateDescription d = cb::rootDescription(Key());
    d.serial = hexBytes("7F0102030405060708090A0B0C0D0E0F10111213");  // 20 bytes
    d.notBefore = cb::derTime(2024, 3, 5, 13, 45, 10);
    d.notAfter = cb::derTime(2026, 3, 5, 23, 59, 59);
    d.crlDistributionPoints = cb::CrlDistributionPoints{"http://crl.example/root.crl", false};
    d.extraExtensions.push_back({kSubjectAltName, false, hexBytes("300B82096C6F63616C686F7374")});
    return d;
}

// The TBSCertificate element of a built certificate.
Bytes TbsOf(const cb::CertificateDescription& d, Bytes& certificate)
{
    // The certificate comes back through the parameter because the parsed tbs range points into
    // its bytes, and the copy below is made while those bytes exist.
    certificate = cb::build(d);
    const_blob_range_t tbs, oid, params, signature;
    EXPECT_TRUE(ParseCertificate(const_blob_range_t(certificate.data(), certificate.data() + certificate.size()), tbs,
                                 oid, params, signature, nullptr));
    return Bytes(tbs.begin(), tbs.end());
}

// Records the serial, the validity, and each extension's OID text and critical flag in the order
// parsed; each callback returns true.
struct Walk : ITbsCertificateVisitor
{
    Bytes serial;
    der_time_t notBefore = 0, notAfter = 0;
    std::vector<std::string> extensions;
    std::vector<bool> critical;
    bool OnSerialNumber(const_blob_range_t s) override
    {
        serial.assign(s.begin(), s.end());
        return true;
    }
    bool OnValidity(der_time_t a, der_time_t b) override
    {
        notBefore = a;
        notAfter = b;
        return true;
    }
    bool OnExtension(const_blob_range_t oid, bool isCritical, const_blob_range_t) override
    {
        extensions.push_back(utils::ConvertOidToString(oid));
        critical.push_back(isCritical);
        return true;
    }
};

Bytes TlsRequiredValue(std::initializer_list<const char*> oids)
{
    Bytes content;
    for (const char* text : oids)
    {
        const blob_t oid = utils::ConvertStringToOid(text);
        content.push_back(0x06);
        content.push_back(static_cast<uint8_t>(oid.size()));
        content.insert(content.end(), oid.begin(), oid.end());
    }
    // The initializer list takes content.size() before the insert, so the SEQUENCE length counts
    // only the OID elements.
    content.insert(content.begin(), {0x30, static_cast<uint8_t>(content.size())});
    return content;
}

}  // namespace

TEST(TlsCrossSign, PreparesTheNormalisedTbsCertificate)
{
    // subject key identifier, key usage, basic constraints, CRL distribution points and authority
    // key identifier; every case keeps all five.
    const std::vector<std::string> kStandard = {"2.5.29.14", "2.5.29.15", "2.5.29.19", "2.5.29.31", "2.5.29.35"};
    const struct
    {
        const char* name;
        std::function<void(cb::CertificateDescription&)> change;
        std::vector<std::string> kept;
    } kCases[] = {
        {"five standard extensions, the alternative name dropped", [](cb::CertificateDescription&) {}, kStandard},
        {"TLS-required list names the alternative name",
         [](cb::CertificateDescription& d) {
             d.extraExtensions.push_back({kTlsRequired, false, TlsRequiredValue({kSubjectAltName})});
         },
         {kTlsRequired, "2.5.29.14", "2.5.29.15", "2.5.29.17", "2.5.29.19", "2.5.29.31", "2.5.29.35"}},
        {"empty TLS-required list keeps only itself",
         [](cb::CertificateDescription& d) {
             // Even a critical list that names nothing keeps the TLS-required extension itself,
             // while the alternative name is dropped.
             d.extraExtensions.push_back({kTlsRequired, true, TlsRequiredValue({})});
         },
         {kTlsRequired, "2.5.29.14", "2.5.29.15", "2.5.29.19", "2.5.29.31", "2.5.29.35"}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        cb::CertificateDescription d = TlsDescription();
        // Each case edits its own fresh description, so no change carries over to the next case.
        c.change(d);
        Bytes certificate;
        const Bytes tbs = TbsOf(d, certificate);
        blob_t out;
        // A null tracer is accepted on success.
        ASSERT_EQ(crypto::jvt::tls_cross_sign::PrepareTbsCertificateForSigning(
                      nullptr, const_blob_range_t(tbs.data(), tbs.data() + tbs.size()), out),
                  urx::result_code::sOk);
        Walk walk;
        ASSERT_TRUE(TbsCertificateParser(out).Parse(walk));
        // The 20-byte serial is replaced by the single byte 01.
        EXPECT_EQ(walk.serial, Bytes{0x01});
        // 13:45:10 becomes midnight of the same day, and 23:59:59 also becomes that day's
        // midnight, so both ends are cut down to the day rather than rounded up.
        EXPECT_EQ(walk.notBefore, cb::derTime(2024, 3, 5));
        EXPECT_EQ(walk.notAfter, cb::derTime(2026, 3, 5));
        // The kept OIDs come out sorted, so 1.3.6.1.4.1.32473.1800.2.3 comes before every 2.5.29
        // extension.
        EXPECT_EQ(walk.extensions, c.kept);
        // Version 3, then INTEGER 1.
        const Bytes head = hexBytes("A003020102020101");
        EXPECT_NE(std::search(out.begin(), out.end(), head.begin(), head.end()), out.end());
    }
}

// The list is read only from the extension 1.3.6.1.4.1.32473.1800.2.3, whose
// identifier octets are written out here; its neighbours on the same arc are
// ordinary extensions and dropped.
TEST(TlsCrossSign, OnlyTheTlsRequiredIdentifierListsFurtherExtensions)
{
    const std::vector<std::string> kStandard = {"2.5.29.14", "2.5.29.15", "2.5.29.19", "2.5.29.31", "2.5.29.35"};
    const Bytes kTlsRequiredElement = hexBytes("060C2B0601040181FD598E080203");
    const struct
    {
        const char* oid;
        bool listed;
    } kCases[] = {
        {kTlsRequired, true},
        {"1.3.6.1.4.1.32473.1800.2.1", false},
        {"1.3.6.1.4.1.32473.1800.2.4", false},
        {"1.3.6.1.4.1.32473.1800.3", false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.oid);
        cb::CertificateDescription d = TlsDescription();
        // Every case ships a list naming the alternative name, so only the exact identifier can
        // make the preparation keep 2.5.29.17.
        d.extraExtensions.push_back({c.oid, false, TlsRequiredValue({kSubjectAltName})});
        Bytes certificate;
        const Bytes tbs = TbsOf(d, certificate);
        blob_t out;
        ASSERT_EQ(crypto::jvt::tls_cross_sign::PrepareTbsCertificateForSigning(
                      nullptr, const_blob_range_t(tbs.data(), tbs.data() + tbs.size()), out),
                  urx::result_code::sOk);
        Walk walk;
        ASSERT_TRUE(TbsCertificateParser(out).Parse(walk));
        if (c.listed)
        {
            EXPECT_EQ(walk.extensions, (std::vector<std::string>{kTlsRequired, "2.5.29.14", "2.5.29.15", "2.5.29.17",
                                                                 "2.5.29.19", "2.5.29.31", "2.5.29.35"}));
            EXPECT_NE(std::search(out.begin(), out.end(), kTlsRequiredElement.begin(), kTlsRequiredElement.end()),
                      out.end());
        }
        else
        {
            // Here the neighbouring extension, its list and the alternative name are all gone,
            // leaving only the five standard ones.
            EXPECT_EQ(walk.extensions, kStandard);
        }
    }
}

TEST(TlsCrossSign, RefusalsGiveTheirCodesAndMessages)
{
    Bytes certificate;
    const Bytes good = TbsOf(TlsDescription(), certificate);
    // A well-formed TBS followed by one extra zero byte must be refused as a whole.
    Bytes trailing = good;
    trailing.push_back(0);
    // The certificate bytes are local, so only the TBS copy outlives the lambda.
    auto tbsWith = [](std::function<void(cb::CertificateDescription&)> change)
    {
        cb::CertificateDescription d = TlsDescription();
        change(d);
        Bytes certificateBytes;
        return TbsOf(d, certificateBytes);
    };
    const struct
    {
        const char* name;
        Bytes tbs;
        urx::result_t result;
        const char* message;
    } kCases[] = {
        {"no CRL distribution points", tbsWith([](cb::CertificateDescription& d) { d.crlDistributionPoints.reset(); }),
         urx::result_code::eNotFound,
         "Result: -2147483572. Required extension 2.5.29.31 not present in input tbsCertificate"},
        {"TLS-required list names a missing alternative name",
         tbsWith(
             [](cb::CertificateDescription& d) {
                 // Replacing the list drops the alternative name while the TLS-required list still
                 // names it.
                 d.extraExtensions = {{kTlsRequired, false, TlsRequiredValue({kSubjectAltName})}};
             }),
         urx::result_code::eNotFound,
         "Result: -2147483572. Required extension 2.5.29.17 not present in input tbsCertificate"},
        {"TLS-required value not a SEQUENCE of OIDs",
         tbsWith(
             [](cb::CertificateDescription& d) {
                 // Per this case's name, the value is DER but not a SEQUENCE of OIDs, so the
                 // failure is in reading the custom extension, not the TBS.
                 d.extraExtensions.push_back({kTlsRequired, false, hexBytes("3003020101")});
             }),
         urx::result_code::eInvalidArgument, "Result: -2147483578. Cannot parse custom extension"},
        {"one OID twice", tbsWith([](cb::CertificateDescription& d) { d.duplicateExtension = "2.5.29.15"; }),
         urx::result_code::eNotMatched, "Result: -2147483574. Extensions in input tbsCertificate are not unique"},
        {"version 1 without extensions",
         tbsWith(
             [](cb::CertificateDescription& d)
             {
                 d = cb::CertificateDescription();
                 d.version = 1;
                 d.subjectKey = &Key();
             }),
         urx::result_code::eNotFound,
         "Result: -2147483572. Required extension 2.5.29.14 not present in input tbsCertificate"},
        {"trailing byte", trailing, urx::result_code::eInvalidArgument,
         "Result: -2147483578. Cannot parse input tbsCertificate"},
        {"not DER", hexBytes("3003020101"), urx::result_code::eInvalidArgument,
         "Result: -2147483578. Cannot parse input tbsCertificate"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        nvs_test::RecordingTracer* tracer = nullptr;
        auto tracerRef = nvs_test::MakeRecordingTracer(&tracer);
        blob_t out = {0xEE};
        EXPECT_EQ(crypto::jvt::tls_cross_sign::PrepareTbsCertificateForSigning(
                      tracerRef.get(), const_blob_range_t(c.tbs.data(), c.tbs.data() + c.tbs.size()), out),
                  c.result);
        EXPECT_EQ(out.size(), 1u);
        // Each refusal traces exactly one line, at level 300, whose text after the location is the
        // result code as a signed decimal followed by the reason.
        ASSERT_EQ(tracer->lines.size(), 1u);
        EXPECT_EQ(tracer->lines[0].level, 300u);
        EXPECT_EQ(nvs_test::TextAfterLocation(tracer->lines[0].text), c.message);
        // The line starts with the "jvt" prefix and its tab, then the source location, and holds
        // the function name between tabs.
        EXPECT_EQ(tracer->lines[0].text.rfind("jvt\tutils.cpp:", 0), 0u);
        EXPECT_NE(tracer->lines[0].text.find("\tPrepareTbsCertificateForSigning\t"), std::string::npos);
    }
}
