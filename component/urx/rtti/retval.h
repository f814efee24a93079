// urx::retval: the answer of a call that either gives a value or fails with
// an error code, in one object.
#pragma once

#include "urx_assert.h"
#include "urx_interfaces.h"

namespace urx
{

// error_code_t: why a call failed, a failure result code (negative).
enum error_code_t : result_t
{
};

template <class T> class retval
{
public:
    retval(T value) noexcept : m_value(value), m_error(static_cast<error_code_t>(0)) {}
    retval(error_code_t error) noexcept : m_value(), m_error(error) { URX_ASSERT(error < 0); }

    bool has_value() const noexcept { return m_error >= 0; }
    // value: asking a failed call for its value is a programming error.
    T value() const noexcept
    {
        URX_ASSERT(has_value());
        return m_value;
    }
    error_code_t error() const noexcept { return m_error; }

private:
    T m_value;
    error_code_t m_error;
};

}  // namespace urx
