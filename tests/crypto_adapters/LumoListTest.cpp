// The key-registry parameter list: ids, copies of registry bytes, sizes,
// parameters, and the id plan of the registry check.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "LumoLibException.h"
#include "LumoLibWrapper.h"
#include "LumoListWrapper.h"
#include "MessageOf.h"
#include "lumo_test_util.h"

namespace
{
using lumo_test::Bytes;
using nvs::crypto::Lumo;
using nvs::crypto::LumoList;

// Lists exist only while the library is initialised: the first instance
// does that.
class LumoListTest : public ::testing::Test
{
protected:
    Lumo m_lumo{LUMO_GOST_2012};
};

std::string messageOf(const std::function<void()>& f)
{
    return nvs_test::messageOf<nvs::LumoLibException>(f);
}

TEST_F(LumoListTest, HashObjectsTakeTheCallersIds)
{
    LumoList list(true);
    std::vector<HLUMOLISTOBJ> objects;
    unsigned int id = 1;
    for (int file = 0; file < 3; ++file)
        objects.push_back(list.addObjectHash(++id, lumo_test::Pattern(32, static_cast<uint8_t>(file))));
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(LUMO_ParList_GetObjectId(list, objects[i]), i + 2);
}

TEST_F(LumoListTest, IdsAreUniquePerKindByTheirLow16Bits)
{
    LumoList list(true);
    const Bytes hash = lumo_test::Pattern(32, 1);
    const Bytes registry = lumo_test::Pattern(40, 2);
    list.addObjectHash(5, hash);
    EXPECT_EQ(messageOf([&] { list.addObjectHash(65541, hash); }),
              "LumoLibException: LUMO_ParList_AddObjectHash failed : LUMO_ERR_DATA_PROCESSING");
    EXPECT_NE(list.addBufferedReg(5, registry), nullptr);  // another kind
    EXPECT_EQ(messageOf([&] { list.addBufferedReg(65541, registry); }),
              "LumoLibException: LUMO_ParList_AddBufferedReg failed for received byteSeq : LUMO_ERR_DATA_PROCESSING");
    // What the list held stays.
    EXPECT_NE(LUMO_ParList_GetObject(list, 5, nullptr, nullptr), nullptr);
}

TEST_F(LumoListTest, EmptyInputsAreRefusedByTheLibrary)
{
    LumoList list(true);
    EXPECT_EQ(messageOf([&] { list.addBufferedReg(0x7FFFFC, {}); }),
              "LumoLibException: LUMO_ParList_AddBufferedReg failed for received byteSeq : LUMO_ERR_INVALID_PARAMETER");
    EXPECT_EQ(messageOf([&] { list.addObjectHash(2, {}); }),
              "LumoLibException: LUMO_ParList_AddObjectHash failed : LUMO_ERR_INVALID_PARAMETER");
    HLUMOLISTOBJ object = list.addObjectHash(2, lumo_test::Pattern(32, 1));
    EXPECT_EQ(messageOf([&] { list.setObjectProp(object, 17, "x", 0); }),
              "LumoLibException: LUMO_ParList_SetObjectProp failed : LUMO_ERR_INVALID_PARAMETER");
    EXPECT_EQ(messageOf([&] { list.setObjectHashingProp(object, nullptr, 4); }),
              "LumoLibException: LUMO_ParList_SetObjectHashingProp failed : LUMO_ERR_INVALID_PARAMETER");
    // A registry takes no hashing property.
    HLUMOLISTOBJ registry = list.addBufferedReg(3, lumo_test::Pattern(40, 2));
    EXPECT_EQ(messageOf([&] { list.addUnicodeFilenameToHash("a.txt", registry); }),
              "LumoLibException: LUMO_ParList_SetObjectHashingProp failed : LUMO_ERR_INVALID_PARAMETER");
}

TEST_F(LumoListTest, RegistryBytesAreTheListsOwnCopy)
{
    LumoList list(true);
    Bytes bytes = lumo_test::Pattern(100, 3);
    const Bytes original = bytes;
    HLUMOLISTOBJ registry = list.addBufferedReg(0x7FFFFC, bytes);
    for (int more = 0; more < 20; ++more)  // later copies do not move it
        list.addBufferedReg(0x100 + more, lumo_test::Pattern(100, static_cast<uint8_t>(more)));
    bytes.assign(bytes.size(), 0);
    bytes.shrink_to_fit();

    void* address = nullptr;
    uint32_t size = sizeof address;
    ASSERT_EQ(LUMO_ParList_GetObjectProp(list, registry, LUMO_OBJPROP_BUFFER, &address, &size), LUMO_ERR_OK);
    const auto* held = static_cast<const uint8_t*>(address);
    EXPECT_EQ(Bytes(held, held + original.size()), original);
}

// A registry added in place is read where the caller holds it, and is
// refused as a copied one is.
TEST_F(LumoListTest, RegistryBytesAddedInPlaceStayTheCallers)
{
    LumoList list(true);
    const Bytes bytes = lumo_test::Pattern(100, 3);
    HLUMOLISTOBJ registry = list.addBufferedRegInPlace(0x7FFFFC, bytes);
    void* address = nullptr;
    uint32_t size = sizeof address;
    ASSERT_EQ(LUMO_ParList_GetObjectProp(list, registry, LUMO_OBJPROP_BUFFER, &address, &size), LUMO_ERR_OK);
    EXPECT_EQ(address, bytes.data());

    const Bytes none;
    EXPECT_EQ(messageOf([&] { list.addBufferedRegInPlace(3, none); }),
              "LumoLibException: LUMO_ParList_AddBufferedReg failed for received byteSeq : LUMO_ERR_INVALID_PARAMETER");
    EXPECT_EQ(messageOf([&] { list.addBufferedRegInPlace(65532, bytes); }),
              "LumoLibException: LUMO_ParList_AddBufferedReg failed for received byteSeq : LUMO_ERR_DATA_PROCESSING");
}

TEST_F(LumoListTest, SizesBeyond32BitsAreRefusedBeforeTheLibrary)
{
    LumoList list(true);
    HLUMOLISTOBJ object = list.addObjectHash(2, lumo_test::Pattern(32, 1));
    const char data[4] = {};
    // Passed on, the size would be cut to 1 and the call succeed.
    EXPECT_EQ(messageOf([&] { list.setObjectProp(object, 17, data, 0x100000001ul); }),
              "LumoLibException: LUMO_ParList_SetObjectProp failed : LUMO_ERR_INVALID_SIZE "
              "(4294967297 bytes do not fit the library's 32-bit size)");
    EXPECT_THROW(list.setObjectHashingProp(object, data, 0x100000001ul), nvs::LumoLibException);
    uint32_t size = 0;
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list, object, 17, nullptr, &size), LUMO_ERR_PROP_NOT_FOUND);
}

