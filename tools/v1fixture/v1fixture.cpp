// Test-only maker of V1 hierarchies; see v1fixture.h.
#include "v1fixture.h"

#include "FileBytes.h"
#include "Held.h"
#include "HexText.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace nvs::v1fixture
{
namespace
{

using nvs::testsigner::ByteOrder;
using nvs::testsigner::SigningKey;

// Builds the message from the library's result name for the code, or from the decimal code when
// the library has no name for it, and always throws.
[[noreturn]] void Fail(const std::string& what, std::uint32_t code)
{
    const char* name = LUMO_GetResultName(code);
    throw std::runtime_error(what + ": " + (name != nullptr ? name : std::to_string(code)));
}

void Check(std::uint32_t code, const char* what)
{
    if (code != LUMO_ERR_OK)
        Fail(what, code);
}

using Instance = nvs_tool::Held<tagHLUMO, LUMO_Instance_Delete>;

// Each helper below makes its own instance. The Held wrapper pairs the handle with
// LUMO_Instance_Delete, so no handle is shared between calls.
Instance MakeInstance(LUMO_GOST gost)
{
    Instance instance(LUMO_Instance_Create(gost));
    if (!instance)
        throw std::runtime_error("cannot create a key-registry instance");
    return instance;
}

using List = nvs_tool::Held<tagHLUMOLIST, LUMO_ParList_Delete>;

List MakeList()
{
    HLUMOLIST list = nullptr;
    // The list comes back through an out-parameter; a failing create code throws before any List
    // is built around a null handle.
    Check(LUMO_ParList_Create(&list), "LUMO_ParList_Create");
    return List(list);
}

// Takes a library buffer over into bytes and releases it.
Bytes Take(void* p, std::uint32_t n)
{
    // The buffer is wrapped before the null test, so it has an owner even if copying it into Bytes
    // throws.
    const nvs_tool::Held<std::uint8_t, LUMO_Free> owner(static_cast<std::uint8_t*>(p));
    return p != nullptr ? Bytes(owner.get(), owner.get() + n) : Bytes();
}

std::uint32_t Size32(const Bytes& b)
{
    return static_cast<std::uint32_t>(b.size());
}

// Reads bytes in memory through the library's callback protocol, so that an
// empty object hashes like an empty file.
struct MemorySource
{
    const Bytes* data;
    std::size_t pos = 0;
    // A BEGIN command rewinds, so the same source can be read more than once. Every command other
    // than READ answers 0. For 10 bytes of data and a 4096-byte request, the first READ returns 10
    // and the next returns 0, which ends the object; empty data returns 0 on the first READ.
    static std::int32_t Callback(void* context, void* buffer, std::uint32_t size, std::uint32_t command)
    {
        auto* self = static_cast<MemorySource*>(context);
        if (command == LUMO_CB_BEGIN)
            self->pos = 0;
        if (command != LUMO_CB_READ)
            return 0;
        std::size_t n = std::min<std::size_t>(size, self->data->size() - self->pos);
        // The copy is skipped when n is 0, so an empty vector's data pointer is never handed to
        // memcpy.
        if (n != 0)
            std::memcpy(buffer, self->data->data() + self->pos, n);
        self->pos += n;
        return static_cast<std::int32_t>(n);
    }
};

std::string Trim(std::string s)
{
    // Only trailing newlines, carriage returns and spaces go, so key files with CRLF endings or
    // trailing blanks still parse.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

}  // namespace

// ---- keys --------------------------------------------------------------------------

Key Key::generate(const std::string& curve)
{
    // The generated signing key only supplies the curve's group order q; its own scalar is
    // dropped.
    const Bytes q = SigningKey::generate(curve).groupOrder();
    Bytes d(q.size());
    for (;;)
    {
        // This is rejection sampling at q's length, repeated until d is nonzero and below q, so d
        // lies in [1, q-1]. With q = 80 00, a draw of 7F FF is kept, while 80 00 or 00 00 is drawn
        // again.
        gcry_randomize(d.data(), d.size(), GCRY_STRONG_RANDOM);
        bool zero = std::all_of(d.begin(), d.end(), [](std::uint8_t b) { return b == 0; });
        if (!zero && d < q)
            break;  // equal lengths: lexicographic order is numeric order
    }
    return Key{curve, d};
}

Key Key::generate(int gostCurveId)
{
    // A throwaway key turns the integer curve id into the curve name that the string overload
    // needs.
    return generate(SigningKey::generate(gostCurveId).curveName());
}

Key Key::load(const std::string& path, const std::string& defaultCurve)
{
    std::ifstream in(path);
    std::string hex, curve;
    if (!std::getline(in, hex))
        throw std::runtime_error("cannot read key file " + path);
    // A missing or blank second line falls back to defaultCurve. The check below throws only when
    // that fallback is blank too.
    if (!std::getline(in, curve) || Trim(curve).empty())
        curve = defaultCurve;
    if (Trim(curve).empty())
        throw std::runtime_error("key file names no curve: " + path);
    // The hex and the curve name are both trimmed, which tolerates trailing spaces and carriage
    // returns on either line.
    return Key{Trim(curve), nvs_tool::hexBytes(Trim(hex))};
}

void Key::save(const std::string& path) const
{
    // The curve is always written on the second line, so a saved key loads without a default.
    const std::string text = nvs_tool::hexText(d) + "\n" + curve + "\n";
    WriteFile(path, Bytes(text.begin(), text.end()));
}

SigningKey Key::signer() const
{
    return SigningKey::fromPrivate(curve, d);
}

Generation GenerationOf(LUMO_GOST gost)
{
    // 2001 keys and signatures use big-endian order, and 2012 ones use component order. KeyValue
    // and SignatureText take this order when calling the signer.
    return gost == LUMO_GOST_2001 ? Generation{gost, ByteOrder::BigEndian} : Generation{gost, ByteOrder::Component};
}

std::string MasterCurve(LUMO_GOST gost)
{
    return gost == LUMO_GOST_2001 ? "GOST2001-test" : "GOST2012-256-A";
}

Bytes KeyValue(LUMO_GOST gost, const Key& key)
{
    const SigningKey signer = key.signer();
    Bytes value = signer.publicKey(GenerationOf(gost).order);
    // Only a 2012 key whose signer size is 64 gets its curve id byte in front. A 2001 key never
    // does, whatever its size.
    if (gost == LUMO_GOST_2012 && signer.size() == 64)
        value.insert(value.begin(), static_cast<std::uint8_t>(signer.curveId()));
    return value;
}

// ---- registries ---------------------------------------------------------------------------

Bytes KeyRegistry(LUMO_GOST gost, std::uint32_t registryType, std::uint32_t objectType, const Key& key,
                  const std::vector<Param>& params, const Bytes& existing)
{
    Instance instance = MakeInstance(gost);
    List list = MakeList();
    // Each parameter reads only the member that matches its kind. A DWord parameter ignores text
    // and binary.
    for (const Param& p : params)
    {
        HLUMOLISTOBJ added = nullptr;
        switch (p.kind)
        {
        case Param::DWord:
            added = LUMO_ParList_AddDWordParam(list.get(), p.id, p.dword);
            break;
        case Param::String:
            added = LUMO_ParList_AddStrParam(list.get(), p.id, p.text.c_str());
            break;
        case Param::Binary:
            added = LUMO_ParList_AddBinaryPtrParam(list.get(), p.id, p.binary.data(), Size32(p.binary));
            break;
        }
        // The failure detail is the list's last error, because the add call returns only a null
        // object.
        if (added == nullptr)
            Fail("adding a key parameter", LUMO_ParList_GetLastError(list.get()));
    }
    const Bytes value = KeyValue(gost, key);
    void* out = nullptr;
    std::uint32_t size = 0;
    // An empty existing registry is passed as a null pointer with size 0, which asks for a new
    // registry. Otherwise the key is added to the given bytes.
    Check(LUMO_SaveKeyToBufferedKeyReg(instance.get(), list.get(), objectType, registryType, value.data(),
                                       Size32(value), existing.empty() ? nullptr : existing.data(), Size32(existing),
                                       &out, &size),
          "LUMO_SaveKeyToBufferedKeyReg");
    return Take(out, size);
}

Bytes Hash(LUMO_GOST gost, const Bytes& data)
{
    Instance instance = MakeInstance(gost);
    MemorySource source{&data};
    // This scratch buffer is lent to the library for the callback reads. data must outlive the
    // call, since source only points at it.
    std::uint8_t work[4096];
    void* hash = nullptr;
    std::uint32_t size = 0;
    Check(LUMO_HashObjectByBuffer(instance.get(), work, sizeof work, &MemorySource::Callback, &source, &hash, &size),
          "LUMO_HashObjectByBuffer");
    return Take(hash, size);
}

Bytes SignatureText(LUMO_GOST gost, const Bytes& data, const Key& key)
{
    Instance instance = MakeInstance(gost);
    const SigningKey signer = key.signer();
    // The signer signs the library's hash of data, not data itself, in the generation's byte
    // order.
    const Bytes raw = signer.sign(Hash(gost, data), GenerationOf(gost).order);
    void* text = nullptr;
    std::uint32_t size = 0;
    // A 64-byte raw signature is converted directly. Any other size is wrapped as object hash 1
    // with the signer's curve id byte in front.
    if (raw.size() == 64)
    {
        Check(LUMO_ConvertSignatureFromRawToInternalFormat(instance.get(), raw.data(), Size32(raw), &text, &size),
              "LUMO_ConvertSignatureFromRawToInternalFormat");
    }
    else
    {
        // A 512-bit signature travels as a descriptor with its curve byte.
        List list = MakeList();
        Bytes descriptor = raw;
        descriptor.insert(descriptor.begin(), static_cast<std::uint8_t>(signer.curveId()));
        if (LUMO_ParList_AddObjectHash(list.get(), 1, descriptor.data(), Size32(descriptor)) == nullptr)
            Fail("adding a signature descriptor", LUMO_ParList_GetLastError(list.get()));
        Check(LUMO_ConvertSignatureListFromRawToInternalFormat(instance.get(), list.get(), &text, &size),
              "LUMO_ConvertSignatureListFromRawToInternalFormat");
    }
    return Take(text, size);
}

Bytes Sign(LUMO_GOST gost, const Bytes& blob, const Key& key)
{
    // An empty blob is refused before any instance is made.
    if (blob.empty())
        throw std::runtime_error("nothing to sign");
    Instance instance = MakeInstance(gost);
    const Bytes text = SignatureText(gost, blob, key);
    // The library takes a non-const pointer, so it gets a copy of the blob.
    Bytes copy = blob;
    void* out = nullptr;
    std::uint32_t size = 0;
    Check(LUMO_SignBufferBySign(instance.get(), copy.data(), Size32(copy), nullptr, nullptr, text.data(), Size32(text),
                                &out, &size),
          "LUMO_SignBufferBySign");
    return Take(out, size);
}

Bytes MixedName(const std::string& path)
{
    // Only the part after the last '/' or '\' is kept. A path with neither is used whole.
    std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Bytes out;
    // Each unit is written low byte first.
    auto unit = [&out](std::uint32_t u)
    {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    for (std::size_t i = 0; i < name.size();)
    {
        std::uint8_t c = static_cast<std::uint8_t>(name[i]);
        std::uint32_t cp = c;
        std::size_t len = 1;
        // The lead byte alone picks the sequence length, and continuation bytes are only masked. A
        // lead byte whose sequence would pass the end is emitted as its own value. For example, C3
        // 89 decodes to (0x03 << 6) | 0x09 = 0xC9, and it stays unchanged because only ASCII
        // letters are lowered.
        if (c >= 0xF0 && i + 3 < name.size())
        {
            cp = ((c & 0x07u) << 18) | ((name[i + 1] & 0x3Fu) << 12) | ((name[i + 2] & 0x3Fu) << 6) |
                 (name[i + 3] & 0x3Fu);
            len = 4;
        }
        else if (c >= 0xE0 && i + 2 < name.size())
        {
            cp = ((c & 0x0Fu) << 12) | ((name[i + 1] & 0x3Fu) << 6) | (name[i + 2] & 0x3Fu);
            len = 3;
        }
        else if (c >= 0xC0 && i + 1 < name.size())
        {
            cp = ((c & 0x1Fu) << 6) | (name[i + 1] & 0x3Fu);
            len = 2;
        }
        if (cp >= 'A' && cp <= 'Z')
            cp += 'a' - 'A';
        // Code points above the BMP become surrogate pairs. For U+1F600, 0xF600 gives 0xD800 +
        // 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        }
        else
        {
            unit(cp);
        }
        i += len;
    }
    // The terminating unit means "A.b" becomes 61 00 2E 00 62 00 00 00.
    unit(0);
    return out;
}

Bytes FileEntryHash(LUMO_GOST gost, const std::string& name, const Bytes& content)
{
    Instance instance = MakeInstance(gost);
    List list = MakeList();
    const Bytes hash = Hash(gost, content);
    const Bytes mixed = MixedName(name);
    // The content hash goes in as object 1, and the mixed name is attached as its hashing
    // property. LUMO_HashObjectByList then chains the two into the entry hash.
    HLUMOLISTOBJ object = LUMO_ParList_AddObjectHash(list.get(), 1, hash.data(), Size32(hash));
    if (object == nullptr)
        Fail("LUMO_ParList_AddObjectHash", LUMO_ParList_GetLastError(list.get()));
    Check(LUMO_ParList_SetObjectHashingProp(list.get(), object, mixed.data(), Size32(mixed)),
          "LUMO_ParList_SetObjectHashingProp");
    void* out = nullptr;
    std::uint32_t size = 0;
    Check(LUMO_HashObjectByList(instance.get(), list.get(), &out, &size), "LUMO_HashObjectByList");
    return Take(out, size);
}

Bytes HashRegistry(LUMO_GOST gost, const std::vector<File>& files, std::uint32_t objectType, bool special)
{
    std::vector<Bytes> entries;
    for (const File& f : files)
        entries.push_back(FileEntryHash(gost, f.name, f.content));
    return HashRegistryOfEntries(gost, entries, objectType, special);
}

Bytes HashRegistryOfEntries(LUMO_GOST gost, const std::vector<Bytes>& entries, std::uint32_t objectType, bool special)
{
    Instance instance = MakeInstance(gost);
    List list = MakeList();
    std::uint32_t id = 0;
    for (const Bytes& entry : entries)
    {
        // Object ids count from 1 in the order of the entries, so the registry keeps that order.
        if (LUMO_ParList_AddObjectHash(list.get(), ++id, entry.data(), Size32(entry)) == nullptr)
            Fail("LUMO_ParList_AddObjectHash", LUMO_ParList_GetLastError(list.get()));
    }
    void* out = nullptr;
    std::uint32_t size = 0;
    Check(LUMO_HashObjectsToRegBuffer(instance.get(), list.get(), objectType, special ? 1 : 0, &out, &size),
          "LUMO_HashObjectsToRegBuffer");
    return Take(out, size);
}

// ---- hierarchies ----------------------------------------------------------------------------

Hierarchy MakeHierarchy(LUMO_GOST gost, const Key& master, const HierarchyOptions& options)
{
    // For 2001, the curve ids in the options are ignored: every fresh key is on the master curve.
    auto fresh = [gost](int curve)
    { return gost == LUMO_GOST_2001 ? Key::generate(MasterCurve(gost)) : Key::generate(curve); };
    // The braces follow the member order: gost, master, nv, operable, then the three registries,
    // which start empty.
    Hierarchy h{gost, master, fresh(options.nvCurve), fresh(options.operableCurve), {}, {}, {}};
    // This is the chain of trust. The unsigned master registry names the NV-key type. The NV
    // registry, signed by the master key, names the operable-keys type. The operable registry,
    // signed by the NV key, holds options.objectType.
    h.masterRegistry = KeyRegistry(gost, LUMO_REG_TYPE_MASTER_KEY, LUMO_REG_TYPE_NV_KEY, h.master);
    h.nvRegistry = Sign(gost, KeyRegistry(gost, LUMO_REG_TYPE_NV_KEY, LUMO_REG_TYPE_OPERABLE_KEYS, h.nv), h.master);
    std::vector<Param> params;
    if (options.operableParams)
        params.push_back(Param{Param::DWord, kObjectTypeParamId, options.objectType, {}, {}});
    h.operableRegistry =
        Sign(gost, KeyRegistry(gost, LUMO_REG_TYPE_OPERABLE_KEYS, options.objectType, h.operable, params), h.nv);
    return h;
}

Bytes SignedHashRegistry(const Hierarchy& h, const std::vector<File>& files, std::uint32_t objectType)
{
    // The hierarchy's gost picks both the hash and the signature form, so files must be hashed
    // with the same generation the hierarchy was made for.
    return Sign(h.gost, HashRegistry(h.gost, files, objectType), h.operable);
}

Bytes ReadFile(const std::string& path)
{
    // Binary mode keeps every byte as stored. The istreambuf iterators read to end of file.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    // nvs_tool::writeFile reports failure with false, which is turned into an exception naming the
    // path.
    if (!nvs_tool::writeFile(path, bytes))
        throw std::runtime_error("cannot write " + path);
}

}  // namespace nvs::v1fixture
