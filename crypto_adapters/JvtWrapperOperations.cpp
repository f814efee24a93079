// The container-signature adapter's other operations: GOST hashing of files
// and buffers, embedded signature containers, the object's own signature and
// validation of a three-certificate chain.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/attributes/scoped_attribute.hpp>
#include <boost/scope_exit.hpp>
#include <boost/system/error_code.hpp>

#include "CalculateMixedFileName.h"
#include "Conversion.h"
#include "FileOperations.h"
#include "JvtException.h"
#include "JvtHasherImpl.h"
#include "JvtWrapper.h"
#include "LoggerKeywords.h"
#include "UrxException.h"
#include "UrxLogger.h"
#include "datetime"
#include "format_aware_reader.h"
#include "jvt_classes.h"
#include "jvt_container.h"
#include "nstdc.h"

namespace nvs
{
namespace crypto
{
namespace
{
namespace fs = boost::filesystem;
using nvs::common::CheckSignatureResult;

// Each read asks for up to 1 MiB. The same buffer is reused for every read of a hash, and its size
// is the bound given to the format-aware reader.
constexpr size_t kWorkBufferSize = 1048576;

// The mixed file name as the library takes additional content: the UTF-16
// units as they lie in memory, the terminating zero unit included.
struct MixedName
{
    // The units are computed once; data() and size() view the same vector. Example: if
    // calculateMixedFileName returns 6 units, size() is 12 bytes.
    explicit MixedName(const fs::path& path) : units(calculateMixedFileName(path)) {}
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(units.data()); }
    size_t size() const { return units.size() * sizeof(uint16_t); }
    std::vector<uint16_t> units;
};

// Every hash in this file ends here. The digest buffer is sized from the hasher, the mixed name of
// |name| is chained in when asked, and a negative result is thrown as JvtException with the
// caller's text.
std::vector<uint8_t> finalize(JvtHasherImpl& hasher, bool mixFileName, const std::wstring& name,
                              const std::wstring& failure)
{
    std::vector<uint8_t> digest(hasher.GetDigestLength());
    JvtResult result;
    if (mixFileName)
    {
        // There is no fallback here: an empty name mixes in the name of an empty path, so callers
        // must substitute a file name before calling.
        const MixedName mixed{fs::path(name)};
        result = hasher.FinalizeHasherWithAdditionalContent(mixed.data(), mixed.size(), digest.data(), digest.size());
    }
    else
        result = hasher.FinalizeHasher(digest.data(), digest.size());
    if (result < 0)
        throw JvtException(failure, result);
    return digest;
}

// The current errno becomes a system-category error code inside a Boost filesystem_error that
// names the path; callers call it right after the failing system call.
[[noreturn]] void throwErrno(const std::string& what, const std::string& path)
{
    throw fs::filesystem_error(what, fs::path(path),
                               boost::system::error_code(errno, boost::system::system_category()));
}

// The library's read callback over a descriptor.
JvtResult descriptorCallback(void* context, file_pos_t offset, uint8_t* buffer, uint32_t size, uint32_t* outRead)
{
    // The context points to the descriptor rather than holding it, which is why cropLastSignature
    // passes &fd.
    const int* fd = static_cast<const int*>(context);
    // An offset above INT64_MAX cannot become an off_t without changing sign, so it is refused
    // before any read.
    if (fd == nullptr || outRead == nullptr || (buffer == nullptr && size != 0) || offset > INT64_MAX)
        return jvtErrCallbackRead;
    size_t done = 0;
    // pread may return fewer bytes than asked, so the loop reads until |size| is met or end of
    // file is reached. Example: asking for 4096 bytes with 1000 left gives 1000, then a pread of 0
    // stops the loop with *outRead 1000.
    while (done < size)
    {
        const ssize_t n = ::pread(*fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0)
        {
            // An interrupted read is retried at the same offset and does not count as a failure.
            if (errno == EINTR)
                continue;
            return jvtErrCallbackRead;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    *outRead = static_cast<uint32_t>(done);
    return jvtOk;
}

std::vector<uint8_t> purposeOf(const nvs::gost::CustomPurposeRecord& purpose)
{
    // A null purpose gives an empty vector, which callers turn into a null pointer with size 0.
    return purpose.isNull() ? std::vector<uint8_t>() : purpose.getOID();
}

CheckSignatureResult verdictOf(JvtResult verified, const JvtSignatureVerificationResult& record)
{
    // A container refused for the signature checks it needs is one that is
    // there and not valid.
    if (verified == jvtErrTooManySignatureChecks)
        return tooManySignatureChecksResult();
    if (verified == jvtErrUntrusted)
    {
        // The library answers untrusted when there is no container at all; a zero signature size
        // marks that case as not found rather than not valid.
        if (record.embeddedSignatureSize == 0)
            return CheckSignatureResult(CheckSignatureResult::ResultNotFound);
        CheckSignatureResult result(CheckSignatureResult::ResultNotValid);
        // Both flags are tested independently, so a revoked certificate with the wrong purpose
        // carries both additional results.
        if (record.verificationResultFlags & jvtSignatureVerificationRevoked)
            result.setAdditionalResult(CheckSignatureResult::AdditionalResultRevoked);
        if (record.verificationResultFlags & jvtSignatureVerificationInvalidPurpose)
            result.setAdditionalResult(CheckSignatureResult::AdditionalResultInvalidPurpose);
        return result;
    }
    // Only negative results beyond the two verdicts above throw; every non-negative result,
    // information codes included, falls through to valid.
    if (verified < 0)
        throw JvtException(L"Failed to verify inside signature", verified);
    return CheckSignatureResult(CheckSignatureResult::ResultValid);
}
}  // namespace

// ---- hashing ----------------------------------------------------------------------

std::vector<uint8_t> JvtWrapper::calculateGOSTHash(const std::shared_ptr<nvs::FileReader>& reader,
                                                   const nvs::DigestAlgorithm& algorithm, bool mixFileName,
                                                   bool formatAware, const std::wstring& name) const
{
    // The hasher is built first, so an unsupported algorithm throws invalid_argument even when the
    // reader is missing.
    JvtHasherImpl hasher(algorithm);
    if (!reader)
        throw std::invalid_argument("No file reader to hash");
    // This name appears in every error text and is the mixed-name fallback when |name| is empty.
    const std::wstring fileName = reader->getFileName().wstring();
    std::vector<uint8_t> buffer(kWorkBufferSize);

    if (formatAware)
    {
        JvtReaderCallback readFunction = nullptr;
        void* readContext = nullptr;
        JvtFileFormat format{};
        // The library wraps FileReaderCallback over |reader| and hands back its own callback and
        // context pair. The loop then reads through that pair from offset 0, not from the reader's
        // current position.
        const JvtResult created = JvtCreateFormatAwareReaderFromCallback(&FileReaderCallback, reader.get(),
                                                                         &readFunction, &readContext, &format);
        if (created < 0)
            throw JvtException(L"Failed to create Format Aware Reader for file " + fileName, created);
        // The context is destroyed on every exit after a successful creation, including each throw
        // inside the loop.
        BOOST_SCOPE_EXIT_ALL(&)
        {
            JvtDestroyFormatAwareReader(readContext);
        };
        for (uint64_t offset = 0;;)
        {
            uint32_t count = 0;
            const JvtResult read =
                readFunction(readContext, offset, buffer.data(), static_cast<uint32_t>(buffer.size()), &count);
            if (read < 0)
                throw JvtException(L"Failed to read portion from Format Aware Reader for file " + fileName, read);
            // A count beyond the buffer is no data the hasher may read.
            if (count > buffer.size())
                throw JvtException(L"Failed to read portion from Format Aware Reader for file " + fileName,
                                   jvtErrCallbackRead);
            // A zero count ends the hash; a short count that is not zero only advances the offset
            // by that much.
            if (count == 0)
                break;
            const JvtResult updated = hasher.Update(buffer.data(), count);
            if (updated < 0)
                throw JvtException(L"Failed to update GOST context for file " + fileName, updated);
            offset += count;
        }
    }
    else
    {
        for (;;)
        {
            // The buffer is restored to full size before each read, because the read leaves it
            // holding only what it got; an empty buffer means end of data.
            buffer.resize(kWorkBufferSize);
            reader->read(buffer);
            if (buffer.empty())
                break;
            const JvtResult updated = hasher.Update(buffer.data(), buffer.size());
            if (updated < 0)
                throw JvtException(L"Failed to update GOST context for file " + fileName, updated);
        }
    }
    // An empty |name| falls back to the reader's file name, so a mixed hash always has a name to
    // mix.
    return finalize(hasher, mixFileName, name.empty() ? fileName : name,
                    L"Failed to finalize GOST context for file " + fileName);
}

std::vector<uint8_t> JvtWrapper::calculateGOSTHash(const std::wstring& path, const nvs::DigestAlgorithm& algorithm,
                                                   bool mixFileName, bool formatAware, const std::wstring& name) const
{
    // The algorithm is checked before the file is opened, so an unsupported one throws
    // invalid_argument without touching the path.
    JvtHasherImpl::algorithmId(algorithm);
    const auto reader = std::make_shared<nvs::FileReader>(path, L"GOST Hash calculation", true);
    return calculateGOSTHash(reader, algorithm, mixFileName, formatAware, name);
}

std::vector<uint8_t> JvtWrapper::calculateGOSTHash(const std::string& path, const nvs::DigestAlgorithm& algorithm,
                                                   bool mixFileName, bool formatAware, const std::string& name) const
{
    // Both strings are converted before the wide overload runs, so a conversion failure happens
    // before any file is opened.
    return calculateGOSTHash(nvs::convert(path, 0), algorithm, mixFileName, formatAware, nvs::convert(name, 0));
}

std::vector<uint8_t> JvtWrapper::calculateGOSTHashForFile(
    const std::wstring& path, const nvs::DigestAlgorithm& algorithm, bool mixFileName, bool formatAware,
    const std::wstring& session, bool silent, const std::shared_ptr<nvs::logger::IFlexibleLogger>& logger) const
{
    // The session attribute is scoped to this thread for the rest of the call, so all three log
    // records carry it.
    BOOST_LOG_SCOPED_THREAD_ATTR(nvs::logger::tag::session::get_name(),
                                 boost::log::attributes::constant<std::wstring>(session));
    const bool logging = !silent && logger != nullptr;
    const auto channel = static_cast<nvs::logger::channel>(0);
    if (logging)
        logger->write(nvs::logger::trace, channel) << L"Calculating hash, file path: <" << path << L">";
    try
    {
        // An empty name makes the hash mix the file's own name when |mixFileName| is set.
        std::vector<uint8_t> digest = calculateGOSTHash(path, algorithm, mixFileName, formatAware, std::wstring());
        if (logging)
            logger->write(nvs::logger::info, channel) << L"File " << path << L" hashed successfully";
        return digest;
    }
    catch (...)
    {
        if (logging)
            logger->write(nvs::logger::error, channel)
                << L"File " << path << L" hashing failed. " << nvs::getExceptionTextW();
        // Every exception, whatever its type, is replaced by runtime_error, whose text comes from
        // the exception being handled.
        throw std::runtime_error("File " + nvs::convert_noexcept(path) + " hashing failed. " + nvs::getExceptionText());
    }
}

std::vector<uint8_t> JvtWrapper::calculateGOSTHashForBuff(const uint8_t* data, size_t size,
                                                          const nvs::DigestAlgorithm& algorithm, bool mixFileName,
                                                          const std::wstring& name) const
{
    JvtHasherImpl hasher(algorithm);
    // The whole buffer goes in a single update.
    const JvtResult updated = hasher.Update(data, size);
    if (updated < 0)
        throw JvtException("Failed to update GOST context for buffer", updated);
    // There is no file name to fall back on here, so with |mixFileName| an empty |name| mixes in
    // an empty path's name.
    return finalize(hasher, mixFileName, name, L"Failed to finalize GOST context for buffer");
}

std::vector<uint8_t> JvtWrapper::calculateGOSTHashForBuff(const std::vector<uint8_t>& data,
                                                          const nvs::DigestAlgorithm& algorithm, bool mixFileName,
                                                          const std::wstring& name) const
{
    return calculateGOSTHashForBuff(data.data(), data.size(), algorithm, mixFileName, name);
}

urx::types::blob_t JvtWrapper::prepareTbsCertificate(urx::types::const_blob_range_t tbsCertificate,
                                                     const std::shared_ptr<nvs::logger::IFlexibleLogger>& logger) const
{
    UrxLogger tracer(logger);
    urx::types::blob_t prepared;
    // withUrxExceptions turns a framework exception into the application's under the given text; a
    // nonzero code that is returned is thrown separately as UrxException.
    const urx::result_t result = withUrxExceptions(
        "Failed to prepare TBS Certificate", [&]
        { return ::crypto::jvt::tls_cross_sign::PrepareTbsCertificateForSigning(&tracer, tbsCertificate, prepared); });
    if (result != 0)
        throw UrxException("Failed to prepare TBS Certificate", result);
    return prepared;
}

std::vector<uint8_t> JvtWrapper::calculateGOSTHashForTbsCertificate(
    urx::types::const_blob_range_t tbsCertificate, const nvs::DigestAlgorithm& algorithm,
    const std::shared_ptr<nvs::logger::IFlexibleLogger>& logger) const
{
    // The algorithm is checked first, so an unsupported one fails before the certificate is
    // prepared by the library.
    JvtHasherImpl::algorithmId(algorithm);
    const urx::types::blob_t prepared = prepareTbsCertificate(tbsCertificate, logger);
    // A prepared certificate is hashed without a mixed name, so the name argument is never used.
    return calculateGOSTHashForBuff(prepared.data(), prepared.size(), algorithm, false, std::wstring());
}

// ---- containers -------------------------------------------------------------------------

std::vector<uint8_t> JvtWrapper::convertPayloadToContainer(const std::vector<uint8_t>& payload, bool base64) const
{
    uint8_t* container = nullptr;
    size_t containerSize = 0;
    BOOST_SCOPE_EXIT_ALL(&)
    {
        NstdcFree(container);
    };
    const JvtResult result = JvtConvertPayloadToContainer(
        payload.data(), payload.size(), base64 ? JvtContainerEncodingBase64 : JvtContainerEncodingBinary, &container,
        &containerSize);
    if (result < 0)
        throw JvtException(L"Failed to convert payload to JVT container", result);
    return std::vector<uint8_t>(container, container + containerSize);
}

bool JvtWrapper::isSignatureExists(const std::wstring& path)
{
    const auto reader = std::make_shared<nvs::FileReader>(path, true);
    uint32_t size = 0;
    // Only the size is requested; the library gets no output buffer and no position pointer, and a
    // size of 0 means there is no container.
    const JvtResult result =
        JvtFindStreamSignatureContainer(&FileReaderCallback, reader.get(), nullptr, &size, nullptr);
    if (result < 0)
        throw JvtException(L"Failed to perform searching JVT container", result);
    return size != 0;
}

bool JvtWrapper::isSignatureExists(const std::vector<uint8_t>& data) const
{
    // The library refuses an empty buffer as an argument error; no bytes hold
    // no container.
    if (data.empty())
        return false;
    const uint8_t* container = nullptr;
    size_t containerSize = 0;
    const JvtResult result = JvtFindSignatureContainer(data.data(), data.size(), &container, &containerSize);
    if (result < 0)
        throw JvtException(L"Failed to perform searching JVT container", result);
    return containerSize != 0;
}

std::vector<uint8_t>::const_iterator JvtWrapper::findSignatureInBuffer(const std::vector<uint8_t>& data)
{
    // Empty input is answered without the library, which refuses an empty buffer as an argument
    // error.
    if (data.empty())
        return data.end();
    const uint8_t* container = nullptr;
    size_t containerSize = 0;
    const JvtResult result = JvtFindSignatureContainer(data.data(), data.size(), &container, &containerSize);
    if (result < 0)
        throw JvtException(L"Failed to perform searching JVT container", result);
    if (containerSize == 0)
        return data.end();
    // A pointer outside the buffer would make an iterator past its end.
    if (container < data.data() || static_cast<size_t>(container - data.data()) > data.size())
        throw JvtException(L"Failed to perform searching JVT container", jvtErrInvalidValue);
    return data.begin() + (container - data.data());
}

bool JvtWrapper::cropLastSignature(const std::wstring& path)
{
    const std::string utf8 = nvs::convert(path, 0);
    // One descriptor for the search and the cut: a path swapped in between
    // cannot make the cut land on another file.
    int fd = ::open(utf8.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throwErrno("Cannot open the file", utf8);
    // The guard closes the descriptor unless it has been set to -1 ahead of the explicit close
    // below.
    BOOST_SCOPE_EXIT_ALL(&)
    {
        if (fd >= 0)
            ::close(fd);
    };

    uint32_t size = 0;
    file_pos_t position = 0;
    // The search reads through descriptorCallback with &fd as the context; |position| receives the
    // offset where the container starts.
    const JvtResult result = JvtFindStreamSignatureContainer(&descriptorCallback, &fd, nullptr, &size, &position);
    if (result < 0)
        throw JvtException(L"Failed to perform searching JVT container", result);
    // With no container nothing is written, and the file counts as already cut.
    if (size == 0)
        return true;

    struct stat info;
    if (::fstat(fd, &info) != 0)
        throwErrno("Cannot read the size of", utf8);
    // Example: a 200-byte container at offset 1000 is last in a 1200-byte file and is cut at 1000;
    // in a 1300-byte file 100 bytes follow it, so the result is false.
    if (position + size < static_cast<uint64_t>(info.st_size))
        return false;
    // The file is cut to the container's start, so everything from the container onward is
    // removed.
    if (::ftruncate(fd, static_cast<off_t>(position)) != 0)
        throwErrno("Cannot truncate", utf8);
    // fd is cleared before close, so the guard never closes the descriptor a second time, whatever
    // close returns.
    const int closing = fd;
    fd = -1;
    // A failed close is reported as an error even though the truncation has already been done.
    if (::close(closing) != 0)
        throwErrno("Cannot close", utf8);
    return true;
}

// ---- the object's own signature -----------------------------------------------------------

CheckSignatureResult JvtWrapper::checkSignatureInsideInBuffer(const std::wstring& name,
                                                              const std::vector<uint8_t>& buffer, bool mixFileName,
                                                              const std::vector<uint8_t>& rootCertificate,
                                                              const std::vector<uint8_t>& revocationDb,
                                                              const nvs::gost::CustomPurposeRecord& purpose) const
{
    // Each call builds its own verifier, which the deleter releases on every exit, including when
    // verdictOf throws.
    const JvtVerifierPtr verifier = createJVTVerifier(rootCertificate, revocationDb);
    const std::vector<uint8_t> required = purposeOf(purpose);
    const uint8_t* requiredData = required.empty() ? nullptr : required.data();
    JvtSignatureVerificationResult record{};
    JvtResult verified;
    if (mixFileName)
    {
        // The mixed name comes from |name|, not from any path, because the data is only a buffer.
        const MixedName mixed{fs::path(name)};
        verified =
            JvtVerifyObjectByBufferWithAdditionalContent(verifier.get(), buffer.data(), buffer.size(), mixed.data(),
                                                         mixed.size(), requiredData, required.size(), &record);
    }
    else
        verified = JvtVerifyObjectByBuffer(verifier.get(), buffer.data(), buffer.size(), requiredData, required.size(),
                                           &record);
    return verdictOf(verified, record);
}

CheckSignatureResult JvtWrapper::checkSignatureInside(const std::wstring& path, bool mixFileName,
                                                      const std::vector<uint8_t>& rootCertificate,
                                                      const std::vector<uint8_t>& revocationDb,
                                                      const nvs::gost::CustomPurposeRecord& purpose)
{
    const JvtVerifierPtr verifier = createJVTVerifier(rootCertificate, revocationDb);
    const std::vector<uint8_t> required = purposeOf(purpose);
    const uint8_t* requiredData = required.empty() ? nullptr : required.data();
    const auto reader = std::make_shared<nvs::FileReader>(path, true);
    JvtSignatureVerificationResult record{};
    JvtResult verified;
    if (mixFileName)
    {
        // Here the mixed name comes from the path itself.
        const MixedName mixed{fs::path(path)};
        verified = JvtVerifyObjectByCallbackWithAdditionalContent(verifier.get(), &FileReaderCallback, reader.get(),
                                                                  mixed.data(), mixed.size(), requiredData,
                                                                  required.size(), &record);
    }
    else
        verified = JvtVerifyObjectByCallback(verifier.get(), &FileReaderCallback, reader.get(), requiredData,
                                             required.size(), &record);
    return verdictOf(verified, record);
}

CheckSignatureResult JvtWrapper::checkSignatureInside(const std::wstring& path, bool mixFileName,
                                                      const std::wstring& rootCertificatePath,
                                                      const std::wstring& revocationDbPath,
                                                      const nvs::gost::CustomPurposeRecord& purpose)
{
    // Both files are read whole before anything is verified; an empty database path leaves the
    // vector empty, which createJVTVerifier passes on as no database.
    const std::vector<uint8_t> root = nvs::loadFileToByteSeq(rootCertificatePath, std::wstring(), SIZE_MAX, true);
    std::vector<uint8_t> revocationDb;
    if (!revocationDbPath.empty())
        revocationDb = nvs::loadFileToByteSeq(revocationDbPath, std::wstring(), SIZE_MAX, true);
    return checkSignatureInside(path, mixFileName, root, revocationDb, purpose);
}

// ---- chains ----------------------------------------------------------------------------------

void JvtWrapper::validateCertificateChain(const std::vector<uint8_t>& rootCertificate,
                                          const std::vector<uint8_t>& revocationDb, JvtCertificateChainUsage usage,
                                          const std::vector<uint8_t>& intermediateCertificate,
                                          const std::vector<uint8_t>& leafCertificate)
{
    const JvtVerifierPtr verifier = createJVTVerifier(rootCertificate, revocationDb);
    // The chain runs from leaf to intermediate to root, and the root is also the verifier's only
    // trusted root. The ranges point into the caller's vectors, which live for the whole call.
    const JvtConstBlobRange chain[3] = {
        {leafCertificate.data(), leafCertificate.data() + leafCertificate.size()},
        {intermediateCertificate.data(), intermediateCertificate.data() + intermediateCertificate.size()},
        {rootCertificate.data(), rootCertificate.data() + rootCertificate.size()},
    };
    // A clock failure is a framework exception; it reaches the caller as the
    // application's, with its description.
    const JvtDatetime now =
        withUrxExceptions("Failed to read the current time",
                          [] { return static_cast<uint64_t>(urx::DateTime::Current().GetDateTime()); });
    JvtSignatureVerificationResultFlags flags = 0;
    // The chain has three entries and no extra certificates (nullptr, 0), checked at the time read
    // above.
    const JvtResult result = JvtValidateCertificateChain(verifier.get(), chain, 3, usage, nullptr, 0, now, &flags);
    // Only the untrusted verdict carries the flags; JvtCertificateChainException records its code
    // as jvtErrUntrusted whatever is passed.
    if (result == jvtErrUntrusted)
        throw JvtCertificateChainException(L"Certificate chain not valid", result, flags);
    // Every result except jvtOk is a failure here, information codes included.
    if (result != jvtOk)
        throw JvtException(L"Failed to validate certificate chain", result);
}
}  // namespace crypto
}  // namespace nvs
