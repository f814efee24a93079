/* The public operations over revocation containers and databases. */
#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

/* Both objects begin with their u32 magic; reading it as bytes tells a
 * container from a database whichever type the caller passed. */
static int HasMagic(const void* handle, uint32_t magic)
{
    uint32_t value;
    if (handle == NULL)
        return 0;
    /* Copied with memcpy, so the handle needs no u32 alignment. */
    memcpy(&value, handle, sizeof(value));
    return value == magic;
}

static int IsContainer(const JvtRevocationContainer* container)
{
    return HasMagic(container, JVT_RDB_CONTAINER_MAGIC);
}

static int IsDb(const JvtRevocationDb* db)
{
    return HasMagic(db, JVT_RDB_DATABASE_MAGIC);
}

JvtResult JvtRevocationLoadContainer(const uint8_t* content, uint32_t contentSize, JvtRevocationContainer** out)
{
    /* Each public entry point here checks library initialization first, before looking at any
       argument. */
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (out == NULL)
        return jvtErrInvalidArgument;
    JvtRevocationContainer* container = JvtRevocationContainerObject_Create();
    if (container == NULL)
        return jvtErrBadAlloc;
    JvtResult result = JvtRevocationContainerObject_LoadV1(container, content, contentSize);
    /* On any load error the half-built object is destroyed and *out is left unchanged, so a caller
       gets either a full container or nothing. */
    if (result != jvtOk)
    {
        JvtRevocationContainerObject_Destroy(container);
        return result;
    }
    *out = container;
    return jvtOk;
}

JvtResult JvtRevocationDestroyContainer(JvtRevocationContainer* container)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* The magic check rejects NULL and a database handle with jvtErrInvalidArgument before
       anything is freed. */
    if (!IsContainer(container))
        return jvtErrInvalidArgument;
    JvtRevocationContainerObject_Destroy(container);
    return jvtOk;
}

JvtResult JvtRevocationGetDatabaseCount(const JvtRevocationContainer* container, uint32_t* count)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* The count is the number of database slices the load found in the container. */
    if (!IsContainer(container) || count == NULL)
        return jvtErrInvalidArgument;
    *count = container->slicesTable.slicesArraySize;
    return jvtOk;
}

JvtResult JvtRevocationGetDatabase(const JvtRevocationContainer* container, uint32_t index, const uint8_t** content,
                                   uint32_t* contentSize)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (!IsContainer(container) || content == NULL || contentSize == NULL)
        return jvtErrInvalidArgument;
    /* An index past the end gives jvtErrInvalidValue, unlike the NULL or wrong-handle cases, and
       leaves both outputs untouched. */
    if (index >= container->slicesTable.slicesArraySize)
        return jvtErrInvalidValue;
    /* Hands back the slice's own pointer and size rather than a copy of its bytes. */
    const JvtRdbContainerSlice* slice = &container->slicesTable.slicesArray[index];
    *content = slice->content;
    *contentSize = slice->contentSize;
    return jvtOk;
}

JvtResult JvtRevocationGetContainerInfo(const JvtRevocationContainer* container, uint32_t* version)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (!IsContainer(container) || version == NULL)
        return jvtErrInvalidArgument;
    *version = container->formatVersion;
    return jvtOk;
}

JvtResult JvtRevocationGetHierarchyId(const uint8_t* content, uint32_t contentSize, JvtRevocationHierarchyId* out)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (out == NULL)
        return jvtErrInvalidArgument;
    /* Reads only the database info from the raw bytes, with no database object to create or
       destroy; *out is written only when that read succeeds. */
    JvtRdbDbInfo info;
    JvtResult result = JvtRevocationDbObject_LoadInfoV1(content, contentSize, &info);
    if (result != jvtOk)
        return result;
    *out = info.hierarchyId;
    return jvtOk;
}

JvtResult JvtRevocationLoadDb(const uint8_t* content, uint32_t contentSize, JvtRevocationDb** out)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (out == NULL)
        return jvtErrInvalidArgument;
    JvtRevocationDb* db = JvtRevocationDbObject_Create();
    if (db == NULL)
        return jvtErrBadAlloc;
    JvtResult result = JvtRevocationDbObject_LoadV1(db, content, contentSize);
    /* A failed load destroys the partial database, so *out changes only on success. */
    if (result != jvtOk)
    {
        JvtRevocationDbObject_Destroy(db);
        return result;
    }
    *out = db;
    return jvtOk;
}

