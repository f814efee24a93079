// Well-known identifiers: every accessor's octets equal the DER builder's
// encoding of its dotted text and read back as that text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bytestring.h"
#include "der_utils.h"
#include "der_well_known_oids.h"

namespace
{

using namespace crypto::asn1::der;
using namespace crypto::asn1::der::well_known_oids;

// One table row: the accessor under test and the dotted text it must match, with name only
// labelling failures through SCOPED_TRACE.
struct OidCase
{
    const char* name;
    // Takes no arguments and returns a view of the identifier's content octets, with no tag or
    // length, since the test compares it with the builder's content output.
    const_blob_range_t (*accessor)();
    // Written without leading zeros: the test also compares it as a string with text made from the
    // octets, and 1.02 would read back as 1.2.
    const char* text;
};

// Each row is checked on its own: its text is encoded both by the byte-string library and by the
// code under test, and the accessor's bytes must match both, so an error in either column fails
// only its own row. The row count is also asserted in the first test, so adding or removing an
// identifier means changing that number too.
const OidCase kOids[] = {
    {"digest_algorithms::Sha1", digest_algorithms::Sha1, "1.3.14.3.2.26"},
    {"digest_algorithms::Sha224", digest_algorithms::Sha224, "2.16.840.1.101.3.4.2.4"},
    {"digest_algorithms::Sha256", digest_algorithms::Sha256, "2.16.840.1.101.3.4.2.1"},
    {"digest_algorithms::Sha384", digest_algorithms::Sha384, "2.16.840.1.101.3.4.2.2"},
    {"digest_algorithms::Sha512", digest_algorithms::Sha512, "2.16.840.1.101.3.4.2.3"},
    {"digest_algorithms::Md2", digest_algorithms::Md2, "1.2.840.113549.2.2"},
    {"digest_algorithms::Md5", digest_algorithms::Md5, "1.2.840.113549.2.5"},
    {"digest_algorithms::Gost2012_256", digest_algorithms::Gost2012_256, "1.2.643.7.1.1.2.2"},
    {"digest_algorithms::Gost2012_512", digest_algorithms::Gost2012_512, "1.2.643.7.1.1.2.3"},
    {"encryption_algorithms::Rsa", encryption_algorithms::Rsa, "1.2.840.113549.1.1.1"},
    {"encryption_algorithms::Dh", encryption_algorithms::Dh, "1.2.840.113549.1.3.1"},
    {"encryption_algorithms::Dsa", encryption_algorithms::Dsa, "1.2.840.10040.4.1"},
    {"encryption_algorithms::EcDsa", encryption_algorithms::EcDsa, "1.2.840.10045.2.1"},
    {"encryption_algorithms::Gost2012_256", encryption_algorithms::Gost2012_256, "1.2.643.7.1.1.1.1"},
    {"encryption_algorithms::Gost2012_512", encryption_algorithms::Gost2012_512, "1.2.643.7.1.1.1.2"},
    {"signature_algorithms::Md2WithRsaEncryption", signature_algorithms::Md2WithRsaEncryption, "1.2.840.113549.1.1.2"},
    {"signature_algorithms::Md4WithRsaEncryption", signature_algorithms::Md4WithRsaEncryption, "1.2.840.113549.1.1.3"},
    {"signature_algorithms::Md5WithRsaEncryption", signature_algorithms::Md5WithRsaEncryption, "1.2.840.113549.1.1.4"},
    {"signature_algorithms::Md5WithRsaEncryptionObsolete", signature_algorithms::Md5WithRsaEncryptionObsolete,
     "1.3.14.3.2.3"},
    {"signature_algorithms::Sha1WithRsaEncryption", signature_algorithms::Sha1WithRsaEncryption,
     "1.2.840.113549.1.1.5"},
    {"signature_algorithms::Sha1WithRsaEncryptionObsolete", signature_algorithms::Sha1WithRsaEncryptionObsolete,
     "1.3.14.3.2.29"},
    {"signature_algorithms::Sha224WithRsaEncryption", signature_algorithms::Sha224WithRsaEncryption,
     "1.2.840.113549.1.1.14"},
    {"signature_algorithms::Sha256WithRsaEncryption", signature_algorithms::Sha256WithRsaEncryption,
     "1.2.840.113549.1.1.11"},
    {"signature_algorithms::Sha384WithRsaEncryption", signature_algorithms::Sha384WithRsaEncryption,
     "1.2.840.113549.1.1.12"},
    {"signature_algorithms::Sha512WithRsaEncryption", signature_algorithms::Sha512WithRsaEncryption,
     "1.2.840.113549.1.1.13"},
    {"signature_algorithms::RsaEsOaep", signature_algorithms::RsaEsOaep, "1.2.840.113549.1.1.7"},
    {"signature_algorithms::RsaSsaPss", signature_algorithms::RsaSsaPss, "1.2.840.113549.1.1.10"},
    {"signature_algorithms::RsaMgf1", signature_algorithms::RsaMgf1, "1.2.840.113549.1.1.8"},
    {"signature_algorithms::DsaWithSha1", signature_algorithms::DsaWithSha1, "1.2.840.10040.4.3"},
    {"signature_algorithms::DsaWithSha224", signature_algorithms::DsaWithSha224, "2.16.840.1.101.3.4.3.1"},
    {"signature_algorithms::DsaWithSha256", signature_algorithms::DsaWithSha256, "2.16.840.1.101.3.4.3.2"},
    {"signature_algorithms::EcDsaWithSha1", signature_algorithms::EcDsaWithSha1, "1.2.840.10045.4.1"},
    {"signature_algorithms::EcDsaWithSha224", signature_algorithms::EcDsaWithSha224, "1.2.840.10045.4.3.1"},
    {"signature_algorithms::EcDsaWithSha256", signature_algorithms::EcDsaWithSha256, "1.2.840.10045.4.3.2"},
    {"signature_algorithms::EcDsaWithSha384", signature_algorithms::EcDsaWithSha384, "1.2.840.10045.4.3.3"},
    {"signature_algorithms::EcDsaWithSha512", signature_algorithms::EcDsaWithSha512, "1.2.840.10045.4.3.4"},
    {"signature_algorithms::Gost2012_256", signature_algorithms::Gost2012_256, "1.2.643.7.1.1.3.2"},
    {"signature_algorithms::Gost2012_512", signature_algorithms::Gost2012_512, "1.2.643.7.1.1.3.3"},
    {"key_parameters::Gost2001_256_CryptoPro_ParamSetA", key_parameters::Gost2001_256_CryptoPro_ParamSetA,
     "1.2.643.2.2.35.1"},
    {"key_parameters::Gost2001_256_CryptoPro_ParamSetB", key_parameters::Gost2001_256_CryptoPro_ParamSetB,
     "1.2.643.2.2.35.2"},
    {"key_parameters::Gost2001_256_CryptoPro_ParamSetC", key_parameters::Gost2001_256_CryptoPro_ParamSetC,
     "1.2.643.2.2.35.3"},
    {"key_parameters::Gost2012_256_Tc26_ParamSetA", key_parameters::Gost2012_256_Tc26_ParamSetA, "1.2.643.7.1.2.1.1.1"},
    {"key_parameters::Gost2012_512_Tc26_ParamSetA", key_parameters::Gost2012_512_Tc26_ParamSetA, "1.2.643.7.1.2.1.2.1"},
    {"key_parameters::Gost2012_512_Tc26_ParamSetB", key_parameters::Gost2012_512_Tc26_ParamSetB, "1.2.643.7.1.2.1.2.2"},
    {"key_parameters::Gost2012_512_Tc26_ParamSetC", key_parameters::Gost2012_512_Tc26_ParamSetC, "1.2.643.7.1.2.1.2.3"},
    {"key_parameters::EccP224", key_parameters::EccP224, "1.3.132.0.33"},
    {"key_parameters::EccP256", key_parameters::EccP256, "1.2.840.10045.3.1.7"},
    {"key_parameters::EccP384", key_parameters::EccP384, "1.3.132.0.34"},
    {"key_parameters::EccP521", key_parameters::EccP521, "1.3.132.0.35"},
    {"certificate_extensions::AuthorityKeyIdentifier", certificate_extensions::AuthorityKeyIdentifier, "2.5.29.35"},
    {"certificate_extensions::SubjectKeyIdentifier", certificate_extensions::SubjectKeyIdentifier, "2.5.29.14"},
    {"certificate_extensions::KeyUsage", certificate_extensions::KeyUsage, "2.5.29.15"},
    {"certificate_extensions::CertificatePolicies", certificate_extensions::CertificatePolicies, "2.5.29.32"},
    {"certificate_extensions::PolicyMappings", certificate_extensions::PolicyMappings, "2.5.29.33"},
    {"certificate_extensions::SubjectAlternativeName", certificate_extensions::SubjectAlternativeName, "2.5.29.17"},
    {"certificate_extensions::IssuerAlternativeName", certificate_extensions::IssuerAlternativeName, "2.5.29.18"},
    {"certificate_extensions::SubjectDirectoryAttributes", certificate_extensions::SubjectDirectoryAttributes,
     "2.5.29.9"},
    {"certificate_extensions::BasicConstraints", certificate_extensions::BasicConstraints, "2.5.29.19"},
    {"certificate_extensions::NameConstraints", certificate_extensions::NameConstraints, "2.5.29.30"},
    {"certificate_extensions::PolicyConstraints", certificate_extensions::PolicyConstraints, "2.5.29.36"},
    {"certificate_extensions::ExtendedKeyUsage", certificate_extensions::ExtendedKeyUsage, "2.5.29.37"},
    {"certificate_extensions::CrlDistributionPoints", certificate_extensions::CrlDistributionPoints, "2.5.29.31"},
    {"certificate_extensions::InhibitAnyPolicy", certificate_extensions::InhibitAnyPolicy, "2.5.29.54"},
    {"certificate_extensions::FreshestCrl", certificate_extensions::FreshestCrl, "2.5.29.46"},
    {"certificate_extensions::AuthorityInformationAccess", certificate_extensions::AuthorityInformationAccess,
     "1.3.6.1.5.5.7.1.1"},
    {"certificate_extensions::SubjectInformationAccess", certificate_extensions::SubjectInformationAccess,
     "1.3.6.1.5.5.7.1.11"},
    {"certificate_extensions::MicrosoftApplicationCertificatePolicy",
     certificate_extensions::MicrosoftApplicationCertificatePolicy, "1.3.6.1.4.1.311.21.10"},
    {"key_purposes::AnyExtendedKeyUsage", key_purposes::AnyExtendedKeyUsage, "2.5.29.37.0"},
    {"key_purposes::ServerAuth", key_purposes::ServerAuth, "1.3.6.1.5.5.7.3.1"},
    {"key_purposes::ClientAuth", key_purposes::ClientAuth, "1.3.6.1.5.5.7.3.2"},
    {"key_purposes::CodeSigning", key_purposes::CodeSigning, "1.3.6.1.5.5.7.3.3"},
    {"key_purposes::EmailProtection", key_purposes::EmailProtection, "1.3.6.1.5.5.7.3.4"},
    {"key_purposes::TimeStamping", key_purposes::TimeStamping, "1.3.6.1.5.5.7.3.8"},
    {"key_purposes::OcspSigning", key_purposes::OcspSigning, "1.3.6.1.5.5.7.3.9"},
    {"certificate_policies::AnyPolicy", certificate_policies::AnyPolicy, "2.5.29.32.0"},
    {"certificate_policies::qualifiers::Cps", certificate_policies::qualifiers::Cps, "1.3.6.1.5.5.7.2.1"},
    {"certificate_policies::qualifiers::UserNotice", certificate_policies::qualifiers::UserNotice, "1.3.6.1.5.5.7.2.2"},
    {"aia_access_methods::Ocsp", aia_access_methods::Ocsp, "1.3.6.1.5.5.7.48.1"},
    {"aia_access_methods::CaIssuers", aia_access_methods::CaIssuers, "1.3.6.1.5.5.7.48.2"},
    {"content_types::Data", content_types::Data, "1.2.840.113549.1.7.1"},
    {"content_types::SignedData", content_types::SignedData, "1.2.840.113549.1.7.2"},
    {"content_types::EnvelopedData", content_types::EnvelopedData, "1.2.840.113549.1.7.3"},
    {"content_types::DigestedData", content_types::DigestedData, "1.2.840.113549.1.7.5"},
    {"content_types::EncryptedData", content_types::EncryptedData, "1.2.840.113549.1.7.6"},
    {"content_types::AuthenticatedData", content_types::AuthenticatedData, "1.2.840.113549.1.9.16.1.2"},
    {"content_types::TimestampTokenInfo", content_types::TimestampTokenInfo, "1.2.840.113549.1.9.16.1.4"},
    {"directory_names::CommonName", directory_names::CommonName, "2.5.4.3"},
    {"directory_names::LocalityName", directory_names::LocalityName, "2.5.4.7"},
    {"directory_names::StateOrProvinceName", directory_names::StateOrProvinceName, "2.5.4.8"},
    {"directory_names::OrganizationName", directory_names::OrganizationName, "2.5.4.10"},
    {"directory_names::OrganizationalUnitName", directory_names::OrganizationalUnitName, "2.5.4.11"},
    {"directory_names::CountryName", directory_names::CountryName, "2.5.4.6"},
    {"directory_names::StreetAddress", directory_names::StreetAddress, "2.5.4.9"},
    {"directory_names::Title", directory_names::Title, "2.5.4.12"},
    {"directory_names::GivenName", directory_names::GivenName, "2.5.4.42"},
    {"directory_names::Initials", directory_names::Initials, "2.5.4.43"},
    {"directory_names::Surname", directory_names::Surname, "2.5.4.4"},
    {"directory_names::SerialNumber", directory_names::SerialNumber, "2.5.4.5"},
    {"directory_names::Pseudonym", directory_names::Pseudonym, "2.5.4.65"},
    {"directory_names::PostalAddress", directory_names::PostalAddress, "2.5.4.16"},
    {"directory_names::PostalCode", directory_names::PostalCode, "2.5.4.17"},
    {"directory_names::Email", directory_names::Email, "1.2.840.113549.1.9.1"},
    {"directory_names::DomainComponent", directory_names::DomainComponent, "0.9.2342.19200300.100.1.25"},
    {"attributes::ContentType", attributes::ContentType, "1.2.840.113549.1.9.3"},
    {"attributes::MessageDigest", attributes::MessageDigest, "1.2.840.113549.1.9.4"},
    {"attributes::SigningTime", attributes::SigningTime, "1.2.840.113549.1.9.5"},
    {"attributes::CounterSignature", attributes::CounterSignature, "1.2.840.113549.1.9.6"},
    {"attributes::SigningCertificate", attributes::SigningCertificate, "1.2.840.113549.1.9.16.2.12"},
    {"attributes::SigningCertificateV2", attributes::SigningCertificateV2, "1.2.840.113549.1.9.16.2.47"},
    {"attributes::Rfc3161CounterSignature", attributes::Rfc3161CounterSignature, "1.3.6.1.4.1.311.3.3.1"},
    {"attributes::ExtensionRequest", attributes::ExtensionRequest, "1.2.840.113549.1.9.14"},
};

// The content octets the byte-string builder writes for a dotted text.
std::vector<uint8_t> BuilderOid(const char* text)
{
    // CBB_zero comes first so that CBB_cleanup is allowed even if CBB_init fails.
    CBB cbb;
    CBB_zero(&cbb);
    std::vector<uint8_t> out;
    uint8_t* data = nullptr;
    // CBB_finish sets data and len to a buffer the caller then owns.
    size_t len = 0;
    // CBB_add_asn1_oid_from_text writes only the content octets, matching what the accessors
    // return. Any failing step leaves out empty, so a text the library refuses shows up as a
    // mismatch against the accessor. The length is passed explicitly, so the call does not rely on
    // the terminator.
    if (CBB_init(&cbb, 32) && CBB_add_asn1_oid_from_text(&cbb, text, std::string(text).size()) &&
        CBB_finish(&cbb, &data, &len))
    {
        // The bytes are copied out before the buffer is released.
        out.assign(data, data + len);
        free(data);
    }
    // Runs on every path, so a failure after CBB_init still releases the writer's buffer.
    CBB_cleanup(&cbb);
    return out;
}

}  // namespace

