// The key-registry instance against the real library: file hashes against
// independent digests, the V1 registry check with hierarchies signed under
// this build tree's demo master keys, read failures, embedded signatures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "CalculateMixedFileName.h"
#include "FilesTestSupport.h"
#include "HashStreamUtils.h"
#include "HexBytes.h"
#include "IFileReader.h"
#include "LumoLibException.h"
#include "LumoLibWrapper.h"
#include "LumoListWrapper.h"
#include "MessageOf.h"
#include "chain_util.h"

namespace
{
namespace fs = boost::filesystem;
using lumo_test::Bytes;
using nvs::crypto::Lumo;
using nvs::crypto::LumoList;

// One MiB, 1024 × 1024 bytes; the file-hash test tries sizes one byte below, at and above it, and
// one just past twice it.
constexpr size_t kMiB = 1048576;

// Runs f and returns the message of the std::exception it throws, so tests can compare whole error
// strings, library error names included.
std::string messageOf(const std::function<void()>& f)
{
    return nvs_test::messageOf<std::exception>(f);
}

// UTF-16LE bytes of a name and its closing zero unit, written out here so
// that they do not come from the code under test.
Bytes utf16le(const std::u16string& name)
{
    // Each code unit becomes low byte then high byte, so u"ab" gives 61 00 62 00 and 'о' (U+043E)
    // gives 3E 04; two zero bytes always close the name.
    Bytes out;
    for (char16_t u : name)
    {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// The generation's hash of |content|, chained with |mixed| when given:
// Streebog-256 by libgcrypt, H(H(data) || name); GOST R 34.11-94 with the
// test parameters, restarted from the data's hash over the name.
Bytes reference(LUMO_GOST gost, const Bytes& content, const Bytes& mixed)
{
    // Only 2012 takes the Streebog branch; every other generation falls through to GOST R
    // 34.11-94, so an unknown value is checked as 2001.
    if (gost == LUMO_GOST_2012)
    {
        // With an empty mixed the plain digest is returned as is; otherwise the 32-byte data
        // digest is concatenated with the UTF-16LE name and hashed again.
        const Bytes plain = lumo_test::Streebog256(content);
        return mixed.empty() ? plain : lumo_test::Streebog256(lumo_test::Concat({plain, mixed}));
    }
    // The library's value for no data hashes one zero block
    // (LumoHash2001.EmptyStreamHashesTheZeroBlock); libgcrypt's does not.
    const Bytes plain = content.empty()
                            ? nvs_test::hexBytes("891d358a84c6033cf17bac82d77bb5d6791695a08ffce3768d39fbcacf8b29bd")
                            : lumo_test::Gost94(content);
    // Unlike 2012, the name is not appended to the digest and rehashed; the hash state restarts
    // from the data digest and then runs over the name bytes.
    return mixed.empty() ? plain : lumo_test::Gost94WithStart(plain, mixed);
}

// Runs once per generation. m_lumo is built from the parameter by its member initialiser, so each
// test gets a fresh instance before SetUp runs, and m_dir is declared first so every path it
// yields exists while m_lumo does.
class LumoInstanceTest : public ::testing::TestWithParam<LUMO_GOST>
{
protected:
    // libgcrypt must have gcry_check_version called before use; the reference digests come from
    // it.
    void SetUp() override { gcry_check_version(nullptr); }

    LUMO_GOST gost() const { return GetParam(); }

    files_test::TempDir m_dir;
    Lumo m_lumo{GetParam()};
};

// The name generator only turns the two enum values into readable test-name suffixes.
INSTANTIATE_TEST_SUITE_P(Generations, LumoInstanceTest, ::testing::Values(LUMO_GOST_2012, LUMO_GOST_2001),
                         [](const auto& info) { return info.param == LUMO_GOST_2012 ? "Gost2012" : "Gost2001"; });

TEST_P(LumoInstanceTest, FileHashesAcrossTheWorkBuffer)
{
    // 0 checks the empty file, 1 a lone byte, and the rest straddle kMiB and 2 × kMiB, ending at
    // 2097169 bytes.
    const size_t kSizes[] = {0, 1, kMiB - 1, kMiB, kMiB + 1, 2 * kMiB + 17};
    for (size_t size : kSizes)
    {
        SCOPED_TRACE(size);
        const Bytes content = files_test::patternBytes(size);
        // One path is rewritten for every size; its mixed name is expected as the lower-cased
        // final component, "setup.exe".
        const fs::path path = m_dir.path() / "Setup.EXE";
        files_test::writeFile(path, content);
        // The second argument asks for PE normalisation and the third for chaining the mixed name;
        // an empty override leaves the path's own name in use.
        EXPECT_EQ(m_lumo.getFileHash(path.wstring(), false, false, L""), reference(gost(), content, {}));
        EXPECT_EQ(m_lumo.getFileHash(path.wstring(), false, true, L""),
                  reference(gost(), content, utf16le(u"setup.exe")));
    }
}

TEST_P(LumoInstanceTest, FileHashesChainTheMixedName)
{
    const Bytes content = files_test::patternBytes(5000);
    const fs::path upper = m_dir.path() / "Setup.EXE";
    const fs::path lower = m_dir.path() / "sub" / "setup.exe";
    // The UTF-8 bytes are spelled out so that the path does not depend on the source file's
    // encoding.
    const fs::path cyrillic = m_dir.path() / "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.TXT";  // "Отчёт.TXT"
    for (const fs::path& p : {upper, lower, cyrillic})
        files_test::writeFile(p, content);

    const Bytes withName = m_lumo.getFileHash(upper.wstring(), false, true, L"");
    EXPECT_EQ(withName, reference(gost(), content, utf16le(u"setup.exe")));
    // Only the final component, lower-cased, is mixed, so a differently cased copy in a
    // subdirectory yields the same hash.
    EXPECT_EQ(m_lumo.getFileHash(lower.wstring(), false, true, L""), withName);
    EXPECT_NE(withName, m_lumo.getFileHash(upper.wstring(), false, false, L""));
    // Lower-casing must reach Cyrillic too: "Отчёт.TXT" is expected to mix as "отчёт.txt".
    EXPECT_EQ(m_lumo.getFileHash(cyrillic.wstring(), false, true, L""),
              reference(gost(), content, utf16le(u"\u043E\u0442\u0447\u0451\u0442.txt")));
    // The override's name, not the path's.
    EXPECT_EQ(m_lumo.getFileHash(upper.wstring(), false, true, L"dir/Other.BIN"),
              reference(gost(), content, utf16le(u"other.bin")));
}

TEST_P(LumoInstanceTest, NormalisedFileHashes)
{
    // A PE32 image whose CheckSum and certificate-table entry are set.
    Bytes image = files_test::patternBytes(4096);
    // MZ magic, e_lfanew = 0x80 little-endian, the "PE\0\0" signature there, and optional-header
    // magic 0x10B make a minimal PE32 header.
    image[0] = 'M';
    image[1] = 'Z';
    std::memcpy(&image[0x3C], "\x80\0\0\0", 4);
    std::memcpy(&image[0x80], "PE\0\0", 4);
    image[0x80 + 24] = 0x0B;
    image[0x80 + 25] = 0x01;
    Bytes normalised = image;
    // CheckSum sits 64 bytes into the optional header (0x80 + 24 + 64); it is zeroed in the
    // expected image.
    std::memset(&normalised[0x80 + 88], 0, 4);
    // The certificate-table data directory entry, RVA and size, sits 128 bytes into a PE32
    // optional header, 8 bytes long; it is zeroed as well.
    std::memset(&normalised[0x80 + 152], 0, 8);
    files_test::writeFile(m_dir.path() / "app.exe", image);
    // With normalisation on, the hash must equal the plain digest of the image with those two
    // fields cleared.
    EXPECT_EQ(m_lumo.getFileHash((m_dir.path() / "app.exe").wstring(), true, false, L""),
              reference(gost(), normalised, {}));

    // Not a PE image: the reader's failure reaches the library as a read error.
    files_test::writeFile(m_dir.path() / "notes.txt", std::string(300, 'n'));
    // 300 'n' bytes carry no MZ header, so a normalised read cannot succeed and the library
    // reports its callback read error.
    EXPECT_EQ(messageOf([&] { m_lumo.getFileHash((m_dir.path() / "notes.txt").wstring(), true, false, L""); }),
              "LumoLibException: LUMO_HashObjectByList failed : LUMO_ERR_CALLBACK_READ_ERROR");
}

TEST_P(LumoInstanceTest, BufferHashes)
{
    // Buffer hashes never mix a name, so they match the plain reference.
    EXPECT_EQ(m_lumo.getMessageHash("abc"), reference(gost(), lumo_test::Text("abc"), {}));
    EXPECT_EQ(m_lumo.getBlobHash(lumo_test::Pattern(300, 1)), reference(gost(), lumo_test::Pattern(300, 1), {}));
    // An empty message is refused as an invalid parameter, whereas an empty file hashes to the
    // library's zero-block value.
    EXPECT_EQ(messageOf([&] { m_lumo.getMessageHash(""); }),
              "LumoLibException: LUMO_HashObjectByBuffer failed during getBufferHash operation : "
              "LUMO_ERR_INVALID_PARAMETER");
    // A list with nothing to hash.
    LumoList list(true);
    // A list holding only a parameter has no object to hash.
    list.addParam(1, "7");
    EXPECT_EQ(messageOf([&] { m_lumo.hashObjectByList(list); }),
              "LumoLibException: LUMO_HashObjectByList failed : LUMO_ERR_HASH_NOT_FOUND");
}

TEST_P(LumoInstanceTest, FileErrorsPassThrough)
{
    const std::wstring missing = (m_dir.path() / "missing.bin").wstring();
    // A missing file throws the filesystem error itself, before any library call.
    EXPECT_THROW(m_lumo.getFileHash(missing, false, false, L""), fs::filesystem_error);
    EXPECT_THROW(m_lumo.isSignatureExists(missing), fs::filesystem_error);

    // A file that opens but cannot be read (reading a process's memory at
    // offset 0 fails): the reader's error reaches the library as a read
    // error, which is never taken for "no signature".
    const std::wstring unreadable = L"/proc/self/mem";
    // The read-error checks need /proc, so the test is skipped elsewhere; the missing-file checks
    // above it still run.
    if (!fs::exists(unreadable))
        GTEST_SKIP() << "no /proc here";
    EXPECT_EQ(messageOf([&] { m_lumo.getFileHash(unreadable, false, false, L""); }),
              "LumoLibException: LUMO_HashObjectByList failed : LUMO_ERR_CALLBACK_READ_ERROR");
    EXPECT_EQ(messageOf([&] { m_lumo.isSignatureExists(unreadable); }),
              "LumoLibException: LUMO_FindSignatureByBuffer failed during isSignatureExists operation : "
              "LUMO_ERR_CALLBACK_READ_ERROR");
}

// A reader that fails on its second read.
class FailingReader : public nvs::IFileReader
{
public:
    // Resetting the count means that every pass the library makes fails on its own second read.
    void rewind() override { m_reads = 0; }
    size_t read(void* buffer, size_t size) override
    {
        if (++m_reads == 2)
            throw std::runtime_error("disk gone");
        // The first read fills the whole request with 0x5A and reports it full, so the failure
        // comes only after data has been accepted.
        std::memset(buffer, 0x5A, size);
        return size;
    }
    void setCroppingPosition(size_t) override {}

private:
    int m_reads = 0;
};

class FailingStream : public nvs::Stream
{
public:
    // getSize reports 1 so that the stream is not empty and read is reached; read throws on its
    // first call.
    size_t read(std::vector<uint8_t>&) override { throw std::runtime_error("stream gone"); }
    void rewind() override {}
    size_t getSize() const override { return 1; }
};

TEST_P(LumoInstanceTest, ReadFailuresBecomeTheReadErrorResult)
{
    FailingReader reader;
    std::vector<unsigned char> work(64);
    LumoList list(true);
    // The reader is cast to IFileReader* so that the untyped context pointer holds exactly the
    // interface type this callback expects.
    list.addBufferedObject(0, work, &Lumo::LUMO_GetBuffer_CallBack_ForFileReader,
                           static_cast<nvs::IFileReader*>(&reader));
    EXPECT_EQ(messageOf([&] { m_lumo.hashObjectByList(list); }),
              "LumoLibException: LUMO_HashObjectByList failed : LUMO_ERR_CALLBACK_READ_ERROR");

    std::shared_ptr<nvs::Stream> stream = std::make_shared<FailingStream>();
    LumoList streamList(true);
    // The stream callback takes the address of the shared_ptr, not the Stream; both lists reuse
    // the same 64-byte work buffer, one after the other.
    streamList.addBufferedObject(0, work, &Lumo::LUMO_GetBuffer_CallBack_ForStream, &stream);
    EXPECT_EQ(messageOf([&] { m_lumo.hashObjectByList(streamList); }),
              "LumoLibException: LUMO_HashObjectByList failed : LUMO_ERR_CALLBACK_READ_ERROR");
}

TEST_P(LumoInstanceTest, StreamCallbackHashesTheBytes)
{
    const Bytes data = lumo_test::Pattern(1000, 4);
    std::shared_ptr<nvs::Stream> stream = nvs::utils::createStreamRef(data);
    std::vector<unsigned char> work(64);
    LumoList list(true);
    // 1000 bytes pass through a 64-byte buffer, so the callback is called many times; the name
    // "A/B.Bin" is expected to mix as "b.bin".
    HLUMOLISTOBJ object = list.addBufferedObject(0, work, &Lumo::LUMO_GetBuffer_CallBack_ForStream, &stream);
    list.addUnicodeFilenameToHash("A/B.Bin", object);
    EXPECT_EQ(m_lumo.hashObjectByList(list), reference(gost(), data, utf16le(u"b.bin")));
}

// ---- the V1 registry check ---------------------------------------------------------

struct V1Files
{
    std::string name;  // UTF-8, lower-case so that every mixed-name rule agrees
    Bytes content;
};

class RegistryCheckTest : public LumoInstanceTest
{
protected:
    void SetUp() override
    {
        // Base SetUp first, for libgcrypt. Each file is then written and signed with the same name
        // and bytes, so the disk matches the signature until a test changes it.
        LumoInstanceTest::SetUp();
        m_hierarchy = chain_test::MakeHierarchy(gost());
        std::vector<nvs::v1fixture::File> signedFiles;
        for (const V1Files& f : m_files)
        {
            files_test::writeFile(m_dir.path() / f.name, f.content);
            signedFiles.push_back({f.name, f.content});
        }
        m_signature = nvs::v1fixture::SignedHashRegistry(m_hierarchy, signedFiles);
    }

    // The list as the check command builds it: a hash object per file with
    // ids from 2, its name and its mixed name; the NV and operable key
    // registries; the signature registry next after the files. Registry
    // bytes are handed over as temporaries: the list keeps its own copies.
    void fill(LumoList& list, const std::vector<std::string>& names) const
    {
        // Pre-increment gives the first file id 2; with four files the ids are 2 to 5 and the
        // signature registry takes 6.
        unsigned int id = 1;
        for (const std::string& name : names)
        {
            const fs::path path = m_dir.path() / name;
            // The stored hash is the plain file hash; the mixed name is added separately from the
            // full path on the next lines.
            HLUMOLISTOBJ object = list.addObjectHash(++id, m_lumo.getFileHash(path.wstring(), false, false, L""));
            list.setObjectProp(object, Lumo::ObjectNamePropertyId, name.data(), name.size());
            list.addUnicodeFilenameToHash(path, object);
        }
        list.addBufferedReg(0x7FFFFC, Bytes(m_hierarchy.nvRegistry));
        list.addBufferedReg(0x7FFFFA, Bytes(m_hierarchy.operableRegistry));
        list.addBufferedReg(++id, Bytes(m_signature));
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const V1Files& f : m_files)
            out.push_back(f.name);
        return out;
    }

    // A default member initialiser, so the names and contents are in place before SetUp writes and
    // signs them.
    const std::vector<V1Files> m_files = {
        {"setup.exe", lumo_test::Pattern(5000, 1)},
        {"readme.txt", lumo_test::Text("read me\n")},
        {"\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5.bin", lumo_test::Pattern(kMiB + 3, 3)},  // "данные.bin"
        {"empty.dat", {}},
    };
    // Reassigned in SetUp for each test's generation; tests may overwrite its registries before
    // calling fill.
    nvs::v1fixture::Hierarchy m_hierarchy;
    Bytes m_signature;
};

INSTANTIATE_TEST_SUITE_P(Generations, RegistryCheckTest, ::testing::Values(LUMO_GOST_2012, LUMO_GOST_2001),
                         [](const auto& info) { return info.param == LUMO_GOST_2012 ? "Gost2012" : "Gost2001"; });

TEST_P(RegistryCheckTest, SignedFilesVerify)
{
    LumoList list(true);
    fill(list, names());
    EXPECT_NO_THROW(m_lumo.checkObjects(list));
}

TEST_P(RegistryCheckTest, TheCheckNamesExactlyTheAlteredFiles)
{
    const struct
    {
        const char* what;
        std::vector<size_t> altered;
    } kCases[] = {
        {"one", {1}},
        {"first and last", {0, 3}},
        {"all", {0, 1, 2, 3}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected;
        for (size_t i : c.altered)
        {
            // Appending one byte changes the file's hash while leaving its name alone.
            Bytes changed = m_files[i].content;
            changed.push_back(0x01);
            files_test::writeFile(m_dir.path() / m_files[i].name, changed);
            expected.push_back(m_files[i].name);
        }
        // A fresh instance for each check, as the command does.
        Lumo lumo(gost());  // one instance per check, as the command does
        LumoList list(true);
        fill(list, names());
        try
        {
            lumo.checkObjects(list);
            ADD_FAILURE() << "altered files verified";
        }
        catch (const nvs::LumoLibSignatureNotVerifiedException& e)
        {
            EXPECT_STREQ(e.what(), "LumoLibException: LUMO_ERR_NOT_ALL_OBJECTS_FOUND");
            // The expected names follow ascending indices, which is also the order fill adds the
            // files, so the comparison is order-sensitive.
            EXPECT_EQ(e.getFailedObjects(), expected);
        }
        // Every file is restored so that the next case starts from the signed state.
        for (const V1Files& f : m_files)
            files_test::writeFile(m_dir.path() / f.name, f.content);
    }
}

TEST_P(RegistryCheckTest, ARenamedFileIsNamed)
{
    // The content is unchanged but its mixed name no longer matches; setup.exe stays intact, so
    // only readme2.txt is expected to fail.
    fs::rename(m_dir.path() / "readme.txt", m_dir.path() / "readme2.txt");
    LumoList list(true);
    fill(list, {"setup.exe", "readme2.txt"});
    try
    {
        m_lumo.checkObjects(list);
        FAIL() << "renamed file verified";
    }
    catch (const nvs::LumoLibSignatureNotVerifiedException& e)
    {
        EXPECT_EQ(e.getFailedObjects(), std::vector<std::string>{"readme2.txt"});
    }
}

TEST_P(RegistryCheckTest, ARegistryOutsideTheChainFailsThePreparation)
{
    // An NV registry signed by a key other than the master key.
    const nvs::v1fixture::Hierarchy other =
        nvs::v1fixture::MakeHierarchy(gost(), nvs::v1fixture::Key::generate(nvs::v1fixture::MasterCurve(gost())));
    // The NV registry from a hierarchy rooted at a freshly generated key replaces the one signed
    // by the master key.
    m_hierarchy.nvRegistry = other.nvRegistry;
    LumoList list(true);
    fill(list, names());
    const std::string message = messageOf([&] { m_lumo.checkObjects(list); });
    // rfind from 0 returning 0 tests for the prefix only, since the error name after it is not
    // fixed here.
    EXPECT_EQ(message.rfind("LumoLibException: LUMO_PrepareRegsSet failed during checkObjects operation : ", 0), 0u)
        << message;
}

TEST_P(RegistryCheckTest, TheErrorWalkEndsWhenFailedObjectsShareTheirLow16Bits)
{
    // Three unknown objects: hash objects 5 and 6, then a buffered object
    // filed under 5 as well. The library's walk from 6 finds the object after
    // the first node with id 5, which is 6 again.
    LumoList list(true);
    // One file: setup.exe takes id 2 and the signature registry id 3, leaving 5 and 6 unused.
    fill(list, {"setup.exe"});
    HLUMOLISTOBJ five = list.addObjectHash(5, lumo_test::Pattern(32, 5));
    list.setObjectProp(five, Lumo::ObjectNamePropertyId, "five", 4);
    HLUMOLISTOBJ six = list.addObjectHash(6, lumo_test::Pattern(32, 6));
    list.setObjectProp(six, Lumo::ObjectNamePropertyId, "six", 3);
    std::vector<unsigned char> bytes = lumo_test::Pattern(100, 7);
    // A buffered object with no callback, filed under 5 again, so two list nodes share that id.
    HLUMOLISTOBJ again = list.addBufferedObject(5, bytes, nullptr, nullptr);
    list.setObjectProp(again, Lumo::ObjectNamePropertyId, "again", 5);
    try
    {
        m_lumo.checkObjects(list);
        FAIL() << "unknown objects verified";
    }
    catch (const nvs::LumoLibSignatureNotVerifiedException& e)
    {
        // Three objects are unknown, but only the first two names are expected before the walk
        // stops.
        EXPECT_EQ(e.getFailedObjects(), (std::vector<std::string>{"five", "six"}));
    }
}

// ---- embedded signatures ---------------------------------------------------------------

TEST_P(RegistryCheckTest, EmbeddedSignatures)
{
    // The public keys come from the same NV and operable registries that the signing hierarchy
    // uses.
    const nvs::gost::PublicKeysBodies keys(m_hierarchy.nvRegistry, m_hierarchy.operableRegistry);
    const Bytes data = lumo_test::Pattern(3000, 8);
    const Bytes signedData = nvs::v1fixture::Sign(gost(), data, m_hierarchy.operable);
    Bytes tampered = signedData;
    // Flipping the low bit of byte 10 keeps a signature present but makes it fail to verify.
    tampered[10] ^= 1;
    files_test::writeFile(m_dir.path() / "signed.bin", signedData);
    files_test::writeFile(m_dir.path() / "tampered.bin", tampered);
    files_test::writeFile(m_dir.path() / "plain.bin", data);
    using Result = nvs::common::CheckSignatureResult;

    EXPECT_TRUE(m_lumo.isSignatureExists(signedData));
    EXPECT_TRUE(m_lumo.isSignatureExists((m_dir.path() / "signed.bin").wstring()));
    EXPECT_FALSE(m_lumo.isSignatureExists(data));
    EXPECT_FALSE(m_lumo.isSignatureExists((m_dir.path() / "plain.bin").wstring()));
    // An empty buffer is reported as having no signature rather than as an error.
    EXPECT_FALSE(m_lumo.isSignatureExists(Bytes()));

    const struct
    {
        const char* name;
        const Bytes& bytes;
        Result::tagCheckSignatureResult result;
    } kCases[] = {
        {"signed.bin", signedData, Result::ResultValid},
        {"tampered.bin", tampered, Result::ResultNotValid},
        {"plain.bin", data, Result::ResultNotFound},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Each file check and each buffer check gets its own instance, so neither sees state left
        // by the other.
        Lumo lumo(gost());
        EXPECT_EQ(lumo.checkSignatureInside((m_dir.path() / c.name).wstring(), false, false, keys).getResult(),
                  c.result);
        Lumo again(gost());
        EXPECT_EQ(again.checkSignatureInsideInBuffer(L"x.bin", c.bytes, false, false, keys).getResult(), c.result);
    }

    // Keys that are missing fail where the registries are added.
    Lumo lumo(gost());
    // A default-constructed key set fails at once, when the registries are added, not later during
    // verification.
    EXPECT_EQ(
        messageOf(
            [&]
            { lumo.checkSignatureInsideInBuffer(L"x.bin", signedData, false, false, nvs::gost::PublicKeysBodies()); }),
        "LumoLibException: LUMO_ParList_AddBufferedReg failed for received byteSeq : LUMO_ERR_INVALID_PARAMETER");
}
}  // namespace
