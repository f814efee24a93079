/*
 * Validation of a chain a caller has assembled: every link's signature, the
 * trusted root byte for byte, then the chain rules and the required purpose.
 */
#include <string.h>

#include "nstdc.h"
#include "trust.h"

/* List item destructor for the parsed chain: it cleans the parsed certificate, then frees the
   block NstdcAlloc gave it. ParseChain also uses it on a certificate that failed before it reached
   the list. */
static void DestroyParsedCertificateItem(void* item)
{
    AsndParsedCertificateClean((AsndParsedCertificate*)item);
    NstdcFree(item);
}

/* Parses each range in order and appends it, so the list keeps the caller's order, leaf first. On
   any failure it returns at once; certificates already appended stay in |chain| and are freed when
   the caller destroys the list. */
static JvtResult ParseChain(const JvtConstBlobRange* certificateChain, size_t certificateChainSize, JvtList* chain)
{
    for (size_t i = 0; i < certificateChainSize; ++i)
    {
        const JvtConstBlobRange* range = &certificateChain[i];
        /* An empty range, where begin equals end, passes this test and is left to the parser to
           reject. */
        if (range->begin == NULL || range->end < range->begin)
            return jvtErrInvalidArgument;
        AsndParsedCertificate* c = (AsndParsedCertificate*)NstdcAlloc(sizeof(AsndParsedCertificate));
        if (c == NULL)
            return jvtErrBadAlloc;
        AsndParsedCertificateInit(c);
        CBS in;
        CBS_init(&in, range->begin, (size_t)(range->end - range->begin));
        AsndResult parsed = AsndParseAndValidateCertificate(in, c);
        if (parsed != asndErrOk)
        {
            DestroyParsedCertificateItem(c);
            /* Only an allocation failure keeps its own code; every other parse error is reported
               as a format error. */
            return parsed == asndErrBadAlloc ? jvtErrBadAlloc : jvtErrInvalidFormat;
        }
        if (JvtListPushBack(chain, c) < 0)
        {
            DestroyParsedCertificateItem(c);
            return jvtErrBadAlloc;
        }
    }
    return jvtOk;
}

/* Runs the steps in a fixed order: parse, link signatures, root match, chain rules, then purpose.
   Each failing step writes its own flags to |outFlags| and returns jvtErrUntrusted. A negative
   result from parsing or from the chain rules returns with |outFlags| left unwritten. */
