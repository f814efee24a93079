#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CheckSignatureResult.h"
#include "CustomCertificatePurpose.h"
#include "DigestAlgorithm.h"
#include "FileReader.h"
#include "FlexibleLogger.h"
#include "jvt.h"
#include "jvt_trust.h"
#include "jvt_verification.h"
#include "range_t.h"
#include "vector_t.h"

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
// JVT Verifier" with its result; a database whose signature needs more
// signature checks than the library makes says so in the text. Neither
// vector needs to outlive the call.
JvtVerifierPtr createJVTVerifier(const std::vector<uint8_t>& rootCertificate,
                                 const std::vector<uint8_t>& revocationDatabase);

// Why the library refused a signature with jvtErrTooManySignatureChecks, as
// the records give it: "verifying it needs more than <n> signature checks".
std::wstring tooManySignatureChecksText();

// The verdict of a signature that the library refused with
// jvtErrTooManySignatureChecks: not valid, and why.
nvs::common::CheckSignatureResult tooManySignatureChecksResult();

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

    // The same check over |count| files whose paths |pathAt| gives by
    // position, without a copy of the list: the results come back by
    // position, one per file in the order given (a path given twice is
    // checked twice). Verdicts and exceptions as above. A catalog or an
    // embedded signature that needs more signature checks than the library
    // makes is refused as not valid, with the additional result
    // AdditionalResultTooManySignatureChecks (and, for the catalog, the
    // reason in the exception's text).
    std::vector<nvs::common::CheckSignatureResult> checkSignatureByHashContainer(
        std::size_t count, const std::function<const std::wstring&(std::size_t)>& pathAt, bool mixName,
        const std::vector<unsigned char>& catalog, const std::vector<unsigned char>& rootCertificate,
        const std::vector<unsigned char>& revocationDb, const nvs::gost::CustomPurposeRecord& purpose);

    // ---- GOST R 34.11-2012 hashing ------------------------------------------
    // Every algorithm but GOST2012 and GOST2012_512 throws
    // std::invalid_argument "JVT not supports Digest Algorithm <name>" before
    // anything else happens.

    // The hash of the reader's data from its current position (from the
    // start, with the PE CheckSum and certificate-table entry read as zeros,
    // when |formatAware|). With |mixFileName| the mixed file name of |name|
    // (of the reader's file when |name| is empty) is chained in: with
    // format-aware reading and GOST2012 this is what a hash catalog lists.
    std::vector<uint8_t> calculateGOSTHash(const std::shared_ptr<nvs::FileReader>& reader,
                                           const nvs::DigestAlgorithm& algorithm, bool mixFileName, bool formatAware,
                                           const std::wstring& name) const;
    std::vector<uint8_t> calculateGOSTHash(const std::wstring& path, const nvs::DigestAlgorithm& algorithm,
                                           bool mixFileName, bool formatAware, const std::wstring& name) const;
    // Path and name in UTF-8.
    std::vector<uint8_t> calculateGOSTHash(const std::string& path, const nvs::DigestAlgorithm& algorithm,
                                           bool mixFileName, bool formatAware, const std::string& name) const;
    // The path form, logged under the session text unless |silent|; a
    // missing logger is silent too. Any failure is std::runtime_error "File
    // <path> hashing failed. <reason>".
    std::vector<uint8_t> calculateGOSTHashForFile(const std::wstring& path, const nvs::DigestAlgorithm& algorithm,
                                                  bool mixFileName, bool formatAware, const std::wstring& session,
                                                  bool silent,
                                                  const std::shared_ptr<nvs::logger::IFlexibleLogger>& logger) const;
    std::vector<uint8_t> calculateGOSTHashForBuff(const uint8_t* data, size_t size,
                                                  const nvs::DigestAlgorithm& algorithm, bool mixFileName,
                                                  const std::wstring& name) const;
    std::vector<uint8_t> calculateGOSTHashForBuff(const std::vector<uint8_t>& data,
                                                  const nvs::DigestAlgorithm& algorithm, bool mixFileName,
                                                  const std::wstring& name) const;

    // The TBSCertificate of a TLS certificate prepared for cross-signing by
    // the library (traced to |logger|, or standard output when it is empty);
    // a refusal is nvs::UrxException "Failed to prepare TBS Certificate" with
    // the framework's result code.
    urx::types::blob_t prepareTbsCertificate(urx::types::const_blob_range_t tbsCertificate,
                                             const std::shared_ptr<nvs::logger::IFlexibleLogger>& logger) const;
    // The hash of the prepared TBSCertificate, without a mixed name.
    std::vector<uint8_t> calculateGOSTHashForTbsCertificate(
        urx::types::const_blob_range_t tbsCertificate, const nvs::DigestAlgorithm& algorithm,
        const std::shared_ptr<nvs::logger::IFlexibleLogger>& logger) const;

    // ---- embedded signature containers ---------------------------------------

    // A container around |payload|, binary or base64.
    std::vector<uint8_t> convertPayloadToContainer(const std::vector<uint8_t>& payload, bool base64) const;
    bool isSignatureExists(const std::wstring& path);
    bool isSignatureExists(const std::vector<uint8_t>& data) const;
    // The first byte of the last valid container, or the end.
    std::vector<uint8_t>::const_iterator findSignatureInBuffer(const std::vector<uint8_t>& data);
    // Cuts the file's last container off: true when cut or when there is
    // none; false, the file unchanged, when bytes follow it. The search and
    // the cut go through one descriptor.
    bool cropLastSignature(const std::wstring& path);

    // The object's own embedded signature under a verifier of the one root:
    // valid, not found (no container), or not valid with the revoked and
    // invalid-purpose flags. |name| (or the path) gives the mixed file name.
    nvs::common::CheckSignatureResult checkSignatureInsideInBuffer(const std::wstring& name,
                                                                   const std::vector<uint8_t>& buffer, bool mixFileName,
                                                                   const std::vector<uint8_t>& rootCertificate,
                                                                   const std::vector<uint8_t>& revocationDb,
                                                                   const nvs::gost::CustomPurposeRecord& purpose) const;
    nvs::common::CheckSignatureResult checkSignatureInside(const std::wstring& path, bool mixFileName,
                                                           const std::vector<uint8_t>& rootCertificate,
                                                           const std::vector<uint8_t>& revocationDb,
                                                           const nvs::gost::CustomPurposeRecord& purpose);
    // The root certificate and revocation database read from files; an
    // empty database path means none.
    nvs::common::CheckSignatureResult checkSignatureInside(const std::wstring& path, bool mixFileName,
                                                           const std::wstring& rootCertificatePath,
                                                           const std::wstring& revocationDbPath,
                                                           const nvs::gost::CustomPurposeRecord& purpose);

    // Leaf, intermediate and root at the current time: returns when valid;
    // a refusal throws JvtCertificateChainException with the library's
    // verdict flags, any other failure JvtException.
    void validateCertificateChain(const std::vector<uint8_t>& rootCertificate, const std::vector<uint8_t>& revocationDb,
                                  JvtCertificateChainUsage usage, const std::vector<uint8_t>& intermediateCertificate,
                                  const std::vector<uint8_t>& leafCertificate);
};
}  // namespace crypto
}  // namespace nvs
