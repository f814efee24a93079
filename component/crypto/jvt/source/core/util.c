/*
 * Merges the verification flag sets of nested levels (content chain, time-stamp, signer info,
 * signed data, embedded signature), matches a required certificate purpose against a leaf's
 * purposes by OID byte prefix, and computes one-shot digests into newly allocated buffers. The
 * plain combiners keep every bit of every level and drop Trusted unless each level carries it. The
 * Ex combiners stop at the first untrusted stage and return that stage's flags alone. The digest
 * helpers create, use and delete a hasher within one call.
 */
#include <string.h>

#include "jvt_crypto.h"
#include "jvt_util.h"
#include "nstdc.h"
#include "read_utils.h"

/* ---- Combining flag sets ------------------------------------------------- */

static int HasTrusted(JvtSignatureVerificationResultFlags flags)
{
    return (flags & jvtSignatureVerificationTrusted) != 0;
}

/* a | b, with Trusted only when both carry it. */
static JvtSignatureVerificationResultFlags Combine(JvtSignatureVerificationResultFlags a,
                                                   JvtSignatureVerificationResultFlags b)
{
    JvtSignatureVerificationResultFlags combined = a | b;
    /* Example: a = Trusted, b = Trusted|X gives Trusted|X, while a = Trusted, b = X gives only X,
       so one untrusted side strips trust but every other bit of both sides is kept. */
    if (!(HasTrusted(a) && HasTrusted(b)))
        combined &= ~(JvtSignatureVerificationResultFlags)jvtSignatureVerificationTrusted;
    return combined;
}

JvtSignatureVerificationResultFlags JvtCombineChainsFlags(JvtSignatureVerificationResultFlags content,
                                                          JvtSignatureVerificationResultFlags timestamp)
{
    /* No time-stamp, no trust. */
    if (timestamp == jvtSignatureVerificationNone)
        return content & ~(JvtSignatureVerificationResultFlags)jvtSignatureVerificationTrusted;
    /* The time-stamp side is tagged CounterSignatureUsed before the merge, so that bit appears
       whenever a time-stamp was assessed, even if trust is then dropped. */
    return Combine(content, timestamp | jvtSignatureVerificationCounterSignatureUsed);
}

JvtSignatureVerificationResultFlags JvtCombineSignerInfoFlags(JvtSignatureVerificationResultFlags content,
                                                              JvtSignatureVerificationResultFlags timestamp,
                                                              JvtSignatureVerificationResultFlags signerInfo)
{
    /* Each level nests the one below, so Trusted reaches the top only when a time-stamp exists and
       every level carries it. */
    return Combine(JvtCombineChainsFlags(content, timestamp), signerInfo);
}

JvtSignatureVerificationResultFlags JvtCombineSignedDataFlags(JvtSignatureVerificationResultFlags content,
                                                              JvtSignatureVerificationResultFlags timestamp,
                                                              JvtSignatureVerificationResultFlags signerInfo,
                                                              JvtSignatureVerificationResultFlags signedData)
{
    return Combine(JvtCombineSignerInfoFlags(content, timestamp, signerInfo), signedData);
}

JvtSignatureVerificationResultFlags JvtCombineEmbeddedSignatureFlags(
    JvtSignatureVerificationResultFlags content, JvtSignatureVerificationResultFlags timestamp,
    JvtSignatureVerificationResultFlags signerInfo, JvtSignatureVerificationResultFlags signedData,
    JvtSignatureVerificationResultFlags embeddedSignature)
{
    return Combine(JvtCombineSignedDataFlags(content, timestamp, signerInfo, signedData), embeddedSignature);
}

/* Unlike the plain variant, the first untrusted stage is returned alone, not merged. Example:
   content = Trusted|A and timestamp = B give B|CounterSignatureUsed, and A is lost. A missing
   time-stamp yields None even for a trusted content chain. */
JvtSignatureVerificationResultFlags JvtCombineChainsFlagsEx(JvtSignatureVerificationResultFlags content,
                                                            JvtSignatureVerificationResultFlags timestamp)
{
    if (!HasTrusted(content))
        return content;
    if (timestamp == jvtSignatureVerificationNone)
        return jvtSignatureVerificationNone;
    if (!HasTrusted(timestamp))
        return timestamp | jvtSignatureVerificationCounterSignatureUsed;
    return content | timestamp | jvtSignatureVerificationCounterSignatureUsed;
}

