// The framework's allocators and memory resources. Every container, string
// and object takes its memory through one of two small allocator types:
//  - abi_v1_allocator (version-1 vectors and strings): one pointer wide; an
//    installed IAllocator receives every call, otherwise the C heap is used;
//  - abi_v2_allocator (version-2 string, framework objects): stateless, the
//    C heap.
// Both rest on stateless_allocator<malloc_free_memory_resource>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

#include "alignment.h"
#include "intrusive_ptr.h"
#include "urx_assert.h"
#include "urx_interfaces.h"
#include "urx_typeid.h"

namespace urx
{

namespace detail
{
// bytes_for_objects: n * size in `*bytes`; false when the product does not
// fit in size_t. Counts are refused rather than wrapped to a short block.
inline bool bytes_for_objects(size_t n, size_t size, size_t* bytes) noexcept
{
    if (size != 0 && n > std::numeric_limits<size_t>::max() / size)
        return false;
    *bytes = n * size;
    return true;
}
}  // namespace detail

// The C heap: the alignment is left to malloc.
struct malloc_free_memory_resource
{
    static void* try_allocate_bytes(size_t size, size_t /*alignment*/) noexcept { return std::malloc(size); }
    static void deallocate_bytes(void* ptr, size_t /*size*/, size_t /*alignment*/) noexcept { std::free(ptr); }
};

template <class StatelessMemoryResource> struct stateless_allocator
{
    // try_allocate_bytes: a block of `bytes` bytes, null when no memory is left.
    static void* try_allocate_bytes(size_t bytes, size_t alignment) noexcept
    {
        URX_ASSERT(bytes != 0);
        URX_ASSERT(alignment != 0);
        void* ptr = StatelessMemoryResource::try_allocate_bytes(bytes, alignment);
        URX_ASSERT(math::is_aligned(ptr, alignment));
        return ptr;
    }

    static void* allocate_bytes(size_t bytes, size_t alignment)
    {
        void* ptr = try_allocate_bytes(bytes, alignment);
        if (ptr == nullptr)
            throw std::bad_alloc();
        return ptr;
    }

    static void deallocate_bytes(void* ptr, size_t bytes, size_t alignment) noexcept
    {
        URX_ASSERT(ptr != nullptr);
        URX_ASSERT(bytes != 0);
        URX_ASSERT(alignment != 0);
        StatelessMemoryResource::deallocate_bytes(ptr, bytes, alignment);
    }

    // try_allocate_object: room for n objects of T; null when no memory is
    // left or when n * sizeof(T) does not fit in size_t.
    template <class T> static T* try_allocate_object(size_t n) noexcept
    {
        URX_ASSERT(n != 0);
        size_t bytes = 0;
        if (!detail::bytes_for_objects(n, sizeof(T), &bytes))
            return nullptr;
        return static_cast<T*>(try_allocate_bytes(bytes, alignof(T)));
    }

    template <class T> static T* allocate_object(size_t n)
    {
        T* ptr = try_allocate_object<T>(n);
        if (ptr == nullptr)
            throw std::bad_alloc();
        return ptr;
    }

    template <class T> static void deallocate_object(T* ptr, size_t n) noexcept
    {
        deallocate_bytes(ptr, n * sizeof(T), alignof(T));
    }
};

class abi_v2_allocator : public stateless_allocator<malloc_free_memory_resource>
{
public:
    abi_v2_allocator() = default;
    abi_v2_allocator(const abi_v2_allocator&) = default;
    abi_v2_allocator& operator=(const abi_v2_allocator&) = default;
    // Accepted for source compatibility; the C heap is used all the same.
    explicit abi_v2_allocator(IAllocator* /*allocator*/) noexcept {}
};

class abi_v1_allocator
{
public:
    abi_v1_allocator() noexcept = default;
    abi_v1_allocator(const abi_v1_allocator&) = default;
    abi_v1_allocator(abi_v1_allocator&&) noexcept = default;
    abi_v1_allocator& operator=(const abi_v1_allocator&) = default;
    abi_v1_allocator& operator=(abi_v1_allocator&&) noexcept = default;
    ~abi_v1_allocator() = default;

    // From an interface: every allocation and release goes through it; the
    // allocator holds one reference.
    explicit abi_v1_allocator(IAllocator* allocator) : m_resource(copy_ref, allocator) {}
    explicit abi_v1_allocator(intrusive_ptr<IAllocator> allocator) noexcept
        : m_resource(static_cast<intrusive_ptr<IAllocator>&&>(allocator))
    {
    }
    abi_v1_allocator& operator=(IAllocator* allocator)
    {
        m_resource.reset(allocator);
        return *this;
    }
    abi_v1_allocator& operator=(intrusive_ptr<IAllocator> allocator) noexcept
    {
        m_resource = static_cast<intrusive_ptr<IAllocator>&&>(allocator);
        return *this;
    }

