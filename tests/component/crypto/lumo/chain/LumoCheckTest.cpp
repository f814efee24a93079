// Checking objects against a prepared set: pinned entries, embedded
// signatures, statuses and signed-by, and the early failures.
#include "chain_util.h"

#include <random>

namespace chain_test
{
namespace
{

// Reads the object's 4-byte status property; when it cannot be read the helper yields LUMO_ERR_OK,
// so an object that was never stamped reads the same as one that passed.
std::uint32_t Status(HLUMOLIST list, HLUMOLISTOBJ o)
{
    std::uint32_t v = 0, size = 4;
    return LUMO_ParList_GetObjectProp(list, o, LUMO_OBJPROP_STATUS, &v, &size) == LUMO_ERR_OK ? v : LUMO_ERR_OK;
}

// An instance with the sample files' registry set prepared.
struct Prepared
{
    Hierarchy h = MakeHierarchy(LUMO_GOST_2012);
    std::vector<File> files = SampleFiles();
    // Members are initialised in declaration order, and the signed hash registry is built from h
    // and files, so both must stay declared above this line; the three buffers are owned here and
    // must outlive the lists that point into them.
    Bytes nv = h.nvRegistry, operable = h.operableRegistry, hashes = nvs::v1fixture::SignedHashRegistry(h, files);
    Instance instance = MakeInstance(LUMO_GOST_2012);

    // Registers the NV key, operable key and signed hash registries in one list and prepares them
    // into the instance; every test that uses this object relies on that set, and a failure here
    // is only recorded, not fatal.
    Prepared()
    {
        List list = MakeList();
        LUMO_ParList_AddBufferedReg(list.get(), 0x7FFFFC, nv.data(), Size32(nv), nullptr, nullptr);
        LUMO_ParList_AddBufferedReg(list.get(), 0x7FFFFA, operable.data(), Size32(operable), nullptr, nullptr);
        LUMO_ParList_AddBufferedReg(list.get(), 9, hashes.data(), Size32(hashes), nullptr, nullptr);
        EXPECT_EQ(LUMO_PrepareRegsSet(instance.get(), list.get(), 0), LUMO_ERR_OK);
    }

