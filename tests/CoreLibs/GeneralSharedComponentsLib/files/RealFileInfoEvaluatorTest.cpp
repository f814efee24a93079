/*
 * Tests for nvs::RealFileInfoEvaluator, which turns an ObjectsToPerform selection of paths and
 * masks into a sequence of pairs, each holding a full path and the file info for that path. Every
 * test builds a scratch tree in the fixture's TempDir. It runs a fresh evaluator through the
 * helpers below and compares the listed paths after the temporary root has been stripped. The
 * cases cover ordering, relative-path offsets, duplicates, file limits, excludes, symbolic links,
 * the cached list, and the errors for missing inputs, inputs of the wrong kind and malformed
 * masks. A few tests switch the working directory to the scratch tree and switch it back before
 * asserting.
 */
#include <unistd.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "Exceptions.h"
#include "FilesTestSupport.h"
#include "MessageOf.h"
#include "RealFileInfoEvaluator.h"

namespace fs = boost::filesystem;
using files_test::TempDir;

namespace
{
using nvs_test::messageOf;

// Exception messages carry narrow paths, so expected messages are built from the wide path
// converted through boost::filesystem::path.
std::string utf8(const std::wstring& text)
{
    return boost::filesystem::path(text).string();
}

// The constructor takes a single path, so the first input seeds it and the whole list then
// replaces its objects; inputs must not be empty because front() is called.
nvs::ObjectsToPerform selection(const std::vector<std::wstring>& inputs, bool sorted = false)
{
    nvs::ObjectsToPerform objects(inputs.front());
    objects.objects = inputs;
    objects.sorted = sorted;
    return objects;
}

// A new evaluator is built on each call, so no cached list carries over from one case to the next;
// the logger defaults to empty.
nvs::RealFileInfoEvaluator::FilesSeq evaluate(const nvs::ObjectsToPerform& objects, bool directories = false,
                                              const nvs::logger::IFlexibleLoggerPtr& logger = {})
{
    nvs::RealFileInfoEvaluator evaluator(objects, directories, logger);
    return evaluator.evaluate();
}

// The full paths listed, relative to `root` for readability.
std::vector<std::wstring> listed(const nvs::RealFileInfoEvaluator::FilesSeq& files, const fs::path& root)
{
    const std::wstring prefix = root.wstring() + L"/";
    std::vector<std::wstring> result;
    for (const auto& file : files)
    {
        // Every entry's key must equal its info's full path; the tests compare only keys after
        // this check.
        EXPECT_EQ(file.first, file.second.getFullFilePath());
        std::wstring path = file.first;
        // Only paths under the root are shortened, e.g. root /tmp/r turns /tmp/r/sub/e.txt into
        // sub/e.txt; a path outside it stays whole, so a stray entry shows in full.
        if (path.compare(0, prefix.size(), prefix) == 0)
        {
            path = path.substr(prefix.size());
        }
        result.push_back(path);
    }
    return result;
}

// The tree holds six top-level files, a directory named x.txt, sub/e.txt and sub/deep/d.txt, all
// with one byte of content.
class EvaluatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The names are written out of order and include both b.txt and B.txt, so the listing
        // order and case handling must come from the evaluator.
        for (const char* name : {"b.txt", "a.txt", "B.txt", "c.log", "a.log", "notes.md"})
        {
            files_test::writeFile(m_dir.path() / name, std::string("x"));
        }
        // A directory whose name matches *.txt.
        fs::create_directories(m_dir.path() / "x.txt");
        files_test::writeFile(m_dir.path() / "sub" / "deep" / "d.txt", std::string("x"));
        files_test::writeFile(m_dir.path() / "sub" / "e.txt", std::string("x"));
    }

    // Absolute wide path of a name inside the scratch directory.
    std::wstring at(const std::wstring& relative) const { return m_dir.wide(relative); }

    TempDir m_dir;
};

