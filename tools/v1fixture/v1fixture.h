// Test-only maker of V1 hierarchies: key registries (master, NV, operable)
// and signed hash registries of files, written with the key-registry
// library's own writer and signature conversions and signed with the
// test-only signer.  Linked into tests, fuzz targets and the fixture tool,
// never into the program or the library: nothing the program ships signs.
//
// Every call needs an initialised key-registry library; failures throw
// std::runtime_error with the library's result name.
#ifndef NVS_TOOLS_V1FIXTURE_V1FIXTURE_H
#define NVS_TOOLS_V1FIXTURE_V1FIXTURE_H

#include "lumo.h"
#include "test_signer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nvs::v1fixture
{

using Bytes = std::vector<std::uint8_t>;

// Object type of the demo hash registries, and the parameter the demo
// operable keys carry for it (a u32 parameter with this id and the type as
// value): a key without any parameter makes no type association.
constexpr std::uint32_t kDemoObjectType = 0x000101;
constexpr std::uint32_t kObjectTypeParamId = 1;

// A private key together with its scalar, so that it can be kept in a file
// of the build tree.  File form: one line with the scalar in hex
// (big-endian); a second line, when present, names the curve.
struct Key
{
    std::string curve;  // the signer's curve name
    Bytes d;            // private scalar, big-endian

    static Key generate(const std::string& curve);
    static Key generate(int gostCurveId);
    // load reads a key file; |defaultCurve| applies when the file names none.
    static Key load(const std::string& path, const std::string& defaultCurve = "");
    void save(const std::string& path) const;

    nvs::testsigner::SigningKey signer() const;
};

// What a generation needs to make keys and signatures for the library.
struct Generation
{
    LUMO_GOST gost;
    nvs::testsigner::ByteOrder order;  // how its primitives take keys and signatures
};
Generation GenerationOf(LUMO_GOST gost);

// The key bytes a key registry stores for |key|: X || Y for the 256-bit
// curves; for a 512-bit curve its curve byte first.
Bytes KeyValue(LUMO_GOST gost, const Key& key);

// A parameter a key carries (and a list may ask for).
struct Param
{
    enum Kind
    {
        DWord,
        String,
        Binary
    } kind;
    std::uint32_t id;
    std::uint32_t dword = 0;
    std::string text;
    Bytes binary;
};

// A key registry (unsigned) of |registryType| holding |key| for objects of
// |objectType| with |params|, added to |existing| when it is not empty.
Bytes KeyRegistry(LUMO_GOST gost, std::uint32_t registryType, std::uint32_t objectType, const Key& key,
                  const std::vector<Param>& params = {}, const Bytes& existing = {});

// The library's hash of |data| (GOST R 34.11-2012 256-bit or R 34.11-94).
Bytes Hash(LUMO_GOST gost, const Bytes& data);

// The text signature of |data| by |key|, in the generation's text form
// (for a 512-bit curve a descriptor with its curve byte).
Bytes SignatureText(LUMO_GOST gost, const Bytes& data, const Key& key);

// |blob| with the text signature of all its bytes by |key| appended.
Bytes Sign(LUMO_GOST gost, const Bytes& blob, const Key& key);

// The mixed file name: the last path component, ASCII letters lower-cased,
// as UTF-16LE code units of the UTF-8 name followed by one zero unit.
Bytes MixedName(const std::string& path);

// A file's entry: the hash of its content chained with its mixed name.
Bytes FileEntryHash(LUMO_GOST gost, const std::string& name, const Bytes& content);

struct File
{
    std::string name;
    Bytes content;
};
// A hash registry (unsigned) of |objectType| with one entry per file.
Bytes HashRegistry(LUMO_GOST gost, const std::vector<File>& files, std::uint32_t objectType, bool special = false);

// A hash registry (unsigned) holding exactly |entries|, in order.
Bytes HashRegistryOfEntries(LUMO_GOST gost, const std::vector<Bytes>& entries, std::uint32_t objectType,
                            bool special = false);

// A complete hierarchy under a master key.
struct Hierarchy
{
    LUMO_GOST gost;
    Key master, nv, operable;
    Bytes masterRegistry;    // the 120-byte master key registry (unsigned)
    Bytes nvRegistry;        // signed by the master key
    Bytes operableRegistry;  // signed by the NV key
};

struct HierarchyOptions
{
    int nvCurve = 4;  // GostCurveId for 2012; ignored for 2001
    int operableCurve = 4;
    std::uint32_t objectType = kDemoObjectType;
    bool operableParams = true;  // give the operable key its type parameter
};

// Makes fresh NV and operable keys under |master| and their registries.
Hierarchy MakeHierarchy(LUMO_GOST gost, const Key& master, const HierarchyOptions& options = {});

// The curve a generation's master key is on (the signer's name).
std::string MasterCurve(LUMO_GOST gost);

// A hash registry of |files| signed by the hierarchy's operable key.
Bytes SignedHashRegistry(const Hierarchy& h, const std::vector<File>& files,
                         std::uint32_t objectType = kDemoObjectType);

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace nvs::v1fixture

#endif
