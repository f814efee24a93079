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

/* The section table being loaded and the largest known section id so far. */
typedef struct SectionsLoad
{
    JvtRdbSectionsTable* table;
    uint32_t lastKnownId;
} SectionsLoad;

static JvtResult CreateSections(void* load, uint32_t count)
{
    return JvtRdbSectionsTable_CreateSectionsArray(((SectionsLoad*)load)->table, count);
}

/* A section of a known id is loaded from its own bytes; others are skipped. */
static JvtResult LoadSection(void* load, uint32_t index, uint32_t sectionId, const uint8_t* data, uint32_t size)
{
    SectionsLoad* sections = (SectionsLoad*)load;
    if (sectionId == JVT_RDB_SECTION_CERTIFICATES || sectionId == JVT_RDB_SECTION_SIGNATURES)
    {
        /* The lookups find the first section of an id and stop at a larger
         * one, so a repeated or descending id hides a section: what it lists
         * would never be found, and a revoked certificate or signature would
         * pass as good. Rather than report success for such a database, the
         * load refuses it: the check fails closed. */
        if (sectionId <= sections->lastKnownId)
            return jvtErrInvalidFormat;
        sections->lastKnownId = sectionId;
    }

    JvtRdbSection* entry = &sections->table->sectionsArray[index];
    if (sectionId == JVT_RDB_SECTION_CERTIFICATES)
    {
        JvtRdbCertificateSection* section = JvtRdbCertificateSection_Create();
        if (section == NULL)
            return jvtErrBadAlloc;
        entry->sectionId = sectionId;
        entry->section = section;
        return JvtRdbCertificateSection_LoadV1(section, data, size);
    }
    if (sectionId == JVT_RDB_SECTION_SIGNATURES)
    {
        JvtRdbSignatureSection* section = JvtRdbSignatureSection_Create();
        if (section == NULL)
            return jvtErrBadAlloc;
        entry->sectionId = sectionId;
        entry->section = section;
        return JvtRdbSignatureSection_LoadV1(section, data, size);
    }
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
    static const JvtRdbPlacedTableKind kSections = {1, CreateSections, LoadSection};
    SectionsLoad load = {table, 0};
    return JvtRdbLoadPlacedTable(&kSections, &load, content, totalSize, offset);
}
