// Header layout read (little-endian):
//   DOS header, 64 bytes at 0: e_magic "MZ" at 0, e_lfarlc at 24, e_lfanew
//     (signed) at 60
//   NT headers, 248 bytes read at e_lfanew: Signature "PE\0\0" at 0, the
//     file header at 4 (SizeOfOptionalHeader at 4 + 16), the optional header
//     at 24: Magic at + 0, CheckSum at + 64, NumberOfRvaAndSizes at + 92
//     (PE32) / + 108 (PE32+), the security entry at + 128 / + 144.
#include "pe_format_helper.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "exception_handling.h"
#include "io_filter.h"
#include "prefix_tracer.h"

namespace crypto
{
namespace pe_format_helper
{

namespace
{

using trace::detail::Hex;
using urx::legacy_exception_details::Catapult;

constexpr uint32_t kDetail = urx::ITracer::tlDBG;
constexpr uint32_t kError = urx::ITracer::tlERR;

// Little-endian reads: the bytes {0x4D, 0x5A} give 0x5A4D, the "MZ" magic tested below.
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Check(urx::result_t code)
{
    if (code < 0)
        Catapult<int>::Loose(URX_SOURCE_LOCATION(), code);
}

urx::file_size_t SizeOf(urx::IIO* io)
{
    if (io == nullptr)
        Catapult<int>::Loose(URX_SOURCE_LOCATION(), urx::result_code::eInvalidArgument);
    urx::file_size_t size = 0;
    Check(io->GetSize(size));
    return size;
}

// Turns LoadBuffer's result codes into thrown check exceptions, so a range past the end throws
// instead of returning.
void Load(urx::IIO* io, urx::file_pos_t begin, urx::file_size_t size, void* buffer)
{
    Check(util::IoHelper::LoadBuffer(io, begin, size, buffer));
}

// Seeks from the start and writes |size| bytes; a short write throws eUnexpected.
void Store(urx::IIO* io, urx::file_pos_t at, const void* data, uint32_t size)
{
    if (io == nullptr)
        Catapult<int>::Loose(URX_SOURCE_LOCATION(), urx::result_code::eInvalidArgument);
    Check(io->Seek(urx::io_seek_method::Begin, static_cast<urx::file_offset_t>(at), nullptr));
    uint32_t written = 0;
    Check(io->Write(data, size, written));
    if (written != size)
        Catapult<int>::Loose(URX_SOURCE_LOCATION(), urx::result_code::eUnexpected);
}

}  // namespace

urx::intrusive_ptr<urx::ITracer> CreatePrefixTracer(urx::intrusive_ptr<urx::ITracer> tracer)
{
    return trace::CreatePrefixTracer(std::move(tracer), "crypt.common");
}

PeFormatHelper::PeFormatHelper(urx::intrusive_ptr<urx::ITracer> tracer)
    : TracerProviderBase(pe_format_helper::CreatePrefixTracer(std::move(tracer)))
{
}

ImageOptionalHeaderTraits PeFormatHelper::GetImageOptionalHeaderTraits(urx::IIO* io) const
{
    urx::ITracer* tracer = GetTracer();
    const urx::file_size_t size = SizeOf(io);
    // 64 bytes is the DOS header size, which the next Load needs.
    if (size < 64)
    {
        CRYPTO_TRACE(tracer, kDetail, "Too small for DOS header. " + std::to_string(size));
        return {};
    }
    uint8_t dos[64];
    Load(io, 0, sizeof(dos), dos);
    const uint16_t magic = Le16(dos);
    if (magic != 0x5A4D)
    {
        CRYPTO_TRACE(tracer, kDetail, "No DOS signature: " + Hex(magic));
        return {};
    }
    const uint16_t lfarlc = Le16(dos + 24);
    // An e_lfarlc of 0, or of 64 and above, is accepted. Values from 1 to 63 would point inside
    // the 64-byte DOS header.
    if (lfarlc >= 1 && lfarlc <= 63)
    {
        CRYPTO_TRACE(tracer, kDetail, "Invalid DOS e_lfarlc: " + Hex(lfarlc));
        return {};
    }
    // Read as signed, so a value with the top bit set is negative and fails the < 64 test. The
    // value must also be 4-byte aligned.
    const int32_t lfanew = static_cast<int32_t>(Le32(dos + 60));
    if (lfanew < 64 || lfanew % 4 != 0)
    {
        CRYPTO_TRACE(tracer, kDetail, "Invalid DOS e_lfanew: " + Hex(static_cast<uint32_t>(lfanew)));
        return {};
    }
    const uint64_t ntPos = static_cast<uint64_t>(lfanew);
    // 248 bytes are the signature (4), the file header (20) and a PE32 optional header (224).
    // Example: an e_lfanew of 0x80 needs a file of at least 376 bytes.
    if (size < ntPos + 248)
    {
        CRYPTO_TRACE(tracer, kDetail,
                     "Too small for NT headers, totalSize: " + std::to_string(size) +
                         ", required: " + std::to_string(ntPos + 248));
        return {};
    }
    uint8_t nt[248];
    Load(io, ntPos, sizeof(nt), nt);
    const uint32_t signature = Le32(nt);
    if (signature != 0x00004550)
    {
        CRYPTO_TRACE(tracer, kDetail, "Not NT signature: " + Hex(signature));
        return {};
    }
    // SizeOfOptionalHeader sits 16 bytes into the 20-byte file header that follows the 4-byte
    // signature.
    const uint16_t optionalSize = Le16(nt + 4 + 16);
    if (optionalSize == 0)
    {
        CRYPTO_TRACE(tracer, kDetail, std::string("No Optional header."));
        return {};
    }
    const uint16_t optionalMagic = Le16(nt + 24);
    const uint64_t optionalPos = ntPos + 24;
    const uint64_t optionalEnd = optionalPos + optionalSize;
    if (optionalMagic == 0x10B || optionalMagic == 0x20B)
    {
        const bool pe32 = optionalMagic == 0x10B;
        const char* name = pe32 ? "PE32" : "PE64";
        // 224 and 240 are the fixed fields (96 bytes for PE32, 112 for PE32+) plus 16 data
        // directory entries of 8 bytes each. This keeps the security entry read later inside the
        // declared header.
        if (optionalSize < (pe32 ? 224 : 240))
        {
            CRYPTO_TRACE(tracer, kError,
                         std::string("Invalid optional header size (not enough for ") + name +
                             "): " + std::to_string(optionalSize));
            return {};
        }
        // The whole declared optional header must lie in the file, not only its minimum size.
        if (size < optionalEnd)
        {
            CRYPTO_TRACE(tracer, kError,
                         std::string("Truncated ") + name + " file: actual=" + std::to_string(size) +
                             ", required=" + std::to_string(optionalEnd));
            return {};
        }
        return {optionalPos, optionalSize, pe32 ? FileFormatType::Pe32 : FileFormatType::Pe64};
    }
    CRYPTO_TRACE(tracer, kDetail, "Unknown optional header magic: " + Hex(optionalMagic));
    return {};
}

uint32_t PeFormatHelper::GetChecksumOffset(const ImageOptionalHeaderTraits& traits) const
{
    // CheckSum sits at +64 in both formats. Callers receive the offset as uint32_t, hence the
    // range check.
    const uint64_t offset = traits.pos + 64;
    if (offset > UINT32_MAX)
        Catapult<void>::Loose(URX_SOURCE_LOCATION(), "Failed to convert offset to uint32_t: ", offset);
    return static_cast<uint32_t>(offset);
}

FileFormatType PeFormatHelper::GetOptionalPeHeaderChecksum(urx::IIO* io, uint32_t& value) const
{
    const ImageOptionalHeaderTraits traits = GetImageOptionalHeaderTraits(io);
    if (traits.type == FileFormatType::None)
        return FileFormatType::None;
    uint8_t field[4];
    Load(io, GetChecksumOffset(traits), sizeof(field), field);
    value = Le32(field);
    return traits.type;
}

FileFormatType PeFormatHelper::SetOptionalPeHeaderChecksum(urx::IIO* io, uint32_t value) const
{
    const ImageOptionalHeaderTraits traits = GetImageOptionalHeaderTraits(io);
    if (traits.type == FileFormatType::None)
        return FileFormatType::None;
    // Stored little-endian, the byte order Le32 reads back.
    const uint8_t field[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    Store(io, GetChecksumOffset(traits), field, sizeof(field));
    return traits.type;
}

FileFormatType PeFormatHelper::UpdateOptionalPeHeaderChecksum(urx::IIO* io, uint32_t& checksum, uint32_t& offset,
                                                              uint32_t maxBufferSize) const
{
    const ImageOptionalHeaderTraits traits = GetImageOptionalHeaderTraits(io);
    if (traits.type == FileFormatType::None)
        return FileFormatType::None;
    const uint32_t fieldOffset = GetChecksumOffset(traits);

    urx::intrusive_ptr<urx::IIO> base(urx::copy_ref, io);
    io_helper::io_filter::Areas areas;
    // Masks the 4 CheckSum bytes as zeros, so the value already stored does not feed into its own
    // computation.
    areas.push_back(io_helper::io_filter::Area{fieldOffset, 4, 0});
    urx::intrusive_ptr<urx::IIO> masked =
        io_helper::io_filter::CreateReadOnlyIoWithExcludedAreas(std::move(base), areas);

    const urx::file_size_t size = SizeOf(masked.get());
    // A |maxBufferSize| of 0 is treated as 1, and the buffer is never larger than the file.
    const uint32_t piece = std::max<uint32_t>(maxBufferSize, 1);
    urx::types::vector_t<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(piece, size)));
    PeCheckSumCalculator calculator(size);
    for (uint64_t at = 0; at < size;)
    {
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(piece, size - at));
        Load(masked.get(), at, count, buffer.data());
        for (uint32_t i = 0; i < count; ++i)
            calculator.HandleSingleByte(at + i, buffer[i]);
        at += count;
    }
    const uint32_t sum = calculator.TakeChecksum();
    // The read-only wrapper is released, and the field is then written through |io| itself, since
    // the wrapper refuses writes.
    masked.reset(nullptr);