TEST_F(EvaluatorTest, PlainFileOfTheCheckCommand)
{
    const std::wstring path = at(L"a.txt");
    const auto files = evaluate(nvs::ObjectsToPerform(path));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].first, path);
    // Unsorted order: the index of the last separator.
    EXPECT_EQ(files[0].second.getRelativeFilePathOffset(), path.rfind(L'/'));
    // The relative part is what follows the separator at that offset.
    EXPECT_EQ(files[0].second.getRelativeFilePath(), L"a.txt");
}

// The list is built once and kept; a taken list is the list getFiles gave,
// and the evaluator then builds it anew, seeing what changed in between.
TEST_F(EvaluatorTest, TakenListIsBuiltAgain)
{
    nvs::RealFileInfoEvaluator evaluator(nvs::ObjectsToPerform(at(L"*.log")), false, {});
    const nvs::RealFileInfoEvaluator::FilesSeq shared = evaluator.getFiles();
    files_test::writeFile(m_dir.path() / "b.log", std::string("x"));
    // Still two, because the list built at the previous call does not see b.log.
    EXPECT_EQ(evaluator.getFiles().size(), 2u);
    const nvs::RealFileInfoEvaluator::FilesSeq taken = evaluator.takeFiles();
    ASSERT_EQ(taken.size(), 2u);
    for (size_t i = 0; i < taken.size(); ++i)
    {
        EXPECT_EQ(taken[i].first, shared[i].first);
        EXPECT_EQ(taken[i].second.getFullFilePath(), shared[i].second.getFullFilePath());
        EXPECT_EQ(taken[i].second.getRelativeFilePathOffset(), shared[i].second.getRelativeFilePathOffset());
    }
    const auto& files = evaluator.getFiles();
    ASSERT_EQ(files.size(), 3u);
    // After the take, the rebuilt list sorts b.log between a.log and c.log, at index 1.
    EXPECT_EQ(files[1].first, at(L"b.log"));
}

TEST_F(EvaluatorTest, OffsetsOfTheThreeWaysToBeListed)
{
    const std::wstring root = m_dir.path().wstring();
    // Worked offsets with a root of /tmp/r (six characters): a named file gives 7 when sorted, the
    // index of a, and 6 unsorted, the index of the slash; a file found by a mask gives 6 either
    // way.
    struct
    {
        const char* name;
        std::vector<std::wstring> inputs;
        bool sorted;
        std::wstring file;
        size_t offset;
    } kCases[] = {
        {"named, sorted: index of the name", {root + L"/a.txt"}, true, root + L"/a.txt", root.size() + 1},
        {"named, unsorted: index of the separator", {root + L"/a.txt"}, false, root + L"/a.txt", root.size()},
        {"walked: length of the directory", {root + L"/*.md"}, false, root + L"/notes.md", root.size()},
        {"walked, sorted", {root + L"/*.md"}, true, root + L"/notes.md", root.size()},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const auto files = evaluate(selection(c.inputs, c.sorted));
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].first, c.file);
        EXPECT_EQ(files[0].second.getRelativeFilePathOffset(), c.offset);
    }

    // A recursive walk keeps the subdirectories in the relative part.
    nvs::ObjectsToPerform recursive = selection({root + L"/?.txt"});
    // Recursion is switched on after the helper has built the selection.
    recursive.recursive = true;
    const auto files = evaluate(recursive);
    // ?.txt matches one-character names only, at every depth; x.txt is a directory and is left
    // out, so five files remain.
    EXPECT_EQ(listed(files, m_dir.path()),
              (std::vector<std::wstring>{L"B.txt", L"a.txt", L"b.txt", L"sub/deep/d.txt", L"sub/e.txt"}));
    EXPECT_EQ(files[3].second.getRelativeFilePath(), L"sub/deep/d.txt");
    // The root stays the scratch directory even for a file two levels down.
    EXPECT_EQ(files[3].second.getRootFilePath(), root);
}

