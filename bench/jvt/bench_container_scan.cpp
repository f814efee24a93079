// The container scan over the stream shape that once cost the square of its
// size: false start tags, one every 24 bytes, each declaring a payload that
// ends on one shared "%%" with a wrong checksum, and a real container after
// them. Times the scan (no hashing, one 1 MiB read size as the library's own
// scans use) at the given size and at four times it, and prints both times
// and their ratio; a linear scan gives about 4. Exits 1 when the ratio
// exceeds 8, or when the scan does not find the container after the
// candidates.
//
//   bench_container_scan [KiB]      (default 1024)
#include "base64.h"
#include "jvt_container.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSpacing = 24;
constexpr std::size_t kPrefix = 1000;
constexpr int kRounds = 3;

// The start tag and header text of a candidate declaring |size| raw payload
// bytes with the checksum 0.
void writeHead(std::uint8_t* at, std::uint32_t size)
{
    const std::uint8_t header[12] = {1,
                                     0,
                                     0,
                                     static_cast<std::uint8_t>(size),
                                     static_cast<std::uint8_t>(size >> 8),
                                     static_cast<std::uint8_t>(size >> 16),
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0};
    char text[17];
    base64encode(text, reinterpret_cast<const char*>(header), 12);
    const std::uint8_t tag[4] = {0x0D, 0x0A, 0x3D, 0x21};
    std::memcpy(at, tag, 4);
    std::memcpy(at + 4, text, 16);
}

struct Crafted
{
    Bytes stream;
    std::size_t containerAt = 0;
};

Crafted craft(std::size_t bytes)
{
    const std::size_t count = (bytes > kPrefix ? bytes - kPrefix : kSpacing) / kSpacing;
    const std::size_t footer = kPrefix + kSpacing * count;
    Crafted c;
    c.stream.resize(footer + 2);
    std::uint32_t x = 12345;
    for (auto& b : c.stream)
    {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>('a' + (x >> 16) % 26);
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::size_t at = kPrefix + kSpacing * i;
        writeHead(&c.stream[at], static_cast<std::uint32_t>(footer - (at + 20)));
    }
    c.stream[footer] = '%';
    c.stream[footer + 1] = '%';

    const std::uint8_t payload[] = "the container after the candidates";
    std::uint8_t* container = nullptr;
    std::size_t size = 0;
    if (JvtConvertPayloadToContainer(payload, sizeof payload, JvtContainerEncodingBinary, &container, &size) != jvtOk)
    {
        std::fprintf(stderr, "writing the container failed\n");
        std::exit(2);
    }
    c.containerAt = c.stream.size();
    c.stream.insert(c.stream.end(), container, container + size);
    NstdcFree(container);
    return c;
}

struct Source
{
    const Bytes* data;

    static JvtResult read(void* context, file_pos_t offset, std::uint8_t* buffer, std::uint32_t size,
                          std::uint32_t* bytesRead)
    {
        const Bytes& data = *static_cast<Source*>(context)->data;
        const std::size_t left = offset < data.size() ? data.size() - offset : 0;
        const std::size_t count = std::min<std::size_t>(size, left);
        std::memcpy(buffer, data.data() + offset, count);
        *bytesRead = static_cast<std::uint32_t>(count);
        return jvtOk;
    }
};

// The best of a few rounds, in seconds.
double timeScan(const Crafted& c)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round)
    {
        Source source{&c.stream};
        std::uint32_t size = 0;
        file_pos_t position = 0;
        const auto start = Clock::now();
        const JvtResult result = JvtFindStreamSignatureContainer(Source::read, &source, nullptr, &size, &position);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        if (result != jvtOk || position != c.containerAt)
        {
            std::fprintf(stderr, "the scan did not find the container after the candidates (%d)\n", result);
            std::exit(1);
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const long kib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1024;
    if (kib <= 0 || kib > 4096)
    {
        std::fprintf(stderr, "usage: bench_container_scan [KiB]   (1 to 4096; the candidates' payloads must fit the "
                             "24-bit size field at four times the size)\n");
        return 2;
    }
    if (JvtInitializeLibrary() != jvtOk)
    {
        std::fprintf(stderr, "library initialisation failed\n");
        return 2;
    }
    const Crafted small = craft(static_cast<std::size_t>(kib) * 1024);
    const Crafted large = craft(static_cast<std::size_t>(kib) * 4096);
    const double a = timeScan(small);
    const double b = timeScan(large);
    JvtDeInitializeLibrary();
    std::printf("false candidates: %zu KiB in %.4f s, %zu KiB in %.4f s, ratio %.2f (linear: about 4)\n",
                small.stream.size() / 1024, a, large.stream.size() / 1024, b, b / a);
    return b / a > 8.0 ? 1 : 0;
}
