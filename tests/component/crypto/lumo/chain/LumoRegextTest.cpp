// Registry and signature extensions: raw checks, listing hashes and keys,
// adding keys, and the signature conversions.
#include "chain_util.h"

namespace chain_test
{
namespace
{

using nvs::testsigner::ByteOrder;

// Collects the value of each object in a parameter list, in list order. Each value is read in two
// calls: the first, with a null buffer, only reports the size, and the second fills a buffer of
// that size.
std::vector<Bytes> Values(HLUMOLIST list)
{
    std::vector<Bytes> out;
    // The walk ends when GetNextObject returns null, so an empty list yields an empty vector.
    for (HLUMOLISTOBJ o = LUMO_ParList_GetFirstObject(list); o != nullptr; o = LUMO_ParList_GetNextObject(list, o))
    {
        std::uint32_t id = LUMO_ParList_GetObjectId(list, o), size = 0;
        LUMO_ParList_GetObject(list, id, nullptr, &size);
        Bytes v(size);
        LUMO_ParList_GetObject(list, id, v.data(), &size);
        out.push_back(v);
    }
    return out;
}

// Runs for both GOST versions. The signature and the public key are made in the byte order of that
// version's generation, so the library checks them as it would its own.
TEST(LumoCheckRawSignature, SizesAndVerdicts)
{
    for (LUMO_GOST gost : {LUMO_GOST_2012, LUMO_GOST_2001})
    {
        SCOPED_TRACE(gost);
        Instance instance = MakeInstance(gost);
        const Key key = Key::generate(nvs::v1fixture::MasterCurve(gost));
        const ByteOrder order = nvs::v1fixture::GenerationOf(gost).order;
        const Bytes hash = lumo_test::Pattern(32, 7);
        const Bytes sign = key.signer().sign(hash, order);
        const Bytes pub = key.signer().publicKey(order);
        // The accepted shape is a 64-byte signature, a 32-byte hash and a 64-byte public key.
        EXPECT_EQ(Name(LUMO_CheckRawSignature(instance.get(), sign.data(), 64, hash.data(), 32, pub.data(), 64)),
                  "LUMO_ERR_OK");
        Bytes bad = sign;
        // Flipping one bit of byte 10 must make the check fail. Any error code passes here, not
        // one in particular.
        bad[10] ^= 1;
        EXPECT_NE(LUMO_CheckRawSignature(instance.get(), bad.data(), 64, hash.data(), 32, pub.data(), 64), LUMO_ERR_OK);
        // A signature length of 63 is reported as LUMO_ERR_INVALID_BUFFER, as is a hash length of
        // 31 below. A null signature pointer instead gives LUMO_ERR_INVALID_PARAMETER.
        EXPECT_EQ(Name(LUMO_CheckRawSignature(instance.get(), sign.data(), 63, hash.data(), 32, pub.data(), 64)),
                  "LUMO_ERR_INVALID_BUFFER");
        EXPECT_EQ(Name(LUMO_CheckRawSignature(instance.get(), sign.data(), 64, hash.data(), 31, pub.data(), 64)),
                  "LUMO_ERR_INVALID_BUFFER");
        EXPECT_EQ(Name(LUMO_CheckRawSignature(instance.get(), nullptr, 64, hash.data(), 32, pub.data(), 64)),
                  "LUMO_ERR_INVALID_PARAMETER");
    }
}

TEST(LumoGetHashesFromHashRegBuffer, ListsEntriesInOrder)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const std::vector<Bytes> entries = {Bytes(32, 1), Bytes(32, 2), Bytes(32, 3)};
    for (bool special : {false, true})
    {
        SCOPED_TRACE(special);
        // Builds a registry of type 0x345, once plain and once special. flag starts at 7, so the
        // test can see it overwritten with 0 or 1.
        const Bytes blob = nvs::v1fixture::HashRegistryOfEntries(LUMO_GOST_2012, entries, 0x345, special);
        HLUMOLIST list = nullptr;
        std::uint32_t type = 0, flag = 7;
        ASSERT_EQ(Name(LUMO_GetHashesFromHashRegBuffer(instance.get(), blob.data(), Size32(blob), &list, &type, &flag)),
                  "LUMO_ERR_OK");
        // List takes ownership of the returned list so that it is released at the end of each
        // pass.
        List owner(list);
        EXPECT_EQ(Values(list), entries);
        EXPECT_EQ(type, 0x345u);
        EXPECT_EQ(flag, special ? 1u : 0u);
    }
    // A key registry is not a hash registry; its type is still reported.
    const Hierarchy h = MakeHierarchy(LUMO_GOST_2012);
    HLUMOLIST list = nullptr;
    std::uint32_t type = 0, flag = 0;
    EXPECT_EQ(Name(LUMO_GetHashesFromHashRegBuffer(instance.get(), h.nvRegistry.data(), Size32(h.nvRegistry), &list,
                                                   &type, &flag)),
              "LUMO_ERR_INVALID_REG_FILE_OBJTYPE");
    // The NV registry is refused, yet its type 0x7FFFFC is still written out and the list stays
    // null.
    EXPECT_EQ(type, 0x7FFFFCu);
    EXPECT_EQ(list, nullptr);
}

// A hash registry whose entries are the root's children.
TEST(LumoGetHashesFromHashRegBuffer, EntriesAsChildren)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    // Builds a tree by hand: a list root with two children. Each child's value is given as a
    // pointer cast to TPX_size_t together with its length.
    HDATA root = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
    const Bytes a(32, 0xA), b(20, 0xB);
    DATA_Add(root, nullptr, 0x2A200001, reinterpret_cast<TPX_size_t>(a.data()), a.size());
    DATA_Add(root, nullptr, 0x2A200002, reinterpret_cast<TPX_size_t>(b.data()), b.size());
    // The first call, with a null buffer and size 0, returns the size needed. The second call must
    // write exactly that many bytes.
    Bytes blob(LUMO_SerializeRegToBuffer(instance.get(), 0x345, root, nullptr, 0));
    ASSERT_EQ(LUMO_SerializeRegToBuffer(instance.get(), 0x345, root, blob.data(), Size32(blob)), blob.size());
    // The tree is freed before the parse, so the blob alone carries the entries.
    DATA_Remove(root, nullptr);
    HLUMOLIST list = nullptr;
    std::uint32_t type = 0, flag = 0;
    ASSERT_EQ(LUMO_GetHashesFromHashRegBuffer(instance.get(), blob.data(), Size32(blob), &list, &type, &flag),
              LUMO_ERR_OK);
    List owner(list);
    // The 20-byte entry comes back unchanged, so entries are not required to be 32 bytes.
    EXPECT_EQ(Values(list), (std::vector<Bytes>{a, b}));
}

