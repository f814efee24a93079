// Base64 on arbitrary bytes: decoding reads no further than the length it
// is given (the input copy is exactly that long, so AddressSanitizer sees
// any over-read), writes what its length function promised, and encoding
// round-trips.
#include <cstdint>
#include <vector>

#include "base64.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    const int needed = base64decode_len(text.data(), text.size());
    check(needed >= 1);
    std::vector<char> plain(static_cast<size_t>(needed));
    const int decoded = base64decode(plain.data(), text.data(), text.size());
    check(decoded >= 0 && decoded < needed && plain[static_cast<size_t>(decoded)] == '\0');

    const int len = static_cast<int>(size);
    std::vector<char> encoded(static_cast<size_t>(base64encode_len(len)));
    check(base64encode(encoded.data(), reinterpret_cast<const char*>(data), len) == static_cast<int>(encoded.size()));
    std::vector<char> back(static_cast<size_t>(base64decode_len(encoded.data(), encoded.size())));
    check(base64decode(back.data(), encoded.data(), encoded.size()) == len);
    nvs_fuzz::checkSameBytes(reinterpret_cast<const uint8_t*>(back.data()), size, data, size,
                             "input encoded and decoded again");
    return 0;
}
