/*
 * Chain validation: every rule of a chain is checked from the root down to
 * the leaf and every violation becomes a flag bit; nothing stops early, so a
 * caller sees all the reasons at once.
 */
#include "trust.h"

/* State carried from the root down to the leaf. Each certificate is checked against what its
   issuers left here and, if it is an intermediate, then updates this state for the next one. */
typedef struct ValidationContext
{
    const JvtRevocationChecker* revocationChecker;
    JvtCertificateChainUsage chainUsage;
    der_time_t timestamp;
    /* Number of non-self-issued intermediates still allowed below the current certificate. It
       starts at the chain length minus one and is only ever lowered after the root. */
    uint64_t maxPathLength;
    /* Subject of the previous certificate; the next certificate's issuer name must equal it byte
       for byte. */
    CBS workingIssuerName;
    /* Purposes of the nearest issuer that carried a purposes extension. They are borrowed from
       that certificate's parse, so they must outlive the walk. */
    const CBS* customCertificatePurposes;
    size_t customCertificatePurposesSize;
    /* Set once any issuer has carried the purposes extension, even an empty one. From then on,
       every lower certificate must list purposes that lie within these. */
    int arePurposesInForce;
    const CBS* rootCertificateSerialNumber;
    /* Accumulated flag bits; they are only ever ORed in and never cleared during the walk. */
    JvtSignatureVerificationResultFlags validationResult;
} ValidationContext;

enum
{
    /* Bit positions in the X.509 key usage bit string. */
    KeyUsageDigitalSignature = 0,
    KeyUsageKeyCertSign = 5,
    KeyUsageCrlSign = 6
};

static const AsndParsedExtensions* ExtensionsOf(const AsndParsedCertificate* c)
{
    return &c->parsedTbsCertificate.parsedExtensions;
}

static int HasKeyUsageBit(const AsndParsedExtensions* ext, size_t bit)
{
    return AsndParsedBitStringAssertBit(&ext->keyUsage.keyUsage, bit);
}

/* Code signing asks for digitalSignature on the leaf only. CRL signing asks for cRLSign on every
   certificate that has the extension. Under both, a certificate without the extension passes only
   as the root. */
static void VerifyKeyUsageExtension(JvtCertificateChainUsage usage, const AsndParsedCertificate* certificate,
                                    JvtCertificateType type, JvtSignatureVerificationResultFlags* result)
{
    const AsndParsedExtensions* ext = ExtensionsOf(certificate);
    int ok;
    switch (usage)
    {
    case jvtCertificateChainUsageAny:
    case jvtCertificateChainUsageTimestampSigning:
        ok = 1;
        break;
    case jvtCertificateChainUsageCodeSigning:
        if (ext->isKeyUsageSet)
            ok = type != jvtCertificateTypeLeaf || HasKeyUsageBit(ext, KeyUsageDigitalSignature);
        else
            ok = type == jvtCertificateTypeRoot;
        break;
    case jvtCertificateChainUsageCrlSigning:
        ok = ext->isKeyUsageSet ? HasKeyUsageBit(ext, KeyUsageCrlSign) : type == jvtCertificateTypeRoot;
        break;
    default:
        ok = 0;
        break;
    }
    if (!ok)
        *result |= jvtSignatureVerificationInvalidUsage;
}

/* For code signing or time-stamp signing, a certificate carrying the extension needs the matching
   purpose or anyExtendedKeyUsage. Without the extension, code signing accepts any non-leaf
   certificate and time-stamp signing accepts only the root. */
static void VerifyExtendedKeyUsageExtension(JvtCertificateChainUsage usage, const AsndParsedCertificate* certificate,
                                            JvtCertificateType type, JvtSignatureVerificationResultFlags* result)
{
    const AsndParsedExtensions* ext = ExtensionsOf(certificate);
    const AsndParsedExtensionExtendedKeyUsage* eku = &ext->extendedKeyUsage;
    int ok;
    switch (usage)
    {
    case jvtCertificateChainUsageAny:
    case jvtCertificateChainUsageCrlSigning:
        ok = 1;
        break;
    case jvtCertificateChainUsageCodeSigning:
        ok = ext->isExtendedKeyUsageSet ? (eku->isCodeSigning || eku->isAnyExtendedKeyUsage)
                                        : type != jvtCertificateTypeLeaf;
        break;
    case jvtCertificateChainUsageTimestampSigning:
        ok = ext->isExtendedKeyUsageSet ? (eku->isTimeStamping || eku->isAnyExtendedKeyUsage)
                                        : type == jvtCertificateTypeRoot;
        break;
    default:
        ok = 0;
        break;
    }
    if (!ok)
        *result |= jvtSignatureVerificationInvalidUsage;
}

