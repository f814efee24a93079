/*
 * Tests the console logger and the helpers around it: line layout, routing by severity and
 * channel, text conversion, the record objects, the severity lower bound, the "useful only"
 * filter, writing from many threads, error reporting, severity names and the process-wide source.
 * Before each test, ConsoleLoggerTest starts the console logger at info with standard output and
 * error captured into m_out and m_err. Tests write through m_logger->write(level, channel), which
 * returns a record that takes insertions and writes one line once it goes out of scope. messagesOf
 * then cuts the captured text down to message parts through the fixture's recordsOf.
 */
#include "Logger"

// With sanitizers, GCC 12 reports maybe-uninitialized members deep inside
// std::regex's automaton; the warning is a known false positive there.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <pthread.h>
#include <unistd.h>

#include <iostream>
#include <locale>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/utility/setup/console.hpp>
#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "Conversion.h"
#include "LoggerDateTime.h"

namespace
{

using namespace nvs::logger;

// Splits on '\n' without keeping it; a trailing newline gives no empty last element, so the count
// equals the number of written lines.
std::vector<std::wstring> linesOf(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::wistringstream stream(text);
    for (std::wstring line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The console logger as main sets it up, with the standard streams captured.
class ConsoleLoggerTest : public logger_test::ConsoleCaptureTest
{
protected:
    // The bound is info, which is why trace and debug records on the general channel are dropped
    // in the routing cases.
    void SetUp() override { startConsole(info); }

    // The message part of every line, the prefix checked and removed.
    static std::vector<std::wstring> messagesOf(const std::wstring& text)
    {
        std::vector<std::wstring> messages;
        // recordsOf gives pairs of prefix and message; only the message part is kept.
        for (const auto& record : recordsOf(text))
            messages.push_back(record.second);
        return messages;
    }
};

TEST_F(ConsoleLoggerTest, LineFormat)
{
    // The two clock reads bracket the write, so the logged stamp must fall between them; they use
    // the same microsecond local clock that the logger's six-digit fraction implies.
    const auto before = boost::posix_time::microsec_clock::local_time();
    m_logger->write(info, general) << L"Operation completed successfully";
    const auto after = boost::posix_time::microsec_clock::local_time();

    // regex_match needs the whole capture to match, so exactly one line with exactly one trailing
    // newline was written.
    const std::wregex kLine(L"\\[(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{6})\\] \\[P:(\\d+)\\] "
                            L"\\[T:(\\d+)\\] \\[info\\] Operation completed successfully\n");
    const std::wstring text = m_out.str();
    std::wsmatch match;
    ASSERT_TRUE(std::regex_match(text, match, kLine)) << nvs::convert(text, 0);
    EXPECT_EQ(match[2].str(), std::to_wstring(getpid()));
    // The thread id is printed as pthread_self cast to a 64-bit unsigned number.
    EXPECT_EQ(match[3].str(), std::to_wstring(static_cast<std::uint64_t>(pthread_self())));
    // time_from_string takes narrow text of the form date, space, hh:mm:ss.ffffff, which the first
    // group captures.
    const auto stamp = boost::posix_time::time_from_string(nvs::convert(match[1].str(), 0));
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
    EXPECT_TRUE(m_err.str().empty());
}

TEST_F(ConsoleLoggerTest, RoutingBySeverityAndChannel)
{
    // None means the record reaches neither stream; Out and Err name the stream that must hold
    // exactly one line.
    enum Where
    {
        None,
        Out,
        Err
    };
    struct
    {
        severity_level level;
        channel ch;
        Where where;
        const wchar_t* name;
    } const kCases[] = {
        // below the bound on general: dropped; on useful: shown anyway
        {trace, general, None, L"trace"},
        {debug, general, None, L"debug"},
        {debug, useful, Out, L"debug"},
        {trace, useful, Out, L"trace"},
        // below error: standard output; error and above: standard error
        {info, general, Out, L"info"},
        {warning, general, Out, L"warning"},
        {error, general, Err, L"error"},
        {critical, general, Err, L"critical"},
        {critical, useful, Err, L"critical"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.level << " on channel " << c.ch);
        // Empties both captures so that each case counts only its own lines.
        clear();
        m_logger->write(c.level, c.ch) << L"text";
        // The level name shows in brackets just before the message, e.g. "[error] text".
        const std::wstring expected = std::wstring(L"[") + c.name + L"] text";
        const auto out = messagesOf(m_out.str());
        const auto err = messagesOf(m_err.str());
        EXPECT_EQ(out.size(), c.where == Out ? 1u : 0u);
        EXPECT_EQ(err.size(), c.where == Err ? 1u : 0u);
        const std::wstring shown = m_out.str() + m_err.str();
        if (c.where != None)
        {
            EXPECT_NE(shown.find(expected), std::wstring::npos) << nvs::convert(shown, 0);
        }
    }
}

TEST_F(ConsoleLoggerTest, LineEndAddedOnlyWhenMissing)
{
    // "one\n" already ends its line, so no second newline is added; the check below finds no empty
    // line between the records.
    m_logger->write(info, general) << L"one\n";
    m_logger->write(info, general) << L"two";
    EXPECT_EQ(messagesOf(m_out.str()), (std::vector<std::wstring>{L"one", L"two"}));
    EXPECT_EQ(m_out.str().find(L"\n\n"), std::wstring::npos);
}

TEST_F(ConsoleLoggerTest, InsertionsAndNarrowText)
{
    // The narrow std::string is decoded with the global locale, so C.UTF-8 makes its two bytes one
    // character; the old locale is restored right after the write so later tests are not affected.
    const std::locale previous = std::locale::global(std::locale("C.UTF-8"));
    m_logger->write(info, general) << L"n=" << 42 << L' ' << std::string("caf\xC3\xA9") << L" w="
                                   << std::wstring(L"\u0444\U0001F600");
    std::locale::global(previous);
    EXPECT_EQ(messagesOf(m_out.str()), (std::vector<std::wstring>{L"n=42 caf\u00e9 w=\u0444\U0001F600"}));
}

TEST_F(ConsoleLoggerTest, UnitsBeyondUnicodeAreShownAsReplacementCharacter)
{
    // The console's UTF-8 facet cannot write units above U+10FFFF; the
    // decoder makes them from four-byte forms up to U+1FFFFF. Surrogates and
    // U+10FFFF itself are written as they are.
    const std::wstring beyond = {L'a',
                                 static_cast<wchar_t>(0x110000),
                                 static_cast<wchar_t>(0x1FFFFF),
                                 L'b',
                                 static_cast<wchar_t>(-1),
                                 static_cast<wchar_t>(0xD800),
                                 static_cast<wchar_t>(0x10FFFF)};
    const std::wstring shown = {
        L'a', L'\uFFFD', L'\uFFFD', L'b', L'\uFFFD', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x10FFFF)};
    // Written once to standard error and once to standard output, so the conversion is checked on
    // both console sinks.
    m_logger->write(error, general) << beyond;
    m_logger->write(info, useful) << beyond;
    EXPECT_EQ(messagesOf(m_err.str()), std::vector<std::wstring>{shown});
    EXPECT_EQ(messagesOf(m_out.str()), std::vector<std::wstring>{shown});
}

TEST_F(ConsoleLoggerTest, RejectedRecordDiscardsInsertionsButEvaluatesThem)
{
    int evaluated = 0;
    // Counts calls, to show that operands are evaluated even when the record goes nowhere.
    auto operand = [&evaluated]
    {
        ++evaluated;
        return L"x";
    };
    {
        // Debug on general is below the info bound, so the record comes back closed; insertions,
        // std::endl included, are still accepted and then dropped.
        FlexibleLoggerRecord record = m_logger->write(debug, general);
        EXPECT_FALSE(record.isOpen());
        record << operand() << 5 << std::endl;
    }
    // Also rejected, as a temporary: its operand is evaluated a second time, making the count 2.
    m_logger->write(trace, general) << operand();
    EXPECT_EQ(evaluated, 2);
    EXPECT_TRUE(m_out.str().empty());
    EXPECT_TRUE(m_err.str().empty());
}

TEST_F(ConsoleLoggerTest, MovedRecordKeepsItsText)
{
    {
        FlexibleLoggerRecord first = m_logger->write(info, general);
        first << L"before ";
        // Moving hands the text gathered so far to second and leaves first closed, so only one
        // line is written, when second is destroyed.
        FlexibleLoggerRecord second(std::move(first));
        EXPECT_FALSE(first.isOpen());
        second << L"after";
    }
    EXPECT_EQ(messagesOf(m_out.str()), (std::vector<std::wstring>{L"before after"}));
}

TEST_F(ConsoleLoggerTest, LowerBoundByName)
{
    // The name form sets the bound as the enum form does; info falls below warning and is dropped.
    m_logger->setSeverityLowerBound(std::wstring(L"warning"));
    EXPECT_EQ(m_logger->getCurrentSeverityLevel(), warning);
    m_logger->write(info, general) << L"dropped";
    EXPECT_TRUE(m_out.str().empty());

    // names are case-sensitive: anything else means trace
    m_logger->setSeverityLowerBound(std::wstring(L"Warning"));
    EXPECT_EQ(m_logger->getCurrentSeverityLevel(), trace);
    m_logger->write(trace, general) << L"shown";
    EXPECT_EQ(messagesOf(m_out.str()), (std::vector<std::wstring>{L"shown"}));
}

TEST_F(ConsoleLoggerTest, OnlyUsefulWithoutLevel)
{
    m_logger->setSeverityLowerBound(warning);
    // An empty level leaves the bound as it was; after the call, general records are dropped even
    // at critical, while useful records pass even below the bound.
    m_logger->setOnlyUsefullFilter(L"");
    EXPECT_EQ(m_logger->getCurrentSeverityLevel(), warning);  // kept
    // existing sinks keep their format
    m_logger->write(trace, useful) << L"useful";
    m_logger->write(critical, general) << L"general";
    EXPECT_EQ(messagesOf(m_out.str()), (std::vector<std::wstring>{L"useful"}));
    EXPECT_TRUE(m_err.str().empty());

    // sinks created now print the message alone
    clear();
    // Sinks made after the filter was set write the message alone; the exact equality also shows
    // that the earlier sinks were replaced, not kept beside the new ones.
    m_logger->setConsoleLog();
    m_logger->write(info, useful) << L"bare";
    m_logger->write(error, useful) << L"bare error";
    EXPECT_EQ(m_out.str(), L"bare\n");
    EXPECT_EQ(m_err.str(), L"bare error\n");
}

TEST_F(ConsoleLoggerTest, OnlyUsefulWithLevel)
{
    // A level given here becomes the bound: useful records below error are dropped, general ones
    // pass from warning up, and routing still sends error and above to standard error.
    m_logger->setOnlyUsefullFilter(L"error");
    EXPECT_EQ(m_logger->getCurrentSeverityLevel(), error);
    m_logger->write(error, general) << L"general error";      // at least warning
    m_logger->write(warning, general) << L"general warning";  // at least warning
    m_logger->write(info, useful) << L"useful info";          // below the level
    m_logger->write(critical, useful) << L"useful critical";
    EXPECT_EQ(messagesOf(m_out.str()), (std::vector<std::wstring>{L"general warning"}));
    EXPECT_EQ(messagesOf(m_err.str()), (std::vector<std::wstring>{L"general error", L"useful critical"}));
}

TEST_F(ConsoleLoggerTest, SetConsoleLogTwicePrintsOnce)
{
    // A second call replaces the sinks the fixture made, so each record is still printed once.
    m_logger->setConsoleLog();
    m_logger->write(info, general) << L"once";
    m_logger->write(error, general) << L"once";
    EXPECT_EQ(messagesOf(m_out.str()).size(), 1u);
    EXPECT_EQ(messagesOf(m_err.str()).size(), 1u);
}

TEST_F(ConsoleLoggerTest, MissingAttributesLeaveTheirPieceEmpty)
{
    const auto core = boost::log::core::get();
    // The global attributes are cleared for one write and put back at once, so later records get
    // their time and ids again.
    const auto saved = core->get_global_attributes();
    core->set_global_attributes(boost::log::attribute_set());
    m_logger->write(info, general) << L"bare";
    core->set_global_attributes(saved);
    // With no attributes, the time piece is empty and both ids print as 0.
    EXPECT_EQ(m_out.str(), L"[] [P:0] [T:0] [info] bare\n");
}

TEST_F(ConsoleLoggerTest, RecordsFromManyThreadsStayWhole)
{
    // 4 threads of 200 records give 800 lines in all; odd-numbered threads write errors, so both
    // streams are written at once.
    constexpr int kThreads = 4;
    constexpr int kRecords = 200;
    std::vector<std::thread> threads;
    std::vector<std::uint64_t> ids(kThreads);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [this, t, &ids]
            {
                // Each thread stores its own id; the join below comes before ids is read, so there
                // is no race on the vector.
                ids[t] = static_cast<std::uint64_t>(pthread_self());
                for (int i = 0; i < kRecords; ++i)
                    m_logger->write(t % 2 ? error : info, general) << L"thread " << t << L" record " << i;
            });
    }
    for (auto& thread : threads)
        thread.join();
    const auto out = linesOf(m_out.str());
    const auto err = linesOf(m_err.str());
    EXPECT_EQ(out.size() + err.size(), static_cast<std::size_t>(kThreads * kRecords));
    // Each line also parses as one whole record, so no two records were mixed into one line.
    EXPECT_EQ(messagesOf(m_out.str()).size(), out.size());
    EXPECT_EQ(messagesOf(m_err.str()).size(), err.size());
    // each line names the thread that wrote it
    const std::wregex kThreadPiece(L".*\\[T:(\\d+)\\] \\[[a-z]+\\] thread (\\d) record \\d+");
    for (const auto* lines : {&out, &err})
    {
        for (const auto& line : *lines)
        {
            std::wsmatch match;
            ASSERT_TRUE(std::regex_match(line, match, kThreadPiece));
            // The thread number in the message picks the stored id, which must equal the id in the
            // T field.
            EXPECT_EQ(match[1].str(), std::to_wstring(ids[std::stoi(match[2].str())]));
        }
    }
}

