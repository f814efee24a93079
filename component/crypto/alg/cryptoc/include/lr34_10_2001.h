/* GOST R 34.10-2001 signature verification over a 256-bit curve.
 *
 * Byte strings at this interface are big-endian: a 32-byte value is eight
 * 4-byte big-endian groups, the first most significant. A digest is read as
 * the big-endian number alpha; a signature is r (32 bytes) then s (32
 * bytes); a public key is an LPoint whose X and Y hold the raw 32-byte
 * big-endian coordinates (the key bytes X || Y copied in), Type 0.
 * Inside the context numbers are word arrays, most significant word first,
 * field elements in Montgomery form with R = 2^256. Verification only: the
 * library holds no signing operation. */
#ifndef NVS_CRYPTOC_LR34_10_2001_H
#define NVS_CRYPTOC_LR34_10_2001_H

#include "cryptoc_base.h"
#include "lmath.h"

#ifdef __cplusplus
extern "C"
{
#endif

#define CRYPC_LSIZE 8 /* words of p and q */

/* LPoint.Type bits. */
#define CRYPC_POINT_JACOBIAN 0x01 /* (X : Y : Z) stands for (X/Z^2, Y/Z^3) */
#define CRYPC_POINT_MONTGOMERY 0x80

    /* A curve point; an affine point (x, y) is (x : y : 1); the point at
     * infinity is (1 : 1 : 0). */
    typedef struct LPoint
    {
        CELL X[CRYPC_LSIZE];
        CELL Y[CRYPC_LSIZE];
        CELL Z[CRYPC_LSIZE];
        uint16_t Type;
    } LPoint;

/* LR34_10_2001.IsReady bits. */
#define CRYPC_READY_PARMS 0x01
#define CRYPC_READY_KEY 0x04

    /* Verification context. */
    typedef struct LR34_10_2001
    {
        uint32_t Mark;               /* 0x9ABCDEF9 */
        uint32_t IsReady;            /* CRYPC_READY_* bits */
        uint32_t P_Size, Q_Size;     /* byte lengths of p and q: 32 */
        RND_State* RS;               /* kept, not used by verification */
        CELL a_[CRYPC_LSIZE];        /* curve a, Montgomery form mod p */
        CELL b_[CRYPC_LSIZE];        /* curve b, Montgomery form mod p */
        CELL P_[CRYPC_LSIZE + 1];    /* p with its Montgomery constant */
        CELL PG_[CRYPC_LSIZE];       /* R^2 mod p */
        CELL Q_[CRYPC_LSIZE + 1];    /* q with its Montgomery constant */
        CELL QG_[CRYPC_LSIZE];       /* R^2 mod q */
        CELL QP_[CRYPC_LSIZE + 1];   /* q with its constant, at the length of p */
        CELL OQ_[CRYPC_LSIZE];       /* R mod q */
        CELL OP_[CRYPC_LSIZE];       /* R mod p (Montgomery one mod p) */
        CELL OQP_[CRYPC_LSIZE];      /* R mod q, at the length of p */
        CELL Half[CRYPC_LSIZE];      /* 1/2 mod p, Montgomery form */
        CELL SecretKey[CRYPC_LSIZE]; /* unused (zero) */
        CELL SecretMsk[CRYPC_LSIZE]; /* unused (zero) */
        LPoint PublicKey;            /* Q: Jacobian, Montgomery form */
        LPoint A_;                   /* base point as supplied (big-endian bytes) */
        LPoint A000P_;               /* base point P: Jacobian, Montgomery form */
        uint32_t Integrity;          /* unused (zero) */
    } LR34_10_2001;

    /* The preset context of the GOST R 34.10-2001 test parameter set (the curve
     * of the standard's own example): parameters set, no public key, RS the
     * library's default random state. */
    extern const LR34_10_2001 _LC3410_Default0256;

    /* CrypC_LR34_10_2001_clear zeroes the whole context and marks it as a
     * verification context. Returns 0; 15 for null; 14 for another kind. */
    int CrypC_LR34_10_2001_clear(LR34_10_2001* Context);

    /* CrypC_LR34_10_2001_set_parms loads the curve once. With any of the five
     * parameter pointers null the preset test curve is copied over the whole
     * context (RS then refers to the library's default random state); otherwise
     * p (P_Size bytes), q (32 bytes), a and b (P_Size bytes each) are read
     * big-endian and |R34_10_2001_A| is the base point in the public-key form,
     * and |State| is kept in RS. A context without a mark of this library is
     * cleared first. Returns 0; 15 for a null |Context| or |State|; 16 when
     * Q_Size (or, explicitly, P_Size) is not 32 or p or q is even; 14; 1 when the
     * parameters are already set; 15 when |State| is not seeded. */
    int CrypC_LR34_10_2001_set_parms(LR34_10_2001* Context, RND_State* State, const void* _R34_10_2001_P, int P_Size,
                                     const void* _R34_10_2001_Q, int Q_Size, const void* _R34_10_2001_a,
                                     const void* _R34_10_2001_b, const LPoint* R34_10_2001_A);

    /* CrypC_LR34_10_2001_set_public_key loads the public key (see the top of this
     * header for its form); the point is not checked to lie on the curve.
     * Returns 0; 15 for null; 14; 2 without parameters; 4 when a key is set. */
    int CrypC_LR34_10_2001_set_public_key(LR34_10_2001* Context, const LPoint* PublicKey);

    /* CrypC_LR34_10_2001_clear_public_key removes the key. Returns 0; 15; 14; 2
     * without parameters. */
    int CrypC_LR34_10_2001_clear_public_key(LR34_10_2001* Context);

    /* CrypC_LR34_10_2001_verify checks the 64-byte signature r || s over the
     * 32-byte digest, all big-endian. Returns 0 valid, 5 invalid, 6 r zero, 7 s
     * zero, 8 r not below q, 9 s not below q; 15 for null; 14; 2 without
     * parameters; 3 without a public key. The context is not changed. */
    int CrypC_LR34_10_2001_verify(const LR34_10_2001* Context, const void* _Digest, const void* _Signature);

    /* The verification equation on the 24 words alpha || r || s (each 8 words,
     * most significant first); results as CrypC_LR34_10_2001_verify. */
    int CrypC_LCuCheck(const LR34_10_2001* Context, const CELL* SField);

    /* Point operations on the curve of |Context| (all return 0, or 15 for
     * null arguments). */
    /* Z := 1 (in the point's own form), marks the point Jacobian. */
    int CrypC_LAffiToProj(LPoint* A, const LR34_10_2001* Context);
    /* X, Y, Z into Montgomery form, marks the point Montgomery. */
    int CrypC_LIntToMont(LPoint* A, const LR34_10_2001* Context);
    /* X, Y, Z out of Montgomery form, clears the mark. */
    int CrypC_LMontToInt(LPoint* A, const LR34_10_2001* Context);
    /* (X : Y : Z) to (X/Z^2 : Y/Z^3 : 1) in the point's own form; the point at
     * infinity becomes (0 : 0 : 1). */
    int CrypC_LProjToAffi(LPoint* A, const LR34_10_2001* Context);
    /* A := 2A for a Jacobian point in Montgomery form. */
    int CrypC_LCuDub(LPoint* A, const LR34_10_2001* Context);
    /* B := B + C for Jacobian points in Montgomery form. */
    int CrypC_LCuAdd(LPoint* B, const LPoint* C, const LR34_10_2001* Context);
    /* Out := M * Y (M a plain 8-word scalar) for a Jacobian point in Montgomery
     * form; a zero scalar gives (1 : 1 : 0) in ordinary form. |Out| may be |Y|. */
    int CrypC_LCuPower(const LPoint* Y, const CELL* M, LPoint* Out, const LR34_10_2001* Context);
    /* X := X mod q for an 8-word X (q-length / p-length forms). */
    int CrypC_LCuModuloQQ(CELL* X, const LR34_10_2001* Context);
    int CrypC_LCuModuloPQ(CELL* X, const LR34_10_2001* Context);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTOC_LR34_10_2001_H */
