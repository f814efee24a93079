/*
 * Serialized stream of a property tree. Little-endian throughout:
 *
 *   offset 0  2  magic 0xADAD
 *          2  4  format version, 1
 *          6  4  cluster size C (written as 1020; 0: no check words)
 *         10  .. the root node record, a 4-byte check word after every C
 *                counted bytes (the header counts toward the first cluster)
 *        end  4  final check word (absent when C is 0)
 *
 * Node record: key byte (bit 0 value follows, bit 1 child subtree follows,
 * bit 2 sibling run follows), pid (4), value item when bit 0, additional
 * properties as pid + value item, end marker 0x09000001, the first child's
 * record (siblings enabled) when bit 1, the following siblings' records
 * (siblings disabled) and 0xFF when bit 2.
 *
 * Check words hold the raw CRC register (start 0xFFFFFFFF, reflected
 * polynomial 0xEDB88320, no final inversion) over the bytes counted since the
 * previous check word: the complement of the usual CRC-32 of those bytes.
 */
#ifndef NVS_PROPERTY_TPX_SERIALIZE_H
#define NVS_PROPERTY_TPX_SERIALIZE_H

#include "tpx_types.h"

#ifdef __cplusplus
extern "C"
{
#endif

#define TPX_STREAM_MAGIC 0xADADu
#define TPX_STREAM_VERSION 1u
#define TPX_STREAM_CLUSTER 1020u

    /* Buffer_Proc moves stream bytes. Reader: fills `buffer` with up to `size`
     * bytes and stores the number loaded in `*count` (0: end of data). Writer:
     * takes `size` bytes from `buffer` and stores the number accepted. Returns 0
     * on failure. */
    typedef TPX_bool (*Buffer_Proc)(void* buffer, TPX_dword size, TPX_dword* count, void* user_data);

    /* Options of both directions. `version`: set to 1 by the writer and to the
     * version read by the reader. Lists: zero-terminated pid arrays (31-bit
     * compare); a property is written when it is in `props_include` (when given)
     * and not in `props_exclude` (when given); TPX_PID_NODE_VALUE stands for the
     * node's own value. `root_siblings`: also write the root's following
     * siblings. `proc`/`user_data`: the byte source or sink. The reader uses only
     * `proc`, `user_data` and `version`. */
    typedef struct TPX_Serialize_Data
    {
        TPX_dword version;
        const TPX_dword* props_include;
        const TPX_dword* props_exclude;
        TPX_bool root_siblings;
        Buffer_Proc proc;
        void* user_data;
    } TPX_Serialize_Data;

/* DATA_Deserialize reads one tree. With opt->proc, `buffer` is a work buffer
 * of `size_in` bytes refilled through the proc; otherwise `buffer` holds the
 * whole stream. Returns a new root owned by the caller (DATA_Remove), or null;
 * a null buffer or zero `size_in` returns null without touching `size_out`.
 * `*size_out` (when given) receives the stream bytes consumed, header and
 * check words included, on success and failure alike.
 *
 * Node records nest (a child subtree or a sibling run inside its record) at
 * most TPX_STREAM_MAX_DEPTH deep, far beyond any registry; a deeper stream is
 * refused so that a crafted one cannot exhaust the stack, and the writer
 * refuses a tree it could not read back. */
#define TPX_STREAM_MAX_DEPTH 256u
    HDATA DATA_Deserialize(TPX_Serialize_Data* opt, void* buffer, TPX_dword size_in, TPX_dword* size_out);

    /* DATA_Serialize writes the node (data, addr) with its subtree. A null
     * `buffer` measures: `*size_out` receives the stream size and nothing is
     * written. A non-null buffer with `buffer_size` 0 fails with `*size_out` 0.
     * Without opt: no lists, root siblings on, no proc; without a proc the whole
     * stream must fit in the buffer. Returns 1 when a stream was produced;
     * `*size_out` receives the bytes produced. */
    TPX_bool DATA_Serialize(HDATA data, const TPX_dword* addr, TPX_Serialize_Data* opt, void* buffer,
                            TPX_dword buffer_size, TPX_dword* size_out);

    /* CountCRC32WithCRC updates the CRC register `oldcrc32` over `Size` bytes
     * (reflected table of 0xEDB88320, no initial or final inversion). */
    extern const TPX_dword crc32tab[256];
    TPX_dword CountCRC32WithCRC(TPX_dword Size, const void* Buffer, TPX_dword oldcrc32);

#ifdef __cplusplus
}
#endif

#endif /* NVS_PROPERTY_TPX_SERIALIZE_H */
