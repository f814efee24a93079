/*
 * The two verification controllers. VerifySignedData reports every step to
 * a controller; the mode it is in routes flags and chain events to the flag
 * set of the content chain, the time-stamp or the signer info.
 *
 * The default controller serves embedded signatures: it checks the required
 * purpose and the revocation of the object's digest itself and keeps the
 * best flags seen. The advanced controller serves hash catalogs: it keeps,
 * for every trusted signer, what a later lookup needs to make those checks
 * per object (root and leaf serial numbers, leaf purposes, flags).
 */
#include <string.h>

#include "nstdc.h"
#include "trust.h"

#define HANDLER_VTBL(h) ((h)->vtbl)

static JvtResult Clamp(JvtResult r)
{
    return r > 0 ? jvtOk : r;
}

static int IsGood(JvtSignatureVerificationResultFlags flags)
{
    return flags < 0x100;
}

static int IsGoodSet(const JvtVerificationFlagsSet* set)
{
    return IsGood(set->contentVerificationResultFlags) && IsGood(set->timestampVerificationResultFlags) &&
           IsGood(set->signerInfoVerificationResultFlags);
}

static int HasTrusted(JvtSignatureVerificationResultFlags flags)
{
    return (flags & jvtSignatureVerificationTrusted) != 0;
}

/* What both controllers do alike with the mode they are in: the chain usage
 * it asks for, and which handler call a chain event goes to (the content
 * chain or the time-stamp chain; any other mode has no chain). */

static JvtCertificateChainUsage ChainUsageInMode(JvtVerificationMode mode, JvtCertificateChainUsage required)
{
    switch (mode) {
    case jvtVerificationModeContent:
        return required;
    case jvtVerificationModeTimestamp:
        return jvtCertificateChainUsageTimestampSigning;
    default:
        return jvtCertificateChainUsageNone;
    }
}

static JvtResult ReportIncompleteChain(JvtSignatureVerificationResultHandler* h, JvtVerificationMode mode,
                                       const JvtList* chain)
{
    if (mode == jvtVerificationModeContent)
        return Clamp(HANDLER_VTBL(h)->OnIncompleteContentChain(h, chain));
    if (mode == jvtVerificationModeTimestamp)
        return Clamp(HANDLER_VTBL(h)->OnIncompleteTimestampChain(h, chain));
    return jvtErrUnknown;
}

static JvtResult ReportBuiltChain(JvtSignatureVerificationResultHandler* h, JvtVerificationMode mode,
                                  const JvtList* chain)
{
    if (mode == jvtVerificationModeContent)
        return Clamp(HANDLER_VTBL(h)->OnBuiltContentChain(h, chain));
    if (mode == jvtVerificationModeTimestamp)
        return Clamp(HANDLER_VTBL(h)->OnBuiltTimestampChain(h, chain));
    return jvtErrUnknown;
}

static JvtResult ReportValidatedChain(JvtSignatureVerificationResultHandler* h, JvtVerificationMode mode,
                                      const JvtList* chain, JvtSignatureVerificationResultFlags flags)
{
    if (mode == jvtVerificationModeContent)
        return Clamp(HANDLER_VTBL(h)->OnValidatedContentChain(h, chain, flags));
    if (mode == jvtVerificationModeTimestamp)
        return Clamp(HANDLER_VTBL(h)->OnValidatedTimestampChain(h, chain, flags));
    return jvtErrUnknown;
}

static JvtResult ReportCertificateSignCheckFailure(JvtSignatureVerificationResultHandler* h,
                                                   const AsndParsedCertificate* child,
                                                   const AsndParsedCertificate* parent)
{
    if (child == NULL || parent == NULL)
        return jvtErrInvalidArgument;
    return Clamp(HANDLER_VTBL(h)->OnCertificateSignCheckFailure(h, child, parent));
}

/* ==== Default controller ========================================================== */

typedef JvtDefaultVerificationController DefaultController;

static DefaultController* AsDefault(JvtVerificationControllerInterface* c)
{
    return (DefaultController*)c;
}

static const JvtVerifier* DcGetVerifier(JvtVerificationControllerInterface* c)
{
    return c == NULL ? NULL : c->verifier;
}

