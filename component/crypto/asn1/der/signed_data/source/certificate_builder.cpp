/*
 * Assembles a certificate's to-be-signed part from fields set on TbsCertificateBuilder, and wraps
 * a TBS part and its signature into a full certificate. The setters only store owned values and
 * return the builder for chaining; nothing is encoded until Build. Build writes the fields into a
 * fresh builder in the certificate's field order. The issuer, the subject and a ready
 * SubjectPublicKeyInfo are stored already encoded and are copied in as they are, and an empty one
 * is left out. BuildCertificate combines the Build output with a signature algorithm and signature
 * bits.
 */
#include <utility>

#include "der_build_helpers.h"
#include "der_certificate.h"
#include "exception_handling.h"

namespace crypto
{
namespace asn1
{
namespace der
{

TbsCertificateBuilder& TbsCertificateBuilder::SetVersion(uint64_t version)
{
    m_version = version;
    return *this;
}

TbsCertificateBuilder& TbsCertificateBuilder::SetSerialNumber(blob_t serialNumber)
{
    m_serialNumber = std::move(serialNumber);
    return *this;
}

TbsCertificateBuilder& TbsCertificateBuilder::SetSignature(blob_t oid, blob_t parameters)
{
    m_signature.algorithm = std::move(oid);
    m_signature.parameters = std::move(parameters);
    return *this;
}

TbsCertificateBuilder& TbsCertificateBuilder::SetIssuer(blob_t issuer)
{
    m_issuer = std::move(issuer);
    return *this;
}

TbsCertificateBuilder& TbsCertificateBuilder::SetValidity(der_time_t notBefore, der_time_t notAfter)
{
    m_notBefore = notBefore;
    m_notAfter = notAfter;
    return *this;
}

TbsCertificateBuilder& TbsCertificateBuilder::SetSubject(blob_t subject)
{
    m_subject = std::move(subject);
    return *this;
}

TbsCertificateBuilder& TbsCertificateBuilder::SetSubjectPublicKeyInfo(blob_t subjectPublicKeyInfo)
{
    m_subjectPublicKeyInfo = std::move(subjectPublicKeyInfo);
    return *this;
}

// Encodes the key info at once; note that BuildSubjectPublicKeyInfo takes the algorithm first and
// the key third, unlike this setter's order. On failure Catapult<void>::Loose is called with the
// source location.
TbsCertificateBuilder& TbsCertificateBuilder::SetSubjectPublicKeyInfo(blob_t subjectPublicKey, blob_t algorithmOid,
                                                                      blob_t algorithmParameters, uint8_t unusedBits)
{
    blob_t encoded;
    if (!BuildSubjectPublicKeyInfo(algorithmOid, algorithmParameters, subjectPublicKey, encoded, unusedBits))
        urx::legacy_exception_details::Catapult<void>::Loose(URX_SOURCE_LOCATION());
    m_subjectPublicKeyInfo = std::move(encoded);
    return *this;
}

// Extensions keep insertion order, and the same OID added twice is kept twice.
TbsCertificateBuilder& TbsCertificateBuilder::AddExtension(blob_t oid, blob_t value, bool isCritical)
{
    Extension extension;
    extension.oid = std::move(oid);
    extension.value = std::move(value);
    extension.isCritical = isCritical;
    m_extensions.push_back(std::move(extension));
    return *this;
}

// Writes into one child of cbb and flushes cbb only at the end; on a failure it returns false with
// children still open, and Build then returns without reading the buffer.
bool TbsCertificateBuilder::BuildImpl(CBB* cbb) const
{
    using namespace build_helpers;
    // Children stay open until their parent is flushed, so they all live at
    // function scope.
    CBB tbs, version, explicitTag, list;
    if (!CBB_add_asn1(cbb, &tbs, 0x20000010u))
        return false;
    // Version 0 is the DEFAULT and is left out; for instance version 2 writes A0 03 02 01 02.
    if (m_version != 0)
    {
        if (!CBB_add_asn1(&tbs, &version, 0xA0000000u) || !CBB_add_asn1_uint64(&version, m_version))
            return false;
    }
    // The serial number must be INTEGER content octets; an empty one still writes 02 00.
    if (!AddInteger(&tbs, m_serialNumber) ||
        !AddAlgorithmIdentifier(&tbs, m_signature.algorithm, m_signature.parameters))
        return false;
    // An empty issuer writes nothing; a set one must be a complete encoded Name.
    if (!m_issuer.empty() && !CBB_add_bytes(&tbs, m_issuer.begin(), m_issuer.size()))
        return false;
    if (!AddValidityPeriod(&tbs, m_notBefore, m_notAfter))
        return false;
    if (!m_subject.empty() && !CBB_add_bytes(&tbs, m_subject.begin(), m_subject.size()))
        return false;
    if (!m_subjectPublicKeyInfo.empty() &&
        !CBB_add_bytes(&tbs, m_subjectPublicKeyInfo.begin(), m_subjectPublicKeyInfo.size()))
        return false;
    // The extensions go inside an explicit [3] (0xA0000003) holding a SEQUENCE; with none, the [3]
    // is left out entirely rather than written empty.
    if (!m_extensions.empty())
    {
        if (!CBB_add_asn1(&tbs, &explicitTag, 0xA0000003u) || !CBB_add_asn1(&explicitTag, &list, 0x20000010u))
            return false;
        for (const Extension& extension : m_extensions)
            if (!AddCertificateExtension(&list, extension.oid, extension.value, extension.isCritical ? 1 : 0))
                return false;
    }
    // Flushing cbb closes every still-open child from the innermost outward and writes their
    // lengths.
    return CBB_flush(cbb) == 1;
}

// 1024 is only the starting capacity, since the builder grows as needed.
bool TbsCertificateBuilder::Build(blob_t& outTbsCertificate) const
{
    ScopedCBB cbb;
    if (!CBB_init(cbb.get(), 1024) || !BuildImpl(cbb.get()))
        return false;
    outTbsCertificate = build_helpers::ConvertToBlob(cbb);
    return true;
}

// The capacity estimate of the three parts plus 4 leaves out the parameters and headers; growth
// covers the rest, so the estimate only saves reallocations.
bool BuildCertificate(const_blob_range_t tbsCertificate, const_blob_range_t signatureAlgorithm,
                      const_blob_range_t signatureAlgorithmParameters, const_blob_range_t signature,
                      blob_t& outCertificate, uint8_t signatureUnusedBits)
{
    using namespace build_helpers;
    ScopedCBB cbb;
    CBB certificate;
    if (!CBB_init(cbb.get(), tbsCertificate.size() + signatureAlgorithm.size() + signature.size() + 4) ||
        !CBB_add_asn1(cbb.get(), &certificate, 0x20000010u) ||
        (!tbsCertificate.empty() && !CBB_add_bytes(&certificate, tbsCertificate.begin(), tbsCertificate.size())) ||
        !AddAlgorithmIdentifier(&certificate, signatureAlgorithm, signatureAlgorithmParameters) ||
        !AddBitString(&certificate, signature, signatureUnusedBits) || !CBB_flush(cbb.get()))
        return false;
    outCertificate = ConvertToBlob(cbb);
    return true;
}

}  // namespace der
}  // namespace asn1
}  // namespace crypto
