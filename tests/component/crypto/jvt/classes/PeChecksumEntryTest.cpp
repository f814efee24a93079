// The library's PE checksum entry point: result codes, outputs and traces.
#include <gtest/gtest.h>

#include "MemoryIo.h"
#include "PeImages.h"
#include "RecordingTracer.h"
#include "jvt_classes.h"

using crypto::jvt::pe_utils::UpdatePeOptionalHeaderChecksum;

// BuildPe(0x10b, 300) builds a 300-byte image whose optional header magic, 0x10b, is the PE32
// value, so the trace reports PE32.
TEST(PeChecksumEntry, UpdatesAPeImageAndRefusesTheRest)
{
    nvs_test::RecordingTracer* tracer = nullptr;
    auto tracerRef = nvs_test::MakeRecordingTracer(&tracer);
    nvs_test::MemoryIo* io = nullptr;
    auto image = nvs_test::MakeMemoryIo(nvs_test::BuildPe(0x10b, 300), &io);
    uint32_t checksum = 0, offset = 0;
    ASSERT_EQ(UpdatePeOptionalHeaderChecksum(tracerRef.get(), image.get(), &checksum, &offset), 0);
    EXPECT_EQ(checksum, 0x0000EAA0u);  // pe_checksum_reference.py, "PE32, even size"
    // 24 skips the 4-byte PE signature and the 20-byte file header, and 64 is the CheckSum field's
    // place in the optional header; the trace's offset=216 means kLfanew + 88 = 216.
    EXPECT_EQ(offset, nvs_test::kLfanew + 24 + 64);
    EXPECT_EQ(nvs_test::GetLe32(io->data, offset), checksum);
    ASSERT_FALSE(tracer->lines.empty());
    EXPECT_EQ(nvs_test::TextAfterLocation(tracer->lines.back().text),
              "File format=PE32, Checksum=0x0000eaa0, offset=216");
    // Null output pointers are accepted, and a second run on the image, which now holds its
    // checksum, still succeeds.
    EXPECT_EQ(UpdatePeOptionalHeaderChecksum(tracerRef.get(), image.get(), nullptr, nullptr), 0);

    auto text = nvs_test::MakeMemoryIo(nvs_test::Bytes(1000, 'a'));
    // Both outputs start at 77 so the test can show that a refused call leaves them unwritten.
    checksum = offset = 77;
    EXPECT_EQ(UpdatePeOptionalHeaderChecksum(tracerRef.get(), text.get(), &checksum, &offset),
              urx::result_code::eInvalidType);
    EXPECT_EQ(checksum, 77u);
    EXPECT_EQ(offset, 77u);
    EXPECT_EQ(nvs_test::TextAfterLocation(tracer->lines.back().text), "Not PE type.");

    EXPECT_EQ(UpdatePeOptionalHeaderChecksum(nullptr, image.get(), &checksum, &offset),
              urx::result_code::eInvalidArgument);
    // The lines are cleared so the one line traced for the null image can be counted.
    tracer->lines.clear();
    EXPECT_EQ(UpdatePeOptionalHeaderChecksum(tracerRef.get(), nullptr, &checksum, &offset),
              urx::result_code::eInvalidArgument);
    ASSERT_EQ(tracer->lines.size(), 1u);
    EXPECT_EQ(nvs_test::TextAfterLocation(tracer->lines[0].text), "Result: -2147483578");
}

TEST(PeChecksumEntry, IoFailuresBecomeResultCodesAndWriteNothing)
{
    nvs_test::RecordingTracer* tracer = nullptr;
    auto tracerRef = nvs_test::MakeRecordingTracer(&tracer);
    // 0x20b is the PE32+ magic and 301 an odd size; each pass builds a fresh MemoryIo over a copy
    // of these bytes.
    const nvs_test::Bytes original = nvs_test::BuildPe(0x20b, 301);
    for (urx::result_t failure : {urx::result_code::eUnexpected, urx::result_code::eNotFound})
    {
        SCOPED_TRACE(failure);
        nvs_test::MemoryIo* io = nullptr;
        auto image = nvs_test::MakeMemoryIo(original, &io);
        // Writes fail with the loop's code, and the entry point returns that same code, keeps the
        // checksum output at 77 and leaves the bytes as they were.
        io->failWrite = failure;
        uint32_t checksum = 77;
        EXPECT_EQ(UpdatePeOptionalHeaderChecksum(tracerRef.get(), image.get(), &checksum, nullptr), failure);
        EXPECT_EQ(checksum, 77u);
        EXPECT_EQ(io->data, original);
        ASSERT_FALSE(tracer->lines.empty());
        const std::string last = nvs_test::TextAfterLocation(tracer->lines.back().text);
        // rfind at position 0 checks that the last trace line starts with this text.
        EXPECT_EQ(last.rfind("RETURN: 0x8000", 0), 0u) << last;
        EXPECT_NE(last.find("Exception managed! "), std::string::npos);
    }
}
