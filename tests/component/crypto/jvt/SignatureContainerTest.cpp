// Embedded signature container: CRC-32, writer and reader, and the stream
// scan (last valid container, hash up to it and of the whole stream) at
// every read size, against the whole-buffer search.
#include "jvt_container.h"

#include "HexBytes.h"
#include "base64.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;
using nvs_test::hexBytes;

// Output buffers from the library's writer, reader and scans are released through NstdcFree, so
// Owned ties that release to scope and frees them on every return path.
struct FreeWithNstdc
{
    void operator()(uint8_t* p) const { NstdcFree(p); }
};
using Owned = std::unique_ptr<uint8_t, FreeWithNstdc>;

// Initializes the library before each test and deinitializes it after. The writer, reader and
// searches refuse to run uninitialized (see GatedOperationsRefuse), so tests that call them use
// this fixture.
class JvtContainer : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(JvtInitializeLibrary(), jvtOk); }
    void TearDown() override { JvtDeInitializeLibrary(); }
};

// Deterministic pseudo-random bytes: the same size and seed always give the same data, so a test
// can rebuild a piece, such as pattern(10, 1), to hash it separately.
Bytes pattern(size_t size, uint32_t seed)
{
    Bytes out(size);
    // Seed 0 still starts from a nonzero state of 1.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out)
    {
        x = x * 1103515245u + 12345u;
        // Each byte takes bits 16 to 23 of the new state rather than its lowest bits.
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

// Joins the parts in order. An empty part adds nothing, so callers pass Bytes{} for an absent
// piece.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The library's writer.
Bytes container(const Bytes& payload, JvtContainerEncodingType encoding)
{
    uint8_t* out = nullptr;
    size_t size = 0;
    // A failed write is recorded as a test failure and gives an empty vector, so later comparisons
    // fail instead of reading a null buffer.
    const JvtResult result = JvtConvertPayloadToContainer(payload.data(), payload.size(), encoding, &out, &size);
    EXPECT_EQ(result, jvtOk);
    if (result != jvtOk)
        return {};
    // The copy below is made before Owned releases the library buffer on return.
    Owned owned(out);
    return Bytes(out, out + size);
}

// A container written field by field, for the damaged variants: the frame
// around |stored| with a header of the given fields.
struct Fields
{
    // Header version byte; ReaderRefusals shows 0 and 2 refused.
    uint8_t version = 1;
    // 0 marks a raw payload; ReaderRefusals shows values with bit 0 set (1 or 0x81) read as
    // base64.
    uint8_t encoding = 0;
    uint32_t size = 0;     // 0: the stored length (raw) or its decoded size
    bool rightCrc = true;  // else the checksum is off by one
};

// Lays out the 4-byte tag, the 16-character base64 header, the stored bytes and a 2-byte footer,
// so 22 + stored bytes in all; a 3-byte payload gives 25. The size field is written exactly as
// given, so 0 stays 0 here, unlike in rawFrame.
Bytes frame(const Bytes& stored, Fields f)
{
    // The CRC-32 covers the stored bytes as they appear in the frame. For a base64 container that
    // is the text, not the decoded payload; "base64 by hand" reads with a CRC taken this way.
    uint32_t crc = static_cast<uint32_t>(crc32(0, stored.data(), static_cast<uInt>(stored.size())));
    if (!f.rightCrc)
        crc ^= 1;
    // Layout: version, encoding, a zero byte, the size in three little-endian bytes (at most
    // 0xFFFFFF), the CRC in four little-endian bytes, then two zero bytes.
    const uint8_t header[12] = {f.version,
                                f.encoding,
                                0,
                                static_cast<uint8_t>(f.size),
                                static_cast<uint8_t>(f.size >> 8),
                                static_cast<uint8_t>(f.size >> 16),
                                static_cast<uint8_t>(crc),
                                static_cast<uint8_t>(crc >> 8),
                                static_cast<uint8_t>(crc >> 16),
                                static_cast<uint8_t>(crc >> 24),
                                0,
                                0};
    char headerText[17];
    // Twelve bytes encode to exactly 16 base64 characters with no padding, and only those 16 are
    // copied into the frame.
    EXPECT_EQ(base64encode(headerText, reinterpret_cast<const char*>(header), 12), 17);
    const uint8_t tag[4] = {0x0D, 0x0A, 0x3D, 0x21};
    Bytes out(22 + stored.size());
    std::memcpy(out.data(), tag, 4);
    std::memcpy(out.data() + 4, headerText, 16);
    // The copy is skipped for an empty stored part, whose data() may be null.
    if (!stored.empty())
        std::memcpy(out.data() + 20, stored.data(), stored.size());
    // The footer starts right after the stored bytes, at offset 20 + stored.size().
    out[20 + stored.size()] = '%';
    out[21 + stored.size()] = '%';
    return out;
}

// A size of 0 in f means the payload length. That makes rawFrame(payload) equal to the writer's
// binary output, while explicit sizes such as 15 or 17 give the mismatching headers used in the
// refusal tests.
Bytes rawFrame(const Bytes& payload, Fields f = {})
{
    if (f.size == 0)
        f.size = static_cast<uint32_t>(payload.size());
    return frame(payload, f);
}

// Computes the 32-byte GOST R 34.11-2012 256-bit digest in one update. The scan's two hash outputs
// are checked against it.
Bytes digest(const Bytes& data)
{
    JvtHasher* hasher = nullptr;
    EXPECT_EQ(JvtCreateHasher(jvtGost3411_2012_256, &hasher), jvtOk);
    Bytes out(32);
    EXPECT_EQ(JvtUpdateHasher(hasher, data.data(), data.size()), jvtOk);
    EXPECT_EQ(JvtFinalizeHasher(hasher, out.data(), out.size()), jvtOk);
    JvtDeleteHasher(hasher);
    return out;
}

// A stream source that hands out at most |schedule[i]| bytes on its i-th
// read (cycling), and checks that reads are sequential from 0.
struct Source
{
    // The bytes served. The source does not own them, and they must be set before the first read.
    const Bytes* data = nullptr;
    // Per-read caps, cycled by read index; when empty, each read gets the full requested size.
    // With {3, 4096}, reads give at most 3, then up to 4096, then 3 again.
    std::vector<uint32_t> schedule;
    size_t reads = 0;
    // The offset the next read must ask for. It advances by the bytes actually handed out, so any
    // seek or re-read sets outOfOrder.
    file_pos_t expected = 0;
    bool outOfOrder = false;
    size_t failAtRead = SIZE_MAX;  // that read returns -100
    uint32_t overReport = 0;       // added to the count of every read

    // Copies up to size bytes from offset, capped by the schedule and by what is left, and reports
    // the count through bytesRead. A read at or past the end gives 0 bytes, which the scan takes
    // as end of data.
    static JvtResult read(void* context, file_pos_t offset, uint8_t* buffer, uint32_t size, uint32_t* bytesRead)
    {
        auto* self = static_cast<Source*>(context);
        // Checked before the read is counted, so failAtRead 0 fails the very first call.
        if (self->reads == self->failAtRead)
            return -100;
        if (offset != self->expected)
            self->outOfOrder = true;
        uint32_t count = size;
        if (!self->schedule.empty())
            count = std::min(count, self->schedule[self->reads % self->schedule.size()]);
        ++self->reads;
        // left is 0 at or past the end, so count becomes 0 and the memcpy copies nothing.
        const size_t left = offset < self->data->size() ? self->data->size() - offset : 0;
        count = static_cast<uint32_t>(std::min<size_t>(count, left));
        std::memcpy(buffer, self->data->data() + offset, count);
        // The over-report is added only when bytes were copied. A full read then claims more than
        // the room it was given, while the end-of-data read still reports 0.
        self->expected += count;
        *bytesRead = count + (count != 0 ? self->overReport : 0);
        return jvtOk;
    }
};

// Everything the hashed scan reports. scan pre-fills both hashes with 0xEE so a test can tell when
// an output was left unwritten.
struct ScanResult
{
    JvtResult result = 0;
    file_size_t total = 0;
    Bytes container;
    // Length of the found container, which is also container's length.
    uint32_t size = 0;
    // Stream offset of the found container's start tag.
    file_pos_t position = 0;
    Bytes hashUpto;
    Bytes hashOfStream;
};

// Runs the hashed stream scan with one GOST hasher, reading at most readSize bytes per call,
// further capped by schedule. It copies out the found container before freeing it, and fails the
// test if any read came out of order.
ScanResult scan(const Bytes& stream, uint32_t readSize, std::vector<uint32_t> schedule = {})
{
    Source source;
    source.data = &stream;
    source.schedule = std::move(schedule);
    JvtHasher* hasher = nullptr;
    EXPECT_EQ(JvtCreateHasher(jvtGost3411_2012_256, &hasher), jvtOk);
    ScanResult r;
    r.hashUpto.assign(32, 0xEE);
    r.hashOfStream.assign(32, 0xEE);
    // Stays null when nothing is found; the copy below is then skipped and container stays empty.
    uint8_t* found = nullptr;
    r.result = JvtHashStreamFindSignatureContainer(Source::read, &source, readSize, &r.total, &found, &r.size,
                                                   &r.position, hasher, r.hashUpto.data(), r.hashOfStream.data());
    JvtDeleteHasher(hasher);
    // The scan must read strictly forward from offset 0, with no gaps or re-reads.
    EXPECT_FALSE(source.outOfOrder);
    if (found != nullptr)
    {
        Owned owned(found);
        r.container.assign(found, found + r.size);
    }
    return r;
}

// Decodes through the library reader. A refused container records a failure and gives an empty
// vector, which mismatches any expected non-empty payload.
Bytes payloadOf(const Bytes& c)
{
    uint8_t* payload = nullptr;
    size_t size = 0;
    EXPECT_EQ(JvtConvertContainerToPayload(c.data(), c.size(), &payload, &size), jvtOk);
    if (payload == nullptr)
        return {};
    Owned owned(payload);
    return Bytes(payload, payload + size);
}

// Sizes 1 to 3 split every field. 21 to 23 straddle the 22 frame bytes around a payload. 4096 and
// 1 MiB take large chunks or the whole stream at once.
const uint32_t kReadSizes[] = {1, 2, 3, 21, 22, 23, 4096, 1u << 20};
const JvtContainerEncodingType kEncodings[] = {JvtContainerEncodingBinary, JvtContainerEncodingBase64};

}  // namespace

// ---- CRC-32 ----------------------------------------------------------------

TEST(Crc32, CheckValueAndZlib)
{
    // The check value of CRC-32/ISO-HDLC over "123456789".
    const std::string check = "123456789";
    EXPECT_EQ(JvtCrc32(0, check.data(), check.size()), 0xCBF43926u);
    // A zero length leaves the result at 0, and so does a null pointer, even with a length of 9.
    EXPECT_EQ(JvtCrc32(0, check.data(), 0), 0u);
    EXPECT_EQ(JvtCrc32(0, nullptr, 9), 0u);
    // Continued in two pieces equals whole; any length equals zlib's crc32.
    EXPECT_EQ(JvtCrc32(JvtCrc32(0, check.data(), 4), check.data() + 4, 5), 0xCBF43926u);
    // Lengths from 1 byte to just over 64 KiB, each with its own pattern seed, are compared
    // against zlib.
    for (size_t size : {1u, 3u, 255u, 256u, 1000u, 65537u})
    {
        SCOPED_TRACE(size);
        const Bytes data = pattern(size, static_cast<uint32_t>(size));
        EXPECT_EQ(JvtCrc32(0, data.data(), data.size()), crc32(0, data.data(), static_cast<uInt>(data.size())));
    }
}

// ---- Writer and reader -------------------------------------------------------

TEST_F(JvtContainer, WriterKnownAnswers)
{
    // Written independently (Python: zlib.crc32, base64.b64encode).
    EXPECT_EQ(container(text("abc"), JvtContainerEncodingBinary),
              hexBytes("0d0a3d21 4151414141774141 776b456b4e514141 616263 2525"));
    EXPECT_EQ(container(text("abcd"), JvtContainerEncodingBase64),
              hexBytes("0d0a3d21 4151454142414141 78616f5155774141 59574a6a5a413d3d 2525"));
    // The writer's output equals the field-by-field frame.
    const Bytes payload = pattern(100, 7);
    // Tying rawFrame to the writer's binary output lets the variants built with frame stand for
    // real containers damaged in one field.
    EXPECT_EQ(container(payload, JvtContainerEncodingBinary), rawFrame(payload));
}

TEST_F(JvtContainer, RoundTripSizes)
{
    for (auto encoding : kEncodings)
    {
        // Sizes 1 to 5 cover every base64 remainder; 0xFFFFFF is the largest the 24-bit size field
        // holds.
        for (size_t size : {1u, 2u, 3u, 4u, 5u, 1000u, 0xFFFFFFu})
        {
            SCOPED_TRACE(std::to_string(encoding) + "/" + std::to_string(size));
            const Bytes payload = pattern(size, static_cast<uint32_t>(size));
            const Bytes c = container(payload, encoding);
            // Base64 text is 4 characters per started group of 3 bytes: 5 bytes give 4 * ((5 + 2)
            // / 3) = 8 characters, so a 30-byte container.
            const size_t stored = encoding == JvtContainerEncodingBase64 ? 4 * ((size + 2) / 3) : size;
            EXPECT_EQ(c.size(), 22 + stored);
            EXPECT_EQ(payloadOf(c), payload);
        }
    }
}

TEST_F(JvtContainer, WriterArguments)
{
    const Bytes payload(16, 1);
    uint8_t* out = nullptr;
    size_t size = 0;
    struct
    {
        const char* name;
        const uint8_t* payload;
        size_t size;
        int encoding;
        bool nullContainer;
        bool nullSize;
    } kCases[] = {
        {"null payload", nullptr, 16, 0, false, false},
        {"empty payload", payload.data(), 0, 0, false, false},
        {"payload above 24 bits", payload.data(), 0x1000000, 0, false, false},
        {"unknown encoding", payload.data(), 16, 2, false, false},
        {"null container out", payload.data(), 16, 0, true, false},
        {"null size out", payload.data(), 16, 1, false, true},
    };
    // Each case breaks one argument. out is shared by all cases, so its staying null checks that
    // no refused call wrote it.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JvtConvertPayloadToContainer(c.payload, c.size, static_cast<JvtContainerEncodingType>(c.encoding),
                                               c.nullContainer ? nullptr : &out, c.nullSize ? nullptr : &size),
                  jvtErrInvalidArgument);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(JvtContainer, ReaderRefusals)
{
    const Bytes payload = text("hello, container");
    // A 16-byte raw payload, so the good container is 38 bytes: payload at offsets 20 to 35,
    // footer at 36 and 37.
    const Bytes good = rawFrame(payload);
    const Bytes b64text = text("aGVsbG8=");  // "hello"
    // Returns a changed copy, leaving good untouched for the other cases.
    auto with = [](Bytes c, size_t at, uint8_t value)
    {
        c[at] = value;
        return c;
    };
    struct
    {
        const char* name;
        Bytes container;
        JvtResult expected;
    } kCases[] = {
        // A broken frame: jvtErrInvalidArgument.
        {"shorter than 23 bytes", Bytes(good.begin(), good.begin() + 22), jvtErrInvalidArgument},
        {"no start tag", with(good, 3, '?'), jvtErrInvalidArgument},
        {"no footer", with(good, good.size() - 1, '!'), jvtErrInvalidArgument},
        // Frame in place, contents wrong: jvtErrInvalidFormat.
        {"header character outside the alphabet", with(good, 19, '='), jvtErrInvalidFormat},
        {"version 2", rawFrame(payload, {2, 0, 0, true}), jvtErrInvalidFormat},
        {"version 0", rawFrame(payload, {0, 0, 0, true}), jvtErrInvalidFormat},
        {"size one more than stored", rawFrame(payload, {1, 0, 17, true}), jvtErrInvalidFormat},
        {"size one less than stored", rawFrame(payload, {1, 0, 15, true}), jvtErrInvalidFormat},
        {"size 0", frame(Bytes{'x'}, {1, 0, 0, true}), jvtErrInvalidFormat},
        {"checksum off", rawFrame(payload, {1, 0, 0, false}), jvtErrInvalidFormat},
        {"payload byte changed", with(good, 25, 'H'), jvtErrInvalidFormat},
        {"base64 flag on a raw payload", rawFrame(payload, {1, 1, 16, true}), jvtErrInvalidFormat},
        // Base64 text that decodes to fewer bytes than the header says (the
        // text's length still fits the size).
        {"base64 text short of the size", frame(text("aGVs=G8="), {1, 1, 5, true}), jvtErrInvalidFormat},
        {"base64 text of 4 bytes for size 5", frame(text("aGVsbA=="), {1, 1, 5, true}), jvtErrInvalidFormat},
        // The reference row: a base64 container written by hand reads.
        {"base64 by hand", frame(b64text, {1, 1, 5, true}), jvtOk},
        {"any encoding byte with bit 0 is base64", frame(b64text, {1, 0x81, 5, true}), jvtOk},
    };
    // Each row expects either its exact error code or jvtOk with the decoded text, and a refused
    // conversion must leave out null.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        uint8_t* out = nullptr;
        size_t size = 0;
        EXPECT_EQ(JvtConvertContainerToPayload(c.container.data(), c.container.size(), &out, &size), c.expected);
        if (c.expected == jvtOk)
            EXPECT_EQ(Bytes(out, out + size), text("hello"));
        else
            EXPECT_EQ(out, nullptr);
        // Released in both branches; after a refusal it is null.
        NstdcFree(out);
    }
    // The null-pointer checks take no container variant, so they sit outside the table.
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_EQ(JvtConvertContainerToPayload(nullptr, good.size(), &out, &size), jvtErrInvalidArgument);
    EXPECT_EQ(JvtConvertContainerToPayload(good.data(), good.size(), nullptr, &size), jvtErrInvalidArgument);
    EXPECT_EQ(JvtConvertContainerToPayload(good.data(), good.size(), &out, nullptr), jvtErrInvalidArgument);
}

