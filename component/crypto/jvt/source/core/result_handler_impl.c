/*
 * Implements the default verification result handler, a table of slots that the verifier calls
 * while it goes through catalog hashes, signed datas and their signer infos. Each slot records
 * into one JvtSignatureVerificationResultHandlerImpl. Flag sets are compared by their
 * GetSignatureVerificationResultLevel rank, so each stage keeps only its best result: the best
 * signer of the current signed data, the best signed data overall and the best catalog hit. Two
 * counters of trusted results drive IsNextSignerInfoRequired and IsNextSignedDataRequired and let
 * the last slots check that the verdict agrees with them. Init must run before use, Reset clears
 * the record between runs, and MakeResult merges the embedded and catalog results into the final
 * answer.
 */
#include "jvt_parsed_hash_container.h"
#include "jvt_result_handler.h"
#include "jvt_util.h"

/* ---- Ranking ------------------------------------------------------------- */

/* Findings that mean nothing was signed: SignatureValueNotMatched,
 * MalformedContent, InvalidExtension. */
static const JvtSignatureVerificationResultFlags UnsignedFlags = 0x2300;
/* Chain rules broken by a certificate: InvalidUsage, InvalidIssuer,
 * InvalidBasicContraints. */
static const JvtSignatureVerificationResultFlags InvalidChainFlags = 0x38000;

/* Maps flags to a rank in which a smaller level is better. The tests run in a fixed order, so the
   first problem matched decides. For example, flags holding Signed, Trusted and Revoked, and no
   earlier problem, rank as ExpiredOrRevoked rather than Trusted, and Signed with Trusted and
   RevocationCheckSkipped ranks as TrustedNoRevocationCheck. Any non-empty flags without Signed
   rank as Unsigned, and signed flags with none of the problems and no Trusted fall to
   OtherUntrusted. */
JvtSignatureVerificationResultLevel GetSignatureVerificationResultLevel(JvtSignatureVerificationResultFlags flags)
{
    if (flags == jvtSignatureVerificationNone)
        return jvtVerificationLevelZeroFlags;
    if ((flags & jvtSignatureVerificationSigned) == 0 || (flags & UnsignedFlags) != 0)
        return jvtVerificationLevelUnsigned;
    if ((flags & (jvtSignatureVerificationUntrustedRoot | jvtSignatureVerificationIncompleteChain)) != 0)
        return jvtVerificationLevelIncompleteChain;
    if ((flags & InvalidChainFlags) != 0)
        return jvtVerificationLevelInvalidChain;
    if ((flags & (jvtSignatureVerificationRevoked | jvtSignatureVerificationExpired)) != 0)
        return jvtVerificationLevelExpiredOrRevoked;
    if ((flags & jvtSignatureVerificationInvalidPurpose) != 0)
        return jvtVerificationLevelInvalidPurpose;
    if ((flags & jvtSignatureVerificationUnconsumedCriticalExtension) != 0)
        return jvtVerificationLevelUnconsumedCriticalExtension;
    if ((flags & jvtSignatureVerificationTrusted) != 0)
        return (flags & jvtSignatureVerificationRevocationCheckSkipped) != 0
                   ? jvtVerificationLevelTrustedNoRevocationCheck
                   : jvtVerificationLevelTrusted;
    return jvtVerificationLevelOtherUntrusted;
}

int JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(JvtSignatureVerificationResultFlags left,
                                                             JvtSignatureVerificationResultFlags right)
{
    /* The comparison is strict: equal levels return 0, so callers keep what they already hold on a
       tie. */
    return GetSignatureVerificationResultLevel(left) < GetSignatureVerificationResultLevel(right) ? 1 : 0;
}

/* ---- Default handler slots ----------------------------------------------- */

typedef JvtSignatureVerificationResultHandler Handler;
typedef JvtSignatureVerificationResultHandlerImpl Impl;

/* This assumes every handler passed to these slots is the base of an Impl, as CastToBasePtr hands
   out. */
static Impl* ImplOf(Handler* handler)
{
    return (Impl*)handler;
}

static int IsTrusted(JvtSignatureVerificationResultFlags flags)
{
    return (flags & jvtSignatureVerificationTrusted) != 0;
}

static JvtSignatureVerificationResultFlags CombineSet(const JvtVerificationFlagsSet* set)
{
    return JvtCombineSignerInfoFlags(set->contentVerificationResultFlags, set->timestampVerificationResultFlags,
                                     set->signerInfoVerificationResultFlags);
}