static JvtCertificateChainUsage DcGetCertificateChainUsage(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return jvtCertificateChainUsageNone;
    const DefaultController* self = AsDefault(c);
    return ChainUsageInMode(self->currentVerificationMode, self->requiredCertificateChainUsage);
}

static JvtResult DcCheckSignatureRevocation(JvtVerificationControllerInterface* c, const CBS* rootSerial,
                                            const CBS* leafSerial, JvtSignatureVerificationResultFlags* flags)
{
    if (c == NULL || rootSerial == NULL || leafSerial == NULL || flags == NULL)
        return jvtErrInvalidArgument;
    const DefaultController* self = AsDefault(c);
    const JvtRevocationChecker* checker = c->verifier->revocationChecker;
    if (checker == NULL) {
        *flags |= jvtSignatureVerificationRevocationCheckSkipped;
        return jvtOk;
    }
    return checker->vtbl->CheckSignatureRevocation(checker, rootSerial, leafSerial, self->contentDigestAlgorithmId,
                                                   self->contentDigest, flags);
}

static JvtSignatureVerificationResultFlags* DcSetByMode(DefaultController* self)
{
    switch (self->currentVerificationMode) {
    case jvtVerificationModeContent:
        return &self->currentFlags.contentVerificationResultFlags;
    case jvtVerificationModeTimestamp:
        return &self->currentFlags.timestampVerificationResultFlags;
    case jvtVerificationModeSignerInfo:
        return &self->currentFlags.signerInfoVerificationResultFlags;
    case jvtVerificationModeSignedData:
        return &self->currentSignedDataVerificationResultFlags;
    default:
        return NULL;
    }
}

static JvtResult DcOnSignatureVerificationResultFlags(JvtVerificationControllerInterface* c,
                                                      JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    JvtSignatureVerificationResultFlags* set = DcSetByMode(AsDefault(c));
    if (set == NULL)
        return jvtErrUnknown;
    *set |= flags;
    return jvtOk;
}

static JvtResult DcOnCertificateSignCheckFailure(JvtVerificationControllerInterface* c,
                                                 const AsndParsedCertificate* child,
                                                 const AsndParsedCertificate* parent)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    return ReportCertificateSignCheckFailure(AsDefault(c)->resultHandler, child, parent);
}

/* A chain's flags go to the set of the chain being built: the content's or
 * the time-stamp's. */
static void DcAddChainFlags(DefaultController* self, JvtSignatureVerificationResultFlags flags)
{
    if (self->currentVerificationMode == jvtVerificationModeContent)
        self->currentFlags.contentVerificationResultFlags |= flags;
    else if (self->currentVerificationMode == jvtVerificationModeTimestamp)
        self->currentFlags.timestampVerificationResultFlags |= flags;
}

static JvtResult DcOnIncompleteCertificateChain(JvtVerificationControllerInterface* c,
                                                JvtSignatureVerificationResultFlags flags, const JvtList* chain)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    DcAddChainFlags(self, flags);
    return ReportIncompleteChain(self->resultHandler, self->currentVerificationMode, chain);
}

static JvtResult DcOnBuiltCertificateChain(JvtVerificationControllerInterface* c, const JvtList* chain)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    const DefaultController* self = AsDefault(c);
    return ReportBuiltChain(self->resultHandler, self->currentVerificationMode, chain);
}

static JvtResult DcOnValidatedCertificateChain(JvtVerificationControllerInterface* c, const JvtList* chain,
                                               JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    DcAddChainFlags(self, flags);
    return ReportValidatedChain(self->resultHandler, self->currentVerificationMode, chain, flags);
}

static JvtResult DcOnContentChainBuildingBegin(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    self->currentVerificationMode = jvtVerificationModeContent;
    self->currentFlags.contentVerificationResultFlags = 0;
    return jvtOk;
}