// Not a fixture test, so the library is never initialized here; the ASSERT guards against another
// test leaving it initialized.
TEST(JvtContainerUninitialised, GatedOperationsRefuse)
{
    ASSERT_EQ(JvtIsInitializedLibrary(), 0);
    const Bytes payload = text("abc");
    const Bytes c = rawFrame(payload);
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_EQ(JvtConvertPayloadToContainer(payload.data(), payload.size(), JvtContainerEncodingBinary, &out, &size),
              jvtErrNotInitialized);
    EXPECT_EQ(JvtConvertContainerToPayload(c.data(), c.size(), &out, &size), jvtErrNotInitialized);
    const uint8_t* at = nullptr;
    EXPECT_EQ(JvtFindSignatureContainer(c.data(), c.size(), &at, &size), jvtErrNotInitialized);
    Source source;
    source.data = &c;
    uint32_t found = 0;
    // Even with only a size output asked for, the plain stream search refuses while uninitialized.
    EXPECT_EQ(JvtFindStreamSignatureContainer(Source::read, &source, nullptr, &found, nullptr), jvtErrNotInitialized);
    // The engine and the CRC are not gated.
    file_pos_t position = 99;
    // With no hasher and only size and position asked for, the hashed scan runs uninitialized. It
    // reports the container at 0 with its full length, and read size 7 forces several reads.
    EXPECT_EQ(JvtHashStreamFindSignatureContainer(Source::read, &source, 7, nullptr, nullptr, &found, &position,
                                                  nullptr, nullptr, nullptr),
              jvtOk);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(found, c.size());
}