static void SetFlags(JvtVerificationFlagsSet* set, JvtSignatureVerificationResultFlags content,
                     JvtSignatureVerificationResultFlags timestamp, JvtSignatureVerificationResultFlags signerInfo)
{
    set->contentVerificationResultFlags = content;
    set->timestampVerificationResultFlags = timestamp;
    set->signerInfoVerificationResultFlags = signerInfo;
}

static JvtResult OnVerifierCreated(Handler* handler, const JvtParsedCertificate* trustedAnchors,
                                   size_t trustedAnchorsSize, const void* revocationChecker)
{
    (void)handler;
    (void)trustedAnchors;
    (void)trustedAnchorsSize;
    (void)revocationChecker;
    return jvtOk;
}

static JvtResult OnRevocationCheckerCreated(Handler* handler, const JvtTrustAnchor* trustAnchors,
                                            size_t trustAnchorsCount)
{
    (void)handler;
    (void)trustAnchors;
    (void)trustAnchorsCount;
    return jvtOk;
}

static JvtResult OnContentProcessed(Handler* handler, file_size_t checkedContentSize,
                                    file_size_t signatureContainerSize, file_size_t entireContentSize,
                                    JvtHashAlgorithmId digestAlgorithmId, size_t digestSize,
                                    const uint8_t* checkedContentDigest, const uint8_t* entireContentDigest,
                                    const uint8_t* purpose, size_t purposeSize)
{
    (void)digestAlgorithmId;
    (void)digestSize;
    (void)checkedContentDigest;
    (void)entireContentDigest;
    (void)purpose;
    (void)purposeSize;
    if (handler == NULL)
        return jvtErrInvalidArgument;
    Impl* impl = ImplOf(handler);
    /* Only the three sizes are kept here. MakeResult reports them, and swaps in entireContentSize
       for a trusted catalog result. */
    impl->checkedContentSize = checkedContentSize;
    impl->signatureContainerSize = signatureContainerSize;
    impl->entireContentSize = entireContentSize;
    return jvtOk;
}

static JvtResult OnHashFound(Handler* handler, const JvtHashCatalogVerificationResult* catalogVerificationResult,
                             JvtSignatureVerificationResultFlags hashVerificationResultFlags)
{
    if (handler == NULL || catalogVerificationResult == NULL)
        return jvtErrInvalidArgument;
    Impl* impl = ImplOf(handler);
    /* A hit with no flags stays None, which ranks as ZeroFlags. Any other hit is marked as signed
       through a catalog. */
    JvtSignatureVerificationResultFlags hit = hashVerificationResultFlags;
    if (hit != jvtSignatureVerificationNone)
        hit |= jvtSignatureVerificationSigned | jvtSignatureVerificationCatalog;
    const JvtSignatureVerificationResultFlags content = catalogVerificationResult->contentVerificationFlags;
    const JvtSignatureVerificationResultFlags timestamp = catalogVerificationResult->timestampVerificationFlags;
    /* The best catalog hit so far is kept. Every hit is counted whether it wins or not, and
       MakeResult reads that count. */
    if (JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(JvtCombineSignerInfoFlags(content, timestamp, hit),
                                                                 CombineSet(&impl->catalogFlags)))
        SetFlags(&impl->catalogFlags, content, timestamp, hit);
    ++impl->amountOfHashesFound;
    return jvtOk;
}

static JvtResult OnSignerInfoStarted(Handler* handler, const JvtParsedSignerInfo* signerInfo)
{
    (void)signerInfo;
    return handler == NULL ? jvtErrInvalidArgument : jvtOk;
}

static JvtResult OnCertificateSignCheckFailure(Handler* handler, const AsndParsedCertificate* childCertificate,
                                               const AsndParsedCertificate* parentCandidateCertificate)
{
    (void)childCertificate;
    (void)parentCandidateCertificate;
    return handler == NULL ? jvtErrInvalidArgument : jvtOk;
}

static JvtResult OnChainEvent(Handler* handler, const JvtList* certificateChain)
{
    (void)certificateChain;
    return handler == NULL ? jvtErrInvalidArgument : jvtOk;
}

/* Unlike most other slots, this one accepts a NULL handler. */
static JvtResult OnIncompleteChain(Handler* handler, const JvtList* certificateChain)
{
    (void)handler;
    (void)certificateChain;
    return jvtOk;
}

static JvtResult OnValidatedChain(Handler* handler, const JvtList* certificateChain,
                                  JvtSignatureVerificationResultFlags flags)
{
    (void)certificateChain;
    (void)flags;
    return handler == NULL ? jvtErrInvalidArgument : jvtOk;
}