static JvtResult DcCheckContentLeafCertificatePurposes(JvtVerificationControllerInterface* c, const CBS* purposes,
                                                       size_t purposesSize, JvtSignatureVerificationResultFlags* flags)
{
    if (c == NULL || flags == NULL)
        return jvtErrInvalidArgument;
    JvtResult r = JvtVerifyCertificatePurposes(AsDefault(c)->requiredPurpose, purposes, purposesSize);
    if (r == jvtErrNotMatched) {
        *flags |= jvtSignatureVerificationInvalidPurpose;
        return jvtOk;
    }
    return r < 0 ? r : jvtOk;
}

static JvtResult DcOnContentChainBuildingEnd(JvtVerificationControllerInterface* c, const JvtList* chain,
                                             JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    self->currentFlags.contentVerificationResultFlags |= flags;
    self->currentVerificationMode = jvtVerificationModeSignerInfo;
    return jvtOk;
}

static JvtResult DcOnCounterSignatureVerificationBegin(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    self->currentFlags.timestampVerificationResultFlags = 0;
    self->currentVerificationMode = jvtVerificationModeTimestamp;
    return jvtOk;
}

static JvtResult DcOnCounterSignatureVerificationEnd(JvtVerificationControllerInterface* c,
                                                     JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    self->currentFlags.timestampVerificationResultFlags |= flags | jvtSignatureVerificationCounterSignatureUsed;
    self->currentVerificationMode = jvtVerificationModeSignerInfo;
    return jvtOk;
}

static int DcIsCurrentSignerInfoGood(JvtVerificationControllerInterface* c)
{
    return IsGoodSet(&AsDefault(c)->currentFlags);
}

