// Library frame: result names, instances, traits and master keys.
#include "lumo_test_util.h"

namespace lumo_test
{
namespace
{

::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new LumoEnvironment);

TEST(LumoResultNames, EveryNamedCodeHasItsName)
{
    // Values and names as the library's result table defines them.
    const struct
    {
        std::uint32_t code;
        const char* name;
    } kNamed[] = {
        {0xE9BA5770, "LUMO_ERR_OK"},
        {0xD10CC37A, "LUMO_ERR_NOT_INITIALIZED"},
        {0x68B0ACF0, "LUMO_ERR_CANNOT_CREATE_REG_FILE"},
        {0xDAB8D467, "LUMO_ERR_CANNOT_WRITE_REG_TOMEM"},
        {0x3D0507BD, "LUMO_ERR_CANNOT_OPEN_REG_FILE"},
        {0xFD6EB8BE, "LUMO_ERR_CANNOT_READ_REG_FILE"},
        {0x308015E7, "LUMO_ERR_CANNOT_WRITE_REG_FILE"},
        {0xC2FEF413, "LUMO_ERR_INVALID_REG_FILE"},
        {0x2A592774, "LUMO_ERR_INVALID_REG_FILE_VERSION"},
        {0x4EF35E4D, "LUMO_ERR_INVALID_REG_FILE_OBJTYPE"},
        {0x8F995FFD, "LUMO_ERR_REG_NOT_FOUND"},
        {0x7D11F7E2, "LUMO_ERR_CANNOT_CALC_OBJ_HASH"},
        {0xC58506ED, "LUMO_ERR_NOT_ALL_OBJECTS_FOUND"},
        {0x38F3542D, "LUMO_ERR_INVALID_SIGN"},
        {0x14064F2A, "LUMO_ERR_CANNOT_OPEN_FILE"},
        {0xDEABF3F6, "LUMO_ERR_INVALID_BUFFER"},
        {0x504DE1B9, "LUMO_ERR_INVALID_SIZE"},
        {0x6EB9A4A4, "LUMO_ERR_DATA_PROCESSING"},
        {0xE75ABF28, "LUMO_ERR_INVALID_OBJTYPE"},
        {0xDEC30EBE, "LUMO_ERR_ANOTHER_BASE_REG_FOUND"},
        {0x7051B0AC, "LUMO_ERR_LIB_CODE_HACKED"},
        {0x5B118908, "LUMO_ERR_CANNOT_CREATE_SIGN"},
        {0x9CEF5380, "LUMO_ERR_HASH_NOT_FOUND"},
        {0xA0F61271, "LUMO_ERR_CRIPTO_LIB"},
        {0xA200485B, "LUMO_ERR_OBJECT_NOT_FOUND"},
        {0x96BDEA9F, "LUMO_ERR_CALLBACK_READ_ERROR"},
        {0x474677E6, "LUMO_ERR_ANOTHER_REG_FOUND"},
        {0xC9098782, "LUMO_ERR_MORE_THAN_ONE_KEY"},
        {0xDE3346AC, "LUMO_ERR_ANOTHER_SIGN_FOUND"},
        {0x408B1C02, "LUMO_ERR_KEY_NOT_FOUND"},
        {0xDDEE3E3D, "LUMO_ERR_PROP_NOT_FOUND"},
        {0xBB25EA66, "LUMO_ERR_OUT_OF_RANGE"},
        {0x08CD9BAC, "LUMO_ERR_SIGN_NOT_FOUND"},
        {0xEB529C3D, "LUMO_ERR_REGS_NOT_INITIALIZED"},
        {0x04529DA3, "LUMO_ERR_IO_NOT_INITIALIZED"},
        {0x48097982, "LUMO_ERR_IO_NOT_LOADED"},
        {0x5AAEEAE0, "LUMO_ERR_INVALID_PARAMETER"},
        {0x2BA71BA6, "LUMO_ERR_OBJECTS_NOT_EQUAL"},
        {0x9F1E269C, "LUMO_UNKNOWN_ERROR"},
    };
    // Guards the table itself: a row dropped or added changes this count of 39 before any name is
    // looked up.
    EXPECT_EQ(sizeof kNamed / sizeof kNamed[0], 39u);
    for (const auto& row : kNamed)
    {
        SCOPED_TRACE(row.name);
        // ASSERT ends the whole test at the first code without a name, rather than comparing a
        // null pointer as a string.
        ASSERT_NE(LUMO_GetResultName(row.code), nullptr);
        EXPECT_STREQ(LUMO_GetResultName(row.code), row.name);
    }
    // LUMO_ERR_OK is not zero, so success must be tested by comparing with LUMO_ERR_OK, never by
    // treating 0 as success.
    EXPECT_NE(LUMO_ERR_OK, 0u);
}

TEST(LumoResultNames, InternalAndUnknownCodesHaveNone)
{
    // Internal codes and the two boundary values 0 and 0xFFFFFFFF have no entry in the name
    // lookup, so each gives nullptr.
    for (std::uint32_t code : {LUMO_ERR_NOT_ENOUGH_MEMORY, LUMO_ERR_NO_GOST_TRAITS, LUMO_ERR_REG_ALREADY_PREPARED,
                               LUMO_ERR_SIGN_TRUNCATED, 0u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(code);
        EXPECT_EQ(LUMO_GetResultName(code), nullptr);
    }
}

TEST(LumoInstance, CreatesBothGenerationsAndRefusesOthers)
{
    Instance i2001 = MakeInstance(LUMO_GOST_2001);
    Instance i2012 = MakeInstance(LUMO_GOST_2012);
    ASSERT_TRUE(i2001);
    ASSERT_TRUE(i2012);
    EXPECT_EQ(LUMO_GetGostVersion(i2001.get()), LUMO_GOST_2001);
    EXPECT_EQ(LUMO_GetGostVersion(i2012.get()), LUMO_GOST_2012);
    // Only the two defined generations create an instance; any other value gives nullptr.
    EXPECT_EQ(LUMO_Instance_Create(static_cast<LUMO_GOST>(2)), nullptr);
    EXPECT_EQ(LUMO_Instance_Delete(nullptr), LUMO_ERR_OK);
    // release() takes the handle out of the holder before it is deleted here, so it is deleted
    // once.
    EXPECT_EQ(LUMO_Instance_Delete(i2001.release()), LUMO_ERR_OK);
}

TEST(LumoInstance, OnlyGost2001OwnsPrimitiveState)
{
    Instance i2001 = MakeInstance(LUMO_GOST_2001);
    Instance i2012 = MakeInstance(LUMO_GOST_2012);
    void* state = nullptr;
    void* ctx = nullptr;
    EXPECT_TRUE(LUMO_GetPtrProp(LUMO_NODE(i2001.get()), LUMO_PID_RND_STATE, &state));
    EXPECT_TRUE(LUMO_GetPtrProp(LUMO_NODE(i2001.get()), LUMO_PID_VERIFY_CONTEXT, &ctx));
    EXPECT_NE(state, nullptr);
    EXPECT_NE(ctx, nullptr);
    // A 2012 instance carries no random-state property node at all, not merely a null pointer.
    EXPECT_EQ(DATA_Find_Prop(LUMO_NODE(i2012.get()), nullptr, LUMO_PID_RND_STATE), nullptr);
}

TEST(LumoInstance, PostCloneGivesTheCopyItsOwnPrimitives)
{
    Instance original = MakeInstance(LUMO_GOST_2001);
    // DATA_Copy duplicates the instance's node tree. PostClone is then applied to the copy alone.
    HDATA copy = DATA_Copy(nullptr, nullptr, LUMO_NODE(original.get()), 0);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(LUMO_Gost2001_GostTraits.PostClone(reinterpret_cast<HLUMO>(copy)), LUMO_ERR_OK);
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_TRUE(LUMO_GetPtrProp(LUMO_NODE(original.get()), LUMO_PID_VERIFY_CONTEXT, &a));
    ASSERT_TRUE(LUMO_GetPtrProp(copy, LUMO_PID_VERIFY_CONTEXT, &b));
    // The copy must hold its own verify context, so deleting the copy and the original releases
    // two separate contexts.
    EXPECT_NE(a, b);
    // Each is released once (the sanitizer build catches a double release).
    EXPECT_EQ(LUMO_Instance_Delete(reinterpret_cast<HLUMO>(copy)), LUMO_ERR_OK);
}

TEST(LumoInstance, WithoutTraitsIsNoInstance)
{
    // A node tagged as an instance but with no traits attached. Calls that need traits must return
    // LUMO_ERR_NO_GOST_TRAITS, and deleting it must still succeed.
    HDATA bare = DATA_Add(nullptr, nullptr, LUMO_PID_INSTANCE, 0, 0);
    ASSERT_NE(bare, nullptr);
    HLUMO h = reinterpret_cast<HLUMO>(bare);
    const std::uint8_t* key = nullptr;
    std::uint32_t size = 0;
    const char* text = nullptr;
    EXPECT_EQ(LUMO_GetMasterKey(h, &key, &size), LUMO_ERR_NO_GOST_TRAITS);
    EXPECT_EQ(LUMO_GetAlgorithmLibraryVersion(h, &text), LUMO_ERR_NO_GOST_TRAITS);
    EXPECT_EQ(LUMO_Instance_Delete(h), LUMO_ERR_OK);
}

TEST(LumoMasterKey, IsARegistryBlobOfTheGeneration)
{
    const struct
    {
        LUMO_GOST kind;
        std::uint8_t version;
    } kCases[] = {{LUMO_GOST_2001, 1}, {LUMO_GOST_2012, 2}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.kind);
        Instance instance = MakeInstance(c.kind);
        const std::uint8_t* key = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(LUMO_GetMasterKey(instance.get(), &key, &size), LUMO_ERR_OK);
        // Both generations give a 120-byte blob with the same header layout. Only byte 4 differs:
        // 1 for 2001, 2 for 2012.
        ASSERT_EQ(size, 120u);
        EXPECT_EQ(Bytes(key, key + 4), Text("NVrg"));
        EXPECT_EQ(key[4], c.version);
        // Bytes 4..7 are read as a little-endian word. For 2012 the low byte is 2, and shifting
        // right by 8 drops it, leaving the registry type. key[7] is widened before << 24 so a byte
        // of 0x80 or more cannot overflow int.
        std::uint32_t word = key[4] | key[5] << 8 | key[6] << 16 | static_cast<std::uint32_t>(key[7]) << 24;
        EXPECT_EQ(word >> 8, LUMO_REG_TYPE_MASTER_KEY);
        EXPECT_EQ(Bytes(key + 8, key + 14), Bytes({'N', 'V', 's', 'w', 0, 0}));
    }
}

TEST(LumoVersion, NamesThePrimitivesOfTheGeneration)
{
    Instance i2001 = MakeInstance(LUMO_GOST_2001);
    Instance i2012 = MakeInstance(LUMO_GOST_2012);
    const char* text = nullptr;
    ASSERT_EQ(LUMO_GetAlgorithmLibraryVersion(i2001.get(), &text), LUMO_ERR_OK);
    // The 2001 text is checked exactly, while the 2012 text only has to be non-empty.
    EXPECT_STREQ(text, "<cryptoc:ver:2.0.1>");
    text = nullptr;
    ASSERT_EQ(LUMO_GetAlgorithmLibraryVersion(i2012.get(), &text), LUMO_ERR_OK);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_EQ(LUMO_GetAlgorithmLibraryVersion(i2012.get(), nullptr), LUMO_ERR_INVALID_PARAMETER);
    EXPECT_EQ(LUMO_GetAlgorithmLibraryVersion(i2001.get(), nullptr), LUMO_ERR_INVALID_PARAMETER);
    // A null instance gives LUMO_ERR_INVALID_PARAMETER, unlike the trait-less node above, which
    // gives LUMO_ERR_NO_GOST_TRAITS.
    EXPECT_EQ(LUMO_GetAlgorithmLibraryVersion(nullptr, &text), LUMO_ERR_INVALID_PARAMETER);
    EXPECT_EQ(LUMO_IsTestBuild(), 0);
}

TEST(LumoInit, AgainIsHarmlessAndDeinitKeepsTheLibraryUsable)
{
    // The library is already initialised when this test runs. A further Initialize followed by one
    // DeInitialize must leave it initialised and able to create instances.
    EXPECT_EQ(LUMO_Initialize_Library(), LUMO_ERR_OK);
    EXPECT_EQ(LUMO_DeInitialize_Library(), LUMO_ERR_OK);
    EXPECT_TRUE(LUMO_IsInitialized());
    Instance instance = MakeInstance(LUMO_GOST_2012);
    EXPECT_TRUE(instance);
    nv_alloc_func_ptr_t alloc = nullptr;
    nv_free_func_ptr_t release = nullptr;
    LUMO_GetAlloc(&alloc, &release);
    // The allocator pair reported is the C runtime's malloc and free.
    EXPECT_EQ(alloc, &malloc);
    EXPECT_EQ(release, &free);
}

}  // namespace
}  // namespace lumo_test
