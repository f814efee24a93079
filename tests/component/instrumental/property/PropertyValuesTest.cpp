// Property values and arrays.
#include <cstring>

#include "property_test_util.h"

namespace proptest
{
namespace
{

class PropertyValuesTest : public PropertyTest
{
protected:
    // A property on a fresh root; the root owns it.
    HPROP Make(TPX_dword pid, TPX_size_t val = 0, TPX_size_t size = 0)
    {
        if (!root_)
            root_.reset(DATA_Add(nullptr, nullptr, Pid(tpxt_nothing, 0, 1), 0, 0));
        return DATA_Add_Prop(root_.get(), nullptr, pid, val, size);
    }
    TPX_dword next_id_ = 2;
    TPX_dword Id(TPX_TYPE t, bool array = false) { return Pid(t, 0, next_id_++, array); }
    Tree root_;
};

TEST_F(PropertyValuesTest, FixedSizeSetAndGet)
{
    struct
    {
        TPX_TYPE type;
        size_t width;
    } const kCases[] = {
        {tpxt_char, 1}, {tpxt_wchar, 2}, {tpxt_short, 2}, {tpxt_long, 8}, {tpxt_byte, 1}, {tpxt_group, 1},
        {tpxt_word, 2}, {tpxt_dword, 4}, {tpxt_bool, 4},  {tpxt_int, 4},  {tpxt_uint, 4}, {tpxt_size_t, 8},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.type);
        HPROP p = Make(Id(c.type));
        ASSERT_TRUE(p);
        TPX_size_t stored = 0;
        EXPECT_TRUE(PROP_Set_Val2(p, 0x1122334455667788ull, 0, &stored));
        EXPECT_EQ(stored, c.width);
        EXPECT_TRUE(PROP_Set_Val2(p, 0x1122334455667788ull, c.width, &stored));
        // Any other size fails and keeps the value.
        EXPECT_FALSE(PROP_Set_Val2(p, 5, c.width + 1, &stored));
        EXPECT_EQ(stored, 0u);
        EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), c.width);
        uint8_t out[16] = {};
        EXPECT_EQ(PROP_Get_Val(p, out, c.width - 1), 0u);  // too small for the value
        EXPECT_EQ(PROP_Get_Val(p, out, sizeof out), c.width);
        uint64_t expect = 0x1122334455667788ull;
        EXPECT_EQ(std::memcmp(out, &expect, c.width), 0) << "truncated to the type's width";
    }
}

TEST_F(PropertyValuesTest, DwordSizes)
{
    HPROP p = Make(Id(tpxt_dword), 7, 0);
    EXPECT_EQ(PROP_Set_Val(p, 9, 4), 4u);
    EXPECT_EQ(PROP_Set_Val(p, 10, 2), 0u);
    TPX_dword v = 0;
    EXPECT_EQ(PROP_Get_Val(p, &v, 4), 4u);
    EXPECT_EQ(v, 9u);
}

TEST_F(PropertyValuesTest, ValuesPassedByAddress)
{
    uint64_t q = 0xA1B2C3D4E5F60718ull;
    HPROP pq = Make(Id(tpxt_qword), Ptr(&q), 0);
    uint64_t got = 0;
    EXPECT_EQ(PROP_Get_Val(pq, &got, 8), 8u);
    EXPECT_EQ(got, q);
    EXPECT_EQ(PROP_Set_Val(pq, 0, 0), 8u);  // null address: zero
    PROP_Get_Val(pq, &got, 8);
    EXPECT_EQ(got, 0u);
    HPROP ps = Make(Id(tpxt_size_t), 12345, 0);  // size_t by value
    TPX_size_t st = 0;
    PROP_Get_Val(ps, &st, sizeof st);
    EXPECT_EQ(st, 12345u);
    TPX_struct_datetime dt = {2024, 2, 3, 4, 5, 6, 7, 8};
    HPROP pd = Make(Id(tpxt_datetime), Ptr(&dt), 16);
    TPX_struct_datetime back{};
    EXPECT_EQ(PROP_Get_Val(pd, &back, sizeof back), 16u);
    EXPECT_EQ(std::memcmp(&back, &dt, sizeof dt), 0);
    HPROP pn = Make(Id(tpxt_nothing), 1, 77);
    TPX_size_t stored = 5;
    EXPECT_TRUE(PROP_Set_Val2(pn, 1, 3, &stored));
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(PROP_Get_Val(pn, nullptr, 0), 0u);
}

