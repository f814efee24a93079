// Build-time generator of the library's default trust anchors: a fresh demo
// master key per GOST generation, made with the test-only signer and written
// as master key registry blobs by the library's own registry writer.
//
// Outputs, all in the build tree:
//   <source.c>                     the public blobs as gost2001MasterKey and
//                                  gost2012MasterKey, compiled into the
//                                  default anchors target
//   <dir>/gost2001-master-key.reg  the same blobs as files
//   <dir>/gost2012-master-key.reg
//   <dir>/gost2001-master-key.private, <dir>/gost2012-master-key.private
//                                  the private scalars (hex, big-endian), for
//                                  the fixture tools that sign a demo
//                                  hierarchy under these keys; never compiled
//                                  into anything
//
// Usage: nvs_lumo_make_anchors <source.c> <dir>
#include "Held.h"
#include "HexText.h"
#include "lumo_internal.h"
#include "test_signer.h"

#include <gcrypt.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;
using nvs::testsigner::ByteOrder;
using nvs::testsigner::SigningKey;

void RemoveTree(HDATA tree)
{
    DATA_Remove(tree, nullptr);
}
using Instance = nvs_tool::Held<tagHLUMO, LUMO_Instance_Delete>;
using Tree = nvs_tool::Held<tagHDATA, RemoveTree>;

// The master key registry: a key-registry root holding one key node that
// vouches for NV key registries.
Bytes MasterKeyBlob(LUMO_GOST kind, const Bytes& public_key)
{
    const Instance instance(LUMO_Instance_Create(kind));
    if (!instance)
        throw std::runtime_error("cannot create an instance");
    const Tree root(DATA_Add(nullptr, nullptr, LUMO_PID_KEY_REG, 0, 0));
    TPX_dword pid = root ? LUMO_FindUniquePID(root.get(), LUMO_PID_KEY) : 0;
    HDATA key = pid != 0 ? DATA_Add(root.get(), nullptr, pid, reinterpret_cast<TPX_size_t>(public_key.data()),
                                    public_key.size())
                         : nullptr;
    Bytes blob(LUMO_MASTER_KEY_SIZE);
    std::uint32_t written = 0;
    if (key != nullptr && DATA_Add_Prop(key, nullptr, LUMO_PID_REG_OBJ_TYPE, LUMO_REG_TYPE_NV_KEY, 4) != nullptr)
        written = LUMO_SerializeRegToBuffer(instance.get(), LUMO_REG_TYPE_MASTER_KEY, root.get(), blob.data(),
                                            static_cast<std::uint32_t>(blob.size()));
    if (written != LUMO_MASTER_KEY_SIZE)
        throw std::runtime_error("master key blob has a wrong size");
    return blob;
}

// A random private scalar 0 < d < q, big-endian.
Bytes RandomScalar(const Bytes& q)
{
    Bytes d(q.size());
    for (;;)
    {
        gcry_randomize(d.data(), d.size(), GCRY_VERY_STRONG_RANDOM);
        bool zero = true;
        for (std::uint8_t b : d)
            zero = zero && b == 0;
        if (!zero && d < q)
            return d;  // lexicographic order is numeric order here
    }
}

void WriteFile(const std::string& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteArray(std::ofstream& out, const char* name, const Bytes& blob)
{
    out << "const uint8_t " << name << "[LUMO_MASTER_KEY_SIZE] = {";
    for (std::size_t i = 0; i < blob.size(); ++i)
    {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", blob[i]);
        out << (i % 12 == 0 ? "\n    " : " ") << hex << ",";
    }
    out << "\n};\n";
}

struct Generation
{
    LUMO_GOST kind;
    const char* curve;  // the signer's curve name
    ByteOrder order;    // how the generation's primitives take keys
    const char* stem;
    Bytes blob;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <source.c> <dir>\n", argv[0]);
        return 2;
    }
    try
    {
        gcry_check_version(nullptr);
        if (LUMO_Initialize_Library() != LUMO_ERR_OK)
            throw std::runtime_error("library init failed");
        const std::string dir = argv[2];
        // GOST 2001 keys pass big-endian to the library's own primitives; GOST
        // 2012 keys (curve 4) as the primitives component reads them.
        Generation generations[] = {
            {LUMO_GOST_2001, "GOST2001-test", ByteOrder::BigEndian, "gost2001-master-key", {}},
            {LUMO_GOST_2012, "GOST2012-256-A", ByteOrder::Component, "gost2012-master-key", {}},
        };
        for (Generation& g : generations)
        {
            const Bytes q = SigningKey::generate(g.curve).groupOrder();
            const Bytes d = RandomScalar(q);
            SigningKey key = SigningKey::fromPrivate(g.curve, d);
            g.blob = MasterKeyBlob(g.kind, key.publicKey(g.order));
            WriteFile(dir + "/" + g.stem + ".reg", g.blob.data(), g.blob.size());
            const std::string secret = nvs_tool::hexText(d) + "\n";
            WriteFile(dir + "/" + g.stem + ".private", secret.data(), secret.size());
        }

        std::ofstream out(argv[1], std::ios::trunc);
        out << "/* Generated at build time by nvs_lumo_make_anchors: demo master key\n"
               " * registries (public keys only). Do not edit. */\n"
               "#include \"lumo_internal.h\"\n\n";
        WriteArray(out, "gost2001MasterKey", generations[0].blob);
        WriteArray(out, "gost2012MasterKey", generations[1].blob);
        out.close();
        if (!out)
            throw std::runtime_error("cannot write the output file");
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "nvs_lumo_make_anchors: %s\n", e.what());
        return 1;
    }
    return 0;
}
