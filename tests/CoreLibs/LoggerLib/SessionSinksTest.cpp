/*
 * Tests the file sinks made for client sessions, the administrative sink, their removal and the
 * reaper thread. SessionSinkTest, built on the log-file fixture, attaches "Session" and
 * "Administrative" attributes to the calling thread for exactly one write. recordsIn then reads
 * every file in a directory back as pairs of session column and message. setClientSessionLog
 * returns the sink and fills in the directory it writes to, so each test writes a series of
 * records and compares what each directory holds.
 */
#include "Logger"

// With sanitizers, GCC 12 reports maybe-uninitialized members deep inside
// std::regex's automaton; the warning is a known false positive there.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/core/core.hpp>
#include <boost/optional.hpp>
#include <gtest/gtest.h>

#include "LogFileFixture.h"
#include "SessionParameters.h"

namespace
{

namespace fs = boost::filesystem;
using namespace nvs::logger;
using nvs::common::SessionParameters;

using Record = std::pair<std::string, std::string>;  // session column, message

// The records of every file directly in |directory|, in file order.
std::vector<Record> recordsIn(const fs::path& directory)
{
    // Pairs come in file order, and in line order within each file.
    std::vector<Record> records;
    for (const auto& file : logger_test::filesIn(directory))
    {
        std::istringstream lines(logger_test::readFile(file));
        for (std::string line; std::getline(lines, line);)
        {
            std::vector<std::string> columns;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');)
                columns.push_back(field);
            // A line must split into exactly 11 tab-separated columns; any other line is reported
            // as a failure and skipped, so reading goes on.
            if (columns.size() != 11)
            {
                ADD_FAILURE() << "not a tab-separated line: " << line;
                continue;
            }
            // Column 1 is the session, trimmed of padding, and column 10 is the message.
            records.emplace_back(boost::algorithm::trim_copy(columns[1]), columns[10]);
        }
    }
    return records;
}

// Polls every 20 ms for up to 20 s and checks once more after the deadline, so a condition that
// turns true at the last moment still counts.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

class SessionSinkTest : public logger_test::LogFileTest
{
protected:
    // One record with these "Session" and "Administrative" attributes, each
    // left out when empty.
    static void writeAs(IFlexibleLogger& logger, const std::wstring& session, boost::optional<bool> administrative,
                        severity_level level, const std::wstring& text)
    {
        const auto core = boost::log::core::get();
        // The iterators are kept so that exactly these attributes are removed after the write;
        // left in place, they would tag every later record of this thread.
        std::vector<boost::log::attribute_set::iterator> added;
        // An empty session and an absent optional both mean the attribute is not added at all,
        // which is how the tests make records with no session.
        if (!session.empty())
            added.push_back(
                core->add_thread_attribute("Session", boost::log::attributes::constant<std::wstring>(session)).first);
        if (administrative)
            added.push_back(
                core->add_thread_attribute("Administrative", boost::log::attributes::constant<bool>(*administrative))
                    .first);
        logger.write(level, general) << text;
        for (const auto& it : added)
            core->remove_thread_attribute(it);
    }

    void writeAs(const std::wstring& session, boost::optional<bool> administrative, severity_level level,
                 const std::wstring& text)
    {
        writeAs(*m_logger, session, administrative, level, text);
    }

    FileSinkPtr openSession(const std::wstring& id, fs::path& directory,
                            boost::optional<severity_level> lowerBound = boost::none)
    {
        // The pattern "<id>/s_%N.log" puts each session's files in a subdirectory named after it,
        // so the filled-in directory is m_dir/<id>.
        return m_logger->setClientSessionLog(m_dir.wstring(), id + L"/s_%N.log", SessionParameters(id, false),
                                             lowerBound, directory);
    }

