#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "Conversion.h"
#include "FilterValue.h"
#include "lumo.h"

namespace nvs
{
namespace crypto
{
// Leaves elements made without a value uninitialised instead of zeroing
// them; everything else as std::allocator.
template <typename T> struct UninitializedAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The buffer the library reads an object's bytes into. The library hashes
// only the bytes each read returns, so zeroing the whole buffer first is
// wasted work, and for a small file it cost more than hashing the file.
using WorkBuffer = std::vector<unsigned char, UninitializedAllocator<unsigned char>>;

// Owns one key-registry parameter list and adds objects, registries and
// parameters to it; every library failure becomes nvs::LumoLibException
// ("<context> : <result text>"). The library files objects under the low 16
// bits of their ids, per kind (buffered object, hash object, registry).
//
// The key-registry library must be initialised (an nvs::crypto::Lumo exists)
// before a list is created. Not copyable: exactly one object owns a handle.
class LumoList
{
public:
    // true: creates an empty list ("LUMO_ParList_Create failed"); false:
    // holds none until a library call stores one through the HLUMOLIST*
    // conversion.
    explicit LumoList(bool create);
    ~LumoList();
    LumoList(const LumoList&) = delete;
    LumoList& operator=(const LumoList&) = delete;

    // Deletes the list and everything it holds; may be called again.
    void clean();

    // An object whose bytes the library pulls through |callback| into
    // |workBuffer| (or, without a callback, that |workBuffer| holds). The
    // library keeps the buffer's address and the context, so both must
    // outlive the list; a temporary is refused at compile time.
    HLUMOLISTOBJ addBufferedObject(unsigned int id, std::vector<unsigned char>& workBuffer,
                                   pfnLUMO_GetBuffer_CallBack callback, void* context);
    HLUMOLISTOBJ addBufferedObject(unsigned int id, std::vector<unsigned char>&& workBuffer,
                                   pfnLUMO_GetBuffer_CallBack callback, void* context) = delete;
    HLUMOLISTOBJ addBufferedObject(unsigned int id, WorkBuffer& workBuffer, pfnLUMO_GetBuffer_CallBack callback,
                                   void* context);
    HLUMOLISTOBJ addBufferedObject(unsigned int id, WorkBuffer&& workBuffer, pfnLUMO_GetBuffer_CallBack callback,
                                   void* context) = delete;
    // An object given by its ready hash (the library copies it).
    HLUMOLISTOBJ addObjectHash(unsigned int id, const std::vector<unsigned char>& hash);
    // A serialized registry. The list keeps its own copy at a fixed address
    // for as long as it holds the list, so the caller's bytes may go at once.
    HLUMOLISTOBJ addBufferedReg(unsigned int id, const std::vector<unsigned char>& bytes);
    // The same without a copy: the library reads the registry where |bytes|
    // holds it, so they must stay alive and unchanged until the list is
    // deleted; a temporary is refused at compile time. For a registry as
    // large as the check's signature file, which its caller holds anyway.
    HLUMOLISTOBJ addBufferedRegInPlace(unsigned int id, const std::vector<unsigned char>& bytes);
    HLUMOLISTOBJ addBufferedRegInPlace(unsigned int id, const std::vector<unsigned char>&& bytes) = delete;

    void setObjectProp(HLUMOLISTOBJ object, unsigned int propertyId, const void* data, unsigned long size);
    // Appends a hashing property: chained into the object's hash, in the
    // order attached, after the object's own data.
    void setObjectHashingProp(HLUMOLISTOBJ object, const void* data, unsigned long size);
    // The mixed file name of |path|, UTF-16LE with its 0 unit, as one hashing
    // property. Errors of the name computation pass through unchanged.
    void addUnicodeFilenameToHash(const boost::filesystem::path& path, HLUMOLISTOBJ object);

    // A 32-bit parameter (atoi of the text) when the trimmed text is all
    // ASCII digits (or empty), a string parameter otherwise.
    void addParam(unsigned int paramId, const std::string& text);
    // 0 numeric, 1 text (see addParam).
    static int getParamType(std::string text);
    // addParam for each entry in key order, the filter's number as the
    // parameter id and the UTF-8 form of the value as its text; the first
    // failure stops, earlier parameters stay.
    void fillWithFilters(const std::map<nvs::gost::FilterValue::FilterType, std::wstring>& filters);

    operator HLUMOLIST() const;
    // The address of the held handle, for a library call that creates a list;
    // the object then owns that list.
    operator HLUMOLIST*();

private:
    HLUMOLISTOBJ addBufferedObject(unsigned int id, unsigned char* buffer, size_t size,
                                   pfnLUMO_GetBuffer_CallBack callback, void* context);
    // The registry at |bytes| (nullptr for none), which must outlive the list.
    HLUMOLISTOBJ addRegistryAt(unsigned int id, const unsigned char* bytes, size_t size);

    HLUMOLIST m_hList = nullptr;
    // Registry bytes the library reads by address: a list node never moves,
    // and all are released only after the list is deleted.
    std::list<std::vector<unsigned char>> m_registryCopies;
};
}  // namespace crypto
}  // namespace nvs
