#pragma once

#include <memory>
#include <string>

#include <boost/program_options/options_description.hpp>

#include "SignatureCheckCommandBase.h"

// The version banner: a line feed, the product line with the build date and
// time, then two line ends.
std::wstring getVersion();

// "Usage: NVSignatureCheck.exe <command> <command parameters>" and, for the
// empty name only, the list of registered commands and help.
std::wstring formatGeneralUsage(const std::wstring& command);

// Parses the options of the selected command from argument 2 on. Accepts
// "--key", "-key" and "/key", each with the value next or after "="; ignores
// stray words and unregistered one-dash or slash words. Throws the option
// library's errors (missing required option, duplicate, missing value), then
// std::runtime_error "Arguments not recognized: ..." for unregistered
// two-dash options unless `allowUnrecognized`.
void parseCommandLine(int argc, char** argv, const boost::program_options::options_description& description,
                      const std::shared_ptr<SignatureCheckCommandBase>& command, bool allowUnrecognized);
