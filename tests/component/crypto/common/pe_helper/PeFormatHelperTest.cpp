// PE format helper: the recomputed checksum equals the reference values
// computed by software outside the project (pe_checksum_reference.py) for
// hand-built PE32 and PE32+ images, the field itself takes no part in it,
// refusals are traced and leave the image alone, and the certificate data is
// cut out of the security directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryIo.h"
#include "PeImages.h"
#include "RecordingTracer.h"
#include "exception_handling.h"
#include "pe_format_helper.h"
#include "urx_trace.h"
#include "urx_trace_interfaces.h"

namespace
{

using crypto::pe_format_helper::FileFormatType;
using crypto::pe_format_helper::PeCheckSumCalculator;
using crypto::pe_format_helper::PeFormatHelper;
using Bytes = std::vector<uint8_t>;

using nvs_test::BuildPe;
using nvs_test::GetLe32;
using nvs_test::HeadersEnd;
using nvs_test::kLfanew;
using nvs_test::PutLe16;
using nvs_test::PutLe32;

// Bundles a recording tracer with a helper that traces to it. Members are initialised in
// declaration order and helper is built from tracerRef, so tracerRef must stay declared above
// helper.
struct Helper
{
    // A non-owning view of the recorder, kept alive by tracerRef.
    nvs_test::RecordingTracer* tracer = nullptr;
    urx::intrusive_ptr<urx::ITracer> tracerRef = nvs_test::MakeRecordingTracer(&tracer);
    PeFormatHelper helper{tracerRef};

    // Strips the location prefix from each recorded line, so cases can compare the bare message.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& line : tracer->lines)
            texts.push_back(nvs_test::TextAfterLocation(line.text));
        return texts;
    }
};

}  // namespace

TEST(PeFormatHelper, ChecksumUpdateWritesTheReferenceChecksum)
{
    const struct
    {
        const char* name;
        uint16_t magic;
        size_t tail;
        uint32_t securityOffset, securitySize;
        uint32_t reference;  // pe_checksum_reference.py
    } kCases[] = {
        {"PE32, even size", 0x10b, 300, 0, 0, 0x0000EAA0},
        {"PE32, odd size", 0x10b, 301, 0, 0, 0x0000EB1D},
        {"PE32+, even size", 0x20b, 500, 0, 0, 0x0000728C},
        {"PE32, security entry", 0x10b, 400, 16, 48, 0x0000AF25},
        {"PE32+, odd size, security entry", 0x20b, 333, 40, 108, 0x00001109},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The last two arguments place the security entry, counted from the end of the headers,
        // and give its size. The extraction test below relies on the same layout.
        const Bytes image = BuildPe(c.magic, c.tail, c.securityOffset, c.securitySize);
        // The checksum field lies 64 bytes into the optional header. That header starts after the
        // 4-byte signature and the 20-byte file header at kLfanew.
        const size_t field = kLfanew + 24 + 64;
        // Pieces of 1 byte, an odd 7 bytes and one larger than any image here must all give the
        // same checksum.
        for (uint32_t piece : {1u, 7u, 1232896u})
        {
            SCOPED_TRACE(piece);
            Helper h;
            nvs_test::MemoryIo* io = nullptr;
            auto ref = nvs_test::MakeMemoryIo(image, &io);
            uint32_t checksum = 0, offset = 0;
            const FileFormatType type = h.helper.UpdateOptionalPeHeaderChecksum(ref.get(), checksum, offset, piece);
            // 0x10b, the PE32 magic, maps to Pe32, and 0x20b maps to Pe64.
            EXPECT_EQ(type, c.magic == 0x10b ? FileFormatType::Pe32 : FileFormatType::Pe64);
            EXPECT_EQ(checksum, c.reference);
            EXPECT_EQ(offset, field);
            EXPECT_EQ(GetLe32(io->data, field), c.reference);
            // Only the field changed.
            Bytes expected = image;
            PutLe32(expected, field, c.reference);
            EXPECT_EQ(io->data, expected);

            uint32_t readBack = 0;
            EXPECT_EQ(h.helper.GetOptionalPeHeaderChecksum(ref.get(), readBack), type);
            EXPECT_EQ(readBack, c.reference);
            // The field itself takes no part: recomputing gives the same.
            uint32_t again = 0;
            // The field now holds the reference value, so getting the same result again shows the
            // field's bytes are left out of the sum.
            h.helper.UpdateOptionalPeHeaderChecksum(ref.get(), again, offset, piece);
            EXPECT_EQ(again, c.reference);
        }
    }
}

TEST(PeFormatHelper, ChecksumOfOddSizeTakesTheLastByteAsALowHalf)
{
    // The 3 given to the constructor reappears as the last term of the result. The sum is 0x0201
    // from the first pair read low byte first, plus 0xFF for the lone last byte taken as a low
    // half, plus 3.
    PeCheckSumCalculator calculator(3);
    calculator.HandleSingleByte(0, 0x01);
    calculator.HandleSingleByte(1, 0x02);
    calculator.HandleSingleByte(2, 0xFF);
    EXPECT_EQ(calculator.TakeChecksum(), 0x0201u + 0xFFu + 3u);
    // Folding: 0xFFFF + 0x0002 = 0x10001 folds to 0x0002.
    PeCheckSumCalculator folding(4);
    folding.HandleWord(0xFF, 0xFF);
    folding.HandleWord(0x02, 0x00);
    // As above, the 4 given at construction is added after folding.
    EXPECT_EQ(folding.TakeChecksum(), 0x0002u + 4u);
}

