// Revocation database containers and databases: the loaders' limits and
// codes, the order the lookups rely on, the lookups and the enumeration.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "HexBytes.h"
#include "jvt.h"
#include "jvt_rdb.h"
#include "rdb_objects.h"
#include "revdb_writer.h"

namespace
{

using nvs::revdbwriter::Bytes;
using nvs::revdbwriter::ContainerBytes;
using nvs::revdbwriter::Database;
using nvs::revdbwriter::DatabaseBytes;
using nvs::revdbwriter::GetU32;
using nvs::revdbwriter::MakeDatabase;
using nvs::revdbwriter::Order;
using nvs::revdbwriter::PutU32;
using nvs::revdbwriter::RevokedCertificate;
using nvs::revdbwriter::RevokedSignature;
using nvs::revdbwriter::Slice;
using nvs_test::hexBytes;

// Offsets of the fields the writer puts at fixed places.
constexpr size_t kDbTotalSize = 8;
// The writer's header layout, read off WriterWritesTheFormat: magic at 0, version at 4, total size
// at 8, id size at 12, a 64-byte id block from 16 to 80, the issued date from 80 to 88, and then
// this table-offset field at 88.
constexpr size_t kDbIdSize = 12;
constexpr size_t kDbSectionTableOffset = 88;
// The writer puts 92 in the table-offset field, so the count sits here and the first entry starts
// at 96.
constexpr size_t kDbSectionCount = 92;
// Entry i of the section table: id, size, offset.
constexpr size_t sectionEntry(size_t i)
{
    // 12 bytes per entry: id at +0, size at +4, offset at +8. Entry 1's offset field is therefore
    // at 96 + 12 + 8 = 116.
    return 96 + 12 * i;
}

class RevocationDb : public ::testing::Test
{
protected:
    // Loaders and lookups all need the library initialised; RevocationDbUninitialized checks that
    // they refuse otherwise.
    void SetUp() override { ASSERT_EQ(JvtInitializeLibrary(), jvtOk); }
    void TearDown() override { JvtDeInitializeLibrary(); }
};

// Loads |bytes| from an exactly sized heap copy, so that AddressSanitizer
// sees any read past the end. Returns the code; the database, when loaded,
// is handed to |use| and destroyed.
JvtResult loadDb(const Bytes& bytes, const std::function<void(const JvtRevocationDb*)>& use = {})
{
    std::vector<uint8_t> copy(bytes);
    JvtRevocationDb* db = nullptr;
    // The size is passed as 32 bits; every test input is far below 2^32.
    const JvtResult result = JvtRevocationLoadDb(copy.data(), static_cast<uint32_t>(copy.size()), &db);
    if (result == jvtOk)
    {
        // A check in |use| that still read the caller's bytes would now see 0xEE and fail.
        copy.assign(copy.size(), 0xEE);  // the database keeps its own copies
        if (use)
            use(db);
        // Destroying every database that loaded must answer jvtOk.
        EXPECT_EQ(JvtRevocationDestroyDb(db), jvtOk);
    }
    else
    {
        // On any failure the loader leaves the out-pointer null, so there is nothing to destroy.
        EXPECT_EQ(db, nullptr);
    }
    return result;
}

JvtResult loadContainer(const Bytes& bytes, const std::function<void(const JvtRevocationContainer*)>& use = {})
{
    std::vector<uint8_t> copy(bytes);
    JvtRevocationContainer* container = nullptr;
    // Same pattern as loadDb, for containers.
    const JvtResult result = JvtRevocationLoadContainer(copy.data(), static_cast<uint32_t>(copy.size()), &container);
    if (result == jvtOk)
    {
        // ContainerHandsOutCopiesOfItsSlices compares the slices after this overwrite, so it
        // passes only if the container returns its own copies.
        copy.assign(copy.size(), 0xEE);
        if (use)
            use(container);
        EXPECT_EQ(JvtRevocationDestroyContainer(container), jvtOk);
    }
    else
    {
        EXPECT_EQ(container, nullptr);
    }
    return result;
}

Bytes serialOf(const JvtRevocationCertificate& c)
{
    // The row's serial number as a byte vector, for comparing with hexBytes output.
    return Bytes(c.serialNumber, c.serialNumber + c.serialNumberSize);
}

std::vector<RevokedCertificate> sampleCertificates()
{
    // Listed out of key order; MakeDatabase sorts by default. The enumeration test shows the
    // stored order: the 1-byte serials 01 and 7F, then the 8-byte serials ascending, each date
    // kept with its serial.
    return {
        {hexBytes("0300000000000000"), 300}, {hexBytes("01"), 100}, {hexBytes("0100000000000000"), 200},
        {hexBytes("0500000000000000"), 500}, {hexBytes("7F"), 700},
    };
}

std::vector<RevokedSignature> sampleSignatures()
{
    // h1 and h2 are 32 bytes and h3 is 64. The rows mix algorithm ids 1 and 2 and serial sizes 1
    // and 2, and two rows share h1 with serials 0A and 0B, so both volumes and rows need sorting.
    const Bytes h1(32, 0x11), h2(32, 0x22), h3(64, 0x33);
    return {
        {1, h2, hexBytes("0A")}, {1, h1, hexBytes("0B")},   {1, h1, hexBytes("0A")},
        {2, h3, hexBytes("0A")}, {1, h1, hexBytes("0A0B")},
    };
}

Bytes sampleDatabase()
{
    // Five certificates and five signatures in sorted order; most tests start from these bytes.
    return DatabaseBytes(MakeDatabase(hexBytes("5501"), 0x01D9000000000000, sampleCertificates(), sampleSignatures()));
}

}  // namespace

// ---- The writer's layout ------------------------------------------------------

// The bytes the tests below build on, written out by hand from the format.
TEST_F(RevocationDb, WriterWritesTheFormat)
{
    // One certificate row and no signatures keep the expected bytes short enough to write out in
    // full.
    const Bytes database =
        DatabaseBytes(MakeDatabase(hexBytes("0102"), 0x0102030405060708, {{hexBytes("0A0B"), 5}}, {}));
    const Bytes expected =
        hexBytes("4244524E 00000100 8A000000 02000000"  // magic, version, total size 138, id size 2
                 "0000000000000000000000000000000000000000000000000000000000000000"
                 "000000000000000000000000000000000000000000000000000000000000 0102"  // id, right-aligned
                 "0807060504030201"                                                   // issued date
                 "5C000000 01000000"           // section table at 92, one section
                 "01000000 1E000000 6C000000"  // id 1, 30 bytes at 108
                 "01000000 01000000"           // section 1, one volume
                 "02000000 01000000 14000000"  // 2-byte serials, one row at 20
                 "0A0B 0500000000000000");     // serial, revocation date
    // A change to the writer's layout shows here before it reaches the tests that patch fixed
    // offsets.
    EXPECT_EQ(database, expected);

    // A slice is the database bytes followed by the given signature bytes.
    const Bytes container = ContainerBytes({Slice(database, hexBytes("AABB"))});
    Bytes expectedContainer =
        hexBytes("4342444E 00000100 A8000000 10000000"  // magic, version, total size 168, table at 16
                 "01000000 8C000000 1C000000");         // one slice of 140 bytes at 28
    // The slice of 138 + 2 = 140 bytes starts at 28: 16 header bytes, a 4-byte count, and one
    // 8-byte entry holding size and offset.
    expectedContainer.insert(expectedContainer.end(), expected.begin(), expected.end());
    expectedContainer.push_back(0xAA);
    expectedContainer.push_back(0xBB);
    EXPECT_EQ(container, expectedContainer);
}

// ---- Container ------------------------------------------------------------------

