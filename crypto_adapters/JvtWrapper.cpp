/*
 * Checks files against a signed hash catalog. Each call builds a verifier from one trusted root
 * and an optional revocation database, then loads the catalog into it. Each file is then streamed
 * to the library through FileReaderCallback, with its mixed file name as additional content when
 * asked. Catalog refusals become CheckSignatureException verdicts through throwCatalogVerdict. A
 * file's untrusted or too-many-checks outcome becomes that file's result. Any other negative
 * result ends the whole call with JvtException. The map overload runs the positional overload
 * through an index-to-path lambda and keys its results by path.
 */
#include "JvtWrapper.h"

#include "CalculateMixedFileName.h"
#include "CheckSignatureException.h"
#include "FileReader.h"
#include "JvtException.h"
#include "JvtInitializer.h"
#include "jvt_verification.h"

namespace nvs
{
namespace crypto
{
namespace
{
using nvs::common::CheckSignatureException;
using nvs::common::CheckSignatureResult;

// The catalog refusals are verdicts of the whole attempt, not failures.
[[noreturn]] void throwCatalogVerdict(const CheckSignatureResult& verdict, const std::wstring& why = std::wstring())
{
    // Example: the too-many-checks refusal gives "Failed to load Hash Container: <verdict text>:
    // verifying it needs more than <n> signature checks".
    std::wstring text = L"Failed to load Hash Container: " + verdict.getResultAsString();
    if (!why.empty())
        text += L": " + why;
    throw CheckSignatureException(verdict, text);
}
}  // namespace

std::wstring tooManySignatureChecksText()
{
    // The limit is read from the library's constant, so the text always names the bound the
    // library applies.
    return L"verifying it needs more than " + std::to_wstring(jvtMaxSignatureChecksPerVerification) +
           L" signature checks";
}

CheckSignatureResult tooManySignatureChecksResult()
{
    CheckSignatureResult result(CheckSignatureResult::ResultNotValid);
    // The additional result is what tells this refusal apart from a plain untrusted verdict, which
    // is ResultNotValid with nothing added.
    result.setAdditionalResult(CheckSignatureResult::AdditionalResultTooManySignatureChecks);
    return result;
}

JvtVerifierPtr createJVTVerifier(const std::vector<uint8_t>& rootCertificate,
                                 const std::vector<uint8_t>& revocationDatabase)
{
    // Value-initialised, so every field besides the certificate pointer and size is zero.
    JvtTrustedRoot root{};
    root.certificate = rootCertificate.data();
    root.certificateSize = rootCertificate.size();

    JvtVerifier* verifier = nullptr;
    // An empty database is passed as a null pointer with size 0, not as the data() of an empty
    // vector; exactly one root is given.
    const JvtResult result =
        JvtCreateVerifier(&root, 1, revocationDatabase.empty() ? nullptr : revocationDatabase.data(),
                          revocationDatabase.size(), &verifier);
    // This case is tested before the generic negative check so that the text names the reason; the
    // code carried is still the library's.
    if (result == jvtErrTooManySignatureChecks)
        throw JvtException(
            L"Failed to initialize JVT Verifier: revocation database refused, " + tooManySignatureChecksText(), result);
    if (result < 0)
        throw JvtException(L"Failed to initialize JVT Verifier", result);
    // The deleter drops the delete result, since a unique_ptr deleter has no way to report it.
    return JvtVerifierPtr(verifier, [](JvtVerifier* v) { (void)deleteJVTVerifier(v); });
}

JvtResult deleteJVTVerifier(JvtVerifier* verifier)
{
    return JvtDeleteVerifier(verifier);
}

JvtResult FileReaderCallback(void* context, uint64_t offset, uint8_t* buffer, uint32_t size, uint32_t* outRead)
{
    // Neither the reader nor the count can be reached without these two pointers, so the library
    // gets a read error instead of a crash.
    if (context == nullptr || outRead == nullptr)
        return jvtErrCallbackRead;
    // Every step that can throw is inside the try, because an exception must not unwind into the
    // library's C code.
    try
    {
        nvs::FileReader* reader = static_cast<nvs::FileReader*>(context);
        // Every call seeks: the library reads at offsets of its choosing.
        reader->setReaderPos(offset);
        // A short count, including 0 at end of file, is still jvtOk; only an exception turns into
        // a read error.
        const size_t count = reader->read(buffer, size);
        // Never more than |size|, so it fits.
        *outRead = static_cast<uint32_t>(count);
        return jvtOk;
    }
    catch (...)
    {
        return jvtErrCallbackRead;
    }
}

JvtWrapper::JvtWrapper()
{
    // Only the first wrapper initialises the library; every later one finds the once-flag set and
    // returns at once.
    JvtInitializer::initializeJvt();
}

JvtWrapper::~JvtWrapper() = default;

std::map<std::wstring, CheckSignatureResult> JvtWrapper::checkSignatureByHashContainer(
    const std::vector<std::wstring>& files, bool mixName, const std::vector<unsigned char>& catalog,
    const std::vector<unsigned char>& rootCertificate, const std::vector<unsigned char>& revocationDb,
    const nvs::gost::CustomPurposeRecord& purpose)
{
    // The lambda borrows files by reference and is used only during this call.
    const std::vector<CheckSignatureResult> checked = checkSignatureByHashContainer(
        files.size(), [&files](std::size_t i) -> const std::wstring& { return files[i]; }, mixName, catalog,
        rootCertificate, revocationDb, purpose);
    std::map<std::wstring, CheckSignatureResult> results;
    for (std::size_t i = 0; i < files.size(); ++i)
        results.emplace(files[i], checked[i]);
    return results;
}

std::vector<CheckSignatureResult> JvtWrapper::checkSignatureByHashContainer(
    std::size_t count, const std::function<const std::wstring&(std::size_t)>& pathAt, bool mixName,
    const std::vector<unsigned char>& catalog, const std::vector<unsigned char>& rootCertificate,
    const std::vector<unsigned char>& revocationDb, const nvs::gost::CustomPurposeRecord& purpose)
{
    // The verifier is released by JvtVerifierPtr's deleter on every exit, the throws below
    // included, together with the catalog loaded into it.
    const JvtVerifierPtr verifier = createJVTVerifier(rootCertificate, revocationDb);

    // The catalog is loaded once for the whole call; every file below is verified against this
    // same verifier.
    const JvtResult loaded = JvtLoadSignaturesCatalogByBuffer(verifier.get(), catalog.data(), catalog.size());
    // The refusals are tested in this order, so each of the three known codes becomes a verdict
    // and only other negative codes reach the generic JvtException.
    if (loaded == jvtErrUntrusted)
        throwCatalogVerdict(CheckSignatureResult(CheckSignatureResult::ResultNotValid));
    if (loaded == jvtErrTooManySignatureChecks)
        throwCatalogVerdict(tooManySignatureChecksResult(), tooManySignatureChecksText());
    if (loaded == jvtErrInvalidFormat)
        throwCatalogVerdict(CheckSignatureResult(CheckSignatureResult::ResultNotFound));
    if (loaded < 0)
        throw JvtException(L"Failed to load Hash Container", loaded);

    std::vector<unsigned char> requiredPurpose;
    if (!purpose.isNull())
        requiredPurpose = purpose.getOID();
    // A null purpose record and an empty OID both end as nullptr with size 0, so no purpose is
    // required.
    const uint8_t* purposeData = requiredPurpose.empty() ? nullptr : requiredPurpose.data();

    std::vector<CheckSignatureResult> results;
    results.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::wstring& path = pathAt(i);
        // Closed at the end of each pass, before the next file is opened.
        const auto reader = std::make_shared<nvs::FileReader>(path, L"Check signature by hash container", true);
        JvtSignatureVerificationResult record{};
        JvtResult verified;
        if (mixName)
        {
            // The name is mixed from the path exactly as pathAt gave it.
            const std::vector<uint16_t> mixed = calculateMixedFileName(path);
            // The units as they lie in memory (UTF-16LE on this platform),
            // the terminating 0 unit included.
            verified = JvtVerifyObjectByCallbackWithAdditionalContent(
                verifier.get(), &FileReaderCallback, reader.get(), reinterpret_cast<const uint8_t*>(mixed.data()),
                mixed.size() * sizeof(uint16_t), purposeData, requiredPurpose.size(), &record);
        }
        else
        {
            verified = JvtVerifyObjectByCallback(verifier.get(), &FileReaderCallback, reader.get(), purposeData,
                                                 requiredPurpose.size(), &record);
        }

        // Only jvtOk is trusted: an information code is no verdict the
        // library gives for an object, and is refused rather than taken as
        // valid. A container refused for the checks it needs is one more
        // verdict, not valid.
        if (verified == jvtErrTooManySignatureChecks)
        {
            // The remaining files are still checked; one container refused for its checks does not
            // stop the batch.
            results.push_back(tooManySignatureChecksResult());
            continue;
        }
        // Any other code, information codes included, ends the whole call, and the results
        // gathered so far are dropped with the exception.
        if (verified != jvtOk && verified != jvtErrUntrusted)
            throw JvtException(L"Failed to verify inside signature", verified);
        // Example: for three files giving jvtOk, jvtErrUntrusted and jvtOk, the results are valid,
        // not valid and valid, in that order.
        results.emplace_back(verified == jvtOk ? CheckSignatureResult::ResultValid
                                               : CheckSignatureResult::ResultNotValid);
    }
    return results;
}
}  // namespace crypto
}  // namespace nvs
