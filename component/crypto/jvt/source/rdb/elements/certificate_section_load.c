#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

JvtRdbCertificateSection* JvtRdbCertificateSection_Create(void)
{
    JvtRdbCertificateSection* section = (JvtRdbCertificateSection*)NstdcAlloc(sizeof(*section));
    if (section == NULL)
        return NULL;
    section->sectionId = JVT_RDB_SECTION_CERTIFICATES;
    section->volumesArraySize = 0;
    section->volumesArray = NULL;
    return section;
}

void JvtRdbCertificateSection_Clear(JvtRdbCertificateSection* section)
{
    if (section->volumesArray != NULL)
    {
        for (uint32_t i = 0; i < section->volumesArraySize; i++)
            JvtRdbCertificateVolume_ClearItem(&section->volumesArray[i]);
        NstdcFree(section->volumesArray);
    }
    section->volumesArray = NULL;
    section->volumesArraySize = 0;
}

void JvtRdbCertificateSection_Destroy(JvtRdbCertificateSection* section)
{
    if (section == NULL)
        return;
    JvtRdbCertificateSection_Clear(section);
    NstdcFree(section);
}

/*
 *  0  u32 section id (1)
 *  4  u32 volume count, at most (section size - 8) / 12
 *  8  count volume headers {u32 serial number size, u32 row count,
 *     u32 row table offset}, each with its rows
 * Volumes must come in ascending serial number size.
 */
JvtResult JvtRdbCertificateSection_LoadV1(JvtRdbCertificateSection* section, const uint8_t* data, uint32_t size)
{
    uint32_t offset = 0;
    uint32_t count = 0;
    JvtResult result = JvtRdbLoadSectionHeader(data, size, &offset, JVT_RDB_SECTION_CERTIFICATES, 12, &count);
    if (result != jvtOk)
        return result;
    /* An empty section lists nothing; it needs no array. */
    if (count == 0)
        return jvtOk;

    JvtRdbCertificateVolume* volumes = JvtRdbCertificateVolume_CreateArray(count);
    if (volumes == NULL)
        return jvtErrBadAlloc;
    section->volumesArray = volumes;
    section->volumesArraySize = count;

    uint64_t rows = 0;
    for (uint32_t i = 0; i < count; i++)
    {
        JvtRdbCertificateVolume* volume = JvtRdbCertificateVolume_GetCertificateArrayItem(volumes, i);
        result = JvtRdbCertificateVolume_LoadV1(volume, data, size, &offset);
        if (result != jvtOk)
            return result;
        /* The lookup stops at the first larger serial number size: a volume
         * after a larger or equal one would never be searched. */
        if (i > 0 && volume->serialNumberSize <= volumes[i - 1].serialNumberSize)
            return jvtErrInvalidFormat;
        /* Rows are addressed by a 32-bit index over the whole section. */
        rows += volume->certificatesCount;
        if (rows > UINT32_MAX)
            return jvtErrInvalidFormat;
    }
    return jvtOk;
}

const JvtRdbCertificateVolume* JvtRdbCertificateSection_FindVolume(const JvtRdbCertificateSection* section,
                                                                   uint32_t serialNumberSize)
{
    for (uint32_t i = 0; i < section->volumesArraySize; i++)
    {
        const JvtRdbCertificateVolume* volume = &section->volumesArray[i];
        if (volume->serialNumberSize == serialNumberSize)
            return volume;
        if (volume->serialNumberSize > serialNumberSize)
            return NULL;
    }
    return NULL;
}

const JvtRdbCertificate* JvtRdbCertificateSection_GetCertificateByIndex(const JvtRdbCertificateSection* section,
                                                                        uint32_t index, uint32_t* serialNumberSize)
{
    for (uint32_t i = 0; i < section->volumesArraySize; i++)
    {
        const JvtRdbCertificateVolume* volume = &section->volumesArray[i];
        if (index < volume->certificatesCount)
        {
            *serialNumberSize = volume->serialNumberSize;
            return &volume->certificatesArray[index];
        }
        index -= volume->certificatesCount;
    }
    return NULL;
}
