#include "gostprim.h"
#include "gostprim_internal.h"

#include <gcrypt.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define GOSTPRIM_VERSION "1.0.0"
/* Oldest libgcrypt that knows every curve below by these names. */
#define GOSTPRIM_MIN_GCRYPT "1.9.0"

/* Marks of live contexts: a cleared or foreign buffer is refused, so a
   double clear or a stale handle cannot release libgcrypt memory twice. */
#define HASH_MAGIC 0x47543131u /* "GT11" */
#define SIGN_MAGIC 0x47543130u /* "GT10" */

#define MAX_COORD 64

/* import_key's answer for a point off the curve; never returned as such. */
#define KEY_OFF_CURVE (-100)

struct GostR3411Context
{
    uint32_t magic;
    int finalized;
    int algo;
    size_t digestLen;
    gcry_md_hd_t md;
};

struct GostR3410Context
{
    uint32_t magic;
    const GostPrimCurve* curve;
    int keySet;
    gcry_sexp_t key; /* null when no key is set or the key is off the curve */
};

static const GostPrimCurve s_curves[] = {
    {GostCurve256CryptoPro_R3410_2001A, "GOST2001-CryptoPro-A", 32},
    {GostCurve256CryptoPro_R3410_2001B, "GOST2001-CryptoPro-B", 32},
    {GostCurve256CryptoPro_R3410_2001C, "GOST2001-CryptoPro-C", 32},
    {GostCurve256Tc26_Gost3410_2012A, "GOST2012-256-A", 32},
    {GostCurve512Tc26_Gost3410_2012A, "GOST2012-512-tc26-A", 64},
    {GostCurve512Tc26_Gost3410_2012B, "GOST2012-512-tc26-B", 64},
    {GostCurve512Tc26_Gost3410_2012C, "GOST2012-512-tc26-C", 64},
    /* The standards' own example curves: tests only. */
    {0, "GOST2001-test", 32},
    {0, "GOST2012-512-test", 64},
};
#define CURVE_COUNT (sizeof(s_curves) / sizeof(s_curves[0]))

/* Set once under s_once, read-only afterwards. */
static pthread_once_t s_once = PTHREAD_ONCE_INIT;
static int s_ready;
static gcry_mpi_t s_order[CURVE_COUNT]; /* q of each curve, kept for the process */
static char s_version[96];

static void wipe(void* p, size_t n)
{
    explicit_bzero(p, n);
}

static gcry_mpi_t load_order(const char* name)
{
    gcry_sexp_t params = gcry_pk_get_param(GCRY_PK_ECC, name);
    if (!params)
        return NULL;
    gcry_mpi_t q = NULL;
    gcry_sexp_t n = gcry_sexp_find_token(params, "n", 1);
    if (n)
        q = gcry_sexp_nth_mpi(n, 1, GCRYMPI_FMT_USG);
    gcry_sexp_release(n);
    gcry_sexp_release(params);
    return q;
}