static JvtResult DcOnSignerInfoVerificationBegin(JvtVerificationControllerInterface* c,
                                                 const JvtParsedSignerInfo* signerInfo)
{
    if (c == NULL || signerInfo == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    self->currentVerificationMode = jvtVerificationModeSignerInfo;
    JvtVerificationFlagsSet_Init(&self->currentFlags);
    return Clamp(HANDLER_VTBL(self->resultHandler)->OnSignerInfoStarted(self->resultHandler, signerInfo));
}

static JvtSignatureVerificationResultFlags CombineSet(const JvtVerificationFlagsSet* s)
{
    return JvtCombineSignerInfoFlags(s->contentVerificationResultFlags, s->timestampVerificationResultFlags,
                                     s->signerInfoVerificationResultFlags);
}

static JvtResult DcOnSignerInfoVerificationEnd(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignerInfo* signerInfo, der_time_t signingTime,
                                               JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || signerInfo == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    self->currentVerificationMode = jvtVerificationModeSignedData;
    self->currentFlags.signerInfoVerificationResultFlags = flags;
    JvtResult r = HANDLER_VTBL(self->resultHandler)
                      ->OnSignerInfoChecked(self->resultHandler, signerInfo, signingTime,
                                            self->currentFlags.contentVerificationResultFlags,
                                            self->currentFlags.timestampVerificationResultFlags, flags);
    if (r < 0)
        return r;
    self->currentFlags.contentVerificationResultFlags |=
        jvtSignatureVerificationSigned | jvtSignatureVerificationEmbedded;
    if (JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(CombineSet(&self->currentFlags),
                                                                 CombineSet(&self->bestInCurrentSignedDataFlags)))
        self->bestInCurrentSignedDataFlags = self->currentFlags;
    return jvtOk;
}

static int DcIsNextSignerInfoRequired(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return 0;
    JvtSignatureVerificationResultHandler* h = AsDefault(c)->resultHandler;
    return HANDLER_VTBL(h)->IsNextSignerInfoRequired(h);
}

static JvtResult DcOnSignedDataVerificationBegin(JvtVerificationControllerInterface* c,
                                                 const JvtParsedSignedData* signedData)
{
    if (c == NULL || signedData == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    self->currentVerificationMode = jvtVerificationModeSignedData;
    JvtVerificationFlagsSet_Init(&self->currentFlags);
    JvtVerificationFlagsSet_Init(&self->bestInCurrentSignedDataFlags);
    self->currentSignedDataVerificationResultFlags = 0;
    return Clamp(HANDLER_VTBL(self->resultHandler)->OnSignedDataStarted(self->resultHandler, signedData));
}

static int IsTrustedSet(const JvtVerificationFlagsSet* s)
{
    return HasTrusted(s->contentVerificationResultFlags) && HasTrusted(s->timestampVerificationResultFlags) &&
           HasTrusted(s->signerInfoVerificationResultFlags);
}

static JvtSignatureVerificationResultFlags CombineSignedData(const JvtVerificationFlagsSet* s,
                                                             JvtSignatureVerificationResultFlags signedData)
{
    return JvtCombineSignedDataFlags(s->contentVerificationResultFlags, s->timestampVerificationResultFlags,
                                     s->signerInfoVerificationResultFlags, signedData);
}

static JvtResult DcOnSignedDataVerificationEnd(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignedData* signedData,
                                               JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || signedData == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    self->currentVerificationMode = jvtVerificationModeNone;
    if (!HasTrusted(flags) && IsGood(flags) && IsTrustedSet(&self->bestInCurrentSignedDataFlags))
        flags |= jvtSignatureVerificationTrusted;
    self->currentSignedDataVerificationResultFlags |= flags;
    JvtResult r = HANDLER_VTBL(self->resultHandler)
                      ->OnSignedDataChecked(self->resultHandler, signedData,
                                            self->currentSignedDataVerificationResultFlags);
    if (r < 0)
        return r;
    if (JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(
            CombineSignedData(&self->bestInCurrentSignedDataFlags, self->currentSignedDataVerificationResultFlags),
            CombineSignedData(&self->overallBestFlags, self->bestSignedDataVerificationResultFlags))) {
        self->overallBestFlags = self->bestInCurrentSignedDataFlags;
        self->bestSignedDataVerificationResultFlags = self->currentSignedDataVerificationResultFlags;
    }
    return jvtOk;
}

static int DcIsNextSignedDataRequired(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return 0;
    JvtSignatureVerificationResultHandler* h = AsDefault(c)->resultHandler;
    return HANDLER_VTBL(h)->IsNextSignedDataRequired(h);
}

static int DcIsSignedDataVerificationRequiredForcedly(JvtVerificationControllerInterface* c,
                                                      JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL)
        return 0;
    JvtSignatureVerificationResultHandler* h = AsDefault(c)->resultHandler;
    return HANDLER_VTBL(h)->IsSignedDataVerificationRequiredForcedly(h, flags);
}

static const JvtVerificationControllerInterfaceVtbl defaultVerificationControllerInterfaceVtbl = {
    DcGetVerifier,
    DcGetCertificateChainUsage,
    DcCheckSignatureRevocation,
    DcOnSignatureVerificationResultFlags,
    DcOnCertificateSignCheckFailure,
    DcOnIncompleteCertificateChain,
    DcOnBuiltCertificateChain,
    DcOnValidatedCertificateChain,
    DcOnContentChainBuildingBegin,
    DcCheckContentLeafCertificatePurposes,
    DcOnContentChainBuildingEnd,
    DcOnCounterSignatureVerificationBegin,
    DcOnCounterSignatureVerificationEnd,
    DcIsCurrentSignerInfoGood,
    DcOnSignerInfoVerificationBegin,
    DcOnSignerInfoVerificationEnd,
    DcIsNextSignerInfoRequired,
    DcOnSignedDataVerificationBegin,
    DcOnSignedDataVerificationEnd,
    DcIsNextSignedDataRequired,
    DcIsSignedDataVerificationRequiredForcedly,
};

JvtResult JvtDefaultVerificationController_Create(JvtHashAlgorithmId encapsulatedContentInfoDigestAlgorithm,
                                                  JvtCertificateChainUsage requiredCertificateChainUsage,
                                                  JvtHashAlgorithmId contentDigestAlgorithmId,
                                                  const CBS* contentDigest, const CBS* requiredPurpose,
                                                  const JvtVerifier* verifier,
                                                  JvtSignatureVerificationResultHandler* resultHandler,
                                                  JvtDefaultVerificationController** newController)
{
    if (resultHandler == NULL || newController == NULL || requiredPurpose == NULL || contentDigest == NULL ||
        verifier == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = (DefaultController*)NstdcAlloc(sizeof(DefaultController));
    if (self == NULL)
        return jvtErrBadAlloc;
    memset(self, 0, sizeof(*self));
    self->base.vtbl = &defaultVerificationControllerInterfaceVtbl;
    self->base.encapsulatedContentInfoDigestAlgorithm = encapsulatedContentInfoDigestAlgorithm;
    self->base.verifier = verifier;
    self->requiredPurpose = requiredPurpose;
    self->contentDigestAlgorithmId = contentDigestAlgorithmId;
    self->contentDigest = contentDigest;
    self->resultHandler = resultHandler;
    self->requiredCertificateChainUsage = requiredCertificateChainUsage;
    self->currentVerificationMode = jvtVerificationModeNone;
    *newController = self;
    return jvtOk;
}

void JvtDefaultVerificationController_Destroy(JvtDefaultVerificationController* controller)
{
    if (controller == NULL)
        return;
    memset(controller, 0, sizeof(*controller));
    NstdcFree(controller);
}

JvtSignatureVerificationResultFlags JvtDefaultVerificationController_GetFlags(
    const JvtDefaultVerificationController* controller)
{
    if (controller == NULL)
        return 0;
    const JvtVerificationFlagsSet* best = &controller->overallBestFlags;
    JvtSignatureVerificationResultFlags all = best->contentVerificationResultFlags |
                                              best->timestampVerificationResultFlags |
                                              best->signerInfoVerificationResultFlags |
                                              controller->bestSignedDataVerificationResultFlags;
    if (!(IsTrustedSet(best) && HasTrusted(controller->bestSignedDataVerificationResultFlags)))
        all &= ~(JvtSignatureVerificationResultFlags)jvtSignatureVerificationTrusted;
    return all;
}

JvtVerificationControllerInterface* JvtDefaultVerificationController_CastToBasePtr(
    JvtDefaultVerificationController* controller)
{
    return controller == NULL ? NULL : &controller->base;
}

/* ==== Advanced controller ========================================================= */

typedef JvtAdvancedVerificationController AdvancedController;
typedef JvtAdvancedVerificationControllerResult AdvancedResult;

void JvtAdvancedVerificationControllerResult_Init(JvtAdvancedVerificationControllerResult* result)
{
    memset(result, 0, sizeof(*result));
}

JvtAdvancedVerificationControllerResult* JvtAdvancedVerificationControllerResult_Create(void)
{
    AdvancedResult* result = (AdvancedResult*)NstdcAlloc(sizeof(AdvancedResult));
    if (result != NULL)
        JvtAdvancedVerificationControllerResult_Init(result);
    return result;
}

void JvtAdvancedVerificationControllerResult_Destroy(void* result)
{
    if (result == NULL)
        return;
    JvtAdvancedVerificationControllerResult_Init((AdvancedResult*)result);
    NstdcFree(result);
}

static AdvancedController* AsAdvanced(JvtVerificationControllerInterface* c)
{
    return (AdvancedController*)c;
}

static JvtCertificateChainUsage AcGetCertificateChainUsage(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return jvtCertificateChainUsageNone;
    const AdvancedController* self = AsAdvanced(c);
    return ChainUsageInMode(self->currentVerificationMode, self->requiredCertificateChainUsage);
}

/* No lookup here: revocation is checked per object when a catalog entry is
 * found, so only the serial numbers are kept. */
static JvtResult AcCheckSignatureRevocation(JvtVerificationControllerInterface* c, const CBS* rootSerial,
                                            const CBS* leafSerial, JvtSignatureVerificationResultFlags* flags)
{
    if (c == NULL || rootSerial == NULL || leafSerial == NULL || flags == NULL)
        return jvtErrInvalidArgument;
    AdvancedResult* record = AsAdvanced(c)->currentResult;
    if (record == NULL)
        return jvtErrInvalidFormat;
    record->leafCertificate.rootCertificateSerialNumber = rootSerial;
    record->leafCertificate.leafCertificateSerialNumber = leafSerial;
    return jvtOk;
}

static JvtSignatureVerificationResultFlags* AcRecordSetByMode(AdvancedController* self)
{
    AdvancedResult* record = self->currentResult;
    if (record == NULL)
        return NULL;
    switch (self->currentVerificationMode) {
    case jvtVerificationModeContent:
        return &record->contentVerificationFlags;
    case jvtVerificationModeTimestamp:
        return &record->timestampVerificationFlags;
    case jvtVerificationModeSignerInfo:
        return &record->signerInfoVerificationFlags;
    default:
        return NULL;
    }
}

static JvtResult AcOnSignatureVerificationResultFlags(JvtVerificationControllerInterface* c,
                                                      JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    if (self->currentVerificationMode == jvtVerificationModeSignedData) {
        self->signedDataVerificationFlags |= flags;
        return jvtOk;
    }
    if (self->currentVerificationMode == jvtVerificationModeNone)
        return jvtErrUnknown;
    JvtSignatureVerificationResultFlags* set = AcRecordSetByMode(self);
    if (set != NULL)
        *set |= flags;
    return jvtOk;
}

static JvtResult AcOnCertificateSignCheckFailure(JvtVerificationControllerInterface* c,
                                                 const AsndParsedCertificate* child,
                                                 const AsndParsedCertificate* parent)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    return ReportCertificateSignCheckFailure(AsAdvanced(c)->resultHandler, child, parent);
}

/* A chain's flags go to the current record's set of the chain being built:
 * the content's or the time-stamp's. */
static void AcAddChainFlags(AdvancedController* self, JvtSignatureVerificationResultFlags flags)
{
    if (self->currentVerificationMode != jvtVerificationModeContent &&
        self->currentVerificationMode != jvtVerificationModeTimestamp)
        return;
    JvtSignatureVerificationResultFlags* set = AcRecordSetByMode(self);
    if (set != NULL)
        *set |= flags;
}

static JvtResult AcOnIncompleteCertificateChain(JvtVerificationControllerInterface* c,
                                                JvtSignatureVerificationResultFlags flags, const JvtList* chain)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    AcAddChainFlags(self, flags);
    return ReportIncompleteChain(self->resultHandler, self->currentVerificationMode, chain);
}

