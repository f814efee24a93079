/*
 * Owns a certificate section's volumes, one per serial-number size, and answers lookups over them.
 * LoadV1 fills the section through JvtRdbLoadSectionVolumes, handing it a kind table of callbacks
 * that create the volume array, load each volume with its rows, report row counts and order two
 * volumes. Clear and Destroy undo a load, even a failed one, because LoadV1 keeps whatever array
 * came back. FindVolume relies on the volumes being stored in ascending serial-number size.
 */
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
    /* Reset even when the array was already NULL, so a cleared section reads as empty and a second
       Clear or Destroy frees nothing twice. */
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

static void* CreateVolumes(uint32_t count)
{
    return JvtRdbCertificateVolume_CreateArray(count);
}

static JvtResult LoadVolume(void* volumes, uint32_t index, const uint8_t* data, uint32_t size, uint32_t* offset)
{
    return JvtRdbCertificateVolume_LoadV1(JvtRdbCertificateVolume_GetCertificateArrayItem(volumes, index), data, size,
                                          offset);
}

static uint32_t VolumeRowCount(const void* volumes, uint32_t index)
{
    return ((const JvtRdbCertificateVolume*)volumes)[index].certificatesCount;
}

/* Orders volumes by serial number size. */
static int CompareVolumes(const void* volumes, uint32_t a, uint32_t b)
{
    const uint32_t sizeA = ((const JvtRdbCertificateVolume*)volumes)[a].serialNumberSize;
    const uint32_t sizeB = ((const JvtRdbCertificateVolume*)volumes)[b].serialNumberSize;
    if (sizeA != sizeB)
        return sizeA < sizeB ? -1 : 1;
    return 0;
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
    /* 12 is the byte size of one volume header: three u32 fields. */
    static const JvtRdbVolumeKind kCertificateVolumes = {
        JVT_RDB_SECTION_CERTIFICATES, 12, CreateVolumes, LoadVolume, VolumeRowCount, CompareVolumes,
    };
    void* volumes = NULL;
    uint32_t count = 0;
    const JvtResult result = JvtRdbLoadSectionVolumes(&kCertificateVolumes, data, size, &volumes, &count);
    /* Kept even when result is an error, so Destroy frees the volumes loaded before the failure. */
    if (volumes != NULL)
    {
        section->volumesArray = (JvtRdbCertificateVolume*)volumes;
        section->volumesArraySize = count;
    }
    return result;
}

const JvtRdbCertificateVolume* JvtRdbCertificateSection_FindVolume(const JvtRdbCertificateSection* section,
                                                                   uint32_t serialNumberSize)
{
    /* Stops at the first volume with a larger size: with ascending sizes none later can match.
       With sizes 8, 16 and 20, a query of 12 ends at 16 with NULL. */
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
        /* index counts rows across all volumes in order: with volumes of 3 and 5 rows, index 4
           skips the first volume, becomes 1 and returns the second volume's row 1; index 8 or more
           runs out and gives NULL, leaving *serialNumberSize untouched. */
        if (index < volume->certificatesCount)
        {
            *serialNumberSize = volume->serialNumberSize;
            return &volume->certificatesArray[index];
        }
        index -= volume->certificatesCount;
    }
    return NULL;
}
