// Registry blobs: the writer against the byte layout the formats imply, the
// reader's refusals, and hash registries.
#include "lumo_test_util.h"

#include "swmanager.h"

#include <cstdlib>

namespace lumo_test
{
namespace
{

// Appends v least significant byte first, so 0x12345678 becomes 78 56 34 12.
void PutLE32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The raw register of the stream's check words: CRC-32 (reflected
// polynomial 0xEDB88320) from 0xFFFFFFFF without the final inversion.
std::uint32_t CrcRegister(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t reg = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
    {
        // Each byte is xored into the low bits, followed by eight shift steps. 0u - (reg & 1u) is
        // all ones exactly when the low bit is set, so the polynomial is applied only in that
        // case.
        reg ^= p[i];
        for (int k = 0; k < 8; ++k)
            reg = (reg >> 1) ^ (0xEDB88320u & (0u - (reg & 1u)));
    }
    return reg;
}

// The master key registry laid out byte by byte: blob header, wrapper
// frame, stream header (magic, version 1, cluster 1020), the root record
// (key-registry root, no value, one child), the key node record (64-byte
// value, registry type 0x7FFFFC), and the final check word.
Bytes MasterKeyLayout(std::uint8_t version, const Bytes& key)
{
    // The header word carries the registry type in bits 8 and up and the version in the low byte.
    // Type 0x1234 with version 2 gives 0x00123402, written as 02 34 12 00, as WriterBounds checks.
    Bytes out = Text("NVrg");
    PutLE32(out, (LUMO_REG_TYPE_MASTER_KEY << 8) | version);
    // Bytes 12 and 13, zero here, hold the wrapper id that ReaderCases patches.
    out.insert(out.end(), {'N', 'V', 's', 'w', 0, 0});
    out.insert(out.end(), {0xAD, 0xAD});
    PutLE32(out, 1);
    PutLE32(out, 1020);
    // Records start at offset 24 (4 + 4 + 4 + 2 + 2 + 4 + 4). The check word covers only the bytes
    // from here on, not the headers.
    const std::size_t records = out.size();
    out.push_back(0x03);  // value follows, child follows
    PutLE32(out, LUMO_PID_KEY_REG);
    PutLE32(out, 0x09000001);
    out.push_back(0x01);  // value follows
    PutLE32(out, LUMO_PID_KEY | 0x1000);
    // The value length is 16-bit little-endian: 0x40 0x00 is 64. The key therefore fills offsets
    // 40 to 103.
    out.insert(out.end(), {0x40, 0x00});
    out.insert(out.end(), key.begin(), key.end());
    PutLE32(out, LUMO_PID_REG_OBJ_TYPE);
    PutLE32(out, LUMO_REG_TYPE_NV_KEY);
    PutLE32(out, 0x09000001);
    // 24 header bytes + 9 root + 7 node tag + 64 key + 12 trailer + 4 check word = 120 bytes in
    // total.
    PutLE32(out, CrcRegister(out.data() + records, out.size() - records));
    return out;
}

HDATA MasterKeyTree(const Bytes& key)
{
    // Builds the tree the layout describes. The key node gets the first fresh key id, 0x1000,
    // which matches LUMO_PID_KEY | 0x1000 in the layout, and a 4-byte type property.
    HDATA root = DATA_Add(nullptr, nullptr, LUMO_PID_KEY_REG, 0, 0);
    HDATA node = DATA_Add(root, nullptr, LUMO_FindUniquePID(root, LUMO_PID_KEY),
                          reinterpret_cast<TPX_size_t>(key.data()), key.size());
    EXPECT_NE(DATA_Add_Prop(node, nullptr, LUMO_PID_REG_OBJ_TYPE, LUMO_REG_TYPE_NV_KEY, 4), nullptr);
    return root;
}

Bytes Write(HLUMO instance, std::uint32_t type, HDATA tree)
{
    // Two-call protocol: a null buffer returns the size needed, and the second call must write
    // exactly that many bytes.
    std::uint32_t needed = LUMO_SerializeRegToBuffer(instance, type, tree, nullptr, 0);
    Bytes out(needed);
    EXPECT_EQ(LUMO_SerializeRegToBuffer(instance, type, tree, out.data(), needed), needed);
    return out;
}

TEST(LumoRegBlob, MasterKeyBlobMatchesTheLayout)
{
    const struct
    {
        LUMO_GOST kind;
        std::uint8_t version;
        const std::uint8_t* anchor;
    } kCases[] = {{LUMO_GOST_2001, 1, gost2001MasterKey}, {LUMO_GOST_2012, 2, gost2012MasterKey}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.version);
        Instance instance = MakeInstance(c.kind);
        const Bytes key = Pattern(64, c.version);
        HDATA tree = MasterKeyTree(key);
        const Bytes blob = Write(instance.get(), LUMO_REG_TYPE_MASTER_KEY, tree);
        DATA_Remove(tree, nullptr);
        const Bytes layout = MasterKeyLayout(c.version, key);
        ASSERT_EQ(layout.size(), 120u);
        EXPECT_EQ(hexText(blob), hexText(layout));
        // The built-in anchor has exactly this form around its own key.
        const Bytes anchor(c.anchor, c.anchor + 120);
        // Offsets 40 to 104 are exactly where MasterKeyLayout puts the 64-byte key.
        const Bytes anchor_key(anchor.begin() + 40, anchor.begin() + 104);
        EXPECT_EQ(hexText(anchor), hexText(MasterKeyLayout(c.version, anchor_key)));
    }
}

TEST(LumoRegBlob, MasterKeyReadsBackWithItsType)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    const std::uint8_t* key = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(LUMO_GetMasterKey(instance.get(), &key, &size), LUMO_ERR_OK);
    Bytes blob(key, key + size);
    HDATA root = nullptr;
    ASSERT_EQ(
        LUMO_DeserializeRegBuffer(instance.get(), blob.data(), size, nullptr, nullptr, LUMO_REG_TYPE_MASTER_KEY, &root),
        LUMO_ERR_OK);
    ASSERT_NE(root, nullptr);
    std::uint32_t type = 0;
    EXPECT_TRUE(LUMO_GetDwordProp(root, LUMO_PID_REG_OBJ_TYPE, &type));
    EXPECT_EQ(type, LUMO_REG_TYPE_MASTER_KEY);
    // The built-in master key blob does not carry the special flag.
    EXPECT_EQ(DATA_Find_Prop(root, nullptr, LUMO_PID_REG_IS_SPECIAL), nullptr);
    HDATA node = DATA_Get_FirstEx(root, nullptr, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(DATA_Get_Id(node, nullptr) & 0xFFFF0000u, LUMO_PID_KEY);
    EXPECT_TRUE(LUMO_GetDwordProp(node, LUMO_PID_REG_OBJ_TYPE, &type));
    EXPECT_EQ(type, LUMO_REG_TYPE_NV_KEY);
    // The node's first property is its 64-byte value.
    EXPECT_EQ(PROP_Get_Val(DATA_Get_First_Prop(node, nullptr), nullptr, 0), 64u);
    DATA_Remove(root, nullptr);

    HDATA none = nullptr;
    EXPECT_EQ(
        LUMO_DeserializeRegBuffer(instance.get(), blob.data(), size, nullptr, nullptr, LUMO_REG_TYPE_NV_KEY, &none),
        LUMO_ERR_INVALID_REG_FILE_OBJTYPE);
    EXPECT_EQ(none, nullptr);
}

Bytes GoodBlob(LUMO_GOST kind, bool special = false)
{
    Instance instance = MakeInstance(kind);
    HDATA tree = MasterKeyTree(Pattern(64, 9));
    // The special flag goes into bit 0x80 of header byte 7, as SpecialBitRoundTrips checks.
    LUMO_SetIsSpecialProp(tree, special);
    Bytes blob = Write(instance.get(), LUMO_REG_TYPE_NV_KEY, tree);
    DATA_Remove(tree, nullptr);
    return blob;
}

Bytes Patch(Bytes b, std::size_t at, std::initializer_list<std::uint8_t> bytes)
{
    // Overwrites bytes of the copy b from offset at onward and returns it; b is passed by value,
    // so the caller's blob is unchanged.
    std::copy(bytes.begin(), bytes.end(), b.begin() + at);
    return b;
}

TEST(LumoRegBlob, ReaderCases)
{
    const Bytes good = GoodBlob(LUMO_GOST_2012);
    // Inverts the last byte, which belongs to the check word.
    const Bytes crc_broken = Patch(good, good.size() - 1, {static_cast<std::uint8_t>(~good.back())});
    // "short buffer" is 7 bytes, one less than the 8-byte header. "header only" passes the header
    // but has no stream. A 5-byte read cannot hold the 8-byte header, so that callback pass fails
    // as CANNOT_READ_REG_FILE. Once begin has succeeded, the closing command is sent even when
    // reading fails. Type 0 accepts any registry type.
    const struct
    {
        const char* what;
        Bytes blob;
        LUMO_GOST kind;
        std::uint32_t type;
        std::size_t chunk;  // 0: the buffer holds the whole blob
        bool fail_begin;
        int fail_read;
        std::uint32_t result;
        bool end_expected;
    } kCases[] = {
        {"whole", good, LUMO_GOST_2012, LUMO_REG_TYPE_NV_KEY, 0, false, -1, LUMO_ERR_OK, false},
        {"any type", good, LUMO_GOST_2012, 0, 0, false, -1, LUMO_ERR_OK, false},
        // Header refusals.
        {"short buffer", Bytes(good.begin(), good.begin() + 7), LUMO_GOST_2012, 0, 0, false, -1,
         LUMO_ERR_INVALID_REG_FILE, false},
        {"magic", Patch(good, 3, {'x'}), LUMO_GOST_2012, 0, 0, false, -1, LUMO_ERR_INVALID_REG_FILE, false},
        {"version 2 on 2001", good, LUMO_GOST_2001, 0, 0, false, -1, LUMO_ERR_INVALID_REG_FILE_VERSION, false},
        {"version 1 on 2012", Patch(good, 4, {1}), LUMO_GOST_2012, 0, 0, false, -1, LUMO_ERR_INVALID_REG_FILE_VERSION,
         false},
        {"type", good, LUMO_GOST_2012, LUMO_REG_TYPE_OPERABLE_KEYS, 0, false, -1, LUMO_ERR_INVALID_REG_FILE_OBJTYPE,
         false},
        // Wrapper frame.
        {"wrapper id 3", Patch(good, 12, {3, 0}), LUMO_GOST_2012, 0, 0, false, -1, LUMO_ERR_OK, false},
        {"wrapper id 1", Patch(good, 12, {1, 0}), LUMO_GOST_2012, 0, 0, false, -1, LUMO_ERR_DATA_PROCESSING, false},
        {"wrapper magic", Patch(good, 11, {'W'}), LUMO_GOST_2012, 0, 0, false, -1, LUMO_ERR_DATA_PROCESSING, false},
        // The stream itself.
        {"check word", crc_broken, LUMO_GOST_2012, 0, 0, false, -1, LUMO_ERR_DATA_PROCESSING, false},
        {"cut stream", Bytes(good.begin(), good.end() - 10), LUMO_GOST_2012, 0, 0, false, -1, LUMO_ERR_DATA_PROCESSING,
         false},
        {"header only", Bytes(good.begin(), good.begin() + 8), LUMO_GOST_2012, 0, 0, false, -1,
         LUMO_ERR_DATA_PROCESSING, false},
        // Through a callback.
        {"callback, 10 bytes a read", good, LUMO_GOST_2012, 0, 10, false, -1, LUMO_ERR_OK, true},
        {"callback, one read", good, LUMO_GOST_2012, 0, 1 << 20, false, -1, LUMO_ERR_OK, true},
        {"callback, 5 bytes a read", good, LUMO_GOST_2012, 0, 5, false, -1, LUMO_ERR_CANNOT_READ_REG_FILE, true},
        {"callback, begin fails", good, LUMO_GOST_2012, 0, 10, true, -1, LUMO_ERR_CANNOT_READ_REG_FILE, false},
        {"callback, second read fails", good, LUMO_GOST_2012, 0, 10, false, 2, LUMO_ERR_DATA_PROCESSING, true},
        {"callback, version", good, LUMO_GOST_2001, 0, 10, false, -1, LUMO_ERR_INVALID_REG_FILE_VERSION, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        Instance instance = MakeInstance(c.kind);
        StreamSource source;
        source.data = c.blob;
        source.chunk = c.chunk;
        source.fail_begin = c.fail_begin;
        source.fail_read = c.fail_read;
        // For chunk 0 the buffer is a copy of the whole blob. Otherwise it is an empty work buffer
        // of chunk bytes, capped at 4096.
        Bytes buffer = c.chunk == 0 ? c.blob : Bytes(std::min<std::size_t>(c.chunk, 4096));
        HDATA root = nullptr;
        std::uint32_t result =
            LUMO_DeserializeRegBuffer(instance.get(), buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                                      c.chunk == 0 ? nullptr : &StreamSource::Callback, &source, c.type, &root);
        EXPECT_EQ(result, c.result) << LUMO_GetResultName(result);
        // root is set exactly when the result is OK.
        EXPECT_EQ(root != nullptr, c.result == LUMO_ERR_OK);
        EXPECT_EQ(source.Ended(), c.end_expected);
        if (root != nullptr)
        {
            HDATA node = DATA_Get_FirstEx(root, nullptr, 0);
            Bytes key(64);
            // Property id 0 reads the node's value, which must be the key GoodBlob wrote.
            EXPECT_TRUE(LUMO_GetBinProp(node, 0, key.data(), 64));
            EXPECT_EQ(key, Pattern(64, 9));
            DATA_Remove(root, nullptr);
        }
    }
    Instance instance = MakeInstance(LUMO_GOST_2012);
    HDATA root = nullptr;
    // A null buffer with a nonzero size is refused with INVALID_BUFFER.
    EXPECT_EQ(LUMO_DeserializeRegBuffer(instance.get(), nullptr, 100, nullptr, nullptr, 0, &root),
              LUMO_ERR_INVALID_BUFFER);
}

TEST(LumoRegBlob, SpecialBitRoundTrips)
{
    const Bytes blob = GoodBlob(LUMO_GOST_2012, true);
    // Byte 7 is the top byte of the little-endian header word; its high bit carries the special
    // flag.
    EXPECT_EQ(blob[7] & 0x80, 0x80);
    Instance instance = MakeInstance(LUMO_GOST_2012);
    Bytes copy = blob;
    HDATA root = nullptr;
    ASSERT_EQ(LUMO_DeserializeRegBuffer(instance.get(), copy.data(), static_cast<std::uint32_t>(copy.size()), nullptr,
                                        nullptr, 0, &root),
              LUMO_ERR_OK);
    EXPECT_NE(DATA_Find_Prop(root, nullptr, LUMO_PID_REG_IS_SPECIAL), nullptr);
    // The flag follows the header, not the stream.
    Bytes plain = Patch(blob, 7, {static_cast<std::uint8_t>(blob[7] & 0x7F)});
    HDATA again = nullptr;
    ASSERT_EQ(LUMO_DeserializeRegBuffer(instance.get(), plain.data(), static_cast<std::uint32_t>(plain.size()), nullptr,
                                        nullptr, 0, &again),
              LUMO_ERR_OK);
    EXPECT_EQ(DATA_Find_Prop(again, nullptr, LUMO_PID_REG_IS_SPECIAL), nullptr);
    DATA_Remove(root, nullptr);
    DATA_Remove(again, nullptr);
}

TEST(LumoRegBlob, ReadsUnderAnExistingRoot)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    Bytes blob = GoodBlob(LUMO_GOST_2012);
    HDATA holder = DATA_Add(nullptr, nullptr, LUMO_PID_LIST, 0, 0);
    // With root already set, the read tree is attached as a child of holder, and root is left
    // unchanged.
    HDATA root = holder;
    ASSERT_EQ(LUMO_DeserializeRegBuffer(instance.get(), blob.data(), static_cast<std::uint32_t>(blob.size()), nullptr,
                                        nullptr, 0, &root),
              LUMO_ERR_OK);
    EXPECT_EQ(root, holder);
    HDATA child = DATA_Get_FirstEx(holder, nullptr, 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(DATA_Get_Id(child, nullptr), LUMO_PID_KEY_REG);
    // A second tree of the same id cannot join it; nothing leaks.
    EXPECT_EQ(LUMO_DeserializeRegBuffer(instance.get(), blob.data(), static_cast<std::uint32_t>(blob.size()), nullptr,
                                        nullptr, 0, &root),
              LUMO_ERR_DATA_PROCESSING);
    // Only the header is read when no root is wanted.
    EXPECT_EQ(LUMO_DeserializeRegBuffer(instance.get(), blob.data(), static_cast<std::uint32_t>(blob.size()), nullptr,
                                        nullptr, 0, nullptr),
              LUMO_ERR_OK);
    DATA_Remove(holder, nullptr);
}

TEST(LumoRegBlob, WriterBounds)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    HDATA tree = MasterKeyTree(Pattern(64, 1));
    // 0x1234 is used only as a type value; the size, 120, does not depend on it.
    const std::uint32_t needed = LUMO_SerializeRegToBuffer(instance.get(), 0x1234, tree, nullptr, 0);
    ASSERT_EQ(needed, 120u);
    Bytes out(200, 0xEE);
    // Every size below 120 returns 0, including 8, which would fit the header alone, and 119, one
    // byte short.
    for (std::uint32_t size : {1u, 3u, 4u, 7u, 8u, 119u})
    {
        SCOPED_TRACE(size);
        EXPECT_EQ(LUMO_SerializeRegToBuffer(instance.get(), 0x1234, tree, out.data(), size), 0u);
    }
    EXPECT_EQ(LUMO_SerializeRegToBuffer(instance.get(), 0x1234, tree, out.data(), 120), 120u);
    // A size of 0 acts as a size query, even with a real buffer.
    EXPECT_EQ(LUMO_SerializeRegToBuffer(instance.get(), 0x1234, tree, out.data(), 0), 120u);
    EXPECT_EQ(hexText(Bytes(out.begin(), out.begin() + 14)), "4e567267"
                                                             "02341200"
                                                             "4e567377"
                                                             "0000");
    // The byte after the blob is still 0xEE, so the writer stayed within the 120 bytes.
    EXPECT_EQ(out[120], 0xEE);
    // A null instance yields 0.
    EXPECT_EQ(LUMO_SerializeRegToBuffer(nullptr, 0x1234, tree, out.data(), 0), 0u);
    DATA_Remove(tree, nullptr);
}

TEST(LumoHashRegistry, HoldsTheListHashesInOrder)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    const Bytes h1 = Pattern(32, 1), h2 = Pattern(32, 2), h3 = Pattern(32, 3);
    LUMO_ParList_AddObjectHash(list.get(), 2, h1.data(), 32);
    LUMO_ParList_AddDWordParam(list.get(), 1, 5);  // not an object: skipped
    HLUMOLISTOBJ o2 = LUMO_ParList_AddObjectHash(list.get(), 3, h2.data(), 32);
    LUMO_ParList_AddObjectHash(list.get(), 4, h3.data(), 32);
    const Bytes name = Text("x");
    ASSERT_EQ(LUMO_ParList_SetObjectHashingProp(list.get(), o2, name.data(), 1), LUMO_ERR_OK);

