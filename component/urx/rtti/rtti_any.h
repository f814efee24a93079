// urx::rtti::any_t: one value of a described type, in a heap block of its
// own (no in-place buffer), with the type's 32-bit id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "allocators.h"
#include "format_stream.h"
#include "rtti_memory.h"
#include "string_t.h"
#include "urx_assert.h"
#include "urx_rtti.h"

namespace urx
{
namespace rtti
{

class any_storage_t
{
public:
    // AlignOf: 8 up to 8 bytes, 16 above.
    static size_t AlignOf(const type_t& type) noexcept { return type.size <= 8 ? 8 : 16; }

    // Asserts that the size is not zero, and in builds where the assert does nothing it returns
    // null for a zero size instead of allocating. Otherwise it asks the malloc-backed heap for
    // exactly type.size bytes at AlignOf's alignment; for example, a 12-byte type gets a
    // 16-aligned block.
    static void* TryAllocate(const type_t& type) noexcept
    {
        URX_ASSERT(type.size != 0u);
        if (type.size == 0u)
            return nullptr;
        return heap::try_allocate_bytes(static_cast<size_t>(type.size), AlignOf(type));
    }

    // Turns the null from TryAllocate into std::bad_alloc, so callers never see a null block.
    static void* AllocateOrThrow(const type_t& type)
    {
        void* block = TryAllocate(type);
        if (block == nullptr)
            throw std::bad_alloc();
        return block;
    }

    // Size and alignment are worked out again from the type, so the type passed here must be the
    // one the block was allocated with.
    static void Deallocate(const type_t& type, void* address) noexcept
    {
        URX_ASSERT(address != nullptr);
        if (address != nullptr)
            heap::deallocate_bytes(address, static_cast<size_t>(type.size), AlignOf(type));
    }

    // The empty state has the empty type and a null pointer, and the destructor frees nothing for
    // it.
    any_storage_t() noexcept : m_type(type_of<types::empty_t>()), m_ptr(nullptr) {}

    template <class T, class... Args>
    any_storage_t(const type_t& type, in_place_type_t<T>, Args&&... args) : m_type(type), m_ptr(nullptr)
    {
        // A zero-size type allocates nothing and keeps m_ptr null. The block is only stored in
        // m_ptr once T's constructor has returned; if that constructor throws, the block is freed
        // here and the exception goes on.
        if (m_type.size != 0)
        {
            void* block = AllocateOrThrow(m_type);
            try
            {
                ::new (block) T(std::forward<Args>(args)...);
            }
            catch (...)
            {
                Deallocate(m_type, block);
                throw;
            }
            m_ptr = block;
        }
    }

    // Copy: a new block holding a copy made through the description; nothing
    // stays allocated when the copy throws.
    any_storage_t(const any_storage_t& other) : m_type(other.m_type), m_ptr(nullptr)
    {
        // A null source pointer, such as a zero-size or moved-from value, gives a null copy with
        // the same type and no allocation.
        if (m_type.size != 0 && other.m_ptr != nullptr)
        {
            void* block = AllocateOrThrow(m_type);
            try
            {
                copy_construct(m_type, block, other.m_ptr);
            }
            catch (...)
            {
                Deallocate(m_type, block);
                throw;
            }
            m_ptr = block;
        }
    }

    // The source is left with the empty type and a null pointer, so its destructor and any later
    // swap have nothing to free.
    any_storage_t(any_storage_t&& other) noexcept
        : m_type(cx_exchange(other.m_type, type_of<types::empty_t>())), m_ptr(cx_exchange(other.m_ptr, nullptr))
    {
    }

    // Assignment is left to any_t, which builds a temporary and swaps with it.
    any_storage_t& operator=(const any_storage_t&) = delete;
    any_storage_t& operator=(any_storage_t&&) = delete;

    ~any_storage_t()
    {
        // The same m_type drives both the destroy call and the size and alignment passed to
        // Deallocate.
        if (m_ptr != nullptr)
        {
            destroy(m_type, m_ptr);
            Deallocate(m_type, m_ptr);
        }
    }

    void swap(any_storage_t& other) noexcept
    {
        std::swap(m_type, other.m_type);
        std::swap(m_ptr, other.m_ptr);
    }

    const type_t& type() const noexcept { return m_type; }
    void* value_address() noexcept { return m_ptr; }
    const void* value_address() const noexcept { return m_ptr; }

private:
    using heap = stateless_allocator<malloc_free_memory_resource>;

