// The signature check against libgcrypt's own, on signatures built from the
// input backwards: a curve, a private d and the two multipliers z1, z2 give
// r = x((z1 + z2 d) G) mod q, e = -r / z2 and s = z1 e, a signature that must
// verify (or must not, where z1 + z2 d is 0 mod q and the sum is the point at
// infinity). A trailing byte may flip one bit of the signature or the digest;
// then the check and libgcrypt must still agree.
#include <gcrypt.h>

#include <cstdint>
#include <vector>

#include "gostprim.h"
#include "gostprim_internal.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;
using Bytes = std::vector<uint8_t>;

const char* const kCurves[] = {"GOST2001-CryptoPro-A", "GOST2001-CryptoPro-B", "GOST2001-CryptoPro-C",
                               "GOST2012-256-A",       "GOST2012-512-tc26-A",  "GOST2012-512-tc26-B",
                               "GOST2012-512-tc26-C",  "GOST2001-test",        "GOST2012-512-test"};

struct Mpi
{
    gcry_mpi_t m = gcry_mpi_new(0);
    Mpi() = default;
    Mpi(const Mpi&) = delete;
    Mpi& operator=(const Mpi&) = delete;
    ~Mpi() { gcry_mpi_release(m); }
};

// |n| big-endian bytes of |m| (which is below 2^(8n)).
Bytes BigEndian(gcry_mpi_t m, size_t n)
{
    Bytes out(n, 0);
    size_t written = 0;
    check(gcry_mpi_print(GCRYMPI_FMT_USG, out.data(), n, &written, m) == 0 && written <= n);
    out.insert(out.begin(), n - written, 0);
    out.resize(n);
    return out;
}

Bytes Reversed(Bytes b)
{
    return Bytes(b.rbegin(), b.rend());
}

