/*
 * The two verification controllers. VerifySignedData reports every step to
 * a controller; the mode it is in routes flags and chain events to the flag
 * set of the content chain, the time-stamp, the signer info or the signed
 * data.
 *
 * The default controller serves embedded signatures: it checks the required
 * purpose and the revocation of the object's digest itself and keeps the
 * best flags seen. The advanced controller serves hash catalogs: it keeps,
 * for every trusted signer, what a later lookup needs to make those checks
 * per object (root and leaf serial numbers, leaf purposes, flags).
 *
 * Both are one base (the common head of trust.h and the slots written once
 * below); what differs lies in each controller's kind (where its flag sets
 * are, how it starts a signer info or a signed data) and in the seven slots
 * of its table that are its own.
 */
#include <string.h>

#include "nstdc.h"
#include "trust.h"

#define HANDLER_VTBL(h) ((h)->vtbl)

/* What one controller does differently from the other in the slots they
 * share. */
struct JvtVerificationControllerKind
{
    /* The flag set |mode| adds to, or null when there is none (mode None;
     * the advanced controller without a record of the current signer). */
    JvtSignatureVerificationResultFlags* (*FlagsOfMode)(JvtVerificationControllerCommon* self,
                                                        JvtVerificationMode mode);
    /* Readies the flag sets of a new signer info; a negative result ends the
     * slot before the mode changes. */
    JvtResult (*StartSignerInfo)(JvtVerificationControllerCommon* self);
    /* Readies the flag sets of a new signed data. */
    void (*StartSignedData)(JvtVerificationControllerCommon* self);
    /* Whether a new content chain clears the content set (the advanced
     * controller's record is new with each signer info instead). */
    int clearsContentFlagsAtChainBegin;
    /* Added to the time-stamp set when a counter-signature ends. */
    JvtSignatureVerificationResultFlags counterSignatureEndFlags;
};

/* Handler calls may return positive codes. These are folded into jvtOk, so a controller slot
   reports either success or the handler's negative error. */
static JvtResult Clamp(JvtResult r)
{
    return r > 0 ? jvtOk : r;
}

/* The whole value is compared, so any bit at 0x100 or above fails a set whatever the lower bits
   hold. */
static int IsGood(JvtSignatureVerificationResultFlags flags)
{
    return flags < 0x100;
}

static int HasTrusted(JvtSignatureVerificationResultFlags flags)
{
    return (flags & jvtSignatureVerificationTrusted) != 0;
}

/* A signer is good while its content, time-stamp and signer-info sets have
 * no failure bit; trusted when all three carry Trusted. */
static int AreGood(JvtSignatureVerificationResultFlags content, JvtSignatureVerificationResultFlags timestamp,
                   JvtSignatureVerificationResultFlags signerInfo)
{
    return IsGood(content) && IsGood(timestamp) && IsGood(signerInfo);
}

static int AreTrusted(JvtSignatureVerificationResultFlags content, JvtSignatureVerificationResultFlags timestamp,
                      JvtSignatureVerificationResultFlags signerInfo)
{
    return HasTrusted(content) && HasTrusted(timestamp) && HasTrusted(signerInfo);
}

/* ==== The base: the slots both controllers share ====================================== */

static JvtVerificationControllerCommon* AsCommon(JvtVerificationControllerInterface* c)
{
    /* The casts between the interface, the common head and each controller hold only while |base|
       is the first member of the common head and the common head is the first member of each
       controller, because CastToBasePtr hands out &common.base. */
    return (JvtVerificationControllerCommon*)c;
}

/* Dispatches through the kind, so the shared slots never name either controller's fields. */
static JvtSignatureVerificationResultFlags* FlagsOfMode(JvtVerificationControllerCommon* self, JvtVerificationMode mode)
{
    return self->kind->FlagsOfMode(self, mode);
}

static int IsChainMode(JvtVerificationMode mode)
{
    return mode == jvtVerificationModeContent || mode == jvtVerificationModeTimestamp;
}

/* Sets only the common head; the other members keep the zeroes the Create functions write first.
   The mode starts at None, so flags reported before any signed data begins are refused. */
