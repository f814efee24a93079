/*
 * Certificate links already checked within one signed-data verification.
 *
 * A link is a child certificate's signature checked under its issuer's key:
 * its outcome depends only on the child's signed bytes, its signature value
 * and the issuer's key with its parameters, so an entry keeps copies of
 * those (the certificates of a time-stamp token go away with their signer
 * info, and another token's may later sit at the same address) and a link
 * matches only when every one of them is equal byte for byte.
 */
#include <string.h>

#include "nstdc.h"
#include "trust.h"

/* Bounds of one verification's links; a link beyond them is checked every
 * time, as if nothing were remembered. */
#define MaxVerifiedLinks 1024
#define MaxVerifiedLinkBytes ((size_t)1 << 20)

struct JvtVerifiedLink
{
    uint8_t* bytes; /* signature || signed bytes || key parameters || key */
    size_t signatureSize;
    size_t tbsSize;
    size_t parametersSize;
    size_t keySize;
    uint8_t unusedBits;
    JvtResult result;
};

typedef struct LinkFields
{
    const CBS* signature;
    const CBS* tbs;
    const CBS* parameters;
    const CBS* key;
    uint8_t unusedBits;
} LinkFields;

static LinkFields FieldsOf(const AsndParsedCertificate* parent, const AsndParsedCertificate* child)
{
    const AsndParsedTbsCertificate* issuer = &parent->parsedTbsCertificate;
    LinkFields f = {&child->signatureValue, &child->tbsCertificateBody,
                    &issuer->subjectPublicKeyAlgorithm.algorithmParameters, &issuer->subjectPublicKey,
                    child->signatureUnusedBits};
    return f;
}

static int SamePart(const uint8_t** at, size_t size, const CBS* part)
{
    int same = size == CBS_len(part) && (size == 0 || memcmp(*at, CBS_data(part), size) == 0);
    *at += size;
    return same;
}

static int IsLink(const struct JvtVerifiedLink* link, const LinkFields* f)
{
    const uint8_t* at = link->bytes;
    /* The signature first: it tells links apart at its first bytes. */
    return link->unusedBits == f->unusedBits && SamePart(&at, link->signatureSize, f->signature) &&
           SamePart(&at, link->tbsSize, f->tbs) && SamePart(&at, link->parametersSize, f->parameters) &&
           SamePart(&at, link->keySize, f->key);
}

static void CopyPart(uint8_t** at, const CBS* part)
{
    if (CBS_len(part) != 0)
        memcpy(*at, CBS_data(part), CBS_len(part));
    *at += CBS_len(part);
}

/* Remembers a link when the bounds allow and memory is there; a link not
 * remembered is merely checked again. */
static void Remember(JvtVerifiedLinks* links, const LinkFields* f, JvtResult result)
{
    size_t size = CBS_len(f->signature) + CBS_len(f->tbs) + CBS_len(f->parameters) + CBS_len(f->key);
    if (links->count == MaxVerifiedLinks || size > MaxVerifiedLinkBytes - links->bytes)
        return;
    if (links->count == links->capacity)
    {
        size_t capacity = links->capacity == 0 ? 8 : links->capacity * 2;
        struct JvtVerifiedLink* grown = (struct JvtVerifiedLink*)NstdcAlloc(capacity * sizeof(struct JvtVerifiedLink));
        if (grown == NULL)
            return;
        if (links->count != 0)
            memcpy(grown, links->links, links->count * sizeof(struct JvtVerifiedLink));
        NstdcFree(links->links);
        links->links = grown;
        links->capacity = capacity;
    }
    uint8_t* bytes = (uint8_t*)NstdcAlloc(size == 0 ? 1 : size);
    if (bytes == NULL)
        return;
    struct JvtVerifiedLink* link = &links->links[links->count++];
    link->bytes = bytes;
    CopyPart(&bytes, f->signature);
    CopyPart(&bytes, f->tbs);
    CopyPart(&bytes, f->parameters);
    CopyPart(&bytes, f->key);
    link->signatureSize = CBS_len(f->signature);
    link->tbsSize = CBS_len(f->tbs);
    link->parametersSize = CBS_len(f->parameters);
    link->keySize = CBS_len(f->key);
    link->unusedBits = f->unusedBits;
    link->result = result;
    links->bytes += size;
}

void JvtVerifiedLinks_Init(JvtVerifiedLinks* links)
{
    if (links != NULL)
        memset(links, 0, sizeof(*links));
}

void JvtVerifiedLinks_Clean(JvtVerifiedLinks* links)
{
    if (links == NULL)
        return;
    for (size_t i = 0; i < links->count; ++i)
        NstdcFree(links->links[i].bytes);
    NstdcFree(links->links);
    memset(links, 0, sizeof(*links));
}

JvtResult JvtVerifiedLinks_CheckCertificateSign(JvtVerifiedLinks* links, const AsndParsedCertificate* parent,
                                                const AsndParsedCertificate* child)
{
    if (links == NULL || parent == NULL || child == NULL)
        return JvtCheckGost2012CertificateSign(parent, child);
    LinkFields f = FieldsOf(parent, child);
    for (size_t i = 0; i < links->count; ++i)
        if (IsLink(&links->links[i], &f))
            return links->links[i].result;
    JvtResult result = JvtCheckGost2012CertificateSign(parent, child);
    /* Memory running out says nothing about the link: not remembered. */
    if (result != jvtErrBadAlloc)
        Remember(links, &f, result);
    return result;
}
