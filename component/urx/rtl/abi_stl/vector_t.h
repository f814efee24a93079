// urx::types::vector_t: the framework's growable array. In memory it is three
// end pointers followed by the allocator; there is no in-place buffer, so an
// empty vector owns no storage. Growth: at least the needed size, otherwise
// double, never below 4 elements. Appends give the strong guarantee: on any
// exception the vector is left as it was.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "allocators.h"
#include "memory_helpers.h"
#include "urx_assert.h"

namespace urx
{

// revert_buffer: storage for n elements that is released again unless it was
// handed over (its pointers swapped with the vector's).
template <class T, class TAllocator> class revert_buffer
{
public:
    // Allocates room for n objects at once and keeps m_end at the end of that block, so the
    // destructor can hand the allocator the same count. The allocator is held by reference and
    // must outlive the buffer.
    revert_buffer(const TAllocator& allocator, size_t n)
        : m_begin(allocator.template allocate_object<T>(n)), m_end(m_begin + n), m_allocator(allocator)
    {
    }
    revert_buffer(const revert_buffer&) = delete;
    revert_buffer& operator=(const revert_buffer&) = delete;
    ~revert_buffer()
    {
        // A null begin means the buffer was submitted, or was swapped with a vector that had no
        // storage, so there is nothing to free.
        if (m_begin != nullptr)
            m_allocator.deallocate_object(m_begin, static_cast<size_t>(m_end - m_begin));
    }

    // True while the buffer still holds a block it will release.
    bool is_assigned() const noexcept { return m_begin != nullptr; }
    void set(T* begin, T* end) noexcept
    {
        m_begin = begin;
        m_end = end;
    }
    // Nulls both pointers so the destructor frees nothing; the caller now owns the block.
    void submit() noexcept { m_begin = m_end = nullptr; }

    T* m_begin;
    T* m_end;
    // A reference, not a copy: the vector passes its own allocator, which lives as long as the
    // vector does.
    const TAllocator& m_allocator;
};

// revert_range: elements built in [m_begin, m_end) that are destroyed again,
// last first, unless submitted.
template <class T> class revert_range
{
public:
    revert_range(T* begin, T* end) noexcept : m_begin(begin), m_end(end) {}
    revert_range(const revert_range&) = delete;
    revert_range& operator=(const revert_range&) = delete;
    ~revert_range()
    {
        // Once built elements are guarded, destruction runs from the last back to the first.
        if (m_begin != nullptr)
            memory::destroy_backward(m_begin, m_end);
    }

    bool is_assigned() const noexcept { return m_begin != nullptr; }
    void set(T* begin, T* end) noexcept
    {
        m_begin = begin;
        m_end = end;
    }
    // Only begin is cleared; the destructor tests begin alone, so the end pointer can keep its
    // value.
    void submit() noexcept { m_begin = nullptr; }

    T* m_begin;
    T* m_end;
};

namespace vector_detail
{

// Inserters: construct_at(p, n, args...) builds n elements at p.
struct inserter_default_1_t
{
    // Value-initialises [p, p + n) through memory::construct_fill_default, which vector_t's own
    // comment describes as zero bytes for trivial types.
    template <class T> void construct_at(T* p, size_t n) const { memory::construct_fill_default(p, p + n); }
};

template <class T> struct inserter_default_init_t
{
    // Placement new without parentheses default-initialises, so a trivial T keeps whatever bytes
    // the storage held.
    void construct_at(T* p, size_t n) const
    {
        for (size_t i = 0; i < n; ++i)
            ::new (static_cast<void*>(p + i)) T;
    }
};

template <class V> struct inserter_copy_1_t
{
    const V* m_element;
    template <class T> void construct_at(T* p, size_t n) const
    {
        T* cur = p;
        // The guard sees [p, cur) through the pointer to cur, so a throwing copy leaves only the
        // already-built copies for it; release() is reached only after all n succeed.
        memory_detail::scoped_backward_destroyer<T> guard{p, &cur};
        for (; cur != p + n; ++cur)
            ::new (static_cast<void*>(cur)) T(*m_element);
        guard.release();
    }
};

template <class Iter> struct inserter_copy_n_t
{
    // Held by value. construct_at is const, so it advances a copy, and the same inserter could
    // build again from the same start.
    Iter m_iter;
    template <class T> void construct_at(T* p, size_t n) const
    {
        // The source range is [m_iter, m_iter + n); the caller sizes n to fit that range.
        Iter last = m_iter;
        std::advance(last, static_cast<typename std::iterator_traits<Iter>::difference_type>(n));
        memory::copy_construct_forward(m_iter, last, p);
    }
};

template <class T> struct inserter_emplace_t
{
    template <class... Args> void construct_at(T* p, size_t n, Args&&... args) const
    {
        // Emplacing builds exactly one element; if n is 0, nothing is built.
        URX_ASSERT(n == 1);
        if (n != 0)
            memory::construct_emplace(p, std::forward<Args>(args)...);
    }
};

template <class T> struct inserter_move_1_t
{
    // Points at the caller's element, which is moved from only when construct_at runs.
    T* m_element;
    void construct_at(T* p, size_t n) const
    {
        // Like the emplace inserter, this serves single-element calls only.
        URX_ASSERT(n == 1);
        if (n != 0)
            memory::move_construct(p, *m_element);
    }
};

}  // namespace vector_detail

namespace types
{

// Keeps begin <= end <= end_of_storage. All three are null when no block is owned, so size and
// capacity are then 0.
template <class T> struct vector_end_pointers_t
{
    using value_type = T;

    T* m_begin;
    T* m_end;
    T* m_end_of_storage;

    // Starts an empty vector on a block of `capacity` elements, for example init(p, 8) gives size
    // 0 and capacity 8.
    void init(T* p, size_t capacity) noexcept
    {
        m_begin = p;
        m_end = p;
        m_end_of_storage = p + capacity;
    }
    // Adopts a block that already holds `size` built elements.
    void reset(T* p, size_t size, size_t capacity) noexcept
    {
        URX_ASSERT(size <= capacity);
        m_begin = p;
        m_end = p + size;
        m_end_of_storage = p + capacity;
    }
    size_t size() const noexcept { return static_cast<size_t>(m_end - m_begin); }
    size_t capacity() const noexcept { return static_cast<size_t>(m_end_of_storage - m_begin); }
};

// The union gives the three pointers at least the alignment of a void*.
template <class TLimits> union aligned_t
{
    TLimits m_limits;
    void* m_align_dummy;
};

template <class TData, class TAllocator, bool EmptyAllocator> struct allocator_pair_impl
{
    TData m_data;
    TAllocator m_allocator;

    // Value-initialises the limits, which the storage constructors then set explicitly.
    explicit allocator_pair_impl(const TAllocator& allocator) : m_data(), m_allocator(allocator) {}
};

template <class TLimits, class TAllocator>
struct allocator_pair_t : allocator_pair_impl<aligned_t<TLimits>, TAllocator, false>
{
    using allocator_pair_impl<aligned_t<TLimits>, TAllocator, false>::allocator_pair_impl;
};

// The storage of a vector: three end pointers and the allocator, no in-place
// buffer.
template <class TLimits, class TAllocator> class aligned_without_inplace_t
{
public:
    using value_type = typename TLimits::value_type;

    // No allocation: the vector starts with three null pointers.
    explicit aligned_without_inplace_t(const TAllocator& allocator) : m_limits_and_allocator(allocator)
    {
        use_default_storage();
    }

    // Storage of exactly n elements; none for n = 0.
    aligned_without_inplace_t(const TAllocator& allocator, size_t n) : m_limits_and_allocator(allocator)
    {
        use_default_storage();
        // The check comes before any allocation, so an oversized request throws without side
        // effects.
        if (n > max_size())
            throw std::length_error("construct");
        if (n != 0)
            get_limits().init(get_allocator().template allocate_object<value_type>(n), n);
    }

    // Takes the other side's pointers and allocator and leaves it with none, so its destructor
    // frees nothing.
    aligned_without_inplace_t(aligned_without_inplace_t&& other) noexcept
        : m_limits_and_allocator(other.get_allocator())
    {
        get_limits() = other.get_limits();
        other.use_default_storage();
    }
    aligned_without_inplace_t& operator=(aligned_without_inplace_t&& other) noexcept
    {
        if (this != &other)
        {
            // Releases only the block, not the elements in it; vector_t's move assignment calls
            // clear() first for this reason.
            free_storage();
            m_limits_and_allocator.m_allocator = other.get_allocator();
            get_limits() = other.get_limits();
            other.use_default_storage();
        }
        return *this;
    }
    aligned_without_inplace_t(const aligned_without_inplace_t&) = delete;
    aligned_without_inplace_t& operator=(const aligned_without_inplace_t&) = delete;

    ~aligned_without_inplace_t() { free_storage(); }

    void use_default_storage() noexcept { get_limits().init(nullptr, 0); }

    // free_storage: releases the whole storage (elements must be gone).
    void free_storage() noexcept
    {
        // Deallocates with the capacity as count, which matches the count the block was allocated
        // with.
        if (is_dynamic())
            get_allocator().deallocate_object(get_limits().m_begin, get_limits().capacity());
        use_default_storage();
    }

    TLimits& get_limits() noexcept { return m_limits_and_allocator.m_data.m_limits; }
    const TLimits& get_limits() const noexcept { return m_limits_and_allocator.m_data.m_limits; }
    const TAllocator& get_allocator() const noexcept { return m_limits_and_allocator.m_allocator; }
    bool is_dynamic() const noexcept { return get_limits().m_begin != nullptr; }
    // The largest element count whose byte size fits in size_t, for example SIZE_MAX / 8 for
    // 8-byte elements.
    static constexpr size_t max_size() noexcept { return std::numeric_limits<size_t>::max() / sizeof(value_type); }

private:
    allocator_pair_t<TLimits, TAllocator> m_limits_and_allocator;
};

template <class T, class Allocator = abi_v1_allocator> class vector_t
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using allocator_type = Allocator;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    // Owns no storage until the first append or reserve.
    vector_t() : m_storage(allocator_type()) {}
    explicit vector_t(const allocator_type& allocator) : m_storage(allocator) {}

