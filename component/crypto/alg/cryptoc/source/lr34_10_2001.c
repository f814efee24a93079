/*
 * Verifies GOST R 34.10-2001 signatures over a curve with 256-bit p and q. A context is cleared,
 * given curve parameters (the built-in preset, or caller values turned into Montgomery constants),
 * then given a public key; verify then reads the digest and the two signature halves as big-endian
 * numbers and passes them to CrypC_LCuCheck. Points are Jacobian and carry Type flags that say
 * whether their coordinates are in Montgomery form, which decides what "one" means for them.
 * Doubling, addition and scalar products compute through fmul, a Montgomery product, so they need
 * Montgomery points. IsReady records which setup steps are done and gates each call.
 */
#include "lr34_10_2001.h"

#include <string.h>

#define LS CRYPC_LSIZE

/* The random state the preset context refers to; never drawn from. */
static RND_State crypc_default_random_state = {.Pass_ = 1};

/* GOST R 34.10-2001 test parameter set (the standard's example curve):
 * p = 2^255 + 0x431, a = 7, b = 0x5FBF...3B7E, base point (2, 0x08E2...8FC8),
 * q = 0x8000...0001 50FE8A18 92976154 C59CFC19 3ACCF5B3. Derived values
 * precomputed; the tests rebuild them from the published curve. */
const LR34_10_2001 _LC3410_Default0256 = {
    .Mark = CRYPC_MARK_LR34_10_2001,
    .IsReady = CRYPC_READY_PARMS,
    .P_Size = 32,
    .Q_Size = 32,
    .RS = &crypc_default_random_state,
    .a_ = {0x7FFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFC983U},
    .b_ = {0x58DF983AU, 0x171CD5AEU, 0x20391ABEU, 0x272C66ADU, 0x004469B4U, 0x541A2542U, 0x807BBFA3U, 0x23A3952AU},
    .P_ = {0x80000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000431U,
           0x883B2B2FU},
    .PG_ = {0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00464584U},
    .Q_ = {0x80000000U, 0x00000000U, 0x00000000U, 0x00000001U, 0x50FE8A18U, 0x92976154U, 0xC59CFC19U, 0x3ACCF5B3U,
           0x34713E85U},
    .QG_ = {0x6E749E5BU, 0x503B112AU, 0xC0DB8B05U, 0xC83AD16AU, 0x4AF1F8ACU, 0x73C6C555U, 0xECAED446U, 0x77F7F28DU},
    .QP_ = {0x80000000U, 0x00000000U, 0x00000000U, 0x00000001U, 0x50FE8A18U, 0x92976154U, 0xC59CFC19U, 0x3ACCF5B3U,
            0x34713E85U},
    .OQ_ = {0x7FFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFEU, 0xAF0175E7U, 0x6D689EABU, 0x3A6303E6U, 0xC5330A4DU},
    .OP_ = {0x7FFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFBCFU},
    .OQP_ = {0x7FFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFEU, 0xAF0175E7U, 0x6D689EABU, 0x3A6303E6U, 0xC5330A4DU},
    .Half = {0x80000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U, 0x00000000U},
    /* As supplied: big-endian bytes of x = 2 and y. */
    .A_ = {.X = {0, 0, 0, 0, 0, 0, 0, 0x02000000U},
           .Y = {0xA0A8E208U, 0xD44751E6U, 0x031663BDU, 0x9CD1160EU, 0x0A7FC985U, 0x1267A29CU, 0xBCAB962BU,
                 0xC88F7EEAU},
           .Type = 0},
    .A000P_ =
        {.X = {0x7FFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFF36DU},
         .Y = {0x03F66B35U, 0x4AA3DAA4U, 0x67617A63U, 0xE4B6DDE6U, 0x7CE5090AU, 0xF69BF9AEU, 0x9AF45A5AU, 0x471125F5U},
         .Z = {0x7FFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFFFFU, 0xFFFFFBCFU},
         .Type = CRYPC_POINT_JACOBIAN | CRYPC_POINT_MONTGOMERY},
};

/* ---- field helpers: Montgomery form modulo p ---- */

