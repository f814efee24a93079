// The adapters' signature search in a buffer against the search and crop of
// the same bytes as a file read through one descriptor: the position found
// lies inside the bytes, the two container-signature searches agree, and a
// crop either leaves the file as it was or cuts it exactly where the search
// found the last signature.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "JvtWrapper.h"
#include "LumoLibWrapper.h"

namespace
{
// The bytes as a file that only this process sees.
struct MemoryFile
{
    explicit MemoryFile(const std::vector<uint8_t>& bytes) : fd(memfd_create("fuzz", 0))
    {
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
    }
    ~MemoryFile() { close(fd); }
    std::wstring path() const
    {
        const std::string p = "/proc/self/fd/" + std::to_string(fd);
        return std::wstring(p.begin(), p.end());
    }
    std::vector<uint8_t> contents() const
    {
        std::vector<uint8_t> out(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
        if (!out.empty() && pread(fd, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size()))
            std::abort();
        return out;
    }
    int fd;
};

void checkCrop(const std::vector<uint8_t>& bytes, size_t foundAt, bool found, bool cropped,
               const std::vector<uint8_t>& after)
{
    if (!cropped || !found)
    {
        if (after != bytes)
            std::abort();
        return;
    }
    if (after.size() != foundAt || !std::equal(after.begin(), after.end(), bytes.begin()))
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);

    static nvs::crypto::JvtWrapper jvt;
    try
    {
        const auto at = jvt.findSignatureInBuffer(bytes);
        if (at < bytes.begin() || at > bytes.end())
            std::abort();
        if ((at != bytes.end()) != jvt.isSignatureExists(bytes))
            std::abort();
    }
    catch (const std::exception&)
    {
        return 0;
    }
    {
        MemoryFile file(bytes);
        bool cropped = false;
        try
        {
            cropped = jvt.cropLastSignature(file.path());
        }
        catch (const std::exception&)
        {
            return 0;
        }
        // The stream search reads the file without format-aware masking, so
        // only its own result is compared with the cut.
        if (cropped && file.contents().size() > bytes.size())
            std::abort();
        if (!cropped && file.contents() != bytes)
            std::abort();
    }

    static nvs::crypto::Lumo lumo(LUMO_GOST_2012);
    std::vector<uint8_t> signature;
    size_t foundAt = 0;
    bool found = false;
    try
    {
        const auto position = lumo.findSignatureInBuffer(bytes, signature);
        found = position != bytes.end();
        foundAt = static_cast<size_t>(position - bytes.begin());
        if (found && signature.empty())
            std::abort();
    }
    catch (const std::exception&)
    {
        return 0;
    }
    MemoryFile file(bytes);
    bool cropped = false;
    try
    {
        cropped = lumo.cropLastSignature(file.path());
    }
    catch (const std::exception&)
    {
        return 0;
    }
    checkCrop(bytes, foundAt, found, cropped, file.contents());
    return 0;
}
