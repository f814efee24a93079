// Helpers of the primitives tests: hex, word arrays and libgcrypt numbers.
#ifndef NVS_TESTS_CRYPTOC_TEST_UTIL_H
#define NVS_TESTS_CRYPTOC_TEST_UTIL_H

#include <gcrypt.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "Holders.h"
#include "cryptoc.h"

namespace cryptoc_test
{

using Bytes = std::vector<uint8_t>;

using nvs_test::hexBytes;
using nvs_test::hexText;

// libgcrypt is started once for every test of the executable.
inline void initGcrypt()
{
    // The function-local static runs the lambda only once per process, and C++ makes that first
    // run thread-safe. gcry_check_version throws when the library is older than the header.
    // Finishing initialization lets every later libgcrypt call proceed.
    static const bool done = []
    {
        if (!gcry_check_version(GCRYPT_VERSION))
            throw std::runtime_error("libgcrypt version mismatch");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)done;
}

// A number of L words, most significant first, from big-endian bytes.
inline std::vector<CELL> wordsFromBe(const Bytes& be)
{
    // Bytes past the last multiple of 4 are ignored. Word 0 is the most significant.
    std::vector<CELL> w(be.size() / 4);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = CELL(be[4 * i]) << 24 | CELL(be[4 * i + 1]) << 16 | CELL(be[4 * i + 2]) << 8 | be[4 * i + 3];
    return w;
}

// Writes L words into 4L bytes, most significant first, as the inverse of wordsFromBe.
inline Bytes beFromWords(const CELL* w, size_t L)
{
    Bytes be(4 * L);
    for (size_t i = 0; i < L; ++i)
    {
        be[4 * i] = uint8_t(w[i] >> 24);
        be[4 * i + 1] = uint8_t(w[i] >> 16);
        be[4 * i + 2] = uint8_t(w[i] >> 8);
        be[4 * i + 3] = uint8_t(w[i]);
    }
    return be;
}

// Owned libgcrypt number.
class Mpi
{
public:
    // Starts as a zero-valued number.
    Mpi() : m_(gcry_mpi_new(0)) {}
    explicit Mpi(const Bytes& be)
    {
        // GCRYMPI_FMT_USG reads the bytes as an unsigned big-endian number. A failed scan throws.
        if (gcry_mpi_scan(nvs_test::out(m_), GCRYMPI_FMT_USG, be.data(), be.size(), nullptr) != 0)
            throw std::runtime_error("gcry_mpi_scan");
    }
    Mpi(const CELL* w, size_t L) : Mpi(beFromWords(w, L)) {}
    gcry_mpi_t get() const { return m_.get(); }
    // Big-endian, left-padded to |size| bytes.
    Bytes toBe(size_t size) const
    {
        // gcry_mpi_print writes the minimal bytes at the front. Zeros inserted before them, and
        // the resize that cuts the unused tail, right-align the value. For example, with size 4
        // and value 0x0102, written is 2, [01 02 00 00] becomes [00 00 01 02 00 00], then [00 00
        // 01 02].
        Bytes out(size);
        size_t written = 0;
        // A value longer than size bytes makes the print fail, which throws.
        if (gcry_mpi_print(GCRYMPI_FMT_USG, out.data(), out.size(), &written, m_.get()) != 0)
            throw std::runtime_error("gcry_mpi_print");
        out.insert(out.begin(), size - written, 0);
        out.resize(size);
        return out;
    }
    std::vector<CELL> toWords(size_t L) const { return wordsFromBe(toBe(4 * L)); }

private:
    nvs_test::GcryMpi m_;
};

inline Bytes randomBytes(std::mt19937& rng, size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

}  // namespace cryptoc_test

#endif  // NVS_TESTS_CRYPTOC_TEST_UTIL_H
