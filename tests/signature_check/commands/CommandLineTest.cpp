/*
 * Tests for the check_gost command line: the command registry, the usage and version texts, the
 * option forms that parse, and the errors that parsing raises. Each test runs under a global
 * locale whose wide conversion is UTF-8, set in SetUp and restored in TearDown, because parsed
 * values are widened through it. The parse helper puts the program and command names in front,
 * builds an argv, hands a fresh CheckGostCommand and its options description to parseCommandLine,
 * and returns the command so tests can read its bound fields.
 */
#include <codecvt>
#include <locale>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/program_options/errors.hpp>
#include <gtest/gtest.h>

#include "CheckGostCommand.h"
#include "CommandLine.h"
#include "Conversion.h"

namespace
{
// The program's locale: wide option values are widened through it.
class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // std::locale::global returns the locale it replaces; keeping it lets TearDown restore it
        // so later tests are unaffected.
        m_previous = std::locale::global(std::locale(std::locale::classic(), new std::codecvt_utf8<wchar_t>()));
    }
    void TearDown() override { std::locale::global(m_previous); }

    // Takes its arguments by value because argv points into these strings, which must stay alive
    // until parseCommandLine returns.
    std::shared_ptr<CheckGostCommand> parse(std::vector<std::string> arguments)
    {
        // Argument 0 is the program, argument 1 the command name.
        arguments.insert(arguments.begin(), {"NVSignatureCheck", "check_gost"});
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(&argument[0]);
        // argv ends with a null pointer as a real one does, but argc counts only the strings, so
        // the null is not included.
        argv.push_back(nullptr);
        auto command = std::make_shared<CheckGostCommand>();
        const auto description = command->getOptionsDescription();
        // Fills the command's fields through the description and reports problems by throwing,
        // which the Errors test relies on.
        parseCommandLine(static_cast<int>(arguments.size()), argv.data(), description, command, false);
        return command;
    }

    std::locale m_previous;
};

TEST_F(CommandLine, Registry)
{
    // The registry holds exactly one command name.
    EXPECT_EQ(SignatureCheckCommandBase::getCommandNames(), std::vector<std::wstring>{L"check_gost"});
    for (const wchar_t* name : {L"check_gost", L"CHECK_GOST", L"Check_Gost"})
    {
        // The three spellings show that lookup ignores ASCII case.
        const auto command = SignatureCheckCommandBase::createCommandObjectPtr(name);
        ASSERT_TRUE(command);
        EXPECT_EQ(command->getDescription(), L"Check GOST 2001 and GOST 2012 signature");
        EXPECT_TRUE(std::dynamic_pointer_cast<CheckGostCommand>(command));
    }
    // Each request makes a new object.
    EXPECT_NE(SignatureCheckCommandBase::createCommandObjectPtr(L"check_gost"),
              SignatureCheckCommandBase::createCommandObjectPtr(L"check_gost"));
    // Lookup neither trims nor folds beyond ASCII: a trailing space, a missing underscore and a
    // Cyrillic capital U+0421 in place of C all find nothing.
    for (const wchar_t* name : {L"", L"help", L"check_gost ", L"checkgost", L"\u0421HECK_GOST"})
        EXPECT_FALSE(SignatureCheckCommandBase::createCommandObjectPtr(name));
    EXPECT_EQ(CheckGostCommand::s_commandName, L"check_gost");
}

TEST_F(CommandLine, Texts)
{
    // The build date and time vary from build to build, so the version text is checked against a
    // pattern; it ends with two newlines.
    const std::string version = nvs::convert(getVersion(), 0);
    EXPECT_TRUE(
        std::regex_match(version, std::regex("\nNorvantis Lab Signature Checker, version 3\\.0\\.7\\.5733, Linux, "
                                             "Release, x64, compiled [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} "
                                             "[0-9]{2}:[0-9]{2}:[0-9]{2}\n\n")))
        << version;
    EXPECT_EQ(formatGeneralUsage(L""), L"Usage: NVSignatureCheck.exe <command> <command parameters>\n\n"
                                       L"Where <command> must be one of:\n"
                                       L"  check_gost - Check GOST 2001 and GOST 2012 signature\n"
                                       L"  help - Print full help\n\n");
    // Given a command name, the usage keeps that name exactly as typed and leaves out the command
    // list.
    EXPECT_EQ(formatGeneralUsage(L"CHECK_GOST"), L"Usage: NVSignatureCheck.exe CHECK_GOST <command parameters>\n\n");
}

