/*
 * Allocates, clears and frees arrays of revoked-certificate rows, each an owned serial-number
 * buffer plus a revocation date. CreateArray zeroes every row, so rows not yet filled hold a NULL
 * serial number and a zero date when DestroyArray clears all count of them.
 */
#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

JvtRdbCertificate* JvtRdbCertificate_CreateArray(uint32_t count)
{
    if (count > JVT_RDB_MAX_CERTIFICATE_ROWS)
        return NULL;
    JvtRdbCertificate* rows = (JvtRdbCertificate*)NstdcAlloc((size_t)count * sizeof(*rows));
    if (rows != NULL)
        memset(rows, 0, (size_t)count * sizeof(*rows));
    return rows;
}

void JvtRdbCertificate_ClearItem(JvtRdbCertificate* certificate)
{
    NstdcFree(certificate->serialNumber);
    certificate->serialNumber = NULL;
    certificate->revocationDate = 0;
}

void JvtRdbCertificate_DestroyArray(JvtRdbCertificate* certificates, uint32_t count)
{
    if (certificates == NULL)
        return;
    for (uint32_t i = 0; i < count; i++)
        JvtRdbCertificate_ClearItem(&certificates[i]);
    NstdcFree(certificates);
}
