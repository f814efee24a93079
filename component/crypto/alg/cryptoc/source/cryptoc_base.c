/*
 * Provides the library version string, a way to force a random generator state from a caller's
 * 64-byte value, and byte-order helpers built on compiler byte-swap builtins.
 */
#include "cryptoc_base.h"

#include <string.h>

const char CrypC_VersionString[] = "<cryptoc:ver:2.0.1>";

int CrypC_GetVersionString(const char** version)
{
    if (version == NULL)
        return CRYPC_BAD_ARGUMENT;
    *version = CrypC_VersionString;
    return CRYPC_OK;
}

int CrypC_ForceRandom_(RND_State* State, const void* value, int _Pass)
{
    (void)_Pass;
    if (State == NULL)
        return CRYPC_BAD_ARGUMENT;
    /* A null value only clears Pass_; otherwise the sixteen words are overwritten, OLZ_ and F_ are
       reset and Pass_ becomes 1, the value CrypC_LR34_10_2001_set_parms requires of its state. */
    if (value == NULL)
    {
        State->Pass_ = 0;
        return CRYPC_OK;
    }
    /* The sixteen words X0_..y3_ are contiguous and come first. */
    memcpy(&State->X0_, value, 64);
    State->OLZ_ = 0;
    State->F_ = 0;
    State->Pass_ = 1;
    return CRYPC_OK;
}

uint32_t HTonL(uint32_t value)
{
    return __builtin_bswap32(value);
}
uint16_t HTonS(uint16_t value)
{
    return __builtin_bswap16(value);
}
uint64_t HTonQ(uint64_t value)
{
    return __builtin_bswap64(value);
}
/* Exchanges the two 32-bit halves; the bytes inside each half keep their order. */
uint64_t SwapQ(uint64_t value)
{
    return (value << 32) | (value >> 32);
}

void _HTONL(CELL* words, size_t count)
{
    (void)words;
    (void)count;
}

void HTON(CELL* words, size_t count)
{
    (void)words;
    (void)count;
}
