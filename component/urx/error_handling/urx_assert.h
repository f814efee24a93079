// Assertions of the framework's own invariants. A failing site prints one
// report line and raises SIGTRAP the first time; later failures of the same
// site do nothing, so a process that survives the trap (a debugger letting it
// continue, or a handler) simply goes on past the check. These check
// programming errors only, never input.
//
// Defining URX_DISABLE_ASSERTIONS for a component compiles every check out:
// no condition is evaluated and nothing is printed.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>

#include "atomic_ops.h"

// urx_detail_raise_assertion_failure raises SIGTRAP and ignores `msg`; for
// sources that cannot use the inline assertion.
extern "C" void urx_detail_raise_assertion_failure(const char* msg);

namespace urx
{
namespace detail
{

// A site is told apart by its file and line: FNV-1a over the path as the
// compiler names it, then the line. The same site seen from several
// translation units (an inline function of a header) is one site.
constexpr uint64_t assert_site_id(const char* file, unsigned line) noexcept
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (; *file != '\0'; ++file)
    {
        h ^= static_cast<unsigned char>(*file);
        h *= 0x100000001B3ull;
    }
    for (int i = 0; i < 4; ++i)
    {
        h ^= (line >> (8 * i)) & 0xFFu;
        h *= 0x100000001B3ull;
    }
    return h;
}

template <uint64_t Site> struct urx_assert_call_once_guard
{
    static inline uint32_t called_times = 0;

    // is_called_once counts one failure of the site and is true for the
    // first one only.
    static bool is_called_once() noexcept { return atomic_uint32_increment_fetch_relaxed(&called_times) == 1; }
};

}  // namespace detail
}  // namespace urx

#if defined(URX_DISABLE_ASSERTIONS)

#define URX_ASSERT(...) ((void)0)
#define URX_ASSUME(...) ((void)0)

#else

#define URX_ASSERT(...)                                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(__VA_ARGS__) && ::urx::detail::urx_assert_call_once_guard<::urx::detail::assert_site_id(                 \
                                  __FILE__, __LINE__)>::is_called_once())                                              \
        {                                                                                                              \
            std::printf("%s:%d: assertion failed: `%s'\n", __FILE__, __LINE__, #__VA_ARGS__);                          \
            std::raise(SIGTRAP);                                                                                       \
        }                                                                                                              \
    } while (0)

// The assumption form stores the condition first, so its report names
// "expressionResult".
#define URX_ASSUME(...)                                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        const bool expressionResult = static_cast<bool>(__VA_ARGS__);                                                  \
        URX_ASSERT(expressionResult);                                                                                  \
    } while (0)

#endif