    const uint8_t field[4] = {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8),
                              static_cast<uint8_t>(sum >> 16), static_cast<uint8_t>(sum >> 24)};
    Store(io, fieldOffset, field, sizeof(field));
    checksum = sum;
    offset = fieldOffset;
    return traits.type;
}

FileFormatType PeFormatHelper::ExtractSignedData(urx::IIO* io, urx::types::blob_t& signedData) const
{
    if (io == nullptr)
        Catapult<void>::Loose(URX_SOURCE_LOCATION(), "Invalid IO");
    urx::ITracer* tracer = GetTracer();
    const ImageOptionalHeaderTraits traits = GetImageOptionalHeaderTraits(io);
    if (traits.type == FileFormatType::None)
        return FileFormatType::None;
    const bool pe32 = traits.type == FileFormatType::Pe32;
    uint8_t count[4];
    // NumberOfRvaAndSizes. The security directory is entry 4, so at least 5 entries are needed.
    Load(io, traits.pos + (pe32 ? 92 : 108), sizeof(count), count);
    const uint32_t rvaCount = Le32(count);
    if (rvaCount <= 4)
    {
        CRYPTO_TRACE(tracer, kDetail,
                     std::string("No security directory. ") + (pe32 ? "PE32" : "PE64") +
                         ", NumberOfRvaAndSizes=" + std::to_string(rvaCount));
        signedData.clear();
        return traits.type;
    }
    uint8_t entry[8];
    // Entry 4 lies 4 * 8 = 32 bytes past the directory start (96 for PE32, 112 for PE32+), giving
    // 128 and 144.
    Load(io, traits.pos + (pe32 ? 128 : 144), sizeof(entry), entry);
    const uint64_t address = Le32(entry);
    const uint64_t length = Le32(entry + 4);
    const uint64_t total = SizeOf(io);
    // Cleared before the checks, so each refusal below returns the format with an empty blob.
    signedData.clear();
    if (address == 0)
    {
        CRYPTO_TRACE(tracer, kDetail, std::string("Empty security directory."));
        return traits.type;
    }
    if (address > total)
    {
        CRYPTO_TRACE(tracer, kError,
                     "Invalid security directory entry position: VirtualAddress=" + std::to_string(address) +
                         ", TotalSize=" + std::to_string(total));
        return traits.type;
    }
    if (length == 0)
    {
        CRYPTO_TRACE(tracer, kDetail, std::string("Zero sized security directory."));
        return traits.type;
    }
    // Compared as total - address, which cannot go below zero after the address check, instead of
    // adding the two values.
    if (length > total - address)
    {
        CRYPTO_TRACE(tracer, kError,
                     "Invalid security directory entry: VirtualAddress=" + std::to_string(address) +
                         ", Size=" + std::to_string(length) + ", TotalSize=" + std::to_string(total));
        return traits.type;
    }
    // The first 8 bytes are the certificate entry header and are skipped; a shorter entry cannot
    // hold that header.
    if (length < 8)
    {
        CRYPTO_TRACE(tracer, kError, "Invalid security directory size: " + std::to_string(length));
        return traits.type;
    }
    CRYPTO_TRACE(tracer, kDetail, "Trying to load signed data, size=" + std::to_string(length - 8));
    // Example: VirtualAddress 0x1000 and Size 0x208 load 0x200 bytes starting at offset 0x1008.
    urx::types::blob_t data(static_cast<size_t>(length - 8));
    Load(io, address + 8, length - 8, data.data());
    signedData = std::move(data);
    return traits.type;
}

