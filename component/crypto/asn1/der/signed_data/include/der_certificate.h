// Class interfaces on the certificate parsers and X.509 builders.
//
// Encoding conventions: an object identifier is passed as its content
// octets only; algorithm parameters as one complete DER element, or empty
// when absent; a Name and a SubjectPublicKeyInfo as complete elements; a
// serial number as the content octets of its INTEGER; an extension value as
// the content of its extnValue OCTET STRING. Parsers hand out ranges into the
// caller's input, which must outlive their use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "der_time.h"
#include "der_types.h"
#include "optional_t.h"

namespace crypto
{
namespace asn1
{
namespace der
{

struct AlgorithmIdentifier
{
    blob_t algorithm;   // OID content octets
    blob_t parameters;  // complete element, or empty
};

// BitString: the data bytes after the unused-bits octet and the count of
// unused low bits of the last byte. Construction throws
// urx::CheckFailedException for a count above 7, a non-zero count over no
// bytes, or unused bits that are not 0.
class BitString
{
public:
    BitString() = default;
    BitString(const_blob_range_t bytes, uint8_t unusedBits);

    const_blob_range_t bytes() const { return m_bytes; }
    uint8_t unused_bits() const { return m_unusedBits; }
    // AssertsBit: whether bit |bit| (0 = the high bit of the first byte) is
    // present and set.
    bool AssertsBit(size_t bit) const;

private:
    const_blob_range_t m_bytes;
    uint8_t m_unusedBits = 0;
};

// Visitors: every operation returns true to go on, false to stop.
class ITbsCertificateVisitor
{
public:
    virtual ~ITbsCertificateVisitor() = default;
    virtual bool OnVersion(uint64_t) { return true; }
    virtual bool OnSerialNumber(const_blob_range_t) { return true; }
    virtual bool OnSignature(const_blob_range_t /*oid*/, const_blob_range_t /*parameters*/) { return true; }
    virtual bool OnIssuer(const_blob_range_t) { return true; }
    virtual bool OnValidity(der_time_t /*notBefore*/, der_time_t /*notAfter*/) { return true; }
    virtual bool OnSubject(const_blob_range_t) { return true; }
    virtual bool OnSubjectPublicKeyInfo(const_blob_range_t /*subjectPublicKey*/, const_blob_range_t /*algorithmOid*/,
                                        const_blob_range_t /*algorithmParameters*/, uint8_t /*unusedBits*/)
    {
        return true;
    }
    virtual bool OnExtension(const_blob_range_t /*extensionOid*/, bool /*isCritical*/,
                             const_blob_range_t /*extensionValue*/)
    {
        return true;
    }
};

class ICertificateExtensionVisitor
{
public:
    virtual ~ICertificateExtensionVisitor() = default;
    virtual bool OnExtension(const_blob_range_t extensionOid, bool isCritical, const_blob_range_t extensionValue) = 0;
};

class IAuthorityKeyIdentifierExtensionVisitor
{
public:
    virtual ~IAuthorityKeyIdentifierExtensionVisitor() = default;
    virtual bool OnKeyIdentifier(const_blob_range_t) = 0;
    virtual bool OnAuthorityCertIssuer(const_blob_range_t) = 0;
    virtual bool OnAuthorityCertSerialNumber(const_blob_range_t) = 0;
};

class IExtendedKeyUsageExtensionVisitor
{
public:
    virtual ~IExtendedKeyUsageExtensionVisitor() = default;
    virtual bool OnExtendedKeyUsage(const_blob_range_t) = 0;
};

// Parsers: Parse returns true when the whole input parsed and no visitor
// operation asked to stop.
class TbsCertificateParser
{
public:
    explicit TbsCertificateParser(const_blob_range_t tbsCertificate) : m_tbsCertificate(tbsCertificate) {}
    bool Parse(ITbsCertificateVisitor& visitor) const;

private:
    const_blob_range_t m_tbsCertificate;
};

// CertificateExtensionParser: an Extensions element, exactly one non-empty
// SEQUENCE of Extension.
class CertificateExtensionParser
{
public:
    explicit CertificateExtensionParser(const_blob_range_t extensions) : m_extensions(extensions) {}
    bool Parse(ICertificateExtensionVisitor& visitor) const;

private:
    const_blob_range_t m_extensions;
};

class AuthorityKeyIdentifierExtensionParser
{
public:
    explicit AuthorityKeyIdentifierExtensionParser(const_blob_range_t extensionValue) : m_extensionValue(extensionValue)
    {
    }
    bool Parse(IAuthorityKeyIdentifierExtensionVisitor& visitor) const;

private:
    const_blob_range_t m_extensionValue;
};

// ExtendedKeyUsageExtensionParser: exactly one SEQUENCE holding only OBJECT
// IDENTIFIER elements, possibly none.
class ExtendedKeyUsageExtensionParser
{
public:
    explicit ExtendedKeyUsageExtensionParser(const_blob_range_t extensionValue) : m_extensionValue(extensionValue) {}
    bool Parse(IExtendedKeyUsageExtensionVisitor& visitor) const;

private:
    const_blob_range_t m_extensionValue;
};

// ParseCertificate: splits a complete Certificate element into the complete
// TBSCertificate element, the signature algorithm's OID and parameters, and
// the signature's data bytes and unused-bits count (which may be left null).
bool ParseCertificate(const_blob_range_t data, const_blob_range_t& outTbsCertificate,
                      const_blob_range_t& outSignatureAlgorithmOid, const_blob_range_t& outSignatureAlgorithmParameters,
                      const_blob_range_t& outSignature, uint8_t* outSignatureUnusedBits);

bool ParseSubjectKeyIdentifierExtension(const_blob_range_t extensionValue, const_blob_range_t& outKeyIdentifier);

// ParseBasicConstraintsExtension: the path length is reset when absent.
bool ParseBasicConstraintsExtension(const_blob_range_t extensionValue, bool& outIsCa,
                                    urx::optional_t<uint64_t>& outPathLenConstraint);

// ParsePolicyConstraintsExtension: SEQUENCE { [0] INTEGER OPTIONAL,
// [1] INTEGER OPTIONAL }; each output set when present, reset when absent;
// neither changed on failure.
bool ParsePolicyConstraintsExtension(const_blob_range_t extensionValue,
                                     urx::optional_t<uint64_t>& outRequireExplicitPolicy,
                                     urx::optional_t<uint64_t>& outInhibitPolicyMapping);

bool ParseKeyUsageExtension(const_blob_range_t extensionValue, BitString& outKeyUsage);

// TbsCertificateBuilder: collects the fields of a TBSCertificate and encodes
// them; owns copies of everything stored in it.
class TbsCertificateBuilder
{
public:
    struct Extension
    {
        blob_t oid;
        blob_t value;
        bool isCritical = false;
    };
    using Extensions = urx::types::vector_t<Extension>;

