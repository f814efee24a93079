/*
 * Temporary stand-in for the lists, parsed objects and flag helpers the
 * trust engine builds on; replaced by their owning module (see
 * jvt_records_standin.h).
 */
#include "jvt_records_standin.h"

#include <string.h>

#include "attributes_parser.h"
#include "nstdc.h"
#include "signed_data_parser.h"
#include "signer_info_parser.h"
#include "well_known_oids.h"

/* Zeroes every byte of the set, so any field read afterwards starts at zero or NULL. */
void JvtVerificationFlagsSet_Init(JvtVerificationFlagsSet* set)
{
    memset(set, 0, sizeof(*set));
}

/* ---- Lists ------------------------------------------------------------------ */

JvtResult JvtListCreate(JvtList** list, JvtListDestroyItemFunc destroyFunc)
{
    /* Only the output pointer is checked. A NULL destroyFunc is allowed; JvtListClear then frees
       the nodes but leaves the items alone. */
    if (list == NULL)
        return jvtErrInvalidArgument;
    JvtList* l = (JvtList*)NstdcAlloc(sizeof(JvtList));
    JvtListElement* head = (JvtListElement*)NstdcAlloc(sizeof(JvtListElement));
    /* Both allocations are tried before either is checked, so a failure in either one releases
       both and leaves *list untouched. */
    if (l == NULL || head == NULL) {
        NstdcFree(l);
        NstdcFree(head);
        return jvtErrBadAlloc;
    }
    /* The list is circular around a sentinel head whose item stays NULL. An empty list is the
       sentinel linked to itself, so begin equals end. */
    head->item = NULL;
    head->prev = head;
    head->next = head;
    l->size = 0;
    l->head = head;
    l->destroyFunc = destroyFunc;
    *list = l;
    return jvtOk;
}

/* The list must not be NULL. The next pointer is saved before the node is freed, and items are
   passed to destroyFunc only when both the item and destroyFunc are non-NULL. */
void JvtListClear(JvtList* list)
{
    JvtListElement* e = list->head->next;
    while (e != list->head) {
        JvtListElement* next = e->next;
        if (list->destroyFunc != NULL && e->item != NULL)
            list->destroyFunc(e->item);
        NstdcFree(e);
        e = next;
    }
    /* Re-linking the sentinel to itself leaves the list empty but still usable for further pushes. */
    list->head->next = list->head;
    list->head->prev = list->head;
    list->size = 0;
}

/* A NULL list is accepted. JvtParsedSignedData_Destroy relies on this when cleaning up an object
   whose lists were only partly created. */
void JvtListDestroy(JvtList* list)
{
    if (list == NULL)
        return;
    JvtListClear(list);
    NstdcFree(list->head);
    NstdcFree(list);
}

/* These accessors do no checks. JvtListGetEnd is the sentinel, so loops stop when the iterator
   comes back to it. Front and back of an empty list return the sentinel's NULL item. */
size_t JvtListGetSize(const JvtList* list) { return list->size; }
JvtListIterator JvtListGetBegin(const JvtList* list) { return list->head->next; }
JvtListIterator JvtListGetEnd(const JvtList* list) { return list->head; }
JvtListIterator JvtListIteratorGetNext(JvtListIterator it) { return it->next; }
void* JvtListIteratorGetItem(JvtListIterator it) { return it->item; }
JvtListIterator JvtListIteratorGetPrev(JvtListIterator it) { return it->prev; }
void* JvtListGetFront(const JvtList* list) { return list->head->next->item; }
void* JvtListGetBack(const JvtList* list) { return list->head->prev->item; }

/* Appends just before the sentinel, which puts the item at the tail. The list owns the item only
   on success; on failure the caller must release it, as every caller here does. */
JvtResult JvtListPushBack(JvtList* list, void* item)
{
    JvtListElement* e = (JvtListElement*)NstdcAlloc(sizeof(JvtListElement));
    if (e == NULL)
        return jvtErrBadAlloc;
    e->item = item;
    /* The new node's links are set while head->prev still names the old tail. Rewiring head->prev
       first would lose the tail. */
    e->next = list->head;
    e->prev = list->head->prev;
    list->head->prev->next = e;
    list->head->prev = e;
    list->size++;
    return jvtOk;
}

