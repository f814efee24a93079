// Portable-executable tools over random-access I/O: locate the optional
// header, read and write its CheckSum, recompute the standard PE image
// checksum and store it, and extract the certificate data the security
// directory points to. Format refusals are traced and answered with
// FileFormatType::None; I/O failures are thrown as the framework's check
// exceptions.
#pragma once

#include <cstdint>

#include "intrusive_ptr.h"
#include "urx_interfaces.h"
#include "urx_trace.h"
#include "vector_t.h"

namespace crypto
{
namespace pe_format_helper
{

enum class FileFormatType : uint32_t
{
    None = 0,
    Pe32 = 1,
    Pe64 = 2
};

// ImageOptionalHeaderTraits: where the optional header is, its declared
// size and the format; {0, 0, None} means not a usable PE image.
struct ImageOptionalHeaderTraits
{
    urx::file_pos_t pos = 0;
    urx::file_size_t size = 0;
    FileFormatType type = FileFormatType::None;
};

// CreatePrefixTracer: the helper's tracer, prefixed "crypt.common".
urx::intrusive_ptr<urx::ITracer> CreatePrefixTracer(urx::intrusive_ptr<urx::ITracer> tracer);

// Traces through the prefix tracer it makes of the tracer it is given.
class PeFormatHelper : public urx::trace::TracerProviderBase
{
public:
    explicit PeFormatHelper(urx::intrusive_ptr<urx::ITracer> tracer);

    // GetOptionalPeHeaderChecksum: the CheckSum field (value untouched when
    // not PE).
    FileFormatType GetOptionalPeHeaderChecksum(urx::IIO* io, uint32_t& value) const;
    // SetOptionalPeHeaderChecksum: writes the CheckSum field.
    FileFormatType SetOptionalPeHeaderChecksum(urx::IIO* io, uint32_t value) const;
    // UpdateOptionalPeHeaderChecksum: recomputes the image checksum with the
    // field read as zeros, stores it and outputs it with the field's offset;
    // reads at most |maxBufferSize| bytes at a time. Outputs untouched when
    // not PE.
    FileFormatType UpdateOptionalPeHeaderChecksum(urx::IIO* io, uint32_t& checksum, uint32_t& offset,
                                                  uint32_t maxBufferSize) const;
    // ExtractSignedData: the certificate data of the security directory
    // (after the 8-byte entry header), or empty; untouched when not PE.
    FileFormatType ExtractSignedData(urx::IIO* io, urx::types::blob_t& signedData) const;

    ImageOptionalHeaderTraits GetImageOptionalHeaderTraits(urx::IIO* io) const;

private:
    uint32_t GetChecksumOffset(const ImageOptionalHeaderTraits& traits) const;
};

// PeCheckSumCalculator: the PE/COFF image checksum. Bytes pair by file
// offset, an even-offset byte as the low half and the next odd-offset byte as
// the high half of a 16-bit word; the sum is folded to 16 bits as it goes;
// the image size is added at the end.
class PeCheckSumCalculator
{
public:
    explicit PeCheckSumCalculator(urx::file_size_t size) : m_size(size) {}

    void HandleSingleByte(urx::file_pos_t pos, uint8_t byte);
    void HandleWord(uint8_t low, uint8_t high);
    // TakeChecksum: the checksum; the calculator starts again afterwards.
    uint32_t TakeChecksum();

private:
    void Add(uint32_t word);

    const urx::file_size_t m_size;
    uint32_t m_checksum = 0;
    uint8_t m_previousByte = 0;
};

}  // namespace pe_format_helper

namespace util
{

class IoHelper
{
public:
    // LoadBuffer: reads |size| bytes at |begin|. eInvalidArgument for a null
    // I/O, a null buffer with a size, or a range outside the I/O's size;
    // eOutOfSpace for a short read; errors of the I/O are returned.
    static urx::result_t LoadBuffer(urx::IIO* io, urx::file_pos_t begin, urx::file_size_t size, void* buffer);
};

}  // namespace util
}  // namespace crypto