static void fmul(CELL* r, const CELL* a, const CELL* b, const LR34_10_2001* c)
{
    /* Montgomery product a * b * R^-1 mod p, worked on a copy so r may be a or b. */
    CELL t[LS];
    memcpy(t, a, sizeof t);
    CrypC_LmultC(t, b, c->P_, LS);
    memcpy(r, t, sizeof t);
}

static void fadd(CELL* r, const CELL* a, const CELL* b, const LR34_10_2001* c)
{
    /* Sum and difference modulo p work for either form, since xR + yR = (x + y)R. */
    CELL t[LS];
    memcpy(t, a, sizeof t);
    CrypC_Ladd_PC(LS, t, b, c->P_);
    memcpy(r, t, sizeof t);
}

static void fsub(CELL* r, const CELL* a, const CELL* b, const LR34_10_2001* c)
{
    CELL t[LS];
    memcpy(t, a, sizeof t);
    CrypC_Lsub_PC(LS, t, b, c->P_);
    memcpy(r, t, sizeof t);
}

static int is_zero(const CELL* x)
{
    CELL acc = 0;
    for (int i = 0; i < LS; ++i)
        acc |= x[i];
    return acc == 0;
}

static void set_small(CELL* x, CELL v)
{
    memset(x, 0, sizeof(CELL) * LS);
    x[LS - 1] = v;
}

static void read_be(CELL* out, const uint8_t* bytes)
{
    /* Word 0 takes bytes 0..3 with byte 0 most significant, matching the most-significant-first
       word order of the lmath routines. */
    for (int i = 0; i < LS; ++i)
    {
        const uint8_t* b = bytes + 4 * i;
        out[i] = (CELL)b[0] << 24 | (CELL)b[1] << 16 | (CELL)b[2] << 8 | b[3];
    }
}

/* The "one" of the point's own form. */
static const CELL* point_one(const LPoint* A, const LR34_10_2001* c, CELL* plain_one)
{
    /* For a plain point the one is written to plain_one and that buffer is returned, so the buffer
       must outlive the use of the result. */
    if (A->Type & CRYPC_POINT_MONTGOMERY)
        return c->OP_;
    set_small(plain_one, 1);
    return plain_one;
}

static void set_infinity(LPoint* A, const LR34_10_2001* c)
{
    /* Infinity is (one, one, 0) in the point's own form; the routines here detect it by a zero Z. */
    CELL one_buf[LS];
    const CELL* one = point_one(A, c, one_buf);
    memcpy(A->X, one, sizeof A->X);
    memcpy(A->Y, one, sizeof A->Y);
    memset(A->Z, 0, sizeof A->Z);
    A->Type |= CRYPC_POINT_JACOBIAN;
}

/* ---- point operations ---- */

