// Format-aware reader: hand-built PE32 and PE32+ headers read with exactly
// the CheckSum field and the certificate-table entry as zeros, everything
// else (and any content that is not PE) unchanged, whatever the read sizes
// of the consumer and of the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LittleEndian.h"
#include "format_aware_reader.h"

namespace
{

using Bytes = std::vector<uint8_t>;
using nvs_test::PutLe16;
using nvs_test::PutLe32;

// No byte of the pattern is 0, so a zeroed byte always shows.
Bytes Pattern(size_t size, uint8_t seed)
{
    // Each byte is (i * 7 + seed) % 255 + 1, so it lies in 1..255; with seed 1, byte 0 is 2 and
    // byte 1 is 9, and a different seed shifts every value.
    Bytes bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = static_cast<uint8_t>((i * 7 + seed) % 255 + 1);
    return bytes;
}

// The defaults describe a PE32 whose NT headers start at 0x40 with all 16 data-directory entries;
// each test case changes only the fields it is about.
struct PeLayout
{
    uint16_t magic = 0x10b;       // 0x10b PE32, 0x20b PE32+
    int32_t lfanew = 0x40;        // e_lfanew
    uint16_t lfarlc = 0x40;       // e_lfarlc
    uint32_t rvaCount = 16;       // NumberOfRvaAndSizes
    uint32_t signature = 0x4550;  // "PE\0\0"
    uint16_t dosMagic = 0x5a4d;   // "MZ"
    size_t size = 0;              // 0: the headers plus 100 bytes
    uint8_t seed = 1;             // varies every other byte
};

size_t HeadersEnd(const PeLayout& layout)
{
    // The header length is the 4-byte signature plus the 20-byte file header plus the optional
    // header with 16 directory entries (224 bytes for PE32, 240 for PE32+). With the defaults this
    // gives 0x40 + 248 = 312.
    return static_cast<size_t>(layout.lfanew) + (layout.magic == 0x20b ? 264 : 248);
}

// A file whose headers carry |layout|; every byte not set by it follows the
// pattern, CheckSum and the security entry included.
Bytes BuildPe(const PeLayout& layout)
{
    // With the default layout the image is 312 + 100 = 412 bytes; an explicit size may cut the
    // headers short or leave room for an out-of-range e_lfanew.
    const size_t size = layout.size != 0 ? layout.size : HeadersEnd(layout) + 100;
    Bytes image = Pattern(size, layout.seed);
    // Too short for a DOS header, so the content is pattern bytes only.
    if (size < 64)
        return image;
    // The DOS header fields go at their fixed offsets: e_magic at 0, e_lfarlc at 24, e_lfanew at
    // 60.
    PutLe16(image, 0, layout.dosMagic);
    PutLe16(image, 24, layout.lfarlc);
    PutLe32(image, 60, static_cast<uint32_t>(layout.lfanew));
    const size_t nt = static_cast<size_t>(layout.lfanew);
    // The negative check runs first, because converting a negative e_lfanew to size_t gives a huge
    // offset. In either case only the DOS fields are written, so the reader sees an e_lfanew that
    // points nowhere usable.
    if (layout.lfanew < 0 || nt + 4 > size)
        return image;
    PutLe32(image, nt, layout.signature);
    // The magic sits right after the signature and the 20-byte file header; it is written only if
    // both of its bytes fit.
    if (nt + 26 <= size)
        PutLe16(image, nt + 24, layout.magic);
    // NumberOfRvaAndSizes lies 92 bytes into the PE32 optional header and 108 into PE32+; adding
    // 24 for the signature and file header gives 116 and 132. The directories follow it, so the
    // certificate entry (index 4) is at 120 + 32 = 152 for PE32 and 136 + 32 = 168 for PE32+.
    const size_t rvaAt = nt + (layout.magic == 0x20b ? 132 : 116);
    if (rvaAt + 4 <= size)
        PutLe32(image, rvaAt, layout.rvaCount);
    return image;
}

// Owns a reader made by one of the creators.
struct Reader
{
    JvtReaderCallback read = nullptr;
    void* context = nullptr;
    // The creators may leave this out-parameter unset, so it starts at a value that no test
    // expects; the failing-creation test checks that it is still there.
    JvtFileFormat format = static_cast<JvtFileFormat>(3);  // no format: "not written"
    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // The destructor runs even when creation failed and context is still null; NullArguments shows
    // the destroy call accepts null.
    ~Reader() { JvtDestroyFormatAwareReader(context); }
};

// Reads everything in pieces of |piece| bytes; an error ends it early.
Bytes ReadAll(const Reader& reader, uint32_t piece, JvtResult* result)
{
    Bytes out;
    Bytes buffer(piece);
    *result = jvtOk;
    for (;;)
    {
        // This is preset so that a read which ends the content must write 0 to count explicitly.
        uint32_t count = 0xdeadbeef;
        *result = reader.read(reader.context, out.size(), buffer.data(), piece, &count);
        // A negative result is an error and a count of 0 is the end. On a clean end *result holds
        // the jvtOk of the final empty read.
        if (*result < 0 || count == 0)
            return out;
        out.insert(out.end(), buffer.begin(), buffer.begin() + count);
    }
}

// A source callback over bytes that hands out at most |chunk| bytes a read
// and can fail at a given call or report more than it was asked for.
struct Source
{
    const Bytes* data;
    uint32_t chunk = UINT32_MAX;
    // The calls counter rises before this is compared, so the failing call is counted too.
    int failAtCall = 0;  // 1-based; 0 never
    JvtResult failResult = -100;
    bool overReport = false;
    int calls = 0;

