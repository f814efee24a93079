// Parameter lists, list objects and the fresh-id generator.
#include "lumo_test_util.h"

namespace lumo_test
{
namespace
{

// A 64-byte static work buffer for buffered objects. The tests here only pass its address and
// size, and compare that address with what the list reports.
std::uint8_t g_buffer[64];
// The fixed 32-byte digest held by every object AddHash creates; GetObjectCopiesTheValue compares
// the copied value against it.
const Bytes kHash = Pattern(32, 1);

// Adds a hash object holding kHash under id. It returns null when the list refuses it, for example
// for a duplicate id.
HLUMOLISTOBJ AddHash(HLUMOLIST list, std::uint32_t id)
{
    return LUMO_ParList_AddObjectHash(list, id, kHash.data(), static_cast<std::uint32_t>(kHash.size()));
}

TEST(LumoList, LastErrorFollowsTheOperations)
{
    List list = MakeList();
    // A new list reports OK before any operation.
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_OK);
    // A null buffer with a nonzero size is refused, and so is a zero size with a real buffer.
    EXPECT_EQ(LUMO_ParList_AddBufferedObject(list.get(), 1, nullptr, 10, nullptr, nullptr), nullptr);
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_INVALID_PARAMETER);
    EXPECT_EQ(LUMO_ParList_AddBufferedObject(list.get(), 1, g_buffer, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_INVALID_PARAMETER);
    // A successful add resets the last error to OK, so the last error reflects only the most
    // recent call.
    EXPECT_NE(LUMO_ParList_AddBufferedObject(list.get(), 1, g_buffer, sizeof g_buffer, nullptr, nullptr), nullptr);
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_OK);
    // The two null cases report different codes: Delete gives DATA_PROCESSING, while Create gives
    // INVALID_PARAMETER.
    EXPECT_EQ(LUMO_ParList_Delete(nullptr), LUMO_ERR_DATA_PROCESSING);
    EXPECT_EQ(LUMO_ParList_Create(nullptr), LUMO_ERR_INVALID_PARAMETER);
}

TEST(LumoList, IdsAreUniquePerKindInTheirLow16Bits)
{
    List list = MakeList();
    EXPECT_NE(AddHash(list.get(), 1), nullptr);
    // Same kind, same low 16 bits.
    EXPECT_EQ(AddHash(list.get(), 0x10001), nullptr);
    // The refused duplicate sets DATA_PROCESSING as the last error.
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_DATA_PROCESSING);
    // Another kind may share the id.
    EXPECT_NE(LUMO_ParList_AddBufferedReg(list.get(), 1, g_buffer, sizeof g_buffer, nullptr, nullptr), nullptr);
    // Lookups compare the whole id with the stored 16 bits.
    std::uint32_t size = 0;
    EXPECT_EQ(LUMO_ParList_GetObject(list.get(), 0x10001, nullptr, &size), nullptr);
    // The miss is reported as OBJECT_NOT_FOUND rather than returning object 1.
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_OBJECT_NOT_FOUND);
}

TEST(LumoList, IdZeroPicksFreshIdsInOrder)
{
    List list = MakeList();
    // Fresh ids start at 0x1000 and rise by 0x1000 for each object of the same kind.
    const std::uint32_t kExpected[] = {0x1000, 0x2000, 0x3000};
    for (std::uint32_t expected : kExpected)
    {
        SCOPED_TRACE(expected);
        HLUMOLISTOBJ obj = LUMO_ParList_AddBufferedObject(list.get(), 0, g_buffer, sizeof g_buffer, nullptr, nullptr);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(LUMO_ParList_GetObjectId(list.get(), obj), expected);
    }
    HLUMOLISTOBJ hash = AddHash(list.get(), 0);
    // The hash object gets 0x1000 even though three buffered objects exist, because fresh ids are
    // counted separately for each kind.
    EXPECT_EQ(LUMO_ParList_GetObjectId(list.get(), hash), 0x1000u);
}

