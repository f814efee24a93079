/*
 * Implements GOST 28147-89 block operations over precomputed lookup tables: CrypC__InitGost folds
 * the eight S-boxes and the 11-bit rotation into four 256-word tables, and encryption, decryption
 * and the 16-round chaining step run the shared inline rounds over them. Each public operation
 * takes its key as two 8-word halves whose XOR is the working key, while the underscore forms take
 * the joined 8-word key directly.
 */
#include "gost28147.h"

#include <string.h>

#include "gost28147_internal.h"

/* GOST R 34.11-94 test parameter set, S-box 8 first, S-box 1 last. */
const uint8_t CrypC_R34_11_1994_TestPerms[8][16] = {
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12}, /* S8 */
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12}, /* S7 */
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14}, /* S6 */
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2}, /* S5 */
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3}, /* S4 */
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11}, /* S3 */
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9}, /* S2 */
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3}, /* S1 */
};

static uint32_t rotl11(uint32_t v)
{
    return (v << 11) | (v >> 21);
}

void CrypC__InitGost(const uint8_t Perms[8][16], uint32_t* K_)
{
    /* Example: t = 0 puts row 7 (S-box 1) in the low nibble and row 6 (S-box 2) in the high
       nibble, shifts by 0 bits and fills words 768..1023, the table CRYPC_G reads for the low
       byte. */
    for (int t = 0; t < 4; ++t)
    {
        /* S-box k is row 8 - k; this byte position uses S-boxes 2t+1 (low
         * nibble) and 2t+2 (high nibble). */
        const uint8_t* lo = Perms[8 - (2 * t + 1)];
        const uint8_t* hi = Perms[8 - (2 * t + 2)];
        for (int i = 0; i < 256; ++i)
        {
            uint32_t v = (uint32_t)(((hi[i >> 4] & 15) << 4) | (lo[i & 15] & 15));
            K_[256 * (3 - t) + i] = rotl11(v << (8 * t));
        }
    }
}

void CrypC__ClearGost(COM_State* Comm)
{
    if (Comm == NULL)
        return;
    memset(Comm->K_, 0, sizeof Comm->K_);
    Comm->Ready = 0;
}

static void join_split_key(const uint32_t* X, uint32_t* k)
{
    for (int i = 0; i < 8; ++i)
        k[i] = X[i] ^ X[i + 8];
}

void CrypC__GOSTE_(const uint32_t* K, const uint32_t* X, const void* P, void* C)
{
    crypc_store64(C, crypc_gost_encrypt64(K, X, crypc_load64(P)));
}

void CrypC__GOSTE(const uint32_t* K, const uint32_t* X, const void* P, void* C)
{
    uint32_t k[8];
    join_split_key(X, k);
    CrypC__GOSTE_(K, k, P, C);
    /* The joined key is wiped from the stack before returning, as in the other split-key wrappers. */
    memset(k, 0, sizeof k);
}

void CrypC__GOSTD_(const uint32_t* K, const uint32_t* X, const void* P, void* C)
{
    /* Decryption runs the key words forward once and backward three times, the reverse of the
       encryption order of three forward passes and one backward pass. */
    uint64_t block = crypc_load64(P);
    uint32_t n1 = (uint32_t)block, n2 = (uint32_t)(block >> 32);
    CRYPC_8ROUNDS_FWD(K, n1, n2, X);
    CRYPC_8ROUNDS_BWD(K, n1, n2, X);
    CRYPC_8ROUNDS_BWD(K, n1, n2, X);
    CRYPC_8ROUNDS_BWD(K, n1, n2, X);
    crypc_store64(C, ((uint64_t)n1 << 32) | n2);
}

void CrypC__GOSTD(const uint32_t* K, const uint32_t* X, const void* P, void* C)
{
    uint32_t k[8];
    join_split_key(X, k);
    CrypC__GOSTD_(K, k, P, C);
    memset(k, 0, sizeof k);
}

void CrypC__GOSTA_(const uint32_t* K, const uint32_t* X, void* I, const void* P)
{
    uint64_t block = crypc_load64(I) ^ crypc_load64(P);
    uint32_t n1 = (uint32_t)block, n2 = (uint32_t)(block >> 32);
    CRYPC_8ROUNDS_FWD(K, n1, n2, X);
    CRYPC_8ROUNDS_FWD(K, n1, n2, X);
    crypc_store64(I, ((uint64_t)n2 << 32) | n1);
}

void CrypC__GOSTA(const uint32_t* K, const uint32_t* X, void* I, const void* P)
{
    uint32_t k[8];
    join_split_key(X, k);
    CrypC__GOSTA_(K, k, I, P);
    memset(k, 0, sizeof k);
}
