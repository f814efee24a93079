// The chain of trust end to end: hierarchies made under the demo master key
// the library embeds are prepared and files checked against them the way the
// check command does it; every way of breaking the chain fails, and the
// error walk names exactly the files that failed.
#include "chain_util.h"

#include <functional>

namespace chain_test
{
namespace
{

using nvs::v1fixture::HashRegistry;
using nvs::v1fixture::HashRegistryOfEntries;
using nvs::v1fixture::KeyRegistry;
using nvs::v1fixture::Param;
using nvs::v1fixture::Sign;

::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new lumo_test::LumoEnvironment);

// Toggles the lowest bit of the byte at the index in a copy. at() throws if the index is past the
// end.
Bytes Flip(Bytes b, std::size_t at)
{
    b.at(at) ^= 0x01;
    return b;
}

// Names a GOST generation with the curves for its NV and operable keys; the 2001 row passes 0 for
// both.
struct Generation
{
    const char* what;
    LUMO_GOST gost;
    int nv_curve, operable_curve;
};

const Generation kGenerations[] = {
    {"GOST 2012, curve 4 throughout", LUMO_GOST_2012, 4, 4},
    {"GOST 2012, 512-bit NV and operable keys", LUMO_GOST_2012, 100, 102},
    {"GOST 2001, test curve", LUMO_GOST_2001, 0, 0},
};

Scenario Valid(const Hierarchy& h)
{
    // The signature is filled in after construction because it is computed over s.files.
    Scenario s{h.gost, SampleFiles(), h.nvRegistry, h.operableRegistry, {}};
    s.signature = nvs::v1fixture::SignedHashRegistry(h, s.files);
    return s;
}

TEST(LumoChain, GeneratedHierarchyChecksEveryFile)
{
    for (const Generation& g : kGenerations)
    {
        SCOPED_TRACE(g.what);
        const Hierarchy h = MakeHierarchy(g.gost, g.nv_curve, g.operable_curve);
        Scenario s = Valid(h);
        const Outcome out = RunCheck(s);
        ASSERT_EQ(Name(out.prepare), "LUMO_ERR_OK");
        EXPECT_EQ(Name(out.check), "LUMO_ERR_OK");
        EXPECT_TRUE(out.failed.empty());
        // One signer entry per sample file, each equal to 1.
        EXPECT_EQ(out.signed_by, (std::vector<std::uint32_t>{1, 1, 1}));
    }
}

// Statuses the preparation leaves on the caller's list: accepted registries
// carry their type, object nodes no status.
TEST(LumoChain, PreparationMarksTheRegistries)
{
    const Hierarchy h = MakeHierarchy(LUMO_GOST_2012);
    Scenario s = Valid(h);
    Instance instance = MakeInstance(LUMO_GOST_2012);
    List list = MakeList();
    const Bytes hash = nvs::v1fixture::FileEntryHash(LUMO_GOST_2012, "x", Bytes{1});
    HLUMOLISTOBJ file = LUMO_ParList_AddObjectHash(list.get(), 2, hash.data(), 32);
    HLUMOLISTOBJ regs[3] = {
        LUMO_ParList_AddBufferedReg(list.get(), 0x7FFFFC, s.nv.data(), Size32(s.nv), nullptr, nullptr),
        LUMO_ParList_AddBufferedReg(list.get(), 0x7FFFFA, s.operable.data(), Size32(s.operable), nullptr, nullptr),
        LUMO_ParList_AddBufferedReg(list.get(), 3, s.signature.data(), Size32(s.signature), nullptr, nullptr)};
    // The three registries are passed as NV (0x7FFFFC), operable (0x7FFFFA) and hash registry.
    ASSERT_EQ(LUMO_PrepareRegsSet(instance.get(), list.get(), 0), LUMO_ERR_OK);
    const std::uint32_t types[3] = {0x7FFFFC, 0x7FFFFA, kType};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        std::uint32_t v = 0, size = 4;
        EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), regs[i], LUMO_OBJPROP_REG_TYPE, &v, &size), LUMO_ERR_OK);
        EXPECT_EQ(v, types[i]);
        // Status OK reads as "no status".
        EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), regs[i], LUMO_OBJPROP_STATUS, &v, &size),
                  LUMO_ERR_PROP_NOT_FOUND);
    }
    std::uint32_t v = 0, size = 4;
    EXPECT_EQ(LUMO_ParList_GetObjectProp(list.get(), file, LUMO_OBJPROP_STATUS, &v, &size), LUMO_ERR_PROP_NOT_FOUND);
    EXPECT_EQ(LUMO_IsRegsSetPrepared(instance.get(), list.get(), 0), LUMO_ERR_OK);
    // Only types that have association nodes count as prepared, so 0x202 is not.
    EXPECT_EQ(LUMO_IsRegsSetPrepared(instance.get(), list.get(), 0x202), LUMO_ERR_REGS_NOT_INITIALIZED);
    // Prepared again on the same instance: recognised by their hashes.
    EXPECT_EQ(LUMO_PrepareRegsSet(instance.get(), list.get(), 0), LUMO_ERR_OK);
    // The repeat preparation adds no second operable-key node: the count stays 1.
    EXPECT_EQ(LUMO_CountDataChildren(LUMO_FindInstanceChild(instance.get(), LUMO_PID_OPERABLE_KEY_REGS, 0x18)), 1u);
}

