// urx::types::basic_string_t: the version-1 string. A heap string with an
// in-place buffer of 16 bytes (15 narrow, 7 UTF-16 or 3 UTF-32 characters
// besides the terminator) and an abi_v1_allocator. A terminating zero always
// follows the text. Throws only std::bad_alloc and std::length_error, and
// keeps its text and storage when it throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "allocators.h"
#include "basic_string_view.h"
#include "char_traits.h"
#include "urx_assert.h"
#include "vector_t.h"

namespace urx
{
namespace types
{

template <class C> struct string_end_pointers_t
{
    using value_type = C;

    C* m_begin;
    size_t m_size;      // characters, without the terminator
    size_t m_capacity;  // characters the storage holds, without the terminator
};

template <size_t N> struct padding_t
{
    unsigned char m_bytes[N];
};

// The storage of a version-1 string: end pointers and allocator, then the
// in-place buffer (at least MinimumBytes and room for ReservedCapacity
// characters, rounded up to SizeStep bytes).
template <class TLimits, class TAllocator, size_t ReservedCapacity, size_t MinimumBytes, size_t SizeStep>
struct aligned_with_inplace_t
{
    using value_type = typename TLimits::value_type;

    static constexpr size_t wanted_bytes = ReservedCapacity * sizeof(value_type) > MinimumBytes
                                               ? ReservedCapacity * sizeof(value_type)
                                               : MinimumBytes;
    static constexpr size_t inplace_bytes = (wanted_bytes + SizeStep - 1) / SizeStep * SizeStep;

    explicit aligned_with_inplace_t(const TAllocator& allocator) : m_limits_and_allocator(allocator), m_padding() {}

