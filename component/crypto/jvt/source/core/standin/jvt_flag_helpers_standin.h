/*
 * Temporary stand-in for the flag ranking and the shared helpers of the
 * result-handler module (purpose coverage, flag combination and ranking,
 * digests over byte ranges) that the trust engine builds on. That module
 * replaces this file; the names here are its own, so the trust engine
 * compiles unchanged against either.
 */
#ifndef NVS_CRYPTO_JVT_FLAG_HELPERS_STANDIN_H
#define NVS_CRYPTO_JVT_FLAG_HELPERS_STANDIN_H

#include <stddef.h>
#include <stdint.h>

#include "bytestring.h"
#include "jvt.h"
#include "jvt_verification.h"

#ifdef __cplusplus
extern "C" {
#endif

int JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(JvtSignatureVerificationResultFlags left,
                                                             JvtSignatureVerificationResultFlags right);
JvtSignatureVerificationResultFlags JvtCombineChainsFlags(JvtSignatureVerificationResultFlags content,
                                                          JvtSignatureVerificationResultFlags timestamp);
JvtSignatureVerificationResultFlags JvtCombineSignerInfoFlags(JvtSignatureVerificationResultFlags content,
                                                              JvtSignatureVerificationResultFlags timestamp,
                                                              JvtSignatureVerificationResultFlags signerInfo);
JvtSignatureVerificationResultFlags JvtCombineSignedDataFlags(JvtSignatureVerificationResultFlags content,
                                                              JvtSignatureVerificationResultFlags timestamp,
                                                              JvtSignatureVerificationResultFlags signerInfo,
                                                              JvtSignatureVerificationResultFlags signedData);
int JvtDoesLeftPurposeCoverRight(const CBS* leftPurpose, const CBS* rightPurpose);
JvtResult JvtVerifyCertificatePurposes(const CBS* requiredPurpose, const CBS* leafCertificatePurposes,
                                       size_t leafCertificatePurposesSize);
JvtResult JvtCalculateDataDigest(JvtHashAlgorithmId hashAlgorithm, CBS data, uint8_t** outDataDigest,
                                 size_t* outDataDigestSize);
JvtResult CalculateEncapsulatedContentInfoDigest(JvtHashAlgorithmId hashAlgorithm, CBS encapContentInfo,
                                                 uint8_t** outDigest, size_t* outDigestSize);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_FLAG_HELPERS_STANDIN_H */