    // A null rotation time point, kept in a local because the set-up calls take it by reference.
    static std::unique_ptr<RotationTimePoint> noTimePoint() { return nullptr; }
};

TEST_F(SessionSinkTest, TwoSessionsWriteOnlyTheirOwnRecords)
{
    fs::path directoryA;
    fs::path directoryB;
    // Time placeholders in the directory part take the current local time.
    const FileSinkPtr a = m_logger->setClientSessionLog(m_dir.wstring(), L"A/%Y/s_%N.log",
                                                        SessionParameters(L"A", false), boost::none, directoryA);
    const FileSinkPtr b = openSession(L"B", directoryB);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::regex_match(directoryA.string(), std::regex(m_dir.string() + "/A/\\d{4}"))) << directoryA.string();
    EXPECT_EQ(directoryB, m_dir / "B");

    // Records with no session, or with a session that has no sink, reach neither file; "A" with
    // Administrative false still goes to A's file.
    writeAs(L"A", boost::none, info, L"a1");
    writeAs(L"B", boost::none, info, L"b1");
    writeAs(L"", boost::none, critical, L"no session");
    writeAs(L"C", boost::none, critical, L"unknown session");
    writeAs(L"A", false, error, L"a2");

    EXPECT_EQ(recordsIn(directoryA), (std::vector<Record>{{"A", "a1"}, {"A", "a2"}}));
    EXPECT_EQ(recordsIn(directoryB), (std::vector<Record>{{"B", "b1"}}));
    // A single file, s_0.log, because %N starts at 0 and no rotation took place.
    EXPECT_EQ(logger_test::filesIn(directoryA), (std::vector<fs::path>{directoryA / "s_0.log"}));
}

TEST_F(SessionSinkTest, SessionIsFoundAgainById)
{
    fs::path directory;
    const FileSinkPtr first = openSession(L"A", directory);
    ASSERT_TRUE(first);
    // The version takes no part in the key.
    fs::path again;
    // Only the id and the administrative flag form the key, so the same id with other numbers
    // gives back the existing sink.
    EXPECT_EQ(m_logger->setClientSessionLog(m_dir.wstring(), L"A/s_%N.log", SessionParameters(L"A", false, 1, 2, 3, 4),
                                            boost::none, again),
              first);
    EXPECT_EQ(m_logger->findClientSessionLog(SessionParameters(L"A", false)), first);
    EXPECT_FALSE(m_logger->findClientSessionLog(SessionParameters(L"B", false)));
    // The administrative session of the same text is another key.
    EXPECT_FALSE(m_logger->findClientSessionLog(SessionParameters(L"A", true)));

    // An administrative session gets no sink, no directory and no entry.
    fs::path untouched("unchanged");
    // An administrative session gets a null sink, and the directory argument is left as it was.
    EXPECT_FALSE(m_logger->setClientSessionLog(m_dir.wstring(), L"admin/s_%N.log", SessionParameters(L"Z", true),
                                               boost::none, untouched));
    EXPECT_EQ(untouched, fs::path("unchanged"));
    EXPECT_FALSE(fs::exists(m_dir / "admin"));
    EXPECT_FALSE(m_logger->findClientSessionLog(SessionParameters(L"Z", true)));
}

TEST_F(SessionSinkTest, SessionWhoseSinkWentGetsANewOne)
{
    fs::path directory;
    FileSinkPtr first = openSession(L"A", directory);
    // The test lets go of its own handle first, so clearing the core's sinks leaves nothing that
    // holds this sink.
    first.reset();
    // Someone else took every sink out of the core: the entry stays, its sink
    // is gone.
    closeAllSinks();
    // The entry is still there, but find gives nothing once its sink has gone.
    EXPECT_FALSE(m_logger->findClientSessionLog(SessionParameters(L"A", false)));

    // Opening the same id again makes a fresh sink and records it under that id.
    const FileSinkPtr second = openSession(L"A", directory);
    ASSERT_TRUE(second);
    EXPECT_EQ(m_logger->findClientSessionLog(SessionParameters(L"A", false)), second);
    writeAs(L"A", boost::none, info, L"again");
    EXPECT_EQ(recordsIn(directory), (std::vector<Record>{{"A", "again"}}));
}

