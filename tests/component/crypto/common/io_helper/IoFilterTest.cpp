// Read-only I/O with masked areas: masked bytes read as the area's value,
// clean bytes come from the wrapped stream, the position moves exactly as a
// plain read would move it, writes are refused and bad areas are named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryIo.h"
#include "exception_handling.h"
#include "io_filter.h"

namespace
{

using crypto::io_helper::io_filter::Area;
using crypto::io_helper::io_filter::Areas;
using crypto::io_helper::io_filter::CreateReadOnlyIoWithExcludedAreas;
using Bytes = std::vector<uint8_t>;

// Byte i is set to i+1. For the 64-byte content this gives the values 1 to 64, so none of them is
// 0, 0xAA, 0xBB, 0xCC or 0xDD, and a masked byte always stands out from the content.
Bytes Content(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

// What a read of |count| bytes at |at| must deliver.
Bytes Expected(const Bytes& content, const Areas& areas, uint64_t at, uint32_t count)
{
    Bytes out;
    // Stops at the end of the content, so a read that runs past it yields fewer bytes or none. For
    // example, at=59 with count=12 gives 5 bytes, and at=70 gives none.
    for (uint64_t p = at; p < at + count && p < content.size(); ++p)
    {
        uint8_t b = content[p];
        // The test p - a.begin < a.size never computes begin+size, so it cannot overflow. Creation
        // refuses intersecting areas, so at most one area matches each position.
        for (const Area& a : areas)
            if (p >= a.begin && p - a.begin < a.size)
                b = a.value;
        out.push_back(b);
    }
    return out;
}

Areas MakeAreas(std::initializer_list<Area> list)
{
    return Areas(list);
}

// Builds a filter over a 10-byte stream and returns the creation failure's text, copied into a
// narrow string element by element. It returns "no exception" when creation succeeds.
std::string DescriptionOf(const Areas& areas)
{
    try
    {
        CreateReadOnlyIoWithExcludedAreas(nvs_test::MakeMemoryIo(Content(10)), areas);
    }
    catch (const urx::CheckFailedException& e)
    {
        const auto& d = e.Description();
        return std::string(d.begin(), d.end());
    }
    return "no exception";
}

}  // namespace

TEST(IoFilter, ReadsMatchTheMaskedContentAndMoveThePositionLikeAPlainRead)
{
    const Bytes content = Content(64);
    const struct
    {
        const char* name;
        Areas areas;
    } kLayouts[] = {
        {"no areas", MakeAreas({})},
        {"one area", MakeAreas({{10, 4, 0}})},
        {"two areas with a gap", MakeAreas({{10, 4, 0}, {20, 8, 0xAA}})},
        {"two adjacent areas, out of order", MakeAreas({{14, 2, 0xBB}, {10, 4, 0}})},
        {"area past the end of the stream", MakeAreas({{60, 100, 0xCC}})},
        {"area at 0", MakeAreas({{0, 1, 0xDD}})},
    };
    for (const auto& layout : kLayouts)
    {
        SCOPED_TRACE(layout.name);
        // The offsets include the stream's end (64) and a point past it (70). The counts include 0
        // and counts that run past the end, so every layout is checked with short and empty reads.
        for (uint64_t at : {0u, 5u, 11u, 13u, 19u, 27u, 59u, 63u, 64u, 70u})
            for (uint32_t count : {0u, 1u, 3u, 4u, 12u, 30u, 100u})
            {
                SCOPED_TRACE(std::to_string(at) + "+" + std::to_string(count));
                nvs_test::MemoryIo* base = nullptr;
                // A fresh filter is built for each read, so the position left by one read cannot
                // affect the next.
                auto io = CreateReadOnlyIoWithExcludedAreas(nvs_test::MakeMemoryIo(content, &base), layout.areas);
                ASSERT_EQ(io->Seek(urx::io_seek_method::Begin, static_cast<int64_t>(at), nullptr), 0);
                // The one extra byte, preset to 0xEE, shows whether a read wrote past the count it
                // was given.
                Bytes buffer(count + 1, 0xEE);
                // Preset to a value no read here can return, so a Read that never sets it fails
                // the size check.
                uint32_t read = 12345;
                ASSERT_EQ(io->Read(buffer.data(), count, read), 0);
                const Bytes expected = Expected(content, layout.areas, at, count);
                ASSERT_EQ(read, expected.size());
                EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + read), expected);
                EXPECT_EQ(buffer[count], 0xEE);  // nothing past the count asked for
                urx::file_pos_t pos = 0;
                ASSERT_EQ(io->GetPos(pos), 0);
                // The position moves by the bytes delivered, and a seek past the end stays put.
                // For example, with one area at 10..13, at=11 and count=4, bytes 11 to 13 read as
                // 0 and byte 14 reads as 15; read is 4 and the position becomes 15.
                EXPECT_EQ(pos, at < content.size() ? at + read : at);
            }
    }
}

