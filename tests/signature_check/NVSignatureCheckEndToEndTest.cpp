// The program run as a user runs it: from a fresh directory, with its console
// output split into records and compared literally.

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramSandbox.h"

namespace
{
using nvs::test::LogRecord;
using nvs::test::printedMessage;
using nvs::test::ProcessResult;
using nvs::test::ProgramSandbox;

const std::string generalUsage = "Usage: NVSignatureCheck.exe <command> <command parameters>\n"
                                 "\n"
                                 "Where <command> must be one of:\n"
                                 "  check_gost - Check GOST 2001 and GOST 2012 signature\n"
                                 "  help - Print full help\n"
                                 "\n";

const std::string helpHint = "Execute NVSignatureCheck.exe <command> --help to get extended help for command.";

// The option list as the option library renders it (80 columns).
const std::string checkGostOptions = "  --file arg             The path to file for which you want to verify the \n"
                                     "                         signature\n"
                                     "  --root arg             Path to file where stored Root key\n"
                                     "  --nv arg               Path to the file where the NV key is stored, overrides\n"
                                     "                         default key\n"
                                     "  --oper arg             Path to the file where the operable key is stored, \n"
                                     "                         overrides default key\n"
                                     "  --registry arg         Path to the file where the signature is stored\n"
                                     "  --crl arg              Path to file where stored CRL\n"
                                     "  --salg arg (=GOST2012) Use specified signature algorithm, valid values: \n"
                                     "                         GOST2001, GOST2012\n";

// The build date and time come from the compiler: matched by pattern.
const std::regex bannerPattern(
    "\nNorvantis Lab Signature Checker, version 3\\.0\\.7\\.5733, Linux, Release, x64, compiled "
    "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 1-3][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\n");

class EndToEnd : public ::testing::Test
{
protected:
    ProcessResult run(const std::vector<std::string>& arguments)
    {
        ProcessResult result = m_sandbox.run(arguments);
        EXPECT_FALSE(result.timedOut);
        expectWellFormed(result);
        return result;
    }

    // Every line of both streams belongs to a record with the console prefix,
    // of this process, on the right stream for its severity.
    static void expectWellFormed(const ProcessResult& result)
    {
        EXPECT_EQ(result.out.unframed, "") << result.out.raw;
        EXPECT_EQ(result.err.unframed, "") << result.err.raw;
        for (const LogRecord& record : result.out.records)
        {
            EXPECT_TRUE(record.severity != "error" && record.severity != "critical") << record.message;
            EXPECT_EQ(record.processId, std::to_string(result.processId));
        }
        for (const LogRecord& record : result.err.records)
        {
            EXPECT_TRUE(record.severity == "error" || record.severity == "critical") << record.message;
            EXPECT_EQ(record.processId, std::to_string(result.processId));
        }
    }

    static void expectBanner(const ProcessResult& result)
    {
        ASSERT_FALSE(result.out.records.empty()) << result.out.raw;
        EXPECT_EQ(result.out.records[0].severity, "info");
        EXPECT_TRUE(std::regex_match(result.out.records[0].message, bannerPattern)) << result.out.records[0].message;
    }