TEST_F(SessionSinkTest, AdministrativeRecordsGoToTheAdministrativeFile)
{
    auto timePoint = noTimePoint();
    // The size given is large enough that these few records stay in one administrative file.
    m_logger->setAdministrativeLog(m_dir.wstring(), L"admin/adm_%N.log", 1024 * 1024, timePoint, boost::none);
    fs::path directory;
    const FileSinkPtr a = openSession(L"A", directory);

    // Administrative true goes only to the administrative file, even with a session; false or
    // absent goes to the session's file; with neither a session nor the flag, a record goes
    // nowhere.
    writeAs(L"A", true, info, L"administrative in a session");
    writeAs(L"A", false, info, L"not administrative");
    writeAs(L"A", boost::none, info, L"plain");
    writeAs(L"", true, debug, L"administrative alone");
    writeAs(L"", false, critical, L"neither");

    EXPECT_EQ(recordsIn(m_dir / "admin"),
              (std::vector<Record>{{"A", "administrative in a session"}, {"", "administrative alone"}}));
    EXPECT_EQ(recordsIn(directory), (std::vector<Record>{{"A", "not administrative"}, {"A", "plain"}}));
}

TEST_F(SessionSinkTest, LowerBoundLeavesOutTheBoundItself)
{
    auto timePoint = noTimePoint();
    m_logger->setAdministrativeLog(m_dir.wstring(), L"admin/adm_%N.log", 1024 * 1024, timePoint, warning);
    fs::path directory;
    const FileSinkPtr a = openSession(L"A", directory, warning);
    // Each level goes to both sinks. Only error and critical come back, so a record at the bound
    // itself is left out: the bound is exclusive.
    for (const severity_level level : {trace, debug, info, warning, error, critical})
    {
        // The level's name is used as the message, so the files show which levels got through.
        const std::wstring name = nvs::convert(severityLevelStrings[level], 0);
        writeAs(L"A", boost::none, level, name);
        writeAs(L"", true, level, name);
    }
    const std::vector<Record> expected{{"A", "error"}, {"A", "critical"}};
    EXPECT_EQ(recordsIn(directory), expected);
    EXPECT_EQ(recordsIn(m_dir / "admin"), (std::vector<Record>{{"", "error"}, {"", "critical"}}));
}

TEST_F(SessionSinkTest, RemovedBackendStopsWriting)
{
    // Another sink stays, so that the core does not fall back to its default.
    fs::path otherDirectory;
    // B's sink stays in the core throughout.
    const FileSinkPtr b = openSession(L"B", otherDirectory);
    fs::path directory;
    FileSinkPtr a = openSession(L"A", directory);
    writeAs(L"A", boost::none, info, L"before");
    // Takes the sink out of the core and forgets the session entry, so "after" is not written and
    // find then fails.
    m_logger->removeBackend(a);
    writeAs(L"A", boost::none, info, L"after");
    EXPECT_FALSE(m_logger->findClientSessionLog(SessionParameters(L"A", false)));
    EXPECT_EQ(recordsIn(directory), (std::vector<Record>{{"A", "before"}}));

    // A sink that is no session's is still taken out of the core.
    auto timePoint = noTimePoint();
    // A plain file sink with no session; removeBackend takes it out of the core as well.
    FileSinkPtr other = m_logger->addFileLog((m_dir / "other" / "o_%N.log").wstring(), L"", 1024, timePoint, 0, false);
    writeAs(L"", boost::none, info, L"kept");
    m_logger->removeBackend(other);
    writeAs(L"", boost::none, info, L"dropped");
    EXPECT_EQ(recordsIn(m_dir / "other"), (std::vector<Record>{{"", "kept"}}));
}