static JvtResult AcOnBuiltCertificateChain(JvtVerificationControllerInterface* c, const JvtList* chain)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    const AdvancedController* self = AsAdvanced(c);
    return ReportBuiltChain(self->resultHandler, self->currentVerificationMode, chain);
}

static JvtResult AcOnValidatedCertificateChain(JvtVerificationControllerInterface* c, const JvtList* chain,
                                               JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    AcAddChainFlags(self, flags);
    return ReportValidatedChain(self->resultHandler, self->currentVerificationMode, chain, flags);
}

static JvtResult AcOnContentChainBuildingBegin(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    AsAdvanced(c)->currentVerificationMode = jvtVerificationModeContent;
    return jvtOk;
}

/* No check here: the purposes are kept for the per-object lookup. */
static JvtResult AcCheckContentLeafCertificatePurposes(JvtVerificationControllerInterface* c, const CBS* purposes,
                                                       size_t purposesSize, JvtSignatureVerificationResultFlags* flags)
{
    if (c == NULL || flags == NULL)
        return jvtErrInvalidArgument;
    AdvancedResult* record = AsAdvanced(c)->currentResult;
    if (record == NULL)
        return jvtErrInvalidFormat;
    record->leafCertificate.leafCertificatePurposes = purposes;
    record->leafCertificate.leafCertificatePurposesSize = purposesSize;
    return jvtOk;
}

