/*
 * Implements SigningKey over libgcrypt's elliptic-curve context. curveKey loads the curve's order
 * q and base point G, and each factory then sets the private scalar d. The constructor records the
 * curve id and coordinate size L from the primitives component's curve table. The public key is
 * computed on demand as dG. Signing turns the digest into e, draws or takes a nonce k and runs
 * signOnce. Numbers and points live in Held wrappers paired with libgcrypt release functions, and
 * every output value passes through put, which pads it to exactly L bytes and reverses it for
 * ByteOrder::Component.
 */
#include "test_signer.h"

#include "Held.h"
#include "gostprim.h"
#include "gostprim_internal.h"

#include <gcrypt.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace nvs::testsigner
{
namespace
{

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("test signer: " + what);
}

using Mpi = nvs_tool::Held<gcry_mpi, gcry_mpi_release>;
using Point = nvs_tool::Held<gcry_mpi_point, gcry_mpi_point_release>;

Mpi newMpi()
{
    return Mpi(gcry_mpi_new(0));
}

// gcry_mpi_scan reads unsigned big-endian, so little-endian input is reversed in a copy first;
// bytes 01 02 read little-endian give 0x0201.
Mpi scan(const std::uint8_t* bytes, std::size_t n, bool littleEndian)
{
    Bytes be(bytes, bytes + n);
    if (littleEndian)
        std::reverse(be.begin(), be.end());
    gcry_mpi_t m = nullptr;
    if (gcry_mpi_scan(&m, GCRYMPI_FMT_USG, be.data(), be.size(), nullptr) != 0)
        fail("cannot read a number");
    return Mpi(m);
}

// Appends |m| as exactly |len| bytes in the requested order.
void put(Bytes& out, gcry_mpi_t m, std::size_t len, ByteOrder order)
{
    // gcry_mpi_print fails when the number needs more than len bytes, and a shorter number is
    // left-padded with zeros. For example, 0x0102 with len 4 gives 00 00 01 02, or 02 01 00 00 in
    // Component order.
    std::size_t written = 0;
    Bytes tmp(len);
    if (gcry_mpi_print(GCRYMPI_FMT_USG, tmp.data(), tmp.size(), &written, m) != 0)
        fail("number does not fit");
    Bytes be(len - written, 0);
    be.insert(be.end(), tmp.begin(), tmp.begin() + static_cast<std::ptrdiff_t>(written));
    if (order == ByteOrder::Component)
        std::reverse(be.begin(), be.end());
    out.insert(out.end(), be.begin(), be.end());
}

const GostPrimCurve& curveNamed(const std::string& name)
{
    if (GostPrim_EnsureLibrary() != GOST_OK)
        fail("libgcrypt cannot be set up");
    const GostPrimCurve* curve = GostPrim_CurveByName(name.c_str());
    if (!curve)
        fail("unknown curve " + name);
    return *curve;
}

}  // namespace

struct SigningKey::Key
{
    explicit Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    gcry_ctx_t ec = nullptr;  // curve parameters and d
    Mpi q;
    Mpi d;
    Point g;

    // ec is a raw handle, so the destructor frees it; copying is deleted so that it is freed only
    // once.
    ~Key() { gcry_ctx_release(ec); }
};

std::unique_ptr<SigningKey::Key> SigningKey::curveKey(const std::string& curveName)
{
    // Called only to set up the library and to throw for names the primitives table lacks, before
    // libgcrypt sees the name.
    curveNamed(curveName);
    auto key = std::make_unique<Key>();
    if (gcry_mpi_ec_new(&key->ec, nullptr, curveName.c_str()) != 0)
        fail("cannot set up curve " + curveName);
    // The trailing 1 asks libgcrypt for copies, which the Mpi and Point wrappers then own.
    key->q = Mpi(gcry_mpi_ec_get_mpi("n", key->ec, 1));
    key->g = Point(gcry_mpi_ec_get_point("g", key->ec, 1));
    if (!key->q || !key->g)
        fail("curve " + curveName + " lacks its order or base point");
    return key;
}

SigningKey::SigningKey(std::string curve, std::unique_ptr<Key> key) : m_curve(std::move(curve)), m_key(std::move(key))
{
    // Looks the curve up again for its id and L; size() and every put call depend on m_size.
    const GostPrimCurve& info = curveNamed(m_curve);
    m_curveId = info.id;
    m_size = info.size;
}

SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;
SigningKey::~SigningKey() = default;

SigningKey SigningKey::fromPrivate(const std::string& curveName, const Bytes& dBigEndian)
{
    if (dBigEndian.empty())
        fail("empty private key");
    auto key = curveKey(curveName);
    key->d = scan(dBigEndian.data(), dBigEndian.size(), false);
    // The range 0 < d < q is enforced, and d is never reduced modulo q.
    if (gcry_mpi_cmp_ui(key->d.get(), 0) == 0 || gcry_mpi_cmp(key->d.get(), key->q.get()) >= 0)
        fail("private key out of range");
    return SigningKey(curveName, std::move(key));
}

SigningKey SigningKey::generate(const std::string& curveName)
{
    auto key = curveKey(curveName);
    // A random d below q: 64 bits more than q has, reduced, so the bias is
    // negligible; 0 is drawn again.
    key->d = newMpi();
    // For example, a 256-bit q draws 320 random bits before the reduction.
    const unsigned bits = gcry_mpi_get_nbits(key->q.get()) + 64;
    do
    {
        gcry_mpi_randomize(key->d.get(), bits, GCRY_STRONG_RANDOM);
        gcry_mpi_mod(key->d.get(), key->d.get(), key->q.get());
    } while (gcry_mpi_cmp_ui(key->d.get(), 0) == 0);
    return SigningKey(curveName, std::move(key));
}