TEST_F(PropertyValuesTest, Strings)
{
    HPROP p = Make(Id(tpxt_str));
    char buf[16];
    EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), 0u);  // no string
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(PROP_Get_Val(p, buf, sizeof buf), 0u);
    EXPECT_EQ(buf[0], 0);
    TPX_size_t stored = 0;
    EXPECT_TRUE(PROP_Set_Val2(p, Ptr("abc"), 0, &stored));
    EXPECT_EQ(stored, 4u);
    EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), 4u);
    EXPECT_EQ(PROP_Get_Val(p, buf, 3), 3u);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(PROP_Get_Val(p, buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "abc");
    // An explicit size may hold embedded zeros.
    EXPECT_EQ(PROP_Set_Val(p, Ptr("ab\0cd"), 5), 6u);
    // A null value releases the string.
    EXPECT_TRUE(PROP_Set_Val2(p, 0, 0, nullptr));
    EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), 0u);
}

TEST_F(PropertyValuesTest, WideStrings)
{
    const TPX_wchar text[] = {'w', 'x', 'y', 'z', 0};
    HPROP p = Make(Id(tpxt_wstr));
    TPX_size_t stored = 0;
    EXPECT_TRUE(PROP_Set_Val2(p, Ptr(text), 2, &stored));
    EXPECT_EQ(stored, 3u);  // two units and the zero unit
    EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), 6u);
    TPX_wchar out[8] = {};
    EXPECT_EQ(PROP_Get_Val(p, out, sizeof out), 6u);
    EXPECT_EQ(out[0], 'w');
    EXPECT_EQ(out[1], 'x');
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(PROP_Get_Val(p, out, 4), 4u);  // cut to one unit and the zero unit
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(PROP_Get_Val(p, out, 1), 0u);
}

TEST_F(PropertyValuesTest, Binary)
{
    HPROP p = Make(Id(tpxt_bin));
    EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), 0u);
    EXPECT_EQ(PROP_Set_Val(p, Ptr("\x01\x02\x03\x04"), 4), 4u);
    uint8_t out[8] = {};
    EXPECT_EQ(PROP_Get_Val(p, out, 2), 2u);  // cut to the buffer
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(PROP_Get_Val(p, out, 8), 4u);
    EXPECT_EQ(PROP_Set_Val(p, Ptr("\x09"), 0), 0u);  // size 0: emptied
    EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), 0u);
}