    // Builds the entry hash from the file's name and content the same way the signed hash registry
    // is made, and adds it as a 32-byte hash object under the given id; the handle is kept to read
    // status and signed-by after the check.
    HLUMOLISTOBJ AddFile(HLUMOLIST list, std::uint32_t id, const File& f)
    {
        const Bytes entry = nvs::v1fixture::FileEntryHash(LUMO_GOST_2012, f.name, f.content);
        return LUMO_ParList_AddObjectHash(list, id, entry.data(), 32);
    }
};

// The file added is files[1] under id 2, so only pin index 1 matches its entry; pin 0 names
// files[0]'s entry and pin 3 lies past the three entries, and both report not all objects found
// with the object stamped INVALID_SIGN.
TEST(LumoCheckObjects, PinnedEntryIndex)
{
    Prepared p;
    struct Case
    {
        const char* what;
        std::uint32_t index;
        std::uint32_t check, status;
    } cases[] = {
        {"the file's own entry", 1, LUMO_ERR_OK, LUMO_ERR_OK},
        {"another file's entry", 0, LUMO_ERR_NOT_ALL_OBJECTS_FOUND, LUMO_ERR_INVALID_SIGN},
        {"one past the last entry", 3, LUMO_ERR_NOT_ALL_OBJECTS_FOUND, LUMO_ERR_INVALID_SIGN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        List list = MakeList();
        HLUMOLISTOBJ o = p.AddFile(list.get(), 2, p.files[1]);
        // The pin is a 4-byte property set before the check, so the object is compared with that
        // entry alone.
        LUMO_ParList_SetObjectProp(list.get(), o, LUMO_OBJPROP_REG_INDEX, &c.index, 4);
        EXPECT_EQ(Name(LUMO_CheckObjectsUsingRegsSet(p.instance.get(), list.get(), 0)), Name(c.check));
        EXPECT_EQ(Name(Status(list.get(), o)), Name(c.status));
    }
    // Before the embedded-signature stages an index past the registry is
    // reported as such.
    HDATA container = LUMO_FindInstanceChild(p.instance.get(), LUMO_PID_HASH_REGS | kType, LUMO_APP_HASH_REG);
    HDATA reg = DATA_Get_FirstEx(container, nullptr, 0);
    HDATA set = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
    const Bytes entry = nvs::v1fixture::FileEntryHash(LUMO_GOST_2012, p.files[1].name, p.files[1].content);
    HDATA object = DATA_Add(set, nullptr, LUMO_OBJ_HASH | 2, reinterpret_cast<TPX_size_t>(entry.data()), 32);
    const std::uint32_t index = 3;
    LUMO_SetBinProp(object, LUMO_CALLER_PID(LUMO_OBJPROP_REG_INDEX), &index, 4);
    EXPECT_EQ(Name(LUMO_CheckObjectByHashRegData(p.instance.get(), reg, object, nullptr)), "LUMO_ERR_HASH_NOT_FOUND");
    std::uint32_t status = 0;
    // The object's result property holds the detailed reason, apart from the call's own return
    // value.
    LUMO_GetDwordProp(object, LUMO_PID_RESULT, &status);
    EXPECT_EQ(Name(status), "LUMO_ERR_OUT_OF_RANGE");
    // Only the standalone set is freed here; the registry node belongs to the instance.
    DATA_Remove(set, nullptr);
}

// Many objects against one registry, in either of its two forms: only an
// entry of the full hash length that equals an object's hash vouches for it,
// whatever the order of entries and objects; a pinned object is compared
// with its own entry alone.
TEST(LumoCheckObjects, ManyObjectsAgainstOneRegistry)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    std::vector<Bytes> hashes;
    for (std::uint8_t i = 0; i < 8; ++i)
        hashes.push_back(lumo_test::Pattern(32, static_cast<std::uint8_t>(40 + i)));
    const Bytes prefix(hashes[1].begin(), hashes[1].begin() + 16);  // a shorter entry: vouches for nothing
    Bytes longer = hashes[2];
    longer.push_back(0);  // a longer entry: vouches for nothing
    // Entry indices 0 to 6 hold hash 5, the 16-byte prefix of hash 1, hash 0, the 33-byte copy of
    // hash 2, hash 3 twice and hash 4; hash 6 is left out and hash 7 is never used.
    const std::vector<Bytes> entries = {hashes[5], prefix, hashes[0], longer, hashes[3], hashes[3], hashes[4]};

    struct Object
    {
        const char* what;
        std::size_t hash;
        int pin;  // -1: none
        bool vouched;
    } const kObjects[] = {
        {"entry after its object", 0, -1, true},
        {"only a prefix listed", 1, -1, false},
        {"only a longer entry listed", 2, -1, false},
        {"listed twice", 3, -1, true},
        {"last entry", 4, -1, true},
        {"first entry", 5, -1, true},
        {"not listed", 6, -1, false},
        {"pinned to its own entry", 0, 2, true},
        {"listed, but pinned to another entry", 4, 0, false},
    };
    // Both registry forms must leave the same survivors: the object pinned to 2 has hash 0 and
    // entry 2 is hash 0, so it is vouched, while the one pinned to 0 has hash 4 but entry 0 is
    // hash 5, so it stays although hash 4 is listed at index 6.
    for (const bool as_array : {true, false})
    {
        SCOPED_TRACE(as_array ? "hash array" : "entry nodes");
        HDATA reg = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
        ASSERT_NE(reg, nullptr);
        if (as_array)
        {
            HPROP array = DATA_Add_Prop(reg, nullptr, LUMO_PID_HASH_ARRAY, 0, 0);
            ASSERT_NE(array, nullptr);
            for (const Bytes& e : entries)
                ASSERT_EQ(PROP_Arr_Insert(array, 0xFFFFFFFFu, e.data(), e.size()), e.size());
        }
        else
        {
            // Entry nodes get ids counting up from 1 so each child is distinct.
            std::uint32_t id = 1;
            for (const Bytes& e : entries)
                ASSERT_NE(
                    DATA_Add(reg, nullptr, LUMO_OBJ_HASH | id++, reinterpret_cast<TPX_size_t>(e.data()), e.size()),
                    nullptr);
        }
        HDATA set = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
        std::vector<TPX_dword> left;
        // Object ids start at 2 and rise by one per object; the ids of objects expected to stay
        // are recorded in order for the comparison below.
        std::uint32_t id = 2;
        for (const Object& o : kObjects)
        {
            const Bytes& h = hashes[o.hash];
            HDATA object = DATA_Add(set, nullptr, LUMO_OBJ_HASH | id, reinterpret_cast<TPX_size_t>(h.data()), 32);
            ASSERT_NE(object, nullptr);
            if (o.pin >= 0)
            {
                const std::uint32_t index = static_cast<std::uint32_t>(o.pin);
                LUMO_SetBinProp(object, LUMO_CALLER_PID(LUMO_OBJPROP_REG_INDEX), &index, 4);
            }
            if (!o.vouched)
                left.push_back(DATA_Get_Id(object, nullptr));
            ++id;
        }
        // The answer is that of the last object.
        EXPECT_EQ(Name(LUMO_CheckObjectsByHashRegData(instance.get(), set, reg)), "LUMO_ERR_HASH_NOT_FOUND");
        // Vouched objects are taken out of the set, so the children left, in their original order,
        // must be exactly the unvouched ones.
        std::vector<TPX_dword> remaining;
        for (HDATA c = DATA_Get_FirstEx(set, nullptr, 0); c; c = DATA_Get_Next(c, nullptr))
            remaining.push_back(DATA_Get_Id(c, nullptr));
        EXPECT_EQ(remaining, left);
        // Both standalone trees are freed by hand on each pass, since nothing else owns them here.
        DATA_Remove(set, nullptr);
        DATA_Remove(reg, nullptr);
    }
}

// The entries are looked up in an index sorted in place: each of many,
// listed in no order, vouches for its object, and nothing else does.
TEST(LumoCheckObjects, EveryEntryOfALargeRegistryIsFound)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    // A fixed seed makes the 1000 hashes the same on every run, so a failure can be reproduced.
    std::mt19937 random(2012);
    std::vector<Bytes> hashes(1000, Bytes(32));
    for (Bytes& h : hashes)
        for (std::uint8_t& b : h)
            b = static_cast<std::uint8_t>(random());
    // Tree owns the roots here, so they are freed even when an assertion returns early.
    Tree reg(DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0));
    ASSERT_TRUE(reg);
    HPROP array = DATA_Add_Prop(reg.get(), nullptr, LUMO_PID_HASH_ARRAY, 0, 0);
    ASSERT_NE(array, nullptr);
    for (std::size_t i = 0; i + 1 < hashes.size(); ++i)  // the last hash is not listed
        ASSERT_EQ(PROP_Arr_Insert(array, 0xFFFFFFFFu, hashes[i].data(), 32), 32u);
    Tree set(DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0));
    ASSERT_TRUE(set);
    // Objects get ids 2 to 1001; after the loop id is 1002, so the single survivor, the unlisted
    // last hash, is LUMO_OBJ_HASH | 1001.
    TPX_dword id = 2;
    for (const Bytes& h : hashes)
        ASSERT_NE(DATA_Add(set.get(), nullptr, LUMO_OBJ_HASH | id++, reinterpret_cast<TPX_size_t>(h.data()), 32),
                  nullptr);
    // The unlisted object is also the last one, which gives HASH_NOT_FOUND.
    EXPECT_EQ(Name(LUMO_CheckObjectsByHashRegData(instance.get(), set.get(), reg.get())), "LUMO_ERR_HASH_NOT_FOUND");
    std::vector<TPX_dword> remaining;
    for (HDATA c = DATA_Get_FirstEx(set.get(), nullptr, 0); c; c = DATA_Get_Next(c, nullptr))
        remaining.push_back(DATA_Get_Id(c, nullptr));
    EXPECT_EQ(remaining, std::vector<TPX_dword>{LUMO_OBJ_HASH | (id - 1)});
}

