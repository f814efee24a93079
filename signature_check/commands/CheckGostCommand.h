#pragma once

#include <memory>
#include <string>

#include "SignatureCheckCommandBase.h"

// Command-line keys of check_gost.
extern const char* const CMDLINEKEY_SingleFileKey;          // "file"
extern const char* const CMDLINEKEY_RootKey;                // "root"
extern const char* const CMDLINEKEY_NVKey;                  // "nv"
extern const char* const CMDLINEKEY_operKey;                // "oper"
extern const char* const CMDLINEKEY_registryKey;            // "registry"
extern const char* const CMDLINEKEY_CRLKey;                 // "crl"
extern const char* const CMDLINEKEY_signatureAlgorithmKey;  // "salg"

// check_gost: decides whether the files named by --file are covered by the
// detached signature file named by --registry.
class CheckGostCommand : public SignatureCheckCommandBase
{
public:
    ~CheckGostCommand() override;

    boost::program_options::options_description getOptionsDescription() override;
    std::wstring getDescription() const override;
    int run() override;

    static std::shared_ptr<SignatureCheckCommandBase> create();

    // The registry key. The literal needs no run-time initialisation, so the
    // registry can be filled from it whatever the order of static
    // initialisation between units.
    static constexpr const wchar_t* s_commandNameText = L"check_gost";
    static const std::wstring s_commandName;

    std::wstring m_file;
    std::wstring m_root;
    std::wstring m_nv;
    std::wstring m_oper;
    std::wstring m_registry;
    std::wstring m_crl;
    std::wstring m_salg;
};
