// urx::aligned_storage: raw bytes in which exactly one object is built with
// construct and torn down with destroy.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace urx
{

template <size_t Size, size_t Alignment> class aligned_storage
{
public:
    aligned_storage() = default;
    aligned_storage(const aligned_storage&) = delete;
    aligned_storage& operator=(const aligned_storage&) = delete;

    // construct: builds a T from the arguments; a throwing constructor leaves
    // nothing built.
    template <class T, class... Args> T& construct(Args&&... args)
    {
        static_assert(sizeof(T) <= Size && Alignment % alignof(T) == 0, "storage too small for this type");
        return *::new (static_cast<void*>(m_bytes)) T(std::forward<Args>(args)...);
    }

    template <class T> T& get() noexcept { return *std::launder(reinterpret_cast<T*>(m_bytes)); }
    template <class T> const T& get() const noexcept { return *std::launder(reinterpret_cast<const T*>(m_bytes)); }

    template <class T> void destroy() noexcept { get<T>().~T(); }

private:
    alignas(Alignment) unsigned char m_bytes[Size];
};

namespace detail
{
template <class T> struct make_aligned_storage_for
{
    static constexpr size_t Size = sizeof(T);
    static constexpr size_t Alignment = alignof(T);
    using type = aligned_storage<Size, Alignment>;
};
}  // namespace detail

}  // namespace urx
