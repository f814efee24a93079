#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

void JvtRdbSectionsTable_Reset(JvtRdbSectionsTable* table)
{
    table->sectionsArraySize = 0;
    table->sectionsArray = NULL;
}

void JvtRdbSectionsTable_Clear(JvtRdbSectionsTable* table)
{
    if (table->sectionsArray != NULL)
    {
        for (uint32_t i = 0; i < table->sectionsArraySize; i++)
        {
            JvtRdbSection* entry = &table->sectionsArray[i];
            if (entry->sectionId == JVT_RDB_SECTION_CERTIFICATES)
                JvtRdbCertificateSection_Destroy((JvtRdbCertificateSection*)entry->section);
            else if (entry->sectionId == JVT_RDB_SECTION_SIGNATURES)
                JvtRdbSignatureSection_Destroy((JvtRdbSignatureSection*)entry->section);
        }
        NstdcFree(table->sectionsArray);
    }
    JvtRdbSectionsTable_Reset(table);
}

const void* JvtRdbSectionsTable_FindSection(const JvtRdbSectionsTable* table, uint32_t sectionId)
{
    for (uint32_t i = 0; i < table->sectionsArraySize; i++)
    {
        const JvtRdbSection* entry = &table->sectionsArray[i];
        if (entry->sectionId == sectionId)
            return entry->section;
        /* Skipped sections (id 0) never end the scan. */
        if (entry->sectionId > sectionId)
            return NULL;
    }
    return NULL;
}

JvtResult JvtRdbSectionsTable_CreateSectionsArray(JvtRdbSectionsTable* table, uint32_t count)
{
    if (count > JVT_RDB_MAX_SECTIONS)
        return jvtErrBadAlloc;
    JvtRdbSection* sections = (JvtRdbSection*)NstdcAlloc((size_t)count * sizeof(*sections));
    if (sections == NULL)
        return jvtErrBadAlloc;
    memset(sections, 0, (size_t)count * sizeof(*sections));
    table->sectionsArray = sections;
    table->sectionsArraySize = count;
    return jvtOk;
}

/*
 * At |*offset| (88):  u32 section table offset (at least 92)
 * At the table:       u32 section count
 *                     count entries {u32 section id, u32 size, u32 offset}
 * Each section starts at or after the end of the table or of the section
 * before and ends within |totalSize|; it is loaded from its own bytes.
 */
JvtResult JvtRdbSectionsTable_LoadV1(JvtRdbSectionsTable* table, const uint8_t* content, uint32_t totalSize,
                                     uint32_t* offset)
{
    uint32_t cursor = 0;
    uint32_t count = 0;
    JvtResult result = JvtRdbLoadTableHeader(content, totalSize, offset, 12, &cursor, &count);
    if (result != jvtOk)
        return result;
    if (count == 0)
        return jvtOk;

    result = JvtRdbSectionsTable_CreateSectionsArray(table, count);
    if (result != jvtOk)
        return result;

    /* The count check above keeps the table within totalSize. */
    uint64_t minimumStart = (uint64_t)cursor + (uint64_t)count * 12;
    uint32_t lastKnownId = 0;
    for (uint32_t i = 0; i < count; i++)
    {
        uint32_t sectionId = 0;
        uint32_t sectionSize = 0;
        uint32_t sectionOffset = 0;
        if ((result = JvtRdbLoadUint32(content, totalSize, &cursor, &sectionId)) != jvtOk ||
            (result = JvtRdbLoadUint32(content, totalSize, &cursor, &sectionSize)) != jvtOk ||
            (result = JvtRdbLoadUint32(content, totalSize, &cursor, &sectionOffset)) != jvtOk)
            return result;
        if (sectionOffset < minimumStart)
            return jvtErrInvalidArgument;
        if ((uint64_t)sectionOffset + sectionSize > totalSize)
            return jvtErrInvalidArgument;

        if (sectionId == JVT_RDB_SECTION_CERTIFICATES || sectionId == JVT_RDB_SECTION_SIGNATURES)
        {
            /* The lookup finds the first section of an id and stops at a
             * larger one: a repeated or descending id would hide a section. */
            if (sectionId <= lastKnownId)
                return jvtErrInvalidFormat;
            lastKnownId = sectionId;
        }

        JvtRdbSection* entry = &table->sectionsArray[i];
        const uint8_t* sectionData = content + sectionOffset;
        if (sectionId == JVT_RDB_SECTION_CERTIFICATES)
        {
            JvtRdbCertificateSection* section = JvtRdbCertificateSection_Create();
            if (section == NULL)
                return jvtErrBadAlloc;
            entry->sectionId = sectionId;
            entry->section = section;
            result = JvtRdbCertificateSection_LoadV1(section, sectionData, sectionSize);
        }
        else if (sectionId == JVT_RDB_SECTION_SIGNATURES)
        {
            JvtRdbSignatureSection* section = JvtRdbSignatureSection_Create();
            if (section == NULL)
                return jvtErrBadAlloc;
            entry->sectionId = sectionId;
            entry->section = section;
            result = JvtRdbSignatureSection_LoadV1(section, sectionData, sectionSize);
        }
        if (result != jvtOk)
            return result;
        minimumStart = (uint64_t)sectionOffset + sectionSize;
    }
    return jvtOk;
}
