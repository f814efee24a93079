/*
 * Container-signature library: the public operations of the trust engine.
 * Validation of a certificate chain a caller has assembled, and the digest
 * under which a hash catalog lists an object.
 */
#ifndef NVS_CRYPTO_JVT_TRUST_PUBLIC_H
#define NVS_CRYPTO_JVT_TRUST_PUBLIC_H

#include <stddef.h>
#include <stdint.h>

#include "format_aware_reader.h"
#include "jvt.h"
#include "jvt_verification.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* One DER certificate of a caller's chain: [begin, end). */
    typedef struct JvtConstBlobRange
    {
        const uint8_t* begin;
        const uint8_t* end;
    } JvtConstBlobRange;

    /* JvtValidateCertificateChain validates a chain a caller assembled (leaf
     * first, the trusted root last, byte for byte one of |verifier|'s roots) for
     * |chainUsage| (CodeSigning, TimestampSigning or CrlSigning) at |timestamp|,
     * with |requiredPurpose| (OID contents; CodeSigning only) covered by the
     * leaf. Returns 0 with flags | Trusted, jvtErrUntrusted with the reasons in
     * |outVerificationResultFlags|, or an error. */
    JvtResult JvtValidateCertificateChain(const JvtVerifier* verifier, const JvtConstBlobRange* certificateChain,
                                          size_t certificateChainSize, JvtCertificateChainUsage chainUsage,
                                          const uint8_t* requiredPurpose, size_t requiredPurposeSize,
                                          JvtDatetime timestamp,
                                          JvtSignatureVerificationResultFlags* outVerificationResultFlags);

    /* JvtCalculateCatalogHashByCallback writes the digest under which a hash
     * catalog lists an object: all its bytes read through the format-aware
     * reader (PE fields as zeros, a trailing embedded container included).
     * |readBufferSize| must not be 0 but the content is always read in 1 MiB
     * pieces. Returns 0 when the content ends in a valid embedded container, 1
     * when it has none (the digest is written in both cases), or an error. */
    JvtResult JvtCalculateCatalogHashByCallback(JvtReaderCallback readerCallbackFunction, void* callbackContext,
                                                uint32_t readBufferSize, JvtHashAlgorithmId hashAlgorithm,
                                                uint8_t* digestData, size_t digestSize);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_TRUST_PUBLIC_H */