TEST_F(EvaluatorTest, RelativeMaskListsRegularFilesInCodePointOrder)
{
    const fs::path saved = fs::current_path();
    // The relative mask is resolved against the working directory, so it is pointed at the scratch
    // tree just for the call.
    fs::current_path(m_dir.path());
    const auto files = evaluate(nvs::ObjectsToPerform(L"*.txt"));
    fs::current_path(saved);
    // B before a; the directory x.txt is not a file.
    EXPECT_EQ(listed(files, m_dir.path()), (std::vector<std::wstring>{L"B.txt", L"a.txt", L"b.txt"}));
}

// Masks are matched with case kept and against the whole name.
TEST_F(EvaluatorTest, MasksAreCaseSensitiveAndWhole)
{
    // Upper-case TXT matches no file here.
    EXPECT_EQ(listed(evaluate(nvs::ObjectsToPerform(at(L"?.TXT"))), m_dir.path()), std::vector<std::wstring>{});
    EXPECT_EQ(listed(evaluate(nvs::ObjectsToPerform(at(L"b.tx?"))), m_dir.path()), std::vector<std::wstring>{L"b.txt"});
    // *.lo does not match a.log, because the mask must cover the name to its end.
    EXPECT_EQ(listed(evaluate(nvs::ObjectsToPerform(at(L"*.lo"))), m_dir.path()), std::vector<std::wstring>{});
}

TEST_F(EvaluatorTest, SortedKeepsInputOrderUnsortedDoesNot)
{
    const std::vector<std::wstring> inputs = {at(L"b.txt"), at(L"*.log"), at(L"a.txt")};
    // Sorted: each input in turn, with a mask's matches in order among themselves, so b.txt comes
    // first and a.txt last.
    EXPECT_EQ(listed(evaluate(selection(inputs, true)), m_dir.path()),
              (std::vector<std::wstring>{L"b.txt", L"a.log", L"c.log", L"a.txt"}));
    // Unsorted: every match is ordered together by code point.
    EXPECT_EQ(listed(evaluate(selection(inputs, false)), m_dir.path()),
              (std::vector<std::wstring>{L"a.log", L"a.txt", L"b.txt", L"c.log"}));
}

TEST_F(EvaluatorTest, FileMatchedTwiceIsListedOnce)
{
    // Both masks match a.log; in sorted order it sits under the first.
    const std::vector<std::wstring> inputs = {at(L"a.*"), at(L"*.log"), at(L"a.log")};
    // a.* yields a.log and a.txt, *.log adds c.log, and the repeated a.log and the named a.log are
    // dropped.
    EXPECT_EQ(listed(evaluate(selection(inputs, true)), m_dir.path()),
              (std::vector<std::wstring>{L"a.log", L"a.txt", L"c.log"}));
    EXPECT_EQ(listed(evaluate(selection(inputs, false)), m_dir.path()),
              (std::vector<std::wstring>{L"a.log", L"a.txt", L"c.log"}));
}

TEST_F(EvaluatorTest, FileLimitCutsTheList)
{
    // Unsorted matches of both masks in code-point order are B.txt, a.log, a.txt, b.txt, c.log, so
    // a limit of 2 keeps the first two; sorted takes *.txt first, giving B.txt and a.txt.
    struct
    {
        uint32_t limit;
        bool sorted;
        std::vector<std::wstring> expected;
    } kCases[] = {
        {2, false, {L"B.txt", L"a.log"}},
        {2, true, {L"B.txt", L"a.txt"}},
        // A limit of 0 still keeps the first file.
        {0, false, {L"B.txt"}},
        {0, true, {L"B.txt"}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << (c.sorted ? " sorted" : " unsorted"));
        nvs::ObjectsToPerform objects = selection({at(L"*.txt"), at(L"*.log")}, c.sorted);
        objects.maxFiles = c.limit;
        EXPECT_EQ(listed(evaluate(objects), m_dir.path()), c.expected);
    }
}

TEST_F(EvaluatorTest, MissingInputIsNotFound)
{
    const std::wstring missing = at(L"missing.bin");
    // A missing named input raises NotFoundException with the narrow path in its message.
    EXPECT_EQ(messageOf<nvs::NotFoundException>([&] { evaluate(nvs::ObjectsToPerform(missing)); }),
              utf8(missing) + ": file or directory not exists");
}

