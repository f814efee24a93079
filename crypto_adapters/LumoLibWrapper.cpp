/*
 * Wraps the key-registry library for hashing and signature checks. Each Lumo object holds one
 * library instance of a GOST generation, created after a process-wide one-time initialisation.
 * Data reaches the library through lists of buffered objects whose read callbacks pull file or
 * stream bytes through a work buffer. The reader, the work buffer and the list must therefore
 * outlive the library call that reads them. Hashes come back as library-allocated buffers that
 * LumoBuffer owns right after the call, then copies into vectors and frees. Checks prepare a
 * registry set first, then verify objects against it and map the library's result codes to results
 * or exceptions.
 */
#include "LumoLibWrapper.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

#include <boost/thread/once.hpp>

#include "FileReader.h"
#include "FileReaderWithVerisignHack.h"
#include "HashStreamUtils.h"
#include "LumoLibException.h"
#include "PEHeaderOperations.h"

namespace nvs
{
namespace crypto
{
// Guards the one-time creation of s_lumoLibInitializer below; the shared pointer keeps the
// initializer alive for the rest of the process.
boost::once_flag Lumo::s_lumoInitFlag = BOOST_ONCE_INIT;
std::shared_ptr<LumoLibInitializer> Lumo::s_lumoLibInitializer;

namespace
{
// Releases a buffer the library handed out, on every path.
struct LumoFree
{
    void operator()(void* block) const { LUMO_Free(block); }
};
using LumoBuffer = std::unique_ptr<void, LumoFree>;

// Copies |size| bytes out of the library buffer; hashObjectByList and getBufferHash check the
// buffer for null before calling this.
std::vector<unsigned char> copyOf(const LumoBuffer& buffer, uint32_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer.get());
    return std::vector<unsigned char>(bytes, bytes + size);
}

// GOST94 pairs with the 2001 signature generation; any other digest throws here, before the
// delegating constructor reaches initialize.
LUMO_GOST kindOf(const nvs::DigestAlgorithm& algorithm)
{
    if (algorithm == nvs::DigestAlgorithm::GOST2012)
        return LUMO_GOST_2012;
    if (algorithm == nvs::DigestAlgorithm::GOST94)
        return LUMO_GOST_2001;
    throw std::invalid_argument("Invalid digest algorithm: " + algorithm.toStringA());
}

// The returned shared_ptr owns the reader, so the raw pointer later handed to the read callback
// stays valid while the caller holds it.
std::shared_ptr<nvs::IFileReader> openReader(const std::wstring& path, bool useVerisignHack)
{
    if (useVerisignHack)
        return std::make_shared<nvs::gost::FileReaderWithVerisignHack>(path);
    return std::make_shared<nvs::FileReader>(path, true);
}

// A read count the library can take: at most what was asked and what a
// signed 32-bit count holds.
size_t readLimit(uint32_t size)
{
    // For example, 0x100000 passes unchanged, while a size above 2^31-1 is cut to INT32_MAX so the
    // callback's int32_t return can hold any count.
    return std::min<size_t>(size, INT32_MAX);
}
}  // namespace

// Every constructor ends here; initialize throws when no instance is made, so a constructed Lumo
// always holds a non-null handle.
Lumo::Lumo(LUMO_GOST kind)
{
    initialize(kind);
}

Lumo::Lumo(const nvs::DigestAlgorithm& algorithm) : Lumo(kindOf(algorithm))
{
}

Lumo::Lumo(const nvs::gost::GostSignatureAlgorithm& algorithm)
    : Lumo(algorithm.getGost2012() ? LUMO_GOST_2012 : LUMO_GOST_2001)
{
}

// The delete result is ignored because a destructor has no way to report it.
Lumo::~Lumo()
{
    (void)LUMO_Instance_Delete(m_hLumo);
}

void Lumo::initialize(LUMO_GOST kind)
{
    // Runs the lambda at most once per process; the null check inside keeps an initializer that is
    // already set.
    boost::call_once(s_lumoInitFlag,
                     []
                     {
                         if (!s_lumoLibInitializer)
                             s_lumoLibInitializer = std::make_shared<LumoLibInitializer>();
                     });
    m_hLumo = LUMO_Instance_Create(kind);
    // An object without an instance would fail every call later, far from
    // the cause; it is not made at all.
    if (m_hLumo == nullptr)
        throw LumoLibException("LUMO_Instance_Create failed for GOST generation " +
                               std::to_string(static_cast<int>(kind)));
}

// ---- read callbacks ------------------------------------------------------------

int32_t Lumo::LUMO_GetBuffer_CallBack_ForFileReader(void* context, void* buffer, uint32_t size, uint32_t command)
{
    try
    {
        // The context is the raw IFileReader pointer given when the object was added to the list;
        // the reader must stay alive while the library reads.
        auto* reader = static_cast<nvs::IFileReader*>(context);
        if (reader == nullptr)
            return -1;
        switch (command)
        {
        case LUMO_CB_BEGIN:
            // BEGIN rewinds, so every pass the library makes over the object starts again at byte
            // 0.
            reader->rewind();
            return 0;
        case LUMO_CB_READ:
        {
            const size_t limit = readLimit(size);
            const size_t count = reader->read(buffer, limit);
            // A count larger than the one asked for cannot be reported, so it becomes a read
            // error.
            return count <= limit ? static_cast<int32_t>(count) : -1;
        }
        default:
            return 0;
        }
    }
    catch (...)
    {
        // No exception may unwind through the library's C frames; each one becomes -1.
        return -1;
    }
}

int32_t Lumo::LUMO_GetBuffer_CallBack_ForStream(void* context, void* buffer, uint32_t size, uint32_t command)
{
    try
    {
        // Here the context points at the shared_ptr itself, not at the Stream, so callers pass
        // &stream and keep that local alive during the call.
        auto* stream = static_cast<std::shared_ptr<nvs::Stream>*>(context);
        if (stream == nullptr || !*stream)
            return -1;
        switch (command)
        {
        case LUMO_CB_BEGIN:
            (*stream)->rewind();
            return 0;
        case LUMO_CB_READ:
        {
            // Straight into the library's buffer: no chunk of the work
            // buffer's size is made for every read.
            const size_t limit = readLimit(size);
            const size_t count = (*stream)->readInto(static_cast<uint8_t*>(buffer), limit);
            if (count > limit)
                return -1;
            return static_cast<int32_t>(count);
        }
        default:
            return 0;
        }
    }
    catch (...)
    {
        return -1;
    }
}

// ---- hashing -----------------------------------------------------------------------

std::vector<unsigned char> Lumo::getFileHash(const std::wstring& path, bool useVerisignHack, bool mixName,
                                             const std::wstring& nameOverride) const
{
    // Declared in this order so that the list goes first, then the work
    // buffer it points at, then the reader it calls.
    std::shared_ptr<nvs::IFileReader> reader = openReader(path, useVerisignHack);
    WorkBuffer workBuffer(WorkBufferSize);
    LumoList list(true);
    HLUMOLISTOBJ object = list.addBufferedObject(0, workBuffer, &LUMO_GetBuffer_CallBack_ForFileReader, reader.get());
    // With an empty override the path itself is mixed in; for example, nameOverride L"" mixes
    // |path|.
    if (mixName)
        list.addUnicodeFilenameToHash(nameOverride.empty() ? path : nameOverride, object);
    return hashObjectByList(list);
}

std::vector<unsigned char> Lumo::hashObjectByList(const LumoList& list) const
{
    static const std::string kContext = "LUMO_HashObjectByList failed";
    void* hash = nullptr;
    uint32_t size = 0;
    const uint32_t result = LUMO_HashObjectByList(m_hLumo, list, &hash, &size);
    // The buffer is owned before the result is checked, so it is freed even when checkLumoResult
    // throws.
    LumoBuffer owner(hash);
    checkLumoResult(result, kContext);
    // The library answers OK without a hash when no object of the list can
    // be hashed.
    if (!owner)
        checkLumoResult(LUMO_ERR_HASH_NOT_FOUND, kContext);
    return copyOf(owner, size);
}

std::vector<unsigned char> Lumo::getBufferHash(const void* data, size_t size) const
{
    static const std::string kContext = "LUMO_HashObjectByBuffer failed during getBufferHash operation";
    // Sizes beyond 32 bits are refused here rather than truncated to the library's uint32_t size.
    const uint32_t size32 = toLumoSize(size, kContext);
    void* hash = nullptr;
    uint32_t hashSize = 0;
    // Without a callback the library only reads the buffer.
    const uint32_t result =
        LUMO_HashObjectByBuffer(m_hLumo, const_cast<void*>(data), size32, nullptr, nullptr, &hash, &hashSize);
    LumoBuffer owner(hash);
    checkLumoResult(result, kContext);
    if (!owner)
        checkLumoResult(LUMO_ERR_HASH_NOT_FOUND, kContext);
    return copyOf(owner, hashSize);
}

std::vector<unsigned char> Lumo::getMessageHash(const std::string& text) const
{
    // Hashes the string's bytes without a terminating null; blobs go the same way below.
    return getBufferHash(text.data(), text.size());
}

std::vector<unsigned char> Lumo::getBlobHash(const std::vector<unsigned char>& blob) const
{
    return getBufferHash(blob.data(), blob.size());
}

// ---- checks --------------------------------------------------------------------------

void Lumo::checkObjects(const LumoList& list)
{
    static const std::string kPropertyContext = "LUMO_ParList_GetObjectProp failed during checkObjects operation";
    // The registry set must be prepared before the check; here the one list supplies both the
    // registries and the objects.
    checkLumoResult(LUMO_PrepareRegsSet(m_hLumo, list, 0), "LUMO_PrepareRegsSet failed during checkObjects operation");
    const uint32_t result = LUMO_CheckObjectsUsingRegsSet(m_hLumo, list, 0);
    if (result == LUMO_ERR_OK)
        return;

    // The library's walk restarts at the first node with the given low 16
    // bits, so two failed nodes sharing them would make it go round for
    // ever: it ends at an id already visited.
    std::vector<std::string> failedObjects;
    std::set<uint32_t> visited;
    uint32_t objectResult = 0;
    // For example, with failed ids 0x10005 and 0x20005, the walk after 0x20005 returns to 0x10005.
    // The insert rejects that id, which ends the loop.
    for (uint32_t id = LUMO_ParList_GetFirstObjectError(list, &objectResult); id != 0 && visited.insert(id).second;
         id = LUMO_ParList_GetNextObjectError(list, id, &objectResult))
    {
        HLUMOLISTOBJ object = LUMO_ParList_GetObject(list, id, nullptr, nullptr);
        if (object == nullptr)
            continue;
        uint32_t size = 0;
        // The first call, with a null buffer, asks only for the name's size. The second fills a
        // string of that size, and resize keeps only the size the library reports.
        checkLumoResult(LUMO_ParList_GetObjectProp(list, object, ObjectNamePropertyId, nullptr, &size),
                        kPropertyContext);
        std::string name(size, '\0');
        checkLumoResult(LUMO_ParList_GetObjectProp(list, object, ObjectNamePropertyId, name.data(), &size),
                        kPropertyContext);
        name.resize(size);
        failedObjects.push_back(name);
    }
    // Throws even when no failed name was gathered, using the text of the overall result.
    throw LumoLibSignatureNotVerifiedException(getLumoErrorText(result), failedObjects);
}

nvs::common::CheckSignatureResult Lumo::checkObjectByLists(const LumoList& objects, const LumoList& registries)
{
    using nvs::common::CheckSignatureResult;
    checkLumoResult(LUMO_PrepareRegsSet(m_hLumo, registries, 0),
                    "LUMO_PrepareRegsSet failed during checkObject operation");
    const uint32_t result = LUMO_CheckObjectsUsingRegsSet(m_hLumo, objects, 0);
    if (result == LUMO_ERR_OK)
        return CheckSignatureResult(CheckSignatureResult::ResultValid);
    // These two codes mean the signature was checked and failed, so they are an answer rather than
    // an error.
    if (result == LUMO_ERR_INVALID_SIGN || result == LUMO_ERR_NOT_ALL_OBJECTS_FOUND)
        return CheckSignatureResult(CheckSignatureResult::ResultNotValid);
    checkLumoResult(result, "LUMO_CheckObjectsUsingRegsSet failed during checkObject operation");
    return CheckSignatureResult(CheckSignatureResult::ResultNotDefined);  // not reached
}

nvs::common::CheckSignatureResult Lumo::checkSignatureInside(const std::wstring& path, bool useVerisignHack,
                                                             bool mixName, const nvs::gost::PublicKeysBodies& keys)
{
    using nvs::common::CheckSignatureResult;
    // Searching first lets an unsigned file return not found instead of failing inside the check.
    if (!isSignatureExists(path))
        return CheckSignatureResult(CheckSignatureResult::ResultNotFound);

    std::shared_ptr<nvs::IFileReader> reader = openReader(path, useVerisignHack);
    WorkBuffer workBuffer(WorkBufferSize);
    LumoList objects(true);
    HLUMOLISTOBJ object =
        objects.addBufferedObject(0, workBuffer, &LUMO_GetBuffer_CallBack_ForFileReader, reader.get());
    if (mixName)
        objects.addUnicodeFilenameToHash(path, object);

    LumoList registries(true);
    // Registry 1 holds the NV key and registry 2 the operable keys, the ids the header names.
    registries.addBufferedReg(1, keys.getNVKeyBody());
    registries.addBufferedReg(2, keys.getOperableKeysBodies());
    return checkObjectByLists(objects, registries);
}

nvs::common::CheckSignatureResult Lumo::checkSignatureInsideInBuffer(const std::wstring& name,
                                                                     const std::vector<unsigned char>& data,
                                                                     bool useVerisignHack, bool mixName,
                                                                     const nvs::gost::PublicKeysBodies& keys)
{
    using nvs::common::CheckSignatureResult;
    if (!isSignatureExists(data))
        return CheckSignatureResult(CheckSignatureResult::ResultNotFound);

    // The bytes are copied because the in-place rewrite below cannot touch the const input.
    std::vector<unsigned char> bytes = data;
    if (useVerisignHack)
        nvs::pe::fullVerisignHack(bytes.data(), bytes.size());
    // The stream is made over the local copy, which lives until this method returns.
    std::shared_ptr<nvs::Stream> stream = nvs::utils::createStreamRef(bytes);
    WorkBuffer workBuffer(WorkBufferSize);
    LumoList objects(true);
    HLUMOLISTOBJ object = objects.addBufferedObject(16, workBuffer, &LUMO_GetBuffer_CallBack_ForStream, &stream);
    if (mixName)
        objects.addUnicodeFilenameToHash(name, object);

    LumoList registries(true);
    registries.addBufferedReg(1, keys.getNVKeyBody());
    registries.addBufferedReg(2, keys.getOperableKeysBodies());
    return checkObjectByLists(objects, registries);
}

bool Lumo::isSignatureExists(pfnLUMO_GetBuffer_CallBack callback, void* context)
{
    // A fresh work buffer for the search; its size is passed as 32 bits, which 0x100000 fits.
    WorkBuffer workBuffer(WorkBufferSize);
    void* signature = nullptr;
    uint32_t signatureSize = 0;
    const uint32_t result =
        LUMO_FindSignatureByBuffer(m_hLumo, workBuffer.data(), static_cast<uint32_t>(workBuffer.size()), callback,
                                   context, &signature, &signatureSize, nullptr);
    LumoBuffer owner(signature);
    // Only "not found" is an answer; a read error or any other failure is
    // not taken for an unsigned file.
    if (result == LUMO_ERR_SIGN_NOT_FOUND)
        return false;
    checkLumoResult(result, "LUMO_FindSignatureByBuffer failed during isSignatureExists operation");
    // An OK result with no buffer or a zero size still counts as no signature.
    return owner != nullptr && signatureSize != 0;
}

bool Lumo::isSignatureExists(const std::wstring& path)
{
    // The reader lives on the stack for the search only, and is cast to IFileReader* to match the
    // cast inside the callback.
    nvs::FileReader reader(path, true);
    return isSignatureExists(&LUMO_GetBuffer_CallBack_ForFileReader, static_cast<nvs::IFileReader*>(&reader));
}

bool Lumo::isSignatureExists(const std::vector<unsigned char>& data)
{
    std::shared_ptr<nvs::Stream> stream = nvs::utils::createStreamRef(data);
    return isSignatureExists(&LUMO_GetBuffer_CallBack_ForStream, &stream);
}
}  // namespace crypto
}  // namespace nvs
