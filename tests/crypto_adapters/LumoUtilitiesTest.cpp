// The key-registry instance's signature, key and registry utilities against
// hierarchies signed under this build tree's demo master keys.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "FilesTestSupport.h"
#include "LumoLibException.h"
#include "LumoLibWrapper.h"
#include "LumoListWrapper.h"
#include "MessageOf.h"
#include "chain_util.h"

namespace
{
namespace fs = boost::filesystem;
namespace fx = nvs::v1fixture;
using lumo_test::Bytes;
using nvs::crypto::Lumo;
using nvs::crypto::LumoList;

// Returns the text of any std::exception that f throws, so filesystem errors can be compared as
// well as library ones; the later tests treat the text "no exception" as meaning the call did not
// throw.
std::string messageOf(const std::function<void()>& f)
{
    return nvs_test::messageOf<std::exception>(f);
}

// Reads the whole file as a string and copies it into Bytes, so a file can be compared directly
// with registries built by the fixture.
Bytes fileBytes(const fs::path& path)
{
    const std::string s = files_test::readFile(path);
    return Bytes(s.begin(), s.end());
}

// Each test runs once per GOST generation. m_dir is declared before m_lumo, so the temporary
// directory exists before the instance is built, and m_lumo gets the test's generation from
// GetParam in its initialiser.
class LumoUtilitiesTest : public ::testing::TestWithParam<LUMO_GOST>
{
protected:
    // libgcrypt's version check also initialises it. It runs before each test body, where the
    // fixture helpers generate keys and sign.
    void SetUp() override { gcry_check_version(nullptr); }
    LUMO_GOST gost() const { return GetParam(); }