// ---- The stream scan -----------------------------------------------------------

// Every row is scanned at every read size, with both encodings of its
// containers, and by the whole-buffer search; all must agree with where the
// row says the winning container is.
TEST_F(JvtContainer, ScanFindsTheLastValidContainerAtEveryReadSize)
{
    struct Row
    {
        const char* name;
        // Builds the stream and says which container wins (none: -1) and
        // where it starts.
        std::function<Bytes(JvtContainerEncodingType, long& winner, Bytes& payload)> build;
    };
    // Fixed seeds make each row's stream identical for every read size, so offsets computed once
    // per row hold for all its scans.
    const Bytes prefix = pattern(5000, 1);
    const Bytes middle = pattern(333, 2);
    const Bytes p1 = pattern(1, 3);
    const Bytes p2 = pattern(700, 4);
    // Each call writes a fresh container. The writer's output is fixed for a given payload and
    // encoding (WriterKnownAnswers), so the calls in winner and in concat give the same bytes.
    auto c = [](const Bytes& p, JvtContainerEncodingType e) { return container(p, e); };
    // The second container damaged in one field; the first one must win.
    auto damaged = [&](const char* name, std::function<Bytes(const Bytes& good)> damage)
    {
        // damage is captured by value because the row outlives this call. prefix, middle and p1
        // are captured by reference and live until the test ends; the first container, of p1, is
        // always the winner.
        return Row{name, [&, damage](JvtContainerEncodingType e, long& winner, Bytes& payload)
                   {
                       winner = static_cast<long>(prefix.size());
                       payload = p1;
                       return concat({prefix, c(p1, e), middle, damage(c(p2, e))});
                   }};
    };
    // Used with +3 because base64 of 700 bytes is 4 * 234 = 936 characters, 701 bytes also give
    // 936, but 703 give 940.
    auto reheader = [](const Bytes& good, uint8_t version, int sizeDelta, uint8_t crcXor = 0)
    {
        // Re-encodes the header of |good| with another version, size or
        // checksum.
        char header[13];
        // Decodes the 16 characters after the 4-byte tag back into 12 bytes of a 13-byte buffer.
        EXPECT_EQ(base64decode(header, reinterpret_cast<const char*>(good.data()) + 4, 16), 12);
        header[0] = static_cast<char>(version);
        // The 24-bit size is rebuilt from bytes 3 to 5, adjusted, and written back; -1 on 700
        // gives 699.
        uint32_t size = static_cast<uint8_t>(header[3]) | static_cast<uint8_t>(header[4]) << 8 |
                        static_cast<uint8_t>(header[5]) << 16;
        size += static_cast<uint32_t>(sizeDelta);
        header[3] = static_cast<char>(size);
        header[4] = static_cast<char>(size >> 8);
        header[5] = static_cast<char>(size >> 16);
        // Byte 6 is the lowest CRC byte, so an XOR of 0x01 changes the checksum by one bit.
        header[6] = static_cast<char>(header[6] ^ crcXor);
        char textOut[17];
        base64encode(textOut, header, 12);
        Bytes out = good;
        // Only the header text changes; tag, stored bytes and footer stay as written.
        std::memcpy(out.data() + 4, textOut, 16);
        return out;
    };
    const Row kRows[] = {
        {"container alone",
         [&](JvtContainerEncodingType e, long& winner, Bytes& payload)
         {
             winner = 0;
             payload = p1;
             return c(p1, e);
         }},
        {"content then container",
         [&](JvtContainerEncodingType e, long& winner, Bytes& payload)
         {
             winner = static_cast<long>(prefix.size());
             payload = p2;
             return concat({prefix, c(p2, e)});
         }},
        {"bytes after the container",
         [&](JvtContainerEncodingType e, long& winner, Bytes& payload)
         {
             winner = static_cast<long>(prefix.size());
             payload = p2;
             return concat({prefix, c(p2, e), middle});
         }},
        {"two containers: the second wins",
         [&](JvtContainerEncodingType e, long& winner, Bytes& payload)
         {
             // The second container follows prefix, the first container and middle: for a raw
             // 1-byte p1 that is 5000 + 23 + 333 = 5356.
             winner = static_cast<long>(prefix.size() + c(p1, e).size() + middle.size());
             payload = p2;
             return concat({prefix, c(p1, e), middle, c(p2, e)});
         }},
        {"two adjacent containers",
         [&](JvtContainerEncodingType e, long& winner, Bytes& payload)
         {
             // The first container is valid too, but the later one wins; raw, it starts at 700 +
             // 22 = 722.
             winner = static_cast<long>(c(p2, e).size());
             payload = p1;
             return concat({c(p2, e), c(p1, e)});
         }},
        damaged("second with a damaged checksum", [&](const Bytes& good) { return reheader(good, 1, 0, 0x01); }),
        damaged("second with a damaged payload byte",
                [](const Bytes& good)
                {
                    Bytes out = good;
                    // Offset 25 is the sixth stored byte, inside the payload or its base64 text in
                    // both encodings, so only the checksum can catch it.
                    out[25] ^= 0x01;
                    return out;
                }),
        // +3: the base64 text of 700 and 701 bytes has the same length, and
        // only a changed length shows before decoding.
        damaged("second with its size larger", [&](const Bytes& good) { return reheader(good, 1, 3); }),
        damaged("second with its size one smaller", [&](const Bytes& good) { return reheader(good, 1, -1); }),
        damaged("second with version 2", [&](const Bytes& good) { return reheader(good, 2, 0); }),
        damaged("second with a damaged footer",
                [](const Bytes& good)
                {
                    Bytes out = good;
                    // Only the last footer byte is replaced.
                    out.back() = '#';
                    return out;
                }),
        damaged("second cut short at the end", [](const Bytes& good) { return Bytes(good.begin(), good.end() - 1); }),
        {"a false tag whose size runs past the end hides nothing",
         [&](JvtContainerEncodingType e, long& winner, Bytes& payload)
         {
             // A header declaring 16 MiB, then a real container.
             Bytes fake = rawFrame(p2, {1, 0, 0xFFFFFF, true});
             // Keeps only tag and header, so the declared 0xFFFFFF bytes reach past the end of the
             // stream with no payload or footer.
             fake.resize(20);
             // The real container sits right after the 20-byte fake and middle.
             winner = static_cast<long>(prefix.size() + fake.size() + middle.size());
             payload = p2;
             return concat({prefix, fake, middle, c(p2, e)});
         }},
        {"a false candidate spanning two containers",
         [&](JvtContainerEncodingType e, long& winner, Bytes& payload)
         {
             // Its declared size covers both containers and ends inside the
             // stream, where its footer is missing: both containers are
             // then judged from the bytes it held.
             const Bytes first = c(p1, e);
             const Bytes second = c(p2, e);
             // The declared size is first + second + 50, so its payload would end 50 bytes into
             // middle, where no footer is.
             Bytes fake = rawFrame(p2, {1, 0, static_cast<uint32_t>(first.size() + second.size() + 50), true});
             fake.resize(20);
             // The later of the two real containers, the second, wins.
             winner = static_cast<long>(prefix.size() + fake.size() + first.size());
             payload = p2;
             return concat({prefix, fake, first, second, middle});
         }},
        {"tags and tag beginnings everywhere",
         [&](JvtContainerEncodingType e, long& winner, Bytes& payload)
         {
             // Mixes complete tags, proper prefixes of the tag, repeated first bytes and a tag
             // followed by two letters, so tag matching must restart correctly after each partial
             // match.
             const Bytes noise = {0x0D, 0x0A, 0x3D, 0x21, 0x0D, 0x0A, 0x3D, 0x0D, 0x0A, 0x0D, 0x0D,
                                  0x0A, 0x3D, 0x21, 'A',  'Q',  0x0D, 0x0A, 0x3D, 0x21, 0x0D};
             Bytes tagged;
             // Twenty copies separated by 0 to 19 filler bytes put the noise at many offsets
             // relative to read boundaries.
             for (int i = 0; i < 20; ++i)
                 tagged = concat({tagged, noise, Bytes(static_cast<size_t>(i), 'x')});
             const Bytes first = c(p1, e);
             // The second container wins, after tagged, the first container and one noise block.
             // The stream ends with the tag's first three bytes.
             winner = static_cast<long>(tagged.size() + first.size() + noise.size());
             payload = p2;
             return concat({tagged, first, noise, c(p2, e), noise, Bytes{0x0D, 0x0A, 0x3D}});
         }},
        {"no container",
         [&](JvtContainerEncodingType, long& winner, Bytes& payload)
         {
             winner = -1;
             payload.clear();
             return concat({prefix, middle});
         }},
        {"content ending in a truncated container",
         [&](JvtContainerEncodingType e, long& winner, Bytes&)
         {
             winner = -1;
             const Bytes whole = c(p2, e);
             // Dropping the last two bytes removes the whole footer.
             return concat({prefix, Bytes(whole.begin(), whole.end() - 2)});
         }},
        {"only a damaged container",
         [&](JvtContainerEncodingType e, long& winner, Bytes&)
         {
             winner = -1;
             Bytes out = c(p2, e);
             // Offset 21 is the second stored byte. Flipping bit 0x40 there breaks the checksum,
             // so no container in the stream is valid.
             out[21] ^= 0x40;
             return out;
         }},
    };
    for (const auto& row : kRows)
    {
        for (auto encoding : kEncodings)
        {
            long winner = 0;
            Bytes payload;
            const Bytes stream = row.build(encoding, winner, payload);
            SCOPED_TRACE(std::string(row.name) + (encoding == JvtContainerEncodingBase64 ? " (base64)" : " (raw)"));
            // Built once per row and encoding. The upto hash covers the bytes before the winner
            // and is left empty when there is none.
            const Bytes streamHash = digest(stream);
            const Bytes uptoHash = winner >= 0 ? digest(Bytes(stream.begin(), stream.begin() + winner)) : Bytes();
            for (uint32_t readSize : kReadSizes)
            {
                SCOPED_TRACE(readSize);
                const ScanResult r = scan(stream, readSize);
                EXPECT_EQ(r.total, stream.size());
                EXPECT_EQ(r.hashOfStream, streamHash);
                if (winner < 0)
                {
                    EXPECT_EQ(r.result, jvtSignatureNotFound);
                    EXPECT_TRUE(r.container.empty());
                    EXPECT_EQ(r.hashUpto, Bytes(32, 0xEE));  // not written
                    continue;
                }
                ASSERT_EQ(r.result, jvtOk);
                EXPECT_EQ(r.position, static_cast<file_pos_t>(winner));
                // The reported container must be exactly the stream bytes at the reported
                // position, so position and size are checked together.
                EXPECT_EQ(r.container, Bytes(stream.begin() + winner, stream.begin() + winner + r.size));
                EXPECT_EQ(r.hashUpto, uptoHash);
                EXPECT_EQ(payloadOf(r.container), payload);
            }
            // The whole-buffer search and the plain stream search agree.
            const uint8_t* at = nullptr;
            size_t size = 0;
            // The buffer search returns a pointer into stream. The plain stream search returns its
            // own copy, released by Owned.
            const JvtResult result = JvtFindSignatureContainer(stream.data(), stream.size(), &at, &size);
            uint8_t* copy = nullptr;
            uint32_t copySize = 0;
            file_pos_t copyPosition = 0;
            Source source;
            source.data = &stream;
            const JvtResult streamResult =
                JvtFindStreamSignatureContainer(Source::read, &source, &copy, &copySize, &copyPosition);
            Owned owned(copy);
            if (winner < 0)
            {
                EXPECT_EQ(result, jvtSignatureNotFound);
                // When nothing is found, the buffer search sets at to the buffer start and size to
                // 0.
                EXPECT_EQ(at, stream.data());
                EXPECT_EQ(size, 0u);
                EXPECT_EQ(streamResult, jvtSignatureNotFound);
                EXPECT_EQ(copy, nullptr);
                continue;
            }
            ASSERT_EQ(result, jvtOk);
            EXPECT_EQ(at, stream.data() + winner);
            EXPECT_EQ(payloadOf(Bytes(at, at + size)), payload);
            ASSERT_EQ(streamResult, jvtOk);
            EXPECT_EQ(copyPosition, static_cast<file_pos_t>(winner));
            EXPECT_EQ(Bytes(copy, copy + copySize), Bytes(at, at + size));
        }
    }
}

