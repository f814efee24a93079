/*
 * Keeps signature rows as one packed byte block, each a file hash then a serial number, and
 * returns pointers into it: with sizes 32 and 16, row 2 starts at byte 96, its serial number at
 * 128.
 */
#include "nstdc.h"
#include "rdb_objects.h"

uint8_t* JvtRdbSignature_CreateArray(uint32_t count, uint32_t rowSize)
{
    /* The whole block must stay below 2^32 bytes. */
    const uint64_t bytes = (uint64_t)count * rowSize;
    if (bytes > UINT32_MAX)
        return NULL;
    return (uint8_t*)NstdcAlloc((size_t)bytes);
}

JvtRdbSignature JvtRdbSignature_GetArrayItem(const JvtRdbSignatureVolume* volume, uint32_t index)
{
    const size_t rowSize = (size_t)volume->fileHashSize + volume->serialNumberSize;
    const uint8_t* row = volume->signaturesArray + (size_t)index * rowSize;
    JvtRdbSignature signature = {row, row + volume->fileHashSize};
    return signature;
}
