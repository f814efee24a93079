// Atomic operations on unsigned 32-bit counters: the only synchronisation of
// the framework's reference counts, live-object counts and assertion guards.
#pragma once

#include <cstdint>

namespace urx
{

// AtomicXchgAdd: adds `addend` to `*counter`, returns the value before.
inline uint32_t AtomicXchgAdd(volatile uint32_t* counter, uint32_t addend) noexcept
{
    return __atomic_fetch_add(counter, addend, __ATOMIC_SEQ_CST);
}

// AtomicAdd: adds `addend` to `*counter`, returns the value after.
inline uint32_t AtomicAdd(volatile uint32_t* counter, uint32_t addend) noexcept
{
    return __atomic_add_fetch(counter, addend, __ATOMIC_SEQ_CST);
}

// AtomicInc: adds 1, returns the new value.
inline uint32_t AtomicInc(volatile uint32_t* counter) noexcept
{
    return AtomicAdd(counter, 1u);
}

// AtomicDec: adds 0xFFFFFFFF (subtracts 1 modulo 2^32), returns the new value.
inline uint32_t AtomicDec(volatile uint32_t* counter) noexcept
{
    return AtomicAdd(counter, 0xFFFFFFFFu);
}

namespace detail
{

inline uint32_t atomic_uint32_add_fetch_relaxed(volatile uint32_t* counter, uint32_t addend) noexcept
{
    return __atomic_add_fetch(counter, addend, __ATOMIC_RELAXED);
}

inline uint32_t atomic_uint32_increment_fetch_relaxed(volatile uint32_t* counter) noexcept
{
    return atomic_uint32_add_fetch_relaxed(counter, 1u);
}

inline uint32_t atomic_uint32_sub_fetch_release(volatile uint32_t* counter, uint32_t subtrahend) noexcept
{
    return __atomic_sub_fetch(counter, subtrahend, __ATOMIC_RELEASE);
}

inline uint32_t atomic_uint32_decrement_fetch_release(volatile uint32_t* counter) noexcept
{
    return atomic_uint32_sub_fetch_release(counter, 1u);
}

inline void atomic_thread_fence_acquire() noexcept
{
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
}

}  // namespace detail
}  // namespace urx
