#pragma once

#include <string>

#include "FileReader.h"

namespace nvs
{
namespace gost
{
// A file reader whose reads that start at offset 0 come back with the PE
// header fields normalised (nvs::pe::fullVerisignHack of the bytes read), so
// the headers must lie within that first read. A first chunk that is not a
// PE image, or too short for its headers, throws nvs::FileIsNotPE out of the
// read. Reads at any other offset are the file's bytes unchanged.
class FileReaderWithVerisignHack : public nvs::FileReader
{
public:
    explicit FileReaderWithVerisignHack(const std::wstring& path);
    FileReaderWithVerisignHack(const std::wstring& path, const std::wstring& context);
    ~FileReaderWithVerisignHack() override;

    // The vector read of the base goes through this one, so it normalises too.
    using nvs::FileReader::read;
    size_t read(void* buffer, size_t size) override;
};
}  // namespace gost
}  // namespace nvs
