// PE header normalisation in memory and on disk, the normalising reader, and
// the byte streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "FileReaderWithVerisignHack.h"
#include "FilesTestSupport.h"
#include "HashStreamUtils.h"
#include "LittleEndian.h"
#include "PEHeaderOperations.h"

namespace
{
using Bytes = std::vector<uint8_t>;
using nvs_test::PutLe16;
using nvs_test::PutLe32;

const std::string kTooSmall = "Correcting PE Headers failed: The file size is very small";
const std::string kNotPE = "Correcting PE Headers failed: File is not PE";

// |size| bytes of 0xA5 with "MZ", e_lfanew = |l| and, where it fits behind the
// DOS header, "PE\0\0" at l and the optional-header magic at l + 24.
Bytes image(size_t size, uint32_t l, uint32_t magic)
{
    Bytes b(size, 0xA5);
    if (size >= 2)
        PutLe16(b, 0, 0x5A4D);
    if (size >= 64)
        PutLe32(b, 0x3C, l);
    if (l >= 64 && uint64_t(l) + 26 <= size)
    {
        PutLe32(b, l, 0x00004550);
        PutLe16(b, l + 24, magic);
    }
    return b;
}

Bytes zeroed(Bytes b, std::initializer_list<std::pair<uint64_t, uint64_t>> ranges)
{
    for (const auto& r : ranges)
        for (uint64_t i = r.first; i < r.first + r.second; ++i)
            b[i] = 0;
    return b;
}

TEST(PEHeaderNormalisation, Rows)
{
    constexpr uint32_t L = 0x80;
    const Bytes pe32 = image(L + 248, L, 0x10B);
    const Bytes pe32plus = image(L + 264, L, 0x20B);
    Bytes badNt = pe32;
    badNt[L + 1] = 'F';
    Bytes notMz = pe32;
    notMz[1] = 'X';

    const struct
    {
        const char* what;
        Bytes input;
        bool checksumOnly;
        std::string error;  // empty: normalised to |expected|
        Bytes expected;
    } kCases[] = {
        // Too short for the fields read.
        {"63 bytes", Bytes(pe32.begin(), pe32.begin() + 63), false, kTooSmall, {}},
        {"64 bytes, e_lfanew 0", image(64, 0, 0x10B), false, kTooSmall, {}},
        {"PE32 one byte short", Bytes(pe32.begin(), pe32.end() - 1), false, kTooSmall, {}},
        {"PE32+ one byte short", Bytes(pe32plus.begin(), pe32plus.end() - 1), false, kTooSmall, {}},
        // e_lfanew far away: no wrap round to a small offset.
        {"top-bit e_lfanew", image(4096, 0x80000000u, 0), false, kTooSmall, {}},
        {"e_lfanew 0xFFFFFFFF", image(4096, 0xFFFFFFFFu, 0), false, kTooSmall, {}},
        {"e_lfanew past the end", image(300, 300, 0), false, kTooSmall, {}},
        // Not a PE image.
        {"not MZ", notMz, false, kNotPE, {}},
        {"no NT signature", badNt, false, kNotPE, {}},
        // Another optional-header magic: nothing changes.
        {"magic 0x107", image(L + 300, L, 0x107), false, "", image(L + 300, L, 0x107)},
        // PE32: CheckSum at O + 64, certificate table at O + 128.
        {"PE32 checksum only", pe32, true, "", zeroed(pe32, {{L + 88, 4}})},
        {"PE32 full", pe32, false, "", zeroed(pe32, {{L + 88, 4}, {L + 152, 8}})},
        // PE32+: certificate table at O + 144, and O + 128 goes too.
        {"PE32+ checksum only", pe32plus, true, "", zeroed(pe32plus, {{L + 88, 4}})},
        {"PE32+ full", pe32plus, false, "", zeroed(pe32plus, {{L + 88, 4}, {L + 152, 8}, {L + 168, 8}})},
        // e_lfanew 0 makes "MZ" the NT signature.
        {"e_lfanew 0", image(248, 0, 0x10B), true, kNotPE, {}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        Bytes buffer = c.input;
        if (c.error.empty())
        {
            EXPECT_NO_THROW(nvs::pe::veriSignHack(buffer.data(), buffer.size(), c.checksumOnly));
            EXPECT_EQ(buffer, c.expected);
            continue;
        }
        try
        {
            nvs::pe::veriSignHack(buffer.data(), buffer.size(), c.checksumOnly);
            ADD_FAILURE() << "no exception";
        }
        catch (const nvs::FileIsNotPE& e)
        {
            EXPECT_EQ(e.what(), c.error);
        }
        EXPECT_EQ(buffer, c.input);  // nothing written on failure
    }
}

TEST(PEHeaderNormalisation, ShortcutsChooseTheirFields)
{
    const Bytes pe32 = image(0x80 + 248, 0x80, 0x10B);
    Bytes full = pe32;
    nvs::pe::fullVerisignHack(full.data(), full.size());
    EXPECT_EQ(full, zeroed(pe32, {{0x80 + 88, 4}, {0x80 + 152, 8}}));
    Bytes checksum = pe32;
    nvs::pe::zeroingChecksum(checksum);
    EXPECT_EQ(checksum, zeroed(pe32, {{0x80 + 88, 4}}));
}

TEST(PEHeaderNormalisation, OnDiskOnlyTheCheckSumOfTheFirstMiBChanges)
{
    files_test::TempDir dir;
    Bytes content = files_test::patternBytes(1048576 + 100);
    const Bytes header = image(0x100 + 248, 0x100, 0x10B);
    std::copy(header.begin(), header.end(), content.begin());
    const auto path = dir.path() / "app.exe";
    files_test::writeFile(path, content);

    nvs::pe::zeroingChecksum(path.wstring());
    const std::string after = files_test::readFile(path);
    EXPECT_EQ(Bytes(after.begin(), after.end()), zeroed(content, {{0x100 + 88, 4}}));

    files_test::writeFile(dir.path() / "text.txt", std::string(100, 'x'));
    EXPECT_THROW(nvs::pe::zeroingChecksum((dir.path() / "text.txt").wstring()), nvs::FileIsNotPE);
    EXPECT_EQ(files_test::readFile(dir.path() / "text.txt"), std::string(100, 'x'));
}

TEST(NormalisingReader, OnlyTheReadAtOffsetZeroIsNormalised)
{
    files_test::TempDir dir;
    const Bytes pe32 = image(0x80 + 400, 0x80, 0x10B);
    const auto path = dir.path() / "a.exe";
    files_test::writeFile(path, pe32);
    const Bytes normalised = zeroed(pe32, {{0x80 + 88, 4}, {0x80 + 152, 8}});

    nvs::gost::FileReaderWithVerisignHack reader(path.wstring(), L"Test");
    Bytes chunk(pe32.size());
    ASSERT_EQ(reader.read(chunk.data(), chunk.size()), pe32.size());
    EXPECT_EQ(chunk, normalised);

    // The vector read goes through the same path.
    reader.rewind();
    Bytes viaVector(1000);
    reader.read(viaVector);
    EXPECT_EQ(viaVector, normalised);

    // Elsewhere the bytes are the file's.
    reader.setReaderPos(10);
    Bytes rest(pe32.size() - 10);
    ASSERT_EQ(reader.read(rest.data(), rest.size()), rest.size());
    EXPECT_EQ(rest, Bytes(pe32.begin() + 10, pe32.end()));

    // A first chunk that is not a PE image fails the read.
    files_test::writeFile(dir.path() / "b.txt", std::string(500, 'b'));
    nvs::gost::FileReaderWithVerisignHack text((dir.path() / "b.txt").wstring());
    Bytes buffer(500);
    EXPECT_THROW(text.read(buffer.data(), buffer.size()), nvs::FileIsNotPE);
}

// Whether createStreamRef accepts an argument of type T.
template <class T, class = void> struct AcceptsStreamSource : std::false_type
{
};
template <class T>
struct AcceptsStreamSource<T, std::void_t<decltype(nvs::utils::createStreamRef(std::declval<T>()))>> : std::true_type
{
};

TEST(ByteStreams, ReadsInPiecesRewindsAndKeepsItsSize)
{
    Bytes bytes(25);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    std::shared_ptr<nvs::Stream> stream = nvs::utils::createStreamRef(bytes);

    Bytes out;
    std::vector<size_t> counts;
    Bytes all;
    do
    {
        out.assign(10, 0xEE);
        counts.push_back(stream->read(out));
        EXPECT_EQ(out.size(), counts.back());
        all.insert(all.end(), out.begin(), out.end());
        EXPECT_EQ(stream->getSize(), 25u);
    } while (counts.back() != 0);
    EXPECT_EQ(counts, (std::vector<size_t>{10, 10, 5, 0}));
    EXPECT_EQ(all, bytes);

    stream->rewind();
    out.assign(3, 0);
    EXPECT_EQ(stream->read(out), 3u);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));

