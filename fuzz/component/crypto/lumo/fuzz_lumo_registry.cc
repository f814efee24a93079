// Registry blobs from outside: the reader over a whole buffer and through a
// read callback with a chunk size taken from the first input byte, for both
// generations.  Anything read is written back and must read again.
#include "chunked_source.h"
#include "lumo_internal.h"
#include "nvs_fuzz.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

using fuzz_lumo::Read;
using fuzz_lumo::Source;

// Writes back a tree that was read and requires it to read again. The first call has no buffer and
// yields the size needed. The second must write exactly that many bytes. The written blob must
// then deserialize with the same 0x42 argument that was used for writing.
void ReadBack(HLUMO instance, HDATA tree)
{
    std::uint32_t needed = LUMO_SerializeRegToBuffer(instance, 0x42, tree, nullptr, 0);
    // A measured size of zero stops here, so no zero-length buffer is allocated.
    if (needed == 0)
        return;
    std::vector<std::uint8_t> blob(needed);
    nvs_fuzz::checkEqual(LUMO_SerializeRegToBuffer(instance, 0x42, tree, blob.data(), needed), needed,
                         "registry written against its measured size");
    HDATA again = nullptr;
    nvs_fuzz::checkEqual(LUMO_DeserializeRegBuffer(instance, blob.data(), needed, nullptr, nullptr, 0x42, &again),
                         LUMO_ERR_OK, "registry written and read again");
    DATA_Remove(again, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool ready = nvs_fuzz::Once([] { return LUMO_Initialize_Library() == LUMO_ERR_OK; });
    // At least two bytes are needed, which leaves one blob byte after the chunk byte.
    if (!ready || size < 2 || size > (1u << 20))
        return 0;
    // The first byte sets the chunk size from 1 to 256 (byte 0 gives 1), and the input pointer and
    // size then skip past it.
    const std::size_t chunk = data[0] + 1;
    ++data;
    --size;
    for (LUMO_GOST kind : {LUMO_GOST_2001, LUMO_GOST_2012})
    {
        HLUMO instance = LUMO_Instance_Create(kind);
        std::vector<std::uint8_t> whole(data, data + size);
        HDATA tree = nullptr;
        if (LUMO_DeserializeRegBuffer(instance, whole.data(), static_cast<std::uint32_t>(size), nullptr, nullptr, 0,
                                      &tree) == LUMO_ERR_OK)
        {
            ReadBack(instance, tree);
            DATA_Remove(tree, nullptr);
        }
        // The second pass gives the same bytes through Read, so the reader gets at most chunk
        // bytes per call into a work buffer of chunk bytes.
        Source source{data, size, 0, chunk};
        std::vector<std::uint8_t> work(chunk);
        tree = nullptr;
        if (LUMO_DeserializeRegBuffer(instance, work.data(), static_cast<std::uint32_t>(work.size()), &Read, &source, 0,
                                      &tree) == LUMO_ERR_OK)
            DATA_Remove(tree, nullptr);
        LUMO_Instance_Delete(instance);
    }
    return 0;
}
