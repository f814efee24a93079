#pragma once

// The log line of a file's check result. Include "Logger".

#include <string>

#include "FlexibleLogger.h"
#include "SharedConstants.h"

namespace nvs
{
namespace common
{
class CheckSignatureResult;
}  // namespace common

namespace logger
{

// logCheckSignatureResult writes the outcome of checking |file| on the channel
// useful, so that it passes whatever the lower bound:
//  - info when |result| is valid, else error: "File [ " + file + " ] - " +
//    method (+ " " when |method| is not empty) + the result's text;
//  - when the result is not valid and carries additional flags, a second error
//    record: |prefix| + " - " + the flags' text, or, with |prefix| empty,
//    "File [ " + file + " ] - " + the flags' text.
// |logger| must not be empty.
void logCheckSignatureResult(const std::wstring& file, const nvs::common::CheckSignatureResult& result,
                             const IFlexibleLoggerPtr& logger, const std::wstring& method, const std::wstring& prefix);

}  // namespace logger
}  // namespace nvs
