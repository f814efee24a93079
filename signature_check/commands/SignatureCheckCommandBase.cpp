/*
 * Holds the command registry and the shared logger pointer for all commands. A name typed by the
 * user is lower-cased and looked up in a fixed map whose value builds the command object. The
 * usage text is the option library's rendering of the command's own option description.
 */
#include "SignatureCheckCommandBase.h"

#include <cwctype>
#include <sstream>

#include "CheckGostCommand.h"
#include "Conversion.h"

std::shared_ptr<nvs::logger::FlexibleLogger> SignatureCheckCommandBase::s_globalLoggerPtr;

// Only the GOST check is registered, so getCommandNames yields exactly one name; its key must be
// stored in lower case, since every lookup lower-cases the input first.
const std::map<std::wstring, SignatureCheckCommandBase::Factory> SignatureCheckCommandBase::s_commandMap = {
    {std::wstring(CheckGostCommand::s_commandNameText), &CheckGostCommand::create},
};

SignatureCheckCommandBase::~SignatureCheckCommandBase() = default;

boost::program_options::options_description SignatureCheckCommandBase::getOptionsDescription()
{
    return boost::program_options::options_description();
}

std::wstring SignatureCheckCommandBase::getUsage(bool /*full*/)
{
    std::ostringstream text;
    text << getOptionsDescription();
    return nvs::convert(text.str(), 0);
}

std::vector<std::wstring> SignatureCheckCommandBase::getCommandNames()
{
    std::vector<std::wstring> names;
    for (const auto& entry : s_commandMap)
        names.push_back(entry.first);
    return names;
}

std::shared_ptr<SignatureCheckCommandBase> SignatureCheckCommandBase::createCommandObjectPtr(const std::wstring& name)
{
    std::wstring key(name);
    // Mixed-case input still matches a registered key, character by character.
    for (auto& c : key)
        c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    const auto found = s_commandMap.find(key);
    if (found == s_commandMap.end())
        return std::shared_ptr<SignatureCheckCommandBase>();
    // The factory is called on every lookup, so each call asks it for a new command object.
    return found->second();
}
