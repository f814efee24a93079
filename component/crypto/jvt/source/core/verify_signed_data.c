/*
 * Signed-data verification and chain building.
 *
 * VerifySignedData decides nothing itself: every finding goes to the
 * controller, which keeps the flags and answers whether the signer info
 * under verification is still good. A broken rule is a verdict, never an
 * error; errors are slot results, hasher and memory failures.
 */
#include <string.h>

#include "der_time.h"
#include "nstdc.h"
#include "parsed_timestamp_token_info.h"
#include "trust.h"
#include "well_known_oids.h"

/* A chain holds at most this many certificates below its root. */
#define MaxCertificatesBelowRoot 10

/* Expands to the interface's function table by dereferencing |c|, so every use needs a non-null
   interface; nothing here checks for null. */
#define VTBL(c) ((c)->vtbl)

/* ---- Chain building ------------------------------------------------------------ */

static const AsndParsedExtensions* ExtensionsOf(const AsndParsedCertificate* c)
{
    /* Returns a pointer into the certificate's own parsed TBS data. It is not a copy, so it stays
       valid only as long as the certificate does. */
    return &c->parsedTbsCertificate.parsedExtensions;
}

/* A certificate without a subject key identifier extension never matches, whatever |key| holds. A
   match needs both the extension and equal bytes. */
static int HasSubjectKeyId(const AsndParsedCertificate* c, const CBS* key)
{
    const AsndParsedExtensions* ext = ExtensionsOf(c);
    return ext->isSubjectKeyIdentifierSet &&
           AsndIsEqualCbs(&ext->subjectKeyIdentifier.subjectKeyIdentifier, key) == asndErrOk;
}

/* Lookup order: the index when one is given, otherwise a linear scan of the list in list order,
   and then the verifier's extra certificates. When an index is given but misses, the list is not
   scanned at all. The first match wins, and NULL means no source holds the key. */
static const AsndParsedCertificate* FindIssuerCandidate(const JvtVerifier* verifier, const JvtList* parsedCertificates,
                                                        const JvtCertificateIndex* parsedCertificatesIndex,
                                                        const CBS* key)
{
    /* The index replaces the list scan rather than adding to it. Passing both means the list is
       ignored. */
    if (parsedCertificatesIndex != NULL)
    {
        const AsndParsedCertificate* c = JvtCertificateIndex_Find(parsedCertificatesIndex, key);
        if (c != NULL)
            return c;
    }
    else if (parsedCertificates != NULL)
    {
        for (JvtListIterator it = JvtListGetBegin(parsedCertificates); it != JvtListGetEnd(parsedCertificates);
             it = JvtListIteratorGetNext(it))
        {
            const AsndParsedCertificate* c = (const AsndParsedCertificate*)JvtListIteratorGetItem(it);
            if (c != NULL && HasSubjectKeyId(c, key))
                return c;
        }
    }
    /* Extra certificates are the last resort for every lookup, index or not. The parsed
       certificate inside the found record is returned, not the record itself. */
    if (verifier != NULL && verifier->extraCerts != NULL)
    {
        const JvtParsedCertificate* found =
            VTBL(verifier->extraCerts)->FindCertificateByKeyId(verifier->extraCerts, CBS_data(key), CBS_len(key));
        if (found != NULL)
            return &found->parsedCert;
    }
    return NULL;
}

/* Negative controller results propagate as errors. Any non-negative answer becomes jvtOk, so
   callers see only success or failure. */
static JvtResult ReportIncomplete(JvtVerificationControllerInterface* controller,
                                  JvtSignatureVerificationResultFlags flags, const JvtList* chain)
{
    JvtResult r = VTBL(controller)->OnIncompleteCertificateChain(controller, flags, chain);
    return r < 0 ? r : jvtOk;
}

/* Reports in a fixed order: first the failing child and parent pair, then the incomplete chain
   with both the incomplete-chain and invalid-sign flags. If the first report fails, the second is
   never sent. */
static JvtResult ReportSignFailure(JvtVerificationControllerInterface* controller, const AsndParsedCertificate* child,
                                   const AsndParsedCertificate* parent, const JvtList* chain)
{
    JvtResult r = VTBL(controller)->OnCertificateSignCheckFailure(controller, child, parent);
    if (r < 0)
        return r;
    return ReportIncomplete(
        controller, jvtSignatureVerificationIncompleteChain | jvtSignatureVerificationInvalidCertificateSign, chain);
}

/* Walks the issuers from |*key| by key identifiers alone, as far as a chain
 * can go: |walked| receives the certificates below the root (at most
 * MaxCertificatesBelowRoot) and |*key| the key identifier the root must
 * carry. Returns 1 when the walk ended for want of a further certificate
 * (the root is then looked for among the anchors), 0 when the chain ended
 * incomplete: an issuer without an authority key identifier, a certificate
 * that names itself as its issuer (a root placed among the signed data's
 * certificates never ends a chain: roots come only from the anchors), or one
 * certificate too many. */