    // A range of a vector.
    auto range = nvs::utils::createStreamRef(std::make_pair(bytes.cbegin() + 20, bytes.cend()));
    EXPECT_EQ(range->getSize(), 5u);
    out.assign(10, 0);
    EXPECT_EQ(range->read(out), 5u);
    EXPECT_EQ(out, (Bytes{21, 22, 23, 24, 25}));

    // An empty vector ends at once.
    const Bytes none;
    out.assign(4, 0);
    EXPECT_EQ(nvs::utils::createStreamRef(none)->read(out), 0u);
    EXPECT_TRUE(out.empty());

    // Into a caller's buffer: the same pieces, nothing written past the count.
    stream->rewind();
    uint8_t buffer[12];
    all.clear();
    counts.clear();
    do
    {
        std::fill(std::begin(buffer), std::end(buffer), 0xEE);
        counts.push_back(stream->readInto(buffer, 10));
        all.insert(all.end(), buffer, buffer + counts.back());
        EXPECT_EQ(buffer[counts.back()], 0xEE);
    } while (counts.back() != 0);
    EXPECT_EQ(counts, (std::vector<size_t>{10, 10, 5, 0}));
    EXPECT_EQ(all, bytes);
}

TEST(ByteStreams, TemporariesAreRefused)
{
    // A stream only refers to its bytes, so one over a temporary would read
    // freed memory.
    static_assert(AcceptsStreamSource<const Bytes&>::value);
    static_assert(AcceptsStreamSource<Bytes&>::value);
    static_assert(!AcceptsStreamSource<Bytes>::value);
    static_assert(!AcceptsStreamSource<Bytes&&>::value);
}
}  // namespace
