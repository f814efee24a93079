/*
 * Computes a 256-bit hash of a byte stream, block by block, from a 32-byte compression step that
 * encrypts with the 32-bit tables in PE->K_ through CRYPC_G. init builds those tables and loads
 * the start vector. update buffers input in Feed and runs hash_step and sum_add on each full block
 * once more bytes follow it. final pads the last block, hashes a length block and then the
 * checksum. Between calls the chaining value (Digest), the checksum (SumVec), the byte count
 * (MsgLength) and the buffered fill (BlockOffs) live in the context, and check_started refuses
 * update or final before a successful init.
 */
#include "r34_11_1994.h"

#include <string.h>

#include "gost28147_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/* The constant C3 of the key generation, as four 64-bit words, least
 * significant first. */
static const uint64_t kC3[4] = {0xff00ff00ff00ff00ULL, 0x00ff00ff00ff00ffULL, 0xff0000ff00ffff00ULL,
                                0xff00ffff000000ffULL};

/* P: byte 8i + k of w goes to byte 4k + i of the key, i.e. key word k is
 * byte k of each of the four 64-bit parts: a 4 x 8 byte transpose. */
static inline void make_key(uint32_t key[8], uint64_t w0, uint64_t w1, uint64_t w2, uint64_t w3)
{
#if defined(__SSE2__)
    /* unpacklo_epi8 pairs byte k of w0 with byte k of w1, and likewise for w2 and w3;
       unpacklo/unpackhi_epi16 then join those pairs into 32-bit lanes (w0, w1, w2, w3 byte k) for
       k = 0..3 and 4..7, the same result as the scalar loop. */
    const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)w0), _mm_cvtsi64_si128((long long)w1));
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128((long long)w2), _mm_cvtsi64_si128((long long)w3));
    _mm_storeu_si128((__m128i*)(void*)key, _mm_unpacklo_epi16(a, b));
    _mm_storeu_si128((__m128i*)(void*)(key + 4), _mm_unpackhi_epi16(a, b));
#else
    /* Byte j of key[k] is byte k of w_j; for k = 2 the shift is 16, so key[2] = w0 byte 2 | w1
       byte 2 << 8 | w2 byte 2 << 16 | w3 byte 2 << 24. */
    for (int k = 0; k < 8; ++k)
    {
        const int sh = 8 * k;
        key[k] = (uint32_t)((w0 >> sh) & 0xFF) | (uint32_t)((w1 >> sh) & 0xFF) << 8 |
                 (uint32_t)((w2 >> sh) & 0xFF) << 16 | (uint32_t)((w3 >> sh) & 0xFF) << 24;
    }
#endif
}

/* Applies A to U (xor C3 when asked) and A twice to V. */
#define CRYPC_NEXT_UV(c3)                                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        const uint64_t a_ = u0 ^ u1;                                                                                   \
        u0 = u1;                                                                                                       \
        u1 = u2;                                                                                                       \
        u2 = u3;                                                                                                       \
        u3 = a_;                                                                                                       \
        if (c3)                                                                                                        \
        {                                                                                                              \
            u0 ^= kC3[0];                                                                                              \
            u1 ^= kC3[1];                                                                                              \
            u2 ^= kC3[2];                                                                                              \
            u3 ^= kC3[3];                                                                                              \
        }                                                                                                              \
        const uint64_t b0_ = v2, b1_ = v3, b2_ = v0 ^ v1, b3_ = v1 ^ v2;                                               \
        v0 = b0_;                                                                                                      \
        v1 = b1_;                                                                                                      \
        v2 = b2_;                                                                                                      \
        v3 = b3_;                                                                                                      \
    } while (0)

/* Four independent encryptions, one round of each in turn: the table
 * lookups of one chain overlap with those of the others. */
#define CRYPC_ROUND4(i, j)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        uint32_t t0_ = a1 + key[0][i], t1_ = b1 + key[1][i];                                                           \
        uint32_t t2_ = c1 + key[2][i], t3_ = d1 + key[3][i];                                                           \
        a2 ^= CRYPC_G(K, t0_);                                                                                         \
        b2 ^= CRYPC_G(K, t1_);                                                                                         \
        c2 ^= CRYPC_G(K, t2_);                                                                                         \
        d2 ^= CRYPC_G(K, t3_);                                                                                         \
        t0_ = a2 + key[0][j];                                                                                          \
        t1_ = b2 + key[1][j];                                                                                          \
        t2_ = c2 + key[2][j];                                                                                          \
        t3_ = d2 + key[3][j];                                                                                          \
        a1 ^= CRYPC_G(K, t0_);                                                                                         \
        b1 ^= CRYPC_G(K, t1_);                                                                                         \
        c1 ^= CRYPC_G(K, t2_);                                                                                         \
        d1 ^= CRYPC_G(K, t3_);                                                                                         \
    } while (0)