static JvtResult OnSignerInfoChecked(Handler* handler, const JvtParsedSignerInfo* signerInfo, der_time_t signingTime,
                                     JvtSignatureVerificationResultFlags contentFlags,
                                     JvtSignatureVerificationResultFlags timestampFlags,
                                     JvtSignatureVerificationResultFlags signerInfoFlags)
{
    (void)signerInfo;
    (void)signingTime;
    if (handler == NULL)
        return jvtErrInvalidArgument;
    Impl* impl = ImplOf(handler);
    /* Only a signer trusted on content, timestamp and signer-info flags alike counts toward
       IsNextSignerInfoRequired. */
    if (IsTrusted(contentFlags) && IsTrusted(timestampFlags) && IsTrusted(signerInfoFlags))
        ++impl->amountOfTrustedSignerInfoInCurrentSignedData;
    /* The signer was found in an embedded signature: Signed and Embedded. */
    const JvtSignatureVerificationResultFlags content =
        contentFlags | jvtSignatureVerificationSigned | jvtSignatureVerificationEmbedded;
    /* The best signer of the current signed data is kept in currentFlags, which
       OnSignedDataStarted resets. */
    if (JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(
            JvtCombineSignerInfoFlags(content, timestampFlags, signerInfoFlags), CombineSet(&impl->currentFlags)))
        SetFlags(&impl->currentFlags, content, timestampFlags, signerInfoFlags);
    return jvtOk;
}

static int IsNextSignerInfoRequired(Handler* handler)
{
    if (handler == NULL)
        return 0;
    /* Asks for more signer infos until one fully trusted signer has been counted. A NULL handler
       asks for none. */
    return ImplOf(handler)->amountOfTrustedSignerInfoInCurrentSignedData == 0 ? 1 : 0;
}

static JvtResult OnSignedDataStarted(Handler* handler, const JvtParsedSignedData* signedData)
{
    (void)signedData;
    if (handler == NULL)
        return jvtErrInvalidArgument;
    Impl* impl = ImplOf(handler);
    /* Each signed data starts from an empty current set and zero trusted signers, so results do
       not carry over from the previous one. */
    JvtVerificationFlagsSet_Init(&impl->currentFlags);
    impl->amountOfTrustedSignerInfoInCurrentSignedData = 0;
    return jvtOk;
}

static JvtResult OnSignedDataChecked(Handler* handler, const JvtParsedSignedData* signedData,
                                     JvtSignatureVerificationResultFlags flags)
{
    (void)signedData;
    if (handler == NULL)
        return jvtErrInvalidArgument;
    Impl* impl = ImplOf(handler);
    /* A signed data counts as trusted only if one of its signers did and its own flags are trusted
       as well. */
    if (impl->amountOfTrustedSignerInfoInCurrentSignedData > 0 && IsTrusted(flags))
        ++impl->amountOfTrustedResults;
    /* The content flags are marked Signed and Embedded even when no signer info was checked, so
       the comparison below always sees a signed embedded result. */
    impl->currentFlags.contentVerificationResultFlags |=
        jvtSignatureVerificationSigned | jvtSignatureVerificationEmbedded;
    const JvtVerificationFlagsSet* current = &impl->currentFlags;
    const JvtVerificationFlagsSet* best = &impl->bestFlags;
    /* The current signed data replaces the best one only when its combined flags rank strictly
       better. bestSignedDataFlags moves with it, so the pair always describes the same signed
       data. */
    if (JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(
            JvtCombineSignedDataFlags(current->contentVerificationResultFlags,
                                      current->timestampVerificationResultFlags,
                                      current->signerInfoVerificationResultFlags, flags),
            JvtCombineSignedDataFlags(best->contentVerificationResultFlags, best->timestampVerificationResultFlags,
                                      best->signerInfoVerificationResultFlags, impl->bestSignedDataFlags)))
    {
        impl->bestFlags = impl->currentFlags;
        impl->bestSignedDataFlags = flags;
    }
    return jvtOk;
}

static int IsNextSignedDataRequired(Handler* handler)
{
    if (handler == NULL)
        return 0;
    /* Asks for more signed datas until a trusted one has been counted. */
    return ImplOf(handler)->amountOfTrustedResults == 0 ? 1 : 0;
}

/* The verdict must agree with what was counted: a trusted embedded signature
 * without a trusted signed data, or the reverse, is an inconsistency. */
