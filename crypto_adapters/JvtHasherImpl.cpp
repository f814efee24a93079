/*
 * Adapts the library's hasher handle to the DER layer's hash interface. The constructors make sure
 * the library is initialised before the handle is created. The interface methods turn a negative
 * library result into JvtException, while the raw Update, FinalizeHasher and
 * FinalizeHasherWithAdditionalContent hand the result back unchanged for callers that check it
 * themselves. Each object creates one handle, reuses it across Reset and frees it in the
 * destructor. GetDigestAlgorithm maps the stored id back to its DER OID, so the OID always names
 * the algorithm the handle was created with.
 */
#include "JvtHasherImpl.h"

#include <stdexcept>
#include <string>

#include "JvtException.h"
#include "JvtInitializer.h"
#include "der_well_known_oids.h"

namespace nvs
{
namespace crypto
{
JvtHashAlgorithmId JvtHasherImpl::algorithmId(const nvs::DigestAlgorithm& algorithm)
{
    if (algorithm == nvs::DigestAlgorithm::GOST2012)
        return jvtGost3411_2012_256;
    if (algorithm == nvs::DigestAlgorithm::GOST2012_512)
        return jvtGost3411_2012_512;
    // The text is narrow because toStringA gives the algorithm's name as std::string.
    throw std::invalid_argument("JVT not supports Digest Algorithm " + algorithm.toStringA());
}

JvtHasherImpl::JvtHasherImpl(JvtHashAlgorithmId id) : m_algorithm(id)
{
    // Initialisation comes first, so JvtCreateHasher only ever runs once the process holds its
    // JvtInitializer; a refused initialisation leaves as JvtException before any handle exists.
    JvtInitializer::initializeJvt();
    const JvtResult result = JvtCreateHasher(id, &m_hasher);
    // Only negative results are failures; zero and positive results are accepted.
    if (result < 0)
        throw JvtException(L"Failed to initialize JvtHasher", result);
}

// The id is computed in the member initializer, so an unsupported algorithm throws before the
// library is initialised or a handle is created.
JvtHasherImpl::JvtHasherImpl(const nvs::DigestAlgorithm& algorithm) : JvtHasherImpl(algorithmId(algorithm))
{
}

// The delete result is discarded so that the destructor does not throw.
JvtHasherImpl::~JvtHasherImpl()
{
    (void)JvtDeleteHasher(m_hasher);
}

void JvtHasherImpl::Reset()
{
    const JvtResult result = JvtResetHasher(m_hasher);
    if (result < 0)
        throw JvtException(L"Failed to reset JvtHasher", result);
}

void JvtHasherImpl::Update(urx::types::const_blob_range_t data)
{
    // This calls the virtual raw overload, so a subclass that overrides Update(const uint8_t*,
    // size_t) changes this path as well.
    const JvtResult result = Update(data.begin(), data.size());
    if (result < 0)
        throw JvtException("Failed to update GOST context", result);
}

size_t JvtHasherImpl::GetDigestLength() const
{
    // The handle is asked each time, so the length follows the id it was created with: 32 bytes
    // for the 256-bit id and 64 for the 512-bit one.
    return JvtGetHashDigestSize(m_hasher);
}

urx::types::const_blob_range_t JvtHasherImpl::GetDigestAlgorithm() const
{
    namespace digests = ::crypto::asn1::der::well_known_oids::digest_algorithms;
    switch (m_algorithm)
    {
    case jvtGost3411_2012_256:
        return digests::Gost2012_256();
    case jvtGost3411_2012_512:
        return digests::Gost2012_512();
    default:
        throw std::runtime_error("Unknown digest algorithm: " + std::to_string(static_cast<uint32_t>(m_algorithm)));
    }
}

urx::types::blob_t JvtHasherImpl::FinalizeDigest()
{
    // The buffer is sized from the handle, so it matches what JvtFinalizeHasher writes; on failure
    // the partly written buffer is dropped with the exception.
    urx::types::blob_t digest(JvtGetHashDigestSize(m_hasher));
    const JvtResult result = FinalizeHasher(digest.data(), digest.size());
    if (result < 0)
        throw JvtException("Failed to finalize GOST Hasher context", result);
    return digest;
}

// This is a raw form: the library's result is returned to the caller and never thrown.
JvtResult JvtHasherImpl::Update(const uint8_t* data, size_t size)
{
    return JvtUpdateHasher(m_hasher, data, size);
}

JvtResult JvtHasherImpl::FinalizeHasher(uint8_t* digest, size_t digestSize)
{
    return JvtFinalizeHasher(m_hasher, digest, digestSize);
}

// The additional content is chained in at finalisation only, so the data fed through Update is
// hashed first.
JvtResult JvtHasherImpl::FinalizeHasherWithAdditionalContent(const uint8_t* additionalContent,
                                                             size_t additionalContentSize, uint8_t* digest,
                                                             size_t digestSize)
{
    return JvtFinalizeHasherWithAdditionalContent(m_hasher, additionalContent, additionalContentSize, digest,
                                                  digestSize);
}
}  // namespace crypto
}  // namespace nvs