TEST_F(SessionSinkTest, ReaperRemovesFinishedSessions)
{
    fs::path directoryA;
    fs::path directoryB;
    fs::path directoryC;
    FileSinkPtr a = openSession(L"A", directoryA);
    const FileSinkPtr held = openSession(L"B", directoryB);
    FileSinkPtr c = openSession(L"C", directoryC);
    writeAs(L"A", boost::none, info, L"a1");
    a.reset();
    c.reset();

    // The later start replaces the earlier reaper.
    m_logger->startReaperThread(std::chrono::seconds(3600));
    m_logger->startReaperThread(std::chrono::seconds(0));
    EXPECT_TRUE(eventually(
        [&]
        {
            return !m_logger->findClientSessionLog(SessionParameters(L"A", false)) &&
                   !m_logger->findClientSessionLog(SessionParameters(L"C", false));
        }));
    // A handle still held keeps its sink, however old.
    EXPECT_EQ(m_logger->findClientSessionLog(SessionParameters(L"B", false)), held);

    // A's sink has been reaped, so "a2" is written nowhere, while B's sink still writes.
    writeAs(L"A", boost::none, info, L"a2");
    writeAs(L"B", boost::none, info, L"b1");
    EXPECT_EQ(recordsIn(directoryA), (std::vector<Record>{{"A", "a1"}}));
    EXPECT_EQ(recordsIn(directoryB), (std::vector<Record>{{"B", "b1"}}));
}

TEST_F(SessionSinkTest, AdministrativeSinkOutlivesItsHolder)
{
    // Every record opens a new file, so the first sink keeps opening files
    // after the second call has replaced its holder.
    auto timePoint = noTimePoint();
    // A size of 1 makes every record open a new file, so the first sink goes on opening files
    // after the second call has replaced its holder, and both directories get "two" and "three".
    m_logger->setAdministrativeLog(m_dir.wstring(), L"first/adm_%N.log", 1, timePoint, boost::none);
    writeAs(L"", true, info, L"one");
    m_logger->setAdministrativeLog(m_dir.wstring(), L"second/adm_%N.log", 1, timePoint, boost::none);
    writeAs(L"", true, info, L"two");
    writeAs(L"", true, info, L"three");
    EXPECT_EQ(recordsIn(m_dir / "first"), (std::vector<Record>{{"", "one"}, {"", "two"}, {"", "three"}}));
    EXPECT_EQ(recordsIn(m_dir / "second"), (std::vector<Record>{{"", "two"}, {"", "three"}}));
}

TEST_F(SessionSinkTest, LoggerDestroyedWhileTheReaperRunsAndThreadsLog)
{
    auto timePoint = noTimePoint();
    // Rotation at every record: files keep opening while the logger goes.
    m_logger->setAdministrativeLog(m_dir.wstring(), L"admin/adm_%N.log", 1, timePoint, boost::none);
    // Even-numbered sinks are held here; the odd ones are held only by the logger, so the reaper
    // removes them.
    std::vector<FileSinkPtr> held;  // the others are the reaper's
    for (int i = 0; i < 6; ++i)
    {
        fs::path directory;
        FileSinkPtr sink = openSession(L"S" + std::to_wstring(i), directory);
        if (i % 2 == 0)
            held.push_back(sink);
    }
    m_logger->startReaperThread(std::chrono::seconds(0));

    // One writer, through a logger object of its own that stays, alternates
    // between its session sinks (held and reaped) and the administrative sink.
    // (Writers on several threads share the global source's attribute values,
    // whose reference counts the uninstrumented logging library releases:
    // ThreadSanitizer cannot see that synchronisation and reports it.)
    const auto writer = std::make_shared<FlexibleLogger>();
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread thread(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                writeAs(*writer, L"S" + std::to_wstring(i % 6), boost::none, info, L"session record");
                writeAs(*writer, L"", true, info, L"administrative record");
                ++written;
            }
        });
    // At least 20 rounds are written before the logger goes and 20 more after, showing that
    // logging goes on through and past the destruction.
    const bool wroteBefore = eventually([&] { return written.load() > 20; });
    // Destroys the logger while the reaper runs and the writer thread keeps logging.
    m_logger.reset();
    const int atDestruction = written.load();
    const bool wroteAfter = eventually([&] { return written.load() > atDestruction + 20; });
    stop = true;
    thread.join();
    EXPECT_TRUE(wroteBefore);
    EXPECT_TRUE(wroteAfter);
    // S0 is held by the test, so its file must hold the writer's records.
    EXPECT_FALSE(recordsIn(m_dir / "S0").empty());
}

}  // namespace