/* Nodes are moved one by one from the front of another to just before pos, so their order is kept.
   For example, list [A,B] with pos at B and another [X,Y] becomes [A,X,Y,B]. No memory is
   allocated, and another ends empty but valid. pos must be a node of list, and the moved items are
   later freed by list's destroyFunc, not another's. */
void JvtListSplice(JvtList* list, JvtListIterator pos, JvtList* another)
{
    while (another->size > 0) {
        JvtListElement* e = another->head->next;
        e->prev->next = e->next;
        e->next->prev = e->prev;
        another->size--;
        e->next = pos;
        e->prev = pos->prev;
        pos->prev->next = e;
        pos->prev = e;
        list->size++;
    }
}

/* ---- Certificates ------------------------------------------------------------ */

void JvtParsedCertificate_Init(JvtParsedCertificate* cert)
{
    /* Gives the certificate an empty body, so Clean can run on it safely. */
    cert->body.data = NULL;
    cert->body.size = 0;
    AsndParsedCertificateInit(&cert->parsedCert);
}

/* Frees the owned body copy and the parsed form, then re-initialises. This allows repeated Clean
   calls and reuse of the object. */
void JvtParsedCertificate_Clean(JvtParsedCertificate* cert)
{
    NstdcFree((void*)cert->body.data);
    AsndParsedCertificateClean(&cert->parsedCert);
    JvtParsedCertificate_Init(cert);
}

/* The body is copied so that the parsed certificate refers to memory this object owns rather than
   to the caller's buffer. Parsing goes into a local object, so on failure initializedParsedCert
   keeps its old contents. */
JvtResult JvtParsedCertificate_Parse(const uint8_t* certificateBody, size_t certificateBodySize,
                                     JvtParsedCertificate* initializedParsedCert)
{
    uint8_t* copy = NULL;
    if (certificateBodySize > 0) {
        copy = (uint8_t*)NstdcAlloc(certificateBodySize);
        if (copy == NULL)
            return jvtErrBadAlloc;
        memcpy(copy, certificateBody, certificateBodySize);
    }
    AsndParsedCertificate parsed;
    AsndParsedCertificateInit(&parsed);
    CBS in;
    CBS_init(&in, copy, certificateBodySize);
    if (AsndParseAndValidateCertificate(in, &parsed) != asndErrOk) {
        AsndParsedCertificateClean(&parsed);
        NstdcFree(copy);
        return jvtErrInvalidFormat;
    }
    /* The previous contents are released only after parsing has succeeded. The new parse and copy
       then take their place. */
    JvtParsedCertificate_Clean(initializedParsedCert);
    initializedParsedCert->parsedCert = parsed;
    initializedParsedCert->body.data = copy;
    initializedParsedCert->body.size = certificateBodySize;
    return jvtOk;
}

JvtResult ParsedCertificateArray_Create(const JvtCertificate* certs, size_t certsCount,
                                        JvtParsedCertificate** outParsedCerts)
{
    /* Rejects counts whose byte size would overflow size_t before the multiplication below. */
    if (certsCount > SIZE_MAX / sizeof(JvtParsedCertificate))
        return jvtErrBadAlloc;
    JvtParsedCertificate* array = (JvtParsedCertificate*)NstdcAlloc(certsCount * sizeof(JvtParsedCertificate));
    if (array == NULL)
        return jvtErrBadAlloc;
    for (size_t i = 0; i < certsCount; ++i) {
        JvtParsedCertificate_Init(&array[i]);
        JvtResult r = JvtParsedCertificate_Parse(certs[i].body, certs[i].size, &array[i]);
        /* Entry i was initialised and left clean by the failed parse, so i + 1 entries are
           released. Entries after i were never initialised and must not be touched.
           *outParsedCerts is not written on failure. */
        if (r < 0) {
            ParsedCertificateArray_Destroy(array, i + 1);
            return r;
        }
    }
    *outParsedCerts = array;
    return jvtOk;
}

