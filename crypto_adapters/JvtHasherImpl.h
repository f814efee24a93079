#pragma once

#include <cstddef>
#include <cstdint>

#include "DigestAlgorithm.h"
#include "der_hasher.h"
#include "jvt.h"
#include "jvt_crypto.h"

namespace nvs
{
namespace crypto
{
// The library's GOST R 34.11-2012 hasher (256 or 512 bits) behind the DER
// layer's hash interface. The first hasher or adapter of the process
// initialises the library. Failures of the interface operations are
// JvtException; the three raw operations return the library's result.
class JvtHasherImpl : public ::crypto::asn1::der::IHasher
{
public:
    // The library refuses any id but 1 and 2 (JvtException).
    explicit JvtHasherImpl(JvtHashAlgorithmId id);
    // GOST2012 and GOST2012_512 only; any other digest algorithm throws
    // std::invalid_argument "JVT not supports Digest Algorithm <name>" rather
    // than hashing with an algorithm nobody asked for.
    explicit JvtHasherImpl(const nvs::DigestAlgorithm& algorithm);
    ~JvtHasherImpl() override;

    void Reset() override;
    void Update(urx::types::const_blob_range_t data) override;
    size_t GetDigestLength() const override;
    urx::types::const_blob_range_t GetDigestAlgorithm() const override;
    urx::types::blob_t FinalizeDigest() override;

    virtual JvtResult Update(const uint8_t* data, size_t size);
    virtual JvtResult FinalizeHasher(uint8_t* digest, size_t digestSize);
    // digest = H(H(data) || additional content).
    virtual JvtResult FinalizeHasherWithAdditionalContent(const uint8_t* additionalContent,
                                                          size_t additionalContentSize, uint8_t* digest,
                                                          size_t digestSize);

    // The library's id of a digest algorithm the hasher accepts (see the
    // constructor for the refusal).
    static JvtHashAlgorithmId algorithmId(const nvs::DigestAlgorithm& algorithm);

private:
    JvtHashAlgorithmId m_algorithm;
    JvtHasher* m_hasher = nullptr;
};
}  // namespace crypto
}  // namespace nvs