// A child whose value is an array is an entry that cannot be read, not a
// failed allocation.
TEST(LumoGetHashesFromHashRegBuffer, AnArrayValueIsAnUnreadableEntry)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    HDATA root = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
    const Bytes a(32, 0xA);
    DATA_Add(root, nullptr, 0x2A200001, reinterpret_cast<TPX_size_t>(a.data()), a.size());
    // This child is added with no value. An array element is then inserted into its first
    // property, and the insert must return nonzero.
    HDATA array = DATA_Add(root, nullptr, 0x6A200002, 0, 0);
    ASSERT_NE(array, nullptr);
    ASSERT_NE(PROP_Arr_Insert(DATA_Get_First_Prop(array, nullptr), 0xFFFFFFFFu, a.data(), a.size()), 0u);
    Bytes blob(LUMO_SerializeRegToBuffer(instance.get(), 0x345, root, nullptr, 0));
    ASSERT_EQ(LUMO_SerializeRegToBuffer(instance.get(), 0x345, root, blob.data(), Size32(blob)), blob.size());
    DATA_Remove(root, nullptr);
    HLUMOLIST list = nullptr;
    std::uint32_t type = 0, flag = 0;
    EXPECT_EQ(Name(LUMO_GetHashesFromHashRegBuffer(instance.get(), blob.data(), Size32(blob), &list, &type, &flag)),
              "LUMO_ERR_INVALID_REG_FILE");
    // The list is returned even on LUMO_ERR_INVALID_REG_FILE, so it still has to be owned and
    // freed.
    List owner(list);
    EXPECT_EQ(Values(list), (std::vector<Bytes>{a}));  // what came before it stays
}