TEST_F(RevocationDb, ContainerHeaderAndSliceTable)
{
    // Container layout used below: a 16-byte header of magic, version, total size and table
    // offset; at the table, a count, then 8 bytes per slice holding size and offset. With the
    // table at 16 and one slice, the table ends at 28, where slice data may start.
    struct Case
    {
        const char* name;
        const char* hex;
        JvtResult result;
        uint32_t databases;
    } const kCases[] = {
        // Magic and version.
        {"magic only", "4342444E", jvtErrNotEnough, 0},
        {"a database's magic", "4244524E 00000100 14000000 10000000 00000000", jvtErrInvalidFormat, 0},
        {"wrong version", "4342444E 00000200 14000000 10000000 00000000", jvtErrInvalidFormat, 0},
        {"no total size", "4342444E 00000100", jvtErrNotEnough, 0},
        // Total size: at most the buffer, and it bounds every later read.
        {"total size past the buffer", "4342444E 00000100 15000000 10000000 00000000", jvtErrInvalidArgument, 0},
        {"total size cuts the table offset", "4342444E 00000100 0E000000 10000000 00000000", jvtErrNotEnough, 0},
        {"total size cuts the count", "4342444E 00000100 10000000 10000000 00000000", jvtErrNotEnough, 0},
        {"bytes after the total size", "4342444E 00000100 14000000 10000000 00000000 FFFFFFFF", jvtOk, 0},
        // Table offset: at least 16, and within the total size.
        {"table offset 12", "4342444E 00000100 14000000 0C000000 00000000", jvtErrInvalidArgument, 0},
        {"table offset 15", "4342444E 00000100 14000000 0F000000 00000000", jvtErrInvalidArgument, 0},
        {"table offset past the end", "4342444E 00000100 14000000 00010000 00000000", jvtErrNotEnough, 0},
        {"table after a gap", "4342444E 00000100 18000000 14000000 FFFFFFFF 00000000", jvtOk, 0},
        // Count: at most what the bytes after the table can hold.
        {"no slices", "4342444E 00000100 14000000 10000000 00000000", jvtOk, 0},
        {"count too large", "4342444E 00000100 1B000000 10000000 01000000 00000000 1B0000", jvtErrInvalidArgument, 0},
        {"count of 2^32 - 1", "4342444E 00000100 14000000 10000000 FFFFFFFF", jvtErrInvalidArgument, 0},
        // Slices: after the table, in order, within the total size, not empty.
        {"one slice", "4342444E 00000100 20000000 10000000 01000000 04000000 1C000000 AABBCCDD", jvtOk, 1},
        {"slice inside the table", "4342444E 00000100 20000000 10000000 01000000 04000000 1B000000 AABBCCDD",
         jvtErrInvalidArgument, 0},
        {"slice past the total size", "4342444E 00000100 20000000 10000000 01000000 05000000 1C000000 AABBCCDD",
         jvtErrInvalidArgument, 0},
        {"slice offset wraps", "4342444E 00000100 20000000 10000000 01000000 08000000 FCFFFFFF AABBCCDD",
         jvtErrInvalidArgument, 0},
        {"slice of size 0", "4342444E 00000100 20000000 10000000 01000000 00000000 1C000000 AABBCCDD", jvtErrBadAlloc,
         0},
        {"two slices with gaps",
         "4342444E 00000100 30000000 10000000 02000000 04000000 28000000 02000000 2E000000"
         "FFFFFFFF AABBCCDD FFFF 0102",
         jvtOk, 2},
        {"two slices overlapping",
         "4342444E 00000100 30000000 10000000 02000000 04000000 28000000 02000000 2B000000"
         "FFFFFFFF AABBCCDD FFFF 0102",
         jvtErrInvalidArgument, 0},
        {"two slices, the second before the first",
         "4342444E 00000100 30000000 10000000 02000000 04000000 28000000 02000000 24000000"
         "FFFFFFFF AABBCCDD FFFF 0102",
         jvtErrInvalidArgument, 0},
    };
    // Worked rows: "count too large" has a total of 0x1B = 27, but one entry needs bytes 20 to 28.
    // "Slice inside the table" starts at 27, before 28. "Past the total size" runs 28 + 5 = 33,
    // past 32. "Wraps" has 0xFFFFFFFC + 8 wrapping below 2^32. The overlapping pair puts the
    // second slice at 43, inside the first's 40 to 44.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // 99 is not a count any row expects, so a callback that never ran shows up as a mismatch.
        uint32_t count = 99;
        // A slice of size 0 fails with jvtErrBadAlloc, not a format code, matching the zero-size
        // refusals in the volume tests.
        EXPECT_EQ(loadContainer(hexBytes(c.hex), [&](const JvtRevocationContainer* container)
                                { ASSERT_EQ(JvtRevocationGetDatabaseCount(container, &count), jvtOk); }),
                  c.result);
        // The count only means something when the load succeeded and the callback ran.
        if (c.result == jvtOk)
        {
            EXPECT_EQ(count, c.databases);
        }
    }
}

TEST_F(RevocationDb, ContainerHandsOutCopiesOfItsSlices)
{
    // The two slices carry different signature tails, so swapped or truncated copies would not
    // compare equal.
    const Bytes first = Slice(sampleDatabase(), hexBytes("0D0A3D21 AABB"));
    const Bytes second = Slice(DatabaseBytes(MakeDatabase(hexBytes("77"), 1, {}, {})), hexBytes("CC"));
    ASSERT_EQ(loadContainer(ContainerBytes({first, second}),
                            [&](const JvtRevocationContainer* container)
                            {
                                uint32_t count = 0;
                                ASSERT_EQ(JvtRevocationGetDatabaseCount(container, &count), jvtOk);
                                ASSERT_EQ(count, 2u);
                                uint32_t version = 0;
                                ASSERT_EQ(JvtRevocationGetContainerInfo(container, &version), jvtOk);
                                // The version field's bytes 00 00 01 00, read little-endian, give
                                // 0x00010000.
                                EXPECT_EQ(version, 0x00010000u);
                                const Bytes* expected[] = {&first, &second};
                                for (uint32_t i = 0; i < count; i++)
                                {
                                    const uint8_t* content = nullptr;
                                    uint32_t size = 0;
                                    // GetDatabase hands out the whole slice, signature bytes
                                    // included, not just the database part.
                                    ASSERT_EQ(JvtRevocationGetDatabase(container, i, &content, &size), jvtOk);
                                    EXPECT_EQ(Bytes(content, content + size), *expected[i]);
                                }
                                const uint8_t* content = nullptr;
                                uint32_t size = 0;
                                // Index 2 is one past the last slice; it is refused with
                                // jvtErrInvalidValue, and content stays null.
                                EXPECT_EQ(JvtRevocationGetDatabase(container, 2, &content, &size), jvtErrInvalidValue);
                                EXPECT_EQ(content, nullptr);
                            }),
              jvtOk);
}

// A slice is a database followed by its signature: the database's own total
// size ends it, so it loads from the slice as it stands.
TEST_F(RevocationDb, DatabaseLoadsFromItsSlice)
{
    // The signature bytes after the database do not disturb loading, because the database's
    // total-size field ends it.
    const Bytes database = sampleDatabase();
    Bytes slice = Slice(database, hexBytes("0D0A3D21 41424344 2525"));
    EXPECT_EQ(loadDb(slice,
                     [](const JvtRevocationDb* db)
                     {
                         uint32_t count = 0;
                         ASSERT_EQ(JvtRevocationGetCertificateCount(db, &count), jvtOk);
                         EXPECT_EQ(count, 5u);
                     }),
              jvtOk);
    // A total size that reaches into the signature still bounds the reads.
    PutU32(slice, kDbTotalSize, static_cast<uint32_t>(slice.size()));
    EXPECT_EQ(loadDb(slice), jvtOk);
    // With the total size set to the slice length, the trailing bytes fall inside the total and
    // the load succeeds; one byte more than the buffer is refused as an argument error.
    PutU32(slice, kDbTotalSize, static_cast<uint32_t>(slice.size() + 1));
    EXPECT_EQ(loadDb(slice), jvtErrInvalidArgument);
}

// ---- Database header --------------------------------------------------------------

