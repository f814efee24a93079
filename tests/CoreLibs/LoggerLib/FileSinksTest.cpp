/*
 * Tests the logger's file sinks: the bracketed line of a single log file, the tab-separated line
 * of numbered files, the only-useful mode, rotation with a stable hard-linked name and a severity
 * split, the report written when that name cannot be replaced, and refused arguments. Each test
 * writes into the fixture's temporary directory through m_logger. fixTimeAndThread gives records a
 * fixed time and thread, and writeWith attaches per-record thread attributes. closeAllSinks must
 * run before a file is read, so its text is complete. Lines are compared exactly, or by regular
 * expression where a header carries the real creation time.
 */
#include "Logger"

// With sanitizers, GCC 12 reports maybe-uninitialized members deep inside
// std::regex's automaton; the warning is a known false positive there.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <sys/stat.h>

#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/core/core.hpp>
#include <gtest/gtest.h>

#include "LogFileFixture.h"

namespace
{

namespace fs = boost::filesystem;
using namespace nvs::logger;

// A name and a Boost.Log attribute that writeWith attaches to one record as a thread attribute.
struct Attribute
{
    const char* name;
    boost::log::attribute value;
};

// The attribute's value type decides what the sinks show; the cases contrast wide text, narrow
// text and numbers under the same name.
template <typename T> boost::log::attribute constant(const T& value)
{
    return boost::log::attributes::constant<T>(value);
}

// wide and narrow give the two string types, because some columns show only one of them and leave
// a bare tab for the other.
boost::log::attribute wide(const wchar_t* text)
{
    return constant(std::wstring(text));
}

boost::log::attribute narrow(const char* text)
{
    return constant(std::string(text));
}

// The time of every record when fixTimeAndThread(true) is used; it is read by time_from_string and
// appears in the files with its microseconds.
const std::string kTime = "2026-12-15 06:29:24.004211";
// The padding of the tab-separated format for an absent session column (36 blanks) and an absent
// connection column (22 blanks).
const std::string k36Blanks(36, ' ');
const std::string k22Blanks(22, ' ');

class FileSinkTest : public logger_test::LogFileTest
{
protected:
    // Records get a fixed time and thread 42, or neither.
    void fixTimeAndThread(bool present)
    {
        // A fresh set replaces all global attributes; with present false, records carry no time
        // and no thread, which the bracketed line shows as "[]" and "T:0". TearDown restores the
        // saved set.
        boost::log::attribute_set globals;
        if (present)
        {
            globals.insert("TimeStamp", constant(boost::posix_time::time_from_string(kTime)));
            // Thread 42 shows as "T:42" in the bracketed line and as 0x000000000000002a in the
            // tab-separated line.
            globals.insert("ThreadID", constant(boost::log::aux::thread::id(42)));
        }
        boost::log::core::get()->set_global_attributes(globals);
    }

    // Writes one record carrying |attributes| besides the logger's own.
    void writeWith(const std::vector<Attribute>& attributes, severity_level level, const std::wstring& text)
    {
        const auto core = boost::log::core::get();
        // The iterators are kept so that each attribute is removed after the record; otherwise it
        // would stay on this thread and reach later cases.
        std::vector<boost::log::attribute_set::iterator> added;
        for (const auto& attribute : attributes)
            added.push_back(core->add_thread_attribute(attribute.name, attribute.value).first);
        m_logger->write(level, general) << text;
        for (const auto& it : added)
            core->remove_thread_attribute(it);
    }

