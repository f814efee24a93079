// POSIX results: errno values and dynamic-loader error texts as framework
// result codes.
#pragma once

#include <cstdint>

#include "result_code.h"
#include "static_string.h"
#include "string_t.h"

namespace urx
{

// Tag that selects the rebuilding overload of from_underlying_type.
template <class T> struct disambiguation_tag
{
};

namespace posix
{

enum : uint32_t
{
    ENOSYM = 0xFFFF,           // a symbol was not found in a loaded module
    LastErrnoValue = 0x10000,  // the first value that is no longer an errno
};

// ResultCodeFromSystemError: the errno map; values without a named
// equivalent become 0x80060000 | value, values from 0x10000 on
// eUnknownPlatformError.
result_t ResultCodeFromSystemError(unsigned value) noexcept;

// GetLastResultCode: the calling thread's errno as a result code.
result_t GetLastResultCode() noexcept;

using native_result_t = int32_t;

class system_result_t
{
public:
    system_result_t() noexcept : m_resultCode(0) {}
    system_result_t(native_result_t value) noexcept : m_resultCode(value) {}

    result_t result() const noexcept { return ResultCodeFromSystemError(static_cast<uint32_t>(m_resultCode)); }
    native_result_t value() const noexcept { return m_resultCode; }
    uint32_t underlying_value() const noexcept { return static_cast<uint32_t>(m_resultCode); }

    native_result_t m_resultCode;
};

system_result_t from_underlying_type(disambiguation_tag<system_result_t>, unsigned value) noexcept;

namespace dlerror_literals
{
inline constexpr char UNDEFINED_SYMBOL[] = "undefined symbol:";
}  // namespace dlerror_literals

class module_result_t
{
public:
    module_result_t() noexcept = default;
    // From a loader error text; at most its first 255 characters are kept.
    explicit module_result_t(const char* text) noexcept
    {
        if (text != nullptr)
            m_error.append_nofail_maybe_truncate(text);
    }

    // is_succeeded: the text is empty.
    bool is_succeeded() const noexcept { return m_error.size() == 0; }

    // system_result: 0 for an empty text, ENOSYM for a text that starts with
    // "undefined symbol:" (case-sensitive), module_load_error() otherwise.
    system_result_t system_result() const noexcept;
    result_t result() const noexcept { return system_result().result(); }

    static system_result_t module_load_error() noexcept { return system_result_t(-2); }

    const static_string<char, 255>& error() const noexcept { return m_error; }

    static_string<char, 255> m_error;
};

module_result_t from_underlying_type(disambiguation_tag<module_result_t>, const types::string8_t& text) noexcept;

}  // namespace posix
}  // namespace urx
