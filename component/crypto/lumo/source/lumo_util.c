/* Shared services of the library: fresh ids, object test, property helpers,
 * registry-root flags, parameter copies and secure zeroing. */
#include "lumo_internal.h"

#include <string.h>

/* ---- fresh ids ----------------------------------------------------------------- */

typedef struct LUMO_UniqueID_CollectStatCtx
{
    /* Bit position of the nibble being chosen in this round: 0, 4, 8 or 12. */
    uint32_t offset;
    /* Count of existing ids for each value of that nibble, among ids whose lower bits match value. */
    uint32_t stats[16];
    /* Nibbles chosen so far, from the lowest up. */
    uint32_t value;
    /* Only the class bits of the source id are kept; ids of other classes are not counted. */
    uint32_t sourcePID;
} LUMO_UniqueID_CollectStatCtx;

static void CountId(LUMO_UniqueID_CollectStatCtx* ctx, TPX_dword pid)
{
    /* Ids of another class, or whose bits below offset differ from those already chosen, cannot
       clash with the new id. */
    if ((pid & LUMO_PID_CLASS_MASK) != (ctx->sourcePID & LUMO_PID_CLASS_MASK))
        return;
    uint32_t id = pid & LUMO_ID_MASK;
    uint32_t low_mask = (1u << ctx->offset) - 1u;
    if ((id & low_mask) != (ctx->value & low_mask))
        return;
    ctx->stats[(id >> ctx->offset) & 0xFu]++;
}

static TPX_size_t CollectNodeStat(HDATA node, void* user_data)
{
    CountId((LUMO_UniqueID_CollectStatCtx*)user_data, DATA_Get_Id(node, NULL));
    return 0;
}

static void CollectPropStat(HDATA node, LUMO_UniqueID_CollectStatCtx* ctx)
{
    for (HPROP prop = DATA_Get_First_Prop(node, NULL); prop != NULL; prop = PROP_Get_Next(prop))
        CountId(ctx, PROP_Get_Id(prop));
}

/* Chooses the id nibble by nibble from the lowest: at each step the smallest
 * nibble under which ids are still free.  Id 0 is never handed out. */
static TPX_dword FindUnique(HDATA parent, TPX_dword source_pid, int over_properties)
{
    if (parent == NULL)
        return 0;
    LUMO_UniqueID_CollectStatCtx* ctx =
        (LUMO_UniqueID_CollectStatCtx*)LUMO_AllocBytes(sizeof(LUMO_UniqueID_CollectStatCtx));
    if (ctx == NULL)
        return 0;
    memset(ctx, 0, sizeof *ctx);
    ctx->sourcePID = source_pid & LUMO_PID_CLASS_MASK;
    TPX_dword result = 0;
    for (ctx->offset = 0; ctx->offset < 16; ctx->offset += 4)
    {
        memset(ctx->stats, 0, sizeof ctx->stats);
        /* While every chosen nibble is zero, id 0 is counted as taken. This pushes the last nibble
           to at least 1, so the result is never 0. */
        if ((ctx->value & ((1u << ctx->offset) - 1u)) == 0)
            ctx->stats[0] = 1;
        if (over_properties)
            CollectPropStat(parent, ctx);
        else
            (void)DATA_For_Each(parent, NULL, 2, CollectNodeStat, ctx);
        /* Ids that share the chosen lower bits and one value of this nibble number 2^(12 - offset)
           in 16 bits: 4096 at offset 0 and 1 at offset 12. A nibble value is full when its count
           reaches that number. */
        uint32_t room = 1u << (12 - ctx->offset);
        uint32_t v = 0;
        /* The smallest nibble value that still has a free id is taken. */
        while (v < 16 && ctx->stats[v] >= room)
            ++v;
        if (v == 16)
            goto done; /* the class is exhausted */
        ctx->value |= v << ctx->offset;
    }
    /* The class bits of the source are joined with the chosen 16 bits. */
    result = ctx->sourcePID | ctx->value;
done:
    LUMO_Free(ctx);
    return result;
}

TPX_dword LUMO_FindUniquePID(HDATA parent, TPX_dword source_pid)
{
    return FindUnique(parent, source_pid, 0);
}

TPX_dword LUMO_FindUniquePropPID(HDATA node, TPX_dword source_pid)
{
    return FindUnique(node, source_pid, 1);
}

/* ---- objects ---------------------------------------------------------------------- */

