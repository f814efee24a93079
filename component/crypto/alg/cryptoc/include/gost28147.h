/* GOST 28147-89 block operations on single 64-bit blocks, with the S-boxes
 * precomputed into combined substitution-and-rotation tables.
 *
 * Block: 8 bytes, halves N1 (bytes 0-3) and N2 (bytes 4-7), little-endian.
 * Plain key: eight 32-bit words k0..k7 (the 32 key bytes as little-endian
 * words). Split key: sixteen words; key word i is word i XOR word i + 8. */
#ifndef NVS_CRYPTOC_GOST28147_H
#define NVS_CRYPTOC_GOST28147_H

#include "cryptoc_base.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* S-box table. |Perms| holds the eight S-boxes, the row of S-box 8 first and
     * of S-box 1 last (S-box 1 substitutes the lowest nibble). |K_| holds four
     * 256-entry tables built from |Perms|: table t (t = 0..3, t = 0 for the low
     * byte) at word 256 * (3 - t). Building writes into the record. */
    typedef struct COM_State
    {
        uint8_t Perms[8][16];
        uint32_t K_[1024];
        uint8_t Ready;
    } COM_State;

    /* The S-boxes of the GOST R 34.11-94 test parameter set (the set used in the
     * standard's own examples), in the row order of COM_State.Perms. */
    extern const uint8_t CrypC_R34_11_1994_TestPerms[8][16];

    /* CrypC__InitGost builds the four lookup tables |K_| (1024 words) from
     * |Perms|: each entry is the substitution of one byte position followed by
     * the cipher's 11-bit left rotation. */
    void CrypC__InitGost(const uint8_t Perms[8][16], uint32_t* K_);

    /* CrypC__ClearGost zeroes the lookup tables of |Comm| (and its Ready byte);
     * |Perms| stays. A null |Comm| is ignored. */
    void CrypC__ClearGost(COM_State* Comm);

    /* Block operations. |K| is the table array (COM_State.K_), |X| the key (8
     * words plain, 16 words split), |P| and |C| 8-byte blocks that may be the
     * same buffer. No status is returned and nothing is checked. */

    /* Encrypts block |P| into |C|. */
    void CrypC__GOSTE_(const uint32_t* K, const uint32_t* X, const void* P, void* C);
    void CrypC__GOSTE(const uint32_t* K, const uint32_t* X, const void* P, void* C);
    /* Decrypts block |P| into |C|; the inverse of the encryption. */
    void CrypC__GOSTD_(const uint32_t* K, const uint32_t* X, const void* P, void* C);
    void CrypC__GOSTD(const uint32_t* K, const uint32_t* X, const void* P, void* C);
    /* One step of the message authentication code: I := the 16-round
     * transformation of (I XOR P), without the final exchange of halves. */
    void CrypC__GOSTA_(const uint32_t* K, const uint32_t* X, void* I, const void* P);
    void CrypC__GOSTA(const uint32_t* K, const uint32_t* X, void* I, const void* P);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTOC_GOST28147_H */
