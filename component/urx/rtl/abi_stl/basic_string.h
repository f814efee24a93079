// urx::basic_string: the version-2 string over string_storage_v2. The whole
// string is 24 bytes: 23 characters fit in place, the 24th byte holding 23
// minus the size (so a full in-place string's last byte doubles as its
// terminator); on the heap the top bit of that byte is set, as the top bit of
// the halved capacity word. Operations report failure instead of throwing;
// the throwing forms on top throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "alignment.h"
#include "allocators.h"
#include "char_traits.h"
#include "standard_string.h"
#include "urx_assert.h"

namespace urx
{

template <class Allocator, class Layout> struct compressed_alloc_and_layout : Allocator
{
    Layout m_layout;
};

template <class C, class Traits, class Allocator, class CleanupStrategy> class string_storage_v2
{
    static_assert(sizeof(C) == 1, "the flag byte layout is defined for 8-bit characters");

public:
    using value_type = C;
    using traits_type = Traits;
    using cleanup_strategy = CleanupStrategy;
    using snapshot_type = string_snapshot<C>;

    static constexpr size_t capacity_including_null_char = 24;
    static constexpr size_t heap_capacity_alignment = 2;
    static constexpr size_t heap_flag = size_t(1) << (sizeof(size_t) * 8 - 1);

    struct heap_layout_type
    {
        C* data;
        size_t size;
        size_t capacity_and_flag;  // capacity with the terminator, halved, top bit set
    };
    struct inplace_layout_type
    {
        C data[capacity_including_null_char];
    };
    struct bytes_layout_type
    {
        unsigned char padding[capacity_including_null_char - 1];
        unsigned char is_heap_flag;
    };
    union layout_type
    {
        heap_layout_type heap;
        inplace_layout_type inplace;
        bytes_layout_type bytes;
    };

    static constexpr size_t min_capacity() noexcept { return capacity_including_null_char - 1; }
    static constexpr size_t max_size() noexcept { return std::numeric_limits<size_t>::max() - 2; }

    string_storage_v2() noexcept { reset_inplace(); }
    string_storage_v2(const string_storage_v2&) = delete;
    string_storage_v2& operator=(const string_storage_v2&) = delete;
    ~string_storage_v2() { release(); }

    bool is_heap() const noexcept { return (layout().bytes.is_heap_flag & 0x80u) != 0; }

    snapshot_type snapshot() const noexcept
    {
        if (is_heap())
            return snapshot_type{layout().heap.data, layout().heap.size, heap_capacity_including_null() - 1};
        layout_type& l = const_cast<layout_type&>(layout());
        return snapshot_type{l.inplace.data, min_capacity() - l.bytes.is_heap_flag, min_capacity()};
    }

    // set_size: writes the terminator; in place also the spare-byte size.
    void set_size(size_t n) noexcept
    {
        if (is_heap())
        {
            URX_ASSERT(n <= capacity_without_null_char());
            layout().heap.size = n;
            Traits::assign(layout().heap.data[n], C());
        }
        else
        {
            URX_ASSUME(n <= min_capacity());
            layout().inplace.data[n] = C();
            layout().bytes.is_heap_flag = static_cast<unsigned char>(min_capacity() - n);
        }
    }

    // grow_and_replace: replaces r characters at p by i new ones written by
    // `filler`, in a new heap block; null (string unchanged) when the size
    // limit is passed or no memory is left. The new characters are written
    // before the old block is freed, so a source inside the string is read
    // correctly.
    template <class Filler>
    C* grow_and_replace(const snapshot_type& s, size_t p, size_t r, size_t i, const Filler& filler) noexcept
    {
        URX_ASSERT(i > r);
        if (max_size() - s.size < i - r)
            return nullptr;
        const size_t block = block_size_to_grow(s.capacity, i - r);
        C* ptr = Allocator::template try_allocate_object<C>(block);
        if (ptr == nullptr)
            return nullptr;
        C* fresh = ptr;
        Traits::copy(fresh, s.data, p);
        filler(fresh + p, i);
        Traits::copy(fresh + p + i, s.data + p + r, s.size - p - r);
        CleanupStrategy::cleanup(s.data, s.size);
        if (s.capacity != min_capacity())
            Allocator::deallocate_object(s.data, s.capacity + 1);
        set_heap(fresh, s.size + i - r, block);
        return fresh + p;
    }

    // Growth from capacity c by n: to c + n when c is above half the limit or
    // n is at least c, else to 2c; the block (capacity with terminator) is the
    // smallest even number above that.
    static size_t block_size_to_grow(size_t capacity, size_t n) noexcept
    {
        URX_ASSERT(n <= max_size() - capacity);
        const size_t target = (capacity > max_size() / 2 || n >= capacity) ? capacity + n : 2 * capacity;
        return even_block_size(target);
    }

    // even_block_size: the smallest even block above n characters.
    static size_t even_block_size(size_t n) noexcept
    {
        const size_t capacity_including_null_char = (n + 2) & ~size_t(1);
        URX_ASSERT(min_capacity() < n);
        URX_ASSERT(n <= max_size());
        URX_ASSERT(n < capacity_including_null_char);
        return capacity_including_null_char;
    }

    void reset_inplace() noexcept
    {
        std::memset(&layout(), 0, sizeof(layout_type));
        layout().bytes.is_heap_flag = static_cast<unsigned char>(min_capacity());
    }

    // release: the characters to the cleanup strategy, a heap block freed.
    void release() noexcept
    {
        const snapshot_type s = snapshot();
        CleanupStrategy::cleanup(s.data, s.size);
        if (is_heap())
            Allocator::deallocate_object(layout().heap.data, heap_capacity_including_null());
    }

    // move_from: frees this storage's block, takes the other's 24 bytes as
    // they are and leaves the other empty in place. Onto itself: empty.
    void move_from(string_storage_v2& other) noexcept
    {
        release();
        if (&other != this)
            std::memcpy(&layout(), &other.layout(), sizeof(layout_type));
        other.reset_inplace();
    }

private:
    size_t heap_capacity_including_null() const noexcept { return layout().heap.capacity_and_flag << 1; }
    size_t capacity_without_null_char() const noexcept { return heap_capacity_including_null() - 1; }

    void set_heap(C* data, size_t size, size_t capacity_including_null_char) noexcept
    {
        URX_ASSERT(data != nullptr);
        URX_ASSERT(size < capacity_including_null_char);
        URX_ASSERT(urx::math::is_aligned(capacity_including_null_char, heap_capacity_alignment));
        layout().heap.data = data;
        layout().heap.size = size;
        layout().heap.capacity_and_flag = (capacity_including_null_char >> 1) | heap_flag;
        Traits::assign(data[size], C());
    }

    layout_type& layout() noexcept { return m_allocator_and_layout.m_layout; }
    const layout_type& layout() const noexcept { return m_allocator_and_layout.m_layout; }

    compressed_alloc_and_layout<Allocator, layout_type> m_allocator_and_layout;
};

template <class C, class Traits = char_traits<C>, class Allocator = abi_v2_allocator>
class basic_string : public detail::standard_string<
                         basic_string<C, Traits, Allocator>,
                         string_storage_v2<C, Traits, Allocator, memory_cleanup_strategy::DoNothingStrategy<C>>>
{
    using base =
        detail::standard_string<basic_string<C, Traits, Allocator>,
                                string_storage_v2<C, Traits, Allocator, memory_cleanup_strategy::DoNothingStrategy<C>>>;

public:
    basic_string() noexcept = default;
    basic_string(const basic_string& other) : base() { this->append(other.data(), other.size()); }
    basic_string(basic_string&& other) noexcept : base() { this->m_storage.move_from(other.m_storage); }
    explicit basic_string(typename base::view_type text) : base() { this->append(text.data(), text.size()); }
    ~basic_string() = default;

    basic_string& operator=(const basic_string& other)
    {
        if (this != &other)
        {
            basic_string copy(other);
            this->m_storage.move_from(copy.m_storage);
        }
        return *this;
    }

    // Move assignment frees this string's block and takes the source's as it
    // is; the source is left empty in place. Onto itself: empty.
    basic_string& operator=(basic_string&& other) noexcept
    {
        this->m_storage.move_from(other.m_storage);
        return *this;
    }
};

using string = basic_string<char>;

}  // namespace urx