// A hash registry whose entry for one file is only a prefix of its hash.
void ShortEntry(Scenario& s, const Hierarchy& h)
{
    std::vector<Bytes> entries;
    for (const File& f : s.files)
        entries.push_back(nvs::v1fixture::FileEntryHash(s.gost, f.name, f.content));
    // readme.txt, at index 1, keeps only the first 16 bytes of its entry.
    entries[1].resize(16);
    s.signature = Sign(s.gost, HashRegistryOfEntries(s.gost, entries, kType), h.operable);
}

// An operable registry with a second key for another object type, which
// signs the hash registry.
void SignedByKeyOfAnotherType(Scenario& s, const Hierarchy& h)
{
    const Key other = Key::generate(s.gost == LUMO_GOST_2001 ? "GOST2001-test" : "GOST2012-256-A");
    // Both keys go into one registry, each with parameter 1 equal to its own type. Both are signed
    // by the NV key, so preparation succeeds.
    const Bytes both = KeyRegistry(
        s.gost, LUMO_REG_TYPE_OPERABLE_KEYS, 0x202, other, {Param{Param::DWord, 1, 0x202, {}, {}}},
        KeyRegistry(s.gost, LUMO_REG_TYPE_OPERABLE_KEYS, kType, h.operable, {Param{Param::DWord, 1, kType, {}, {}}}));
    s.operable = Sign(s.gost, both, h.nv);
    // The files are of kType, but their registry is signed by the 0x202 key, so nothing vouches
    // for them.
    s.signature = Sign(s.gost, HashRegistry(s.gost, s.files, kType), other);
}

struct NegativeCase
{
    const char* what;
    std::function<void(Scenario&, const Hierarchy&, const Hierarchy& other)> spoil;
    std::uint32_t prepare;
    // The check field and failed list are compared only when preparation returns LUMO_ERR_OK.
    std::uint32_t check;  // when preparation succeeds
    std::vector<std::string> failed;
};

// The sample file names in the order the error walk reports them when every file fails.
const std::vector<std::string> kAll = {"Setup.EXE", "readme.txt", "Payload.bin"};

