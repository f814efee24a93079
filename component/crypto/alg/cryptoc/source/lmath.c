/*
 * Does multi-word unsigned arithmetic on arrays of 32-bit CELLs: comparison, addition, subtraction
 * and one-bit shifts, long division, addition and subtraction modulo P, and Montgomery
 * multiplication and exponentiation. The Montgomery routines expect the modulus array to carry one
 * extra word D[L] holding -D^-1 mod 2^32, made by CrypC_LEPSCount from the lowest word, and
 * CrypC_LroundC supplies the R = 2^(32L) factors used to enter Montgomery form. Stack buffers are
 * sized by CRYPC_LMAX, so the entry points that use them refuse L outside 1..CRYPC_LMAX.
 */
#include "lmath.h"

#include <string.h>

/* Numbers are most significant word first: word L - 1 is the lowest. */

int CrypC_Lcmp_LC(int L, const CELL* Left, const CELL* Rigt)
{
    for (int i = 0; i < L; ++i)
    {
        if (Left[i] != Rigt[i])
            return Left[i] < Rigt[i] ? -1 : 1;
    }
    return 0;
}

CELL CrypC_Lsub_LC(int L, CELL* Left, const CELL* Rigt)
{
    uint64_t borrow = 0;
    for (int i = L - 1; i >= 0; --i)
    {
        /* The 64-bit difference wraps on underflow, so bit 63 is set exactly when a borrow occurs;
           for example 0 - 1 stores the word 0xFFFFFFFF and passes borrow 1 upward. */
        const uint64_t d = (uint64_t)Left[i] - Rigt[i] - borrow;
        Left[i] = (CELL)d;
        borrow = (d >> 63) & 1;
    }
    return (CELL)borrow;
}

CELL CrypC_Ladd_LC(int L, CELL* Left, const CELL* Rigt)
{
    uint64_t carry = 0;
    for (int i = L - 1; i >= 0; --i)
    {
        const uint64_t s = (uint64_t)Left[i] + Rigt[i] + carry;
        Left[i] = (CELL)s;
        carry = s >> 32;
    }
    return (CELL)carry;
}

/* Unlike the CELL routines, this adds byte strings with byte 0 least significant and returns the
   final carry. */
int CrypC__add_LbC(int L, uint8_t* Left, const uint8_t* Rigt)
{
    unsigned carry = 0;
    for (int i = 0; i < L; ++i)
    {
        const unsigned s = (unsigned)Left[i] + Rigt[i] + carry;
        Left[i] = (uint8_t)s;
        carry = s >> 8;
    }
    return (int)carry;
}

CELL CrypC_Lshl_LC(int L, CELL* F)
{
    CELL out = 0;
    for (int i = L - 1; i >= 0; --i)
    {
        const CELL next = F[i] >> 31;
        F[i] = (F[i] << 1) | out;
        out = next;
    }
    return out;
}

CELL CrypC_Lshr_LC(int L, CELL* F)
{
    CELL out = 0;
    for (int i = 0; i < L; ++i)
    {
        const CELL next = F[i] & 1;
        F[i] = (F[i] >> 1) | (out << 31);
        out = next;
    }
    return out;
}

static int is_zero(int L, const CELL* x)
{
    for (int i = 0; i < L; ++i)
        if (x[i] != 0)
            return 0;
    return 1;
}

/* Rest := (high word |top| followed by x, L + 1 words) mod P; binary long
 * division, used where an operand may lie far above the modulus. */
static void mod_wide(int L, CELL top, const CELL* x, const CELL* P, CELL* rest)
{
    CELL r[CRYPC_LMAX + 1];
    memset(r, 0, sizeof(CELL) * (size_t)L);
    for (int bit = 32 * (L + 1) - 1; bit >= 0; --bit)
    {
        const int word = bit / 32; /* counted from the low end */
        const CELL b = word == L ? (top >> (bit % 32)) & 1 : (x[L - 1 - word] >> (bit % 32)) & 1;
        const CELL out = CrypC_Lshl_LC(L, r);
        r[L - 1] |= b;
        /* A bit shifted out of r means r is at least 2^(32L), above any L-word P, so a subtraction
           is due even though the compare on the low L words would miss it. */
        if (out || CrypC_Lcmp_LC(L, r, P) >= 0)
            CrypC_Lsub_LC(L, r, P);
    }
    memcpy(rest, r, sizeof(CELL) * (size_t)L);
}

