// Character operations of the framework strings. Characters compare as
// unsigned values: a byte 0x80 orders above 0x7F.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "urx_assert.h"

namespace urx
{

template <class C> struct char_traits
{
    using char_type = C;
    using unsigned_type = std::make_unsigned_t<C>;

    static void assign(C& dst, C c) noexcept { dst = c; }

    // assign (fill): n copies of c at p.
    static C* assign(C* p, size_t n, C c) noexcept
    {
        for (size_t i = 0; i < n; ++i)
            p[i] = c;
        return p;
    }

    // copy: the runs must not overlap.
    static C* copy(C* dst, const C* src, size_t n) noexcept
    {
        if (n != 0)
            std::memcpy(dst, src, n * sizeof(C));
        return dst;
    }

    // move: the runs may overlap.
    static C* move(C* dst, const C* src, size_t n) noexcept
    {
        if (n != 0)
            std::memmove(dst, src, n * sizeof(C));
        return dst;
    }

    // length: the characters before the first zero.
    static size_t length(const C* p) noexcept
    {
        URX_ASSERT(p != nullptr);
        if (p == nullptr)
            return 0;
        size_t n = 0;
        while (p[n] != C())
            ++n;
        return n;
    }

    static bool eq(C a, C b) noexcept { return a == b; }
    static bool lt(C a, C b) noexcept { return static_cast<unsigned_type>(a) < static_cast<unsigned_type>(b); }

    // compare: -1 at the first position where a's character is below b's,
    // 1 where they differ otherwise, 0 when the n positions are equal.
    static int compare(const C* a, const C* b, size_t n) noexcept
    {
        for (size_t i = 0; i < n; ++i)
        {
            if (lt(a[i], b[i]))
                return -1;
            if (!eq(a[i], b[i]))
                return 1;
        }
        return 0;
    }

    // find: the first of the n characters at p equal to c, or null.
    static const C* find(const C* p, size_t n, C c) noexcept
    {
        for (size_t i = 0; i < n; ++i)
            if (eq(p[i], c))
                return p + i;
        return nullptr;
    }
};

// compare_chars_3way: 0 when equal, -1 when less, 1 otherwise.
template <class C> struct compare_chars_3way
{
    int operator()(C a, C b) const noexcept
    {
        if (char_traits<C>::eq(a, b))
            return 0;
        return char_traits<C>::lt(a, b) ? -1 : 1;
    }
};

// lexicographical_compare_3way: the first non-zero comparison of element
// pairs; when one run ends first it is the lesser.
template <class It1, class It2, class Compare>
inline int lexicographical_compare_3way(It1 first1, It1 last1, It2 first2, It2 last2, Compare compare)
{
    for (; first1 != last1 && first2 != last2; ++first1, ++first2)
    {
        const int r = compare(*first1, *first2);
        if (r != 0)
            return r;
    }
    if (first1 == last1)
        return first2 == last2 ? 0 : -1;
    return 1;
}

}  // namespace urx