void ParsedCertificateArray_Destroy(JvtParsedCertificate* parsedCertificates, size_t parsedCertificatesCount)
{
    if (parsedCertificates == NULL)
        return;
    /* Cleans the entries from last to first, then frees the array itself. */
    for (size_t i = parsedCertificatesCount; i > 0; --i)
        JvtParsedCertificate_Clean(&parsedCertificates[i - 1]);
    NstdcFree(parsedCertificates);
}

/* ---- Attributes ---------------------------------------------------------------- */

static void DestroyParsedAttribute(void* item)
{
    /* The value list was created with NstdcFree as its destroyFunc, so destroying it also frees
       each heap-held CBS copy. */
    JvtParsedAttribute* a = (JvtParsedAttribute*)item;
    JvtListDestroy(a->attributeValues);
    NstdcFree(a);
}

/* base must stay the first member, because OnAttribute casts the interface pointer back to this
   struct. */
typedef struct AttributesVisitor
{
    AsndAttributesVisitorInterface base;
    JvtParsedAttributes* parsedAttributes;
} AttributesVisitor;

/* Called once per attribute during AsndParseAttributes. The stored CBS values are views into the
   parser's input, so that buffer must outlive the parsed attributes. */
static AsndResult OnAttribute(AsndAttributesVisitorInterface* visitor, CBS* attrType, CBS* attrValues)
{
    AttributesVisitor* self = (AttributesVisitor*)visitor;
    if (self == NULL || attrType == NULL || attrValues == NULL)
        return asndErrInvalidArgument;
    JvtParsedAttribute* a = (JvtParsedAttribute*)NstdcAlloc(sizeof(JvtParsedAttribute));
    if (a == NULL)
        return asndErrBadAlloc;
    a->attributeType = *attrType;
    if (JvtListCreate(&a->attributeValues, NstdcFree) < 0) {
        NstdcFree(a);
        return asndErrBadAlloc;
    }
    CBS values = *attrValues, set;
    /* attrValues must hold exactly one element with the given tag and nothing after it. The
       contents of that element become set. */
    if (!CBS_get_asn1(&values, &set, 0x20000011u) || CBS_len(&values) != 0) {
        DestroyParsedAttribute(a);
        return asndErrInvalidFormat;
    }
    /* Each element is stored in full, header included, as its own heap CBS. A malformed element
       discards the whole attribute. */
    while (CBS_len(&set) > 0) {
        CBS element;
        unsigned tag;
        size_t headerLength;
        if (!CBS_get_any_asn1_element(&set, &element, &tag, &headerLength)) {
            DestroyParsedAttribute(a);
            return asndErrInvalidFormat;
        }
        CBS* copy = (CBS*)NstdcAlloc(sizeof(CBS));
        if (copy == NULL) {
            DestroyParsedAttribute(a);
            return asndErrBadAlloc;
        }
        *copy = element;
        /* If the push fails, the list does not own copy, so it is freed here before the attribute
           is destroyed. */
        if (JvtListPushBack(a->attributeValues, copy) < 0) {
            NstdcFree(copy);
            DestroyParsedAttribute(a);
            return asndErrBadAlloc;
        }
    }
    /* The attribute moves into the output list only on success. Attributes added by earlier calls
       stay in the list even if a later one fails. */
    if (JvtListPushBack(self->parsedAttributes->parsedAttributes, a) < 0) {
        DestroyParsedAttribute(a);
        return asndErrBadAlloc;
    }
    return asndErrOk;
}

static const AsndAttributesVisitorVtbl jvtAttributesVisitorVtbl = {OnAttribute};

/* Any parser failure, including an allocation failure inside OnAttribute, is reported as
   jvtErrInvalidFormat. */
static JvtResult JvtParseAttributes(CBS attributes, AsndTag tag, JvtParsedAttributes* out)
{
    AttributesVisitor visitor = {{&jvtAttributesVisitorVtbl}, out};
    return AsndParseAttributes(attributes, tag, &visitor.base) == asndErrOk ? jvtOk : jvtErrInvalidFormat;
}

/* Returns the value of the first attribute whose type matches and which has exactly one value. A
   matching attribute with zero or several values is skipped, and the search goes on. The pointer
   stays owned by the attribute list. */
