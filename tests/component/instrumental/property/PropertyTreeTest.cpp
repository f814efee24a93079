// Property tree: library hooks, nodes, chains, paths and structure.
#include <vector>

#include "property_test_util.h"

namespace proptest
{
namespace
{

class PropertyTreeTest : public PropertyTest
{
};

constexpr TPX_dword kA = Pid(tpxt_dword, 1, 10);
constexpr TPX_dword kB = Pid(tpxt_word, 1, 11);
constexpr TPX_dword kC = Pid(tpxt_byte, 1, 12);

TPX_dword DwordOf(HDATA n, TPX_dword prop = 0)
{
    TPX_dword v = 0;
    DATA_Get_Val(n, nullptr, prop, &v, sizeof v);
    return v;
}

std::vector<TPX_dword> PropIds(HDATA n)
{
    std::vector<TPX_dword> ids;
    for (HPROP p = PROP_Get_Next(DATA_Get_First_Prop(n, nullptr)); p; p = PROP_Get_Next(p))
        ids.push_back(PROP_Get_Id(p));
    return ids;
}

std::vector<TPX_dword> ChildIds(HDATA n)
{
    std::vector<TPX_dword> ids;
    for (HDATA c = DATA_Get_FirstEx(n, nullptr, 0); c; c = DATA_Get_Next(c, nullptr))
        ids.push_back(DATA_Get_Id(c, nullptr));
    return ids;
}

TEST_F(PropertyTreeTest, InitLibraryAcceptsOnlyTheInstalledPair)
{
    EXPECT_TRUE(DATA_Init_Library(CountingAlloc, CountingFree));  // same pair again
    EXPECT_FALSE(DATA_Init_Library(std::malloc, CountingFree));   // another allocator
    EXPECT_EQ(allocator, &CountingAlloc);                         // old pair kept
    EXPECT_FALSE(DATA_Init_Library(nullptr, CountingFree));
    EXPECT_TRUE(DATA_Deinit_Library());
    EXPECT_FALSE(DATA_Deinit_Library());  // nothing installed any more
    // Without hooks every allocation fails instead of crashing.
    EXPECT_EQ(DATA_Add(nullptr, nullptr, kA, 1, 0), nullptr);
    EXPECT_TRUE(DATA_Init_Library(std::malloc, std::free));
    EXPECT_TRUE(DATA_Deinit_Library());
}

struct LockLog
{
    std::vector<std::string> calls;
};
void Lock(void* c)
{
    static_cast<LockLog*>(c)->calls.push_back("lock");
}
void Unlock(void* c)
{
    static_cast<LockLog*>(c)->calls.push_back("unlock");
}

TEST_F(PropertyTreeTest, LockHooksBracketInitAndDeinit)
{
    DATA_Deinit_Library();
    LockLog log;
    EXPECT_TRUE(DATA_Init_LibraryEx(CountingAlloc, CountingFree, Lock, Unlock, &log));
    EXPECT_EQ(log.calls, (std::vector<std::string>{"lock", "unlock"}));
    EXPECT_TRUE(DATA_Deinit_Library());
    EXPECT_EQ(log.calls.size(), 4u);
    // Lock hooks are gone after de-initialisation.
    EXPECT_TRUE(DATA_Init_LibraryEx(CountingAlloc, CountingFree, nullptr, Unlock, &log));
    EXPECT_EQ(log.calls.size(), 4u);
}

TEST_F(PropertyTreeTest, NewNodeChainAndDad)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 5, 0));
    ASSERT_TRUE(root);
    HPROP own = DATA_Get_First_Prop(root.get(), nullptr);
    EXPECT_EQ(PROP_Get_Next(own), nullptr);
    EXPECT_EQ(PROP_Get_Dad(own), root.get());
    HPROP p = DATA_Add_Prop(root.get(), nullptr, kB, 7, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(PROP_Get_Dad(p), root.get());
    EXPECT_EQ(PROP_Get_Next(own), p);
    EXPECT_EQ(PROP_Get_Next(p), nullptr);  // the closing property is never returned
    EXPECT_EQ(PROP_Get_Id(nullptr), 0x01000000u);
    EXPECT_EQ(PROP_Get_Type(nullptr), 0x01000000);
    EXPECT_EQ(DATA_Get_Type(root.get(), nullptr, kB), tpxt_word);
    EXPECT_EQ(DATA_Get_Type(root.get(), nullptr, kC), 0x01000000);
    // Bit 31 of a pid is ignored and never stored.
    EXPECT_EQ(DATA_Find_Prop(root.get(), nullptr, kB | 0x80000000u), p);
    EXPECT_EQ(DATA_Get_Id(root.get(), nullptr), kA);
    Tree high(DATA_Add(nullptr, nullptr, kA | 0x80000000u, 0, 0));
    EXPECT_EQ(DATA_Get_Id(high.get(), nullptr), kA);
}