/* Eight rounds with subkeys 0..7 in order; CRYPC_BWD4 runs them 7..0. Each CRYPC_ROUND4 is two
   rounds in which the halves swap roles, so no explicit swap is needed between rounds. */
#define CRYPC_FWD4()                                                                                                   \
    CRYPC_ROUND4(0, 1);                                                                                                \
    CRYPC_ROUND4(2, 3);                                                                                                \
    CRYPC_ROUND4(4, 5);                                                                                                \
    CRYPC_ROUND4(6, 7)
#define CRYPC_BWD4()                                                                                                   \
    CRYPC_ROUND4(7, 6);                                                                                                \
    CRYPC_ROUND4(5, 4);                                                                                                \
    CRYPC_ROUND4(3, 2);                                                                                                \
    CRYPC_ROUND4(1, 0)

/* Encrypts the four 64-bit parts of h, part k with key[k], over 24 forward and 8 backward rounds,
   and writes the results to s. */
static inline void encrypt4(const uint32_t* K, const uint32_t key[4][8], const uint64_t h[4], uint64_t s[4])
{
    /* The low 32 bits of each part are the first half the round adds to the subkey; the high 32
       bits are the half that is xored. */
    uint32_t a1 = (uint32_t)h[0], a2 = (uint32_t)(h[0] >> 32);
    uint32_t b1 = (uint32_t)h[1], b2 = (uint32_t)(h[1] >> 32);
    uint32_t c1 = (uint32_t)h[2], c2 = (uint32_t)(h[2] >> 32);
    uint32_t d1 = (uint32_t)h[3], d2 = (uint32_t)(h[3] >> 32);
    CRYPC_FWD4();
    CRYPC_FWD4();
    CRYPC_FWD4();
    CRYPC_BWD4();
    /* the halves are exchanged back after the last round */
    s[0] = ((uint64_t)a1 << 32) | a2;
    s[1] = ((uint64_t)b1 << 32) | b2;
    s[2] = ((uint64_t)c1 << 32) | c2;
    s[3] = ((uint64_t)d1 << 32) | d2;
}

/* One step H := f(H, M) on 64-bit parts, least significant first. */
static inline void hash_step(const uint32_t* K, uint64_t h[4], const uint64_t m[4])
{
    uint32_t key[4][8];
    uint64_t s[4];
    uint64_t u0 = h[0], u1 = h[1], u2 = h[2], u3 = h[3];
    uint64_t v0 = m[0], v1 = m[1], v2 = m[2], v3 = m[3];

    /* The keys depend on H and M only, so all four come first. */
    make_key(key[0], u0 ^ v0, u1 ^ v1, u2 ^ v2, u3 ^ v3);
    /* Moves from key 0 to key 1 by applying A to U and A twice to V; only the step before key 2
       also xors in C3. */
    CRYPC_NEXT_UV(0);
    make_key(key[1], u0 ^ v0, u1 ^ v1, u2 ^ v2, u3 ^ v3);
    CRYPC_NEXT_UV(1);
    make_key(key[2], u0 ^ v0, u1 ^ v1, u2 ^ v2, u3 ^ v3);
    CRYPC_NEXT_UV(0);
    make_key(key[3], u0 ^ v0, u1 ^ v1, u2 ^ v2, u3 ^ v3);
    /* key is cast only to add const; h itself is not changed here, because the mix below still
       needs the old H. */
    encrypt4(K, (const uint32_t(*)[8])key, h, s);

    /* H := psi^61(H ^ psi(M ^ psi^12(S))), on 16-bit words. */
    uint16_t S[16], M[16], H[16], Y[16];
    /* The mix works on 16-bit words, so S, M and H are copied as raw memory and Y receives the new
       H. */
    memcpy(S, s, 32);
    memcpy(M, m, 32);
    memcpy(H, h, 32);
    {
#include "r34_11_1994_mix.inc"
    } memcpy(h, Y, 32);
}

