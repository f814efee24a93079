// Serialized stream of the property tree: layout, check words, reader
// strictness and round trips.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "property_test_util.h"

namespace proptest
{
namespace
{

constexpr size_t kCluster = 1020;
constexpr TPX_dword kRootNothing = 0x01000000;

// Independent CRC: zlib's CRC-32 of the bytes; a check word holds its complement.
uint32_t CheckWordOracle(const uint8_t* p, size_t n)
{
    return ~static_cast<uint32_t>(crc32(0L, p, static_cast<uInt>(n)));
}

uint32_t Le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Walks a written stream by its layout alone, drops the check words and
// checks each against zlib, then checks the final word. Returns the number of
// cluster check words seen.
size_t VerifyCheckWords(const Bytes& s)
{
    EXPECT_GE(s.size(), 14u);
    if (s.size() < 14)
        return 0;
    Bytes logical(s.begin(), s.begin() + 10);
    std::vector<size_t> word_pos;  // logical positions at which a word stood
    size_t count = 10;
    for (size_t i = 10; i < s.size();)
    {
        if (count == kCluster)
        {
            EXPECT_LE(i + 4, s.size());
            size_t from = word_pos.empty() ? 10 : word_pos.back();
            EXPECT_EQ(Le32(&s[i]), CheckWordOracle(logical.data() + from, logical.size() - from))
                << "check word at stream offset " << i;
            word_pos.push_back(logical.size());
            i += 4;
            count = 0;
            continue;
        }
        logical.push_back(s[i++]);
        ++count;
    }
    size_t final_at = logical.size() - 4;
    size_t from = 10;
    for (size_t p : word_pos)
        if (p < final_at)
            from = p;
    EXPECT_EQ(Le32(&logical[final_at]), CheckWordOracle(logical.data() + from, final_at - from)) << "final word";
    return word_pos.size();
}

class PropertyStreamTest : public PropertyTest
{
};

TEST_F(PropertyStreamTest, EmptyRootIsHeaderRecordAndFinalWord)
{
    Tree root(DATA_Add(nullptr, nullptr, kRootNothing, 0, 0));
    ASSERT_TRUE(root);
    TPX_Serialize_Data opt{};
    Bytes s = Write(root.get(), &opt);
    EXPECT_EQ(opt.version, 1u);
    ASSERT_EQ(s.size(), 23u);
    EXPECT_EQ(hexText(Bytes(s.begin(), s.begin() + 19)),
              "adad01000000fc030000"  // magic, version 1, cluster 1020
              "01"                    // key: value follows (nothing)
              "00000001"              // pid 0x01000000
              "01000009");            // end marker
    EXPECT_EQ(Le32(&s[19]), CheckWordOracle(&s[10], 9));
    TPX_dword used = 0;
    Tree back = Read(s, &used);
    ASSERT_TRUE(back);
    EXPECT_EQ(used, 23u);
    EXPECT_EQ(Diff(root.get(), back.get()), "");
}

// Stream length and consumed size around the first cluster end for a root
// holding only a binary value of `bin` bytes: header 10 + key 1 + pid 4 +
// size 2 + bin + marker 4 counted bytes before the final word.
TEST_F(PropertyStreamTest, ClusterBoundaryLengths)
{
    struct
    {
        size_t bin;
        size_t written;
        TPX_dword consumed;
    } const kCases[] = {
        {996, 1025, 1021},   // final word fits in the first cluster
        {997, 1026, 1022},   // 2 bytes of the final word, the check word, 2 bytes
        {998, 1027, 1023},   // 1 byte, the check word, 3 bytes
        {999, 1028, 1024},   // record ends at the cluster end: check word twice
        {1000, 1029, 1029},  // check word inside the record, final word after
        {3000, 3033, 3033},  // two check words inside the record
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.bin);
        Bytes value(c.bin);
        for (size_t i = 0; i < value.size(); ++i)
            value[i] = static_cast<uint8_t>(i * 7 + 1);
        Tree root(DATA_Add(nullptr, nullptr, Pid(tpxt_bin, 0, 1), Ptr(value.data()), value.size()));
        ASSERT_TRUE(root);
        Bytes s = Write(root.get());
        ASSERT_EQ(s.size(), c.written);
        VerifyCheckWords(s);
        if (c.bin == 999)
        {
            EXPECT_EQ(Le32(&s[1020]), Le32(&s[1024])) << "check word twice";
        }
        TPX_dword used = 0;
        Tree back = Read(s, &used);
        ASSERT_TRUE(back);
        EXPECT_EQ(used, c.consumed);
        EXPECT_EQ(Diff(root.get(), back.get()), "");
    }
}

TEST_F(PropertyStreamTest, ClusterSizeZeroHasNoCheckWords)
{
    Bytes value(2000, 0x5A);
    Bytes s = hexBytes("adad 01000000 00000000  01 0100002a d007");
    s.insert(s.end(), value.begin(), value.end());
    Bytes marker = hexBytes("01000009");
    s.insert(s.end(), marker.begin(), marker.end());
    TPX_dword used = 0;
    Tree t = Read(s, &used);
    ASSERT_TRUE(t);
    EXPECT_EQ(used, s.size());
    Bytes got(2000);
    EXPECT_EQ(DATA_Get_Val(t.get(), nullptr, 0, got.data(), got.size()), 2000u);
    EXPECT_EQ(got, value);
}

// Hand-made streams with cluster size 0, so that only structure is judged.
TEST_F(PropertyStreamTest, ReaderStrictness)
{
    const std::string kHeader = "adad 01000000 00000000 ";
    struct
    {
        const char* what;
        const char* record;
        bool ok;
    } const kCases[] = {
        {"two children", "02 00000001 01000009  05 05000006 2a 01000009  01 06000006 2b 01000009 ff", true},
        // A duplicate child id under one parent.
        {"duplicate child", "02 00000001 01000009  05 05000006 2a 01000009  01 05000006 2b 01000009 ff", false},
        // A duplicate property id in one record.
        {"one property", "00 00000001 02000109 07000000 01000009", true},
        {"duplicate property", "00 00000001 02000109 07000000 02000109 08000000 01000009", false},
        // A property that names the node's own value.
        {"property id 0x01000000", "00 00000001 00000001 01000009", false},
        // Key bits at the root and key bytes above 7.
        {"sibling run at the root", "04 00000001 01000009 ff", false},
        {"key byte 8", "08 00000001 01000009", false},
        {"key byte 0xff", "ff 00000001 01000009", false},
        // A sibling run the stream ends inside.
        {"sibling run without 0xff", "02 00000001 01000009  05 05000006 2a 01000009  01 06000006 2b 01000009", false},
        // Codes that are not types, an array of nothing.
        {"type code 0", "00 01000000 01000009", false},
        {"type code 19", "00 01000013 01000009", false},
        {"array of nothing", "01 00000041 0100 0100 01000009", false},
        // The closing property's pid also ends the properties.
        {"closing pid ends the properties", "00 00000001 01000012", true},
        // Wide strings: whole 16-bit units only.
        {"wide string, 4 bytes", "01 01000029 0400 41004200 01000009", true},
        {"wide string, odd length", "01 01000029 0300 410042 01000009", false},
        {"absent wide string", "01 01000029 ffff 01000009", true},
        // Short reads inside a value item and inside the pid.
        {"string longer than the stream", "01 01000028 0500 6162 01000009", false},
        {"cut pid", "01 000000", false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        Tree t = Read(hexBytes(kHeader + c.record));
        EXPECT_EQ(static_cast<bool>(t), c.ok);
    }
}

TEST_F(PropertyStreamTest, HeaderIsChecked)
{
    struct
    {
        const char* hex;
        bool ok;
    } const kCases[] = {
        {"adad 01000000 00000000 01 00000001 01000009", true},
        {"adac 01000000 00000000 01 00000001 01000009", false},  // magic
        {"adad 02000000 00000000 01 00000001 01000009", false},  // version
        {"adad 01000000 09000000 01 00000001 01000009", false},  // cluster below the header size
        {"adad 010000", false},                                  // cut header
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.hex);
        TPX_Serialize_Data opt{};
        Bytes s = hexBytes(c.hex);
        HDATA t = DATA_Deserialize(&opt, s.data(), static_cast<TPX_dword>(s.size()), nullptr);
        EXPECT_EQ(t != nullptr, c.ok);
        if (t)
        {
            EXPECT_EQ(opt.version, 1u);
        }
        DATA_Remove(t, nullptr);
    }
}

TEST_F(PropertyStreamTest, NullAndEmptyInputLeaveSizeOutAlone)
{
    TPX_dword used = 77;
    uint8_t b[4] = {};
    EXPECT_EQ(DATA_Deserialize(nullptr, nullptr, 10, &used), nullptr);
    EXPECT_EQ(DATA_Deserialize(nullptr, b, 0, &used), nullptr);
    EXPECT_EQ(used, 77u);
}

// Builds a tree of a few clusters with nested children and every kind of value.
Tree SampleTree()
{
    HDATA root = DATA_Add(nullptr, nullptr, kRootNothing, 0, 0);
    Bytes big(1500);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i);
    DATA_Add_Prop(root, nullptr, Pid(tpxt_bin, 1, 1), Ptr(big.data()), big.size());
    DATA_Add_Prop(root, nullptr, Pid(tpxt_str, 1, 2), Ptr("registry"), 0);
    HDATA c = DATA_Add(root, nullptr, Pid(tpxt_dword, 2, 1), 0x7FFFFC, 0);
    DATA_Add(c, nullptr, Pid(tpxt_bin, 3, 1), Ptr(big.data()), 900);
    DATA_Add(root, nullptr, Pid(tpxt_word, 2, 2), 7, 0);
    return Tree(root);
}

