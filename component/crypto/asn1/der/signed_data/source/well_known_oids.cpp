// Content octets of the well-known identifiers, encoded by X.690: the first
// two arcs as 40 * first + second, every number in base 128 with the high
// bit set on all but its last octet.
#include "der_well_known_oids.h"

#include "well_known_oids.h"

// Defines name() returning the content octets given, from one static array.
#define WELL_KNOWN_OID(name, ...)                                                                                      \
    const_blob_range_t name()                                                                                          \
    {                                                                                                                  \
        static const uint8_t kOid[] = {__VA_ARGS__};                                                                   \
        return const_blob_range_t(kOid, kOid + sizeof(kOid));                                                          \
    }

// Defines name() over the parsing library's table entry AsndOid<entry>: the
// identifiers both libraries know are written once, so they cannot disagree.
#define WELL_KNOWN_OID_OF(name, entry)                                                                                 \
    const_blob_range_t name()                                                                                          \
    {                                                                                                                  \
        const CBS* oid = AsndOid##entry();                                                                             \
        return const_blob_range_t(CBS_data(oid), CBS_data(oid) + CBS_len(oid));                                        \
    }

namespace crypto
{
namespace asn1
{
namespace der
{
namespace well_known_oids
{

namespace digest_algorithms
{

// 1.3.14.3.2.26
WELL_KNOWN_OID_OF(Sha1, Digest_Sha1)

// 2.16.840.1.101.3.4.2.4
WELL_KNOWN_OID(Sha224, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04)

// 2.16.840.1.101.3.4.2.1
WELL_KNOWN_OID_OF(Sha256, Digest_Sha256)

// 2.16.840.1.101.3.4.2.2
WELL_KNOWN_OID_OF(Sha384, Digest_Sha384)

// 2.16.840.1.101.3.4.2.3
WELL_KNOWN_OID_OF(Sha512, Digest_Sha512)

// 1.2.840.113549.2.2
WELL_KNOWN_OID_OF(Md2, Digest_Md2)

// 1.2.840.113549.2.5
WELL_KNOWN_OID_OF(Md5, Digest_Md5)

// 1.2.643.7.1.1.2.2
WELL_KNOWN_OID_OF(Gost2012_256, Digest_Gost2012_256)

// 1.2.643.7.1.1.2.3
WELL_KNOWN_OID_OF(Gost2012_512, Digest_Gost2012_512)

}  // namespace digest_algorithms

namespace encryption_algorithms
{

// 1.2.840.113549.1.1.1
WELL_KNOWN_OID_OF(Rsa, Encryption_Rsa)

// 1.2.840.113549.1.3.1
WELL_KNOWN_OID(Dh, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x03, 0x01)

// 1.2.840.10040.4.1
WELL_KNOWN_OID_OF(Dsa, Signature_Dsa)

// 1.2.840.10045.2.1
WELL_KNOWN_OID_OF(EcDsa, Signature_EcDsa)

// 1.2.643.7.1.1.1.1
WELL_KNOWN_OID_OF(Gost2012_256, Signature_Gost2012_256)

// 1.2.643.7.1.1.1.2
WELL_KNOWN_OID_OF(Gost2012_512, Signature_Gost2012_512)

}  // namespace encryption_algorithms

namespace signature_algorithms
{

// 1.2.840.113549.1.1.2
WELL_KNOWN_OID(Md2WithRsaEncryption, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x02)

// 1.2.840.113549.1.1.3
WELL_KNOWN_OID(Md4WithRsaEncryption, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x03)

// 1.2.840.113549.1.1.4
WELL_KNOWN_OID(Md5WithRsaEncryption, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x04)

// 1.3.14.3.2.3
WELL_KNOWN_OID(Md5WithRsaEncryptionObsolete, 0x2B, 0x0E, 0x03, 0x02, 0x03)

// 1.2.840.113549.1.1.5
WELL_KNOWN_OID(Sha1WithRsaEncryption, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x05)

// 1.3.14.3.2.29
WELL_KNOWN_OID(Sha1WithRsaEncryptionObsolete, 0x2B, 0x0E, 0x03, 0x02, 0x1D)

// 1.2.840.113549.1.1.14
WELL_KNOWN_OID(Sha224WithRsaEncryption, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0E)

// 1.2.840.113549.1.1.11
WELL_KNOWN_OID(Sha256WithRsaEncryption, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B)

// 1.2.840.113549.1.1.12
WELL_KNOWN_OID(Sha384WithRsaEncryption, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0C)

// 1.2.840.113549.1.1.13
WELL_KNOWN_OID(Sha512WithRsaEncryption, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0D)

// 1.2.840.113549.1.1.7
WELL_KNOWN_OID(RsaEsOaep, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x07)

// 1.2.840.113549.1.1.10
WELL_KNOWN_OID(RsaSsaPss, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A)

// 1.2.840.113549.1.1.8
WELL_KNOWN_OID(RsaMgf1, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x08)

// 1.2.840.10040.4.3
WELL_KNOWN_OID(DsaWithSha1, 0x2A, 0x86, 0x48, 0xCE, 0x38, 0x04, 0x03)

// 2.16.840.1.101.3.4.3.1
WELL_KNOWN_OID(DsaWithSha224, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x03, 0x01)

// 2.16.840.1.101.3.4.3.2
WELL_KNOWN_OID(DsaWithSha256, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x03, 0x02)

// 1.2.840.10045.4.1
WELL_KNOWN_OID(EcDsaWithSha1, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x01)

// 1.2.840.10045.4.3.1
WELL_KNOWN_OID(EcDsaWithSha224, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x01)

// 1.2.840.10045.4.3.2
WELL_KNOWN_OID(EcDsaWithSha256, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02)

// 1.2.840.10045.4.3.3
WELL_KNOWN_OID(EcDsaWithSha384, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x03)

// 1.2.840.10045.4.3.4
WELL_KNOWN_OID(EcDsaWithSha512, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x04)

// 1.2.643.7.1.1.3.2
WELL_KNOWN_OID_OF(Gost2012_256, Signature_SignwithdigestGost2012_256)

// 1.2.643.7.1.1.3.3
WELL_KNOWN_OID_OF(Gost2012_512, Signature_SignwithdigestGost2012_512)

}  // namespace signature_algorithms

namespace key_parameters
{

// 1.2.643.2.2.35.1
WELL_KNOWN_OID_OF(Gost2001_256_CryptoPro_ParamSetA, SignatureKeyParams_Gost2001_256_CryptoPro_ParamSetA)

// 1.2.643.2.2.35.2
WELL_KNOWN_OID_OF(Gost2001_256_CryptoPro_ParamSetB, SignatureKeyParams_Gost2001_256_CryptoPro_ParamSetB)

// 1.2.643.2.2.35.3
WELL_KNOWN_OID_OF(Gost2001_256_CryptoPro_ParamSetC, SignatureKeyParams_Gost2001_256_CryptoPro_ParamSetC)

// 1.2.643.7.1.2.1.1.1
WELL_KNOWN_OID_OF(Gost2012_256_Tc26_ParamSetA, SignatureKeyParams_Gost2012_256_Tc26_ParamSetA)

// 1.2.643.7.1.2.1.2.1
WELL_KNOWN_OID_OF(Gost2012_512_Tc26_ParamSetA, SignatureKeyParams_Gost2012_512_Tc26_ParamSetA)

// 1.2.643.7.1.2.1.2.2
WELL_KNOWN_OID_OF(Gost2012_512_Tc26_ParamSetB, SignatureKeyParams_Gost2012_512_Tc26_ParamSetB)

// 1.2.643.7.1.2.1.2.3
WELL_KNOWN_OID_OF(Gost2012_512_Tc26_ParamSetC, SignatureKeyParams_Gost2012_512_Tc26_ParamSetC)

// 1.3.132.0.33
WELL_KNOWN_OID(EccP224, 0x2B, 0x81, 0x04, 0x00, 0x21)

// 1.2.840.10045.3.1.7
WELL_KNOWN_OID(EccP256, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07)

// 1.3.132.0.34
WELL_KNOWN_OID(EccP384, 0x2B, 0x81, 0x04, 0x00, 0x22)

// 1.3.132.0.35
WELL_KNOWN_OID(EccP521, 0x2B, 0x81, 0x04, 0x00, 0x23)

}  // namespace key_parameters

namespace certificate_extensions
{

// 2.5.29.35
WELL_KNOWN_OID_OF(AuthorityKeyIdentifier, CertificateExtension_AuthorityKeyIdentifier)

// 2.5.29.14
WELL_KNOWN_OID_OF(SubjectKeyIdentifier, CertificateExtension_SubjectKeyIdentifier)

// 2.5.29.15
WELL_KNOWN_OID_OF(KeyUsage, CertificateExtension_KeyUsage)

// 2.5.29.32
WELL_KNOWN_OID_OF(CertificatePolicies, CertificateExtension_CertificatePolicies)

// 2.5.29.33
WELL_KNOWN_OID_OF(PolicyMappings, CertificateExtension_PolicyMappings)

// 2.5.29.17
WELL_KNOWN_OID_OF(SubjectAlternativeName, CertificateExtension_SubjectAlternativeName)

// 2.5.29.18
WELL_KNOWN_OID_OF(IssuerAlternativeName, CertificateExtension_IssuerAlternativeName)

// 2.5.29.9
WELL_KNOWN_OID_OF(SubjectDirectoryAttributes, CertificateExtension_SubjectDirectoryAttributes)

// 2.5.29.19
WELL_KNOWN_OID_OF(BasicConstraints, CertificateExtension_BasicConstraints)

// 2.5.29.30
WELL_KNOWN_OID_OF(NameConstraints, CertificateExtension_NameConstraints)

// 2.5.29.36
WELL_KNOWN_OID_OF(PolicyConstraints, CertificateExtension_PolicyConstraints)

// 2.5.29.37
WELL_KNOWN_OID_OF(ExtendedKeyUsage, CertificateExtension_ExtendedKeyUsage)

// 2.5.29.31
WELL_KNOWN_OID_OF(CrlDistributionPoints, CertificateExtension_CrlDistributionPoints)

// 2.5.29.54
WELL_KNOWN_OID_OF(InhibitAnyPolicy, CertificateExtension_InhibitAnyPolicy)

// 2.5.29.46
WELL_KNOWN_OID_OF(FreshestCrl, CertificateExtension_FreshestCrl)

// 1.3.6.1.5.5.7.1.1
WELL_KNOWN_OID_OF(AuthorityInformationAccess, CertificateExtension_AuthorityInformationAccess)

// 1.3.6.1.5.5.7.1.11
WELL_KNOWN_OID_OF(SubjectInformationAccess, CertificateExtension_SubjectInformationAccess)

// 1.3.6.1.4.1.311.21.10
WELL_KNOWN_OID(MicrosoftApplicationCertificatePolicy, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x15, 0x0A)

}  // namespace certificate_extensions

namespace key_purposes
{

// 2.5.29.37.0
WELL_KNOWN_OID_OF(AnyExtendedKeyUsage, CertificateKeyPurpose_AnyExtendedKeyUsage)

// 1.3.6.1.5.5.7.3.1
WELL_KNOWN_OID_OF(ServerAuth, CertificateKeyPurpose_ServerAuth)

// 1.3.6.1.5.5.7.3.2
WELL_KNOWN_OID_OF(ClientAuth, CertificateKeyPurpose_ClientAuth)

// 1.3.6.1.5.5.7.3.3
WELL_KNOWN_OID_OF(CodeSigning, CertificateKeyPurpose_CodeSigning)

// 1.3.6.1.5.5.7.3.4
WELL_KNOWN_OID_OF(EmailProtection, CertificateKeyPurpose_EmailProtection)

// 1.3.6.1.5.5.7.3.8
WELL_KNOWN_OID_OF(TimeStamping, CertificateKeyPurpose_TimeStamping)

// 1.3.6.1.5.5.7.3.9
WELL_KNOWN_OID_OF(OcspSigning, CertificateKeyPurpose_OcspSigning)

}  // namespace key_purposes

namespace certificate_policies
{

// 2.5.29.32.0
WELL_KNOWN_OID_OF(AnyPolicy, CertificatePolicy_AnyPolicy)

}  // namespace certificate_policies

namespace certificate_policies
{
namespace qualifiers
{

// 1.3.6.1.5.5.7.2.1
WELL_KNOWN_OID_OF(Cps, CertificatePolicyQualifier_Cps)

// 1.3.6.1.5.5.7.2.2
WELL_KNOWN_OID_OF(UserNotice, CertificatePolicyQualifier_UserNotice)

}  // namespace qualifiers
}  // namespace certificate_policies

namespace aia_access_methods
{

// 1.3.6.1.5.5.7.48.1
WELL_KNOWN_OID_OF(Ocsp, CertificateAiaAccessMethod_Ocsp)

// 1.3.6.1.5.5.7.48.2
WELL_KNOWN_OID_OF(CaIssuers, CertificateAiaAccessMethod_CaIssuers)

}  // namespace aia_access_methods

namespace content_types
{

// 1.2.840.113549.1.7.1
WELL_KNOWN_OID_OF(Data, CmsContentType_Data)

// 1.2.840.113549.1.7.2
WELL_KNOWN_OID_OF(SignedData, CmsContentType_SignedData)

// 1.2.840.113549.1.7.3
WELL_KNOWN_OID_OF(EnvelopedData, CmsContentType_EnvelopedData)

// 1.2.840.113549.1.7.5
WELL_KNOWN_OID_OF(DigestedData, CmsContentType_DigestedData)

// 1.2.840.113549.1.7.6
WELL_KNOWN_OID_OF(EncryptedData, CmsContentType_EncryptedData)

// 1.2.840.113549.1.9.16.1.2
WELL_KNOWN_OID_OF(AuthenticatedData, CmsContentType_AuthenticatedData)

// 1.2.840.113549.1.9.16.1.4
WELL_KNOWN_OID_OF(TimestampTokenInfo, CmsContentType_TimestampTokenInfo)

}  // namespace content_types

namespace directory_names
{

// 2.5.4.3
WELL_KNOWN_OID_OF(CommonName, LdapDirectoryName_CommonName)

// 2.5.4.7
WELL_KNOWN_OID_OF(LocalityName, LdapDirectoryName_LocalityName)

// 2.5.4.8
WELL_KNOWN_OID_OF(StateOrProvinceName, LdapDirectoryName_StateOrProvinceName)

// 2.5.4.10
WELL_KNOWN_OID_OF(OrganizationName, LdapDirectoryName_OrganizationName)

// 2.5.4.11
WELL_KNOWN_OID_OF(OrganizationalUnitName, LdapDirectoryName_OrganizationalUnitName)

// 2.5.4.6
WELL_KNOWN_OID_OF(CountryName, LdapDirectoryName_CountryName)

// 2.5.4.9
WELL_KNOWN_OID_OF(StreetAddress, LdapDirectoryName_StreetAddress)

// 2.5.4.12
WELL_KNOWN_OID_OF(Title, LdapDirectoryName_Title)

// 2.5.4.42
WELL_KNOWN_OID_OF(GivenName, LdapDirectoryName_GivenName)

// 2.5.4.43
WELL_KNOWN_OID_OF(Initials, LdapDirectoryName_Initials)

// 2.5.4.4
WELL_KNOWN_OID_OF(Surname, LdapDirectoryName_Surname)

// 2.5.4.5
WELL_KNOWN_OID_OF(SerialNumber, LdapDirectoryName_SerialNumber)

// 2.5.4.65
WELL_KNOWN_OID_OF(Pseudonym, LdapDirectoryName_Pseudonym)

// 2.5.4.16
WELL_KNOWN_OID_OF(PostalAddress, LdapDirectoryName_PostalAddress)

// 2.5.4.17
WELL_KNOWN_OID_OF(PostalCode, LdapDirectoryName_PostalCode)

// 1.2.840.113549.1.9.1
WELL_KNOWN_OID_OF(Email, LdapDirectoryName_Email)

// 0.9.2342.19200300.100.1.25
WELL_KNOWN_OID_OF(DomainComponent, LdapDirectoryName_DomainComponent)

}  // namespace directory_names

namespace attributes
{

// 1.2.840.113549.1.9.3
WELL_KNOWN_OID_OF(ContentType, CmsAttribute_ContentType)

// 1.2.840.113549.1.9.4
WELL_KNOWN_OID_OF(MessageDigest, CmsAttribute_MessageDigest)

// 1.2.840.113549.1.9.5
WELL_KNOWN_OID_OF(SigningTime, CmsAttribute_SigningTime)

// 1.2.840.113549.1.9.6
WELL_KNOWN_OID_OF(CounterSignature, CmsAttribute_CounterSignature)

// 1.2.840.113549.1.9.16.2.12
WELL_KNOWN_OID_OF(SigningCertificate, CmsAttribute_SigningCertificate)

// 1.2.840.113549.1.9.16.2.47
WELL_KNOWN_OID_OF(SigningCertificateV2, CmsAttribute_SigningCertificateV2)

// 1.3.6.1.4.1.311.3.3.1
WELL_KNOWN_OID_OF(Rfc3161CounterSignature, CmsAttribute_Rfc3161CounterSignature)

// 1.2.840.113549.1.9.14
WELL_KNOWN_OID(ExtensionRequest, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x0E)

}  // namespace attributes

}  // namespace well_known_oids
}  // namespace der
}  // namespace asn1
}  // namespace crypto

#undef WELL_KNOWN_OID
#undef WELL_KNOWN_OID_OF