TEST_F(RevocationDb, DatabaseHeaderAndSectionTable)
{
    // Each case patches one field of a copy of these bytes; total and the two section offsets are
    // read back from the writer's output.
    const Bytes base = sampleDatabase();
    const uint32_t total = static_cast<uint32_t>(base.size());
    const uint32_t firstSection = GetU32(base, sectionEntry(0) + 8);
    // Moving either section offset back one byte is refused, as is a size that ends section 2 one
    // byte past total. A section body begins with its own id, and a mismatch with its table entry
    // is a format error.
    const uint32_t secondSection = GetU32(base, sectionEntry(1) + 8);
    // Header cut points used by the rows: the id size lies at 12..16, so a total of 12 cannot hold
    // it. A total of 79 cuts the id block ending at 80, 87 the issued date ending at 88, 91 the
    // table offset ending at 92, and 92 the count ending at 96.
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> change;
        JvtResult result;
        bool inHeader = false;  // the hierarchy id reader meets the fault too
    } const kCases[] = {
        {"as written", [](Bytes&) {}, jvtOk},
        // Magic, version, total size.
        {"wrong magic", [](Bytes& b) { b[0] ^= 1; }, jvtErrInvalidFormat, true},
        {"wrong version", [](Bytes& b) { PutU32(b, 4, 0x00010001); }, jvtErrInvalidFormat, true},
        {"total size past the buffer", [&](Bytes& b) { PutU32(b, kDbTotalSize, total + 1); }, jvtErrInvalidArgument,
         true},
        {"total size 12: no id size", [](Bytes& b) { PutU32(b, kDbTotalSize, 12); }, jvtErrNotEnough, true},
        // Hierarchy id: at most 64 bytes, its block within the total size.
        {"id size 65", [](Bytes& b) { PutU32(b, kDbIdSize, 65); }, jvtErrInvalidArgument, true},
        {"id size 2^32 - 1", [](Bytes& b) { PutU32(b, kDbIdSize, 0xFFFFFFFF); }, jvtErrInvalidArgument, true},
        {"total size cuts the id block", [](Bytes& b) { PutU32(b, kDbTotalSize, 79); }, jvtErrNotEnough, true},
        {"total size cuts the issued date", [](Bytes& b) { PutU32(b, kDbTotalSize, 87); }, jvtErrNotEnough},
        {"total size cuts the table offset", [](Bytes& b) { PutU32(b, kDbTotalSize, 91); }, jvtErrNotEnough},
        // Table offset: at least 92, and within the total size.
        {"table offset 88", [](Bytes& b) { PutU32(b, kDbSectionTableOffset, 88); }, jvtErrInvalidArgument},
        {"table offset 91", [](Bytes& b) { PutU32(b, kDbSectionTableOffset, 91); }, jvtErrInvalidArgument},
        {"table offset past the end", [&](Bytes& b) { PutU32(b, kDbSectionTableOffset, total); }, jvtErrNotEnough},
        {"total size cuts the count", [](Bytes& b) { PutU32(b, kDbTotalSize, 92); }, jvtErrNotEnough},
        // Count: at most what the bytes after the table can hold.
        {"count too large", [&](Bytes& b) { PutU32(b, kDbSectionCount, (total - 96) / 12 + 1); },
         jvtErrInvalidArgument},
        {"count of 2^32 - 1", [](Bytes& b) { PutU32(b, kDbSectionCount, 0xFFFFFFFF); }, jvtErrInvalidArgument},
        {"no sections", [](Bytes& b) { PutU32(b, kDbSectionCount, 0); }, jvtOk},
        // Sections: after the table, in order, within the total size.
        {"section inside the table", [&](Bytes& b) { PutU32(b, sectionEntry(0) + 8, firstSection - 1); },
         jvtErrInvalidArgument},
        {"sections overlapping", [&](Bytes& b) { PutU32(b, sectionEntry(1) + 8, secondSection - 1); },
         jvtErrInvalidArgument},
        {"section past the total size", [&](Bytes& b) { PutU32(b, sectionEntry(1) + 4, total - secondSection + 1); },
         jvtErrInvalidArgument},
        {"section offset wraps", [&](Bytes& b) { PutU32(b, sectionEntry(1) + 8, 0xFFFFFFF0); }, jvtErrInvalidArgument},
        {"total size cuts the last section", [&](Bytes& b) { PutU32(b, kDbTotalSize, total - 1); },
         jvtErrInvalidArgument},
        // A section's own id must be the one its entry names.
        {"section 1 whose body says 2", [&](Bytes& b) { PutU32(b, firstSection, 2); }, jvtErrInvalidFormat},
        {"section 2 whose body says 1", [&](Bytes& b) { PutU32(b, secondSection, 1); }, jvtErrInvalidFormat},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from an unchanged copy, so exactly one field differs from the writer's
        // output.
        Bytes bytes = base;
        c.change(bytes);
        EXPECT_EQ(loadDb(bytes), c.result);
        // The hierarchy id reader checks the header as the loader does and
        // reads nothing after it.
        JvtRevocationHierarchyId id{};
        // Rows not marked inHeader patch bytes at 80 or later, beyond the id block, and for them
        // the id reader must answer jvtOk.
        EXPECT_EQ(JvtRevocationGetHierarchyId(bytes.data(), static_cast<uint32_t>(bytes.size()), &id),
                  c.inHeader ? c.result : jvtOk);
    }
}

TEST_F(RevocationDb, EmptyInputIsRefused)
{
    // A size of 0 is refused even with a valid pointer.
    const uint8_t byte = 0;
    JvtRevocationDb* db = nullptr;
    JvtRevocationContainer* container = nullptr;
    JvtRevocationHierarchyId id{};
    EXPECT_EQ(JvtRevocationLoadDb(nullptr, 0, &db), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationLoadDb(&byte, 0, &db), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationLoadContainer(nullptr, 0, &container), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationLoadContainer(&byte, 0, &container), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetHierarchyId(&byte, 0, &id), jvtErrInvalidArgument);
    // The refused loads leave both out-pointers null.
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(container, nullptr);
}

// Every prefix of a database, offered with its total size cut to match, is
// refused: in the header because a field cannot be read, past it because the
// table or a section runs past the total size.
TEST_F(RevocationDb, TruncatedDatabaseAtEveryByte)
{
    const Bytes base = sampleDatabase();
    for (size_t n = 1; n < base.size(); n++)
    {
        SCOPED_TRACE(n);
        Bytes cut(base.begin(), base.begin() + n);
        // From 12 bytes on, the total size is set to the prefix length so the header agrees with
        // the buffer; shorter prefixes cannot hold the whole field.
        if (n >= 12)
            PutU32(cut, kDbTotalSize, static_cast<uint32_t>(n));
        const JvtResult result = loadDb(cut);
        // Below 96, some header field up to the count at 92..96 cannot be read. From 96 on the
        // header reads fully, and the table or a section ends past the total size.
        EXPECT_EQ(result, n < 96 ? jvtErrNotEnough : jvtErrInvalidArgument);
    }
}

// A section whose size is cut at every byte fails at the field or row it
// cuts: a header field cannot be read (jvtErrNotEnough), or the volumes or
// rows no longer fit (jvtErrInvalidFormat).
TEST_F(RevocationDb, TruncatedSectionAtEveryByte)
{
    // Only the section's size in its table entry shrinks; the database's total size and bytes stay
    // whole.
    const Bytes base = sampleDatabase();
    for (size_t entry = 0; entry < 2; entry++)
    {
        const uint32_t size = GetU32(base, sectionEntry(entry) + 4);
        for (uint32_t cut = 0; cut < size; cut++)
        {
            SCOPED_TRACE("section " + std::to_string(entry + 1) + " cut to " + std::to_string(cut));
            Bytes bytes = base;
            PutU32(bytes, sectionEntry(entry) + 4, cut);
            const JvtResult result = loadDb(bytes);
            // A section's first 8 bytes hold its id and volume count, so any smaller size cannot
            // read them.
            if (cut < 8)
                EXPECT_EQ(result, jvtErrNotEnough);
            else
                EXPECT_TRUE(result == jvtErrNotEnough || result == jvtErrInvalidFormat) << result;
        }
    }
}

TEST_F(RevocationDb, TruncatedContainerAtEveryByte)
{
    // One database slice and a bare two-byte slice.
    const Bytes base = ContainerBytes({Slice(sampleDatabase(), hexBytes("AABB")), hexBytes("CCDD")});
    for (size_t n = 1; n < base.size(); n++)
    {
        SCOPED_TRACE(n);
        Bytes cut(base.begin(), base.begin() + n);
        // The container's total-size field is also at 8.
        if (n >= 12)
            PutU32(cut, 8, static_cast<uint32_t>(n));
        const JvtResult result = loadContainer(cut);
        // The header and count end at 20. Shorter prefixes cannot read a field; longer ones have
        // an entry or slice past the total size.
        if (n < 20)
            EXPECT_EQ(result, jvtErrNotEnough);
        else
            EXPECT_EQ(result, jvtErrInvalidArgument);
    }
}

// ---- Hierarchy id ---------------------------------------------------------------------