static int WalkIssuers(const JvtVerifier* verifier, const JvtList* parsedCertificates,
                       const JvtCertificateIndex* parsedCertificatesIndex, CBS* key,
                       const AsndParsedCertificate** walked, size_t* walkedCount)
{
    *walkedCount = 0;
    /* Each pass either returns or adds one certificate to |walked|. The count check stops the loop
       after at most MaxCertificatesBelowRoot additions, so it always ends. */
    for (;;)
    {
        const AsndParsedCertificate* found =
            FindIssuerCandidate(verifier, parsedCertificates, parsedCertificatesIndex, key);
        if (found == NULL)
            return 1;
        const AsndParsedExtensions* ext = ExtensionsOf(found);
        /* The certificate just found cannot point any higher: without an authority key identifier,
           or with an empty one, there is no key left to look up. */
        if (!ext->isAuthorityKeyIdentifierSet || CBS_len(&ext->authorityKeyIdentifier.keyIdentifier) == 0)
            return 0;
        size_t n = *walkedCount;
        /* Only the previous entry is compared. Take a certificate A whose subject and authority
           key identifiers are both K1. A is stored, the key becomes K1 again, A is found again,
           and it equals walked[0], so the walk returns 0. Any longer loop ends instead when the
           count limit is reached. */
        if ((n > 0 && found == walked[n - 1]) || n == MaxCertificatesBelowRoot)
            return 0;
        /* The key moves up to the found certificate's issuer. On a return of 1, |*key| therefore
           holds the authority key identifier of the last walked certificate. */
        walked[(*walkedCount)++] = found;
        *key = ext->authorityKeyIdentifier.keyIdentifier;
    }
}

/* Pushes borrowed pointers in array order, leaf first. If a push fails, the pointers already
   pushed stay in |chain|. */
static JvtResult PushAll(JvtList* chain, const AsndParsedCertificate* const* certificates, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        JvtResult r = JvtListPushBack(chain, (void*)certificates[i]);
        if (r < 0)
            return r;
    }
    return jvtOk;
}

/* |outCertificateChain| must arrive empty, and it leaves holding the leaf first and the root last.
   It holds only pointers borrowed from the signed data's certificates, the extra certificates or
   the anchors. Every broken rule goes to the controller. Only controller, list, validation and
   signature-budget failures come back as negative results. */
JvtResult BuildCertificateChain_Ex(JvtVerificationControllerInterface* controller, der_time_t timestamp,
                                   const JvtList* parsedCertificates,
                                   const JvtCertificateIndex* parsedCertificatesIndex, JvtSignatureChecks* checks,
                                   const CBS* authorityKeyIdentifier, JvtList* outCertificateChain)
{
    if (controller == NULL || authorityKeyIdentifier == NULL || outCertificateChain == NULL ||
        JvtListGetSize(outCertificateChain) != 0)
        return jvtErrInvalidArgument;
    /* The verifier may be NULL. Issuers are then searched only in the list or index, no root is
       ever found, and the chain is reported incomplete. */
    const JvtVerifier* verifier = VTBL(controller)->GetVerifier(controller);
    CBS key = *authorityKeyIdentifier;

    /* Where the chain ends is known from key identifiers alone, so a chain
     * that reaches no trusted root costs no signature check, however many
     * signer infos name it. */
    const AsndParsedCertificate* walked[MaxCertificatesBelowRoot];
    /* Stays 0 when the signer's own key is found nowhere. The walk then returns 1, but no root is
       looked up and the chain is reported incomplete with an empty list. */
    size_t n = 0;
    const JvtParsedCertificate* root = NULL;
    /* The anchors are searched only when the walk ran out of certificates and found at least one,
       and only by the key the last walked certificate names as its issuer. */
    if (WalkIssuers(verifier, parsedCertificates, parsedCertificatesIndex, &key, walked, &n) && n > 0 &&
        verifier != NULL && verifier->anchors != NULL)
        root = VTBL(verifier->anchors)->FindCertificateByKeyId(verifier->anchors, CBS_data(&key), CBS_len(&key));
    /* Covers every way the walk can stop short: no anchor matches, the walk returned 0, or nothing
       was walked. Whatever was walked is still handed to the controller. */
    if (root == NULL)
    {
        JvtResult r = PushAll(outCertificateChain, walked, n);
        if (r < 0)
            return r;
        return ReportIncomplete(controller, jvtSignatureVerificationIncompleteChain, outCertificateChain);
    }

    /* Links from the root down, each reported where it breaks with the chain
     * below it, leaf first, as far as the broken link's child. Each check is
     * made with a key that the root already vouches for: a chain made up
     * under the root's name costs one check however long it is, and no key
     * the input merely carries ever verifies anything. Only the first
     * candidate is ever tried: one key identifier names one issuer. */
    JvtResult r = JvtSignatureChecks_CheckCertificateSign(checks, &root->parsedCert, walked[n - 1]);
    /* Exhausting the signature-check budget aborts the whole verification as an error. Every other
       outcome of a link check is a verdict. */
    if (r == jvtErrTooManySignatureChecks)
        return r;
    /* Any result other than jvtOk counts as a broken top link. The whole walked chain is reported,
       with the topmost walked certificate as the child. */
    if (r != jvtOk)
    {
        r = PushAll(outCertificateChain, walked, n);
        return r < 0 ? r : ReportSignFailure(controller, walked[n - 1], &root->parsedCert, outCertificateChain);
    }
    /* Goes top-down, checking that walked[i] signs walked[i - 1]. Example with n = 3 and walked =
       [leaf, mid, top]: the root checked top above, i = 2 checks mid, and i = 1 checks leaf. If
       the check at i = 1 fails, only walked[0] (the leaf) is pushed. With n = 1 the loop does not
       run. */
    for (size_t i = n - 1; i > 0; --i)
    {
        /* Each key used here was itself verified one step earlier, so no key is trusted just
           because the input carries it. */
        r = JvtSignatureChecks_CheckCertificateSign(checks, walked[i], walked[i - 1]);
        if (r == jvtErrTooManySignatureChecks)
            return r;
        if (r != jvtOk)
        {
            r = PushAll(outCertificateChain, walked, i);
            return r < 0 ? r : ReportSignFailure(controller, walked[i - 1], walked[i], outCertificateChain);
        }
    }
    /* Reached only when every link verified. The full chain is pushed, and then the root is
       appended last. */
    r = PushAll(outCertificateChain, walked, n);
    if (r < 0)
        return r;

    r = JvtListPushBack(outCertificateChain, (void*)&root->parsedCert);
    if (r < 0)
        return r;
    /* The controller sees the built chain before validation runs, so it can react to the chain
       even if validation then fails. */
    r = VTBL(controller)->OnBuiltCertificateChain(controller, outCertificateChain);
    if (r < 0)
        return r;
    /* The verifier is non-null here because a root was found through it. Validation findings
       collect in |flags|, starting from zero, at the signer's signing time. */
    JvtSignatureVerificationResultFlags flags = 0;
    r = JvtValidateChainInternal(verifier->revocationChecker, VTBL(controller)->GetCertificateChainUsage(controller),
                                 timestamp, outCertificateChain, &flags);
    if (r < 0)
        return r;
    /* The controller's answer is returned as it stands, so a non-negative value other than jvtOk
       can reach the caller. */
    return VTBL(controller)->OnValidatedCertificateChain(controller, outCertificateChain, flags);
}