TEST_F(PropertyTreeTest, AddRules)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    ASSERT_TRUE(DATA_Add(root.get(), nullptr, kB, 1, 0));
    struct
    {
        const char* what;
        TPX_dword pid;
        bool ok;
    } const kCases[] = {
        {"second child with the same id", kB, false},
        {"same id apart from bit 31", kB | 0x80000000u, false},
        {"child id 0 names the parent", 0, false},
        {"the closing id", TPX_PID_CLOSING, false},
        {"type code 0", 0x00000005, false},
        {"type code 20", 0x14000005, false},
        {"array of nothing", Pid(tpxt_nothing, 0, 5, true), false},
        {"another id", kC, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DATA_Add(root.get(), nullptr, c.pid, 0, 0) != nullptr, c.ok);
    }
    // Two roots may share an id.
    Tree other(DATA_Add(nullptr, nullptr, kA, 0, 0));
    EXPECT_TRUE(other);
    // A path that does not resolve does not silently make a root.
    const TPX_dword missing[] = {Pid(tpxt_byte, 7, 7), 0};
    EXPECT_EQ(DATA_Add(root.get(), missing, kC, 0, 0), nullptr);
}

TEST_F(PropertyTreeTest, AddPropRules)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    struct
    {
        const char* what;
        TPX_dword pid;
        bool ok;
    } const kCases[] = {
        {"new property", kB, true},
        {"duplicate", kB, false},
        {"the node's own value 0x01000000", 0x01000000, false},
        {"the node's own value 0", 0, false},
        {"the closing id", TPX_PID_CLOSING, false},
        {"type code 63", 0x3F000001, false},
        {"second property", kC, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DATA_Add_Prop(root.get(), nullptr, c.pid, 0, 0) != nullptr, c.ok);
    }
    EXPECT_EQ(PropIds(root.get()), (std::vector<TPX_dword>{kB, kC}));
}

TEST_F(PropertyTreeTest, RemovePropRules)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    HPROP b = DATA_Add_Prop(root.get(), nullptr, kB, 0, 0);
    DATA_Add_Prop(root.get(), nullptr, kC, 0, 0);
    for (TPX_dword id : {TPX_PID_CLOSING, 0x01000000u, 0u, kA, Pid(tpxt_int, 5, 5)})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(DATA_Remove_Prop_ID(root.get(), nullptr, id));
    }
    EXPECT_EQ(PropIds(root.get()).size(), 2u);
    EXPECT_FALSE(DATA_Remove_Prop_H(root.get(), nullptr, DATA_Get_First_Prop(root.get(), nullptr)));
    EXPECT_FALSE(DATA_Remove_Prop_H(root.get(), nullptr, nullptr));
    Tree other(DATA_Add(nullptr, nullptr, kA, 0, 0));
    HPROP foreign = DATA_Add_Prop(other.get(), nullptr, kB, 0, 0);
    EXPECT_FALSE(DATA_Remove_Prop_H(root.get(), nullptr, foreign));
    EXPECT_TRUE(DATA_Remove_Prop_H(root.get(), nullptr, b));
    EXPECT_TRUE(DATA_Remove_Prop_ID(root.get(), nullptr, kC));
    EXPECT_TRUE(PropIds(root.get()).empty());
    // The chain still closes: properties still find their node.
    HPROP again = DATA_Add_Prop(root.get(), nullptr, kB, 0, 0);
    EXPECT_EQ(PROP_Get_Dad(again), root.get());
}

// Adding checks the ids and finds the end of the level in one walk: a
// duplicate is refused wherever it sits, and a new child still goes last.
TEST_F(PropertyTreeTest, AddRefusesADuplicateAnywhereAndAppendsLast)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    std::vector<TPX_dword> ids;
    for (TPX_dword i = 1; i <= 5; ++i)
    {
        ids.push_back(Pid(tpxt_dword, 4, i));
        ASSERT_TRUE(DATA_Add(root.get(), nullptr, ids.back(), i, 0));
    }
    struct
    {
        const char* what;
        TPX_dword pid;
    } const kDuplicates[] = {
        {"first", ids[0]},
        {"middle", ids[2]},
        {"last", ids[4]},
        {"last apart from bit 31", ids[4] | 0x80000000u},
    };
    for (const auto& c : kDuplicates)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DATA_Add(root.get(), nullptr, c.pid, 0, 0), nullptr);
        EXPECT_EQ(ChildIds(root.get()), ids);
    }
    ASSERT_TRUE(DATA_Remove(DATA_Get_LastEx(root.get(), nullptr, 0), nullptr));
    ids.pop_back();
    ids.push_back(Pid(tpxt_dword, 4, 9));
    HDATA added = DATA_Add(root.get(), nullptr, ids.back(), 9, 0);
    ASSERT_TRUE(added);
    EXPECT_EQ(DATA_Get_LastEx(root.get(), nullptr, 0), added);
    EXPECT_EQ(DATA_Get_Dad(added, nullptr), root.get());
    EXPECT_EQ(ChildIds(root.get()), ids);
}

