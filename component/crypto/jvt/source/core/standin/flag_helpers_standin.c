/*
 * Temporary stand-in for the flag ranking and shared helpers of the
 * result-handler module; replaced by that module (see
 * jvt_flag_helpers_standin.h).
 */
#include "jvt_flag_helpers_standin.h"

#include <string.h>

#include "jvt_crypto.h"
#include "nstdc.h"
#include "read_utils.h"

/* ---- Flags and helpers ------------------------------------------------------------ */

static int Level(JvtSignatureVerificationResultFlags f)
{
    /* Lower is better; the checks go from worst to mildest and the first match decides, with an
       empty set ranking worst at 9. */
    if (f == 0)
        return 9;
    /* Missing Signed (0x1), or any of 0x100, 0x200 or 0x2000 (named SignatureValueNotMatched,
       MalformedContent and InvalidExtension in the records header), ranks 8. */
    if ((f & 0x1) == 0 || (f & 0x2300) != 0)
        return 8;
    /* Levels 7 to 3 follow in turn: untrusted root or incomplete chain; usage, issuer or basic
       constraints; revoked or expired; invalid purpose; unconsumed critical extension. For
       example, 0x1001 stops at 5. */
    if (f & 0x100400)
        return 7;
    if (f & 0x38000)
        return 6;
    if (f & 0x1800)
        return 5;
    if (f & 0x40000)
        return 4;
    if (f & 0x4000)
        return 3;
    /* Trusted gives 0, or 1 when RevocationCheckSkipped (0x10) is also set; a signed set without
       Trusted gives 2. So 0x3 is 0, 0x13 is 1 and 0x1 is 2. */
    if (f & 0x2)
        return (f & 0x10) ? 1 : 0;
    return 2;
}

int JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(JvtSignatureVerificationResultFlags left,
                                                             JvtSignatureVerificationResultFlags right)
{
    /* Equal levels are not better: 0x3 beats 0x13, but 0x3 and 0x7 tie at level 0. */
    return Level(left) < Level(right);
}

static JvtSignatureVerificationResultFlags Combine(JvtSignatureVerificationResultFlags a,
                                                  JvtSignatureVerificationResultFlags b)
{
    /* All bits merge by OR except Trusted, which is kept only if both sides have it: 0x3 with 0x1
       gives 0x1, and 0x3 with 0x23 gives 0x23. */
    JvtSignatureVerificationResultFlags r = (a | b) & ~(JvtSignatureVerificationResultFlags)0x2;
    return r | (a & b & 0x2);
}

JvtSignatureVerificationResultFlags JvtCombineChainsFlags(JvtSignatureVerificationResultFlags c,
                                                          JvtSignatureVerificationResultFlags t)
{
    /* Zero timestamp flags mean there is no timestamp, so Trusted is dropped from the content set.
       Otherwise 0x20 (CounterSignatureUsed) is added, so content 0x3 with timestamp 0x3 gives
       0x23. */
    return t == 0 ? (c & ~(JvtSignatureVerificationResultFlags)0x2) : Combine(c, t | 0x20);
}

JvtSignatureVerificationResultFlags JvtCombineSignerInfoFlags(JvtSignatureVerificationResultFlags c,
                                                              JvtSignatureVerificationResultFlags t,
                                                              JvtSignatureVerificationResultFlags s)
{
    return Combine(JvtCombineChainsFlags(c, t), s);
}

JvtSignatureVerificationResultFlags JvtCombineSignedDataFlags(JvtSignatureVerificationResultFlags c,
                                                              JvtSignatureVerificationResultFlags t,
                                                              JvtSignatureVerificationResultFlags s,
                                                              JvtSignatureVerificationResultFlags d)
{
    return Combine(JvtCombineSignerInfoFlags(c, t, s), d);
}

int JvtDoesLeftPurposeCoverRight(const CBS* left, const CBS* right)
{
    /* Left covers right when its bytes are a prefix of right's. A null side or a shorter right
       fails, and an empty left covers anything: 2B 06 covers 2B 06 01 but not 2B 07. */
    if (left == NULL || right == NULL || CBS_len(right) < CBS_len(left))
        return 0;
    return CBS_len(left) == 0 || memcmp(CBS_data(left), CBS_data(right), CBS_len(left)) == 0;
}

JvtResult JvtVerifyCertificatePurposes(const CBS* requiredPurpose, const CBS* leafCertificatePurposes,
                                       size_t leafCertificatePurposesSize)
{
    /* A null array is allowed only with size zero. When no purpose is required, any leaf passes;
       otherwise an empty list gives jvtErrNotMatched. */
    if (leafCertificatePurposes == NULL && leafCertificatePurposesSize > 0)
        return jvtErrInvalidArgument;
    if (requiredPurpose == NULL || CBS_len(requiredPurpose) == 0)
        return jvtOk;
    for (size_t i = 0; i < leafCertificatePurposesSize; ++i)
        if (JvtDoesLeftPurposeCoverRight(requiredPurpose, &leafCertificatePurposes[i]))
            return jvtOk;
    return jvtErrNotMatched;
}

JvtResult JvtCalculateDataDigest(JvtHashAlgorithmId hashAlgorithm, CBS data, uint8_t** outDataDigest,
                                 size_t* outDataDigestSize)
{
    JvtHasher* hasher = NULL;
    /* Negative results are failures. The hasher is deleted on every later path and the digest
       buffer is freed on failure, so the outputs are written only on success. */
    JvtResult r = JvtCreateHasher(hashAlgorithm, &hasher);
    if (r < 0)
        return r;
    size_t size = JvtGetHashDigestSize(hasher);
    uint8_t* digest = (uint8_t*)NstdcAlloc(size);
    if (digest == NULL) {
        JvtDeleteHasher(hasher);
        return jvtErrBadAlloc;
    }
    r = JvtUpdateHasher(hasher, CBS_data(&data), CBS_len(&data));
    if (r >= 0)
        r = JvtFinalizeHasher(hasher, digest, size);
    JvtDeleteHasher(hasher);
    if (r < 0) {
        NstdcFree(digest);
        return r;
    }
    *outDataDigest = digest;
    *outDataDigestSize = size;
    return jvtOk;
}

JvtResult CalculateEncapsulatedContentInfoDigest(JvtHashAlgorithmId hashAlgorithm, CBS encapContentInfo,
                                                 uint8_t** outDigest, size_t* outDigestSize)
{
    CBS type, content;
    /* Only the content bytes are hashed and the parsed type is unused; any parse failure becomes
       jvtErrInvalidFormat. */
    if (AsndParseEncapsulatedContentInfo(encapContentInfo, &type, &content) != asndErrOk)
        return jvtErrInvalidFormat;
    return JvtCalculateDataDigest(hashAlgorithm, content, outDigest, outDigestSize);
}