static const uint32_t ObjectIds[] = {
    LUMO_OBJ_FILE,       LUMO_OBJ_BUFFER,       LUMO_OBJ_HASH,     LUMO_OBJ_TYPE_ASSOC,
    LUMO_OBJ_ASSOC_FILE, LUMO_OBJ_ASSOC_BUFFER, LUMO_OBJ_REG_FILE, LUMO_OBJ_REG_BUFFER,
};

/* Returns LUMO_ERR_OK when the node's kind is one of the eight object kinds. It returns
   LUMO_ERR_INVALID_PARAMETER for any other kind and for null. */
uint32_t LUMO_IsObject(HDATA node)
{
    if (node == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    uint32_t kind = DATA_Get_Id(node, NULL) & LUMO_KIND_MASK;
    for (size_t i = 0; i < sizeof ObjectIds / sizeof ObjectIds[0]; ++i)
        if (ObjectIds[i] == kind)
            return LUMO_ERR_OK;
    return LUMO_ERR_INVALID_PARAMETER;
}

/* ---- properties --------------------------------------------------------------------- */

HPROP LUMO_AddOrSetProperty(HDATA node, const TPX_dword* path, TPX_dword pid, TPX_size_t value, TPX_dword size)
{
    /* The existing property is updated in place; a new one is added only when none has this pid. */
    HPROP prop = DATA_Find_Prop(node, path, pid);
    if (prop != NULL)
        return PROP_Set_Val2(prop, value, size, NULL) ? prop : NULL;
    return DATA_Add_Prop(node, path, pid, value, size);
}

/* Returns a new copy of a non-array string or binary property, which the caller frees with
   LUMO_Free. Empty values, and values too large for the 32-bit size, give NULL. */
uint8_t* LUMO_GetPropValueAsString(HPROP prop, uint32_t* size)
{
    if (!LUMO_IsInitialized() || prop == NULL)
        return NULL;
    TPX_TYPE type = PROP_Get_Type(prop);
    if (type != tpxt_str && type != tpxt_bin)
        return NULL;
    if (PROP_Get_Id(prop) & TPX_ARRAY_BIT)
        return NULL;
    TPX_size_t n = PROP_Get_Val(prop, NULL, 0);
    if (n == 0 || n > UINT32_MAX)
        return NULL;
    uint8_t* copy = (uint8_t*)LUMO_AllocBytes(n);
    if (copy == NULL)
        return NULL;
    if (PROP_Get_Val(prop, copy, n) != n)
    {
        LUMO_Free(copy);
        return NULL;
    }
    if (size != NULL)
        *size = (uint32_t)n;
    return copy;
}

int LUMO_GetDwordProp(HDATA node, TPX_dword pid, uint32_t* out)
{
    HPROP prop = DATA_Find_Prop(node, NULL, pid);
    uint32_t value = 0;
    /* The stored size must be exactly 4 bytes, and *out is left unchanged on failure. */
    if (prop == NULL || PROP_Get_Val(prop, NULL, 0) != sizeof value ||
        PROP_Get_Val(prop, &value, sizeof value) != sizeof value)
        return 0;
    *out = value;
    return 1;
}

int LUMO_GetBinProp(HDATA node, TPX_dword pid, void* out, uint32_t size)
{
    HPROP prop = DATA_Find_Prop(node, NULL, pid);
    /* The property must be binary and exactly size bytes long; with size 0 the call succeeds
       without copying. */
    if (prop == NULL || PROP_Get_Type(prop) != tpxt_bin || PROP_Get_Val(prop, NULL, 0) != size)
        return 0;
    return size == 0 || PROP_Get_Val(prop, out, size) == size;
}

int LUMO_GetPtrProp(HDATA node, TPX_dword pid, void** out)
{
    /* The pointer is stored as the raw bytes of the pointer value. */
    void* address = NULL;
    if (!LUMO_GetBinProp(node, pid, &address, sizeof address))
        return 0;
    *out = address;
    return 1;
}

int LUMO_DupBinProp(HDATA node, TPX_dword pid, uint8_t** out, uint32_t* size)
{
    HPROP prop = DATA_Find_Prop(node, NULL, pid);
    if (prop == NULL || PROP_Get_Type(prop) != tpxt_bin)
        return 0;
    TPX_size_t n = PROP_Get_Val(prop, NULL, 0);
    /* An empty property succeeds with a NULL copy and size 0, so callers must not take NULL as
       failure here. */
    if (n == 0)
    {
        *out = NULL;
        *size = 0;
        return 1;
    }
    uint8_t* copy = (uint8_t*)LUMO_AllocBytes(n);
    if (copy == NULL)
        return 0;
    if (PROP_Get_Val(prop, copy, n) != n)
    {
        LUMO_Free(copy);
        return 0;
    }
    *out = copy;
    *size = (uint32_t)n;
    return 1;
}

uint32_t LUMO_SetBinProp(HDATA node, TPX_dword pid, const void* data, uint32_t size)
{
    /* The data address is passed as the value, with size giving its length. */
    return LUMO_AddOrSetProperty(node, NULL, pid, (TPX_size_t)data, size) != NULL ? LUMO_ERR_OK : LUMO_UNKNOWN_ERROR;
}

uint32_t LUMO_SetDwordProp(HDATA node, TPX_dword pid, uint32_t value)
{
    return LUMO_AddOrSetProperty(node, NULL, pid, value, sizeof value) != NULL ? LUMO_ERR_OK : LUMO_UNKNOWN_ERROR;
}

/* ---- registry roots ------------------------------------------------------------------- */

void LUMO_SetIsSpecialProp(HDATA root, int special)
{
    /* The flag is the presence of an empty property, so setting or clearing it twice has no
       further effect. */
    HPROP prop = DATA_Find_Prop(root, NULL, LUMO_PID_REG_IS_SPECIAL);
    if (special && prop == NULL)
        (void)DATA_Add_Prop(root, NULL, LUMO_PID_REG_IS_SPECIAL, 0, 0);
    else if (!special && prop != NULL)
        (void)DATA_Remove_Prop_ID(root, NULL, LUMO_PID_REG_IS_SPECIAL);
}

void LUMO_SetObjTypeProp(HDATA root, uint32_t object_type)
{
    /* An existing object type is never overwritten. */
    if (DATA_Find_Prop(root, NULL, LUMO_PID_REG_OBJ_TYPE) == NULL)
        (void)DATA_Add_Prop(root, NULL, LUMO_PID_REG_OBJ_TYPE, object_type, sizeof object_type);
}

/* Copies each non-object child's first property onto type_node. Bits 16 to 23 of the child's id
   choose the copy: 1 for a 32-bit value, 2 or 3 for string or binary bytes. Any other code stops
   the copy with an error, and properties added before that stay on the node. */
uint32_t LUMO_SaveParamsToTypeNode(HLUMOLIST list, HDATA type_node)
{
    if (list == NULL)
        return LUMO_ERR_OK;
    for (HDATA child = DATA_Get_FirstEx(LUMO_NODE(list), NULL, 0); child != NULL; child = DATA_Get_Next(child, NULL))
    {
        if (LUMO_IsObject(child) == LUMO_ERR_OK)
            continue;
        TPX_dword pid = DATA_Get_Id(child, NULL);
        HPROP value = DATA_Get_First_Prop(child, NULL);
        switch ((pid >> 16) & 0xFFu)
        {
        case 1:
        {
            uint32_t v = 0;
            if (PROP_Get_Val(value, &v, sizeof v) != sizeof v ||
                DATA_Add_Prop(type_node, NULL, pid, v, sizeof v) == NULL)
                return LUMO_ERR_INVALID_PARAMETER;
            break;
        }
        case 2:
        case 3:
        {
            uint32_t size = 0;
            uint8_t* bytes = LUMO_GetPropValueAsString(value, &size);
            if (bytes == NULL)
                return LUMO_ERR_INVALID_PARAMETER;
            /* A string is stored up to its terminator, binary data as it is. */
            HPROP added =
                DATA_Add_Prop(type_node, NULL, pid, (TPX_size_t)bytes, TPX_PID_TYPE(pid) == tpxt_str ? 0 : size);
            LUMO_Free(bytes);
            if (added == NULL)
                return LUMO_ERR_INVALID_PARAMETER;
            break;
        }
        default:
            return LUMO_ERR_INVALID_PARAMETER;
        }
    }
    return LUMO_ERR_OK;
}

/* ---- memory --------------------------------------------------------------------------- */

static void* (*volatile lumo_memset)(void*, int, size_t) = memset;

void LUMO_SecureZeroMemory(void* bytes, uint32_t size)
{
    if (bytes != NULL && size != 0)
        lumo_memset(bytes, 0, size);
}
