// Registry blobs from outside through the calls that walk a registry's tree
// without a prepared set: hash and key listing, adding a key, type
// associations from a key registry's keys, the hash-entry lookup, and
// embedded-signature checks with the keys a tree holds.  First input byte:
// chunk size - 1 for the callback reads; the rest is the blob.
#include "chunked_source.h"
#include "lumo_chain.h"
#include "nvs_fuzz.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

using fuzz_lumo::Read;
using fuzz_lumo::Source;

std::uint32_t HeaderType(const std::vector<std::uint8_t>& blob)
{
    if (blob.size() < 8)
        return 0;
    std::uint32_t word = blob[4] | (blob[5] << 8) | (blob[6] << 16) | (static_cast<std::uint32_t>(blob[7]) << 24);
    return (word >> 8) & 0x7FFFFFu;
}

void Listings(HLUMO instance, HLUMOLIST params, std::vector<std::uint8_t>& blob)
{
    const std::uint32_t n = static_cast<std::uint32_t>(blob.size());
    HLUMOLIST hashes = nullptr;
    std::uint32_t type = 0, special = 0;
    (void)LUMO_GetHashesFromHashRegBuffer(instance, blob.data(), n, &hashes, &type, &special);
    if (hashes != nullptr)
        LUMO_ParList_Delete(hashes);

    const std::uint32_t header_type = HeaderType(blob);
    HLUMOLIST keys = nullptr;
    (void)LUMO_GetKeysFromKeyRegBuffer(instance, params, 0x101, header_type, blob.data(), n, &keys);
    if (keys != nullptr)
        LUMO_ParList_Delete(keys);

    // A key added to a registry that reads must be there when it is read back.
    static const std::uint8_t key[64] = {1, 2, 3};
    void* out = nullptr;
    std::uint32_t out_size = 0;
    if (header_type != 0 && LUMO_SaveKeyToBufferedKeyReg(instance, params, 0x101, header_type, key, sizeof key,
                                                         blob.data(), n, &out, &out_size) == LUMO_ERR_OK)
    {
        HDATA again = nullptr;
        nvs_fuzz::checkEqual(LUMO_DeserializeRegBuffer(instance, out, out_size, nullptr, nullptr, header_type, &again),
                             LUMO_ERR_OK, "registry with a key added, read again");
        DATA_Remove(again, nullptr);
        LUMO_Free(out);
    }
}

void WalkTree(HLUMO instance, HLUMOLIST params, HDATA tree, std::vector<std::uint8_t>& blob)
{
    // Keys and associations from the tree as a key registry.
    HDATA keys = DATA_Add(nullptr, nullptr, LUMO_PID_KEY_REG, 0, 0);
    (void)LUMO_FindKeyData(LUMO_NODE(params), 0, tree, keys);
    (void)LUMO_PrepareTypeAssocByKeys(instance, params, tree);
    HDATA collection = LUMO_NewTypeCollection();
    (void)LUMO_CheckObjectTypeByAssoc(instance, params, LUMO_NODE(params), 0, collection);
    DATA_Remove(collection, nullptr);

    // The tree as a hash registry: one object looked up in it, pinned and not.
    HDATA set = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
    const std::uint8_t hash[32] = {0};
    for (int pinned = 0; pinned < 2; ++pinned)
    {
        HDATA object = DATA_Add(set, nullptr, LUMO_OBJ_HASH | 2, reinterpret_cast<TPX_size_t>(hash), 32);
        std::uint32_t index = 1;
        if (pinned)
            (void)LUMO_SetBinProp(object, LUMO_CALLER_PID(LUMO_OBJPROP_REG_INDEX), &index, 4);
        (void)LUMO_CheckObjectByHashRegData(instance, tree, object, nullptr);
        DATA_Remove(set, nullptr);
        set = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
    }
    DATA_Remove(set, nullptr);

    // The blob as a signed object checked with the keys its tree holds.
    HLUMOLIST objects = nullptr;
    LUMO_ParList_Create(&objects);
    LUMO_ParList_AddBufferedObject(objects, 1, blob.data(), static_cast<std::uint32_t>(blob.size()), nullptr, nullptr);
    (void)LUMO_CheckObjectList(instance, objects, keys);
    LUMO_ParList_Delete(objects);
    DATA_Remove(keys, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool ready = nvs_fuzz::Once([] { return LUMO_Initialize_Library() == LUMO_ERR_OK; });
    if (!ready || size < 2 || size > (1u << 18))
        return 0;
    const std::size_t chunk = data[0] + 1;
    std::vector<std::uint8_t> blob(data + 1, data + size);
    for (LUMO_GOST kind : {LUMO_GOST_2001, LUMO_GOST_2012})
    {
        HLUMO instance = LUMO_Instance_Create(kind);
        HLUMOLIST params = nullptr;
        LUMO_ParList_Create(&params);
        LUMO_ParList_AddDWordParam(params, 1, 0x101);
        LUMO_ParList_AddStrParam(params, 2, "files");
        Listings(instance, params, blob);

        Source source{blob.data(), blob.size(), 0, chunk};
        std::vector<std::uint8_t> work(chunk);
        HDATA tree = nullptr;
        if (LUMO_DeserializeRegBuffer(instance, work.data(), static_cast<std::uint32_t>(work.size()), &Read, &source, 0,
                                      &tree) == LUMO_ERR_OK)
        {
            WalkTree(instance, params, tree, blob);
            DATA_Remove(tree, nullptr);
        }
        LUMO_ParList_Delete(params);
        LUMO_Instance_Delete(instance);
    }
    return 0;
}
