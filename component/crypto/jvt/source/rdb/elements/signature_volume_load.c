#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

JvtRdbSignatureVolume* JvtRdbSignatureVolume_CreateArray(uint32_t count)
{
    if (count > JVT_RDB_MAX_SIGNATURE_VOLUMES)
        return NULL;
    JvtRdbSignatureVolume* volumes = (JvtRdbSignatureVolume*)NstdcAlloc((size_t)count * sizeof(*volumes));
    if (volumes != NULL)
        memset(volumes, 0, (size_t)count * sizeof(*volumes));
    return volumes;
}

JvtRdbSignatureVolume* JvtRdbSignatureVolume_GetSignatureArrayItem(JvtRdbSignatureVolume* volumes, uint32_t index)
{
    return &volumes[index];
}

void JvtRdbSignatureVolume_Clear(JvtRdbSignatureVolume* volume)
{
    NstdcFree(volume->signaturesArray);
    memset(volume, 0, sizeof(*volume));
}

/*
 * At |*offset|:     u32 file hash type, u32 file hash size, u32 serial number
 *                   size, u32 row count, u32 row table offset
 * At the row table: row count rows {file hash, serial number}, packed
 * The rows must end within the section and come in ascending byte order of
 * file hash, then serial number.
 */
JvtResult JvtRdbSignatureVolume_LoadV1(JvtRdbSignatureVolume* volume, const uint8_t* data, uint32_t size,
                                       uint32_t* offset)
{
    uint32_t fileHashType = 0;
    uint32_t fileHashSize = 0;
    uint32_t serialNumberSize = 0;
    uint32_t rowCount = 0;
    uint32_t rowTableOffset = 0;
    JvtResult result;
    if ((result = JvtRdbLoadUint32(data, size, offset, &fileHashType)) != jvtOk ||
        (result = JvtRdbLoadUint32(data, size, offset, &fileHashSize)) != jvtOk ||
        (result = JvtRdbLoadUint32(data, size, offset, &serialNumberSize)) != jvtOk ||
        (result = JvtRdbLoadUint32(data, size, offset, &rowCount)) != jvtOk ||
        (result = JvtRdbLoadUint32(data, size, offset, &rowTableOffset)) != jvtOk)
        return result;
    /* The row size must fit in 32 bits. */
    if ((uint64_t)fileHashSize + serialNumberSize > UINT32_MAX)
        return jvtErrInvalidFormat;
    const uint32_t rowSize = fileHashSize + serialNumberSize;
    /* At most (2^32 - 1)^2 + 2^32 - 1: no 64-bit overflow. */
    if ((uint64_t)rowSize * rowCount + rowTableOffset > size)
        return jvtErrInvalidFormat;
    volume->fileHashType = fileHashType;
    volume->fileHashSize = fileHashSize;
    volume->serialNumberSize = serialNumberSize;
    /* An empty volume lists nothing; it needs no rows. */
    if (rowCount == 0)
        return jvtOk;

    /* A row size of 0 asks for zero bytes, which NstdcAlloc refuses. */
    uint8_t* rows = JvtRdbSignature_CreateArray(rowCount, rowSize);
    if (rows == NULL)
        return jvtErrBadAlloc;
    volume->signaturesArray = rows;
    volume->signaturesArraySize = rowCount;

    uint32_t cursor = rowTableOffset;
    for (uint32_t i = 0; i < rowCount; i++)
    {
        uint8_t* row = rows + (size_t)i * rowSize;
        if ((result = JvtRdbLoadBlob(data, size, &cursor, row, fileHashSize)) != jvtOk ||
            (result = JvtRdbLoadBlob(data, size, &cursor, row + fileHashSize, serialNumberSize)) != jvtOk)
            return result;
        /* The lookup stops at the first larger row; a row is its hash then
         * its serial number, so one comparison orders both. */
        if (i > 0 && memcmp(row - rowSize, row, rowSize) > 0)
            return jvtErrInvalidFormat;
    }
    return jvtOk;
}

int JvtRdbSignatureVolume_FindSignature(const JvtRdbSignatureVolume* volume, const uint8_t* fileHash,
                                        const uint8_t* serialNumber)
{
    for (uint32_t i = 0; i < volume->signaturesArraySize; i++)
    {
        const JvtRdbSignature row = JvtRdbSignature_GetArrayItem(volume, i);
        int order = memcmp(fileHash, row.fileHash, volume->fileHashSize);
        if (order == 0)
            order = memcmp(serialNumber, row.serialNumber, volume->serialNumberSize);
        if (order == 0)
            return 1;
        if (order < 0)
            return 0;
    }
    return 0;
}