static JvtResult AcOnContentChainBuildingEnd(JvtVerificationControllerInterface* c, const JvtList* chain,
                                             JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    if (self->currentResult == NULL)
        return jvtErrInvalidFormat;
    self->currentResult->contentVerificationFlags |= flags;
    self->currentVerificationMode = jvtVerificationModeSignerInfo;
    return jvtOk;
}

static JvtResult AcOnCounterSignatureVerificationBegin(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    if (self->currentResult == NULL)
        return jvtErrInvalidFormat;
    self->currentResult->timestampVerificationFlags = 0;
    self->currentVerificationMode = jvtVerificationModeTimestamp;
    return jvtOk;
}

static JvtResult AcOnCounterSignatureVerificationEnd(JvtVerificationControllerInterface* c,
                                                     JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    if (self->currentResult == NULL)
        return jvtErrInvalidFormat;
    self->currentResult->timestampVerificationFlags |= flags;
    self->currentVerificationMode = jvtVerificationModeSignerInfo;
    return jvtOk;
}

static int AcIsCurrentSignerInfoGood(JvtVerificationControllerInterface* c)
{
    const AdvancedController* self = AsAdvanced(c);
    const AdvancedResult* record = self->currentResult;
    if (record == NULL)
        return self->isCurrentSignerInfoGood;
    return IsGood(record->contentVerificationFlags) && IsGood(record->timestampVerificationFlags) &&
           IsGood(record->signerInfoVerificationFlags);
}

