// The V1 fixture library and tool: what they write is what the key-registry
// library accepts, and the demo hierarchy matches the embedded anchors.
#include "chain_util.h"

#include <cstdlib>

#include <boost/filesystem/path.hpp>

#include "FilesTestSupport.h"

namespace chain_test
{
namespace
{

namespace fs = boost::filesystem;
using nvs::v1fixture::ReadFile;

::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new lumo_test::LumoEnvironment);

using files_test::TempDir;

TEST(V1Fixture, MasterRegistryIsTheEmbeddedAnchor)
{
    for (LUMO_GOST gost : {LUMO_GOST_2012, LUMO_GOST_2001})
    {
        SCOPED_TRACE(gost);
        const Hierarchy h = MakeHierarchy(gost);
        Instance instance = MakeInstance(gost);
        const std::uint8_t* anchor = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(LUMO_GetMasterKey(instance.get(), &anchor, &size), LUMO_ERR_OK);
        EXPECT_EQ(h.masterRegistry, Bytes(anchor, anchor + size));
        EXPECT_EQ(h.masterRegistry.size(), 120u);
    }
}

TEST(V1Fixture, MixedNames)
{
    struct Case
    {
        const char* path;
        Bytes mixed;
    } cases[] = {
        {"C:/Dir/Setup.EXE",
         lumo_test::Concat({lumo_test::hexBytes("73006500740075007000"), lumo_test::hexBytes("2e006500780065000000")})},
        {"setup.exe",
         lumo_test::Concat({lumo_test::hexBytes("73006500740075007000"), lumo_test::hexBytes("2e006500780065000000")})},
        {"dir\\A", lumo_test::hexBytes("61000000")},
        // U+0416 (two UTF-8 bytes) is not lower-cased: only ASCII letters are.
        {"\xd0\x96.txt", lumo_test::hexBytes("16042e007400780074000000")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lumo_test::hexText(nvs::v1fixture::MixedName(c.path)), lumo_test::hexText(c.mixed));
    }
}

TEST(V1Fixture, KeysSurviveTheirFile)
{
    TempDir dir;
    for (int curve : {4, 100})
    {
        SCOPED_TRACE(curve);
        const Key key = Key::generate(curve);
        key.save((dir.path() / "k.private").string());
        const Key back = Key::load((dir.path() / "k.private").string());
        EXPECT_EQ(back.curve, key.curve);
        EXPECT_EQ(back.d, key.d);
        EXPECT_EQ(nvs::v1fixture::KeyValue(LUMO_GOST_2012, back), nvs::v1fixture::KeyValue(LUMO_GOST_2012, key));
        // A 512-bit key is stored with its curve byte.
        EXPECT_EQ(nvs::v1fixture::KeyValue(LUMO_GOST_2012, key).size(), curve == 4 ? 64u : 129u);
    }
    EXPECT_THROW(Key::load((dir.path() / "missing").string()), std::runtime_error);
}

// The tool signs files with the demo operable key; the registry it writes
// checks with the demo hierarchy of the build tree.
TEST(V1FixtureTool, SignFilesWithTheDemoHierarchy)
{
    TempDir dir;
    const std::vector<File> files = SampleFiles();
    std::string args;
    std::vector<File> on_disk;
    for (const File& f : files)
    {
        const fs::path p = dir.path() / fs::path(f.name).filename();
        nvs::v1fixture::WriteFile(p.string(), f.content);
        args += " '" + p.string() + "'";
        on_disk.push_back(File{p.string(), f.content});
    }
    const std::string demo = NVS_LUMO_DEMO_DIR, anchors = LUMO_DEMO_ANCHORS_DIR;
    const fs::path out = dir.path() / "files.reg";
    const std::string command =
        std::string(V1FIXTURE_TOOL) + " sign-files 2012 '" + anchors + "' '" + demo + "' '" + out.string() + "'" + args;
    ASSERT_EQ(std::system(command.c_str()), 0);

    Scenario s{LUMO_GOST_2012, on_disk, ReadFile(demo + "/gost2012-nv-keys.reg"),
               ReadFile(demo + "/gost2012-operable-keys.reg"), ReadFile(out.string())};
    const Outcome ok = RunCheck(s);
    EXPECT_EQ(Name(ok.prepare), "LUMO_ERR_OK");
    EXPECT_EQ(Name(ok.check), "LUMO_ERR_OK");
    s.files[2].content[0] ^= 1;
    EXPECT_EQ(RunCheck(s).failed, (std::vector<std::string>{"Payload.bin"}));

    EXPECT_NE(std::system((std::string(V1FIXTURE_TOOL) + " 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((std::string(V1FIXTURE_TOOL) + " sign-files 1999 a b c d 2>/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace chain_test
