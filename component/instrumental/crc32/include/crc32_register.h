/* The CRC-32 register of the reflected polynomial 0xEDB88320, table-driven,
 * shared by the property stream's check words and the container signature's
 * checksum (which adds the complement before and after). */
#ifndef NVS_CRC32_REGISTER_H
#define NVS_CRC32_REGISTER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    /* crc32tab[n] is the register after shifting the byte n through the
     * polynomial eight times. */
    extern const uint32_t crc32tab[256];

    /* Crc32UpdateRegister returns |reg| updated over the |size| bytes at |data|:
     * reg = (reg >> 8) ^ crc32tab[(reg ^ byte) & 0xFF], with no inversion. */
    uint32_t Crc32UpdateRegister(uint32_t reg, const void* data, size_t size);

#ifdef __cplusplus
}
#endif

#endif
