// The V3 side of the registry check flow, over the container-signature
// adapter.
#include "RegistryCheckFlow"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CheckSignatureException"
#include "Conversion.h"
#include "JvtWrapper.h"
#include "LogCheckSignatureResult.h"
#include "RealFileInfoEvaluator"

namespace nvs
{
namespace gost
{
nvs::common::CheckSignatureResult checkFilesByHashCatalog(const nvs::ObjectsToPerform& objects, bool mixName,
                                                          const std::vector<unsigned char>& catalog,
                                                          const PublicKeysBodies& keys,
                                                          const std::vector<unsigned char>& crl,
                                                          const CustomPurposeRecord& purpose,
                                                          const nvs::logger::IFlexibleLoggerPtr& logger)
{
    const auto jvt = std::make_shared<nvs::crypto::JvtWrapper>();
    std::vector<std::wstring> paths;
    for (const auto& file : nvs::RealFileInfoEvaluator(objects, false, logger).evaluate())
        paths.push_back(file.first);

    nvs::common::CheckSignatureResult overall;
    try
    {
        const std::map<std::wstring, nvs::common::CheckSignatureResult> results =
            jvt->checkSignatureByHashContainer(paths, mixName, catalog, keys.getRootKeyBody(), crl, purpose);
        for (const auto& entry : results)
        {
            if (logger)
                nvs::logger::logCheckSignatureResult(entry.first, entry.second, logger, L"GOST", L"Registry file");
            overall.updateResult(entry.second);
        }
        if (overall.isValid() && logger)
            logger->write(nvs::logger::info, nvs::logger::general)
                << L"GOST registry signature verified for " << paths.size() << L" file(s)";
    }
    catch (const nvs::common::CheckSignatureException& e)
    {
        if (logger)
            logger->write(nvs::logger::error, nvs::logger::general) << nvs::convert(std::string(e.what()), 0);
        overall = e.m_result;
    }
    return overall;
}

// The adapter has no check of an embedded container of its own yet; nothing
// in the program checks one, so this fails plainly rather than guess.
nvs::common::CheckSignatureResult checkEmbeddedV3(const std::wstring&, const std::vector<unsigned char>*, bool,
                                                  const PublicKeysBodies&, const std::vector<unsigned char>&,
                                                  const CustomPurposeRecord&)
{
    throw std::logic_error("Embedded V3 signatures are not checked by this build");
}
}  // namespace gost
}  // namespace nvs