TEST_F(EvaluatorTest, WrongKindOfInputIsRefused)
{
    const std::wstring directory = at(L"sub");
    // A directory named directly is refused in file mode, and the message suggests a mask inside
    // it.
    EXPECT_EQ(messageOf<nvs::InputFilesException>([&] { evaluate(nvs::ObjectsToPerform(directory)); }),
              utf8(directory) + " is a directory, not a file. Use mask i.e. " + utf8(directory) + "/*");
    // In directory mode (the true argument) a regular file is refused instead.
    EXPECT_EQ(messageOf<nvs::InputFilesException>([&] { evaluate(nvs::ObjectsToPerform(at(L"a.txt")), true); }),
              utf8(at(L"a.txt")) + " is a file, not a directory");
    // Directory mode lists directories found by a walk like files.
    EXPECT_EQ(listed(evaluate(nvs::ObjectsToPerform(at(L"s*")), true), m_dir.path()),
              std::vector<std::wstring>{L"sub"});
}

TEST_F(EvaluatorTest, WildcardInTheDirectoryPartIsTakenLiterally)
{
    // The star in the directory part is not expanded: with no directory literally named *, the
    // walk raises a boost filesystem error.
    EXPECT_THROW(evaluate(nvs::ObjectsToPerform(at(L"*/e.txt"))), fs::filesystem_error);
    fs::create_directories(m_dir.path() / "*");
    files_test::writeFile(m_dir.path() / "*" / "e.txt", std::string("x"));
    // Once a directory literally named * exists, the same input finds its e.txt.
    EXPECT_EQ(listed(evaluate(nvs::ObjectsToPerform(at(L"*/e.txt"))), m_dir.path()),
              std::vector<std::wstring>{L"*/e.txt"});
}

