/*
 * Reads the fixed-layout little-endian fields of revocation containers and databases from a byte
 * buffer; each call reads at |*offset| and moves it past what it read. JvtRdbFits is the gate that
 * every read passes before it touches the buffer. The two integer readers are the base.
 * JvtRdbLoadMagicAndVersion, JvtRdbLoadObjectHeader, JvtRdbLoadTableHeader and
 * JvtRdbLoadSectionHeader chain them field by field, so when a later field fails its check,
 * |*offset| already rests past the fields read before it. JvtRdbLoadFixedBlockAsBlob builds on
 * JvtRdbGetDataFromFixedBlock and adds an owned copy.
 */
#include <string.h>

#include "nstdc.h"
#include "rdb_objects.h"

/* The one bounds gate of the loader: 1 when |count| bytes from |offset| lie
 * within |size|. Computed in 64 bits so that no 32-bit wrap can move a read
 * back into the buffer. */
static int JvtRdbFits(uint32_t size, uint32_t offset, uint64_t count)
{
    /* Example: size 100, offset 0xFFFFFFF0 and count 0x20 sum to 0x100000010 here and are refused,
       where a 32-bit sum would wrap to 0x10 and pass. */
    return (uint64_t)offset + count <= (uint64_t)size;
}

JvtResult JvtRdbLoadUint32(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t* destination)
{
    /* The destination address itself is tested before the bounds check, so a misaligned target
       fails even when the buffer holds enough bytes. */
    if (((uintptr_t)destination % sizeof(uint32_t)) != 0)
        return jvtErrIncorrectInternalDataAlignment;
    if (!JvtRdbFits(size, *offset, 4))
        return jvtErrNotEnough;
    /* The value is assembled byte by byte, independent of host byte order: bytes 01 02 03 04 give
       0x04030201. */
    const uint8_t* p = buffer + *offset;
    *destination = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    *offset += 4;
    return jvtOk;
}

JvtResult JvtRdbLoadUint64(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint64_t* destination)
{
    if (((uintptr_t)destination % sizeof(uint64_t)) != 0)
        return jvtErrIncorrectInternalDataAlignment;
    if (!JvtRdbFits(size, *offset, 8))
        return jvtErrNotEnough;
    const uint8_t* p = buffer + *offset;
    uint64_t value = 0;
    /* Byte 7 is shifted in first and ends most significant, so bytes 01 00 00 00 00 00 00 00 give
       1. */
    for (int i = 7; i >= 0; i--)
        value = value << 8 | p[i];
    *destination = value;
    *offset += 8;
    return jvtOk;
}

JvtResult JvtRdbLoadBlob(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint8_t* destination,
                         uint32_t valueSize)
{
    if (!JvtRdbFits(size, *offset, valueSize))
        return jvtErrNotEnough;
    /* A zero size copies nothing, so |destination| is not touched and the offset stays where it
       was. */
    if (valueSize != 0)
        memcpy(destination, buffer + *offset, valueSize);
    *offset += valueSize;
    return jvtOk;
}

JvtResult JvtRdbGetDataFromFixedBlock(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t fixedBlockSize,
                                      uint32_t dataSize, const uint8_t** data)
{
    /* Example: a 64-byte block holding 20 bytes of data yields a pointer 44 bytes into the block,
       and the offset moves by 64. */
    if (dataSize > fixedBlockSize || !JvtRdbFits(size, *offset, fixedBlockSize))
        return jvtErrNotEnough;
    /* The data are right-aligned in the block. */
    *data = dataSize == 0 ? NULL : buffer + *offset + (fixedBlockSize - dataSize);
    *offset += fixedBlockSize;
    return jvtOk;
}

JvtResult JvtRdbLoadFixedBlockAsBlob(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t fixedBlockSize,
                                     uint32_t dataSize, JvtBlob* blob)
{
    /* Works on a local cursor so that |*offset| and |blob| change only after the allocation
       succeeds; a failed allocation leaves both as they were. A data size of 0 stores a null
       pointer and size 0. */
    uint32_t cursor = *offset;
    const uint8_t* data = NULL;
    JvtResult result = JvtRdbGetDataFromFixedBlock(buffer, size, &cursor, fixedBlockSize, dataSize, &data);
    if (result != jvtOk)
        return result;
    uint8_t* copy = NULL;
    if (dataSize != 0)
    {
        copy = (uint8_t*)NstdcAlloc(dataSize);
        if (copy == NULL)
            return jvtErrBadAlloc;
        memcpy(copy, data, dataSize);
    }
    blob->data = copy;
    blob->size = dataSize;
    *offset = cursor;
    return jvtOk;
}

JvtResult JvtRdbLoadMagicAndVersion(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t magic,
                                    uint32_t version)
{
    uint32_t value = 0;
    JvtResult result = JvtRdbLoadUint32(buffer, size, offset, &value);
    if (result != jvtOk)
        return result;
    if (value != magic)
        return jvtErrInvalidFormat;
    result = JvtRdbLoadUint32(buffer, size, offset, &value);
    if (result != jvtOk)
        return result;
    if (value != version)
        return jvtErrInvalidFormat;
    return jvtOk;
}

JvtResult JvtRdbLoadObjectHeader(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t magic,
                                 uint32_t version, uint32_t* totalSize)
{
    JvtResult result = JvtRdbLoadMagicAndVersion(buffer, size, offset, magic, version);
    if (result != jvtOk)
        return result;
    result = JvtRdbLoadUint32(buffer, size, offset, totalSize);
    if (result != jvtOk)
        return result;
    /* A total size smaller than |size| is accepted; only a value claiming more bytes than the
       buffer holds is refused. */
    return *totalSize > size ? jvtErrInvalidArgument : jvtOk;
}

JvtResult JvtRdbLoadTableHeader(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t entrySize,
                                uint32_t* cursor, uint32_t* count)
{
    uint32_t tableOffset = 0;
    JvtResult result = JvtRdbLoadUint32(buffer, size, offset, &tableOffset);
    if (result != jvtOk)
        return result;
    /* Checked after the offset field was read, so the table must start at or after the end of that
       field and cannot overlap what came before it. */
    if (tableOffset < *offset)
        return jvtErrInvalidArgument;
    *cursor = tableOffset;
    result = JvtRdbLoadUint32(buffer, size, cursor, count);
    if (result != jvtOk)
        return result;
    /* Once the count is read, |*cursor| is at most |size|, so the subtraction cannot wrap.
       Example: size 100, cursor 40 and entrySize 12 leave room for 5 entries, so a count of 6
       fails. */
    return (size - *cursor) / entrySize < *count ? jvtErrInvalidArgument : jvtOk;
}

JvtResult JvtRdbLoadSectionHeader(const uint8_t* buffer, uint32_t size, uint32_t* offset, uint32_t sectionId,
                                  uint32_t entrySize, uint32_t* count)
{
    uint32_t id = 0;
    JvtResult result = JvtRdbLoadUint32(buffer, size, offset, &id);
    if (result != jvtOk)
        return result;
    if (id != sectionId)
        return jvtErrInvalidFormat;
    /* Example: size 100 and entrySize 16 leave 92 bytes after both fields, room for 5 headers, so
       a count of 6 gives jvtErrInvalidFormat. */
    result = JvtRdbLoadUint32(buffer, size, offset, count);
    if (result != jvtOk)
        return result;
    /* Two fields were read, so |*offset| is at most |size|. */
    return (size - *offset) / entrySize < *count ? jvtErrInvalidFormat : jvtOk;
}