/* Builds without a certificate index and without a shared check budget, so issuers are found by
   scanning |parsedCertificates|. */
JvtResult BuildCertificateChain(JvtVerificationControllerInterface* controller, der_time_t timestamp,
                                const JvtList* parsedCertificates, const CBS* authorityKeyIdentifier,
                                JvtList* outCertificateChain)
{
    return BuildCertificateChain_Ex(controller, timestamp, parsedCertificates, NULL, NULL, authorityKeyIdentifier,
                                    outCertificateChain);
}

/* ---- Signed attributes, digests, signatures ------------------------------------ */

JvtResult ProcessSignedAttributes(const JvtParsedAttributes* parsedAttributes, const CBS* supposedContentTypeOid,
                                  const CBS* supposedMessageDigest, const der_time_t* supposedSigningTime)
{
    /* A missing or empty attribute list is a format error, not a mismatch. */
    if (parsedAttributes == NULL || parsedAttributes->parsedAttributes == NULL ||
        JvtListGetSize(parsedAttributes->parsedAttributes) == 0)
        return jvtErrInvalidFormat;
    /* One flag per recognised type. Each one rejects a repeated attribute of its type and proves
       that the attribute was present. */
    int seenContentType = 0, seenDigest = 0, seenTime = 0;
    const JvtList* list = parsedAttributes->parsedAttributes;
    for (JvtListIterator it = JvtListGetBegin(list); it != JvtListGetEnd(list); it = JvtListIteratorGetNext(it))
    {
        const JvtParsedAttribute* a = (const JvtParsedAttribute*)JvtListIteratorGetItem(it);
        int isContentType = AsndIsEqualCbs(&a->attributeType, AsndOidCmsAttribute_ContentType()) == asndErrOk;
        int isDigest = AsndIsEqualCbs(&a->attributeType, AsndOidCmsAttribute_MessageDigest()) == asndErrOk;
        /* The signing-time attribute counts only when the caller supplies a time. Without one it
           is skipped like any other unrecognised attribute. */
        int isTime = supposedSigningTime != NULL &&
                     AsndIsEqualCbs(&a->attributeType, AsndOidCmsAttribute_SigningTime()) == asndErrOk;
        /* Attributes of any other type are ignored and may appear any number of times. */
        if (!isContentType && !isDigest && !isTime)
            continue;
        int* seen = isContentType ? &seenContentType : isDigest ? &seenDigest : &seenTime;
        /* Each recognised attribute must appear at most once and carry exactly one value. A second
           copy is rejected even when it matches. */
        if (*seen || JvtListGetSize(a->attributeValues) != 1)
            return jvtErrInvalidFormat;
        *seen = 1;
        CBS value = *(const CBS*)JvtListGetFront(a->attributeValues);
        if (isTime)
        {
            der_time_t time = 0;
            /* The value must be exactly one DER time. Trailing bytes make it malformed. */
            if (!CBS_get_asn1_time(&value, &time) || CBS_len(&value) != 0)
                return jvtErrInvalidFormat;
            /* Decoded times must be equal exactly. jvtErrNotMatched is kept apart from
               jvtErrInvalidFormat so callers can report a value mismatch rather than malformed
               content. */
            if (time != *supposedSigningTime)
                return jvtErrNotMatched;
            continue;
        }
        CBS contents;
        /* The content type must be an OBJECT IDENTIFIER (tag 0x06) and the message digest an OCTET
           STRING (tag 0x04), each filling the whole value. */
        if (!CBS_get_asn1(&value, &contents, isContentType ? 0x06u : 0x04u) || CBS_len(&value) != 0)
            return jvtErrInvalidFormat;
        /* Only the content bytes are compared, so the supposed values are raw OID or digest bytes
           without their tag and length. */
        if (AsndIsEqualCbs(&contents, isContentType ? supposedContentTypeOid : supposedMessageDigest) != asndErrOk)
            return jvtErrNotMatched;
    }
    /* A list that matches everything it contains can still fail here if a required attribute is
       missing: the content type, the digest, and the signing time whenever a time was supplied. */
    if (!seenContentType || !seenDigest || (supposedSigningTime != NULL && !seenTime))
        return jvtErrInvalidFormat;
    return jvtOk;
}

/* |signedAttributes| must be the raw encoding, beginning with the implicit [0] tag byte 0xA0. On
   success the caller owns |*outDigest| and frees it with NstdcFree. On failure both outputs are
   left untouched. */
