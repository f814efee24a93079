// Writes the unsigned PE32 and PE32+ images that the build signs with an
// embedded container for the check_gost certificate-table tests:
// <out-dir>/pe32.exe and <out-dir>/pe32plus.exe.
#include <cstdio>
#include <string>

#include "FileBytes.h"
#include "PeImages.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <out-dir>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    if (!nvs_tool::writeFile(out + "/pe32.exe", nvs_test::BuildPe(0x10b, 512)) ||
        !nvs_tool::writeFile(out + "/pe32plus.exe", nvs_test::BuildPe(0x20b, 512)))
    {
        std::fprintf(stderr, "%s: cannot write the images into %s\n", argv[0], out.c_str());
        return 1;
    }
    return 0;
}
