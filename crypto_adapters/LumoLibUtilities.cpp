// The key-registry instance's signature, key and registry utilities: each
// wraps one library call or a short sequence of them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <boost/scope_exit.hpp>
#include <boost/system/error_code.hpp>

#include "Conversion.h"
#include "FileOperations.h"
#include "HashStreamUtils.h"
#include "LumoLibException.h"
#include "LumoLibWrapper.h"

namespace nvs
{
namespace crypto
{
namespace
{
namespace fs = boost::filesystem;

// Hands a block back to the library's allocator; unique_ptr never calls its deleter for a null
// pointer, so a call that produced no buffer needs no separate check.
struct LumoFree
{
    void operator()(void* block) const { LUMO_Free(block); }
};
using LumoBuffer = std::unique_ptr<void, LumoFree>;

// Copies library-owned bytes into memory the caller owns; a null pointer or a zero size gives an
// empty vector without reading anything.
std::vector<unsigned char> copyOf(const void* data, uint32_t size)
{
    if (data == nullptr || size == 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

// errno is read when the exception is built, so this must be called straight after the failing
// system call, before anything else can change errno.
[[noreturn]] void throwErrno(const std::string& what, const std::string& path)
{
    throw fs::filesystem_error(what, fs::path(path),
                               boost::system::error_code(errno, boost::system::system_category()));
}

// A file descriptor closed on every path; close errors of a read-only use
// do not matter.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        // A negative descriptor, from a failed open or left by close(), is not closed again.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports whether the close succeeded (for writes, the
    // last chance to learn of a failed flush).
    bool close()
    {
        // The descriptor is marked closed before ::close runs, so the destructor never closes it a
        // second time, whatever the result.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Read callback over a descriptor: the library reads the file from the
// start after each LUMO_CB_BEGIN.
struct DescriptorSource
{
    int fd;
    // The offset of the next read; pread takes it explicitly, so the descriptor's own file offset
    // is never moved.
    off_t position;
};

int32_t descriptorCallback(void* context, void* buffer, uint32_t size, uint32_t command)
{
    auto* source = static_cast<DescriptorSource*>(context);
    if (source == nullptr)
        return -1;
    if (command == LUMO_CB_BEGIN)
    {
        source->position = 0;
        return 0;
    }
    // Any command other than begin and read is answered with zero and does nothing.
    if (command != LUMO_CB_READ)
        return 0;
    // The cap keeps the byte total within the int32_t return. With a request of 8192 bytes and
    // 3000 left in the file, the loop reads 3000, gets 0 from the next pread, and returns 3000.
    const size_t limit = std::min<size_t>(size, INT32_MAX);
    size_t done = 0;
    while (done < limit)
    {
        const ssize_t n = ::pread(source->fd, static_cast<char*>(buffer) + done, limit - done, source->position);
        if (n < 0)
        {
            // An interrupted read is retried at the same offset; any other error returns -1, even
            // if some bytes were already read.
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
        source->position += n;
    }
    return static_cast<int32_t>(done);
}

// Reads one object of the list by id: the size first, then the bytes. The
// library's own code is not what the caller needs: either failure means the
// registry did not give the object it listed.
std::vector<unsigned char> readListObject(HLUMOLIST list, HLUMOLISTOBJ object)
{
    static const std::string kContext = "LUMO_ParList_GetObject failed";
    const uint32_t id = LUMO_ParList_GetObjectId(list, object);
    uint32_t size = 0;
    // The first call passes no buffer and only learns the size; the second fills a buffer of that
    // size.
    if (LUMO_ParList_GetObject(list, id, nullptr, &size) == nullptr)
        checkLumoResult(LUMO_ERR_INVALID_REG_FILE, kContext);
    std::vector<unsigned char> bytes(size);
    if (LUMO_ParList_GetObject(list, id, bytes.data(), &size) == nullptr)
        checkLumoResult(LUMO_ERR_INVALID_REG_FILE, kContext);
    // The second call may report fewer bytes than the first; the vector shrinks to that count and
    // is never grown past what was allocated.
    bytes.resize(std::min<size_t>(size, bytes.size()));
    return bytes;
}

// Writes |bytes| to a new file beside |path|, flushes it to disk and renames
// it over |path|: until the rename the old file stays as it was, and after it
// the new one is whole. The temporary file is removed on failure.
void replaceFileContents(const std::string& path, const std::vector<unsigned char>& bytes)
{
    const fs::path target(path);
    fs::path directory = target.parent_path();
    // A bare file name has an empty parent, so the current directory is used for both the template
    // and the later directory fsync.
    if (directory.empty())
        directory = ".";
    // For /data/keys.reg the template is /data/.keys.reg.XXXXXX, so the temporary file sits in the
    // target's directory and the rename stays in that directory.
    std::string pattern = (directory / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor temp(::mkstemp(pattern.data()));
    if (temp.get() < 0)
        throwErrno("Cannot create a temporary file for", path);
    bool done = false;
    // Until done is set, any exit, including an exception, unlinks the temporary file; once the
    // rename has made it the registry, nothing is unlinked.
    BOOST_SCOPE_EXIT_ALL(&)
    {
        if (!done)
            ::unlink(pattern.c_str());
    };

    // The registry keeps the permissions it had; a new one gets the usual
    // permissions of a new file (mkstemp's are private).
    struct stat old;
    mode_t mode = 0;
    if (::stat(path.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    else
    {
        // The umask can only be read by setting it, so it is set to zero and restored at once;
        // with a mask of 022 the new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(temp.get(), mode) != 0)
        throwErrno("Cannot set the permissions of a temporary file for", path);

    size_t written = 0;
    while (written < bytes.size())
    {
        // write may accept fewer bytes than asked; the loop continues from where it stopped until
        // every byte is written, retrying on EINTR.
        const ssize_t n = ::write(temp.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            throwErrno("Cannot write the registry", path);
        }
        written += static_cast<size_t>(n);
    }
    // The data is on disk before the rename, so the registry's name never points at a file whose
    // contents were not yet written out.
    if (::fsync(temp.get()) != 0)
        throwErrno("Cannot flush the registry", path);
    // Closing before the rename reports a deferred write error while the old registry is still in
    // place.
    if (!temp.close())
        throwErrno("Cannot close the registry", path);
    if (::rename(pattern.c_str(), path.c_str()) != 0)
        throwErrno("Cannot replace the registry", path);
    done = true;

    // Makes the rename itself durable; the registry is already whole either
    // way, so a failure here is not reported.
    Descriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        (void)::fsync(dir.get());
}
}  // namespace

std::vector<unsigned char> Lumo::getMasterKey() const
{
    const uint8_t* key = nullptr;
    uint32_t size = 0;
    checkLumoResult(LUMO_GetMasterKey(m_hLumo, &key, &size), "LUMO_GetMasterKey failed");
    // The library's own constant data: copied, never released.
    return copyOf(key, size);
}

void Lumo::verifyNVRegistryFile(const std::vector<unsigned char>& registry) const
{
    static const std::string kContext =
        "LUMO_CheckObjectsUsingInsideSignAndKeyRegsList failed during verifyNVRegistryFile operation";
    // The list gets a local copy of the registry, and toLumoSize is called only for its check: an
    // oversized buffer throws before the list is built.
    std::vector<unsigned char> bytes = registry;
    toLumoSize(bytes.size(), kContext);
    LumoList list(true);
    list.addBufferedObject(0, bytes, nullptr, nullptr);
    // Any result but LUMO_ERR_OK throws, a signature that does not verify included, so a normal
    // return is the only sign of success.
    checkLumoResult(LUMO_CheckObjectsUsingInsideSignAndKeyRegsList(m_hLumo, list, LUMO_REG_TYPE_NV_KEY, nullptr),
                    kContext);
}

std::vector<unsigned char> Lumo::signOneObjectToObjectBySignBuffer(const std::vector<unsigned char>& signature,
                                                                   const std::vector<unsigned char>& object) const
{
    static const std::string kContext = "LUMO_SignOneObjectToObjectBySignBuffer failed for buffered object";
    const uint32_t signatureSize = toLumoSize(signature.size(), kContext);
    std::vector<unsigned char> bytes = object;
    toLumoSize(bytes.size(), kContext);
    LumoList list(true);
    list.addBufferedObject(0, bytes, nullptr, nullptr);
    void* out = nullptr;
    uint32_t outSize = 0;
    const uint32_t result =
        LUMO_SignOneObjectToObjectBySignBuffer(m_hLumo, list, signature.data(), signatureSize, &out, &outSize);
    // The output buffer is owned before the result is checked, so it is freed whether
    // checkLumoResult throws or the bytes are copied out.
    LumoBuffer owner(out);
    checkLumoResult(result, kContext);
    return copyOf(owner.get(), outSize);
}

bool Lumo::checkBufferByPublicKey(const std::vector<unsigned char>& data, const std::vector<unsigned char>& signature,
                                  const std::vector<unsigned char>& publicKey) const
{
    // A failed conversion or hash throws; false comes back only when the library rejects the
    // signature in checkRawSignature.
    const std::vector<unsigned char> raw = convertSignatureToRawFormat(signature);
    const std::vector<unsigned char> hash = getBlobHash(data);
    return checkRawSignature(hash, raw, publicKey);
}

bool Lumo::checkRawSignature(const std::vector<unsigned char>& hash, const std::vector<unsigned char>& signature,
                             const std::vector<unsigned char>& publicKey) const
{
    static const std::string kContext = "NVS_CheckRawSignature failed";
    // Each of the three sizes is checked before the library is called; any one over 32 bits throws
    // with this context.
    const uint32_t result = LUMO_CheckRawSignature(m_hLumo, signature.data(), toLumoSize(signature.size(), kContext),
                                                   hash.data(), toLumoSize(hash.size(), kContext), publicKey.data(),
                                                   toLumoSize(publicKey.size(), kContext));
    // LUMO_ERR_INVALID_SIGN is a verdict, not a failure, and becomes false; every other non-OK
    // code throws.
    if (result == LUMO_ERR_INVALID_SIGN)
        return false;
    checkLumoResult(result, kContext);
    return true;
}

void Lumo::saveKeyToKeyReg(const LumoList& list, uint32_t objectsType, uint32_t keyType,
                           const std::vector<unsigned char>& key, const std::wstring& registryPath) const
{
    const std::string path = nvs::convert(registryPath, 0);
    // The type is printed as signed, so an objectsType of 4294967295 appears as -1 in the message.
    const std::string context = "LUMO_SaveKeyToKeyReg failed on objectsType " +
                                std::to_string(static_cast<int32_t>(objectsType)) + " for file " + path;
    std::vector<unsigned char> existing;
    // A missing registry file is not an error: the library then gets a null pointer and size zero
    // in place of the old registry, and likewise for an empty key.
    if (fs::exists(fs::path(path)))
        existing = nvs::loadFileToByteSeq(path, std::string(), SIZE_MAX, true);

    const uint32_t keySize = toLumoSize(key.size(), context);
    const uint32_t existingSize = toLumoSize(existing.size(), context);
    void* out = nullptr;
    uint32_t outSize = 0;
    const uint32_t result =
        LUMO_SaveKeyToBufferedKeyReg(m_hLumo, list, objectsType, keyType, key.empty() ? nullptr : key.data(), keySize,
                                     existing.empty() ? nullptr : existing.data(), existingSize, &out, &outSize);
    LumoBuffer owner(out);
    checkLumoResult(result, context);
    const std::vector<unsigned char> registry = copyOf(owner.get(), outSize);
    // The library's buffer is freed once its bytes are copied, so it is not held during the disk
    // writes.
    owner.reset();
    // The file on disk changes only here, after the library call succeeded; any earlier failure
    // leaves it as it was.
    replaceFileContents(path, registry);
}

bool Lumo::compareRegistries(const std::vector<unsigned char>& first, const std::vector<unsigned char>& second) const
{
    static const std::string kContext = "LUMO_CompareObjectsIgnoreSign failed during compareRegistries operation";
    std::vector<unsigned char> a = first;
    std::vector<unsigned char> b = second;
    toLumoSize(a.size(), kContext);
    toLumoSize(b.size(), kContext);
    LumoList list(true);
    list.addBufferedObject(0, a, nullptr, nullptr);
    list.addBufferedObject(0, b, nullptr, nullptr);
    const uint32_t result = LUMO_CompareObjectsIgnoreSign(m_hLumo, list);
    // LUMO_ERR_OBJECTS_NOT_EQUAL is the answer false; any other non-OK code throws.
    if (result == LUMO_ERR_OBJECTS_NOT_EQUAL)
        return false;
    checkLumoResult(result, kContext);
    return true;
}

std::vector<unsigned char> Lumo::hashObjectsToHashRegistry(const LumoList& list, uint32_t objectsType,
                                                           bool special) const
{
    void* out = nullptr;
    uint32_t outSize = 0;
    // The bool goes to the library as 1 or 0; extractHashRegistryOrDefault turns it back with flag
    // != 0.
    const uint32_t result = LUMO_HashObjectsToRegBuffer(m_hLumo, list, objectsType, special ? 1 : 0, &out, &outSize);
    LumoBuffer owner(out);
    checkLumoResult(result, "LUMO_HashObjectsToRegBuffer failed");
    return copyOf(owner.get(), outSize);
}

std::shared_ptr<LumoList> Lumo::extractHashRegistryOrDefault(const std::vector<unsigned char>& registry,
                                                             uint32_t& objectsType, bool& special) const
{
    static const std::string kContext = "LUMO_GetHashesFromHashRegBuffer failed";
    // For an empty registry the new list is returned at once, with objectsType and special left
    // exactly as the caller passed them.
    auto list = std::make_shared<LumoList>(registry.empty());
    if (registry.empty())
        return list;
    const uint32_t size = toLumoSize(registry.size(), kContext);
    uint32_t flag = 0;
    // The library may create the list before it fails; the object owns it
    // from then on either way.
    checkLumoResult(LUMO_GetHashesFromHashRegBuffer(m_hLumo, registry.data(), size, *list, &objectsType, &flag),
                    kContext);
    special = flag != 0;
    return list;
}

std::vector<unsigned char> Lumo::getKeyFromKeyRegBuffer(HLUMOLIST params, uint32_t objectsType, uint32_t keyType,
                                                        const std::vector<unsigned char>& registry) const
{
    static const std::string kContext = "LUMO_GetKeysFromKeyRegBuffer failed";
    const uint32_t size = toLumoSize(registry.size(), kContext);
    LumoList keys(false);
    checkLumoResult(LUMO_GetKeysFromKeyRegBuffer(m_hLumo, params, objectsType, keyType, registry.data(), size, keys),
                    kContext);
    // Only the first key in the list is returned; any further matches are ignored.
    HLUMOLISTOBJ first = LUMO_ParList_GetFirstObject(keys);
    // The call itself succeeded: what failed is that no key matched.
    if (first == nullptr)
        throw LumoLibException("Failed to find key: " + getLumoErrorText(LUMO_ERR_KEY_NOT_FOUND));
    return readListObject(keys, first);
}

std::vector<unsigned char> Lumo::getRegistryContents(const std::vector<unsigned char>& registry, bool& special) const
{
    uint32_t objectsType = 0;
    std::shared_ptr<LumoList> list = extractHashRegistryOrDefault(registry, objectsType, special);
    std::vector<unsigned char> contents;
    // Empty input gives empty output and leaves special unchanged, matching the early return in
    // extractHashRegistryOrDefault.
    if (registry.empty())
        return contents;
    // Objects are joined in list order with nothing between them: objects of 3 and 5 bytes give 8
    // bytes, and their boundaries are not kept.
    for (HLUMOLISTOBJ object = LUMO_ParList_GetFirstObject(*list); object != nullptr;
         object = LUMO_ParList_GetNextObject(*list, object))
    {
        const std::vector<unsigned char> bytes = readListObject(*list, object);
        contents.insert(contents.end(), bytes.begin(), bytes.end());
    }
    return contents;
}

std::vector<unsigned char>::const_iterator Lumo::findSignatureInBuffer(const std::vector<unsigned char>& buffer,
                                                                       std::vector<unsigned char>& signature) const
{
    std::shared_ptr<nvs::Stream> stream = nvs::utils::createStreamRef(buffer);
    std::vector<unsigned char> workBuffer(WorkBufferSize);
    void* found = nullptr;
    uint32_t foundSize = 0;
    uint64_t position = 0;
    const uint32_t result =
        LUMO_FindSignatureByBuffer(m_hLumo, workBuffer.data(), static_cast<uint32_t>(workBuffer.size()),
                                   &LUMO_GetBuffer_CallBack_ForStream, &stream, &found, &foundSize, &position);
    LumoBuffer owner(found);
    // A missing signature is an answer, not an error: end() is returned and signature is left
    // untouched.
    if (result == LUMO_ERR_SIGN_NOT_FOUND)
        return buffer.end();
    if (result != LUMO_ERR_OK)
        throw LumoLibException("Failed to perform searching LUMO signature: " + getLumoErrorText(result));
    // A position outside the buffer would make an iterator past its end.
    if (position > buffer.size())
        throw LumoLibException("Failed to perform searching LUMO signature: " +
                               getLumoErrorText(LUMO_ERR_OUT_OF_RANGE));
    signature = copyOf(owner.get(), foundSize);
    // The iterator points at the byte offset the library reported, already checked against the
    // buffer's size.
    return buffer.begin() + static_cast<std::ptrdiff_t>(position);
}

bool Lumo::cropLastSignature(const std::wstring& path) const
{
    const std::string utf8 = nvs::convert(path, 0);
    // One descriptor for the search and the cut: a path swapped in between
    // cannot make the cut land on another file.
    Descriptor file(::open(utf8.c_str(), O_RDWR | O_CLOEXEC));
    if (file.get() < 0)
        throwErrno("Cannot open the file", utf8);

    uint64_t position = 0;
    uint32_t signatureSize = 0;
    {
        // The source and the found signature bytes live only for the search; the cut below needs
        // only position and size.
        DescriptorSource source{file.get(), 0};
        std::vector<unsigned char> workBuffer(WorkBufferSize);
        void* found = nullptr;
        const uint32_t result =
            LUMO_FindSignatureByBuffer(m_hLumo, workBuffer.data(), static_cast<uint32_t>(workBuffer.size()),
                                       &descriptorCallback, &source, &found, &signatureSize, &position);
        LumoBuffer owner(found);
        // No signature means nothing to crop, which counts as success.
        if (result == LUMO_ERR_SIGN_NOT_FOUND)
            return true;
        if (result != LUMO_ERR_OK)
            throw LumoLibException("Failed to perform searching LUMO signature: " + getLumoErrorText(result));
    }
    // A zero-size signature leaves nothing to cut, so the file is left as it is.
    if (signatureSize == 0)
        return true;

    struct stat info;
    if (::fstat(file.get(), &info) != 0)
        throwErrno("Cannot read the size of", utf8);
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    // The cut is made only when the signature reaches the end of the file. A signature of 100
    // bytes at offset 900 in a 1000-byte file gives 1000, which is not less, so the file is cut to
    // 900 bytes. At offset 500 the sum is 600, data follows it, and false is returned with the
    // file untouched.
    if (position + signatureSize < fileSize)
        return false;
    // The file is cut at the signature's offset, which drops the signature and anything after it.
    if (::ftruncate(file.get(), static_cast<off_t>(position)) != 0)
        throwErrno("Cannot truncate", utf8);
    // Closing here reports a close error, which the destructor's close would ignore.
    if (!file.close())
        throwErrno("Cannot close", utf8);
    return true;
}

std::vector<unsigned char> Lumo::convertSignatureToLumoFormat(const std::vector<unsigned char>& raw) const
{
    static const std::string kContext = "Converting to LUMO Signature failed";
    void* out = nullptr;
    uint32_t outSize = 0;
    // The library allocates the converted signature; the owner frees it after the copy or when the
    // check throws.
    const uint32_t result = LUMO_ConvertSignatureFromRawToInternalFormat(
        m_hLumo, raw.data(), toLumoSize(raw.size(), kContext), &out, &outSize);
    LumoBuffer owner(out);
    checkLumoResult(result, kContext);
    return copyOf(owner.get(), outSize);
}

std::vector<unsigned char> Lumo::convertSignatureToRawFormat(const std::vector<unsigned char>& text) const
{
    static const std::string kContext = "Converting to RAW Signature failed";
    void* out = nullptr;
    uint32_t outSize = 0;
    // This mirrors convertSignatureToLumoFormat: the library's buffer is owned before the check,
    // then copied out and freed.
    const uint32_t result = LUMO_ConvertSignatureFromInternalToRawFormat(
        m_hLumo, text.data(), toLumoSize(text.size(), kContext), &out, &outSize);
    LumoBuffer owner(out);
    checkLumoResult(result, kContext);
    return copyOf(owner.get(), outSize);
}
}  // namespace crypto
}  // namespace nvs
