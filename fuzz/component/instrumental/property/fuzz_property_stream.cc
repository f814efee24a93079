// Feeds arbitrary bytes to the property-tree stream reader, whole and through
// a small refilling work buffer; a tree that is read is written again and the
// written stream must read back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "nvs_fuzz.h"
#include "property.h"

namespace
{

using nvs_fuzz::check;

struct Source
{
    const uint8_t* data;
    size_t size;
    size_t pos;
};

TPX_bool Feed(void* buffer, TPX_dword size, TPX_dword* count, void* user)
{
    auto* src = static_cast<Source*>(user);
    const size_t n = nvs_fuzz::CopyAt(src->data, src->size, src->pos, buffer, size);
    src->pos += n;
    *count = static_cast<TPX_dword>(n);
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nvs_fuzz::Once([] { return DATA_Init_Library(std::malloc, std::free) != 0; });
    if (size == 0 || size > 1u << 20)
        return 0;

    std::vector<uint8_t> whole(data, data + size);
    TPX_dword used = 0;
    HDATA tree = DATA_Deserialize(nullptr, whole.data(), static_cast<TPX_dword>(size), &used);
    check(used <= size);

    // The same bytes through a 7-byte work buffer must give the same verdict.
    Source src{data, size, 0};
    TPX_Serialize_Data opt{};
    opt.proc = Feed;
    opt.user_data = &src;
    uint8_t work[7];
    TPX_dword used_streamed = 0;
    HDATA streamed = DATA_Deserialize(&opt, work, sizeof work, &used_streamed);
    nvs_fuzz::checkEqual(tree != nullptr, streamed != nullptr, "tree read whole and through the work buffer");
    nvs_fuzz::checkEqual(used, used_streamed, "bytes used whole and through the work buffer");
    if (streamed)
        DATA_Remove(streamed, nullptr);

    if (tree)
    {
        TPX_dword measured = 0;
        if (DATA_Serialize(tree, nullptr, nullptr, nullptr, 0, &measured))
        {
            std::vector<uint8_t> out(measured);
            TPX_dword written = 0;
            check(DATA_Serialize(tree, nullptr, nullptr, out.data(), measured, &written));
            nvs_fuzz::checkEqual(written, measured, "stream written against its measured size");
            HDATA again = DATA_Deserialize(nullptr, out.data(), written, &used);
            check(again != nullptr);
            DATA_Remove(again, nullptr);
        }
        DATA_Remove(tree, nullptr);
    }
    return 0;
}