const NegativeCase kNegative[] = {
    // The files.
    {"a file changed after signing",
     [](Scenario& s, const Hierarchy&, const Hierarchy&) { s.files[1].content.push_back('!'); },
     LUMO_ERR_OK,
     LUMO_ERR_NOT_ALL_OBJECTS_FOUND,
     {"readme.txt"}},
    {"a file renamed: its mixed name changes its entry",
     [](Scenario& s, const Hierarchy&, const Hierarchy&) { s.files[0].name = "Setup2.EXE"; },
     LUMO_ERR_OK,
     LUMO_ERR_NOT_ALL_OBJECTS_FOUND,
     {"Setup2.EXE"}},
    {"a short hash entry vouches for nothing",
     [](Scenario& s, const Hierarchy& h, const Hierarchy&) { ShortEntry(s, h); },
     LUMO_ERR_OK,
     LUMO_ERR_NOT_ALL_OBJECTS_FOUND,
     {"readme.txt"}},
    // Signers.
    {"an NV registry signed by another key",
     [](Scenario& s, const Hierarchy& h, const Hierarchy& other)
     { s.nv = Sign(s.gost, KeyRegistry(s.gost, LUMO_REG_TYPE_NV_KEY, LUMO_REG_TYPE_OPERABLE_KEYS, h.nv), other.nv); },
     LUMO_ERR_REG_NOT_FOUND,
     0,
     {}},
    {"an operable registry signed by another key",
     [](Scenario& s, const Hierarchy& h, const Hierarchy&)
     {
         s.operable = Sign(s.gost,
                           KeyRegistry(s.gost, LUMO_REG_TYPE_OPERABLE_KEYS, kType, h.operable,
                                       {Param{Param::DWord, 1, kType, {}, {}}}),
                           h.operable);
     },
     LUMO_ERR_REG_NOT_FOUND,
     0,
     {}},
    {"operable keys without parameters make no association",
     [](Scenario& s, const Hierarchy& h, const Hierarchy&)
     { s.operable = Sign(s.gost, KeyRegistry(s.gost, LUMO_REG_TYPE_OPERABLE_KEYS, kType, h.operable), h.nv); },
     LUMO_ERR_OK, LUMO_ERR_NOT_ALL_OBJECTS_FOUND, kAll},
    {"a hash registry signed by a key of another type",
     [](Scenario& s, const Hierarchy& h, const Hierarchy&) { SignedByKeyOfAnotherType(s, h); }, LUMO_ERR_OK,
     LUMO_ERR_NOT_ALL_OBJECTS_FOUND, kAll},
    {"a hash registry signed by the NV key",
     [](Scenario& s, const Hierarchy& h, const Hierarchy&)
     { s.signature = Sign(s.gost, HashRegistry(s.gost, s.files, kType), h.nv); },
     LUMO_ERR_OK, LUMO_ERR_NOT_ALL_OBJECTS_FOUND, kAll},
    // One flipped byte: in the covered tree and in the signature text.
    {"a flipped byte in the NV registry",
     [](Scenario& s, const Hierarchy&, const Hierarchy&) { s.nv = Flip(s.nv, 30); },
     LUMO_ERR_REG_NOT_FOUND,
     0,
     {}},
    {"a flipped byte in the NV registry's signature",
     [](Scenario& s, const Hierarchy&, const Hierarchy&) { s.nv = Flip(s.nv, s.nv.size() - 20); },
     LUMO_ERR_REG_NOT_FOUND,
     0,
     {}},
    {"a flipped byte in the operable registry",
     [](Scenario& s, const Hierarchy&, const Hierarchy&) { s.operable = Flip(s.operable, 30); },
     LUMO_ERR_REG_NOT_FOUND,
     0,
     {}},
    {"a flipped byte in the operable registry's type",
     [](Scenario& s, const Hierarchy&, const Hierarchy&) { s.operable = Flip(s.operable, 5); },
     LUMO_ERR_REG_NOT_FOUND,
     0,
     {}},
    {"a flipped byte in the hash registry",
     [](Scenario& s, const Hierarchy&, const Hierarchy&) { s.signature = Flip(s.signature, 40); }, LUMO_ERR_OK,
     LUMO_ERR_NOT_ALL_OBJECTS_FOUND, kAll},
    {"a flipped byte in the hash registry's signature",
     [](Scenario& s, const Hierarchy&, const Hierarchy&) { s.signature = Flip(s.signature, s.signature.size() - 20); },
     LUMO_ERR_OK, LUMO_ERR_NOT_ALL_OBJECTS_FOUND, kAll},
    // The other GOST generation.
    {"an NV registry of the other generation",
     [](Scenario& s, const Hierarchy&, const Hierarchy& other) { s.nv = other.nvRegistry; },
     LUMO_ERR_REG_NOT_FOUND,
     0,
     {}},
    {"a hash registry of the other generation",
     [](Scenario& s, const Hierarchy&, const Hierarchy& other)
     { s.signature = nvs::v1fixture::SignedHashRegistry(other, s.files); },
     LUMO_ERR_OK, LUMO_ERR_NOT_ALL_OBJECTS_FOUND, kAll},
};

