// PE format helper on arbitrary content held in memory: the checksum update
// changes at most the 4 bytes of the CheckSum field, reads back what it
// wrote, and gives the same value when run again; the certificate data, when
// found, is a piece of the content. The masked I/O under the update is
// checked against a plain copy with the field zeroed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "MemoryIo.h"
#include "exception_handling.h"
#include "io_filter.h"
#include "nvs_fuzz.h"
#include "pe_format_helper.h"

namespace
{

using nvs_fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using crypto::pe_format_helper::FileFormatType;
    const std::vector<uint8_t> content(data, data + size);
    crypto::pe_format_helper::PeFormatHelper helper{urx::intrusive_ptr<urx::ITracer>()};

    nvs_test::MemoryIo* io = nullptr;
    auto ref = nvs_test::MakeMemoryIo(content, &io);
    uint32_t checksum = 0, offset = 0;
    const FileFormatType type = helper.UpdateOptionalPeHeaderChecksum(ref.get(), checksum, offset, 4096);
    if (type == FileFormatType::None)
    {
        nvs_fuzz::checkSameBytes(io->data, content, "content the update found no PE in");
        return 0;
    }
    check(offset + 4 <= size);
    for (size_t i = 0; i < size; ++i)
        if (i < offset || i >= offset + 4)
            check(io->data[i] == content[i]);
    uint32_t readBack = 0;
    nvs_fuzz::checkEqual(helper.GetOptionalPeHeaderChecksum(ref.get(), readBack), type,
                         "format found reading the checksum back");
    nvs_fuzz::checkEqual(readBack, checksum, "checksum read back");
    uint32_t again = 0;
    nvs_fuzz::checkEqual(helper.UpdateOptionalPeHeaderChecksum(ref.get(), again, offset, 7), type,
                         "format of the second update");
    nvs_fuzz::checkEqual(again, checksum, "checksum of the second update");

    urx::types::blob_t signedData;
    check(helper.ExtractSignedData(ref.get(), signedData) == type);
    if (!signedData.empty())
        check(signedData.size() < size);

    // The masked view: the field reads as zeros, everything else as stored.
    crypto::io_helper::io_filter::Areas areas;
    areas.push_back({offset, 4, 0});
    auto masked = crypto::io_helper::io_filter::CreateReadOnlyIoWithExcludedAreas(ref, areas);
    std::vector<uint8_t> expected = io->data;
    std::memset(expected.data() + offset, 0, 4);
    std::vector<uint8_t> got(size);
    check(masked->Seek(urx::io_seek_method::Begin, 0, nullptr) == 0);
    for (size_t at = 0; at < size;)
    {
        const uint32_t piece = static_cast<uint32_t>(size - at < 5 ? size - at : 5);
        uint32_t read = 0;
        check(masked->Read(got.data() + at, piece, read) == 0 && read == piece);
        at += piece;
    }
    nvs_fuzz::checkSameBytes(got, expected, "masked view against the content with the field zeroed");
    return 0;
}