static void CheckValidity(ValidationContext* ctx, const AsndParsedCertificate* c)
{
    const AsndParsedTbsCertificate* tbs = &c->parsedTbsCertificate;
    /* Both bounds are inclusive: a timestamp equal to notBefore or to notAfter is in range. */
    if (ctx->timestamp < tbs->notBefore || ctx->timestamp > tbs->notAfter)
        ctx->validationResult |= jvtSignatureVerificationExpired;
}

static int IsSameBytes(const CBS* left, const CBS* right)
{
    return AsndIsEqualCbs(left, right) == asndErrOk;
}

/* Every purpose of |c| must lie under some purpose in force; the first one
 * that does not decides. */
static void CheckPurposes(ValidationContext* ctx, const AsndParsedCertificate* c)
{
    const AsndParsedExtensions* ext = ExtensionsOf(c);
    const AsndParsedExtensionCertificatePurposes* p = &ext->certificatePurposes;
    /* An unset extension and an empty list both count as having no purposes. */
    if (!ext->isCertificatePurposesSet || p->certificatePurposesSize == 0)
    {
        if (ctx->chainUsage == jvtCertificateChainUsageCodeSigning || ctx->arePurposesInForce)
            ctx->validationResult |= jvtSignatureVerificationInvalidPurpose;
        return;
    }
    /* Until some issuer has set purposes, any listed purposes are accepted. */
    if (!ctx->arePurposesInForce)
        return;
    for (size_t i = 0; i < p->certificatePurposesSize; ++i)
    {
        int covered = 0;
        /* Worked case: with {A, B} in force and a certificate listing {C, D}, C is tried against A
           and then B. If neither covers C, the flag is set without D being looked at. */
        for (size_t j = 0; j < ctx->customCertificatePurposesSize && !covered; ++j)
            covered = JvtDoesLeftPurposeCoverRight(&ctx->customCertificatePurposes[j], &p->certificatePurposes[i]);
        if (!covered)
        {
            ctx->validationResult |= jvtSignatureVerificationInvalidPurpose;
            return;
        }
    }
}

/* A certificate without the extension leaves the inherited purposes in force. One with an empty
   list puts an empty list in force, and after that every lower certificate fails CheckPurposes. */
static void TakePurposes(ValidationContext* ctx, const AsndParsedCertificate* c)
{
    const AsndParsedExtensions* ext = ExtensionsOf(c);
    if (!ext->isCertificatePurposesSet)
        return;
    ctx->arePurposesInForce = 1;
    ctx->customCertificatePurposes = ext->certificatePurposes.certificatePurposes;
    ctx->customCertificatePurposesSize = ext->certificatePurposes.certificatePurposesSize;
}

/* Checks that an intermediate may issue, then hands its name, path limit and purposes to the next
   certificate. The decrement comes before this certificate's own limit is applied. For example,
   with four certificates the limit starts at 3; the intermediate under the root lowers it to 2,
   its path limit of 0 lowers it to 0, and the next intermediate is flagged. */
static void PrepareForNext(ValidationContext* ctx, const AsndParsedCertificate* c)
{
    const AsndParsedTbsCertificate* tbs = &c->parsedTbsCertificate;
    const AsndParsedExtensions* ext = &tbs->parsedExtensions;
    ctx->workingIssuerName = tbs->subject;
    if (!ext->isBasicConstraintsSet || !ext->basicConstraints.isCa)
        ctx->validationResult |= jvtSignatureVerificationInvalidBasicContraints;
    /* A self-issued certificate, whose issuer equals its subject, uses up no path length. */
    if (!IsSameBytes(&tbs->issuer, &tbs->subject))
    {
        if (ctx->maxPathLength == 0)
            ctx->validationResult |= jvtSignatureVerificationInvalidBasicContraints;
        else
            ctx->maxPathLength--;
    }
    if (ext->isBasicConstraintsSet && ext->basicConstraints.pathLenConstraint != UnspecifiedPathLenConstraint &&
        ext->basicConstraints.pathLenConstraint < ctx->maxPathLength)
        ctx->maxPathLength = ext->basicConstraints.pathLenConstraint;
    if (!ext->isKeyUsageSet || !HasKeyUsageBit(ext, KeyUsageKeyCertSign))
        ctx->validationResult |= jvtSignatureVerificationInvalidUsage;
    if (ext->unknownCriticalExtensionsAmount > 0)
        ctx->validationResult |= jvtSignatureVerificationUnconsumedCriticalExtension;
    TakePurposes(ctx, c);
}

/* The leaf is flagged if it gives a path limit without the CA bit, if it is a CA whose key usage
   lacks keyCertSign, or if it has keyCertSign without being a CA. A CA leaf that has keyCertSign
   passes. */