JvtResult CalculateSignedAttributesDigest(JvtHashAlgorithmId hashAlgorithm, const CBS* signedAttributes,
                                          uint8_t** outDigest, size_t* outDigestSize)
{
    if (signedAttributes == NULL || CBS_len(signedAttributes) == 0 || CBS_data(signedAttributes)[0] != 0xA0)
        return jvtErrInvalidFormat;
    JvtHasher* hasher = NULL;
    JvtResult r = JvtCreateHasher(hashAlgorithm, &hasher);
    if (r < 0)
        return r;
    /* The buffer size comes from the hasher, so it always fits the chosen algorithm's digest. */
    size_t size = JvtGetHashDigestSize(hasher);
    uint8_t* digest = (uint8_t*)NstdcAlloc(size);
    if (digest == NULL)
    {
        JvtDeleteHasher(hasher);
        return jvtErrBadAlloc;
    }
    /* RFC 5652: the digest covers the attributes with the SET OF identifier
     * in place of the implicit [0]. */
    static const uint8_t setOf = 0x31;
    /* Only the tag byte is replaced. Encoded attributes A0 82 01 23 … are hashed as 31 82 01 23 …,
       with the length bytes and contents kept as they are. */
    r = JvtUpdateHasher(hasher, &setOf, 1);
    if (r >= 0)
        r = JvtUpdateHasher(hasher, CBS_data(signedAttributes) + 1, CBS_len(signedAttributes) - 1);
    if (r >= 0)
        r = JvtFinalizeHasher(hasher, digest, size);
    /* The hasher is deleted on both success and failure. The digest buffer is freed only when
       hashing failed, since otherwise it is handed to the caller. */
    JvtDeleteHasher(hasher);
    if (r < 0)
    {
        NstdcFree(digest);
        return r;
    }
    *outDigest = digest;
    *outDigestSize = size;
    return jvtOk;
}

/* Passes no JvtSignatureChecks, so this check is not counted against any verification's budget. */
JvtResult CheckSignature(const CBS* signature, const CBS* digestAlgorithmOid, const uint8_t* digest, size_t digestSize,
                         const CBS* subjectPublicKey, const CBS* subjectPublicKeyAlgorithmParameters)
{
    return JvtSignatureChecks_CheckSignature(NULL, signature, digestAlgorithmOid, digest, digestSize, subjectPublicKey,
                                             subjectPublicKeyAlgorithmParameters);
}

/* Both algorithm identifiers must have empty parameters. Only the two GOST 2012 families, 256 and
   512, are accepted, and each only with the digest of the same size. Every other pair yields 0. */
int IsDigestAlgorithmCompatibleWithSignatureAlgorithm(const AsndAlgorithmIdentifier* digestAlgorithm,
                                                      const AsndAlgorithmIdentifier* signatureAlgorithm)
{
    /* Non-empty parameters reject the pair even when the OIDs would match. */
    if (CBS_len(&digestAlgorithm->algorithmParameters) != 0 || CBS_len(&signatureAlgorithm->algorithmParameters) != 0)
        return 0;
    const CBS* sig = &signatureAlgorithm->algorithmOid;
    const CBS* dig = &digestAlgorithm->algorithmOid;
    if (AsndIsEqualCbs(sig, AsndOidSignature_SignwithdigestGost2012_256()) == asndErrOk ||
        AsndIsEqualCbs(sig, AsndOidSignature_Gost2012_256()) == asndErrOk)
        return AsndIsEqualCbs(dig, AsndOidDigest_Gost2012_256()) == asndErrOk;
    if (AsndIsEqualCbs(sig, AsndOidSignature_SignwithdigestGost2012_512()) == asndErrOk ||
        AsndIsEqualCbs(sig, AsndOidSignature_Gost2012_512()) == asndErrOk)
        return AsndIsEqualCbs(dig, AsndOidDigest_Gost2012_512()) == asndErrOk;
    /* Any signature algorithm outside the two accepted families is incompatible. */
    return 0;
}

/* ---- Signed data ------------------------------------------------------------------ */

static JvtResult ReportMalformed(JvtVerificationControllerInterface* controller)
{
    /* Positive controller answers are collapsed to jvtOk, so malformed content is a verdict and
       only negative results end the caller. */
    JvtResult r =
        VTBL(controller)->OnSignatureVerificationResultFlags(controller, jvtSignatureVerificationMalformedContent);
    return r < 0 ? r : jvtOk;
}

/* A NULL list counts as absent. Each listed identifier is converted and compared, so two different
   encodings of the same hash both match. */
static int IsDigestAlgorithmPresent(const JvtList* digestAlgorithms, JvtHashAlgorithmId algorithm)
{
    if (digestAlgorithms == NULL)
        return 0;
    for (JvtListIterator it = JvtListGetBegin(digestAlgorithms); it != JvtListGetEnd(digestAlgorithms);
         it = JvtListIteratorGetNext(it))
        if (JvtConvertDigestAlgorithmToHashAlgorithmId((const AsndAlgorithmIdentifier*)JvtListIteratorGetItem(it)) ==
            algorithm)
            return 1;
    return 0;
}

/* Reads the signing time of the token's only signer: the time both chains
 * are validated at. */
static int ReadTokenSigningTime(const JvtParsedSignedData* token, der_time_t* outTime)
{
    /* A token with zero signers or more than one gives no signing time. */
    if (JvtListGetSize(token->signerInfos) != 1)
        return 0;
    const JvtParsedSignerInfo* tokenSigner = (const JvtParsedSignerInfo*)JvtListGetFront(token->signerInfos);
    /* A NULL result leaves |*outTime| untouched and reports 0. */
    const CBS* value =
        LocateAttributeWithSingleValue(&tokenSigner->parsedSignedAttrs, AsndOidCmsAttribute_SigningTime());
    if (value == NULL)
        return 0;
    CBS in = *value;
    der_time_t time = 0;
    /* Trailing bytes after the time make the time unusable. */
    if (!CBS_get_asn1_time(&in, &time) || CBS_len(&in) != 0)
        return 0;
    *outTime = time;
    return 1;
}

