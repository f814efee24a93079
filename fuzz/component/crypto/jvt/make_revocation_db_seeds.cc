// Writes the seeds of fuzz_jvt_revocation_db with the test-only writer:
// databases (db-*) and containers (container-*), valid unless named
// otherwise (unsorted-* are refused by the loader).
// usage: make_jvt_revocation_db_seeds <seed directory>
#include <cstdio>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "revdb_writer.h"

using namespace nvs::revdbwriter;

namespace
{

// Seed directory, set by main before the first save.
std::string g_dir;

// Writes one seed under g_dir. It returns false when the write fails, which ends main's chain of
// saves.
bool save(const char* name, const Bytes& bytes)
{
    return nvs_tool::writeFile(g_dir + "/" + name, bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
        return 2;
    }
    g_dir = argv[1];

    // Each row is a serial and a revocation date. The serials are 1, 8 and 16 bytes long, so the
    // rows differ in both key length and key value.
    const std::vector<RevokedCertificate> certificates = {
        {{0x01}, 100}, {{0x7F}, 700}, {Bytes(8, 0x01), 200}, {Bytes(8, 0x03), 300}, {Bytes(16, 0x05), 500}};
    // The 0x11 hash appears with serials 0x0A, 0x0B and 0x0A 0x0B, and serial 0x0A also appears
    // under the 0x22 hash. The only 64-byte hash pairs with 2 instead of 1.
    const std::vector<RevokedSignature> signatures = {{1, Bytes(32, 0x11), {0x0A}},
                                                      {1, Bytes(32, 0x11), {0x0B}},
                                                      {1, Bytes(32, 0x22), {0x0A}},
                                                      {1, Bytes(32, 0x11), {0x0A, 0x0B}},
                                                      {2, Bytes(64, 0x33), {0x0A}}};
    const Bytes sample = DatabaseBytes(MakeDatabase({0x55, 0x01}, 0x01D9000000000000, certificates, signatures));
    const Bytes empty = DatabaseBytes(MakeDatabase({}, 0, {}, {}));
    // A 64-byte hierarchy id, the largest id size fuzz_jvt_revocation_db accepts from a loaded
    // database.
    const Bytes id64 = DatabaseBytes(MakeDatabase(Bytes(64, 0x42), 1, certificates, {}));
    Database skipped = MakeDatabase({0x01}, 2, certificates, signatures);
    // A section with tag 7 is put ahead of every section MakeDatabase built.
    skipped.sections.insert(skipped.sections.begin(), {7, {0x07, 0, 0, 0}});
    const Bytes embeddedSignature = {0x0D, 0x0A, 0x3D, 0x21, 'A', 'B', 'C', 'D', '%', '%'};

    // The && chain stops at the first failed write. Order::AsGiven keeps the rows in the order
    // listed, which the loader refuses.
    bool ok =
        save("db-sample", sample) && save("db-empty", empty) && save("db-id64", id64) &&
        save("db-skipped-section", DatabaseBytes(skipped)) &&
        save("unsorted-db", DatabaseBytes(MakeDatabase({0x01}, 0, certificates, signatures, Order::AsGiven))) &&
        save("container-empty", ContainerBytes({})) &&
        save("container-two", ContainerBytes({Slice(sample, embeddedSignature), Slice(id64, embeddedSignature)})) &&
        save("container-three", ContainerBytes({empty, Slice(DatabaseBytes(skipped)), sample}));
    if (!ok)
    {
        std::fprintf(stderr, "cannot write the seeds to %s\n", g_dir.c_str());
        return 1;
    }
    return 0;
}
