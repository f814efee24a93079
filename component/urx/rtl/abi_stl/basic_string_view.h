// urx::basic_string_view: a pointer and a length; the length is zero or the
// pointer is set.
#pragma once

#include <cstddef>

#include "char_traits.h"
#include "urx_assert.h"

namespace urx
{

// Copies only the pointer and length, so the characters must outlive the view and stay in place.
template <class C, class Traits = char_traits<C>> class basic_string_view
{
public:
    using value_type = C;
    using traits_type = Traits;
    using size_type = size_t;
    using const_pointer = const C*;
    using const_iterator = const C*;
    using iterator = const C*;

    // An empty view with a null pointer; begin() and end() both return null.
    constexpr basic_string_view() noexcept : m_data(nullptr), m_size(0) {}
    // From a zero-terminated text.
    basic_string_view(const C* text) noexcept : m_data(text), m_size(Traits::length(text)) {}
    basic_string_view(const C* data, size_t size) noexcept : m_data(data), m_size(size)
    {
        // This allows a null pointer with size 0, as the default constructor makes.
        URX_ASSERT(m_size == 0 || m_data != nullptr);
    }

    const C* data() const noexcept { return m_data; }
    size_t size() const noexcept { return m_size; }
    size_t length() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    const C* begin() const noexcept { return m_data; }
    const C* end() const noexcept { return m_data + m_size; }
    const C& operator[](size_t i) const noexcept
    {
        // Valid indexes are 0 to size() - 1; no terminator is read.
        URX_ASSERT(i < m_size);
        return m_data[i];
    }

    // compare: three-way, characters as unsigned values; a proper prefix is
    // the lesser.
    int compare(basic_string_view other) const noexcept
    {
        // For example, "ab" against "abc" gives -1, and a byte 0x80 against 0x7F gives 1.
        return lexicographical_compare_3way(begin(), end(), other.begin(), other.end(), compare_chars_3way<C>());
    }

    bool starts_with(basic_string_view prefix) const noexcept
    {
        // This also keeps Traits::compare from reading past this view's end.
        if (prefix.m_size > m_size)
            return false;
        // An empty prefix compares zero characters, so every view starts with it.
        return Traits::compare(m_data, prefix.m_data, prefix.m_size) == 0;
    }

    friend bool operator==(basic_string_view a, basic_string_view b) noexcept { return a.compare(b) == 0; }
    friend bool operator!=(basic_string_view a, basic_string_view b) noexcept { return a.compare(b) != 0; }
    friend bool operator<(basic_string_view a, basic_string_view b) noexcept { return a.compare(b) < 0; }

private:
    const C* m_data;
    size_t m_size;
};

using string8_view = basic_string_view<char>;
using string_view = basic_string_view<char>;

}  // namespace urx
