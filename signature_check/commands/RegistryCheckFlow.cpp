/*
 * Implements the non-V3 registry check and the single-file helpers of the check_gost flow.
 * checkFilesByRegistry expands the selection and sends format V3 to the hash-catalog adapter and
 * every other format to checkFilesByKeyRegistry. That function hashes the selected files through
 * the batch hasher, builds one library list of file hashes, the two key registries and the
 * signature, and asks the library to verify the whole list at once. Embedded checks of one file or
 * buffer make the same V3 split. A library object is created per call and shared with the hashing
 * callback.
 */
#include "RegistryCheckFlow.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include <boost/filesystem/path.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/attributes/scoped_attribute.hpp>

#include "CalculateHashesForAllFiles.h"
#include "Conversion.h"
#include "Exceptions.h"
#include "HashStreamUtils.h"
#include "LogCheckSignatureResult.h"
#include "LumoLibException.h"
#include "LumoLibWrapper.h"
#include "LumoListWrapper.h"
#include "RealFileInfoEvaluator.h"

namespace nvs
{
namespace gost
{
namespace
{
// Registry numbers of the key registries in a check list; the library keeps
// their low 16 bits (0xFFFC and 0xFFFA), above every file object.
const unsigned int NvKeyRegistryId = 0x7FFFFC;
const unsigned int OperableKeysRegistryId = 0x7FFFFA;

// Writes only when a logger is given; the count is the number of selected files, not of list
// objects.
void logVerified(const nvs::logger::IFlexibleLoggerPtr& logger, size_t files)
{
    if (logger)
        logger->write(nvs::logger::info, nvs::logger::general)
            << L"GOST registry signature verified for " << files << L" file(s)";
}

nvs::common::CheckSignatureResult checkFilesByKeyRegistry(
    nvs::RealFileInfoEvaluator& selection, unsigned long maxParallel, const std::vector<unsigned char>& signature,
    const PublicKeysBodies& keys, const GostSignatureAlgorithm& algorithm,
    const nvs::logger::IFlexibleLoggerPtr& logger, bool logFailedObjects)
{
    // One library object serves both the hashing callback and the final check, so the digests come
    // from the same algorithm the signature is verified with.
    const auto lumo = std::make_shared<nvs::crypto::Lumo>(algorithm);
    // quiet is derived from the logger, so calculateHashForFile never writes through an empty
    // logger.
    const bool quiet = !logger;

    // One list holds every file, and the library numbers its objects in 16
    // bits: a selection beyond that is refused before any file is read. The
    // attempt is the expanded list's last user and takes it over.
    nvs::RealFileInfoEvaluator::FilesSeq listed = selection.takeFiles();
    const size_t fileCount = listed.size();
    // The bound is inclusive: exactly LumoListKeyId files pass, and one more throws
    // InputValuesException naming both counts.
    if (fileCount > nvs::crypto::Lumo::LumoListKeyId)
        throw nvs::InputValuesException("LUMO library cannot process " + std::to_string(fileCount) +
                                        " files, maximum " + std::to_string(nvs::crypto::Lumo::LumoListKeyId));

    // Adapts calculateHashForFile to the batch hasher's call shape. The size, flag and per-call
    // logger arguments are ignored, names are never mixed in, and the session tag is empty.
    nvs::CalculateHashForFileFunc hashFunction =
        [lumo, quiet, logger](const std::wstring& path, size_t, bool, const nvs::logger::IFlexibleLoggerPtr&)
    { return calculateHashForFile(path, false, lumo, std::wstring(), quiet, logger); };
    nvs::FilesMetric metric;
    // The hasher lets each entry of the expanded list go as soon as its file
    // is under way: the list is never held whole beside the records.
    nvs::FileNameWithHashSeq files =
        nvs::calculateHashesForAllFiles(selection.getObjectsToPerform(), std::move(listed),
                                        std::make_pair(algorithm.getRelevantDigestAlgorithm(), hashFunction),
                                        maxParallel, false, quiet, logger, metric);

    // A file's record is needed only until the list holds its hash and
    // names: each is let go as soon as it is in.
    nvs::crypto::LumoList list(true);
    // Ids start above 1. With three files, the files get 2, 3 and 4, and the signature, added
    // last, gets 5; the key registries use their own fixed ids.
    unsigned int objectId = 1;
    for (nvs::FileNameWithHash& file : files)
    {
        const std::wstring name = file.getFileName(false);
        // The hash is added first; the narrow name property and the wide file name are then
        // attached to the returned handle.
        const HLUMOLISTOBJ object = list.addObjectHash(++objectId, file.getFileHash());
        const std::string nameA = file.getFileNameA(false);
        list.setObjectProp(object, nvs::crypto::Lumo::ObjectNamePropertyId, nameA.data(), nameA.size());
        list.addUnicodeFilenameToHash(boost::filesystem::path(name), object);
        // Overwriting with an empty record releases its strings and hash while the loop goes on,
        // so the records and the list are not both held in full.
        file = nvs::FileNameWithHash();
    }
    // Swapping with an empty sequence also frees the vector's own storage, which clearing alone
    // may keep.
    nvs::FileNameWithHashSeq().swap(files);
    list.addBufferedReg(NvKeyRegistryId, keys.getNVKeyBody());
    list.addBufferedReg(OperableKeysRegistryId, keys.getOperableKeysBodies());
    // The signature file is the largest thing in the list, and the caller
    // holds its bytes until the check is over: the library reads them there.
    list.addBufferedRegInPlace(++objectId, signature);

    try
    {
        // A normal return is taken as success for the whole list: one valid result covers all
        // files.
        lumo->checkObjects(list);
        logVerified(logger, fileCount);
        return nvs::common::CheckSignatureResult(nvs::common::CheckSignatureResult::ResultValid);
    }
    catch (const nvs::LumoLibSignatureNotVerifiedException& e)
    {
        if (logger)
        {
            // Failed names are fetched only when a logger is given. logFailedObjects controls just
            // the summary line, while each failed name is still logged as not valid.
            const std::vector<std::string> failed = e.getFailedObjects();
            if (logFailedObjects)
                logger->write(nvs::logger::error, nvs::logger::general)
                    << L"GOST registry signatures for " << failed.size() << L" file(s) not verified: "
                    << nvs::convert(nvs::getExceptionText(), 0);
            for (const std::string& name : failed)
                nvs::logger::logCheckSignatureResult(
                    nvs::convert(name, 0),
                    nvs::common::CheckSignatureResult(nvs::common::CheckSignatureResult::ResultNotValid), logger,
                    L"GOST", L"Registry file");
        }
    }
    catch (const std::runtime_error&)
    {
        // Any other runtime_error from the check is reported with the whole file count, and this
        // path names no files; exceptions of other types leave the function.
        if (logger)
            logger->write(nvs::logger::error, nvs::logger::general)
                << L"GOST registry signatures for " << fileCount << L" file(s) not verified: "
                << nvs::convert(nvs::getExceptionText(), 0);
    }
    // Both caught paths end here, so a failed verification is a not-valid verdict rather than an
    // exception; errors from hashing or list building still propagate.
    return nvs::common::CheckSignatureResult(nvs::common::CheckSignatureResult::ResultNotValid);
}
}  // namespace

nvs::common::CheckSignatureResult checkFilesByRegistry(
    const nvs::ObjectsToPerform& objects, bool mixName, unsigned long maxParallel,
    const std::vector<unsigned char>& signature, const PublicKeysBodies& keys, const std::vector<unsigned char>& crl,
    const CustomPurposeRecord& purpose, const GostSignatureAlgorithm& algorithm, const SignatureFormat& format,
    const nvs::logger::IFlexibleLoggerPtr& logger, bool logFailedObjects)
{
    nvs::RealFileInfoEvaluator files(objects, false, logger);
    return checkFilesByRegistry(files, mixName, maxParallel, signature, keys, crl, purpose, algorithm, format, logger,
                                logFailedObjects);
}

nvs::common::CheckSignatureResult checkFilesByRegistry(
    nvs::RealFileInfoEvaluator& files, bool mixName, unsigned long maxParallel,
    const std::vector<unsigned char>& signature, const PublicKeysBodies& keys, const std::vector<unsigned char>& crl,
    const CustomPurposeRecord& purpose, const GostSignatureAlgorithm& algorithm, const SignatureFormat& format,
    const nvs::logger::IFlexibleLoggerPtr& logger, bool logFailedObjects)
{
    if (format.isV3())
        return checkFilesByHashCatalog(files, mixName, signature, keys, crl, purpose, logger);
    return checkFilesByKeyRegistry(files, maxParallel, signature, keys, algorithm, logger, logFailedObjects);
}

std::vector<unsigned char> calculateHashForFile(const std::wstring& path, bool mixName,
                                                const std::shared_ptr<nvs::crypto::Lumo>& lumo,
                                                const std::wstring& session, bool quiet,
                                                const nvs::logger::IFlexibleLoggerPtr& logger)
{
    // Tags every record written on this thread during the call with |session|; the attribute is
    // removed again when the function returns.
    BOOST_LOG_SCOPED_THREAD_ATTR(nvs::logger::tag::session::get_name(),
                                 boost::log::attributes::constant<std::wstring>(session));
    if (!quiet)
        logger->write(nvs::logger::trace, nvs::logger::general) << L"Calculating hash, file path: <" << path << L">";
    try
    {
        std::vector<unsigned char> hash = lumo->getFileHash(path, false, mixName, std::wstring());
        if (!quiet)
            logger->write(nvs::logger::info, nvs::logger::general) << L"File " << path << L" hashed successfully";
        return hash;
    }
    catch (...)
    {
        // Every exception, whatever its type, becomes std::runtime_error carrying the path and the
        // current exception's text, after an error record when not quiet.
        if (!quiet)
            logger->write(nvs::logger::error, nvs::logger::general)
                << L"File " << path << L" hashing failed. " << nvs::getExceptionTextW();
        throw std::runtime_error("File " + nvs::convert(path, 0) + " hashing failed. " + nvs::getExceptionText());
    }
}

std::vector<unsigned char> calculateGOSTHashForBuffer(std::shared_ptr<nvs::crypto::Lumo> lumo,
                                                      const std::wstring& fileName,
                                                      const std::vector<unsigned char>& data, bool mixName,
                                                      const std::wstring& nameOverride)
{
    nvs::crypto::LumoList list(true);
    nvs::crypto::WorkBuffer workBuffer(nvs::crypto::Lumo::WorkBufferSize);
    std::shared_ptr<nvs::Stream> stream = nvs::utils::createStreamRef(data);
    // The stream is passed by address to the read callback, so it and the work buffer must outlive
    // hashObjectByList below; both are locals of this call.
    const HLUMOLISTOBJ object =
        list.addBufferedObject(0, workBuffer, &nvs::crypto::Lumo::LUMO_GetBuffer_CallBack_ForStream, &stream);
    // With mixName, a non-empty override wins: fileName "a.bin" with override "b.bin" chains in
    // "b.bin". Without mixName, only the data is hashed.
    if (mixName)
        list.addUnicodeFilenameToHash(boost::filesystem::path(nameOverride.empty() ? fileName : nameOverride), object);
    return lumo->hashObjectByList(list);
}

nvs::common::CheckSignatureResult checkFileByBuffer(const std::wstring& name, const std::vector<unsigned char>& data,
                                                    bool useVerisignHack, bool mixName,
                                                    const GostSignatureAlgorithm& algorithm,
                                                    const SignatureFormat& format, const PublicKeysBodies& keys,
                                                    const std::vector<unsigned char>& crl,
                                                    const CustomPurposeRecord& purpose)
{
    // V3 gets the buffer by pointer and reads it through the container adapter. Other formats use
    // a library object built for |algorithm|, and only that branch passes |useVerisignHack| on.
    if (format.isV3())
        return checkEmbeddedV3(name, &data, mixName, keys, crl, purpose);
    nvs::crypto::Lumo lumo(algorithm);
    return lumo.checkSignatureInsideInBuffer(name, data, useVerisignHack, mixName, keys);
}

nvs::common::CheckSignatureResult checkFile(const std::wstring& path, bool useVerisignHack, bool mixName,
                                            const PublicKeysBodies& keys, const std::vector<unsigned char>& crl,
                                            const CustomPurposeRecord& purpose, const GostSignatureAlgorithm& algorithm,
                                            const SignatureFormat& format)
{
    // nullptr tells checkEmbeddedV3 to read from |path| instead of a buffer.
    if (format.isV3())
        return checkEmbeddedV3(path, nullptr, mixName, keys, crl, purpose);
    nvs::crypto::Lumo lumo(algorithm);
    return lumo.checkSignatureInside(path, useVerisignHack, mixName, keys);
}
}  // namespace gost
}  // namespace nvs