static JvtResult AcOnSignerInfoVerificationBegin(JvtVerificationControllerInterface* c,
                                                 const JvtParsedSignerInfo* signerInfo)
{
    if (c == NULL || signerInfo == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    if (self->currentResult != NULL) {
        JvtAdvancedVerificationControllerResult_Init(self->currentResult);
    } else {
        self->currentResult = JvtAdvancedVerificationControllerResult_Create();
        if (self->currentResult == NULL)
            return jvtErrBadAlloc;
    }
    self->currentVerificationMode = jvtVerificationModeSignerInfo;
    self->isCurrentSignerInfoGood = 0;
    return Clamp(HANDLER_VTBL(self->resultHandler)->OnSignerInfoStarted(self->resultHandler, signerInfo));
}

static JvtResult AcOnSignerInfoVerificationEnd(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignerInfo* signerInfo, der_time_t signingTime,
                                               JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || signerInfo == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    AdvancedResult* record = self->currentResult;
    if (record == NULL)
        return jvtErrInvalidFormat;
    record->signerInfoVerificationFlags |= flags;
    self->currentVerificationMode = jvtVerificationModeSignedData;
    JvtSignatureVerificationResultFlags content = record->contentVerificationFlags;
    JvtSignatureVerificationResultFlags timestamp = record->timestampVerificationFlags;
    JvtSignatureVerificationResultFlags signer = record->signerInfoVerificationFlags;
    if (HasTrusted(flags)) {
        JvtResult r = JvtListPushBack(self->signerInfoResults, record);
        if (r < 0)
            return r;
        self->currentResult = NULL;
        self->isCurrentSignerInfoGood = 1;
    } else {
        JvtAdvancedVerificationControllerResult_Destroy(record);
        self->currentResult = NULL;
        const JvtSignatureVerificationResultFlags notTrusted = ~(JvtSignatureVerificationResultFlags)0x2;
        content &= notTrusted;
        timestamp &= notTrusted;
        signer &= notTrusted;
    }
    return Clamp(HANDLER_VTBL(self->resultHandler)
                     ->OnSignerInfoChecked(self->resultHandler, signerInfo, signingTime, content, timestamp, signer));
}

static int AcAlways(JvtVerificationControllerInterface* c)
{
    (void)c;
    return 1;
}

static JvtResult AcOnSignedDataVerificationBegin(JvtVerificationControllerInterface* c,
                                                 const JvtParsedSignedData* signedData)
{
    if (c == NULL || signedData == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    JvtListClear(self->signerInfoResults);
    self->currentVerificationMode = jvtVerificationModeSignedData;
    self->signedDataVerificationFlags = 0;
    return Clamp(HANDLER_VTBL(self->resultHandler)->OnSignedDataStarted(self->resultHandler, signedData));
}

static int IsTrustedRecord(const AdvancedResult* record)
{
    return HasTrusted(record->contentVerificationFlags) && HasTrusted(record->timestampVerificationFlags) &&
           HasTrusted(record->signerInfoVerificationFlags);
}

static JvtResult AcOnSignedDataVerificationEnd(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignedData* signedData,
                                               JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || signedData == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    flags |= self->signedDataVerificationFlags;
    self->currentVerificationMode = jvtVerificationModeNone;
    if (!HasTrusted(flags) && IsGood(flags)) {
        const JvtList* results = self->signerInfoResults;
        for (JvtListIterator it = JvtListGetBegin(results); it != JvtListGetEnd(results);
             it = JvtListIteratorGetNext(it))
            if (IsTrustedRecord((const AdvancedResult*)JvtListIteratorGetItem(it))) {
                flags |= jvtSignatureVerificationTrusted;
                break;
            }
    }
    /* A malformation reported for the signed data as a whole discards every
     * signer of it. */
    if (HasTrusted(flags) && IsGood(flags))
        JvtListSplice(self->signedDataResults, JvtListGetEnd(self->signedDataResults), self->signerInfoResults);
    else
        JvtListClear(self->signerInfoResults);
    self->signedDataVerificationFlags = 0;
    return Clamp(HANDLER_VTBL(self->resultHandler)->OnSignedDataChecked(self->resultHandler, signedData, flags));
}

static int AcIsSignedDataVerificationRequiredForcedly(JvtVerificationControllerInterface* c,
                                                      JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL)
        return 0;
    JvtSignatureVerificationResultHandler* h = AsAdvanced(c)->resultHandler;
    return HANDLER_VTBL(h)->IsSignedDataVerificationRequiredForcedly(h, flags);
}

static const JvtVerificationControllerInterfaceVtbl advancedVerificationControllerInterfaceVtbl = {
    DcGetVerifier,
    AcGetCertificateChainUsage,
    AcCheckSignatureRevocation,
    AcOnSignatureVerificationResultFlags,
    AcOnCertificateSignCheckFailure,
    AcOnIncompleteCertificateChain,
    AcOnBuiltCertificateChain,
    AcOnValidatedCertificateChain,
    AcOnContentChainBuildingBegin,
    AcCheckContentLeafCertificatePurposes,
    AcOnContentChainBuildingEnd,
    AcOnCounterSignatureVerificationBegin,
    AcOnCounterSignatureVerificationEnd,
    AcIsCurrentSignerInfoGood,
    AcOnSignerInfoVerificationBegin,
    AcOnSignerInfoVerificationEnd,
    AcAlways,
    AcOnSignedDataVerificationBegin,
    AcOnSignedDataVerificationEnd,
    AcAlways,
    AcIsSignedDataVerificationRequiredForcedly,
};

JvtResult JvtAdvancedVerificationController_Create(JvtHashAlgorithmId encapsulatedContentInfoDigestAlgorithm,
                                                   JvtCertificateChainUsage requiredCertificateChainUsage,
                                                   const JvtVerifier* verifier,
                                                   JvtSignatureVerificationResultHandler* resultHandler,
                                                   JvtAdvancedVerificationController** newObject)
{
    if (verifier == NULL || resultHandler == NULL || newObject == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = (AdvancedController*)NstdcAlloc(sizeof(AdvancedController));
    if (self == NULL)
        return jvtErrBadAlloc;
    memset(self, 0, sizeof(*self));
    self->base.vtbl = &advancedVerificationControllerInterfaceVtbl;
    self->base.encapsulatedContentInfoDigestAlgorithm = encapsulatedContentInfoDigestAlgorithm;
    self->base.verifier = verifier;
    self->resultHandler = resultHandler;
    self->requiredCertificateChainUsage = requiredCertificateChainUsage;
    self->currentVerificationMode = jvtVerificationModeNone;
    JvtResult r = JvtListCreate(&self->signerInfoResults, JvtAdvancedVerificationControllerResult_Destroy);
    if (r >= 0)
        r = JvtListCreate(&self->signedDataResults, JvtAdvancedVerificationControllerResult_Destroy);
    if (r < 0) {
        JvtAdvancedVerificationController_Destroy(self);
        return r;
    }
    *newObject = self;
    return jvtOk;
}

void JvtAdvancedVerificationController_Destroy(JvtAdvancedVerificationController* controller)
{
    if (controller == NULL)
        return;
    JvtAdvancedVerificationControllerResult_Destroy(controller->currentResult);
    JvtListDestroy(controller->signerInfoResults);
    JvtListDestroy(controller->signedDataResults);
    NstdcFree(controller);
}

JvtVerificationControllerInterface* JvtAdvancedVerificationController_CastToBasePtr(
    JvtAdvancedVerificationController* controller)
{
    return controller == NULL ? NULL : &controller->base;
}
