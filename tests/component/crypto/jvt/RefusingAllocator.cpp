/*
 * Replaces the library's allocation, free and atomic-counter hooks with counting versions.
 * NstdcAlloc refuses size 0 and refuses the request whose running index equals g_failAt. g_live
 * goes up for each block malloc returns and down for each non-null free.
 */
#include "RefusingAllocator.h"

#include <cstdlib>

namespace refusing_allocator
{

long g_failAt = -1;
long g_requests = 0;
long g_live = 0;

}  // namespace refusing_allocator

using refusing_allocator::g_failAt;
using refusing_allocator::g_live;
using refusing_allocator::g_requests;

extern "C" void* NstdcAlloc(size_t size)
{
    if (size == 0)
        return nullptr;
    // Zero-size requests return above, so they take no index; with g_failAt 0 the first counted
    // request is the one refused.
    if (g_requests++ == g_failAt)
        return nullptr;
    void* block = std::malloc(size);
    if (block != nullptr)
        ++g_live;
    return block;
}

extern "C" void NstdcFree(void* pointer)
{
    if (pointer != nullptr)
        --g_live;
    std::free(pointer);
}

extern "C" int32_t NstdcAtomicRead(const NstdcAtomicCounter* counter)
{
    return __atomic_load_n(counter, __ATOMIC_SEQ_CST);
}

extern "C" int32_t NstdcAtomicInc(NstdcAtomicCounter* counter)
{
    return __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST);
}

extern "C" int32_t NstdcAtomicDec(NstdcAtomicCounter* counter)
{
    return __atomic_sub_fetch(counter, 1, __ATOMIC_SEQ_CST);
}