// Whether addBufferedObject accepts a work buffer of type T.
template <class T, class = void> struct AcceptsWorkBuffer : std::false_type
{
};
template <class T>
struct AcceptsWorkBuffer<
    T, std::void_t<decltype(std::declval<LumoList&>().addBufferedObject(0, std::declval<T>(), nullptr, nullptr))>>
    : std::true_type
{
};

// Whether addBufferedRegInPlace accepts registry bytes of type T.
template <class T, class = void> struct AcceptsRegistryInPlace : std::false_type
{
};
template <class T>
struct AcceptsRegistryInPlace<
    T, std::void_t<decltype(std::declval<LumoList&>().addBufferedRegInPlace(0, std::declval<T>()))>> : std::true_type
{
};

TEST_F(LumoListTest, OwnershipIsNeverShared)
{
    static_assert(!std::is_copy_constructible_v<LumoList>);
    static_assert(!std::is_copy_assignable_v<LumoList>);
    // The library writes into the work buffer and keeps its address.
    static_assert(AcceptsWorkBuffer<std::vector<unsigned char>&>::value);
    static_assert(!AcceptsWorkBuffer<std::vector<unsigned char>>::value);
    // It keeps the address of a registry added in place.
    static_assert(AcceptsRegistryInPlace<const std::vector<unsigned char>&>::value);
    static_assert(!AcceptsRegistryInPlace<std::vector<unsigned char>>::value);

    LumoList none(false);  // holds nothing, deletes nothing
    EXPECT_EQ(static_cast<HLUMOLIST>(none), nullptr);
    LumoList list(true);
    list.clean();
    list.clean();
    EXPECT_EQ(static_cast<HLUMOLIST>(list), nullptr);

    // A list a library call creates belongs to the object it was stored in.
    LumoList created(false);
    ASSERT_EQ(LUMO_ParList_Create(created), LUMO_ERR_OK);
    EXPECT_NE(static_cast<HLUMOLIST>(created), nullptr);
}

TEST(LumoListParams, TypeOfText)
{
    const struct
    {
        const char* text;
        int type;
    } kCases[] = {
        {"123", 0},  {"  42 ", 0}, {"\t7\n", 0}, {"", 0},    {"   ", 0},
        {"12a3", 1}, {"-5", 1},    {"+5", 1},    {"4 2", 1}, {"0x10", 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LumoList::getParamType(c.text), c.type);
    }
}