JvtResult JvtRevocationDestroyDb(JvtRevocationDb* db)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* Rejects NULL and a container handle by their magic. */
    if (!IsDb(db))
        return jvtErrInvalidArgument;
    JvtRevocationDbObject_Destroy(db);
    return jvtOk;
}

JvtResult JvtRevocationGetDbInfo(const JvtRevocationDb* db, JvtRevocationHierarchyId* hierarchyId,
                                 JvtDatetime* issuedDate)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (!IsDb(db) || hierarchyId == NULL || issuedDate == NULL)
        return jvtErrInvalidArgument;
    /* The id pointer is the database's own storage, not a copy; the size is narrowed to u32 for
       the public struct. */
    hierarchyId->id = db->hierarchyId.data;
    hierarchyId->idSize = (uint32_t)db->hierarchyId.size;
    *issuedDate = db->issuedDate;
    return jvtOk;
}

static const JvtRdbCertificateSection* CertificateSection(const JvtRevocationDb* db)
{
    /* NULL when the database has no section of this id; FindSection stops at the first larger id. */
    return (const JvtRdbCertificateSection*)JvtRdbSectionsTable_FindSection(&db->sectionsTable,
                                                                            JVT_RDB_SECTION_CERTIFICATES);
}

static const JvtRdbSignatureSection* SignatureSection(const JvtRevocationDb* db)
{
    return (const JvtRdbSignatureSection*)JvtRdbSectionsTable_FindSection(&db->sectionsTable,
                                                                          JVT_RDB_SECTION_SIGNATURES);
}

JvtResult JvtRevocationFindCertificate(const JvtRevocationDb* db, const JvtRevocationCertificate* certificate,
                                       JvtDatetime* revokedDateTime)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* A zero-length serial number is refused here, so the lookup below never compares zero bytes. */
    if (!IsDb(db) || certificate == NULL || revokedDateTime == NULL || certificate->serialNumber == NULL ||
        certificate->serialNumberSize == 0)
        return jvtErrInvalidArgument;
    const JvtRdbCertificateSection* section = CertificateSection(db);
    /* Each miss, whether of the section, the volume or the row, gives jvtErrNotFound and leaves
       *revokedDateTime untouched. */
    if (section == NULL)
        return jvtErrNotFound;
    /* A volume holds serial numbers of one size only, so a serial number whose length matches no
       volume is not found, whatever its bytes. */
    const JvtRdbCertificateVolume* volume = JvtRdbCertificateSection_FindVolume(section, certificate->serialNumberSize);
    if (volume == NULL)
        return jvtErrNotFound;
    /* Compares volume->serialNumberSize bytes, equal to certificate->serialNumberSize by the
       volume match, so the caller's buffer is read only within its stated size. */
    const JvtRdbCertificate* row = JvtRdbCertificateVolume_FindCertificate(volume, certificate->serialNumber);
    if (row == NULL)
        return jvtErrNotFound;
    *revokedDateTime = row->revocationDate;
    return jvtOk;
}

JvtResult JvtRevocationFindSignature(const JvtRevocationDb* db, const JvtRevocationSignature* signature)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    /* Both the serial number and the file hash must be non-empty; the hash algorithm id is not
       checked here and only selects a volume. */
    if (!IsDb(db) || signature == NULL || signature->certificate.serialNumber == NULL ||
        signature->certificate.serialNumberSize == 0 || signature->fileHash.hashValue == NULL ||
        signature->fileHash.hashValueSize == 0)
        return jvtErrInvalidArgument;
    const JvtRdbSignatureSection* section = SignatureSection(db);
    if (section == NULL)
        return jvtErrNotFound;
    /* The volume key is (algorithm id, hash size, serial size); a pair whose sizes match no volume
       is not found. */
    const JvtRdbSignatureVolume* volume =
        JvtRdbSignatureSection_FindVolume(section, (uint32_t)signature->fileHash.hashAlgorithmId,
                                          signature->fileHash.hashValueSize, signature->certificate.serialNumberSize);
    if (volume == NULL)
        return jvtErrNotFound;
    /* Both the hash and the serial number must match one row; jvtOk means the pair is listed, any
       miss gives jvtErrNotFound. */
    if (!JvtRdbSignatureVolume_FindSignature(volume, signature->fileHash.hashValue,
                                             signature->certificate.serialNumber))
        return jvtErrNotFound;
    return jvtOk;
}

