// PE-aware hasher on arbitrary content. Input: one byte choosing a piece
// size, then the content. The handler fed the content whole, one byte at a
// time and in pieces of the chosen size must give the same digest and
// format; content that is not found to be PE must give the plain digest.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "format_aware_hasher.h"
#include "jvt_crypto.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;

struct Digest
{
    uint8_t bytes[32];
    JvtFileFormat format;
};

Digest HashInPieces(const uint8_t* data, size_t size, size_t piece)
{
    JvtFormatAwareContentHandler* handler = nullptr;
    check(JvtFormatAwareContentHandler_Create(jvtGost3411_2012_256, &handler) == jvtOk);
    for (size_t at = 0; at < size; at += piece)
        check(JvtFormatAwareContentHandler_Update(handler, data + at, std::min(piece, size - at)) == jvtOk);
    Digest digest{};
    check(JvtFormatAwareContentHandler_Finalize(handler, digest.bytes, sizeof(digest.bytes), &digest.format) == jvtOk);
    JvtFormatAwareContentHandler_Delete(handler);
    return digest;
}

void checkSame(const Digest& a, const Digest& b, const char* what)
{
    nvs_fuzz::checkEqual(a.format, b.format, what);
    nvs_fuzz::checkSameBytes(a.bytes, sizeof(a.bytes), b.bytes, sizeof(b.bytes), what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(nvs_fuzz::Once([] { return JvtInitializeLibrary() == jvtOk; }));
    if (size < 1)
        return 0;
    const size_t piece = static_cast<size_t>(data[0]) % 97 + 1;
    data++;
    size--;

    const Digest whole = HashInPieces(data, size, size == 0 ? 1 : size);
    checkSame(whole, HashInPieces(data, size, 1), "digest fed whole and byte by byte");
    checkSame(whole, HashInPieces(data, size, piece), "digest fed whole and in pieces");
    if (whole.format == jvtFileFormatUnspecified)
    {
        JvtHasher* plain = nullptr;
        check(JvtCreateHasher(jvtGost3411_2012_256, &plain) == jvtOk);
        check(JvtUpdateHasher(plain, data, size) == jvtOk);
        uint8_t digest[32];
        check(JvtFinalizeHasher(plain, digest, sizeof(digest)) == jvtOk);
        JvtDeleteHasher(plain);
        nvs_fuzz::checkSameBytes(whole.bytes, sizeof(whole.bytes), digest, sizeof(digest),
                                 "digest of content not PE against the plain digest");
    }
    return 0;
}