TEST(IoFilter, MaskedBytesAreNotReadFromTheBase)
{
    nvs_test::MemoryIo* base = nullptr;
    // The 40-byte read lies wholly inside the area 0..49.
    auto io = CreateReadOnlyIoWithExcludedAreas(nvs_test::MakeMemoryIo(Content(100), &base), MakeAreas({{0, 50, 0}}));
    Bytes buffer(40);
    uint32_t read = 0;
    ASSERT_EQ(io->Read(buffer.data(), 40, read), 0);
    EXPECT_EQ(read, 40u);
    // No base reads happened, so the masked bytes were filled without touching the wrapped stream.
    EXPECT_EQ(base->reads, 0);
}

TEST(IoFilter, WritesAndResizesAreRefusedAndBaseFailuresPassThrough)
{
    nvs_test::MemoryIo* base = nullptr;
    auto io = CreateReadOnlyIoWithExcludedAreas(nvs_test::MakeMemoryIo(Content(32), &base), MakeAreas({{4, 4, 0}}));
    // Preset so the test can see that a refused write leaves the count alone.
    uint32_t written = 7;
    EXPECT_EQ(io->Write("x", 1, written), urx::result_code::eProhibited);
    EXPECT_EQ(written, 7u);
    EXPECT_EQ(io->SetSize(0), urx::result_code::eProhibited);
    EXPECT_EQ(io->Flush(), urx::result_code::eProhibited);
    EXPECT_EQ(base->data, Content(32));
    urx::file_size_t size = 0;
    // GetSize still answers from the wrapped stream.
    EXPECT_EQ(io->GetSize(size), 0);
    EXPECT_EQ(size, 32u);

    Bytes buffer(16);
    uint32_t read = 99;
    // The 16-byte read from position 0 covers clean bytes around the area at 4..7, so the base
    // must be read. Its injected failure reaches the caller unchanged and leaves read as it was.
    base->failRead = urx::result_code::eUnexpected;
    EXPECT_EQ(io->Read(buffer.data(), 16, read), urx::result_code::eUnexpected);
    EXPECT_EQ(read, 99u);
    base->failRead = 0;
    // A failing base seek also surfaces from Read, so the filter seeks the base as part of
    // reading.
    base->failSeek = urx::result_code::eNotFound;
    EXPECT_EQ(io->Read(buffer.data(), 16, read), urx::result_code::eNotFound);
    EXPECT_EQ(read, 99u);
}

TEST(IoFilter, CreationRefusesBadAreasWithTheirTexts)
{
    // i is the index of the refused area in the list, and a zero-size area is refused.
    EXPECT_EQ(DescriptionOf(MakeAreas({{1, 2, 0}, {5, 0, 0}})), "Empty area: i=1, {begin=5, size=0}");
    // Here begin plus size overflows 64 bits.
    EXPECT_EQ(DescriptionOf(MakeAreas({{UINT64_MAX, 2, 0}})),
              "Invalid area: i=0, {begin=18446744073709551615, size=2}");
    // {13,2} shares byte 13 with {10,4}. The text names the later area with its index, then the
    // earlier area it meets.
    EXPECT_EQ(DescriptionOf(MakeAreas({{10, 4, 0}, {13, 2, 0}})),
              "Intersected areas: area i=1, {begin=13, size=2} is intersected with area {begin=10, size=4}");
    EXPECT_EQ(DescriptionOf(MakeAreas({{10, 4, 0}, {0, 11, 0}})),
              "Intersected areas: area i=1, {begin=0, size=11} is intersected with area {begin=10, size=4}");
    // Touching areas (9, 10..13 and 14) do not intersect, and their order in the list does not
    // matter.
    EXPECT_EQ(DescriptionOf(MakeAreas({{10, 4, 0}, {14, 1, 0}, {9, 1, 0}})), "no exception");

    try
    {
        // An empty base pointer is refused with a CheckFailedException.
        CreateReadOnlyIoWithExcludedAreas(urx::intrusive_ptr<urx::IIO>(), MakeAreas({}));
        FAIL() << "no exception";
    }
    catch (const urx::CheckFailedException& e)
    {
        EXPECT_TRUE(e.Description() == urx::types::string16_t(u"Invalid base IO"));
    }

    nvs_test::MemoryIo* base = nullptr;
    auto failing = nvs_test::MakeMemoryIo(Content(4), &base);
    // Creation asks the base for its size, and that failure comes out as a
    // CheckResultFailedException carrying the base's code.
    base->failSize = urx::result_code::eNotFound;
    try
    {
        CreateReadOnlyIoWithExcludedAreas(failing, MakeAreas({}));
        FAIL() << "no exception";
    }
    catch (const urx::CheckResultFailedException& e)
    {
        EXPECT_EQ(e.ResultCode(), urx::result_code::eNotFound);
    }
}
