// The standard object identifiers the class-based DER layer and its callers
// compare against. Each accessor returns the DER content octets (no
// identifier octet, no length) of a constant array with static storage;
// repeated calls return the same range.
#pragma once

#include "der_types.h"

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
const_blob_range_t Sha1();
const_blob_range_t Sha224();
const_blob_range_t Sha256();
const_blob_range_t Sha384();
const_blob_range_t Sha512();
const_blob_range_t Md2();
const_blob_range_t Md5();
const_blob_range_t Gost2012_256();
const_blob_range_t Gost2012_512();
}  // namespace digest_algorithms

namespace encryption_algorithms
{
const_blob_range_t Rsa();
const_blob_range_t Dh();
const_blob_range_t Dsa();
const_blob_range_t EcDsa();
const_blob_range_t Gost2012_256();
const_blob_range_t Gost2012_512();
}  // namespace encryption_algorithms

namespace signature_algorithms
{
const_blob_range_t Md2WithRsaEncryption();
const_blob_range_t Md4WithRsaEncryption();
const_blob_range_t Md5WithRsaEncryption();
const_blob_range_t Md5WithRsaEncryptionObsolete();
const_blob_range_t Sha1WithRsaEncryption();
const_blob_range_t Sha1WithRsaEncryptionObsolete();
const_blob_range_t Sha224WithRsaEncryption();
const_blob_range_t Sha256WithRsaEncryption();
const_blob_range_t Sha384WithRsaEncryption();
const_blob_range_t Sha512WithRsaEncryption();
const_blob_range_t RsaEsOaep();
const_blob_range_t RsaSsaPss();
const_blob_range_t RsaMgf1();
const_blob_range_t DsaWithSha1();
const_blob_range_t DsaWithSha224();
const_blob_range_t DsaWithSha256();
const_blob_range_t EcDsaWithSha1();
const_blob_range_t EcDsaWithSha224();
const_blob_range_t EcDsaWithSha256();
const_blob_range_t EcDsaWithSha384();
const_blob_range_t EcDsaWithSha512();
const_blob_range_t Gost2012_256();
const_blob_range_t Gost2012_512();
}  // namespace signature_algorithms

namespace key_parameters
{
const_blob_range_t Gost2001_256_CryptoPro_ParamSetA();
const_blob_range_t Gost2001_256_CryptoPro_ParamSetB();
const_blob_range_t Gost2001_256_CryptoPro_ParamSetC();
const_blob_range_t Gost2012_256_Tc26_ParamSetA();
const_blob_range_t Gost2012_512_Tc26_ParamSetA();
const_blob_range_t Gost2012_512_Tc26_ParamSetB();
const_blob_range_t Gost2012_512_Tc26_ParamSetC();
const_blob_range_t EccP224();
const_blob_range_t EccP256();
const_blob_range_t EccP384();
const_blob_range_t EccP521();
}  // namespace key_parameters

namespace certificate_extensions
{
const_blob_range_t AuthorityKeyIdentifier();
const_blob_range_t SubjectKeyIdentifier();
const_blob_range_t KeyUsage();
const_blob_range_t CertificatePolicies();
const_blob_range_t PolicyMappings();
const_blob_range_t SubjectAlternativeName();
const_blob_range_t IssuerAlternativeName();
const_blob_range_t SubjectDirectoryAttributes();
const_blob_range_t BasicConstraints();
const_blob_range_t NameConstraints();
const_blob_range_t PolicyConstraints();
const_blob_range_t ExtendedKeyUsage();
const_blob_range_t CrlDistributionPoints();
const_blob_range_t InhibitAnyPolicy();
const_blob_range_t FreshestCrl();
const_blob_range_t AuthorityInformationAccess();
const_blob_range_t SubjectInformationAccess();
const_blob_range_t MicrosoftApplicationCertificatePolicy();
}  // namespace certificate_extensions

namespace key_purposes
{
const_blob_range_t AnyExtendedKeyUsage();
const_blob_range_t ServerAuth();
const_blob_range_t ClientAuth();
const_blob_range_t CodeSigning();
const_blob_range_t EmailProtection();
const_blob_range_t TimeStamping();
const_blob_range_t OcspSigning();
}  // namespace key_purposes

namespace certificate_policies
{
const_blob_range_t AnyPolicy();
}  // namespace certificate_policies

namespace certificate_policies
{
namespace qualifiers
{
const_blob_range_t Cps();
const_blob_range_t UserNotice();
}  // namespace qualifiers
}  // namespace certificate_policies

namespace aia_access_methods
{
const_blob_range_t Ocsp();
const_blob_range_t CaIssuers();
}  // namespace aia_access_methods

namespace content_types
{
const_blob_range_t Data();
const_blob_range_t SignedData();
const_blob_range_t EnvelopedData();
const_blob_range_t DigestedData();
const_blob_range_t EncryptedData();
const_blob_range_t AuthenticatedData();
const_blob_range_t TimestampTokenInfo();
}  // namespace content_types

namespace directory_names
{
const_blob_range_t CommonName();
const_blob_range_t LocalityName();
const_blob_range_t StateOrProvinceName();
const_blob_range_t OrganizationName();
const_blob_range_t OrganizationalUnitName();
const_blob_range_t CountryName();
const_blob_range_t StreetAddress();
const_blob_range_t Title();
const_blob_range_t GivenName();
const_blob_range_t Initials();
const_blob_range_t Surname();
const_blob_range_t SerialNumber();
const_blob_range_t Pseudonym();
const_blob_range_t PostalAddress();
const_blob_range_t PostalCode();
const_blob_range_t Email();
const_blob_range_t DomainComponent();
}  // namespace directory_names

namespace attributes
{
const_blob_range_t ContentType();
const_blob_range_t MessageDigest();
const_blob_range_t SigningTime();
const_blob_range_t CounterSignature();
const_blob_range_t SigningCertificate();
const_blob_range_t SigningCertificateV2();
const_blob_range_t Rfc3161CounterSignature();
const_blob_range_t ExtensionRequest();
}  // namespace attributes

}  // namespace well_known_oids
}  // namespace der
}  // namespace asn1
}  // namespace crypto