// Buffered objects may carry an embedded signature instead of an entry.
TEST(LumoCheckObjects, EmbeddedSignatures)
{
    Prepared p;
    // The three buffered objects carry 400 bytes of data followed by a signature from the operable
    // key, the NV key, and a freshly generated key that no registry names.
    Bytes by_operable = nvs::v1fixture::Sign(LUMO_GOST_2012, lumo_test::Pattern(400, 1), p.h.operable);
    Bytes by_nv = nvs::v1fixture::Sign(LUMO_GOST_2012, lumo_test::Pattern(400, 2), p.h.nv);
    Bytes by_stranger = nvs::v1fixture::Sign(LUMO_GOST_2012, lumo_test::Pattern(400, 3), Key::generate(4));
    List list = MakeList();
    HLUMOLISTOBJ a =
        LUMO_ParList_AddBufferedObject(list.get(), 1, by_operable.data(), Size32(by_operable), nullptr, nullptr);
    HLUMOLISTOBJ b = LUMO_ParList_AddBufferedObject(list.get(), 2, by_nv.data(), Size32(by_nv), nullptr, nullptr);
    HLUMOLISTOBJ c = p.AddFile(list.get(), 3, p.files[0]);
    HLUMOLISTOBJ d =
        LUMO_ParList_AddBufferedObject(list.get(), 4, by_stranger.data(), Size32(by_stranger), nullptr, nullptr);
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingRegsSet(p.instance.get(), list.get(), 0)), "LUMO_ERR_NOT_ALL_OBJECTS_FOUND");
    // Both keys from the prepared registries give 2, the file vouched by its hash entry gives 1
    // and the stranger gives 0; only the stranger is stamped INVALID_SIGN.
    EXPECT_EQ(SignedBy(list.get(), a, p.instance.get()), 2u);
    EXPECT_EQ(SignedBy(list.get(), b, p.instance.get()), 2u);
    EXPECT_EQ(SignedBy(list.get(), c, p.instance.get()), 1u);
    EXPECT_EQ(SignedBy(list.get(), d, p.instance.get()), 0u);
    EXPECT_EQ(Name(Status(list.get(), d)), "LUMO_ERR_INVALID_SIGN");
    // The signature position is read as an 8-byte value; 400 is the length of the data in front of
    // a's signature.
    std::uint64_t position = 0;
    std::uint32_t size = 8;
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), a, LUMO_OBJPROP_SIGN_POS_2012, &position, &size), LUMO_ERR_OK);
    EXPECT_EQ(position, 400u);
    // The error walk yields exactly one entry, named <unnamed>.
    EXPECT_EQ(ErrorWalk(list.get()), (std::vector<std::string>{"<unnamed>"}));

    // Signed-by of an earlier check goes with the next one.
    List again = MakeList();
    LUMO_ParList_AddBufferedObject(again.get(), 4, by_stranger.data(), Size32(by_stranger), nullptr, nullptr);
    // Signed-by is set to 2 before the check, yet the stranger's object reads 0 afterwards, so the
    // check replaces any earlier value.
    EXPECT_EQ(LUMO_ParList_SetSignedByProp(p.instance.get(), LUMO_ParList_GetFirstObject(again.get()), 2), LUMO_ERR_OK);
    LUMO_CheckObjectsUsingRegsSet(p.instance.get(), again.get(), 0);
    EXPECT_EQ(SignedBy(again.get(), LUMO_ParList_GetFirstObject(again.get()), p.instance.get()), 0u);
}

