/* Stream-wrapper manager and its raw-data wrapper. */
#include "swmanager.h"

#include <string.h>

/* Allocation hooks shared by every manager and wrapper here. They are installed by the init calls
   and cleared by SWM_Deinit_Library, and SWAlloc returns null while no allocator is installed. */
nv_alloc_func_ptr_t SWAllocator = NULL;
nv_free_func_ptr_t SWLiberator = NULL;
/* Optional lock pair and its context. SWM_Init_LibraryEx sets them only when both procs are given,
   and SWM_Deinit_Library runs under them before clearing them. */
static TPX_Lock_Proc swLocker = NULL;
static TPX_Lock_Proc swUnlocker = NULL;
static void* swLockContext = NULL;
/* Default manager, created on first use when a prepare call gets a null base.
   SWM_Shut_Down_Library(NULL) releases it. */
static SWManager* gpSWManager = NULL;

/* Magic that opens each wrapper header. SWWriteProc writes the same four bytes followed by two
   zero id bytes. */
static const uint8_t kSWMagic[4] = {'N', 'V', 's', 'w'};

/* Blocks come back zero-filled, so each wrapper, vtable, context and table row starts with null
   pointers and zero counts, levels and header flags. */
static void* SWAlloc(size_t size)
{
    if (SWAllocator == NULL)
        return NULL;
    void* block = SWAllocator(size);
    if (block != NULL)
        memset(block, 0, size);
    return block;
}

/* Null blocks are skipped, so constructor failure paths can free all three allocations without
   checking which of them succeeded. */
static void SWFree(void* block)
{
    if (block != NULL && SWLiberator != NULL)
        SWLiberator(block);
}

/* ---- library ------------------------------------------------------------------------ */

static TPX_bool InstallHooks(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t release)
{
    /* Both hooks are required. A second install succeeds only with the identical pair, so repeated
       init calls are harmless but a change of allocator while one is set is refused. */
    if (alloc == NULL || release == NULL)
        return 0;
    if ((SWAllocator != NULL && SWAllocator != alloc) || (SWLiberator != NULL && SWLiberator != release))
        return 0;
    SWAllocator = alloc;
    SWLiberator = release;
    return 1;
}

TPX_bool SWM_Init_Library(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t release)
{
    return InstallHooks(alloc, release);
}

TPX_bool SWM_Init_LibraryEx(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t release, TPX_Lock_Proc lock,
                            TPX_Lock_Proc unlock, void* context)
{
    /* Without a full lock pair the hooks are installed unlocked, and a lock pair stored earlier
       stays in place. */
    if (lock == NULL || unlock == NULL)
        return InstallHooks(alloc, release);
    lock(context);
    TPX_bool result = InstallHooks(alloc, release);
    /* The lock pair is stored even when installing the hooks failed. */
    swLocker = lock;
    swUnlocker = unlock;
    swLockContext = context;
    unlock(context);
    return result;
}

TPX_bool SWM_Deinit_Library(void)
{
    /* The unlock proc and its context are copied first because the globals are cleared before
       unlocking. The result is 1 only if both hooks were installed. */
    TPX_Lock_Proc unlock = swUnlocker;
    void* context = swLockContext;
    if (swLocker != NULL)
        swLocker(context);
    TPX_bool result = SWAllocator != NULL && SWLiberator != NULL;
    SWAllocator = NULL;
    SWLiberator = NULL;
    swLocker = NULL;
    swUnlocker = NULL;
    swLockContext = NULL;
    if (unlock != NULL)
        unlock(context);
    return result;
}

/* ---- raw-data wrapper ---------------------------------------------------------------------- */

static SWManager* ManagerOf(void* user_data)
{
    /* user_data for the buffer procs is an SWM_Info whose pSWMHandle names the manager. A null
       user_data yields no manager, and the proc then fails. */
    return user_data != NULL ? ((SWM_Info*)user_data)->pSWMHandle : NULL;
}

