/*
 * Wraps one parameter-list handle of the key-registry library. The constructor may create the
 * list. clean, which the destructor also runs, deletes the list and only then frees the registry
 * copies the library was reading. Each add method narrows its size through toLumoSize to the
 * library's 32-bit type, calls the library, and checks the result against a context string that
 * becomes the error text. Registries are either copied into list nodes whose addresses stay fixed,
 * or read in place from the caller's bytes. Text parameters pass a digits-only test that makes
 * them 32-bit or string parameters.
 */
#include "LumoListWrapper.h"

#include <cstdlib>

#include <boost/algorithm/string/trim.hpp>

#include "CalculateMixedFileName.h"
#include "LumoLibException.h"

namespace nvs
{
namespace crypto
{
LumoList::LumoList(bool create)
{
    // With create false, m_hList stays nullptr, so list calls depend on a handle first being
    // stored through the HLUMOLIST* conversion.
    if (create)
        checkLumoResult(LUMO_ParList_Create(&m_hList), "LUMO_ParList_Create failed");
}

LumoList::~LumoList()
{
    clean();
}

void LumoList::clean()
{
    if (m_hList != nullptr)
    {
        (void)LUMO_ParList_Delete(m_hList);
        // Resetting the handle lets the destructor call clean after an explicit clean without
        // deleting the same list twice.
        m_hList = nullptr;
    }
    // Only now that no list can read them.
    m_registryCopies.clear();
}

// Both public vector forms pass data() and the current size, and the buffer is never resized here,
// so its size when added is all the library can fill.
HLUMOLISTOBJ LumoList::addBufferedObject(unsigned int id, std::vector<unsigned char>& workBuffer,
                                         pfnLUMO_GetBuffer_CallBack callback, void* context)
{
    return addBufferedObject(id, workBuffer.data(), workBuffer.size(), callback, context);
}

HLUMOLISTOBJ LumoList::addBufferedObject(unsigned int id, WorkBuffer& workBuffer, pfnLUMO_GetBuffer_CallBack callback,
                                         void* context)
{
    return addBufferedObject(id, workBuffer.data(), workBuffer.size(), callback, context);
}

HLUMOLISTOBJ LumoList::addBufferedObject(unsigned int id, unsigned char* buffer, size_t size,
                                         pfnLUMO_GetBuffer_CallBack callback, void* context)
{
    static const std::string kContext = "LUMO_ParList_AddBufferedObject failed";
    const uint32_t size32 = toLumoSize(size, kContext);
    HLUMOLISTOBJ object = LUMO_ParList_AddBufferedObject(m_hList, id, buffer, size32, callback, context);
    checkLumoListResult(object, m_hList, kContext);
    return object;
}

HLUMOLISTOBJ LumoList::addObjectHash(unsigned int id, const std::vector<unsigned char>& hash)
{
    static const std::string kContext = "LUMO_ParList_AddObjectHash failed";
    const uint32_t size = toLumoSize(hash.size(), kContext);
    HLUMOLISTOBJ object = LUMO_ParList_AddObjectHash(m_hList, id, hash.data(), size);
    checkLumoListResult(object, m_hList, kContext);
    return object;
}

namespace
{
const std::string kAddRegContext = "LUMO_ParList_AddBufferedReg failed for received byteSeq";
}  // namespace

HLUMOLISTOBJ LumoList::addRegistryAt(unsigned int id, const unsigned char* bytes, size_t size)
{
    const uint32_t size32 = toLumoSize(size, kAddRegContext);
    // The library only reads a registry's bytes; its interface is not const.
    HLUMOLISTOBJ object =
        LUMO_ParList_AddBufferedReg(m_hList, id, const_cast<unsigned char*>(bytes), size32, nullptr, nullptr);
    checkLumoListResult(object, m_hList, kAddRegContext);
    return object;
}

HLUMOLISTOBJ LumoList::addBufferedReg(unsigned int id, const std::vector<unsigned char>& bytes)
{
    // The library refuses an empty registry; no copy is kept for it.
    if (bytes.empty())
        return addRegistryAt(id, nullptr, 0);
    toLumoSize(bytes.size(), kAddRegContext);  // refused before any copy is made
    m_registryCopies.push_back(bytes);
    try
    {
        const std::vector<unsigned char>& copy = m_registryCopies.back();
        // The library is given the stored copy's address, not the caller's, so the caller's vector
        // may change or go away once this returns.
        return addRegistryAt(id, copy.data(), copy.size());
    }
    catch (...)
    {
        // The element just pushed is dropped again, so m_registryCopies holds only bytes the
        // library actually references.
        m_registryCopies.pop_back();
        throw;
    }
}

HLUMOLISTOBJ LumoList::addBufferedRegInPlace(unsigned int id, const std::vector<unsigned char>& bytes)
{
    // An empty vector passes nullptr instead of data(), whose value is unspecified when empty; the
    // library's refusal then shows up through addRegistryAt's check.
    return addRegistryAt(id, bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

void LumoList::setObjectProp(HLUMOLISTOBJ object, unsigned int propertyId, const void* data, unsigned long size)
{
    static const std::string kContext = "LUMO_ParList_SetObjectProp failed";
    const uint32_t size32 = toLumoSize(size, kContext);
    checkLumoResult(LUMO_ParList_SetObjectProp(m_hList, object, propertyId, data, size32), kContext);
}

void LumoList::setObjectHashingProp(HLUMOLISTOBJ object, const void* data, unsigned long size)
{
    static const std::string kContext = "LUMO_ParList_SetObjectHashingProp failed";
    const uint32_t size32 = toLumoSize(size, kContext);
    checkLumoResult(LUMO_ParList_SetObjectHashingProp(m_hList, object, data, size32), kContext);
}

void LumoList::addUnicodeFilenameToHash(const boost::filesystem::path& path, HLUMOLISTOBJ object)
{
    // The units as they lie in memory: UTF-16LE on this platform.
    const std::vector<uint16_t> mixed = calculateMixedFileName(path);
    // The byte count is units times two: a name of five units plus its 0 unit gives six units and
    // 12 bytes.
    setObjectHashingProp(object, mixed.data(), mixed.size() * sizeof(uint16_t));
}

int LumoList::getParamType(std::string text)
{
    // Only the trimmed copy decides the type; addParam still hands the untrimmed text to atoi,
    // which skips leading space and stops at trailing space, so " 42 " becomes 42.
    boost::algorithm::trim(text, std::locale());
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return 1;
    }
    // Empty or all-space text also counts as numeric, and atoi then yields the parameter value 0.
    return 0;
}

void LumoList::addParam(unsigned int paramId, const std::string& text)
{
    if (getParamType(text) == 0)
    {
        HLUMOLISTOBJ param =
            LUMO_ParList_AddDWordParam(m_hList, paramId, static_cast<uint32_t>(std::atoi(text.c_str())));
        checkLumoListResult(param, m_hList, "LUMO_ParList_AddDWordParam failed for param " + text);
    }
    else
    {
        HLUMOLISTOBJ param = LUMO_ParList_AddStrParam(m_hList, paramId, text.c_str());
        checkLumoListResult(param, m_hList, "LUMO_ParList_AddStrParam failed for param " + text);
    }
}

void LumoList::fillWithFilters(const std::map<nvs::gost::FilterValue::FilterType, std::wstring>& filters)
{
    for (const auto& entry : filters)
        addParam(static_cast<unsigned int>(entry.first), nvs::convert(entry.second, 0));
}

LumoList::operator HLUMOLIST() const
{
    return m_hList;
}

LumoList::operator HLUMOLIST*()
{
    return &m_hList;
}
}  // namespace crypto
}  // namespace nvs
