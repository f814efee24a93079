// Streebog throughput through the primitives component against libgcrypt
// called directly, on the same 64 MiB fed in 1 MiB pieces (the signature
// adapters' work buffer). Prints MB/s side by side with the ratio; exits 1
// when Streebog-256 through the component is below 0.95 of libgcrypt.
//
//   bench_streebog [MiB]
#include "gostprim.h"

#include <gcrypt.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// Pieces of 1 MiB; the header line prints this as 1024 KiB.
constexpr std::size_t kPiece = 1 << 20;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

double viaComponent(const std::vector<std::uint8_t>& data, unsigned bits, std::uint8_t* out)
{
    std::size_t size = 0;
    // With a null buffer this call only reports, through |size|, how many bytes the hash state
    // needs; its result is not checked, and the real init below is.
    Gost_R34_11_2012_init(nullptr, &size, bits, nullptr);
    std::vector<std::uint8_t> buffer(size);
    GOST_R34_11_HANDLE h = nullptr;
    // The clock starts after the state buffer is allocated, so only init, the updates, final and
    // clear are timed.
    const auto start = Clock::now();
    if (Gost_R34_11_2012_init(buffer.data(), &size, bits, &h) != GOST_OK)
    {
        std::fprintf(stderr, "component init failed\n");
        std::exit(2);
    }
    for (std::size_t at = 0; at < data.size(); at += kPiece)
        Gost_R34_11_update(h, data.data() + at, std::min(kPiece, data.size() - at));
    // Writes bits / 8 bytes: 32 for Streebog-256, 64 for Streebog-512, which is why the callers'
    // arrays hold 64.
    Gost_R34_11_final(h, out, bits / 8);
    Gost_R34_11_clear(h);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double viaLibgcrypt(const std::vector<std::uint8_t>& data, unsigned bits, std::uint8_t* out)
{
    // Any width other than 256 selects Streebog-512.
    const int algo = bits == 256 ? GCRY_MD_STRIBOG256 : GCRY_MD_STRIBOG512;
    const auto start = Clock::now();
    gcry_md_hd_t md;
    if (gcry_md_open(&md, algo, 0) != 0)
    {
        std::fprintf(stderr, "gcry_md_open failed\n");
        std::exit(2);
    }
    for (std::size_t at = 0; at < data.size(); at += kPiece)
        gcry_md_write(md, data.data() + at, std::min(kPiece, data.size() - at));
    // The digest is copied out before the handle is closed, since gcry_md_read returns memory
    // owned by the handle.
    std::memcpy(out, gcry_md_read(md, algo), bits / 8);
    gcry_md_close(md);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument parses as 0 and falls into the usage message.
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    if (mib == 0)
    {
        std::fprintf(stderr, "usage: bench_streebog [MiB]\n");
        return 2;
    }
    // The component sets libgcrypt up; asking its version does that first.
    const char* version = nullptr;
    if (CryptoPro_GetLibraryVersion(&version) != GOST_OK)
    {
        std::fprintf(stderr, "libgcrypt cannot be set up\n");
        return 2;
    }
    std::vector<std::uint8_t> data(mib << 20);
    // A fixed seed keeps the input, and so the digests, the same from run to run.
    std::mt19937_64 rng(3411);
    // The size is a multiple of 2^20, so steps of 8 bytes fill every byte.
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8)
    {
        const std::uint64_t v = rng();
        std::memcpy(&data[i], &v, 8);
    }

    std::printf("%s, %zu MiB in %zu KiB pieces, best of %d\n", version, mib, kPiece >> 10, kRounds);
    std::printf("%-14s %12s %12s %8s\n", "", "component", "libgcrypt", "ratio");
    double ratio256 = 0;
    for (unsigned bits : {256u, 512u})
    {
        double best[2] = {1e30, 1e30};
        std::uint8_t a[64], b[64];
        for (int round = 0; round < kRounds; ++round)
        {
            // The two take turns within each round, libgcrypt first, so a change in machine load
            // falls on both.
            best[1] = std::min(best[1], viaLibgcrypt(data, bits, b));
            best[0] = std::min(best[0], viaComponent(data, bits, a));
        }
        // Only the digests of the last round are compared.
        if (std::memcmp(a, b, bits / 8) != 0)
        {
            std::fprintf(stderr, "Streebog-%u: the digests differ\n", bits);
            return 2;
        }
        const double mb = static_cast<double>(data.size()) / 1e6;
        // libgcrypt time over component time, so above 1 means the component is faster: 0.20 s
        // against 0.19 s gives about 1.05.
        const double ratio = best[1] / best[0];
        if (bits == 256)
            ratio256 = ratio;
        std::printf("Streebog-%-5u %7.1f MB/s %7.1f MB/s %8.3f\n", bits, mb / best[0], mb / best[1], ratio);
    }
    // Only the Streebog-256 ratio decides the exit code; the 512 figure is printed alone.
    const bool ok = ratio256 >= 0.95;
    std::printf("Streebog-256 ratio %.3f: %s (target >= 0.95)\n", ratio256, ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
