/* The generations an instance can be made of: the one unit that knows both
 * traits tables, above the instance frame and the generation units. */
#include "lumo_internal.h"

HLUMO LUMO_Instance_Create(LUMO_GOST kind)
{
    if (!LUMO_IsInitialized())
        return NULL;
    switch (kind)
    {
    case LUMO_GOST_2001:
        return LUMO_Instance_Create_Impl(&LUMO_Gost2001_GostTraits);
    case LUMO_GOST_2012:
        return LUMO_Instance_Create_Impl(&LUMO_Gost2012_GostTraits);
    default:
        return NULL;
    }
}