const CBS* LocateAttributeWithSingleValue(const JvtParsedAttributes* parsedAttributes, const CBS* attributeType)
{
    if (parsedAttributes == NULL || parsedAttributes->parsedAttributes == NULL)
        return NULL;
    const JvtList* list = parsedAttributes->parsedAttributes;
    for (JvtListIterator it = JvtListGetBegin(list); it != JvtListGetEnd(list); it = JvtListIteratorGetNext(it)) {
        const JvtParsedAttribute* a = (const JvtParsedAttribute*)JvtListIteratorGetItem(it);
        if (AsndIsEqualCbs(&a->attributeType, attributeType) == asndErrOk && JvtListGetSize(a->attributeValues) == 1)
            return (const CBS*)JvtListGetFront(a->attributeValues);
    }
    return NULL;
}

const CBS* LocateCounterSignatureAttribute(const JvtParsedAttributes* parsedAttributes)
{
    /* Looks up the single-valued RFC 3161 counter-signature attribute, giving NULL when there is
       none. */
    return LocateAttributeWithSingleValue(parsedAttributes, AsndOidCmsAttribute_Rfc3161CounterSignature());
}

/* ---- Signer infos and signed data ------------------------------------------------ */

static void DestroySignerInfo(void* item)
{
    /* Both attribute lists may still be NULL here, since JvtListDestroy accepts NULL. This lets
       SdOnSignerInfo use the function on a partly built signer info. */
    JvtParsedSignerInfo* s = (JvtParsedSignerInfo*)item;
    JvtListDestroy(s->parsedSignedAttrs.parsedAttributes);
    JvtListDestroy(s->parsedUnsignedAttrs.parsedAttributes);
    NstdcFree(s);
}

typedef struct SignerInfoVisitor
{
    AsndSignerInfoVisitorInterface base;
    JvtParsedSignerInfo* s;
} SignerInfoVisitor;

/* The version and the issuer-and-serial identifier are accepted and not stored. */
static AsndResult SiOnVersion(AsndSignerInfoVisitorInterface* v, uint64_t version)
{
    (void)v;
    (void)version;
    return asndErrOk;
}
static AsndResult SiOnIssuerAndSerial(AsndSignerInfoVisitorInterface* v, CBS* issuer, CBS* serial)
{
    (void)v;
    (void)issuer;
    (void)serial;
    return asndErrOk;
}
/* This and the following callbacks keep CBS views or copied algorithm identifiers. A repeated
   callback overwrites the earlier value. */
static AsndResult SiOnKeyId(AsndSignerInfoVisitorInterface* v, CBS* keyId)
{
    ((SignerInfoVisitor*)v)->s->subjectKeyIdentifier = *keyId;
    return asndErrOk;
}
static AsndResult SiOnDigestAlgorithm(AsndSignerInfoVisitorInterface* v, const AsndAlgorithmIdentifier* a)
{
    ((SignerInfoVisitor*)v)->s->digestAlgorithm = *a;
    return asndErrOk;
}
static AsndResult SiOnSignedAttributes(AsndSignerInfoVisitorInterface* v, CBS* e)
{
    ((SignerInfoVisitor*)v)->s->signedAttrs = *e;
    return asndErrOk;
}
static AsndResult SiOnSignatureAlgorithm(AsndSignerInfoVisitorInterface* v, const AsndAlgorithmIdentifier* a)
{
    ((SignerInfoVisitor*)v)->s->signatureAlgorithm = *a;
    return asndErrOk;
}
static AsndResult SiOnSignature(AsndSignerInfoVisitorInterface* v, CBS* s)
{
    ((SignerInfoVisitor*)v)->s->signature = *s;
    return asndErrOk;
}
static AsndResult SiOnUnsignedAttributes(AsndSignerInfoVisitorInterface* v, CBS* e)
{
    ((SignerInfoVisitor*)v)->s->unsignedAttrs = *e;
    return asndErrOk;
}
/* The initializer is positional, so the callbacks must appear in the field order of
   AsndSignerInfoVisitorVtbl. */
