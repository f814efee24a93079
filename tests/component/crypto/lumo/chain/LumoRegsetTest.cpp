// Registry-set preparation: what is kept, what is refused, the statuses the
// caller's list receives, and registries read through a callback.
#include "chain_util.h"

namespace chain_test
{
namespace
{

using nvs::v1fixture::HashRegistry;
using nvs::v1fixture::KeyRegistry;
using nvs::v1fixture::Param;
using nvs::v1fixture::Sign;

std::uint32_t Status(HLUMOLIST list, HLUMOLISTOBJ o)
{
    std::uint32_t v = 0, size = 4;
    return LUMO_ParList_GetObjectProp(list, o, LUMO_OBJPROP_STATUS, &v, &size) == LUMO_ERR_OK ? v : LUMO_ERR_OK;
}

HLUMOLISTOBJ AddReg(HLUMOLIST list, std::uint32_t id, Bytes& blob)
{
    return LUMO_ParList_AddBufferedReg(list, id, blob.data(), Size32(blob), nullptr, nullptr);
}

HLUMOLISTOBJ AddFile(HLUMO instance, HLUMOLIST list, std::uint32_t id, const File& f)
{
    const Bytes entry = nvs::v1fixture::FileEntryHash(LUMO_GetGostVersion(instance), f.name, f.content);
    return LUMO_ParList_AddObjectHash(list, id, entry.data(), 32);
}

TEST(LumoPrepareRegsSet, ArgumentsAndAMissingNvRegistry)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    EXPECT_EQ(Name(LUMO_PrepareRegsSet(nullptr, list.get(), 0)), "LUMO_ERR_INVALID_PARAMETER");
    EXPECT_EQ(Name(LUMO_PrepareRegsSet(instance.get(), nullptr, 0)), "LUMO_ERR_INVALID_PARAMETER");
    EXPECT_EQ(Name(LUMO_PrepareRegsSet(instance.get(), list.get(), 0)), "LUMO_ERR_OBJECT_NOT_FOUND");

    const Hierarchy h = MakeHierarchy(LUMO_GOST_2012);
    Bytes operable = h.operableRegistry;
    const Bytes hash(32, 5);
    HLUMOLISTOBJ file = LUMO_ParList_AddObjectHash(list.get(), 2, hash.data(), 32);
    HLUMOLISTOBJ reg = AddReg(list.get(), 0x7FFFFA, operable);
    EXPECT_EQ(Name(LUMO_PrepareRegsSet(instance.get(), list.get(), 0)), "LUMO_ERR_REG_NOT_FOUND");
    // The object loses its status; the operable registry was examined by the
    // NV search (another type) only.
    EXPECT_EQ(Name(Status(list.get(), file)), "LUMO_ERR_OK");
    EXPECT_EQ(Name(Status(list.get(), reg)), "LUMO_ERR_INVALID_REG_FILE_OBJTYPE");
    EXPECT_EQ(Name(LUMO_IsRegsSetPrepared(instance.get(), list.get(), 0)), "LUMO_ERR_REGS_NOT_INITIALIZED");
}

TEST(LumoPrepareRegsSet, RegistriesThatAreNotKept)
{
    const Hierarchy h = MakeHierarchy(LUMO_GOST_2012);
    const Hierarchy stranger = MakeHierarchy(LUMO_GOST_2012);
    const std::vector<File> files = SampleFiles();
    Bytes nv = h.nvRegistry, nv2 = stranger.nvRegistry, operable = h.operableRegistry;
    // An operable registry that fails its signature (signed by a key the NV
    // registry does not hold).
    Bytes bad_operable = stranger.operableRegistry;
    Bytes hashes = nvs::v1fixture::SignedHashRegistry(h, files);

    Instance instance = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    HLUMOLISTOBJ f = AddFile(instance.get(), list.get(), 2, files[0]);
    HLUMOLISTOBJ r_nv = AddReg(list.get(), 0x7FFFFC, nv);
    HLUMOLISTOBJ r_nv2 = AddReg(list.get(), 0x10, nv2);
    HLUMOLISTOBJ r_bad = AddReg(list.get(), 0x11, bad_operable);
    HLUMOLISTOBJ r_op = AddReg(list.get(), 0x7FFFFA, operable);
    HLUMOLISTOBJ r_hash = AddReg(list.get(), 0x12, hashes);
    ASSERT_EQ(Name(LUMO_PrepareRegsSet(instance.get(), list.get(), 0)), "LUMO_ERR_OK");
    EXPECT_EQ(Name(Status(list.get(), r_nv)), "LUMO_ERR_OK");
    // The second NV registry and the failing operable one were last examined
    // by a search for another type.
    EXPECT_EQ(Name(Status(list.get(), r_nv2)), "LUMO_ERR_INVALID_REG_FILE_OBJTYPE");
    EXPECT_EQ(Name(Status(list.get(), r_bad)), "LUMO_ERR_INVALID_REG_FILE_OBJTYPE");
    EXPECT_EQ(Name(Status(list.get(), r_op)), "LUMO_ERR_OK");
    EXPECT_EQ(Name(Status(list.get(), r_hash)), "LUMO_ERR_OK");
    EXPECT_EQ(Name(Status(list.get(), f)), "LUMO_ERR_OK");
    EXPECT_EQ(LUMO_CountDataChildren(
                  LUMO_FindInstanceChild(instance.get(), LUMO_PID_OPERABLE_KEY_REGS, LUMO_APP_OPERABLE_REG)),
              1u);
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingRegsSet(instance.get(), list.get(), 0)), "LUMO_ERR_OK");
}

