// Parameter matching and object-type associations.
#include "chain_util.h"

namespace chain_test
{
namespace
{

// Makes a root node with no parent and no value. The default pid is the key-registry id, under
// which AddKey puts keys.
Tree NewRoot(TPX_dword pid = LUMO_PID_KEY_REG)
{
    return Tree(DATA_Add(nullptr, nullptr, pid, 0, 0));
}

// A parameter as a list child or as a key property.
struct P
{
    enum
    {
        D,
        S,
        B
    } kind;
    std::uint32_t id;
    std::uint32_t dword;
    const char* text;
};

void AddToList(HLUMOLIST list, const P& p)
{
    switch (p.kind)
    {
    case P::D:
        ASSERT_NE(LUMO_ParList_AddDWordParam(list, p.id, p.dword), nullptr);
        break;
    case P::S:
        ASSERT_NE(LUMO_ParList_AddStrParam(list, p.id, p.text), nullptr);
        break;
    case P::B:
        ASSERT_NE(LUMO_ParList_AddBinaryPtrParam(list, p.id, p.text, static_cast<std::uint32_t>(std::strlen(p.text))),
                  nullptr);
        break;
    }
}

// Adds a key whose value is a 64-byte array starting with 7. LUMO_FindUniquePID gives each key on
// the same root its own id.
HDATA AddKey(HDATA root, std::uint32_t type, const std::vector<P>& params)
{
    static const std::uint8_t key[64] = {7};
    TPX_dword pid = LUMO_FindUniquePID(root, LUMO_PID_KEY);
    HDATA k = DATA_Add(root, nullptr, pid, reinterpret_cast<TPX_size_t>(key), sizeof key);
    // Type 0 adds no object-type property, which later makes the key skipped.
    if (type != 0)
        DATA_Add_Prop(k, nullptr, LUMO_PID_REG_OBJ_TYPE, type, 4);
    for (const P& p : params)
    {
        switch (p.kind)
        {
        case P::D:
            // Each property id ORs the kind's flag with the parameter id. So a dword, a string and
            // a binary parameter may share an id.
            DATA_Add_Prop(k, nullptr, LUMO_PID_DWORD_PARAM | p.id, p.dword, 4);
            break;
        case P::S:
            // String properties are added with size 0. Binary ones carry strlen bytes, so "abc"
            // and "abcd" differ in size.
            DATA_Add_Prop(k, nullptr, LUMO_PID_STR_PARAM | p.id, reinterpret_cast<TPX_size_t>(p.text), 0);
            break;
        case P::B:
            DATA_Add_Prop(k, nullptr, LUMO_PID_BINARY_PARAM | p.id, reinterpret_cast<TPX_size_t>(p.text),
                          std::strlen(p.text));
            break;
        }
    }
    return k;
}

TEST(LumoFindParamList, Table)
{
    struct Case
    {
        const char* what;
        std::vector<P> list;
        std::vector<P> key;
        bool fits;
    } cases[] = {
        {"no parameters fit every key", {}, {{P::D, 1, 5, nullptr}}, true},
        {"equal u32", {{P::D, 1, 5, nullptr}}, {{P::D, 1, 5, nullptr}}, true},
        {"different u32", {{P::D, 1, 5, nullptr}}, {{P::D, 1, 6, nullptr}}, false},
        {"a parameter the key does not carry restricts nothing",
         {{P::D, 2, 5, nullptr}},
         {{P::D, 1, 6, nullptr}},
         true},
        {"equal strings", {{P::S, 3, 0, "files"}}, {{P::S, 3, 0, "files"}}, true},
        {"different strings", {{P::S, 3, 0, "files"}}, {{P::S, 3, 0, "drivers"}}, false},
        {"equal binary", {{P::B, 4, 0, "abcd"}}, {{P::B, 4, 0, "abcd"}}, true},
        {"binary of another size never fits", {{P::B, 4, 0, "abcd"}}, {{P::B, 4, 0, "abc"}}, false},
        {"binary with other bytes", {{P::B, 4, 0, "abcd"}}, {{P::B, 4, 0, "abce"}}, false},
        {"the first differing parameter decides",
         {{P::D, 1, 5, nullptr}, {P::D, 2, 9, nullptr}},
         {{P::D, 1, 5, nullptr}, {P::D, 2, 8, nullptr}},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        List list = MakeList();
        for (const P& p : c.list)
            AddToList(list.get(), p);
        Tree root = NewRoot();
        HDATA key = AddKey(root.get(), 0x101, c.key);
        // The result is compared as a boolean, because only zero versus nonzero matters here.
        EXPECT_EQ(LUMO_FindParamList(LUMO_NODE(list.get()), key) != 0, c.fits);
    }
    Tree root = NewRoot();
    // A null list fits any key, like a list without parameters.
    EXPECT_TRUE(LUMO_FindParamList(nullptr, AddKey(root.get(), 1, {{P::D, 1, 5, nullptr}})));
}

HDATA AssocRoot(HLUMO instance)
{
    // Returns null when the instance has no association tree, as tested after a list with its own
    // associations.
    return LUMO_FindInstanceChild(instance, LUMO_PID_TYPE_ASSOCS, LUMO_APP_TYPE_ASSOC);
}

std::vector<std::uint32_t> Items(HDATA collection)
{
    std::vector<std::uint32_t> out;
    // Items are read by index from 0 to the collection's count.
    for (std::uint32_t i = 0; i < LUMO_CollectionCount(collection); ++i)
        out.push_back(LUMO_CollectionItem(collection, i));
    return out;
}

TEST(LumoTypeAssoc, KeysBuildTypeNodesAndLookupsFindThem)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    Tree keys = NewRoot();
    AddKey(keys.get(), 0x101, {{P::D, 1, 5, nullptr}});
    AddKey(keys.get(), 0x101, {{P::D, 1, 5, nullptr}});  // equal: no second node
    AddKey(keys.get(), 0x101, {{P::D, 1, 6, nullptr}});  // other parameters: a node of its own
    AddKey(keys.get(), 0x202, {});                       // no parameters: no association
    AddKey(keys.get(), 0, {{P::D, 1, 5, nullptr}});      // no type: skipped
    // Five keys are prepared: two equal ones become one node, another parameter value adds a
    // second node, and the untyped and parameterless keys add none.
    ASSERT_EQ(LUMO_PrepareTypeAssocByKeys(instance.get(), list.get(), keys.get()), LUMO_ERR_OK);
    HDATA root = AssocRoot(instance.get());
    ASSERT_NE(root, nullptr);
    HDATA group = DATA_Get_FirstEx(root, nullptr, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(DATA_Get_Id(group, nullptr), 0x011A1000u);
    EXPECT_EQ(DATA_Get_Next(group, nullptr), nullptr);
    // One group holds both 0x101 nodes, one with parameter 1 = 5 and one with 1 = 6.
    ASSERT_EQ(LUMO_CountDataChildren(group), 2u);
    EXPECT_EQ(DATA_Get_Id(DATA_Get_FirstEx(group, nullptr, 0), nullptr), 0x090D1000u);

    // A list without parameters yields every type; one with a parameter only
    // the types whose nodes fit it.
    Tree collection(LUMO_NewTypeCollection());
    EXPECT_EQ(LUMO_CheckObjectTypeByAssoc(instance.get(), list.get(), LUMO_NODE(list.get()), 0, collection.get()),
              0x101u);
    EXPECT_EQ(Items(collection.get()), (std::vector<std::uint32_t>{0x101}));

    List narrow = MakeList();
    LUMO_ParList_AddDWordParam(narrow.get(), 1, 7);
    collection.reset(LUMO_NewTypeCollection());
    // Parameter 1 = 7 fits neither node (5 or 6), so no type is found.
    EXPECT_EQ(LUMO_CheckObjectTypeByAssoc(instance.get(), narrow.get(), LUMO_NODE(narrow.get()), 0, collection.get()),
              0u);
    EXPECT_TRUE(Items(collection.get()).empty());

    // A caller's type always ends up alone in the collection; it is returned
    // only when a group returned it.
    collection.reset(LUMO_NewTypeCollection());
    // 0x303 is not associated, yet it is placed in the collection; the return is 0 because no
    // group returned it.
    EXPECT_EQ(LUMO_CheckObjectTypeByAssoc(instance.get(), list.get(), LUMO_NODE(list.get()), 0x303, collection.get()),
              0u);
    EXPECT_EQ(Items(collection.get()), (std::vector<std::uint32_t>{0x303}));
    collection.reset(LUMO_NewTypeCollection());
    EXPECT_EQ(LUMO_CheckObjectTypeByAssoc(instance.get(), list.get(), LUMO_NODE(list.get()), 0x101, collection.get()),
              0x101u);
    EXPECT_EQ(Items(collection.get()), (std::vector<std::uint32_t>{0x101}));
}

TEST(LumoTypeAssoc, ListWithItsOwnAssociationsBuildsNothing)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    std::uint8_t blob[16] = {};
    ASSERT_NE(
        LUMO_ParList_PrepareBufferedObject(list.get(), LUMO_OBJ_ASSOC_BUFFER, 1, blob, sizeof blob, nullptr, nullptr),
        nullptr);
    Tree keys = NewRoot();
    AddKey(keys.get(), 0x101, {{P::D, 1, 5, nullptr}});
    // The call still reports success; it just builds no tree.
    EXPECT_EQ(LUMO_PrepareTypeAssocByKeys(instance.get(), list.get(), keys.get()), LUMO_ERR_OK);
    EXPECT_EQ(AssocRoot(instance.get()), nullptr);
}

// A list may bring an association registry of its own; its type nodes
// answer the lookup on an instance that has none.
TEST(LumoTypeAssoc, AssociationRegistryOfTheList)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    Tree root = NewRoot(LUMO_PID_LIST);
    HDATA node = DATA_Add(root.get(), nullptr, LUMO_OBJ_TYPE_ASSOC | 0x1000, 0x101, 4);
    DATA_Add_Prop(node, nullptr, LUMO_PID_DWORD_PARAM | 1, 5, 4);
    // Uses two calls: a null buffer gives the size, then the second call fills blob and must
    // return the same size.
    Bytes blob(LUMO_SerializeRegToBuffer(instance.get(), LUMO_REG_TYPE_ASSOCIATIONS, root.get(), nullptr, 0));
    ASSERT_EQ(
        LUMO_SerializeRegToBuffer(instance.get(), LUMO_REG_TYPE_ASSOCIATIONS, root.get(), blob.data(), Size32(blob)),
        blob.size());
    struct Case
    {
        std::uint32_t param;
        std::vector<std::uint32_t> types;
    } cases[] = {{5, {0x101}}, {6, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.param);
        // A fresh instance per case, so a group built in an earlier case cannot answer this
        // lookup.
        Instance fresh = MakeInstance(LUMO_GOST_2012);
        List list = MakeList();
        LUMO_ParList_AddDWordParam(list.get(), 1, c.param);
        ASSERT_NE(LUMO_ParList_PrepareBufferedObject(list.get(), LUMO_OBJ_ASSOC_BUFFER, 1, blob.data(), Size32(blob),
                                                     nullptr, nullptr),
                  nullptr);
        Tree collection(LUMO_NewTypeCollection());
        LUMO_CheckObjectTypeByAssoc(fresh.get(), list.get(), LUMO_NODE(list.get()), 0, collection.get());
        // Param 5 fits the stored node's 1 = 5 and yields 0x101; param 6 yields nothing.
        EXPECT_EQ(Items(collection.get()), c.types);
        // The registry became a group of the instance's association tree.
        HDATA group = DATA_Get_FirstEx(AssocRoot(fresh.get()), nullptr, 0);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(DATA_Get_Id(group, nullptr) & 0x00FFFFFFu, 0x001A0001u);
    }
}

TEST(LumoTypeAssoc, StringAndBinaryParametersAreCopied)
{
    Tree keys = NewRoot();
    HDATA key = AddKey(keys.get(), 0x101, {{P::S, 2, 0, "files"}, {P::B, 3, 0, "\x01\x02"}});
    Tree node(DATA_Add(nullptr, nullptr, LUMO_OBJ_TYPE_ASSOC | 1, 0x101, 4));
    // Copies the key's string and binary parameters onto the type node as properties with the same
    // ids.
    ASSERT_EQ(LUMO_SaveKeyParamsToTypeNode(key, node.get()), LUMO_ERR_OK);
    EXPECT_NE(DATA_Find_Prop(node.get(), nullptr, LUMO_PID_STR_PARAM | 2), nullptr);
    EXPECT_NE(DATA_Find_Prop(node.get(), nullptr, LUMO_PID_BINARY_PARAM | 3), nullptr);
    // The node fits a list asking for the same values.
    List list = MakeList();
    LUMO_ParList_AddStrParam(list.get(), 2, "files");
    EXPECT_TRUE(LUMO_FindParamList(LUMO_NODE(list.get()), node.get()));
    Tree bare(DATA_Add(nullptr, nullptr, LUMO_OBJ_TYPE_ASSOC | 2, 0x101, 4));
    // A key with no parameters has nothing to copy and is refused.
    EXPECT_EQ(LUMO_SaveKeyParamsToTypeNode(AddKey(keys.get(), 0x101, {}), bare.get()), LUMO_ERR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace chain_test