    TbsCertificateBuilder& SetVersion(uint64_t version);
    TbsCertificateBuilder& SetSerialNumber(blob_t serialNumber);
    TbsCertificateBuilder& SetSignature(blob_t oid, blob_t parameters);
    TbsCertificateBuilder& SetIssuer(blob_t issuer);
    TbsCertificateBuilder& SetValidity(der_time_t notBefore, der_time_t notAfter);
    TbsCertificateBuilder& SetSubject(blob_t subject);
    TbsCertificateBuilder& SetSubjectPublicKeyInfo(blob_t subjectPublicKeyInfo);
    // SetSubjectPublicKeyInfo: encodes the key info from its parts; a failed
    // encoding throws urx::CheckFailedException.
    TbsCertificateBuilder& SetSubjectPublicKeyInfo(blob_t subjectPublicKey, blob_t algorithmOid,
                                                   blob_t algorithmParameters, uint8_t unusedBits);
    TbsCertificateBuilder& AddExtension(blob_t oid, blob_t value, bool isCritical);

    // Build: on success replaces |outTbsCertificate| with the encoding and
    // returns true; on failure leaves it untouched.
    bool Build(blob_t& outTbsCertificate) const;

    uint64_t m_version = 0;  // as stored: 2 means version 3; 0 leaves it out
    blob_t m_serialNumber;
    AlgorithmIdentifier m_signature;
    blob_t m_issuer;
    der_time_t m_notBefore = 0;
    der_time_t m_notAfter = 0;
    blob_t m_subject;
    blob_t m_subjectPublicKeyInfo;
    Extensions m_extensions;

private:
    bool BuildImpl(CBB* cbb) const;
};

// TbsCertificateCloningVisitor: copies every field it is given into the
// builder; the key info is re-encoded from its parts.
class TbsCertificateCloningVisitor : public ITbsCertificateVisitor
{
public:
    explicit TbsCertificateCloningVisitor(TbsCertificateBuilder& builder) : m_builder(builder) {}

    bool OnVersion(uint64_t version) override;
    bool OnSerialNumber(const_blob_range_t serialNumber) override;
    bool OnSignature(const_blob_range_t oid, const_blob_range_t parameters) override;
    bool OnIssuer(const_blob_range_t issuer) override;
    bool OnValidity(der_time_t notBefore, der_time_t notAfter) override;
    bool OnSubject(const_blob_range_t subject) override;
    bool OnSubjectPublicKeyInfo(const_blob_range_t subjectPublicKey, const_blob_range_t algorithmOid,
                                const_blob_range_t algorithmParameters, uint8_t unusedBits) override;
    bool OnExtension(const_blob_range_t extensionOid, bool isCritical, const_blob_range_t extensionValue) override;

protected:
    TbsCertificateBuilder& m_builder;
};

// BuildCertificate: SEQUENCE { tbsCertificate copied, AlgorithmIdentifier,
// BIT STRING signature }. The output is replaced on success only.
bool BuildCertificate(const_blob_range_t tbsCertificate, const_blob_range_t signatureAlgorithm,
                      const_blob_range_t signatureAlgorithmParameters, const_blob_range_t signature,
                      blob_t& outCertificate, uint8_t signatureUnusedBits);

// BuildSubjectPublicKeyInfo: SEQUENCE { AlgorithmIdentifier, BIT STRING }.
// The output is replaced on success only.
bool BuildSubjectPublicKeyInfo(const_blob_range_t algorithmOid, const_blob_range_t algorithmParametersElement,
                               const_blob_range_t publicKey, blob_t& outSubjectPublicKeyInfo, uint8_t unusedBits);

}  // namespace der
}  // namespace asn1
}  // namespace crypto