// The selected-child id names no child of its own: under a parent it is a
// duplicate exactly when the path {selected} finds a child.
TEST_F(PropertyTreeTest, AddWithTheSelectedChildIdFollowsThePathLookup)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    HDATA empty = DATA_Add(root.get(), nullptr, kB, 0, 0);
    HDATA filled = DATA_Add(root.get(), nullptr, kC, 0, 0);
    HDATA first = DATA_Add(filled, nullptr, Pid(tpxt_byte, 3, 1), 0, 0);
    ASSERT_TRUE(empty && filled && first);
    EXPECT_EQ(DATA_Add(filled, nullptr, TPX_PID_SELECTED, 0, 0), nullptr);
    EXPECT_EQ(ChildIds(filled), std::vector<TPX_dword>{Pid(tpxt_byte, 3, 1)});
    HDATA selected = DATA_Add(empty, nullptr, TPX_PID_SELECTED, 0, 0);
    EXPECT_TRUE(selected);
    EXPECT_EQ(DATA_Get_FirstEx(empty, nullptr, 0), selected);
}

TEST_F(PropertyTreeTest, PathsAndSelectedChild)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    const TPX_dword group = Pid(tpxt_group, 2, 1);
    HDATA a = DATA_Add(root.get(), nullptr, group, 2, 0);
    HDATA kids[3];
    for (int i = 0; i < 3; ++i)
        kids[i] = DATA_Add(a, nullptr, Pid(tpxt_byte, 3, i + 1), i, 0);
    const TPX_dword selected[] = {group, TPX_PID_SELECTED, 0};
    EXPECT_EQ(DATA_Find(root.get(), selected), kids[2]);
    DATA_Set_Val(a, nullptr, 0, 7, 0);  // past the end
    EXPECT_EQ(DATA_Find(root.get(), selected), nullptr);
    // Not a group node: the first child.
    HDATA plain = DATA_Add(root.get(), nullptr, kB, 2, 0);
    HDATA first = DATA_Add(plain, nullptr, Pid(tpxt_byte, 3, 1), 0, 0);
    DATA_Add(plain, nullptr, Pid(tpxt_byte, 3, 2), 0, 0);
    const TPX_dword via_plain[] = {kB, TPX_PID_SELECTED, 0};
    EXPECT_EQ(DATA_Find(root.get(), via_plain), first);
    // Null and empty paths name the start node; a terminator with only bit 31 ends the path.
    const TPX_dword empty[] = {0};
    const TPX_dword high_end[] = {kB, 0x80000000u, kC};
    EXPECT_EQ(DATA_Find(root.get(), nullptr), root.get());
    EXPECT_EQ(DATA_Find(root.get(), empty), root.get());
    EXPECT_EQ(DATA_Find(root.get(), high_end), plain);
    EXPECT_EQ(DATA_Find(nullptr, empty), nullptr);
}

TEST_F(PropertyTreeTest, Navigation)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    HDATA c1 = DATA_Add(root.get(), nullptr, kB, 0, 0);
    HDATA c2 = DATA_Add(root.get(), nullptr, kC, 0, 0);
    EXPECT_EQ(DATA_Get_Prev(c1, nullptr), nullptr);
    EXPECT_EQ(DATA_Get_Prev(c2, nullptr), c1);
    EXPECT_EQ(DATA_Get_Prev(root.get(), nullptr), nullptr);
    EXPECT_EQ(DATA_Get_FirstEx(root.get(), nullptr, 4), nullptr);
    EXPECT_EQ(DATA_Get_FirstEx(c2, nullptr, 4), c1);
    EXPECT_EQ(DATA_Get_LastEx(root.get(), nullptr, 0), c2);
    EXPECT_EQ(DATA_Get_LastEx(c1, nullptr, 0), nullptr);
    EXPECT_EQ(DATA_Get_LastEx(c1, nullptr, 4), c2);
    EXPECT_EQ(DATA_Get_Dad(c2, nullptr), root.get());
    EXPECT_EQ(DATA_Get_Dad(root.get(), nullptr), nullptr);
}

