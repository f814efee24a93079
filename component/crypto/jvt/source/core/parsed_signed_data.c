/*
 * Turns an encoded SignedData into a JvtParsedSignedData record by running the asnd parser with a
 * visitor whose slots append digest algorithms, certificates and signer infos to three owned
 * lists, and keep the encapsulated content as a view. A record must come from
 * JvtParsedSignedData_Create before JvtParseSignedData fills it. JvtParsedSignedData_Destroy frees
 * each list with the item destructor it was created with. ParseCounterSignatureSignedData first
 * unwraps a ContentInfo and then fills a record the same way.
 */
#include "jvt_parsed_objects.h"
#include "nstdc.h"
#include "signed_data_parser.h"
#include "well_known_oids.h"

/* List items of the signed-data record. */
static void DestroyPlainRecord(void* item)
{
    NstdcFree(item);
}

/* Certificates are cleaned before their block is freed, both when the list is destroyed and when
   OnCertificate drops one it could not keep. */
static void JvtListDestroyItemFuncAdapterForAsndParsedCertificate(void* item)
{
    AsndParsedCertificateClean((AsndParsedCertificate*)item);
    NstdcFree(item);
}

static void DestroySignerInfo(void* item)
{
    JvtParsedSignerInfoDestroy((JvtParsedSignerInfo*)item);
    NstdcFree(item);
}

JvtResult JvtParsedSignedData_Create(JvtParsedSignedData** created)
{
    if (created == NULL)
        return jvtErrInvalidArgument;
    JvtParsedSignedData* signedData = (JvtParsedSignedData*)NstdcAlloc(sizeof(JvtParsedSignedData));
    if (signedData == NULL)
        return jvtErrBadAlloc;
    /* The lists start NULL so that a failure partway through creation lets Destroy run on a record
       where the lists not yet made are still NULL. */
    signedData->digestAlgorithms = NULL;
    signedData->encapContentInfo = AsndMakeEmptyCbs();
    signedData->certificates = NULL;
    signedData->signerInfos = NULL;

    JvtResult result = JvtListCreate(&signedData->digestAlgorithms, DestroyPlainRecord);
    if (result == jvtOk)
        result = JvtListCreate(&signedData->certificates, JvtListDestroyItemFuncAdapterForAsndParsedCertificate);
    if (result == jvtOk)
        result = JvtListCreate(&signedData->signerInfos, DestroySignerInfo);
    /* If any one list fails to be created, the record is freed here and *created is left
       untouched. */
    if (result != jvtOk)
    {
        JvtParsedSignedData_Destroy(signedData);
        return result;
    }
    *created = signedData;
    return jvtOk;
}

void JvtParsedSignedData_Destroy(JvtParsedSignedData* signedData)
{
    if (signedData == NULL)
        return;
    JvtListDestroy(signedData->signerInfos);
    JvtListDestroy(signedData->certificates);
    JvtListDestroy(signedData->digestAlgorithms);
    NstdcFree(signedData);
}

/* ---- Signed-data visitor ------------------------------------------------- */

typedef struct JvtSignedDataVisitor
{
    AsndSignedDataVisitorInterface base;
    /* This is the record being filled. Target reaches it by casting base back to this struct, so
       base must stay the first member. */
    JvtParsedSignedData* parsedSignedData;
} JvtSignedDataVisitor;

static JvtParsedSignedData* Target(AsndSignedDataVisitorInterface* base)
{
    return ((JvtSignedDataVisitor*)base)->parsedSignedData;
}

static AsndResult OnVersion(AsndSignedDataVisitorInterface* base, uint64_t version)
{
    (void)base;
    (void)version;
    return asndErrOk;
}

static AsndResult OnDigestAlgorithm(AsndSignedDataVisitorInterface* base, const AsndAlgorithmIdentifier* algorithm)
{
    AsndAlgorithmIdentifier* copy = (AsndAlgorithmIdentifier*)NstdcAlloc(sizeof(AsndAlgorithmIdentifier));
    if (copy == NULL)
        return asndErrBadAlloc;
    *copy = *algorithm;
    if (JvtListPushBack(Target(base)->digestAlgorithms, copy) != jvtOk)
    {
        NstdcFree(copy);
        return asndErrBadAlloc;
    }
    return asndErrOk;
}

static AsndResult OnEncapsulatedContent(AsndSignedDataVisitorInterface* base, CBS* element)
{
    /* Only the CBS view is stored, so the record points into the bytes given to
       JvtParseSignedData. A later call overwrites an earlier one. */
    Target(base)->encapContentInfo = *element;
    return asndErrOk;
}