    void* blob = nullptr;
    std::uint32_t size = 0;
    // Writes a hash registry of type 0x42 with the special flag set to 1.
    ASSERT_EQ(LUMO_HashObjectsToRegBuffer(instance.get(), list.get(), 0x42, 1, &blob, &size), LUMO_ERR_OK);
    Bytes bytes = Take(blob, size);
    EXPECT_EQ(bytes[7] & 0x80, 0x80);

    HDATA root = nullptr;
    ASSERT_EQ(LUMO_DeserializeRegBuffer(instance.get(), bytes.data(), size, nullptr, nullptr, 0x42, &root),
              LUMO_ERR_OK);
    // The root of a hash registry is a list node, with the digests in an array property of 32-byte
    // items.
    EXPECT_EQ(DATA_Get_Id(root, nullptr), LUMO_PID_LIST);
    HPROP array = DATA_Find_Prop(root, nullptr, LUMO_PID_HASH_ARRAY);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(PROP_Arr_Count(array), 3u);
    // Items follow the list order. o2's stored digest is chained with its property; the other two
    // appear exactly as stored.
    const Bytes expected[] = {h1, Streebog256(Concat({h2, name})), h3};
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        Bytes item(32);
        EXPECT_EQ(PROP_Arr_Get_Items(array, i, item.data(), 32), 32u);
        EXPECT_EQ(item, expected[i]);
    }
    std::uint32_t type = 0;
    EXPECT_TRUE(LUMO_GetDwordProp(root, LUMO_PID_REG_OBJ_TYPE, &type));
    EXPECT_EQ(type, 0x42u);
    EXPECT_NE(DATA_Find_Prop(root, nullptr, LUMO_PID_REG_IS_SPECIAL), nullptr);
    DATA_Remove(root, nullptr);
    EXPECT_EQ(LUMO_HashObjectsToRegBuffer(instance.get(), nullptr, 0x42, 0, &blob, &size), LUMO_ERR_INVALID_PARAMETER);
}