TEST_F(PropertyTreeTest, DetachAttachAndRemove)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    HDATA c1 = DATA_Add(root.get(), nullptr, kB, 0, 0);
    HDATA c2 = DATA_Add(root.get(), nullptr, kC, 0, 0);
    DATA_Add(c2, nullptr, kB, 0, 0);
    ASSERT_EQ(DATA_Detach(c1, nullptr), c1);
    EXPECT_EQ(ChildIds(root.get()), (std::vector<TPX_dword>{kC}));
    EXPECT_EQ(DATA_Get_Dad(c1, nullptr), nullptr);
    // c2 already has a child with c1's id.
    EXPECT_EQ(DATA_Attach(c2, nullptr, c1, 0), nullptr);
    EXPECT_EQ(DATA_Attach(root.get(), nullptr, c1, 0), c1);
    EXPECT_EQ(ChildIds(root.get()), (std::vector<TPX_dword>{kC, kB}));
    // As a sibling of c2: same level, id already there.
    HDATA extra = DATA_Add(nullptr, nullptr, kB, 0, 0);
    EXPECT_EQ(DATA_Attach(c2, nullptr, extra, 4), nullptr);
    DATA_Replace_ID(extra, nullptr, 99);
    EXPECT_EQ(DATA_Attach(c2, nullptr, extra, 4), extra);
    EXPECT_EQ(DATA_Get_Dad(extra, nullptr), root.get());
    EXPECT_EQ(ChildIds(root.get()).size(), 3u);
    // Removing a node takes its subtree and leaves its siblings.
    EXPECT_TRUE(DATA_Remove(c2, nullptr));
    EXPECT_EQ(ChildIds(root.get()).size(), 2u);
    const TPX_dword missing[] = {kC, 0};
    EXPECT_FALSE(DATA_Remove(root.get(), missing));
}

// Attaching a node below itself would make a cycle that no walk ends.
TEST_F(PropertyTreeTest, AttachRefusesCycles)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    HDATA c = DATA_Add(root.get(), nullptr, kB, 0, 0);
    HDATA g = DATA_Add(c, nullptr, kC, 0, 0);
    EXPECT_EQ(DATA_Attach(g, nullptr, root.get(), 0), nullptr);
    EXPECT_EQ(DATA_Attach(c, nullptr, c, 0), nullptr);
    EXPECT_EQ(DATA_Attach(g, nullptr, c, 4), nullptr);
    EXPECT_EQ(DATA_Get_Dad(g, nullptr), c);
    EXPECT_EQ(DATA_Get_Dad(c, nullptr), root.get());
}

TEST_F(PropertyTreeTest, RemovingAVeryDeepTreeDoesNotRecurse)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    HDATA n = root.get();
    for (int i = 0; i < 200000; ++i)
        n = DATA_Add(n, nullptr, kB, i, 0);
    ASSERT_TRUE(n);
    EXPECT_TRUE(DATA_Remove(root.release(), nullptr));
}

TEST_F(PropertyTreeTest, ReplaceIds)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    HDATA b = DATA_Add(root.get(), nullptr, kB, 0, 0);
    DATA_Add(root.get(), nullptr, Pid(tpxt_word, 1, 20), 0, 0);
    EXPECT_FALSE(DATA_Replace_ID(b, nullptr, 11));  // its current id
    EXPECT_FALSE(DATA_Replace_ID(b, nullptr, 20));  // a sibling's pid
    EXPECT_TRUE(DATA_Replace_ID(b, nullptr, 21));
    EXPECT_EQ(DATA_Get_Id(b, nullptr), Pid(tpxt_word, 1, 21));
    // Application byte: the current one succeeds without change.
    EXPECT_TRUE(DATA_Replace_App_ID(b, nullptr, 1, 8));
    EXPECT_EQ(DATA_Get_Id(b, nullptr), Pid(tpxt_word, 1, 21));
    // With flag 8 only the node (and its following siblings) change.
    HDATA deep = DATA_Add(root.get(), nullptr, kC, 0, 0);
    HDATA below = DATA_Add(deep, nullptr, Pid(tpxt_byte, 1, 1), 0, 0);
    EXPECT_TRUE(DATA_Replace_App_ID(deep, nullptr, 0x17, 8));
    EXPECT_EQ(DATA_Get_Id(deep, nullptr), Pid(tpxt_byte, 0x17, 12));
    EXPECT_EQ(DATA_Get_Id(below, nullptr), Pid(tpxt_byte, 1, 1));
    // Without it everything below follows.
    EXPECT_TRUE(DATA_Replace_App_ID(root.get(), nullptr, 0x18, 0));
    EXPECT_EQ(DATA_Get_Id(root.get(), nullptr), Pid(tpxt_dword, 0x18, 10));
    EXPECT_EQ(DATA_Get_Id(below, nullptr), Pid(tpxt_byte, 0x18, 1));
    // A node whose level already holds the new pid keeps its own.
    Tree r2(DATA_Add(nullptr, nullptr, kA, 0, 0));
    HDATA x = DATA_Add(r2.get(), nullptr, Pid(tpxt_byte, 1, 5), 0, 0);
    HDATA y = DATA_Add(r2.get(), nullptr, Pid(tpxt_byte, 2, 5), 0, 0);
    EXPECT_TRUE(DATA_Replace_App_ID(x, nullptr, 2, 8));
    EXPECT_EQ(DATA_Get_Id(x, nullptr), Pid(tpxt_byte, 1, 5));
    EXPECT_EQ(DATA_Get_Id(y, nullptr), Pid(tpxt_byte, 2, 5));
}

