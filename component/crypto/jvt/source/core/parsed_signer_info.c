/*
 * Fills a JvtParsedSignerInfo from one encoded SignerInfo. A visitor stores the identifier, both
 * algorithms, the signature and both attribute sets as views, and afterwards each non-empty
 * attribute set is parsed into its JvtParsedAttributes record. Init must run first, since it
 * empties every view and prepares both attribute records. Destroy releases those two records but
 * not the struct itself, which its owner frees, as DestroySignerInfo does.
 */
#include "jvt_parsed_objects.h"
#include "signer_info_parser.h"

JvtResult JvtParsedSignerInfoInit(JvtParsedSignerInfo* signerInfo)
{
    if (signerInfo == NULL)
        return jvtErrInvalidArgument;
    signerInfo->subjectKeyIdentifier = AsndMakeEmptyCbs();
    AsndAlgorithmIdentifierInit(&signerInfo->digestAlgorithm);
    AsndAlgorithmIdentifierInit(&signerInfo->signatureAlgorithm);
    signerInfo->signedAttrs = AsndMakeEmptyCbs();
    signerInfo->signature = AsndMakeEmptyCbs();
    signerInfo->unsignedAttrs = AsndMakeEmptyCbs();
    /* Both attribute pointers are set before either init runs, so both hold a known value even
       when the first init fails. */
    signerInfo->parsedSignedAttrs.parsedAttributes = NULL;
    signerInfo->parsedUnsignedAttrs.parsedAttributes = NULL;

    JvtResult result = JvtParsedAttributesInit(&signerInfo->parsedSignedAttrs);
    if (result != jvtOk)
        return result;
    result = JvtParsedAttributesInit(&signerInfo->parsedUnsignedAttrs);
    if (result != jvtOk)
    {
        /* The first init is undone so that a failed Init leaves nothing for the caller to destroy. */
        JvtParsedAttributesDestroy(&signerInfo->parsedSignedAttrs);
        return result;
    }
    return jvtOk;
}

void JvtParsedSignerInfoDestroy(JvtParsedSignerInfo* signerInfo)
{
    if (signerInfo == NULL)
        return;
    JvtParsedAttributesDestroy(&signerInfo->parsedSignedAttrs);
    JvtParsedAttributesDestroy(&signerInfo->parsedUnsignedAttrs);
}

/* ---- Signer-info visitor ------------------------------------------------- */

typedef struct JvtSignerInfoVisitor
{
    AsndSignerInfoVisitorInterface base;
    /* Target casts base back to this struct, so base must stay the first member. */
    JvtParsedSignerInfo* parsedSignerInfo;
} JvtSignerInfoVisitor;

static JvtParsedSignerInfo* Target(AsndSignerInfoVisitorInterface* base)
{
    return ((JvtSignerInfoVisitor*)base)->parsedSignerInfo;
}

static AsndResult OnVersion(AsndSignerInfoVisitorInterface* base, uint64_t version)
{
    (void)base;
    (void)version;
    return asndErrOk;
}

/* The issuer and serial number are not kept: such a signer matches only a
 * certificate whose key identifier is empty. */
static AsndResult OnIssuerAndSerial(AsndSignerInfoVisitorInterface* base, CBS* issuer, CBS* serial)
{
    (void)base;
    (void)issuer;
    (void)serial;
    return asndErrOk;
}

static AsndResult OnSubjectKeyIdentifier(AsndSignerInfoVisitorInterface* base, CBS* keyIdentifier)
{
    /* This stays empty from Init when the signer is named by issuer and serial instead. */
    Target(base)->subjectKeyIdentifier = *keyIdentifier;
    return asndErrOk;
}

static AsndResult OnDigestAlgorithm(AsndSignerInfoVisitorInterface* base, const AsndAlgorithmIdentifier* algorithm)
{
    Target(base)->digestAlgorithm = *algorithm;
    return asndErrOk;
}

static AsndResult OnSignedAttributes(AsndSignerInfoVisitorInterface* base, CBS* element)
{
    /* The raw signed attributes are kept as a view, and JvtParseSignerInfo parses them after the
       visitor returns. */
    Target(base)->signedAttrs = *element;
    return asndErrOk;
}

static AsndResult OnSignatureAlgorithm(AsndSignerInfoVisitorInterface* base, const AsndAlgorithmIdentifier* algorithm)
{
    Target(base)->signatureAlgorithm = *algorithm;
    return asndErrOk;
}

static AsndResult OnSignature(AsndSignerInfoVisitorInterface* base, CBS* signature)
{
    Target(base)->signature = *signature;
    return asndErrOk;
}

static AsndResult OnUnsignedAttributes(AsndSignerInfoVisitorInterface* base, CBS* element)
{
    Target(base)->unsignedAttrs = *element;
    return asndErrOk;
}

static const AsndSignerInfoVisitorVtbl jvtSignerInfoVisitorVtbl = {
    OnVersion,         OnIssuerAndSerial,    OnSubjectKeyIdentifier,
    OnDigestAlgorithm, OnSignedAttributes,   OnSignatureAlgorithm,
    OnSignature,       OnUnsignedAttributes,
};

JvtResult JvtParseSignerInfo(CBS signerInfo, JvtParsedSignerInfo* out)
{
    /* out must already be prepared by JvtParsedSignerInfoInit, since the attribute records that
       Init set up are filled below. */
    if (out == NULL)
        return jvtErrInvalidArgument;
    JvtSignerInfoVisitor visitor;
    visitor.base.vtbl = &jvtSignerInfoVisitorVtbl;
    visitor.parsedSignerInfo = out;
    /* A parser failure becomes jvtErrInvalidFormat. out may already hold some views, which the
       caller discards with JvtParsedSignerInfoDestroy. */
    if (AsndParseSignerInfo(signerInfo, &visitor.base) != asndErrOk)
        return jvtErrInvalidFormat;

    JvtResult result;
    /* Absent attribute sets stay empty from Init and are not parsed. The signed set is expected
       under context tag [0] and the unsigned set under [1], as CMS tags them. Errors from
       JvtParseAttributes are returned unchanged, not folded into jvtErrInvalidFormat. */
    if (CBS_len(&out->signedAttrs) != 0)
    {
        result = JvtParseAttributes(out->signedAttrs, AsndConstructContextSpecificTag(0), &out->parsedSignedAttrs);
        if (result != jvtOk)
            return result;
    }
    if (CBS_len(&out->unsignedAttrs) != 0)
    {
        result = JvtParseAttributes(out->unsignedAttrs, AsndConstructContextSpecificTag(1), &out->parsedUnsignedAttrs);
        if (result != jvtOk)
            return result;
    }
    return jvtOk;
}