/* Shared by every signer info of one VerifySignedData_Ex call. |contentType|, |contentDigest| and
   |chain| are owned by that call and live only until it returns. |chain| is reused and cleared for
   each signer. */
typedef struct SignerContext
{
    JvtVerificationControllerInterface* controller;
    const JvtParsedSignedData* signedData;
    const CBS* contentType;
    const uint8_t* contentDigest;
    size_t contentDigestSize;
    JvtList* chain;
    /* The signed data's certificates by key identifier, and the signature
     * checks of the whole verification, every signer info's token
     * included. */
    const JvtCertificateIndex* certificates;
    JvtSignatureChecks* checks;
} SignerContext;

/* Unlike ReportMalformed, this passes the controller's answer through unchanged. */
static JvtResult ReportFlags(JvtVerificationControllerInterface* controller, JvtSignatureVerificationResultFlags bits)
{
    return VTBL(controller)->OnSignatureVerificationResultFlags(controller, bits);
}

/* The checks of the time-stamp token that counter-signs |signer|: its
 * content is a time-stamp token info whose imprint is the digest of the
 * signer's signature; it has one signer, with a digest algorithm the token
 * lists and its signature algorithm accepts; that signer's chain builds, its
 * signature verifies over its signed attributes, and those name the token
 * info and its digest. A rule broken is reported and ends the checks with 0,
 * an error ends them with the error. */
static JvtResult CheckCounterSignatureSteps(const SignerContext* sc, const JvtParsedSignerInfo* signer,
                                            const JvtParsedSignedData* token, der_time_t signingTime)
{
    JvtVerificationControllerInterface* controller = sc->controller;
    CBS type, tstInfo;
    AsndParsedTimestampTokenInfo info;
    AsndParsedTimestampTokenInfoInit(&info);
    /* A token that is not a time-stamp token info, or that does not parse, is malformed content
       rather than an error. */
    if (AsndParseEncapsulatedContentInfo(token->encapContentInfo, &type, &tstInfo) != asndErrOk ||
        AsndIsEqualCbs(&type, AsndOidCmsContentType_TimestampTokenInfo()) != asndErrOk ||
        AsndPrepareParsedTimestampTokenInfo(tstInfo, &info) != asndErrOk)
        return ReportFlags(controller, jvtSignatureVerificationMalformedContent);
    /* The imprint algorithm comes from the token info itself, not from either signer's digest
       algorithm. */
    JvtHashAlgorithmId imprintAlgorithm = JvtConvertDigestAlgorithmToHashAlgorithmId(&info.hashAlgorithm);
    if (imprintAlgorithm == jvtHashAlgorithmInvalid)
        return ReportFlags(controller, jvtSignatureVerificationMalformedContent);

    uint8_t* imprint = NULL;
    size_t imprintSize = 0;
    /* The imprint covers the signer's signature value bytes, which binds the time stamp to this
       one signature. */
    JvtResult r = JvtCalculateDataDigest(imprintAlgorithm, signer->signature, &imprint, &imprintSize);
    if (r < 0)
        return r;
    /* The comparison checks both length and bytes, so a digest of the wrong size never matches.
       The temporary digest is freed before the verdict is reported. */
    int imprintMatches = CBS_mem_equal(&info.hashedMessage, imprint, imprintSize);
    NstdcFree(imprint);
    if (!imprintMatches)
        return ReportFlags(controller, jvtSignatureVerificationSignatureValueNotMatched);

    if (JvtListGetSize(token->signerInfos) != 1)
        return ReportFlags(controller, jvtSignatureVerificationMalformedContent);
    const JvtParsedSignerInfo* tokenSigner = (const JvtParsedSignerInfo*)JvtListGetFront(token->signerInfos);
    JvtHashAlgorithmId tokenAlgorithm = JvtConvertDigestAlgorithmToHashAlgorithmId(&tokenSigner->digestAlgorithm);
    /* The token signer's algorithm must convert, must be listed in the token's digest algorithms,
       and must pair with its own signature algorithm. */
    if (tokenAlgorithm == jvtHashAlgorithmInvalid ||
        !IsDigestAlgorithmPresent(token->digestAlgorithms, tokenAlgorithm) ||
        !IsDigestAlgorithmCompatibleWithSignatureAlgorithm(&tokenSigner->digestAlgorithm,
                                                           &tokenSigner->signatureAlgorithm))
        return ReportFlags(controller, jvtSignatureVerificationMalformedContent);

    /* A separate list from |sc->chain|, so the content chain built later is not disturbed. */
    JvtList* chain = NULL;
    r = JvtListCreate(&chain, NULL);
    if (r < 0)
        return r;
    /* The TSA chain is built from the token's own certificates, without an index. It is validated
       at the signing time and draws on the same check budget as the content chain. */
    r = BuildCertificateChain_Ex(controller, signingTime, token->certificates, NULL, sc->checks,
                                 &tokenSigner->subjectKeyIdentifier, chain);
    /* Read before the list is destroyed. The list holds only borrowed pointers into the token's
       certificates or the verifier's sets, so the leaf stays usable here. It is NULL when nothing
       was found. */
    const AsndParsedCertificate* tsaLeaf = (const AsndParsedCertificate*)JvtListGetFront(chain);
    JvtListDestroy(chain);
    if (r < 0)
        return r;
    /* The chain's findings already went to the controller. Whether they end this signer is its
       decision, and a bad signer gets no further checks. */
    if (!VTBL(controller)->IsCurrentSignerInfoGood(controller) || tsaLeaf == NULL)
        return jvtOk;

    uint8_t* digest = NULL;
    size_t digestSize = 0;
    /* The token signer's signature is checked over its signed attributes, hashed with the token's
       own algorithm and checked under the TSA leaf's key. */
    r = CalculateSignedAttributesDigest(tokenAlgorithm, &tokenSigner->signedAttrs, &digest, &digestSize);
    if (r < 0)
        return r;
    const AsndParsedTbsCertificate* tsaTbs = &tsaLeaf->parsedTbsCertificate;
    r = JvtSignatureChecks_CheckSignature(
        sc->checks, &tokenSigner->signature, &tokenSigner->digestAlgorithm.algorithmOid, digest, digestSize,
        &tsaTbs->subjectPublicKey, &tsaTbs->subjectPublicKeyAlgorithm.algorithmParameters);
    NstdcFree(digest);
    /* Only budget exhaustion is returned as an error. Any other negative result from the signature
       check is reported as a value mismatch. */
    if (r == jvtErrTooManySignatureChecks)
        return r;
    if (r < 0)
        return ReportFlags(controller, jvtSignatureVerificationSignatureValueNotMatched);

    uint8_t* tstDigest = NULL;
    size_t tstDigestSize = 0;
    /* The token signer's message-digest attribute must equal this digest of the token info. Its
       signing-time attribute must equal the time read earlier, and its content type must name a
       token info. */
    r = JvtCalculateDataDigest(tokenAlgorithm, tstInfo, &tstDigest, &tstDigestSize);
    if (r < 0)
        return r;
    CBS supposedDigest;
    CBS_init(&supposedDigest, tstDigest, tstDigestSize);
    r = ProcessSignedAttributes(&tokenSigner->parsedSignedAttrs, AsndOidCmsContentType_TimestampTokenInfo(),
                                &supposedDigest, &signingTime);
    NstdcFree(tstDigest);
    if (r == jvtErrNotMatched)
        return ReportFlags(controller, jvtSignatureVerificationSignatureValueNotMatched);
    /* Every other failure of the attribute checks, including a duplicate or missing attribute, is
       malformed content. */
    if (r < 0)
        return ReportFlags(controller, jvtSignatureVerificationMalformedContent);
    return jvtOk;
}