// Four checks per row tie together the stored octets, the library's text encoder and both of this
// code's converters.
TEST(WellKnownOids, EveryAccessorRoundTripsThroughTheBuilderText)
{
    // The table must hold exactly 111 rows.
    EXPECT_EQ(sizeof(kOids) / sizeof(kOids[0]), 111u);
    for (const OidCase& c : kOids)
    {
        SCOPED_TRACE(c.name);
        const const_blob_range_t oid = c.accessor();
        // Stored octets against the library's encoding of the text.
        EXPECT_EQ(std::vector<uint8_t>(oid.begin(), oid.end()), BuilderOid(c.text));
        // The reverse direction: octets back to exactly the dotted text.
        EXPECT_EQ(utils::ConvertOidToString(oid), c.text);
        blob_t fromText;
        // The code's own text parser must agree with the stored octets as well.
        ASSERT_TRUE(utils::ObjectIdentifierFromString(c.text, fromText));
        // Compares by content; fromText holds its own copy of the octets.
        EXPECT_TRUE(const_blob_range_t(fromText) == oid);
        // A second call must give a view of the same memory as the first.
        EXPECT_TRUE(c.accessor().is_same(oid));  // one constant array
    }
}

// Spot checks are written as raw bytes rather than text, so they do not depend on either text
// encoder.
TEST(WellKnownOids, PartsOfTheRegistryThatAreEasyToGetWrong)
{
    // Arcs above 127 take several bytes: 2A is 1·40 + 2, and 85 03 is (5 << 7) + 3 = 643; the arcs
    // 7, 1, 1, 2, 2 then follow as one byte each.
    const std::vector<uint8_t> gost256 = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x02, 0x02};
    EXPECT_EQ(std::vector<uint8_t>(digest_algorithms::Gost2012_256().begin(), digest_algorithms::Gost2012_256().end()),
              gost256);
    EXPECT_EQ(certificate_extensions::KeyUsage().size(), 3u);
    // A final arc of 0 is encoded as one zero byte, so both of these identifiers end in 00.
    EXPECT_EQ(key_purposes::AnyExtendedKeyUsage().back(), 0u);
    EXPECT_EQ(certificate_policies::AnyPolicy().back(), 0u);
    // With a first arc of 0, the first byte is just the second arc, 9.
    EXPECT_EQ(directory_names::DomainComponent().front(), 0x09u);
    // SHA-224 ends in arc 4, while SHA-256, -384 and -512 end in 1, 2 and 3, so its place in the
    // family does not give its number.
    EXPECT_EQ(digest_algorithms::Sha224().back(), 4u);
}