    // n value-initialised elements (zero bytes for trivial types) in storage
    // of exactly n.
    explicit vector_t(size_type n, const allocator_type& allocator = allocator_type()) : m_storage(allocator, n)
    {
        // The storage is exactly n, so this append always takes the no-reallocation path. If a
        // constructor throws, m_end has not moved and the already built m_storage frees the block.
        append_inserter(vector_detail::inserter_default_1_t(), n);
    }

    // n default-initialised elements: bytes keep what the storage holds.
    vector_t(size_type n, default_init_t, const allocator_type& allocator = allocator_type()) : m_storage(allocator, n)
    {
        append_inserter(vector_detail::inserter_default_init_t<T>(), n);
    }

    vector_t(size_type n, const T& value, const allocator_type& allocator = allocator_type()) : m_storage(allocator, n)
    {
        append_inserter(vector_detail::inserter_copy_1_t<T>{&value}, n);
    }

    vector_t(std::initializer_list<T> list, const allocator_type& allocator = allocator_type())
        : m_storage(allocator, list.size())
    {
        append_inserter(vector_detail::inserter_copy_n_t<const T*>{list.begin()}, list.size());
    }

    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    vector_t(It first, It last, const allocator_type& allocator = allocator_type())
        : m_storage(allocator, static_cast<size_type>(std::distance(first, last)))
    {
        // capacity() equals the distance here, because the storage was allocated for exactly that
        // many elements (0 gives no storage).
        append_inserter(vector_detail::inserter_copy_n_t<It>{first}, capacity());
    }