    // The type is held by value, so swap and the move constructor can exchange it together with
    // the pointer.
    type_t m_type;
    void* m_ptr;
};

class any_t
{
public:
    // Id 0 goes with the empty storage, and the move constructor leaves a moved-from value in this
    // same state.
    any_t() noexcept : m_storage(), m_typeId(static_cast<typeid_t>(0)) {}
    any_t(in_place_type_t<int32_t> tag, int32_t value) : any_t(type_of<int32_t>(), tag, value) {}
    // The storage's type comes from the caller, but the id is always the one for int32_t.
    any_t(const type_t& type, in_place_type_t<int32_t> tag, int32_t value)
        : m_storage(type, tag, value), m_typeId(typeid_of<int32_t>())
    {
    }
    // From an id and a storage that holds a value of that id's type.
    any_t(typeid_t id, any_storage_t&& storage) noexcept : m_storage(std::move(storage)), m_typeId(id) {}
    any_t(const any_t& other) : m_storage(other.m_storage), m_typeId(other.m_typeId) {}
    // Resetting the source's id to 0 keeps it in step with the now empty storage that the storage
    // move leaves behind.
    any_t(any_t&& other) noexcept
        : m_storage(std::move(other.m_storage)), m_typeId(cx_exchange(other.m_typeId, static_cast<typeid_t>(0)))
    {
    }

    // Move assignment: the old value ends with the temporary it is swapped into.
    any_t& operator=(any_t&& other) noexcept
    {
        any_t temporary(std::move(other));
        swap(temporary);
        return *this;
    }
    // Copy and swap: if the copy throws, this object keeps its old value, and on success the old
    // value is destroyed with the temporary.
    any_t& operator=(const any_t& other)
    {
        any_t temporary(other);
        swap(temporary);
        return *this;
    }

    void swap(any_t& other) noexcept
    {
        m_storage.swap(other.m_storage);
        std::swap(m_typeId, other.m_typeId);
    }

    typeid_t type_id() const noexcept { return m_typeId; }
    const type_t& type() const noexcept { return m_storage.type(); }
    void* value_address() noexcept { return m_storage.value_address(); }
    const void* value_address() const noexcept { return m_storage.value_address(); }

    // get: the value as T; T must be the held type.
    template <class T> T& get() noexcept
    {
        URX_ASSERT(typeid_of<T>() == type_id());
        return *static_cast<T*>(value_address());
    }
    template <class T> const T& get() const noexcept
    {
        URX_ASSERT(typeid_of<T>() == type_id());
        return *static_cast<const T*>(value_address());
    }

    // get_if: the value as T when T is the held type, else null.
    template <class T> T* get_if() noexcept
    {
        // Only the ids are compared; the type description is not checked.
        return typeid_of<T>() == type_id() ? static_cast<T*>(value_address()) : nullptr;
    }
    template <class T> const T* get_if() const noexcept
    {
        return typeid_of<T>() == type_id() ? static_cast<const T*>(value_address()) : nullptr;
    }

private:
    any_storage_t m_storage;
    typeid_t m_typeId;
};

template <class T> inline any_t make_any(T value)
{
    // Any T other than int32_t stops compilation here.
    static_assert(std::is_same_v<T, int32_t>, "the signed 32-bit integer is the one described type");
    return any_t(type_of<int32_t>(), in_place_type<int32_t>, value);
}

// A dynamic value in a narrow formatting stream, by its id.
template <class S, class O, class Tr>
inline stream::stream_t<S, O, Tr>& operator<<(stream::stream_t<S, O, Tr>& s, const any_t& value)
{
    // Each case reads the value as the type named in its branch. Integers are written as
    // 0x-prefixed hexadecimal and strings as their text; any other id is written as its number, so
    // an id of 99 prints "<typeid=99>".
    switch (static_cast<uint32_t>(value.type_id()))
    {
    case 20:
        return s << format_hex_0x(value.get<int32_t>());
    case 21:
        return s << format_hex_0x(value.get<uint32_t>());
    case 22:
        return s << format_hex_0x(value.get<int64_t>());
    case 23:
        return s << format_hex_0x(value.get<uint64_t>());
    case 7:
        return s << value.get<types::basic_string_t<char>>();
    case 8:
        return s << value.get<types::basic_string_t<char16_t>>();
    default:
        return s << "<typeid=" << static_cast<uint32_t>(value.type_id()) << ">";
    }
}

}  // namespace rtti
}  // namespace urx
