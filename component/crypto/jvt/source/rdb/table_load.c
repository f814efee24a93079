#include "rdb_objects.h"

JvtResult JvtRdbLoadPlacedTable(const JvtRdbPlacedTableKind* kind, void* table, const uint8_t* content,
                                uint32_t totalSize, uint32_t* offset)
{
    const uint32_t entrySize = kind->hasId ? 12 : 8;
    uint32_t cursor = 0;
    uint32_t count = 0;
    JvtResult result = JvtRdbLoadTableHeader(content, totalSize, offset, entrySize, &cursor, &count);
    if (result != jvtOk)
        return result;
    if (count == 0)
        return jvtOk;

    result = kind->createEntries(table, count);
    if (result != jvtOk)
        return result;

    /* The count check above keeps the table within totalSize. */
    uint64_t minimumStart = (uint64_t)cursor + (uint64_t)count * entrySize;
    for (uint32_t i = 0; i < count; i++)
    {
        uint32_t id = 0;
        uint32_t blockSize = 0;
        uint32_t blockOffset = 0;
        if ((kind->hasId && (result = JvtRdbLoadUint32(content, totalSize, &cursor, &id)) != jvtOk) ||
            (result = JvtRdbLoadUint32(content, totalSize, &cursor, &blockSize)) != jvtOk ||
            (result = JvtRdbLoadUint32(content, totalSize, &cursor, &blockOffset)) != jvtOk)
            return result;
        if (blockOffset < minimumStart)
            return jvtErrInvalidArgument;
        if ((uint64_t)blockOffset + blockSize > totalSize)
            return jvtErrInvalidArgument;

        result = kind->loadEntry(table, i, id, content + blockOffset, blockSize);
        if (result != jvtOk)
            return result;
        minimumStart = (uint64_t)blockOffset + blockSize;
    }
    return jvtOk;
}

JvtResult JvtRdbLoadSectionVolumes(const JvtRdbVolumeKind* kind, const uint8_t* data, uint32_t size, void** volumes,
                                   uint32_t* count)
{
    uint32_t offset = 0;
    uint32_t volumeCount = 0;
    JvtResult result = JvtRdbLoadSectionHeader(data, size, &offset, kind->sectionId, kind->headerSize, &volumeCount);
    if (result != jvtOk)
        return result;
    /* An empty section lists nothing; it needs no array. */
    if (volumeCount == 0)
        return jvtOk;

    void* array = kind->createArray(volumeCount);
    if (array == NULL)
        return jvtErrBadAlloc;
    *volumes = array;
    *count = volumeCount;

    uint64_t rows = 0;
    for (uint32_t i = 0; i < volumeCount; i++)
    {
        result = kind->load(array, i, data, size, &offset);
        if (result != jvtOk)
            return result;
        /* The lookups search the volumes in key order and stop at the first
         * larger key, so a volume after a larger or equal one is never
         * searched: the certificates or signatures it lists would not be
         * found, and a revoked one would pass as good. Loading such a section
         * would report success for a database that cannot answer, so it is
         * refused instead: the check fails closed. */
        if (i > 0 && kind->compare(array, i - 1, i) >= 0)
            return jvtErrInvalidFormat;
        /* Rows are addressed by a 32-bit index over the whole section. */
        rows += kind->rowCount(array, i);
        if (rows > UINT32_MAX)
            return jvtErrInvalidFormat;
    }
    return jvtOk;
}
