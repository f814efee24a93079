/* GOST R 34.11-94 hash.
 *
 * Byte conventions: H, message blocks, the control sum, the length block and
 * the digest are 32-byte strings, byte 0 least significant; the digest is H
 * after the last step as stored. With the test parameter set the digests of
 * non-empty messages below 2^29 bytes are those of the standard. Three points
 * are kept as the stored key registries were made and differ from a plain
 * reading of the standard:
 *  - the start vector is taken with the four bytes of each 32-bit group
 *    reversed;
 *  - the empty message processes one all-zero block before the length block;
 *  - the length block holds the bit length modulo 2^32 only. */
#ifndef NVS_CRYPTOC_R34_11_1994_H
#define NVS_CRYPTOC_R34_11_1994_H

#include "cryptoc_base.h"
#include "gost28147.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* Hash context. Not updated after CrypC_R34_11_1994_final: finalise a copy
     * to read an intermediate digest. */
    typedef struct R34_11_1994
    {
        uint32_t Mark;      /* 0x9ABCDEF5 */
        uint8_t Feed[32];   /* pending block, BlockOffs bytes of it used */
        uint8_t Digest[32]; /* chaining value H */
        uint8_t SumVec[32]; /* control sum of the processed blocks */
        uint32_t MsgLength; /* bytes in blocks already processed (mod 2^32) */
        uint32_t BlockOffs; /* 0..32 */
        uint32_t IsReady;   /* 1 once started */
        RND_State* RS;      /* kept, not used */
        COM_State* PE;      /* S-box table in use, not owned */
    } R34_11_1994;

    /* CrypC_R34_11_1994_clear zeroes the whole context and marks it as a hash
     * context. Returns 0; 15 for null; 14 for a context of another kind. */
    int CrypC_R34_11_1994_clear(R34_11_1994* Context);

    /* CrypC_R34_11_1994_init builds the lookup tables of |PE| (written in place;
     * the record must outlive the context) and starts the hash from the 32-byte
     * start vector |Sync| (null: zero) with each 4-byte group reversed. |State|
     * is kept, not used. A context without a mark of this library is cleared
     * first. Returns 0; 15 for a null |Context|, |PE| or |State|; 14 for a
     * context of another kind; 1 when the context is already started. */
    int CrypC_R34_11_1994_init(R34_11_1994* Context, COM_State* PE, RND_State* State, const void* Sync);

    /* CrypC_R34_11_1994_update feeds |LenBuff| bytes of |Buff|; a length of 0 or
     * less changes nothing. Returns 0; 15 for a null argument; 14; 2 when the
     * context is not started. */
    int CrypC_R34_11_1994_update(R34_11_1994* Context, const void* Buff, int64_t LenBuff);

    /* CrypC_R34_11_1994_final writes the 32-byte digest to |Digest|. H and the
     * control sum of the context stay, but the pending block is padded in place,
     * so the context must be cleared before it is used again. Returns 0; 15 for
     * a null argument; 14; 2 when the context is not started. */
    int CrypC_R34_11_1994_final(R34_11_1994* Context, void* Digest);

    /* CrypC__Hash performs one step H := f(H, M) over the 32-byte |H| and |M|
     * with the lookup tables |K_| (COM_State.K_). */
    void CrypC__Hash(const uint32_t* K_, void* H, const void* M);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTOC_R34_11_1994_H */
