// nvs_v1fixture: makes V1 hierarchies and signed hash registries for demos,
// samples and tests.  Test-only: it signs with private keys kept in the
// build tree and is never installed.
//
//   nvs_v1fixture demo <anchors-dir> <out-dir>
//       Under the demo master keys of <anchors-dir> (gost20NN-master-key.private)
//       makes for both generations a fresh NV key and operable key with their
//       registries:  <out-dir>/gost20NN-nv-keys.reg, gost20NN-operable-keys.reg
//       (public, signed) and gost20NN-nv-key.private, gost20NN-operable-key.private.
//   nvs_v1fixture sign-files <2001|2012> <anchors-dir> <demo-dir> <out.reg> <file>...
//       A hash registry of the files (content hash chained with the mixed
//       file name), signed by the demo operable key.
#include "v1fixture.h"

#include <gcrypt.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace nvs::v1fixture;

const char* Stem(LUMO_GOST gost)
{
    return gost == LUMO_GOST_2001 ? "gost2001" : "gost2012";
}

void Demo(const std::string& anchors, const std::string& out)
{
    for (LUMO_GOST gost : {LUMO_GOST_2001, LUMO_GOST_2012})
    {
        const std::string stem = Stem(gost);
        const Key master = Key::load(anchors + "/" + stem + "-master-key.private", MasterCurve(gost));
        // The NV key on a 512-bit curve and the operable key on curve 4, so
        // that the demo exercises both key forms.
        HierarchyOptions options;
        options.nvCurve = 100;
        options.operableCurve = 4;
        const Hierarchy h = MakeHierarchy(gost, master, options);
        // The demo master registry must be the one the library embeds.
        if (h.masterRegistry != ReadFile(anchors + "/" + stem + "-master-key.reg"))
            throw std::runtime_error("master key registry differs from the embedded anchor");
        WriteFile(out + "/" + stem + "-nv-keys.reg", h.nvRegistry);
        WriteFile(out + "/" + stem + "-operable-keys.reg", h.operableRegistry);
        h.nv.save(out + "/" + stem + "-nv-key.private");
        h.operable.save(out + "/" + stem + "-operable-key.private");
    }
}

void SignFiles(LUMO_GOST gost, const std::string& anchors, const std::string& demo, const std::string& out,
               const std::vector<std::string>& paths)
{
    const std::string stem = Stem(gost);
    std::vector<File> files;
    for (const std::string& p : paths)
        files.push_back(File{p, ReadFile(p)});
    const Key operable = Key::load(demo + "/" + stem + "-operable-key.private");
    const Bytes reg = HashRegistry(gost, files, kDemoObjectType);
    (void)anchors;
    WriteFile(out, Sign(gost, reg, operable));
}

int Usage(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s demo <anchors-dir> <out-dir>\n"
                 "       %s sign-files <2001|2012> <anchors-dir> <demo-dir> <out.reg> <file>...\n",
                 self, self);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage(argv[0]);
    const std::string command = argv[1];
    try
    {
        gcry_check_version(nullptr);
        if (LUMO_Initialize_Library() != LUMO_ERR_OK)
            throw std::runtime_error("cannot initialise the key-registry library");
        if (command == "demo" && argc == 4)
        {
            Demo(argv[2], argv[3]);
        }
        else if (command == "sign-files" && argc >= 7)
        {
            const std::string g = argv[2];
            if (g != "2001" && g != "2012")
                return Usage(argv[0]);
            SignFiles(g == "2001" ? LUMO_GOST_2001 : LUMO_GOST_2012, argv[3], argv[4], argv[5],
                      std::vector<std::string>(argv + 6, argv + argc));
        }
        else
        {
            return Usage(argv[0]);
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "nvs_v1fixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
