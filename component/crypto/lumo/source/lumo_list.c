/* Parameter lists: the objects, registries and parameters a caller hands to
 * the library, with per-object statuses and properties. */
#include "lumo_internal.h"

#include <string.h>

#define LIST_NODE(l) LUMO_NODE(l)

/* The last result of a list is kept as its LUMO_PID_RESULT property; a null list records nothing. */
void LUMO_ParList_SetLastError(HLUMOLIST list, uint32_t code)
{
    if (list != NULL)
        (void)LUMO_SetDwordProp(LIST_NODE(list), LUMO_PID_RESULT, code);
}

/* Records code on the list and gives the null handle that the object-returning calls use for
   failure. */
static HLUMOLISTOBJ Fail(HLUMOLIST list, uint32_t code)
{
    LUMO_ParList_SetLastError(list, code);
    return NULL;
}

/* Records code on the list and returns it, so a status-returning call can both report and store a
   result in one step. */
static uint32_t Record(HLUMOLIST list, uint32_t code)
{
    LUMO_ParList_SetLastError(list, code);
    return code;
}

/* The kind is the pid's upper half without bit 31; for example, a pid of kind K with caller id 5
   gives K here and 5 from CallerIdOf. */
static uint32_t KindOf(HDATA node)
{
    return DATA_Get_Id(node, NULL) & LUMO_KIND_MASK;
}
static uint32_t CallerIdOf(HDATA node)
{
    return DATA_Get_Id(node, NULL) & LUMO_ID_MASK;
}
static int IsObjectNode(HDATA node)
{
    return LUMO_IsObject(node) == LUMO_ERR_OK;
}

/* These kinds store a caller buffer address as the node's own value, which GetOwnAddress and the
   LUMO_OBJPROP_BUFFER query rely on. */
static int IsBufferedKind(uint32_t kind)
{
    return kind == LUMO_OBJ_BUFFER || kind == LUMO_OBJ_ASSOC_BUFFER || kind == LUMO_OBJ_REG_BUFFER;
}

/* The node's own value, which for buffered kinds is the 8-byte address. */
static int GetOwnAddress(HDATA node, void** out)
{
    /* The first property must be binary and exactly pointer-sized. Its size is checked first and
       then its bytes are copied, so any other value gives 0 and *out is left alone. */
    HPROP value = DATA_Get_First_Prop(node, NULL);
    void* address = NULL;
    if (value == NULL || PROP_Get_Type(value) != tpxt_bin || PROP_Get_Val(value, NULL, 0) != sizeof address ||
        PROP_Get_Val(value, &address, sizeof address) != sizeof address)
        return 0;
    *out = address;
    return 1;
}

int LUMO_GetBufferedObject(HDATA object, LUMO_BufferedObject* out)
{
    /* The four values are gathered in a local, and *out is written only when all of them were
       found, so a partial object never changes the caller's struct. */
    LUMO_BufferedObject o;
    memset(&o, 0, sizeof o);
    if (object == NULL || !GetOwnAddress(object, &o.buffer) ||
        !LUMO_GetDwordProp(object, LUMO_PID_BUFFER_SIZE, &o.size) ||
        !LUMO_GetBinProp(object, LUMO_PID_CALLBACK, &o.callback, sizeof o.callback) ||
        !LUMO_GetPtrProp(object, LUMO_PID_CALLBACK_CONTEXT, &o.context))
        return 0;
    *out = o;
    return 1;
}

/* ---- creating and deleting ------------------------------------------------------- */