TEST_F(RevocationDb, HierarchyIdIsTheEndOfItsBlock)
{
    // Covers an absent id, sizes in between and the full 64-byte block.
    for (size_t size : {0, 1, 16, 63, 64})
    {
        SCOPED_TRACE(size);
        Bytes id(size);
        for (size_t i = 0; i < size; i++)
            id[i] = static_cast<uint8_t>(0x80 + i);
        Bytes bytes = DatabaseBytes(MakeDatabase(id, 0x0123456789ABCDEF, sampleCertificates(), {}));
        // The bytes before the id in its block are ignored.
        std::memset(bytes.data() + 16, 0xFF, 64 - size);

        JvtRevocationHierarchyId header{};
        ASSERT_EQ(JvtRevocationGetHierarchyId(bytes.data(), static_cast<uint32_t>(bytes.size()), &header), jvtOk);
        EXPECT_EQ(header.idSize, size);
        if (size == 0)
            EXPECT_EQ(header.id, nullptr);
        else
            EXPECT_EQ(header.id, bytes.data() + 80 - size);  // a view into the content

        EXPECT_EQ(loadDb(bytes,
                         [&](const JvtRevocationDb* db)
                         {
                             JvtRevocationHierarchyId held{};
                             JvtDatetime issued = 0;
                             // The loaded database reports the issued date as written and the same
                             // id, taken from its own copy since loadDb has overwritten the input.
                             ASSERT_EQ(JvtRevocationGetDbInfo(db, &held, &issued), jvtOk);
                             EXPECT_EQ(issued, 0x0123456789ABCDEFu);
                             ASSERT_EQ(held.idSize, size);
                             if (size == 0)
                                 EXPECT_EQ(held.id, nullptr);
                             else
                                 EXPECT_EQ(Bytes(held.id, held.id + held.idSize), id);
                         }),
                  jvtOk);
    }
}

// ---- Sections ----------------------------------------------------------------------------

TEST_F(RevocationDb, UnknownSectionsAreSkipped)
{
    // The writer's section list is edited directly to add ids the loader has no meaning for.
    const Bytes serial = hexBytes("0100000000000000");
    Database database = MakeDatabase(hexBytes("01"), 0, {{serial, 42}}, {});
    // A section with id 7 goes first, its body opening with its own id.
    database.sections.insert(database.sections.begin(), {7, hexBytes("07000000 FFFFFFFF")});
    // After the certificate section come id 0 with a one-byte body and 0xFFFFFFFF with none, both
    // too short to hold an id, yet the load succeeds.
    database.sections.push_back({0, hexBytes("00")});
    database.sections.push_back({0xFFFFFFFF, {}});
    EXPECT_EQ(loadDb(DatabaseBytes(database),
                     [&](const JvtRevocationDb* db)
                     {
                         JvtDatetime date = 0;
                         const JvtRevocationCertificate wanted{serial.data(), 8};
                         // The certificate section is still found and read despite the extra
                         // sections around it.
                         EXPECT_EQ(JvtRevocationFindCertificate(db, &wanted, &date), jvtOk);
                         EXPECT_EQ(date, 42u);
                         uint32_t count = 99;
                         ASSERT_EQ(JvtRevocationGetSignatureCount(db, &count), jvtOk);
                         // With no signature section the count is 0, not an error.
                         EXPECT_EQ(count, 0u);
                     }),
              jvtOk);
}

// The lookups stop at the first larger section id: a database whose known
// sections are repeated or out of order would hide one of them.
TEST_F(RevocationDb, SectionsOutOfOrderAreRefused)
{
    // Section bodies built once and reused in each order.
    const Bytes certificates = nvs::revdbwriter::CertificateSection(sampleCertificates());
    const Bytes signatures = nvs::revdbwriter::SignatureSection(sampleSignatures());
    struct Case
    {
        const char* name;
        std::vector<nvs::revdbwriter::Section> sections;
        JvtResult result;
    } const kCases[] = {
        {"1, 2", {{1, certificates}, {2, signatures}}, jvtOk},
        {"2 only", {{2, signatures}}, jvtOk},
        {"2, 1", {{2, signatures}, {1, certificates}}, jvtErrInvalidFormat},
        {"1, 1", {{1, certificates}, {1, certificates}}, jvtErrInvalidFormat},
        {"1, 9, 2", {{1, certificates}, {9, {}}, {2, signatures}}, jvtOk},
    };
    // Ids 1 and 2 must each appear at most once and in that order. An unknown id 9 between them
    // does no harm, and section 2 alone is enough.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The sections are written in the order the case lists them, as the refused "2, 1" shows.
        EXPECT_EQ(loadDb(DatabaseBytes({hexBytes("01"), 0, c.sections})), c.result);
    }
}

// Empty sections, volumes and tables load and list nothing.
TEST_F(RevocationDb, ZeroCountsLoadEmpty)
{
    const Bytes serial = hexBytes("01");
    const Bytes hash(32, 1);
    // Certificate body: id, volume count, then per volume serial size, row count and row offset.
    // Signature body: id, volume count, then per volume algorithm id, hash size, serial size, row
    // count and row offset. An empty volume's row offset may equal the section size: 0x14 = 8 + 12
    // and 0x1C = 8 + 20.
    struct Case
    {
        const char* name;
        std::vector<nvs::revdbwriter::Section> sections;
    } const kCases[] = {
        {"no sections", {}},
        {"sections without volumes", {{1, hexBytes("01000000 00000000")}, {2, hexBytes("02000000 00000000")}}},
        {"volumes without rows",
         {{1, hexBytes("01000000 01000000 01000000 00000000 14000000")},
          {2, hexBytes("02000000 01000000 01000000 20000000 01000000 00000000 1C000000")}}},
        // A volume without rows needs no row size either.
        {"empty volumes of size 0",
         {{1, hexBytes("01000000 01000000 00000000 00000000 14000000")},
          {2, hexBytes("02000000 01000000 01000000 00000000 00000000 00000000 1C000000")}}},
    };
    // Serial size 0, or row size 0, is accepted in the last case because there are no rows to
    // allocate, unlike the one-row cases in the limit tests.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            loadDb(DatabaseBytes({hexBytes("01"), 0, c.sections}),
                   [&](const JvtRevocationDb* db)
                   {
                       uint32_t count = 99;
                       ASSERT_EQ(JvtRevocationGetCertificateCount(db, &count), jvtOk);
                       EXPECT_EQ(count, 0u);
                       ASSERT_EQ(JvtRevocationGetSignatureCount(db, &count), jvtOk);
                       EXPECT_EQ(count, 0u);
                       JvtDatetime date = 0;
                       JvtRevocationCertificate certificate{serial.data(), 1};
                       // Lookups and index 0 both answer jvtErrNotFound on an empty database.
                       EXPECT_EQ(JvtRevocationFindCertificate(db, &certificate, &date), jvtErrNotFound);
                       EXPECT_EQ(JvtRevocationGetCertificate(db, 0, &certificate, &date), jvtErrNotFound);
                       JvtRevocationSignature signature{{jvtGost3411_2012_256, hash.data(), 32}, {serial.data(), 1}};
                       EXPECT_EQ(JvtRevocationFindSignature(db, &signature), jvtErrNotFound);
                       EXPECT_EQ(JvtRevocationGetSignature(db, 0, &signature), jvtErrNotFound);
                   }),
            jvtOk);
    }
}

// ---- Volumes ----------------------------------------------------------------------------------

TEST_F(RevocationDb, CertificateVolumeLimits)
{
    // Certificate section: 8 bytes of id and volume count, 12 per volume header, and rows of
    // serial size + 8 bytes of date. The one-row case has 8 + 12 = 20 (0x14) bytes of headers and
    // one 9-byte row, 29 bytes in all.
    struct Case
    {
        const char* name;
        const char* section;
        JvtResult result;
    } const kCases[] = {
        {"one row", "01000000 01000000 01000000 01000000 14000000 AA 0100000000000000", jvtOk},
        // Volume count: at most (size - 8) / 12.
        {"volume count too large", "01000000 02000000 01000000 01000000 14000000 AA 0100000000000000",
         jvtErrInvalidFormat},
        {"volume headers past the section", "01000000 01000000 01000000 01000000", jvtErrInvalidFormat},
        // Row table offset at most the section size, the rows within it.
        {"row table offset past the section", "01000000 01000000 01000000 00000000 1E000000 AA 0100000000000000",
         jvtErrInvalidFormat},
        {"rows one byte past the section", "01000000 01000000 01000000 01000000 15000000 AA 0100000000000000",
         jvtErrInvalidFormat},
        {"row count too large", "01000000 01000000 01000000 02000000 14000000 AA 0100000000000000",
         jvtErrInvalidFormat},
        {"row count of 2^32 - 1", "01000000 01000000 01000000 FFFFFFFF 14000000 AA 0100000000000000",
         jvtErrInvalidFormat},
        // Serial number size: below 0xFFFFFFF8, so that a row's size fits in 32 bits.
        {"serial size 0xFFFFFFF8", "01000000 01000000 F8FFFFFF 01000000 14000000 AA 0100000000000000",
         jvtErrInvalidFormat},
        {"serial size 0xFFFFFFF7", "01000000 01000000 F7FFFFFF 01000000 14000000 AA 0100000000000000",
         jvtErrInvalidFormat},
        // A serial number of 0 bytes asks for zero bytes, which the allocator refuses.
        {"serial size 0", "01000000 01000000 00000000 01000000 14000000 AA 0100000000000000", jvtErrBadAlloc},
    };
    // Two volume headers need 8 + 24 = 32 > 29 bytes. A row table at 0x1E = 30 starts past 29, and
    // rows at 0x15 = 21 end at 30. Two 9-byte rows from 20 end at 38. Serial size 0xFFFFFFF8 makes
    // a 2^32-byte row, while 0xFFFFFFF7 fits in 32 bits but its row runs far past the section.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Each section is wrapped in a database with a one-byte id, date 0 and no other section.
        EXPECT_EQ(loadDb(DatabaseBytes({hexBytes("01"), 0, {{1, hexBytes(c.section)}}})), c.result);
    }
}