    // The count is the smallest of the request, the chunk and what remains; an offset at or past
    // the end gives 0. Example: 412 bytes, offset 400, size 4096, chunk 7 gives min(4096, 7, 12) =
    // 7.
    static JvtResult Read(void* context, file_pos_t offset, uint8_t* buffer, uint32_t size, uint32_t* bytesRead)
    {
        Source* self = static_cast<Source*>(context);
        if (++self->calls == self->failAtCall)
            return self->failResult;
        uint32_t count = 0;
        if (offset < self->data->size())
        {
            count = static_cast<uint32_t>(std::min<uint64_t>({size, self->chunk, self->data->size() - offset}));
            std::memcpy(buffer, self->data->data() + offset, count);
        }
        *bytesRead = self->overReport ? size + 1 : count;
        return jvtOk;
    }
};

// The piece sizes are one byte, 7 bytes (which do not line up with the 4- and 8-byte fields), a
// page, and 1 MiB, which holds any image here in one read.
const uint32_t kPieces[] = {1, 7, 4096, 1u << 20};

struct PeCase
{
    const char* name;
    PeLayout layout;
    JvtFileFormat format;
    // Each pair is a half-open range [first, second) from the start of the NT headers: 88..92 is
    // CheckSum and 152..160 or 168..176 is the certificate-table entry.
    std::vector<std::pair<size_t, size_t>> masked;  // relative to e_lfanew
};

// With 4 entries the directory stops before index 4, so there is no certificate entry and only
// CheckSum is zeroed; 5 entries is the smallest count that has one. An e_lfarlc of 0 with the
// headers at 0x1000 still counts as PE, unlike 0x3f in NotPeCases.
std::vector<PeCase> PeCases()
{
    PeLayout pe32;
    PeLayout pe32Exact = pe32;
    pe32Exact.size = 0x40 + 248;
    PeLayout pe32Rva4 = pe32;
    pe32Rva4.rvaCount = 4;
    PeLayout pe32Rva5 = pe32;
    pe32Rva5.rvaCount = 5;
    PeLayout pe32Rva0 = pe32;
    pe32Rva0.rvaCount = 0;
    PeLayout pe32NoRelocs = pe32;
    pe32NoRelocs.lfarlc = 0;
    pe32NoRelocs.lfanew = 0x1000;
    PeLayout pe64;
    pe64.magic = 0x20b;
    pe64.lfanew = 0x80;
    PeLayout pe64Exact = pe64;
    pe64Exact.size = 0x80 + 264;
    PeLayout pe64Rva4 = pe64;
    pe64Rva4.rvaCount = 4;
    return {
        {"PE32, 16 directory entries", pe32, jvtFileFormatPortableExecutable32, {{88, 92}, {152, 160}}},
        {"PE32 of exactly its headers", pe32Exact, jvtFileFormatPortableExecutable32, {{88, 92}, {152, 160}}},
        {"PE32, 4 directory entries: CheckSum only", pe32Rva4, jvtFileFormatPortableExecutable32, {{88, 92}}},
        {"PE32, 5 directory entries", pe32Rva5, jvtFileFormatPortableExecutable32, {{88, 92}, {152, 160}}},
        {"PE32, no directory entries", pe32Rva0, jvtFileFormatPortableExecutable32, {{88, 92}}},
        {"PE32, e_lfarlc 0, headers at 0x1000",
         pe32NoRelocs,
         jvtFileFormatPortableExecutable32,
         {{88, 92}, {152, 160}}},
        {"PE32+, 16 directory entries", pe64, jvtFileFormatPortableExecutable64, {{88, 92}, {168, 176}}},
        {"PE32+ of exactly its headers", pe64Exact, jvtFileFormatPortableExecutable64, {{88, 92}, {168, 176}}},
        {"PE32+, 4 directory entries: CheckSum only", pe64Rva4, jvtFileFormatPortableExecutable64, {{88, 92}}},
    };
}

struct NotPeCase
{
    const char* name;
    Bytes content;
};

std::vector<NotPeCase> NotPeCases()
{
    // Each case starts from a default PE32 layout and changes only what its lambda sets.
    auto with = [](auto change)
    {
        PeLayout layout;
        change(layout);
        return BuildPe(layout);
    };
    const Bytes pe32 = BuildPe(PeLayout{});
    Bytes shortMz = Pattern(64, 3);
    PutLe16(shortMz, 0, 0x5a4d);
    // The signature would start at 0x40, which is exactly the end of this 64-byte file.
    PutLe32(shortMz, 60, 0x40);  // headers past the end
    return {
        {"empty", {}},
        {"63 bytes of a PE32", Bytes(pe32.begin(), pe32.begin() + 63)},
        {"64 bytes, MZ, e_lfanew past the end", shortMz},
        {"text", Pattern(10000, 9)},
        {"no MZ", with([](PeLayout& l) { l.dosMagic = 0x4d5a; })},
        {"e_lfarlc 0x3f", with([](PeLayout& l) { l.lfarlc = 0x3f; })},
        {"e_lfanew 0x41", with(
                              [](PeLayout& l)
                              {
                                  l.lfanew = 0x41;
                                  l.size = 0x41 + 248 + 100;
                              })},
        {"e_lfanew 0x3c", with([](PeLayout& l) { l.lfanew = 0x3c; })},
        {"e_lfanew negative", with(
                                  [](PeLayout& l)
                                  {
                                      l.lfanew = INT32_MIN;
                                      // The size is given explicitly rather than derived from this
                                      // e_lfanew, which becomes huge once converted to size_t.
                                      l.size = 1000;
                                  })},
        {"e_lfanew -4", with(
                            [](PeLayout& l)
                            {
                                l.lfanew = -4;
                                l.size = 1000;
                            })},
        {"e_lfanew too large", with(
                                   [](PeLayout& l)
                                   {
                                       // Here nt + 4 = 0x80000000, far past 1000 bytes, so only
                                       // the DOS fields are written.
                                       l.lfanew = 0x7ffffffc;
                                       l.size = 1000;
                                   })},
        {"PE32 one byte short of its headers", with([](PeLayout& l) { l.size = 0x40 + 247; })},
        {"PE32+ of exactly 248 header bytes", with(
                                                  [](PeLayout& l)
                                                  {
                                                      l.magic = 0x20b;
                                                      // This is long enough for the PE32 headers but 16
                                                      // bytes short of the 264 that PE32+ needs;
                                                      // SourceErrors relies on the same 16 extra bytes.
                                                      l.size = 0x40 + 248;
                                                  })},
        {"PE32+ one byte short of its headers", with(
                                                    [](PeLayout& l)
                                                    {
                                                        l.magic = 0x20b;
                                                        l.size = 0x40 + 263;
                                                    })},
        {"no PE signature", with([](PeLayout& l) { l.signature = 0x454e; })},
        {"optional header magic 0x107", with([](PeLayout& l) { l.magic = 0x107; })},
    };
}

}  // namespace