TEST(LumoUniqueId, WalksNibblesFromTheLowest)
{
    HDATA root = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
    ASSERT_NE(root, nullptr);
    // 0x1000 ... 0xF000, then the next nibble up: 0x0100, 0x1100, ...
    std::vector<std::uint32_t> ids;
    // Seventeen ids: the first 15 are 0x1000 to 0xF000, and the last two show what comes after
    // those are used up.
    for (int i = 0; i < 17; ++i)
    {
        TPX_dword pid = LUMO_FindUniquePID(root, LUMO_OBJ_HASH);
        ASSERT_NE(pid, 0u);
        // The kind occupies the high 16 bits of the returned pid and the fresh id the low 16, so
        // both are split out here.
        EXPECT_EQ(pid & 0xFFFF0000u, LUMO_OBJ_HASH);
        ids.push_back(pid & 0xFFFF);
        // Each id is added under root so the next call sees it as taken; without this, every call
        // would return 0x1000.
        ASSERT_NE(DATA_Add(root, nullptr, pid, 0, 0), nullptr);
    }
    EXPECT_EQ(ids[0], 0x1000u);
    EXPECT_EQ(ids[1], 0x2000u);
    EXPECT_EQ(ids[14], 0xF000u);
    // Once 0x1000 to 0xF000 are all taken, the next id is 0x0100, and the one after that is
    // 0x1100.
    EXPECT_EQ(ids[15], 0x0100u);
    EXPECT_EQ(ids[16], 0x1100u);
    DATA_Remove(root, nullptr);
}

TEST(LumoUniqueId, IgnoresOtherClassesAndSeesEveryLevel)
{
    HDATA root = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
    // Another class with id 0x1000 does not take 0x1000.
    ASSERT_NE(DATA_Add(root, nullptr, LUMO_OBJ_BUFFER | 0x1000, 0, 0), nullptr);
    // 0x1000 is already used, but under LUMO_OBJ_BUFFER, so it is still free for the hash kind.
    EXPECT_EQ(LUMO_FindUniquePID(root, LUMO_OBJ_HASH), LUMO_OBJ_HASH | 0x1000);
    // The same class two levels down does.
    HDATA child = DATA_Add(root, nullptr, LUMO_PID_KEY_REG, 0, 0);
    ASSERT_NE(DATA_Add(child, nullptr, LUMO_OBJ_HASH | 0x1000, 0, 0), nullptr);
    EXPECT_EQ(LUMO_FindUniquePID(root, LUMO_OBJ_HASH), LUMO_OBJ_HASH | 0x2000);
    // A null root yields 0, which is not a valid fresh id.
    EXPECT_EQ(LUMO_FindUniquePID(nullptr, LUMO_OBJ_HASH), 0u);
    DATA_Remove(root, nullptr);
}

TEST(LumoList, ErrorWalkReportsUncheckedObjects)
{
    List list = MakeList();
    HLUMOLISTOBJ a = AddHash(list.get(), 2);
    HLUMOLISTOBJ b = AddHash(list.get(), 3);
    ASSERT_NE(LUMO_ParList_AddDWordParam(list.get(), 7, 42), nullptr);
    std::uint32_t code = 0;
    // A fresh hash object reports LIB_CODE_HACKED until a result is set. The first such object in
    // list order is id 2, and code receives its status. The parameter 7 is never reported.
    EXPECT_EQ(LUMO_ParList_GetFirstObjectError(list.get(), &code), 2u);
    EXPECT_EQ(code, LUMO_ERR_LIB_CODE_HACKED);
    // GetNextObjectError looks for the next erroring object after the one with the given id. After
    // 3 there is none, and an unknown id such as 99 also gives 0.
    EXPECT_EQ(LUMO_ParList_GetNextObjectError(list.get(), 2, &code), 3u);
    EXPECT_EQ(LUMO_ParList_GetNextObjectError(list.get(), 3, &code), 0u);
    EXPECT_EQ(LUMO_ParList_GetNextObjectError(list.get(), 99, &code), 0u);
    // A status of OK is no error.
    ASSERT_EQ(LUMO_SetDwordProp(LUMO_NODE(a), LUMO_PID_RESULT, LUMO_ERR_OK), LUMO_ERR_OK);
    // Once object 2 has status OK it is skipped, so object 3 becomes the first error.
    EXPECT_EQ(LUMO_ParList_GetFirstObjectError(list.get(), &code), 3u);
    ASSERT_EQ(LUMO_SetDwordProp(LUMO_NODE(b), LUMO_PID_RESULT, LUMO_ERR_OK), LUMO_ERR_OK);
    EXPECT_EQ(LUMO_ParList_GetFirstObjectError(list.get(), &code), 0u);
    // A null list gives 0, the same value as "no error".
    EXPECT_EQ(LUMO_ParList_GetFirstObjectError(nullptr, &code), 0u);
}

