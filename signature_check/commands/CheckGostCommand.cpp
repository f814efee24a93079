#include "CheckGostCommand"

#include <stdexcept>

#include <boost/program_options/value_semantic.hpp>

const char* const CMDLINEKEY_SingleFileKey = "file";
const char* const CMDLINEKEY_RootKey = "root";
const char* const CMDLINEKEY_NVKey = "nv";
const char* const CMDLINEKEY_operKey = "oper";
const char* const CMDLINEKEY_registryKey = "registry";
const char* const CMDLINEKEY_CRLKey = "crl";
const char* const CMDLINEKEY_signatureAlgorithmKey = "salg";

const std::wstring CheckGostCommand::s_commandName = CheckGostCommand::s_commandNameText;

CheckGostCommand::~CheckGostCommand() = default;

std::shared_ptr<SignatureCheckCommandBase> CheckGostCommand::create()
{
    return std::make_shared<CheckGostCommand>();
}

boost::program_options::options_description CheckGostCommand::getOptionsDescription()
{
    namespace po = boost::program_options;
    po::options_description description = SignatureCheckCommandBase::getOptionsDescription();
    // Values are wide: the parser widens each argument through the global
    // locale, which main makes UTF-8.
    description.add_options()
        (CMDLINEKEY_SingleFileKey, po::wvalue<std::wstring>(&m_file)->required(),
         "The path to file for which you want to verify the signature")
        (CMDLINEKEY_RootKey, po::wvalue<std::wstring>(&m_root), "Path to file where stored Root key")
        (CMDLINEKEY_NVKey, po::wvalue<std::wstring>(&m_nv),
         "Path to the file where the NV key is stored, overrides default key")
        (CMDLINEKEY_operKey, po::wvalue<std::wstring>(&m_oper),
         "Path to the file where the operable key is stored, overrides default key")
        (CMDLINEKEY_registryKey, po::wvalue<std::wstring>(&m_registry)->required(),
         "Path to the file where the signature is stored")
        (CMDLINEKEY_CRLKey, po::wvalue<std::wstring>(&m_crl), "Path to file where stored CRL")
        (CMDLINEKEY_signatureAlgorithmKey, po::wvalue<std::wstring>(&m_salg)->default_value(L"GOST2012", "GOST2012"),
         "Use specified signature algorithm, valid values: GOST2001, GOST2012");
    return description;
}

std::wstring CheckGostCommand::getDescription() const
{
    return L"Check GOST 2001 and GOST 2012 signature";
}

int CheckGostCommand::run()
{
    // The verification flow is not part of this build yet; main reports the
    // failure and ends with 255.
    throw std::logic_error("The check_gost verification is not available in this build");
}