/* The signer info's time-stamp token, parsed into |token|, and the signing
 * time it gives. A signer info without a usable token can never be trusted:
 * |verdict| then says why and nothing else is checked. */
static JvtResult ReadTimestampToken(const JvtParsedSignerInfo* signer, JvtParsedSignedData* token,
                                    JvtSignatureVerificationResultFlags* verdict, der_time_t* signingTime)
{
    /* The content signer's own digest and signature algorithms are checked here, before any token
       work. An incompatible pair and a missing counter-signature give the same verdict. */
    const CBS* counterSignature = LocateCounterSignatureAttribute(&signer->parsedUnsignedAttrs);
    if (!IsDigestAlgorithmCompatibleWithSignatureAlgorithm(&signer->digestAlgorithm, &signer->signatureAlgorithm) ||
        counterSignature == NULL)
    {
        *verdict = jvtSignatureVerificationMalformedContent;
        return jvtOk;
    }
    /* A counter-signature that is present but cannot be parsed, or that gives no signing time,
       adds the counter-signature-used flag to the verdict. The time is reset to 0. */
    if (ParseCounterSignatureSignedData(counterSignature, token) < 0 || !ReadTokenSigningTime(token, signingTime))
    {
        *verdict = jvtSignatureVerificationMalformedContent | jvtSignatureVerificationCounterSignatureUsed;
        *signingTime = 0;
    }
    return jvtOk;
}

/* The content chain from the signer's key identifier, validated at the
 * signing time; a chain that reaches a root is then asked for the required
 * purpose and, when that holds, for the revocation of the signature. */
static JvtResult BuildContentChain(const SignerContext* sc, const JvtParsedSignerInfo* signer, der_time_t signingTime)
{
    /* Begin and end reports bracket chain building, but the end report is skipped on every early
       return below. */
    JvtVerificationControllerInterface* controller = sc->controller;
    JvtResult r = VTBL(controller)->OnContentChainBuildingBegin(controller);
    if (r < 0)
        return r;
    /* The content chain uses the prebuilt index, so the signed data's certificate list is not
       scanned. */
    r = BuildCertificateChain_Ex(controller, signingTime, sc->signedData->certificates, sc->certificates, sc->checks,
                                 &signer->subjectKeyIdentifier, sc->chain);
    /* A chain shorter than 2 never reached a root, because a chain with a root holds at least the
       leaf and the root. The result of building may be a non-negative controller answer and is
       returned unchanged. */
    if (r < 0 || !VTBL(controller)->IsCurrentSignerInfoGood(controller) || JvtListGetSize(sc->chain) < 2)
        return r;

    const AsndParsedCertificate* leaf = (const AsndParsedCertificate*)JvtListGetFront(sc->chain);
    const AsndParsedCertificate* root = (const AsndParsedCertificate*)JvtListGetBack(sc->chain);
    const AsndParsedExtensions* leafExt = ExtensionsOf(leaf);
    JvtSignatureVerificationResultFlags flags = 0;
    /* A leaf without a purposes extension is still handed to the controller, as an empty list, so
       the controller decides what a missing extension means. */
    if (leafExt->isCertificatePurposesSet)
        r = VTBL(controller)
                ->CheckContentLeafCertificatePurposes(controller, leafExt->certificatePurposes.certificatePurposes,
                                                      leafExt->certificatePurposes.certificatePurposesSize, &flags);
    else
        r = VTBL(controller)->CheckContentLeafCertificatePurposes(controller, NULL, 0, &flags);
    if (r < 0)
        return r;
    /* Revocation is asked only while |flags| stays below 0x100. The same threshold is checked
       again afterwards, so a revocation finding at or above it withholds the trusted flag. */
    if (flags < 0x100)
    {
        r = VTBL(controller)
                ->CheckSignatureRevocation(controller, &root->parsedTbsCertificate.serialNumber,
                                           &leaf->parsedTbsCertificate.serialNumber, &flags);
        if (r < 0)
            return r;
        if (flags < 0x100)
            flags |= jvtSignatureVerificationTrusted;
    }
    /* The end report always carries the purpose and revocation flags, whether or not the trusted
       flag was added. */
    return VTBL(controller)->OnContentChainBuildingEnd(controller, sc->chain, flags);
}