static void InitCommon(JvtVerificationControllerCommon* self, const JvtVerificationControllerInterfaceVtbl* vtbl,
                       const JvtVerificationControllerKind* kind,
                       JvtHashAlgorithmId encapsulatedContentInfoDigestAlgorithm,
                       JvtCertificateChainUsage requiredCertificateChainUsage, const JvtVerifier* verifier,
                       JvtSignatureVerificationResultHandler* resultHandler)
{
    self->base.vtbl = vtbl;
    self->base.encapsulatedContentInfoDigestAlgorithm = encapsulatedContentInfoDigestAlgorithm;
    self->base.verifier = verifier;
    self->kind = kind;
    self->resultHandler = resultHandler;
    self->requiredCertificateChainUsage = requiredCertificateChainUsage;
    self->currentVerificationMode = jvtVerificationModeNone;
}

static const JvtVerifier* GetVerifier(JvtVerificationControllerInterface* c)
{
    return c == NULL ? NULL : c->verifier;
}

/* Content: the usage asked for; Timestamp: time-stamp signing; any other
 * mode builds no chain. */
static JvtCertificateChainUsage GetCertificateChainUsage(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return jvtCertificateChainUsageNone;
    const JvtVerificationControllerCommon* self = AsCommon(c);
    switch (self->currentVerificationMode)
    {
    case jvtVerificationModeContent:
        return self->requiredCertificateChainUsage;
    case jvtVerificationModeTimestamp:
        return jvtCertificateChainUsageTimestampSigning;
    default:
        return jvtCertificateChainUsageNone;
    }
}

/* Adds |flags| to the set of the current mode. Mode None is out of order and gets jvtErrUnknown. A
   mode with no set, such as the advanced controller between signer infos, drops the flags and
   still returns jvtOk. */
static JvtResult OnSignatureVerificationResultFlags(JvtVerificationControllerInterface* c,
                                                    JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    JvtVerificationControllerCommon* self = AsCommon(c);
    if (self->currentVerificationMode == jvtVerificationModeNone)
        return jvtErrUnknown;
    JvtSignatureVerificationResultFlags* set = FlagsOfMode(self, self->currentVerificationMode);
    if (set != NULL)
        *set |= flags;
    return jvtOk;
}

/* Only forwards to the handler; no flag set is touched. */
static JvtResult OnCertificateSignCheckFailure(JvtVerificationControllerInterface* c,
                                               const AsndParsedCertificate* child, const AsndParsedCertificate* parent)
{
    if (c == NULL || child == NULL || parent == NULL)
        return jvtErrInvalidArgument;
    JvtSignatureVerificationResultHandler* h = AsCommon(c)->resultHandler;
    return Clamp(HANDLER_VTBL(h)->OnCertificateSignCheckFailure(h, child, parent));
}

/* A chain's flags go to the set of the chain being built: the content's or
 * the time-stamp's. */
static void AddChainFlags(JvtVerificationControllerCommon* self, JvtSignatureVerificationResultFlags flags)
{
    /* Outside the content and time-stamp modes the flags are dropped, and the handler calls that
       follow return jvtErrUnknown. */
    if (!IsChainMode(self->currentVerificationMode))
        return;
    JvtSignatureVerificationResultFlags* set = FlagsOfMode(self, self->currentVerificationMode);
    if (set != NULL)
        *set |= flags;
}

/* The chain events go to the handler's call for the chain being built (the
 * content chain or the time-stamp chain); any other mode has no chain. */

static JvtResult OnIncompleteCertificateChain(JvtVerificationControllerInterface* c,
                                              JvtSignatureVerificationResultFlags flags, const JvtList* chain)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    JvtVerificationControllerCommon* self = AsCommon(c);
    JvtSignatureVerificationResultHandler* h = self->resultHandler;
    /* The flags are added before the handler is called, so they stay recorded even if the handler
       returns an error. */
    AddChainFlags(self, flags);
    if (self->currentVerificationMode == jvtVerificationModeContent)
        return Clamp(HANDLER_VTBL(h)->OnIncompleteContentChain(h, chain));
    if (self->currentVerificationMode == jvtVerificationModeTimestamp)
        return Clamp(HANDLER_VTBL(h)->OnIncompleteTimestampChain(h, chain));
    return jvtErrUnknown;
}

/* Unlike the incomplete and validated events, a built chain carries no flags and changes no set. */
static JvtResult OnBuiltCertificateChain(JvtVerificationControllerInterface* c, const JvtList* chain)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    const JvtVerificationControllerCommon* self = AsCommon(c);
    JvtSignatureVerificationResultHandler* h = self->resultHandler;
    if (self->currentVerificationMode == jvtVerificationModeContent)
        return Clamp(HANDLER_VTBL(h)->OnBuiltContentChain(h, chain));
    if (self->currentVerificationMode == jvtVerificationModeTimestamp)
        return Clamp(HANDLER_VTBL(h)->OnBuiltTimestampChain(h, chain));
    return jvtErrUnknown;
}