    // A null rotation time point, which each caller holds in a local before passing it to the
    // file-log setters.
    static std::unique_ptr<RotationTimePoint> noTimePoint() { return nullptr; }
};

// One record and its expected file bytes: timeAndThread selects fixTimeAndThread, and attributes
// are attached only to this record.
struct LineCase
{
    const char* what;
    bool timeAndThread;
    std::vector<Attribute> attributes;
    severity_level level;
    std::wstring message;
    std::string expected;
};

TEST_F(FileSinkTest, BracketedLine)
{
    const LineCase kCases[] = {
        {"without a session",
         true,
         {},
         info,
         L"Operation completed",
         "[" + kTime + "] [T:42] [info] Operation completed\n"},
        {"with a session, no blank before the severity",
         true,
         {{"Session", wide(L"S1")}},
         info,
         L"text",
         "[" + kTime + "] [T:42] [S1][info] text\n"},
        // A session of another type than wide text is not shown.
        {"session that is a number",
         true,
         {{"Session", constant(7)}},
         error,
         L"text",
         "[" + kTime + "] [T:42] [error] text\n"},
        {"without time and thread", false, {}, warning, L"text", "[] [T:0] [warning] text\n"},
        {"wide text becomes UTF-8",
         true,
         {{"Session", wide(L"\u0441\u0435\u0430\u043d\u0441")}},
         critical,
         L"\u043f\u0440\u043e\u0432\u0435\u0440\u043a\u0430",
         "[" + kTime +
             "] [T:42] [\xd1\x81\xd0\xb5\xd0\xb0\xd0\xbd\xd1\x81][critical] "
             "\xd0\xbf\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb5\xd1\x80\xd0\xba\xd0\xb0\n"},
        // The UTF-8 conversion refuses units beyond U+10FFFF; they would cost
        // the whole record.
        {"unit beyond Unicode",
         true,
         {},
         info,
         std::wstring(L"a") + wchar_t(0x110000) + L"b",
         "[" + kTime +
             "] [T:42] [info] a\xef\xbf\xbd"
             "b\n"},
    };
    int row = 0;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // A directory that does not exist yet.
        const fs::path file = m_dir / std::to_string(row++) / "deeper" / "app.log";
        m_logger->setFileLog(file.wstring());
        fixTimeAndThread(c.timeAndThread);
        writeWith(c.attributes, c.level, c.message);
        // Removing the sinks flushes the file before it is read, and it leaves the next case's
        // setFileLog with only its own sink.
        closeAllSinks();
        EXPECT_EQ(logger_test::readFile(file), c.expected);
    }
}

TEST_F(FileSinkTest, TabSeparatedLine)
{
    const LineCase kCases[] = {
        {"every column",
         true,
         {{"Session", wide(L"S1")},
          {"Connection", narrow("10.0.0.1:5000")},
          {"ClientHostName", wide(L"host")},
          {"User", narrow("user")},
          {"SignMethod", wide(L"GOST")},
          {"Action", wide(L"check")},
          {"Object", wide(L"a.bin")}},
         info,
         L"text",
         kTime + "\t S1\t0x000000000000002a\tinfo\t10.0.0.1:5000\thost\tuser\tGOST\tcheck\ta.bin\ttext\n"},
        // Without time there is no first column at all; session and
        // connection keep their width, the others shrink to a tab.
        {"severity and message only",
         false,
         {},
         error,
         L"text",
         k36Blanks + "\t\terror\t" + k22Blanks + "\t\t\t\t\t\ttext\n"},
        // Present with another type: the column is a bare tab.
        {"values of other types",
         false,
         {{"Session", constant(7)},
          {"Connection", wide(L"c")},
          {"ClientHostName", narrow("h")},
          {"User", wide(L"u")},
          {"SignMethod", constant(1)}},
         debug,
         L"text",
         "\t\tdebug\t\t\t\t\t\t\ttext\n"},
    };
    int row = 0;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // A directory per case, as in BracketedLine; the 1 MiB size limit keeps the single record
        // in the first numbered file, app_0.log.
        const fs::path directory = m_dir / std::to_string(row++);
        auto timePoint = noTimePoint();
        m_logger->addFileLog((directory / "app_%N.log").wstring(), L"", 1024 * 1024, timePoint, 0, false);
        fixTimeAndThread(c.timeAndThread);
        writeWith(c.attributes, c.level, c.message);
        closeAllSinks();
        EXPECT_EQ(logger_test::readFile(directory / "app_0.log"), c.expected);
    }
}