TEST(PeFormatHelper, RefusalsAreTracedAndLeaveTheImageAlone)
{
    // Changes the optional-header size field 20 bytes after kLfanew and leaves the rest of the
    // image valid.
    auto withOptionalSize = [](uint16_t size)
    {
        Bytes image = BuildPe(0x10b, 100);
        PutLe16(image, kLfanew + 20, size);
        return image;
    };
    Bytes badMagic = BuildPe(0x10b, 100);
    // Overwrites the magic at the start of the optional header with one the helper does not know.
    PutLe16(badMagic, kLfanew + 24, 0x107);
    Bytes badLfanew = BuildPe(0x10b, 100);
    // Offset 60 holds e_lfanew, and the helper refuses the new value 0x42.
    PutLe32(badLfanew, 60, 0x42);
    Bytes badSignature = BuildPe(0x10b, 100);
    PutLe32(badSignature, kLfanew, 0x454e);
    Bytes noDos = BuildPe(0x10b, 100);
    PutLe16(noDos, 0, 0x4d5a);
    Bytes badLfarlc = BuildPe(0x10b, 100);
    // Offset 24 holds e_lfarlc, and the helper refuses 0x3f there.
    PutLe16(badLfarlc, 24, 0x3f);
    // The unmodified image is 476 bytes, and kLfanew is 128. Cutting it to kLfanew + 247 = 375
    // leaves it one byte short of the 376 required. An optional header of 400 needs 128 + 24 + 400
    // = 552 bytes.
    const Bytes pe32 = BuildPe(0x10b, 100);
    const struct
    {
        const char* name;
        Bytes image;
        uint32_t level;
        const char* text;
    } kCases[] = {
        {"63 bytes", Bytes(pe32.begin(), pe32.begin() + 63), 800, "Too small for DOS header. 63"},
        {"no MZ", noDos, 800, "No DOS signature: 0x4d5a"},
        {"e_lfarlc 0x3f", badLfarlc, 800, "Invalid DOS e_lfarlc: 0x3f"},
        {"e_lfanew 0x42", badLfanew, 800, "Invalid DOS e_lfanew: 0x42"},
        {"short of NT headers", Bytes(pe32.begin(), pe32.begin() + kLfanew + 247), 800,
         "Too small for NT headers, totalSize: 375, required: 376"},
        {"no PE signature", badSignature, 800, "Not NT signature: 0x454e"},
        {"no optional header", withOptionalSize(0), 800, "No Optional header."},
        {"optional header 223", withOptionalSize(223), 300, "Invalid optional header size (not enough for PE32): 223"},
        {"optional header past the end", withOptionalSize(400), 300, "Truncated PE32 file: actual=476, required=552"},
        {"magic 0x107", badMagic, 800, "Unknown optional header magic: 0x107"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Helper h;
        nvs_test::MemoryIo* io = nullptr;
        auto ref = nvs_test::MakeMemoryIo(c.image, &io);
        // Preset to 77 so the test can see that a refusal writes neither output.
        uint32_t checksum = 77, offset = 77;
        EXPECT_EQ(h.helper.UpdateOptionalPeHeaderChecksum(ref.get(), checksum, offset, 4096), FileFormatType::None);
        EXPECT_EQ(checksum, 77u);
        EXPECT_EQ(offset, 77u);
        EXPECT_EQ(io->data, c.image);
        ASSERT_EQ(h.tracer->lines.size(), 1u);
        EXPECT_EQ(h.tracer->lines[0].level, c.level);
        EXPECT_EQ(h.Texts()[0], c.text);
        // Every line starts with the component tag and the source file name, which Texts() strips.
        EXPECT_EQ(h.tracer->lines[0].text.rfind("crypt.common\tpe_format_helper.cpp:", 0), 0u);
    }
}

TEST(PeFormatHelper, TracesThroughThePrefixTracerItProvides)
{
    nvs_test::RecordingTracer* recorder = nullptr;
    const urx::intrusive_ptr<urx::ITracer> given = nvs_test::MakeRecordingTracer(&recorder);
    {
        const PeFormatHelper helper{given};
        // The helper is viewed through its TracerProviderBase side to reach the tracer it actually
        // traces with.
        const urx::trace::TracerProviderBase& provider = helper;
        urx::ITracer* provided = provider.GetTracer();
        ASSERT_NE(provided, nullptr);
        void* asPrefix = nullptr;
        // The provided tracer answers to IPrefixTracer, so it wraps the caller's tracer rather
        // than being that tracer.
        ASSERT_EQ(provided->QueryInterface(urx::trace::IPrefixTracer::IfaceId, &asPrefix), urx::result_code::sOk);
        urx::intrusive_ptr<urx::trace::IPrefixTracer> prefixed;
        prefixed.attach(static_cast<urx::trace::IPrefixTracer*>(asPrefix));
        EXPECT_EQ(std::string(prefixed->GetPrefix().c_str(), prefixed->GetPrefix().size()), "crypt.common\t");
        EXPECT_EQ(prefixed->GetBaseTracer(), given.get());
        // The caller's reference and the prefix tracer's.
        EXPECT_EQ(given->AddRef(), 3u);
        given->Release();

        // The helper's refusals arrive through it.
        uint32_t value = 0;
        // Ten bytes are too few for a DOS header, so the call refuses and traces once.
        EXPECT_EQ(helper.GetOptionalPeHeaderChecksum(nvs_test::MakeMemoryIo(Bytes(10, 'a')).get(), value),
                  FileFormatType::None);
        ASSERT_EQ(recorder->lines.size(), 1u);
        EXPECT_EQ(recorder->lines[0].text.rfind("crypt.common\tpe_format_helper.cpp:", 0), 0u);
    }
    // With the helper gone, only the caller's reference and this AddRef remain.
    EXPECT_EQ(given->AddRef(), 2u) << "the helper let its tracer go";
    given->Release();
}

TEST(PeFormatHelper, ExtractSignedDataCutsTheCertificateTable)
{
    // The end of the PE32 headers in BuildPe images, 376 here. The security address counts from
    // it, so an offset of 16 gives the 392 seen in the texts.
    const size_t end = HeadersEnd(0x10b);
    const struct
    {
        const char* name;
        uint32_t securityOffset, securitySize;
        size_t expectedSize;  // of the data after the 8-byte header
        const char* text;
    } kCases[] = {
        {"48 bytes at the end of the headers + 16", 16, 48, 40, "Trying to load signed data, size=40"},
        {"8 bytes: empty data", 16, 8, 0, "Trying to load signed data, size=0"},
        {"size 7", 16, 7, 0, "Invalid security directory size: 7"},
        {"zero size", 16, 0, 0, "Zero sized security directory."},
        {"beyond the file", 200, 8, 0, "Invalid security directory entry position: VirtualAddress=576, TotalSize=476"},
        {"past the end", 16, 500, 0, "Invalid security directory entry: VirtualAddress=392, Size=500, TotalSize=476"},
    };
    // The table opens with an 8-byte header. A size of 48 leaves 40 bytes of data, and 8 leaves
    // none. A size of 7 is shorter than the header. An offset of 200 puts the address at 576, past
    // the 476-byte file, and 392 + 500 also runs past its end.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const Bytes image = BuildPe(0x10b, 100, c.securityOffset, c.securitySize);
        Helper h;
        auto ref = nvs_test::MakeMemoryIo(image);
        // Preset with one byte to show that each case rewrites the blob. Every case here leaves it
        // empty or filled with the data, and each still reports Pe32.
        urx::types::blob_t data = {0xEE};
        EXPECT_EQ(h.helper.ExtractSignedData(ref.get(), data), FileFormatType::Pe32);
        ASSERT_EQ(data.size(), c.expectedSize);
        if (c.expectedSize != 0)
        {
            // The extracted bytes are the ones just after the 8-byte header at end +
            // securityOffset.
            EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + end + c.securityOffset + 8));
        }
        ASSERT_FALSE(h.Texts().empty());
        // A success is traced too, so only the last line is checked.
        EXPECT_EQ(h.Texts().back(), c.text);
    }
    Helper h;
    // 500 bytes of text are not PE, so the blob keeps its byte, unlike the Pe32 cases above.
    const Bytes text(500, 'a');
    auto ref = nvs_test::MakeMemoryIo(text);
    urx::types::blob_t untouched = {0xEE};
    EXPECT_EQ(h.helper.ExtractSignedData(ref.get(), untouched), FileFormatType::None);
    EXPECT_EQ(untouched.size(), 1u);
}

TEST(PeFormatHelper, LoadBufferChecksItsRange)
{
    auto ref = nvs_test::MakeMemoryIo(Bytes(10, 1));
    uint8_t buffer[16];
    using crypto::util::IoHelper;
    // Offset 2 with 8 bytes ends exactly at the 10-byte stream's end and is accepted. One byte
    // more, a start past the end, a null stream or a null buffer is each refused.
    EXPECT_EQ(IoHelper::LoadBuffer(ref.get(), 2, 8, buffer), 0);
    EXPECT_EQ(IoHelper::LoadBuffer(ref.get(), 2, 9, buffer), urx::result_code::eInvalidArgument);
    EXPECT_EQ(IoHelper::LoadBuffer(ref.get(), 11, 0, buffer), urx::result_code::eInvalidArgument);
    EXPECT_EQ(IoHelper::LoadBuffer(nullptr, 0, 1, buffer), urx::result_code::eInvalidArgument);
    EXPECT_EQ(IoHelper::LoadBuffer(ref.get(), 0, 1, nullptr), urx::result_code::eInvalidArgument);
}