// A string or binary value given when its node or property is made lies in
// that block: one allocation each, a node's closing property included, and a
// copy is made alike. Such a value reads as one set later does, changes apart
// from its copy, stays in place at the same size and moves to a buffer of its
// own at another; the sanitizer build checks that only such buffers are ever
// released on their own.
TEST_F(PropertyValuesTest, ValuesMadeWithTheirPropertyShareItsBlock)
{
    const TPX_wchar wi[] = {'w', 'i', 0};
    const TPX_wchar caps[] = {'W', 'I', 0};
    const TPX_wchar wider[] = {'w', 'i', 'd', 'e', 'r', 0};
    struct
    {
        const char* what;
        TPX_TYPE type;
        TPX_size_t first;
        TPX_size_t same;  // another value of the first one's size
        TPX_size_t other;
        TPX_size_t size;  // of the first two; 0: up to the terminator
        TPX_size_t other_size;
    } const kCases[] = {
        {"string", tpxt_str, Ptr("hash"), Ptr("HASH"), Ptr("longer"), 0, 0},
        {"wide string", tpxt_wstr, Ptr(wi), Ptr(caps), Ptr(wider), 0, 0},
        {"binary", tpxt_bin, Ptr("\x01\x02\x03"), Ptr("\x0a\x0b\x0c"), Ptr("\x04\x05"), 3, 2},
    };
    auto value = [](HPROP p)
    {
        Bytes b(PROP_Get_Val(p, nullptr, 0));
        if (!b.empty())
        {
            EXPECT_EQ(PROP_Get_Val(p, b.data(), b.size()), b.size());
        }
        return b;
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // The same values set on properties made empty are the reference.
        HPROP ref = Make(Id(c.type));
        ASSERT_NE(PROP_Set_Val(ref, c.first, c.size), 0u);
        const Bytes first = value(ref);
        ASSERT_NE(PROP_Set_Val(ref, c.same, c.size), 0u);
        const Bytes same = value(ref);
        ASSERT_NE(PROP_Set_Val(ref, c.other, c.other_size), 0u);
        const Bytes other = value(ref);

        const TPX_dword own = Pid(c.type, 1, 1);
        const TPX_dword extra = Pid(c.type, 1, 2);
        g_alloc_budget = 1;
        Tree parent(DATA_Add(nullptr, nullptr, Pid(tpxt_nothing, 1, 9), 0, 0));
        g_alloc_budget = 1;
        HDATA node = parent ? DATA_Add(parent.get(), nullptr, own, c.first, c.size) : nullptr;
        g_alloc_budget = 1;
        HPROP prop = node ? DATA_Add_Prop(node, nullptr, extra, c.first, c.size) : nullptr;
        g_alloc_budget = 2;
        Tree copy(node ? DATA_Copy(nullptr, nullptr, node, 0) : nullptr);
        g_alloc_budget = -1;
        ASSERT_TRUE(parent && node && prop && copy);
        EXPECT_EQ(value(DATA_Get_First_Prop(node, nullptr)), first);
        EXPECT_EQ(value(prop), first);
        EXPECT_EQ(Diff(node, copy.get()), "");
        EXPECT_EQ(PROP_Get_Dad(prop), node);

        for (HPROP p : {DATA_Find_Prop(copy.get(), nullptr, extra), DATA_Get_First_Prop(copy.get(), nullptr), prop,
                        DATA_Get_First_Prop(node, nullptr)})
        {
            EXPECT_NE(PROP_Set_Val(p, c.same, c.size), 0u);
            EXPECT_EQ(value(p), same);
            EXPECT_NE(PROP_Set_Val(p, c.other, c.other_size), 0u);
            EXPECT_EQ(value(p), other);
            EXPECT_NE(PROP_Set_Val(p, c.first, c.size), 0u);
            EXPECT_EQ(value(p), first);
            EXPECT_NE(PROP_Set_Val(p, c.same, c.size), 0u);
            EXPECT_EQ(value(p), same);
        }
        // Changing the copy left the original as it was until its own turn.
        EXPECT_EQ(Diff(node, copy.get()), "");
        EXPECT_TRUE(PROP_Set_Val2(prop, 0, 0, nullptr));
        EXPECT_TRUE(value(prop).empty());

        // Copied onto the node again: its own value and property are released
        // and replaced, whether in their blocks or not.
        ASSERT_NE(PROP_Set_Val(DATA_Find_Prop(copy.get(), nullptr, extra), c.first, c.size), 0u);
        EXPECT_EQ(DATA_Copy(parent.get(), nullptr, copy.get(), 0), node);
        EXPECT_EQ(Diff(node, copy.get()), "");
        EXPECT_EQ(PROP_Get_Dad(DATA_Find_Prop(node, nullptr, extra)), node);
    }
}

TEST_F(PropertyValuesTest, FailedStringSetLeavesItEmpty)
{
    HPROP p = Make(Id(tpxt_str), Ptr("old"), 0);
    g_alloc_budget = 0;
    EXPECT_EQ(PROP_Set_Val(p, Ptr("longer"), 0), 0u);
    g_alloc_budget = -1;
    EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), 0u);
}

