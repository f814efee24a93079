// Registry-set preparation and the object check over registries from
// outside.  Input: a flags byte, then three parts each preceded by a 16-bit
// little-endian length (NV key registry, operable key registry, hash
// registry), then file contents (split in two files).
//
// Flags: bit 0 signs the parts so that the walk goes past the signatures:
// the harness adds its own NV key to the NV part and signs it with the demo
// master key of the build tree, adds its own operable key (for the hash
// part's type) to the operable part and signs it with its NV key, and signs
// the hash part with its operable key; a part that does not read as a
// registry of its kind is replaced by a fresh one.  Bit 1 hands the
// registries over through a chunked read callback; bit 2 pins the first file
// to an entry index; bit 3 selects GOST 2001.
#include "chunked_source.h"
#include "lumo_chain.h"
#include "nvs_fuzz.h"
#include "v1fixture.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

using nvs::v1fixture::Bytes;
using nvs::v1fixture::Key;

struct Keys
{
    Key master, nv, operable;
};

const Keys& HarnessKeys(LUMO_GOST gost)
{
    static std::unique_ptr<Keys> keys[2];
    std::unique_ptr<Keys>& k = keys[gost == LUMO_GOST_2001 ? 0 : 1];
    if (!k)
    {
        const std::string stem = gost == LUMO_GOST_2001 ? "gost2001" : "gost2012";
        const std::string curve = nvs::v1fixture::MasterCurve(gost);
        k.reset(new Keys{Key::load(std::string(LUMO_DEMO_ANCHORS_DIR) + "/" + stem + "-master-key.private", curve),
                         Key::generate(curve), Key::generate(curve)});
    }
    return *k;
}

using fuzz_lumo::Read;
using fuzz_lumo::Source;

// A part longer than what is left is cut to what is left.
bool TakePart(nvs_fuzz::Input& input, Bytes& out)
{
    std::size_t n = 0;
    return input.takeU16Le(&n) && input.takeCopy(std::min(n, input.left()), &out);
}

std::uint32_t HeaderType(const Bytes& blob)
{
    if (blob.size() < 8)
        return 0;
    std::uint32_t word = blob[4] | (blob[5] << 8) | (blob[6] << 16) | (static_cast<std::uint32_t>(blob[7]) << 24);
    return (word >> 8) & 0x7FFFFFu;
}

// |part| with |key| added for |objectType|, or a fresh registry with it.
Bytes WithKey(LUMO_GOST gost, std::uint32_t registryType, std::uint32_t objectType, const Key& key, const Bytes& part)
{
    const std::vector<nvs::v1fixture::Param> params = {{nvs::v1fixture::Param::DWord, 1, objectType, {}, {}}};
    try
    {
        return nvs::v1fixture::KeyRegistry(gost, registryType, objectType, key, params, part);
    }
    catch (const std::exception&)
    {
        return nvs::v1fixture::KeyRegistry(gost, registryType, objectType, key, params);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const bool ready = nvs_fuzz::Once(
        []
        {
            gcry_check_version(nullptr);
            return LUMO_Initialize_Library() == LUMO_ERR_OK;
        });
    if (!ready || size < 1 || size > (1u << 16))
        return 0;
    nvs_fuzz::Input input(data, size);
    std::uint8_t flags = 0;
    Bytes nv, operable, hashes;
    if (!input.takeByte(&flags) || !TakePart(input, nv) || !TakePart(input, operable) || !TakePart(input, hashes))
        return 0;
    data = input.data();
    size = input.left();
    const LUMO_GOST gost = (flags & 8) ? LUMO_GOST_2001 : LUMO_GOST_2012;

    if (flags & 1)
    {
        const Keys& k = HarnessKeys(gost);
        std::uint32_t type = HeaderType(hashes);
        if (type == 0 || type >= 0x7FFFF7u)
            type = nvs::v1fixture::kDemoObjectType;
        try
        {
            nv = nvs::v1fixture::Sign(gost, WithKey(gost, LUMO_REG_TYPE_NV_KEY, LUMO_REG_TYPE_OPERABLE_KEYS, k.nv, nv),
                                      k.master);
            operable = nvs::v1fixture::Sign(
                gost, WithKey(gost, LUMO_REG_TYPE_OPERABLE_KEYS, type, k.operable, operable), k.nv);
            if (!hashes.empty())
                hashes = nvs::v1fixture::Sign(gost, hashes, k.operable);
        }
        catch (const std::exception&)
        {
            return 0;
        }
    }

    HLUMO instance = LUMO_Instance_Create(gost);
    HLUMOLIST list = nullptr;
    LUMO_ParList_Create(&list);
    const std::size_t half = size / 2;
    const Bytes files[2] = {Bytes(data, data + half), Bytes(data + half, data + size)};
    std::uint32_t id = 1;
    for (const Bytes& f : files)
    {
        const Bytes hash = nvs::v1fixture::Hash(gost, f);
        HLUMOLISTOBJ o = LUMO_ParList_AddObjectHash(list, ++id, hash.data(), 32);
        const std::string name = "file" + std::to_string(id);
        LUMO_ParList_SetObjectProp(list, o, 17, name.data(), static_cast<std::uint32_t>(name.size()));
        const Bytes mixed = nvs::v1fixture::MixedName(name);
        LUMO_ParList_SetObjectHashingProp(list, o, mixed.data(), static_cast<std::uint32_t>(mixed.size()));
        if ((flags & 4) && id == 2)
        {
            std::uint32_t index = flags >> 4;
            LUMO_ParList_SetObjectProp(list, o, LUMO_OBJPROP_REG_INDEX, &index, sizeof index);
        }
    }
    const std::size_t chunk = (flags >> 4) + 1;
    Source sources[3] = {{nv.data(), nv.size(), 0, chunk},
                         {operable.data(), operable.size(), 0, chunk},
                         {hashes.data(), hashes.size(), 0, chunk}};
    std::vector<std::uint8_t> work[3];
    Bytes* parts[3] = {&nv, &operable, &hashes};
    const std::uint32_t ids[3] = {0x7FFFFC, 0x7FFFFA, ++id};
    for (int i = 0; i < 3; ++i)
    {
        if (parts[i]->empty())
            continue;
        if (flags & 2)
        {
            work[i].resize(chunk);
            LUMO_ParList_AddBufferedReg(list, ids[i], work[i].data(), static_cast<std::uint32_t>(chunk), &Read,
                                        &sources[i]);
        }
        else
        {
            LUMO_ParList_AddBufferedReg(list, ids[i], parts[i]->data(), static_cast<std::uint32_t>(parts[i]->size()),
                                        nullptr, nullptr);
        }
    }

    if (LUMO_PrepareRegsSet(instance, list, 0) == LUMO_ERR_OK)
    {
        (void)LUMO_CheckObjectsUsingRegsSet(instance, list, 0);
        (void)LUMO_IsRegsSetPrepared(instance, list, 0);
        // The error walk must end.
        std::uint32_t code = 0;
        int steps = 0;
        for (std::uint32_t e = LUMO_ParList_GetFirstObjectError(list, &code); e != 0;
             e = LUMO_ParList_GetNextObjectError(list, e, &code))
            nvs_fuzz::check(++steps <= 16);
        // A second preparation on the same instance.
        (void)LUMO_PrepareRegsSet(instance, list, 0);
    }
    LUMO_ParList_Delete(list);
    LUMO_Instance_Delete(instance);
    return 0;
}