uint32_t LUMO_ParList_Create(HLUMOLIST* list)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (list == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* The list is a root node with no parent; objects and parameters become its children. */
    HDATA root = DATA_Add(NULL, NULL, LUMO_PID_LIST, 0, 0);
    if (root == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    *list = (HLUMOLIST)root;
    return LUMO_ERR_OK;
}

uint32_t LUMO_ParList_Delete(HLUMOLIST list)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    /* A null list gives LUMO_ERR_DATA_PROCESSING here, not LUMO_ERR_INVALID_PARAMETER. */
    if (list == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    DATA_Remove(LIST_NODE(list), NULL);
    return LUMO_ERR_OK;
}

uint32_t LUMO_ParList_GetLastError(HLUMOLIST list)
{
    if (list == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* A list on which nothing has been recorded reports LUMO_ERR_OK. */
    uint32_t code = LUMO_ERR_OK;
    (void)LUMO_GetDwordProp(LIST_NODE(list), LUMO_PID_RESULT, &code);
    return code;
}

/* ---- objects ------------------------------------------------------------------------ */

HLUMOLISTOBJ LUMO_ParList_PrepareBufferedObject(HLUMOLIST list, uint32_t kind, uint32_t id, void* buffer, uint32_t size,
                                                pfnLUMO_GetBuffer_CallBack callback, void* context)
{
    /* Only the low 16 bits of id are kept. For example, an id of 0x10005 becomes caller id 5, and
       an id of 0x10000 keeps no bits, so a free pid of that kind is picked instead. */
    TPX_dword pid = kind | (id & LUMO_ID_MASK);
    if ((pid & LUMO_ID_MASK) == 0)
    {
        pid = LUMO_FindUniquePID(LIST_NODE(list), kind);
        if (pid == 0)
            return Fail(list, LUMO_ERR_DATA_PROCESSING);
    }
    /* The node's value is the bytes of the buffer pointer itself, pointer-sized, which
       GetOwnAddress reads back later. */
    HDATA child = DATA_Add(LIST_NODE(list), NULL, pid, (TPX_size_t)&buffer, sizeof buffer);
    if (child == NULL)
        return Fail(list, LUMO_ERR_DATA_PROCESSING);
    /* The size is stored as a plain dword, while the callback and the context are stored as their
       pointer bytes. The status starts as LUMO_ERR_LIB_CODE_HACKED, which is not OK, so an object
       left untouched shows up in NextFailed and in the status query. */
    if (DATA_Add_Prop(child, NULL, LUMO_PID_BUFFER_SIZE, size, sizeof size) == NULL ||
        DATA_Add_Prop(child, NULL, LUMO_PID_CALLBACK, (TPX_size_t)&callback, sizeof callback) == NULL ||
        DATA_Add_Prop(child, NULL, LUMO_PID_CALLBACK_CONTEXT, (TPX_size_t)&context, sizeof context) == NULL ||
        DATA_Add_Prop(child, NULL, LUMO_PID_RESULT, LUMO_ERR_LIB_CODE_HACKED, sizeof(uint32_t)) == NULL)
    {
        /* If any property cannot be added, the half-built node is removed, so the list never holds
           an object missing one of them. */
        DATA_Remove(child, NULL);
        return Fail(list, LUMO_ERR_NOT_ENOUGH_MEMORY);
    }
    LUMO_ParList_SetLastError(list, LUMO_ERR_OK);
    return (HLUMOLISTOBJ)child;
}

static HLUMOLISTOBJ AddBuffered(HLUMOLIST list, uint32_t kind, uint32_t id, void* buffer, uint32_t size,
                                pfnLUMO_GetBuffer_CallBack callback, void* context)
{
    /* A list can only exist once the library is initialised, so recording on
     * it is always possible. */
    LUMO_ParList_SetLastError(list, LUMO_ERR_INVALID_PARAMETER);
    /* Only the list, the buffer and the size are checked; a null callback is stored like any other
       value. */
    if (list == NULL || buffer == NULL || size == 0)
        return NULL;
    if (!LUMO_IsInitialized())
        return Fail(list, LUMO_ERR_NOT_INITIALIZED);
    return LUMO_ParList_PrepareBufferedObject(list, kind, id, buffer, size, callback, context);
}

HLUMOLISTOBJ LUMO_ParList_AddBufferedObject(HLUMOLIST list, uint32_t id, void* buffer, uint32_t size,
                                            pfnLUMO_GetBuffer_CallBack callback, void* context)
{
    return AddBuffered(list, LUMO_OBJ_BUFFER, id, buffer, size, callback, context);
}

HLUMOLISTOBJ LUMO_ParList_AddBufferedReg(HLUMOLIST list, uint32_t id, void* buffer, uint32_t size,
                                         pfnLUMO_GetBuffer_CallBack callback, void* context)
{
    return AddBuffered(list, LUMO_OBJ_REG_BUFFER, id, buffer, size, callback, context);
}

HLUMOLISTOBJ LUMO_ParList_AddObjectHash(HLUMOLIST list, uint32_t id, const void* hash, uint32_t size)
{
    if (list == NULL)
        return NULL;
    if (!LUMO_IsInitialized())
        return Fail(list, LUMO_ERR_NOT_INITIALIZED);
    if (hash == NULL || size == 0)
        return Fail(list, LUMO_ERR_INVALID_PARAMETER);
    /* Unlike buffered objects, only an id of exactly zero asks for a generated pid. */
    TPX_dword pid = LUMO_OBJ_HASH | (id & LUMO_ID_MASK);
    if (id == 0)
    {
        pid = LUMO_FindUniquePID(LIST_NODE(list), LUMO_OBJ_HASH);
        if (pid == 0)
            return Fail(list, LUMO_ERR_DATA_PROCESSING);
    }
    HDATA child = DATA_Add(LIST_NODE(list), NULL, pid, (TPX_size_t)hash, size);
    if (child == NULL)
        return Fail(list, LUMO_ERR_DATA_PROCESSING);
    /* A hash object gets only a status, starting at the same value as buffered objects; its hash
       bytes are the node's own value. */
    if (DATA_Add_Prop(child, NULL, LUMO_PID_RESULT, LUMO_ERR_LIB_CODE_HACKED, sizeof(uint32_t)) == NULL)
    {
        DATA_Remove(child, NULL);
        return Fail(list, LUMO_ERR_DATA_PROCESSING);
    }
    LUMO_ParList_SetLastError(list, LUMO_ERR_OK);
    return (HLUMOLISTOBJ)child;
}

uint32_t LUMO_ParList_SetObjectHashingProp(HLUMOLIST list, HLUMOLISTOBJ object, const void* data, uint32_t size)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (data == NULL || size == 0 || object == NULL)
        return Record(list, LUMO_ERR_INVALID_PARAMETER);
    /* Hashing properties are taken only on file, buffer and hash objects; any other kind is
       refused. */
    uint32_t kind = KindOf(LUMO_NODE(object));
    if (kind != LUMO_OBJ_FILE && kind != LUMO_OBJ_BUFFER && kind != LUMO_OBJ_HASH)
        return Record(list, LUMO_ERR_INVALID_PARAMETER);
    /* Each call adds a new property under a fresh pid derived from LUMO_PID_HASHING_PROP, so
       repeated calls accumulate values instead of replacing one. */
    TPX_dword pid = LUMO_FindUniquePropPID(LUMO_NODE(object), LUMO_PID_HASHING_PROP);
    if (pid == 0 || DATA_Add_Prop(LUMO_NODE(object), NULL, pid, (TPX_size_t)data, size) == NULL)
        return Record(list, LUMO_ERR_DATA_PROCESSING);
    return Record(list, LUMO_ERR_OK);
}

uint32_t LUMO_ParList_SetObjectProp(HLUMOLIST list, HLUMOLISTOBJ object, uint32_t prop_id, const void* data,
                                    uint32_t size)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (data == NULL || size == 0 || object == NULL)
        return Record(list, LUMO_ERR_INVALID_PARAMETER);
    /* The buffer address and callback context are read from the object
     * itself; they are not caller properties and are not replaced here. */
    if (prop_id == LUMO_OBJPROP_BUFFER || prop_id == LUMO_OBJPROP_CONTEXT)
        return Record(list, LUMO_ERR_INVALID_PARAMETER);
    /* The caller id is cut to its low 16 bits, and any old value under that pid is removed before
       the new one is added. If the add then fails, the old value is already gone. */
    TPX_dword pid = LUMO_PID_CALLER_PROP | (prop_id & LUMO_ID_MASK);
    (void)DATA_Remove_Prop_ID(LUMO_NODE(object), NULL, pid);
    if (DATA_Add_Prop(LUMO_NODE(object), NULL, pid, (TPX_size_t)data, size) == NULL)
        return Record(list, LUMO_UNKNOWN_ERROR);
    return Record(list, LUMO_ERR_OK);
}