void PeCheckSumCalculator::Add(uint32_t word)
{
    m_checksum += word;
    // Folds the carry back into 16 bits: 0xFFFF + 0x0002 = 0x10001 becomes 0x0001 + 0x0001 =
    // 0x0002. Words never exceed 0xFFFF, so one fold per add keeps the sum at or below 0xFFFF.
    if (m_checksum > 0xFFFF)
        m_checksum = (m_checksum >> 16) + (m_checksum & 0xFFFF);
}

void PeCheckSumCalculator::HandleSingleByte(urx::file_pos_t pos, uint8_t byte)
{
    // A byte at an even offset is held as the low half until the next odd offset adds the word.
    // For example, 0x34 at 0 and 0x12 at 1 add 0x1234. Bytes must arrive in offset order.
    if (pos % 2 == 0)
    {
        m_previousByte = byte;
        return;
    }
    Add(static_cast<uint32_t>(byte) * 256 + m_previousByte);
    m_previousByte = 0;
}

void PeCheckSumCalculator::HandleWord(uint8_t low, uint8_t high)
{
    Add(static_cast<uint32_t>(high) * 256 + low);
}

uint32_t PeCheckSumCalculator::TakeChecksum()
{
    // A trailing even-offset byte of an odd-sized image counts as a word whose high half is zero.
    Add(m_previousByte);
    // The image size is added as its low 32 bits.
    const uint32_t result = m_checksum + static_cast<uint32_t>(m_size);
    m_checksum = 0;
    m_previousByte = 0;
    return result;
}

}  // namespace pe_format_helper

