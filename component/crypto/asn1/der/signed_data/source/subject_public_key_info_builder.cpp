/*
 * Builds the DER encoding of a SubjectPublicKeyInfo from an algorithm OID, an already encoded
 * parameters element and the key bits. It returns false on any build failure, and
 * |outSubjectPublicKeyInfo| is assigned only after success.
 */
#include "der_build_helpers.h"
#include "der_certificate.h"

namespace crypto
{
namespace asn1
{
namespace der
{

bool BuildSubjectPublicKeyInfo(const_blob_range_t algorithmOid, const_blob_range_t algorithmParametersElement,
                               const_blob_range_t publicKey, blob_t& outSubjectPublicKeyInfo, uint8_t unusedBits)
{
    ScopedCBB cbb;
    // The size passed to CBB_init is only a starting capacity for a growable buffer, not a limit
    // on the encoded output.
    if (!CBB_init(cbb.get(), algorithmParametersElement.size() + algorithmOid.size() + publicKey.size() + 10) ||
        !build_helpers::AddSubjectPublicKeyInfo(cbb.get(), algorithmOid, algorithmParametersElement, publicKey,
                                                unusedBits))
        return false;
    outSubjectPublicKeyInfo = build_helpers::ConvertToBlob(cbb);
    return true;
}

}  // namespace der
}  // namespace asn1
}  // namespace crypto