TEST_F(FileSinkTest, OnlyUsefulModeChangesSinksCreatedAfterIt)
{
    fixTimeAndThread(true);
    auto timePoint = noTimePoint();
    m_logger->setFileLog((m_dir / "before.log").wstring());
    // Set between the two setFileLog calls: before.log keeps the full bracketed line, while
    // after.log and tab_0.log, created later, get the bare message.
    m_logger->setOnlyUsefullFilter(L"");
    m_logger->setFileLog((m_dir / "after.log").wstring());
    m_logger->addFileLog((m_dir / "tab_%N.log").wstring(), L"", 1024, timePoint, 0, false);
    m_logger->write(info, useful) << L"File [ a ] - GOST Signature(s) is valid";
    closeAllSinks();
    EXPECT_EQ(logger_test::readFile(m_dir / "before.log"),
              "[" + kTime + "] [T:42] [info] File [ a ] - GOST Signature(s) is valid\n");
    EXPECT_EQ(logger_test::readFile(m_dir / "after.log"), "File [ a ] - GOST Signature(s) is valid\n");
    EXPECT_EQ(logger_test::readFile(m_dir / "tab_0.log"), "File [ a ] - GOST Signature(s) is valid\n");
}

// "Log file created in: <time>", an empty line, the link line, an empty line.
std::string headerPattern(const fs::path& link, const fs::path& file)
{
    // Puts a backslash before each regular-expression metacharacter ($& is the matched character),
    // so paths are matched literally.
    const auto escape = [](const std::string& text)
    { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); };
    // The creation time is in ISO form with a "T"; its fraction is optional in the pattern.
    return "Log file created in: \\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{6})?\n\n"
           "Creating hardlink " +
           escape(link.string()) + " -> \"" + escape(file.string()) + "\"\n\n";
}

