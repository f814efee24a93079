/* CRC-32 of ISO-HDLC (the CRC of zlib's crc32): the shared register update
 * with the complement before and after. */
#include "crc32_register.h"
#include "jvt_container.h"

uint32_t JvtCrc32(uint32_t crc, const void* buffer, size_t length)
{
    if (buffer == NULL)
        return 0;
    return ~Crc32UpdateRegister(~crc, buffer, length);
}