/* Sigma := Sigma + M mod 2^256. */
static inline void sum_add(uint64_t sum[4], const uint64_t m[4])
{
    /* acc holds the carry between words; for example sum[0] = 2^64-1 and m[0] = 1 give sum[0] = 0
       with 1 carried into sum[1], and the carry out of the top word is dropped, which gives the
       modulus 2^256. */
    unsigned __int128 acc = 0;
    for (int i = 0; i < 4; ++i)
    {
        acc += (unsigned __int128)sum[i] + m[i];
        sum[i] = (uint64_t)acc;
        acc >>= 64;
    }
}

/* Reads four 64-bit words at byte offsets 0, 8, 16 and 24 through crypc_load64; store_block is the
   inverse. */
static void load_block(uint64_t out[4], const uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        out[i] = crypc_load64(bytes + 8 * i);
}

static void store_block(uint8_t* bytes, const uint64_t in[4])
{
    for (int i = 0; i < 4; ++i)
        crypc_store64(bytes + 8 * i, in[i]);
}

/* Runs one compression step in place on the caller's 32-byte H with the 32-byte block M, using the
   tables K_ that CrypC__InitGost built. */
void CrypC__Hash(const uint32_t* K_, void* H, const void* M)
{
    uint64_t h[4], m[4];
    load_block(h, (const uint8_t*)H);
    load_block(m, (const uint8_t*)M);
    hash_step(K_, h, m);
    store_block((uint8_t*)H, h);
}

/* Marks in this range belong to some context of this library; any other value is treated as a
   context never set up. */
static int is_library_mark(uint32_t mark)
{
    return mark >= CRYPC_MARK_FIRST && mark <= CRYPC_MARK_LAST;
}

/* Refuses a context that carries another algorithm's mark. Otherwise it zeroes everything, IsReady
   and PE included, so init must run again before update. */