// Equal inode numbers show that the stable name and a numbered file are the same file.
ino_t inodeOf(const fs::path& path)
{
    struct stat info = {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

TEST_F(FileSinkTest, RotationKeepsTheStableNameOnTheNewFile)
{
    fixTimeAndThread(true);
    const fs::path link = m_dir / "app.log";
    // A stable name left by a run whose log file is gone: a single link.
    logger_test::writeFile(link, "old\n");
    // A log file of an earlier run: the counter continues after it.
    logger_test::writeFile(m_dir / "app_5.log", "earlier\n");

    // Every record after a file's first one rotates to a new file.
    auto timePoint = noTimePoint();
    // A size limit of 1 byte, with warning as the split: records at warning and below go to files
    // under m_dir/warning.
    m_logger->setFileLogWithRotation(link.wstring(), (m_dir / "app_%N.log").wstring(), 1, timePoint, warning, 0);

    m_logger->write(error, general) << L"first";
    // The earlier app.log, a plain file with one link, was moved to app.log.bak before the new
    // link was made.
    EXPECT_EQ(logger_test::readFile(m_dir / "app.log.bak"), "old\n");
    EXPECT_EQ(fs::hard_link_count(link), 2u);
    // The counter continues after the app_5.log that was found, so the first file is app_6.log.
    EXPECT_EQ(inodeOf(link), inodeOf(m_dir / "app_6.log"));

    m_logger->write(critical, general) << L"second";
    EXPECT_EQ(fs::hard_link_count(link), 2u);
    EXPECT_EQ(inodeOf(link), inodeOf(m_dir / "app_7.log"));
    // After rotation app_6.log is back to one link, because the stable name now points at
    // app_7.log.
    EXPECT_EQ(fs::hard_link_count(m_dir / "app_6.log"), 1u);
    // The link to the old file was removed, not kept as a backup.
    EXPECT_EQ(logger_test::readFile(m_dir / "app.log.bak"), "old\n");

    // The split: warning and below go to the side log, without a header.
    m_logger->write(warning, general) << L"low";
    // A useful record at trace is still split off; the channel does not bypass the split.
    m_logger->write(trace, useful) << L"lowest";
    closeAllSinks();

    // With a time present, the absent session is a blank plus 36 blanks. The only
    // regular-expression metacharacter in line is the dot of the time, so escaping dots alone is
    // enough below.
    const std::string line = kTime + "\t " + k36Blanks + "\t0x000000000000002a\t";
    const std::string tail = "\t" + k22Blanks + "\t\t\t\t\t\t";
    const std::string first = logger_test::readFile(m_dir / "app_6.log");
    const std::string second = logger_test::readFile(m_dir / "app_7.log");
    EXPECT_TRUE(std::regex_match(first, std::regex(headerPattern(link, m_dir / "app_6.log") +
                                                   std::regex_replace(line, std::regex(R"([.])"), R"(\.)") + "error" +
                                                   tail + "first\n")))
        << first;
    EXPECT_TRUE(std::regex_match(second, std::regex(headerPattern(link, m_dir / "app_7.log") +
                                                    std::regex_replace(line, std::regex(R"([.])"), R"(\.)") +
                                                    "critical" + tail + "second\n")))
        << second;
    EXPECT_EQ(logger_test::readFile(m_dir / "app_5.log"), "earlier\n");

    const auto sideFiles = logger_test::filesIn(m_dir / "warning");
    // Each side record went to its own file; ASSERT stops the test before sideFiles is indexed
    // past its size.
    ASSERT_EQ(sideFiles.size(), 2u);
    EXPECT_EQ(logger_test::readFile(sideFiles[0]), line + "warning" + tail + "low\n");
    EXPECT_EQ(logger_test::readFile(sideFiles[1]), line + "trace" + tail + "lowest\n");
    // filesIn counts only regular files, so the warning directory is not included.
    EXPECT_EQ(logger_test::filesIn(m_dir).size(), 5u);  // app.log, .bak, app_5, app_6, app_7
}

TEST_F(FileSinkTest, LinkThatCannotBeReplacedIsReportedInTheFile)
{
    // A directory at the stable name, and a backup name that cannot take it.
    const fs::path link = m_dir / "app.log";
    fs::create_directories(link);
    // A non-empty directory at the backup name, so the directory at the stable name cannot be
    // moved there.
    fs::create_directories(m_dir / "app.log.bak" / "full");
    auto timePoint = noTimePoint();
    // boost::none: no split, so every record stays in the numbered files.
    m_logger->setFileLogWithRotation(link.wstring(), (m_dir / "app_%N.log").wstring(), 1024, timePoint, boost::none, 0);
    m_logger->write(info, general) << L"still logged";
    closeAllSinks();

    const std::string text = logger_test::readFile(m_dir / "app_0.log");
    // The exception text follows the header inside the log file, and the record is still written
    // after it.
    EXPECT_TRUE(
        std::regex_match(text, std::regex("Log file created in: [^\n]+\n\nException: [^\n]+\n[^\n]*still logged\n")))
        << text;
    EXPECT_TRUE(fs::is_directory(link));
}

TEST_F(FileSinkTest, SplitSeverityBeyondCriticalIsRefused)
{
    auto timePoint = noTimePoint();
    // A split severity of 6 is refused with invalid_argument before anything is created in m_dir,
    // as the next check shows.
    EXPECT_THROW(m_logger->setFileLogWithRotation((m_dir / "app.log").wstring(), (m_dir / "app_%N.log").wstring(), 1024,
                                                  timePoint, static_cast<severity_level>(6), 0),
                 std::invalid_argument);
    EXPECT_TRUE(logger_test::filesIn(m_dir).empty());
}

TEST_F(FileSinkTest, LogStashIsNotAvailable)
{
    try
    {
        // The call must throw runtime_error whose text is the method's name; reaching FAIL means
        // nothing was thrown.
        m_logger->setLogStash("", "", "", "", 0, std::chrono::milliseconds(0), boost::none);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "setLogStash");
    }
}

}  // namespace