SigningKey SigningKey::generate(int gostCurveId)
{
    if (GostPrim_EnsureLibrary() != GOST_OK)
        fail("libgcrypt cannot be set up");
    const GostPrimCurve* curve = GostPrim_CurveById(gostCurveId);
    if (!curve)
        fail("unknown curve id " + std::to_string(gostCurveId));
    // Delegates by libgcrypt name, so both generate overloads share curveKey's checks.
    return generate(std::string(curve->gcryName));
}

Bytes SigningKey::publicKey(ByteOrder order) const
{
    // Q = dG is recomputed on every call rather than stored.
    Point q(gcry_mpi_point_new(0));
    gcry_mpi_ec_mul(q.get(), m_key->d.get(), m_key->g.get(), m_key->ec);
    Mpi x = newMpi();
    Mpi y = newMpi();
    if (gcry_mpi_ec_get_affine(x.get(), y.get(), q.get(), m_key->ec) != 0)
        fail("public key is the point at infinity");
    Bytes out;
    put(out, x.get(), m_size, order);
    put(out, y.get(), m_size, order);
    return out;
}

Bytes SigningKey::groupOrder() const
{
    Bytes out;
    // Always big-endian, whatever ByteOrder other calls use.
    put(out, m_key->q.get(), m_size, ByteOrder::BigEndian);
    return out;
}

// GOST R 34.10-2012, section 6.1: e = alpha mod q (1 for 0), C = kP,
// r = x_C mod q, s = (r d + k e) mod q; r and s must not be 0.
static bool signOnce(const Mpi& q, const Mpi& d, const Point& g, gcry_ctx_t ec, gcry_mpi_t e, gcry_mpi_t k,
                     gcry_mpi_t r, gcry_mpi_t s)
{
    Point c(gcry_mpi_point_new(0));
    gcry_mpi_ec_mul(c.get(), k, g.get(), ec);
    Mpi x = newMpi();
    // No affine coordinates means kG is the point at infinity, which callers treat like r or s
    // being 0.
    if (gcry_mpi_ec_get_affine(x.get(), nullptr, c.get(), ec) != 0)
        return false;
    gcry_mpi_mod(r, x.get(), q.get());
    if (gcry_mpi_cmp_ui(r, 0) == 0)
        return false;
    Mpi rd = newMpi();
    Mpi ke = newMpi();
    gcry_mpi_mulm(rd.get(), r, d.get(), q.get());
    gcry_mpi_mulm(ke.get(), k, e, q.get());
    gcry_mpi_addm(s, rd.get(), ke.get(), q.get());
    return gcry_mpi_cmp_ui(s, 0) != 0;
}

static Mpi digestNumber(const Bytes& digest, ByteOrder order, gcry_mpi_t q)
{
    // Component order reads the digest little-endian, so for a 32-byte digest the last byte is the
    // most significant.
    if (digest.empty() || digest.size() > 64)
        fail("digest must be 1 to 64 bytes");
    Mpi e = scan(digest.data(), digest.size(), order == ByteOrder::Component);
    gcry_mpi_mod(e.get(), e.get(), q);
    if (gcry_mpi_cmp_ui(e.get(), 0) == 0)
        gcry_mpi_set_ui(e.get(), 1);
    return e;
}

Bytes SigningKey::signWithNonce(const Bytes& digest, const Bytes& kBigEndian, ByteOrder order) const
{
    // e is formed before the nonce is checked, so a bad digest is reported first.
    Mpi e = digestNumber(digest, order, m_key->q.get());
    if (kBigEndian.empty())
        fail("empty nonce");
    Mpi k = scan(kBigEndian.data(), kBigEndian.size(), false);
    // Unlike sign, a fixed nonce that gives r or s equal to 0 is an error rather than a retry.
    if (gcry_mpi_cmp_ui(k.get(), 0) == 0 || gcry_mpi_cmp(k.get(), m_key->q.get()) >= 0)
        fail("nonce out of range");
    Mpi r = newMpi();
    Mpi s = newMpi();
    if (!signOnce(m_key->q, m_key->d, m_key->g, m_key->ec, e.get(), k.get(), r.get(), s.get()))
        fail("nonce gives r or s equal to 0");
    Bytes out;
    put(out, r.get(), m_size, order);
    put(out, s.get(), m_size, order);
    return out;
}

Bytes SigningKey::sign(const Bytes& digest, ByteOrder order) const
{
    Mpi e = digestNumber(digest, order, m_key->q.get());
    Mpi r = newMpi();
    Mpi s = newMpi();
    // Loops until signOnce succeeds: a k that reduces to 0 is drawn again, and r and s are
    // overwritten on each attempt.
    for (;;)
    {
        Mpi k = newMpi();
        gcry_mpi_randomize(k.get(), gcry_mpi_get_nbits(m_key->q.get()) + 64, GCRY_STRONG_RANDOM);
        gcry_mpi_mod(k.get(), k.get(), m_key->q.get());
        if (gcry_mpi_cmp_ui(k.get(), 0) == 0)
            continue;
        if (signOnce(m_key->q, m_key->d, m_key->g, m_key->ec, e.get(), k.get(), r.get(), s.get()))
            break;
    }
    Bytes out;
    put(out, r.get(), m_size, order);
    put(out, s.get(), m_size, order);
    return out;
}

}  // namespace nvs::testsigner