TEST_F(EvaluatorTest, ExcludePathsAndMasks)
{
    nvs::ObjectsToPerform objects = selection({at(L"*.txt")});
    objects.recursive = true;
    // One recursive selection is reused, and each case sets both exclude lists afresh, so nothing
    // carries over from the previous case.
    struct
    {
        const char* name;
        std::vector<std::wstring> excludePaths;
        std::vector<std::wstring> excludeMasks;
        std::vector<std::wstring> expected;
    } kCases[] = {
        {"a directory excludes at any depth", {at(L"sub")}, {}, {L"B.txt", L"a.txt", L"b.txt"}},
        {"a directory mask excludes in that directory only", {at(L"?.txt")}, {}, {L"sub/deep/d.txt", L"sub/e.txt"}},
        {"a mask in a subdirectory", {at(L"sub/*.txt")}, {}, {L"B.txt", L"a.txt", L"b.txt", L"sub/deep/d.txt"}},
        {"a file-name mask excludes anywhere", {}, {L"[a-e].txt"}, {L"B.txt"}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        objects.excludePaths = c.excludePaths;
        objects.excludeMasks = c.excludeMasks;
        EXPECT_EQ(listed(evaluate(objects), m_dir.path()), c.expected);
    }
}

TEST_F(EvaluatorTest, RelativeExcludePathIsMadeAbsoluteAtConstruction)
{
    const fs::path saved = fs::current_path();
    fs::current_path(m_dir.path());
    nvs::ObjectsToPerform objects = selection({at(L"*.txt")});
    objects.recursive = true;
    objects.excludePaths = {L"sub"};
    // The evaluator is built while the relative exclude path can still resolve against the scratch
    // tree; evaluate then runs after the working directory has been restored.
    nvs::RealFileInfoEvaluator evaluator(objects, false, {});
    fs::current_path(saved);
    EXPECT_EQ(listed(evaluator.evaluate(), m_dir.path()), (std::vector<std::wstring>{L"B.txt", L"a.txt", L"b.txt"}));
}

TEST_F(EvaluatorTest, SymbolicLinks)
{
    fs::create_symlink(m_dir.path() / "a.txt", m_dir.path() / "link.txt");
    fs::create_symlink(m_dir.path() / "gone.txt", m_dir.path() / "dangling.txt");
    // other.md points to a file but does not match *.txt, so it tests the logging of links whose
    // name falls outside the mask.
    fs::create_symlink(m_dir.path() / "b.txt", m_dir.path() / "other.md");

    // A link to a file is listed under its own path; a dangling one silently not.
    EXPECT_EQ(listed(evaluate(nvs::ObjectsToPerform(at(L"*.txt"))), m_dir.path()),
              (std::vector<std::wstring>{L"B.txt", L"a.txt", L"b.txt", L"link.txt"}));
    EXPECT_EQ(listed(evaluate(nvs::ObjectsToPerform(at(L"link.txt"))), m_dir.path()),
              std::vector<std::wstring>{L"link.txt"});
    // Named directly, a dangling link raises a boost filesystem error, unlike in the mask walk.
    EXPECT_THROW(evaluate(nvs::ObjectsToPerform(at(L"dangling.txt"))), fs::filesystem_error);

    // Skipped links are logged whether or not their name matches the mask.
    files_test::LogCapture capture;
    nvs::ObjectsToPerform objects(at(L"*.txt"));
    objects.skipSymlinks = true;
    // With skipSymlinks, link.txt drops out and only the three regular files remain.
    EXPECT_EQ(listed(evaluate(objects, false, files_test::makeLogger()), m_dir.path()),
              (std::vector<std::wstring>{L"B.txt", L"a.txt", L"b.txt"}));
    const auto skipped = capture.messagesContaining(L" skipped, because it is symlink (to ");
    EXPECT_EQ(skipped.size(), 2u);
    EXPECT_EQ(
        capture.messagesContaining(at(L"link.txt") + L" skipped, because it is symlink (to \"" + at(L"a.txt") + L"\")")
            .size(),
        1u);
}

TEST_F(EvaluatorTest, SecondEvaluationReturnsTheCachedList)
{
    nvs::RealFileInfoEvaluator evaluator(nvs::ObjectsToPerform(at(L"*.log")), false, {});
    const auto first = evaluator.evaluate();
    files_test::writeFile(m_dir.path() / "z.log", std::string("x"));
    // z.log was created after the first evaluate, and the second call returns the same two-entry
    // list.
    const auto second = evaluator.evaluate();
    EXPECT_EQ(listed(second, m_dir.path()), listed(first, m_dir.path()));
    EXPECT_EQ(second.size(), 2u);
}

TEST_F(EvaluatorTest, MaskThatIsNotAPatternIsAClearError)
{
    // An unbalanced bracket in the input mask raises std::regex_error.
    EXPECT_THROW(evaluate(nvs::ObjectsToPerform(at(L"file[*.txt"))), std::regex_error);

    files_test::LogCapture capture;
    nvs::ObjectsToPerform objects(at(L"*.txt"));
    objects.excludeMasks = {L"(unclosed"};
    // A malformed exclude mask also raises std::regex_error, after one error-level log line naming
    // the mask.
    EXPECT_THROW(evaluate(objects, false, files_test::makeLogger()), std::regex_error);
    const auto lines = capture.messagesContaining(L"Checking exclude mask (unclosed failed: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(capture.records().back().severity, nvs::logger::error);
}

TEST_F(EvaluatorTest, NonAsciiNames)
{
    files_test::writeFile(m_dir.path() / L"документ-é.bin", std::string("x"));
    files_test::writeFile(m_dir.path() / L"\U0001F600.bin", std::string("x"));
    // The Cyrillic name sorts before the emoji name by code point.
    EXPECT_EQ(listed(evaluate(nvs::ObjectsToPerform(at(L"*.bin"))), m_dir.path()),
              (std::vector<std::wstring>{L"документ-é.bin", L"\U0001F600.bin"}));
    // ? matches the accented letter as a single character.
    EXPECT_EQ(listed(evaluate(nvs::ObjectsToPerform(at(L"документ-?.bin"))), m_dir.path()),
              std::vector<std::wstring>{L"документ-é.bin"});
}
}  // namespace
