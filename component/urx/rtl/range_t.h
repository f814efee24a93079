// urx::types::range_t: a begin-end pair that owns nothing and must not
// outlive what it refers to. A range of constant bytes is the byte span of
// the class-based crypto interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <type_traits>

#include "basic_string_view.h"
#include "urx_assert.h"

namespace urx
{

namespace range_traits
{
namespace detail
{

// The trailing decltype lets this member-based overload drop out for types without begin(),
// leaving the string-view and array overloads.
template <class R> inline auto range_begin(R& r) -> decltype(r.begin())
{
    return r.begin();
}
template <class R> inline auto range_end(R& r) -> decltype(r.end())
{
    return r.end();
}
// String views give raw pointers from data() to data()+size(), whatever their own iterator type.
template <class C, class Tr> inline const C* range_begin(const basic_string_view<C, Tr>& r)
{
    return r.data();
}
template <class C, class Tr> inline const C* range_end(const basic_string_view<C, Tr>& r)
{
    return r.data() + r.size();
}
// An array gives all N elements; a character literal such as "abc" gives 4, its terminating zero
// included.
template <class T, size_t N> inline T* range_begin(T (&a)[N])
{
    return a;
}
template <class T, size_t N> inline T* range_end(T (&a)[N])
{
    return a + N;
}

}  // namespace detail

// The decltype return type makes begin and end vanish from overload sets when no detail overload
// fits, which is how the range constructor's last template parameter tests R.
template <class R> inline auto begin(R& r) -> decltype(detail::range_begin(r))
{
    return detail::range_begin(r);
}
template <class R> inline auto end(R& r) -> decltype(detail::range_end(r))
{
    return detail::range_end(r);
}

}  // namespace range_traits

namespace range_detail
{
// iterator_cast: the found iterator as the range's iterator type.
template <class To, class From> inline To iterator_cast(From it)
{
    // A non-pointer iterator (say a vector's) becomes a pointer by taking the address of the
    // element it refers to; other pairs go through static_cast.
    if constexpr (std::is_pointer_v<To> && !std::is_pointer_v<From>)
        return &*it;
    else
        return static_cast<To>(it);
}
}  // namespace range_detail

namespace types
{

template <class Iterator> class range_t
{
public:
    using this_type = range_t<Iterator>;
    using iterator = Iterator;
    using size_type = size_t;
    using reference = typename std::iterator_traits<Iterator>::reference;
    using difference_type = typename std::iterator_traits<Iterator>::difference_type;
    using value_type = typename std::iterator_traits<Iterator>::value_type;

    // Value-initialised iterators (null for pointers) give an empty range.
    range_t() : m_begin(), m_end() {}
    range_t(Iterator first, Iterator last) : m_begin(first), m_end(last) {}

    // From any range: another range_t, a vector, a string view, a standard
    // string, a C array.
    template <class R,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<R>, range_t> &&
                                       (std::is_array_v<std::remove_reference_t<R>> ||
                                        !std::is_convertible_v<R&&, Iterator>)>,
              class = decltype(range_traits::begin(std::declval<R&>()))>
    range_t(R&& r) : m_begin(adl_begin(r)), m_end(adl_end(r))
    {
    }

    // Only pointer ranges take a braced list; they point into the list's backing array and are
    // valid only while the list lives, usually to the end of the full expression.
    template <class V = value_type, class = std::enable_if_t<std::is_pointer_v<Iterator>>>
    range_t(std::initializer_list<V> list) : m_begin(list.begin()), m_end(list.end())
    {
    }

    Iterator begin() const { return m_begin; }
    Iterator end() const { return m_end; }
    // Needs a random-access iterator with m_begin not after m_end.
    size_type size() const { return static_cast<size_type>(m_end - m_begin); }
    bool empty() const { return m_begin == m_end; }
    reference front() const
    {
        URX_ASSERT(!empty());
        return *m_begin;
    }
    reference back() const
    {
        URX_ASSERT(!empty());
        Iterator it = m_end;
        // The copy of m_end is decremented, so the range itself is unchanged.
        return *--it;
    }
    reference operator[](size_type i) const
    {
        URX_ASSERT(i < size());
        return m_begin[static_cast<difference_type>(i)];
    }
    auto data() const
    {
        return range_detail::iterator_cast<std::add_pointer_t<std::remove_reference_t<reference>>>(m_begin);
    }

    // No bounds check: a range of 10 after advance_begin(3) has size 7; a negative advance_end
    // shrinks it from the back.
    range_t& advance_begin(difference_type d)
    {
        m_begin += d;
        return *this;
    }
    range_t& advance_end(difference_type d)
    {
        m_end += d;
        return *this;
    }
    // Compares positions, not contents: two ranges over different buffers with equal bytes are ==
    // but not is_same.
    bool is_same(const range_t& other) const { return m_begin == other.m_begin && m_end == other.m_end; }

    template <class R> static Iterator adl_begin(R& r)
    {
        return range_detail::iterator_cast<Iterator>(range_traits::begin(r));
    }
    template <class R> static Iterator adl_end(R& r)
    {
        return range_detail::iterator_cast<Iterator>(range_traits::end(r));
    }

    // Equal: same length and equal elements.
    friend bool operator==(const range_t& a, const range_t& b)
    {
        // Equal lengths are checked first so the loop can walk b in step with a without passing
        // b's end.
        if (a.size() != b.size())
            return false;
        Iterator x = a.m_begin;
        Iterator y = b.m_begin;
        for (; x != a.m_end; ++x, ++y)
            if (!(*x == *y))
                return false;
        return true;
    }
    friend bool operator!=(const range_t& a, const range_t& b) { return !(a == b); }

    // Lexicographical order, elements compared as their own type (bytes as
    // unsigned values); a proper prefix orders first.
    friend bool operator<(const range_t& a, const range_t& b)
    {
        Iterator x = a.m_begin;
        Iterator y = b.m_begin;
        for (; x != a.m_end && y != b.m_end; ++x, ++y)
        {
            if (*x < *y)
                return true;
            if (*y < *x)
                return false;
        }
        // Reached only on equal common parts: {1,2} < {1,2,3} is true, {1,2,3} < {1,2} is false,
        // and equal ranges are not less.
        return x == a.m_end && y != b.m_end;
    }
    friend bool operator>(const range_t& a, const range_t& b) { return b < a; }
    friend bool operator<=(const range_t& a, const range_t& b) { return !(b < a); }
    friend bool operator>=(const range_t& a, const range_t& b) { return !(a < b); }

private:
    Iterator m_begin;
    Iterator m_end;
};

using const_blob_range_t = range_t<const uint8_t*>;
using blob_range_t = range_t<uint8_t*>;

}  // namespace types

template <class It> inline types::range_t<It> make_range(It first, It last)
{
    return types::range_t<It>(first, last);
}

// Taken only for an integral count, so make_range(p, 4) is [p, p+4) while two pointers go to the
// first overload.
template <class It, class N, class = std::enable_if_t<std::is_integral_v<N>>>
inline types::range_t<It> make_range(It first, N count)
{
    return types::range_t<It>(first, first + count);
}

// The iterator type follows range_traits::begin: T* for a C array, const C* for a string view, the
// container's own iterator otherwise.
template <class R> inline auto make_range(R& r) -> types::range_t<decltype(range_traits::begin(r))>
{
    return types::range_t<decltype(range_traits::begin(r))>(range_traits::begin(r), range_traits::end(r));
}

// make_literal_range: the characters of a standard string; of a
// zero-terminated text, the characters before its first zero (empty for null).
template <class C, class Tr, class A>
inline types::range_t<const C*> make_literal_range(const std::basic_string<C, Tr, A>& s)
{
    // Exactly size() characters: embedded zeros are kept, the terminator is not.
    return types::range_t<const C*>(s.data(), s.data() + s.size());
}

// Restricted to the four character types, so byte or other pointers are never measured as texts.
template <class C, class = std::enable_if_t<std::is_same_v<C, char> || std::is_same_v<C, wchar_t> ||
                                            std::is_same_v<C, char16_t> || std::is_same_v<C, char32_t>>>
inline types::range_t<const C*> make_literal_range(const C* text)
{
    if (text == nullptr)
        return types::range_t<const C*>();
    return types::range_t<const C*>(text, text + std::char_traits<C>::length(text));
}

}  // namespace urx
