/*
 * Owns a signature section's volumes, each keyed by file hash type, hash size and serial-number
 * size, and answers lookups over them. LoadV1 fills the section through JvtRdbLoadSectionVolumes
 * with callbacks that create the volume array, load each volume, report its row count and order
 * two volumes by CompareVolumeKeys. FindVolume uses the same key order to stop early, and
 * GetSignatureByIndex walks rows across volumes in stored order.
 */
#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

JvtRdbSignatureSection* JvtRdbSignatureSection_Create(void)
{
    JvtRdbSignatureSection* section = (JvtRdbSignatureSection*)NstdcAlloc(sizeof(*section));
    if (section == NULL)
        return NULL;
    section->sectionId = JVT_RDB_SECTION_SIGNATURES;
    section->volumesArraySize = 0;
    section->volumesArray = NULL;
    return section;
}

void JvtRdbSignatureSection_Clear(JvtRdbSignatureSection* section)
{
    if (section->volumesArray != NULL)
    {
        for (uint32_t i = 0; i < section->volumesArraySize; i++)
            JvtRdbSignatureVolume_Clear(&section->volumesArray[i]);
        NstdcFree(section->volumesArray);
    }
    section->volumesArray = NULL;
    section->volumesArraySize = 0;
}

void JvtRdbSignatureSection_Destroy(JvtRdbSignatureSection* section)
{
    if (section == NULL)
        return;
    JvtRdbSignatureSection_Clear(section);
    NstdcFree(section);
}

/* Orders volumes by (file hash type, file hash size, serial number size). */
static int CompareVolumeKeys(uint32_t typeA, uint32_t hashSizeA, uint32_t serialSizeA, uint32_t typeB,
                             uint32_t hashSizeB, uint32_t serialSizeB)
{
    /* Compares fields in priority order; a later field decides only when all earlier ones are
       equal, so (1, 32, 16) sorts before (1, 64, 8) and before (2, 20, 8). */
    if (typeA != typeB)
        return typeA < typeB ? -1 : 1;
    if (hashSizeA != hashSizeB)
        return hashSizeA < hashSizeB ? -1 : 1;
    if (serialSizeA != serialSizeB)
        return serialSizeA < serialSizeB ? -1 : 1;
    return 0;
}

static void* CreateVolumes(uint32_t count)
{
    return JvtRdbSignatureVolume_CreateArray(count);
}

/* Loads the volume at index in place, advancing *offset past the header fields it reads. */
static JvtResult LoadVolume(void* volumes, uint32_t index, const uint8_t* data, uint32_t size, uint32_t* offset)
{
    return JvtRdbSignatureVolume_LoadV1(JvtRdbSignatureVolume_GetSignatureArrayItem(volumes, index), data, size,
                                        offset);
}

static uint32_t VolumeRowCount(const void* volumes, uint32_t index)
{
    return ((const JvtRdbSignatureVolume*)volumes)[index].signaturesArraySize;
}

static int CompareVolumes(const void* volumes, uint32_t a, uint32_t b)
{
    const JvtRdbSignatureVolume* volumeA = &((const JvtRdbSignatureVolume*)volumes)[a];
    const JvtRdbSignatureVolume* volumeB = &((const JvtRdbSignatureVolume*)volumes)[b];
    return CompareVolumeKeys(volumeA->fileHashType, volumeA->fileHashSize, volumeA->serialNumberSize,
                             volumeB->fileHashType, volumeB->fileHashSize, volumeB->serialNumberSize);
}

/*
 *  0  u32 section id (2)
 *  4  u32 volume count, at most (section size - 8) / 20
 *  8  count volume headers {u32 file hash type, u32 file hash size,
 *     u32 serial number size, u32 row count, u32 row table offset}, each
 *     with its rows
 * Volumes must come in ascending (type, hash size, serial number size).
 */
JvtResult JvtRdbSignatureSection_LoadV1(JvtRdbSignatureSection* section, const uint8_t* data, uint32_t size)
{
    /* 20 is the byte size of one volume header: five u32 fields. */
    static const JvtRdbVolumeKind kSignatureVolumes = {
        JVT_RDB_SECTION_SIGNATURES, 20, CreateVolumes, LoadVolume, VolumeRowCount, CompareVolumes,
    };
    void* volumes = NULL;
    uint32_t count = 0;
    const JvtResult result = JvtRdbLoadSectionVolumes(&kSignatureVolumes, data, size, &volumes, &count);
    /* Stored even on a failed load, so Destroy still frees the volumes read before the error. */
    if (volumes != NULL)
    {
        section->volumesArray = (JvtRdbSignatureVolume*)volumes;
        section->volumesArraySize = count;
    }
    return result;
}

const JvtRdbSignatureVolume* JvtRdbSignatureSection_FindVolume(const JvtRdbSignatureSection* section,
                                                               uint32_t fileHashType, uint32_t fileHashSize,
                                                               uint32_t serialNumberSize)
{
    for (uint32_t i = 0; i < section->volumesArraySize; i++)
    {
        const JvtRdbSignatureVolume* volume = &section->volumesArray[i];
        /* The wanted key goes first, so order < 0 means it sorts before this volume and, with
           volumes ascending, before all the rest. */
        int order = CompareVolumeKeys(fileHashType, fileHashSize, serialNumberSize, volume->fileHashType,
                                      volume->fileHashSize, volume->serialNumberSize);
        if (order == 0)
            return volume;
        if (order < 0)
            return NULL;
    }
    return NULL;
}

const JvtRdbSignatureVolume* JvtRdbSignatureSection_GetSignatureByIndex(const JvtRdbSignatureSection* section,
                                                                        uint32_t index, JvtRdbSignature* row)
{
    for (uint32_t i = 0; i < section->volumesArraySize; i++)
    {
        const JvtRdbSignatureVolume* volume = &section->volumesArray[i];
        /* index runs across volumes in order: with 4 and 6 rows, index 7 becomes 3 in the second
           volume; 10 or more gives NULL and leaves *row untouched. */
        if (index < volume->signaturesArraySize)
        {
            *row = JvtRdbSignature_GetArrayItem(volume, index);
            return volume;
        }
        index -= volume->signaturesArraySize;
    }
    return NULL;
}