std::vector<TPX_dword> Walk(HDATA n, TPX_dword flags, TPX_dword stop_at = 0)
{
    struct Ctx
    {
        std::vector<TPX_dword> seen;
        TPX_dword stop_at;
    } ctx{{}, stop_at};
    DATA_For_Each(
        n, nullptr, flags,
        [](HDATA node, void* u) -> TPX_size_t
        {
            auto* c = static_cast<Ctx*>(u);
            c->seen.push_back(DATA_Get_Id(node, nullptr) & 0xFFFF);
            return (DATA_Get_Id(node, nullptr) & 0xFFFF) == c->stop_at ? 42 : 0;
        },
        &ctx);
    return ctx.seen;
}

TEST_F(PropertyTreeTest, ForEachOrders)
{
    // R(1): C1(2) [D(3)], C2(4) [E(5)], C3(6)
    Tree r(DATA_Add(nullptr, nullptr, Pid(tpxt_byte, 0, 1), 0, 0));
    HDATA c1 = DATA_Add(r.get(), nullptr, Pid(tpxt_byte, 0, 2), 0, 0);
    DATA_Add(c1, nullptr, Pid(tpxt_byte, 0, 3), 0, 0);
    HDATA c2 = DATA_Add(r.get(), nullptr, Pid(tpxt_byte, 0, 4), 0, 0);
    DATA_Add(c2, nullptr, Pid(tpxt_byte, 0, 5), 0, 0);
    DATA_Add(r.get(), nullptr, Pid(tpxt_byte, 0, 6), 0, 0);
    using V = std::vector<TPX_dword>;
    struct
    {
        TPX_dword flags;
        V order;
    } const kCases[] = {
        {0, V{1, 2, 3, 4, 5, 6}}, {2, V{2, 3, 4, 5, 6}}, {2 | 8, V{}}, {8, V{1}},
        {1, V{1, 2, 4, 5, 6, 3}},  // siblings before children, at every level
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(Walk(r.get(), c.flags), c.order);
    }
    EXPECT_EQ(Walk(c1, 4), (V{2, 3, 4, 5, 6}));
    EXPECT_EQ(Walk(c1, 4 | 8), (V{2, 4, 6}));
    // The first non-zero result stops the walk.
    EXPECT_EQ(Walk(r.get(), 2, 3), (V{2, 3}));
    EXPECT_EQ(DATA_For_Each(
                  r.get(), nullptr, 0, [](HDATA, void*) -> TPX_size_t { return 42; }, nullptr),
              42u);
}

TEST_F(PropertyTreeTest, CopyMakesAnEqualSubtreeAndReplacesInPlace)
{
    Tree src(DATA_Add(nullptr, nullptr, kA, 1, 0));
    DATA_Add_Prop(src.get(), nullptr, Pid(tpxt_str, 4, 1), Ptr("name"), 0);
    TPX_dword items[] = {1, 2, 3};
    DATA_Add_Prop(src.get(), nullptr, Pid(tpxt_dword, 4, 2, true), Ptr(items), sizeof items);
    HDATA k1 = DATA_Add(src.get(), nullptr, kB, 2, 0);
    DATA_Add(k1, nullptr, kC, 3, 0);
    DATA_Add(src.get(), nullptr, kC, 4, 0);

    Tree parent(DATA_Add(nullptr, nullptr, Pid(tpxt_nothing, 9, 9), 0, 0));
    HDATA copy = DATA_Copy(parent.get(), nullptr, src.get(), 0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Diff(src.get(), copy), "");

    // Copying again onto the same parent replaces the values and properties of
    // the first copy and keeps its children.
    DATA_Set_Val(src.get(), nullptr, 0, 77, 0);
    DATA_Remove_Prop_ID(src.get(), nullptr, Pid(tpxt_str, 4, 1));
    DATA_Add_Prop(src.get(), nullptr, Pid(tpxt_str, 4, 3), Ptr("new"), 0);
    DATA_Add(copy, nullptr, Pid(tpxt_byte, 5, 5), 0, 0);
    EXPECT_EQ(DATA_Copy(parent.get(), nullptr, src.get(), 0), copy);
    EXPECT_EQ(DwordOf(copy), 77u);
    EXPECT_EQ(PropIds(copy), (std::vector<TPX_dword>{Pid(tpxt_dword, 4, 2, true), Pid(tpxt_str, 4, 3)}));
    EXPECT_EQ(ChildIds(copy).size(), 3u);
    // The chain still ends with its closing property.
    EXPECT_EQ(PROP_Get_Dad(DATA_Find_Prop(copy, nullptr, Pid(tpxt_str, 4, 3))), copy);
    // The array items were not doubled.
    EXPECT_EQ(PROP_Arr_Count(DATA_Find_Prop(copy, nullptr, Pid(tpxt_dword, 4, 2, true))), 3u);

    // Into a new root.
    Tree root_copy(DATA_Copy(nullptr, nullptr, src.get(), 0));
    ASSERT_TRUE(root_copy);
    EXPECT_EQ(Diff(src.get(), root_copy.get()), "");
    // Flag 8: without children.
    Tree bare(DATA_Copy(nullptr, nullptr, src.get(), 8));
    EXPECT_TRUE(ChildIds(bare.get()).empty());
}