/* Every certificate must parse and validate: one that does not ends the
 * whole signed data with the parser's code. */
static AsndResult OnCertificate(AsndSignedDataVisitorInterface* base, CBS* element)
{
    AsndParsedCertificate* certificate = (AsndParsedCertificate*)NstdcAlloc(sizeof(AsndParsedCertificate));
    if (certificate == NULL)
        return asndErrBadAlloc;
    AsndParsedCertificateInit(certificate);
    AsndResult result = AsndParseAndValidateCertificate(*element, certificate);
    if (result == asndErrOk && JvtListPushBack(Target(base)->certificates, certificate) != jvtOk)
        result = asndErrBadAlloc;
    /* On a parse failure or a failed push, the certificate is cleaned and freed here. Once it is
       pushed, the list owns it. */
    if (result != asndErrOk)
        JvtListDestroyItemFuncAdapterForAsndParsedCertificate(certificate);
    return result;
}

static AsndResult OnCrl(AsndSignedDataVisitorInterface* base, CBS* element)
{
    (void)base;
    (void)element;
    return asndErrOk;
}

static AsndResult OnSignerInfo(AsndSignedDataVisitorInterface* base, CBS* element)
{
    JvtParsedSignerInfo* signerInfo = (JvtParsedSignerInfo*)NstdcAlloc(sizeof(JvtParsedSignerInfo));
    if (signerInfo == NULL)
        return asndErrBadAlloc;
    if (JvtParsedSignerInfoInit(signerInfo) != jvtOk)
    {
        NstdcFree(signerInfo);
        return asndErrBadAlloc;
    }
    AsndResult result = asndErrOk;
    /* Any failure inside the signer info is reported as asndErrInvalidFormat, whatever
       JvtParseSignerInfo returned, and the outer parser then stops. */
    if (JvtParseSignerInfo(*element, signerInfo) != jvtOk)
        result = asndErrInvalidFormat;
    else if (JvtListPushBack(Target(base)->signerInfos, signerInfo) != jvtOk)
        result = asndErrBadAlloc;
    if (result != asndErrOk)
        DestroySignerInfo(signerInfo);
    return result;
}

static const AsndSignedDataVisitorVtbl jvtSignedDataVisitorVtbl = {
    OnVersion, OnDigestAlgorithm, OnEncapsulatedContent, OnCertificate, OnCrl, OnSignerInfo,
};

JvtResult JvtParseSignedData(CBS signedData, JvtParsedSignedData* out)
{
    /* The three lists must exist, as JvtParsedSignedData_Create leaves them. A record that was
       never created fails here rather than inside a slot. */
    if (out == NULL || out->digestAlgorithms == NULL || out->certificates == NULL || out->signerInfos == NULL)
        return jvtErrInvalidArgument;
    JvtSignedDataVisitor visitor;
    visitor.base.vtbl = &jvtSignedDataVisitorVtbl;
    visitor.parsedSignedData = out;
    /* Every visitor or parser failure, allocation failures included, is folded into
       jvtErrInvalidFormat. Items appended before the failure stay in the lists until the record is
       destroyed. */
    if (AsndParseSignedData(signedData, &visitor.base) != asndErrOk)
        return jvtErrInvalidFormat;
    return jvtOk;
}

/* The time-stamp token of a counter-signature:
 *   ContentInfo ::= SEQUENCE {
 *     contentType  OBJECT IDENTIFIER,   -- id-signedData
 *     content      [0] EXPLICIT SignedData }
 * Its signed data gets the same record as the main one. */
JvtResult ParseCounterSignatureSignedData(const CBS* counterSignature, JvtParsedSignedData* timestampSignedData)
{
    if (counterSignature == NULL || timestampSignedData == NULL)
        return jvtErrInvalidArgument;
    CBS contentType;
    CBS content;
    if (AsndParseContentInfo(*counterSignature, &contentType, &content) != asndErrOk)
        return jvtErrInvalidFormat;
    /* AsndIsEqualCbs reports a match as asndErrOk, so any other content type is rejected. */
    if (AsndIsEqualCbs(&contentType, AsndOidCmsContentType_SignedData()) != asndErrOk)
        return jvtErrInvalidFormat;
    JvtResult result = JvtParseSignedData(content, timestampSignedData);
    /* JvtParseSignedData returns only jvtOk, jvtErrInvalidArgument or jvtErrInvalidFormat. An
       uncreated record's jvtErrInvalidArgument therefore also comes back as jvtErrInvalidFormat. */
    return result == jvtOk ? jvtOk : jvtErrInvalidFormat;
}