/* Reads exactly |size| bytes through |proc| unless the data ends. */
static TPX_bool ReadFully(Buffer_Proc proc, uint8_t* buffer, TPX_dword size, TPX_dword* got, void* user_data)
{
    *got = 0;
    /* Loops because the sibling proc may return fewer bytes than asked. A zero-byte result ends
       the loop with success and *got short, which the caller must check; for example, asking 6 and
       getting 4 then 0 leaves *got at 4. */
    while (*got < size)
    {
        TPX_dword n = 0;
        if (!proc(buffer + *got, size - *got, &n, user_data))
            return 0;
        if (n == 0)
            break;
        *got += n;
    }
    return 1;
}

static TPX_bool SWLoadBuffer(SWManager* manager, SWContext* ctx, void* buffer, TPX_dword size, TPX_dword* count,
                             void* user_data)
{
    while (!ctx->m_bHeaderProcessed)
    {
        uint8_t header[SW_HEADER_SIZE];
        TPX_dword got = 0;
        /* The header is SW_HEADER_SIZE bytes: the magic, then a little-endian 16-bit id from bytes
           4 and 5. A short header or wrong magic fails the read. */
        if (!ReadFully(ctx->m_pSiblingProc, header, sizeof header, &got, user_data) || got != sizeof header ||
            memcmp(header, kSWMagic, 4) != 0)
            return 0;
        uint32_t id = header[4] | ((uint32_t)header[5] << 8);
        if (id == SW_RAWDATA_ID || id == SW_RAWDATA_ALT_ID)
        {
            /* The flag is set once, so the header is consumed only at the start of the stream and
               later reads go straight to the sibling proc. */
            ctx->m_bHeaderProcessed = 1;
            break;
        }
        /* Another wrapper would take over the stream from here.  None exists
         * besides raw data, so attaching fails and so does the read. */
        (void)manager->lpVtbl->SWMAttachSW(manager, id, SW_RAWDATA_ID, header, sizeof header, user_data);
        return 0;
    }
    return ctx->m_pSiblingProc(buffer, size, count, user_data);
}

static TPX_bool SWReadProc(void* buffer, TPX_dword size, TPX_dword* count, void* user_data)
{
    /* count is zeroed first so that a failure reports no bytes. */
    SWManager* manager = ManagerOf(user_data);
    if (manager == NULL || count == NULL)
        return 0;
    *count = 0;
    /* Enter and leave bracket the call, so the current level is one higher while this proc runs
       and the context is looked up at that level, which Prepare set to row index plus one. Leave
       runs on every path after enter, keeping the level balanced. */
    manager->lpVtbl->SWMEnterBufferProc(manager);
    SWContext* ctx = manager->lpVtbl->SWMGetContext(manager, SW_RAWDATA_ID);
    TPX_bool ok =
        ctx != NULL && ctx->m_pSiblingProc != NULL && SWLoadBuffer(manager, ctx, buffer, size, count, user_data);
    manager->lpVtbl->SWMLeaveBufferProc(manager);
    return ok;
}

static TPX_bool SWWriteProc(void* buffer, TPX_dword size, TPX_dword* count, void* user_data)
{
    SWManager* manager = ManagerOf(user_data);
    if (manager == NULL || count == NULL)
        return 0;
    *count = 0;
    manager->lpVtbl->SWMEnterBufferProc(manager);
    SWContext* ctx = manager->lpVtbl->SWMGetContext(manager, SW_RAWDATA_ID);
    TPX_bool ok = ctx != NULL && ctx->m_pSiblingProc != NULL;
    /* On the first call a six-byte header, the magic and then id 0, goes to the sibling ahead of
       the data. The flag is set only if the sibling took all six bytes, so a short write sends the
       header again on the next call. */
    if (ok && !ctx->m_bHeaderProcessed)
    {
        uint8_t header[SW_HEADER_SIZE] = {'N', 'V', 's', 'w', 0, 0};
        TPX_dword accepted = 0;
        ok = ctx->m_pSiblingProc(header, sizeof header, &accepted, user_data) && accepted == sizeof header;
        ctx->m_bHeaderProcessed = ok;
    }
    if (ok)
        ok = ctx->m_pSiblingProc(buffer, size, count, user_data);
    manager->lpVtbl->SWMLeaveBufferProc(manager);
    return ok;
}