TEST(LumoChain, EveryBrokenLinkFails)
{
    for (LUMO_GOST gost : {LUMO_GOST_2012, LUMO_GOST_2001})
    {
        // Every case runs under both generations, each paired with a hierarchy of the other one.
        const LUMO_GOST other_gost = gost == LUMO_GOST_2012 ? LUMO_GOST_2001 : LUMO_GOST_2012;
        const Hierarchy h = MakeHierarchy(gost);
        const Hierarchy other = MakeHierarchy(other_gost);
        for (const NegativeCase& c : kNegative)
        {
            SCOPED_TRACE(std::string(c.what) + (gost == LUMO_GOST_2012 ? " (2012)" : " (2001)"));
            Scenario s = Valid(h);
            // A registry "of another key" that is the other generation's NV key
            // would fail on its version already; sign with a same-generation key.
            const Hierarchy& spoiler = std::string(c.what).find("another key") != std::string::npos ? h : other;
            c.spoil(s, h, spoiler);
            const Outcome out = RunCheck(s);
            EXPECT_EQ(Name(out.prepare), Name(c.prepare));
            // A refused preparation leaves no check to compare.
            if (out.prepare != LUMO_ERR_OK)
                continue;
            EXPECT_EQ(Name(out.check), Name(c.check));
            EXPECT_EQ(out.failed, c.failed);
        }
    }
}

// The NV registry signed by another key: the other key here is a fresh
// same-generation key, not the master key.
TEST(LumoChain, NvRegistrySignedByAFreshKeyFails)
{
    for (LUMO_GOST gost : {LUMO_GOST_2012, LUMO_GOST_2001})
    {
        SCOPED_TRACE(gost);
        const Hierarchy h = MakeHierarchy(gost);
        Scenario s = Valid(h);
        // The fresh key is on the master key's curve, so only the signature itself can tell it
        // apart.
        s.nv = Sign(gost, KeyRegistry(gost, LUMO_REG_TYPE_NV_KEY, LUMO_REG_TYPE_OPERABLE_KEYS, h.nv),
                    Key::generate(nvs::v1fixture::MasterCurve(gost)));
        EXPECT_EQ(Name(RunCheck(s).prepare), "LUMO_ERR_REG_NOT_FOUND");
    }
}

// The demo hierarchy of this build tree (the registries the program may
// embed) prepares against the embedded master key.
TEST(LumoChain, DemoHierarchyOfTheBuildTree)
{
    // Build-defined directory holding the demo keys and registries, named by the generation's
    // stem.
    const std::string dir = NVS_LUMO_DEMO_DIR;
    for (LUMO_GOST gost : {LUMO_GOST_2012, LUMO_GOST_2001})
    {
        SCOPED_TRACE(gost);
        const std::string stem = gost == LUMO_GOST_2001 ? "gost2001" : "gost2012";
        // The master key comes from MasterKey and the rest from files, so preparation tests the
        // embedded key against the build tree's registries.
        Hierarchy h{gost,
                    MasterKey(gost),
                    Key::load(dir + "/" + stem + "-nv-key.private"),
                    Key::load(dir + "/" + stem + "-operable-key.private"),
                    {},
                    nvs::v1fixture::ReadFile(dir + "/" + stem + "-nv-keys.reg"),
                    nvs::v1fixture::ReadFile(dir + "/" + stem + "-operable-keys.reg")};
        Scenario s = Valid(h);
        const Outcome out = RunCheck(s);
        EXPECT_EQ(Name(out.prepare), "LUMO_ERR_OK");
        EXPECT_EQ(Name(out.check), "LUMO_ERR_OK");
    }
}

}  // namespace
}  // namespace chain_test
