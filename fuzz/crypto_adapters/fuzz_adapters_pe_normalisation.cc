// PE header normalisation over any bytes: the first byte chooses
// checksum-only; the rest is the image. A refusal leaves the bytes as they
// were; a success only zeroes, and at most the 20 bytes of the fields.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PEHeaderOperations.h"
#include "nvs_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nvs_fuzz::Input input(data, size);
    uint8_t flags = 0;
    if (!input.takeByte(&flags))
        return 0;
    const bool checksumOnly = (flags & 1) != 0;
    std::vector<uint8_t> image = input.restCopy();
    const std::vector<uint8_t> before = image;
    try
    {
        nvs::pe::veriSignHack(image.data(), image.size(), checksumOnly);
    }
    catch (const nvs::FileIsNotPE&)
    {
        nvs_fuzz::checkSameBytes(image, before, "image refused as not PE");
        return 0;
    }
    size_t changed = 0;
    for (size_t i = 0; i < image.size(); ++i)
    {
        if (image[i] == before[i])
            continue;
        nvs_fuzz::check(image[i] == 0);
        ++changed;
    }
    nvs_fuzz::check(changed <= (checksumOnly ? 4u : 20u));
    return 0;
}