static JvtResult OnValidatedCertificateChain(JvtVerificationControllerInterface* c, const JvtList* chain,
                                             JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    JvtVerificationControllerCommon* self = AsCommon(c);
    JvtSignatureVerificationResultHandler* h = self->resultHandler;
    AddChainFlags(self, flags);
    if (self->currentVerificationMode == jvtVerificationModeContent)
        return Clamp(HANDLER_VTBL(h)->OnValidatedContentChain(h, chain, flags));
    if (self->currentVerificationMode == jvtVerificationModeTimestamp)
        return Clamp(HANDLER_VTBL(h)->OnValidatedTimestampChain(h, chain, flags));
    return jvtErrUnknown;
}

/* Enters content mode. The default controller then clears its content set, dropping anything
   recorded there earlier in the same signer info; the advanced controller leaves its record as it
   is. */
static JvtResult OnContentChainBuildingBegin(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    JvtVerificationControllerCommon* self = AsCommon(c);
    self->currentVerificationMode = jvtVerificationModeContent;
    if (self->kind->clearsContentFlagsAtChainBegin)
    {
        JvtSignatureVerificationResultFlags* set = FlagsOfMode(self, jvtVerificationModeContent);
        if (set != NULL)
            *set = 0;
    }
    return jvtOk;
}

/* The content chain's, and a counter-signature's, flags need the current
 * signer's sets: without them (the advanced controller outside a signer
 * info) the call is out of order. */

static JvtResult OnContentChainBuildingEnd(JvtVerificationControllerInterface* c, const JvtList* chain,
                                           JvtSignatureVerificationResultFlags flags)
{
    /* The flags may repeat bits already added while the chain was validated, which OR makes
       harmless. The mode returns to SignerInfo whatever the flags hold. */
    if (c == NULL || chain == NULL)
        return jvtErrInvalidArgument;
    JvtVerificationControllerCommon* self = AsCommon(c);
    JvtSignatureVerificationResultFlags* content = FlagsOfMode(self, jvtVerificationModeContent);
    if (content == NULL)
        return jvtErrInvalidFormat;
    *content |= flags;
    self->currentVerificationMode = jvtVerificationModeSignerInfo;
    return jvtOk;
}

/* Clears the time-stamp set, so only the latest counter-signature of a signer info shows in it. */
static JvtResult OnCounterSignatureVerificationBegin(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    JvtVerificationControllerCommon* self = AsCommon(c);
    JvtSignatureVerificationResultFlags* timestamp = FlagsOfMode(self, jvtVerificationModeTimestamp);
    if (timestamp == NULL)
        return jvtErrInvalidFormat;
    *timestamp = 0;
    self->currentVerificationMode = jvtVerificationModeTimestamp;
    return jvtOk;
}

/* Adds the counter-signature's flags and the kind's extra bit, then returns to SignerInfo mode. */
static JvtResult OnCounterSignatureVerificationEnd(JvtVerificationControllerInterface* c,
                                                   JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL)
        return jvtErrInvalidArgument;
    JvtVerificationControllerCommon* self = AsCommon(c);
    JvtSignatureVerificationResultFlags* timestamp = FlagsOfMode(self, jvtVerificationModeTimestamp);
    if (timestamp == NULL)
        return jvtErrInvalidFormat;
    *timestamp |= flags | self->kind->counterSignatureEndFlags;
    self->currentVerificationMode = jvtVerificationModeSignerInfo;
    return jvtOk;
}

/* If the kind cannot ready its sets, for example the advanced controller failing to allocate a
   record, the mode stays unchanged and the handler is not told. */
static JvtResult OnSignerInfoVerificationBegin(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignerInfo* signerInfo)
{
    if (c == NULL || signerInfo == NULL)
        return jvtErrInvalidArgument;
    JvtVerificationControllerCommon* self = AsCommon(c);
    JvtResult r = self->kind->StartSignerInfo(self);
    if (r < 0)
        return r;
    self->currentVerificationMode = jvtVerificationModeSignerInfo;
    return Clamp(HANDLER_VTBL(self->resultHandler)->OnSignerInfoStarted(self->resultHandler, signerInfo));
}

/* Readies the sets before the mode changes, then tells the handler; a handler error does not undo
   the new mode. */
