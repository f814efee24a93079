// The class-based tools of the container-signature library: the PE checksum
// update, TLS cross-sign preparation and the library's prefix tracer.
#pragma once

#include <cstdint>

#include "intrusive_ptr.h"
#include "range_t.h"
#include "urx_interfaces.h"
#include "vector_t.h"

namespace crypto
{
namespace jvt
{

namespace util
{
// CreatePrefixTracer: the library's tracer, prefixed "jvt".
urx::intrusive_ptr<urx::ITracer> CreatePrefixTracer(urx::intrusive_ptr<urx::ITracer> tracer);
}  // namespace util

namespace pe_utils
{
// UpdatePeOptionalHeaderChecksum: recomputes and stores the PE image
// checksum of |inTarget|. 0 with the checksum and its file offset written
// to the outputs that are not null; eInvalidType when the target is not a
// PE image (outputs untouched); eInvalidArgument for a null tracer or
// target; any failure on the way as its result code.
urx::result_t UpdatePeOptionalHeaderChecksum(urx::ITracer* tracer, urx::IIO* inTarget,
                                             uint32_t* outUpdatedChecksumValue, uint32_t* outChecksumOffset);
}  // namespace pe_utils

namespace tls_cross_sign
{
// PrepareTbsCertificateForSigning: the TBSCertificate of an existing TLS
// certificate normalised for cross-signing: names, key and signature
// algorithm kept, serial number 1, validity rounded down to whole days, and
// only the required extensions kept, sorted by OID. eInvalidArgument when
// the input or its TLS-required-extensions extension does not parse,
// eNotMatched for two extensions of one OID, eNotFound when a required
// extension is missing, eOutOfMemory when the output cannot be encoded. The
// output is replaced on success only. The tracer may be null.
urx::result_t PrepareTbsCertificateForSigning(urx::ITracer* tracer, urx::types::const_blob_range_t inTbsCertificate,
                                              urx::types::blob_t& outTbsCertificate);
}  // namespace tls_cross_sign

}  // namespace jvt
}  // namespace crypto
