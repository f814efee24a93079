/*
 * Container-signature library: the ranking of flag sets and the default
 * result handler.
 *
 * Every finding is a flag set; sets are compared by their level, lower
 * being better, so that the library always reports the most trustworthy
 * finding. The default handler implements the 27 slots of
 * JvtSignatureVerificationResultHandler (jvt_verification.h): it keeps the
 * best signer info of the signed data in progress, the best signed data,
 * the embedded signature's verdict and the best catalog hit, and turns them
 * into the public JvtSignatureVerificationResult. It is made on the stack
 * of a public operation, used for that one operation, and cleaned.
 */
#ifndef NVS_CRYPTO_JVT_RESULT_HANDLER_H
#define NVS_CRYPTO_JVT_RESULT_HANDLER_H

#include <stddef.h>

#include "format_aware_reader.h"
#include "jvt.h"
#include "jvt_verification.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* Levels of a flag set; lower is better. */
    typedef enum JvtSignatureVerificationResultLevel
    {
        jvtVerificationLevelTrusted = 0,
        jvtVerificationLevelTrustedNoRevocationCheck = 1,
        jvtVerificationLevelOtherUntrusted = 2,
        jvtVerificationLevelUnconsumedCriticalExtension = 3,
        jvtVerificationLevelInvalidPurpose = 4,
        jvtVerificationLevelExpiredOrRevoked = 5,
        jvtVerificationLevelInvalidChain = 6,
        jvtVerificationLevelIncompleteChain = 7,
        jvtVerificationLevelUnsigned = 8,
        jvtVerificationLevelZeroFlags = 9
    } JvtSignatureVerificationResultLevel;

    /* GetSignatureVerificationResultLevel: the first rule that matches.
     *   0                                                    -> ZeroFlags
     *   Signed missing, or SignatureValueNotMatched,
     *   MalformedContent or InvalidExtension                 -> Unsigned
     *   UntrustedRoot or IncompleteChain                     -> IncompleteChain
     *   InvalidUsage, InvalidIssuer or InvalidBasicContraints -> InvalidChain
     *   Revoked or Expired                                   -> ExpiredOrRevoked
     *   InvalidPurpose                                       -> InvalidPurpose
     *   UnconsumedCriticalExtension                          -> UnconsumedCriticalExtension
     *   Trusted with RevocationCheckSkipped                  -> TrustedNoRevocationCheck
     *   Trusted                                              -> Trusted
     *   otherwise                                            -> OtherUntrusted
     * InvalidCertificateSign alone counts for nothing here: it always comes with
     * IncompleteChain. */
    JvtSignatureVerificationResultLevel GetSignatureVerificationResultLevel(JvtSignatureVerificationResultFlags flags);

    /* JvtIsLeftSignatureVerificationResultFlagsBetterThanRight returns 1 when
     * the level of |left| is strictly lower than that of |right|: of two equal
     * findings the first is kept. */
    int JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(JvtSignatureVerificationResultFlags left,
                                                                 JvtSignatureVerificationResultFlags right);

    /* The default handler. */
    typedef struct JvtSignatureVerificationResultHandlerImpl
    {
        JvtSignatureVerificationResultHandler base;
        JvtVerificationFlagsSet currentFlags;                    /* best signer info of the signed data in progress */
        JvtVerificationFlagsSet bestFlags;                       /* best signed data so far, with ... */
        JvtSignatureVerificationResultFlags bestSignedDataFlags; /* ... its own flags */
        JvtSignatureVerificationResultFlags embeddedSignatureVerificationResultFlags;
        JvtVerificationFlagsSet catalogFlags; /* best catalog hit */
        file_size_t checkedContentSize;
        file_size_t signatureContainerSize;
        file_size_t entireContentSize;
        size_t amountOfTrustedSignerInfoInCurrentSignedData;
        size_t amountOfTrustedResults;
        size_t amountOfHashesFound;
        JvtFileFormat fileFormat;
    } JvtSignatureVerificationResultHandlerImpl;

    /* JvtSignatureVerificationResultHandlerImpl_Init sets the table and zeroes
     * every field; _Clean zeroes every field but the table. Null is ignored. */
    void JvtSignatureVerificationResultHandlerImpl_Init(JvtSignatureVerificationResultHandlerImpl* handler);
    void JvtSignatureVerificationResultHandlerImpl_Clean(JvtSignatureVerificationResultHandlerImpl* handler);

    /* JvtSignatureVerificationResultHandlerImpl_CastToBasePtr returns the
     * interface (null for null). */
    JvtSignatureVerificationResultHandler* JvtSignatureVerificationResultHandlerImpl_CastToBasePtr(
        JvtSignatureVerificationResultHandlerImpl* handler);

    /* JvtSignatureVerificationResultHandlerImpl_MakeResult writes the public
     * result of what the handler has seen:
     *  1. embedded := the combination of the best signed data's sets and the
     *     embedded signature's verdict;
     *  2. the checked and container sizes and the file format as stored;
     *  3. without a catalog hit, or when the best hit's content flags carry
     *     Trusted while its time-stamp flags are 0: the flags are embedded;
     *  4. otherwise the hit's sets combined for the result record
     *     (JvtCombineSignerInfoFlagsEx) when they rank better than embedded,
     *     else embedded;
     *  5. flags with Trusted and Catalog: the checked size is the whole content
     *     and the container size 0.
     * jvtErrInvalidArgument for a null argument, leaving |result| unchanged. */
    JvtResult JvtSignatureVerificationResultHandlerImpl_MakeResult(JvtSignatureVerificationResultHandlerImpl* handler,
                                                                   JvtSignatureVerificationResult* result);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_RESULT_HANDLER_H */
