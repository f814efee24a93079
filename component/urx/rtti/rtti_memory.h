// Destruction and copying of values known only through their description.
// Trivially destructible or copyable values never decode their description:
// one trait test decides. Runs are destroyed last to first and copied first
// to last; a run copy that fails destroys the copies it made, last first.
#pragma once

#include "urx_rtti.h"

namespace urx
{
namespace rtti
{

// destroy: ends the value at `address`. Throws nothing.
void destroy(const type_t& type, ptr_t address) noexcept;

// destroy_backward: ends the values of `type` that fill [begin, end), the
// last one first.
void destroy_backward(const type_t& type, ptr_t begin, ptr_t end) noexcept;

// copy_construct: builds at `address` (uninitialised) a copy of the value
// at `other`. Exceptions of the element copies pass through; inside one
// value there is no roll-back.
void copy_construct(const type_t& type, ptr_t address, cptr_t other);

// copy_construct_forward: builds at `out` copies of the values in [begin,
// end); on an exception the copies already built are destroyed first.
void copy_construct_forward(const type_t& type, cptr_t begin, cptr_t end, ptr_t out);

template <class Ptr> inline void basic_any_view<Ptr>::copy_construct(cptr_t source) const
{
    rtti::copy_construct(m_type, m_address, source);
}

template <class Ptr> inline void basic_any_view<Ptr>::destroy() const noexcept
{
    rtti::destroy(m_type, m_address);
}

}  // namespace rtti
}  // namespace urx