// Signature section: 8 bytes, 20 per volume header, and rows of hash size + serial size. The
// one-row case's headers end at 28 (0x1C), and a 3-byte row follows, 31 bytes in all.
TEST_F(RevocationDb, SignatureVolumeLimits)
{
    struct Case
    {
        const char* name;
        const char* section;
        JvtResult result;
    } const kCases[] = {
        {"one row", "02000000 01000000 01000000 02000000 01000000 01000000 1C000000 AABB CC", jvtOk},
        // Volume count: at most (size - 8) / 20.
        {"volume count too large", "02000000 02000000 01000000 02000000 01000000 01000000 1C000000 AABB CC",
         jvtErrInvalidFormat},
        {"volume headers past the section", "02000000 01000000 01000000 02000000 01000000 01000000",
         jvtErrInvalidFormat},
        // Hash size + serial size within 32 bits.
        {"hash size 2^32 - 1 and serial size 2",
         "02000000 01000000 01000000 FFFFFFFF 02000000 01000000 1C000000 AABB CC", jvtErrInvalidFormat},
        // The rows end within the section.
        {"rows one byte past the section", "02000000 01000000 01000000 02000000 01000000 01000000 1D000000 AABB CC",
         jvtErrInvalidFormat},
        {"row count too large", "02000000 01000000 01000000 02000000 01000000 02000000 1C000000 AABB CC",
         jvtErrInvalidFormat},
        {"row table offset past the section", "02000000 01000000 01000000 00000000 00000000 00000000 20000000 AABB CC",
         jvtErrInvalidFormat},
        // A row of 0 bytes asks for zero bytes, which the allocator refuses.
        {"row size 0", "02000000 01000000 01000000 00000000 00000000 01000000 1C000000 AABB CC", jvtErrBadAlloc},
    };
    // Two volume headers need 48 > 31 bytes. 0xFFFFFFFF + 2 wraps a 32-bit row size. Rows at 0x1D
    // = 29 end at 32, and two 3-byte rows from 28 end at 34. A row table at 0x20 = 32 lies past 31
    // even with no rows.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadDb(DatabaseBytes({hexBytes("01"), 0, {{2, hexBytes(c.section)}}})), c.result);
    }
}

// The lookups stop at the first larger volume or row. A database out of that
// order would hide revoked entries, so it is refused as malformed.
TEST_F(RevocationDb, UnsortedDatabasesAreRefused)
{
    const Bytes h1(32, 0x11), h2(32, 0x22);
    // Serials compare as unsigned bytes: 7F before 80 loads, 80 before 7F does not. Signature
    // volumes are ordered by algorithm id, hash size and then serial size; rows by hash and then
    // serial.
    struct Case
    {
        const char* name;
        std::vector<RevokedCertificate> certificates;
        std::vector<RevokedSignature> signatures;
        JvtResult result;
    } const kCases[] = {
        {"certificate rows ascending", {{hexBytes("01"), 1}, {hexBytes("03"), 3}}, {}, jvtOk},
        {"certificate rows descending", {{hexBytes("03"), 3}, {hexBytes("01"), 1}}, {}, jvtErrInvalidFormat},
        {"certificate rows, unsigned order", {{hexBytes("7F"), 1}, {hexBytes("80"), 3}}, {}, jvtOk},
        {"certificate rows, signed order", {{hexBytes("80"), 1}, {hexBytes("7F"), 3}}, {}, jvtErrInvalidFormat},
        {"certificate rows, last pair out of order",
         {{hexBytes("01"), 1}, {hexBytes("02"), 2}, {hexBytes("04"), 4}, {hexBytes("03"), 3}},
         {},
         jvtErrInvalidFormat},
        // A repeated serial number hides nothing: the first row answers.
        {"certificate rows repeated", {{hexBytes("01"), 1}, {hexBytes("01"), 2}}, {}, jvtOk},
        {"certificate volumes 16, 8", {{Bytes(16, 1), 1}, {Bytes(8, 1), 1}}, {}, jvtErrInvalidFormat},
        {"signature rows by hash", {}, {{1, h2, hexBytes("01")}, {1, h1, hexBytes("02")}}, jvtErrInvalidFormat},
        {"signature rows by serial", {}, {{1, h1, hexBytes("02")}, {1, h1, hexBytes("01")}}, jvtErrInvalidFormat},
        {"signature rows ascending", {}, {{1, h1, hexBytes("02")}, {1, h2, hexBytes("01")}}, jvtOk},
        {"signature volumes by type", {}, {{2, h1, hexBytes("01")}, {1, h1, hexBytes("01")}}, jvtErrInvalidFormat},
        {"signature volumes by hash size",
         {},
         {{1, Bytes(64, 1), hexBytes("01")}, {1, h1, hexBytes("01")}},
         jvtErrInvalidFormat},
        {"signature volumes by serial size",
         {},
         {{1, h1, hexBytes("0101")}, {1, h1, hexBytes("01")}},
         jvtErrInvalidFormat},
    };
    // Each case is loaded as given and again sorted by the writer, so a refusal comes from order
    // alone.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Order::AsGiven writes rows and volumes as listed; the default sorts them.
        EXPECT_EQ(loadDb(DatabaseBytes(MakeDatabase(hexBytes("01"), 0, c.certificates, c.signatures, Order::AsGiven))),
                  c.result);
        // Written in order, the same rows always load.
        EXPECT_EQ(loadDb(DatabaseBytes(MakeDatabase(hexBytes("01"), 0, c.certificates, c.signatures))), jvtOk);
    }
}

// Two volumes of one key: the lookup would never reach the second.
TEST_F(RevocationDb, RepeatedVolumesAreRefused)
{
    // Two certificate volumes both of serial size 1. Headers end at 8 + 24 = 32 (0x20), and the
    // first 9-byte row ends at 41 (0x29), where the second begins; only the repeated key is out of
    // place.
    const Bytes twoVolumesOfSize1 = hexBytes("01000000 02000000"
                                             "01000000 01000000 20000000"
                                             "01000000 01000000 29000000"
                                             "01 0100000000000000 02 0200000000000000");
    EXPECT_EQ(loadDb(DatabaseBytes({hexBytes("01"), 0, {{1, twoVolumesOfSize1}}})), jvtErrInvalidFormat);
    // Two signature volumes with algorithm 1, hash size 1 and serial size 1. Headers end at 8 + 40
    // = 48 (0x30), rows are 2 bytes, and the second volume's row sits at 50 (0x32).
    const Bytes twoSignatureVolumes = hexBytes("02000000 02000000"
                                               "01000000 01000000 01000000 01000000 30000000"
                                               "01000000 01000000 01000000 01000000 32000000"
                                               "AA01 AA02");
    EXPECT_EQ(loadDb(DatabaseBytes({hexBytes("01"), 0, {{2, twoSignatureVolumes}}})), jvtErrInvalidFormat);
}