TEST_F(CommandLine, BaseUsageIsEmpty)
{
    struct Bare : SignatureCheckCommandBase
    {
        std::wstring getDescription() const override { return L""; }
        int run() override { return 0; }
    } bare;
    // A command that registers no options gets an empty usage text from the base class.
    EXPECT_EQ(bare.getUsage(true), L"");
}

TEST_F(CommandLine, AcceptedForms)
{
    // When salg is absent it defaults to GOST2012. With an equals sign only the first one splits,
    // so "--file=a=b" binds "a=b", and a word that follows a key is taken as its value even when
    // it looks like a key.
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        const wchar_t* file;
        const wchar_t* registry;
        const wchar_t* salg;
    } cases[] = {
        {"two dashes", {"--file", "a", "--registry", "b"}, L"a", L"b", L"GOST2012"},
        {"one dash", {"-file", "a", "-registry", "b", "-salg", "GOST2001"}, L"a", L"b", L"GOST2001"},
        {"slash", {"/file", "a", "/registry", "b"}, L"a", L"b", L"GOST2012"},
        {"equals", {"--file=a=b", "-registry=r", "/salg=x"}, L"a=b", L"r", L"x"},
        {"stray words and unknown short forms",
         {"w", "--file", "a", "-bogus", "/bogus", "--registry", "b", "z"},
         L"a",
         L"b",
         L"GOST2012"},
        {"after the end marker",
         {"--file", "a", "--registry", "b", "--", "--bogus", "--file"},
         L"a",
         L"b",
         L"GOST2012"},
        {"a value that looks like an option",
         {"--file", "--registry", "--registry", "b"},
         L"--registry",
         L"b",
         L"GOST2012"},
        {"UTF-8 values",
         {"--file", "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB", "--registry", "\xE2\x82\xAC"},
         L"\u0444\u0430\u0439\u043b",
         L"\u20ac",
         L"GOST2012"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The exception is caught so that one failing case does not hide the remaining ones.
        try
        {
            const auto command = parse(c.arguments);
            EXPECT_EQ(command->m_file, c.file);
            EXPECT_EQ(command->m_registry, c.registry);
            EXPECT_EQ(command->m_salg, c.salg);
            // m_root stays empty when --root is not given.
            EXPECT_EQ(command->m_root, L"");
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(CommandLine, OptionalKeysBindTheirFields)
{
    const auto command =
        parse({"--file", "f", "--registry", "r", "--root", "o", "--nv", "n", "--oper", "p", "--crl", "c"});
    EXPECT_EQ(command->m_root, L"o");
    EXPECT_EQ(command->m_nv, L"n");
    EXPECT_EQ(command->m_oper, L"p");
    EXPECT_EQ(command->m_crl, L"c");
}

TEST_F(CommandLine, Errors)
{
    // A null message means the case only needs some exception and its text is not checked. The
    // "missing before unregistered" case shows that a missing required option is reported ahead of
    // unrecognized arguments.
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {"missing registry", {"--file", "a"}, "the option '--registry' is required but missing"},
        {"unregistered",
         {"--file", "a", "--registry", "b", "--bogus", "--x=1"},
         "Arguments not recognized: --bogus --x=1"},
        {"missing before unregistered", {"--file", "a", "--bogus"}, "the option '--registry' is required but missing"},
        {"twice", {"--file", "a", "--file", "b", "--registry", "r"}, nullptr},
        {"no value", {"--registry", "r", "--file"}, nullptr},
        {"empty value after equals", {"--registry", "r", "--file="}, nullptr},
        {"abbreviated key", {"--fil", "a", "--registry", "r"}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            parse(c.arguments);
            // Reached only when parse returned without throwing.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::exception& e)
        {
            if (c.message)
            {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}
}  // namespace