JvtSignatureVerificationResultFlags JvtCombineSignerInfoFlagsEx(JvtSignatureVerificationResultFlags content,
                                                                JvtSignatureVerificationResultFlags timestamp,
                                                                JvtSignatureVerificationResultFlags signerInfo)
{
    const JvtSignatureVerificationResultFlags chains = JvtCombineChainsFlagsEx(content, timestamp);
    if (!HasTrusted(chains))
        return chains;
    /* With trusted chains but an untrusted signer info, only the signer info's flags come back,
       without the chain bits. */
    if (!HasTrusted(signerInfo))
        return signerInfo;
    return chains | signerInfo;
}

/* ---- Purposes ------------------------------------------------------------ */

/* OID contents end every arc with a byte below 0x80, so a byte prefix of a
 * valid OID ends on an arc boundary: 1.2.3 never covers 1.2.30. */
int JvtDoesLeftPurposeCoverRight(const CBS* leftPurpose, const CBS* rightPurpose)
{
    /* A null purpose on either side covers nothing, while an empty left purpose covers any right
       one, even an empty one. */
    if (leftPurpose == NULL || rightPurpose == NULL)
        return 0;
    const size_t leftSize = CBS_len(leftPurpose);
    /* A shorter right purpose cannot start with the left one, and this test also keeps memcmp
       within the right purpose's bytes. */
    if (CBS_len(rightPurpose) < leftSize)
        return 0;
    if (leftSize == 0)
        return 1;
    return memcmp(CBS_data(leftPurpose), CBS_data(rightPurpose), leftSize) == 0 ? 1 : 0;
}

JvtResult JvtVerifyCertificatePurposes(const CBS* requiredPurpose, const CBS* leafCertificatePurposes,
                                       size_t leafCertificatePurposesSize)
{
    /* Checked before the no-requirement shortcut, so a null array with a nonzero count is refused
       even when no purpose is required. */
    if (leafCertificatePurposes == NULL && leafCertificatePurposesSize != 0)
        return jvtErrInvalidArgument;
    if (requiredPurpose == NULL || CBS_len(requiredPurpose) == 0)
        return jvtOk;
    for (size_t i = 0; i < leafCertificatePurposesSize; ++i)
    {
        if (JvtDoesLeftPurposeCoverRight(requiredPurpose, &leafCertificatePurposes[i]))
            return jvtOk;
    }
    /* Also reached when a purpose is required and the leaf has no purposes at all. */
    return jvtErrNotMatched;
}

/* ---- Digests ------------------------------------------------------------- */

JvtResult JvtCalculateDataDigest(JvtHashAlgorithmId hashAlgorithm, CBS data, uint8_t** outDataDigest,
                                 size_t* outDataDigestSize)
{
    /* The outputs are written only on success, and the digest is allocated with NstdcAlloc, so the
       caller releases it with NstdcFree. */
    if (outDataDigest == NULL || outDataDigestSize == NULL)
        return jvtErrInvalidArgument;
    JvtHasher* hasher = NULL;
    JvtResult result = JvtCreateHasher(hashAlgorithm, &hasher);
    if (result != jvtOk)
        return result;

    uint8_t* digest = NULL;
    /* The buffer is sized from the hasher, so it always matches the algorithm's digest length. */
    const size_t digestSize = JvtGetHashDigestSize(hasher);
    result = JvtUpdateHasher(hasher, CBS_data(&data), CBS_len(&data));
    if (result == jvtOk)
    {
        digest = (uint8_t*)NstdcAlloc(digestSize);
        if (digest == NULL)
            result = jvtErrBadAlloc;
    }
    if (result == jvtOk)
        result = JvtFinalizeHasher(hasher, digest, digestSize);
    /* The hasher is deleted on every path once it was created, before the result is settled. */
    JvtDeleteHasher(hasher);
    if (result != jvtOk)
    {
        NstdcFree(digest);
        return result;
    }
    *outDataDigest = digest;
    *outDataDigestSize = digestSize;
    return jvtOk;
}

JvtResult CalculateEncapsulatedContentInfoDigest(JvtHashAlgorithmId hashAlgorithm, CBS encapContentInfo,
                                                 uint8_t** outDigest, size_t* outDigestSize)
{
    CBS contentType;
    CBS content;
    /* Only the parsed content bytes are hashed, not the content type. Any parser failure is
       reported as jvtErrInvalidFormat. */
    if (AsndParseEncapsulatedContentInfo(encapContentInfo, &contentType, &content) != asndErrOk)
        return jvtErrInvalidFormat;
    return JvtCalculateDataDigest(hashAlgorithm, content, outDigest, outDigestSize);
}
