#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/thread/once.hpp>

#include "CheckSignatureResult.h"
#include "DigestAlgorithm.h"
#include "GostSignatureAlgorithm.h"
#include "LumoLibInitializer.h"
#include "LumoListWrapper.h"
#include "PublicKeysBodies.h"
#include "lumo.h"

namespace nvs
{
namespace crypto
{
// The application's handle on the key-registry library for one GOST
// generation: GOST R 34.10-2001 with GOST R 34.11-94, or GOST R 34.10-2012
// with GOST R 34.11-2012 (256 bits). The first object of the process
// initialises the library, which then stays initialised until exit.
//
// Library failures are nvs::LumoLibException; the errors of file readers and
// text conversions pass through unchanged. Files are never loaded whole: the
// library pulls them through a 1 MiB work buffer. One thread at a time.
class Lumo
{
public:
    // The object property under which a list object's name is stored.
    static const uint32_t ObjectNamePropertyId = 17;
    // The largest number of files one registry check puts into a list. The
    // library files objects under the low 16 bits of their ids, and the check
    // numbers files from 2 with the signature registry next after them, so
    // 2..65,528 and 65,529 stay clear of 0 (the end of the error walk) and of
    // the NV and operable key registries (0xFFFC, 0xFFFA).
    static const size_t LumoListKeyId = 65527;
    // The size of the work buffer through which the library reads.
    static const size_t WorkBufferSize = 0x100000;

    // Throws LumoLibException when the library refuses the instance (a kind
    // other than LUMO_GOST_2001 and LUMO_GOST_2012).
    explicit Lumo(LUMO_GOST kind);
    // GOST2012 or GOST94; any other digest throws std::invalid_argument
    // "Invalid digest algorithm: <name>" before anything is initialised.
    explicit Lumo(const nvs::DigestAlgorithm& algorithm);
    // GOST2012 for getGost2012(), else GOST2001; its exceptions pass through.
    explicit Lumo(const nvs::gost::GostSignatureAlgorithm& algorithm);
    virtual ~Lumo();
    Lumo(const Lumo&) = delete;
    Lumo& operator=(const Lumo&) = delete;

    // The hash of the whole file, with |mixName| chained with the mixed file
    // name of |nameOverride| (of |path| when the override is empty). With
    // |useVerisignHack| the first read is PE-normalised (a file that is not a
    // PE image then fails).
    std::vector<unsigned char> getFileHash(const std::wstring& path, bool useVerisignHack, bool mixName,
                                           const std::wstring& nameOverride) const;
    // The hash of the first hashable object of the list, chained with its
    // hashing properties. A list with none: LUMO_ERR_HASH_NOT_FOUND.
    std::vector<unsigned char> hashObjectByList(const LumoList& list) const;
    // The hash of the bytes alone (an empty input is refused by the library).
    std::vector<unsigned char> getBufferHash(const void* data, size_t size) const;
    std::vector<unsigned char> getMessageHash(const std::string& text) const;
    std::vector<unsigned char> getBlobHash(const std::vector<unsigned char>& blob) const;

    // The V1 registry check of a list holding objects and registries: returns
    // when every object verifies. A registry set that does not verify throws
    // LumoLibException; objects that do not verify throw
    // LumoLibSignatureNotVerifiedException with the result's text and the
    // names (property ObjectNamePropertyId) of the failed objects.
    void checkObjects(const LumoList& list);
    // Valid, or not valid for LUMO_ERR_INVALID_SIGN and
    // LUMO_ERR_NOT_ALL_OBJECTS_FOUND; other failures throw.
    nvs::common::CheckSignatureResult checkObjectByLists(const LumoList& objects, const LumoList& registries);
    // An embedded signature of this generation checked against the NV key
    // (registry 1) and operable keys (registry 2) of |keys|; not found when
    // there is none.
    nvs::common::CheckSignatureResult checkSignatureInside(const std::wstring& path, bool useVerisignHack, bool mixName,
                                                           const nvs::gost::PublicKeysBodies& keys);
    nvs::common::CheckSignatureResult checkSignatureInsideInBuffer(const std::wstring& name,
                                                                   const std::vector<unsigned char>& data,
                                                                   bool useVerisignHack, bool mixName,
                                                                   const nvs::gost::PublicKeysBodies& keys);
    // Whether the file or bytes end in an embedded signature of this
    // generation. "No" only when the library finds none; its other failures
    // throw.
    bool isSignatureExists(const std::wstring& path);
    bool isSignatureExists(const std::vector<unsigned char>& data);

