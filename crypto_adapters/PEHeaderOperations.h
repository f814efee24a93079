#pragma once

// Normalisation of PE image headers before hashing: the optional-header
// CheckSum and the certificate-table entry read as zeros, so that a hash of
// the image does not depend on them.
//
// Fields (PE/COFF, little-endian, offsets from the start of the image):
//   0x00 "MZ"; 0x3C e_lfanew (L, unsigned 32 bits); L "PE\0\0";
//   optional header O = L + 24: magic 0x10B (PE32) or 0x20B (PE32+);
//   O + 64 CheckSum; the certificate-table entry (address, size) at O + 128
//   (PE32) or O + 144 (PE32+).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Exceptions.h"

namespace nvs
{
// The bytes are not a PE image the normalisation can work on. The message is
// the text given, without a prefix.
class FileIsNotPE : public ExceptionBase
{
public:
    explicit FileIsNotPE(const std::string& message);
    ~FileIsNotPE() override;
};

namespace pe
{
// veriSignHack zeroes, in place, the CheckSum and, unless |checksumOnly|, the
// certificate-table entry (for PE32+ also the entry 16 bytes before it). An
// image whose optional-header magic is neither PE32 nor PE32+ is left as it
// is. Throws FileIsNotPE, with the buffer unchanged, when the buffer is too
// short for the headers it reads ("Correcting PE Headers failed: The file size
// is very small") or is not a PE image ("Correcting PE Headers failed: File is
// not PE"). Header offsets are computed in 64 bits, so no e_lfanew can point a
// read or write outside the buffer.
void veriSignHack(uint8_t* buffer, size_t size, bool checksumOnly);
// veriSignHack(buffer, size, false).
void fullVerisignHack(uint8_t* buffer, size_t size);
// The CheckSum only.
void zeroingChecksum(std::vector<uint8_t>& bytes);
// Zeroes the CheckSum of the file at |path|: its first MiB (or less) is read,
// normalised and written back over the start; the rest is untouched. File
// errors are the file functions' exceptions.
void zeroingChecksum(const std::wstring& path);
}  // namespace pe
}  // namespace nvs
