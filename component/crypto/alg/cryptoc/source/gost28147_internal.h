/* Inline GOST 28147-89 rounds shared by the block operations and the hash
 * step, so that the hash keeps its key schedule in registers. */
#ifndef NVS_CRYPTOC_GOST28147_INTERNAL_H
#define NVS_CRYPTOC_GOST28147_INTERNAL_H

#include <stdint.h>
#include <string.h>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the GOST primitives assume a little-endian host"
#endif

/* g(x): substitution of the four bytes and the 11-bit rotation, all folded
 * into the tables; table 0 (low byte) sits at word 768, table 3 at word 0. */
#define CRYPC_G(K, x)                                                                                                  \
    ((K)[768 + ((x)&0xFF)] ^ (K)[512 + (((x) >> 8) & 0xFF)] ^ (K)[256 + (((x) >> 16) & 0xFF)] ^ (K)[(x) >> 24])

/* Two rounds: (N1, N2) := (N2 ^ g(N1 + ka), N1), then again with kb; written
 * without moving the halves, which stay in n1 and n2 after an even count. */
#define CRYPC_2ROUNDS(K, n1, n2, ka, kb)                                                                               \
    do                                                                                                                 \
    {                                                                                                                  \
        uint32_t t_ = (n1) + (ka);                                                                                     \
        (n2) ^= CRYPC_G(K, t_);                                                                                        \
        t_ = (n2) + (kb);                                                                                              \
        (n1) ^= CRYPC_G(K, t_);                                                                                        \
    } while (0)

#define CRYPC_8ROUNDS_FWD(K, n1, n2, k)                                                                                \
    CRYPC_2ROUNDS(K, n1, n2, (k)[0], (k)[1]);                                                                          \
    CRYPC_2ROUNDS(K, n1, n2, (k)[2], (k)[3]);                                                                          \
    CRYPC_2ROUNDS(K, n1, n2, (k)[4], (k)[5]);                                                                          \
    CRYPC_2ROUNDS(K, n1, n2, (k)[6], (k)[7])

#define CRYPC_8ROUNDS_BWD(K, n1, n2, k)                                                                                \
    CRYPC_2ROUNDS(K, n1, n2, (k)[7], (k)[6]);                                                                          \
    CRYPC_2ROUNDS(K, n1, n2, (k)[5], (k)[4]);                                                                          \
    CRYPC_2ROUNDS(K, n1, n2, (k)[3], (k)[2]);                                                                          \
    CRYPC_2ROUNDS(K, n1, n2, (k)[1], (k)[0])

/* Encrypts the block (lo = N1, hi = N2) under the 8-word key |k|; returns the
 * output block as a 64-bit little-endian value (the halves exchanged back
 * after the 32nd round). */
static inline uint64_t crypc_gost_encrypt64(const uint32_t* K, const uint32_t* k, uint64_t block)
{
    uint32_t n1 = (uint32_t)block, n2 = (uint32_t)(block >> 32);
    CRYPC_8ROUNDS_FWD(K, n1, n2, k);
    CRYPC_8ROUNDS_FWD(K, n1, n2, k);
    CRYPC_8ROUNDS_FWD(K, n1, n2, k);
    CRYPC_8ROUNDS_BWD(K, n1, n2, k);
    return ((uint64_t)n1 << 32) | n2;
}

static inline uint64_t crypc_load64(const void* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

static inline void crypc_store64(void* p, uint64_t v)
{
    memcpy(p, &v, 8);
}

#endif /* NVS_CRYPTOC_GOST28147_INTERNAL_H */