static JvtResult OnSignedDataVerificationBegin(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignedData* signedData)
{
    if (c == NULL || signedData == NULL)
        return jvtErrInvalidArgument;
    JvtVerificationControllerCommon* self = AsCommon(c);
    self->kind->StartSignedData(self);
    self->currentVerificationMode = jvtVerificationModeSignedData;
    return Clamp(HANDLER_VTBL(self->resultHandler)->OnSignedDataStarted(self->resultHandler, signedData));
}

/* Only the default controller uses this; the advanced table answers with Always instead. */
static int IsNextSignerInfoRequiredByHandler(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return 0;
    JvtSignatureVerificationResultHandler* h = AsCommon(c)->resultHandler;
    return HANDLER_VTBL(h)->IsNextSignerInfoRequired(h);
}

static int IsNextSignedDataRequiredByHandler(JvtVerificationControllerInterface* c)
{
    if (c == NULL)
        return 0;
    JvtSignatureVerificationResultHandler* h = AsCommon(c)->resultHandler;
    return HANDLER_VTBL(h)->IsNextSignedDataRequired(h);
}

/* Shared by both controllers: the handler alone decides, given the flags so far. */
static int IsSignedDataVerificationRequiredForcedly(JvtVerificationControllerInterface* c,
                                                    JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL)
        return 0;
    JvtSignatureVerificationResultHandler* h = AsCommon(c)->resultHandler;
    return HANDLER_VTBL(h)->IsSignedDataVerificationRequiredForcedly(h, flags);
}

/* The advanced controller uses this for both continue questions, so it skips no signer info and no
   signed data. */
static int Always(JvtVerificationControllerInterface* c)
{
    (void)c;
    return 1;
}

/* ==== Default controller ============================================================= */

typedef JvtDefaultVerificationController DefaultController;

static DefaultController* AsDefault(JvtVerificationControllerInterface* c)
{
    return (DefaultController*)c;
}

/* Every mode except None has a set here, so the default controller never drops a flag in
   OnSignatureVerificationResultFlags. */