TEST(FormatAwareReader, PeHeadersAreMaskedExactly)
{
    for (const PeCase& c : PeCases())
    {
        SCOPED_TRACE(c.name);
        const Bytes image = BuildPe(c.layout);
        const size_t nt = static_cast<size_t>(c.layout.lfanew);
        Bytes expected = image;
        // For the default PE32 (nt = 0x40), bytes 0x98..0x9b and 0xd8..0xdf become zero;
        // everything else is expected exactly as built.
        for (const auto& range : c.masked)
            std::fill(expected.begin() + nt + range.first, expected.begin() + nt + range.second, 0);

        Reader reader;
        ASSERT_EQ(JvtCreateFormatAwareReaderFromBuffer(image.data(), image.size(), &reader.read, &reader.context,
                                                       &reader.format),
                  jvtOk);
        EXPECT_EQ(reader.format, c.format);
        for (uint32_t piece : kPieces)
        {
            SCOPED_TRACE(piece);
            JvtResult result;
            EXPECT_EQ(ReadAll(reader, piece, &result), expected);
            EXPECT_EQ(result, jvtOk);
        }
    }
}

TEST(FormatAwareReader, SourceInPiecesIsDetectedAlike)
{
    // The source hands out short reads; the detection gathers the headers
    // until the source reports its end.
    for (const PeCase& c : PeCases())
    {
        SCOPED_TRACE(c.name);
        const Bytes image = BuildPe(c.layout);
        // The reference output comes from the buffer reader, so the callback reader must match it
        // under every combination of source chunk and consumer piece.
        const Bytes expected = [&]
        {
            Reader whole;
            EXPECT_EQ(
                JvtCreateFormatAwareReaderFromBuffer(image.data(), image.size(), &whole.read, &whole.context, nullptr),
                jvtOk);
            JvtResult result;
            // A 1 MiB piece covers the whole image in one read.
            return ReadAll(whole, 1u << 20, &result);
        }();
        for (uint32_t chunk : kPieces)
        {
            SCOPED_TRACE(chunk);
            Source source{&image, chunk};
            Reader reader;
            ASSERT_EQ(JvtCreateFormatAwareReaderFromCallback(Source::Read, &source, &reader.read, &reader.context,
                                                             &reader.format),
                      jvtOk);
            EXPECT_EQ(reader.format, c.format);
            for (uint32_t piece : kPieces)
            {
                JvtResult result;
                EXPECT_EQ(ReadAll(reader, piece, &result), expected);
                EXPECT_EQ(result, jvtOk);
            }
        }
    }
}

