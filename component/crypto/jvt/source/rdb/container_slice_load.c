#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

void JvtRdbContainerSliceTable_Reset(JvtRdbContainerSliceTable* table)
{
    table->slicesArraySize = 0;
    table->slicesArray = NULL;
}

void JvtRdbContainerSliceTable_Clear(JvtRdbContainerSliceTable* table)
{
    if (table->slicesArray != NULL)
    {
        for (uint32_t i = 0; i < table->slicesArraySize; i++)
            NstdcFree(table->slicesArray[i].content);
        NstdcFree(table->slicesArray);
    }
    JvtRdbContainerSliceTable_Reset(table);
}

JvtResult JvtRdbContainerSliceTable_CreateSlicesArray(JvtRdbContainerSliceTable* table, uint32_t count)
{
    if (count > JVT_RDB_MAX_SLICES)
        return jvtErrBadAlloc;
    JvtRdbContainerSlice* slices = (JvtRdbContainerSlice*)NstdcAlloc((size_t)count * sizeof(*slices));
    if (slices == NULL)
        return jvtErrBadAlloc;
    memset(slices, 0, (size_t)count * sizeof(*slices));
    table->slicesArray = slices;
    table->slicesArraySize = count;
    return jvtOk;
}

/*
 * At |*offset| (12):  u32 slice table offset (at least 16)
 * At the table:       u32 slice count
 *                     count entries {u32 size, u32 offset}
 * Each slice starts at or after the end of the table or of the slice before
 * and ends within |totalSize|. The table keeps copies of the slices.
 */
JvtResult JvtRdbContainerSliceTable_LoadV1(JvtRdbContainerSliceTable* table, const uint8_t* content,
                                           uint32_t totalSize, uint32_t* offset)
{
    uint32_t cursor = 0;
    uint32_t count = 0;
    JvtResult result = JvtRdbLoadTableHeader(content, totalSize, offset, 8, &cursor, &count);
    if (result != jvtOk)
        return result;
    if (count == 0)
        return jvtOk;

    result = JvtRdbContainerSliceTable_CreateSlicesArray(table, count);
    if (result != jvtOk)
        return result;

    /* The count check above keeps the table within totalSize. */
    uint64_t minimumStart = (uint64_t)cursor + (uint64_t)count * 8;
    for (uint32_t i = 0; i < count; i++)
    {
        uint32_t sliceSize = 0;
        uint32_t sliceOffset = 0;
        result = JvtRdbLoadUint32(content, totalSize, &cursor, &sliceSize);
        if (result != jvtOk)
            return result;
        result = JvtRdbLoadUint32(content, totalSize, &cursor, &sliceOffset);
        if (result != jvtOk)
            return result;
        if (sliceOffset < minimumStart)
            return jvtErrInvalidArgument;
        if ((uint64_t)sliceOffset + sliceSize > totalSize)
            return jvtErrInvalidArgument;

        /* A slice of size 0 asks for zero bytes, which NstdcAlloc refuses. */
        uint8_t* copy = (uint8_t*)NstdcAlloc(sliceSize);
        if (copy == NULL)
            return jvtErrBadAlloc;
        memcpy(copy, content + sliceOffset, sliceSize);
        table->slicesArray[i].content = copy;
        table->slicesArray[i].contentSize = sliceSize;
        minimumStart = (uint64_t)sliceOffset + sliceSize;
    }
    return jvtOk;
}