int CrypC_LAffiToProj(LPoint* A, const LR34_10_2001* Context)
{
    if (A == NULL || Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    CELL one_buf[LS];
    /* Only Z is set; X and Y are taken as the affine coordinates. */
    memcpy(A->Z, point_one(A, Context, one_buf), sizeof A->Z);
    A->Type |= CRYPC_POINT_JACOBIAN;
    return CRYPC_OK;
}

int CrypC_LIntToMont(LPoint* A, const LR34_10_2001* Context)
{
    if (A == NULL || Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    /* A Montgomery product with PG_ = R^2 mod p leaves x * R; the flag is set without being
       tested, so the point must be plain on entry. */
    fmul(A->X, A->X, Context->PG_, Context);
    fmul(A->Y, A->Y, Context->PG_, Context);
    fmul(A->Z, A->Z, Context->PG_, Context);
    A->Type |= CRYPC_POINT_MONTGOMERY;
    return CRYPC_OK;
}

int CrypC_LMontToInt(LPoint* A, const LR34_10_2001* Context)
{
    if (A == NULL || Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    CELL one[LS];
    set_small(one, 1);
    /* A Montgomery product with plain 1 divides by R and undoes CrypC_LIntToMont. */
    fmul(A->X, A->X, one, Context);
    fmul(A->Y, A->Y, one, Context);
    fmul(A->Z, A->Z, one, Context);
    A->Type &= (uint16_t)~CRYPC_POINT_MONTGOMERY;
    return CRYPC_OK;
}

int CrypC_LProjToAffi(LPoint* A, const LR34_10_2001* Context)
{
    if (A == NULL || Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    /* The work is done in Montgomery form, and the original form is restored at the end. */
    const int was_plain = (A->Type & CRYPC_POINT_MONTGOMERY) == 0;
    if (was_plain)
        CrypC_LIntToMont(A, Context);

    CELL pm2[LS], two[LS], zi[LS], zi2[LS];
    memcpy(pm2, Context->P_, sizeof pm2);
    set_small(two, 2);
    CrypC_Lsub_LC(LS, pm2, two);
    /* Fermat inversion with exponent p - 2, valid for prime p; Ind 0 keeps the inverse in
       Montgomery form. Then x = X / Z^2, y = Y / Z^3, and Z becomes the Montgomery one. */
    CrypC_LpowerC(A->Z, pm2, zi, 0, Context->P_, LS); /* Z^-1 (0 stays 0) */
    fmul(zi2, zi, zi, Context);
    fmul(A->X, A->X, zi2, Context);
    fmul(A->Y, A->Y, zi2, Context);
    fmul(A->Y, A->Y, zi, Context);
    memcpy(A->Z, Context->OP_, sizeof A->Z);

    if (was_plain)
        CrypC_LMontToInt(A, Context);
    return CRYPC_OK;
}

int CrypC_LCuDub(LPoint* A, const LR34_10_2001* Context)
{
    if (A == NULL || Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    /* A zero Y means the point is its own negative, so doubling gives infinity. */
    if (is_zero(A->Y) || is_zero(A->Z))
    {
        set_infinity(A, Context);
        return CRYPC_OK;
    }
    const LR34_10_2001* c = Context;
    CELL m[LS], t[LS], s[LS], y2[LS];
    /* M = 3X^2 + a Z^4 */
    fmul(t, A->X, A->X, c);
    fadd(m, t, t, c);
    fadd(m, m, t, c);
    fmul(t, A->Z, A->Z, c);
    fmul(t, t, t, c);
    fmul(t, t, c->a_, c);
    fadd(m, m, t, c);
    /* S = 4 X Y^2 */
    fmul(y2, A->Y, A->Y, c);
    fmul(s, A->X, y2, c);
    fadd(s, s, s, c);
    fadd(s, s, s, c);
    /* Z' = 2 Y Z (before Y changes) */
    fmul(A->Z, A->Y, A->Z, c);
    fadd(A->Z, A->Z, A->Z, c);
    /* X' = M^2 - 2S */
    fmul(t, m, m, c);
    fsub(t, t, s, c);
    fsub(A->X, t, s, c);
    /* Y' = M (S - X') - 8 Y^4 */
    fsub(s, s, A->X, c);
    fmul(s, m, s, c);
    /* y2 still holds Y^2 of the input, so Y^4 is taken from it after Y was used for Z'. */
    fmul(t, y2, y2, c);
    fadd(t, t, t, c);
    fadd(t, t, t, c);
    fadd(t, t, t, c);
    fsub(A->Y, s, t, c);
    return CRYPC_OK;
}

int CrypC_LCuAdd(LPoint* B, const LPoint* C, const LR34_10_2001* Context)
{
    if (B == NULL || C == NULL || Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    const LR34_10_2001* c = Context;
    /* The formulas below cannot take the point at infinity as an operand. */
    if (is_zero(C->Z))
        return CRYPC_OK;
    if (is_zero(B->Z))
    {
        if (B != C)
            *B = *C;
        return CRYPC_OK;
    }
    CELL one_buf[LS];
    /* When C's Z equals one in its form, C is treated as affine and the Z2 powers are skipped; u1
       and s1 are then B's X and Y unscaled. */
    const int z2_is_one = memcmp(C->Z, point_one(C, c, one_buf), sizeof C->Z) == 0;
    CELL u1[LS], s1[LS], u2[LS], s2[LS], t[LS], w[LS], rr[LS];
    if (!z2_is_one)
    {
        fmul(t, C->Z, C->Z, c);
        fmul(u1, B->X, t, c);
        fmul(t, t, C->Z, c);
        fmul(s1, B->Y, t, c);
    }
    else
    {
        memcpy(u1, B->X, sizeof u1);
        memcpy(s1, B->Y, sizeof s1);
    }
    fmul(t, B->Z, B->Z, c);
    fmul(u2, C->X, t, c);
    fmul(t, t, B->Z, c);
    fmul(s2, C->Y, t, c);
    fsub(w, u1, u2, c);
    fsub(rr, s1, s2, c);
    /* Equal scaled x with differing y means C = -B and the sum is infinity; equal y means the same
       point, handled by doubling, which also covers B and C being one object. */
    if (is_zero(w))
    {
        if (!is_zero(rr))
        {
            set_infinity(B, c);
            return CRYPC_OK;
        }
        return CrypC_LCuDub(B, c);
    }
    CELL tt[LS], mm[LS], w2[LS], v[LS];
    fadd(tt, u1, u2, c); /* T */
    fadd(mm, s1, s2, c); /* M */
    /* Z3 = Z1 Z2 W */
    fmul(B->Z, B->Z, w, c);
    if (!z2_is_one)
        fmul(B->Z, B->Z, C->Z, c);
    /* X3 = Rr^2 - T W^2 */
    fmul(w2, w, w, c);
    fmul(tt, tt, w2, c);
    fmul(t, rr, rr, c);
    fsub(B->X, t, tt, c);
    /* V = T W^2 - 2 X3 */
    fsub(v, tt, B->X, c);
    fsub(v, v, B->X, c);
    /* Y3 = (V Rr - M W^3) / 2 */
    fmul(v, v, rr, c);
    fmul(w2, w2, w, c);
    fmul(mm, mm, w2, c);
    fsub(v, v, mm, c);
    /* Half is the Montgomery form of 1/2, so this halves the numerator. */
    fmul(B->Y, v, c->Half, c);
    return CRYPC_OK;
}

int CrypC_LCuPower(const LPoint* Y, const CELL* M, LPoint* Out, const LR34_10_2001* Context)
{
    if (Y == NULL || M == NULL || Out == NULL || Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    /* The base is copied, so Out may be the same point as Y. */
    const LPoint base = *Y;
    int bit = 32 * LS - 1;
    while (bit >= 0 && ((M[LS - 1 - bit / 32] >> (bit % 32)) & 1) == 0)
        --bit;
    /* A zero scalar gives infinity in plain Jacobian form. */
    if (bit < 0)
    {
        set_small(Out->X, 1);
        set_small(Out->Y, 1);
        memset(Out->Z, 0, sizeof Out->Z);
        Out->Type = CRYPC_POINT_JACOBIAN;
        return CRYPC_OK;
    }
    LPoint acc = base;
    /* Left-to-right double-and-add after the top set bit; for M = 5 (binary 101), acc goes from P
       to 2P, then to 4P, plus P gives 5P. */
    for (--bit; bit >= 0; --bit)
    {
        CrypC_LCuDub(&acc, Context);
        if ((M[LS - 1 - bit / 32] >> (bit % 32)) & 1)
            CrypC_LCuAdd(&acc, &base, Context);
    }
    *Out = acc;
    return CRYPC_OK;
}

/* Values already below mod are left alone. The Montgomery product needs mod[LS] to hold -mod^-1
   mod 2^32 and r_mod to be R mod mod, and the loop finishes the reduction. */
static void modulo(CELL* X, const CELL* mod, const CELL* r_mod)
{
    if (CrypC_Lcmp_LC(LS, X, mod) < 0)
        return;
    /* X * (R mod q) * R^-1 = X mod q */
    CrypC_LmultC(X, r_mod, mod, LS);
    while (CrypC_Lcmp_LC(LS, X, mod) >= 0)
        CrypC_Lsub_LC(LS, X, mod);
}

int CrypC_LCuModuloQQ(CELL* X, const LR34_10_2001* Context)
{
    if (X == NULL || Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    modulo(X, Context->Q_, Context->OQ_);
    return CRYPC_OK;
}

int CrypC_LCuModuloPQ(CELL* X, const LR34_10_2001* Context)
{
    if (X == NULL || Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    /* In contexts built by set_parms, QP_ and OQP_ are copies of Q_ and OQ_, so this also reduces
       modulo q. */
    modulo(X, Context->QP_, Context->OQP_);
    return CRYPC_OK;
}

/* ---- verification ---- */

int CrypC_LCuCheck(const LR34_10_2001* Context, const CELL* SField)
{
    /* SField holds three LS-word numbers: the digest value e, then r, then s. The zero and range
       tests on r and s come first. CRYPC_OK means the reduced x coordinate of z1 P + z2 Q equals
       r. */
    if (Context == NULL || SField == NULL)
        return CRYPC_BAD_ARGUMENT;
    const LR34_10_2001* c = Context;
    const CELL* r = SField + LS;
    const CELL* s = SField + 2 * LS;
    if (is_zero(r))
        return CRYPC_R_IS_ZERO;
    if (is_zero(s))
        return CRYPC_S_IS_ZERO;

    CELL e[LS];
    memcpy(e, SField, sizeof e);
    CrypC_LCuModuloQQ(e, c);
    /* 0 < r < q and 0 < s < q; not less than q: refuse. */
    if (CrypC_Lcmp_LC(LS, r, c->Q_) >= 0)
        return CRYPC_R_NOT_BELOW_Q;
    if (CrypC_Lcmp_LC(LS, s, c->Q_) >= 0)
        return CRYPC_S_NOT_BELOW_Q;
    if (is_zero(e))
        set_small(e, 1);

    /* v = e^(q-2) mod q */
    CELL qm2[LS], two[LS], v[LS];
    memcpy(qm2, c->Q_, sizeof qm2);
    set_small(two, 2);
    CrypC_Lsub_LC(LS, qm2, two);
    /* e enters Montgomery form through QG_ = R^2 mod q, and the power with Ind 1 returns the plain
       inverse v = e^-1 mod q, q being prime. */
    CrypC_LmultC(e, c->QG_, c->Q_, LS);
    CrypC_LpowerC(e, qm2, v, 1, c->Q_, LS);

    /* z1 = s v mod q, z2 = (q - r) v mod q: one factor into Montgomery form,
     * the product then comes out plain. */
    CELL z1[LS], z2[LS];
    memcpy(z1, s, sizeof z1);
    CrypC_LmultC(z1, c->QG_, c->Q_, LS);
    CrypC_LmultC(z1, v, c->Q_, LS);
    /* q - r stands for -r mod q; r was checked to be below q. */
    memcpy(z2, c->Q_, sizeof z2);
    CrypC_Lsub_LC(LS, z2, r);
    CrypC_LmultC(z2, c->QG_, c->Q_, LS);
    CrypC_LmultC(z2, v, c->Q_, LS);

    /* C = z1 P + z2 Q */
    LPoint c1, c2;
    CrypC_LCuPower(&c->A000P_, z1, &c1, c);
    CrypC_LCuPower(&c->PublicKey, z2, &c2, c);
    CrypC_LCuAdd(&c1, &c2, c);
    CrypC_LProjToAffi(&c1, c);
    /* For Montgomery inputs the affine x is converted to plain before it is reduced modulo q. */
    if (c1.Type & CRYPC_POINT_MONTGOMERY)
        CrypC_LMontToInt(&c1, c);
    CrypC_LCuModuloPQ(c1.X, c);
    return CrypC_Lcmp_LC(LS, c1.X, r) == 0 ? CRYPC_OK : CRYPC_INVALID_SIGNATURE;
}

static int is_library_mark(uint32_t mark)
{
    /* A mark in this range belongs to some context kind of this library; any other value is taken
       as uninitialised memory. */
    return mark >= CRYPC_MARK_FIRST && mark <= CRYPC_MARK_LAST;
}

/* 0 when |Context| is a verification context with parameters. */
static int check_parms(const LR34_10_2001* Context)
{
    if (Context->Mark != CRYPC_MARK_LR34_10_2001)
        return is_library_mark(Context->Mark) ? CRYPC_WRONG_CONTEXT : CRYPC_NOT_INITIALIZED;
    if ((Context->IsReady & CRYPC_READY_PARMS) == 0)
        return CRYPC_NOT_INITIALIZED;
    return CRYPC_OK;
}

int CrypC_LR34_10_2001_clear(LR34_10_2001* Context)
{
    if (Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    /* Another kind of library context is refused; memory without a library mark is simply zeroed
       and marked. */
    if (is_library_mark(Context->Mark) && Context->Mark != CRYPC_MARK_LR34_10_2001)
        return CRYPC_WRONG_CONTEXT;
    memset(Context, 0, sizeof *Context);
    Context->Mark = CRYPC_MARK_LR34_10_2001;
    return CRYPC_OK;
}

static void load_point(LPoint* out, const LPoint* given, const LR34_10_2001* c)
{
    /* X and Y of |given| are read as 32-byte big-endian strings; the result is Jacobian with Z =
       1, and all three coordinates are in Montgomery form. */
    memset(out, 0, sizeof *out);
    read_be(out->X, (const uint8_t*)given->X);
    read_be(out->Y, (const uint8_t*)given->Y);
    out->Type = 0;
    CrypC_LAffiToProj(out, c);
    CrypC_LIntToMont(out, c);
}

static int is_odd_modulus(const uint8_t* bytes)
{
    /* Byte 31 is the least significant byte of the 32-byte big-endian value. */
    return (bytes[31] & 1) != 0;
}

int CrypC_LR34_10_2001_set_parms(LR34_10_2001* Context, RND_State* State, const void* _R34_10_2001_P, int P_Size,
                                 const void* _R34_10_2001_Q, int Q_Size, const void* _R34_10_2001_a,
                                 const void* _R34_10_2001_b, const LPoint* R34_10_2001_A)
{
    /* Checks run in this order: nulls, Q size, context kind, parameters already set, then the
       random state, which must have Pass_ equal to 1. */
    if (Context == NULL || State == NULL)
        return CRYPC_BAD_ARGUMENT;
    if (Q_Size != 32)
        return CRYPC_UNSUPPORTED_SIZE;
    if (is_library_mark(Context->Mark))
    {
        if (Context->Mark != CRYPC_MARK_LR34_10_2001)
            return CRYPC_WRONG_CONTEXT;
        if (Context->IsReady & CRYPC_READY_PARMS)
            return CRYPC_ALREADY_INITIALIZED;
    }
    if (State->Pass_ != 1)
        return CRYPC_BAD_ARGUMENT;

    if (_R34_10_2001_P == NULL || _R34_10_2001_Q == NULL || _R34_10_2001_a == NULL || _R34_10_2001_b == NULL ||
        R34_10_2001_A == NULL)
    {
        *Context = _LC3410_Default0256;
        return CRYPC_OK;
    }
    if (P_Size != 32)
        return CRYPC_UNSUPPORTED_SIZE;
    /* Montgomery arithmetic needs odd moduli; an even one could not be used. */
    if (!is_odd_modulus((const uint8_t*)_R34_10_2001_P) || !is_odd_modulus((const uint8_t*)_R34_10_2001_Q))
        return CRYPC_UNSUPPORTED_SIZE;

    /* The record is built locally and stored in one assignment at the end. */
    LR34_10_2001 n;
    memset(&n, 0, sizeof n);
    n.Mark = CRYPC_MARK_LR34_10_2001;
    n.P_Size = 32;
    n.Q_Size = 32;
    n.RS = State;
    read_be(n.P_, (const uint8_t*)_R34_10_2001_P);
    /* The slot after each modulus holds -m^-1 mod 2^32 for the Montgomery product. */
    n.P_[LS] = CrypC_LEPSCount(n.P_[LS - 1]);
    read_be(n.Q_, (const uint8_t*)_R34_10_2001_Q);
    n.Q_[LS] = CrypC_LEPSCount(n.Q_[LS - 1]);
    memcpy(n.QP_, n.Q_, sizeof n.QP_);

    CELL one[LS];
    set_small(one, 1);
    /* OP_ = R mod p is the Montgomery one and PG_ = R^2 mod p is the factor that enters Montgomery
       form; OQ_ and QG_ are the same values for q. */
    CrypC_LroundC(n.OP_, one, n.P_, LS);
    CrypC_LroundC(n.PG_, n.OP_, n.P_, LS);
    CrypC_LroundC(n.OQ_, one, n.Q_, LS);
    CrypC_LroundC(n.QG_, n.OQ_, n.Q_, LS);
    memcpy(n.OQP_, n.OQ_, sizeof n.OQP_);

    read_be(n.a_, (const uint8_t*)_R34_10_2001_a);
    /* a and b are kept in Montgomery form, the form the point formulas compute in. */
    CrypC_LmultC(n.a_, n.PG_, n.P_, LS);
    read_be(n.b_, (const uint8_t*)_R34_10_2001_b);
    CrypC_LmultC(n.b_, n.PG_, n.P_, LS);

    /* Half = 2^(p-2) mod p, Montgomery form */
    CELL two[LS], pm2[LS];
    set_small(two, 2);
    memcpy(pm2, n.P_, sizeof pm2);
    CrypC_Lsub_LC(LS, pm2, two);
    CrypC_LmultC(two, n.PG_, n.P_, LS);
    /* With p prime this is 1/2 modulo p, used by CrypC_LCuAdd to halve; Ind 0 keeps it in
       Montgomery form. */
    CrypC_LpowerC(two, pm2, n.Half, 0, n.P_, LS);

    /* A_ keeps the base point as supplied; A000P_ is the Jacobian Montgomery copy that
       CrypC_LCuCheck multiplies. */
    n.A_ = *R34_10_2001_A;
    load_point(&n.A000P_, R34_10_2001_A, &n);
    n.IsReady = CRYPC_READY_PARMS;
    *Context = n;
    return CRYPC_OK;
}

int CrypC_LR34_10_2001_set_public_key(LR34_10_2001* Context, const LPoint* PublicKey)
{
    if (Context == NULL || PublicKey == NULL)
        return CRYPC_BAD_ARGUMENT;
    const int rc = check_parms(Context);
    if (rc != CRYPC_OK)
        return rc;
    /* A key that is already set is refused, so CrypC_LR34_10_2001_clear_public_key must come
       first. */
    if (Context->IsReady & CRYPC_READY_KEY)
        return CRYPC_PUBLIC_KEY_SET;
    load_point(&Context->PublicKey, PublicKey, Context);
    Context->IsReady |= CRYPC_READY_KEY;
    return CRYPC_OK;
}

int CrypC_LR34_10_2001_clear_public_key(LR34_10_2001* Context)
{
    if (Context == NULL)
        return CRYPC_BAD_ARGUMENT;
    const int rc = check_parms(Context);
    if (rc != CRYPC_OK)
        return rc;
    memset(&Context->PublicKey, 0, sizeof Context->PublicKey);
    Context->IsReady &= ~(uint32_t)CRYPC_READY_KEY;
    return CRYPC_OK;
}

int CrypC_LR34_10_2001_verify(const LR34_10_2001* Context, const void* _Digest, const void* _Signature)
{
    if (Context == NULL || _Digest == NULL || _Signature == NULL)
        return CRYPC_BAD_ARGUMENT;
    const int rc = check_parms(Context);
    if (rc != CRYPC_OK)
        return rc;
    if ((Context->IsReady & CRYPC_READY_KEY) == 0)
        return CRYPC_NO_PUBLIC_KEY;
    CELL field[3 * LS];
    /* The digest gives e, the signature's first 32 bytes give r and the next 32 give s, all read
       big-endian. */
    read_be(field, (const uint8_t*)_Digest);
    read_be(field + LS, (const uint8_t*)_Signature);
    read_be(field + 2 * LS, (const uint8_t*)_Signature + 32);
    return CrypC_LCuCheck(Context, field);
}