// An NV key serves only the type it was given.
TEST(LumoPrepareRegsSet, NvKeyForAnotherTypeVouchesForNothing)
{
    const Hierarchy h = MakeHierarchy(LUMO_GOST_2012);
    Bytes nv = Sign(LUMO_GOST_2012, KeyRegistry(LUMO_GOST_2012, LUMO_REG_TYPE_NV_KEY, 0x7FFFFF, h.nv), h.master);
    Bytes operable = h.operableRegistry;
    Instance instance = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    AddReg(list.get(), 0x7FFFFC, nv);
    HLUMOLISTOBJ r_op = AddReg(list.get(), 0x7FFFFA, operable);
    EXPECT_EQ(Name(LUMO_PrepareRegsSet(instance.get(), list.get(), 0)), "LUMO_ERR_REG_NOT_FOUND");
    EXPECT_EQ(Name(Status(list.get(), r_op)), "LUMO_ERR_KEY_NOT_FOUND");
}

TEST(LumoPrepareRegsSet, BaseAndSpecialHashRegistries)
{
    const Hierarchy h = MakeHierarchy(LUMO_GOST_2012);
    const std::vector<File> first = {File{"a.bin", Bytes{1}}}, second = {File{"b.bin", Bytes{2}}},
                            third = {File{"c.bin", Bytes{3}}};
    Bytes nv = h.nvRegistry, operable = h.operableRegistry;
    Bytes base1 = nvs::v1fixture::SignedHashRegistry(h, first);
    Bytes base2 = nvs::v1fixture::SignedHashRegistry(h, second);
    Bytes special = Sign(LUMO_GOST_2012, HashRegistry(LUMO_GOST_2012, third, kType, true), h.operable);
    Bytes special_again = special;

    Instance instance = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    HLUMOLISTOBJ fa = AddFile(instance.get(), list.get(), 2, first[0]);
    HLUMOLISTOBJ fb = AddFile(instance.get(), list.get(), 3, second[0]);
    HLUMOLISTOBJ fc = AddFile(instance.get(), list.get(), 4, third[0]);
    AddReg(list.get(), 0x7FFFFC, nv);
    AddReg(list.get(), 0x7FFFFA, operable);
    // A second base registry ends the search for its type, so the specials
    // come first here.
    HLUMOLISTOBJ r3 = AddReg(list.get(), 0x22, special);
    HLUMOLISTOBJ r4 = AddReg(list.get(), 0x23, special_again);
    HLUMOLISTOBJ r1 = AddReg(list.get(), 0x20, base1);
    HLUMOLISTOBJ r2 = AddReg(list.get(), 0x21, base2);
    ASSERT_EQ(Name(LUMO_PrepareRegsSet(instance.get(), list.get(), 0)), "LUMO_ERR_OK");
    EXPECT_EQ(Name(Status(list.get(), r1)), "LUMO_ERR_OK");
    EXPECT_EQ(Name(Status(list.get(), r2)), "LUMO_ERR_ANOTHER_BASE_REG_FOUND");
    EXPECT_EQ(Name(Status(list.get(), r3)), "LUMO_ERR_OK");
    EXPECT_EQ(Name(Status(list.get(), r4)), "LUMO_ERR_OK");  // a duplicate, dropped silently
    HDATA container = LUMO_FindInstanceChild(instance.get(), LUMO_PID_HASH_REGS | kType, LUMO_APP_HASH_REG);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(LUMO_CountDataChildren(container), 2u);

    // The first base registry and the special one vouch; the second base not.
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingRegsSet(instance.get(), list.get(), 0)), "LUMO_ERR_NOT_ALL_OBJECTS_FOUND");
    EXPECT_EQ(Name(Status(list.get(), fa)), "LUMO_ERR_OK");
    EXPECT_EQ(Name(Status(list.get(), fb)), "LUMO_ERR_INVALID_SIGN");
    EXPECT_EQ(Name(Status(list.get(), fc)), "LUMO_ERR_OK");

    // A different base registry in a later call is not kept either.
    List later = MakeList();
    AddFile(instance.get(), later.get(), 3, second[0]);
    AddReg(later.get(), 0x7FFFFC, nv);
    AddReg(later.get(), 0x7FFFFA, operable);
    HLUMOLISTOBJ r = AddReg(later.get(), 0x21, base2);
    EXPECT_EQ(Name(LUMO_PrepareRegsSet(instance.get(), later.get(), 0)), "LUMO_ERR_OK");
    EXPECT_EQ(Name(Status(later.get(), r)), "LUMO_ERR_OK");
    EXPECT_EQ(LUMO_CountDataChildren(container), 2u);
}

