#pragma once

// Constants shared by the application's units.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace nvs
{

// The chunk size of whole-file and chunked reads, maxBufferSize, is declared
// with the file reader (CoreLibs/GeneralSharedComponentsLib/files/IFileReader.h).

constexpr std::uint32_t InvalidUserId = static_cast<std::uint32_t>(-1);

// Every unit that includes this header has its own copies, built before main.
static const std::wstring DefaultCertificateName = L"default";
static const std::wstring defaultOrganizationName = L"Norvantis Lab";

namespace common
{
enum class Severity : std::int32_t
{
    Unknown = -1,
    Normal = 0,
    Warning = 1,
    Critical = 2,
};

static const std::map<Severity, std::wstring> s_severityToStringMap = {
    {Severity::Unknown, L"Unknown"},
    {Severity::Normal, L"Normal"},
    {Severity::Warning, L"Warning"},
    {Severity::Critical, L"Critical"},
};
}  // namespace common

}  // namespace nvs