static const AsndSignerInfoVisitorVtbl jvtSignerInfoVisitorVtbl = {
    SiOnVersion,      SiOnIssuerAndSerial,    SiOnKeyId,     SiOnDigestAlgorithm,
    SiOnSignedAttributes, SiOnSignatureAlgorithm, SiOnSignature, SiOnUnsignedAttributes};

/* Relies on s having been zeroed. A section that was never reported keeps length zero and is
   skipped. Signed attributes are parsed before unsigned ones, and a failure there stops the
   function. */
static JvtResult ParseSignerInfo(CBS in, JvtParsedSignerInfo* s)
{
    SignerInfoVisitor visitor = {{&jvtSignerInfoVisitorVtbl}, s};
    if (AsndParseSignerInfo(in, &visitor.base) != asndErrOk)
        return jvtErrInvalidFormat;
    if (CBS_len(&s->signedAttrs) > 0) {
        JvtResult r = JvtParseAttributes(s->signedAttrs, 0xA0000000u, &s->parsedSignedAttrs);
        if (r < 0)
            return r;
    }
    if (CBS_len(&s->unsignedAttrs) > 0)
        return JvtParseAttributes(s->unsignedAttrs, 0xA0000001u, &s->parsedUnsignedAttrs);
    return jvtOk;
}

/* Frees a parsed certificate held in SignedData's certificate list. */
static void DestroyCertificate(void* item)
{
    AsndParsedCertificateClean((AsndParsedCertificate*)item);
    NstdcFree(item);
}

typedef struct SignedDataVisitor
{
    AsndSignedDataVisitorInterface base;
    JvtParsedSignedData* d;
} SignedDataVisitor;

static AsndResult SdOnVersion(AsndSignedDataVisitorInterface* v, uint64_t version)
{
    (void)v;
    (void)version;
    return asndErrOk;
}
/* Each digest algorithm is copied to the heap. The list's NstdcFree destroyFunc releases it later. */
static AsndResult SdOnDigestAlgorithm(AsndSignedDataVisitorInterface* v, const AsndAlgorithmIdentifier* a)
{
    AsndAlgorithmIdentifier* copy = (AsndAlgorithmIdentifier*)NstdcAlloc(sizeof(*copy));
    if (copy == NULL)
        return asndErrBadAlloc;
    *copy = *a;
    if (JvtListPushBack(((SignedDataVisitor*)v)->d->digestAlgorithms, copy) < 0) {
        NstdcFree(copy);
        return asndErrBadAlloc;
    }
    return asndErrOk;
}
/* Stores a view of the encapsulated content; SignedData keeps only the last one reported. */
static AsndResult SdOnEncapsulatedContent(AsndSignedDataVisitorInterface* v, CBS* e)
{
    ((SignedDataVisitor*)v)->d->encapContentInfo = *e;
    return asndErrOk;
}
/* The certificate is parsed straight from the view, without copying it. It therefore still refers
   to the signed-data input buffer. */
static AsndResult SdOnCertificate(AsndSignedDataVisitorInterface* v, CBS* e)
{
    AsndParsedCertificate* c = (AsndParsedCertificate*)NstdcAlloc(sizeof(*c));
    if (c == NULL)
        return asndErrBadAlloc;
    AsndParsedCertificateInit(c);
    AsndResult r = AsndParseAndValidateCertificate(*e, c);
    if (r != asndErrOk) {
        DestroyCertificate(c);
        return r;
    }
    if (JvtListPushBack(((SignedDataVisitor*)v)->d->certificates, c) < 0) {
        DestroyCertificate(c);
        return asndErrBadAlloc;
    }
    return asndErrOk;
}
/* CRLs are accepted and dropped. */
static AsndResult SdOnCrl(AsndSignedDataVisitorInterface* v, CBS* e)
{
    (void)v;
    (void)e;
    return asndErrOk;
}
static AsndResult SdOnSignerInfo(AsndSignedDataVisitorInterface* v, CBS* e)
{
    /* The signer info is zeroed before its lists are created, so DestroySignerInfo works even if
       only the first list was made. */
    JvtParsedSignerInfo* s = (JvtParsedSignerInfo*)NstdcAlloc(sizeof(*s));
    if (s == NULL)
        return asndErrBadAlloc;
    memset(s, 0, sizeof(*s));
    if (JvtListCreate(&s->parsedSignedAttrs.parsedAttributes, DestroyParsedAttribute) < 0 ||
        JvtListCreate(&s->parsedUnsignedAttrs.parsedAttributes, DestroyParsedAttribute) < 0) {
        DestroySignerInfo(s);
        return asndErrBadAlloc;
    }
    /* Any signer-info parse failure, including allocation failures, becomes asndErrInvalidFormat. */
    if (ParseSignerInfo(*e, s) < 0) {
        DestroySignerInfo(s);
        return asndErrInvalidFormat;
    }
    if (JvtListPushBack(((SignedDataVisitor*)v)->d->signerInfos, s) < 0) {
        DestroySignerInfo(s);
        return asndErrBadAlloc;
    }
    return asndErrOk;
}
static const AsndSignedDataVisitorVtbl jvtSignedDataVisitorVtbl = {SdOnVersion,     SdOnDigestAlgorithm,
                                                                   SdOnEncapsulatedContent, SdOnCertificate,
                                                                   SdOnCrl,         SdOnSignerInfo};