int CrypC_Ldiv_LC(int L, const CELL* Dividend, const CELL* Divisor, CELL* Quotient, CELL* Rest)
{
    if (Dividend == NULL || Divisor == NULL || Quotient == NULL || Rest == NULL)
        return 15;
    if (L < 1 || L > CRYPC_LMAX || is_zero(L, Divisor))
        return 15;
    CELL q[CRYPC_LMAX], r[CRYPC_LMAX];
    memset(q, 0, sizeof(CELL) * (size_t)L);
    memset(r, 0, sizeof(CELL) * (size_t)L);
    /* Shift-subtract division, one dividend bit per step from the top, and each subtraction sets
       that bit of the quotient; with one word, 7 / 2 gives quotient 3 and remainder 1. */
    for (int bit = 32 * L - 1; bit >= 0; --bit)
    {
        const CELL out = CrypC_Lshl_LC(L, r);
        r[L - 1] |= (Dividend[L - 1 - bit / 32] >> (bit % 32)) & 1;
        if (out || CrypC_Lcmp_LC(L, r, Divisor) >= 0)
        {
            CrypC_Lsub_LC(L, r, Divisor);
            q[L - 1 - bit / 32] |= (CELL)1 << (bit % 32);
        }
    }
    memcpy(Quotient, q, sizeof(CELL) * (size_t)L);
    memcpy(Rest, r, sizeof(CELL) * (size_t)L);
    return 0;
}

/* Brings (carry, x) below P: at most two subtractions for operands below P,
 * a long division otherwise. */
static void reduce_carry(int L, CELL carry, CELL* x, const CELL* P)
{
    for (int i = 0; i < 2; ++i)
    {
        /* Each pass subtracts P once, and a borrow from the L-word subtraction takes one from the
           carry word; for example L = 1, P = 2^32 - 1, carry 1, x = 5 gives 6 after one pass. */
        if (!carry && CrypC_Lcmp_LC(L, x, P) < 0)
            return;
        carry -= CrypC_Lsub_LC(L, x, P);
    }
    if (carry || CrypC_Lcmp_LC(L, x, P) >= 0)
        mod_wide(L, carry, x, P, x);
}

int CrypC_Ladd_PC(int L, CELL* Left, const CELL* Rigt, const CELL* P)
{
    if (L < 1 || L > CRYPC_LMAX || is_zero(L, P))
        return 1;
    CELL r[CRYPC_LMAX];
    /* Rigt is copied first, so it may be the same array as Left; Left need not be reduced, because
       the sum and its carry go through reduce_carry. */
    memcpy(r, Rigt, sizeof(CELL) * (size_t)L);
    const CELL carry = CrypC_Ladd_LC(L, Left, r);
    reduce_carry(L, carry, Left, P);
    return 0;
}

int CrypC_Lsub_PC(int L, CELL* Left, const CELL* Rigt, const CELL* P)
{
    if (L < 1 || L > CRYPC_LMAX || is_zero(L, P))
        return 1;
    CELL r[CRYPC_LMAX];
    memcpy(r, Rigt, sizeof(CELL) * (size_t)L);
    /* Reduced operands keep the P-additions below to one. */
    reduce_carry(L, 0, Left, P);
    reduce_carry(L, 0, r, P);
    /* With both operands below P, a borrow means the true difference lies between -P and 0, and
       adding P wraps it back into range; the carry of that addition is dropped. */
    if (CrypC_Lsub_LC(L, Left, r))
        CrypC_Ladd_LC(L, Left, P);
    return 0;
}

/* Computes C = B * 2^(32L) mod P, the factor R that moves a value into Montgomery form; for
   example L = 1, P = 7, B = 1 gives 2^32 mod 7 = 4. Returns 1 for a bad length or a zero P. */
int CrypC_LroundC(CELL* C, const CELL* B, const CELL* P, int L)
{
    if (L < 1 || L > CRYPC_LMAX || is_zero(L, P))
        return 1;
    CELL x[CRYPC_LMAX];
    memcpy(x, B, sizeof(CELL) * (size_t)L);
    reduce_carry(L, 0, x, P);
    /* 32L modular doublings. */
    for (int i = 0; i < 32 * L; ++i)
    {
        const CELL out = CrypC_Lshl_LC(L, x);
        if (out || CrypC_Lcmp_LC(L, x, P) >= 0)
            CrypC_Lsub_LC(L, x, P);
    }
    memcpy(C, x, sizeof(CELL) * (size_t)L);
    return 0;
}

CELL CrypC_LEPSCount(CELL C)
{
    /* An even C has no inverse modulo 2^32 and yields 0. */
    if ((C & 1) == 0)
        return 0;
    /* Newton iteration for C^-1 mod 2^32: each step doubles the correct bits
     * (C is its own inverse modulo 8). */
    CELL inv = C;
    for (int i = 0; i < 5; ++i)
        inv *= 2 - C * inv;
    /* The negated inverse is what mont_mul reads as D[L]; for example C = 1 gives 0xFFFFFFFF. */
    return (CELL)(0U - inv);
}