// Look-ups by id in a list long enough to be indexed give what a walk of
// the list gives: the first object in list order with that id, whatever its
// kind ("tied" objects of different kinds share an id), never a parameter.
HDATA WalkFind(HDATA from, std::uint32_t id)
{
    // LUMO_IsObject returns OK only for objects, so parameters are skipped. Only the low 16 bits
    // of the stored id are compared.
    for (HDATA n = from; n != nullptr; n = DATA_Get_Next(n, nullptr))
        if (LUMO_IsObject(n) == LUMO_ERR_OK && (DATA_Get_Id(n, nullptr) & 0xFFFFu) == id)
            return n;
    return nullptr;
}

// Reference for GetNextObjectError. For each object with the given id, in list order, it scans the
// later objects for the first one whose result property reads back and is not OK. If the first
// match has no such follower, it tries the next object with that id.
std::uint32_t WalkNextError(HDATA list, std::uint32_t id)
{
    // 0 and ids wider than 16 bits return 0 without a walk.
    if (id == 0 || id > 0xFFFFu)
        return 0;
    for (HDATA start = WalkFind(DATA_Get_FirstEx(list, nullptr, 0), id); start != nullptr;
         start = WalkFind(DATA_Get_Next(start, nullptr), id))
    {
        for (HDATA n = DATA_Get_Next(start, nullptr); n != nullptr; n = DATA_Get_Next(n, nullptr))
        {
            std::uint32_t status = 0;
            if (LUMO_IsObject(n) == LUMO_ERR_OK && LUMO_GetDwordProp(n, LUMO_PID_RESULT, &status) &&
                status != LUMO_ERR_OK)
                return DATA_Get_Id(n, nullptr) & 0xFFFFu;
        }
    }
    return 0;
}

void ExpectLookupsAsAWalk(HLUMOLIST list)
{
    // Ids 1 to 400 cover the filled range 2 to 301, the ties at 7 and 200, and misses at 1 and 302
    // to 400.
    for (std::uint32_t id = 1; id <= 400; ++id)
    {
        SCOPED_TRACE(id);
        HDATA expected = WalkFind(DATA_Get_FirstEx(LUMO_NODE(list), nullptr, 0), id);
        EXPECT_EQ(LUMO_NODE(LUMO_ParList_GetObject(list, id, nullptr, nullptr)), expected);
        std::uint32_t code = 0;
        EXPECT_EQ(LUMO_ParList_GetNextObjectError(list, id, &code), WalkNextError(LUMO_NODE(list), id));
    }
    // 0x10007 has the same low 16 bits as 7, but the whole id is compared, so nothing is found.
    EXPECT_EQ(LUMO_ParList_GetObject(list, 0x10007, nullptr, nullptr), nullptr);
}