// An object given by its hash still takes part in the search for prepared
// registries: one whose hash is that of a prepared registry is taken for it
// (status LUMO_ERR_OK, which reads as no status), the others lose theirs, and
// the caller's objects keep nothing else of the search.
TEST(LumoPrepareRegsSet, AnObjectWithAPreparedRegistrysHash)
{
    const Hierarchy h = MakeHierarchy(LUMO_GOST_2012);
    const std::vector<File> files = SampleFiles();
    Bytes nv = h.nvRegistry, operable = h.operableRegistry;
    Bytes hashes = nvs::v1fixture::SignedHashRegistry(h, files);
    Instance instance = MakeInstance(LUMO_GOST_2012);
    {
        List first = MakeList();
        AddReg(first.get(), 0x7FFFFC, nv);
        AddReg(first.get(), 0x7FFFFA, operable);
        AddReg(first.get(), 0x30, hashes);
        ASSERT_EQ(Name(LUMO_PrepareRegsSet(instance.get(), first.get(), 0)), "LUMO_ERR_OK");
    }
    HDATA container = LUMO_FindInstanceChild(instance.get(), LUMO_PID_HASH_REGS | kType, LUMO_APP_HASH_REG);
    ASSERT_NE(container, nullptr);
    void* prepared = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(LUMO_GetObjectsHash(DATA_Get_FirstEx(container, nullptr, 0), &prepared, &size), LUMO_ERR_OK);
    lumo_test::LumoBuffer hold(static_cast<std::uint8_t*>(prepared));
    ASSERT_EQ(size, 32u);

    // Without hashing properties an object's hash is the one it is given.
    List list = MakeList();
    const Bytes other(32, 7);
    HLUMOLISTOBJ same = LUMO_ParList_AddObjectHash(list.get(), 2, prepared, size);
    HLUMOLISTOBJ differs = LUMO_ParList_AddObjectHash(list.get(), 3, other.data(), 32);
    AddReg(list.get(), 0x7FFFFC, nv);
    AddReg(list.get(), 0x7FFFFA, operable);
    AddReg(list.get(), 0x30, hashes);
    ASSERT_EQ(Name(LUMO_PrepareRegsSet(instance.get(), list.get(), 0)), "LUMO_ERR_OK");
    std::uint32_t status = 0;
    EXPECT_TRUE(LUMO_GetDwordProp(LUMO_NODE(same), LUMO_PID_RESULT, &status));
    EXPECT_EQ(Name(status), "LUMO_ERR_OK");
    EXPECT_FALSE(LUMO_GetDwordProp(LUMO_NODE(differs), LUMO_PID_RESULT, &status));
    const TPX_dword kept = LUMO_GetGostTraits(instance.get())->GetCheckedObjExternalSignHashPropId();
    for (HLUMOLISTOBJ o : {same, differs})
        EXPECT_EQ(DATA_Find_Prop(LUMO_NODE(o), nullptr, kept), nullptr);
}