// A copy into the copied node's own subtree would feed itself; a copy of a
// node onto its own place must not release its source first.
TEST_F(PropertyTreeTest, CopyIntoItselfIsSafe)
{
    Tree r(DATA_Add(nullptr, nullptr, kA, 0, 0));
    HDATA c = DATA_Add(r.get(), nullptr, kB, 5, 0);
    DATA_Add_Prop(c, nullptr, Pid(tpxt_str, 4, 1), Ptr("keep"), 0);
    HDATA g = DATA_Add(c, nullptr, kC, 6, 0);
    EXPECT_EQ(DATA_Copy(g, nullptr, c, 0), nullptr);
    EXPECT_EQ(DATA_Copy(c, nullptr, c, 2), nullptr);
    EXPECT_EQ(DATA_Copy(r.get(), nullptr, c, 0), c);
    char name[8] = {};
    EXPECT_EQ(DATA_Get_Val(c, nullptr, Pid(tpxt_str, 4, 1), name, sizeof name), 5u);
    EXPECT_STREQ(name, "keep");
    EXPECT_EQ(ChildIds(c), (std::vector<TPX_dword>{kC}));
}

TEST_F(PropertyTreeTest, CopyUnderAllocationFailureFailsCleanly)
{
    Tree src(DATA_Add(nullptr, nullptr, kA, 1, 0));
    DATA_Add_Prop(src.get(), nullptr, Pid(tpxt_str, 4, 1), Ptr("name"), 0);
    HDATA k = DATA_Add(src.get(), nullptr, kB, 2, 0);
    DATA_Add_Prop(k, nullptr, Pid(tpxt_bin, 4, 2), Ptr("\x01\x02"), 2);
    DATA_Add(k, nullptr, kC, 3, 0);
    bool done = false;
    for (long budget = 0; budget < 100 && !done; ++budget)
    {
        Tree parent(DATA_Add(nullptr, nullptr, Pid(tpxt_nothing, 9, 9), 0, 0));
        g_alloc_budget = budget;
        HDATA copy = DATA_Copy(parent.get(), nullptr, src.get(), 0);
        g_alloc_budget = -1;
        if (copy)
        {
            done = true;
            EXPECT_EQ(Diff(src.get(), copy), "");
        }
        else
        {
            EXPECT_TRUE(ChildIds(parent.get()).empty()) << "budget " << budget;
        }
    }
    EXPECT_TRUE(done);
}

// A level with many children is indexed; everything that links, unlinks or
// renames a child must leave lookups, duplicate refusal and order exactly as
// a walk of the chain gives them. kMany is well above the size at which a
// level gets its index.
constexpr TPX_dword kMany = 200;

TPX_dword ManyPid(TPX_dword id)
{
    return Pid(tpxt_dword, 4, id);
}

HDATA Child(HDATA parent, TPX_dword pid)
{
    const TPX_dword path[] = {pid, 0};
    return DATA_Find(parent, path);
}

// Walks the chain and checks each child against the lookup by id and its
// rank; the ids in chain order.
std::vector<TPX_dword> CheckedChildIds(HDATA parent)
{
    std::vector<TPX_dword> ids;
    TPX_size_t previous = 0;
    bool ranked = false;
    for (HDATA c = DATA_Get_FirstEx(parent, nullptr, 0); c; c = DATA_Get_Next(c, nullptr))
    {
        ids.push_back(DATA_Get_Id(c, nullptr));
        EXPECT_EQ(Child(parent, ids.back()), c) << std::hex << ids.back();
        EXPECT_EQ(DATA_Get_Dad(c, nullptr), parent);
        TPX_size_t rank = 0;
        if (DATA_Get_Rank(c, &rank))
        {
            if (ranked)
            {
                EXPECT_LT(previous, rank) << std::hex << ids.back();
            }
            previous = rank;
            ranked = true;
        }
        if (!DATA_Get_Next(c, nullptr))
        {
            EXPECT_EQ(DATA_Get_LastEx(parent, nullptr, 0), c);
        }
    }
    return ids;
}

