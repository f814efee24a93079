// Writes the seed streams of fuzz_property_stream: sample trees written by
// DATA_Serialize (valid-*), and the same streams with cluster size 0 and no
// check words (nocheck-*), which let the fuzzer change structure freely.
// usage: make_property_stream_seeds <seed directory>
#include "property.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
// The seed directory from the command line, set in main before any save.
static std::string g_dir;

// Serializes t twice: first with no buffer to learn the length n, then into a buffer of that
// length. It writes the bytes to a file with the given name in the seed directory.
static void save(const char* name, HDATA t, bool nocheck)
{
    TPX_dword n = 0;
    DATA_Serialize(t, nullptr, nullptr, nullptr, 0, &n);
    std::vector<uint8_t> b(n);
    DATA_Serialize(t, nullptr, nullptr, b.data(), n, &n);
    if (nocheck)
    {
        // Cluster size 0 and no final word; the sample trees fit in one cluster.
        b.resize(n - 4);
        // The resize uses n as reported by the second serialize, so the last four bytes written
        // are the ones dropped. Bytes 6 to 9 of what remains are then zeroed.
        b[6] = b[7] = b[8] = b[9] = 0;
    }
    std::string p = g_dir + "/" + name;
    FILE* f = fopen(p.c_str(), "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
        return 2;
    }
    g_dir = argv[1];
    DATA_Init_Library(malloc, free);
    // The root alone gives the empty-root seeds. The properties and children added after it give
    // the mixed-tree seeds.
    HDATA r = DATA_Add(nullptr, nullptr, TPX_MAKE_PID(tpxt_nothing, 0, 0), 0, 0);
    save("valid-empty-root.bin", r, false);
    save("nocheck-empty-root.bin", r, true);
    DATA_Add_Prop(r, nullptr, TPX_MAKE_PID(tpxt_dword, 1, 2), 7, 0);
    DATA_Add_Prop(r, nullptr, TPX_MAKE_PID(tpxt_str, 1, 3), (TPX_size_t) "abc", 0);
    DATA_Add_Prop(r, nullptr, TPX_MAKE_PID(tpxt_str, 1, 4), 0, 0);
    TPX_wchar w[] = {'x', 'y', 0};
    DATA_Add_Prop(r, nullptr, TPX_MAKE_PID(tpxt_wstr, 1, 5), (TPX_size_t)w, 0);
    DATA_Add_Prop(r, nullptr, TPX_MAKE_PID(tpxt_bin, 1, 6), (TPX_size_t) "\x01\x02\x03", 3);
    TPX_struct_datetime dt = {2024, 5, 1, 2, 3, 4, 5, 6};
    DATA_Add_Prop(r, nullptr, TPX_MAKE_PID(tpxt_datetime, 1, 7), (TPX_size_t)&dt, 0);
    uint64_t q = 0x1122334455667788ull;
    DATA_Add_Prop(r, nullptr, TPX_MAKE_PID(tpxt_qword, 1, 8), (TPX_size_t)&q, 0);
    // A bool array of nine dword elements, passed with its size in bytes (36).
    TPX_dword bools[9] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
    DATA_Add_Prop(r, nullptr, TPX_MAKE_PID(tpxt_bool, 1, 9) | TPX_ARRAY_BIT, (TPX_size_t)bools, sizeof bools);
    HPROP sa = DATA_Add_Prop(r, nullptr, TPX_MAKE_PID(tpxt_str, 1, 10) | TPX_ARRAY_BIT, (TPX_size_t) "ab", 0);
    PROP_Arr_Insert(sa, 0xFFFFFFFF, "c", 0);
    HPROP ba = DATA_Add_Prop(r, nullptr, TPX_MAKE_PID(tpxt_bin, 1, 11) | TPX_ARRAY_BIT, (TPX_size_t) "\x05\x06", 2);
    PROP_Arr_Insert(ba, 0xFFFFFFFF, "\x07", 1);
    // A group child holding two scalar children, then a binary child with its own property, then a
    // wide-string child, so the mixed tree nests two levels deep.
    HDATA c1 = DATA_Add(r, nullptr, TPX_MAKE_PID(tpxt_group, 2, 1), 1, 0);
    DATA_Add(c1, nullptr, TPX_MAKE_PID(tpxt_long, 2, 1), 5, 0);
    DATA_Add(c1, nullptr, TPX_MAKE_PID(tpxt_word, 2, 2), 6, 0);
    HDATA c2 = DATA_Add(r, nullptr, TPX_MAKE_PID(tpxt_bin, 2, 2), (TPX_size_t) "hash", 4);
    DATA_Add_Prop(c2, nullptr, TPX_MAKE_PID(tpxt_dword, 3, 1), 0x7FFFFC, 0);
    DATA_Add(r, nullptr, TPX_MAKE_PID(tpxt_wstr, 2, 3), (TPX_size_t)w, 0);
    // Both seeds of this pair come from the same tree, so they differ only by the nocheck edit.
    save("valid-mixed-tree.bin", r, false);
    save("nocheck-mixed-tree.bin", r, true);
    DATA_Remove(r, nullptr);
    return 0;
}
