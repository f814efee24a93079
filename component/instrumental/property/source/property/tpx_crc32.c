/* CRC-32 register update used by the serialized stream's check words; the
 * table (crc32tab) and the update are shared with the container signature. */
#include "crc32_register.h"
#include "tpx_serialize.h"

TPX_dword CountCRC32WithCRC(TPX_dword Size, const void* Buffer, TPX_dword oldcrc32)
{
    return Crc32UpdateRegister(oldcrc32, Buffer, Size);
}
