#pragma once

// The registry check flow of check_gost: one input selection checked against
// one detached signature file in one format, with one result for all files.
// Format V3 goes through the container-signature adapter (a hash catalog),
// every other format through the key-registry adapter (a signed hash
// registry). With an empty logger nothing here writes a record.

#include <memory>
#include <string>
#include <vector>

#include "CheckSignatureResult.h"
#include "CustomCertificatePurpose.h"
#include "GostSignatureAlgorithm.h"
#include "Logger"
#include "ObjectsToPerform.h"
#include "PublicKeysBodies.h"
#include "RealFileInfoEvaluator.h"
#include "SignatureFormat.h"

namespace nvs
{
namespace crypto
{
class Lumo;
}  // namespace crypto

namespace gost
{
// Verifies every file of |objects| against |signature|. V3 uses |mixName|,
// the root certificate of |keys|, |crl| and |purpose|; the other formats use
// |maxParallel| hashing slots, the NV and operable key bodies of |keys| and
// |algorithm|. Verdicts are results; failures before a verdict (reading,
// hashing, an unusable key body, a library error) leave as exceptions.
nvs::common::CheckSignatureResult checkFilesByRegistry(
    const nvs::ObjectsToPerform& objects, bool mixName, unsigned long maxParallel,
    const std::vector<unsigned char>& signature, const PublicKeysBodies& keys, const std::vector<unsigned char>& crl,
    const CustomPurposeRecord& purpose, const GostSignatureAlgorithm& algorithm, const SignatureFormat& format,
    const nvs::logger::IFlexibleLoggerPtr& logger, bool logFailedObjects);

// The same over a selection that |files| expands: its list is built on the
// first use and then shared, so that a caller running several attempts on
// one selection has it expanded once. A V1 attempt takes the list over and
// lets it go while its files are hashed (a later attempt would expand it
// again): it runs last.
nvs::common::CheckSignatureResult checkFilesByRegistry(
    nvs::RealFileInfoEvaluator& files, bool mixName, unsigned long maxParallel,
    const std::vector<unsigned char>& signature, const PublicKeysBodies& keys, const std::vector<unsigned char>& crl,
    const CustomPurposeRecord& purpose, const GostSignatureAlgorithm& algorithm, const SignatureFormat& format,
    const nvs::logger::IFlexibleLoggerPtr& logger, bool logFailedObjects);

// The hash of one file as a V1 registry lists it, for the batch hasher.
// Failures leave as std::runtime_error "File <path> hashing failed. <text>".
std::vector<unsigned char> calculateHashForFile(const std::wstring& path, bool mixName,
                                                const std::shared_ptr<nvs::crypto::Lumo>& lumo,
                                                const std::wstring& session, bool quiet,
                                                const nvs::logger::IFlexibleLoggerPtr& logger);

// The hash of a byte buffer as one list object, with the mixed file name of
// |nameOverride| (of |fileName| when empty) chained in when |mixName|.
std::vector<unsigned char> calculateGOSTHashForBuffer(std::shared_ptr<nvs::crypto::Lumo> lumo,
                                                      const std::wstring& fileName,
                                                      const std::vector<unsigned char>& data, bool mixName,
                                                      const std::wstring& nameOverride);

// The embedded signature of one buffer or file, in the adapter of |format|.
nvs::common::CheckSignatureResult checkFileByBuffer(const std::wstring& name, const std::vector<unsigned char>& data,
                                                    bool useVerisignHack, bool mixName,
                                                    const GostSignatureAlgorithm& algorithm,
                                                    const SignatureFormat& format, const PublicKeysBodies& keys,
                                                    const std::vector<unsigned char>& crl,
                                                    const CustomPurposeRecord& purpose);
nvs::common::CheckSignatureResult checkFile(const std::wstring& path, bool useVerisignHack, bool mixName,
                                            const PublicKeysBodies& keys, const std::vector<unsigned char>& crl,
                                            const CustomPurposeRecord& purpose, const GostSignatureAlgorithm& algorithm,
                                            const SignatureFormat& format);

// The V3 side of the flow above, over the container-signature adapter.
nvs::common::CheckSignatureResult checkFilesByHashCatalog(nvs::RealFileInfoEvaluator& files, bool mixName,
                                                          const std::vector<unsigned char>& catalog,
                                                          const PublicKeysBodies& keys,
                                                          const std::vector<unsigned char>& crl,
                                                          const CustomPurposeRecord& purpose,
                                                          const nvs::logger::IFlexibleLoggerPtr& logger);
nvs::common::CheckSignatureResult checkEmbeddedV3(const std::wstring& path, const std::vector<unsigned char>* data,
                                                  bool mixName, const PublicKeysBodies& keys,
                                                  const std::vector<unsigned char>& crl,
                                                  const CustomPurposeRecord& purpose);
}  // namespace gost
}  // namespace nvs