/* The content signature under the chain's leaf: over the signed attributes
 * when there are any, else over the content digest itself. A signature that
 * does not hold is a verdict in |verdict|. */
static JvtResult CheckContentSignature(const SignerContext* sc, const JvtParsedSignerInfo* signer,
                                       JvtSignatureVerificationResultFlags* verdict)
{
    /* Callers reach this only with a chain of at least two certificates, so the front is a real
       leaf. */
    const AsndParsedCertificate* leaf = (const AsndParsedCertificate*)JvtListGetFront(sc->chain);
    const uint8_t* digest = sc->contentDigest;
    size_t digestSize = sc->contentDigestSize;
    uint8_t* attributesDigest = NULL;
    /* With signed attributes, the signature covers their digest, and the attributes must name the
       content type and the content digest. Without them, the signature covers the content digest
       itself. */
    if (CBS_len(&signer->signedAttrs) > 0)
    {
        CBS supposedDigest;
        CBS_init(&supposedDigest, sc->contentDigest, sc->contentDigestSize);
        /* No signing time is passed, so a signing-time attribute among the content signer's
           attributes is ignored here. */
        JvtResult r = ProcessSignedAttributes(&signer->parsedSignedAttrs, sc->contentType, &supposedDigest, NULL);
        if (r < 0)
        {
            *verdict = r == jvtErrNotMatched ? jvtSignatureVerificationSignatureValueNotMatched
                                             : jvtSignatureVerificationMalformedContent;
            return jvtOk;
        }
        JvtHashAlgorithmId algorithm = JvtConvertDigestAlgorithmToHashAlgorithmId(&signer->digestAlgorithm);
        if (algorithm == jvtHashAlgorithmInvalid)
        {
            *verdict = jvtSignatureVerificationMalformedContent;
            return jvtOk;
        }
        /* |digestSize| now describes the attributes' digest, not the content's. */
        r = CalculateSignedAttributesDigest(algorithm, &signer->signedAttrs, &attributesDigest, &digestSize);
        if (r < 0)
            return r;
        digest = attributesDigest;
    }
    const AsndParsedTbsCertificate* leafTbs = &leaf->parsedTbsCertificate;
    JvtResult r = JvtSignatureChecks_CheckSignature(
        sc->checks, &signer->signature, &signer->digestAlgorithm.algorithmOid, digest, digestSize,
        &leafTbs->subjectPublicKey, &leafTbs->subjectPublicKeyAlgorithm.algorithmParameters);
    /* The attributes digest is freed before the result is looked at, so no path leaks it. */
    NstdcFree(attributesDigest);
    if (r == jvtErrTooManySignatureChecks)
        return r;
    if (r < 0)
        *verdict = jvtSignatureVerificationSignatureValueNotMatched;
    return jvtOk;
}

/* The time-stamp counter-signature, between its begin and end reports; the
 * signer info is trusted when it is still good after it. */
static JvtResult CheckCounterSignature(const SignerContext* sc, const JvtParsedSignerInfo* signer,
                                       const JvtParsedSignedData* token, der_time_t signingTime,
                                       JvtSignatureVerificationResultFlags* verdict)
{
    JvtVerificationControllerInterface* controller = sc->controller;
    /* Nothing has started yet when the begin report fails, so no end report is sent. */
    JvtResult r = VTBL(controller)->OnCounterSignatureVerificationBegin(controller);
    if (r < 0)
        return r;
    JvtResult stepsResult = CheckCounterSignatureSteps(sc, signer, token, signingTime);
    /* On an error the end report is still sent, with no flags, so begin and end stay paired. The
       steps' error wins unless the end report itself fails. */
    if (stepsResult < 0)
    {
        r = VTBL(controller)->OnCounterSignatureVerificationEnd(controller, 0);
        return r < 0 ? r : stepsResult;
    }
    /* The controller is asked twice. The verdict reflects its state after the end report, which
       may differ from the flag the report carried. */
    int good = VTBL(controller)->IsCurrentSignerInfoGood(controller);
    r = VTBL(controller)->OnCounterSignatureVerificationEnd(controller, good ? jvtSignatureVerificationTrusted : 0);
    if (r < 0)
        return r;
    *verdict = VTBL(controller)->IsCurrentSignerInfoGood(controller) ? jvtSignatureVerificationTrusted : 0;
    return jvtOk;
}

/* Verifies one signer info: its time-stamp token, its content chain, its
 * content signature and the token's counter-signature, each step only while
 * the signer is still good. |verdict| and |signingTime| receive the
 * outcome. */
static JvtResult VerifySignerInfo(const SignerContext* sc, const JvtParsedSignerInfo* signer,
                                  JvtParsedSignedData* token, JvtSignatureVerificationResultFlags* verdict,
                                  der_time_t* signingTime)
{
    /* The steps run in a fixed order: token, content chain, content signature, counter-signature.
       Each step runs only while no verdict is set and the controller still calls the signer good. */
    JvtVerificationControllerInterface* controller = sc->controller;
    *verdict = 0;
    *signingTime = 0;
    JvtResult r = ReadTimestampToken(signer, token, verdict, signingTime);
    /* A signer without a usable token gets no chain at all, and its verdict is already final. */
    if (r < 0 || *verdict != 0)
        return r;
    r = BuildContentChain(sc, signer, *signingTime);
    if (r < 0)
        return r;
    /* A chain that reached no root, or a signer the controller rejected, ends with verdict 0. The
       findings already sit with the controller. */
    if (!VTBL(controller)->IsCurrentSignerInfoGood(controller) || JvtListGetSize(sc->chain) < 2)
        return jvtOk;
    r = CheckContentSignature(sc, signer, verdict);
    if (r < 0 || *verdict != 0)
        return r;
    return CheckCounterSignature(sc, signer, token, *signingTime, verdict);
}