TEST(LumoSaveKeyToBufferedKeyReg, NewRegistryThenASecondKey)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    List params = MakeList();
    // Parameter 1 is set to 0x101, the same value as the key type passed in each call below.
    LUMO_ParList_AddDWordParam(params.get(), 1, 0x101);
    const Bytes k1(64, 1), k2(64, 2);
    void* out = nullptr;
    std::uint32_t size = 0;
    // A null old buffer with size 0 starts a new registry holding k1. The second call passes that
    // blob back in to add k2.
    ASSERT_EQ(LUMO_SaveKeyToBufferedKeyReg(instance.get(), params.get(), 0x101, 0x7FFFFA, k1.data(), 64, nullptr, 0,
                                           &out, &size),
              LUMO_ERR_OK);
    const Bytes one = lumo_test::Take(out, size);
    ASSERT_EQ(LUMO_SaveKeyToBufferedKeyReg(instance.get(), params.get(), 0x101, 0x7FFFFA, k2.data(), 64, one.data(),
                                           Size32(one), &out, &size),
              LUMO_ERR_OK);
    const Bytes two = lumo_test::Take(out, size);

    HLUMOLIST keys = nullptr;
    // Both keys read back in the order they were added.
    ASSERT_EQ(Name(LUMO_GetKeysFromKeyRegBuffer(instance.get(), params.get(), 0x101, 0x7FFFFA, two.data(), Size32(two),
                                                &keys)),
              "LUMO_ERR_OK");
    List owner(keys);
    EXPECT_EQ(Values(keys), (std::vector<Bytes>{k1, k2}));

    // A list asking for another parameter value finds no key.
    List other = MakeList();
    // Parameter value 0x102 does not match the 0x101 the keys were stored under. The lookup
    // therefore finds nothing and leaves keys null.
    LUMO_ParList_AddDWordParam(other.get(), 1, 0x102);
    keys = nullptr;
    EXPECT_EQ(Name(LUMO_GetKeysFromKeyRegBuffer(instance.get(), other.get(), 0x101, 0x7FFFFA, two.data(), Size32(two),
                                                &keys)),
              "LUMO_ERR_KEY_NOT_FOUND");
    EXPECT_EQ(keys, nullptr);

    // Refusals: no types, a blob of another registry type.
    EXPECT_EQ(Name(LUMO_SaveKeyToBufferedKeyReg(instance.get(), params.get(), 0, 0x7FFFFA, k1.data(), 64, nullptr, 0,
                                                &out, &size)),
              "LUMO_ERR_INVALID_OBJTYPE");
    // The blob was built as registry type 0x7FFFFA, so reading it as type 0x7FFFFC fails during
    // processing, and out is expected to be null afterwards.
    EXPECT_EQ(Name(LUMO_SaveKeyToBufferedKeyReg(instance.get(), params.get(), 0x101, 0x7FFFFC, k1.data(), 64,
                                                two.data(), Size32(two), &out, &size)),
              "LUMO_ERR_DATA_PROCESSING");
    EXPECT_EQ(out, nullptr);
}

TEST(LumoSignatureConversions, RawToTextAndBack)
{
    for (LUMO_GOST gost : {LUMO_GOST_2012, LUMO_GOST_2001})
    {
        SCOPED_TRACE(gost);
        Instance instance = MakeInstance(gost);
        const Bytes raw = lumo_test::Pattern(64, 3);
        void* text = nullptr;
        std::uint32_t text_size = 0;
        ASSERT_EQ(LUMO_ConvertSignatureFromRawToInternalFormat(instance.get(), raw.data(), 64, &text, &text_size),
                  LUMO_ERR_OK);
        const Bytes t = lumo_test::Take(text, text_size);
        // The internal form of a 64-byte raw signature is 98 bytes under GOST 2012 and 94 bytes
        // under GOST 2001.
        EXPECT_EQ(t.size(), gost == LUMO_GOST_2012 ? 98u : 94u);
        void* back = nullptr;
        std::uint32_t back_size = 0;
        ASSERT_EQ(LUMO_ConvertSignatureFromInternalToRawFormat(instance.get(), t.data(), Size32(t), &back, &back_size),
                  LUMO_ERR_OK);
        EXPECT_EQ(lumo_test::Take(back, back_size), raw);
        List list = MakeList();
        // The list form of the signature holds exactly one value, the original raw bytes.
        ASSERT_EQ(LUMO_ConvertSignatureFromInternalToRawListFormat(instance.get(), t.data(), Size32(t), list.get()),
                  LUMO_ERR_OK);
        EXPECT_EQ(Values(list.get()), (std::vector<Bytes>{raw}));
        void* again = nullptr;
        std::uint32_t again_size = 0;
        // Converting from the list back to the internal form succeeds only under GOST 2012. Under
        // 2001 it returns LUMO_ERR_INVALID_PARAMETER, so the round-trip comparison runs only for
        // 2012.
        EXPECT_EQ(
            Name(LUMO_ConvertSignatureListFromRawToInternalFormat(instance.get(), list.get(), &again, &again_size)),
            gost == LUMO_GOST_2012 ? "LUMO_ERR_OK" : "LUMO_ERR_INVALID_PARAMETER");
        if (gost == LUMO_GOST_2012)
        {
            EXPECT_EQ(lumo_test::Take(again, again_size), t);
        }
        // A raw length of 0 is rejected as an invalid parameter.
        EXPECT_EQ(Name(LUMO_ConvertSignatureFromRawToInternalFormat(instance.get(), raw.data(), 0, &text, &text_size)),
                  "LUMO_ERR_INVALID_PARAMETER");
    }
}

}  // namespace
}  // namespace chain_test