static JvtResult OnEmbeddedSignatureChecked(Handler* handler, JvtSignatureVerificationResultFlags flags)
{
    if (handler == NULL)
        return jvtErrInvalidArgument;
    Impl* impl = ImplOf(handler);
    /* Trusted flags with amountOfTrustedResults 0, or untrusted flags with 1, both give
       jvtErrInvalidState and leave the stored flags unchanged. */
    if (IsTrusted(flags) != (impl->amountOfTrustedResults > 0))
        return jvtErrInvalidState;
    impl->embeddedSignatureVerificationResultFlags = flags;
    return jvtOk;
}

static JvtResult OnFinalResult(Handler* handler, int isTrustedResult)
{
    if (handler == NULL)
        return jvtErrInvalidArgument;
    if (isTrustedResult)
        return jvtOk;
    /* An untrusted final verdict is accepted only when no trusted signed data was counted. */
    return ImplOf(handler)->amountOfTrustedResults > 0 ? jvtErrInvalidState : jvtOk;
}

static void Reset(Handler* handler)
{
    /* Clean does not touch the table pointer, so the handler stays usable after Reset. */
    JvtSignatureVerificationResultHandlerImpl_Clean(ImplOf(handler));
}

static JvtResult OnRevocationDbLoad(Handler* handler, const JvtRevocationDb* revocationDb)
{
    /* Every database is accepted. */
    return handler == NULL || revocationDb == NULL ? jvtErrInvalidArgument : jvtOk;
}

static JvtResult OnFileFormat(Handler* handler, JvtFileFormat fileFormat)
{
    if (handler == NULL)
        return jvtErrInvalidArgument;
    ImplOf(handler)->fileFormat = fileFormat;
    return jvtOk;
}

static void OnRdbLoadFailed(Handler* handler, const char* errorDescription, const uint8_t* rootSerialNumber,
                            size_t rootSerialNumberSize, size_t rdbIndex, JvtResult operationResult)
{
    (void)handler;
    (void)errorDescription;
    (void)rootSerialNumber;
    (void)rootSerialNumberSize;
    (void)rdbIndex;
    (void)operationResult;
}

static JvtResult OnCertificateParsingFailed(Handler* handler, size_t certificateNumber, const uint8_t* certificateBody,
                                            size_t certificateBodySize)
{
    (void)certificateNumber;
    (void)certificateBody;
    (void)certificateBodySize;
    return handler == NULL ? jvtErrInvalidArgument : jvtOk;
}

static JvtResult OnAdditionalContent(Handler* handler, const uint8_t* additionalContent, size_t additionalContentSize,
                                     JvtHashAlgorithmId digestAlgorithmId, size_t digestSize,
                                     const uint8_t* checkedContentDigest, const uint8_t* entireContentDigest)
{
    (void)additionalContent;
    (void)additionalContentSize;
    (void)digestAlgorithmId;
    (void)digestSize;
    (void)checkedContentDigest;
    (void)entireContentDigest;
    return handler == NULL ? jvtErrInvalidArgument : jvtOk;
}

static JvtResult OnHashContainer(Handler* handler, const JvtHashContainer* hashContainer)
{
    (void)handler;
    (void)hashContainer;
    return jvtOk;
}

/* A signed data whose digest does not match is never verified. */
static int IsSignedDataVerificationRequiredForcedly(Handler* handler, JvtSignatureVerificationResultFlags flags)
{
    (void)handler;
    (void)flags;
    return 0;
}

/* The order must match JvtSignatureVerificationResultHandlerVtbl field by field. Content and
   timestamp chains share the same slots. */
static const JvtSignatureVerificationResultHandlerVtbl signatureVerificationResultHandlerVtbl = {
    OnVerifierCreated,
    OnRevocationCheckerCreated,
    OnContentProcessed,
    OnHashFound,
    OnSignerInfoStarted,
    OnCertificateSignCheckFailure,
    OnChainEvent,      /* OnBuiltContentChain */
    OnIncompleteChain, /* OnIncompleteContentChain */
    OnChainEvent,      /* OnBuiltTimestampChain */
    OnIncompleteChain, /* OnIncompleteTimestampChain */
    OnValidatedChain,  /* OnValidatedContentChain */
    OnValidatedChain,  /* OnValidatedTimestampChain */
    OnSignerInfoChecked,
    IsNextSignerInfoRequired,
    OnSignedDataStarted,
    OnSignedDataChecked,
    IsNextSignedDataRequired,
    OnEmbeddedSignatureChecked,
    OnFinalResult,
    Reset,
    OnRevocationDbLoad,
    OnFileFormat,
    OnRdbLoadFailed,
    OnCertificateParsingFailed,
    OnAdditionalContent,
    OnHashContainer,
    IsSignedDataVerificationRequiredForcedly,
};

