// The V3 side of the registry check flow, over the container-signature
// adapter.
#include "RegistryCheckFlow.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "CheckSignatureException.h"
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
    // The adapter reads the paths where the list holds them: no copy of the
    // list, and the results by position instead of a map keyed by path.
    const nvs::RealFileInfoEvaluator::FilesSeq& listed = files.getFiles();

    nvs::common::CheckSignatureResult overall;
    try
    {
        const std::vector<nvs::common::CheckSignatureResult> results = jvt->checkSignatureByHashContainer(
            listed.size(), [&listed](std::size_t i) -> const std::wstring& { return listed[i].first; }, mixName,
            catalog, keys.getRootKeyBody(), crl, purpose);
        // The list holds each path once; the results are taken in path order,
        // as a map by path would give them. An enumeration in path order (the
        // unsorted one) needs no reordering.
        std::vector<std::size_t> order;
        const auto byPath = [&listed](std::size_t a, std::size_t b) { return listed[a].first < listed[b].first; };
        const bool inPathOrder = std::is_sorted(listed.begin(), listed.end(),
                                                [](const auto& a, const auto& b) { return a.first < b.first; });
        if (!inPathOrder)
        {
            order.resize(listed.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort(order.begin(), order.end(), byPath);
        }
        for (std::size_t k = 0; k < results.size(); ++k)
        {
            const std::size_t i = inPathOrder ? k : order[k];
            if (logger)
                nvs::logger::logCheckSignatureResult(listed[i].first, results[i], logger, L"GOST", L"Registry file");
            overall.updateResult(results[i]);
        }
        if (overall.isValid() && logger)
            logger->write(nvs::logger::info, nvs::logger::general)
                << L"GOST registry signature verified for " << listed.size() << L" file(s)";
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