TEST_F(PropertyStreamTest, AnyFlippedBitIsRefused)
{
    Tree root = SampleTree();
    Bytes s = Write(root.get());
    ASSERT_EQ(VerifyCheckWords(s), 2u);
    TPX_dword used = 0;
    ASSERT_TRUE(Read(s, &used));
    ASSERT_EQ(used, s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            Bytes bad = s;
            bad[i] ^= static_cast<uint8_t>(1u << bit);
            if (Read(bad))
                ADD_FAILURE() << "flip of bit " << bit << " at offset " << i << " accepted";
        }
    }
}

TEST_F(PropertyStreamTest, EveryCutStreamIsRefused)
{
    Tree root = SampleTree();
    Bytes s = Write(root.get());
    for (size_t n = 1; n < s.size(); ++n)
    {
        TPX_dword used = 0;
        Bytes cut(s.begin(), s.begin() + n);
        if (Read(cut, &used))
            ADD_FAILURE() << "stream cut to " << n << " bytes accepted";
        EXPECT_LE(used, n);
    }
}

TEST_F(PropertyStreamTest, AbsentStringEmptyBinaryAndLongReadBack)
{
    Tree root(DATA_Add(nullptr, nullptr, kRootNothing, 0, 0));
    DATA_Add_Prop(root.get(), nullptr, Pid(tpxt_str, 0, 2), 0, 0);
    DATA_Add_Prop(root.get(), nullptr, Pid(tpxt_str, 0, 3), Ptr(""), 0);
    DATA_Add_Prop(root.get(), nullptr, Pid(tpxt_bin, 0, 4), 0, 0);
    DATA_Add_Prop(root.get(), nullptr, Pid(tpxt_long, 0, 5), static_cast<TPX_size_t>(-1), 0);
    DATA_Add_Prop(root.get(), nullptr, Pid(tpxt_bool, 0, 6), 5, 0);
    Bytes s = Write(root.get());
    // The absent string is written as length 0xFFFF; -1 as its low 32 bits.
    EXPECT_NE(hexText(s).find("02000028ffff"), std::string::npos);
    EXPECT_NE(hexText(s).find("05000005ffffffff"), std::string::npos);
    Tree back = Read(s);
    ASSERT_TRUE(back);
    EXPECT_EQ(DATA_Get_Val(back.get(), nullptr, Pid(tpxt_str, 0, 2), nullptr, 0), 0u);
    EXPECT_EQ(DATA_Get_Val(back.get(), nullptr, Pid(tpxt_str, 0, 3), nullptr, 0), 1u);
    EXPECT_EQ(DATA_Get_Val(back.get(), nullptr, Pid(tpxt_bin, 0, 4), nullptr, 0), 0u);
    int64_t l = 0;
    ASSERT_EQ(DATA_Get_Val(back.get(), nullptr, Pid(tpxt_long, 0, 5), &l, sizeof l), 8u);
    EXPECT_EQ(l, 4294967295LL);
    TPX_dword b = 0;
    DATA_Get_Val(back.get(), nullptr, Pid(tpxt_bool, 0, 6), &b, sizeof b);
    EXPECT_EQ(b, 1u);
}