    allocator_pair_t<TLimits, TAllocator> m_limits_and_allocator;
    padding_t<inplace_bytes> m_padding;
};

// auto_delete: a block to be freed later through an allocator (not owned).
template <class C, class Allocator> class auto_delete
{
public:
    auto_delete() noexcept : m_data(nullptr), m_allocator(nullptr), m_size(0) {}
    auto_delete(const auto_delete&) = delete;
    auto_delete& operator=(const auto_delete&) = delete;
    ~auto_delete() { deallocate(); }

    // set: frees what was held and takes the new block of `size` characters.
    void set(C* data, const Allocator* allocator, size_t size) noexcept
    {
        deallocate();
        m_data = data;
        m_allocator = allocator;
        m_size = size;
    }

    void deallocate() noexcept
    {
        if (m_data != nullptr && m_allocator != nullptr)
            m_allocator->deallocate_object(m_data, m_size);
        m_data = nullptr;
        m_allocator = nullptr;
        m_size = 0;
    }

private:
    C* m_data;
    const Allocator* m_allocator;
    size_t m_size;
};

template <class C, class Traits = char_traits<C>, class Allocator = abi_v1_allocator> class basic_string_t
{
public:
    using value_type = C;
    using traits_type = Traits;
    using allocator_type = Allocator;
    using size_type = size_t;
    using pointer = C*;
    using const_pointer = const C*;
    using iterator = C*;
    using const_iterator = const C*;
    using holder_type = auto_delete<C, Allocator>;

    static constexpr size_type inplace_capacity = 16 / sizeof(C) - 1;

    basic_string_t() : m_storage(allocator_type()) { init_inplace(); }
    explicit basic_string_t(const allocator_type& allocator) : m_storage(allocator) { init_inplace(); }

    // Copy: the source's allocator (sharing its interface), then its text.
    basic_string_t(const basic_string_t& other) : m_storage(other.get_allocator())
    {
        init_inplace();
        append_by_traits(other.c_str(), other.size());
    }

    basic_string_t(basic_string_t&& other) noexcept : m_storage(other.get_allocator())
    {
        init_inplace();
        take_from(other);
    }

    basic_string_t(const C* text, const allocator_type& allocator = allocator_type()) : m_storage(allocator)
    {
        init_inplace();
        append_by_traits(text, Traits::length(text));
    }

    basic_string_t(const C* first, size_type count, const allocator_type& allocator = allocator_type())
        : m_storage(allocator)
    {
        init_inplace();
        if (count > max_size())
            throw std::length_error("urx::basic_string_t constructor");
        if (count > inplace_capacity)
        {
            C* block = try_allocate_new_storage(count);
            if (block == nullptr)
                throw std::bad_alloc();
            lim().m_begin = block;
            lim().m_capacity = count;
        }
        append_by_traits(first, count);
    }

    // From a range of units; narrow `char` units widen as signed values, so
    // bytes 0x80 to 0xFF become 0xFF80 to 0xFFFF in a char16_t string.
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    basic_string_t(It first, It last, const allocator_type& allocator = allocator_type()) : m_storage(allocator)
    {
        init_inplace();
        append(first, last);
    }

    ~basic_string_t() { free_dynamic(); }

    basic_string_t& operator=(const basic_string_t& other)
    {
        if (this != &other)
            assign(other.c_str(), other.size());
        return *this;
    }

    basic_string_t& operator=(basic_string_t&& other)
    {
        if (this == &other)
            return *this;
        if (get_allocator().resource() == other.get_allocator().resource())
        {
            free_dynamic();
            init_inplace();
            take_from(other);
        }
        else
        {
            assign(other.c_str(), other.size());
        }
        return *this;
    }

    const C* c_str() const noexcept { return lim().m_begin; }
    const C* data() const noexcept { return lim().m_begin; }
    C* data() noexcept { return lim().m_begin; }
    iterator begin() noexcept { return lim().m_begin; }
    const_iterator begin() const noexcept { return lim().m_begin; }
    iterator end() noexcept { return lim().m_begin + lim().m_size; }
    const_iterator end() const noexcept { return lim().m_begin + lim().m_size; }
    size_type size() const noexcept { return lim().m_size; }
    size_type length() const noexcept { return lim().m_size; }
    size_type capacity() const noexcept { return lim().m_capacity; }
    bool empty() const noexcept { return lim().m_size == 0; }
    static constexpr size_type max_size() noexcept { return std::numeric_limits<size_t>::max() / sizeof(C) - 1; }
    const allocator_type& get_allocator() const noexcept { return m_storage.m_limits_and_allocator.m_allocator; }
    basic_string_view<C> view() const noexcept { return basic_string_view<C>(c_str(), size()); }

    C& operator[](size_type i) noexcept
    {
        URX_ASSERT(i <= size());
        return lim().m_begin[i];
    }
    const C& operator[](size_type i) const noexcept
    {
        URX_ASSERT(i <= size());
        return lim().m_begin[i];
    }

    // is_dynamic: the text lives in a heap block of this string's allocator.
    bool is_dynamic() const noexcept { return lim().m_capacity != 0 && lim().m_begin != inplace_buffer(); }

    // append_by_traits: appends n characters; the source may lie inside this
    // string, since the old block outlives the copy.
    basic_string_t& append_by_traits(const C* first, size_type n)
    {
        URX_ASSERT((first != nullptr) || (n == 0));
        if (n == 0)
            return *this;
        holder_type holder;
        reserve_extra(&holder, n);
        Traits::move(lim().m_begin + lim().m_size, first, n);
        lim().m_size += n;
        Traits::assign(lim().m_begin[lim().m_size], C());
        return *this;
    }

    basic_string_t& operator+=(const basic_string_t& other) { return append_by_traits(other.c_str(), other.size()); }
    basic_string_t& operator+=(const C* text) { return append_by_traits(text, Traits::length(text)); }
    basic_string_t& operator+=(C c) { return append_by_traits(&c, 1); }
    void push_back(C c) { append_by_traits(&c, 1); }

    // append(first, last): the range must lie outside the string.
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    basic_string_t& append(It first, It last)
    {
        if (first == last)
            return *this;
        const size_type n = static_cast<size_type>(std::distance(first, last));
        reserve_extra(nullptr, n);
        C* out = lim().m_begin + lim().m_size;
        for (; first != last; ++first, ++out)
            Traits::assign(*out, widen(*first));
        lim().m_size += n;
        Traits::assign(lim().m_begin[lim().m_size], C());
        return *this;
    }

    void reserve(size_type n)
    {
        if (capacity() < n)
        {
            reserve_extra(nullptr, n - size());
            Traits::assign(lim().m_begin[lim().m_size], C());
        }
    }

    void resize(size_type n) { resize(n, C()); }

    // resize: shrinking never gives storage back.
    void resize(size_type n, C c)
    {
        reserve(n);
        if (n > size())
            Traits::assign(lim().m_begin + size(), n - size(), c);
        lim().m_size = n;
        Traits::assign(lim().m_begin[n], C());
    }

    // assign: the text becomes the n characters at `first`, which must lie
    // outside the string.
    basic_string_t& assign(const C* first, size_type n)
    {
        URX_ASSERT((first != nullptr) || (n == 0));
        if (n > size() && n > capacity())
        {
            if (n > max_size())
                throw std::length_error("urx::basic_string_t::resize_extra_at");
            const size_type new_capacity = 2 * capacity() > n ? 2 * capacity() : n;
            C* block = try_allocate_new_storage(new_capacity);
            if (block == nullptr)
                throw std::bad_alloc();
            free_dynamic();
            lim().m_begin = block;
            lim().m_capacity = new_capacity;
        }
        lim().m_size = n;
        Traits::move(lim().m_begin, first, n);
        Traits::assign(lim().m_begin[n], C());
        return *this;
    }

    // reserve_extra: room for n more characters. The old dynamic block goes
    // to `holder` when one is given (freed when the holder ends), else it is
    // freed at once. The terminator is not written here.
    void reserve_extra(holder_type* holder, size_type n)
    {
        const size_type size_now = lim().m_size;
        const size_type to_add = n;
        if (lim().m_capacity - size_now >= to_add)
            return;
        if (to_add > max_size() - size_now)
        {
            URX_ASSERT(to_add <= max_size() - size_now);
            throw std::length_error("urx::basic_string_t::reserve_extra()");
        }
        const size_type doubled = 2 * lim().m_capacity;
        const size_type new_capacity = doubled > size_now + to_add ? doubled : size_now + to_add;
        C* block = try_allocate_new_storage(new_capacity);
        if (block == nullptr)
            throw std::bad_alloc();
        if (size_now != 0)
            Traits::copy(block, lim().m_begin, size_now);
        if (is_dynamic())
        {
            if (holder != nullptr)
                holder->set(lim().m_begin, &get_allocator(), lim().m_capacity + 1);
            else
                get_allocator().deallocate_object(lim().m_begin, lim().m_capacity + 1);
        }
        lim().m_begin = block;
        lim().m_capacity = new_capacity;
    }

    // try_allocate_new_storage: a block for n characters and the terminator,
    // null when no memory is left.
    C* try_allocate_new_storage(size_type n) const noexcept
    {
        if (n >= std::numeric_limits<size_t>::max())
            return nullptr;
        return get_allocator().template try_allocate_object<C>(n + 1);
    }

    friend bool operator==(const basic_string_t& a, const basic_string_t& b) noexcept
    {
        return a.size() == b.size() && Traits::compare(a.c_str(), b.c_str(), a.size()) == 0;
    }
    friend bool operator!=(const basic_string_t& a, const basic_string_t& b) noexcept { return !(a == b); }

private:
    using limits_type = string_end_pointers_t<C>;
    using storage_type = aligned_with_inplace_t<limits_type, Allocator, 1, 1, 16>;
    static_assert(storage_type::inplace_bytes == 16, "the in-place buffer is 16 bytes");

    template <class U> static C widen(U u) noexcept
    {
        if constexpr (std::is_same_v<std::decay_t<U>, char> && !std::is_same_v<C, char>)
            return static_cast<C>(static_cast<signed char>(u));
        else
            return static_cast<C>(u);
    }

    limits_type& lim() noexcept { return m_storage.m_limits_and_allocator.m_data.m_limits; }
    const limits_type& lim() const noexcept { return m_storage.m_limits_and_allocator.m_data.m_limits; }
    C* inplace_buffer() noexcept { return reinterpret_cast<C*>(m_storage.m_padding.m_bytes); }
    const C* inplace_buffer() const noexcept { return reinterpret_cast<const C*>(m_storage.m_padding.m_bytes); }

    // The in-place buffer starts zeroed, which also writes the terminator.
    void init_inplace() noexcept
    {
        std::memset(m_storage.m_padding.m_bytes, 0, sizeof(m_storage.m_padding.m_bytes));
        lim().m_begin = inplace_buffer();
        lim().m_size = 0;
        lim().m_capacity = inplace_capacity;
    }

    void free_dynamic() noexcept
    {
        if (is_dynamic())
            get_allocator().deallocate_object(lim().m_begin, lim().m_capacity + 1);
    }

    // take_from: a dynamic source hands its block over; an in-place one is
    // copied with its terminator. The source is left empty on its own buffer.
    void take_from(basic_string_t& other) noexcept
    {
        if (other.is_dynamic())
        {
            lim() = other.lim();
        }
        else
        {
            Traits::copy(inplace_buffer(), other.lim().m_begin, other.lim().m_size + 1);
            lim().m_size = other.lim().m_size;
        }
        other.lim().m_begin = other.inplace_buffer();
        other.lim().m_size = 0;
        other.lim().m_capacity = inplace_capacity;
        Traits::assign(other.inplace_buffer()[0], C());
    }

    storage_type m_storage;
};

using string8_t = basic_string_t<char>;
using string16_t = basic_string_t<char16_t>;
using string32_t = basic_string_t<char32_t>;
using string_t = basic_string_t<char>;

}  // namespace types
}  // namespace urx