Tree ManyChildren(std::vector<TPX_dword>& ids)
{
    Tree root(DATA_Add(nullptr, nullptr, kA, 0, 0));
    for (TPX_dword i = 1; i <= kMany; ++i)
    {
        ids.push_back(ManyPid(i));
        EXPECT_TRUE(DATA_Add(root.get(), nullptr, ids.back(), i, 0));
    }
    return root;
}

TEST_F(PropertyTreeTest, ManyChildrenRefuseDuplicatesAndKeepTheirOrder)
{
    std::vector<TPX_dword> ids;
    Tree root = ManyChildren(ids);
    TPX_size_t rank = 0;
    EXPECT_TRUE(DATA_Get_Rank(Child(root.get(), ids[0]), &rank));
    EXPECT_FALSE(DATA_Get_Rank(root.get(), &rank));  // a root has no level to rank in
    for (TPX_dword pid : {ids.front(), ids[kMany / 2], ids.back(), ids.back() | 0x80000000u})
        EXPECT_EQ(DATA_Add(root.get(), nullptr, pid, 0, 0), nullptr) << std::hex << pid;
    EXPECT_EQ(Child(root.get(), ManyPid(kMany + 1)), nullptr);
    EXPECT_EQ(CheckedChildIds(root.get()), ids);

    // Removed children are gone from the lookup; the same id added again goes
    // last, and the last child is known after removing the last one.
    struct
    {
        const char* what;
        size_t index;
    } const kRemovals[] = {{"first", 0}, {"middle", kMany / 2 - 1}, {"last", kMany - 3}};
    std::vector<TPX_dword> removed;
    for (const auto& c : kRemovals)
    {
        SCOPED_TRACE(c.what);
        const TPX_dword pid = ids[c.index];
        removed.push_back(pid);
        ASSERT_TRUE(DATA_Remove(Child(root.get(), pid), nullptr));
        ids.erase(ids.begin() + static_cast<long>(c.index));
        EXPECT_EQ(Child(root.get(), pid), nullptr);
        EXPECT_EQ(CheckedChildIds(root.get()), ids);
    }
    ASSERT_TRUE(DATA_Remove(DATA_Get_LastEx(root.get(), nullptr, 0), nullptr));
    removed.push_back(ids.back());
    ids.pop_back();
    EXPECT_EQ(CheckedChildIds(root.get()), ids);
    for (TPX_dword pid : removed)
    {
        ASSERT_TRUE(DATA_Add(root.get(), nullptr, pid, 0, 0));
        ids.push_back(pid);
    }
    EXPECT_EQ(CheckedChildIds(root.get()), ids);
}

TEST_F(PropertyTreeTest, ManyChildrenFollowRenamesMovesAndCopies)
{
    std::vector<TPX_dword> ids;
    Tree root = ManyChildren(ids);

    // Renaming: the old id is free, the new one taken, an id in use refused.
    HDATA renamed = Child(root.get(), ids[10]);
    ASSERT_TRUE(DATA_Replace_ID(renamed, nullptr, 1000));
    EXPECT_FALSE(DATA_Replace_ID(Child(root.get(), ids[11]), nullptr, 1000));
    ids[10] = ManyPid(1000);
    EXPECT_EQ(CheckedChildIds(root.get()), ids);
    ASSERT_TRUE(DATA_Add(root.get(), nullptr, ManyPid(11), 0, 0));
    ids.push_back(ManyPid(11));
    // A new application byte goes to the node and its following siblings.
    ASSERT_TRUE(DATA_Replace_App_ID(Child(root.get(), ids[20]), nullptr, 5, 8));
    for (size_t i = 20; i < ids.size(); ++i)
        ids[i] = Pid(tpxt_dword, 5, ids[i] & 0xFFFFu);
    EXPECT_EQ(CheckedChildIds(root.get()), ids);

    // Detaching and attaching, under the level and as a sibling of a child.
    HDATA moved = DATA_Detach(Child(root.get(), ids[0]), nullptr);
    ASSERT_TRUE(moved);
    EXPECT_EQ(Child(root.get(), ids[0]), nullptr);
    ASSERT_TRUE(DATA_Attach(root.get(), nullptr, moved, 0));
    ids.push_back(ids[0]);
    ids.erase(ids.begin());
    EXPECT_EQ(CheckedChildIds(root.get()), ids);
    HDATA sibling = DATA_Add(nullptr, nullptr, ManyPid(2000), 0, 0);
    ASSERT_TRUE(DATA_Attach(Child(root.get(), ids[5]), nullptr, sibling, 4));
    ids.push_back(ManyPid(2000));
    Tree refused(DATA_Add(nullptr, nullptr, ids[7], 0, 0));
    EXPECT_EQ(DATA_Attach(Child(root.get(), ids[5]), nullptr, refused.get(), 4), nullptr);
    EXPECT_EQ(CheckedChildIds(root.get()), ids);

    // A copy of the level is equal and indexed in the same order; copying
    // onto it again replaces values in place and adds no child.
    Tree copy(DATA_Copy(nullptr, nullptr, root.get(), 0));
    ASSERT_TRUE(copy.get());
    EXPECT_EQ(Diff(root.get(), copy.get()), "");
    EXPECT_EQ(CheckedChildIds(copy.get()), ids);
    ASSERT_TRUE(DATA_Copy(copy.get(), nullptr, Child(root.get(), ids[3]), 0));
    EXPECT_EQ(CheckedChildIds(copy.get()), ids);
}

