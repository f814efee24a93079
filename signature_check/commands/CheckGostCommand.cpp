/*
 * Implements the GOST signature check command: it declares its command-line options, then in run
 * gathers trust anchors, the signature registry and a revocation list, and verifies the files
 * named by --file. Option values land in the m_ members through the pointers given in
 * getOptionsDescription, so run depends on parsing having filled them first. Two attempts are made
 * in a fixed order, V3 then V1, over one shared file set. The first valid result wins, and the
 * final result is logged and mapped to the process exit code.
 */
#include "CheckGostCommand.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "CheckGostAnchors.h"
#include "CheckSignatureResult.h"
#include "Conversion.h"
#include "CustomCertificatePurpose.h"
#include "Exceptions.h"
#include "ExitCodes.h"
#include "FileOperations.h"
#include "GostSignatureAlgorithm.h"
#include "LogCheckSignatureResult.h"
#include "Logger"
#include "ObjectsToPerform.h"
#include "PublicKeysBodies.h"
#include "RealFileInfoEvaluator.h"
#include "RegistryCheckFlow.h"
#include "SignatureFormat.h"

// Option names used both to declare the options and as the keys the parser matches on the command
// line.
const char* const CMDLINEKEY_SingleFileKey = "file";
const char* const CMDLINEKEY_RootKey = "root";
const char* const CMDLINEKEY_NVKey = "nv";
const char* const CMDLINEKEY_operKey = "oper";
const char* const CMDLINEKEY_registryKey = "registry";
const char* const CMDLINEKEY_CRLKey = "crl";
const char* const CMDLINEKEY_signatureAlgorithmKey = "salg";

namespace
{
// Copies size bytes starting at bytes into an owned byte sequence, so the built-in anchor arrays
// can seed key bodies and later be replaced by loaded files.
nvs::gost::PublicKeysBodies::ByteSeq anchorBytes(const unsigned char* bytes, std::size_t size)
{
    return nvs::gost::PublicKeysBodies::ByteSeq(bytes, bytes + size);
}

// The key registries that a GOST 2012 check trusts by default; GOST 2001 has
// none built in, so its checks need --nv and --oper.
const std::map<nvs::SignatureAlgorithm::SignatureAlgorithmType, nvs::gost::PublicKeysBodies> s_defaultPublicKeysV1 = {
    {nvs::SignatureAlgorithm::GOST2001, nvs::gost::PublicKeysBodies()},
    {nvs::SignatureAlgorithm::GOST2012,
     nvs::gost::PublicKeysBodies(anchorBytes(nvsDefaultNvKeyGost2012, nvsDefaultNvKeyGost2012Size),
                                 anchorBytes(nvsDefaultOperableKeysGost2012, nvsDefaultOperableKeysGost2012Size))},
};

// The root certificate that a V3 check trusts by default.
const nvs::gost::PublicKeysBodies::ByteSeq s_defaultRootKeyV3 =
    anchorBytes(nvsDefaultRootCertificateV3, nvsDefaultRootCertificateV3Size);

// The certificate purpose that every check requires of the signer.
const nvs::gost::CustomPurposeRecord s_defaultPurpose(
    L"CertDistrSign", true, nvs::gost::CertificatePurpose(nvs::crypto::Operable), L"1.3.6.1.4.1.32473.1800.1.1.17",
    nvs::convertHexStringToByteSeq(std::string("2B0601040181FD598E08010111")));

// Maps the check outcome to an exit code; any result other than valid, not found or not valid,
// including ones added later, becomes FailureExitCode.
int exitCodeFor(const nvs::common::CheckSignatureResult& result)
{
    switch (result.getResult())
    {
    case nvs::common::CheckSignatureResult::ResultValid:
        return nvs::SuccessExitCode;
    case nvs::common::CheckSignatureResult::ResultNotFound:
        return nvs::NotFoundExitCode;
    case nvs::common::CheckSignatureResult::ResultNotValid:
        return nvs::NotValidExitCode;
    default:
        return nvs::FailureExitCode;
    }
}
}  // namespace

const std::wstring CheckGostCommand::s_commandName = CheckGostCommand::s_commandNameText;

CheckGostCommand::~CheckGostCommand() = default;

std::shared_ptr<SignatureCheckCommandBase> CheckGostCommand::create()
{
    return std::make_shared<CheckGostCommand>();
}

// Adds this command's options to the base description; --file and --registry are required, and
// --salg falls back to GOST2012 when not given.
boost::program_options::options_description CheckGostCommand::getOptionsDescription()
{
    namespace po = boost::program_options;
    po::options_description description = SignatureCheckCommandBase::getOptionsDescription();
    // Values are wide: the parser widens each argument through the global
    // locale, which main makes UTF-8.
    description.add_options()(CMDLINEKEY_SingleFileKey, po::wvalue<std::wstring>(&m_file)->required(),
                              "The path to file for which you want to verify the signature")(
        CMDLINEKEY_RootKey, po::wvalue<std::wstring>(&m_root),
        "Path to file where stored Root key")(CMDLINEKEY_NVKey, po::wvalue<std::wstring>(&m_nv),
                                              "Path to the file where the NV key is stored, overrides default key")(
        CMDLINEKEY_operKey, po::wvalue<std::wstring>(&m_oper),
        "Path to the file where the operable key is stored, overrides default key")(
        CMDLINEKEY_registryKey, po::wvalue<std::wstring>(&m_registry)->required(),
        "Path to the file where the signature is stored")(CMDLINEKEY_CRLKey, po::wvalue<std::wstring>(&m_crl),
                                                          "Path to file where stored CRL")(
        CMDLINEKEY_signatureAlgorithmKey, po::wvalue<std::wstring>(&m_salg)->default_value(L"GOST2012", "GOST2012"),
        "Use specified signature algorithm, valid values: GOST2001, GOST2012");
    return description;
}