JvtResult JvtRevocationGetCertificateCount(const JvtRevocationDb* db, uint32_t* count)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (!IsDb(db) || count == NULL)
        return jvtErrInvalidArgument;
    /* Sums rows over every certificate volume; a database with no certificate section reports 0
       with jvtOk. */
    uint32_t total = 0;
    const JvtRdbCertificateSection* section = CertificateSection(db);
    /* The load keeps the sum within 32 bits. */
    for (uint32_t i = 0; section != NULL && i < section->volumesArraySize; i++)
        total += section->volumesArray[i].certificatesCount;
    *count = total;
    return jvtOk;
}

JvtResult JvtRevocationGetSignatureCount(const JvtRevocationDb* db, uint32_t* count)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (!IsDb(db) || count == NULL)
        return jvtErrInvalidArgument;
    /* Same sum over signature volumes; no signature section gives 0. */
    uint32_t total = 0;
    const JvtRdbSignatureSection* section = SignatureSection(db);
    /* The load keeps the sum within 32 bits. */
    for (uint32_t i = 0; section != NULL && i < section->volumesArraySize; i++)
        total += section->volumesArray[i].signaturesArraySize;
    *count = total;
    return jvtOk;
}

JvtResult JvtRevocationGetCertificate(const JvtRevocationDb* db, uint32_t index, JvtRevocationCertificate* certificate,
                                      JvtDatetime* revokedDateTime)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (!IsDb(db) || certificate == NULL || revokedDateTime == NULL)
        return jvtErrInvalidArgument;
    /* Unlike the counters, a missing section here is jvtErrNotFound, as is any index at or past
       the total count. */
    const JvtRdbCertificateSection* section = CertificateSection(db);
    if (section == NULL)
        return jvtErrNotFound;
    uint32_t serialNumberSize = 0;
    const JvtRdbCertificate* row = JvtRdbCertificateSection_GetCertificateByIndex(section, index, &serialNumberSize);
    if (row == NULL)
        return jvtErrNotFound;
    /* The serial number pointer refers to the row's own buffer, not a copy; the size comes from
       the row's volume. */
    certificate->serialNumber = row->serialNumber;
    certificate->serialNumberSize = serialNumberSize;
    *revokedDateTime = row->revocationDate;
    return jvtOk;
}

JvtResult JvtRevocationGetSignature(const JvtRevocationDb* db, uint32_t index, JvtRevocationSignature* signature)
{
    if (!JvtIsInitializedLibrary())
        return jvtErrNotInitialized;
    if (!IsDb(db) || signature == NULL)
        return jvtErrInvalidArgument;
    const JvtRdbSignatureSection* section = SignatureSection(db);
    if (section == NULL)
        return jvtErrNotFound;
    JvtRdbSignature row;
    /* index runs over all signature volumes in their stored order, so index i here matches the
       i-th row counted by JvtRevocationGetSignatureCount. */
    const JvtRdbSignatureVolume* volume = JvtRdbSignatureSection_GetSignatureByIndex(section, index, &row);
    if (volume == NULL)
        return jvtErrNotFound;
    /* The algorithm id and both sizes come from the volume header; the two pointers point into its
       packed row block. */
    signature->fileHash.hashAlgorithmId = (JvtHashAlgorithmId)volume->fileHashType;
    signature->fileHash.hashValue = row.fileHash;
    signature->fileHash.hashValueSize = volume->fileHashSize;
    signature->certificate.serialNumber = row.serialNumber;
    signature->certificate.serialNumberSize = volume->serialNumberSize;
    return jvtOk;
}