TEST(FormatAwareReader, NonPeContentReadsUnchanged)
{
    for (const NotPeCase& c : NotPeCases())
    {
        SCOPED_TRACE(c.name);
        {
            Reader reader;
            ASSERT_EQ(JvtCreateFormatAwareReaderFromBuffer(c.content.data(), c.content.size(), &reader.read,
                                                           &reader.context, &reader.format),
                      jvtOk);
            EXPECT_EQ(reader.format, jvtFileFormatUnspecified);
            for (uint32_t piece : kPieces)
            {
                SCOPED_TRACE(piece);
                JvtResult result;
                EXPECT_EQ(ReadAll(reader, piece, &result), c.content);
                EXPECT_EQ(result, jvtOk);
            }
        }
        // The same content goes through a callback source at every chunk size. Only 7-byte pieces
        // are read here, and the result is not checked.
        for (uint32_t chunk : kPieces)
        {
            SCOPED_TRACE(chunk);
            Source source{&c.content, chunk};
            Reader reader;
            ASSERT_EQ(JvtCreateFormatAwareReaderFromCallback(Source::Read, &source, &reader.read, &reader.context,
                                                             &reader.format),
                      jvtOk);
            EXPECT_EQ(reader.format, jvtFileFormatUnspecified);
            JvtResult result;
            EXPECT_EQ(ReadAll(reader, 7, &result), c.content);
        }
    }
}

