#pragma once

#include <memory>
#include <string>

#include "FlexibleLogger.h"

namespace nvs
{
namespace pe
{
// Recomputes the PE CheckSum of the image at |path| and stores it in the
// file, which is opened once for reading and writing. The library's traces
// go to |logger| (standard output when it is empty). Failures are
// nvs::UrxException with the framework's result code.
void UpdatePeOptionalHeaderChecksum(const std::wstring& path,
                                    const std::shared_ptr<nvs::logger::IFlexibleLogger>& logger);
}  // namespace pe
}  // namespace nvs
