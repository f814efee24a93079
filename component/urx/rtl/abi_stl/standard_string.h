// urx::detail::standard_string: the operations shared by the version-2
// string and the static strings. Each operation takes a snapshot of the
// storage (data, size, capacity), works on it, and ends by setting the new
// size on the storage. Storage that cannot grow (static strings) fails the
// growing step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "basic_string_view.h"
#include "char_traits.h"
#include "urx_assert.h"

namespace urx
{

template <class C> struct string_snapshot
{
    C* data;
    size_t size;
    size_t capacity;
};

template <class C> struct static_string_snapshot
{
    C* data;
    size_t size;
    size_t capacity;
};

namespace memory_cleanup_strategy
{
// Receives every run of characters the storage discards.
template <class C> struct DoNothingStrategy
{
    static void cleanup(C* /*first*/, size_t /*n*/) noexcept {}
};
}  // namespace memory_cleanup_strategy

namespace detail
{

// Fillers write the i new characters of a grow-and-replace at `dst`.
template <class Traits, class C> struct copy_filler
{
    const C* src;
    void operator()(C* dst, size_t n) const noexcept { Traits::copy(dst, src, n); }
};

template <class Traits, class C> struct repeat_filler
{
    C c;
    void operator()(C* dst, size_t n) const noexcept { Traits::assign(dst, n, c); }
};

template <class Derived, class Storage> class standard_string
{
public:
    using value_type = typename Storage::value_type;
    using traits_type = typename Storage::traits_type;
    using size_type = size_t;
    using pointer = value_type*;
    using const_pointer = const value_type*;
    using iterator = value_type*;
    using const_iterator = const value_type*;
    using view_type = basic_string_view<value_type, traits_type>;

    size_type size() const noexcept { return m_storage.snapshot().size; }
    size_type length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    size_type capacity() const noexcept { return m_storage.snapshot().capacity; }
    size_type unused_capacity() const noexcept
    {
        const auto s = m_storage.snapshot();
        return s.capacity - s.size;
    }
    static constexpr size_type max_size() noexcept { return Storage::max_size(); }

    const value_type* data() const noexcept { return m_storage.snapshot().data; }
    value_type* data() noexcept { return m_storage.snapshot().data; }
    const value_type* c_str() const noexcept { return data(); }
    const value_type* end_pointer() const noexcept
    {
        const auto s = m_storage.snapshot();
        return s.data + s.size;
    }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept
    {
        const auto s = m_storage.snapshot();
        return s.data + s.size;
    }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return end_pointer(); }
    view_type view() const noexcept
    {
        const auto s = m_storage.snapshot();
        return view_type(s.data, s.size);
    }

    // try_append: non-null on success; on failure the string is unchanged.
    // The source may lie inside the string.
    value_type* try_append(const value_type* first, size_type n) noexcept
    {
        URX_ASSERT((first != nullptr) || (n == 0));
        const auto s = m_storage.snapshot();
        if (s.capacity - s.size < n)
            return m_storage.grow_and_replace(s, s.size, 0, n, copy_filler<traits_type, value_type>{first});
        traits_type::move(s.data + s.size, first, n);
        m_storage.set_size(s.size + n);
        return s.data + s.size;
    }

    Derived& append(const value_type* first, size_type n)
    {
        throw_if_fail(try_append(first, n));
        return derived();
    }

    bool try_push_back(value_type c) noexcept { return try_append(&c, 1) != nullptr; }
    void push_back(value_type c) { throw_if_fail(try_push_back(c)); }

    // try_insert: the position of the inserted characters, or null. The
    // source may lie inside the string, before or behind the position.
    value_type* try_insert(const value_type* position, const value_type* first, size_type n) noexcept
    {
        URX_ASSERT((first != nullptr) || (n == 0));
        const auto s = m_storage.snapshot();
        const size_type p = static_cast<size_type>(position - s.data);
        URX_ASSERT(p <= s.size);
        if (n == 0)
            return s.data + p;
        if (s.capacity - s.size < n)
            return m_storage.grow_and_replace(s, p, 0, n, copy_filler<traits_type, value_type>{first});
        value_type* at = s.data + p;
        traits_type::move(at + n, at, s.size - p);
        // A source that started inside the moved tail now sits n places on.
        if (first >= at && first < s.data + s.size)
            first += n;
        traits_type::move(at, first, n);
        m_storage.set_size(s.size + n);
        return at;
    }

    iterator insert(const_iterator position, const value_type* first, size_type n)
    {
        return pointer_to_iterator_or_throw(try_insert(position, first, n));
    }

    template <class It> iterator insert(const_iterator position, It first, It last)
    {
        return insert(position, &*first, static_cast<size_type>(last - first));
    }

    // try_resize: grows with copies of c or shrinks; false when it cannot grow.
    bool try_resize(size_type n, value_type c) noexcept
    {
        const auto s = m_storage.snapshot();
        if (n > s.capacity)
            return m_storage.grow_and_replace(s, s.size, 0, n - s.size, repeat_filler<traits_type, value_type>{c}) !=
                   nullptr;
        if (n > s.size)
            traits_type::assign(s.data + s.size, n - s.size, c);
        else if (n < s.size)
            Storage::cleanup_strategy::cleanup(s.data + n, s.size - n);
        if (n != s.size)
            m_storage.set_size(n);
        return true;
    }

    void resize(size_type n, value_type c = value_type()) { throw_if_fail(try_resize(n, c)); }

    // append_nofail_maybe_truncate: appends what fits; the rest is dropped
    // without a report. Returns the new end.
    value_type* append_nofail_maybe_truncate(const value_type* first, size_type n) noexcept
    {
        const auto s = m_storage.snapshot();
        const size_type room = s.capacity - s.size;
        const size_type take = n < room ? n : room;
        traits_type::move(s.data + s.size, first, take);
        m_storage.set_size(s.size + take);
        return s.data + s.size + take;
    }
    value_type* append_nofail_maybe_truncate(view_type text) noexcept
    {
        return append_nofail_maybe_truncate(text.data(), text.size());
    }
    value_type* append_nofail_maybe_truncate(const value_type* text) noexcept
    {
        return append_nofail_maybe_truncate(view_type(text));
    }

    bool starts_with(view_type prefix) const noexcept { return view().starts_with(prefix); }
    int compare(view_type other) const noexcept { return view().compare(other); }

protected:
    standard_string() = default;
    constexpr explicit standard_string(const Storage& storage) noexcept : m_storage(storage) {}

    static void throw_if_fail(const void* result)
    {
        if (result == nullptr)
            throw std::bad_alloc();
    }
    static void throw_if_fail(bool result)
    {
        if (!result)
            throw std::bad_alloc();
    }
    static iterator pointer_to_iterator_or_throw(value_type* p)
    {
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }

    Derived& derived() noexcept { return static_cast<Derived&>(*this); }

    Storage m_storage;
};

}  // namespace detail
}  // namespace urx
