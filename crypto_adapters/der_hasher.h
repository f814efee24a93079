#pragma once

// The hash interface of the container-signature library's class-based DER
// code: whoever builds or checks DER structures hashes through it.

#include <cstddef>

#include "range_t.h"
#include "vector_t.h"

namespace crypto
{
namespace asn1
{
namespace der
{
class IHasher
{
public:
    IHasher() = default;
    IHasher(const IHasher&) = delete;
    IHasher& operator=(const IHasher&) = delete;
    virtual ~IHasher() {}

    virtual void Reset() = 0;
    virtual void Update(urx::types::const_blob_range_t data) = 0;
    virtual size_t GetDigestLength() const = 0;
    // The DER contents of the digest algorithm's object identifier.
    virtual urx::types::const_blob_range_t GetDigestAlgorithm() const = 0;
    virtual urx::types::blob_t FinalizeDigest() = 0;
};
}  // namespace der
}  // namespace asn1
}  // namespace crypto