    ProgramSandbox m_sandbox{NVS_SIGNATURE_CHECK_PROGRAM};
};

TEST_F(EndToEnd, NoArgumentsShowsBannerAndGeneralUsage)
{
    const ProcessResult result = run({});
    EXPECT_EQ(result.exitCode, 160);
    expectBanner(result);
    ASSERT_EQ(result.out.records.size(), 2u) << result.out.raw;
    EXPECT_EQ(result.out.records[1].severity, "info");
    EXPECT_EQ(result.out.records[1].message, printedMessage(generalUsage + helpHint));
    // Usage paths end without a closing line.
    EXPECT_EQ(result.err.raw, "");
}

TEST_F(EndToEnd, UnknownCommandShowsGeneralUsage)
{
    for (const std::string command :
         {"verify", "check-gost", "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD1\x80\xD0\xBA\xD0\xB0"})
    {
        SCOPED_TRACE(command);
        const ProcessResult result = run({command, "--file", "a"});
        EXPECT_EQ(result.exitCode, 160);
        expectBanner(result);
        ASSERT_EQ(result.out.records.size(), 2u) << result.out.raw;
        EXPECT_EQ(result.out.records[1].message, printedMessage(generalUsage + helpHint));
        EXPECT_EQ(result.err.raw, "");
    }
}

TEST_F(EndToEnd, HelpInAnyCaseListsEveryCommandWithItsOptions)
{
    for (const std::string word : {"help", "HELP", "hElP"})
    {
        SCOPED_TRACE(word);
        const ProcessResult result = run({word});
        EXPECT_EQ(result.exitCode, 160);
        expectBanner(result);
        ASSERT_EQ(result.out.records.size(), 2u) << result.out.raw;
        EXPECT_EQ(result.out.records[1].message,
                  printedMessage(generalUsage + "check_gost - Check GOST 2001 and GOST 2012 signature\n" +
                                 checkGostOptions + "\n"));
        EXPECT_EQ(result.err.raw, "");
    }
}

TEST_F(EndToEnd, CommandHelpUsesTheNameAsTyped)
{
    struct
    {
        const char* command;
        const char* helpWord;
    } const cases[] = {
        {"check_gost", "--help"},
        {"CHECK_GOST", "-HELP"},
        {"Check_Gost", "-help"},
        {"check_gost", "--HeLp"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " " + c.helpWord);
        const ProcessResult result = run({c.command, c.helpWord, "--bogus"});
        EXPECT_EQ(result.exitCode, 160);
        expectBanner(result);
        ASSERT_EQ(result.out.records.size(), 2u) << result.out.raw;
        const std::string name = c.command;
        EXPECT_EQ(result.out.records[1].message,
                  printedMessage(name + " - Check GOST 2001 and GOST 2012 signature\n" +
                                 "Usage: NVSignatureCheck.exe " + name + " <command parameters>\n\n" +
                                 "Command parameters: \n" + checkGostOptions));
        EXPECT_EQ(result.err.raw, "");
    }
}

// Failures end with the error text, then the closing line, on stderr.
struct FailureCase
{
    const char* name;
    std::vector<std::string> arguments;
    std::string error;
};

TEST_F(EndToEnd, CommandLineErrorsEndWith255)
{
    const FailureCase cases[] = {
        // The option library raises its errors with Boost's exception
        // information, hence the prefix of the error text.
        {"missing registry",
         {"check_gost", "--file", "a"},
         "boost::exception: the option '--registry' is required but missing"},
        {"missing file",
         {"check_gost", "--registry", "b"},
         "boost::exception: the option '--file' is required but missing"},
        {"unregistered option",
         {"check_gost", "--file", "a", "--registry", "b", "--bogus"},
         "Arguments not recognized: --bogus"},
        {"several unregistered options",
         {"check_gost", "--x=1", "--file", "a", "--registry", "b", "--Y"},
         "Arguments not recognized: --x=1 --Y"},
        // Only the word right after the command asks for help.
        {"help later on the line",
         {"check_gost", "--file", "a", "--registry", "b", "--help"},
         "Arguments not recognized: --help"},
        {"help later with a required option missing",
         {"check_gost", "--file", "a", "--help"},
         "boost::exception: the option '--registry' is required but missing"},
        // Keys are case-sensitive.
        {"key in capitals",
         {"check_gost", "--FILE", "a", "--file", "a", "--registry", "b"},
         "Arguments not recognized: --FILE"},
        // A non-ASCII argument comes back as the same UTF-8.
        {"non-ASCII option",
         {"check_gost", "--file", "a", "--registry", "b", "--\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB"},
         "Arguments not recognized: --\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB"},
        // A four-byte form beyond U+10FFFF (here U+1FFFFF), which the console
        // cannot encode: shown as U+FFFD rather than ending the process.
        {"option beyond Unicode",
         {"check_gost", "--file", "a", "--registry", "b", "--\xF7\xBF\xBF\xBF"},
         "Arguments not recognized: --\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ProcessResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 255);
        expectBanner(result);
        EXPECT_EQ(result.out.records.size(), 1u) << result.out.raw;
        ASSERT_EQ(result.err.records.size(), 2u) << result.err.raw;
        EXPECT_EQ(result.err.records[0].severity, "error");
        EXPECT_EQ(result.err.records[0].message, c.error);
        EXPECT_EQ(result.err.records[1].severity, "error");
        EXPECT_EQ(result.err.records[1].message, "Operation failed, error code: 255");
    }
}

// The program reads no environment: its text handling is UTF-8 whatever the
// locale variables say.
TEST_F(EndToEnd, LocaleVariablesChangeNothing)
{
    const std::vector<std::string> arguments = {"check_gost", "--file", "a",
                                                "--registry", "b",      "--\xE2\x82\xAC\xD1\x84"};
    const struct
    {
        const char* variable;
        const char* value;
    } settings[] = {
        {"LC_ALL", "C"},
        {"LC_ALL", "POSIX"},
        {"LC_ALL", "C.utf8"},
        // Names the C library does not know; LC_CTYPE=UTF-8 is what some
        // terminals send. These once aborted the program at start-up.
        {"LC_CTYPE", "UTF-8"},
        {"LANG", "xx_XX.bogus"},
        {"LC_ALL", "xx_XX.bogus"},
    };
    for (const auto& setting : settings)
    {
        SCOPED_TRACE(std::string(setting.variable) + "=" + setting.value);
        ProgramSandbox sandbox(NVS_SIGNATURE_CHECK_PROGRAM);
        sandbox.setEnvironment("LC_ALL", "");
        sandbox.setEnvironment("LC_CTYPE", "");
        sandbox.setEnvironment("LANG", "");
        sandbox.setEnvironment(setting.variable, setting.value);
        ProcessResult result = sandbox.run(arguments);
        EXPECT_FALSE(result.timedOut);
        expectWellFormed(result);
        EXPECT_EQ(result.exitCode, 255);
        expectBanner(result);
        ASSERT_EQ(result.err.records.size(), 2u) << result.err.raw;
        EXPECT_EQ(result.err.records[0].message, "Arguments not recognized: --\xE2\x82\xAC\xD1\x84");
    }
}

TEST_F(EndToEnd, AcceptedOptionFormsReachTheCommand)
{
    const std::vector<std::vector<std::string>> lines = {
        {"check_gost", "--file", "a", "--registry", "b"},
        {"check_gost", "-file", "a", "-registry", "b"},
        {"check_gost", "/file", "a", "/registry", "b"},
        {"check_gost", "--file=a", "-registry=b", "/salg=GOST2012"},
        // Stray words, unregistered one-dash and slash words, and everything
        // after "--" are ignored.
        {"check_gost", "stray", "--file", "a", "-bogus", "/bogus", "--registry", "b", "word", "--", "--bogus"},
        {"CHECK_GOST", "--file", "a", "--registry", "b"},
    };
    for (const auto& line : lines)
    {
        std::string joined;
        for (const auto& argument : line)
            joined += argument + " ";
        SCOPED_TRACE(joined);
        const ProcessResult result = run(line);
        // Parsing succeeded: whatever the command then reports (here the
        // files do not exist), it is not an option error. Every error of the
        // option parser names "option '...'".
        EXPECT_EQ(result.exitCode, 255);
        ASSERT_FALSE(result.err.records.empty()) << result.err.raw;
        const std::string& first = result.err.records.front().message;
        EXPECT_EQ(first.find("Arguments not recognized"), std::string::npos) << first;
        EXPECT_EQ(first.find("option '"), std::string::npos) << first;
        EXPECT_EQ(result.err.records.back().message, "Operation failed, error code: 255");
    }
}
}  // namespace