// A certificate section with volumes of serial number sizes 16, then 8: the
// lookup of an 8-byte serial number stops at the 16-byte volume and never
// reaches the one that lists it, so a revoked certificate would pass. The
// loader refuses that order; the same volumes in key order load, and swapped
// in place afterwards they show the miss that the refusal keeps out.
TEST_F(RevocationDb, VolumesOutOfKeyOrderWouldHideARevokedCertificate)
{
    const Bytes serial = hexBytes("0800000000000008");
    const std::vector<RevokedCertificate> rows = {{Bytes(16, 0x10), 16}, {serial, 8}};
    // Written as given, with the 16-byte volume first, the database is refused.
    EXPECT_EQ(loadDb(DatabaseBytes(MakeDatabase(hexBytes("01"), 0, rows, {}, Order::AsGiven))), jvtErrInvalidFormat);

    // Sorted by the writer, the 8-byte volume comes first and the lookup finds date 8.
    EXPECT_EQ(loadDb(DatabaseBytes(MakeDatabase(hexBytes("01"), 0, rows, {})),
                     [&](const JvtRevocationDb* db)
                     {
                         const JvtRevocationCertificate wanted{serial.data(), 8};
                         JvtDatetime date = 0;
                         EXPECT_EQ(JvtRevocationFindCertificate(db, &wanted, &date), jvtOk);
                         EXPECT_EQ(date, 8u);

                         // Reaches into the loaded database's section table. The const_cast is
                         // needed because the callback gets a const handle, and it lets the test
                         // reorder volumes the loader has already checked.
                         auto* section = static_cast<JvtRdbCertificateSection*>(const_cast<void*>(
                             JvtRdbSectionsTable_FindSection(&db->sectionsTable, JVT_RDB_SECTION_CERTIFICATES)));
                         ASSERT_NE(section, nullptr);
                         ASSERT_EQ(section->volumesArraySize, 2u);
                         ASSERT_EQ(section->volumesArray[0].serialNumberSize, 8u);
                         // After the swap the 16-byte volume is first, the order the loader
                         // refused above.
                         std::swap(section->volumesArray[0], section->volumesArray[1]);
                         EXPECT_EQ(JvtRevocationFindCertificate(db, &wanted, &date), jvtErrNotFound);
                     }),
              jvtOk);
}

// ---- Lookups ------------------------------------------------------------------------------------

TEST_F(RevocationDb, FindCertificate)
{
    // Lookups in sampleDatabase, whose volumes hold serials of 1 and 8 bytes.
    struct Case
    {
        const char* serial;
        JvtResult result;
        JvtDatetime date;
    } const kCases[] = {
        // Listed, in each volume and at both ends of one.
        {"01", jvtOk, 100},
        {"7F", jvtOk, 700},
        {"0100000000000000", jvtOk, 200},
        {"0300000000000000", jvtOk, 300},
        {"0500000000000000", jvtOk, 500},
        // Not listed: before the first row, between rows, after the last.
        {"00", jvtErrNotFound, 0},
        {"0000000000000000", jvtErrNotFound, 0},
        {"0200000000000000", jvtErrNotFound, 0},
        {"0600000000000000", jvtErrNotFound, 0},
        {"FF", jvtErrNotFound, 0},
        // No volume of this size: between the volumes, and past the last.
        {"0100", jvtErrNotFound, 0},
        {"010000000000000000", jvtErrNotFound, 0},
    };
    ASSERT_EQ(loadDb(sampleDatabase(),
                     [&](const JvtRevocationDb* db)
                     {
                         for (const Case& c : kCases)
                         {
                             SCOPED_TRACE(c.serial);
                             const Bytes serial = hexBytes(c.serial);
                             const JvtRevocationCertificate wanted{serial.data(), static_cast<uint32_t>(serial.size())};
                             // 12345 marks an untouched date: a miss must leave it, a hit replaces
                             // it.
                             JvtDatetime date = 12345;
                             EXPECT_EQ(JvtRevocationFindCertificate(db, &wanted, &date), c.result);
                             EXPECT_EQ(date, c.result == jvtOk ? c.date : 12345u);
                         }
                     }),
              jvtOk);
}

TEST_F(RevocationDb, FindSignature)
{
    // h0 sorts before every listed 32-byte hash and h9 after all of them.
    const Bytes h1(32, 0x11), h2(32, 0x22), h3(64, 0x33), h0(32, 0x00), h9(32, 0x99);
    struct Case
    {
        const char* name;
        uint32_t algorithm;
        // Refers to the hashes above, which outlive the table.
        const Bytes& hash;
        const char* serial;
        JvtResult result;
    } const kCases[] = {
        {"listed, first row", 1, h1, "0A", jvtOk},
        {"listed, second row", 1, h1, "0B", jvtOk},
        {"listed, last row", 1, h2, "0A", jvtOk},
        {"listed, second volume", 1, h1, "0A0B", jvtOk},
        {"listed, 512-bit volume", 2, h3, "0A", jvtOk},
        {"hash before every row", 1, h0, "0A", jvtErrNotFound},
        {"hash after every row", 1, h9, "0A", jvtErrNotFound},
        {"listed hash, other serial", 1, h1, "0C", jvtErrNotFound},
        {"listed hash, serial before its rows", 1, h2, "09", jvtErrNotFound},
        {"listed pair under another algorithm", 2, h1, "0A", jvtErrNotFound},
        {"unknown algorithm", 3, h1, "0A", jvtErrNotFound},
        {"no volume of this serial size", 1, h1, "0A0B0C", jvtErrNotFound},
        {"no volume of this hash size", 1, h3, "0A", jvtErrNotFound},
    };
    ASSERT_EQ(loadDb(sampleDatabase(),
                     [&](const JvtRevocationDb* db)
                     {
                         for (const Case& c : kCases)
                         {
                             SCOPED_TRACE(c.name);
                             const Bytes serial = hexBytes(c.serial);
                             const JvtRevocationSignature wanted{{static_cast<JvtHashAlgorithmId>(c.algorithm),
                                                                  c.hash.data(), static_cast<uint32_t>(c.hash.size())},
                                                                 {serial.data(), static_cast<uint32_t>(serial.size())}};
                             // A hit needs algorithm, hash size, serial size, hash and serial all
                             // to match one row.
                             EXPECT_EQ(JvtRevocationFindSignature(db, &wanted), c.result);
                         }
                     }),
              jvtOk);
}

// One database with only a signature section and one with only certificates. The lookup into the
// absent section answers jvtErrNotFound, not an error about the database.
TEST_F(RevocationDb, LookupsWithoutTheirSection)
{
    const Bytes serial = hexBytes("01");
    const Bytes hash(32, 0x11);
    const JvtRevocationCertificate certificate{serial.data(), 1};
    const JvtRevocationSignature signature{{jvtGost3411_2012_256, hash.data(), 32}, {serial.data(), 1}};
    JvtDatetime date = 0;
    EXPECT_EQ(loadDb(DatabaseBytes(MakeDatabase(hexBytes("01"), 0, {}, {{1, hash, serial}})),
                     [&](const JvtRevocationDb* db)
                     {
                         EXPECT_EQ(JvtRevocationFindCertificate(db, &certificate, &date), jvtErrNotFound);
                         EXPECT_EQ(JvtRevocationFindSignature(db, &signature), jvtOk);
                     }),
              jvtOk);
    EXPECT_EQ(loadDb(DatabaseBytes(MakeDatabase(hexBytes("01"), 0, {{serial, 1}}, {})),
                     [&](const JvtRevocationDb* db)
                     {
                         EXPECT_EQ(JvtRevocationFindCertificate(db, &certificate, &date), jvtOk);
                         EXPECT_EQ(JvtRevocationFindSignature(db, &signature), jvtErrNotFound);
                     }),
              jvtOk);
}

// ---- Enumeration -----------------------------------------------------------------------------------

