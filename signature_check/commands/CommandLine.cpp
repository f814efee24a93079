/*
 * Builds the program's version banner and usage text, and parses the options of one selected
 * command. The banner joins fixed product fields with the compiler's build stamp. The usage text
 * lists each registered command by creating it through the base class registry and asking for its
 * description. Parsing runs the option library over the arguments after the command name, with one
 * fixed style, and turns unregistered options into an error unless the caller allows them.
 */
#include "CommandLine.h"

#include <stdexcept>
#include <vector>

#include <boost/algorithm/string/join.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

#include "Conversion.h"

namespace
{
const wchar_t* const productVersion = L"3.0.7.5733";
const wchar_t* const productPlatform = L"Linux";
const wchar_t* const productConfiguration = L"Release";
const wchar_t* const productArchitecture = L"x64";

// The compiler's build date ("Mmm dd yyyy", the day padded with a blank) and
// time ("hh:mm:ss").
const char* const buildDate = __DATE__;
const char* const buildTime = __TIME__;

// allow_long | allow_slash_for_short | long_allow_next | allow_long_disguise:
// "--key", "-key" and "/key", value next or after "=". Short options,
// abbreviations and case-insensitive keys stay off.
const int commandLineStyle = boost::program_options::command_line_style::allow_long |
                             boost::program_options::command_line_style::allow_slash_for_short |
                             boost::program_options::command_line_style::long_allow_next |
                             boost::program_options::command_line_style::allow_long_disguise;
// Pins the combined flag value, so adding or dropping a style bit above fails to compile until
// this check is changed too.
static_assert(commandLineStyle == 0x1029, "command-line style");
}  // namespace

// Concatenates in a fixed order: version, platform, configuration and architecture separated by ",
// ", then the date and time widened from narrow text, e.g. "..., version 3.0.7.5733, Linux,
// Release, x64, compiled " followed by the two stamps.
std::wstring getVersion()
{
    std::wstring text = L"\nNorvantis Lab Signature Checker, version ";
    text += productVersion;
    text += L", ";
    text += productPlatform;
    text += L", ";
    text += productConfiguration;
    text += L", ";
    text += productArchitecture;
    text += L", compiled ";
    text += nvs::convert(std::string(buildDate), 0);
    text += L" ";
    text += nvs::convert(std::string(buildTime), 0);
    text += L"\n\n";
    return text;
}

std::wstring formatGeneralUsage(const std::wstring& command)
{
    std::wstring text = L"Usage: NVSignatureCheck.exe ";
    // An empty name gives the generic "<command>" placeholder; a name such as "check_gost" yields
    // "... check_gost <command parameters>" and a blank line, with no command list after it.
    text += command.empty() ? std::wstring(L"<command>") : command;
    text += L" <command parameters>\n\n";
    if (command.empty())
    {
        text += L"Where <command> must be one of:\n";
        for (const auto& name : SignatureCheckCommandBase::getCommandNames())
        {
            // A command object is built only to read its description; the listing follows the
            // order getCommandNames returns.
            const auto object = SignatureCheckCommandBase::createCommandObjectPtr(name);
            text += L"  " + name + L" - " + object->getDescription() + L"\n";
        }
        // help is added by hand after the registered commands, with a fixed description.
        text += L"  help - Print full help\n";
        text += L"\n";
    }
    return text;
}

void parseCommandLine(int argc, char** argv, const boost::program_options::options_description& description,
                      const std::shared_ptr<SignatureCheckCommandBase>& /*command*/, bool allowUnrecognized)
{
    namespace po = boost::program_options;
    // The parser skips the first element it is given, here the command name.
    const po::parsed_options parsed = po::command_line_parser(argc - 1, argv + 1)
                                          .options(description)
                                          .style(commandLineStyle)
                                          .allow_unregistered()
                                          .run();
    // allow_unregistered keeps unknown options instead of rejecting them; this collects their
    // tokens and leaves plain positional words out, so those words never cause an error.
    const std::vector<std::string> unrecognized = po::collect_unrecognized(parsed.options, po::exclude_positional);

    po::variables_map values;
    // Without the UTF-8 flag: values are widened through the global locale.
    po::store(parsed, values, false);
    // notify runs before the unrecognized check, so a missing required option or a notifier error
    // is raised first; bound variables receive their values here.
    po::notify(values);

    if (!unrecognized.empty() && !allowUnrecognized)
    {
        // Each narrow token is widened and joined with blanks, e.g. tokens "--a" and "--b" give
        // "Arguments not recognized: --a --b", narrowed back for the exception text.
        const std::vector<std::wstring> tokens = nvs::convert(unrecognized);
        throw std::runtime_error(nvs::convert(L"Arguments not recognized: " + boost::algorithm::join(tokens, L" "), 0));
    }
}