TEST(LumoList, LongListsFindTiedObjectsInListOrder)
{
    List list = MakeList();
    // The registry with id 7 is added before hash 7, so a lookup of 7 must return the registry.
    HLUMOLISTOBJ early_reg = LUMO_ParList_AddBufferedReg(list.get(), 7, g_buffer, 8, nullptr, nullptr);
    ASSERT_NE(early_reg, nullptr);
    // The vector has 302 entries so that hashes[id] can be indexed directly by ids 2 to 301.
    std::vector<HLUMOLISTOBJ> hashes(302);
    for (std::uint32_t id = 2; id <= 301; ++id)
    {
        hashes[id] = AddHash(list.get(), id);
        ASSERT_NE(hashes[id], nullptr);
        // For ids 50, 100, ... 300, a parameter with id 51, 101, ... 301 is inserted. These ids
        // are also object ids, so an index that returned parameters would break lookups.
        if (id % 50 == 0)
        {
            ASSERT_NE(LUMO_ParList_AddDWordParam(list.get(), id + 1, id), nullptr);
        }
    }
    // The buffered object with id 200 comes after hash 200. The two tie, and hash 200 wins because
    // it comes first in list order.
    HLUMOLISTOBJ late_buffer = LUMO_ParList_AddBufferedObject(list.get(), 200, g_buffer, 8, nullptr, nullptr);
    ASSERT_NE(late_buffer, nullptr);
    EXPECT_EQ(AddHash(list.get(), 0x10000 + 150), nullptr);  // same kind, same low 16 bits

    EXPECT_EQ(LUMO_ParList_GetObject(list.get(), 7, nullptr, nullptr), early_reg);
    EXPECT_EQ(LUMO_ParList_GetObject(list.get(), 200, nullptr, nullptr), hashes[200]);
    ExpectLookupsAsAWalk(list.get());

    // Statuses of OK are passed over by the error walk; removals leave the
    // tie's other member to be found.
    for (std::uint32_t id = 2; id <= 301; id += 3)
        ASSERT_EQ(LUMO_SetDwordProp(LUMO_NODE(hashes[id]), LUMO_PID_RESULT, LUMO_ERR_OK), LUMO_ERR_OK);
    ExpectLookupsAsAWalk(list.get());
    // With hash 200 gone, the later buffered object is now the first with id 200.
    EXPECT_EQ(LUMO_ParList_RemoveObjectByH(list.get(), hashes[200]), LUMO_ERR_OK);
    EXPECT_EQ(LUMO_ParList_GetObject(list.get(), 200, nullptr, nullptr), late_buffer);
    // Removing by id takes out every object with id 7, the registry and hash 7 alike, so nothing
    // with id 7 remains.
    EXPECT_EQ(LUMO_ParList_RemoveObjectById(list.get(), 7), LUMO_ERR_OK);
    EXPECT_EQ(LUMO_ParList_GetObject(list.get(), 7, nullptr, nullptr), nullptr);
    ExpectLookupsAsAWalk(list.get());
}

TEST(LumoList, ObjectPropertiesFollowTheSizeProtocol)
{
    List list = MakeList();
    HLUMOLISTOBJ obj = AddHash(list.get(), 5);
    const Bytes name = Text("file.bin");
    // 17 is an ordinary user property id, and the value is the 8 bytes of "file.bin".
    ASSERT_EQ(LUMO_ParList_SetObjectProp(list.get(), obj, 17, name.data(), 8), LUMO_ERR_OK);

    std::uint32_t size = 0;
    // A null buffer returns only the value's size.
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, 17, nullptr, &size), LUMO_ERR_OK);
    EXPECT_EQ(size, 8u);
    Bytes out(8);
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, 17, out.data(), &size), LUMO_ERR_OK);
    EXPECT_EQ(out, name);
    // Replacing keeps one value.
    ASSERT_EQ(LUMO_ParList_SetObjectProp(list.get(), obj, 17, "ab", 2), LUMO_ERR_OK);
    size = 0;
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, 17, nullptr, &size), LUMO_ERR_OK);
    EXPECT_EQ(size, 2u);

    // Status: a 3-byte buffer is too small; an OK status is not reported.
    std::uint8_t small[3];
    size = sizeof small;
    // The status is a 4-byte value. A 3-byte buffer fails with INVALID_SIZE, and size comes back
    // as 4, the size needed.
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, LUMO_OBJPROP_STATUS, small, &size), LUMO_ERR_INVALID_SIZE);
    EXPECT_EQ(size, 4u);
    std::uint32_t status = 0;
    size = 4;
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, LUMO_OBJPROP_STATUS, &status, &size), LUMO_ERR_OK);
    // A fresh hash object's status reads as LIB_CODE_HACKED, the same value the error walk
    // reports.
    EXPECT_EQ(status, LUMO_ERR_LIB_CODE_HACKED);
    ASSERT_EQ(LUMO_SetDwordProp(LUMO_NODE(obj), LUMO_PID_RESULT, LUMO_ERR_OK), LUMO_ERR_OK);
    // Once the result is OK the status is reported as not found, so callers see only failing
    // statuses.
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, LUMO_OBJPROP_STATUS, &status, &size),
              LUMO_ERR_PROP_NOT_FOUND);

    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, 99, nullptr, &size), LUMO_ERR_PROP_NOT_FOUND);
    // A null size pointer is refused even for a plain size query.
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, 17, nullptr, nullptr), LUMO_ERR_INVALID_PARAMETER);
    // A hash object has no buffer address.
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, LUMO_OBJPROP_BUFFER, nullptr, &size),
              LUMO_ERR_PROP_NOT_FOUND);
    // The reserved ids are read from the object; they cannot be set.
    void* address = nullptr;
    EXPECT_EQ(LUMO_ParList_SetObjectProp(list.get(), obj, LUMO_OBJPROP_BUFFER, &address, 8),
              LUMO_ERR_INVALID_PARAMETER);
}

