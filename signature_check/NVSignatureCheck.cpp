// Entry point of NVSignatureCheck: text set-up, the console logger, command
// dispatch and the exit code.
#include <stdlib.h>

#include <codecvt>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/path.hpp>

#include "CommandLine.h"
#include "Conversion.h"
#include "Exceptions.h"
#include "ExitCodes.h"
#include "Logger"
#include "SignatureCheckCommandBase.h"

namespace
{
void terminateHandler()
{
    std::cout << "NVSSignatureCheck: Unhandled exception in thread " << std::this_thread::get_id() << std::flush;
    std::abort();
}

// Every category but numeric from "C.utf8" (numbers keep the classic
// format), with a UTF-8 wide/narrow conversion facet. The result has no
// name, so the C library's own locale stays "C".
std::locale makeProgramLocale()
{
    const std::locale utf8("C.utf8");
    std::locale result(std::locale(), utf8,
                       std::locale::ctype | std::locale::collate | std::locale::time | std::locale::monetary |
                           std::locale::messages);
    result = std::locale(result, new std::ctype<wchar_t>());
    result = std::locale(result, new std::codecvt_utf8<wchar_t>());
    return result;
}

// Before it takes ours, the path class builds the locale that the
// environment names (""). A locale setting that the C library does not know
// (such as LC_CTYPE=UTF-8, which some terminals send) makes that throw and
// would abort the program, although its text handling never depends on the
// environment. On that failure the locale settings of the process are made
// "C" and ours is installed again.
void installPathLocale(const std::locale& programLocale)
{
    try
    {
        boost::filesystem::path::imbue(programLocale);
    }
    catch (const std::runtime_error&)
    {
        ::setenv("LC_ALL", "C", 1);
        boost::filesystem::path::imbue(programLocale);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    const std::locale programLocale = makeProgramLocale();
    std::locale::global(programLocale);
    std::ios_base::sync_with_stdio(false);
    std::cout.imbue(programLocale);
    std::cerr.imbue(programLocale);
    std::wcout.imbue(programLocale);
    std::wcerr.imbue(programLocale);
    installPathLocale(programLocale);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    std::set_terminate(terminateHandler);

    SignatureCheckCommandBase::s_globalLoggerPtr = std::make_shared<nvs::logger::FlexibleLogger>();
    SignatureCheckCommandBase::s_globalLoggerPtr->setSeverityLowerBound(nvs::logger::info);
    SignatureCheckCommandBase::s_globalLoggerPtr->setConsoleLog();
    const nvs::logger::IFlexibleLoggerPtr logger = SignatureCheckCommandBase::s_globalLoggerPtr;

    int exitCode = nvs::SuccessExitCode;
    bool success = true;
    std::shared_ptr<SignatureCheckCommandBase> command;
    try
    {
        logger->write(nvs::logger::info, nvs::logger::general) << getVersion();

        const std::wstring helpHint =
            L"Execute NVSignatureCheck.exe <command> --help to get extended help for command.";
        if (argc <= 1)
        {
            logger->write(nvs::logger::info, nvs::logger::general) << formatGeneralUsage(std::wstring()) + helpHint;
            return nvs::UsageExitCode;
        }
        if (boost::algorithm::iequals(std::string(argv[1]), std::string("help")))
        {
            std::wstring text = formatGeneralUsage(std::wstring());
            for (const auto& name : SignatureCheckCommandBase::getCommandNames())
            {
                const auto listed = SignatureCheckCommandBase::createCommandObjectPtr(name);
                text += name + L" - " + listed->getDescription() + L"\n" + listed->getUsage(true) + L"\n";
            }
            logger->write(nvs::logger::info, nvs::logger::general) << text;
            return nvs::UsageExitCode;
        }
        const std::wstring commandName = nvs::convert_force<std::wstring>(std::string(argv[1]));
        command = SignatureCheckCommandBase::createCommandObjectPtr(commandName);
        if (!command)
        {
            logger->write(nvs::logger::info, nvs::logger::general) << formatGeneralUsage(std::wstring()) + helpHint;
            return nvs::UsageExitCode;
        }
        if (argc >= 3 && (boost::algorithm::iequals(std::string(argv[2]), std::string("--help")) ||
                          boost::algorithm::iequals(std::string(argv[2]), std::string("-help"))))
        {
            logger->write(nvs::logger::info, nvs::logger::general)
                << commandName + L" - " + command->getDescription() + L"\n" + formatGeneralUsage(commandName) +
                       L"Command parameters: " + L"\n" + command->getUsage(false);
            return nvs::UsageExitCode;
        }

        const auto description = command->getOptionsDescription();
        parseCommandLine(argc, argv, description, command, false);
        exitCode = command->run();
        success = exitCode == nvs::SuccessExitCode;
    }
    catch (...)
    {
        exitCode = nvs::FailureExitCode;
        success = false;
        logger->write(nvs::logger::error, nvs::logger::general) << nvs::getExceptionTextW();
    }

    if (success)
        logger->write(nvs::logger::info, nvs::logger::general) << L"Operation completed successfully";
    else
        logger->write(nvs::logger::error, nvs::logger::general)
            << L"Operation failed, error code: " + std::to_wstring(exitCode);
    SignatureCheckCommandBase::s_globalLoggerPtr.reset();
    return exitCode;
}
