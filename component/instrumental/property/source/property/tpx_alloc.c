/* Property tree: the allocation and locking hooks the library is given, and
 * the allocation helpers every unit goes through. */
#include <string.h>

#include "tpx_internal.h"

/* Holds the process-wide allocation and free hooks and an optional lock pair, and sends every
   allocation of the library through them. Until DATA_Init_Library installs a pair, tpx_alloc
   returns null and tpx_free does nothing. DATA_Deinit_Library clears the hooks under the installed
   lock. */
nv_alloc_func_ptr_t allocator = NULL;
nv_free_func_ptr_t liberator = NULL;
static TPX_Lock_Proc locker = NULL;
static TPX_Lock_Proc unlocker = NULL;
static void* lock_context = NULL;

void* tpx_alloc(size_t size)
{
    /* A zero size gives null without calling the hook. */
    if (!allocator || !size)
        return NULL;
    return allocator(size);
}

void* tpx_zalloc(size_t size)
{
    void* p = tpx_alloc(size);
    if (p)
        memset(p, 0, size);
    return p;
}

void tpx_free(void* block)
{
    if (block && liberator)
        liberator(block);
}

/* ---- library ---- */

TPX_bool DATA_Init_Library(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t free_proc)
{
    if (!alloc || !free_proc)
        return 0;
    /* Calling again with the same pair returns 1; a different pair returns 0 and keeps the
       installed one. */
    if ((allocator && allocator != alloc) || (liberator && liberator != free_proc))
        return 0;
    allocator = alloc;
    liberator = free_proc;
    return 1;
}

TPX_bool DATA_Init_LibraryEx(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t free_proc, TPX_Lock_Proc lock,
                             TPX_Lock_Proc unlock, void* context)
{
    if (!lock || !unlock)
        return DATA_Init_Library(alloc, free_proc);
    /* The lock hooks are stored even when the init call returns 0, replacing any earlier lock
       pair. */
    lock(context);
    TPX_bool r = DATA_Init_Library(alloc, free_proc);
    locker = lock;
    unlocker = unlock;
    lock_context = context;
    unlock(context);
    return r;
}

TPX_bool DATA_Deinit_Library(void)
{
    /* The unlock hook and context are copied first because their fields are cleared before
       unlocking. */
    TPX_Lock_Proc unlock = unlocker;
    void* context = lock_context;
    int locked = locker && unlocker;
    if (locked)
        locker(context);
    TPX_bool r = allocator && liberator;
    allocator = NULL;
    liberator = NULL;
    if (locked)
    {
        locker = NULL;
        unlocker = NULL;
        lock_context = NULL;
        unlock(context);
    }
    return r;
}