    vector_t(const vector_t& other) : m_storage(other.get_allocator(), other.size())
    {
        append_inserter(vector_detail::inserter_copy_n_t<const T*>{other.begin()}, other.size());
    }

    // Leaves `other` empty with no storage; no element is touched.
    vector_t(vector_t&& other) noexcept : m_storage(std::move(other.m_storage)) {}

    // Elements are destroyed here. The block is released afterwards by m_storage's destructor,
    // which only deallocates.
    ~vector_t() { clear(); }

    vector_t& operator=(const vector_t& other)
    {
        if (this != &other)
        {
            // Copy-and-swap: if copying throws, *this is unchanged. After the swap, *this also
            // carries other's allocator, and the old contents die with `copy`.
            vector_t copy(other);
            swap(copy);
        }
        return *this;
    }

    // Move assignment hands the buffer over.
    vector_t& operator=(vector_t&& other) noexcept
    {
        if (this != &other)
        {
            // Destroys the current elements before the storage move frees their block.
            clear();
            m_storage = std::move(other.m_storage);
        }
        return *this;
    }

    vector_t& operator=(std::initializer_list<T> list)
    {
        // The copy uses this vector's allocator; the old contents are destroyed when `copy` goes
        // out of scope.
        vector_t copy(list, get_allocator());
        swap(copy);
        return *this;
    }

    template <class It> void assign(It first, It last)
    {
        // Same copy-and-swap as the list assignment, so a throw leaves the vector unchanged.
        vector_t copy(first, last, get_allocator());
        swap(copy);
    }