using Filter = nvs::gost::FilterValue::FilterType;

TEST_F(LumoListTest, ParametersAndFilters)
{
    LumoList list(true);
    list.addParam(7, " 42 ");
    list.addParam(8, "text value");
    EXPECT_EQ(messageOf([&] { list.addParam(7, "1"); }),
              "LumoLibException: LUMO_ParList_AddDWordParam failed for param 1 : LUMO_ERR_DATA_PROCESSING");
    EXPECT_EQ(messageOf([&] { list.addParam(0, "x"); }),
              "LumoLibException: LUMO_ParList_AddStrParam failed for param x : LUMO_ERR_INVALID_PARAMETER");

    // The walk stops at the first failure (2 is taken); earlier ones stay.
    list.addParam(2, "taken");
    const std::map<Filter, std::wstring> filters = {
        {Filter(1), L"10"}, {Filter(2), L"\u0444\u0430\u0439\u043B"}, {Filter(5), L"9"}};
    EXPECT_THROW(list.fillWithFilters(filters), nvs::LumoLibException);
    // A filter's value reaches the library as UTF-8 text.
    list.fillWithFilters({{Filter(3), L"\u0444\u0430\u0439\u043B"}});

    const nvs_test::DataTree tree(DATA_Add(nullptr, nullptr, LUMO_PID_KEY | 1, 0, 0));
    HDATA node = tree.get();
    ASSERT_EQ(LUMO_SaveParamsToTypeNode(list, node), LUMO_ERR_OK);
    uint32_t value = 0;
    EXPECT_TRUE(LUMO_GetDwordProp(node, LUMO_PID_DWORD_PARAM | 7, &value));
    EXPECT_EQ(value, 42u);
    char text[16] = {};
    EXPECT_EQ(DATA_Get_Val(node, nullptr, LUMO_PID_STR_PARAM | 8, text, sizeof text), 11u);
    EXPECT_STREQ(text, "text value");
    EXPECT_EQ(DATA_Get_Val(node, nullptr, LUMO_PID_STR_PARAM | 3, text, sizeof text), 9u);
    EXPECT_STREQ(text, "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB");
    EXPECT_TRUE(LUMO_GetDwordProp(node, LUMO_PID_DWORD_PARAM | 1, &value));
    EXPECT_EQ(value, 10u);
    EXPECT_FALSE(LUMO_GetDwordProp(node, LUMO_PID_DWORD_PARAM | 5, &value));
}

// The registry check numbers files 2..N+1 and puts the signature registry at
// N+2, beside the NV (0x7FFFFC) and operable (0x7FFFFA) key registries; the
// library files all of them under their low 16 bits.
TEST_F(LumoListTest, TheLargestFileCountCollidesWithNothing)
{
    const size_t files = Lumo::LumoListKeyId;
    ASSERT_EQ(files, 65527u);
    LumoList list(true);
    const Bytes hash = lumo_test::Pattern(32, 1);
    std::vector<HLUMOLISTOBJ> objects;
    unsigned int id = 1;
    for (size_t file = 0; file < files; ++file)
        objects.push_back(list.addObjectHash(++id, hash));
    HLUMOLISTOBJ nv = list.addBufferedReg(0x7FFFFC, lumo_test::Pattern(40, 2));
    HLUMOLISTOBJ operable = list.addBufferedReg(0x7FFFFA, lumo_test::Pattern(40, 3));
    HLUMOLISTOBJ signature = list.addBufferedReg(++id, lumo_test::Pattern(40, 4));
    EXPECT_EQ(id, 65529u);

    // Every id finds its own node: none is 0 or shared.
    EXPECT_EQ(LUMO_ParList_GetObject(list, 2, nullptr, nullptr), objects.front());
    EXPECT_EQ(LUMO_ParList_GetObject(list, 65528, nullptr, nullptr), objects.back());
    EXPECT_EQ(LUMO_ParList_GetObject(list, 65529, nullptr, nullptr), signature);
    EXPECT_EQ(LUMO_ParList_GetObject(list, 0xFFFA, nullptr, nullptr), operable);
    EXPECT_EQ(LUMO_ParList_GetObject(list, 0xFFFC, nullptr, nullptr), nv);

    // One file more and the signature registry would take the operable
    // registry's id.
    list.addObjectHash(65529, hash);  // file 65,528
    EXPECT_EQ(messageOf([&] { list.addBufferedReg(65530, lumo_test::Pattern(40, 5)); }),
              "LumoLibException: LUMO_ParList_AddBufferedReg failed for received byteSeq : LUMO_ERR_DATA_PROCESSING");
}
}  // namespace
