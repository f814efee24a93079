// The V3 side of the registry check flow in a build without the
// container-signature adapter: the selection is expanded as the V3 check
// expands it (so that a missing file or a directory fails alike), and no
// signature file is taken for a hash catalog, so the V1 attempt decides.
#include "RegistryCheckFlow"

#include "RealFileInfoEvaluator"

namespace nvs
{
namespace gost
{
nvs::common::CheckSignatureResult checkFilesByHashCatalog(const nvs::ObjectsToPerform& objects, bool,
                                                          const std::vector<unsigned char>&,
                                                          const PublicKeysBodies&, const std::vector<unsigned char>&,
                                                          const CustomPurposeRecord&,
                                                          const nvs::logger::IFlexibleLoggerPtr& logger)
{
    nvs::RealFileInfoEvaluator(objects, false, logger).evaluate();
    return nvs::common::CheckSignatureResult(nvs::common::CheckSignatureResult::ResultNotFound);
}

nvs::common::CheckSignatureResult checkEmbeddedV3(const std::wstring&, const std::vector<unsigned char>*, bool,
                                                  const PublicKeysBodies&, const std::vector<unsigned char>&,
                                                  const CustomPurposeRecord&)
{
    return nvs::common::CheckSignatureResult(nvs::common::CheckSignatureResult::ResultNotFound);
}
}  // namespace gost
}  // namespace nvs