// A sink whose formatter throws: the core's handler reports it and the
// logging call returns normally.
TEST_F(ConsoleLoggerTest, FailingSinkIsReportedOnStandardError)
{
    std::ostringstream cerrText;
    // The core's exception handler writes to std::cerr, so cerr is pointed at a string buffer and
    // restored after the sink is gone.
    std::streambuf* oldCerr = std::cerr.rdbuf(cerrText.rdbuf());
    std::wostringstream sinkStream;
    // A second sink, beside the console ones, whose formatter throws on every record it gets.
    auto sink = boost::log::add_console_log(sinkStream);
    sink->set_formatter([](const boost::log::record_view&, boost::log::wformatting_ostream&)
                        { throw std::runtime_error("boom"); });
    EXPECT_NO_THROW(m_logger->write(info, general) << L"still shown");
    // Removed before cerr is restored, so no later record reaches the throwing sink.
    boost::log::core::get()->remove_sink(sink);
    std::cerr.rdbuf(oldCerr);

    // The handler prefixes its report with the date and time in dotted form, then the exception's
    // text.
    const std::regex kLine("\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2} Exception in logger: boom\n");
    EXPECT_TRUE(std::regex_match(cerrText.str(), kLine)) << cerrText.str();
}

TEST(ExceptionHandlerTest, UnknownException)
{
    std::ostringstream cerrText;
    std::streambuf* oldCerr = std::cerr.rdbuf(cerrText.rdbuf());
    // Called with no exception argument, the handler reports an unknown exception.
    FlexibleLoggerExceptionHandler()();
    std::cerr.rdbuf(oldCerr);
    const std::regex kLine("\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2} Unknown exception in logger\n");
    EXPECT_TRUE(std::regex_match(cerrText.str(), kLine)) << cerrText.str();
}