    files_test::TempDir m_dir;
    Lumo m_lumo{GetParam()};
};

// The name generator turns the two generations into the suffixes Gost2012 and Gost2001, so a test
// can be picked out by generation.
INSTANTIATE_TEST_SUITE_P(Generations, LumoUtilitiesTest, ::testing::Values(LUMO_GOST_2012, LUMO_GOST_2001),
                         [](const auto& info) { return info.param == LUMO_GOST_2012 ? "Gost2012" : "Gost2001"; });

TEST_P(LumoUtilitiesTest, MasterKeyIsTheDemoMasterRegistry)
{
    const fx::Hierarchy h = chain_test::MakeHierarchy(gost());
    // The instance's master key must equal, byte for byte, the master registry of the hierarchy
    // built for this build tree.
    EXPECT_EQ(m_lumo.getMasterKey(), h.masterRegistry);
}

TEST_P(LumoUtilitiesTest, NVRegistryCheck)
{
    const fx::Hierarchy h = chain_test::MakeHierarchy(gost());
    EXPECT_NO_THROW(m_lumo.verifyNVRegistryFile(h.nvRegistry));

    // Signed by a master key the library does not hold.
    const fx::Hierarchy foreign = fx::MakeHierarchy(gost(), fx::Key::generate(fx::MasterCurve(gost())));
    // A master key generated here belongs to no build, so the check has to fail. Only the prefix
    // is compared (rfind at 0 returns 0 only for a prefix match), because the result name after
    // the colon is left open.
    EXPECT_EQ(messageOf([&] { m_lumo.verifyNVRegistryFile(foreign.nvRegistry); })
                  .rfind("LumoLibException: LUMO_CheckObjectsUsingInsideSignAndKeyRegsList failed during "
                         "verifyNVRegistryFile operation : ",
                         0),
              0u);
}

TEST_P(LumoUtilitiesTest, SignOneObjectAndCheckIt)
{
    const fx::Hierarchy h = chain_test::MakeHierarchy(gost());
    const Bytes object = lumo_test::Pattern(3000, 5);
    const Bytes signature = fx::SignatureText(gost(), object, h.operable);
    const Bytes key = fx::KeyValue(gost(), h.operable);

    // The signature is appended: the signed object starts with the unchanged object bytes and is
    // longer. Because signatures are randomised, they are verified rather than compared.
    const Bytes signedObject = m_lumo.signOneObjectToObjectBySignBuffer(signature, object);
    // Signatures are randomised, so the object is checked, not compared.
    ASSERT_GT(signedObject.size(), object.size());
    EXPECT_TRUE(std::equal(object.begin(), object.end(), signedObject.begin()));
    EXPECT_TRUE(m_lumo.checkBufferByPublicKey(object, signature, key));
    EXPECT_FALSE(m_lumo.checkBufferByPublicKey(lumo_test::Pattern(3000, 6), signature, key));

    Bytes found;
    // The returned iterator points where the signature starts, which is exactly object.size()
    // bytes in, and found receives the signature bytes.
    const auto at = m_lumo.findSignatureInBuffer(signedObject, found);
    EXPECT_EQ(at - signedObject.begin(), static_cast<std::ptrdiff_t>(object.size()));
    EXPECT_FALSE(found.empty());
    // The signed object passes the V1 check of an embedded signature.
    EXPECT_EQ(m_lumo
                  .checkSignatureInsideInBuffer(L"object.bin", signedObject, false, false,
                                                nvs::gost::PublicKeysBodies(h.nvRegistry, h.operableRegistry))
                  .getResult(),
              nvs::common::CheckSignatureResult::ResultValid);
}

TEST_P(LumoUtilitiesTest, RawSignatureChecks)
{
    const fx::Hierarchy h = chain_test::MakeHierarchy(gost());
    const Bytes data = lumo_test::Text("raw signature check");
    const Bytes hash = m_lumo.getBlobHash(data);
    const Bytes raw = m_lumo.convertSignatureToRawFormat(fx::SignatureText(gost(), data, h.operable));
    const Bytes key = fx::KeyValue(gost(), h.operable);
    // Three bad inputs: the hash with the low bit of its first byte flipped, the raw signature
    // with bit 0x40 flipped in its middle byte, and the key cut by one byte.
    Bytes otherHash = hash;
    otherHash[0] ^= 1;
    Bytes badSignature = raw;
    badSignature[raw.size() / 2] ^= 0x40;

    EXPECT_TRUE(m_lumo.checkRawSignature(hash, raw, key));
    EXPECT_FALSE(m_lumo.checkRawSignature(otherHash, raw, key));
    EXPECT_FALSE(m_lumo.checkRawSignature(hash, badSignature, key));
    // A mismatch makes the check return false, but a key of the wrong length is rejected by the
    // library and thrown as LUMO_ERR_INVALID_BUFFER.
    EXPECT_EQ(messageOf([&] { m_lumo.checkRawSignature(hash, raw, Bytes(key.begin(), key.end() - 1)); }),
              "LumoLibException: NVS_CheckRawSignature failed : LUMO_ERR_INVALID_BUFFER");
}

TEST_P(LumoUtilitiesTest, SignatureFormatConversionBothWays)
{
    const fx::Hierarchy h = chain_test::MakeHierarchy(gost());
    const Bytes text = fx::SignatureText(gost(), lumo_test::Text("convert"), h.operable);
    const Bytes raw = m_lumo.convertSignatureToRawFormat(text);
    // The raw form is 64 bytes, and converting back gives the original signature text, so the two
    // conversions are exact inverses on valid input; text that is no signature throws.
    EXPECT_EQ(raw.size(), 64u);
    EXPECT_EQ(m_lumo.convertSignatureToLumoFormat(raw), text);
    EXPECT_EQ(m_lumo.convertSignatureToRawFormat(m_lumo.convertSignatureToLumoFormat(raw)), raw);
    EXPECT_EQ(messageOf([&] { m_lumo.convertSignatureToRawFormat(lumo_test::Text("not a signature")); })
                  .rfind("LumoLibException: Converting to RAW Signature failed : ", 0),
              0u);
}

TEST_P(LumoUtilitiesTest, RegistriesThatDifferOnlyInTheirSignatureCompareEqual)
{
    const fx::Hierarchy h = chain_test::MakeHierarchy(gost());
    const fx::Hierarchy other = chain_test::MakeHierarchy(gost());
    const std::vector<fx::File> files = chain_test::SampleFiles();
    std::vector<fx::File> changed = files;
    // The second file grows by one byte, so only its hash differs.
    changed[1].content.push_back('!');

    // Two hierarchies sign the same file hashes with different keys, and the registries still
    // compare equal: the comparison ignores the signature and looks at the entries.
    EXPECT_TRUE(m_lumo.compareRegistries(fx::SignedHashRegistry(h, files), fx::SignedHashRegistry(other, files)));
    EXPECT_FALSE(m_lumo.compareRegistries(fx::SignedHashRegistry(h, files), fx::SignedHashRegistry(h, changed)));
}

TEST_P(LumoUtilitiesTest, ContentsOfAThreeEntryHashRegistry)
{
    const std::vector<Bytes> entries = {lumo_test::Pattern(32, 1), lumo_test::Pattern(32, 2),
                                        lumo_test::Pattern(32, 3)};
    // flag starts as the opposite of special, so a flag that comes back equal to special shows
    // getRegistryContents wrote it. The contents are the three 32-byte entries joined in order, 96
    // bytes in all.
    for (bool special : {false, true})
    {
        SCOPED_TRACE(special);
        const Bytes registry = fx::HashRegistryOfEntries(gost(), entries, chain_test::kType, special);
        bool flag = !special;
        EXPECT_EQ(m_lumo.getRegistryContents(registry, flag), lumo_test::Concat({entries[0], entries[1], entries[2]}));
        EXPECT_EQ(flag, special);
        uint32_t type = 0;
        auto list = m_lumo.extractHashRegistryOrDefault(registry, type, flag);
        EXPECT_EQ(type, chain_test::kType);
    }

    uint32_t type = 77;
    bool flag = true;
    // An empty registry gives an empty list, and type and flag keep their values (77 and true).
    // getRegistryContents also returns nothing for empty input.
    auto empty = m_lumo.extractHashRegistryOrDefault({}, type, flag);
    EXPECT_EQ(LUMO_ParList_GetFirstObject(*empty), nullptr);
    EXPECT_EQ(type, 77u);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(m_lumo.getRegistryContents({}, flag).empty());
}

TEST_P(LumoUtilitiesTest, HashRegistryOfAList)
{
    const Bytes a = lumo_test::Pattern(100, 1), b = lumo_test::Pattern(200, 2);
    LumoList list(true);
    list.addObjectHash(1, m_lumo.getBlobHash(a));
    list.addObjectHash(2, m_lumo.getBlobHash(b));
    // The registry is built from the two hashes with ids 1 and 2 and the special flag off. Reading
    // it back gives the hashes in id order and resets special from true to false.
    const Bytes registry = m_lumo.hashObjectsToHashRegistry(list, chain_test::kType, false);
    bool special = true;
    EXPECT_EQ(m_lumo.getRegistryContents(registry, special),
              lumo_test::Concat({m_lumo.getBlobHash(a), m_lumo.getBlobHash(b)}));
    EXPECT_FALSE(special);
}

TEST_P(LumoUtilitiesTest, SearchAndCrop)
{
    const fx::Hierarchy h = chain_test::MakeHierarchy(gost());
    const Bytes object = lumo_test::Pattern(5000, 9);
    const Bytes signedObject = fx::Sign(gost(), object, h.operable);
    const Bytes trailer = lumo_test::Text("trailing bytes");
    const Bytes withTrailer = lumo_test::Concat({signedObject, trailer});

    // answer is what cropLastSignature returns and after is the file it must leave. A trailing
    // byte run stops the crop and gives false. An unsigned file gives true with the file
    // unchanged, so true does not mean a signature was removed.
    struct Case
    {
        const char* name;
        Bytes content;
        bool answer;
        Bytes after;
    } cases[] = {
        {"signed", signedObject, true, object},
        {"trailing bytes", withTrailer, false, withTrailer},
        {"unsigned", object, true, object},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same path, so no file from an earlier case is left over.
        const fs::path path = m_dir.path() / "object.bin";
        files_test::writeFile(path, c.content);
        EXPECT_EQ(m_lumo.cropLastSignature(path.wstring()), c.answer);
        EXPECT_EQ(fileBytes(path), c.after);
    }

    // In a buffer the signature is found also with bytes after it; without
    // one the end comes back and the output is untouched.
    Bytes found;
    // Searching a buffer finds the signature even with bytes after it, where cropping a file does
    // not.
    auto at = m_lumo.findSignatureInBuffer(withTrailer, found);
    EXPECT_EQ(at - withTrailer.begin(), static_cast<std::ptrdiff_t>(object.size()));
    Bytes untouched = lumo_test::Text("keep");
    EXPECT_TRUE(m_lumo.findSignatureInBuffer(object, untouched) == object.end());
    EXPECT_EQ(untouched, lumo_test::Text("keep"));

    // A missing file surfaces as boost's filesystem_error, not as a library exception.
    EXPECT_THROW(m_lumo.cropLastSignature((m_dir.path() / "missing").wstring()), fs::filesystem_error);
}

TEST_P(LumoUtilitiesTest, SaveKeysIntoARegistryFile)
{
    const fx::Key first = fx::Key::generate(fx::MasterCurve(gost()));
    const fx::Key second = fx::Key::generate(fx::MasterCurve(gost()));
    const fs::path path = m_dir.path() / "keys.reg";
    LumoList params(true);

    // The first save creates the file, whose bytes must equal the fixture's one-key registry for
    // the same type, and reading that buffer back gives the key.
    m_lumo.saveKeyToKeyReg(params, chain_test::kType, LUMO_REG_TYPE_OPERABLE_KEYS, fx::KeyValue(gost(), first),
                           path.wstring());
    const Bytes one = fx::KeyRegistry(gost(), LUMO_REG_TYPE_OPERABLE_KEYS, chain_test::kType, first);
    EXPECT_EQ(fileBytes(path), one);
    EXPECT_EQ(m_lumo.getKeyFromKeyRegBuffer(params, chain_test::kType, LUMO_REG_TYPE_OPERABLE_KEYS, one),
              fx::KeyValue(gost(), first));

    m_lumo.saveKeyToKeyReg(params, chain_test::kType, LUMO_REG_TYPE_OPERABLE_KEYS, fx::KeyValue(gost(), second),
                           path.wstring());
    // The second save rewrites the file; the expected bytes come from the fixture given the second
    // key and the earlier registry one.
    EXPECT_EQ(fileBytes(path),
              fx::KeyRegistry(gost(), LUMO_REG_TYPE_OPERABLE_KEYS, chain_test::kType, second, {}, one));
    EXPECT_EQ(fs::directory_iterator(m_dir.path()) == fs::directory_iterator(), false);
    // Exactly one entry in the directory means the save left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 1);

    // No key for another objects type: the reason is named, not a success.
    EXPECT_EQ(messageOf([&] { m_lumo.getKeyFromKeyRegBuffer(params, 0x000202, LUMO_REG_TYPE_OPERABLE_KEYS, one); }),
              "LumoLibException: LUMO_GetKeysFromKeyRegBuffer failed : LUMO_ERR_KEY_NOT_FOUND");

    // A refused key leaves the file as it was, with the objects type in the text.
    const Bytes before = fileBytes(path);
    EXPECT_EQ(messageOf(
                  [&] {
                      // Objects type 0 is refused with LUMO_ERR_INVALID_OBJTYPE before the file
                      // changes. The message names the type and the path.
                      m_lumo.saveKeyToKeyReg(params, 0, LUMO_REG_TYPE_OPERABLE_KEYS, fx::KeyValue(gost(), first),
                                             path.wstring());
                  }),
              "LumoLibException: LUMO_SaveKeyToKeyReg failed on objectsType 0 for file " + path.string() +
                  " : LUMO_ERR_INVALID_OBJTYPE");
    EXPECT_EQ(fileBytes(path), before);
}

// A write that fails part-way (the file-size limit stands in for a full
// disk) leaves the old registry whole and no temporary file behind.
TEST_P(LumoUtilitiesTest, AFailedRegistryWriteKeepsTheOldFile)
{
    const fx::Key key = fx::Key::generate(fx::MasterCurve(gost()));
    const fs::path path = m_dir.path() / "keys.reg";
    const Bytes old = fx::KeyRegistry(gost(), LUMO_REG_TYPE_OPERABLE_KEYS, chain_test::kType, key);
    files_test::writeFile(path, old);
    LumoList params(true);

    // The current limit is saved so it can be put back. SIGXFSZ is ignored because its default
    // action ends the process, and ignoring it makes the oversized write fail with an error
    // instead.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 16 bytes is smaller than any registry, so the save's write cannot finish.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = messageOf(
        [&]
        {
            m_lumo.saveKeyToKeyReg(params, chain_test::kType, LUMO_REG_TYPE_OPERABLE_KEYS,
                                   fx::KeyValue(gost(), fx::Key::generate(fx::MasterCurve(gost()))), path.wstring());
        });
    // The limit and the signal handler are restored before any check, so a failing expectation
    // cannot leave later tests limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_NE(message, "no exception");
    EXPECT_EQ(fileBytes(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 1);
}

// The same on a file system that is really full, where mounting one is
// allowed.
TEST_P(LumoUtilitiesTest, ARegistrySaveOnAFullFileSystemKeepsTheOldFile)
{
    const fs::path mountPoint = m_dir.path() / "small";
    fs::create_directory(mountPoint);
    // Mounting needs privileges, so the test is skipped where the mount fails. The 8 KiB tmpfs
    // gives a real full-device failure.
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Declared only after a successful mount, this guard detaches the mount on any exit from the
    // test, including an ASSERT that returns early.
    struct Unmount
    {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint.string()};

    const fx::Key key = fx::Key::generate(fx::MasterCurve(gost()));
    const fs::path path = mountPoint / "keys.reg";
    const Bytes old = fx::KeyRegistry(gost(), LUMO_REG_TYPE_OPERABLE_KEYS, chain_test::kType, key);
    files_test::writeFile(path, old);
    // Fill what is left so that no new registry fits.
    {
        const fs::path filler = mountPoint / "filler";
        FILE* f = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::vector<char> block(512, 'x');
        // Writing 512-byte blocks and flushing each one makes the out-of-space error appear at the
        // first block that no longer fits; the loop stops at the first short write or failed
        // flush.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0)
        {
        }
        std::fclose(f);
    }
    LumoList params(true);
    EXPECT_NE(messageOf(
                  [&]
                  {
                      m_lumo.saveKeyToKeyReg(params, chain_test::kType, LUMO_REG_TYPE_OPERABLE_KEYS,
                                             fx::KeyValue(gost(), fx::Key::generate(fx::MasterCurve(gost()))),
                                             path.wstring());
                  }),
              "no exception");
    EXPECT_EQ(fileBytes(path), old);
    // Two entries, keys.reg and filler, mean the save left no temporary file on the full device.
    EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint), fs::directory_iterator()), 2);
}
}  // namespace
