/*
 * Opens the image through the framework for reading and writing, then hands the open IO object and
 * a UrxLogger tracer to the library's checksum update. Both framework calls run inside
 * withUrxExceptions, so a framework exception arrives as UrxException. An open result below zero
 * and any nonzero update result are thrown the same way.
 */
#include "PEChecksumUpdate.h"

#include <boost/scope_exit.hpp>

#include "UrxException.h"
#include "UrxLogger.h"
#include "jvt_classes.h"
#include "urx_file.h"

namespace nvs
{
namespace pe
{
void UpdatePeOptionalHeaderChecksum(const std::wstring& path,
                                    const std::shared_ptr<nvs::logger::IFlexibleLogger>& logger)
{
    urx::IIO* io = nullptr;
    const auto access =
        static_cast<urx::AccessMode>(urx::file_flags::Read | urx::file_flags::Write | 0x10000u | 0x20000u);
    const urx::result_t opened = withUrxExceptions(
        "Failed to read file", [&]
        { return urx::CreateIOFromFile(path, access, urx::file_flags::OpenExisting, urx::file_flags::NoFlags, &io); });
    if (opened < 0)
        throw UrxException("Failed to read file", opened);
    // Registered only after a successful open, so the IO object is released whether the update
    // returns or throws.
    BOOST_SCOPE_EXIT_ALL(&)
    {
        if (io != nullptr)
            io->Release();
    };

    UrxLogger tracer(logger);
    const urx::result_t result = withUrxExceptions(
        "Failed to update checksum in PE header",
        [&] { return ::crypto::jvt::pe_utils::UpdatePeOptionalHeaderChecksum(&tracer, io, nullptr, nullptr); });
    if (result != 0)
        throw UrxException("Failed to update checksum in PE header", result);
}
}  // namespace pe
}  // namespace nvs