/* Reads a property value into a caller buffer with the size protocol of
 * LUMO_ParList_GetObjectProp. */
static uint32_t CopyOut(const void* value, uint32_t n, void* buffer, uint32_t* size)
{
    /* A null buffer is a size query: *size receives the value's length and the call succeeds. */
    if (buffer == NULL)
    {
        *size = n;
        return LUMO_ERR_OK;
    }
    /* A short buffer receives nothing; *size is raised to the needed length. For example, a 4-byte
       status with *size 2 gives *size 4 and LUMO_ERR_INVALID_SIZE. */
    if (*size < n)
    {
        *size = n;
        return LUMO_ERR_INVALID_SIZE;
    }
    if (n != 0)
        memcpy(buffer, value, n);
    *size = n;
    return LUMO_ERR_OK;
}

static uint32_t CopyPropOut(HPROP prop, void* buffer, uint32_t* size)
{
    /* Follows the same protocol as CopyOut, but for a property value: lengths that do not fit in
       32 bits are refused, and a short read of the value gives LUMO_ERR_DATA_PROCESSING. */
    TPX_size_t n = PROP_Get_Val(prop, NULL, 0);
    if (n > UINT32_MAX)
        return LUMO_ERR_INVALID_SIZE;
    if (buffer == NULL || *size < n)
    {
        uint32_t result = buffer == NULL ? LUMO_ERR_OK : LUMO_ERR_INVALID_SIZE;
        *size = (uint32_t)n;
        return result;
    }
    if (n != 0 && PROP_Get_Val(prop, buffer, n) != n)
        return LUMO_ERR_DATA_PROCESSING;
    *size = (uint32_t)n;
    return LUMO_ERR_OK;
}