TEST(FormatAwareReader, ReadAcrossBothFieldsZeroesOnlyThem)
{
    // From the middle of CheckSum (nt + 90) to the middle of the security
    // entry (nt + 156): both partial stretches zeroed, the bytes between
    // them intact.
    const PeLayout layout;
    const Bytes image = BuildPe(layout);
    const size_t nt = static_cast<size_t>(layout.lfanew);
    Reader reader;
    ASSERT_EQ(JvtCreateFormatAwareReaderFromBuffer(image.data(), image.size(), &reader.read, &reader.context, nullptr),
              jvtOk);
    Bytes buffer(66);
    uint32_t count = 0;
    // The read runs from nt + 90 to nt + 156. Index 0..1 is the tail of CheckSum (nt + 90..91),
    // and index 62..65 is the first half of the security entry (nt + 152..155).
    ASSERT_EQ(reader.read(reader.context, nt + 90, buffer.data(), 66, &count), jvtOk);
    ASSERT_EQ(count, 66u);
    Bytes expected(image.begin() + nt + 90, image.begin() + nt + 156);
    std::fill(expected.begin(), expected.begin() + 2, 0);
    std::fill(expected.begin() + 62, expected.end(), 0);
    EXPECT_EQ(buffer, expected);
    // Reads past the end report nothing; a null count is allowed.
    EXPECT_EQ(reader.read(reader.context, image.size() + 10, buffer.data(), 66, &count), jvtOk);
    EXPECT_EQ(count, 0u);
    // A 16-byte read from nt + 80 puts CheckSum (nt + 88..91) at buffer index 8..11.
    EXPECT_EQ(reader.read(reader.context, nt + 80, buffer.data(), 16, nullptr), jvtOk);
    EXPECT_EQ(Bytes(buffer.begin() + 8, buffer.begin() + 12), Bytes(4, 0));
    // An offset of UINT64_MAX must not wrap when the size is added; it reads as past the end.
    EXPECT_EQ(reader.read(reader.context, UINT64_MAX, buffer.data(), 66, &count), jvtOk);
    EXPECT_EQ(count, 0u);
}

TEST(FormatAwareReader, CheckSumAndSecurityEntryDoNotChangeWhatIsRead)
{
    for (uint16_t magic : {uint16_t{0x10b}, uint16_t{0x20b}})
    {
        SCOPED_TRACE(magic);
        PeLayout layout;
        layout.magic = magic;
        const Bytes original = BuildPe(layout);
        Bytes stamped = original;
        const size_t nt = static_cast<size_t>(layout.lfanew);
        // The certificate entry holds a 4-byte address followed by a 4-byte size. The stamped
        // values differ from the pattern, so only the masking can make both reads equal.
        PutLe32(stamped, nt + 88, 0x12345678);                        // CheckSum
        PutLe32(stamped, nt + (magic == 0x20b ? 168 : 152), 0x9000);  // certificate table
        PutLe32(stamped, nt + (magic == 0x20b ? 172 : 156), 0x800);
        Bytes seen[2];
        for (int i = 0; i < 2; i++)
        {
            const Bytes& image = i == 0 ? original : stamped;
            Reader reader;
            ASSERT_EQ(JvtCreateFormatAwareReaderFromBuffer(image.data(), image.size(), &reader.read, &reader.context,
                                                           nullptr),
                      jvtOk);
            JvtResult result;
            seen[i] = ReadAll(reader, 4096, &result);
        }
        EXPECT_EQ(seen[0], seen[1]);
        EXPECT_NE(original, stamped);
    }
}