// The tag cut by a read boundary at each of its inner points, with reads of
// uneven sizes.
TEST_F(JvtContainer, StartTagSplitAcrossReads)
{
    const Bytes payload = pattern(40, 9);
    for (auto encoding : kEncodings)
    {
        const Bytes c = container(payload, encoding);
        // First reads of 1, 2 and 3 bytes cut the tag after each of its first three bytes.
        for (uint32_t first : {1u, 2u, 3u})
        {
            SCOPED_TRACE(std::to_string(encoding) + "/" + std::to_string(first));
            // A first read of 3 bytes splits the tag as 0D 0A 3D | 21.
            ScanResult r = scan(c, 4096, {first, 4096});
            ASSERT_EQ(r.result, jvtOk);
            EXPECT_EQ(r.position, 0u);
            EXPECT_EQ(r.container, c);
            // The same with content before it that ends the first read.
            const Bytes stream = concat({pattern(10, 1), c});
            // 10 + first ends the first read inside the tag, just past the prefix; reads of 5 and
            // 7 then alternate.
            r = scan(stream, 4096, {10 + first, 5, 7});
            ASSERT_EQ(r.result, jvtOk);
            EXPECT_EQ(r.position, 10u);
            // The hash up to the container covers exactly the 10 prefix bytes.
            EXPECT_EQ(r.hashUpto, digest(pattern(10, 1)));
        }
    }
}