static JvtResult VerifySignerInfos(JvtVerificationControllerInterface* controller,
                                   const JvtParsedSignedData* signedData, SignerContext* sc)
{
    size_t processed = 0;
    const JvtList* signers = signedData->signerInfos;
    for (JvtListIterator it = JvtListGetBegin(signers); it != JvtListGetEnd(signers); it = JvtListIteratorGetNext(it))
    {
        /* The controller may stop the loop before every signer info is seen. */
        if (!VTBL(controller)->IsNextSignerInfoRequired(controller))
            break;
        const JvtParsedSignerInfo* signer = (const JvtParsedSignerInfo*)JvtListIteratorGetItem(it);
        /* Signers whose digest algorithm differs from the content digest's algorithm are skipped
           without any report and are not counted. */
        if (JvtConvertDigestAlgorithmToHashAlgorithmId(&signer->digestAlgorithm) !=
            controller->encapsulatedContentInfoDigestAlgorithm)
            continue;
        /* The list is cleared before the begin report, so no pointers from the previous signer
           remain. */
        JvtListClear(sc->chain);
        JvtResult r = VTBL(controller)->OnSignerInfoVerificationBegin(controller, signer);
        if (r < 0)
            return r;
        /* Each signer gets a fresh token, destroyed before the next signer starts. */
        JvtParsedSignedData* token = NULL;
        r = JvtParsedSignedData_Create(&token);
        if (r < 0)
            return r;
        JvtSignatureVerificationResultFlags verdict = 0;
        der_time_t signingTime = 0;
        r = VerifySignerInfo(sc, signer, token, &verdict, &signingTime);
        /* The chain borrows the token's certificates. */
        JvtListClear(sc->chain);
        JvtParsedSignedData_Destroy(token);
        if (r < 0)
            return r;
        /* The end report is sent only when verification returned no error. Its signing time is 0
           when the token was unusable. */
        r = VTBL(controller)->OnSignerInfoVerificationEnd(controller, signer, signingTime, verdict);
        if (r < 0)
            return r;
        processed++;
    }
    /* When no signer info was processed, because all were skipped or the controller declined the
       first, the signed data as a whole is reported malformed. */
    return processed == 0 ? ReportMalformed(controller) : jvtOk;
}

/* Uses a check budget of its own, which lives only for this call and is cleaned afterwards. */
JvtResult VerifySignedData(JvtVerificationControllerInterface* controller, const JvtParsedSignedData* signedData)
{
    JvtSignatureChecks checks;
    JvtSignatureChecks_Init(&checks);
    JvtResult r = VerifySignedData_Ex(controller, signedData, &checks);
    JvtSignatureChecks_Clean(&checks);
    return r;
}

/* Takes the caller's budget, so a limit on signature checks can span several verifications. */
JvtResult VerifySignedData_Ex(JvtVerificationControllerInterface* controller, const JvtParsedSignedData* signedData,
                              JvtSignatureChecks* checks)
{
    if (controller == NULL || signedData == NULL)
        return jvtErrInvalidArgument;
    CBS contentType, content;
    /* The controller's content digest algorithm must be listed in the signed data, and the
       encapsulated content must parse. Otherwise the signed data is reported malformed. */
    if (!IsDigestAlgorithmPresent(signedData->digestAlgorithms, controller->encapsulatedContentInfoDigestAlgorithm) ||
        AsndParseEncapsulatedContentInfo(signedData->encapContentInfo, &contentType, &content) != asndErrOk)
        return ReportMalformed(controller);

    uint8_t* contentDigest = NULL;
    size_t contentDigestSize = 0;
    /* The content is digested once here, and the same digest is shared by every signer info. */
    JvtResult r =
        CalculateEncapsulatedContentInfoDigest(controller->encapsulatedContentInfoDigestAlgorithm,
                                               signedData->encapContentInfo, &contentDigest, &contentDigestSize);
    /* A format failure in the content is a verdict. Any other failure, such as a hasher or memory
       failure, propagates as an error. */
    if (r == jvtErrInvalidFormat)
        return ReportMalformed(controller);
    if (r < 0)
        return r;

    JvtList* chain = NULL;
    r = JvtListCreate(&chain, NULL);
    if (r < 0)
    {
        NstdcFree(contentDigest);
        return r;
    }
    /* Signed data without signer infos is reported malformed, but the cleanup below still runs. */
    if (signedData->signerInfos == NULL || JvtListGetSize(signedData->signerInfos) == 0)
    {
        r = ReportMalformed(controller);
    }
    else
    {
        JvtCertificateIndex certificates;
        /* The index covers only the signed data's certificates. If building it fails, that failure
           is the result and no signer is verified. */
        r = JvtCertificateIndex_Build(signedData->certificates, &certificates);
        if (r >= 0)
        {
            /* Points at this function's locals and buffers, which stay valid only until
               VerifySignerInfos returns. */
            SignerContext sc = {controller,        signedData, &contentType,  contentDigest,
                                contentDigestSize, chain,      &certificates, checks};
            r = VerifySignerInfos(controller, signedData, &sc);
            JvtCertificateIndex_Clean(&certificates);
        }
    }
    /* The list and the content digest are released on every path that reaches here, whatever the
       result. */
    JvtListDestroy(chain);
    NstdcFree(contentDigest);
    return r;
}