// A number below q from |n| input bytes, 1 in place of 0.
void TakeScalar(nvs_fuzz::Input& in, size_t n, gcry_mpi_t q, gcry_mpi_t out)
{
    Bytes bytes(n, 0);
    for (auto& b : bytes)
        in.takeByte(&b);
    gcry_mpi_t v = nullptr;
    check(gcry_mpi_scan(&v, GCRYMPI_FMT_USG, bytes.data(), n, nullptr) == 0);
    gcry_mpi_mod(out, v, q);
    gcry_mpi_release(v);
    if (gcry_mpi_cmp_ui(out, 0) == 0)
        gcry_mpi_set_ui(out, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!nvs_fuzz::Once([] { return GostPrim_EnsureLibrary() == GOST_OK; }))
        return 0;
    nvs_fuzz::Input in(data, size);
    uint8_t pick = 0;
    if (!in.takeByte(&pick))
        return 0;
    const char* curveName = kCurves[pick % (sizeof kCurves / sizeof kCurves[0])];
    const GostPrimCurve* curve = GostPrim_CurveByName(curveName);
    check(curve != nullptr);
    const size_t len = curve->size;

    gcry_ctx_t ec = nullptr;
    check(gcry_mpi_ec_new(&ec, nullptr, curveName) == 0);
    gcry_mpi_t q = gcry_mpi_ec_get_mpi("n", ec, 1);
    gcry_mpi_point_t g = gcry_mpi_ec_get_point("g", ec, 1);
    check(q != nullptr && g != nullptr);

    Mpi d, z1, z2, t, x, r, e, s, inv;
    TakeScalar(in, len, q, d.m);
    TakeScalar(in, len, q, z1.m);
    TakeScalar(in, len, q, z2.m);
    uint8_t flip = 0;
    const bool tamper = in.takeByte(&flip);

    gcry_mpi_point_t key = gcry_mpi_point_new(0);
    gcry_mpi_point_t sum = gcry_mpi_point_new(0);
    gcry_mpi_ec_mul(key, d.m, g, ec);
    Mpi qx, qy;
    check(gcry_mpi_ec_get_affine(qx.m, qy.m, key, ec) == 0);
    gcry_mpi_mulm(t.m, z2.m, d.m, q);
    gcry_mpi_addm(t.m, t.m, z1.m, q);
    gcry_mpi_ec_mul(sum, t.m, g, ec);
    const bool infinity = gcry_mpi_ec_get_affine(x.m, nullptr, sum, ec) != 0;
    if (infinity)
        gcry_mpi_set(r.m, z1.m);  // any r: nothing can match
    else
        gcry_mpi_mod(r.m, x.m, q);

    if (gcry_mpi_cmp_ui(r.m, 0) != 0)
    {
        check(gcry_mpi_invm(inv.m, z2.m, q));
        gcry_mpi_mulm(e.m, r.m, inv.m, q);
        gcry_mpi_subm(e.m, q, e.m, q);
        gcry_mpi_mulm(s.m, z1.m, e.m, q);

        // The component's order: each half and the digest little-endian.
        Bytes pub = Reversed(BigEndian(qx.m, len));
        const Bytes y = Reversed(BigEndian(qy.m, len));
        pub.insert(pub.end(), y.begin(), y.end());
        const size_t digestSize = len;
        Bytes digest = Reversed(BigEndian(e.m, digestSize));
        Bytes sig = Reversed(BigEndian(r.m, len));
        const Bytes sLe = Reversed(BigEndian(s.m, len));
        sig.insert(sig.end(), sLe.begin(), sLe.end());
        if (tamper)
        {
            Bytes& target = (flip & 0x80) ? digest : sig;
            target[(flip & 0x7F) % target.size()] ^= static_cast<uint8_t>(1u << (flip % 8));
        }

        const int rc =
            GostPrim_Verify(curve, pub.data(), pub.size(), digest.data(), digest.size(), sig.data(), sig.size());
        check(rc == GOST_OK || rc == GOST_SIGNATURE_INVALID);
        if (!tamper)
            nvs_fuzz::checkEqual(rc == GOST_OK, !infinity, "check of the signature as built");

        // libgcrypt's check of the same numbers, big-endian.
        const Bytes point = [&]
        {
            Bytes p{0x04};
            const Bytes bx = BigEndian(qx.m, len), by = BigEndian(qy.m, len);
            p.insert(p.end(), bx.begin(), bx.end());
            p.insert(p.end(), by.begin(), by.end());
            return p;
        }();
        const Bytes digestBe = Reversed(digest);
        const Bytes rBe = Reversed(Bytes(sig.begin(), sig.begin() + static_cast<std::ptrdiff_t>(len)));
        const Bytes sBe = Reversed(Bytes(sig.begin() + static_cast<std::ptrdiff_t>(len), sig.end()));
        gcry_sexp_t gpub = nullptr, gsig = nullptr, gdata = nullptr;
        gcry_mpi_t ge = nullptr;
        check(gcry_mpi_scan(&ge, GCRYMPI_FMT_USG, digestBe.data(), digestBe.size(), nullptr) == 0);
        gcry_mpi_mod(ge, ge, q);
        if (gcry_mpi_cmp_ui(ge, 0) == 0)
            gcry_mpi_set_ui(ge, 1);
        check(gcry_sexp_build(&gpub, nullptr, "(public-key(ecc(curve %s)(q %b)))", curveName,
                              static_cast<int>(point.size()), point.data()) == 0);
        check(gcry_sexp_build(&gsig, nullptr, "(sig-val(gost(r %b)(s %b)))", static_cast<int>(len), rBe.data(),
                              static_cast<int>(len), sBe.data()) == 0);
        check(gcry_sexp_build(&gdata, nullptr, "(data(flags raw)(value %M))", ge) == 0);
        // libgcrypt reads r and s as they are; the component refuses values
        // outside 0 < r, s < q before any arithmetic, so only compare where
        // both are in range.
        gcry_mpi_t rr = nullptr, ss = nullptr;
        check(gcry_mpi_scan(&rr, GCRYMPI_FMT_USG, rBe.data(), len, nullptr) == 0);
        check(gcry_mpi_scan(&ss, GCRYMPI_FMT_USG, sBe.data(), len, nullptr) == 0);
        const bool inRange = gcry_mpi_cmp_ui(rr, 0) > 0 && gcry_mpi_cmp(rr, q) < 0 && gcry_mpi_cmp_ui(ss, 0) > 0 &&
                             gcry_mpi_cmp(ss, q) < 0;
        if (inRange)
            nvs_fuzz::checkEqual(rc == GOST_OK, gcry_pk_verify(gsig, gdata, gpub) == 0, "check against libgcrypt's");
        else
            check(rc == GOST_SIGNATURE_INVALID);
        gcry_mpi_release(rr);
        gcry_mpi_release(ss);
        gcry_mpi_release(ge);
        gcry_sexp_release(gpub);
        gcry_sexp_release(gsig);
        gcry_sexp_release(gdata);
    }

    gcry_mpi_point_release(key);
    gcry_mpi_point_release(sum);
    gcry_mpi_point_release(g);
    gcry_mpi_release(q);
    gcry_ctx_release(ec);
    return 0;
}
