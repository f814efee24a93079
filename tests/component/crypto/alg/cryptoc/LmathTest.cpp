// Multi-precision and Montgomery arithmetic, checked against libgcrypt's
// numbers on the GOST R 34.10-2001 test prime and order and on random odd
// moduli of other lengths.
#include <gtest/gtest.h>

#include "cryptoc_test_util.h"

namespace cryptoc_test
{
namespace
{

// GOST R 34.10-2001, appendix A: the test curve's p and q.
const char kP[] = "8000000000000000000000000000000000000000000000000000000000000431";
const char kQ[] = "8000000000000000000000000000000150FE8A1892976154C59CFC193ACCF5B3";

using Words = std::vector<CELL>;

// The record is the modulus as passed to the library: L words, most significant first, followed by
// one word from CrypC_LEPSCount, so it holds L + 1 words. L is kept apart because record.size()
// counts that extra word.
struct Modulus
{
    Words record;  // L words and -D^-1 mod 2^32
    size_t L;
    const CELL* words() const { return record.data(); }
};

Modulus makeModulus(const Bytes& be)
{
    // L is the byte count divided by 4, so the input must be a whole number of 32-bit words. The
    // last word of the record before the push is the least significant one.
    Modulus m{wordsFromBe(be), be.size() / 4};
    // Only the lowest word of D is needed, because -D^-1 mod 2^32 depends on D mod 2^32 alone.
    m.record.push_back(CrypC_LEPSCount(m.record.back()));
    return m;
}

Modulus randomOddModulus(std::mt19937& rng, size_t L)
{
    Bytes be = randomBytes(rng, 4 * L);
    // The top bit is set so that D really fills all L words, which puts D between R/2 and R, with
    // R = 2^(32L).
    be[0] |= 0x80;
    // The modulus must be odd: an even one has no inverse modulo 2^32, and the Montgomery constant
    // does not exist.
    be.back() |= 1;
    return makeModulus(be);
}

// A random number below the modulus.
Words randomBelow(std::mt19937& rng, const Modulus& m)
{
    // The 8 extra random bytes keep the reduction close to uniform. d reads only the first L words
    // of the record, so the Montgomery constant is left out.
    Mpi x(randomBytes(rng, 4 * m.L + 8)), d(m.words(), m.L), r;
    gcry_mpi_mod(r.get(), x.get(), d.get());
    return r.toWords(m.L);
}

// (a * b * R^k) mod D, with R = 2^(32L) and k = -1, 0 or 1.
Words mulModR(const Words& a, const Words& b, const Modulus& m, int k)
{
    // This is the reference for the Montgomery results. The plain product is reduced first, then
    // multiplied by R mod D or by its inverse. For example, with L = 1 and k = 1 the result is
    // a*b*2^32 mod D.
    Mpi x(a.data(), m.L), y(b.data(), m.L), d(m.words(), m.L), r, rr;
    gcry_mpi_mulm(r.get(), x.get(), y.get(), d.get());
    if (k != 0)
    {
        Mpi big;
        gcry_mpi_set_ui(big.get(), 1);
        gcry_mpi_mul_2exp(big.get(), big.get(), 32 * m.L);
        // R is reduced before use, which gives the Montgomery one R mod D.
        gcry_mpi_mod(big.get(), big.get(), d.get());
        if (k < 0)
            gcry_mpi_invm(big.get(), big.get(), d.get());
        gcry_mpi_mulm(rr.get(), r.get(), big.get(), d.get());
        return rr.toWords(m.L);
    }
    return r.toWords(m.L);
}

// Words are most significant first, so the value goes in the last word: small(8, 1) is the number
// 1 in eight words.
Words small(size_t L, CELL v)
{
    Words w(L, 0);
    w[L - 1] = v;
    return w;
}

// CrypC_LEPSCount(c) must satisfy c * result = -1 mod 2^32. For example, 1 gives 0xFFFFFFFF, and
// 0xFFFFFFFF (that is, -1) gives 1. Even inputs, zero among them, have no inverse and must give 0.
TEST(CryptocLmath, MontgomeryConstants)
{
    const struct
    {
        CELL c, e;
        const char* source;
    } kCases[] = {
        {0x00000431u, 0x883B2B2Fu, "low word of the test prime"},
        {0x3ACCF5B3u, 0x34713E85u, "low word of the test order"},
        {1u, 0xFFFFFFFFu, "one"},
        {0xFFFFFFFFu, 1u, "minus one"},
        {2u, 0u, "even: no inverse"},
        {0u, 0u, "zero"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(c.e, CrypC_LEPSCount(c.c));
    }
    std::mt19937 rng(5);
    for (int i = 0; i < 100; ++i)
    {
        const CELL c = CELL(rng()) | 1;
        // The cast back to CELL takes the product modulo 2^32, where the result must be -1.
        EXPECT_EQ(0xFFFFFFFFu, CELL(c * CrypC_LEPSCount(c)));
    }
}

TEST(CryptocLmath, PlainArithmetic)
{
    initGcrypt();
    std::mt19937 rng(6);
    // Three lengths are used, 1, 3 and 8 words, so the single-word case and carries across words
    // are both covered.
    for (size_t L : {1u, 3u, 8u})
    {
        for (int i = 0; i < 50; ++i)
        {
            SCOPED_TRACE(L);
            const Bytes ab = randomBytes(rng, 4 * L), bb = randomBytes(rng, 4 * L);
            const Words a = wordsFromBe(ab), b = wordsFromBe(bb);
            Mpi x(ab), y(bb), r;

            // gcry_mpi_cmp only guarantees a sign, so it is mapped to -1, 0 or 1. CrypC_Lcmp_LC
            // must return exactly one of those.
            EXPECT_EQ(gcry_mpi_cmp(x.get(), y.get()) < 0   ? -1
                      : gcry_mpi_cmp(x.get(), y.get()) > 0 ? 1
                                                           : 0,
                      CrypC_Lcmp_LC(int(L), a.data(), b.data()));
            EXPECT_EQ(0, CrypC_Lcmp_LC(int(L), a.data(), a.data()));

            Words s = a;
            // The sum is written into s in place, and the carry out of the top word is returned.
            const CELL carry = CrypC_Ladd_LC(int(L), s.data(), b.data());
            gcry_mpi_add(r.get(), x.get(), y.get());
            // One byte more than the operands leaves room for the carry, which is 0 or 1, in
            // sum[0]. The remaining 4L bytes must equal the wrapped sum.
            Bytes sum = r.toBe(4 * L + 1);
            EXPECT_EQ(sum[0], carry);
            EXPECT_EQ(hexText(Bytes(sum.begin() + 1, sum.end())), hexText(beFromWords(s.data(), L)));

            Words d = a;
            // a - b wraps modulo 2^(32L) when a < b, and the borrow is 1. Adding b back then
            // carries 1 and restores a exactly.
            const CELL borrow = CrypC_Lsub_LC(int(L), d.data(), b.data());
            EXPECT_EQ(gcry_mpi_cmp(x.get(), y.get()) < 0 ? 1u : 0u, borrow);
            EXPECT_EQ(borrow, CrypC_Ladd_LC(int(L), d.data(), b.data()));
            EXPECT_EQ(a, d);

            Words sh = a;
            // a[0] is the most significant word, so the bit pushed out by the left shift is its
            // top bit.
            EXPECT_EQ(a[0] >> 31, CrypC_Lshl_LC(int(L), sh.data()));
            gcry_mpi_lshift(r.get(), x.get(), 1);
            // The libgcrypt result takes 4L + 1 bytes. Dropping its first two hex characters drops
            // the byte that holds the bit shifted out.
            EXPECT_EQ(hexText(r.toBe(4 * L + 1)).substr(2), hexText(beFromWords(sh.data(), L)));
            sh = a;
            const CELL low = CrypC_Lshr_LC(int(L), sh.data());
            // The right shift returns the lowest bit, which sits in the last word.
            EXPECT_EQ(a[L - 1] & 1, low);
            gcry_mpi_rshift(r.get(), x.get(), 1);
            EXPECT_EQ(r.toWords(L), sh);

            // Byte strings least significant first: the reverse of big-endian.
            Bytes la(ab.rbegin(), ab.rend()), lb(bb.rbegin(), bb.rend());
            // CrypC__add_LbC adds lb into la over 4L bytes, least significant byte first, and
            // returns the carry. The carry must match the one of the word addition.
            EXPECT_EQ(int(sum[0]), CrypC__add_LbC(int(4 * L), la.data(), lb.data()));
            EXPECT_EQ(hexText(Bytes(sum.begin() + 1, sum.end())), hexText(Bytes(la.rbegin(), la.rend())));
        }
    }
}

TEST(CryptocLmath, Division)
{
    initGcrypt();
    const Words p = wordsFromBe(hexBytes(kP));
    Words q(8), r(8);
    // p / p must give quotient 1 and remainder 0, with return code 0 for success.
    ASSERT_EQ(0, CrypC_Ldiv_LC(8, p.data(), p.data(), q.data(), r.data()));
    EXPECT_EQ(small(8, 1), q);
    EXPECT_EQ(small(8, 0), r);

    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i)
    {
        const Bytes nb = randomBytes(rng, 32);
        Bytes db = randomBytes(rng, 32);
        // Zeroing the i % 30 most significant bytes, between 0 and 29, shortens the divisor to as
        // few as 3 significant bytes.
        std::fill(db.begin(), db.begin() + (i % 30), 0);  // divisors of many sizes
        const Words n = wordsFromBe(nb), d = wordsFromBe(db);
        ASSERT_EQ(0, CrypC_Ldiv_LC(8, n.data(), d.data(), q.data(), r.data()));
        Mpi x(nb), y(db), mq, mr;
        // Both operands are non-negative, so libgcrypt's quotient and remainder can be compared
        // word for word.
        gcry_mpi_div(mq.get(), mr.get(), x.get(), y.get(), 0);
        EXPECT_EQ(mq.toWords(8), q);
        EXPECT_EQ(mr.toWords(8), r);
    }
    // A dividend below the divisor is the remainder.
    const Words one = small(8, 1);
    ASSERT_EQ(0, CrypC_Ldiv_LC(8, one.data(), p.data(), q.data(), r.data()));
    EXPECT_EQ(small(8, 0), q);
    EXPECT_EQ(one, r);
    // A zero divisor is refused and leaves the outputs alone.
    const Words zero = small(8, 0);
    // r still holds the remainder from the division of one by p. A zero divisor returns 15 and
    // must leave r unchanged.
    EXPECT_EQ(15, CrypC_Ldiv_LC(8, p.data(), zero.data(), q.data(), r.data()));
    EXPECT_EQ(one, r);
    // A null quotient pointer is refused with the same code.
    EXPECT_EQ(15, CrypC_Ldiv_LC(8, p.data(), p.data(), nullptr, r.data()));
}

TEST(CryptocLmath, ModularAdditionAndSubtraction)
{
    initGcrypt();
    std::mt19937 rng(8);
    for (const char* mod : {kP, kQ})
    {
        // Both moduli are 32 bytes, so L is 8 here and the hard-coded 8 below matches it.
        const Modulus m = makeModulus(hexBytes(mod));
        Mpi d(m.words(), m.L);
        for (int i = 0; i < 50; ++i)
        {
            // CrypC_Ladd_PC and CrypC_Lsub_PC work in place and expect operands already below D,
            // which randomBelow provides.
            const Words a = randomBelow(rng, m), b = randomBelow(rng, m);
            Mpi x(a.data(), 8), y(b.data(), 8), r;
            Words s = a;
            ASSERT_EQ(0, CrypC_Ladd_PC(8, s.data(), b.data(), m.words()));
            gcry_mpi_addm(r.get(), x.get(), y.get(), d.get());
            EXPECT_EQ(r.toWords(8), s);
            s = a;
            ASSERT_EQ(0, CrypC_Lsub_PC(8, s.data(), b.data(), m.words()));
            gcry_mpi_subm(r.get(), x.get(), y.get(), d.get());
            EXPECT_EQ(r.toWords(8), s);
        }
        // Largest operands: (p - 1) + (p - 1) and 0 - (p - 1).
        Words top(m.words(), m.words() + 8);
        const Words one = small(8, 1);
        // top becomes D - 1, the largest value allowed below D.
        CrypC_Lsub_LC(8, top.data(), one.data());
        Words s = top;
        // s is both operands here: (D - 1) + (D - 1) = 2D - 2, which reduces to D - 2.
        ASSERT_EQ(0, CrypC_Ladd_PC(8, s.data(), s.data(), m.words()));
        Words expect = top;
        CrypC_Lsub_LC(8, expect.data(), one.data());
        EXPECT_EQ(expect, s);
        s = small(8, 0);
        // 0 - (D - 1) wraps to 1 modulo D.
        ASSERT_EQ(0, CrypC_Lsub_PC(8, s.data(), top.data(), m.words()));
        EXPECT_EQ(one, s);
    }
    Words x = small(8, 5);
    const Words zero = small(8, 0);
    // A zero modulus is refused with 1 by both calls.
    EXPECT_EQ(1, CrypC_Ladd_PC(8, x.data(), x.data(), zero.data()));
    EXPECT_EQ(1, CrypC_Lsub_PC(8, x.data(), x.data(), zero.data()));
}

TEST(CryptocLmath, MontgomeryProductsAndPowers)
{
    initGcrypt();
    std::mt19937 rng(9);
    // The moduli run from 1 word to CRYPC_LMAX words: the two 8-word primes and random odd moduli
    // of 1, 5 and 32 words.
    std::vector<Modulus> moduli = {makeModulus(hexBytes(kP)), makeModulus(hexBytes(kQ)),
                                   randomOddModulus(rng, 1),  randomOddModulus(rng, 5),
                                   randomOddModulus(rng, 32), randomOddModulus(rng, CRYPC_LMAX)};
    for (const Modulus& m : moduli)
    {
        SCOPED_TRACE(m.L);
        const int L = int(m.L);
        const Words one = small(m.L, 1);
        Mpi d(m.words(), m.L);

        // R mod D and R^2 mod D.
        Words rmod(m.L), r2(m.L);
        // CrypC_LroundC multiplies its input by R modulo D. From 1 it gives R mod D, and from R it
        // gives R^2 mod D, which the checks below confirm.
        ASSERT_EQ(0, CrypC_LroundC(rmod.data(), one.data(), m.words(), L));
        ASSERT_EQ(0, CrypC_LroundC(r2.data(), rmod.data(), m.words(), L));
        EXPECT_EQ(mulModR(one, one, m, 1), rmod);
        EXPECT_EQ(mulModR(rmod, one, m, 1), r2);

        for (int i = 0; i < 8; ++i)
        {
            const Words x = randomBelow(rng, m), y = randomBelow(rng, m);
            // (xR)(yR) -> xyR
            Words xr = x, yr = y;
            // CrypC_LmultC writes a*b*R^-1 mod D over its first argument. Multiplying by R^2
            // therefore turns x into xR, its Montgomery form.
            ASSERT_EQ(0, CrypC_LmultC(xr.data(), r2.data(), m.words(), L));
            ASSERT_EQ(0, CrypC_LmultC(yr.data(), r2.data(), m.words(), L));
            EXPECT_EQ(mulModR(x, one, m, 1), xr);
            Words prod = xr;
            // (xR)(yR)R^-1 = xyR, the product still in Montgomery form.
            ASSERT_EQ(0, CrypC_LmultC(prod.data(), yr.data(), m.words(), L));
            EXPECT_EQ(mulModR(x, y, m, 1), prod);
            // x * 1 -> x R^-1
            Words out = x;
            // Multiplying by a plain 1 takes x out of Montgomery form, giving xR^-1.
            ASSERT_EQ(0, CrypC_LmultC(out.data(), one.data(), m.words(), L));
            EXPECT_EQ(mulModR(x, one, m, -1), out);
            // square
            Words sq = xr;
            // CrypC_Lpower2C squares in place: (xR)^2 R^-1 = x^2 R.
            ASSERT_EQ(0, CrypC_Lpower2C(sq.data(), m.words(), L));
            EXPECT_EQ(mulModR(x, x, m, 1), sq);
            // multiplier split into two shares
            Words split(2 * m.L);
            for (size_t w = 0; w < m.L; ++w)
            {
                split[w + m.L] = CELL(rng());
                split[w] = yr[w] ^ split[w + m.L];
            }
            Words viaSplit = xr;
            ASSERT_EQ(0, CrypC_LmultCm(viaSplit.data(), split.data(), m.words(), L));
            EXPECT_EQ(prod, viaSplit);

            // Y^M, in and out of Montgomery form.
            const Words e = wordsFromBe(randomBytes(rng, 4 * m.L));
            Mpi base(x.data(), m.L), ex(e.data(), m.L), pw;
            gcry_mpi_powm(pw.get(), base.get(), ex.get(), d.get());
            Words res(m.L);
            // From the Montgomery base xR, flag 1 must give the plain x^e mod D.
            ASSERT_EQ(0, CrypC_LpowerC(xr.data(), e.data(), res.data(), 1, m.words(), L));
            EXPECT_EQ(pw.toWords(m.L), res);
            // Flag 0 must give the result in Montgomery form, x^e R mod D.
            ASSERT_EQ(0, CrypC_LpowerC(xr.data(), e.data(), res.data(), 0, m.words(), L));
            EXPECT_EQ(mulModR(pw.toWords(m.L), one, m, 1), res);
        }
        // A zero exponent leaves the Montgomery one.
        Words res(m.L);
        const Words zero = small(m.L, 0);
        // With an exponent of zero, flag 0 must give R mod D whatever the base, here R^2.
        ASSERT_EQ(0, CrypC_LpowerC(r2.data(), zero.data(), res.data(), 0, m.words(), L));
        EXPECT_EQ(rmod, res);
    }
}

// D is prime, so x^(D-2) mod D is the inverse of x, and it must match gcry_mpi_invm.
TEST(CryptocLmath, FermatInverseModuloThePrimes)
{
    initGcrypt();
    std::mt19937 rng(10);
    for (const char* mod : {kP, kQ})
    {
        const Modulus m = makeModulus(hexBytes(mod));
        Words dm2(m.words(), m.words() + 8), r2(8), rmod(8);
        const Words one = small(8, 1), two = small(8, 2);
        // dm2 becomes D - 2, the exponent of the inverse.
        CrypC_Lsub_LC(8, dm2.data(), two.data());
        CrypC_LroundC(rmod.data(), one.data(), m.words(), 8);
        CrypC_LroundC(r2.data(), rmod.data(), m.words(), 8);
        for (int i = 0; i < 8; ++i)
        {
            const Words x = randomBelow(rng, m);
            Words xr = x, inv(8);
            // x is moved into Montgomery form, because CrypC_LpowerC takes its base in that form.
            // Flag 1 then returns the plain result.
            CrypC_LmultC(xr.data(), r2.data(), m.words(), 8);
            ASSERT_EQ(0, CrypC_LpowerC(xr.data(), dm2.data(), inv.data(), 1, m.words(), 8));
            Mpi a(x.data(), 8), d(m.words(), 8), expect;
            gcry_mpi_invm(expect.get(), a.get(), d.get());
            EXPECT_EQ(expect.toWords(8), inv);
        }
    }
}

TEST(CryptocLmath, UnusableSizesAndModuli)
{
    // big has CRYPC_LMAX + 2 words: CRYPC_LMAX + 1 modulus words plus the slot for the constant.
    Words big(CRYPC_LMAX + 2, 0), x(CRYPC_LMAX + 1, 0), out(CRYPC_LMAX + 1, 0);
    big[CRYPC_LMAX] = 1;  // odd, one word too long
    // Each call below uses L = CRYPC_LMAX + 1, one more than allowed, and must return 1.
    EXPECT_EQ(1, CrypC_LmultC(x.data(), x.data(), big.data(), CRYPC_LMAX + 1));
    EXPECT_EQ(1, CrypC_Lpower2C(x.data(), big.data(), CRYPC_LMAX + 1));
    EXPECT_EQ(1, CrypC_LpowerC(x.data(), x.data(), out.data(), 1, big.data(), CRYPC_LMAX + 1));
    EXPECT_EQ(1, CrypC_LroundC(out.data(), x.data(), big.data(), CRYPC_LMAX + 1));

    // An even (here zero) modulus cannot be used for Montgomery products.
    Words even = {0, 0, 0, 0};
    Words y = {0, 0, 7};
    EXPECT_EQ(1, CrypC_LmultC(y.data(), y.data(), even.data(), 3));
    // The refused call must leave y untouched.
    EXPECT_EQ(7u, y[2]);
    EXPECT_EQ(1, CrypC_LroundC(y.data(), y.data(), even.data(), 3));
}

}  // namespace
}  // namespace cryptoc_test