    // ---- signatures, keys and registry utilities ----------------------------
    // Library buffers are copied and released on every path. Sizes the
    // library cannot take as 32-bit values are refused before the call.

    // A copy of the built-in master key registry of this generation.
    std::vector<unsigned char> getMasterKey() const;
    // Returns when the NV key registry's embedded signature verifies with the
    // built-in master key; throws otherwise.
    void verifyNVRegistryFile(const std::vector<unsigned char>& registry) const;
    // The object's bytes with the signature (embedded text form) appended.
    std::vector<unsigned char> signOneObjectToObjectBySignBuffer(const std::vector<unsigned char>& signature,
                                                                 const std::vector<unsigned char>& object) const;
    // Whether |signature| (embedded text form) signs |data| under the raw key.
    bool checkBufferByPublicKey(const std::vector<unsigned char>& data, const std::vector<unsigned char>& signature,
                                const std::vector<unsigned char>& publicKey) const;
    // True when the raw signature verifies, false when it does not; a hash,
    // key or signature of the wrong size throws.
    bool checkRawSignature(const std::vector<unsigned char>& hash, const std::vector<unsigned char>& signature,
                           const std::vector<unsigned char>& publicKey) const;
    // Adds the key to the key registry file (a new registry when the file
    // does not exist). The new registry is written beside the old one and
    // renamed over it, so a failed write leaves the old file whole.
    void saveKeyToKeyReg(const LumoList& list, uint32_t objectsType, uint32_t keyType,
                         const std::vector<unsigned char>& key, const std::wstring& registryPath) const;
    // True when the two registries differ at most in their signatures.
    bool compareRegistries(const std::vector<unsigned char>& first, const std::vector<unsigned char>& second) const;
    std::vector<unsigned char> hashObjectsToHashRegistry(const LumoList& list, uint32_t objectsType,
                                                         bool special) const;
    // A list of one hash object per entry of the registry; empty bytes give
    // an empty list and leave both outputs as they were.
    std::shared_ptr<LumoList> extractHashRegistryOrDefault(const std::vector<unsigned char>& registry,
                                                           uint32_t& objectsType, bool& special) const;
    // The first key of |keyType| in the registry; none throws "Failed to find
    // key: LUMO_ERR_KEY_NOT_FOUND".
    std::vector<unsigned char> getKeyFromKeyRegBuffer(HLUMOLIST params, uint32_t objectsType, uint32_t keyType,
                                                      const std::vector<unsigned char>& registry) const;
    // The registry's hashes in list order, concatenated.
    std::vector<unsigned char> getRegistryContents(const std::vector<unsigned char>& registry, bool& special) const;
    // The first byte of the buffer's last embedded signature, whose bytes
    // replace |signature|; the end when there is none (|signature| untouched).
    std::vector<unsigned char>::const_iterator findSignatureInBuffer(const std::vector<unsigned char>& buffer,
                                                                     std::vector<unsigned char>& signature) const;
    // Cuts the file's last embedded signature off. True when it was cut or
    // there is none; false, the file unchanged, when bytes follow it. The
    // search and the cut go through one descriptor.
    bool cropLastSignature(const std::wstring& path) const;
    std::vector<unsigned char> convertSignatureToLumoFormat(const std::vector<unsigned char>& raw) const;
    std::vector<unsigned char> convertSignatureToRawFormat(const std::vector<unsigned char>& text) const;

    // Read callbacks: the context is an nvs::IFileReader*, or a
    // std::shared_ptr<nvs::Stream>* for the stream form. Begin rewinds, read
    // fills the buffer and returns the count, other commands do nothing. No
    // exception crosses into the library: any failure is a negative count,
    // which the library reports as LUMO_ERR_CALLBACK_READ_ERROR.
    static int32_t LUMO_GetBuffer_CallBack_ForFileReader(void* context, void* buffer, uint32_t size, uint32_t command);
    static int32_t LUMO_GetBuffer_CallBack_ForStream(void* context, void* buffer, uint32_t size, uint32_t command);

private:
    void initialize(LUMO_GOST kind);
    bool isSignatureExists(pfnLUMO_GetBuffer_CallBack callback, void* context);

    HLUMO m_hLumo = nullptr;

    static boost::once_flag s_lumoInitFlag;
    static std::shared_ptr<LumoLibInitializer> s_lumoLibInitializer;
};
}  // namespace crypto
}  // namespace nvs
