#pragma once

// Held<T, Free> owns a library object given as T* and releases it with Free
// on every path out of its scope (a null pointer is never passed to Free).
//   using Instance = nvs_tool::Held<tagHLUMO, LUMO_Instance_Delete>;
// out(holder) lends a T** to a call that creates the object; the holder
// takes what the call stored when the statement ends:
//   gcry_sexp_build(nvs_tool::out(sexp), nullptr, "(data ...)");

#include <memory>

namespace nvs_tool
{
template <auto Free> struct FreeWith
{
    template <typename T> void operator()(T* object) const { Free(object); }
};

template <typename T, auto Free> using Held = std::unique_ptr<T, FreeWith<Free>>;

template <typename T, typename Deleter> class OutParam
{
public:
    explicit OutParam(std::unique_ptr<T, Deleter>& holder) : m_holder(holder) {}
    OutParam(const OutParam&) = delete;
    OutParam& operator=(const OutParam&) = delete;
    ~OutParam() { m_holder.reset(m_object); }
    operator T**() { return &m_object; }

private:
    std::unique_ptr<T, Deleter>& m_holder;
    T* m_object = nullptr;
};

template <typename T, typename Deleter> OutParam<T, Deleter> out(std::unique_ptr<T, Deleter>& holder)
{
    return OutParam<T, Deleter>(holder);
}
}  // namespace nvs_tool