static JvtSignatureVerificationResultFlags* DcFlagsOfMode(JvtVerificationControllerCommon* common,
                                                          JvtVerificationMode mode)
{
    DefaultController* self = (DefaultController*)common;
    switch (mode)
    {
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

/* Resets the three sets of the current signer and keeps the best signer of this signed data. */
static JvtResult DcStartSignerInfo(JvtVerificationControllerCommon* common)
{
    JvtVerificationFlagsSet_Init(&((DefaultController*)common)->currentFlags);
    return jvtOk;
}

/* Resets the current signer, the best signer of this signed data and its signed-data flags. The
   overall best across signed datas survives. */
static void DcStartSignedData(JvtVerificationControllerCommon* common)
{
    DefaultController* self = (DefaultController*)common;
    JvtVerificationFlagsSet_Init(&self->currentFlags);
    JvtVerificationFlagsSet_Init(&self->bestInCurrentSignedDataFlags);
    self->currentSignedDataVerificationResultFlags = 0;
}

/* Every counter-signature that ends marks the signer as time-stamped. */
static const JvtVerificationControllerKind defaultKind = {
    DcFlagsOfMode, DcStartSignerInfo, DcStartSignedData, 1, jvtSignatureVerificationCounterSignatureUsed,
};

/* With no revocation checker, the result is the Skipped flag and jvtOk. Otherwise the checker's
   result is returned as it is, computed with the content digest given at creation. */
static JvtResult DcCheckSignatureRevocation(JvtVerificationControllerInterface* c, const CBS* rootSerial,
                                            const CBS* leafSerial, JvtSignatureVerificationResultFlags* flags)
{
    if (c == NULL || rootSerial == NULL || leafSerial == NULL || flags == NULL)
        return jvtErrInvalidArgument;
    const DefaultController* self = AsDefault(c);
    const JvtRevocationChecker* checker = c->verifier->revocationChecker;
    if (checker == NULL)
    {
        *flags |= jvtSignatureVerificationRevocationCheckSkipped;
        return jvtOk;
    }
    return checker->vtbl->CheckSignatureRevocation(checker, rootSerial, leafSerial, self->contentDigestAlgorithmId,
                                                   self->contentDigest, flags);
}

/* A purpose mismatch becomes InvalidPurpose and jvtOk, so verification goes on. Other negative
   results are returned, and positive ones are folded into jvtOk. */
static JvtResult DcCheckContentLeafCertificatePurposes(JvtVerificationControllerInterface* c, const CBS* purposes,
                                                       size_t purposesSize, JvtSignatureVerificationResultFlags* flags)
{
    if (c == NULL || flags == NULL)
        return jvtErrInvalidArgument;
    JvtResult r = JvtVerifyCertificatePurposes(AsDefault(c)->requiredPurpose, purposes, purposesSize);
    if (r == jvtErrNotMatched)
    {
        *flags |= jvtSignatureVerificationInvalidPurpose;
        return jvtOk;
    }
    return r < 0 ? r : jvtOk;
}

static int IsGoodSet(const JvtVerificationFlagsSet* s)
{
    return AreGood(s->contentVerificationResultFlags, s->timestampVerificationResultFlags,
                   s->signerInfoVerificationResultFlags);
}

static int IsTrustedSet(const JvtVerificationFlagsSet* s)
{
    return AreTrusted(s->contentVerificationResultFlags, s->timestampVerificationResultFlags,
                      s->signerInfoVerificationResultFlags);
}

static int DcIsCurrentSignerInfoGood(JvtVerificationControllerInterface* c)
{
    return IsGoodSet(&AsDefault(c)->currentFlags);
}

static JvtSignatureVerificationResultFlags CombineSet(const JvtVerificationFlagsSet* s)
{
    return JvtCombineSignerInfoFlags(s->contentVerificationResultFlags, s->timestampVerificationResultFlags,
                                     s->signerInfoVerificationResultFlags);
}

/* Ends a signer info. The mode returns to SignedData first, and the signer-info set is replaced by
   |flags| rather than added to. A handler error returns before the best signer is updated. */
static JvtResult DcOnSignerInfoVerificationEnd(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignerInfo* signerInfo, der_time_t signingTime,
                                               JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || signerInfo == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    JvtSignatureVerificationResultHandler* h = self->common.resultHandler;
    self->common.currentVerificationMode = jvtVerificationModeSignedData;
    self->currentFlags.signerInfoVerificationResultFlags = flags;
    /* The handler sees the content set before Signed and Embedded are added to it. */
    JvtResult r = HANDLER_VTBL(h)->OnSignerInfoChecked(h, signerInfo, signingTime,
                                                       self->currentFlags.contentVerificationResultFlags,
                                                       self->currentFlags.timestampVerificationResultFlags, flags);
    if (r < 0)
        return r;
    self->currentFlags.contentVerificationResultFlags |=
        jvtSignatureVerificationSigned | jvtSignatureVerificationEmbedded;
    /* The current set is copied as a whole, so the best signer's three sets always come from one
       signer info. */
    if (JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(CombineSet(&self->currentFlags),
                                                                 CombineSet(&self->bestInCurrentSignedDataFlags)))
        self->bestInCurrentSignedDataFlags = self->currentFlags;
    return jvtOk;
}

static JvtSignatureVerificationResultFlags CombineSignedData(const JvtVerificationFlagsSet* s,
                                                             JvtSignatureVerificationResultFlags signedData)
{
    return JvtCombineSignedDataFlags(s->contentVerificationResultFlags, s->timestampVerificationResultFlags,
                                     s->signerInfoVerificationResultFlags, signedData);
}

/* Ends a signed data. A good result without Trusted is promoted to Trusted when this signed data's
   best signer carries Trusted in all three sets. The flags join those gathered in SignedData mode
   and go to the handler. The best signer and the signed-data flags then replace the overall best
   as a pair if the helper prefers them. */
static JvtResult DcOnSignedDataVerificationEnd(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignedData* signedData,
                                               JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || signedData == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = AsDefault(c);
    JvtSignatureVerificationResultHandler* h = self->common.resultHandler;
    self->common.currentVerificationMode = jvtVerificationModeNone;
    if (!HasTrusted(flags) && IsGood(flags) && IsTrustedSet(&self->bestInCurrentSignedDataFlags))
        flags |= jvtSignatureVerificationTrusted;
    self->currentSignedDataVerificationResultFlags |= flags;
    JvtResult r = HANDLER_VTBL(h)->OnSignedDataChecked(h, signedData, self->currentSignedDataVerificationResultFlags);
    if (r < 0)
        return r;
    if (JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(
            CombineSignedData(&self->bestInCurrentSignedDataFlags, self->currentSignedDataVerificationResultFlags),
            CombineSignedData(&self->overallBestFlags, self->bestSignedDataVerificationResultFlags)))
    {
        self->overallBestFlags = self->bestInCurrentSignedDataFlags;
        self->bestSignedDataVerificationResultFlags = self->currentSignedDataVerificationResultFlags;
    }
    return jvtOk;
}

/* Initialized by position, so the entries must follow the field order of the table type. */
static const JvtVerificationControllerInterfaceVtbl defaultVerificationControllerInterfaceVtbl = {
    GetVerifier,
    GetCertificateChainUsage,
    DcCheckSignatureRevocation,
    OnSignatureVerificationResultFlags,
    OnCertificateSignCheckFailure,
    OnIncompleteCertificateChain,
    OnBuiltCertificateChain,
    OnValidatedCertificateChain,
    OnContentChainBuildingBegin,
    DcCheckContentLeafCertificatePurposes,
    OnContentChainBuildingEnd,
    OnCounterSignatureVerificationBegin,
    OnCounterSignatureVerificationEnd,
    DcIsCurrentSignerInfoGood,
    OnSignerInfoVerificationBegin,
    DcOnSignerInfoVerificationEnd,
    IsNextSignerInfoRequiredByHandler,
    OnSignedDataVerificationBegin,
    DcOnSignedDataVerificationEnd,
    IsNextSignedDataRequiredByHandler,
    IsSignedDataVerificationRequiredForcedly,
};

/* requiredPurpose and contentDigest are kept as pointers, not copied, so they must outlive the
   controller. So must the verifier, whose revocation checker is read at each signature check. */
JvtResult JvtDefaultVerificationController_Create(JvtHashAlgorithmId encapsulatedContentInfoDigestAlgorithm,
                                                  JvtCertificateChainUsage requiredCertificateChainUsage,
                                                  JvtHashAlgorithmId contentDigestAlgorithmId, const CBS* contentDigest,
                                                  const CBS* requiredPurpose, const JvtVerifier* verifier,
                                                  JvtSignatureVerificationResultHandler* resultHandler,
                                                  JvtDefaultVerificationController** newController)
{
    if (resultHandler == NULL || newController == NULL || requiredPurpose == NULL || contentDigest == NULL ||
        verifier == NULL)
        return jvtErrInvalidArgument;
    DefaultController* self = (DefaultController*)NstdcAlloc(sizeof(DefaultController));
    if (self == NULL)
        return jvtErrBadAlloc;
    /* Zeroes every set and best result before InitCommon fills in the common head. */
    memset(self, 0, sizeof(*self));
    InitCommon(&self->common, &defaultVerificationControllerInterfaceVtbl, &defaultKind,
               encapsulatedContentInfoDigestAlgorithm, requiredCertificateChainUsage, verifier, resultHandler);
    self->requiredPurpose = requiredPurpose;
    self->contentDigestAlgorithmId = contentDigestAlgorithmId;
    self->contentDigest = contentDigest;
    *newController = self;
    return jvtOk;
}

/* Frees only the controller; the purpose, digest, verifier and handler it points at are not freed
   here. */
void JvtDefaultVerificationController_Destroy(JvtDefaultVerificationController* controller)
{
    if (controller == NULL)
        return;
    memset(controller, 0, sizeof(*controller));
    NstdcFree(controller);
}

/* Unions the overall best signer's three sets with its signed-data flags, keeping Trusted only if
   all four carry it. For example, Trusted in content, time-stamp and signer info but not in the
   signed-data flags gives a result without Trusted. */
JvtSignatureVerificationResultFlags JvtDefaultVerificationController_GetFlags(
    const JvtDefaultVerificationController* controller)
{
    if (controller == NULL)
        return 0;
    const JvtVerificationFlagsSet* best = &controller->overallBestFlags;
    JvtSignatureVerificationResultFlags all =
        best->contentVerificationResultFlags | best->timestampVerificationResultFlags |
        best->signerInfoVerificationResultFlags | controller->bestSignedDataVerificationResultFlags;
    if (!(IsTrustedSet(best) && HasTrusted(controller->bestSignedDataVerificationResultFlags)))
        all &= ~(JvtSignatureVerificationResultFlags)jvtSignatureVerificationTrusted;
    return all;
}

JvtVerificationControllerInterface* JvtDefaultVerificationController_CastToBasePtr(
    JvtDefaultVerificationController* controller)
{
    /* The pointer the verification calls take; AsDefault casts it back. */
    return controller == NULL ? NULL : &controller->common.base;
}

/* ==== Advanced controller ============================================================ */

typedef JvtAdvancedVerificationController AdvancedController;
typedef JvtAdvancedVerificationControllerResult AdvancedResult;

/* Zeroes the record, including its serial and purpose pointers; nothing they point at is freed. */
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

/* Takes void* so it can serve as the item destructor of both result lists. */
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

/* The signer's sets are those of its record; a flag reported while there
 * is none is dropped. */
static JvtSignatureVerificationResultFlags* AcFlagsOfMode(JvtVerificationControllerCommon* common,
                                                          JvtVerificationMode mode)
{
    AdvancedController* self = (AdvancedController*)common;
    /* The signed-data set belongs to the controller, so it exists whether or not there is a
       record. */
    if (mode == jvtVerificationModeSignedData)
        return &self->signedDataVerificationFlags;
    AdvancedResult* record = self->currentResult;
    if (record == NULL)
        return NULL;
    switch (mode)
    {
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

/* A record left over from a signer info that never reached its end is zeroed and reused; otherwise
   a new one is allocated. Either way the good marker is cleared. */
static JvtResult AcStartSignerInfo(JvtVerificationControllerCommon* common)
{
    AdvancedController* self = (AdvancedController*)common;
    if (self->currentResult != NULL)
    {
        JvtAdvancedVerificationControllerResult_Init(self->currentResult);
    }
    else
    {
        self->currentResult = JvtAdvancedVerificationControllerResult_Create();
        if (self->currentResult == NULL)
            return jvtErrBadAlloc;
    }
    self->isCurrentSignerInfoGood = 0;
    return jvtOk;
}

/* Empties the signer records of the previous signed data that were not moved out. The current
   record and the kept signed-data results stay. */
static void AcStartSignedData(JvtVerificationControllerCommon* common)
{
    AdvancedController* self = (AdvancedController*)common;
    JvtListClear(self->signerInfoResults);
    self->signedDataVerificationFlags = 0;
}

/* The record is new with each signer info, so a content chain has nothing
 * to clear; the counter-signature mark is the default controller's. */
static const JvtVerificationControllerKind advancedKind = {
    AcFlagsOfMode, AcStartSignerInfo, AcStartSignedData, 0, 0,
};

/* No lookup here: revocation is checked per object when a catalog entry is
 * found, so only the serial numbers are kept. */
static JvtResult AcCheckSignatureRevocation(JvtVerificationControllerInterface* c, const CBS* rootSerial,
                                            const CBS* leafSerial, JvtSignatureVerificationResultFlags* flags)
{
    if (c == NULL || rootSerial == NULL || leafSerial == NULL || flags == NULL)
        return jvtErrInvalidArgument;
    /* Needs a record, so outside a signer info the call is out of order. The serial numbers are
       stored as pointers and must outlive the record. */
    AdvancedResult* record = AsAdvanced(c)->currentResult;
    if (record == NULL)
        return jvtErrInvalidFormat;
    record->leafCertificate.rootCertificateSerialNumber = rootSerial;
    record->leafCertificate.leafCertificateSerialNumber = leafSerial;
    return jvtOk;
}

/* No check here: the purposes are kept for the per-object lookup. */
static JvtResult AcCheckContentLeafCertificatePurposes(JvtVerificationControllerInterface* c, const CBS* purposes,
                                                       size_t purposesSize, JvtSignatureVerificationResultFlags* flags)
{
    if (c == NULL || flags == NULL)
        return jvtErrInvalidArgument;
    /* Stored as given, without a check, and must outlive the record. */
    AdvancedResult* record = AsAdvanced(c)->currentResult;
    if (record == NULL)
        return jvtErrInvalidFormat;
    record->leafCertificate.leafCertificatePurposes = purposes;
    record->leafCertificate.leafCertificatePurposesSize = purposesSize;
    return jvtOk;
}

/* After a signer info ends its record is gone, so the answer comes from the marker End sets, which
   is 1 only for a trusted signer. During a signer info, the record's three sets decide. */
static int AcIsCurrentSignerInfoGood(JvtVerificationControllerInterface* c)
{
    const AdvancedController* self = AsAdvanced(c);
    const AdvancedResult* record = self->currentResult;
    if (record == NULL)
        return self->isCurrentSignerInfoGood;
    return AreGood(record->contentVerificationFlags, record->timestampVerificationFlags,
                   record->signerInfoVerificationFlags);
}

/* Adds |flags| to the record's signer-info set, where the default controller replaces it. The
   three sets are copied before the record is moved or destroyed, and the handler is told from the
   copies. */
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
    self->common.currentVerificationMode = jvtVerificationModeSignedData;
    JvtSignatureVerificationResultFlags content = record->contentVerificationFlags;
    JvtSignatureVerificationResultFlags timestamp = record->timestampVerificationFlags;
    JvtSignatureVerificationResultFlags signer = record->signerInfoVerificationFlags;
    if (HasTrusted(flags))
    {
        /* A trusted signer's record passes to the signer list, which now owns it. The pointer is
           cleared so neither StartSignerInfo nor Destroy touches the record again. */
        JvtResult r = JvtListPushBack(self->signerInfoResults, record);
        /* If the push fails, the record stays current and is reused or freed later. */
        if (r < 0)
            return r;
        self->currentResult = NULL;
        self->isCurrentSignerInfoGood = 1;
    }
    else
    {
        /* An untrusted signer keeps no record. */
        JvtAdvancedVerificationControllerResult_Destroy(record);
        self->currentResult = NULL;
        const JvtSignatureVerificationResultFlags notTrusted = ~(JvtSignatureVerificationResultFlags)0x2;
        content &= notTrusted;
        timestamp &= notTrusted;
        signer &= notTrusted;
    }
    JvtSignatureVerificationResultHandler* h = self->common.resultHandler;
    return Clamp(HANDLER_VTBL(h)->OnSignerInfoChecked(h, signerInfo, signingTime, content, timestamp, signer));
}

static int IsTrustedRecord(const AdvancedResult* record)
{
    return AreTrusted(record->contentVerificationFlags, record->timestampVerificationFlags,
                      record->signerInfoVerificationFlags);
}

/* Ends a signed data: |flags| joins those gathered in SignedData mode. A good result without
   Trusted is promoted when any kept signer record is trusted in all three sets. */
static JvtResult AcOnSignedDataVerificationEnd(JvtVerificationControllerInterface* c,
                                               const JvtParsedSignedData* signedData,
                                               JvtSignatureVerificationResultFlags flags)
{
    if (c == NULL || signedData == NULL)
        return jvtErrInvalidArgument;
    AdvancedController* self = AsAdvanced(c);
    flags |= self->signedDataVerificationFlags;
    self->common.currentVerificationMode = jvtVerificationModeNone;
    if (!HasTrusted(flags) && IsGood(flags))
    {
        const JvtList* results = self->signerInfoResults;
        for (JvtListIterator it = JvtListGetBegin(results); it != JvtListGetEnd(results);
             it = JvtListIteratorGetNext(it))
            if (IsTrustedRecord((const AdvancedResult*)JvtListIteratorGetItem(it)))
            {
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
    /* The controller's set is cleared here, so the handler below gets the local combined copy. */
    self->signedDataVerificationFlags = 0;
    JvtSignatureVerificationResultHandler* h = self->common.resultHandler;
    return Clamp(HANDLER_VTBL(h)->OnSignedDataChecked(h, signedData, flags));
}

/* Every signer info of every signed data is verified: a catalog keeps each
 * trusted signer. */
static const JvtVerificationControllerInterfaceVtbl advancedVerificationControllerInterfaceVtbl = {
    GetVerifier,
    GetCertificateChainUsage,
    AcCheckSignatureRevocation,
    OnSignatureVerificationResultFlags,
    OnCertificateSignCheckFailure,
    OnIncompleteCertificateChain,
    OnBuiltCertificateChain,
    OnValidatedCertificateChain,
    OnContentChainBuildingBegin,
    AcCheckContentLeafCertificatePurposes,
    OnContentChainBuildingEnd,
    OnCounterSignatureVerificationBegin,
    OnCounterSignatureVerificationEnd,
    AcIsCurrentSignerInfoGood,
    OnSignerInfoVerificationBegin,
    AcOnSignerInfoVerificationEnd,
    Always,
    OnSignedDataVerificationBegin,
    AcOnSignedDataVerificationEnd,
    Always,
    IsSignedDataVerificationRequiredForcedly,
};

/* Both lists are created with the record destructor, so the records they hold are freed with them.
   If either creation fails, Destroy runs on the partly built controller, whose unset members the
   memset left null. */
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
    InitCommon(&self->common, &advancedVerificationControllerInterfaceVtbl, &advancedKind,
               encapsulatedContentInfoDigestAlgorithm, requiredCertificateChainUsage, verifier, resultHandler);
    JvtResult r = JvtListCreate(&self->signerInfoResults, JvtAdvancedVerificationControllerResult_Destroy);
    if (r >= 0)
        r = JvtListCreate(&self->signedDataResults, JvtAdvancedVerificationControllerResult_Destroy);
    if (r < 0)
    {
        JvtAdvancedVerificationController_Destroy(self);
        return r;
    }
    *newObject = self;
    return jvtOk;
}

/* Frees a record that is still current, then both lists along with the records they own. */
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
    /* The pointer the verification calls take; AsAdvanced casts it back. */
    return controller == NULL ? NULL : &controller->common.base;
}
