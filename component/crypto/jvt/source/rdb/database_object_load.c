#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

JvtRevocationDb* JvtRevocationDbObject_Create(void)
{
    JvtRevocationDb* db = (JvtRevocationDb*)NstdcAlloc(sizeof(*db));
    if (db == NULL)
        return NULL;
    db->magic = JVT_RDB_DATABASE_MAGIC;
    db->formatVersion = DatabaseFormatVersion100;
    db->issuedDate = 0;
    db->hierarchyId.data = NULL;
    db->hierarchyId.size = 0;
    JvtRdbSectionsTable_Reset(&db->sectionsTable);
    return db;
}

/*
 *  0  u32 magic "BDRN"          4  u32 version 0x00010000
 *  8  u32 total size            12 u32 hierarchy id size (at most 64)
 *  16 64-byte block, the id in its last |id size| bytes
 * The id points into |content|.
 */
JvtResult JvtRevocationDbObject_LoadInfoV1(const uint8_t* content, uint32_t contentSize, JvtRdbDbInfo* info)
{
    if (content == NULL || contentSize == 0)
        return jvtErrInvalidArgument;
    uint32_t offset = 0;
    uint32_t totalSize = 0;
    JvtResult result = JvtRdbLoadObjectHeader(content, contentSize, &offset, JVT_RDB_DATABASE_MAGIC,
                                              DatabaseFormatVersion100, &totalSize);
    if (result != jvtOk)
        return result;
    uint32_t idSize = 0;
    result = JvtRdbLoadUint32(content, totalSize, &offset, &idSize);
    if (result != jvtOk)
        return result;
    if (idSize > JVT_RDB_HIERARCHY_ID_BLOCK_SIZE)
        return jvtErrInvalidArgument;
    const uint8_t* id = NULL;
    result = JvtRdbGetDataFromFixedBlock(content, totalSize, &offset, JVT_RDB_HIERARCHY_ID_BLOCK_SIZE, idSize, &id);
    if (result != jvtOk)
        return result;
    info->totalSize = totalSize;
    info->hierarchyId.id = id;
    info->hierarchyId.idSize = idSize;
    info->offset = offset;
    return jvtOk;
}

/*
 *  the header as above, then
 *  80 u64 issued date
 *  88 u32 section table offset (at least 92), then the table
 */
JvtResult JvtRevocationDbObject_LoadV1(JvtRevocationDb* db, const uint8_t* content, uint32_t contentSize)
{
    JvtRdbDbInfo info;
    JvtResult result = JvtRevocationDbObject_LoadInfoV1(content, contentSize, &info);
    if (result != jvtOk)
        return result;
    /* The header is checked; copy the id out of its block. */
    uint32_t offset = JVT_RDB_HIERARCHY_ID_BLOCK_OFFSET;
    result = JvtRdbLoadFixedBlockAsBlob(content, info.totalSize, &offset, JVT_RDB_HIERARCHY_ID_BLOCK_SIZE,
                                        info.hierarchyId.idSize, &db->hierarchyId);
    if (result != jvtOk)
        return result;
    result = JvtRdbLoadUint64(content, info.totalSize, &offset, &db->issuedDate);
    if (result != jvtOk)
        return result;
    return JvtRdbSectionsTable_LoadV1(&db->sectionsTable, content, info.totalSize, &offset);
}

void JvtRevocationDbObject_Destroy(JvtRevocationDb* db)
{
    if (db == NULL)
        return;
    JvtRdbSectionsTable_Clear(&db->sectionsTable);
    NstdcFree(db->hierarchyId.data);
    db->hierarchyId.data = NULL;
    db->hierarchyId.size = 0;
    db->magic = 0;
    db->formatVersion = 0;
    db->issuedDate = 0;
    NstdcFree(db);
}