static JvtResult CheckChain(const JvtVerifier* verifier, const JvtConstBlobRange* certificateChain,
                            size_t certificateChainSize, JvtCertificateChainUsage chainUsage,
                            const uint8_t* requiredPurpose, size_t requiredPurposeSize, JvtDatetime timestamp,
                            JvtList* chain, JvtSignatureVerificationResultFlags* outFlags)
{
    JvtResult r = ParseChain(certificateChain, certificateChainSize, chain);
    if (r < 0)
        return r;

    /* Links, leaf first: each certificate must verify with the next one's
     * key, the last one with its own. */
    JvtListIterator end = JvtListGetEnd(chain);
    for (JvtListIterator it = JvtListGetBegin(chain); it != end; it = JvtListIteratorGetNext(it))
    {
        const AsndParsedCertificate* current = (const AsndParsedCertificate*)JvtListIteratorGetItem(it);
        JvtListIterator nextIt = JvtListIteratorGetNext(it);
        if (nextIt != end)
        {
            const AsndParsedCertificate* next = (const AsndParsedCertificate*)JvtListIteratorGetItem(nextIt);
            /* The certificate whose key is used goes first and the certificate being checked
               second; the last certificate is passed as both. */
            if (JvtCheckGost2012CertificateSign(next, current) != jvtOk)
            {
                *outFlags = jvtSignatureVerificationInvalidCertificateSign | jvtSignatureVerificationIncompleteChain;
                return jvtErrUntrusted;
            }
        }
        else if (JvtCheckGost2012CertificateSign(current, current) != jvtOk)
        {
            *outFlags = jvtSignatureVerificationIncompleteChain;
            return jvtErrUntrusted;
        }
    }

    /* Trust: the caller's last certificate must be one of the roots, byte
     * for byte. */
    const AsndParsedCertificate* last = (const AsndParsedCertificate*)JvtListGetBack(chain);
    const AsndParsedExtensions* ext = &last->parsedTbsCertificate.parsedExtensions;
    const JvtParsedCertificate* root = NULL;
    /* If the last certificate has no subject key identifier, or the verifier has no anchors,
       |root| stays null and the chain is reported as an untrusted root. */
    if (ext->isSubjectKeyIdentifierSet && verifier->anchors != NULL)
    {
        const CBS* keyId = &ext->subjectKeyIdentifier.subjectKeyIdentifier;
        root = verifier->anchors->vtbl->FindCertificateByKeyId(verifier->anchors, CBS_data(keyId), CBS_len(keyId));
    }
    /* certificateChainSize is at least one here, because the public entry point refuses zero. */
    const JvtConstBlobRange* lastRange = &certificateChain[certificateChainSize - 1];
    size_t lastSize = (size_t)(lastRange->end - lastRange->begin);
    /* The size comparison comes first, so memcmp only runs over two buffers of equal length. */
    if (root == NULL || root->body.size != lastSize || memcmp(root->body.data, lastRange->begin, lastSize) != 0)
    {
        *outFlags = jvtSignatureVerificationUntrustedRoot;
        return jvtErrUntrusted;
    }

    JvtSignatureVerificationResultFlags flags = 0;
    /* This call refuses a list shorter than two. A chain holding only the root therefore gets
       jvtErrInvalidArgument here, after passing the checks above. */
    r = JvtValidateChainInternal(verifier->revocationChecker, chainUsage, timestamp, chain, &flags);
    if (r < 0)
        return r;

    /* The purpose is checked only for code signing, and only while every flag is below 0x100, the
       same threshold IsGood applies in the controllers. A chain that has already failed gets no
       extra purpose flag. */
    if (chainUsage == jvtCertificateChainUsageCodeSigning && flags < 0x100)
    {
        const AsndParsedCertificate* leaf = (const AsndParsedCertificate*)JvtListGetFront(chain);
        const AsndParsedExtensions* leafExt = &leaf->parsedTbsCertificate.parsedExtensions;
        CBS required;
        CBS_init(&required, requiredPurpose, requiredPurposeSize);
        /* A leaf without a purposes extension is checked against an empty list, so
           JvtVerifyCertificatePurposes decides whether that passes. An empty |requiredPurpose|
           gives a zero-length CBS. */
        r = leafExt->isCertificatePurposesSet
                ? JvtVerifyCertificatePurposes(&required, leafExt->certificatePurposes.certificatePurposes,
                                               leafExt->certificatePurposes.certificatePurposesSize)
                : JvtVerifyCertificatePurposes(&required, NULL, 0);
        /* A mismatch becomes a flag and lets the chain reach the final test; any other negative
           result aborts. */
        if (r == jvtErrNotMatched)
            flags |= jvtSignatureVerificationInvalidPurpose;
        else if (r < 0)
            return r;
    }
    /* The chain-rule and purpose flags are returned either way; Trusted is added only when the
       whole value stays below 0x100. */
    if (flags >= 0x100)
    {
        *outFlags = flags;
        return jvtErrUntrusted;
    }
    *outFlags = flags | jvtSignatureVerificationTrusted;
    return jvtOk;
}

/* Public entry point: it checks the library state and the arguments, and owns the parsed list for
   the length of the check. After creation the list is destroyed on every path. */
JvtResult JvtValidateCertificateChain(const JvtVerifier* verifier, const JvtConstBlobRange* certificateChain,
                                      size_t certificateChainSize, JvtCertificateChainUsage chainUsage,
                                      const uint8_t* requiredPurpose, size_t requiredPurposeSize, JvtDatetime timestamp,
                                      JvtSignatureVerificationResultFlags* outVerificationResultFlags)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* chainUsage must lie between CodeSigning and CrlSigning, inclusive, in the enum's order. */
    if (verifier == NULL || certificateChain == NULL || outVerificationResultFlags == NULL ||
        certificateChainSize == 0 || chainUsage < jvtCertificateChainUsageCodeSigning ||
        chainUsage > jvtCertificateChainUsageCrlSigning)
        return jvtErrInvalidArgument;
    /* A required purpose is accepted only for code signing, and then it must point at data. A zero
       size means no purpose is required, and |requiredPurpose| may then be null. */
    if (requiredPurposeSize != 0 && (chainUsage != jvtCertificateChainUsageCodeSigning || requiredPurpose == NULL))
        return jvtErrInvalidArgument;

    JvtList* chain = NULL;
    JvtResult r = JvtListCreate(&chain, DestroyParsedCertificateItem);
    if (r < 0)
        return r;
    r = CheckChain(verifier, certificateChain, certificateChainSize, chainUsage, requiredPurpose, requiredPurposeSize,
                   timestamp, chain, outVerificationResultFlags);
    JvtListDestroy(chain);
    return r;
}