TEST_F(RevocationDb, EnumerationWalksTheVolumesInStoredOrder)
{
    // Indexes run over volumes in their stored, sorted order and over rows within each volume.
    // Both lists below follow that order, not the order sampleCertificates and sampleSignatures
    // give.
    ASSERT_EQ(
        loadDb(
            sampleDatabase(),
            [](const JvtRevocationDb* db)
            {
                const char* const kSerials[] = {"01", "7F", "0100000000000000", "0300000000000000", "0500000000000000"};
                const JvtDatetime kDates[] = {100, 700, 200, 300, 500};
                uint32_t count = 0;
                ASSERT_EQ(JvtRevocationGetCertificateCount(db, &count), jvtOk);
                ASSERT_EQ(count, 5u);
                for (uint32_t i = 0; i < count; i++)
                {
                    SCOPED_TRACE(i);
                    JvtRevocationCertificate row{};
                    JvtDatetime date = 0;
                    ASSERT_EQ(JvtRevocationGetCertificate(db, i, &row, &date), jvtOk);
                    EXPECT_EQ(serialOf(row), hexBytes(kSerials[i]));
                    EXPECT_EQ(date, kDates[i]);
                }
                JvtRevocationCertificate row{};
                JvtDatetime date = 0;
                // Index count and 0xFFFFFFFF are both past the end; the large one must not wrap
                // into range.
                EXPECT_EQ(JvtRevocationGetCertificate(db, count, &row, &date), jvtErrNotFound);
                EXPECT_EQ(JvtRevocationGetCertificate(db, 0xFFFFFFFF, &row, &date), jvtErrNotFound);

                struct
                {
                    uint32_t algorithm;
                    Bytes hash;
                    const char* serial;
                } const kSignatures[] = {
                    {1, Bytes(32, 0x11), "0A"},   {1, Bytes(32, 0x11), "0B"}, {1, Bytes(32, 0x22), "0A"},
                    {1, Bytes(32, 0x11), "0A0B"}, {2, Bytes(64, 0x33), "0A"},
                };
                ASSERT_EQ(JvtRevocationGetSignatureCount(db, &count), jvtOk);
                ASSERT_EQ(count, 5u);
                for (uint32_t i = 0; i < count; i++)
                {
                    SCOPED_TRACE(i);
                    JvtRevocationSignature signature{};
                    ASSERT_EQ(JvtRevocationGetSignature(db, i, &signature), jvtOk);
                    EXPECT_EQ(static_cast<uint32_t>(signature.fileHash.hashAlgorithmId), kSignatures[i].algorithm);
                    EXPECT_EQ(Bytes(signature.fileHash.hashValue,
                                    signature.fileHash.hashValue + signature.fileHash.hashValueSize),
                              kSignatures[i].hash);
                    EXPECT_EQ(serialOf(signature.certificate), hexBytes(kSignatures[i].serial));
                    // What the enumeration hands out, the lookup finds.
                    EXPECT_EQ(JvtRevocationFindSignature(db, &signature), jvtOk);
                }
                JvtRevocationSignature signature{};
                EXPECT_EQ(JvtRevocationGetSignature(db, count, &signature), jvtErrNotFound);
            }),
        jvtOk);
}

// ---- Handles and arguments ----------------------------------------------------------------------------

