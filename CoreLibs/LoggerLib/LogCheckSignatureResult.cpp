/*
 * Turns one check result into log records: validity picks the severity of the first record, and
 * only an invalid result with additional flags adds a second error record.
 */
#include "LogCheckSignatureResult.h"

#include "CheckSignatureResult.h"

namespace nvs
{
namespace logger
{

void logCheckSignatureResult(const std::wstring& file, const nvs::common::CheckSignatureResult& result,
                             const IFlexibleLoggerPtr& logger, const std::wstring& method, const std::wstring& prefix)
{
    const bool valid = result.isValid();
    logger->write(valid ? info : error, useful)
        << L"File [ " << file << L" ] - " << method << (method.empty() ? L"" : L" ") << result.getResultAsString();
    // A valid result never gets the second record, even when it carries additional flags.
    if (valid || !result.additionalResultExists())
        return;
    if (prefix.empty())
        logger->write(error, useful) << L"File [ " << file << L" ] - " << result.getAdditionalResultAsString();
    else
        logger->write(error, useful) << prefix << L" - " << result.getAdditionalResultAsString();
}

}  // namespace logger
}  // namespace nvs
