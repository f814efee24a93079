#include "jvt.h"

/* The only process-wide state of the library. */
static NstdcAtomicCounter g_initializationAmount = 0;

/* Far above any real nesting of initialisations; the limit keeps the counter
 * from ever wrapping to a negative value. */
static const uint32_t g_maxSaneInitializationAmount = 1000000000u;

JvtResult JvtInitializeLibrary(void)
{
    /* A negative counter, taken as unsigned, is above the limit as well.
     * The read and the increment are two separate atomic steps. */
    if ((uint32_t)NstdcAtomicRead(&g_initializationAmount) > g_maxSaneInitializationAmount)
        return jvtErrInvalidState;
    NstdcAtomicInc(&g_initializationAmount);
    return jvtOk;
}

JvtResult JvtDeInitializeLibrary(void)
{
    if (NstdcAtomicRead(&g_initializationAmount) <= 0)
        return jvtErrInvalidState;
    if (NstdcAtomicDec(&g_initializationAmount) < 0)
        return jvtErrInvalidState;
    return jvtOk;
}

int JvtIsInitializedLibrary(void)
{
    return NstdcAtomicRead(&g_initializationAmount) > 0 ? 1 : 0;
}