TEST_F(PropertyValuesTest, DwordArrays)
{
    TPX_dword items[] = {10, 20, 30};
    HPROP p = Make(Id(tpxt_dword, true), Ptr(items), sizeof items);
    ASSERT_TRUE(p);
    EXPECT_EQ(PROP_Arr_Count(p), 3u);
    TPX_dword out[5] = {};
    EXPECT_EQ(PROP_Get_Val(p, out, 8), 8u);
    EXPECT_EQ(PROP_Get_Val(p, out, 20), 12u);
    EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), 12u);
    // 10 bytes insert 2 items; a position beyond the count appends.
    TPX_size_t stored = 0;
    EXPECT_TRUE(PROP_Arr_Insert2(p, 100, items, 10, &stored));
    EXPECT_EQ(stored, 8u);
    EXPECT_EQ(PROP_Arr_Count(p), 5u);
    EXPECT_TRUE(PROP_Arr_Insert2(p, 0, items + 2, 4, nullptr));
    EXPECT_EQ(PROP_Arr_Get_Items(p, 0, out, sizeof out), 20u);
    EXPECT_EQ(out[0], 30u);
    EXPECT_EQ(out[1], 10u);
    EXPECT_FALSE(PROP_Arr_Insert2(p, 0, items, 3, nullptr));  // less than one item
    EXPECT_EQ(PROP_Arr_Get_Items(p, 6, out, 4), 0u);          // past the end
    EXPECT_EQ(PROP_Arr_Get_Items(p, 4, nullptr, 0), 8u);
}

TEST_F(PropertyValuesTest, SetItemsOverwritesAndAppends)
{
    TPX_dword items[] = {1, 2};
    HPROP p = Make(Id(tpxt_dword, true), Ptr(items), sizeof items);
    TPX_dword fresh[] = {7, 8, 9};
    EXPECT_EQ(PROP_Arr_Set_Items(p, 1, fresh, 12), 12u);
    TPX_dword out[4] = {};
    EXPECT_EQ(PROP_Get_Val(p, out, sizeof out), 16u);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 7u);
    EXPECT_EQ(out[3], 9u);
    EXPECT_EQ(PROP_Arr_Set_Items(p, 5, fresh, 4), 0u);  // past the end
    EXPECT_EQ(PROP_Arr_Set_Items(p, 4, fresh, 4), 4u);  // at the end: appends
    EXPECT_EQ(PROP_Arr_Set_Items(p, 0, fresh, 3), 0u);  // less than one item
}

TEST_F(PropertyValuesTest, StringArrays)
{
    HPROP p = Make(Id(tpxt_str, true));
    TPX_size_t stored = 0;
    EXPECT_TRUE(PROP_Arr_Insert2(p, 0xFFFFFFFF, "ab", 0, &stored));
    EXPECT_EQ(stored, 3u);
    EXPECT_TRUE(PROP_Arr_Insert2(p, 0xFFFFFFFF, "cde", 3, &stored));  // no NUL given: one added
    EXPECT_EQ(stored, 4u);
    EXPECT_TRUE(PROP_Arr_Set_Items(p, 1, "c", 0));
    EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), 5u);
    char out[16];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(PROP_Get_Val(p, out, sizeof out), 5u);
    EXPECT_EQ(std::memcmp(out, "ab\0c\0", 5), 0);
    EXPECT_EQ(PROP_Get_Val(p, out, 3), 3u);  // "ab" and NUL, then no room
    EXPECT_EQ(PROP_Arr_Get_Items(p, 0, out, 2), 2u);
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(PROP_Arr_Get_Items(p, 1, nullptr, 0), 2u);
}