static void WrapUpLeaf(ValidationContext* ctx, const AsndParsedCertificate* c)
{
    const AsndParsedExtensions* ext = ExtensionsOf(c);
    if (ext->unknownCriticalExtensionsAmount > 0)
        ctx->validationResult |= jvtSignatureVerificationUnconsumedCriticalExtension;
    int isCa = ext->isBasicConstraintsSet && ext->basicConstraints.isCa;
    int certSign = ext->isKeyUsageSet && HasKeyUsageBit(ext, KeyUsageKeyCertSign);
    if ((ext->isBasicConstraintsSet && !ext->basicConstraints.isCa &&
         ext->basicConstraints.pathLenConstraint != UnspecifiedPathLenConstraint) ||
        (isCa && ext->isKeyUsageSet && !certSign) || (certSign && !isCa))
        ctx->validationResult |= jvtSignatureVerificationInvalidBasicContraints;
}

/* Requires at least two certificates, leaf first. It returns jvtOk with every flag collected once
   the walk ends. Only a revocation checker error stops it early, and then |outValidationResult| is
   left unwritten. */
JvtResult JvtValidateChainInternal(const JvtRevocationChecker* revocationChecker, JvtCertificateChainUsage chainUsage,
                                   der_time_t timestamp, const JvtList* certificateChain,
                                   JvtSignatureVerificationResultFlags* outValidationResult)
{
    if (certificateChain == NULL || outValidationResult == NULL || JvtListGetSize(certificateChain) < 2)
        return jvtErrInvalidArgument;

    ValidationContext ctx = {0};
    ctx.revocationChecker = revocationChecker;
    ctx.chainUsage = chainUsage;
    ctx.timestamp = timestamp;
    /* A path limit on the root, if present, replaces this starting value. */
    ctx.maxPathLength = JvtListGetSize(certificateChain) - 1;

    /* The list runs leaf first; the walk goes root first. */
    JvtListIterator end = JvtListGetEnd(certificateChain);
    JvtListIterator it = JvtListIteratorGetPrev(end);
    const AsndParsedCertificate* root = (const AsndParsedCertificate*)JvtListIteratorGetItem(it);
    const AsndParsedExtensions* rootExt = ExtensionsOf(root);
    /* The root gets no issuer-name check and no revocation lookup. Its purposes are taken into
       force, not checked. */
    CheckValidity(&ctx, root);
    VerifyKeyUsageExtension(chainUsage, root, jvtCertificateTypeRoot, &ctx.validationResult);
    VerifyExtendedKeyUsageExtension(chainUsage, root, jvtCertificateTypeRoot, &ctx.validationResult);
    if (rootExt->isBasicConstraintsSet && rootExt->basicConstraints.pathLenConstraint != UnspecifiedPathLenConstraint)
        ctx.maxPathLength = rootExt->basicConstraints.pathLenConstraint;
    if (rootExt->unknownCriticalExtensionsAmount > 0)
        ctx.validationResult |= jvtSignatureVerificationUnconsumedCriticalExtension;
    TakePurposes(&ctx, root);
    ctx.workingIssuerName = root->parsedTbsCertificate.subject;
    ctx.rootCertificateSerialNumber = &root->parsedTbsCertificate.serialNumber;

    /* Stepping back from the front reaches |end|, which ends the loop. The certificate whose
       previous one is |end| is therefore the leaf. */
    for (it = JvtListIteratorGetPrev(it); it != end; it = JvtListIteratorGetPrev(it))
    {
        const AsndParsedCertificate* c = (const AsndParsedCertificate*)JvtListIteratorGetItem(it);
        JvtCertificateType type =
            JvtListIteratorGetPrev(it) == end ? jvtCertificateTypeLeaf : jvtCertificateTypeIntermediate;
        CheckValidity(&ctx, c);
        if (revocationChecker != NULL)
        {
            JvtSignatureVerificationResultFlags bits = 0;
            /* Each non-root certificate is looked up with the root's serial number and its own
               serial number. */
            JvtResult r = revocationChecker->vtbl->CheckCertificateRevocation(
                revocationChecker, ctx.rootCertificateSerialNumber, &c->parsedTbsCertificate.serialNumber, timestamp,
                &bits);
            if (r < 0)
                return r;
            ctx.validationResult |= bits;
        }
        else
        {
            /* Without a checker nothing was looked up; say so rather than
             * let the chain pass as checked. */
            ctx.validationResult |= jvtSignatureVerificationRevocationCheckSkipped;
        }
        if (!IsSameBytes(&c->parsedTbsCertificate.issuer, &ctx.workingIssuerName))
            ctx.validationResult |= jvtSignatureVerificationInvalidIssuer;
        /* The usage checks run on every certificate, the leaf included, and the type picks which
           rule applies. */
        VerifyKeyUsageExtension(chainUsage, c, type, &ctx.validationResult);
        VerifyExtendedKeyUsageExtension(chainUsage, c, type, &ctx.validationResult);
        CheckPurposes(&ctx, c);
        if (type == jvtCertificateTypeIntermediate)
            PrepareForNext(&ctx, c);
        else
            WrapUpLeaf(&ctx, c);
    }
    *outValidationResult = ctx.validationResult;
    return jvtOk;
}