/* ---- The handler record -------------------------------------------------- */

void JvtSignatureVerificationResultHandlerImpl_Clean(JvtSignatureVerificationResultHandlerImpl* handler)
{
    if (handler == NULL)
        return;
    /* Clears every recorded result, but not base.vtbl. */
    JvtVerificationFlagsSet_Init(&handler->currentFlags);
    JvtVerificationFlagsSet_Init(&handler->bestFlags);
    handler->bestSignedDataFlags = jvtSignatureVerificationNone;
    handler->embeddedSignatureVerificationResultFlags = jvtSignatureVerificationNone;
    JvtVerificationFlagsSet_Init(&handler->catalogFlags);
    handler->checkedContentSize = 0;
    handler->signatureContainerSize = 0;
    handler->entireContentSize = 0;
    handler->amountOfTrustedSignerInfoInCurrentSignedData = 0;
    handler->amountOfTrustedResults = 0;
    handler->amountOfHashesFound = 0;
    handler->fileFormat = jvtFileFormatUnspecified;
}

void JvtSignatureVerificationResultHandlerImpl_Init(JvtSignatureVerificationResultHandlerImpl* handler)
{
    if (handler == NULL)
        return;
    /* Init is the only place the table is set; Clean and Reset keep it. */
    handler->base.vtbl = &signatureVerificationResultHandlerVtbl;
    JvtSignatureVerificationResultHandlerImpl_Clean(handler);
}

JvtSignatureVerificationResultHandler* JvtSignatureVerificationResultHandlerImpl_CastToBasePtr(
    JvtSignatureVerificationResultHandlerImpl* handler)
{
    return handler == NULL ? NULL : &handler->base;
}

JvtResult JvtSignatureVerificationResultHandlerImpl_MakeResult(JvtSignatureVerificationResultHandlerImpl* handler,
                                                               JvtSignatureVerificationResult* result)
{
    if (handler == NULL || result == NULL)
        return jvtErrInvalidArgument;
    /* The embedded result combines the best signed data and its best signer with the flags stored
       by OnEmbeddedSignatureChecked. */
    const JvtVerificationFlagsSet* best = &handler->bestFlags;
    const JvtSignatureVerificationResultFlags embedded =
        JvtCombineEmbeddedSignatureFlags(best->contentVerificationResultFlags, best->timestampVerificationResultFlags,
                                         best->signerInfoVerificationResultFlags, handler->bestSignedDataFlags,
                                         handler->embeddedSignatureVerificationResultFlags);

    JvtSignatureVerificationResult made;
    made.checkedContentSize = handler->checkedContentSize;
    made.embeddedSignatureSize = handler->signatureContainerSize;
    /* The sizes and format come from OnContentProcessed and OnFileFormat. They are zero and
       jvtFileFormatUnspecified if those slots never ran since the last Clean. */
    made.fileFormat = handler->fileFormat;

    const JvtVerificationFlagsSet* hit = &handler->catalogFlags;
    /* The embedded result stands alone when there were no catalog hits, or when the catalog hit
       has trusted content and no timestamp flags. Otherwise the catalog result replaces it only
       when it ranks strictly better, so a tie keeps the embedded one. */
    if (handler->amountOfHashesFound == 0 || (IsTrusted(hit->contentVerificationResultFlags) &&
                                              hit->timestampVerificationResultFlags == jvtSignatureVerificationNone))
    {
        made.verificationResultFlags = embedded;
    }
    else
    {
        const JvtSignatureVerificationResultFlags catalog =
            JvtCombineSignerInfoFlagsEx(hit->contentVerificationResultFlags, hit->timestampVerificationResultFlags,
                                        hit->signerInfoVerificationResultFlags);
        made.verificationResultFlags =
            JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(catalog, embedded) ? catalog : embedded;
    }

    const JvtSignatureVerificationResultFlags trustedCatalog =
        jvtSignatureVerificationTrusted | jvtSignatureVerificationCatalog;
    /* When the chosen result is a trusted catalog one, the whole content counts as checked and no
       embedded signature size is reported. */
    if ((made.verificationResultFlags & trustedCatalog) == trustedCatalog)
    {
        made.checkedContentSize = handler->entireContentSize;
        made.embeddedSignatureSize = 0;
    }
    *result = made;
    return jvtOk;
}