static uint32_t SWAddRef(SWControl* self)
{
    return ++self->m_cRef;
}

static uint32_t SWRelease(SWControl* self)
{
    /* When the count reaches zero, the context's buffer, the context, the vtable and the control
       are each freed through SWFree. */
    if (--self->m_cRef != 0)
        return self->m_cRef;
    if (self->m_pSWContext != NULL)
        SWFree(self->m_pSWContext->m_pBuffer);
    SWFree(self->m_pSWContext);
    SWFree(self->lpVtbl);
    SWFree(self);
    return 0;
}

static uint32_t SWGetId(SWControl* self)
{
    (void)self;
    /* Every wrapper built here reports SW_RAWDATA_ID, whichever proc it carries. */
    return SW_RAWDATA_ID;
}

static int SWAcceptBuffer(SWControl* self, SWManager* manager, const uint8_t* buffer, uint32_t size, void* user_data)
{
    (void)self;
    (void)manager;
    (void)buffer;
    (void)size;
    (void)user_data;
    return 1; /* raw data accepts any buffer */
}

static SWControl* NewRawWrapper(Buffer_Proc read_proc, Buffer_Proc write_proc);

static int SWCreateInstance(SWControl* self, SWManager* manager, SWControl** out)
{
    (void)manager;
    if (out == NULL)
        return 0;
    *out = NewRawWrapper(self->m_pSWContext->m_pReadProc, self->m_pSWContext->m_pWriteProc);
    return *out != NULL;
}

static int SWDuplicate(SWControl* self, SWControl** out)
{
    if (out == NULL)
        return 0;
    SWControl* copy = NewRawWrapper(self->m_pSWContext->m_pReadProc, self->m_pSWContext->m_pWriteProc);
    if (copy == NULL)
        return 0;
    /* The vtable belongs to each wrapper, so copying these two entries gives the copy the source's
       accept and create behaviour without touching the source. */
    copy->lpVtbl->SWAcceptBuffer = self->lpVtbl->SWAcceptBuffer;
    copy->lpVtbl->SWCreateInstance = self->lpVtbl->SWCreateInstance;
    *out = copy;
    return 1;
}

static SWControl* NewRawWrapper(Buffer_Proc read_proc, Buffer_Proc write_proc)
{
    /* Each wrapper owns its own vtable and context, and SWRelease frees all three together. */
    SWControl* control = (SWControl*)SWAlloc(sizeof(SWControl));
    SWControlVtbl* vtbl = (SWControlVtbl*)SWAlloc(sizeof(SWControlVtbl));
    SWContext* ctx = (SWContext*)SWAlloc(sizeof(SWContext));
    if (control == NULL || vtbl == NULL || ctx == NULL)
    {
        SWFree(control);
        SWFree(vtbl);
        SWFree(ctx);
        return NULL;
    }
    vtbl->AddRef = SWAddRef;
    vtbl->Release = SWRelease;
    vtbl->SWGetId = SWGetId;
    vtbl->SWAcceptBuffer = SWAcceptBuffer;
    vtbl->SWCreateInstance = SWCreateInstance;
    vtbl->SWDuplicate = SWDuplicate;
    ctx->m_pReadProc = read_proc;
    ctx->m_pWriteProc = write_proc;
    control->m_cRef = 1;
    control->m_pSWContext = ctx;
    control->lpVtbl = vtbl;
    return control;
}

/* ---- manager ----------------------------------------------------------------------------- */

static uint32_t SWMAddRef(SWManager* self)
{
    return ++self->m_cRef;
}