// The largest payload the size field holds, at every read size.
TEST_F(JvtContainer, LargestPayloadAtEveryReadSize)
{
    // 0xFFFFFF bytes, or 4 * 5592405 = 22369620 base64 characters. At read size 1 the scan makes
    // one call per byte.
    const Bytes payload = pattern(0xFFFFFF, 5);
    const Bytes prefix = pattern(100, 6);
    for (auto encoding : kEncodings)
    {
        const Bytes stream = concat({prefix, container(payload, encoding)});
        const Bytes streamHash = digest(stream);
        const Bytes uptoHash = digest(prefix);
        for (uint32_t readSize : kReadSizes)
        {
            SCOPED_TRACE(std::to_string(encoding) + "/" + std::to_string(readSize));
            const ScanResult r = scan(stream, readSize);
            ASSERT_EQ(r.result, jvtOk);
            EXPECT_EQ(r.position, prefix.size());
            EXPECT_EQ(r.size, stream.size() - prefix.size());
            EXPECT_EQ(r.hashUpto, uptoHash);
            EXPECT_EQ(r.hashOfStream, streamHash);
            // Unlike EXPECT_EQ, a failure here does not print both 16 MiB vectors.
            EXPECT_TRUE(payloadOf(r.container) == payload);
        }
    }
}

