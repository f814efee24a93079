#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

JvtRdbCertificateVolume* JvtRdbCertificateVolume_CreateArray(uint32_t count)
{
    if (count > JVT_RDB_MAX_CERTIFICATE_VOLUMES)
        return NULL;
    JvtRdbCertificateVolume* volumes = (JvtRdbCertificateVolume*)NstdcAlloc((size_t)count * sizeof(*volumes));
    if (volumes != NULL)
        memset(volumes, 0, (size_t)count * sizeof(*volumes));
    return volumes;
}

JvtRdbCertificateVolume* JvtRdbCertificateVolume_GetCertificateArrayItem(JvtRdbCertificateVolume* volumes,
                                                                         uint32_t index)
{
    return &volumes[index];
}

void JvtRdbCertificateVolume_ClearItem(JvtRdbCertificateVolume* volume)
{
    JvtRdbCertificate_DestroyArray(volume->certificatesArray, volume->certificatesCount);
    volume->certificatesArray = NULL;
    volume->certificatesCount = 0;
    volume->serialNumberSize = 0;
}

/*
 * At |*offset|:     u32 serial number size, u32 row count, u32 row table offset
 * At the row table: row count rows {serial number, u64 revocation date}
 * The rows must fit between the row table offset and the section's end and
 * come in ascending byte order of serial number.
 */
JvtResult JvtRdbCertificateVolume_LoadV1(JvtRdbCertificateVolume* volume, const uint8_t* data, uint32_t size,
                                         uint32_t* offset)
{
    uint32_t serialNumberSize = 0;
    uint32_t rowCount = 0;
    uint32_t rowTableOffset = 0;
    JvtResult result;
    if ((result = JvtRdbLoadUint32(data, size, offset, &serialNumberSize)) != jvtOk ||
        (result = JvtRdbLoadUint32(data, size, offset, &rowCount)) != jvtOk ||
        (result = JvtRdbLoadUint32(data, size, offset, &rowTableOffset)) != jvtOk)
        return result;
    if (rowTableOffset > size)
        return jvtErrInvalidFormat;
    /* Keeps serial number size + 8 within 32 bits. */
    if (serialNumberSize >= 0xFFFFFFF8u)
        return jvtErrInvalidFormat;
    if (((uint64_t)serialNumberSize + 8) * rowCount > (uint64_t)(size - rowTableOffset))
        return jvtErrInvalidFormat;
    volume->serialNumberSize = serialNumberSize;
    /* An empty volume lists nothing; it needs no rows. */
    if (rowCount == 0)
        return jvtOk;

    JvtRdbCertificate* rows = JvtRdbCertificate_CreateArray(rowCount);
    if (rows == NULL)
        return jvtErrBadAlloc;
    for (uint32_t i = 0; i < rowCount; i++)
    {
        /* A serial number size of 0 asks for zero bytes, which NstdcAlloc
         * refuses. */
        rows[i].serialNumber = (uint8_t*)NstdcAlloc(serialNumberSize);
        if (rows[i].serialNumber == NULL)
        {
            JvtRdbCertificate_DestroyArray(rows, rowCount);
            return jvtErrBadAlloc;
        }
    }
    volume->certificatesArray = rows;
    volume->certificatesCount = rowCount;

    uint32_t cursor = rowTableOffset;
    for (uint32_t i = 0; i < rowCount; i++)
    {
        if ((result = JvtRdbLoadBlob(data, size, &cursor, rows[i].serialNumber, serialNumberSize)) != jvtOk ||
            (result = JvtRdbLoadUint64(data, size, &cursor, &rows[i].revocationDate)) != jvtOk)
            return result;
        /* The lookup stops at the first larger serial number: a row after a
         * larger one would never be found. */
        if (i > 0 && memcmp(rows[i - 1].serialNumber, rows[i].serialNumber, serialNumberSize) > 0)
            return jvtErrInvalidFormat;
    }
    return jvtOk;
}

const JvtRdbCertificate* JvtRdbCertificateVolume_FindCertificate(const JvtRdbCertificateVolume* volume,
                                                                 const uint8_t* serialNumber)
{
    for (uint32_t i = 0; i < volume->certificatesCount; i++)
    {
        const JvtRdbCertificate* row = &volume->certificatesArray[i];
        int order = memcmp(serialNumber, row->serialNumber, volume->serialNumberSize);
        if (order == 0)
            return row;
        if (order < 0)
            return NULL;
    }
    return NULL;
}