static uint32_t SWMRelease(SWManager* self)
{
    if (--self->m_cRef != 0)
        return self->m_cRef;
    /* The last row is the SW_TABLE_END sentinel and holds no control, so only the rows before it
       are released. Rows() subtracts one for the same reason. */
    for (uint32_t i = 0; i + 1 < self->m_nSWTableCount; ++i)
        self->m_pSWTable[i].m_piSWControl->lpVtbl->Release(self->m_pSWTable[i].m_piSWControl);
    SWFree(self->m_pSWTable);
    SWFree(self->lpVtbl);
    SWFree(self);
    return 0;
}

static uint32_t Rows(const SWManager* self)
{
    return self->m_nSWTableCount - 1;
}

static int SWMIsSWRegistered(SWManager* self, uint32_t id)
{
    for (uint32_t i = 0; i < Rows(self); ++i)
        if (self->m_pSWTable[i].m_nSWId == id)
            return 1;
    return 0;
}

static SWContext* ContextAtLevel(SWManager* self, uint32_t id, uint32_t level)
{
    /* Returns the first row that matches both id and level. Rows at level 0 are the ones Prepare
       left out of the chain. */
    for (uint32_t i = 0; i < Rows(self); ++i)
    {
        SWContext* ctx = self->m_pSWTable[i].m_piSWControl->m_pSWContext;
        if (self->m_pSWTable[i].m_nSWId == id && ctx->m_nLevel == level)
            return ctx;
    }
    return NULL;
}

static SWContext* SWMGetContext(SWManager* self, uint32_t id)
{
    /* The current level is the nesting depth of buffer procs, so each proc finds the context
       assigned to its own place in the chain. */
    return ContextAtLevel(self, id, self->m_nCurrLevel);
}

/* Moves the wrapper at |level| (other than |except|) and everything below
 * it one level down, making room for a wrapper inserted at |level|. */
static void FindSiblingControl(SWManager* self, uint32_t level, const SWContext* except)
{
    for (uint32_t i = 0; i < Rows(self); ++i)
    {
        SWContext* ctx = self->m_pSWTable[i].m_piSWControl->m_pSWContext;
        if (ctx != except && ctx->m_nLevel == level)
        {
            /* Recursion shifts the deeper wrapper first and stops at the first free level. For
               example, with wrappers at 2 and 3 and a new one going to 2, the one at 3 moves to 4
               and then the one at 2 moves to 3. */
            FindSiblingControl(self, level + 1, except);
            ctx->m_nLevel = level + 1;
            return;
        }
    }
}

static int SWMAttachSW(SWManager* self, uint32_t new_id, uint32_t old_id, const uint8_t* buffer, uint32_t size,
                       void* user_data)
{
    /* The new wrapper goes one level deeper than the old_id context at the current level, then
       inspects the header bytes through SWAcceptBuffer. */
    SWContext* old_ctx = SWMGetContext(self, old_id);
    if (old_ctx == NULL)
        return 0;
    SWControl* control = NULL;
    /* The last matching row wins. Because SWMAdvise puts rows in front, that is the earliest
       registration. */
    for (uint32_t i = 0; i < Rows(self); ++i)
        if (self->m_pSWTable[i].m_nSWId == new_id)
            control = self->m_pSWTable[i].m_piSWControl;
    if (control == NULL)
        return 0;
    /* A wrapper already placed in the chain is not moved. A new instance is added to the table and
       used instead. */
    if (control->m_pSWContext->m_nLevel != 0)
    {
        SWControl* fresh = NULL;
        if (!control->lpVtbl->SWCreateInstance(control, self, &fresh))
            return 0;
        if (!SWMAdvise(self, fresh))
        {
            fresh->lpVtbl->Release(fresh);
            return 0;
        }
        /* SWMAdvise took its own reference, so dropping the creation reference leaves the table as
           sole owner. */
        fresh->lpVtbl->Release(fresh); /* the table holds it now */
        control = fresh;
    }
    uint32_t level = old_ctx->m_nLevel + 1;
    FindSiblingControl(self, level, control->m_pSWContext);
    control->m_pSWContext->m_nLevel = level;
    return control->lpVtbl->SWAcceptBuffer(control, self, buffer, size, user_data);
}