    // resource: the installed interface, null for the C heap.
    IAllocator* resource() const noexcept { return m_resource.get(); }

    void* try_allocate_bytes(size_t size, size_t alignment) const noexcept
    {
        URX_ASSUME(alignment != 0);
        URX_ASSERT(alignment <= alignof(std::max_align_t));
        void* ptr = m_resource ? m_resource->Allocate(size) : heap::try_allocate_bytes(size, alignment);
        URX_ASSERT(math::is_aligned(ptr, alignment));
        return ptr;
    }

    void* allocate_bytes(size_t size, size_t alignment) const
    {
        void* ptr = try_allocate_bytes(size, alignment);
        if (ptr == nullptr)
            throw std::bad_alloc();
        return ptr;
    }

    // deallocate_bytes: size and alignment must be those of the allocation.
    void deallocate_bytes(void* ptr, size_t size, size_t alignment) const noexcept
    {
        if (m_resource)
            m_resource->Free(ptr);
        else
            heap::deallocate_bytes(ptr, size, alignment);
    }

    // try_allocate_object: room for n objects of T; null when no memory is
    // left or when n * sizeof(T) does not fit in size_t (refused before any
    // call is made).
    template <class T> T* try_allocate_object(size_t n) const noexcept
    {
        URX_ASSERT(n != 0);
        size_t bytes = 0;
        if (!detail::bytes_for_objects(n, sizeof(T), &bytes))
            return nullptr;
        return static_cast<T*>(try_allocate_bytes(bytes, alignof(T)));
    }

    template <class T> T* allocate_object(size_t n) const
    {
        T* ptr = try_allocate_object<T>(n);
        if (ptr == nullptr)
            throw std::bad_alloc();
        return ptr;
    }

    template <class T> void deallocate_object(T* ptr, size_t n) const noexcept
    {
        URX_ASSERT(ptr != nullptr);
        URX_ASSERT(n != 0);
        deallocate_bytes(ptr, n * sizeof(T), alignof(T));
    }

private:
    using heap = stateless_allocator<malloc_free_memory_resource>;

    intrusive_ptr<IAllocator> m_resource;
};

namespace detail
{
// make_compatible_allocator: the allocator the object factory uses for an
// implementation that names `Allocator`.
template <class Allocator> inline Allocator make_compatible_allocator(const Allocator& allocator)
{
    return allocator;
}
}  // namespace detail

// A type-erased memory resource. It has no virtual destructor: instances are
// never destroyed through this base.
class polymorphic_memory_resource
{
public:
    explicit polymorphic_memory_resource(typeid_t type) noexcept : m_type(type) {}

    void* try_allocate_bytes(size_t bytes, size_t alignment) { return do_try_allocate_bytes(bytes, alignment); }
    void deallocate_bytes(void* ptr, size_t bytes, size_t alignment) { do_deallocate_bytes(ptr, bytes, alignment); }
    bool operator==(const polymorphic_memory_resource& other) const { return this == &other || do_is_equal(other); }
    bool operator!=(const polymorphic_memory_resource& other) const { return !(*this == other); }

    typeid_t type() const noexcept { return m_type; }

protected:
    polymorphic_memory_resource(const polymorphic_memory_resource&) = default;
    ~polymorphic_memory_resource() = default;

private:
    virtual void* do_try_allocate_bytes(size_t bytes, size_t alignment) = 0;
    virtual void do_deallocate_bytes(void* ptr, size_t bytes, size_t alignment) = 0;
    virtual bool do_is_equal(const polymorphic_memory_resource& other) const = 0;

    const typeid_t m_type;
};

template <class Allocator, uint32_t TypeId> class type_erased_memory_resource final : public polymorphic_memory_resource
{
public:
    type_erased_memory_resource() noexcept : polymorphic_memory_resource(static_cast<typeid_t>(TypeId)) {}

private:
    void* do_try_allocate_bytes(size_t bytes, size_t alignment) override
    {
        return Allocator::try_allocate_bytes(bytes, alignment);
    }
    void do_deallocate_bytes(void* ptr, size_t bytes, size_t alignment) override
    {
        Allocator::deallocate_bytes(ptr, bytes, alignment);
    }
    bool do_is_equal(const polymorphic_memory_resource& /*other*/) const override { return true; }
};

using default_heap_resource = type_erased_memory_resource<abi_v2_allocator, 0x91D3C6E2u>;

namespace detail
{
// One constant instance per translation unit, as the memory headers have
// always provided it.
[[maybe_unused]] static const default_heap_resource default_heap_resource_instance{};
}  // namespace detail

}  // namespace urx