TEST(SeverityTest, NamesAndValues)
{
    struct
    {
        const char* name;
        severity_level level;
    } const kCases[] = {
        {"trace", trace},
        {"debug", debug},
        {"info", info},
        {"warning", warning},
        {"error", error},
        {"critical", critical},
        // not a name: trace
        {"Info", trace},
        {"", trace},
        {"fatal", trace},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Any text that is not an exact lowercase name, the empty text included, maps to trace.
        EXPECT_EQ(convertStrToLoggerSeverity(c.name), c.level);
    }
    std::ostringstream narrow;
    // Known levels stream as their names; 7 is past critical and streams as a number.
    narrow << warning << ' ' << static_cast<severity_level>(7);
    EXPECT_EQ(narrow.str(), "warning 7");
    std::wostringstream wide;
    // 0xFFFFFFFF comes out as -1, so a level that is not a name is printed as a signed int.
    wide << critical << L' ' << static_cast<severity_level>(0xFFFFFFFFu);
    EXPECT_EQ(wide.str(), L"critical -1");
}

TEST(DateTimeTextTest, Formats)
{
    // 4211 microseconds print as .004211 under %f, padded to six digits.
    const boost::posix_time::ptime time(boost::gregorian::date(2026, 12, 15),
                                        boost::posix_time::time_duration(6, 29, 24) +
                                            boost::posix_time::microseconds(4211));
    EXPECT_EQ(getDateTime(time, L"%Y-%m-%d %H:%M:%S.%f"), L"2026-12-15 06:29:24.004211");
    // Text in the format outside the conversions, the trailing space included, is kept as it is.
    EXPECT_EQ(getDateTime(time, L"%d.%m.%Y %H:%M:%S "), L"15.12.2026 06:29:24 ");
    // With false, the fraction is whole seconds: 9 characters are two digits of seconds, the dot
    // and six zeros.
    const std::wstring now = getCurrentDateTime(L"%S.%f", false);
    ASSERT_EQ(now.size(), 9u);
    EXPECT_EQ(now.substr(2), L".000000");
}

TEST(GlobalLoggerTest, OneSourceForTheProcess)
{
    // The same address from both calls shows there is one source for the process.
    EXPECT_EQ(&tag_logger::get(), &tag_logger::get());
    const std::string file = tag_logger::registration_file();
    // The file where the source is registered is recorded from its path.
    EXPECT_NE(file.find("CoreLibs/LoggerLib/Logger"), std::string::npos) << file;
    EXPECT_EQ(tag_logger::registration_line, 14u);
}

}  // namespace