static void SWMEnterBufferProc(SWManager* self)
{
    ++self->m_nCurrLevel;
}
static void SWMLeaveBufferProc(SWManager* self)
{
    /* Calls come in pairs, and the level never drops below zero. */
    if (self->m_nCurrLevel != 0)
        --self->m_nCurrLevel;
}

SWManager* SWM_Create_Manager(void)
{
    SWManager* manager = (SWManager*)SWAlloc(sizeof(SWManager));
    SWManagerVtbl* vtbl = (SWManagerVtbl*)SWAlloc(sizeof(SWManagerVtbl));
    /* The table starts with only the sentinel row, so m_nSWTableCount is always one more than the
       number of wrappers. */
    SWDescriptor* table = (SWDescriptor*)SWAlloc(sizeof(SWDescriptor));
    if (manager == NULL || vtbl == NULL || table == NULL)
    {
        SWFree(manager);
        SWFree(vtbl);
        SWFree(table);
        return NULL;
    }
    vtbl->AddRef = SWMAddRef;
    vtbl->Release = SWMRelease;
    vtbl->SWMIsSWRegistered = SWMIsSWRegistered;
    vtbl->SWMGetContext = SWMGetContext;
    vtbl->SWMAttachSW = SWMAttachSW;
    vtbl->SWMEnterBufferProc = SWMEnterBufferProc;
    vtbl->SWMLeaveBufferProc = SWMLeaveBufferProc;
    table[0].m_nSWId = SW_TABLE_END;
    manager->m_cRef = 1;
    manager->m_pSWTable = table;
    manager->m_nSWTableCount = 1;
    manager->lpVtbl = vtbl;
    return manager;
}

void SWM_Shut_Down_Library(SWManager* manager)
{
    if (manager == NULL)
    {
        manager = gpSWManager;
        /* The global is cleared before the release, so the next prepare with a null base creates a
           new default manager. */
        gpSWManager = NULL;
    }
    if (manager != NULL)
        manager->lpVtbl->Release(manager);
}

int SWMAdvise(SWManager* manager, SWControl* wrapper)
{
    if (manager == NULL || wrapper == NULL)
        return 0;
    /* The table is copied into a block one row larger, with the new wrapper in front and the
       sentinel still last. For example, a count of 2 (one wrapper plus sentinel) becomes 3, with
       the new wrapper at row 0. On allocation failure the table is unchanged and no reference is
       taken. */
    SWDescriptor* table = (SWDescriptor*)SWAlloc(sizeof(SWDescriptor) * (manager->m_nSWTableCount + 1));
    if (table == NULL)
        return 0;
    table[0].m_nSWId = wrapper->lpVtbl->SWGetId(wrapper);
    table[0].m_piSWControl = wrapper;
    memcpy(table + 1, manager->m_pSWTable, sizeof(SWDescriptor) * manager->m_nSWTableCount);
    SWFree(manager->m_pSWTable);
    manager->m_pSWTable = table;
    manager->m_nSWTableCount++;
    wrapper->lpVtbl->AddRef(wrapper);
    return 1;
}

static int Register(SWManager* manager, Buffer_Proc read_proc, Buffer_Proc write_proc)
{
    SWControl* wrapper = NewRawWrapper(read_proc, write_proc);
    if (wrapper == NULL)
        return 0;
    int ok = SWMAdvise(manager, wrapper);
    /* The table's reference keeps the wrapper alive. If SWMAdvise failed, this release frees it. */
    wrapper->lpVtbl->Release(wrapper);
    return ok;
}

int SWM_Register_UnRawData(SWManager* manager)
{
    /* Registers a wrapper that carries only SWReadProc; SWM_Register_RawData registers one that
       carries only SWWriteProc. */
    return Register(manager, SWReadProc, NULL);
}
int SWM_Register_RawData(SWManager* manager)
{
    return Register(manager, NULL, SWWriteProc);
}