TEST(LumoList, BufferedObjectsReportBufferAndContext)
{
    List list = MakeList();
    // context is used only for its address. Nothing in this test drives the callback.
    int context = 0;
    HLUMOLISTOBJ obj =
        LUMO_ParList_AddBufferedObject(list.get(), 4, g_buffer, sizeof g_buffer, &StreamSource::Callback, &context);
    ASSERT_NE(obj, nullptr);
    void* address = nullptr;
    // BUFFER and CONTEXT return a pointer value, so the buffer must hold sizeof(void*) bytes.
    std::uint32_t size = sizeof address;
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, LUMO_OBJPROP_BUFFER, &address, &size), LUMO_ERR_OK);
    EXPECT_EQ(address, static_cast<void*>(g_buffer));
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, LUMO_OBJPROP_CONTEXT, &address, &size), LUMO_ERR_OK);
    EXPECT_EQ(address, static_cast<void*>(&context));
    LUMO_BufferedObject o;
    // LUMO_GetBufferedObject reads the same record straight from the node, giving the size and
    // callback given when the object was added.
    ASSERT_TRUE(LUMO_GetBufferedObject(LUMO_NODE(obj), &o));
    EXPECT_EQ(o.size, sizeof g_buffer);
    EXPECT_EQ(o.callback, &StreamSource::Callback);
    // No signature position is cached yet.
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), obj, LUMO_OBJPROP_SIGN_POS_2012, nullptr, &size),
              LUMO_ERR_PROP_NOT_FOUND);
}

TEST(LumoList, GetObjectCopiesTheValue)
{
    List list = MakeList();
    HLUMOLISTOBJ obj = AddHash(list.get(), 9);
    std::uint32_t size = 0;
    // With a null buffer the call returns the object handle and sets size to 32.
    EXPECT_EQ(LUMO_ParList_GetObject(list.get(), 9, nullptr, &size), obj);
    EXPECT_EQ(size, 32u);
    Bytes small(16);
    size = 16;
    // A buffer that is too small returns null, sets INVALID_SIZE as the last error, and reports
    // the 32 bytes needed in size.
    EXPECT_EQ(LUMO_ParList_GetObject(list.get(), 9, small.data(), &size), nullptr);
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_INVALID_SIZE);
    EXPECT_EQ(size, 32u);
    Bytes out(32);
    EXPECT_EQ(LUMO_ParList_GetObject(list.get(), 9, out.data(), &size), obj);
    EXPECT_EQ(out, kHash);
    // Id 0 is refused for lookups with INVALID_PARAMETER.
    EXPECT_EQ(LUMO_ParList_GetObject(list.get(), 0, nullptr, &size), nullptr);
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_INVALID_PARAMETER);
}