uint32_t LUMO_ParList_GetObjectProp(HLUMOLIST list, HLUMOLISTOBJ object, uint32_t prop_id, void* buffer, uint32_t* size)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (size == NULL || object == NULL)
        return Record(list, LUMO_ERR_INVALID_PARAMETER);
    HDATA node = LUMO_NODE(object);
    /* Any case that finds nothing leaves LUMO_ERR_PROP_NOT_FOUND, which is both returned and
       recorded on the list. */
    uint32_t result = LUMO_ERR_PROP_NOT_FOUND;
    switch (prop_id)
    {
    case LUMO_OBJPROP_STATUS:
    {
        uint32_t status = 0;
        /* Only a failing status is reported; an object whose status is OK answers
           LUMO_ERR_PROP_NOT_FOUND. */
        if (LUMO_GetDwordProp(node, LUMO_PID_RESULT, &status) && status != LUMO_ERR_OK)
            result = CopyOut(&status, sizeof status, buffer, size);
        break;
    }
    case LUMO_OBJPROP_SIGN_POS_2001:
    case LUMO_OBJPROP_SIGN_POS_2012:
    {
        TPX_dword pid = prop_id == LUMO_OBJPROP_SIGN_POS_2001 ? 0x106E0003u : 0x106E0006u;
        HPROP prop = DATA_Find_Prop(node, NULL, pid);
        uint64_t position = 0;
        /* The position must be exactly 8 bytes; a value of another size counts as absent. */
        if (prop != NULL && PROP_Get_Val(prop, &position, sizeof position) == sizeof position)
            result = CopyOut(&position, sizeof position, buffer, size);
        break;
    }
    case LUMO_OBJPROP_BUFFER:
    case LUMO_OBJPROP_CONTEXT:
    {
        void* address = NULL;
        /* These are answered only for buffered kinds, from the node's own value or from its stored
           context pointer. */
        if (IsBufferedKind(KindOf(node)) &&
            (prop_id == LUMO_OBJPROP_BUFFER ? GetOwnAddress(node, &address)
                                            : LUMO_GetPtrProp(node, LUMO_PID_CALLBACK_CONTEXT, &address)))
            result = CopyOut(&address, sizeof address, buffer, size);
        break;
    }
    default:
    {
        HPROP prop = DATA_Find_Prop(node, NULL, LUMO_PID_CALLER_PROP | (prop_id & LUMO_ID_MASK));
        /* Ids above LUMO_ID_MASK are refused here, even though the setter would have stored them
           under their low 16 bits. */
        if (prop != NULL && prop_id <= LUMO_ID_MASK)
            result = CopyPropOut(prop, buffer, size);
        break;
    }
    }
    return Record(list, result);
}

/* ---- walking ----------------------------------------------------------------------------- */

static HDATA NextMatching(HDATA node, int want_object)
{
    /* IsObjectNode gives 0 or 1, so comparing it with want_object makes one walk serve both
       objects and parameters, skipping nodes of the other class. */
    for (; node != NULL; node = DATA_Get_Next(node, NULL))
        if (IsObjectNode(node) == want_object)
            return node;
    return NULL;
}

