// The V3 side of the registry check flow, over the container-signature
// adapter.
#include "RegistryCheckFlow"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CheckSignatureException"
#include "Conversion.h"
#include "JvtWrapper.h"
#include "LogCheckSignatureResult.h"

namespace nvs
{
namespace gost
{
nvs::common::CheckSignatureResult checkFilesByHashCatalog(nvs::RealFileInfoEvaluator& files, bool mixName,
                                                          const std::vector<unsigned char>& catalog,
                                                          const PublicKeysBodies& keys,
                                                          const std::vector<unsigned char>& crl,
                                                          const CustomPurposeRecord& purpose,
                                                          const nvs::logger::IFlexibleLoggerPtr& logger)
{
    const auto jvt = std::make_shared<nvs::crypto::JvtWrapper>();
    std::vector<std::wstring> paths;
    const nvs::RealFileInfoEvaluator::FilesSeq& listed = files.getFiles();
    paths.reserve(listed.size());
    for (const auto& file : listed)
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

// One file or buffer against the container at its own end. The adapter's
// verdict is the answer; its errors are the caller's to handle.
nvs::common::CheckSignatureResult checkEmbeddedV3(const std::wstring& path, const std::vector<unsigned char>* data,
                                                  bool mixName, const PublicKeysBodies& keys,
                                                  const std::vector<unsigned char>& crl,
                                                  const CustomPurposeRecord& purpose)
{
    const auto jvt = std::make_shared<nvs::crypto::JvtWrapper>();
    if (data)
        return jvt->checkSignatureInsideInBuffer(path, *data, mixName, keys.getRootKeyBody(), crl, purpose);
    return jvt->checkSignatureInside(path, mixName, keys.getRootKeyBody(), crl, purpose);
}
}  // namespace gost
}  // namespace nvs
