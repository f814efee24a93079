// A descriptor held by a handle that closes it exactly once.
#pragma once

#include <unistd.h>

#include "posix_result.h"
#include "result_code.h"
#include "urx_assert.h"

namespace urx
{
namespace detail
{

template <class T, T Invalid> struct HandleTraitsBase2
{
    using handle_type = T;
    static constexpr T InvalidValue = Invalid;
    static constexpr bool IsValid(T h) noexcept { return h != Invalid; }
};

// Handle: owns one value of the traits' type. A close that fails where
// nobody can be told (reassignment, destruction) is an I/O condition of the
// descriptor and is dropped; Close() reports it.
template <class Traits> class Handle
{
public:
    using handle_type = typename Traits::handle_type;

    Handle() noexcept : m_h(Traits::InvalidValue) {}
    explicit Handle(handle_type h) noexcept : m_h(h) {}
    Handle(Handle&& other) noexcept : m_h(other.m_h) { other.m_h = Traits::InvalidValue; }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }

    // Assignment closes the held value first.
    Handle& operator=(handle_type h) noexcept
    {
        Close();
        m_h = h;
        return *this;
    }

    bool IsValid() const noexcept { return Traits::IsValid(m_h); }
    handle_type GetValue() const noexcept { return m_h; }
    operator handle_type() const noexcept { return m_h; }

    handle_type Detach() noexcept
    {
        URX_ASSERT(IsValid());
        const handle_type h = m_h;
        m_h = Traits::InvalidValue;
        return h;
    }

    // Close: the close result when a value was held, else 0.
    result_t Close() noexcept
    {
        if (!IsValid())
            return result_code::sOk;
        return Traits::Close(Detach());
    }

private:
    handle_type m_h;
};

}  // namespace detail

namespace posix
{
namespace detail
{

struct HandleTraits : urx::detail::HandleTraitsBase2<int, -1>
{
    static result_t Close(int h) noexcept
    {
        URX_ASSERT(IsValid(h));
        return ::close(h) == 0 ? result_code::sOk : GetLastResultCode();
    }
};

}  // namespace detail
}  // namespace posix
}  // namespace urx