SWManager* SWMCreateInstance(SWManager* old)
{
    /* A null old gives an empty manager. On any failure the partly built manager is released and
       null returned. */
    SWManager* manager = SWM_Create_Manager();
    if (manager == NULL || old == NULL)
        return manager;
    /* Advise puts rows in front, so walk the old table from its end. */
    for (uint32_t i = Rows(old); i-- > 0;)
    {
        SWControl* copy = NULL;
        SWControl* source = old->m_pSWTable[i].m_piSWControl;
        if (!source->lpVtbl->SWDuplicate(source, &copy) || !SWMAdvise(manager, copy))
        {
            if (copy != NULL)
                copy->lpVtbl->Release(copy);
            manager->lpVtbl->Release(manager);
            return NULL;
        }
        copy->lpVtbl->Release(copy);
    }
    return manager;
}

static SWManager* BaseManager(SWManager* base)
{
    if (base != NULL)
        return base;
    if (gpSWManager == NULL)
        gpSWManager = SWM_Create_Manager();
    return gpSWManager;
}

static SWManager* Prepare(SWManager* base, const SWM_StreamInfo* source, SWM_StreamInfo* destination, int writing)
{
    base = BaseManager(base);
    if (base == NULL || source == NULL || destination == NULL)
        return NULL;
    /* The base must have a raw wrapper with the needed proc, and one is registered if not. All
       later changes go to a duplicate, so the base's contexts never get levels or sibling procs. */
    int has_raw = 0;
    for (uint32_t i = 0; i < Rows(base); ++i)
    {
        SWContext* ctx = base->m_pSWTable[i].m_piSWControl->m_pSWContext;
        if (base->m_pSWTable[i].m_nSWId == SW_RAWDATA_ID &&
            (writing ? ctx->m_pWriteProc != NULL : ctx->m_pReadProc != NULL))
            has_raw = 1;
    }
    if (!has_raw && !(writing ? SWM_Register_RawData(base) : SWM_Register_UnRawData(base)))
        return NULL;
    SWManager* work = SWMCreateInstance(base);
    if (work == NULL)
        return NULL;
    uint32_t rows = Rows(work);
    destination->m_pProc = NULL;
    for (uint32_t i = 0; i < rows; ++i)
    {
        SWContext* ctx = work->m_pSWTable[i].m_piSWControl->m_pSWContext;
        if (writing)
        {
            /* Writing chains every row: row i gets level i+1 and forwards to the next row's write
               proc, the last row forwards to the source proc, and the caller writes through row 0.
               With two rows, row 0 at level 1 feeds row 1's write proc, and row 1 at level 2 feeds
               the source. */
            ctx->m_nLevel = i + 1;
            ctx->m_pSiblingProc =
                i + 1 < rows ? work->m_pSWTable[i + 1].m_piSWControl->m_pSWContext->m_pWriteProc : source->m_pProc;
            if (i == 0)
                destination->m_pProc = ctx->m_pWriteProc;
        }
        else if (work->m_pSWTable[i].m_nSWId == SW_RAWDATA_ID && ctx->m_pReadProc != NULL &&
                 destination->m_pProc == NULL)
        {
            /* Reading uses only the first raw row with a read proc, at level i+1 and fed directly
               by the source. Every other row gets level 0, so no level lookup finds it. */
            ctx->m_nLevel = i + 1;
            ctx->m_pSiblingProc = source->m_pProc;
            destination->m_pProc = ctx->m_pReadProc;
        }
        else
        {
            ctx->m_nLevel = 0;
        }
    }
    /* With no proc found there is no chain, so the duplicate is released and null returned.
       Otherwise the caller receives the duplicate holding its single reference. */
    if (destination->m_pProc == NULL)
    {
        work->lpVtbl->Release(work);
        return NULL;
    }
    return work;
}

SWManager* SWM_Prepare_To_Read(SWManager* base, const SWM_StreamInfo* source, SWM_StreamInfo* destination)
{
    return Prepare(base, source, destination, 0);
}

SWManager* SWM_Prepare_To_Write(SWManager* base, const SWM_StreamInfo* source, SWM_StreamInfo* destination)
{
    return Prepare(base, source, destination, 1);
}