TEST(LumoRegHeader, CallbackSetsTheValidSize)
{
    Instance instance = MakeInstance(LUMO_GOST_2012);
    StreamSource source;
    source.data = GoodBlob(LUMO_GOST_2012);
    source.chunk = 20;
    Bytes buffer(64);
    // size is both input and output: 64 bytes of capacity go in, and the number of bytes the
    // callback delivered comes out. read receives the header's length.
    std::uint32_t size = 64, read = 0;
    TPX_REG_Header header;
    ASSERT_EQ(LUMO_ReadRegHeaderFromMemory(instance.get(), buffer.data(), &size, &StreamSource::Callback, &source,
                                           LUMO_REG_TYPE_NV_KEY, &header, &read),
              LUMO_ERR_OK);
    // One callback read delivered 20 bytes, the chunk size, and the header took the first 8.
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(read, 8u);
    // object_type holds the whole header word, so shifting it right by 8 gives the registry type.
    EXPECT_EQ(header.object_type >> 8, LUMO_REG_TYPE_NV_KEY);
    size = 0;
    // A zero-sized buffer with no callback is refused with INVALID_BUFFER.
    EXPECT_EQ(LUMO_ReadRegHeaderFromMemory(instance.get(), buffer.data(), &size, nullptr, nullptr, 0, &header, &read),
              LUMO_ERR_INVALID_BUFFER);
}

}  // namespace
}  // namespace lumo_test