TEST(LumoCheckObjects, EarlyFailuresAreStampedOnEveryNode)
{
    Prepared p;
    List list = MakeList();
    // The list holds a registry and no object, so the check fails before any matching and stamps
    // that failure on the registry node too.
    HLUMOLISTOBJ reg = LUMO_ParList_AddBufferedReg(list.get(), 9, p.hashes.data(), Size32(p.hashes), nullptr, nullptr);
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingRegsSet(p.instance.get(), list.get(), 0)), "LUMO_ERR_OBJECT_NOT_FOUND");
    EXPECT_EQ(Name(Status(list.get(), reg)), "LUMO_ERR_OBJECT_NOT_FOUND");
    // A null instance is rejected with INVALID_PARAMETER, which replaces the earlier
    // OBJECT_NOT_FOUND on the same node.
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingRegsSet(nullptr, list.get(), 0)), "LUMO_ERR_INVALID_PARAMETER");
    EXPECT_EQ(Name(Status(list.get(), reg)), "LUMO_ERR_INVALID_PARAMETER");
}

// An instance without a prepared set vouches by hash for nothing.
TEST(LumoCheckObjects, NothingPrepared)
{
    // p serves only for its files and AddFile; the check runs on a fresh instance whose registry
    // set was never prepared.
    Prepared p;
    Instance fresh = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    HLUMOLISTOBJ o = p.AddFile(list.get(), 2, p.files[0]);
    EXPECT_EQ(Name(LUMO_CheckObjectsUsingRegsSet(fresh.get(), list.get(), 0)), "LUMO_ERR_NOT_ALL_OBJECTS_FOUND");
    EXPECT_EQ(Name(Status(list.get(), o)), "LUMO_ERR_INVALID_SIGN");
}

TEST(LumoCompareObjectsIgnoreSign, CopiesThatDifferOnlyInTheirSignature)
{
    const Key a = Key::generate(4), b = Key::generate(4);
    const Bytes data = lumo_test::Pattern(700, 5);
    // one and two hold the same 700 bytes signed by different keys, while other has different
    // data; the comparison passes for the first two and fails once other joins the list.
    Bytes one = nvs::v1fixture::Sign(LUMO_GOST_2012, data, a);
    Bytes two = nvs::v1fixture::Sign(LUMO_GOST_2012, data, b);
    Bytes other = nvs::v1fixture::Sign(LUMO_GOST_2012, lumo_test::Pattern(700, 6), a);
    Instance instance = MakeInstance(LUMO_GOST_2012);
    List same = MakeList();
    LUMO_ParList_AddBufferedObject(same.get(), 1, one.data(), Size32(one), nullptr, nullptr);
    LUMO_ParList_AddBufferedObject(same.get(), 2, two.data(), Size32(two), nullptr, nullptr);
    EXPECT_EQ(Name(LUMO_CompareObjectsIgnoreSign(instance.get(), same.get())), "LUMO_ERR_OK");
    LUMO_ParList_AddBufferedObject(same.get(), 3, other.data(), Size32(other), nullptr, nullptr);
    EXPECT_EQ(Name(LUMO_CompareObjectsIgnoreSign(instance.get(), same.get())), "LUMO_ERR_OBJECTS_NOT_EQUAL");
}

}  // namespace
}  // namespace chain_test
