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
    if (typeA != typeB)
        return typeA < typeB ? -1 : 1;
    if (hashSizeA != hashSizeB)
        return hashSizeA < hashSizeB ? -1 : 1;
    if (serialSizeA != serialSizeB)
        return serialSizeA < serialSizeB ? -1 : 1;
    return 0;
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
    uint32_t offset = 0;
    uint32_t count = 0;
    JvtResult result = JvtRdbLoadSectionHeader(data, size, &offset, JVT_RDB_SECTION_SIGNATURES, 20, &count);
    if (result != jvtOk)
        return result;
    /* An empty section lists nothing; it needs no array. */
    if (count == 0)
        return jvtOk;

    JvtRdbSignatureVolume* volumes = JvtRdbSignatureVolume_CreateArray(count);
    if (volumes == NULL)
        return jvtErrBadAlloc;
    section->volumesArray = volumes;
    section->volumesArraySize = count;

    uint64_t rows = 0;
    for (uint32_t i = 0; i < count; i++)
    {
        JvtRdbSignatureVolume* volume = JvtRdbSignatureVolume_GetSignatureArrayItem(volumes, i);
        result = JvtRdbSignatureVolume_LoadV1(volume, data, size, &offset);
        if (result != jvtOk)
            return result;
        /* The lookup stops at the first larger key: a volume after a larger
         * or equal one would never be searched. */
        if (i > 0)
        {
            const JvtRdbSignatureVolume* previous = &volumes[i - 1];
            if (CompareVolumeKeys(previous->fileHashType, previous->fileHashSize, previous->serialNumberSize,
                                  volume->fileHashType, volume->fileHashSize, volume->serialNumberSize) >= 0)
                return jvtErrInvalidFormat;
        }
        /* Rows are addressed by a 32-bit index over the whole section. */
        rows += volume->signaturesArraySize;
        if (rows > UINT32_MAX)
            return jvtErrInvalidFormat;
    }
    return jvtOk;
}

const JvtRdbSignatureVolume* JvtRdbSignatureSection_FindVolume(const JvtRdbSignatureSection* section,
                                                               uint32_t fileHashType, uint32_t fileHashSize,
                                                               uint32_t serialNumberSize)
{
    for (uint32_t i = 0; i < section->volumesArraySize; i++)
    {
        const JvtRdbSignatureVolume* volume = &section->volumesArray[i];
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
        if (index < volume->signaturesArraySize)
        {
            *row = JvtRdbSignature_GetArrayItem(volume, index);
            return volume;
        }
        index -= volume->signaturesArraySize;
    }
    return NULL;
}