TEST_F(PropertyValuesTest, WideStringArrays)
{
    const TPX_wchar ab[] = {'a', 'b', 0};
    const TPX_wchar cd[] = {'c', 'd'};
    HPROP p = Make(Id(tpxt_wstr, true));
    TPX_size_t stored = 0;
    EXPECT_TRUE(PROP_Arr_Insert2(p, 0xFFFFFFFF, ab, 0, &stored));
    EXPECT_EQ(stored, 6u);
    EXPECT_TRUE(PROP_Arr_Insert2(p, 0xFFFFFFFF, cd, 4, &stored));  // zero unit added
    EXPECT_EQ(stored, 6u);
    EXPECT_EQ(PROP_Get_Val(p, nullptr, 0), 12u);
    TPX_wchar out[8] = {};
    EXPECT_EQ(PROP_Get_Val(p, out, sizeof out), 12u);
    EXPECT_EQ(out[3], 'c');
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(PROP_Arr_Get_Items(p, 1, out, 5), 4u);  // rounded down to whole units
    EXPECT_EQ(out[0], 'c');
    EXPECT_EQ(out[1], 0);
}

TEST_F(PropertyValuesTest, BinaryArrays)
{
    HPROP p = Make(Id(tpxt_bin, true));
    EXPECT_FALSE(PROP_Arr_Insert2(p, 0, "x", 0, nullptr));  // empty items are refused
    EXPECT_EQ(PROP_Arr_Insert(p, 0xFFFFFFFF, "\x01\x02", 2), 2u);
    EXPECT_EQ(PROP_Arr_Insert(p, 0xFFFFFFFF, "\x03", 1), 1u);
    uint8_t out[4] = {};
    EXPECT_EQ(PROP_Get_Val(p, out, sizeof out), 3u);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(PROP_Arr_Set_Items(p, 0, "\x07\x08\x09", 3), 3u);
    EXPECT_EQ(PROP_Arr_Get_Items(p, 0, out, 2), 2u);
    EXPECT_EQ(out[0], 7);
    EXPECT_TRUE(PROP_Arr_Free(p));
    EXPECT_EQ(PROP_Arr_Count(p), 0u);
}

TEST_F(PropertyValuesTest, CapacityGrowsByTheStep)
{
    HPROP p = Make(Id(tpxt_dword, true));
    const auto* rec = reinterpret_cast<const TPX_Property*>(p);
    EXPECT_EQ(PROP_Arr_Delta(p, 3), 1u);
    EXPECT_EQ(PROP_Arr_Delta(p, 0), 3u);  // 0 keeps the step
    TPX_dword v[4] = {5, 6, 7, 8};
    ASSERT_EQ(PROP_Arr_Insert(p, 0xFFFFFFFF, v, 4), 4u);
    EXPECT_EQ(rec->a.upper, 3u);
    ASSERT_EQ(PROP_Arr_Insert(p, 0xFFFFFFFF, v, 16), 16u);
    EXPECT_EQ(rec->a.upper, 6u);
    EXPECT_TRUE(PROP_Arr_Catch_Mem(p, 1));  // room already there
    EXPECT_EQ(rec->a.upper, 6u);
    EXPECT_TRUE(PROP_Arr_Catch_Mem(p, 3));
    EXPECT_EQ(rec->a.upper, 9u);
}

TEST_F(PropertyValuesTest, CopyRules)
{
    TPX_dword items[] = {1, 2, 3, 4, 5};
    HPROP src = Make(Pid(tpxt_dword, 1, 1, true), Ptr(items), sizeof items);
    PROP_Arr_Delta(src, 2);
    HPROP dst = Make(Pid(tpxt_dword, 1, 2, true));
    EXPECT_EQ(PROP_Copy(dst, src), dst);
    EXPECT_EQ(PROP_Arr_Count(dst), 5u);
    EXPECT_EQ(PROP_Arr_Delta(dst, 0), 2u);
    EXPECT_EQ(PROP_Copy(dst, src), dst);  // items already there stay in front
    EXPECT_EQ(PROP_Arr_Count(dst), 10u);
    // Onto itself: growing the destination would move the source's items
    // while they are read, so the property is left as it is.
    EXPECT_EQ(PROP_Copy(dst, dst), dst);
    EXPECT_EQ(PROP_Arr_Count(dst), 10u);
    HPROP dw = Make(Id(tpxt_dword), 1, 0);
    HPROP in = Make(Id(tpxt_int), 1, 0);
    EXPECT_EQ(PROP_Copy(dw, in), nullptr);
    EXPECT_EQ(PROP_Copy(dw, src), nullptr);  // array bit differs
    // String arrays copy item by item.
    HPROP sa = Make(Id(tpxt_str, true), Ptr("a"), 2);
    HPROP sb = Make(Id(tpxt_str, true));
    EXPECT_EQ(PROP_Copy(sb, sa), sb);
    EXPECT_EQ(PROP_Arr_Count(sb), 1u);
    // Step 0 grows one item at a time and still copies.
    HPROP z = Make(Id(tpxt_dword, true));
    auto* za = reinterpret_cast<TPX_Property*>(z);
    za->a.delta = 0;
    for (int i = 0; i < 3; ++i)
        PROP_Arr_Insert(z, 0xFFFFFFFF, items, 4);
    HPROP zc = Make(Id(tpxt_dword, true));
    EXPECT_EQ(PROP_Copy(zc, z), zc);
    EXPECT_EQ(PROP_Arr_Count(zc), 3u);
}