TEST(LumoList, WalksObjectsAndParametersApart)
{
    List list = MakeList();
    // Parameters and objects alternate and share ids 1 and 2, so each walk must skip the other
    // kind.
    HLUMOLISTOBJ p1 = LUMO_ParList_AddStrParam(list.get(), 1, "text");
    HLUMOLISTOBJ o1 = AddHash(list.get(), 1);
    HLUMOLISTOBJ p2 = LUMO_ParList_AddBinaryPtrParam(list.get(), 2, "xy", 2);
    HLUMOLISTOBJ o2 = LUMO_ParList_AddBufferedReg(list.get(), 2, g_buffer, 8, nullptr, nullptr);
    ASSERT_TRUE(p1 && o1 && p2 && o2);
    // The object walk never stops on a parameter. Running past the last object returns null and
    // sets OBJECT_NOT_FOUND.
    EXPECT_EQ(LUMO_ParList_GetFirstObject(list.get()), o1);
    EXPECT_EQ(LUMO_ParList_GetNextObject(list.get(), o1), o2);
    EXPECT_EQ(LUMO_ParList_GetNextObject(list.get(), o2), nullptr);
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(LUMO_ParList_GetFirstParam(list.get(), nullptr), p1);
    EXPECT_EQ(LUMO_ParList_GetNextParam(list.get(), p1), p2);
    EXPECT_EQ(LUMO_ParList_GetNextParam(list.get(), p2), nullptr);
    EXPECT_EQ(LUMO_ParList_GetFirstParam(list.get(), p1), nullptr);
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_OBJECT_NOT_FOUND);
    // A parameter has no object id and reports 0.
    EXPECT_EQ(LUMO_ParList_GetObjectId(list.get(), p1), 0u);
    // Parameter ids must not be 0, values must be given, ids are unique.
    EXPECT_EQ(LUMO_ParList_AddDWordParam(list.get(), 0, 1), nullptr);
    EXPECT_EQ(LUMO_ParList_AddStrParam(list.get(), 3, nullptr), nullptr);
    // Id 1 is already used by parameter p1, so it is refused even though the refusal codes are
    // checked only here, after all three adds.
    EXPECT_EQ(LUMO_ParList_AddStrParam(list.get(), 1, "again"), nullptr);
    EXPECT_EQ(LUMO_ParList_GetLastError(list.get()), LUMO_ERR_DATA_PROCESSING);
}

