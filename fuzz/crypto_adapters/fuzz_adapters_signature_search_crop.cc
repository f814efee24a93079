// The adapters' signature search in a buffer against the search and crop of
// the same bytes as a file read through one descriptor: the position found
// lies inside the bytes, the two container-signature searches agree, and a
// crop either leaves the file as it was or cuts it exactly where the search
// found the last signature.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "JvtWrapper.h"
#include "LumoLibWrapper.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;

// The bytes as a file that only this process sees.
struct MemoryFile
{
    explicit MemoryFile(const std::vector<uint8_t>& bytes) : fd(memfd_create("fuzz", 0))
    {
        check(fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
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
        check(out.empty() || pread(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size()));
        return out;
    }
    int fd;
};

void checkCrop(const std::vector<uint8_t>& bytes, size_t foundAt, bool found, bool cropped,
               const std::vector<uint8_t>& after)
{
    if (!cropped || !found)
    {
        nvs_fuzz::checkSameBytes(after, bytes, "file the key-registry crop left as it was");
        return;
    }
    nvs_fuzz::checkEqual(after.size(), foundAt, "size cropped to against where the search found the signature");
    nvs_fuzz::checkSameBytes(after.data(), after.size(), bytes.data(), after.size(), "bytes the crop kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes = nvs_fuzz::Input(data, size).restCopy();

    static nvs::crypto::JvtWrapper jvt;
    try
    {
        const auto at = jvt.findSignatureInBuffer(bytes);
        check(at >= bytes.begin() && at <= bytes.end());
        nvs_fuzz::checkEqual(at != bytes.end(), jvt.isSignatureExists(bytes), "signature found and said to exist");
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
        if (cropped)
            check(file.contents().size() <= bytes.size());
        else
            nvs_fuzz::checkSameBytes(file.contents(), bytes, "file the container-signature crop left as it was");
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
        check(!found || !signature.empty());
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