TEST_F(PropertyValuesTest, PredictSizeAndItemAddress)
{
    EXPECT_EQ(PROP_Predict_Size(0x00000001), sizeof(TPX_Pid));  // not a type
    EXPECT_GE(PROP_Predict_Size(Pid(tpxt_dword, 0, 1)), sizeof(TPX_Pid) + 4);
    EXPECT_EQ(PROP_Predict_Size(Pid(tpxt_dword, 0, 1, true)), sizeof(TPX_Arr_Property));
    EXPECT_EQ(PROP_Predict_Size_Via_Type(tpxt_bin, 1), sizeof(TPX_Arr_Property));
    HPROP n = Make(Id(tpxt_nothing));
    EXPECT_NE(DATA_Get_Property_Item_Addr(n), nullptr);
    EXPECT_EQ(DATA_Get_Property_Item_Addr(nullptr), nullptr);
    // A record initialised in caller memory of the predicted size.
    std::vector<uint8_t> mem(PROP_Predict_Size(Pid(tpxt_str, 0, 1)));
    auto* rec = reinterpret_cast<HPROP>(mem.data());
    EXPECT_TRUE(PROP_Init(rec, Pid(tpxt_str, 0, 1), Ptr("hi"), 0));
    EXPECT_EQ(PROP_Get_Val(rec, nullptr, 0), 3u);
    PROP_Free(rec);
    std::vector<uint8_t> bad(PROP_Predict_Size(0x14000001));
    EXPECT_FALSE(PROP_Init(reinterpret_cast<HPROP>(bad.data()), 0x14000001, 0, 0));
}

TEST_F(PropertyValuesTest, SetValOnArraysAppendsOrReleases)
{
    HPROP p = Make(Id(tpxt_word, true));
    TPX_word w[] = {1, 2, 3};
    TPX_size_t stored = 0;
    EXPECT_TRUE(PROP_Set_Val2(p, Ptr(w), sizeof w, &stored));
    EXPECT_EQ(stored, 6u);
    EXPECT_TRUE(PROP_Set_Val2(p, 0, 0, &stored));
    EXPECT_EQ(stored, 1u);
    EXPECT_EQ(PROP_Arr_Count(p), 0u);
}

TEST_F(PropertyValuesTest, ArrayAllocationFailureChangesNothing)
{
    TPX_dword items[] = {1, 2};
    HPROP p = Make(Id(tpxt_dword, true), Ptr(items), sizeof items);
    g_alloc_budget = 0;
    EXPECT_FALSE(PROP_Arr_Insert2(p, 0, items, sizeof items, nullptr));
    EXPECT_FALSE(PROP_Arr_Catch_Mem(p, 10));
    g_alloc_budget = -1;
    EXPECT_EQ(PROP_Arr_Count(p), 2u);
    TPX_dword out[2] = {};
    PROP_Get_Val(p, out, sizeof out);
    EXPECT_EQ(out[1], 2u);
}

}  // namespace
}  // namespace proptest