namespace
{

// The start tag and header text of a candidate declaring |size| payload
// bytes with |checksum|.
Bytes candidateHead(uint8_t encoding, uint32_t size, uint32_t checksum)
{
    // Same layout as frame's header, with version 1. The 20 bytes hold only tag and header text,
    // no payload or footer.
    const uint8_t header[12] = {1,
                                encoding,
                                0,
                                static_cast<uint8_t>(size),
                                static_cast<uint8_t>(size >> 8),
                                static_cast<uint8_t>(size >> 16),
                                static_cast<uint8_t>(checksum),
                                static_cast<uint8_t>(checksum >> 8),
                                static_cast<uint8_t>(checksum >> 16),
                                static_cast<uint8_t>(checksum >> 24),
                                0,
                                0};
    char headerText[17];
    EXPECT_EQ(base64encode(headerText, reinterpret_cast<const char*>(header), 12), 17);
    const uint8_t tag[4] = {0x0D, 0x0A, 0x3D, 0x21};
    Bytes out(20);
    std::memcpy(out.data(), tag, 4);
    std::memcpy(out.data() + 4, headerText, 16);
    return out;
}

// A region of |count| false candidates, one every 24 bytes from |at|, each
// declaring a payload that ends on the one "%%" at |footer|, written into
// |stream|, all with the checksum 0, which is not their payloads' CRC-32.
void writeFalseCandidates(Bytes& stream, size_t at, size_t count, size_t footer, uint8_t encoding)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Candidates are 24 bytes apart, so 4 pattern bytes lie between one 20-byte head and the
        // next.
        const size_t p = at + 24 * i;
        // The stored part runs from the end of this head to the footer. With region 1024 and
        // footer 481024, the first candidate stores 479980 bytes and the last (p = 481000) only 4.
        const size_t stored = footer - (p + 20);
        // For base64 the declared size is three bytes per four characters: 479980 / 4 * 3 =
        // 359985.
        const uint32_t size = static_cast<uint32_t>(encoding ? stored / 4 * 3 : stored);
        const Bytes head = candidateHead(encoding, size, 0);
        std::copy(head.begin(), head.end(), stream.begin() + static_cast<long>(p));
    }
    // One footer serves every candidate.
    stream[footer] = '%';
    stream[footer + 1] = '%';
}

// Gives the candidate at |p| (declaring a payload that ends at |footer|)
// its right checksum.
void makeValid(Bytes& stream, size_t p, size_t footer, uint8_t encoding)
{
    const size_t stored = footer - (p + 20);
    // The CRC is taken over the span as it stands, including the heads of later candidates inside
    // it. It must therefore follow writeFalseCandidates, and any head written into the span
    // afterwards would break it.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, stream.data() + p + 20, static_cast<uInt>(stored)));
    const Bytes head = candidateHead(encoding, static_cast<uint32_t>(encoding ? stored / 4 * 3 : stored), crc);
    std::copy(head.begin(), head.end(), stream.begin() + static_cast<long>(p));
}

}  // namespace

