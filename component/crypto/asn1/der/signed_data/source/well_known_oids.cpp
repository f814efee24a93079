// Content octets of the well-known identifiers, encoded by X.690: the first
// two arcs as 40 * first + second, every number in base 128 with the high
// bit set on all but its last octet.
#include "der_well_known_oids.h"

namespace crypto {
namespace asn1 {
namespace der {
namespace well_known_oids {

namespace digest_algorithms {

// 1.3.14.3.2.26
const_blob_range_t Sha1()
{
    static const uint8_t kOid[] = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.16.840.1.101.3.4.2.4
const_blob_range_t Sha224()
{
    static const uint8_t kOid[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.16.840.1.101.3.4.2.1
const_blob_range_t Sha256()
{
    static const uint8_t kOid[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.16.840.1.101.3.4.2.2
const_blob_range_t Sha384()
{
    static const uint8_t kOid[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.16.840.1.101.3.4.2.3
const_blob_range_t Sha512()
{
    static const uint8_t kOid[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.2.2
const_blob_range_t Md2()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.2.5
const_blob_range_t Md5()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.7.1.1.2.2
const_blob_range_t Gost2012_256()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x02, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.7.1.1.2.3
const_blob_range_t Gost2012_512()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x02, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace digest_algorithms

namespace encryption_algorithms {

// 1.2.840.113549.1.1.1
const_blob_range_t Rsa()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.3.1
const_blob_range_t Dh()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x03, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.10040.4.1
const_blob_range_t Dsa()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x38, 0x04, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.10045.2.1
const_blob_range_t EcDsa()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.7.1.1.1.1
const_blob_range_t Gost2012_256()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x01, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.7.1.1.1.2
const_blob_range_t Gost2012_512()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x01, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace encryption_algorithms

namespace signature_algorithms {

// 1.2.840.113549.1.1.2
const_blob_range_t Md2WithRsaEncryption()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.1.3
const_blob_range_t Md4WithRsaEncryption()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.1.4
const_blob_range_t Md5WithRsaEncryption()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x04};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.14.3.2.3
const_blob_range_t Md5WithRsaEncryptionObsolete()
{
    static const uint8_t kOid[] = {0x2B, 0x0E, 0x03, 0x02, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.1.5
const_blob_range_t Sha1WithRsaEncryption()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x05};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.14.3.2.29
const_blob_range_t Sha1WithRsaEncryptionObsolete()
{
    static const uint8_t kOid[] = {0x2B, 0x0E, 0x03, 0x02, 0x1D};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.1.14
const_blob_range_t Sha224WithRsaEncryption()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0E};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.1.11
const_blob_range_t Sha256WithRsaEncryption()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.1.12
const_blob_range_t Sha384WithRsaEncryption()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0C};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.1.13
const_blob_range_t Sha512WithRsaEncryption()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0D};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.1.7
const_blob_range_t RsaEsOaep()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x07};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.1.10
const_blob_range_t RsaSsaPss()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.1.8
const_blob_range_t RsaMgf1()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x08};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.10040.4.3
const_blob_range_t DsaWithSha1()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x38, 0x04, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.16.840.1.101.3.4.3.1
const_blob_range_t DsaWithSha224()
{
    static const uint8_t kOid[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x03, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.16.840.1.101.3.4.3.2
const_blob_range_t DsaWithSha256()
{
    static const uint8_t kOid[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x03, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.10045.4.1
const_blob_range_t EcDsaWithSha1()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.10045.4.3.1
const_blob_range_t EcDsaWithSha224()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.10045.4.3.2
const_blob_range_t EcDsaWithSha256()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.10045.4.3.3
const_blob_range_t EcDsaWithSha384()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.10045.4.3.4
const_blob_range_t EcDsaWithSha512()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x04};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.7.1.1.3.2
const_blob_range_t Gost2012_256()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x03, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.7.1.1.3.3
const_blob_range_t Gost2012_512()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x01, 0x03, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace signature_algorithms

namespace key_parameters {

// 1.2.643.2.2.35.1
const_blob_range_t Gost2001_256_CryptoPro_ParamSetA()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x02, 0x02, 0x23, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.2.2.35.2
const_blob_range_t Gost2001_256_CryptoPro_ParamSetB()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x02, 0x02, 0x23, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.2.2.35.3
const_blob_range_t Gost2001_256_CryptoPro_ParamSetC()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x02, 0x02, 0x23, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.7.1.2.1.1.1
const_blob_range_t Gost2012_256_Tc26_ParamSetA()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x02, 0x01, 0x01, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.7.1.2.1.2.1
const_blob_range_t Gost2012_512_Tc26_ParamSetA()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x02, 0x01, 0x02, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.7.1.2.1.2.2
const_blob_range_t Gost2012_512_Tc26_ParamSetB()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x02, 0x01, 0x02, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.643.7.1.2.1.2.3
const_blob_range_t Gost2012_512_Tc26_ParamSetC()
{
    static const uint8_t kOid[] = {0x2A, 0x85, 0x03, 0x07, 0x01, 0x02, 0x01, 0x02, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.132.0.33
const_blob_range_t EccP224()
{
    static const uint8_t kOid[] = {0x2B, 0x81, 0x04, 0x00, 0x21};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.10045.3.1.7
const_blob_range_t EccP256()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.132.0.34
const_blob_range_t EccP384()
{
    static const uint8_t kOid[] = {0x2B, 0x81, 0x04, 0x00, 0x22};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.132.0.35
const_blob_range_t EccP521()
{
    static const uint8_t kOid[] = {0x2B, 0x81, 0x04, 0x00, 0x23};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace key_parameters

namespace certificate_extensions {

// 2.5.29.35
const_blob_range_t AuthorityKeyIdentifier()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x23};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.14
const_blob_range_t SubjectKeyIdentifier()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x0E};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.15
const_blob_range_t KeyUsage()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x0F};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.32
const_blob_range_t CertificatePolicies()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x20};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.33
const_blob_range_t PolicyMappings()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x21};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.17
const_blob_range_t SubjectAlternativeName()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x11};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.18
const_blob_range_t IssuerAlternativeName()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x12};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.9
const_blob_range_t SubjectDirectoryAttributes()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x09};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.19
const_blob_range_t BasicConstraints()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x13};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.30
const_blob_range_t NameConstraints()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x1E};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.36
const_blob_range_t PolicyConstraints()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x24};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.37
const_blob_range_t ExtendedKeyUsage()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x25};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.31
const_blob_range_t CrlDistributionPoints()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x1F};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.54
const_blob_range_t InhibitAnyPolicy()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x36};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.29.46
const_blob_range_t FreshestCrl()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x2E};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.5.5.7.1.1
const_blob_range_t AuthorityInformationAccess()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x01, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.5.5.7.1.11
const_blob_range_t SubjectInformationAccess()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x01, 0x0B};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.4.1.311.21.10
const_blob_range_t MicrosoftApplicationCertificatePolicy()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x15, 0x0A};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace certificate_extensions

namespace key_purposes {

// 2.5.29.37.0
const_blob_range_t AnyExtendedKeyUsage()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x25, 0x00};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.5.5.7.3.1
const_blob_range_t ServerAuth()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.5.5.7.3.2
const_blob_range_t ClientAuth()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.5.5.7.3.3
const_blob_range_t CodeSigning()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.5.5.7.3.4
const_blob_range_t EmailProtection()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x04};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.5.5.7.3.8
const_blob_range_t TimeStamping()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x08};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.5.5.7.3.9
const_blob_range_t OcspSigning()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x09};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace key_purposes

namespace certificate_policies {

// 2.5.29.32.0
const_blob_range_t AnyPolicy()
{
    static const uint8_t kOid[] = {0x55, 0x1D, 0x20, 0x00};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace certificate_policies

namespace certificate_policies {
namespace qualifiers {

// 1.3.6.1.5.5.7.2.1
const_blob_range_t Cps()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.5.5.7.2.2
const_blob_range_t UserNotice()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace qualifiers
} // namespace certificate_policies

namespace aia_access_methods {

// 1.3.6.1.5.5.7.48.1
const_blob_range_t Ocsp()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x30, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.5.5.7.48.2
const_blob_range_t CaIssuers()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x30, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace aia_access_methods

namespace content_types {

// 1.2.840.113549.1.7.1
const_blob_range_t Data()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.7.2
const_blob_range_t SignedData()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.7.3
const_blob_range_t EnvelopedData()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.7.5
const_blob_range_t DigestedData()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x05};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.7.6
const_blob_range_t EncryptedData()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x06};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.9.16.1.2
const_blob_range_t AuthenticatedData()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x01, 0x02};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.9.16.1.4
const_blob_range_t TimestampTokenInfo()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x01, 0x04};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace content_types

namespace directory_names {

// 2.5.4.3
const_blob_range_t CommonName()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.7
const_blob_range_t LocalityName()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x07};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.8
const_blob_range_t StateOrProvinceName()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x08};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.10
const_blob_range_t OrganizationName()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x0A};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.11
const_blob_range_t OrganizationalUnitName()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x0B};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.6
const_blob_range_t CountryName()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x06};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.9
const_blob_range_t StreetAddress()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x09};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.12
const_blob_range_t Title()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x0C};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.42
const_blob_range_t GivenName()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x2A};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.43
const_blob_range_t Initials()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x2B};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.4
const_blob_range_t Surname()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x04};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.5
const_blob_range_t SerialNumber()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x05};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.65
const_blob_range_t Pseudonym()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x41};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.16
const_blob_range_t PostalAddress()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x10};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 2.5.4.17
const_blob_range_t PostalCode()
{
    static const uint8_t kOid[] = {0x55, 0x04, 0x11};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.9.1
const_blob_range_t Email()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 0.9.2342.19200300.100.1.25
const_blob_range_t DomainComponent()
{
    static const uint8_t kOid[] = {0x09, 0x92, 0x26, 0x89, 0x93, 0xF2, 0x2C, 0x64, 0x01, 0x19};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace directory_names

namespace attributes {

// 1.2.840.113549.1.9.3
const_blob_range_t ContentType()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x03};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.9.4
const_blob_range_t MessageDigest()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x04};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.9.5
const_blob_range_t SigningTime()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x05};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.9.6
const_blob_range_t CounterSignature()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x06};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.9.16.2.12
const_blob_range_t SigningCertificate()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x02, 0x0C};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.9.16.2.47
const_blob_range_t SigningCertificateV2()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x02, 0x2F};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.3.6.1.4.1.311.3.3.1
const_blob_range_t Rfc3161CounterSignature()
{
    static const uint8_t kOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x03, 0x03, 0x01};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

// 1.2.840.113549.1.9.14
const_blob_range_t ExtensionRequest()
{
    static const uint8_t kOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x0E};
    return const_blob_range_t(kOid, kOid + sizeof(kOid));
}

} // namespace attributes

} // namespace well_known_oids
} // namespace der
} // namespace asn1
} // namespace crypto
