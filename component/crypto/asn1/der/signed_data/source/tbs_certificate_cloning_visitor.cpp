/*
 * Rebuilds a TBSCertificate by forwarding each field that a parse reports into m_builder. Each
 * view is copied into an owned blob, so the builder's state outlives the parsed input. Every
 * callback returns true, so this visitor never stops a parse. The builder receives fields in the
 * order the parser reports them.
 */
#include "der_certificate.h"

namespace crypto
{
namespace asn1
{
namespace der
{

namespace
{

// Copies the viewed bytes into an owned blob, so the blob stays valid after the parsed buffer is
// released. An empty range gives an empty blob.
blob_t Copy(const_blob_range_t range)
{
    return blob_t(range.begin(), range.end());
}

}  // namespace

bool TbsCertificateCloningVisitor::OnVersion(uint64_t version)
{
    m_builder.SetVersion(version);
    return true;
}

bool TbsCertificateCloningVisitor::OnSerialNumber(const_blob_range_t serialNumber)
{
    m_builder.SetSerialNumber(Copy(serialNumber));
    return true;
}

bool TbsCertificateCloningVisitor::OnSignature(const_blob_range_t oid, const_blob_range_t parameters)
{
    // The parameters are copied even when the range is empty, so absent algorithm parameters reach
    // the builder as an empty blob rather than being skipped.
    m_builder.SetSignature(Copy(oid), Copy(parameters));
    return true;
}

bool TbsCertificateCloningVisitor::OnIssuer(const_blob_range_t issuer)
{
    m_builder.SetIssuer(Copy(issuer));
    return true;
}

bool TbsCertificateCloningVisitor::OnValidity(der_time_t notBefore, der_time_t notAfter)
{
    m_builder.SetValidity(notBefore, notAfter);
    return true;
}

bool TbsCertificateCloningVisitor::OnSubject(const_blob_range_t subject)
{
    m_builder.SetSubject(Copy(subject));
    return true;
}

bool TbsCertificateCloningVisitor::OnSubjectPublicKeyInfo(const_blob_range_t subjectPublicKey,
                                                          const_blob_range_t algorithmOid,
                                                          const_blob_range_t algorithmParameters, uint8_t unusedBits)
{
    m_builder.SetSubjectPublicKeyInfo(Copy(subjectPublicKey), Copy(algorithmOid), Copy(algorithmParameters),
                                      unusedBits);
    return true;
}

bool TbsCertificateCloningVisitor::OnExtension(const_blob_range_t extensionOid, bool isCritical,
                                               const_blob_range_t extensionValue)
{
    // The builder takes the value before the critical flag, the reverse of this callback's
    // argument order. Swapping them here would silently mismatch the fields.
    m_builder.AddExtension(Copy(extensionOid), Copy(extensionValue), isCritical);
    return true;
}

}  // namespace der
}  // namespace asn1
}  // namespace crypto