    size_type size() const noexcept { return limits().size(); }
    size_type capacity() const noexcept { return limits().capacity(); }
    static constexpr size_type max_size() noexcept { return storage_type::max_size(); }
    bool empty() const noexcept { return limits().m_begin == limits().m_end; }

    iterator begin() noexcept { return limits().m_begin; }
    const_iterator begin() const noexcept { return limits().m_begin; }
    iterator end() noexcept { return limits().m_end; }
    const_iterator end() const noexcept { return limits().m_end; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const noexcept { return rbegin(); }
    const_reverse_iterator crend() const noexcept { return rend(); }
    pointer data() noexcept { return limits().m_begin; }
    const_pointer data() const noexcept { return limits().m_begin; }
    const allocator_type& get_allocator() const noexcept { return m_storage.get_allocator(); }

    // Checked only by assertion; at() is the throwing form.
    reference operator[](size_type i) noexcept
    {
        URX_ASSERT(i < size());
        return begin()[i];
    }
    const_reference operator[](size_type i) const noexcept
    {
        URX_ASSERT(i < size());
        return begin()[i];
    }
    reference at(size_type i)
    {
        // For example, size 3 with i == 3 throws, since valid indexes are 0..2.
        if (i >= size())
            throw std::out_of_range("vector::at");
        return begin()[i];
    }
    const_reference at(size_type i) const
    {
        if (i >= size())
            throw std::out_of_range("vector::at");
        return begin()[i];
    }
    reference front() noexcept
    {
        URX_ASSERT(!empty());
        return *begin();
    }
    const_reference front() const noexcept
    {
        URX_ASSERT(!empty());
        return *begin();
    }
    reference back() noexcept
    {
        URX_ASSERT(!empty());
        return *(end() - 1);
    }
    const_reference back() const noexcept
    {
        URX_ASSERT(!empty());
        return *(end() - 1);
    }

    // clear: destroys the elements first to last; the storage stays.
    void clear() noexcept
    {
        // Elements are destroyed but capacity is kept; a vector with no storage passes two nulls,
        // an empty range.
        memory::destroy_forward(limits().m_begin, limits().m_end);
        limits().m_end = limits().m_begin;
    }

    bool has_space_for(size_type n) const noexcept
    {
        // Rejects counts that could never be stored, such as a wrapped-around size, before
        // comparing.
        if (n > max_size())
            return false;
        // For example, capacity 8 and size 6 leave room for 2.
        return static_cast<size_type>(limits().m_end_of_storage - limits().m_end) >= n;
    }

    // append_inserter: builds n elements at the end; the end moves only after
    // they are all built.
    template <class Inserter, class... Args> void append_inserter(const Inserter& inserter, size_type n, Args&&... args)
    {
        // The fast path constructs in place; because the end moves only after success, a throw
        // leaves size unchanged.
        if (has_space_for(n))
        {
            inserter.construct_at(limits().m_end, n, std::forward<Args>(args)...);
            limits().m_end += n;
        }
        else
        {
            append_realloc(inserter, n, std::forward<Args>(args)...);
        }
    }

    // append_realloc: grows and appends with the strong guarantee. The new
    // elements are built before any existing one is touched, so an argument
    // that refers into this vector is still valid.
    template <class Inserter, class... Args> void append_realloc(const Inserter& inserter, size_type n, Args&&... args)
    {
        const size_type size_now = size();
        URX_ASSERT(max_size() >= size_now);
        // Written as a subtraction so that size_now + n cannot overflow.
        if (max_size() - size_now < n)
            throw std::length_error("vector::append");
        const size_type new_capacity = estimate_optimal_capacity_to_grow_by_n(n);
        revert_buffer<T, allocator_type> buffer(get_allocator(), new_capacity);
        // The new elements go at their final index, size_now, in the new block, ahead of the
        // relocated old ones.
        inserter.construct_at(buffer.m_begin + size_now, n, std::forward<Args>(args)...);
        // If relocating the old elements throws, this destroys the new ones and `buffer` frees the
        // block.
        revert_range<T> built(buffer.m_begin + size_now, buffer.m_begin + size_now + n);
        memory::relocate_forward(limits().m_begin, limits().m_end, buffer.m_begin);
        T* new_begin = buffer.m_begin;
        // After the two swaps, `buffer` holds the old begin and old end of storage, so its
        // destructor frees the old block with its old capacity, or nothing if it was null.
        std::swap(limits().m_begin, buffer.m_begin);
        std::swap(limits().m_end_of_storage, buffer.m_end);
        // For example, with size 4, capacity 4 and one push, the new capacity is 8, the new
        // element sits at index 4 and the end is begin + 5.
        limits().m_end = new_begin + size_now + n;
        built.submit();
    }

    // The new capacity for n more elements that do not fit.
    size_type estimate_optimal_capacity_to_grow_by_n(size_type n) const noexcept
    {
        URX_ASSERT(n <= max_size());
        URX_ASSERT(size() <= max_size() - n);
        URX_ASSERT(size() + n > capacity());
        const size_type now = size();
        // For example, size 0 with n = 1 gives 1, raised to 4; size 6 with n = 1 gives 12; size 2
        // with n = 5 gives 7.
        size_type result = now < n ? now + n : std::min(max_size(), 2 * now);
        return std::max<size_type>(result, 4);
    }

    template <class... Args> reference emplace_back(Args&&... args)
    {
        // Both paths leave the new element last, so back() refers to it.
        append_inserter(vector_detail::inserter_emplace_t<T>(), 1, std::forward<Args>(args)...);
        return back();
    }

    // On reallocation the copy is built before the old elements move, so pushing one of this
    // vector's own elements works.
    void push_back(const T& value) { append_inserter(vector_detail::inserter_copy_1_t<T>{&value}, 1); }
    // Goes through the emplace inserter, moving the value once into place.
    void push_back(T&& value) { emplace_back(std::move(value)); }

    pointer try_push_back(const T& value) noexcept
    {
        // Returns a pointer to the new element, or null with the vector unchanged on any
        // exception.
        try
        {
            push_back(value);
            return &back();
        }
        catch (...)
        {
            return nullptr;
        }
    }

    void pop_back() noexcept
    {
        URX_ASSERT(!empty());
        // The end is moved first, then the one element past it is destroyed.
        --limits().m_end;
        memory::destroy_forward(limits().m_end, limits().m_end + 1);
    }

    void append(const T& value) { push_back(value); }
    void append(size_type n, const T& value) { append_inserter(vector_detail::inserter_copy_1_t<T>{&value}, n); }
    void append(std::initializer_list<T> list)
    {
        append_inserter(vector_detail::inserter_copy_n_t<const T*>{list.begin()}, list.size());
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category> void append(It first, It last)
    {
        // The count is computed before copying, and the copy inserter walks from `first` again.
        append_inserter(vector_detail::inserter_copy_n_t<It>{first},
                        static_cast<size_type>(std::distance(first, last)));
    }

    // Reports failure as false; the strong guarantee of the append leaves the vector as it was.
    bool try_append(const T* first, const T* last) noexcept
    {
        try
        {
            append(first, last);
            return true;
        }
        catch (...)
        {
            return false;
        }
    }

    // reserve: capacity of at least n; an empty vector receives exactly n.
    void reserve(size_type n)
    {
        if (n > max_size())
            throw std::length_error("vector::reserve");
        if (n <= capacity())
            return;
        // Allocates exactly n whenever n exceeds the capacity, for any size.
        revert_buffer<T, allocator_type> buffer(get_allocator(), n);
        const size_type size_now = size();
        memory::relocate_forward(limits().m_begin, limits().m_end, buffer.m_begin);
        T* new_begin = buffer.m_begin;
        // The same swap as in append_realloc, after which `buffer` frees the old block.
        std::swap(limits().m_begin, buffer.m_begin);
        std::swap(limits().m_end_of_storage, buffer.m_end);
        limits().m_end = new_begin + size_now;
    }

    // Turns both length_error and allocation failure into false.
    bool try_reserve(size_type n) noexcept
    {
        try
        {
            reserve(n);
            return true;
        }
        catch (...)
        {
            return false;
        }
    }

    void resize(size_type n)
    {
        // For example, size 5 and n = 3 destroys the elements at indexes 3 and 4, keeping
        // capacity.
        if (n <= size())
            erase_tail(begin() + n);
        else
            append_inserter(vector_detail::inserter_default_1_t(), n - size());
    }
    void resize(size_type n, const T& value)
    {
        if (n <= size())
            erase_tail(begin() + n);
        else
            append_inserter(vector_detail::inserter_copy_1_t<T>{&value}, n - size());
    }
    void resize(size_type n, default_init_t)
    {
        if (n <= size())
            erase_tail(begin() + n);
        else
            append_inserter(vector_detail::inserter_default_init_t<T>(), n - size());
    }

    void shrink_to_fit()
    {
        // The vector is already tight, so no copy is made.
        if (capacity() == size())
            return;
        vector_t copy(get_allocator());
        if (!empty())
        {
            // Reserving exactly size() lets the copy append without reallocating. Elements are
            // copied, so a throw leaves this vector unchanged.
            copy.reserve(size());
            copy.append_inserter(vector_detail::inserter_copy_n_t<T*>{begin()}, size());
        }
        // The old block goes to `copy` and is freed with it.
        swap(copy);
    }

    // insert: one element before `pos`, moved from `value`.
    iterator insert(const_iterator pos, T&& value)
    {
        const size_type index = static_cast<size_type>(pos - cbegin());
        URX_ASSERT(index <= size());
        if (has_space_for(1))
        {
            // With room available, the element is moved to the end first and std::rotate brings it
            // to the index. For example, inserting before index 1 of {a, b, c} builds {a, b, c, x}
            // and rotates it to {a, x, b, c}.
            vector_detail::inserter_move_1_t<T>{&value}.construct_at(limits().m_end, 1);
            ++limits().m_end;
            std::rotate(begin() + index, end() - 1, end());
            return begin() + index;
        }
        // Without room, the element is built directly at its index in a new block.
        return insert_realloc(index, vector_detail::inserter_move_1_t<T>{&value});
    }

    iterator insert(const_iterator pos, const T& value)
    {
        // The local copy keeps the value valid even when it refers into this vector, which the
        // rotate or reallocation would disturb.
        T copy(value);
        return insert(pos, std::move(copy));
    }

    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        // Converts the const iterators by offset into mutable pointers.
        T* f = begin() + (first - cbegin());
        T* l = begin() + (last - cbegin());
        URX_ASSERT(begin() <= f && f <= l && l <= end());
        if (f != l)
        {
            // Moves the tail down over the erased range. For example, erasing [1, 3) of five
            // elements moves indexes 3 and 4 to 1 and 2, and the moved-from last two are then
            // destroyed.
            T* new_end = std::move(l, end(), f);
            erase_tail(new_end);
        }
        return f;
    }

    // std::swap goes through the storage's noexcept move constructor and move assignment. The
    // moved-from side owns no block, so its free_storage releases nothing.
    void swap(vector_t& other) noexcept { std::swap(m_storage, other.m_storage); }

private:
    using storage_type = aligned_without_inplace_t<vector_end_pointers_t<T>, Allocator>;

    vector_end_pointers_t<T>& limits() noexcept { return m_storage.get_limits(); }
    const vector_end_pointers_t<T>& limits() const noexcept { return m_storage.get_limits(); }

    // Destroys [new_end, end) and keeps capacity.
    void erase_tail(T* new_end) noexcept
    {
        memory::destroy_forward(new_end, limits().m_end);
        limits().m_end = new_end;
    }

    // insert_realloc: the element is built at its index in new storage first,
    // then the elements around it are moved over (copied where a move could
    // throw); the old elements are destroyed only when everything is in place.
    template <class Inserter> iterator insert_realloc(size_type index, const Inserter& inserter)
    {
        const size_type size_now = size();
        // Guards size_now + 1 against overflow before the capacity estimate.
        if (max_size() - size_now < 1)
            throw std::length_error("vector::insert");
        // Growth follows the same rule as appends, for example 6 elements grow to 12.
        revert_buffer<T, allocator_type> buffer(get_allocator(), estimate_optimal_capacity_to_grow_by_n(1));
        T* slot = buffer.m_begin + index;
        inserter.construct_at(slot, 1);
        revert_range<T> built(slot, slot + 1);
        // The tail [index, size) lands right after the new element.
        T* tail_end = memory::move_construct_forward(begin() + index, end(), slot + 1);
        // From here a throw destroys the new element together with the moved tail.
        built.set(slot, tail_end);
        memory::move_construct_forward(begin(), begin() + index, buffer.m_begin);
        built.submit();
        // Only the old elements are destroyed here; the old block itself is released by `buffer`'s
        // destructor after the swaps.
        memory::destroy_forward(begin(), end());
        T* new_begin = buffer.m_begin;
        std::swap(limits().m_begin, buffer.m_begin);
        std::swap(limits().m_end_of_storage, buffer.m_end);
        limits().m_end = new_begin + size_now + 1;
        // The slot lies in the new block, which the vector now owns.
        return slot;
    }

    // The only data member, holding the three pointers and the allocator.
    storage_type m_storage;
};

using blob_t = vector_t<uint8_t>;

}  // namespace types
}  // namespace urx