TEST_F(RevocationDb, HandlesAndArgumentsAreChecked)
{
    // Handles are loaded by hand here, not through loadDb, so both kinds exist at once and can be
    // swapped.
    const Bytes dbBytes = sampleDatabase();
    const Bytes containerBytes = ContainerBytes({dbBytes});
    JvtRevocationDb* db = nullptr;
    JvtRevocationContainer* container = nullptr;
    ASSERT_EQ(JvtRevocationLoadDb(dbBytes.data(), static_cast<uint32_t>(dbBytes.size()), &db), jvtOk);
    ASSERT_EQ(
        JvtRevocationLoadContainer(containerBytes.data(), static_cast<uint32_t>(containerBytes.size()), &container),
        jvtOk);
    // Each handle passed as the other kind.
    auto* containerAsDb = reinterpret_cast<JvtRevocationDb*>(container);
    auto* dbAsContainer = reinterpret_cast<JvtRevocationContainer*>(db);

    const Bytes serial = hexBytes("01");
    const Bytes hash(32, 0x11);
    JvtRevocationCertificate certificate{serial.data(), 1};
    JvtRevocationSignature signature{{jvtGost3411_2012_256, hash.data(), 32}, {serial.data(), 1}};
    JvtRevocationHierarchyId id{};
    JvtDatetime date = 0;
    uint32_t value = 0;
    const uint8_t* content = nullptr;

    for (JvtRevocationDb* wrong : {static_cast<JvtRevocationDb*>(nullptr), containerAsDb})
    {
        SCOPED_TRACE(wrong == nullptr ? "null database" : "container as database");
        EXPECT_EQ(JvtRevocationGetDbInfo(wrong, &id, &date), jvtErrInvalidArgument);
        EXPECT_EQ(JvtRevocationFindCertificate(wrong, &certificate, &date), jvtErrInvalidArgument);
        EXPECT_EQ(JvtRevocationFindSignature(wrong, &signature), jvtErrInvalidArgument);
        EXPECT_EQ(JvtRevocationGetCertificateCount(wrong, &value), jvtErrInvalidArgument);
        EXPECT_EQ(JvtRevocationGetSignatureCount(wrong, &value), jvtErrInvalidArgument);
        EXPECT_EQ(JvtRevocationGetCertificate(wrong, 0, &certificate, &date), jvtErrInvalidArgument);
        EXPECT_EQ(JvtRevocationGetSignature(wrong, 0, &signature), jvtErrInvalidArgument);
        // Destroy also refuses the wrong kind, so the real handles stay usable for the checks
        // below and are destroyed at the end.
        EXPECT_EQ(JvtRevocationDestroyDb(wrong), jvtErrInvalidArgument);
    }
    for (JvtRevocationContainer* wrong : {static_cast<JvtRevocationContainer*>(nullptr), dbAsContainer})
    {
        SCOPED_TRACE(wrong == nullptr ? "null container" : "database as container");
        EXPECT_EQ(JvtRevocationGetDatabaseCount(wrong, &value), jvtErrInvalidArgument);
        EXPECT_EQ(JvtRevocationGetDatabase(wrong, 0, &content, &value), jvtErrInvalidArgument);
        EXPECT_EQ(JvtRevocationGetContainerInfo(wrong, &value), jvtErrInvalidArgument);
        EXPECT_EQ(JvtRevocationDestroyContainer(wrong), jvtErrInvalidArgument);
    }

    // Null outputs.
    EXPECT_EQ(JvtRevocationLoadDb(dbBytes.data(), static_cast<uint32_t>(dbBytes.size()), nullptr),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationLoadContainer(containerBytes.data(), static_cast<uint32_t>(containerBytes.size()), nullptr),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetHierarchyId(dbBytes.data(), static_cast<uint32_t>(dbBytes.size()), nullptr),
              jvtErrInvalidArgument);
    // Each out-pointer and input record is checked for null on its own.
    EXPECT_EQ(JvtRevocationGetDbInfo(db, nullptr, &date), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetDbInfo(db, &id, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationFindCertificate(db, &certificate, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationFindCertificate(db, nullptr, &date), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationFindSignature(db, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetCertificateCount(db, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetSignatureCount(db, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetCertificate(db, 0, nullptr, &date), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetCertificate(db, 0, &certificate, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetSignature(db, 0, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetDatabaseCount(container, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetDatabase(container, 0, nullptr, &value), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetDatabase(container, 0, &content, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtRevocationGetContainerInfo(container, nullptr), jvtErrInvalidArgument);

    // Lookup keys: a serial number and a hash are required and not empty.
    const JvtRevocationCertificate badCertificates[] = {{nullptr, 1}, {serial.data(), 0}};
    for (const JvtRevocationCertificate& bad : badCertificates)
    {
        EXPECT_EQ(JvtRevocationFindCertificate(db, &bad, &date), jvtErrInvalidArgument);
        JvtRevocationSignature badSignature = signature;
        badSignature.certificate = bad;
        EXPECT_EQ(JvtRevocationFindSignature(db, &badSignature), jvtErrInvalidArgument);
    }
    // The same rule applies to the hash: null or size 0 is refused.
    JvtRevocationSignature badHash = signature;
    badHash.fileHash.hashValue = nullptr;
    EXPECT_EQ(JvtRevocationFindSignature(db, &badHash), jvtErrInvalidArgument);
    badHash = signature;
    badHash.fileHash.hashValueSize = 0;
    EXPECT_EQ(JvtRevocationFindSignature(db, &badHash), jvtErrInvalidArgument);

    EXPECT_EQ(JvtRevocationDestroyDb(db), jvtOk);
    EXPECT_EQ(JvtRevocationDestroyContainer(container), jvtOk);
}

TEST(RevocationDbUninitialized, EveryOperationNeedsTheLibrary)
{
    // Needs the library not initialised on entry; every fixture above de-initialises in TearDown.
    ASSERT_EQ(JvtIsInitializedLibrary(), 0);
    const Bytes dbBytes = sampleDatabase();
    const Bytes containerBytes = ContainerBytes({dbBytes});
    JvtRevocationDb* db = nullptr;
    JvtRevocationContainer* container = nullptr;
    // Loaded while initialised, queried after.
    ASSERT_EQ(JvtInitializeLibrary(), jvtOk);
    // Handles are made while the library is up, then used after it is down.
    ASSERT_EQ(JvtRevocationLoadDb(dbBytes.data(), static_cast<uint32_t>(dbBytes.size()), &db), jvtOk);
    ASSERT_EQ(
        JvtRevocationLoadContainer(containerBytes.data(), static_cast<uint32_t>(containerBytes.size()), &container),
        jvtOk);
    ASSERT_EQ(JvtDeInitializeLibrary(), jvtOk);

    const Bytes serial = hexBytes("01");
    const Bytes hash(32, 0x11);
    JvtRevocationCertificate certificate{serial.data(), 1};
    JvtRevocationSignature signature{{jvtGost3411_2012_256, hash.data(), 32}, {serial.data(), 1}};
    JvtRevocationHierarchyId id{};
    JvtDatetime date = 0;
    uint32_t value = 0;
    const uint8_t* content = nullptr;
    JvtRevocationDb* newDb = nullptr;
    JvtRevocationContainer* newContainer = nullptr;
    // New loads and the id reader are refused with jvtErrNotInitialized, and the out-pointers stay
    // null.
    EXPECT_EQ(JvtRevocationLoadDb(dbBytes.data(), static_cast<uint32_t>(dbBytes.size()), &newDb), jvtErrNotInitialized);
    EXPECT_EQ(
        JvtRevocationLoadContainer(containerBytes.data(), static_cast<uint32_t>(containerBytes.size()), &newContainer),
        jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationGetHierarchyId(dbBytes.data(), static_cast<uint32_t>(dbBytes.size()), &id),
              jvtErrNotInitialized);
    // Existing handles are refused for every query, and even for destroy.
    EXPECT_EQ(JvtRevocationGetDbInfo(db, &id, &date), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationFindCertificate(db, &certificate, &date), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationFindSignature(db, &signature), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationGetCertificateCount(db, &value), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationGetSignatureCount(db, &value), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationGetCertificate(db, 0, &certificate, &date), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationGetSignature(db, 0, &signature), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationGetDatabaseCount(container, &value), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationGetDatabase(container, 0, &content, &value), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationGetContainerInfo(container, &value), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationDestroyDb(db), jvtErrNotInitialized);
    EXPECT_EQ(JvtRevocationDestroyContainer(container), jvtErrNotInitialized);
    EXPECT_EQ(newDb, nullptr);
    EXPECT_EQ(newContainer, nullptr);

    ASSERT_EQ(JvtInitializeLibrary(), jvtOk);
    // Once the library is re-initialised, the handles made earlier destroy with jvtOk, so the test
    // leaves nothing loaded behind.
    EXPECT_EQ(JvtRevocationDestroyDb(db), jvtOk);
    EXPECT_EQ(JvtRevocationDestroyContainer(container), jvtOk);
    ASSERT_EQ(JvtDeInitializeLibrary(), jvtOk);
}

// ---- Primitives ---------------------------------------------------------------------------------------------

TEST(RevocationDbPrimitives, ReadsAreBoundedAndAligned)
{
    // Ten bytes, 01 to 0A; offsets advance only on success.
    const Bytes data = hexBytes("0102030405060708 090A");
    // 8-byte aligned, so +1 is misaligned for a uint32_t and +4 for a uint64_t.
    alignas(8) uint8_t storage[16] = {};
    uint32_t offset = 0;

    // A misaligned destination is the caller's fault, refused before reading.
    EXPECT_EQ(JvtRdbLoadUint32(data.data(), 10, &offset, reinterpret_cast<uint32_t*>(storage + 1)),
              jvtErrIncorrectInternalDataAlignment);
    EXPECT_EQ(JvtRdbLoadUint64(data.data(), 10, &offset, reinterpret_cast<uint64_t*>(storage + 4)),
              jvtErrIncorrectInternalDataAlignment);
    // The refused calls left the offset at 0.
    EXPECT_EQ(offset, 0u);

    uint32_t u32 = 0;
    uint64_t u64 = 0;
    EXPECT_EQ(JvtRdbLoadUint64(data.data(), 10, &offset, &u64), jvtOk);
    // Little-endian: bytes 01..08 give 0x0807060504030201.
    EXPECT_EQ(u64, 0x0807060504030201u);
    EXPECT_EQ(offset, 8u);
    // From offset 8, a uint32_t would need bytes 8 to 12 of a 10-byte buffer; the read is refused
    // and the offset is unchanged.
    EXPECT_EQ(JvtRdbLoadUint32(data.data(), 10, &offset, &u32), jvtErrNotEnough);
    EXPECT_EQ(offset, 8u);
    offset = 6;
    // From 6 the read takes bytes 6 to 10 exactly and stops at the buffer's end.
    EXPECT_EQ(JvtRdbLoadUint32(data.data(), 10, &offset, &u32), jvtOk);
    EXPECT_EQ(u32, 0x0A090807u);
    EXPECT_EQ(offset, 10u);

    // Offsets near 2^32 do not wrap round into the buffer.
    offset = 0xFFFFFFFE;
    // 0xFFFFFFFE + 4 would wrap to 2 in 32 bits; the size check must see past that, for a value
    // and for a blob alike.
    EXPECT_EQ(JvtRdbLoadUint32(data.data(), 0xFFFFFFFF, &offset, &u32), jvtErrNotEnough);
    EXPECT_EQ(JvtRdbLoadBlob(data.data(), 0xFFFFFFFF, &offset, storage, 4), jvtErrNotEnough);
    EXPECT_EQ(offset, 0xFFFFFFFEu);

    // A fixed block holds its data in its last bytes.
    const uint8_t* view = nullptr;
    offset = 1;
    // A block of 4 from offset 1 cannot hold 5 bytes of data. A block of 10 from 1 ends at 11,
    // past 10.
    EXPECT_EQ(JvtRdbGetDataFromFixedBlock(data.data(), 10, &offset, 4, 5, &view), jvtErrNotEnough);
    EXPECT_EQ(JvtRdbGetDataFromFixedBlock(data.data(), 10, &offset, 10, 1, &view), jvtErrNotEnough);
    // A block of 4 at 1 with 2 bytes of data gives a view of its last 2 bytes, at 1 + 4 - 2 = 3,
    // and moves the offset past the whole block, to 5.
    EXPECT_EQ(JvtRdbGetDataFromFixedBlock(data.data(), 10, &offset, 4, 2, &view), jvtOk);
    EXPECT_EQ(view, data.data() + 3);
    EXPECT_EQ(offset, 5u);
    // Zero bytes of data give a null view, but the offset still skips the 5-byte block, to 10.
    EXPECT_EQ(JvtRdbGetDataFromFixedBlock(data.data(), 10, &offset, 5, 0, &view), jvtOk);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(offset, 10u);
}

// The largest arrays the loader allocates; one more row or volume is refused
// as no memory before anything is allocated.
TEST(RevocationDbPrimitives, ArrayLimits)
{
    // Each refused table create leaves the table's array null.
    JvtRdbContainerSliceTable slices{};
    EXPECT_EQ(JvtRdbContainerSliceTable_CreateSlicesArray(&slices, 0x10000000), jvtErrBadAlloc);
    EXPECT_EQ(slices.slicesArray, nullptr);
    JvtRdbSectionsTable sections{};
    EXPECT_EQ(JvtRdbSectionsTable_CreateSectionsArray(&sections, 0x10000000), jvtErrBadAlloc);
    EXPECT_EQ(sections.sectionsArray, nullptr);
    // The element creators answer null instead of a code.
    EXPECT_EQ(JvtRdbCertificateVolume_CreateArray(0x10000000), nullptr);
    EXPECT_EQ(JvtRdbCertificate_CreateArray(0x10000000), nullptr);
    EXPECT_EQ(JvtRdbSignatureVolume_CreateArray(178956971), nullptr);
    EXPECT_EQ(JvtRdbSignature_CreateArray(0x10000, 0x10000), nullptr);  // 2^32 bytes
    // Both counts at their maximum, whose product overflows 32 bits.
    EXPECT_EQ(JvtRdbSignature_CreateArray(0xFFFFFFFF, 0xFFFFFFFF), nullptr);
    // Zero-sized requests are refused by the allocator itself.
    EXPECT_EQ(JvtRdbSignature_CreateArray(1, 0), nullptr);
}
