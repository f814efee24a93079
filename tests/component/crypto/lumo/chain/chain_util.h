// Helpers of the chain-of-trust tests: the demo master keys of this build
// tree, hierarchies under them, and a V1 check run the way the check
// command's adapter runs it (one list of file hashes and three registries,
// preparation, the check, the error walk over the file names).
#ifndef NVS_TESTS_LUMO_CHAIN_CHAIN_UTIL_H
#define NVS_TESTS_LUMO_CHAIN_CHAIN_UTIL_H

#include "lumo_chain.h"
#include "lumo_test_util.h"
#include "v1fixture.h"

#include <string>
#include <vector>

namespace chain_test
{

using lumo_test::Bytes;
using lumo_test::Instance;
using lumo_test::List;
using lumo_test::MakeInstance;
using lumo_test::MakeList;
using lumo_test::Tree;
using nvs::v1fixture::File;
using nvs::v1fixture::Hierarchy;
using nvs::v1fixture::Key;

constexpr std::uint32_t kType = nvs::v1fixture::kDemoObjectType;
constexpr std::uint32_t kNameProp = 17;

// The private half of the demo master key the library embeds.
inline Key MasterKey(LUMO_GOST gost)
{
    const std::string stem = gost == LUMO_GOST_2001 ? "gost2001" : "gost2012";
    return Key::load(std::string(LUMO_DEMO_ANCHORS_DIR) + "/" + stem + "-master-key.private",
                     nvs::v1fixture::MasterCurve(gost));
}

inline Hierarchy MakeHierarchy(LUMO_GOST gost, int nv_curve = 4, int operable_curve = 4, bool params = true)
{
    nvs::v1fixture::HierarchyOptions options;
    options.nvCurve = nv_curve;
    options.operableCurve = operable_curve;
    options.operableParams = params;
    return nvs::v1fixture::MakeHierarchy(gost, MasterKey(gost), options);
}

inline std::vector<File> SampleFiles()
{
    return {File{"Setup.EXE", lumo_test::Pattern(5000, 1)}, File{"readme.txt", lumo_test::Text("read me\n")},
            File{"data/Payload.bin", lumo_test::Pattern(70000, 3)}};
}

inline std::uint32_t Size32(const Bytes& b)
{
    return static_cast<std::uint32_t>(b.size());
}

// What one V1 check gives.
struct Outcome
{
    std::uint32_t prepare = 0;
    std::uint32_t check = 0;               // 0 when preparation failed
    std::vector<std::string> failed;       // names from the error walk
    std::vector<std::uint32_t> signed_by;  // per file, 0 when absent
};

// The registries and the files as the check sees them.
struct Scenario
{
    LUMO_GOST gost;
    std::vector<File> files;
    Bytes nv, operable, signature;
};

inline std::uint32_t SignedBy(HLUMOLIST list, HLUMOLISTOBJ object, HLUMO instance)
{
    std::uint32_t v = 0;
    return LUMO_ParList_GetSignedByProp(list, object, instance, &v) == LUMO_ERR_OK ? v : 0;
}

// The adapter's error walk: names of the failed objects; a failed node
// without a name is reported as "<unnamed>".
inline std::vector<std::string> ErrorWalk(HLUMOLIST list)
{
    std::vector<std::string> names;
    std::uint32_t code = 0;
    int guard = 0;
    for (std::uint32_t id = LUMO_ParList_GetFirstObjectError(list, &code); id != 0 && ++guard < 1000;
         id = LUMO_ParList_GetNextObjectError(list, id, &code))
    {
        HLUMOLISTOBJ o = LUMO_ParList_GetObject(list, id, nullptr, nullptr);
        std::uint32_t size = 0;
        if (o == nullptr || LUMO_ParList_GetObjectProp(list, o, kNameProp, nullptr, &size) != LUMO_ERR_OK)
        {
            names.push_back("<unnamed>");
            continue;
        }
        std::string name(size, '\0');
        LUMO_ParList_GetObjectProp(list, o, kNameProp, name.data(), &size);
        names.push_back(name);
    }
    return names;
}

// Builds the list the way the check command does and runs the check on a
// fresh instance (or on |reuse|).
inline Outcome RunCheck(Scenario& s, HLUMO reuse = nullptr)
{
    Instance own;
    HLUMO instance = reuse;
    if (instance == nullptr)
    {
        own = MakeInstance(s.gost);
        instance = own.get();
    }
    List list = MakeList();
    std::vector<HLUMOLISTOBJ> objects;
    std::uint32_t id = 1;
    for (const File& f : s.files)
    {
        const Bytes hash = nvs::v1fixture::Hash(s.gost, f.content);
        HLUMOLISTOBJ o = LUMO_ParList_AddObjectHash(list.get(), ++id, hash.data(), Size32(hash));
        EXPECT_NE(o, nullptr);
        const std::string base = f.name.substr(f.name.find_last_of('/') + 1);
        EXPECT_EQ(
            LUMO_ParList_SetObjectProp(list.get(), o, kNameProp, base.data(), static_cast<std::uint32_t>(base.size())),
            LUMO_ERR_OK);
        const Bytes mixed = nvs::v1fixture::MixedName(f.name);
        EXPECT_EQ(LUMO_ParList_SetObjectHashingProp(list.get(), o, mixed.data(), Size32(mixed)), LUMO_ERR_OK);
        objects.push_back(o);
    }
    EXPECT_NE(LUMO_ParList_AddBufferedReg(list.get(), 0x7FFFFC, s.nv.data(), Size32(s.nv), nullptr, nullptr), nullptr);
    EXPECT_NE(
        LUMO_ParList_AddBufferedReg(list.get(), 0x7FFFFA, s.operable.data(), Size32(s.operable), nullptr, nullptr),
        nullptr);
    EXPECT_NE(LUMO_ParList_AddBufferedReg(list.get(), ++id, s.signature.data(), Size32(s.signature), nullptr, nullptr),
              nullptr);

    Outcome out;
    out.prepare = LUMO_PrepareRegsSet(instance, list.get(), 0);
    if (out.prepare != LUMO_ERR_OK)
        return out;
    out.check = LUMO_CheckObjectsUsingRegsSet(instance, list.get(), 0);
    if (out.check != LUMO_ERR_OK)
        out.failed = ErrorWalk(list.get());
    for (HLUMOLISTOBJ o : objects)
        out.signed_by.push_back(SignedBy(list.get(), o, instance));
    return out;
}

inline std::string Name(std::uint32_t code)
{
    const char* n = LUMO_GetResultName(code);
    return n != nullptr ? n : std::to_string(code);
}

}  // namespace chain_test

#endif
