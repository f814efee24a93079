/*
 * Container-signature library: helpers the verification files share.
 *
 *  - Combining flag sets of one signer's chains, signer info, signed data
 *    and embedded signature: the bits are ORed, and Trusted survives only
 *    where every part carries it.
 *  - Purpose coverage: a purpose covers itself and every purpose below it
 *    (its OID content bytes are a prefix of the other's).
 *  - Digests over a byte range, the buffer allocated for the caller.
 *
 * These are the library's own helpers and are not gated by the
 * initialisation test (the hashers they create are).
 */
#ifndef NVS_CRYPTO_JVT_UTIL_H
#define NVS_CRYPTO_JVT_UTIL_H

#include <stddef.h>
#include <stdint.h>

#include "bytestring.h"
#include "jvt.h"
#include "jvt_verification.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* ---- Combining flag sets ------------------------------------------------- */

    /* JvtCombineChainsFlags: without a time-stamp (|timestamp| 0) there is no
     * trust: |content| without Trusted. Otherwise the content and time-stamp
     * sets with CounterSignatureUsed, Trusted kept only when both carry it. */
    JvtSignatureVerificationResultFlags JvtCombineChainsFlags(JvtSignatureVerificationResultFlags content,
                                                              JvtSignatureVerificationResultFlags timestamp);

    /* Each further combination adds one set to the one before it, Trusted kept
     * only when both carry it. */
    JvtSignatureVerificationResultFlags JvtCombineSignerInfoFlags(JvtSignatureVerificationResultFlags content,
                                                                  JvtSignatureVerificationResultFlags timestamp,
                                                                  JvtSignatureVerificationResultFlags signerInfo);
    JvtSignatureVerificationResultFlags JvtCombineSignedDataFlags(JvtSignatureVerificationResultFlags content,
                                                                  JvtSignatureVerificationResultFlags timestamp,
                                                                  JvtSignatureVerificationResultFlags signerInfo,
                                                                  JvtSignatureVerificationResultFlags signedData);
    JvtSignatureVerificationResultFlags JvtCombineEmbeddedSignatureFlags(
        JvtSignatureVerificationResultFlags content, JvtSignatureVerificationResultFlags timestamp,
        JvtSignatureVerificationResultFlags signerInfo, JvtSignatureVerificationResultFlags signedData,
        JvtSignatureVerificationResultFlags embeddedSignature);

    /* The forms the public result record is made with: the first set that
     * lacks Trusted is kept as it is instead of being merged.
     * JvtCombineChainsFlagsEx: |content| without Trusted gives |content|; a
     * |timestamp| of 0 gives 0; a |timestamp| without Trusted gives it with
     * CounterSignatureUsed; otherwise both ORed with CounterSignatureUsed.
     * JvtCombineSignerInfoFlagsEx: the chains' combination when it lacks
     * Trusted, else |signerInfo| when it lacks Trusted, else the two ORed. */
    JvtSignatureVerificationResultFlags JvtCombineChainsFlagsEx(JvtSignatureVerificationResultFlags content,
                                                                JvtSignatureVerificationResultFlags timestamp);
    JvtSignatureVerificationResultFlags JvtCombineSignerInfoFlagsEx(JvtSignatureVerificationResultFlags content,
                                                                    JvtSignatureVerificationResultFlags timestamp,
                                                                    JvtSignatureVerificationResultFlags signerInfo);

    /* ---- Purposes ------------------------------------------------------------ */

    /* JvtDoesLeftPurposeCoverRight returns 1 when |rightPurpose| is at least as
     * long as |leftPurpose| and begins with its bytes (the OID contents of
     * 1.2.3 cover 1.2.3 and 1.2.3.4, not 1.2), else 0; a null argument gives
     * 0. */
    int JvtDoesLeftPurposeCoverRight(const CBS* leftPurpose, const CBS* rightPurpose);

    /* JvtVerifyCertificatePurposes returns jvtOk when |requiredPurpose| is null
     * or empty, or when one of the |leafCertificatePurposesSize| purposes of
     * the leaf, in order, is covered by it; jvtErrNotMatched otherwise;
     * jvtErrInvalidArgument for null purposes with a non-zero count. */
    JvtResult JvtVerifyCertificatePurposes(const CBS* requiredPurpose, const CBS* leafCertificatePurposes,
                                           size_t leafCertificatePurposesSize);

    /* ---- Digests ------------------------------------------------------------- */

    /* JvtCalculateDataDigest hashes |data| with |hashAlgorithm| and stores a
     * new buffer with the digest in |*outDataDigest| and its size in
     * |*outDataDigestSize|; the caller frees the buffer with NstdcFree. Returns
     * the hasher's failures (jvtErrInvalidArgument for an unknown algorithm,
     * jvtErrNotInitialized), jvtErrBadAlloc, or jvtErrInvalidArgument for a null
     * output. The outputs are written only on success. */
    JvtResult JvtCalculateDataDigest(JvtHashAlgorithmId hashAlgorithm, CBS data, uint8_t** outDataDigest,
                                     size_t* outDataDigestSize);

    /* CalculateEncapsulatedContentInfoDigest is JvtCalculateDataDigest over the
     * eContent OCTET STRING's content octets of the EncapsulatedContentInfo
     * element |encapContentInfo| (empty when the content is absent);
     * jvtErrInvalidFormat when the element does not parse. */
    JvtResult CalculateEncapsulatedContentInfoDigest(JvtHashAlgorithmId hashAlgorithm, CBS encapContentInfo,
                                                     uint8_t** outDigest, size_t* outDigestSize);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_UTIL_H */
