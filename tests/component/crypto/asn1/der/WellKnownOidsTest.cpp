// Object-identifier table: each accessor's bytes equal its dotted form
// written by the builder, the examples hold, and no two entries are equal.
// The dotted forms are those the standards assign (RFC 5280, RFC 5652,
// RFC 3161, RFC 4519, RFC 7836 and the TC26 registry).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DerTestUtil.h"
#include "read_utils.h"
#include "well_known_oids.h"

using namespace dertest;

namespace
{

// Checks the table of object-identifier accessors against an independent text encoding. Each
// OidEntry row pairs an accessor with its dotted form. FromText encodes that form through CBB, and
// the tests compare both sides as hex so a mismatch prints readable bytes. The accessors return
// pointers to CBS records that must stay the same across calls, differ from every other entry and
// match only their exact bytes. The last test checks the raw Jvt byte arrays, viewed through
// JVT_ENTERPRISE_OID_SIZE, against the same encoder. Adding an accessor means adding a row here
// and raising the count in TableHasEveryEntry.
struct OidEntry
{
    // Printed through SCOPED_TRACE and in failure messages, so it should match the accessor.
    const char* name;
    // Returns a pointer to a CBS holding the OID contents; the tests call it more than once and
    // expect the same pointer each time.
    const CBS* (*accessor)(void);
    // Text form fed to FromText; a mistake here fails the round-trip test for that row.
    const char* dotted;
};

// The row count is pinned by TableHasEveryEntry, so adding or removing a row also needs that
// number changed.
const OidEntry kOids[] = {
    {"AsndOidDigest_Sha1", AsndOidDigest_Sha1, "1.3.14.3.2.26"},
    {"AsndOidDigest_Sha256", AsndOidDigest_Sha256, "2.16.840.1.101.3.4.2.1"},
    {"AsndOidDigest_Sha384", AsndOidDigest_Sha384, "2.16.840.1.101.3.4.2.2"},
    {"AsndOidDigest_Sha512", AsndOidDigest_Sha512, "2.16.840.1.101.3.4.2.3"},
    {"AsndOidDigest_Md2", AsndOidDigest_Md2, "1.2.840.113549.2.2"},
    {"AsndOidDigest_Md5", AsndOidDigest_Md5, "1.2.840.113549.2.5"},
    {"AsndOidDigest_Gost2012_256", AsndOidDigest_Gost2012_256, "1.2.643.7.1.1.2.2"},
    {"AsndOidDigest_Gost2012_512", AsndOidDigest_Gost2012_512, "1.2.643.7.1.1.2.3"},
    {"AsndOidEncryption_Rsa", AsndOidEncryption_Rsa, "1.2.840.113549.1.1.1"},
    {"AsndOidSignature_Dsa", AsndOidSignature_Dsa, "1.2.840.10040.4.1"},
    {"AsndOidSignature_EcDsa", AsndOidSignature_EcDsa, "1.2.840.10045.2.1"},
    {"AsndOidSignature_Gost2012_256", AsndOidSignature_Gost2012_256, "1.2.643.7.1.1.1.1"},
    {"AsndOidSignature_Gost2012_512", AsndOidSignature_Gost2012_512, "1.2.643.7.1.1.1.2"},
    {"AsndOidSignature_SignwithdigestGost2012_256", AsndOidSignature_SignwithdigestGost2012_256, "1.2.643.7.1.1.3.2"},
    {"AsndOidSignature_SignwithdigestGost2012_512", AsndOidSignature_SignwithdigestGost2012_512, "1.2.643.7.1.1.3.3"},
    {"AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetA",
     AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetA, "1.2.643.2.2.35.1"},
    {"AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetB",
     AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetB, "1.2.643.2.2.35.2"},
    {"AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetC",
     AsndOidSignatureKeyParams_Gost2001_256_CryptoPro_ParamSetC, "1.2.643.2.2.35.3"},
    {"AsndOidSignatureKeyParams_Gost2012_256_Tc26_ParamSetA", AsndOidSignatureKeyParams_Gost2012_256_Tc26_ParamSetA,
     "1.2.643.7.1.2.1.1.1"},
    {"AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetA", AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetA,
     "1.2.643.7.1.2.1.2.1"},
    {"AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetB", AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetB,
     "1.2.643.7.1.2.1.2.2"},
    {"AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetC", AsndOidSignatureKeyParams_Gost2012_512_Tc26_ParamSetC,
     "1.2.643.7.1.2.1.2.3"},
    {"AsndOidCertificateExtension_AuthorityKeyIdentifier", AsndOidCertificateExtension_AuthorityKeyIdentifier,
     "2.5.29.35"},
    {"AsndOidCertificateExtension_SubjectKeyIdentifier", AsndOidCertificateExtension_SubjectKeyIdentifier, "2.5.29.14"},
    {"AsndOidCertificateExtension_KeyUsage", AsndOidCertificateExtension_KeyUsage, "2.5.29.15"},
    {"AsndOidCertificateExtension_CertificatePolicies", AsndOidCertificateExtension_CertificatePolicies, "2.5.29.32"},
    {"AsndOidCertificateExtension_PolicyMappings", AsndOidCertificateExtension_PolicyMappings, "2.5.29.33"},
    {"AsndOidCertificateExtension_SubjectAlternativeName", AsndOidCertificateExtension_SubjectAlternativeName,
     "2.5.29.17"},
    {"AsndOidCertificateExtension_IssuerAlternativeName", AsndOidCertificateExtension_IssuerAlternativeName,
     "2.5.29.18"},
    {"AsndOidCertificateExtension_SubjectDirectoryAttributes", AsndOidCertificateExtension_SubjectDirectoryAttributes,
     "2.5.29.9"},
    {"AsndOidCertificateExtension_BasicConstraints", AsndOidCertificateExtension_BasicConstraints, "2.5.29.19"},
    {"AsndOidCertificateExtension_NameConstraints", AsndOidCertificateExtension_NameConstraints, "2.5.29.30"},
    {"AsndOidCertificateExtension_PolicyConstraints", AsndOidCertificateExtension_PolicyConstraints, "2.5.29.36"},
    {"AsndOidCertificateExtension_ExtendedKeyUsage", AsndOidCertificateExtension_ExtendedKeyUsage, "2.5.29.37"},
    {"AsndOidCertificateExtension_CrlDistributionPoints", AsndOidCertificateExtension_CrlDistributionPoints,
     "2.5.29.31"},
    {"AsndOidCertificateExtension_InhibitAnyPolicy", AsndOidCertificateExtension_InhibitAnyPolicy, "2.5.29.54"},
    {"AsndOidCertificateExtension_FreshestCrl", AsndOidCertificateExtension_FreshestCrl, "2.5.29.46"},
    {"AsndOidCertificateExtension_AuthorityInformationAccess", AsndOidCertificateExtension_AuthorityInformationAccess,
     "1.3.6.1.5.5.7.1.1"},
    {"AsndOidCertificateExtension_SubjectInformationAccess", AsndOidCertificateExtension_SubjectInformationAccess,
     "1.3.6.1.5.5.7.1.11"},
    {"AsndOidCertificateKeyPurpose_AnyExtendedKeyUsage", AsndOidCertificateKeyPurpose_AnyExtendedKeyUsage,
     "2.5.29.37.0"},
    {"AsndOidCertificateKeyPurpose_ServerAuth", AsndOidCertificateKeyPurpose_ServerAuth, "1.3.6.1.5.5.7.3.1"},
    {"AsndOidCertificateKeyPurpose_ClientAuth", AsndOidCertificateKeyPurpose_ClientAuth, "1.3.6.1.5.5.7.3.2"},
    {"AsndOidCertificateKeyPurpose_CodeSigning", AsndOidCertificateKeyPurpose_CodeSigning, "1.3.6.1.5.5.7.3.3"},
    {"AsndOidCertificateKeyPurpose_EmailProtection", AsndOidCertificateKeyPurpose_EmailProtection, "1.3.6.1.5.5.7.3.4"},
    {"AsndOidCertificateKeyPurpose_TimeStamping", AsndOidCertificateKeyPurpose_TimeStamping, "1.3.6.1.5.5.7.3.8"},
    {"AsndOidCertificateKeyPurpose_OcspSigning", AsndOidCertificateKeyPurpose_OcspSigning, "1.3.6.1.5.5.7.3.9"},
    {"AsndOidCertificatePolicy_AnyPolicy", AsndOidCertificatePolicy_AnyPolicy, "2.5.29.32.0"},
    {"AsndOidCertificatePolicyQualifier_Cps", AsndOidCertificatePolicyQualifier_Cps, "1.3.6.1.5.5.7.2.1"},
    {"AsndOidCertificatePolicyQualifier_UserNotice", AsndOidCertificatePolicyQualifier_UserNotice, "1.3.6.1.5.5.7.2.2"},
    {"AsndOidCertificateAiaAccessMethod_Ocsp", AsndOidCertificateAiaAccessMethod_Ocsp, "1.3.6.1.5.5.7.48.1"},
    {"AsndOidCertificateAiaAccessMethod_CaIssuers", AsndOidCertificateAiaAccessMethod_CaIssuers, "1.3.6.1.5.5.7.48.2"},
    {"AsndOidCmsContentType_Data", AsndOidCmsContentType_Data, "1.2.840.113549.1.7.1"},
    {"AsndOidCmsContentType_SignedData", AsndOidCmsContentType_SignedData, "1.2.840.113549.1.7.2"},
    {"AsndOidCmsContentType_EnvelopedData", AsndOidCmsContentType_EnvelopedData, "1.2.840.113549.1.7.3"},
    {"AsndOidCmsContentType_DigestedData", AsndOidCmsContentType_DigestedData, "1.2.840.113549.1.7.5"},
    {"AsndOidCmsContentType_EncryptedData", AsndOidCmsContentType_EncryptedData, "1.2.840.113549.1.7.6"},
    {"AsndOidCmsContentType_AuthenticatedData", AsndOidCmsContentType_AuthenticatedData, "1.2.840.113549.1.9.16.1.2"},
    {"AsndOidCmsContentType_TimestampTokenInfo", AsndOidCmsContentType_TimestampTokenInfo, "1.2.840.113549.1.9.16.1.4"},
    {"AsndOidCmsAttribute_ContentType", AsndOidCmsAttribute_ContentType, "1.2.840.113549.1.9.3"},
    {"AsndOidCmsAttribute_MessageDigest", AsndOidCmsAttribute_MessageDigest, "1.2.840.113549.1.9.4"},
    {"AsndOidCmsAttribute_SigningTime", AsndOidCmsAttribute_SigningTime, "1.2.840.113549.1.9.5"},
    {"AsndOidCmsAttribute_CounterSignature", AsndOidCmsAttribute_CounterSignature, "1.2.840.113549.1.9.6"},
    {"AsndOidCmsAttribute_SigningCertificate", AsndOidCmsAttribute_SigningCertificate, "1.2.840.113549.1.9.16.2.12"},
    {"AsndOidCmsAttribute_SigningCertificateV2", AsndOidCmsAttribute_SigningCertificateV2,
     "1.2.840.113549.1.9.16.2.47"},
    {"AsndOidCmsAttribute_Rfc3161CounterSignature", AsndOidCmsAttribute_Rfc3161CounterSignature,
     "1.3.6.1.4.1.311.3.3.1"},
    {"AsndOidLdapDirectoryName_CommonName", AsndOidLdapDirectoryName_CommonName, "2.5.4.3"},
    {"AsndOidLdapDirectoryName_LocalityName", AsndOidLdapDirectoryName_LocalityName, "2.5.4.7"},
    {"AsndOidLdapDirectoryName_StateOrProvinceName", AsndOidLdapDirectoryName_StateOrProvinceName, "2.5.4.8"},
    {"AsndOidLdapDirectoryName_OrganizationName", AsndOidLdapDirectoryName_OrganizationName, "2.5.4.10"},
    {"AsndOidLdapDirectoryName_OrganizationalUnitName", AsndOidLdapDirectoryName_OrganizationalUnitName, "2.5.4.11"},
    {"AsndOidLdapDirectoryName_CountryName", AsndOidLdapDirectoryName_CountryName, "2.5.4.6"},
    {"AsndOidLdapDirectoryName_StreetAddress", AsndOidLdapDirectoryName_StreetAddress, "2.5.4.9"},
    {"AsndOidLdapDirectoryName_Title", AsndOidLdapDirectoryName_Title, "2.5.4.12"},
    {"AsndOidLdapDirectoryName_GivenName", AsndOidLdapDirectoryName_GivenName, "2.5.4.42"},
    {"AsndOidLdapDirectoryName_Initials", AsndOidLdapDirectoryName_Initials, "2.5.4.43"},
    {"AsndOidLdapDirectoryName_Surname", AsndOidLdapDirectoryName_Surname, "2.5.4.4"},
    {"AsndOidLdapDirectoryName_SerialNumber", AsndOidLdapDirectoryName_SerialNumber, "2.5.4.5"},
    {"AsndOidLdapDirectoryName_Pseudonym", AsndOidLdapDirectoryName_Pseudonym, "2.5.4.65"},
    {"AsndOidLdapDirectoryName_PostalAddress", AsndOidLdapDirectoryName_PostalAddress, "2.5.4.16"},
    {"AsndOidLdapDirectoryName_PostalCode", AsndOidLdapDirectoryName_PostalCode, "2.5.4.17"},
    {"AsndOidLdapDirectoryName_Email", AsndOidLdapDirectoryName_Email, "1.2.840.113549.1.9.1"},
    {"AsndOidLdapDirectoryName_DomainComponent", AsndOidLdapDirectoryName_DomainComponent,
     "0.9.2342.19200300.100.1.25"},
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return from the function and only
// work in functions returning void. A failed step is recorded, whatever out holds is returned, and
// the caller's comparison then fails and prints the dotted form.
Bytes FromText(const char* dotted)
{
    ScopedCBB b;
    Bytes out;
    // Initial capacity 0 lets the builder grow as bytes are added.
    EXPECT_TRUE(CBB_init(b.get(), 0));
    // Writes only the OID contents with no 06 tag or length, which is the form the accessors hold
    // and the Examples test spells out.
    EXPECT_TRUE(CBB_add_asn1_oid_from_text(b.get(), dotted, std::strlen(dotted)));
    EXPECT_TRUE(Finish(b.get(), &out));
    return out;
}

}  // namespace

TEST(WellKnownOids, TableHasEveryEntry)
{
    // Ties the table length to a fixed number so a dropped or duplicated row is caught.
    EXPECT_EQ(sizeof(kOids) / sizeof(kOids[0]), 82u);
}

TEST(WellKnownOids, EveryEntryRoundTripsFromText)
{
    for (const OidEntry& e : kOids)
    {
        SCOPED_TRACE(e.name);
        // Every accessor must return a non-null record; ASSERT stops this row before dereferencing
        // a null.
        const CBS* oid = e.accessor();
        ASSERT_NE(oid, nullptr);
        // A second call must give the same address, so callers may keep and compare the pointer.
        EXPECT_EQ(oid, e.accessor());  // one static record
        // Hex comparison of both sides makes a mismatch readable; the dotted form is appended to
        // point at the row.
        EXPECT_EQ(ToHex(*oid), ToHex(FromText(e.dotted))) << e.dotted;
    }
}

TEST(WellKnownOids, NoTwoEntriesAreEqual)
{
    // Checks every unordered pair once (j > i): 82 rows give 82*81/2 = 3321 comparisons. Because
    // AsndIsEqualCbs refuses prefixes, entries such as 55 1d 25 and 55 1d 25 00 still count as
    // different.
    for (size_t i = 0; i < sizeof(kOids) / sizeof(kOids[0]); i++)
        for (size_t j = i + 1; j < sizeof(kOids) / sizeof(kOids[0]); j++)
            EXPECT_EQ(AsndIsEqualCbs(kOids[i].accessor(), kOids[j].accessor()), asndErrNotMatched)
                << kOids[i].name << " " << kOids[j].name;
}

TEST(WellKnownOids, Examples)
{
    // 2a is 40*1+2 for the arcs 1.2, and 643 = 5*128 + 3 becomes 85 03, where the 0x80 bit marks
    // that more bytes of the arc follow.
    EXPECT_EQ(ToHex(*AsndOidDigest_Gost2012_256()), "2a 85 03 07 01 01 02 02");
    EXPECT_EQ(ToHex(*AsndOidDigest_Gost2012_512()), "2a 85 03 07 01 01 02 03");
    // A first arc of 0 gives a first byte of 40*0+9 = 09, and 2342 = 18*128 + 38 encodes as 92 26.
    EXPECT_EQ(ToHex(*AsndOidLdapDirectoryName_DomainComponent()), "09 92 26 89 93 f2 2c 64 01 19");
    // anyExtendedKeyUsage is the extendedKeyUsage extension plus one arc.
    EXPECT_EQ(ToHex(*AsndOidCertificateKeyPurpose_AnyExtendedKeyUsage()), "55 1d 25 00");
    // 55 is 40*2+5 for 2.5, 1d is arc 29 and 25 is arc 37, so this differs from the entry above
    // only by the missing trailing 00.
    EXPECT_EQ(ToHex(*AsndOidCertificateExtension_ExtendedKeyUsage()), "55 1d 25");
}

TEST(WellKnownOids, MatchingIsExact)
{
    // A redundant leading 0x80 in the arc 643 matches nothing.
    const Bytes padded = hexBytes("2a 80 85 03 07 01 01 02 02");
    // Raw bytes are compared, so a non-minimal encoding of the same arcs is still a different
    // value.
    CBS candidate = View(padded);
    // Every row is tried, so the padded form cannot match any accessor by accident.
    for (const OidEntry& e : kOids)
        EXPECT_EQ(AsndIsEqualCbs(&candidate, e.accessor()), asndErrNotMatched) << e.name;
    const Bytes exact = hexBytes("2a 85 03 07 01 01 02 02");
    candidate = View(exact);
    // The minimal encoding of the same arcs matches the accessor exactly.
    EXPECT_EQ(AsndIsEqualCbs(&candidate, AsndOidDigest_Gost2012_256()), asndErrOk);
}

TEST(WellKnownOids, EnterpriseArc)
{
    const struct
    {
        // Points at a fixed byte array with no length of its own.
        const uint8_t* bytes;
        const char* dotted;
    } kArrays[] = {
        {JvtCertificateExtensionCustomPurposes, "1.3.6.1.4.1.32473.1800.2.1"},
        {JvtCertificateExtensionTlsRequiredExtensions, "1.3.6.1.4.1.32473.1800.2.3"},
        {JvtContentTypeEmbeddedSignature, "1.3.6.1.4.1.32473.1800.3.1"},
        {JvtEncapsulatedContentTypeExternalSignature, "1.3.6.1.4.1.32473.1800.3.2"},
        {JvtEncapsulatedContentTypeEmbeddedSignature, "1.3.6.1.4.1.32473.1800.3.3"},
    };
    for (const auto& a : kArrays)
    {
        SCOPED_TRACE(a.dotted);
        const Bytes expected = FromText(a.dotted);
        // Twelve bytes: ten for the shared prefix plus one each for the last two arcs, all below
        // 128.
        ASSERT_EQ(expected.size(), 12u);
        // The view is sized by JVT_ENTERPRISE_OID_SIZE; the equality check below passes only if
        // that constant equals the 12-byte text encoding.
        CBS cbs = AsndMakeCbs(a.bytes, JVT_ENTERPRISE_OID_SIZE);
        EXPECT_TRUE(CBS_mem_equal(&cbs, expected.data(), expected.size()));
        EXPECT_EQ(ToHex(a.bytes, 10), "2b 06 01 04 01 81 fd 59 8e 08");
    }
}
