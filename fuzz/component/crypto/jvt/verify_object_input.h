// The input of fuzz_jvt_verify_object, shared by the target and its seed
// maker (make_verify_object_seeds.cc):
//
//   u8 options | u32le n, root (DER) | u32le n, revocation database container
//   | u32le n, hash catalog | the file's bytes (the rest)
//
// Options bit 0 asks for the required purpose, bit 1 verifies without the
// mixed name (the adapter's form without name mixing). An empty database or
// catalog is absent.
#ifndef NVS_FUZZ_JVT_VERIFY_OBJECT_INPUT_H
#define NVS_FUZZ_JVT_VERIFY_OBJECT_INPUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "nvs_fuzz.h"

namespace nvs_fuzz
{

enum : uint8_t
{
    kRequirePurpose = 0x01,
    kWithoutName = 0x02,
};

// The mixed file name of "sample.exe" as the adapter passes it: UTF-16LE
// code units of the lower-cased last path component and one zero unit.
inline const std::vector<uint8_t>& MixedName()
{
    static const std::vector<uint8_t> name = []
    {
        std::vector<uint8_t> units;
        for (const char* c = "sample.exe";; ++c)
        {
            units.push_back(static_cast<uint8_t>(*c));
            units.push_back(0);
            if (*c == 0)
                break;
        }
        return units;
    }();
    return name;
}

// The purpose the code-signing leaves of the test kit carry,
// 1.3.6.1.4.1.32473.1800.5.1, as OID content octets.
inline const std::vector<uint8_t>& RequiredPurpose()
{
    static const std::vector<uint8_t> purpose = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x81,
                                                 0xFD, 0x59, 0x8E, 0x08, 0x05, 0x01};
    return purpose;
}

struct ObjectInput
{
    uint8_t options = 0;
    std::vector<uint8_t> root, database, catalog, file;
};

inline std::vector<uint8_t> JoinObjectInput(const ObjectInput& in)
{
    std::vector<uint8_t> out = {in.options};
    for (const std::vector<uint8_t>* part : {&in.root, &in.database, &in.catalog})
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(part->size() >> (8 * i)));
        out.insert(out.end(), part->begin(), part->end());
    }
    out.insert(out.end(), in.file.begin(), in.file.end());
    return out;
}

// SplitObjectInput copies the parts out of |data|; false when a length runs
// past the end.
inline bool SplitObjectInput(const uint8_t* data, size_t size, ObjectInput* out)
{
    Input input(data, size);
    if (!input.takeByte(&out->options))
        return false;
    for (std::vector<uint8_t>* part : {&out->root, &out->database, &out->catalog})
    {
        size_t n = 0;
        if (!input.takeU32Le(&n) || !input.takeCopy(n, part))
            return false;
    }
    out->file = input.restCopy();
    return true;
}

}  // namespace nvs_fuzz

#endif  // NVS_FUZZ_JVT_VERIFY_OBJECT_INPUT_H