static HLUMOLISTOBJ Found(HLUMOLIST list, HDATA node)
{
    /* Reaching the end of the children records LUMO_ERR_OBJECT_NOT_FOUND; a null handle is then
       returned. */
    LUMO_ParList_SetLastError(list, node != NULL ? LUMO_ERR_OK : LUMO_ERR_OBJECT_NOT_FOUND);
    return (HLUMOLISTOBJ)node;
}

HLUMOLISTOBJ LUMO_ParList_GetFirstObject(HLUMOLIST list)
{
    if (list == NULL)
        return NULL;
    if (!LUMO_IsInitialized())
        return Fail(list, LUMO_ERR_NOT_INITIALIZED);
    return Found(list, NextMatching(DATA_Get_FirstEx(LIST_NODE(list), NULL, 0), 1));
}

HLUMOLISTOBJ LUMO_ParList_GetNextObject(HLUMOLIST list, HLUMOLISTOBJ object)
{
    if (list == NULL)
        return NULL;
    if (!LUMO_IsInitialized())
        return Fail(list, LUMO_ERR_NOT_INITIALIZED);
    if (object == NULL)
        return Fail(list, LUMO_ERR_INVALID_PARAMETER);
    return Found(list, NextMatching(DATA_Get_Next(LUMO_NODE(object), NULL), 1));
}

HLUMOLISTOBJ LUMO_ParList_GetFirstParam(HLUMOLIST list, HLUMOLISTOBJ object)
{
    if (list == NULL)
        return NULL;
    if (!LUMO_IsInitialized())
        return Fail(list, LUMO_ERR_NOT_INITIALIZED);
    HDATA parent = LIST_NODE(list);
    /* With an object, its own child parameters are walked instead of the list-level ones; a handle
       that is not an object node is refused. */
    if (object != NULL)
    {
        if (!IsObjectNode(LUMO_NODE(object)))
            return Fail(list, LUMO_ERR_OBJECT_NOT_FOUND);
        parent = LUMO_NODE(object);
    }
    return Found(list, NextMatching(DATA_Get_FirstEx(parent, NULL, 0), 0));
}

HLUMOLISTOBJ LUMO_ParList_GetNextParam(HLUMOLIST list, HLUMOLISTOBJ param)
{
    if (list == NULL)
        return NULL;
    if (!LUMO_IsInitialized())
        return Fail(list, LUMO_ERR_NOT_INITIALIZED);
    if (param == NULL)
        return Fail(list, LUMO_ERR_INVALID_PARAMETER);
    return Found(list, NextMatching(DATA_Get_Next(LUMO_NODE(param), NULL), 0));
}

/* The first object from |node| on whose status is present and not OK. */
static HDATA NextFailed(HDATA node, uint32_t* code)
{
    for (; node != NULL; node = DATA_Get_Next(node, NULL))
    {
        uint32_t status = 0;
        /* An object without a status property is skipped, as is one whose status is OK. */
        if (IsObjectNode(node) && LUMO_GetDwordProp(node, LUMO_PID_RESULT, &status) && status != LUMO_ERR_OK)
        {
            if (code != NULL)
                *code = status;
            return node;
        }
    }
    return NULL;
}

uint32_t LUMO_ParList_GetFirstObjectError(HLUMOLIST list, uint32_t* code)
{
    if (list == NULL)
        return 0;
    HDATA failed = NextFailed(DATA_Get_FirstEx(LIST_NODE(list), NULL, 0), code);
    /* The answer is the caller id of the first failing object, or 0 when none fails; *code is
       written only when one is found. */
    return failed != NULL ? CallerIdOf(failed) : 0;
}

static const uint32_t kObjectKinds[] = {LUMO_OBJ_FILE,       LUMO_OBJ_BUFFER,     LUMO_OBJ_HASH,
                                        LUMO_OBJ_TYPE_ASSOC, LUMO_OBJ_ASSOC_FILE, LUMO_OBJ_ASSOC_BUFFER,
                                        LUMO_OBJ_REG_FILE,   LUMO_OBJ_REG_BUFFER};

/* The first object from |from| on (in list order) whose caller id is |id|.
 * A list with many entries is indexed by the tree: each object kind holds
 * at most one entry with a given id, so the answer is the earliest of at
 * most one candidate per kind, found without walking the list. */
