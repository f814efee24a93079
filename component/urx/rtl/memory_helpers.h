// Element-level helpers with which the containers and strings construct,
// copy, move, relocate and destroy runs of elements. Trivially copyable types
// take single memory operations; others go element by element, and a run
// that fails part-way destroys what it had built (last first) before the
// exception passes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "urx_assert.h"

namespace urx
{

// Tag asking for elements to be left default-initialised (bytes keep what
// the storage holds) rather than value-initialised.
struct default_init_t
{
};
inline constexpr default_init_t default_init{};

template <class T> inline size_t distance_bytes(const T* first, const T* last) noexcept
{
    return static_cast<size_t>(reinterpret_cast<const char*>(last) - reinterpret_cast<const char*>(first));
}

namespace detail
{
template <class T, class U> struct exchange_impl
{
    T& m_ref;
    T m_old;
    exchange_impl(T& ref, U&& value) : m_ref(ref), m_old(std::move(ref)) { m_ref = std::forward<U>(value); }
    T result() { return std::move(m_old); }
};
}  // namespace detail

// cx_exchange: stores `value` in `ref` and returns the old value.
template <class T, class U = T> inline T cx_exchange(T& ref, U&& value)
{
    return detail::exchange_impl<T, U>(ref, std::forward<U>(value)).result();
}

template <class E> constexpr std::underlying_type_t<E> to_underlying_type(E e) noexcept
{
    return static_cast<std::underlying_type_t<E>>(e);
}

// urx_max: the larger; `b` only when a < b. urx_min: the smaller.
template <class T> constexpr const T& urx_max(const T& a, const T& b)
{
    return (a < b) ? b : a;
}
template <class T> constexpr const T& urx_min(const T& a, const T& b)
{
    return (b < a) ? b : a;
}

namespace memory_detail
{

template <class T>
inline constexpr bool is_trivial_v = std::is_trivially_copyable_v<T>&& std::is_trivially_default_constructible_v<T>;

template <class T> inline void destroy_forward(T* first, T* last) noexcept
{
    if constexpr (!std::is_trivially_destructible_v<T>)
        for (; first != last; ++first)
            first->~T();
}

template <class T> inline void destroy_backward(T* first, T* last) noexcept
{
    if constexpr (!std::is_trivially_destructible_v<T>)
        while (last != first)
            (--last)->~T();
}

// Destroys [m_first, *m_cursor) backwards unless released: the part of a run
// that was built before a constructor threw.
template <class T> struct scoped_backward_destroyer
{
    T* m_first;
    T* const* m_cursor;
    bool m_armed = true;
    ~scoped_backward_destroyer()
    {
        if (m_armed)
            destroy_backward(m_first, *m_cursor);
    }
    void release() noexcept { m_armed = false; }
};

}  // namespace memory_detail

namespace memory
{

template <class T> inline void destroy_forward(T* first, T* last) noexcept
{
    memory_detail::destroy_forward(first, last);
}

template <class T> inline void destroy_backward(T* first, T* last) noexcept
{
    memory_detail::destroy_backward(first, last);
}

template <class T, class... Args> inline T* construct_emplace(T* p, Args&&... args)
{
    return ::new (static_cast<void*>(p)) T(std::forward<Args>(args)...);
}

// construct_fill_default: value-initialises [first, last) (zero bytes for
// trivial types).
template <class T> inline void construct_fill_default(T* first, T* last)
{
    if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>)
    {
        if (first != last)
            std::memset(static_cast<void*>(first), 0, distance_bytes(first, last));
    }
    else
    {
        T* cur = first;
        memory_detail::scoped_backward_destroyer<T> guard{first, &cur};
        for (; cur != last; ++cur)
            ::new (static_cast<void*>(cur)) T();
        guard.release();
    }
}

// construct_fill: copies `value` into each element of [first, last).
template <class T> inline void construct_fill(T* first, T* last, const T& value)
{
    T* cur = first;
    memory_detail::scoped_backward_destroyer<T> guard{first, &cur};
    for (; cur != last; ++cur)
        ::new (static_cast<void*>(cur)) T(value);
    guard.release();
}

// copy_construct_forward: copies the run starting at src_first into dst, in
// order; returns the end of the destination.
template <class It, class T> inline T* copy_construct_forward(It src_first, It src_last, T* dst)
{
    using Src = std::remove_cv_t<std::remove_reference_t<decltype(*src_first)>>;
    if constexpr (std::is_pointer_v<It> && std::is_same_v<Src, T> && std::is_trivially_copyable_v<T>)
    {
        const size_t n = static_cast<size_t>(src_last - src_first);
        if (n != 0)
            std::memmove(static_cast<void*>(dst), static_cast<const void*>(src_first), n * sizeof(T));
        return dst + n;
    }
    else
    {
        T* cur = dst;
        memory_detail::scoped_backward_destroyer<T> guard{dst, &cur};
        for (; src_first != src_last; ++src_first, ++cur)
            ::new (static_cast<void*>(cur)) T(*src_first);
        guard.release();
        return cur;
    }
}

// move_construct_forward: moves [first, last) into dst, in order, when the
// move cannot throw; otherwise copies, so that a failure leaves the source
// whole. Returns the end of the destination.
template <class T> inline T* move_construct_forward(T* first, T* last, T* dst)
{
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        const size_t n = static_cast<size_t>(last - first);
        if (n != 0)
            std::memmove(static_cast<void*>(dst), static_cast<const void*>(first), n * sizeof(T));
        return dst + n;
    }
    else
    {
        T* cur = dst;
        memory_detail::scoped_backward_destroyer<T> guard{dst, &cur};
        for (; first != last; ++first, ++cur)
            ::new (static_cast<void*>(cur)) T(std::move_if_noexcept(*first));
        guard.release();
        return cur;
    }
}

template <class T> inline T* move_construct(T* dst, T& src)
{
    return ::new (static_cast<void*>(dst)) T(std::move(src));
}

// relocate_forward: moves [first, last) to dst and ends the source's
// elements; returns dst plus the count. On an exception the source is whole
// and nothing is left built at dst.
template <class T> inline T* relocate_forward(T* first, T* last, T* dst)
{
    if constexpr (std::is_trivially_copyable_v<T>)
    {
        const size_t n = static_cast<size_t>(last - first);
        if (n != 0)
        {
            URX_ASSERT(first != nullptr && dst != nullptr);
            std::memcpy(static_cast<void*>(dst), static_cast<const void*>(first), n * sizeof(T));
        }
        return dst + n;
    }
    else
    {
        T* end = move_construct_forward(first, last, dst);
        destroy_forward(first, last);
        return end;
    }
}

}  // namespace memory
}  // namespace urx
