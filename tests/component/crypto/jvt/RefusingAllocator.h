#pragma once

// Allocation shims for the tests that refuse the library's allocations in
// turn. Linked in place of the library's own (all five functions of nstdc.h,
// so the library's never links in): every request is counted, the one at
// g_failAt (-1: none) is refused, and g_live counts blocks not yet freed.
#include "nstdc.h"

namespace refusing_allocator
{
extern long g_failAt;
extern long g_requests;
extern long g_live;
}  // namespace refusing_allocator