std::wstring CheckGostCommand::getDescription() const
{
    return L"Check GOST 2001 and GOST 2012 signature";
}

// Each key body starts from its built-in default and is replaced only when the matching option is
// non-empty, so an empty option value means "use the default".
int CheckGostCommand::run()
{
    const nvs::logger::IFlexibleLoggerPtr logger = s_globalLoggerPtr;

    // The V3 attempt carries only a root certificate; its other two bodies stay empty.
    nvs::gost::PublicKeysBodies keysV3(s_defaultRootKeyV3, nvs::gost::PublicKeysBodies::ByteSeq(),
                                       nvs::gost::PublicKeysBodies::ByteSeq());
    if (!m_root.empty())
        keysV3.setRootKeyBody(nvs::loadFileToByteSeq(m_root, L"Loading Root certificate", SIZE_MAX, true));

    // The lookup uses .at, so an algorithm with no map entry throws std::out_of_range, and main's
    // catch-all turns that into FailureExitCode.
    const nvs::gost::GostSignatureAlgorithm algorithm(m_salg);
    nvs::gost::PublicKeysBodies keysV1 = s_defaultPublicKeysV1.at(algorithm);
    if (!m_nv.empty())
        keysV1.setNVKeyBody(nvs::loadFileToByteSeq(m_nv, L"Loading NV public key", SIZE_MAX, true));
    if (!m_oper.empty())
        keysV1.setOperableKeysBodies(nvs::loadFileToByteSeq(m_oper, L"Loading operable public key", SIZE_MAX, true));

    // V3 is always tried with GOST 2012 whatever --salg says; only the V1 attempt follows the
    // chosen algorithm and the keys built for it.
    const std::vector<
        std::tuple<nvs::gost::SignatureFormat, nvs::gost::GostSignatureAlgorithm, nvs::gost::PublicKeysBodies>>
        attempts = {
            {nvs::gost::SignatureFormat(nvs::gost::SignatureFormat::V3), nvs::gost::GOST2012SignatureAlgorithm, keysV3},
            {nvs::gost::SignatureFormat(nvs::gost::SignatureFormat::V1), algorithm, keysV1},
        };

    const std::vector<unsigned char> signature =
        nvs::loadFileToByteSeq(m_registry, L"Loading hash container", SIZE_MAX, true);

    // A revocation database that cannot be read is as good as none: the
    // default place is tried next, and the check runs without one at worst.
    // Only a database the user named is worth a warning when it fails: a
    // revoked signer could pass unseen otherwise. Nothing beside the program
    // is the usual case.
    std::vector<unsigned char> crl;
    // Swallows every load error. Because the assignment happens only after a successful load, a
    // failed attempt leaves crl unchanged, so an empty crl still means nothing has been loaded
    // yet.
    auto loadCrl = [&crl, &logger](const std::wstring& path, bool named)
    {
        try
        {
            logger->write(nvs::logger::debug, nvs::logger::general) << L"Trying to load CRL from " << path;
            crl = nvs::loadFileToByteSeq(path, L"Loading CLR file", SIZE_MAX, true);
            logger->write(nvs::logger::info, nvs::logger::general) << L"CRL successfully loaded from " << path;
        }
        catch (...)
        {
            if (named)
                logger->write(nvs::logger::warning, nvs::logger::general)
                    << L"Cannot load CRL from " << path << L": " << nvs::getExceptionTextW();
        }
    };
    if (!m_crl.empty())
        loadCrl(m_crl, true);
    // Also reached when a named CRL loads but is empty; in that case the file beside the program
    // is tried too.
    if (crl.empty())
    {
        std::wstring besideProgram;
        try
        {
            // Resolving the program's location may throw; the catch leaves besideProgram empty, so
            // this fallback is skipped silently rather than failing the check.
            const boost::filesystem::path program =
                boost::filesystem::canonical(boost::dll::program_location(), boost::filesystem::current_path());
            besideProgram = (program.parent_path() / L"CRL.crl").wstring();
        }
        catch (...)
        {
        }
        if (!besideProgram.empty())
            loadCrl(besideProgram, false);
    }
    if (crl.empty())
        logger->write(nvs::logger::warning, nvs::logger::general) << L"CRL is not provided";

    // Both attempts check the files of one expansion of --file.
    nvs::RealFileInfoEvaluator files(nvs::ObjectsToPerform(m_file), false, nvs::logger::IFlexibleLoggerPtr());
    nvs::common::CheckSignatureResult result;
    // Every attempt reuses one expansion of --file. A valid attempt replaces the result outright
    // and stops the loop, so V1 runs only when V3 did not validate.
    for (const auto& attempt : attempts)
    {
        const nvs::gost::SignatureFormat& format = std::get<0>(attempt);
        logger->write(nvs::logger::info, nvs::logger::general)
            << L"Trying to verify " << format.getStringFormated() << L" signature";
        const nvs::common::CheckSignatureResult attemptResult =
            nvs::gost::checkFilesByRegistry(files, true, 1, signature, std::get<2>(attempt), crl, s_defaultPurpose,
                                            std::get<1>(attempt), format, nvs::logger::IFlexibleLoggerPtr(), false);
        if (attemptResult.isValid())
        {
            result = attemptResult;
            break;
        }
        // A failed attempt is folded into the running result instead of overwriting it, so the
        // final result reflects every attempt that ran, not just the last one.
        result.updateResult(attemptResult);
    }

    // Logs whichever result remained: the first valid attempt, or the combination of both
    // failures.
    nvs::logger::logCheckSignatureResult(m_file, result, logger, L"GOST", L"Registry file");
    return exitCodeFor(result);
}