TEST(LumoList, RemovingById)
{
    List list = MakeList();
    AddHash(list.get(), 6);
    LUMO_ParList_AddBufferedReg(list.get(), 6, g_buffer, 8, nullptr, nullptr);
    HLUMOLISTOBJ keep = AddHash(list.get(), 7);
    // A single call removes both objects that share id 6.
    EXPECT_EQ(LUMO_ParList_RemoveObjectById(list.get(), 6), LUMO_ERR_OK);
    EXPECT_EQ(LUMO_ParList_GetFirstObject(list.get()), keep);
    EXPECT_EQ(LUMO_ParList_GetNextObject(list.get(), keep), nullptr);
    // A second removal finds nothing with id 6.
    EXPECT_EQ(LUMO_ParList_RemoveObjectById(list.get(), 6), LUMO_ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(LUMO_ParList_RemoveObjectByH(list.get(), keep), LUMO_ERR_OK);
    EXPECT_EQ(LUMO_ParList_GetFirstObject(list.get()), nullptr);
}

TEST(LumoList, HashingPropertiesOnlyOnHashableObjects)
{
    List list = MakeList();
    HLUMOLISTOBJ reg = LUMO_ParList_AddBufferedReg(list.get(), 1, g_buffer, 8, nullptr, nullptr);
    HLUMOLISTOBJ obj = AddHash(list.get(), 1);
    // A registry object cannot take hashing properties, and a null value is refused.
    EXPECT_EQ(LUMO_ParList_SetObjectHashingProp(list.get(), reg, "n", 1), LUMO_ERR_INVALID_PARAMETER);
    EXPECT_EQ(LUMO_ParList_SetObjectHashingProp(list.get(), obj, nullptr, 1), LUMO_ERR_INVALID_PARAMETER);
    EXPECT_EQ(LUMO_ParList_SetObjectHashingProp(list.get(), obj, "n", 1), LUMO_ERR_OK);
    EXPECT_EQ(LUMO_ParList_SetObjectHashingProp(list.get(), obj, "m", 1), LUMO_ERR_OK);
    // Two properties under distinct ids of the hashing class, in order.
    HPROP first = PROP_Get_Next(DATA_Get_First_Prop(LUMO_NODE(obj), nullptr));
    std::vector<TPX_dword> hashing;
    for (HPROP p = first; p != nullptr; p = PROP_Get_Next(p))
        if ((PROP_Get_Id(p) & 0xFFFF0000u) == LUMO_PID_HASHING_PROP)
            hashing.push_back(PROP_Get_Id(p));
    ASSERT_EQ(hashing.size(), 2u);
    // The two properties get different ids, so the second is stored alongside the first and does
    // not replace it.
    EXPECT_NE(hashing[0], hashing[1]);
}

TEST(LumoUtil, RegistryRootFlags)
{
    HDATA root = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
    LUMO_SetObjTypeProp(root, 5);
    // The second call leaves the type at 5, because an existing type is not overwritten.
    LUMO_SetObjTypeProp(root, 6);
    std::uint32_t type = 0;
    ASSERT_TRUE(LUMO_GetDwordProp(root, LUMO_PID_REG_OBJ_TYPE, &type));
    EXPECT_EQ(type, 5u);  // an existing type is kept
    LUMO_SetIsSpecialProp(root, 1);
    EXPECT_NE(DATA_Find_Prop(root, nullptr, LUMO_PID_REG_IS_SPECIAL), nullptr);
    // Setting 0 removes the property rather than storing a zero.
    LUMO_SetIsSpecialProp(root, 0);
    EXPECT_EQ(DATA_Find_Prop(root, nullptr, LUMO_PID_REG_IS_SPECIAL), nullptr);
    DATA_Remove(root, nullptr);
}

TEST(LumoUtil, SaveParamsCopiesParametersOnly)
{
    List list = MakeList();
    LUMO_ParList_AddDWordParam(list.get(), 1, 0x1234);
    AddHash(list.get(), 1);
    LUMO_ParList_AddStrParam(list.get(), 2, "abc");
    LUMO_ParList_AddBinaryPtrParam(list.get(), 3, "\x01\x02", 2);
    HDATA node = DATA_Add(nullptr, nullptr, LUMO_PID_KEY | 1, 0, 0);
    // Each parameter is stored on node as a property whose id combines its kind with its parameter
    // id, for example LUMO_PID_DWORD_PARAM | 1.
    ASSERT_EQ(LUMO_SaveParamsToTypeNode(list.get(), node), LUMO_ERR_OK);
    std::uint32_t v = 0;
    EXPECT_TRUE(LUMO_GetDwordProp(node, LUMO_PID_DWORD_PARAM | 1, &v));
    EXPECT_EQ(v, 0x1234u);
    char text[8] = {};
    // DATA_Get_Val returns 4, the length of "abc" including its closing zero.
    EXPECT_EQ(DATA_Get_Val(node, nullptr, LUMO_PID_STR_PARAM | 2, text, sizeof text), 4u);
    EXPECT_STREQ(text, "abc");
    Bytes bin(2);
    EXPECT_TRUE(LUMO_GetBinProp(node, LUMO_PID_BINARY_PARAM | 3, bin.data(), 2));
    EXPECT_EQ(bin, Bytes({1, 2}));
    // The hash object, which also has id 1, is not copied.
    EXPECT_EQ(DATA_Find_Prop(node, nullptr, LUMO_OBJ_HASH | 1), nullptr);
    // A null list is accepted and copies nothing.
    EXPECT_EQ(LUMO_SaveParamsToTypeNode(nullptr, node), LUMO_ERR_OK);
    DATA_Remove(node, nullptr);
}

}  // namespace
}  // namespace lumo_test
