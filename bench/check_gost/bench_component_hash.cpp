// The baseline of the check_gost mask benchmark (not a test): hashes each
// file named on its command line with the primitives component, one after
// the other, and prints each digest in hexadecimal with the file's name.
#include <cstdio>
#include <exception>

#include "ComponentHash.h"

int main(int argc, char** argv)
{
    const char* version = nullptr;
    if (CryptoPro_GetLibraryVersion(&version) != GOST_OK)
    {
        std::fprintf(stderr, "libgcrypt cannot be set up\n");
        return 2;
    }
    try
    {
        bench::ComponentHasher hasher;
        for (int i = 1; i < argc; ++i)
        {
            std::uint8_t digest[32];
            hasher.hashFile(argv[i], digest);
            for (const std::uint8_t byte : digest)
                std::printf("%02x", byte);
            std::printf("  %s\n", argv[i]);
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "bench_component_hash: %s\n", e.what());
        return 2;
    }
    return 0;
}