TEST_F(PropertyStreamTest, BoolArrayIsABitmap)
{
    TPX_dword items[9] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
    Tree root(DATA_Add(nullptr, nullptr, Pid(tpxt_bool, 0, 1, true), Ptr(items), sizeof items));
    ASSERT_TRUE(root);
    PROP_Arr_Delta(DATA_Get_First_Prop(root.get(), nullptr), 4);
    Bytes s = Write(root.get());
    EXPECT_EQ(hexText(Bytes(s.begin() + 10, s.begin() + 25)), "01"
                                                              "0100004a"
                                                              "0900"
                                                              "0400"
                                                              "0101"
                                                              "01000009");
    Tree back = Read(s);
    ASSERT_TRUE(back);
    EXPECT_EQ(Diff(root.get(), back.get()), "");
}

TEST_F(PropertyStreamTest, IncludeAndExcludeLists)
{
    Tree root(DATA_Add(nullptr, nullptr, Pid(tpxt_dword, 0, 1), 9, 0));
    DATA_Add_Prop(root.get(), nullptr, Pid(tpxt_dword, 1, 2), 10, 0);
    DATA_Add_Prop(root.get(), nullptr, Pid(tpxt_dword, 1, 3), 11, 0);
    DATA_Add(root.get(), nullptr, Pid(tpxt_word, 0, 4), 12, 0);
    const TPX_dword only_values[] = {0x01000000, 0};
    const TPX_dword nothing[] = {0};
    const TPX_dword one_prop[] = {Pid(tpxt_dword, 1, 3) | 0x80000000u, 0};  // bit 31 ignored
    struct
    {
        const char* what;
        const TPX_dword* include;
        const TPX_dword* exclude;
        bool root_value;
        bool prop2, prop3;
    } const kCases[] = {
        {"no lists", nullptr, nullptr, true, true, true},
        {"values only", only_values, nullptr, true, false, false},
        {"empty include list", nothing, nullptr, false, false, false},
        {"exclude one", nullptr, one_prop, true, true, false},
        {"exclude values", nullptr, only_values, false, true, true},
        {"include one", one_prop, nullptr, false, false, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        TPX_Serialize_Data opt{};
        opt.props_include = c.include;
        opt.props_exclude = c.exclude;
        opt.root_siblings = 1;
        Tree back = Read(Write(root.get(), &opt));
        ASSERT_TRUE(back);
        TPX_dword v = 0;
        EXPECT_EQ(DATA_Get_Val(back.get(), nullptr, 0, &v, 4) == 4 && v == 9, c.root_value);
        EXPECT_EQ(DATA_Find_Prop(back.get(), nullptr, Pid(tpxt_dword, 1, 2)) != nullptr, c.prop2);
        EXPECT_EQ(DATA_Find_Prop(back.get(), nullptr, Pid(tpxt_dword, 1, 3)) != nullptr, c.prop3);
        // Nodes themselves are always written.
        const TPX_dword child[] = {Pid(tpxt_word, 0, 4), 0};
        EXPECT_NE(DATA_Find(back.get(), child), nullptr);
    }
}

TEST_F(PropertyStreamTest, RootSiblingsAreWrittenOnRequest)
{
    Tree a(DATA_Add(nullptr, nullptr, Pid(tpxt_byte, 0, 1), 1, 0));
    HDATA b = DATA_Add(nullptr, nullptr, Pid(tpxt_byte, 0, 2), 2, 0);
    ASSERT_TRUE(DATA_Attach(a.get(), nullptr, b, 4));
    // With root siblings the root record carries key bit 2, which no reader accepts.
    EXPECT_FALSE(Read(Write(a.get())));
    TPX_Serialize_Data opt{};
    Tree back = Read(Write(a.get(), &opt));
    ASSERT_TRUE(back);
    EXPECT_EQ(DATA_Get_Next(back.get(), nullptr), nullptr);
    DATA_Detach(b, nullptr);
    DATA_Remove(b, nullptr);
}

TEST_F(PropertyStreamTest, WriterLimits)
{
    struct
    {
        const char* what;
        TPX_dword pid;
        size_t size;
        bool ok;
    } const kCases[] = {
        {"string of 0xFFFE bytes", Pid(tpxt_str, 0, 1), 0xFFFE, true},
        {"string of 0xFFFF bytes", Pid(tpxt_str, 0, 1), 0xFFFF, false},
        {"wide string of 0x7FFF units", Pid(tpxt_wstr, 0, 1), 0x7FFF, true},
        {"wide string of 0x8000 units", Pid(tpxt_wstr, 0, 1), 0x8000, false},
        {"binary of 0xFFFF bytes", Pid(tpxt_bin, 0, 1), 0xFFFF, true},
        {"binary of 0x10000 bytes", Pid(tpxt_bin, 0, 1), 0x10000, false},
        {"array of 0xFFFF items", Pid(tpxt_byte, 0, 1, true), 0xFFFF, true},
        {"array of 0x10000 items", Pid(tpxt_byte, 0, 1, true), 0x10000, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        Bytes fill(c.size * 2 + 2, 'a');
        fill[c.size * 2] = fill[c.size * 2 + 1] = 0;
        if (TPX_PID_TYPE(c.pid) == tpxt_str)
            fill[c.size] = 0;
        Tree root(DATA_Add(nullptr, nullptr, c.pid, Ptr(fill.data()), c.size));
        ASSERT_TRUE(root);
        TPX_dword size = 0;
        EXPECT_EQ(DATA_Serialize(root.get(), nullptr, nullptr, nullptr, 0, &size) != 0, c.ok);
        if (c.ok)
        {
            Tree back = Read(Write(root.get()));
            ASSERT_TRUE(back);
            EXPECT_EQ(Diff(root.get(), back.get()), "");
        }
    }
}

TEST_F(PropertyStreamTest, WriterBufferRules)
{
    Tree root = SampleTree();
    TPX_dword size = 0;
    ASSERT_TRUE(DATA_Serialize(root.get(), nullptr, nullptr, nullptr, 0, &size));
    Bytes buf(size);
    TPX_dword out = 99;
    EXPECT_FALSE(DATA_Serialize(root.get(), nullptr, nullptr, buf.data(), 0, &out));
    EXPECT_EQ(out, 0u);
    EXPECT_FALSE(DATA_Serialize(root.get(), nullptr, nullptr, buf.data(), size - 1, &out));
    EXPECT_TRUE(DATA_Serialize(root.get(), nullptr, nullptr, buf.data(), size, &out));
    EXPECT_EQ(out, size);
    // A path that finds nothing.
    const TPX_dword missing[] = {Pid(tpxt_byte, 9, 9), 0};
    EXPECT_FALSE(DATA_Serialize(root.get(), missing, nullptr, nullptr, 0, &out));
    // A path to a subtree writes that subtree (without its siblings).
    const TPX_dword child[] = {Pid(tpxt_dword, 2, 1), 0};
    TPX_Serialize_Data opt{};
    Tree sub = Read(Write(DATA_Find(root.get(), child), &opt));
    ASSERT_TRUE(sub);
    EXPECT_EQ(Diff(DATA_Find(root.get(), child), sub.get()), "");
}

// Byte sink and source that move at most `chunk` bytes per call through a
// small work buffer, with optional failures.
struct Pipe
{
    Bytes data;
    size_t pos = 0;
    size_t calls = 0;
    size_t fail_at_call = SIZE_MAX;
    bool short_accept = false;
};

TPX_bool SinkProc(void* buffer, TPX_dword size, TPX_dword* count, void* user)
{
    auto* p = static_cast<Pipe*>(user);
    if (++p->calls == p->fail_at_call)
        return 0;
    const auto* b = static_cast<const uint8_t*>(buffer);
    TPX_dword take = p->short_accept && size > 1 ? size - 1 : size;
    p->data.insert(p->data.end(), b, b + take);
    *count = take;
    return 1;
}

TPX_bool SourceProc(void* buffer, TPX_dword size, TPX_dword* count, void* user)
{
    auto* p = static_cast<Pipe*>(user);
    if (++p->calls == p->fail_at_call)
        return 0;
    size_t n = std::min<size_t>(size, p->data.size() - p->pos);
    std::memcpy(buffer, p->data.data() + p->pos, n);
    p->pos += n;
    *count = static_cast<TPX_dword>(n);
    return 1;
}

TEST_F(PropertyStreamTest, StreamingThroughProcs)
{
    Tree root = SampleTree();
    Bytes whole = Write(root.get());
    for (TPX_dword work : {1u, 7u, 13u, 1020u, 1024u, 16384u})
    {
        SCOPED_TRACE(work);
        Pipe sink;
        TPX_Serialize_Data opt{};
        opt.proc = SinkProc;
        opt.user_data = &sink;
        Bytes wbuf(work);
        TPX_dword out = 0;
        ASSERT_TRUE(DATA_Serialize(root.get(), nullptr, &opt, wbuf.data(), work, &out));
        EXPECT_EQ(out, whole.size());
        EXPECT_EQ(sink.data, whole);

        Pipe source;
        source.data = whole;
        TPX_Serialize_Data ropt{};
        ropt.proc = SourceProc;
        ropt.user_data = &source;
        Bytes rbuf(work);
        TPX_dword used = 0;
        Tree back(DATA_Deserialize(&ropt, rbuf.data(), work, &used));
        ASSERT_TRUE(back);
        EXPECT_EQ(used, whole.size());
        EXPECT_EQ(Diff(root.get(), back.get()), "");
    }
}

TEST_F(PropertyStreamTest, ProcFailuresFail)
{
    Tree root = SampleTree();
    Bytes whole = Write(root.get());
    Bytes buf(64);
    for (size_t call = 1; call < 6; ++call)
    {
        SCOPED_TRACE(call);
        Pipe sink;
        sink.fail_at_call = call;
        TPX_Serialize_Data opt{};
        opt.proc = SinkProc;
        opt.user_data = &sink;
        TPX_dword out = 0;
        EXPECT_FALSE(DATA_Serialize(root.get(), nullptr, &opt, buf.data(), 64, &out));

        Pipe source;
        source.data = whole;
        source.fail_at_call = call;
        TPX_Serialize_Data ropt{};
        ropt.proc = SourceProc;
        ropt.user_data = &source;
        EXPECT_EQ(DATA_Deserialize(&ropt, buf.data(), 64, &out), nullptr);
    }
    Pipe sink;
    sink.short_accept = true;
    TPX_Serialize_Data opt{};
    opt.proc = SinkProc;
    opt.user_data = &sink;
    TPX_dword out = 0;
    EXPECT_FALSE(DATA_Serialize(root.get(), nullptr, &opt, buf.data(), 64, &out));
}

// A byte source that claims to have loaded more than the buffer holds.
TPX_bool LyingSource(void*, TPX_dword size, TPX_dword* count, void*)
{
    *count = size + 100;
    return 1;
}

TEST_F(PropertyStreamTest, SourceClaimingMoreThanItsBufferIsRefused)
{
    TPX_Serialize_Data opt{};
    opt.proc = LyingSource;
    Bytes buf(32);
    EXPECT_EQ(DATA_Deserialize(&opt, buf.data(), 32, nullptr), nullptr);
}

// Nesting of records is bounded so that a crafted stream cannot exhaust the
// stack; the writer refuses what the reader could not read back.
TEST_F(PropertyStreamTest, NestingDepthIsBounded)
{
    const std::string kHeader = "adad 01000000 00000000 ";
    // Each record opens a child subtree, 100000 deep, and the stream stops.
    std::string deep = kHeader;
    for (int i = 0; i < 100000; ++i)
        deep += "02 00000001 01000009 ";
    EXPECT_FALSE(Read(hexBytes(deep)));
    // Sibling runs nested in sibling records.
    std::string runs = kHeader + "02 00000001 01000009 ";
    for (int i = 0; i < 100000; ++i)
    {
        char rec[40];
        std::snprintf(rec, sizeof rec, "04 %02x%02x0006 00 01000009 ", i & 0xFF, (i >> 8) & 0xFF);
        runs += rec;
    }
    EXPECT_FALSE(Read(hexBytes(runs)));

    for (unsigned levels : {TPX_STREAM_MAX_DEPTH, TPX_STREAM_MAX_DEPTH + 1})
    {
        SCOPED_TRACE(levels);
        Tree root(DATA_Add(nullptr, nullptr, kRootNothing, 0, 0));
        HDATA n = root.get();
        for (unsigned i = 1; i < levels; ++i)
            n = DATA_Add(n, nullptr, Pid(tpxt_byte, 0, 1), i, 0);
        TPX_dword size = 0;
        bool written = DATA_Serialize(root.get(), nullptr, nullptr, nullptr, 0, &size);
        EXPECT_EQ(written, levels <= TPX_STREAM_MAX_DEPTH);
        if (written)
        {
            Tree back = Read(Write(root.get()));
            ASSERT_TRUE(back);
            EXPECT_EQ(Diff(root.get(), back.get()), "");
        }
    }
}

size_t g_largest_alloc = 0;
void* LargestAlloc(size_t n)
{
    if (n > g_largest_alloc)
        g_largest_alloc = n;
    return std::malloc(n);
}

// An array's growth step comes from the stream; the reader reserves room for
// the items the stream holds, not for a whole growth step of them, so a few
// bytes of stream cannot make it reserve megabytes.
TEST_F(PropertyStreamTest, ArrayReservesOnlyTheItemsItHolds)
{
    const std::string kHeader = "adad 01000000 00000000 ";
    struct
    {
        const char* what;
        const char* record;
        TPX_dword pid;
        TPX_dword count;
        TPX_word delta;
        size_t items_bytes;
    } const kCases[] = {
        {"datetime array, one item, step 0xFFFF",
         "00 00000001 0100004d 0100 ffff 01000200030004000500060007000800 01000009", Pid(tpxt_datetime, 0, 1, true), 1,
         0xFFFF, 16},
        {"string array, one item, step 0xFFFF", "00 00000001 01000068 0100 ffff 0200 6162 01000009",
         Pid(tpxt_str, 0, 1, true), 1, 0xFFFF, sizeof(char*)},
        {"bool array, nine items, step 0x8000", "00 00000001 0100004a 0900 0080 0101 01000009",
         Pid(tpxt_bool, 0, 1, true), 9, 0x8000, 9 * 4},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        DATA_Deinit_Library();
        ASSERT_TRUE(DATA_Init_Library(LargestAlloc, CountingFree));
        g_largest_alloc = 0;
        Tree t = Read(hexBytes(kHeader + c.record));
        ASSERT_TRUE(t);
        EXPECT_LE(g_largest_alloc, std::max<size_t>(c.items_bytes, 256));
        // The growth step itself is kept for later insertions.
        HPROP p = DATA_Find_Prop(t.get(), nullptr, c.pid);
        ASSERT_TRUE(p);
        EXPECT_EQ(PROP_Arr_Count(p), c.count);
        EXPECT_EQ(PROP_Arr_Delta(p, 0), c.delta);
    }
}

// Every allocation failure makes the reader fail cleanly (the leak checker of
// the sanitizer build sees what is left behind); with enough memory it reads.
TEST_F(PropertyStreamTest, AllocationFailuresAreErrors)
{
    Tree root = SampleTree();
    HPROP arr = DATA_Add_Prop(root.get(), nullptr, Pid(tpxt_str, 4, 1, true), Ptr("a"), 0);
    PROP_Arr_Insert(arr, 0xFFFFFFFF, "bc", 0);
    Bytes s = Write(root.get());
    bool succeeded = false;
    for (long budget = 0; budget < 200 && !succeeded; ++budget)
    {
        g_alloc_budget = budget;
        Tree back = Read(s);
        g_alloc_budget = -1;
        if (back)
        {
            succeeded = true;
            EXPECT_EQ(Diff(root.get(), back.get()), "");
        }
    }
    EXPECT_TRUE(succeeded);
}

// ---- seeded random trees ----

class RandomTree
{
public:
    explicit RandomTree(uint32_t seed) : rng_(seed) {}

    Tree Make(int max_depth, int max_width)
    {
        HDATA root = DATA_Add(nullptr, nullptr, RandomPid(0), 0, 0);
        EXPECT_TRUE(root);
        Fill(root);
        Grow(root, max_depth, max_width);
        return Tree(root);
    }

    // A chain `depth` levels deep and a root with `width` children.
    Tree Deep(int depth)
    {
        HDATA root = DATA_Add(nullptr, nullptr, RandomPid(0), 0, 0);
        HDATA n = root;
        for (int i = 0; i < depth; ++i)
        {
            HDATA c = nullptr;
            while (!c)
                c = DATA_Add(n, nullptr, RandomPid(i), 0, 0);
            Fill(c);
            n = c;
        }
        return Tree(root);
    }

    Tree Wide(int width)
    {
        HDATA root = DATA_Add(nullptr, nullptr, RandomPid(0), 0, 0);
        for (int i = 0; i < width; ++i)
        {
            HDATA c = DATA_Add(root, nullptr, (RandomPid(1) & 0xFFFF0000u) | static_cast<TPX_dword>(i + 2), 0, 0);
            if (c)
                Fill(c);
        }
        return Tree(root);
    }

private:
    static constexpr TPX_TYPE kTypes[] = {tpxt_nothing,  tpxt_char, tpxt_wchar, tpxt_short, tpxt_long,     tpxt_byte,
                                          tpxt_group,    tpxt_word, tpxt_dword, tpxt_bool,  tpxt_date,     tpxt_time,
                                          tpxt_datetime, tpxt_int,  tpxt_uint,  tpxt_qword, tpxt_longlong, tpxt_size_t,
                                          tpxt_str,      tpxt_wstr, tpxt_bin};

    uint32_t Next(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

    TPX_dword RandomPid(int salt)
    {
        for (;;)
        {
            TPX_TYPE t = kTypes[Next(sizeof kTypes / sizeof kTypes[0])];
            bool array = t != tpxt_nothing && Next(3) == 0;
            TPX_dword pid = Pid(t, Next(4) + salt, Next(40) + 2, array);
            // Ids with fixed meanings in the stream and in paths are left out.
            if (pid != TPX_PID_END_MARKER && pid != TPX_PID_CLOSING && pid != TPX_PID_SELECTED)
                return pid;
        }
    }

    Bytes RandomBytes(size_t max)
    {
        Bytes b(Next(static_cast<uint32_t>(max) + 1));
        for (auto& x : b)
            x = static_cast<uint8_t>(Next(256));
        return b;
    }

    std::string RandomText(size_t max)
    {
        std::string s(Next(static_cast<uint32_t>(max) + 1), 'x');
        for (auto& c : s)
            c = static_cast<char>('!' + Next(90));
        return s;
    }

    std::vector<TPX_wchar> RandomWide(size_t max)
    {
        std::vector<TPX_wchar> w(Next(static_cast<uint32_t>(max) + 1));
        for (auto& u : w)
            u = static_cast<TPX_wchar>(1 + Next(0xFFFE));
        w.push_back(0);
        return w;
    }

    // Sets a value that survives the stream as it is: tpxt_long within 32
    // bits, tpxt_bool 0 or 1.
    void SetRandom(HPROP p, TPX_TYPE t)
    {
        uint64_t raw = (static_cast<uint64_t>(rng_()) << 32) | rng_();
        switch (t)
        {
        case tpxt_nothing:
            return;
        case tpxt_long:
            raw &= 0xFFFFFFFFu;
            break;
        case tpxt_bool:
            raw &= 1;
            break;
        default:
            break;
        }
        switch (t)
        {
        case tpxt_str:
        {
            if (Next(4) == 0)
                return;  // absent
            std::string s = RandomText(300);
            PROP_Set_Val(p, Ptr(s.c_str()), 0);
            return;
        }
        case tpxt_wstr:
        {
            if (Next(4) == 0)
                return;
            auto w = RandomWide(200);
            PROP_Set_Val(p, Ptr(w.data()), 0);
            return;
        }
        case tpxt_bin:
        {
            Bytes b = RandomBytes(700);
            PROP_Set_Val(p, Ptr(b.data()), b.size());
            return;
        }
        case tpxt_date:
        case tpxt_time:
        case tpxt_datetime:
        case tpxt_qword:
        case tpxt_longlong:
        {
            uint8_t v[16];
            for (auto& x : v)
                x = static_cast<uint8_t>(rng_());
            PROP_Set_Val(p, Ptr(v), 0);
            return;
        }
        default:
            PROP_Set_Val(p, raw, 0);
        }
    }

    void SetRandomArray(HPROP p, TPX_TYPE t)
    {
        PROP_Arr_Delta(p, static_cast<TPX_word>(Next(5)));
        uint32_t n = Next(12);
        for (uint32_t i = 0; i < n; ++i)
        {
            switch (t)
            {
            case tpxt_str:
            {
                std::string s = RandomText(40);
                PROP_Arr_Insert(p, 0xFFFFFFFF, s.c_str(), 0);
                break;
            }
            case tpxt_wstr:
            {
                auto w = RandomWide(40);
                PROP_Arr_Insert(p, 0xFFFFFFFF, w.data(), 0);
                break;
            }
            case tpxt_bin:
            {
                Bytes b = RandomBytes(60);
                b.push_back(1);
                PROP_Arr_Insert(p, 0xFFFFFFFF, b.data(), b.size());
                break;
            }
            default:
            {
                uint8_t v[16];
                for (auto& x : v)
                    x = static_cast<uint8_t>(rng_());
                if (t == tpxt_bool)
                {
                    TPX_dword b = v[0] & 1;
                    std::memcpy(v, &b, 4);
                }
                if (t == tpxt_long)
                    std::memset(v + 4, 0, 4);
                PROP_Arr_Insert(p, 0xFFFFFFFF, v, ItemSize(t));
            }
            }
        }
    }

    static size_t ItemSize(TPX_TYPE t)
    {
        switch (t)
        {
        case tpxt_char:
        case tpxt_byte:
        case tpxt_group:
            return 1;
        case tpxt_wchar:
        case tpxt_short:
        case tpxt_word:
            return 2;
        case tpxt_dword:
        case tpxt_bool:
        case tpxt_int:
        case tpxt_uint:
            return 4;
        case tpxt_datetime:
            return 16;
        default:
            return 8;
        }
    }

    void SetAny(HPROP p)
    {
        TPX_TYPE t = PROP_Get_Type(p);
        if (PROP_Get_Id(p) & TPX_ARRAY_BIT)
            SetRandomArray(p, t);
        else
            SetRandom(p, t);
    }

    void Fill(HDATA n)
    {
        SetAny(DATA_Get_First_Prop(n, nullptr));
        uint32_t props = Next(5);
        for (uint32_t i = 0; i < props; ++i)
        {
            HPROP p = DATA_Add_Prop(n, nullptr, RandomPid(8), 0, 0);
            if (p)
                SetAny(p);
        }
    }

    void Grow(HDATA n, int depth, int width)
    {
        if (depth == 0)
            return;
        uint32_t kids = Next(width + 1);
        for (uint32_t i = 0; i < kids; ++i)
        {
            HDATA c = DATA_Add(n, nullptr, RandomPid(16), 0, 0);
            if (!c)
                continue;
            Fill(c);
            Grow(c, depth - 1, width);
        }
    }

    std::mt19937 rng_;
};

TEST_F(PropertyStreamTest, RandomTreesRoundTrip)
{
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        SCOPED_TRACE(seed);
        RandomTree gen(seed);
        Tree t = seed % 20 == 0 ? gen.Deep(100) : seed % 20 == 1 ? gen.Wide(600) : gen.Make(4, 4);
        TPX_dword measured = 0;
        ASSERT_TRUE(DATA_Serialize(t.get(), nullptr, nullptr, nullptr, 0, &measured));
        Bytes s = Write(t.get());
        ASSERT_EQ(s.size(), measured);
        VerifyCheckWords(s);
        TPX_dword used = 0;
        Tree back = Read(s, &used);
        ASSERT_TRUE(back);
        EXPECT_LE(used, s.size());
        EXPECT_GE(used + 4, s.size());
        EXPECT_EQ(Diff(t.get(), back.get()), "");
        // Written again, the tree read back gives the same bytes.
        EXPECT_EQ(Write(back.get()), s);
    }
}

TEST_F(PropertyStreamTest, CrcRegisterMatchesZlib)
{
    const char* text = "123456789";
    // The CRC-32 check value of "123456789" is 0xCBF43926 (zlib, and the
    // catalogue of parametrised CRC algorithms); the register is its complement.
    EXPECT_EQ(CountCRC32WithCRC(9, text, 0xFFFFFFFFu), ~0xCBF43926u);
    Bytes b(5000);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 31 + 7);
    EXPECT_EQ(CountCRC32WithCRC(static_cast<TPX_dword>(b.size()), b.data(), 0xFFFFFFFFu),
              CheckWordOracle(b.data(), b.size()));
    // Fed in two pieces it gives the same register.
    TPX_dword r = CountCRC32WithCRC(1234, b.data(), 0xFFFFFFFFu);
    EXPECT_EQ(CountCRC32WithCRC(static_cast<TPX_dword>(b.size() - 1234), b.data() + 1234, r),
              CheckWordOracle(b.data(), b.size()));
}

}  // namespace
}  // namespace proptest
