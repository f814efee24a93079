/*
 * Tests the batch hashing entry points with a digest function that records each call and returns
 * the file bytes reversed plus the size it was given. The fixture writes three files of one, two
 * and three bytes, so sizes and totals can be checked by hand. The cases cover a single path, a
 * mask with its metric, a zero-size file, a failing digest, selections that match nothing, several
 * digests per file, lists expanded beforehand by RealFileInfoEvaluator, and the log lines of quiet
 * and loud runs.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CalculateHashesForAllFiles.h"
#include "FileOperations.h"
#include "FilesTestSupport.h"
#include "RealFileInfoEvaluator.h"

using files_test::TempDir;

namespace
{
typedef std::vector<unsigned char> Bytes;

// A stand-in digest: the file's bytes reversed, tagged with the size given.
Bytes reversedContent(const std::wstring& path, size_t size)
{
    Bytes bytes = nvs::loadFileToByteSeq(path, L"test hash", SIZE_MAX, true);
    // Reversing the bytes and appending the size makes each result show both the content and the
    // size passed in, e.g. "bb" with size 2 gives {'b', 'b', 2}.
    Bytes digest(bytes.rbegin(), bytes.rend());
    digest.push_back(static_cast<unsigned char>(size));
    return digest;
}

class BatchHashingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written in the order c, a, b, so the expected order a, b, c in the results does not
        // simply follow creation order.
        files_test::writeFile(m_dir.path() / "c.bin", std::string("ccc"));
        files_test::writeFile(m_dir.path() / "a.bin", std::string("a"));
        files_test::writeFile(m_dir.path() / "b.bin", std::string("bb"));
    }

    // Records every call.
    nvs::CalculateHashForFileFuncMap::value_type recording(nvs::DigestAlgorithm digest)
    {
        return {digest, [this, digest](const std::wstring& path, size_t size, bool quiet,
                                       const nvs::logger::IFlexibleLoggerPtr&)
                {
                    // When the path has no '/', rfind returns npos and npos + 1 wraps to 0, so the
                    // whole path is kept.
                    m_calls.push_back(digest.toString() + L" " + path.substr(path.rfind(L'/') + 1) +
                                      (quiet ? L" quiet" : L" loud"));
                    return reversedContent(path, size);
                }};
    }

    TempDir m_dir;
    std::vector<std::wstring> m_calls;
};

TEST_F(BatchHashingTest, OneFileGivesOneRecord)
{
    const std::wstring path = m_dir.wide(L"b.bin");
    // The fifth argument is the quiet flag, recorded as "quiet" when true, and the sixth is the
    // logger, empty here.
    const nvs::FileNameWithHashSeq results = nvs::calculateHashesForAllFiles(
        nvs::ObjectsToPerform(path), recording(nvs::DigestAlgorithm::GOST2012), 1, false, true, {});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].getFullFilePath(), path);
    // The relative part begins at the final '/', leaving just the file name.
    EXPECT_EQ(results[0].getRelativeFilePathOffset(), path.rfind(L'/'));
    ASSERT_EQ(results[0].m_hashes.size(), 1u);
    EXPECT_EQ(results[0].getHash(nvs::DigestAlgorithm::GOST2012), (Bytes{'b', 'b', 2}));
}

TEST_F(BatchHashingTest, MaskGivesRecordsInEnumerationOrderWithMetric)
{
    nvs::FilesMetric metric;
    const nvs::FileNameWithHashSeq results =
        nvs::calculateHashesForAllFiles(nvs::ObjectsToPerform(m_dir.wide(L"*.bin")),
                                        recording(nvs::DigestAlgorithm::GOST94), 1, false, true, {}, metric);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].getFileName(false), L"a.bin");
    EXPECT_EQ(results[1].getFileName(false), L"b.bin");
    EXPECT_EQ(results[2].getFileName(false), L"c.bin");
    // The hash function gets the size measured before the file was queued.
    EXPECT_EQ(results[2].getFileHash(), (Bytes{'c', 'c', 'c', 3}));
    EXPECT_EQ(results[0].getRelativeFilePath(), L"a.bin");
    // Three files of 1 + 2 + 3 bytes give a total size of 6.
    EXPECT_EQ(metric.filesCount, 3u);
    EXPECT_EQ(metric.totalSize, 6u);
    EXPECT_EQ(m_calls,
              (std::vector<std::wstring>{L"GOST94 a.bin quiet", L"GOST94 b.bin quiet", L"GOST94 c.bin quiet"}));
}

TEST_F(BatchHashingTest, EmptyFileFailsTheWholeBatch)
{
    // The empty file sits beside the three others, so one bad file must abort the whole batch.
    files_test::writeFile(m_dir.path() / "empty.bin", std::string());
    nvs::FilesMetric metric;
    // An arbitrary value that shows whether the failed run wrote the metric.
    metric.filesCount = 77;
    try
    {
        nvs::calculateHashesForAllFiles(nvs::ObjectsToPerform(m_dir.wide(L"*.bin")),
                                        recording(nvs::DigestAlgorithm::GOST2012), 1, false, true, {}, metric);
        FAIL() << "no exception";
    }
    catch (const nvs::InputFilesException& e)
    {
        // The message names the full path of the empty file.
        EXPECT_EQ(std::string(e.what()), "File " + (m_dir.path() / "empty.bin").string() + " has zero size");
    }
    // Written only on success.
    EXPECT_EQ(metric.filesCount, 77u);
}

TEST_F(BatchHashingTest, HashFailurePassesUnchangedAndStopsLaterFiles)
{
    int calls = 0;
    const nvs::CalculateHashForFileFuncMap::value_type failing{
        nvs::DigestAlgorithm::GOST2012,
        [&](const std::wstring& path, size_t, bool, const nvs::logger::IFlexibleLoggerPtr&) -> Bytes
        {
            ++calls;
            if (path.find(L"b.bin") != std::wstring::npos)
            {
                throw std::invalid_argument("cannot hash b");
            }
            return Bytes{1};
        }};
    EXPECT_THROW(
        nvs::calculateHashesForAllFiles(nvs::ObjectsToPerform(m_dir.wide(L"*.bin")), failing, 1, false, true, {}),
        std::invalid_argument);
    // a.bin is hashed, b.bin throws and c.bin is never reached, so files are hashed in order and
    // the first failure stops the batch.
    EXPECT_EQ(calls, 2);
}

TEST_F(BatchHashingTest, NoFilesFound)
{
    // A mask that matches nothing gives InputFilesException, while a plain name that does not
    // exist gives NotFoundException.
    EXPECT_THROW(nvs::calculateHashesForAllFiles(nvs::ObjectsToPerform(m_dir.wide(L"*.none")),
                                                 recording(nvs::DigestAlgorithm::GOST2012), 1, false, true, {}),
                 nvs::InputFilesException);
    EXPECT_THROW(nvs::calculateHashesForAllFiles(nvs::ObjectsToPerform(m_dir.wide(L"none.bin")),
                                                 recording(nvs::DigestAlgorithm::GOST2012), 1, false, true, {}),
                 nvs::NotFoundException);
}

TEST_F(BatchHashingTest, SeveralDigestsInAscendingOrder)
{
    nvs::CalculateHashForFileFuncMap functions;
    functions.insert(recording(nvs::DigestAlgorithm::GOST2012));
    functions.insert(recording(nvs::DigestAlgorithm::SHA256));
    const nvs::FileNameWithHashSeq results =
        nvs::calculateHashesForAllFilesEx(nvs::ObjectsToPerform(m_dir.wide(L"?.bin")), functions, 1, false, true, {});
    ASSERT_EQ(results.size(), 3u);
    for (const auto& record : results)
    {
        EXPECT_EQ(record.m_hashes.size(), 2u);
    }
    EXPECT_EQ(results[1].getHash(nvs::DigestAlgorithm::SHA256), (Bytes{'b', 'b', 2}));
    // Every digest runs on a file before the next file starts, and within a file the map's order
    // puts SHA256 before GOST2012.
    EXPECT_EQ(m_calls,
              (std::vector<std::wstring>{L"SHA256 a.bin quiet", L"GOST2012 a.bin quiet", L"SHA256 b.bin quiet",
                                         L"GOST2012 b.bin quiet", L"SHA256 c.bin quiet", L"GOST2012 c.bin quiet"}));
}

// Over a list expanded already: the same records, and the selection is not
// walked again (a file that appears later is not hashed).
TEST_F(BatchHashingTest, ReadyListIsHashedAsGiven)
{
    const nvs::ObjectsToPerform selection(m_dir.wide(L"*.bin"));
    // The evaluator expands the mask here, before d.bin exists.
    nvs::RealFileInfoEvaluator evaluator(selection, false, {});
    const nvs::RealFileInfoEvaluator::FilesSeq& files = evaluator.getFiles();
    // d.bin has four bytes; totals of 3 files and 6 bytes below show it was not picked up.
    files_test::writeFile(m_dir.path() / "d.bin", std::string("dddd"));
    nvs::FilesMetric metric;
    const nvs::FileNameWithHashSeq results = nvs::calculateHashesForAllFiles(
        selection, files, recording(nvs::DigestAlgorithm::GOST2012), 1, false, true, {}, metric);
    EXPECT_EQ(metric.filesCount, 3u);
    EXPECT_EQ(metric.totalSize, 6u);
    ASSERT_EQ(results.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i)
    {
        EXPECT_EQ(results[i].getFullFilePath(), files[i].first);
        EXPECT_EQ(results[i].getRelativeFilePathOffset(), files[i].second.getRelativeFilePathOffset());
    }
    EXPECT_EQ(m_calls,
              (std::vector<std::wstring>{L"GOST2012 a.bin quiet", L"GOST2012 b.bin quiet", L"GOST2012 c.bin quiet"}));
}

// A list taken over from the evaluator gives the records the list it keeps
// gives.
TEST_F(BatchHashingTest, TakenListIsHashedAsAKeptOne)
{
    const nvs::ObjectsToPerform selection(m_dir.wide(L"*.bin"));
    nvs::RealFileInfoEvaluator evaluator(selection, false, {});
    nvs::FilesMetric keptMetric;
    const nvs::FileNameWithHashSeq kept = nvs::calculateHashesForAllFiles(
        selection, evaluator.getFiles(), recording(nvs::DigestAlgorithm::GOST2012), 1, false, true, {}, keptMetric);
    nvs::FilesMetric takenMetric;
    const nvs::FileNameWithHashSeq taken = nvs::calculateHashesForAllFiles(
        selection, evaluator.takeFiles(), recording(nvs::DigestAlgorithm::GOST2012), 1, false, true, {}, takenMetric);
    EXPECT_EQ(takenMetric.filesCount, keptMetric.filesCount);
    EXPECT_EQ(takenMetric.totalSize, keptMetric.totalSize);
    ASSERT_EQ(taken.size(), kept.size());
    for (size_t i = 0; i < taken.size(); ++i)
    {
        EXPECT_EQ(taken[i].getFullFilePath(), kept[i].getFullFilePath());
        EXPECT_EQ(taken[i].getRelativeFilePathOffset(), kept[i].getRelativeFilePathOffset());
        EXPECT_EQ(taken[i].getFileHash(), kept[i].getFileHash());
    }
}

TEST_F(BatchHashingTest, QuietWithoutLoggerLogsNothing)
{
    files_test::LogCapture capture;
    nvs::calculateHashesForAllFiles(nvs::ObjectsToPerform(m_dir.wide(L"*.bin")),
                                    recording(nvs::DigestAlgorithm::GOST2012), 1, false, true, {});
    // A quiet run with an empty logger must leave the capture empty.
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(BatchHashingTest, LoudRunLogsItsStartAndEnd)
{
    files_test::LogCapture capture;
    const auto logger = files_test::makeLogger();
    nvs::calculateHashesForAllFiles(nvs::ObjectsToPerform(m_dir.wide(L"*.bin")),
                                    recording(nvs::DigestAlgorithm::GOST2012), 1, false, false, logger);
    // Passing false as the quiet flag reaches the digest function as "loud".
    EXPECT_EQ(m_calls.front(), L"GOST2012 a.bin loud");

    const auto records = capture.records();
    ASSERT_GE(records.size(), 2u);
    const std::wstring& first = records.front().message;
    const std::wstring& last = records.back().message;
    const std::wstring begin = L"nvs::FileNameWithHashSeq nvs::calculateHashesForAllFiles(";
    // Only the prefix and suffix are compared, because the middle holds the full parameter list of
    // the signature.
    EXPECT_EQ(first.substr(0, begin.size()), begin) << std::string(first.begin(), first.end());
    const std::wstring started = L"FilesMetric&): started.";
    ASSERT_GE(first.size(), started.size());
    EXPECT_EQ(first.substr(first.size() - started.size()), started);
    // The last record reports the result size, 3 for the three files.
    const std::wstring finished = L"FilesMetric&): Calculation of hashes finished, size of result: <3>";
    ASSERT_GE(last.size(), finished.size());
    EXPECT_EQ(last.substr(last.size() - finished.size()), finished);
    EXPECT_EQ(last.substr(0, begin.size()), begin);
}

TEST_F(BatchHashingTest, LoudRunOfSeveralDigestsLogsItsOwnSignature)
{
    files_test::LogCapture capture;
    nvs::CalculateHashForFileFuncMap functions;
    functions.insert(recording(nvs::DigestAlgorithm::GOST2012));
    nvs::calculateHashesForAllFilesEx(nvs::ObjectsToPerform(m_dir.wide(L"*.bin")), functions, 1, false, false,
                                      files_test::makeLogger());

    const auto records = capture.records();
    ASSERT_GE(records.size(), 2u);
    const std::wstring signature =
        L"nvs::FileNameWithHashSeq nvs::calculateHashesForAllFilesEx(const ObjectsToPerform&, const "
        L"CalculateHashForFileFuncMap&, size_t, bool, bool, const logger::IFlexibleLoggerPtr&)";
    // For the Ex variant the whole message is compared, signature included.
    EXPECT_EQ(records.front().message, signature + L": started.");
    EXPECT_EQ(records.back().message, signature + L": Calculation of hashes finished, size of result: <3>");
}
}  // namespace
