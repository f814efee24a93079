/*
 * Builds, parses and frees a revocation container. Create stamps the magic and version and starts
 * an empty slice table. LoadV1 checks the object header against that same magic and version, then
 * fills the slice table. Destroy releases the slice copies before the container.
 */
#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

JvtRevocationContainer* JvtRevocationContainerObject_Create(void)
{
    JvtRevocationContainer* container = (JvtRevocationContainer*)NstdcAlloc(sizeof(*container));
    /* On allocation failure the caller gets NULL. */
    if (container == NULL)
        return NULL;
    container->magic = JVT_RDB_CONTAINER_MAGIC;
    container->formatVersion = ContainerFormatVersion100;
    JvtRdbContainerSliceTable_Reset(&container->slicesTable);
    return container;
}

/*
 *  0  u32 magic "CBDN"      4  u32 version 0x00010000
 *  8  u32 total size        12 u32 slice table offset, then the table
 */
JvtResult JvtRevocationContainerObject_LoadV1(JvtRevocationContainer* container, const uint8_t* content,
                                              uint32_t contentSize)
{
    if (content == NULL || contentSize == 0)
        return jvtErrInvalidArgument;
    uint32_t offset = 0;
    uint32_t totalSize = 0;
    const JvtResult result = JvtRdbLoadObjectHeader(content, contentSize, &offset, JVT_RDB_CONTAINER_MAGIC,
                                                    ContainerFormatVersion100, &totalSize);
    if (result != jvtOk)
        return result;
    /* Slice parsing is bounded by the header's total size rather than contentSize. */
    return JvtRdbContainerSliceTable_LoadV1(&container->slicesTable, content, totalSize, &offset);
}

void JvtRevocationContainerObject_Destroy(JvtRevocationContainer* container)
{
    if (container == NULL)
        return;
    JvtRdbContainerSliceTable_Clear(&container->slicesTable);
    /* Magic, version and table fields are wiped before the memory is returned. */
    memset(container, 0, sizeof(*container));
    NstdcFree(container);
}