static HDATA FindById(HLUMOLIST list, HDATA from, uint32_t id)
{
    /* Ids wider than 16 bits can never match, since caller ids are the low 16 bits of a pid. */
    if (id > LUMO_ID_MASK || from == NULL)
        return NULL;
    TPX_size_t from_rank = 0;
    /* When ranks are available, each kind's entry for id is looked up directly, and the one with
       the smallest rank at or after from is kept. For example, with from at rank 3, a file at rank
       1, a buffer at rank 4 and a hash at rank 7, the buffer is chosen. */
    if (DATA_Get_Rank(from, &from_rank))
    {
        HDATA best = NULL;
        TPX_size_t best_rank = 0;
        for (size_t i = 0; i < sizeof kObjectKinds / sizeof kObjectKinds[0]; ++i)
        {
            TPX_dword path[2] = {kObjectKinds[i] | id, 0};
            HDATA candidate = DATA_Find(LIST_NODE(list), path);
            TPX_size_t rank = 0;
            if (candidate == NULL || !DATA_Get_Rank(candidate, &rank) || rank < from_rank)
                continue;
            if (best == NULL || rank < best_rank)
            {
                best = candidate;
                best_rank = rank;
            }
        }
        return best;
    }
    /* Without a rank for from, the list is walked from there and the first object node with a
       matching caller id is returned. */
    for (HDATA node = from; node != NULL; node = DATA_Get_Next(node, NULL))
        if (IsObjectNode(node) && CallerIdOf(node) == id)
            return node;
    return NULL;
}

uint32_t LUMO_ParList_GetNextObjectError(HLUMOLIST list, uint32_t id, uint32_t* code)
{
    if (list == NULL || id == 0)
        return 0;
    /* Each object with this id is taken in list order, and failed objects are searched from the
       one after it, so the object with id itself is never the answer. */
    for (HDATA start = FindById(list, DATA_Get_FirstEx(LIST_NODE(list), NULL, 0), id); start != NULL;
         start = FindById(list, DATA_Get_Next(start, NULL), id))
    {
        HDATA failed = NextFailed(DATA_Get_Next(start, NULL), code);
        if (failed != NULL)
            return CallerIdOf(failed);
    }
    return 0;
}

HLUMOLISTOBJ LUMO_ParList_GetObject(HLUMOLIST list, uint32_t id, void* buffer, uint32_t* size)
{
    if (list == NULL)
        return NULL;
    if (!LUMO_IsInitialized())
        return Fail(list, LUMO_ERR_NOT_INITIALIZED);
    if (id == 0)
        return Fail(list, LUMO_ERR_INVALID_PARAMETER);
    HDATA node = FindById(list, DATA_Get_FirstEx(LIST_NODE(list), NULL, 0), id);
    if (node == NULL)
        return Fail(list, LUMO_ERR_OBJECT_NOT_FOUND);
    if (size != NULL)
    {
        /* With size given, the object's own value is copied out under the CopyOut protocol. A
           short buffer makes the whole call return null, even though the object exists. */
        uint32_t result = CopyPropOut(DATA_Get_First_Prop(node, NULL), buffer, size);
        if (result != LUMO_ERR_OK)
            return Fail(list, result);
    }
    LUMO_ParList_SetLastError(list, LUMO_ERR_OK);
    return (HLUMOLISTOBJ)node;
}

uint32_t LUMO_ParList_GetObjectId(HLUMOLIST list, HLUMOLISTOBJ object)
{
    if (list == NULL || object == NULL)
    {
        LUMO_ParList_SetLastError(list, LUMO_ERR_INVALID_PARAMETER);
        return 0;
    }
    if (!LUMO_IsInitialized())
        return 0;
    HDATA node = LUMO_NODE(object);
    /* Only an object node that is a direct child of this list has an id here; a parameter or a
       node from another list gives 0 with LUMO_ERR_OBJECT_NOT_FOUND. */
    if (DATA_Get_Dad(node, NULL) != LIST_NODE(list) || !IsObjectNode(node))
    {
        LUMO_ParList_SetLastError(list, LUMO_ERR_OBJECT_NOT_FOUND);
        return 0;
    }
    LUMO_ParList_SetLastError(list, LUMO_ERR_OK);
    return CallerIdOf(node);
}