JvtResult JvtParsedSignedData_Create(JvtParsedSignedData** created)
{
    if (created == NULL)
        return jvtErrInvalidArgument;
    JvtParsedSignedData* d = (JvtParsedSignedData*)NstdcAlloc(sizeof(*d));
    if (d == NULL)
        return jvtErrBadAlloc;
    /* Zeroing first lets JvtParsedSignedData_Destroy clean up if any later list creation fails. */
    memset(d, 0, sizeof(*d));
    if (JvtListCreate(&d->digestAlgorithms, NstdcFree) < 0 || JvtListCreate(&d->certificates, DestroyCertificate) < 0 ||
        JvtListCreate(&d->signerInfos, DestroySignerInfo) < 0) {
        JvtParsedSignedData_Destroy(d);
        return jvtErrBadAlloc;
    }
    *created = d;
    return jvtOk;
}

/* Tolerates NULL and destroys each list, with its items, through the list's destroyFunc. */
void JvtParsedSignedData_Destroy(JvtParsedSignedData* signedData)
{
    if (signedData == NULL)
        return;
    JvtListDestroy(signedData->signerInfos);
    JvtListDestroy(signedData->certificates);
    JvtListDestroy(signedData->digestAlgorithms);
    NstdcFree(signedData);
}

JvtResult JvtParseSignedData(CBS signedData, JvtParsedSignedData* out)
{
    /* out must come from JvtParsedSignedData_Create so that its lists exist. On failure, items
       parsed before the error stay in out. */
    if (out == NULL)
        return jvtErrInvalidArgument;
    SignedDataVisitor visitor = {{&jvtSignedDataVisitorVtbl}, out};
    return AsndParseSignedData(signedData, &visitor.base) == asndErrOk ? jvtOk : jvtErrInvalidFormat;
}

JvtResult ParseCounterSignatureSignedData(const CBS* counterSignature, JvtParsedSignedData* timestampSignedData)
{
    if (counterSignature == NULL || timestampSignedData == NULL)
        return jvtErrInvalidArgument;
    CBS type, content;
    /* The counter signature must be a ContentInfo whose type is signed data. Only its content is
       parsed into timestampSignedData. */
    if (AsndParseContentInfo(*counterSignature, &type, &content) != asndErrOk ||
        AsndIsEqualCbs(&type, AsndOidCmsContentType_SignedData()) != asndErrOk)
        return jvtErrInvalidFormat;
    return JvtParseSignedData(content, timestampSignedData);
}

/* ---- Flags and helpers ------------------------------------------------------------ */

static int Level(JvtSignatureVerificationResultFlags f)
{
    if (f == 0)
        return 9;
    if ((f & 0x1) == 0 || (f & 0x2300) != 0)
        return 8;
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
    if (f & 0x2)
        return (f & 0x10) ? 1 : 0;
    return 2;
}

