// GOST R 34.11-94 over one large buffer (64 MiB by default), fed in 1 MiB
// pieces as the key-registry adapter feeds files: the library's own code
// against libgcrypt's GOST R 34.11-94 with the same (test) parameter set.
// Prints MB/s side by side and the ratio; best of several runs each.
// Exit code 1 when the two digests differ.
#include <gcrypt.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cryptoc.h"

namespace
{

constexpr size_t kPiece = size_t(1) << 20;

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double runOwn(const std::vector<uint8_t>& data, uint8_t digest[32])
{
    static COM_State sboxes;
    std::memcpy(sboxes.Perms, CrypC_R34_11_1994_TestPerms, sizeof sboxes.Perms);
    RND_State rs{};
    R34_11_1994 ctx;
    std::memset(&ctx, 0, sizeof ctx);
    const auto start = std::chrono::steady_clock::now();
    if (CrypC_R34_11_1994_init(&ctx, &sboxes, &rs, nullptr) != 0)
        std::abort();
    for (size_t off = 0; off < data.size(); off += kPiece)
    {
        const size_t n = std::min(kPiece, data.size() - off);
        if (CrypC_R34_11_1994_update(&ctx, data.data() + off, int64_t(n)) != 0)
            std::abort();
    }
    if (CrypC_R34_11_1994_final(&ctx, digest) != 0)
        std::abort();
    return seconds(start);
}

double runGcrypt(const std::vector<uint8_t>& data, uint8_t digest[32])
{
    gcry_md_hd_t h = nullptr;
    const auto start = std::chrono::steady_clock::now();
    if (gcry_md_open(&h, GCRY_MD_GOSTR3411_94, 0) != 0)
        std::abort();
    for (size_t off = 0; off < data.size(); off += kPiece)
        gcry_md_write(h, data.data() + off, std::min(kPiece, data.size() - off));
    std::memcpy(digest, gcry_md_read(h, GCRY_MD_GOSTR3411_94), 32);
    const double t = seconds(start);
    gcry_md_close(h);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (mib == 0 || mib > 4096 || runs < 1)
    {
        std::fprintf(stderr, "usage: %s [MiB 1..4096] [runs]\n", argv[0]);
        return 2;
    }
    if (!gcry_check_version(GCRYPT_VERSION))
        return 2;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);

    std::vector<uint8_t> data(mib << 20);
    uint32_t x = 0x12345678u;
    for (auto& b : data)
    {  // xorshift: incompressible, reproducible
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }

    uint8_t own[32], ref[32];
    double bestOwn = 1e30, bestRef = 1e30;
    for (int i = 0; i < runs; ++i)
    {  // interleaved so both see the same machine load
        bestOwn = std::min(bestOwn, runOwn(data, own));
        bestRef = std::min(bestRef, runGcrypt(data, ref));
    }
    const double mb = double(data.size()) / 1e6;
    std::printf("GOST R 34.11-94, test parameter set, %zu MiB in 1 MiB pieces, best of %d\n", mib, runs);
    std::printf("  %-10s %9.1f MB/s\n", "cryptoc", mb / bestOwn);
    std::printf("  %-10s %9.1f MB/s\n", "libgcrypt", mb / bestRef);
    std::printf("  ratio      %9.3f (cryptoc / libgcrypt, target >= 1.0)\n", bestRef / bestOwn);
    if (std::memcmp(own, ref, 32) != 0)
    {
        std::printf("  digests differ\n");
        return 1;
    }
    std::printf("  digests equal\n");
    return 0;
}
