// Alignment tests for pointers and unsigned integers. Any non-zero alignment
// works, not only powers of two; a null pointer counts as aligned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "urx_assert.h"

namespace urx
{
namespace math
{

namespace detail
{
template <class T> inline uintptr_t as_number(T* value) noexcept
{
    return reinterpret_cast<uintptr_t>(value);
}
template <class T, std::enable_if_t<std::is_unsigned_v<T>, int> = 0> inline T as_number(T value) noexcept
{
    return value;
}
}  // namespace detail

// is_aligned: whether `value` is a multiple of `alignment`.
template <class T, class A> inline bool is_aligned(T value, A alignment) noexcept
{
    URX_ASSUME(alignment != 0);
    URX_ASSUME(alignment < (A(1) << (sizeof(A) * 8 - 1)));
    const auto n = detail::as_number(value);
    return alignment == 0 || n % alignment == 0;
}

// align_down: the largest multiple of `alignment` not above `value`.
template <class T, class A, std::enable_if_t<std::is_unsigned_v<T>, int> = 0>
inline T align_down(T value, A alignment) noexcept
{
    URX_ASSUME(alignment != 0);
    URX_ASSUME(alignment < (A(1) << (sizeof(A) * 8 - 1)));
    if (alignment == 0)
        return value;
    return static_cast<T>(value - value % alignment);
}

template <class T, class A> inline T* align_down(T* value, A alignment) noexcept
{
    const uintptr_t n = detail::as_number(value);
    return reinterpret_cast<T*>(align_down(n, static_cast<uintptr_t>(alignment)));
}

}  // namespace math
}  // namespace urx