int CrypC_R34_11_1994_clear(R34_11_1994* Context)
{
    if (Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    if (is_library_mark(Context->Mark) && Context->Mark != CRYPC_MARK_R34_11_1994)
        return CRYPC_WRONG_CONTEXT;
    memset(Context, 0, sizeof *Context);
    Context->Mark = CRYPC_MARK_R34_11_1994;
    return CRYPC_OK;
}

int CrypC_R34_11_1994_init(R34_11_1994* Context, COM_State* PE, RND_State* State, const void* Sync)
{
    if (Context == NULL || PE == NULL || State == NULL)
        return CRYPC_BAD_ARGUMENT;
    /* A context with a mark outside the library range is overwritten without complaint; one
       already set up for this hash must be cleared first. */
    if (is_library_mark(Context->Mark))
    {
        if (Context->Mark != CRYPC_MARK_R34_11_1994)
            return CRYPC_WRONG_CONTEXT;
        if (Context->IsReady)
            return CRYPC_ALREADY_INITIALIZED;
    }
    /* The tables are rebuilt from PE->Perms on every init and are shared by every context that
       uses the same PE. */
    CrypC__InitGost((const uint8_t(*)[16])PE->Perms, PE->K_);
    PE->Ready = 1;

    /* Without Sync the start vector stays all zero. */
    memset(Context, 0, sizeof *Context);
    Context->Mark = CRYPC_MARK_R34_11_1994;
    if (Sync != NULL)
    {
        /* Stored start vectors (and chained digests) are taken with the bytes of
         * each 32-bit group reversed. */
        const uint8_t* sync = (const uint8_t*)Sync;
        /* Sync bytes 01 02 03 04 are stored as Digest bytes 04 03 02 01, and the same holds for
           each 4-byte group. */
        for (int i = 0; i < 32; i += 4)
        {
            Context->Digest[i] = sync[i + 3];
            Context->Digest[i + 1] = sync[i + 2];
            Context->Digest[i + 2] = sync[i + 1];
            Context->Digest[i + 3] = sync[i];
        }
    }
    Context->RS = State;
    Context->PE = PE;
    Context->IsReady = 1;
    return CRYPC_OK;
}

/* A foreign library mark gives WRONG_CONTEXT; any value outside the range gives NOT_INITIALIZED. */
static int check_started(const R34_11_1994* Context)
{
    if (Context->Mark != CRYPC_MARK_R34_11_1994)
        return is_library_mark(Context->Mark) ? CRYPC_WRONG_CONTEXT : CRYPC_NOT_INITIALIZED;
    if (!Context->IsReady || Context->PE == NULL)
        return CRYPC_NOT_INITIALIZED;
    return CRYPC_OK;
}

int CrypC_R34_11_1994_update(R34_11_1994* Context, const void* Buff, int64_t LenBuff)
{
    if (Context == NULL || Buff == NULL)
        return CRYPC_BAD_ARGUMENT;
    const int rc = check_started(Context);
    if (rc != CRYPC_OK)
        return rc;
    /* A zero or negative length succeeds and changes nothing. */
    if (LenBuff <= 0)
        return CRYPC_OK;

    const uint32_t* K = Context->PE->K_;
    const uint8_t* in = (const uint8_t*)Buff;
    uint64_t len = (uint64_t)LenBuff;
    uint64_t h[4], sum[4], m[4];
    load_block(h, Context->Digest);
    load_block(sum, Context->SumVec);
    /* The byte count is 32-bit and wraps; final uses it only modulo 2^32 bits. */
    uint32_t processed = Context->MsgLength;
    uint32_t offs = Context->BlockOffs;

    /* A block is processed only when a byte arrives after it, so the last
     * block, full or not, is left for final. */
    if (offs > 0)
    {
        /* Tops up Feed first. For offs = 20 and len = 50: 12 bytes are taken and Feed is hashed
           because 38 remain; the loop hashes one block, and the last 6 bytes go to Feed with offs
           = 6. Had len been 12, Feed would stay full with offs = 32. */
        const uint64_t take = len < 32U - offs ? len : 32U - offs;
        memcpy(Context->Feed + offs, in, (size_t)take);
        offs += (uint32_t)take;
        in += take;
        len -= take;
        /* With offs = 32 from an earlier call, take is 0 and this branch hashes the full Feed. */
        if (len > 0)
        {
            load_block(m, Context->Feed);
            hash_step(K, h, m);
            sum_add(sum, m);
            processed += 32;
            offs = 0;
        }
    }
    /* The strict > keeps an exactly full final block for final, so len here ends in 1..32. */
    while (len > 32)
    {
        load_block(m, in);
        hash_step(K, h, m);
        sum_add(sum, m);
        processed += 32;
        in += 32;
        len -= 32;
    }
    if (len > 0)
    {
        memcpy(Context->Feed, in, (size_t)len);
        offs = (uint32_t)len;
    }

    /* Only the locals were changed up to this point, so the context is written back in one place. */
    store_block(Context->Digest, h);
    store_block(Context->SumVec, sum);
    Context->MsgLength = processed;
    Context->BlockOffs = offs;
    return CRYPC_OK;
}

int CrypC_R34_11_1994_final(R34_11_1994* Context, void* Digest)
{
    if (Context == NULL || Digest == NULL)
        return CRYPC_BAD_ARGUMENT;
    const int rc = check_started(Context);
    if (rc != CRYPC_OK)
        return rc;

    const uint32_t* K = Context->PE->K_;
    uint64_t h[4], sum[4], m[4];
    load_block(h, Context->Digest);
    load_block(sum, Context->SumVec);
    uint32_t total = Context->MsgLength;
    /* Clamping keeps the memset length from going negative if BlockOffs is corrupt. */
    const uint32_t offs = Context->BlockOffs > 32 ? 32 : Context->BlockOffs;

    /* After any update with a positive length offs is at least 1, so offs = 0 means no bytes were
       ever given. */
    if (offs > 0)
    {
        /* Zero pads the last block; with offs = 6, 26 zero bytes are added. total counts only the
           real bytes. */
        memset(Context->Feed + offs, 0, 32 - offs);
        load_block(m, Context->Feed);
        hash_step(K, h, m);
        sum_add(sum, m);
        total += offs;
    }
    else
    {
        /* The empty message: one zero block, as the stored registries were
         * hashed; Sigma stays zero. */
        memset(m, 0, sizeof m);
        /* The zero block is not added to the checksum. */
        hash_step(K, h, m);
    }
    /* The length block carries only the bit count modulo 2^32. */
    m[0] = (uint32_t)(total * 8U);
    m[1] = m[2] = m[3] = 0;
    hash_step(K, h, m);
    /* The checksum is hashed last, after the length block. */
    hash_step(K, h, sum);
    /* The result is written through store_block without the per-group byte reversal that init
       applies to Sync; the context's Digest, SumVec and counters are read here but not updated. */
    store_block((uint8_t*)Digest, h);
    return CRYPC_OK;
}
