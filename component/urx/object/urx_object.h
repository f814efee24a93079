// Reference-counted objects: the generic implementation that gives a class
// its reference count and interface lookup (ObjectImpl over
// ObjectLifetimeBase), the factory urx::object::Create, and the counts of
// live objects per module and per class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "allocators.h"
#include "atomic_ops.h"
#include "intrusive_ptr.h"
#include "result_code.h"
#include "urx_assert.h"
#include "urx_interfaces.h"

namespace urx
{

namespace mpl_v2
{
// mpl_inherit: derives from T (a hook for empty bases).
template <class T> struct mpl_inherit : T
{
};
}  // namespace mpl_v2

namespace detail
{

// The number of live framework objects in the program.
template <class T> struct ObjectModuleBase
{
    static inline volatile uint32_t m_ref = 0;

    static uint32_t Lock() noexcept { return AtomicInc(&m_ref); }
    static uint32_t Unlock() noexcept { return AtomicDec(&m_ref); }
    // CanUnload: success when no framework object is alive.
    static result_t CanUnload() noexcept { return m_ref == 0 ? result_code::sOk : result_code::sFalse; }
};

using ObjectModule = ObjectModuleBase<int>;

// A class's private count of live instances.
template <class Cls> struct ObjectModuleAutoLockPrivateCounter
{
    volatile uint32_t m_count = 0;

    uint32_t Lock() noexcept { return AtomicInc(&m_count); }
    uint32_t Unlock() noexcept { return AtomicDec(&m_count); }
};

}  // namespace detail

// Counts an object in the module-wide count and in its class's count for
// as long as it lives; the first base of every object.
template <class Cls> struct ObjectModuleAutoLockTyped
{
    static inline detail::ObjectModuleAutoLockPrivateCounter<Cls> m_counter;

    ObjectModuleAutoLockTyped() noexcept
    {
        detail::ObjectModule::Lock();
        m_counter.Lock();
    }
    ObjectModuleAutoLockTyped(const ObjectModuleAutoLockTyped&) noexcept : ObjectModuleAutoLockTyped() {}
    ObjectModuleAutoLockTyped& operator=(const ObjectModuleAutoLockTyped&) noexcept { return *this; }
    ~ObjectModuleAutoLockTyped()
    {
        m_counter.Unlock();
        detail::ObjectModule::Unlock();
    }

    // live_count: live instances of the class.
    static uint32_t live_count() noexcept { return m_counter.m_count; }
};

namespace detail
{

// inherit_ifaces: every listed interface as a base, the first first.
template <class... Ifaces> struct inherit_ifaces : Ifaces...
{
};

template <class First, class... Rest> struct object_root_impl : inherit_ifaces<First, Rest...>
{
    using first_interface = First;
};

template <uint32_t InitialRef> class RefCounterT
{
public:
    uint32_t Increment() noexcept { return atomic_uint32_increment_fetch_relaxed(&m_ref); }
    uint32_t Decrement() noexcept
    {
        const uint32_t ref = atomic_uint32_decrement_fetch_release(&m_ref);
        if (ref == 0)
            atomic_thread_fence_acquire();
        return ref;
    }
    uint32_t GetCounter() const noexcept { return m_ref; }
    uint32_t IncrementIfNonZero() noexcept
    {
        uint32_t current = __atomic_load_n(&m_ref, __ATOMIC_RELAXED);
        while (current != 0)
        {
            if (__atomic_compare_exchange_n(&m_ref, &current, current + 1, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
                return current + 1;
        }
        return 0;
    }

private:
    volatile uint32_t m_ref = InitialRef;
};

using RefCounter = RefCounterT<1>;

// TryQueryInterfaceCast: the object's address plus the offset of the first
// entry whose id equals `iid`, or null.
inline void* TryQueryInterfaceCast(const void* object, iid_t iid, const uint32_t* iids, const int64_t* offsets,
                                   size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
        if (iids[i] == iid)
            return const_cast<char*>(static_cast<const char*>(object)) + offsets[i];
    return nullptr;
}

// unambiguous_static_cast: a pointer to one of the unambiguous bases; an
// interface reachable on several paths (IObject of a multi-interface
// object) is reached through the first interface.
template <class To, class From> inline To* unambiguous_static_cast(From* p) noexcept
{
    if constexpr (std::is_convertible_v<From*, To*>)
        return static_cast<To*>(p);
    else
        return static_cast<To*>(static_cast<typename From::first_interface*>(p));
}

// GetOffsetOf: the byte offset of the Base part inside an object, the
// entry of the object's interface table for that base.
template <class Base, class Derived> inline int64_t GetOffsetOf(const Derived* object) noexcept
{
    const Base* base = unambiguous_static_cast<const Base>(object);
    return reinterpret_cast<const char*>(base) - reinterpret_cast<const char*>(object);
}

template <class Base, class Derived> inline int64_t offset_of_base_of(const Derived* object) noexcept
{
    return GetOffsetOf<Base>(object);
}

// QueryInterfaceCast: the interface of `object` that answers `iid`, looked up
// in the object's own table, or null. No reference is added.
template <class Object> inline void* QueryInterfaceCast(const Object* object, iid_t iid) noexcept
{
    return Object::QueryInterfaceCastImpl(object, iid);
}

template <class... Ifaces> struct interface_list
{
};

template <class CRTP, class BaseType>
class ObjectLifetimeBase : public mpl_v2::mpl_inherit<ObjectModuleAutoLockTyped<BaseType>>,
                           public BaseType,
                           private RefCounter
{
public:
    template <class... Args> explicit ObjectLifetimeBase(Args&&... args) : BaseType(std::forward<Args>(args)...) {}

    uint32_t AddRef() noexcept final
    {
        const uint32_t ref = Increment();
        URX_ASSERT(ref > 1);
        return ref;
    }

    uint32_t Release() noexcept final
    {
        const uint32_t ref = Decrement();
        URX_ASSERT(static_cast<int32_t>(ref) >= 0);
        if (ref == 0)
            static_cast<CRTP*>(this)->DeleteThis();
        return ref;
    }

    result_t QueryInterface(iid_t iid, void** object) noexcept final
    {
        void* found = QueryInterfaceCast(static_cast<const CRTP*>(this), iid);
        if (found == nullptr)
            return result_code::eNoInterface;
        Increment();
        *object = found;
        return result_code::sOk;
    }

protected:
    ~ObjectLifetimeBase() = default;

private:
    template <class Object> friend void* QueryInterfaceCast(const Object* object, iid_t iid) noexcept;

    static void* QueryInterfaceCastImpl(const CRTP* self, iid_t iid) noexcept
    {
        const table& t = get_table(self);
        return TryQueryInterfaceCast(self, iid, t.iids, t.offsets, t.count);
    }

    using interfaces = typename BaseType::interfaces;

    struct table
    {
        static constexpr size_t max = 16;
        uint32_t iids[max];
        int64_t offsets[max];
        size_t count;
    };

    template <class... Ifaces> static table make_table(const CRTP* self, interface_list<Ifaces...>)
    {
        static_assert(sizeof...(Ifaces) + 1 <= table::max, "too many interfaces");
        using first = typename BaseType::first_interface;
        table t{};
        t.iids[0] = IObject::IfaceId;
        t.offsets[0] = GetOffsetOf<first>(self);
        size_t i = 1;
        ((t.iids[i] = Ifaces::IfaceId, t.offsets[i] = GetOffsetOf<Ifaces>(self), ++i), ...);
        t.count = i;
        return t;
    }

    // The same layout serves every object of the class: the table is made
    // from the first object asked.
    static const table& get_table(const CRTP* self)
    {
        static const table t = make_table(self, interfaces());
        return t;
    }
};

// ObjectImpl: the complete object; the allocator is an empty base.
template <class BaseType, class ObjectAllocatorType = abi_v2_allocator,
          template <class, class> class LifetimeBaseType = ObjectLifetimeBase>
class ObjectImpl final : public LifetimeBaseType<ObjectImpl<BaseType, ObjectAllocatorType, LifetimeBaseType>, BaseType>,
                         private ObjectAllocatorType
{
    using lifetime = LifetimeBaseType<ObjectImpl<BaseType, ObjectAllocatorType, LifetimeBaseType>, BaseType>;

public:
    template <class... Args>
    explicit ObjectImpl(ObjectAllocatorType&& allocator, Args&&... args)
        : lifetime(std::forward<Args>(args)...), ObjectAllocatorType(std::move(allocator))
    {
    }

    // DeleteThis: destroys the object and frees its memory through the
    // allocator moved out of it.
    void DeleteThis() noexcept
    {
        ObjectAllocatorType allocator(std::move(static_cast<ObjectAllocatorType&>(*this)));
        this->~ObjectImpl();
        allocator.deallocate_object(this, 1);
    }

private:
    ~ObjectImpl() = default;
};

template <class Allocator> struct ObjectFactoryImpl
{
    // Construct: allocates and builds one object; std::bad_alloc when no
    // memory is left (nothing counted then).
    template <class Impl, class... Args>
    static ObjectImpl<Impl, Allocator>* Construct(const Allocator& allocator, Args&&... args)
    {
        using object_type = ObjectImpl<Impl, Allocator>;
        Allocator compatible = make_compatible_allocator(allocator);
        object_type* memory = compatible.template allocate_object<object_type>(1);
        URX_ASSERT(memory != nullptr);
        try
        {
            return ::new (static_cast<void*>(memory)) object_type(std::move(compatible), std::forward<Args>(args)...);
        }
        catch (...)
        {
            allocator.deallocate_object(memory, 1);
            throw;
        }
    }
};

}  // namespace detail

namespace object
{

// Ifaces: the base of an implementation class, listing its interfaces in
// order; AddRef, Release and QueryInterface come from the generic
// implementation.
template <class... Interfaces> class Ifaces : public detail::object_root_impl<Interfaces...>
{
public:
    using interfaces = detail::interface_list<Interfaces...>;

protected:
    Ifaces() = default;
    ~Ifaces() = default;
};

// Create: a new object of the implementation class with one reference,
// owned by the returned pointer.
template <class Impl, class... Args> inline intrusive_ptr<detail::ObjectImpl<Impl>> Create(Args&&... args)
{
    intrusive_ptr<detail::ObjectImpl<Impl>> result;
    result.attach(detail::ObjectFactoryImpl<abi_v2_allocator>::template Construct<Impl>(abi_v2_allocator(),
                                                                                        std::forward<Args>(args)...));
    return result;
}

}  // namespace object

namespace detail
{
// live objects of the whole program
inline uint32_t module_object_count() noexcept
{
    return ObjectModule::m_ref;
}
}  // namespace detail

}  // namespace urx
