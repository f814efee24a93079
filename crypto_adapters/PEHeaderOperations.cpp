/*
 * Implements the header normalisation. Every bound is checked before the first write, so a refused
 * buffer is never partly changed. The file form reads the image's head, normalises it in memory
 * and writes it back.
 */
#include "PEHeaderOperations.h"

#include "FileOperations.h"

namespace nvs
{
FileIsNotPE::FileIsNotPE(const std::string& message) : ExceptionBase(message)
{
}

FileIsNotPE::~FileIsNotPE() = default;

namespace pe
{
namespace
{
const char* const kTooSmall = "Correcting PE Headers failed: The file size is very small";
const char* const kNotPE = "Correcting PE Headers failed: File is not PE";

constexpr uint64_t kLfanewOffset = 0x3C;
// 24 bytes of signature and file header plus the PE32 optional header's 224 give 248; with the
// PE32+ optional header's 240 it is 264.
constexpr uint64_t kPe32HeadersEnd = 248;      // from L: NT headers with the PE32 directories
constexpr uint64_t kPe32PlusHeadersEnd = 264;  // from L: the same for PE32+
constexpr uint64_t kOptionalHeader = 24;       // from L
constexpr uint64_t kCheckSum = 64;             // from O
// The certificate table is data directory 4, with 8-byte entries; directories start at O + 96 in
// PE32 and O + 112 in PE32+, so 96 + 32 = 128 and 112 + 32 = 144.
constexpr uint64_t kPe32CertificateEntry = 128;
constexpr uint64_t kPe32PlusCertificateEntry = 144;

uint32_t readLE16(const uint8_t* p)
{
    return p[0] | (uint32_t(p[1]) << 8);
}
uint32_t readLE32(const uint8_t* p)
{
    return readLE16(p) | (readLE16(p + 2) << 16);
}
void zero32(uint8_t* buffer, uint64_t at)
{
    for (uint64_t i = 0; i < 4; ++i)
        buffer[at + i] = 0;
}
}  // namespace

void veriSignHack(uint8_t* buffer, size_t size, bool checksumOnly)
{
    if (size < kLfanewOffset + 4)
        throw FileIsNotPE(kTooSmall);
    if (readLE16(buffer) != 0x5A4D)
        throw FileIsNotPE(kNotPE);
    // 64-bit: an e_lfanew near 2^32 must not wrap round to a small offset.
    const uint64_t l = readLE32(buffer + kLfanewOffset);
    // This single check covers every PE32 access: the highest byte written is L + 24 + 135 = L +
    // 159, well inside L + 248.
    if (size < l + kPe32HeadersEnd)
        throw FileIsNotPE(kTooSmall);
    if (readLE32(buffer + l) != 0x00004550)
        throw FileIsNotPE(kNotPE);

    const uint64_t o = l + kOptionalHeader;
    switch (readLE16(buffer + o))
    {
    case 0x10B:
        zero32(buffer, o + kCheckSum);
        if (!checksumOnly)
        {
            zero32(buffer, o + kPe32CertificateEntry);
            zero32(buffer, o + kPe32CertificateEntry + 4);
        }
        break;
    case 0x20B:
        // A PE32+ image must hold its longer headers before anything is zeroed.
        if (size < l + kPe32PlusHeadersEnd)
            throw FileIsNotPE(kTooSmall);
        zero32(buffer, o + kCheckSum);
        if (!checksumOnly)
        {
            zero32(buffer, o + kPe32PlusCertificateEntry);
            zero32(buffer, o + kPe32PlusCertificateEntry + 4);
            // The entry 16 bytes before it (the PE32 position) goes too.
            zero32(buffer, o + kPe32CertificateEntry);
            zero32(buffer, o + kPe32CertificateEntry + 4);
        }
        break;
    default:
        break;
    }
}

void fullVerisignHack(uint8_t* buffer, size_t size)
{
    veriSignHack(buffer, size, false);
}

void zeroingChecksum(std::vector<uint8_t>& bytes)
{
    veriSignHack(bytes.data(), bytes.size(), true);
}

void zeroingChecksum(const std::wstring& path)
{
    constexpr size_t kHeadBytes = 1048576;
    std::vector<uint8_t> head = loadFileToByteSeq(path, L"Zeroing checksum", kHeadBytes, false);
    zeroingChecksum(head);
    // Written only after normalisation succeeds, at offset 0 with exactly the bytes read, so a
    // refused file stays unchanged.
    overwriteByteSeqToFile(path, head, 0);
}
}  // namespace pe
}  // namespace nvs
