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

static JvtResult CreateSlices(void* table, uint32_t count)
{
    return JvtRdbContainerSliceTable_CreateSlicesArray((JvtRdbContainerSliceTable*)table, count);
}

/* The table keeps a copy of each slice. */
static JvtResult LoadSlice(void* table, uint32_t index, uint32_t id, const uint8_t* data, uint32_t size)
{
    (void)id;
    /* A slice of size 0 asks for zero bytes, which NstdcAlloc refuses. */
    uint8_t* copy = (uint8_t*)NstdcAlloc(size);
    if (copy == NULL)
        return jvtErrBadAlloc;
    memcpy(copy, data, size);
    JvtRdbContainerSlice* slice = &((JvtRdbContainerSliceTable*)table)->slicesArray[index];
    slice->content = copy;
    slice->contentSize = size;
    return jvtOk;
}

/*
 * At |*offset| (12):  u32 slice table offset (at least 16)
 * At the table:       u32 slice count
 *                     count entries {u32 size, u32 offset}
 * Each slice starts at or after the end of the table or of the slice before
 * and ends within |totalSize|. The table keeps copies of the slices.
 */
JvtResult JvtRdbContainerSliceTable_LoadV1(JvtRdbContainerSliceTable* table, const uint8_t* content, uint32_t totalSize,
                                           uint32_t* offset)
{
    static const JvtRdbPlacedTableKind kSlices = {0, CreateSlices, LoadSlice};
    return JvtRdbLoadPlacedTable(&kSlices, table, content, totalSize, offset);
}
