// urx::intrusive_ptr: holds one reference of a reference-counted object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "urx_assert.h"
#include "urx_interfaces.h"

namespace urx
{

// Tag of the constructor that adds a reference to the pointer it is given.
struct copy_ref_t
{
};
inline constexpr copy_ref_t copy_ref{};

// intrusive_ptr_add_ref / intrusive_ptr_release: AddRef or Release of the
// object, returning its result. Counted types that are no interfaces bring
// overloads of their own.
template <class T> inline auto intrusive_ptr_add_ref(T* p) -> decltype(p->AddRef())
{
    return p->AddRef();
}

template <class T> inline auto intrusive_ptr_release(T* p) -> decltype(p->Release())
{
    return p->Release();
}

template <class T> class intrusive_ptr
{
public:
    using element_type = T;

    intrusive_ptr() noexcept : m_p(nullptr) {}
    intrusive_ptr(std::nullptr_t) noexcept : m_p(nullptr) {}
    intrusive_ptr(copy_ref_t, T* p) : m_p(p)
    {
        if (m_p != nullptr)
            intrusive_ptr_add_ref(m_p);
    }
    intrusive_ptr(const intrusive_ptr& other) : m_p(other.m_p)
    {
        if (m_p != nullptr)
            intrusive_ptr_add_ref(m_p);
    }
    intrusive_ptr(intrusive_ptr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~intrusive_ptr()
    {
        if (m_p != nullptr)
            intrusive_ptr_release(m_p);
    }

    intrusive_ptr& operator=(const intrusive_ptr& other)
    {
        intrusive_ptr(other).swap(*this);
        return *this;
    }
    intrusive_ptr& operator=(intrusive_ptr&& other) noexcept
    {
        intrusive_ptr(static_cast<intrusive_ptr&&>(other)).swap(*this);
        return *this;
    }
    intrusive_ptr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    T* get() const noexcept { return m_p; }
    T* Get() const noexcept { return m_p; }
    operator T*() const noexcept { return m_p; }
    T& operator*() const
    {
        URX_ASSERT(m_p);
        return *m_p;
    }
    T* operator->() const
    {
        URX_ASSERT(m_p);
        return m_p;
    }
    bool operator!() const noexcept { return m_p == nullptr; }

    // Ref: the address of the held pointer, for out-parameters such as that of
    // QueryInterface. Whatever is written there is owned by this holder.
    T** Ref() noexcept { return &m_p; }

    void reset() { intrusive_ptr().swap(*this); }
    void reset(std::nullptr_t) { reset(); }
    // reset(p): holds p with a reference of its own, releasing the old pointer.
    void reset(T* p) { intrusive_ptr(copy_ref, p).swap(*this); }

    // attach: adopts p without adding a reference, releasing the old pointer.
    void attach(T* p)
    {
        T* old = m_p;
        m_p = p;
        if (old != nullptr)
            intrusive_ptr_release(old);
    }
    void Attach(T* p) { attach(p); }

    // detach: hands the pointer and its reference out; the holder is left null.
    T* detach() noexcept
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    T* Detach() noexcept { return detach(); }

    void swap(intrusive_ptr& other) noexcept
    {
        T* p = m_p;
        m_p = other.m_p;
        other.m_p = p;
    }
    void Swap(intrusive_ptr& other) noexcept { swap(other); }

    // Release: drops the held reference; returns the object's new count, or 0
    // when nothing was held.
    uint32_t Release()
    {
        T* p = detach();
        return p != nullptr ? intrusive_ptr_release(p) : 0u;
    }

    // exchange: stores `value` in `target` and returns the old pointer; no
    // reference changes hands.
    static T* exchange(intrusive_ptr& target, T* value) noexcept
    {
        T* old = target.m_p;
        target.m_p = value;
        return old;
    }

private:
    T* m_p;
};

}  // namespace urx
