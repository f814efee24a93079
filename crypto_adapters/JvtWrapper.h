#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CheckSignatureResult"
#include "CustomCertificatePurpose"
#include "jvt.h"

namespace nvs
{
namespace crypto
{
// Owns a container-signature verifier; deleting it releases the verifier and
// every catalog attached to it.
using JvtVerifierPtr = std::unique_ptr<JvtVerifier, std::function<void(JvtVerifier*)>>;

// A verifier that trusts |rootCertificate| (DER) alone and checks revocation
// against |revocationDatabase| (a revocation database container; empty for
// none). A refusal of the library throws JvtException "Failed to initialize
// JVT Verifier" with its result. Neither vector needs to outlive the call.
JvtVerifierPtr createJVTVerifier(const std::vector<uint8_t>& rootCertificate,
                                 const std::vector<uint8_t>& revocationDatabase);

// JvtDeleteVerifier of |verifier|; the owning pointer ignores the result.
JvtResult deleteJVTVerifier(JvtVerifier* verifier);

// The library's read callback over an nvs::FileReader given as |context|:
// seeks to |offset| and reads up to |size| bytes, the count in |*outRead|.
// Any failure, and any exception of the reader, is jvtErrCallbackRead with
// |*outRead| untouched; nothing is thrown into the library.
JvtResult FileReaderCallback(void* context, uint64_t offset, uint8_t* buffer, uint32_t size, uint32_t* outRead);

// The container-signature adapter: files checked against a hash catalog.
// Building the first object of the process initialises the library
// (JvtInitializer), whose failure leaves the constructor.
class JvtWrapper
{
public:
    JvtWrapper();
    virtual ~JvtWrapper();

    // Checks each file of |files| against the hash catalog |catalog| under a
    // verifier of the one root |rootCertificate| and the revocation database
    // container |revocationDb| (empty: none), requiring |purpose| unless it
    // is null. With |mixName| the file's mixed file name is mixed into its
    // hash; a file that ends in a trusted embedded signature container is
    // valid without a catalog entry.
    //
    // Returns valid or not valid per path, keyed by the path as given; a path
    // given twice keeps its first result. Throws
    // nvs::common::CheckSignatureException with not found when the catalog is
    // not CMS signed data of a hash catalog, and with not valid when no
    // signer of it is trusted; JvtException for any other library failure;
    // the file reader's exceptions unchanged. On any exception no result is
    // kept. The verifier is released on every path.
    std::map<std::wstring, nvs::common::CheckSignatureResult> checkSignatureByHashContainer(
        const std::vector<std::wstring>& files, bool mixName, const std::vector<unsigned char>& catalog,
        const std::vector<unsigned char>& rootCertificate, const std::vector<unsigned char>& revocationDb,
        const nvs::gost::CustomPurposeRecord& purpose);
};
}  // namespace crypto
}  // namespace nvs