int JvtIsLeftSignatureVerificationResultFlagsBetterThanRight(JvtSignatureVerificationResultFlags left,
                                                             JvtSignatureVerificationResultFlags right)
{
    /* The comparison is strict, so two flag sets of equal level return 0 in either order. */
    return Level(left) < Level(right);
}

static JvtSignatureVerificationResultFlags Combine(JvtSignatureVerificationResultFlags a,
                                                  JvtSignatureVerificationResultFlags b)
{
    /* Bit 0x2 survives only if both inputs have it; every other bit is ORed in. For example, a =
       0x3 and b = 0x1 give 0x1, while a = 0x3 and b = 0x3 give 0x3. */
    JvtSignatureVerificationResultFlags r = (a | b) & ~(JvtSignatureVerificationResultFlags)0x2;
    return r | (a & b & 0x2);
}

JvtSignatureVerificationResultFlags JvtCombineChainsFlags(JvtSignatureVerificationResultFlags c,
                                                          JvtSignatureVerificationResultFlags t)
{
    /* A zero t clears bit 0x2 from c. Otherwise t gets bit 0x20 before being combined, so 0x3 with
       t = 0x3 gives 0x23. */
    return t == 0 ? (c & ~(JvtSignatureVerificationResultFlags)0x2) : Combine(c, t | 0x20);
}

JvtSignatureVerificationResultFlags JvtCombineSignerInfoFlags(JvtSignatureVerificationResultFlags c,
                                                              JvtSignatureVerificationResultFlags t,
                                                              JvtSignatureVerificationResultFlags s)
{
    /* Folds the signer-info flags into the combined chain flags, using the same bit 0x2 rule. */
    return Combine(JvtCombineChainsFlags(c, t), s);
}

JvtSignatureVerificationResultFlags JvtCombineSignedDataFlags(JvtSignatureVerificationResultFlags c,
                                                              JvtSignatureVerificationResultFlags t,
                                                              JvtSignatureVerificationResultFlags s,
                                                              JvtSignatureVerificationResultFlags d)
{
    /* Adds the signed-data flags on top of the signer-info result. */
    return Combine(JvtCombineSignerInfoFlags(c, t, s), d);
}

int JvtDoesLeftPurposeCoverRight(const CBS* left, const CBS* right)
{
    if (left == NULL || right == NULL || CBS_len(right) < CBS_len(left))
        return 0;
    /* left covers right when left's bytes are a prefix of right's. An empty left covers anything.
       For example, bytes 01 02 cover 01 02 05 but not 01. */
    return CBS_len(left) == 0 || memcmp(CBS_data(left), CBS_data(right), CBS_len(left)) == 0;
}

JvtResult JvtVerifyCertificatePurposes(const CBS* requiredPurpose, const CBS* leafCertificatePurposes,
                                       size_t leafCertificatePurposesSize)
{
    /* A NULL array is allowed only with a size of zero. */
    if (leafCertificatePurposes == NULL && leafCertificatePurposesSize > 0)
        return jvtErrInvalidArgument;
    /* With no required purpose, any leaf passes, even one that lists no purposes at all. */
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
    JvtResult r = JvtCreateHasher(hashAlgorithm, &hasher);
    if (r < 0)
        return r;
    /* The digest buffer is sized by the hasher, so its length depends on hashAlgorithm. */
    size_t size = JvtGetHashDigestSize(hasher);
    uint8_t* digest = (uint8_t*)NstdcAlloc(size);
    if (digest == NULL) {
        JvtDeleteHasher(hasher);
        return jvtErrBadAlloc;
    }
    r = JvtUpdateHasher(hasher, CBS_data(&data), CBS_len(&data));
    if (r >= 0)
        r = JvtFinalizeHasher(hasher, digest, size);
    /* The hasher is deleted whether update or finalize succeeded or failed. The outputs are
       written only on success, and the caller then owns digest. */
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
    /* Only the inner content is hashed, not the type or the surrounding encoding. */
    if (AsndParseEncapsulatedContentInfo(encapContentInfo, &type, &content) != asndErrOk)
        return jvtErrInvalidFormat;
    return JvtCalculateDataDigest(hashAlgorithm, content, outDigest, outDigestSize);
}