static int montgomery_usable(const CELL* D, int L)
{
    return L >= 1 && L <= CRYPC_LMAX && (D[L - 1] & 1) != 0;
}

/* Montgomery product, operand scanning over little-endian word copies. */
static void mont_mul(CELL* B, const CELL* C, const CELL* D, int L)
{
    CELL a[CRYPC_LMAX], b[CRYPC_LMAX], n[CRYPC_LMAX], t[CRYPC_LMAX + 2];
    for (int i = 0; i < L; ++i)
    {
        a[i] = B[L - 1 - i];
        b[i] = C[L - 1 - i];
        n[i] = D[L - 1 - i];
    }
    /* Adds B times one word of C per pass, then adds m * D, with m chosen so the lowest word
       becomes zero, and drops that word. After L passes t = B * C * R^-1 modulo D, and t[L] and
       t[L + 1] hold the overflow words. */
    const CELL n0 = D[L];
    memset(t, 0, sizeof(CELL) * (size_t)(L + 2));
    for (int i = 0; i < L; ++i)
    {
        uint64_t c = 0;
        for (int j = 0; j < L; ++j)
        {
            const uint64_t s = (uint64_t)a[j] * b[i] + t[j] + c;
            t[j] = (CELL)s;
            c = s >> 32;
        }
        uint64_t s = (uint64_t)t[L] + c;
        t[L] = (CELL)s;
        t[L + 1] = (CELL)(s >> 32);

        const CELL m = t[0] * n0;
        s = (uint64_t)m * n[0] + t[0];
        c = s >> 32;
        for (int j = 1; j < L; ++j)
        {
            s = (uint64_t)m * n[j] + t[j] + c;
            t[j - 1] = (CELL)s;
            c = s >> 32;
        }
        s = (uint64_t)t[L] + c;
        t[L - 1] = (CELL)s;
        t[L] = t[L + 1] + (CELL)(s >> 32);
    }
    /* t < R + D here: subtract D while the value is not below it. */
    CELL r[CRYPC_LMAX];
    for (int i = 0; i < L; ++i)
        r[i] = t[L - 1 - i];
    reduce_carry(L, t[L], r, D);
    memcpy(B, r, sizeof(CELL) * (size_t)L);
}

int CrypC_LmultC(CELL* B, const CELL* C, const CELL* D, int L)
{
    if (!montgomery_usable(D, L))
        return 1;
    mont_mul(B, C, D, L);
    return 0;
}

int CrypC_Lpower2C(CELL* B, const CELL* D, int L)
{
    if (!montgomery_usable(D, L))
        return 1;
    mont_mul(B, B, D, L);
    return 0;
}

int CrypC_LmultCm(CELL* B, const CELL* C, const CELL* D, int L)
{
    if (!montgomery_usable(D, L))
        return 1;
    CELL c[CRYPC_LMAX];
    /* C holds 2L words whose two halves XOR to the multiplier; the joined copy is wiped
       afterwards. */
    for (int i = 0; i < L; ++i)
        c[i] = C[i] ^ C[i + L];
    mont_mul(B, c, D, L);
    memset(c, 0, sizeof(CELL) * (size_t)L);
    return 0;
}

int CrypC_LpowerC(const CELL* Y, const CELL* M, CELL* Out, int Ind, const CELL* D, int L)
{
    if (!montgomery_usable(D, L))
        return 1;
    CELL acc[CRYPC_LMAX], y[CRYPC_LMAX], one[CRYPC_LMAX];
    memcpy(y, Y, sizeof(CELL) * (size_t)L);
    memset(one, 0, sizeof(CELL) * (size_t)L);
    one[L - 1] = 1;
    /* The exponent is scanned from its top set bit, and that first bit turns the Montgomery one
       into Y, so a zero exponent leaves R mod D. Y is taken as already in Montgomery form, and a
       nonzero Ind converts the result back to plain form. */
    CrypC_LroundC(acc, one, D, L); /* R mod D: the Montgomery one */

    int started = 0;
    for (int bit = 32 * L - 1; bit >= 0; --bit)
    {
        const CELL b = (M[L - 1 - bit / 32] >> (bit % 32)) & 1;
        if (!started)
        {
            if (!b)
                continue;
            started = 1;
            mont_mul(acc, y, D, L); /* the Montgomery one times Y */
            continue;
        }
        mont_mul(acc, acc, D, L);
        if (b)
            mont_mul(acc, y, D, L);
    }
    if (Ind)
        mont_mul(acc, one, D, L);
    memcpy(Out, acc, sizeof(CELL) * (size_t)L);
    return 0;
}