namespace lumo_test
{
namespace
{

// A function distinct from malloc, so the library sees a different allocator pair.
void* OtherAlloc(std::size_t n)
{
    return std::malloc(n);
}

TEST(LumoStreamWrappers, HooksAndManagers)
{
    // The library installed malloc and free; the same pair is accepted again,
    // another is refused and the installed pair kept.
    EXPECT_EQ(SWM_Init_Library(&malloc, &free), 1);
    EXPECT_EQ(SWM_Init_Library(&OtherAlloc, &free), 0);
    EXPECT_EQ(SWM_Init_Library(nullptr, &free), 0);

    SWManager* base = SWM_Create_Manager();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->m_nSWTableCount, 1u);
    ASSERT_TRUE(SWM_Register_UnRawData(base));
    EXPECT_TRUE(base->lpVtbl->SWMIsSWRegistered(base, SW_RAWDATA_ID));
    EXPECT_FALSE(base->lpVtbl->SWMIsSWRegistered(base, 1));

    // Only the source callback is given; Prepare_To_Read fills in destination.m_pProc.
    SWM_StreamInfo source = {&LUMO_LoadFromMemoryCallBack};
    SWM_StreamInfo destination = {nullptr};
    SWManager* work = SWM_Prepare_To_Read(base, &source, &destination);
    ASSERT_NE(work, nullptr);
    EXPECT_NE(destination.m_pProc, nullptr);
    // work starts with as many wrappers as base, but as separate objects.
    EXPECT_EQ(work->m_nSWTableCount, base->m_nSWTableCount);
    // The working copy has its own wrappers, at level 1 for the raw reader.
    EXPECT_NE(work->m_pSWTable[0].m_piSWControl, base->m_pSWTable[0].m_piSWControl);
    EXPECT_EQ(work->m_pSWTable[0].m_piSWControl->m_pSWContext->m_nLevel, 1u);
    // Attaching an unknown wrapper fails.
    work->lpVtbl->SWMEnterBufferProc(work);
    // The attach is made between SWMEnterBufferProc and SWMLeaveBufferProc. Id 1 is not
    // registered, as checked above, so it fails.
    EXPECT_FALSE(work->lpVtbl->SWMAttachSW(work, 1, SW_RAWDATA_ID, nullptr, 0, nullptr));
    work->lpVtbl->SWMLeaveBufferProc(work);
    // Both managers are shut down, the working copy first.
    SWM_Shut_Down_Library(work);
    SWM_Shut_Down_Library(base);

    // Without a base the process-wide manager is made on first use.
    SWManager* again = SWM_Prepare_To_Write(nullptr, &source, &destination);
    ASSERT_NE(again, nullptr);
    SWM_Shut_Down_Library(again);
    SWM_Shut_Down_Library(nullptr);
}

}  // namespace
}  // namespace lumo_test
