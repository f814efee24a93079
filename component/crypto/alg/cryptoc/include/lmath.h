/* Fixed-length multi-precision and Montgomery arithmetic.
 *
 * A number is an array of L words (CELL), MOST significant word first. A
 * modulus record is the L words of an odd modulus D followed by one word
 * -D^-1 mod 2^32 (CrypC_LEPSCount of D's least significant word). Montgomery
 * form of x is x * R mod D with R = 2^(32L). Unless stated otherwise the
 * arrays of one call must not overlap. */
#ifndef NVS_CRYPTOC_LMATH_H
#define NVS_CRYPTOC_LMATH_H

#include "cryptoc_base.h"

#ifdef __cplusplus
extern "C"
{
#endif

/* Largest L the Montgomery routines accept. */
#define CRYPC_LMAX 64

    /* CrypC_Lcmp_LC compares two L-word numbers: -1, 0 or 1. */
    int CrypC_Lcmp_LC(int L, const CELL* Left, const CELL* Rigt);
    /* CrypC_Lsub_LC: Left := Left - Rigt mod 2^(32L); returns the borrow. */
    CELL CrypC_Lsub_LC(int L, CELL* Left, const CELL* Rigt);
    /* CrypC_Ladd_LC: Left := Left + Rigt mod 2^(32L); returns the carry. */
    CELL CrypC_Ladd_LC(int L, CELL* Left, const CELL* Rigt);
    /* CrypC__add_LbC adds two L-byte strings, least significant byte first, into
     * |Left|; returns the carry. */
    int CrypC__add_LbC(int L, uint8_t* Left, const uint8_t* Rigt);
    /* CrypC_Lshl_LC / CrypC_Lshr_LC shift |F| by one bit in place and return the
     * bit shifted out. */
    CELL CrypC_Lshl_LC(int L, CELL* F);
    CELL CrypC_Lshr_LC(int L, CELL* F);
    /* CrypC_Ldiv_LC: Quotient := Dividend / Divisor, Rest := Dividend mod
     * Divisor. Returns 0; 15 for a null argument, a zero divisor or L < 1
     * (outputs untouched). */
    int CrypC_Ldiv_LC(int L, const CELL* Dividend, const CELL* Divisor, CELL* Quotient, CELL* Rest);
    /* CrypC_Ladd_PC / CrypC_Lsub_PC: Left := (Left +/- Rigt) mod P for operands
     * below P (larger operands are reduced too). |Left| and |Rigt| may be the
     * same array. Return 0, or 1 for a zero P (nothing computed). */
    int CrypC_Ladd_PC(int L, CELL* Left, const CELL* Rigt, const CELL* P);
    int CrypC_Lsub_PC(int L, CELL* Left, const CELL* Rigt, const CELL* P);
    /* CrypC_LroundC: C := B * 2^(32L) mod P (applied to 1 it gives R mod P, to
     * R mod P it gives R^2 mod P). |C| may be |B|. Returns 0, or 1 for a zero P
     * or L outside 1..CRYPC_LMAX. */
    int CrypC_LroundC(CELL* C, const CELL* B, const CELL* P, int L);
    /* CrypC_LEPSCount returns e with C * e = -1 mod 2^32, or 0 for an even C. */
    CELL CrypC_LEPSCount(CELL C);
    /* CrypC_LmultC: B := B * C * R^-1 mod D, fully reduced below D; |D| is a
     * modulus record. |C| may be |B|. Returns 0, or 1 without computing for L
     * outside 1..CRYPC_LMAX or an even D. */
    int CrypC_LmultC(CELL* B, const CELL* C, const CELL* D, int L);
    /* CrypC_Lpower2C: B := B * B * R^-1 mod D. Returns as CrypC_LmultC. */
    int CrypC_Lpower2C(CELL* B, const CELL* D, int L);
    /* CrypC_LmultCm: as CrypC_LmultC with the multiplier given as 2L words whose
     * two halves XOR to it. */
    int CrypC_LmultCm(CELL* B, const CELL* C, const CELL* D, int L);
    /* CrypC_LpowerC: Out := Y^M in Montgomery form (Y in Montgomery form, M a
     * plain L-word exponent; a zero M gives the Montgomery one R mod D); with
     * |Ind| non-zero the result is converted out of Montgomery form. |Out| may
     * be |Y|. Returns as CrypC_LmultC. */
    int CrypC_LpowerC(const CELL* Y, const CELL* M, CELL* Out, int Ind, const CELL* D, int L);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTOC_LMATH_H */