// Thousands of false start tags whose declared payloads all end on one
// shared "%%": each is judged in turn over nearly the whole region, which
// must not cost the square of the region (bench_container_scan holds the
// figures). The scan finds what a left-to-right search finds: a valid
// candidate among them covers the ones after it, a container after the
// footer wins over all of them, and a first candidate that reaches past the
// end of the stream leaves the others to be judged at the end.
TEST_F(JvtContainer, FalseCandidatesEndingOnOneFooter)
{
    constexpr size_t kPrefix = 1000;
    constexpr size_t kCount = 20000;  // a region of 480,000 bytes
    struct
    {
        const char* name;
        uint8_t encoding;
        long valid;            // the candidate given its right checksum (-1: none)
        bool containerAfter;   // a real container after the footer
        bool firstPastTheEnd;  // a candidate before the region reaching past the end
    } kCases[] = {
        // None valid: the container after them.
        {"all false, binary", 0, -1, true, false},
        {"all false, base64", 1, -1, true, false},
        {"all false, nothing after", 0, -1, false, false},
        // One valid among them: it wins, the ones after it lie inside it.
        {"middle one valid", 0, kCount / 2, false, false},
        {"last one valid", 1, kCount - 1, false, false},
        {"middle one valid, container after", 0, kCount / 2, true, false},
        // Judged only at the end of the stream.
        {"behind a candidate reaching past the end", 0, kCount / 3, false, true},
        {"all false behind a candidate reaching past the end", 0, -1, false, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The region starts 24 bytes after kPrefix, leaving room for the head written at kPrefix
        // in the past-the-end cases.
        const size_t region = kPrefix + 24;
        // 1024 + 24 * 20000 = 481024.
        const size_t footer = region + 24 * kCount;
        const Bytes after = c.containerAfter ? container(pattern(500, 21), JvtContainerEncodingBinary) : Bytes{};
        // Pattern filler up to and including the two footer bytes, then the optional container and
        // 30 trailing bytes.
        Bytes stream = concat({pattern(footer + 2, 20), after, pattern(30, 22)});
        writeFalseCandidates(stream, region, kCount, footer, c.encoding);
        if (c.firstPastTheEnd)
        {
            // Declaring the whole stream length from offset 1020 runs past the end. The head sits
            // before the region, so no candidate's span or checksum covers it.
            const Bytes head = candidateHead(0, static_cast<uint32_t>(stream.size()), 0);
            std::copy(head.begin(), head.end(), stream.begin() + kPrefix);
        }
        // Runs after every head is in place, as makeValid requires.
        if (c.valid >= 0)
            makeValid(stream, region + 24 * static_cast<size_t>(c.valid), footer, c.encoding);

        long expected = -1;
        size_t expectedSize = 0;
        if (c.containerAfter)
        {
            // The container starts right after the two footer bytes and, being later, wins over
            // any valid candidate.
            expected = static_cast<long>(footer + 2);
            expectedSize = after.size();
        }
        else if (c.valid >= 0)
        {
            expected = static_cast<long>(region + 24 * static_cast<size_t>(c.valid));
            // A valid candidate extends through the footer. For the middle one, p = 1024 + 24 *
            // 10000 = 241024 and its size is 481026 - 241024 = 240002.
            expectedSize = footer + 2 - static_cast<size_t>(expected);
        }
        const Bytes streamHash = digest(stream);
        // Read size 1 is left out here; 23 already makes over 20,000 reads of the region.
        for (uint32_t readSize : {23u, 4096u, 1u << 20})
        {
            SCOPED_TRACE(readSize);
            const ScanResult r = scan(stream, readSize);
            EXPECT_EQ(r.total, stream.size());
            EXPECT_EQ(r.hashOfStream, streamHash);
            if (expected < 0)
            {
                EXPECT_EQ(r.result, jvtSignatureNotFound);
                EXPECT_EQ(r.size, 0u);
                continue;
            }
            ASSERT_EQ(r.result, jvtOk);
            EXPECT_EQ(r.position, static_cast<file_pos_t>(expected));
            EXPECT_EQ(r.size, expectedSize);
            // Compared in place against the stream rather than building a second copy.
            EXPECT_TRUE(std::equal(r.container.begin(), r.container.end(), stream.begin() + expected));
            EXPECT_EQ(r.hashUpto, digest(Bytes(stream.begin(), stream.begin() + expected)));
        }
    }
}

// A base64 container validates by its checksum and footer; its text is only
// decoded on conversion.
TEST_F(JvtContainer, Base64TextShortOfItsSizeIsFoundButDoesNotConvert)
{
    // The text decodes to 4 bytes while the header says 5; the CRC, taken over the text, still
    // matches.
    const Bytes c = frame(text("aGVsbA=="), {1, 1, 5, true});
    // Read size 3 also splits the tag and header across reads.
    const ScanResult r = scan(c, 3);
    ASSERT_EQ(r.result, jvtOk);
    EXPECT_EQ(r.container, c);
    uint8_t* out = nullptr;
    size_t size = 0;
    EXPECT_EQ(JvtConvertContainerToPayload(r.container.data(), r.container.size(), &out, &size), jvtErrInvalidFormat);
}

// A PE image is read with its CheckSum and certificate-table entry as zeros;
// the container after it is still found where it is.
TEST_F(JvtContainer, BufferSearchOverAPortableExecutable)
{
    // 376 bytes of filler. MZ at 0, the pointer at 60 to offset 0x40, the PE signature there, and
    // the optional-header magic 0x10B 24 bytes past it give a minimal image at the offsets the PE
    // format uses.
    Bytes image = pattern(0x40 + 248 + 64, 11);
    image[0] = 'M';
    image[1] = 'Z';
    image[24] = 0x40;
    image[25] = 0;
    const uint8_t lfanew[4] = {0x40, 0, 0, 0};
    std::memcpy(&image[60], lfanew, 4);
    const uint8_t signature[4] = {'P', 'E', 0, 0};
    std::memcpy(&image[0x40], signature, 4);
    image[0x40 + 24] = 0x0B;
    image[0x40 + 25] = 0x01;
    const Bytes c = container(pattern(300, 12), JvtContainerEncodingBinary);
    const Bytes stream = concat({image, c});
    const uint8_t* at = nullptr;
    size_t size = 0;
    // The search must look past the image headers and find the container right where the image
    // ends.
    ASSERT_EQ(JvtFindSignatureContainer(stream.data(), stream.size(), &at, &size), jvtOk);
    EXPECT_EQ(at, stream.data() + image.size());
    EXPECT_EQ(size, c.size());
}

TEST_F(JvtContainer, ScanArguments)
{
    const Bytes stream = container(text("abc"), JvtContainerEncodingBinary);
    Source source;
    source.data = &stream;
    JvtHasher* hasher = nullptr;
    ASSERT_EQ(JvtCreateHasher(jvtGost3411_2012_256, &hasher), jvtOk);
    uint8_t hash[32];
    uint32_t size = 0;
    struct
    {
        const char* name;
        JvtReaderCallback callback;
        void* context;
        uint32_t readSize;
        uint32_t* size;
        JvtHasher* hasher;
        uint8_t* upto;
        uint8_t* whole;
    } kCases[] = {
        {"null callback", nullptr, &source, 16, &size, nullptr, nullptr, nullptr},
        {"null context", Source::read, nullptr, 16, &size, nullptr, nullptr, nullptr},
        {"read size 0", Source::read, &source, 0, &size, nullptr, nullptr, nullptr},
        {"nothing asked for", Source::read, &source, 16, nullptr, nullptr, nullptr, nullptr},
        {"hasher without a hash output", Source::read, &source, 16, &size, hasher, nullptr, nullptr},
        {"hash output without a hasher", Source::read, &source, 16, &size, nullptr, nullptr, hash},
        {"hash up to without a hasher", Source::read, &source, 16, nullptr, nullptr, hash, nullptr},
    };
    // Each case fails on its arguments alone.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JvtHashStreamFindSignatureContainer(c.callback, c.context, c.readSize, nullptr, nullptr, c.size,
                                                      nullptr, c.hasher, c.upto, c.whole),
                  jvtErrInvalidArgument);
    }
    // No case got as far as a read.
    EXPECT_EQ(source.reads, 0u);
    // A hasher alone is enough; one that is finalised is refused.
    EXPECT_EQ(JvtHashStreamFindSignatureContainer(Source::read, &source, 16, nullptr, nullptr, nullptr, nullptr, hasher,
                                                  nullptr, hash),
              jvtOk);
    EXPECT_EQ(Bytes(hash, hash + 32), digest(stream));
    // A fresh source so reads start from offset 0 again; the hasher is still the one finalized by
    // the call above.
    source = Source{};
    source.data = &stream;
    EXPECT_EQ(JvtHashStreamFindSignatureContainer(Source::read, &source, 16, nullptr, nullptr, nullptr, nullptr, hasher,
                                                  nullptr, hash),
              jvtErrInvalidState);
    JvtDeleteHasher(hasher);

    const uint8_t* at = nullptr;
    size_t found = 0;
    // Null buffer, zero length and null outputs each refuse, for the buffer and plain stream
    // searches alike.
    EXPECT_EQ(JvtFindSignatureContainer(nullptr, 1, &at, &found), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFindSignatureContainer(stream.data(), 0, &at, &found), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFindSignatureContainer(stream.data(), stream.size(), nullptr, &found), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFindSignatureContainer(stream.data(), stream.size(), &at, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFindStreamSignatureContainer(Source::read, &source, nullptr, nullptr, nullptr), jvtErrInvalidArgument);
    EXPECT_EQ(JvtFindStreamSignatureContainer(nullptr, &source, nullptr, &size, nullptr), jvtErrInvalidArgument);
}