// Registries handed over through a read callback in small chunks are read
// only up to their signature; bytes after it change nothing.
TEST(LumoPrepareRegsSet, RegistriesThroughACallback)
{
    for (LUMO_GOST gost : {LUMO_GOST_2012, LUMO_GOST_2001})
    {
        SCOPED_TRACE(gost);
        const Hierarchy h = MakeHierarchy(gost);
        const std::vector<File> files = SampleFiles();
        lumo_test::StreamSource sources[3];
        sources[0].data = h.nvRegistry;
        sources[1].data = h.operableRegistry;
        sources[2].data =
            lumo_test::Concat({nvs::v1fixture::SignedHashRegistry(h, files), lumo_test::Text("trailing bytes")});
        Instance instance = MakeInstance(gost);
        List list = MakeList();
        std::uint32_t id = 1;
        for (const File& f : files)
            AddFile(instance.get(), list.get(), ++id, f);
        Bytes work[3];
        const std::uint32_t ids[3] = {0x7FFFFC, 0x7FFFFA, 0x30};
        for (int i = 0; i < 3; ++i)
        {
            sources[i].chunk = 9;  // the header comes in the first read
            work[i].resize(13);
            ASSERT_NE(LUMO_ParList_AddBufferedReg(list.get(), ids[i], work[i].data(), 13,
                                                  &lumo_test::StreamSource::Callback, &sources[i]),
                      nullptr);
        }
        ASSERT_EQ(Name(LUMO_PrepareRegsSet(instance.get(), list.get(), 0)), "LUMO_ERR_OK");
        EXPECT_EQ(Name(LUMO_CheckObjectsUsingRegsSet(instance.get(), list.get(), 0)), "LUMO_ERR_OK");
        for (const auto& s : sources)
            EXPECT_TRUE(s.Ended());
    }
}

TEST(LumoStripCallback, LimitsWhatTheWrappedCallbackDelivers)
{
    lumo_test::StreamSource source;
    source.data = lumo_test::Pattern(100, 1);
    LUMO_StripCallbackCtx ctx = {&lumo_test::StreamSource::Callback, &source, 10, 0};
    std::uint8_t buffer[8];
    EXPECT_EQ(LUMO_StripCallback(&ctx, nullptr, 0, LUMO_CB_BEGIN), 0);
    EXPECT_EQ(LUMO_StripCallback(&ctx, buffer, 8, LUMO_CB_READ), 8);
    EXPECT_EQ(LUMO_StripCallback(&ctx, buffer, 8, LUMO_CB_READ), 2);
    EXPECT_EQ(LUMO_StripCallback(&ctx, buffer, 8, LUMO_CB_READ), 0);
    EXPECT_EQ(LUMO_StripCallback(&ctx, nullptr, 0, LUMO_CB_END), 0);
    EXPECT_EQ(ctx.ReadBytes, 0u);
    EXPECT_EQ(LUMO_StripCallback(&ctx, buffer, 8, 9), -1);
    EXPECT_EQ(LUMO_StripCallback(nullptr, buffer, 8, LUMO_CB_READ), -1);
    ctx.ReadBytes = 11;
    EXPECT_EQ(LUMO_StripCallback(&ctx, buffer, 8, LUMO_CB_READ), -1);

    // A callback that claims more than it was asked for would let bytes past
    // the limit in: refused.
    struct Liar
    {
        static std::int32_t Callback(void*, void*, std::uint32_t size, std::uint32_t command)
        {
            return command == LUMO_CB_READ ? static_cast<std::int32_t>(size) + 5 : 0;
        }
    };
    LUMO_StripCallbackCtx lying = {&Liar::Callback, nullptr, 4, 0};
    EXPECT_EQ(LUMO_StripCallback(&lying, buffer, 8, LUMO_CB_READ), -1);
}

}  // namespace
}  // namespace chain_test
