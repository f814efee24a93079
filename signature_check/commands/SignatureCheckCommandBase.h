#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/program_options/options_description.hpp>

#include "Logger"

// Abstract base of the program's commands, with the command registry and the
// process-wide logger.
class SignatureCheckCommandBase
{
public:
    typedef std::function<std::shared_ptr<SignatureCheckCommandBase>()> Factory;

    virtual ~SignatureCheckCommandBase();

    // The command's options; the base gives an empty description without a
    // caption (80 columns, descriptions from column 40).
    virtual boost::program_options::options_description getOptionsDescription();
    // One-line description of the command.
    virtual std::wstring getDescription() const = 0;
    // The option list as the option library renders it; the flag is unused.
    virtual std::wstring getUsage(bool full);
    // Runs the command; the result is the exit code.
    virtual int run() = 0;

    // Registered names in map order.
    static std::vector<std::wstring> getCommandNames();
    // Looks the name up after lower-casing it with towlower (C locale); an
    // unknown name gives an empty pointer.
    static std::shared_ptr<SignatureCheckCommandBase> createCommandObjectPtr(const std::wstring& name);

    // Empty until main creates the logger; destroyed at exit when main did
    // not release it.
    static std::shared_ptr<nvs::logger::FlexibleLogger> s_globalLoggerPtr;
    // Lower-case command name to factory.
    static const std::map<std::wstring, Factory> s_commandMap;
};
