// Objects with appended text signatures from outside: the one-pass search
// over a whole buffer and through a read callback (chunk size from the first
// input byte), and the decoding of whatever signature text it finds.
#include "chunked_source.h"
#include "lumo_internal.h"
#include "nvs_fuzz.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{

using fuzz_lumo::Read;
using fuzz_lumo::Source;

void Decode(HLUMO instance, const std::uint8_t* sign, std::uint32_t size)
{
    const LUMO_AbstractSignatureTraits* traits = LUMO_CreateSignatureTraits(instance);
    std::uint8_t raw[64];
    (void)traits->ConvertSignatureToRawFormat(sign, size, raw, sizeof raw);
    HLUMOLIST list = nullptr;
    if (LUMO_ParList_Create(&list) != LUMO_ERR_OK)
        return;
    if (traits->ConvertSignatureToRawList(sign, size, list) == LUMO_ERR_OK && traits->GetInternalSignatureSize() == 98)
    {
        std::uint8_t* text = nullptr;
        std::uint32_t text_size = 0;
        if (traits->ConvertSignatureListToInternalFormat(list, &text, &text_size) == LUMO_ERR_OK)
            LUMO_Free(text);
    }
    LUMO_ParList_Delete(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool ready = nvs_fuzz::Once([] { return LUMO_Initialize_Library() == LUMO_ERR_OK; });
    if (!ready || size < 2 || size > (1u << 20))
        return 0;
    const std::size_t chunk = data[0] + 1;
    ++data;
    --size;
    for (LUMO_GOST kind : {LUMO_GOST_2001, LUMO_GOST_2012})
    {
        HLUMO instance = LUMO_Instance_Create(kind);
        // The one-pass search over a stream must find what the whole-buffer
        // search finds: the same verdict, the same signature text, the same hash.
        std::uint8_t hash[32] = {}, stream_hash[32] = {};
        std::uint8_t* sign = nullptr;
        std::uint32_t sign_size = 0;
        std::vector<std::uint8_t> whole(data, data + size);
        const std::uint32_t whole_result =
            LUMO_HashBufferFindSign(instance, whole.data(), static_cast<std::uint32_t>(size), nullptr, nullptr, hash,
                                    32, &sign, &sign_size, nullptr);
        Source source{data, size, 0, chunk};
        std::vector<std::uint8_t> work(chunk);
        std::uint8_t* stream_sign = nullptr;
        std::uint32_t stream_sign_size = 0;
        const std::uint32_t stream_result =
            LUMO_HashBufferFindSign(instance, work.data(), static_cast<std::uint32_t>(work.size()), &Read, &source,
                                    stream_hash, 32, &stream_sign, &stream_sign_size, nullptr);
        nvs_fuzz::checkEqual(whole_result, stream_result, "search whole and streamed");
        if (whole_result == LUMO_ERR_OK)
        {
            nvs_fuzz::checkSameBytes(sign, sign_size, stream_sign, stream_sign_size,
                                     "signature text whole and streamed");
            nvs_fuzz::checkSameBytes(hash, sizeof hash, stream_hash, sizeof stream_hash, "hash whole and streamed");
            Decode(instance, sign, sign_size);
            LUMO_Free(sign);
            LUMO_Free(stream_sign);
        }
        LUMO_Instance_Delete(instance);
    }
    return 0;
}