TEST(FormatAwareReader, SourceErrors)
{
    const Bytes image = BuildPe(PeLayout{});
    // A failing read during the detection is returned unchanged and no
    // reader is made: the out-parameters stay as they were.
    for (int call : {1, 2})
    {
        SCOPED_TRACE(call);
        // The failure is injected at the first and the second source call made while the reader is
        // being created.
        Source source{&image};
        source.failAtCall = call;
        source.failResult = -42;
        Reader reader;
        EXPECT_EQ(JvtCreateFormatAwareReaderFromCallback(Source::Read, &source, &reader.read, &reader.context,
                                                         &reader.format),
                  -42);
        EXPECT_EQ(reader.read, nullptr);
        EXPECT_EQ(reader.context, nullptr);
        EXPECT_EQ(reader.format, static_cast<JvtFileFormat>(3));
    }
    {
        PeLayout layout;
        layout.magic = 0x20b;
        const Bytes pe64 = BuildPe(layout);
        Source source{&pe64};
        source.failAtCall = 3;  // the 16 further bytes of PE32+
        source.failResult = jvtErrCallbackRead;
        Reader reader;
        EXPECT_EQ(JvtCreateFormatAwareReaderFromCallback(Source::Read, &source, &reader.read, &reader.context, nullptr),
                  jvtErrCallbackRead);
    }
    {
        // Later failures reach the caller unchanged, the count untouched.
        Source source{&image};
        Reader reader;
        ASSERT_EQ(JvtCreateFormatAwareReaderFromCallback(Source::Read, &source, &reader.read, &reader.context, nullptr),
                  jvtOk);
        // The next source call, which is the first one after creation, fails.
        source.failAtCall = source.calls + 1;
        source.failResult = -77;
        Bytes buffer(16);
        // The count is preset to 5 so the test can see that the failing read left it untouched.
        uint32_t count = 5;
        EXPECT_EQ(reader.read(reader.context, 0, buffer.data(), 16, &count), -77);
        EXPECT_EQ(count, 5u);
    }
    {
        // A source that claims more bytes than it was asked for would make
        // the masking write past the caller's buffer: refused.
        Source source{&image};
        source.overReport = true;
        Reader reader;
        // The over-report is refused while the reader is being created.
        EXPECT_EQ(JvtCreateFormatAwareReaderFromCallback(Source::Read, &source, &reader.read, &reader.context, nullptr),
                  jvtErrCallbackRead);
        EXPECT_EQ(reader.context, nullptr);
        source.overReport = false;
        ASSERT_EQ(JvtCreateFormatAwareReaderFromCallback(Source::Read, &source, &reader.read, &reader.context, nullptr),
                  jvtOk);
        source.overReport = true;
        Bytes buffer(16);
        uint32_t count = 5;
        // Offset 80 lies inside the PE32 headers (0x40..0x137), so this read would be masked if
        // the count were accepted.
        EXPECT_EQ(reader.read(reader.context, 80, buffer.data(), 16, &count), jvtErrCallbackRead);
        EXPECT_EQ(count, 5u);
    }
}

TEST(FormatAwareReader, NullArguments)
{
    const Bytes image = BuildPe(PeLayout{});
    JvtReaderCallback read = nullptr;
    void* context = nullptr;
    Source source{&image};
    EXPECT_EQ(JvtCreateFormatAwareReaderFromBuffer(nullptr, 1, &read, &context, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateFormatAwareReaderFromBuffer(image.data(), image.size(), nullptr, &context, nullptr),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateFormatAwareReaderFromBuffer(image.data(), image.size(), &read, nullptr, nullptr),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateFormatAwareReaderFromCallback(nullptr, &source, &read, &context, nullptr),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateFormatAwareReaderFromCallback(Source::Read, nullptr, &read, &context, nullptr),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateFormatAwareReaderFromCallback(Source::Read, &source, nullptr, &context, nullptr),
              jvtErrInvalidArgument);
    EXPECT_EQ(JvtCreateFormatAwareReaderFromCallback(Source::Read, &source, &read, nullptr, nullptr),
              jvtErrInvalidArgument);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(context, nullptr);
    // No call reached the source, so every argument is checked before anything is read.
    EXPECT_EQ(source.calls, 0);

    // An empty buffer is content, not an error.
    Reader reader;
    ASSERT_EQ(JvtCreateFormatAwareReaderFromBuffer(nullptr, 0, &reader.read, &reader.context, &reader.format), jvtOk);
    EXPECT_EQ(reader.format, jvtFileFormatUnspecified);
    uint32_t count = 5;
    uint8_t byte;
    EXPECT_EQ(reader.read(reader.context, 0, &byte, 1, &count), jvtOk);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(reader.read(nullptr, 0, &byte, 1, &count), jvtErrInvalidArgument);
    EXPECT_EQ(reader.read(reader.context, 0, nullptr, 1, &count), jvtErrInvalidArgument);
    // A null buffer is accepted when the size is 0.
    EXPECT_EQ(reader.read(reader.context, 0, nullptr, 0, &count), jvtOk);
    JvtDestroyFormatAwareReader(nullptr);
}