static void setup_library(void)
{
    /* Another part of the process may have set libgcrypt up already; its
       settings stand, only the version is checked. */
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
    {
        if (!gcry_check_version(GOSTPRIM_MIN_GCRYPT))
            return;
        /* Only public values pass through here; the secure-memory pool
           would only add warnings and a locked-memory limit. */
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    else if (!gcry_check_version(GOSTPRIM_MIN_GCRYPT))
    {
        return;
    }
    for (size_t i = 0; i < CURVE_COUNT; ++i)
    {
        s_order[i] = load_order(s_curves[i].gcryName);
        if (!s_order[i])
            return;
    }
    snprintf(s_version, sizeof s_version, "gostprim %s (libgcrypt %s)", GOSTPRIM_VERSION, gcry_check_version(NULL));
    s_ready = 1;
}

int GostPrim_EnsureLibrary(void)
{
    if (pthread_once(&s_once, setup_library) != 0)
        return GOST_ERR_LIBRARY;
    return s_ready ? GOST_OK : GOST_ERR_LIBRARY;
}

const GostPrimCurve* GostPrim_CurveById(int id)
{
    if (id == 0)
        return NULL;
    for (size_t i = 0; i < CURVE_COUNT; ++i)
        if (s_curves[i].id == id)
            return &s_curves[i];
    return NULL;
}

const GostPrimCurve* GostPrim_CurveByName(const char* gcryName)
{
    if (!gcryName)
        return NULL;
    for (size_t i = 0; i < CURVE_COUNT; ++i)
        if (strcmp(s_curves[i].gcryName, gcryName) == 0)
            return &s_curves[i];
    return NULL;
}

static gcry_mpi_t curve_order(const GostPrimCurve* curve)
{
    return s_order[curve - s_curves];
}

/* Context placement: the caller's buffer may have any alignment, so the
   size asked for leaves room to align the context inside it. */
static void* align_in(void* buffer, size_t align)
{
    uintptr_t p = (uintptr_t)buffer;
    return (void*)((p + align - 1) & ~(uintptr_t)(align - 1));
}

#define HASH_BUFFER_SIZE (sizeof(struct GostR3411Context) + _Alignof(struct GostR3411Context) - 1)
#define SIGN_BUFFER_SIZE (sizeof(struct GostR3410Context) + _Alignof(struct GostR3410Context) - 1)

/* The size protocol shared by init and clone: GOST_OK when |buffer| can
   hold |needed| bytes, else GOST_ERR_BUFFER_SIZE with *size set. */
static int check_buffer(const void* buffer, size_t* size, size_t needed)
{
    if (!buffer || *size < needed)
    {
        *size = needed;
        return GOST_ERR_BUFFER_SIZE;
    }
    return GOST_OK;
}

static struct GostR3411Context* live_hash(GOST_R34_11_HANDLE handle)
{
    return handle && handle->magic == HASH_MAGIC ? handle : NULL;
}

static struct GostR3410Context* live_sign(GOST_R34_10_HANDLE handle)
{
    return handle && handle->magic == SIGN_MAGIC ? handle : NULL;
}

int Gost_R34_11_2012_init(void* buffer, size_t* size, unsigned digestBits, GOST_R34_11_HANDLE* handle)
{
    if (handle)
        *handle = NULL;
    if (!size)
        return GOST_ERR_INVALID_ARGUMENT;
    int algo;
    if (digestBits == 256)
        algo = GCRY_MD_STRIBOG256;
    else if (digestBits == 512)
        algo = GCRY_MD_STRIBOG512;
    else
        return GOST_ERR_UNSUPPORTED;
    int rc = check_buffer(buffer, size, HASH_BUFFER_SIZE);
    if (rc != GOST_OK)
        return rc;
    if (!handle)
        return GOST_ERR_INVALID_ARGUMENT;
    if (GostPrim_EnsureLibrary() != GOST_OK)
        return GOST_ERR_LIBRARY;

    struct GostR3411Context* ctx = align_in(buffer, _Alignof(struct GostR3411Context));
    memset(ctx, 0, sizeof *ctx);
    if (gcry_md_open(&ctx->md, algo, 0) != 0)
        return GOST_ERR_LIBRARY;
    ctx->algo = algo;
    ctx->digestLen = digestBits / 8;
    ctx->magic = HASH_MAGIC;
    *handle = ctx;
    return GOST_OK;
}

int Gost_R34_11_update(GOST_R34_11_HANDLE handle, const void* data, size_t dataSize)
{
    struct GostR3411Context* ctx = live_hash(handle);
    if (!ctx || (!data && dataSize != 0))
        return GOST_ERR_INVALID_ARGUMENT;
    if (ctx->finalized)
        return GOST_ERR_STATE;
    if (dataSize != 0)
        gcry_md_write(ctx->md, data, dataSize);
    return GOST_OK;
}

int Gost_R34_11_final(GOST_R34_11_HANDLE handle, void* digest, size_t digestSize)
{
    struct GostR3411Context* ctx = live_hash(handle);
    if (!ctx || !digest || digestSize < ctx->digestLen)
        return GOST_ERR_INVALID_ARGUMENT;
    const unsigned char* value = gcry_md_read(ctx->md, ctx->algo);
    if (!value)
        return GOST_ERR_LIBRARY;
    memcpy(digest, value, ctx->digestLen);
    ctx->finalized = 1;
    return GOST_OK;
}

int Gost_R34_11_clone(GOST_R34_11_HANDLE source, void* buffer, size_t* size, GOST_R34_11_HANDLE* handle)
{
    if (handle)
        *handle = NULL;
    struct GostR3411Context* src = live_hash(source);
    if (!src || !size)
        return GOST_ERR_INVALID_ARGUMENT;
    int rc = check_buffer(buffer, size, HASH_BUFFER_SIZE);
    if (rc != GOST_OK)
        return rc;
    if (!handle)
        return GOST_ERR_INVALID_ARGUMENT;

    struct GostR3411Context* ctx = align_in(buffer, _Alignof(struct GostR3411Context));
    if (ctx == src)
        return GOST_ERR_INVALID_ARGUMENT;
    gcry_md_hd_t copy;
    if (gcry_md_copy(&copy, src->md) != 0)
        return GOST_ERR_LIBRARY;
    *ctx = *src;
    ctx->md = copy;
    *handle = ctx;
    return GOST_OK;
}

int Gost_R34_11_clear(GOST_R34_11_HANDLE handle)
{
    struct GostR3411Context* ctx = live_hash(handle);
    if (!ctx)
        return GOST_OK;
    gcry_md_close(ctx->md);
    wipe(ctx, sizeof *ctx);
    return GOST_OK;
}

int Gost_R34_10_2012_init(void* buffer, size_t* size, GostCurveId curve, unsigned flags, GOST_R34_10_HANDLE* handle)
{
    if (handle)
        *handle = NULL;
    if (!size)
        return GOST_ERR_INVALID_ARGUMENT;
    const GostPrimCurve* info = GostPrim_CurveById((int)curve);
    if (!info || flags != 0)
        return GOST_ERR_UNSUPPORTED;
    int rc = check_buffer(buffer, size, SIGN_BUFFER_SIZE);
    if (rc != GOST_OK)
        return rc;
    if (!handle)
        return GOST_ERR_INVALID_ARGUMENT;
    if (GostPrim_EnsureLibrary() != GOST_OK)
        return GOST_ERR_LIBRARY;

    struct GostR3410Context* ctx = align_in(buffer, _Alignof(struct GostR3410Context));
    memset(ctx, 0, sizeof *ctx);
    ctx->curve = info;
    ctx->magic = SIGN_MAGIC;
    *handle = ctx;
    return GOST_OK;
}

/* Reads |n| little-endian bytes as an unsigned number. */
static gcry_mpi_t mpi_from_le(const unsigned char* bytes, size_t n)
{
    unsigned char be[MAX_COORD] = {0};
    if (n == 0 || n > MAX_COORD)
        return NULL;
    for (size_t i = 0; i < n; ++i)
        be[i] = bytes[n - 1 - i];
    gcry_mpi_t value = NULL;
    if (gcry_mpi_scan(&value, GCRYMPI_FMT_USG, be, n, NULL) != 0)
        value = NULL;
    return value;
}

/* Builds libgcrypt's form of the key (uncompressed point, big-endian
   coordinates) and checks that the point lies on the curve. */
static int import_key(const GostPrimCurve* curve, const unsigned char* key, size_t keySize, gcry_sexp_t* out)
{
    *out = NULL;
    const size_t len = curve->size;
    if (keySize != 2 * len)
        return GOST_ERR_INVALID_ARGUMENT;
    unsigned char point[1 + 2 * MAX_COORD];
    point[0] = 0x04;
    for (size_t i = 0; i < len; ++i)
    {
        point[1 + i] = key[len - 1 - i];
        point[1 + len + i] = key[2 * len - 1 - i];
    }
    gcry_sexp_t sexp = NULL;
    if (gcry_sexp_build(&sexp, NULL, "(public-key(ecc(curve %s)(q %b)))", curve->gcryName, (int)(1 + 2 * len), point) !=
        0)
        return GOST_ERR_LIBRARY;

    int rc = KEY_OFF_CURVE;
    gcry_ctx_t ec = NULL;
    if (gcry_mpi_ec_new(&ec, sexp, NULL) == 0)
    {
        gcry_mpi_point_t q = gcry_mpi_ec_get_point("q", ec, 1);
        if (q && gcry_mpi_ec_curve_point(q, ec))
            rc = GOST_OK;
        gcry_mpi_point_release(q);
        gcry_ctx_release(ec);
    }
    if (rc != GOST_OK)
    {
        gcry_sexp_release(sexp);
        return rc;
    }
    *out = sexp;
    return GOST_OK;
}

/* Sets |x| to the x coordinate of z1 G + z2 Q, where G is the curve's base
   point and Q the key. One pass goes over both numbers two bits of each at a
   time, adding from a table of the 15 sums aG + bQ (0 <= a, b < 4): the
   doublings are shared, and there are about half the point operations of
   two separate multiplications. Only public values pass through here (a
   key, a signature, a digest), so the time taken may depend on them. No
   point is its own result, so nothing relies on how libgcrypt treats
   aliased arguments.
   Returns GOST_SIGNATURE_INVALID when the sum is the point at infinity. */
static int combined_multiple_x(gcry_mpi_t x, gcry_mpi_t z1, gcry_mpi_t z2, gcry_ctx_t ec)
{
    gcry_mpi_point_t table[16] = {NULL};
    gcry_mpi_point_t acc = gcry_mpi_point_new(0); /* (0, 0, 0): the point at infinity */
    gcry_mpi_point_t spare = gcry_mpi_point_new(0);
    table[4] = gcry_mpi_ec_get_point("g", ec, 1);
    table[1] = gcry_mpi_ec_get_point("q", ec, 1);
    int rc = GOST_ERR_LIBRARY;
    if (!acc || !spare || !table[4] || !table[1])
        goto done;
    for (size_t i = 2; i < 16; ++i)
        if (!table[i] && !(table[i] = gcry_mpi_point_new(0)))
            goto done;

    gcry_mpi_ec_dup(table[2], table[1], ec);
    gcry_mpi_ec_add(table[3], table[2], table[1], ec);
    gcry_mpi_ec_dup(table[8], table[4], ec);
    gcry_mpi_ec_add(table[12], table[8], table[4], ec);
    for (size_t a = 4; a < 16; a += 4)
        for (size_t b = 1; b < 4; ++b)
            gcry_mpi_ec_add(table[a + b], table[a], table[b], ec);

    unsigned int bits = gcry_mpi_get_nbits(z1);
    if (gcry_mpi_get_nbits(z2) > bits)
        bits = gcry_mpi_get_nbits(z2);
    bits += bits & 1;
    for (unsigned int i = bits; i >= 2; i -= 2)
    {
        gcry_mpi_ec_dup(spare, acc, ec);
        gcry_mpi_ec_dup(acc, spare, ec);
        const size_t a = (size_t)(gcry_mpi_test_bit(z1, i - 1) << 1 | gcry_mpi_test_bit(z1, i - 2));
        const size_t b = (size_t)(gcry_mpi_test_bit(z2, i - 1) << 1 | gcry_mpi_test_bit(z2, i - 2));
        if (a != 0 || b != 0)
        {
            gcry_mpi_ec_add(spare, acc, table[4 * a + b], ec);
            gcry_mpi_point_t sum = spare;
            spare = acc;
            acc = sum;
        }
    }
    rc = gcry_mpi_ec_get_affine(x, NULL, acc, ec) == 0 ? GOST_OK : GOST_SIGNATURE_INVALID;

done:
    for (size_t i = 1; i < 16; ++i)
        gcry_mpi_point_release(table[i]);
    gcry_mpi_point_release(acc);
    gcry_mpi_point_release(spare);
    return rc;
}

/* The check itself on an imported key: GOST R 34.10-2012, section 6.2. */
static int verify_with_key(const GostPrimCurve* curve, gcry_sexp_t key, const unsigned char* digest, size_t digestSize,
                           const unsigned char* signature, size_t signatureSize)
{
    const size_t len = curve->size;
    if (signatureSize != 2 * len || (digestSize != 32 && digestSize != 64))
        return GOST_ERR_INVALID_ARGUMENT;
    const gcry_mpi_t q = curve_order(curve);

    int rc = GOST_ERR_LIBRARY;
    gcry_mpi_t r = mpi_from_le(signature, len);
    gcry_mpi_t s = mpi_from_le(signature + len, len);
    gcry_mpi_t e = mpi_from_le(digest, digestSize);
    gcry_mpi_t v = gcry_mpi_new(0);
    gcry_mpi_t z1 = gcry_mpi_new(0);
    gcry_mpi_t z2 = gcry_mpi_new(0);
    gcry_mpi_t x = gcry_mpi_new(0);
    gcry_ctx_t ec = NULL;
    if (!r || !s || !e || !v || !z1 || !z2 || !x)
        goto done;

    /* 0 < r < q and 0 < s < q; a value not less than q: refuse. */
    if (gcry_mpi_cmp_ui(r, 0) == 0 || gcry_mpi_cmp(r, q) >= 0 || gcry_mpi_cmp_ui(s, 0) == 0 || gcry_mpi_cmp(s, q) >= 0)
    {
        rc = GOST_SIGNATURE_INVALID;
        goto done;
    }
    /* e = alpha mod q, and 1 where that is 0. */
    gcry_mpi_mod(e, e, q);
    if (gcry_mpi_cmp_ui(e, 0) == 0)
        gcry_mpi_set_ui(e, 1);

    /* v = e^-1, z1 = s v, z2 = -r v (mod q); C = z1 G + z2 Q; valid when
       the x coordinate of C is r modulo q. q is prime and 0 < e < q, so the
       inverse exists. */
    if (!gcry_mpi_invm(v, e, q))
        goto done;
    gcry_mpi_mulm(z1, s, v, q);
    gcry_mpi_mulm(z2, r, v, q);
    gcry_mpi_sub(z2, q, z2);
    if (gcry_mpi_ec_new(&ec, key, NULL) != 0)
        goto done;
    rc = combined_multiple_x(x, z1, z2, ec);
    if (rc == GOST_OK)
    {
        gcry_mpi_mod(x, x, q);
        if (gcry_mpi_cmp(x, r) != 0)
            rc = GOST_SIGNATURE_INVALID;
    }

done:
    gcry_ctx_release(ec);
    gcry_mpi_release(r);
    gcry_mpi_release(s);
    gcry_mpi_release(e);
    gcry_mpi_release(v);
    gcry_mpi_release(z1);
    gcry_mpi_release(z2);
    gcry_mpi_release(x);
    return rc;
}

int Gost_R34_10_2012_set_public_key(GOST_R34_10_HANDLE handle, const void* key, size_t keySize)
{
    struct GostR3410Context* ctx = live_sign(handle);
    if (!ctx || !key)
        return GOST_ERR_INVALID_ARGUMENT;
    gcry_sexp_release(ctx->key);
    ctx->key = NULL;
    ctx->keySet = 0;
    const int rc = import_key(ctx->curve, key, keySize, &ctx->key);
    if (rc != GOST_OK && rc != KEY_OFF_CURVE)
        return rc;
    ctx->keySet = 1;
    return GOST_OK;
}

int Gost_R34_10_2012_verify(GOST_R34_10_HANDLE handle, const void* digest, size_t digestSize, const void* signature,
                            size_t signatureSize)
{
    struct GostR3410Context* ctx = live_sign(handle);
    if (!ctx || !digest || !signature)
        return GOST_ERR_INVALID_ARGUMENT;
    if (!ctx->keySet)
        return GOST_ERR_STATE;
    if (!ctx->key)
        return GOST_SIGNATURE_INVALID;
    return verify_with_key(ctx->curve, ctx->key, digest, digestSize, signature, signatureSize);
}

int Gost_R34_10_2012_clear(GOST_R34_10_HANDLE handle)
{
    struct GostR3410Context* ctx = live_sign(handle);
    if (!ctx)
        return GOST_OK;
    gcry_sexp_release(ctx->key);
    wipe(ctx, sizeof *ctx);
    return GOST_OK;
}

int GostPrim_Verify(const GostPrimCurve* curve, const void* key, size_t keySize, const void* digest, size_t digestSize,
                    const void* signature, size_t signatureSize)
{
    if (!curve || !key || !digest || !signature)
        return GOST_ERR_INVALID_ARGUMENT;
    if (GostPrim_EnsureLibrary() != GOST_OK)
        return GOST_ERR_LIBRARY;
    gcry_sexp_t sexp = NULL;
    int rc = import_key(curve, key, keySize, &sexp);
    if (rc == KEY_OFF_CURVE)
        rc = GOST_SIGNATURE_INVALID;
    else if (rc == GOST_OK)
        rc = verify_with_key(curve, sexp, digest, digestSize, signature, signatureSize);
    gcry_sexp_release(sexp);
    return rc;
}

int CryptoPro_GetLibraryVersion(const char** version)
{
    if (!version)
        return GOST_ERR_INVALID_ARGUMENT;
    *version = NULL;
    if (GostPrim_EnsureLibrary() != GOST_OK)
        return GOST_ERR_LIBRARY;
    *version = s_version;
    return GOST_OK;
}