// Children that share an id (a group node can take the selected-child id
// twice) leave the level without an index: lookups find the first, as a
// walk does.
TEST_F(PropertyTreeTest, ManyChildrenSharingAnIdAreFoundFirstFirst)
{
    Tree root(DATA_Add(nullptr, nullptr, Pid(tpxt_group, 1, 1), 250, 0));  // selects no child
    std::vector<HDATA> selected;
    for (TPX_dword i = 1; i <= kMany; ++i)
    {
        if (i == 10 || i == kMany / 2)
            selected.push_back(DATA_Add(root.get(), nullptr, TPX_PID_SELECTED, 0, 0));
        ASSERT_TRUE(DATA_Add(root.get(), nullptr, ManyPid(i), i, 0));
    }
    ASSERT_EQ(selected.size(), 2u);
    ASSERT_TRUE(selected[0] && selected[1]);
    // DATA_Copy looks a child up by id: the selected pair's first.
    HDATA copied = DATA_Copy(root.get(), nullptr, selected[1], 0);
    EXPECT_EQ(copied, selected[0]);
    ASSERT_TRUE(DATA_Remove(selected[0], nullptr));
    EXPECT_EQ(DATA_Copy(root.get(), nullptr, selected[1], 0), selected[1]);
    EXPECT_EQ(DATA_Add(root.get(), nullptr, ManyPid(kMany), 0, 0), nullptr);
    EXPECT_TRUE(DATA_Add(root.get(), nullptr, ManyPid(kMany + 1), 0, 0));
    EXPECT_EQ(DATA_Get_Id(DATA_Get_LastEx(root.get(), nullptr, 0), nullptr), ManyPid(kMany + 1));
}

// Without memory for the index, or for its growth, the level is walked:
// nothing that would succeed fails. The nodes here are small; the index's
// tables are the only blocks of a kilobyte and more.
size_t g_largest_block = 0;
void* SmallBlocksOnly(size_t n)
{
    return n >= g_largest_block ? nullptr : std::malloc(n);
}

TEST_F(PropertyTreeTest, ManyChildrenWithoutMemoryForTheIndexStillWork)
{
    for (size_t largest : {size_t{1024}, size_t{2048}, size_t{4096}})
    {
        SCOPED_TRACE(largest);
        DATA_Deinit_Library();
        g_largest_block = largest;
        ASSERT_TRUE(DATA_Init_Library(SmallBlocksOnly, CountingFree));
        std::vector<TPX_dword> ids;
        Tree root = ManyChildren(ids);
        EXPECT_EQ(DATA_Add(root.get(), nullptr, ids[kMany / 2], 0, 0), nullptr);
        ASSERT_TRUE(DATA_Remove(Child(root.get(), ids[3]), nullptr));
        ids.erase(ids.begin() + 3);
        EXPECT_EQ(CheckedChildIds(root.get()), ids);
    }
}

TEST_F(PropertyTreeTest, WideStrings)
{
    const TPX_wchar abc[] = {'a', 'b', 'c', 0};
    const TPX_wchar abd[] = {'a', 'b', 'd', 0};
    const TPX_wchar ab[] = {'a', 'b', 0};
    const TPX_wchar high[] = {'a', 0xFFFF, 0};
    EXPECT_EQ(tpx_wstr_length(abc), 3u);
    EXPECT_EQ(tpx_wstr_cmp(abc, abc), 0);
    EXPECT_EQ(tpx_wstr_cmp(abc, abd), -1);
    EXPECT_EQ(tpx_wstr_cmp(abd, abc), 1);
    EXPECT_EQ(tpx_wstr_cmp(ab, abc), -1);
    EXPECT_EQ(tpx_wstr_cmp(high, abc), 1);  // units compare unsigned
}

}  // namespace
}  // namespace proptest