// A failing read, or one that claims more bytes than it was given room
// for, ends the scan with jvtErrCallbackRead and reports nothing, even after
// a container was found.
TEST_F(JvtContainer, ReadFailuresReportNothing)
{
    // A 72-byte container (50 + 22), then 100 bytes: 172 in all. At read size 13, reads 0 to 12
    // give 13 bytes, read 13 gives 3 and read 14 gives 0. Read 5 covers bytes 65 to 77, holding
    // the container's end, so read 6 is the first wholly after it.
    const Bytes stream = concat({container(pattern(50, 1), JvtContainerEncodingBinary), pattern(100, 2)});
    struct
    {
        const char* name;
        size_t failAtRead;
        uint32_t overReport;
    } kCases[] = {
        {"first read fails", 0, 0},
        {"read after the container fails", 6, 0},
        {"end-of-data read fails", 14, 0},
        {"read claims one byte more", SIZE_MAX, 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Source source;
        source.data = &stream;
        source.failAtRead = c.failAtRead;
        source.overReport = c.overReport;
        JvtHasher* hasher = nullptr;
        ASSERT_EQ(JvtCreateHasher(jvtGost3411_2012_256, &hasher), jvtOk);
        uint8_t* found = nullptr;
        // The sentinels 7 and 0xEE show that no output is written on failure.
        uint32_t size = 7;
        file_pos_t position = 7;
        file_size_t total = 7;
        Bytes upto(32, 0xEE), whole(32, 0xEE);
        EXPECT_EQ(JvtHashStreamFindSignatureContainer(Source::read, &source, 13, &total, &found, &size, &position,
                                                      hasher, upto.data(), whole.data()),
                  jvtErrCallbackRead);
        JvtDeleteHasher(hasher);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(size, 7u);
        EXPECT_EQ(position, 7u);
        EXPECT_EQ(total, 7u);
        EXPECT_EQ(upto, Bytes(32, 0xEE));
        EXPECT_EQ(whole, Bytes(32, 0xEE));
    }
}

namespace
{

// A hasher whose digest is a byte count and whose operations fail on
// demand, for the scan's failure paths.
struct FakeHasher
{
    // Must stay the first member, since every fake entry casts the JvtHasher pointer straight back
    // to FakeHasher.
    JvtHasherObject base;
    // The digest: bytes fed in so far, copied out as 4 bytes in host order.
    uint32_t count;
    int failUpdateAt;  // the n-th update fails (-1: never)
    bool failClone;
    bool failFinal;
    bool failFinalOfClone;
    bool isClone;
    // Compared with failUpdateAt before the increment, so failUpdateAt 0 fails the first update.
    int updates;
};

JvtHashAlgorithmId fakeId(JvtHasher*)
{
    return jvtGost3411_2012_256;
}
// A 4-byte digest, matching the uint32_t outputs used in the test.
size_t fakeSize(JvtHasher*)
{
    return 4;
}
JvtResult fakeUpdate(JvtHasher* h, const void*, size_t size)
{
    auto* f = reinterpret_cast<FakeHasher*>(h);
    if (f->updates++ == f->failUpdateAt)
        return jvtErrCryptoLib;
    f->count += static_cast<uint32_t>(size);
    return jvtOk;
}
JvtResult fakeFinal(JvtHasher* h, uint8_t* out)
{
    auto* f = reinterpret_cast<FakeHasher*>(h);
    // A clone checks failFinalOfClone and the original checks failFinal, so the two finalizations
    // can fail separately.
    if (f->isClone ? f->failFinalOfClone : f->failFinal)
        return jvtErrCryptoLib;
    std::memcpy(out, &f->count, 4);
    return jvtOk;
}
JvtResult fakeReset(JvtHasher* h)
{
    reinterpret_cast<FakeHasher*>(h)->count = 0;
    return jvtOk;
}
JvtResult fakeClone(JvtHasher* h, JvtHasher** clone)
{
    auto* f = reinterpret_cast<FakeHasher*>(h);
    if (f->failClone)
        return jvtErrBadAlloc;
    // The clone copies all state, including count and the failure flags, and comes from new, which
    // fakeDestroy pairs with delete.
    auto* copy = new FakeHasher(*f);
    copy->isClone = true;
    *clone = &copy->base;
    return jvtOk;
}
void fakeDestroy(JvtHasher* h)
{
    delete reinterpret_cast<FakeHasher*>(h);
}
// Entries in the order id, size, update, final, reset, clone, destroy.
const JvtHasherVtbl kFakeVtbl = {fakeId, fakeSize, fakeUpdate, fakeFinal, fakeReset, fakeClone, fakeDestroy};

}  // namespace

// A failing hasher ends the scan with its code; nothing is handed out (the
// leak checker sees the saved container released).
TEST_F(JvtContainer, HasherFailuresEndTheScan)
{
    // 30 + 72 + 100 + 34 = 236 bytes. The last container, base64 of 9 bytes (12 characters), wins
    // at offset 202.
    const Bytes stream = concat({pattern(30, 1), container(pattern(50, 1), JvtContainerEncodingBinary), pattern(100, 2),
                                 container(pattern(9, 3), JvtContainerEncodingBase64)});
    struct
    {
        const char* name;
        int failUpdateAt;
        bool failClone, failFinal, failFinalOfClone;
        JvtResult expected;
    } kCases[] = {
        {"first update", 0, false, false, false, jvtErrCryptoLib},
        {"update after a container", 2, false, false, false, jvtErrCryptoLib},
        {"clone", -1, true, false, false, jvtErrBadAlloc},
        {"final of the clone", -1, false, false, true, jvtErrCryptoLib},
        {"final of the stream", -1, false, true, false, jvtErrCryptoLib},
        {"none (reference row)", -1, false, false, false, jvtOk},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The fake lives on the stack and is passed as &fake.base; only its clones are
        // heap-allocated.
        FakeHasher fake{{&kFakeVtbl, 1}, 0, c.failUpdateAt, c.failClone, c.failFinal, c.failFinalOfClone, false, 0};
        Source source;
        source.data = &stream;
        uint8_t* found = nullptr;
        uint32_t size = 7;
        uint32_t upto = 0xEEEEEEEE, whole = 0xEEEEEEEE;
        EXPECT_EQ(JvtHashStreamFindSignatureContainer(Source::read, &source, 16, nullptr, &found, &size, nullptr,
                                                      &fake.base, reinterpret_cast<uint8_t*>(&upto),
                                                      reinterpret_cast<uint8_t*>(&whole)),
                  c.expected);
        if (c.expected == jvtOk)
        {
            EXPECT_NE(found, nullptr);
            EXPECT_EQ(upto, 30u + 72u + 100u);  // bytes before the second container
            EXPECT_EQ(whole, stream.size());
            // After success the passed-in hasher is left not ready for further updates.
            EXPECT_EQ(fake.base.readyToUpdate, 0);
        }
        else
        {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(size, 7u);
            // On failure the whole-stream hash keeps its sentinel; the up-to hash is not checked
            // here.
            EXPECT_EQ(whole, 0xEEEEEEEEu);
        }
        NstdcFree(found);
    }
}