uint32_t LUMO_ParList_RemoveObjectById(HLUMOLIST list, uint32_t id)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (list == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    int removed = 0;
    HDATA node = DATA_Get_FirstEx(LIST_NODE(list), NULL, 0);
    while (node != NULL)
    {
        /* The next sibling is taken before a possible removal, because the current node is no
           longer walkable once removed. */
        HDATA next = DATA_Get_Next(node, NULL);
        uint32_t kind = KindOf(node);
        /* Every matching object of these five kinds is removed, not just the first; associated
           kinds are never removed by id. */
        if ((kind == LUMO_OBJ_FILE || kind == LUMO_OBJ_BUFFER || kind == LUMO_OBJ_HASH || kind == LUMO_OBJ_REG_FILE ||
             kind == LUMO_OBJ_REG_BUFFER) &&
            id <= LUMO_ID_MASK && CallerIdOf(node) == id)
        {
            DATA_Remove(node, NULL);
            removed = 1;
        }
        node = next;
    }
    return Record(list, removed ? LUMO_ERR_OK : LUMO_ERR_OBJECT_NOT_FOUND);
}

uint32_t LUMO_ParList_RemoveObjectByH(HLUMOLIST list, HLUMOLISTOBJ object)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (list == NULL || object == NULL)
        return Record(list, LUMO_ERR_INVALID_PARAMETER);
    /* Any direct child of the list can be removed this way, parameter or object, since no kind is
       checked. */
    if (DATA_Get_Dad(LUMO_NODE(object), NULL) != LIST_NODE(list))
        return Record(list, LUMO_ERR_OBJECT_NOT_FOUND);
    DATA_Remove(LUMO_NODE(object), NULL);
    return Record(list, LUMO_ERR_OK);
}

/* ---- parameters ----------------------------------------------------------------------------- */

static HLUMOLISTOBJ AddParam(HLUMOLIST list, TPX_dword pid, TPX_size_t value, TPX_size_t size)
{
    /* Parameters are plain children of the list; their pid carries the parameter class in the
       upper half and the caller's id in the low 16 bits. */
    HDATA child = DATA_Add(LIST_NODE(list), NULL, pid, value, size);
    if (child == NULL)
        return Fail(list, LUMO_ERR_DATA_PROCESSING);
    LUMO_ParList_SetLastError(list, LUMO_ERR_OK);
    return (HLUMOLISTOBJ)child;
}

HLUMOLISTOBJ LUMO_ParList_AddStrParam(HLUMOLIST list, uint32_t param_id, const char* text)
{
    if (list == NULL)
        return NULL;
    if (!LUMO_IsInitialized())
        return Fail(list, LUMO_ERR_NOT_INITIALIZED);
    /* A zero param_id is refused; only its low 16 bits are kept in the pid. */
    if (param_id == 0 || text == NULL)
        return Fail(list, LUMO_ERR_INVALID_PARAMETER);
    return AddParam(list, LUMO_PID_STR_PARAM | (param_id & LUMO_ID_MASK), (TPX_size_t)text, 0);
}

HLUMOLISTOBJ LUMO_ParList_AddDWordParam(HLUMOLIST list, uint32_t param_id, uint32_t value)
{
    if (list == NULL)
        return NULL;
    if (!LUMO_IsInitialized())
        return Fail(list, LUMO_ERR_NOT_INITIALIZED);
    if (param_id == 0)
        return Fail(list, LUMO_ERR_INVALID_PARAMETER);
    /* The dword is stored as the node's value itself, four bytes long. */
    return AddParam(list, LUMO_PID_DWORD_PARAM | (param_id & LUMO_ID_MASK), value, sizeof value);
}

HLUMOLISTOBJ LUMO_ParList_AddBinaryPtrParam(HLUMOLIST list, uint32_t param_id, const void* data, uint32_t size)
{
    if (list == NULL)
        return NULL;
    if (!LUMO_IsInitialized())
        return Fail(list, LUMO_ERR_NOT_INITIALIZED);
    /* Binary parameters need data of nonzero size; the node is built from the caller's pointer and
       size. */
    if (param_id == 0 || data == NULL || size == 0)
        return Fail(list, LUMO_ERR_INVALID_PARAMETER);
    return AddParam(list, LUMO_PID_BINARY_PARAM | (param_id & LUMO_ID_MASK), (TPX_size_t)data, size);
}