namespace util
{

urx::result_t IoHelper::LoadBuffer(urx::IIO* io, urx::file_pos_t begin, urx::file_size_t size, void* buffer)
{
    // A null buffer is allowed only with a zero size.
    if (io == nullptr || (buffer == nullptr && size != 0))
        return urx::result_code::eInvalidArgument;
    urx::file_size_t total = 0;
    urx::result_t result = io->GetSize(total);
    if (result < 0)
        return result;
    // |begin| is checked first so that total - begin cannot wrap; the whole range must lie within
    // the current size.
    if (begin > total || size > total - begin)
        return urx::result_code::eInvalidArgument;
    result = io->Seek(urx::io_seek_method::Begin, static_cast<urx::file_offset_t>(begin), nullptr);
    if (result < 0)
        return result;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (size != 0)
    {
        // Read takes a 32-bit count, so larger loads are split into pieces of at most UINT32_MAX
        // bytes.
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
        uint32_t read = 0;
        result = io->Read(out, piece, read);
        if (result < 0)
            return result;
        // A short read is not retried; it is answered with eOutOfSpace.
        if (read != piece)
            return urx::result_code::eOutOfSpace;
        out += piece;
        size -= piece;
    }
    return urx::result_code::sOk;
}

}  // namespace util
}  // namespace crypto
