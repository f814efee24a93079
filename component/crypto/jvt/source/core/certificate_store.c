/*
 * The certificate store: an immutable, reference-counted set of parsed
 * certificates looked up by subject key identifier. The verifier keeps its
 * trusted roots in one and its optional extra certificates in another.
 */
#include <string.h>

#include "nstdc.h"
#include "trust.h"

/* The public base must stay the first member, because the methods cast the JvtCertificateStore
   pointer straight back to this record. */
typedef struct CertificateStoreImpl
{
    JvtCertificateStore base;
    /* Taken from the caller's array on creation and destroyed with the last reference, so after a
       successful creation the caller must not free it. */
    JvtParsedCertificate* certs;
    size_t certsCount;
    /* Starts at 1 for the creator; each AddReference must be matched by one ReleaseReference. */
    NstdcAtomicCounter refs;
} CertificateStoreImpl;

static void StoreAddReference(const JvtCertificateStore* store)
{
    /* The count is the only thing that changes after creation; the store is
     * handed around as const. */
    CertificateStoreImpl* self = (CertificateStoreImpl*)store;
    NstdcAtomicInc(&self->refs);
}

static void StoreReleaseReference(const JvtCertificateStore* store)
{
    CertificateStoreImpl* self = (CertificateStoreImpl*)store;
    /* When the decrement brings the count to zero, the certificate array and the record are
       destroyed, so no reference may be used after its release. */
    if (NstdcAtomicDec(&self->refs) == 0)
    {
        ParsedCertificateArray_Destroy(self->certs, self->certsCount);
        NstdcFree(self);
    }
}

static int HasKeyId(const AsndParsedCertificate* cert, const uint8_t* keyId, size_t keyIdSize)
{
    const AsndParsedExtensions* ext = &cert->parsedTbsCertificate.parsedExtensions;
    if (!ext->isSubjectKeyIdentifierSet)
        return 0;
    const CBS* id = &ext->subjectKeyIdentifier.subjectKeyIdentifier;
    /* Matches only on equal length and bytes; an empty keyId matches only a certificate whose
       identifier is also empty. */
    return CBS_len(id) == keyIdSize && (keyIdSize == 0 || memcmp(CBS_data(id), keyId, keyIdSize) == 0);
}

static const JvtParsedCertificate* StoreFindCertificateByKeyId(const JvtCertificateStore* store, const uint8_t* keyId,
                                                               size_t keyIdSize)
{
    const CertificateStoreImpl* self = (const CertificateStoreImpl*)store;
    /* A NULL keyId is allowed only with size 0, which then looks for an empty identifier. */
    if (self == NULL || (keyId == NULL && keyIdSize != 0))
        return NULL;
    /* A linear scan in array order: when identifiers repeat, the earliest certificate wins. */
    for (size_t i = 0; i < self->certsCount; ++i)
        if (HasKeyId(&self->certs[i].parsedCert, keyId, keyIdSize))
            return &self->certs[i];
    return NULL;
}

static const JvtCertificateStoreVtbl certificateStoreImplVtbl = {StoreAddReference, StoreReleaseReference,
                                                                 StoreFindCertificateByKeyId};

JvtResult JvtCreateCertificateStore(const JvtParsedCertificate* certs, size_t certsCount,
                                    const JvtCertificateStore** outCertificateStore)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (certs == NULL || outCertificateStore == NULL || certsCount == 0)
        return jvtErrInvalidArgument;
    /* Each certificate must carry a subject key identifier, or it could never be found; one
       without it fails the whole call with jvtErrNotFound, before anything is allocated. */
    for (size_t i = 0; i < certsCount; ++i)
        if (!certs[i].parsedCert.parsedTbsCertificate.parsedExtensions.isSubjectKeyIdentifierSet)
            return jvtErrNotFound;
    CertificateStoreImpl* store = (CertificateStoreImpl*)NstdcAlloc(sizeof(CertificateStoreImpl));
    if (store == NULL)
        return jvtErrBadAlloc;
    store->base.vtbl = &certificateStoreImplVtbl;
    store->certs = (JvtParsedCertificate*)certs;
    store->certsCount = certsCount;
    store->refs = 1;
    *outCertificateStore = &store->base;
    return jvtOk;
}
