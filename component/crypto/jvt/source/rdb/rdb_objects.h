/*
 * Internal objects and operations of the revocation database loader.
 *
 * All memory comes from NstdcAlloc and goes back through NstdcFree. The
 * Create operations allocate an empty object with its magic, version or
 * section id preset; Clear, ClearItem and Destroy release what an object owns
 * (Destroy also the object itself) and accept a partly loaded object, so a
 * failed load is undone by destroying what it was loading into.
 */
#ifndef NVS_CRYPTO_JVT_RDB_OBJECTS_H
#define NVS_CRYPTO_JVT_RDB_OBJECTS_H

#include <stddef.h>
#include <stdint.h>

#include "jvt_rdb.h"

#ifdef __cplusplus
extern "C"
{
#endif

#define JVT_RDB_CONTAINER_MAGIC 0x4E444243u /* "CBDN" */
#define JVT_RDB_DATABASE_MAGIC 0x4E524442u  /* "BDRN" */

#define JVT_RDB_CONTAINER_HEADER_SIZE 16u
#define JVT_RDB_HIERARCHY_ID_BLOCK_SIZE 64u
#define JVT_RDB_HIERARCHY_ID_BLOCK_OFFSET 16u
#define JVT_RDB_ISSUED_DATE_OFFSET 80u
#define JVT_RDB_SECTION_TABLE_OFFSET_OFFSET 88u
#define JVT_RDB_DATABASE_HEADER_SIZE 92u

#define JVT_RDB_SECTION_CERTIFICATES 1u
#define JVT_RDB_SECTION_SIGNATURES 2u

/* Array limits: the largest counts whose arrays the loader allocates. */
#define JVT_RDB_MAX_SLICES 0x0FFFFFFFu
#define JVT_RDB_MAX_SECTIONS 0x0FFFFFFFu
#define JVT_RDB_MAX_CERTIFICATE_VOLUMES 0x0FFFFFFFu
#define JVT_RDB_MAX_CERTIFICATE_ROWS 0x0FFFFFFFu
#define JVT_RDB_MAX_SIGNATURE_VOLUMES 178956970u

    /* An owned byte block; null and 0 when empty. */
    typedef struct JvtBlob
    {
        uint8_t* data;
        size_t size;
    } JvtBlob;

    typedef struct JvtRdbContainerSlice
    {
        uint32_t contentSize;
        uint8_t* content; /* owned copy of the slice */
    } JvtRdbContainerSlice;

    typedef struct JvtRdbContainerSliceTable
    {
        uint32_t slicesArraySize;
        JvtRdbContainerSlice* slicesArray;
    } JvtRdbContainerSliceTable;

    struct JvtRevocationContainerObject
    {
        uint32_t magic;
        uint32_t formatVersion;
        JvtRdbContainerSliceTable slicesTable;
    };

    typedef struct JvtRdbCertificate
    {
        JvtDatetime revocationDate;
        uint8_t* serialNumber; /* owned copy of the volume's serialNumberSize bytes */
    } JvtRdbCertificate;

    typedef struct JvtRdbCertificateVolume
    {
        uint32_t serialNumberSize;
        uint32_t certificatesCount;
        JvtRdbCertificate* certificatesArray;
    } JvtRdbCertificateVolume;

    typedef struct JvtRdbCertificateSection
    {
        uint32_t sectionId;
        uint32_t volumesArraySize;
        JvtRdbCertificateVolume* volumesArray;
    } JvtRdbCertificateSection;

    /* One row of a signature volume, addressed in place. */
    typedef struct JvtRdbSignature
    {
        const uint8_t* fileHash;
        const uint8_t* serialNumber;
    } JvtRdbSignature;

    typedef struct JvtRdbSignatureVolume
    {
        uint32_t fileHashType;
        uint32_t fileHashSize;
        uint32_t serialNumberSize;
        uint32_t signaturesArraySize;
        uint8_t* signaturesArray; /* rows of file hash then serial number, packed */
    } JvtRdbSignatureVolume;

    typedef struct JvtRdbSignatureSection
    {
        uint32_t sectionId;
        uint32_t volumesArraySize;
        JvtRdbSignatureVolume* volumesArray;
    } JvtRdbSignatureSection;

    /* A section table entry: id 1 or 2 with its loaded section, or {0, null} for
     * a skipped section. */
    typedef struct JvtRdbSection
    {
        uint32_t sectionId;
        void* section;
    } JvtRdbSection;

    typedef struct JvtRdbSectionsTable
    {
        uint32_t sectionsArraySize;
        JvtRdbSection* sectionsArray;
    } JvtRdbSectionsTable;

    struct JvtRevocationDbObject
    {
        uint32_t magic;
        uint32_t formatVersion;
        JvtDatetime issuedDate;
        JvtBlob hierarchyId;
        JvtRdbSectionsTable sectionsTable;
    };

    /* ---- Primitives ----------------------------------------------------------
     * Each reads from |buffer|, never at or past |size|, at |*offset| and
     * advances |*offset| only on success. */

    /* JvtRdbLoadUint32 and JvtRdbLoadUint64 read a little-endian value into
     * |destination|, which must be aligned to its size (else
     * jvtErrIncorrectInternalDataAlignment); jvtErrNotEnough when the value lies
     * past |size|. */
    JvtResult JvtRdbLoadUint32(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t* destination);
    JvtResult JvtRdbLoadUint64(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint64_t* destination);

    /* JvtRdbLoadBlob copies |valueSize| bytes into |destination|; jvtErrNotEnough
     * when they lie past |size|. */
    JvtResult JvtRdbLoadBlob(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint8_t* destination,
                             uint32_t valueSize);

    /* JvtRdbGetDataFromFixedBlock takes a block of |fixedBlockSize| bytes whose
     * last |dataSize| bytes are the data and points |*data| at them in |buffer|
     * (null for size 0); the offset advances by the whole block. jvtErrNotEnough
     * when |dataSize| exceeds the block or the block lies past |size|.
     * JvtRdbLoadFixedBlockAsBlob does the same into an owned copy in |blob|
     * (jvtErrBadAlloc when it cannot be allocated). */
    JvtResult JvtRdbGetDataFromFixedBlock(const uint8_t* buffer, uint32_t size, uint32_t* offset,
                                          uint32_t fixedBlockSize, uint32_t dataSize, const uint8_t** data);
    JvtResult JvtRdbLoadFixedBlockAsBlob(const uint8_t* buffer, uint32_t size, uint32_t* offset,
                                         uint32_t fixedBlockSize, uint32_t dataSize, JvtBlob* blob);

    /* JvtRdbLoadMagicAndVersion reads a header's u32 magic and u32 version;
     * jvtErrInvalidFormat when either is not |magic|, respectively |version|. */
    JvtResult JvtRdbLoadMagicAndVersion(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t magic,
                                        uint32_t version);

    /* JvtRdbLoadObjectHeader reads an object's magic and version (as above) and
     * its u32 total size into |*totalSize|; a total size past |size| gives
     * jvtErrInvalidArgument. */
    JvtResult JvtRdbLoadObjectHeader(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t magic,
                                     uint32_t version, uint32_t* totalSize);

    /* JvtRdbLoadTableHeader reads the u32 offset of a table, which may not lie
     * before |*offset|, then the u32 entry count at that offset into |*count|,
     * leaving |*cursor| on the first entry; |count| entries of |entrySize| bytes
     * must fit within |size|. The offset and the count's room give
     * jvtErrInvalidArgument. */
    JvtResult JvtRdbLoadTableHeader(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t entrySize,
                                    uint32_t* cursor, uint32_t* count);

    /* JvtRdbLoadSectionHeader reads a section's u32 id, which must be
     * |sectionId|, and its u32 count of |entrySize|-byte volume headers into
     * |*count|, which must fit within |size|; both give jvtErrInvalidFormat. */
    JvtResult JvtRdbLoadSectionHeader(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t sectionId,
                                      uint32_t entrySize, uint32_t* count);

    /* A placed table: the u32 offset of the table at |*offset|, then at the
     * table a u32 count and count entries {u32 id (when |hasId|), u32 size,
     * u32 offset}, each naming a block of |size| bytes at |offset|. The slice
     * table of a container and the section table of a database are both. The
     * hooks get the |table| handed to JvtRdbLoadPlacedTable. */
    typedef struct JvtRdbPlacedTableKind
    {
        int hasId;
        /* Allocates |count| zeroed entries in |table|; jvtErrBadAlloc. */
        JvtResult (*createEntries)(void* table, uint32_t count);
        /* Loads entry |index| from its block |data| of |size| bytes. */
        JvtResult (*loadEntry)(void* table, uint32_t index, uint32_t id, const uint8_t* data, uint32_t size);
    } JvtRdbPlacedTableKind;

    /* JvtRdbLoadPlacedTable reads the table header as JvtRdbLoadTableHeader,
     * then, when there are entries, lets |kind| create them in |table| and load
     * each from its block. Each block starts at or after the end of the table or
     * of the block before and ends within |totalSize|; either failure gives
     * jvtErrInvalidArgument. On failure |table| keeps what was loaded, for its
     * owner's Clear. */
    JvtResult JvtRdbLoadPlacedTable(const JvtRdbPlacedTableKind* kind, void* table, const uint8_t* content,
                                    uint32_t totalSize, uint32_t* offset);

    /* A section: its header (JvtRdbLoadSectionHeader) then an array of volumes
     * of one kind, each a volume header with its rows. Certificate and signature
     * sections differ only in their volume. */
    typedef struct JvtRdbVolumeKind
    {
        uint32_t sectionId;
        uint32_t headerSize; /* bytes of one volume header */
        /* Allocates |count| zeroed volumes; null when it cannot. */
        void* (*createArray)(uint32_t count);
        /* Reads the header at |*offset| and the rows of volume |index|. */
        JvtResult (*load)(void* volumes, uint32_t index, const uint8_t* data, uint32_t size, uint32_t* offset);
        uint32_t (*rowCount)(const void* volumes, uint32_t index);
        /* Negative, 0 or positive as the key of volume |a| orders before, equal
         * to or after that of volume |b|. */
        int (*compare)(const void* volumes, uint32_t a, uint32_t b);
    } JvtRdbVolumeKind;

    /* JvtRdbLoadSectionVolumes loads the section of |kind| in |data| (its first
     * byte is offset 0). An empty section leaves |*volumes| null and |*count| 0;
     * otherwise the array goes to |*volumes| and |*count| as soon as it is
     * allocated, so that after a failure they hold what was loaded, for the
     * section's Clear. Volumes must come in ascending key order and hold at most
     * 2^32 - 1 rows together (jvtErrInvalidFormat). */
    JvtResult JvtRdbLoadSectionVolumes(const JvtRdbVolumeKind* kind, const uint8_t* data, uint32_t size, void** volumes,
                                       uint32_t* count);

    /* ---- Container ----------------------------------------------------------- */

    JvtRevocationContainer* JvtRevocationContainerObject_Create(void);
    JvtResult JvtRevocationContainerObject_LoadV1(JvtRevocationContainer* container, const uint8_t* content,
                                                  uint32_t contentSize);
    void JvtRevocationContainerObject_Destroy(JvtRevocationContainer* container);

    void JvtRdbContainerSliceTable_Reset(JvtRdbContainerSliceTable* table);
    void JvtRdbContainerSliceTable_Clear(JvtRdbContainerSliceTable* table);
    JvtResult JvtRdbContainerSliceTable_CreateSlicesArray(JvtRdbContainerSliceTable* table, uint32_t count);
    /* Reads the table offset at |*offset| (12) and the table it names. */
    JvtResult JvtRdbContainerSliceTable_LoadV1(JvtRdbContainerSliceTable* table, const uint8_t* content,
                                               uint32_t totalSize, uint32_t* offset);

    /* ---- Database ------------------------------------------------------------ */

    /* The database header: what JvtRevocationDbObject_LoadInfoV1 reads. |id|
     * points into the content. |totalSize| bounds every later read. */
    typedef struct JvtRdbDbInfo
    {
        uint32_t totalSize;
        JvtRevocationHierarchyId hierarchyId;
        uint32_t offset; /* just past the id block */
    } JvtRdbDbInfo;

    JvtRevocationDb* JvtRevocationDbObject_Create(void);
    JvtResult JvtRevocationDbObject_LoadInfoV1(const uint8_t* content, uint32_t contentSize, JvtRdbDbInfo* info);
    JvtResult JvtRevocationDbObject_LoadV1(JvtRevocationDb* db, const uint8_t* content, uint32_t contentSize);
    void JvtRevocationDbObject_Destroy(JvtRevocationDb* db);

    void JvtRdbSectionsTable_Reset(JvtRdbSectionsTable* table);
    void JvtRdbSectionsTable_Clear(JvtRdbSectionsTable* table);
    /* The section of |sectionId|, or null. */
    const void* JvtRdbSectionsTable_FindSection(const JvtRdbSectionsTable* table, uint32_t sectionId);
    JvtResult JvtRdbSectionsTable_CreateSectionsArray(JvtRdbSectionsTable* table, uint32_t count);
    /* Reads the table offset at |*offset| (88) and the table it names. */
    JvtResult JvtRdbSectionsTable_LoadV1(JvtRdbSectionsTable* table, const uint8_t* content, uint32_t totalSize,
                                         uint32_t* offset);

    /* ---- Certificate section ------------------------------------------------- */

    JvtRdbCertificateSection* JvtRdbCertificateSection_Create(void);
    void JvtRdbCertificateSection_Clear(JvtRdbCertificateSection* section);
    void JvtRdbCertificateSection_Destroy(JvtRdbCertificateSection* section);
    /* Loads the section in |data| (its first byte is offset 0). */
    JvtResult JvtRdbCertificateSection_LoadV1(JvtRdbCertificateSection* section, const uint8_t* data, uint32_t size);
    const JvtRdbCertificateVolume* JvtRdbCertificateSection_FindVolume(const JvtRdbCertificateSection* section,
                                                                       uint32_t serialNumberSize);
    const JvtRdbCertificate* JvtRdbCertificateSection_GetCertificateByIndex(const JvtRdbCertificateSection* section,
                                                                            uint32_t index, uint32_t* serialNumberSize);

    JvtRdbCertificateVolume* JvtRdbCertificateVolume_CreateArray(uint32_t count);
    JvtRdbCertificateVolume* JvtRdbCertificateVolume_GetCertificateArrayItem(JvtRdbCertificateVolume* volumes,
                                                                             uint32_t index);
    /* Reads one volume header at |*offset| and its rows. */
    JvtResult JvtRdbCertificateVolume_LoadV1(JvtRdbCertificateVolume* volume, const uint8_t* data, uint32_t size,
                                             uint32_t* offset);
    void JvtRdbCertificateVolume_ClearItem(JvtRdbCertificateVolume* volume);
    const JvtRdbCertificate* JvtRdbCertificateVolume_FindCertificate(const JvtRdbCertificateVolume* volume,
                                                                     const uint8_t* serialNumber);

    JvtRdbCertificate* JvtRdbCertificate_CreateArray(uint32_t count);
    void JvtRdbCertificate_ClearItem(JvtRdbCertificate* certificate);
    void JvtRdbCertificate_DestroyArray(JvtRdbCertificate* certificates, uint32_t count);

    /* ---- Signature section --------------------------------------------------- */

    JvtRdbSignatureSection* JvtRdbSignatureSection_Create(void);
    void JvtRdbSignatureSection_Clear(JvtRdbSignatureSection* section);
    void JvtRdbSignatureSection_Destroy(JvtRdbSignatureSection* section);
    JvtResult JvtRdbSignatureSection_LoadV1(JvtRdbSignatureSection* section, const uint8_t* data, uint32_t size);
    const JvtRdbSignatureVolume* JvtRdbSignatureSection_FindVolume(const JvtRdbSignatureSection* section,
                                                                   uint32_t fileHashType, uint32_t fileHashSize,
                                                                   uint32_t serialNumberSize);
    const JvtRdbSignatureVolume* JvtRdbSignatureSection_GetSignatureByIndex(const JvtRdbSignatureSection* section,
                                                                            uint32_t index, JvtRdbSignature* row);

    JvtRdbSignatureVolume* JvtRdbSignatureVolume_CreateArray(uint32_t count);
    JvtRdbSignatureVolume* JvtRdbSignatureVolume_GetSignatureArrayItem(JvtRdbSignatureVolume* volumes, uint32_t index);
    JvtResult JvtRdbSignatureVolume_LoadV1(JvtRdbSignatureVolume* volume, const uint8_t* data, uint32_t size,
                                           uint32_t* offset);
    void JvtRdbSignatureVolume_Clear(JvtRdbSignatureVolume* volume);
    /* 1 when the row (fileHash, serialNumber) is listed, else 0. */
    int JvtRdbSignatureVolume_FindSignature(const JvtRdbSignatureVolume* volume, const uint8_t* fileHash,
                                            const uint8_t* serialNumber);

    uint8_t* JvtRdbSignature_CreateArray(uint32_t count, uint32_t rowSize);
    /* Addresses row |index| of |volume|. */
    JvtRdbSignature JvtRdbSignature_GetArrayItem(const JvtRdbSignatureVolume* volume, uint32_t index);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_JVT_RDB_OBJECTS_H */
