/* Library frame: initialisation, result names, and instances over their
 * traits.  Which traits a new instance gets is chosen above the generation
 * units (lumo_generation.c), which build on this one. */
#include "lumo_internal.h"
#include "nv_alloc.h"
#include "swmanager.h"

#include <string.h>

/* ---- result names -------------------------------------------------------- */

typedef struct LumoResultName
{
    /* Result code as callers receive it; LUMO_GetResultName matches it exactly. */
    uint32_t code;
    /* Spelling of the constant's identifier, produced by the stringizing macro below; it points
       into static storage. */
    const char* name;
} LumoResultName;

/* Builds one entry from a single constant: its value and, through the # operator, its own
   spelling, so a name can never differ from its code. */
#define LUMO_NAME(c)                                                                                                   \
    {                                                                                                                  \
        c, #c                                                                                                          \
    }
/* Order carries no meaning because lookup is a linear scan; a code listed twice would report its
   first entry. */
static const LumoResultName kResultNames[] = {
    LUMO_NAME(LUMO_ERR_OK),
    LUMO_NAME(LUMO_ERR_NOT_INITIALIZED),
    LUMO_NAME(LUMO_ERR_CANNOT_CREATE_REG_FILE),
    LUMO_NAME(LUMO_ERR_CANNOT_WRITE_REG_TOMEM),
    LUMO_NAME(LUMO_ERR_CANNOT_OPEN_REG_FILE),
    LUMO_NAME(LUMO_ERR_CANNOT_READ_REG_FILE),
    LUMO_NAME(LUMO_ERR_CANNOT_WRITE_REG_FILE),
    LUMO_NAME(LUMO_ERR_INVALID_REG_FILE),
    LUMO_NAME(LUMO_ERR_INVALID_REG_FILE_VERSION),
    LUMO_NAME(LUMO_ERR_INVALID_REG_FILE_OBJTYPE),
    LUMO_NAME(LUMO_ERR_REG_NOT_FOUND),
    LUMO_NAME(LUMO_ERR_CANNOT_CALC_OBJ_HASH),
    LUMO_NAME(LUMO_ERR_NOT_ALL_OBJECTS_FOUND),
    LUMO_NAME(LUMO_ERR_INVALID_SIGN),
    LUMO_NAME(LUMO_ERR_CANNOT_OPEN_FILE),
    LUMO_NAME(LUMO_ERR_INVALID_BUFFER),
    LUMO_NAME(LUMO_ERR_INVALID_SIZE),
    LUMO_NAME(LUMO_ERR_DATA_PROCESSING),
    LUMO_NAME(LUMO_ERR_INVALID_OBJTYPE),
    LUMO_NAME(LUMO_ERR_ANOTHER_BASE_REG_FOUND),
    LUMO_NAME(LUMO_ERR_LIB_CODE_HACKED),
    LUMO_NAME(LUMO_ERR_CANNOT_CREATE_SIGN),
    LUMO_NAME(LUMO_ERR_HASH_NOT_FOUND),
    LUMO_NAME(LUMO_ERR_CRIPTO_LIB),
    LUMO_NAME(LUMO_ERR_OBJECT_NOT_FOUND),
    LUMO_NAME(LUMO_ERR_CALLBACK_READ_ERROR),
    LUMO_NAME(LUMO_ERR_ANOTHER_REG_FOUND),
    LUMO_NAME(LUMO_ERR_MORE_THAN_ONE_KEY),
    LUMO_NAME(LUMO_ERR_ANOTHER_SIGN_FOUND),
    LUMO_NAME(LUMO_ERR_KEY_NOT_FOUND),
    LUMO_NAME(LUMO_ERR_PROP_NOT_FOUND),
    LUMO_NAME(LUMO_ERR_OUT_OF_RANGE),
    LUMO_NAME(LUMO_ERR_SIGN_NOT_FOUND),
    LUMO_NAME(LUMO_ERR_REGS_NOT_INITIALIZED),
    LUMO_NAME(LUMO_ERR_IO_NOT_INITIALIZED),
    LUMO_NAME(LUMO_ERR_IO_NOT_LOADED),
    LUMO_NAME(LUMO_ERR_INVALID_PARAMETER),
    LUMO_NAME(LUMO_ERR_OBJECTS_NOT_EQUAL),
    LUMO_NAME(LUMO_UNKNOWN_ERROR),
};
#undef LUMO_NAME

/* Returns the identifier text for a listed code, for example LUMO_ERR_OK gives "LUMO_ERR_OK", and
   NULL for any code missing from the table, so callers printing the result must handle NULL. */
const char* LUMO_GetResultName(uint32_t code)
{
    for (size_t i = 0; i < sizeof kResultNames / sizeof kResultNames[0]; ++i)
        if (kResultNames[i].code == code)
            return kResultNames[i].name;
    return NULL;
}

/* ---- allocation and initialisation ------------------------------------------- */

uint32_t LUMO_Initialize_Library(void)
{
    /* Both hooks start null so that, if GetNvAlloc leaves one unset, DATA_Init_Library receives a
       null rather than an indeterminate value. */
    nv_alloc_func_ptr_t alloc = NULL;
    nv_free_func_ptr_t release = NULL;
    GetNvAlloc(&alloc, &release);
    /* Only the data library's refusal fails initialisation; the software manager's status is
       discarded, so success here says nothing about it. */
    if (!DATA_Init_Library(alloc, release))
        return LUMO_ERR_INVALID_PARAMETER;
    (void)SWM_Init_Library(alloc, release);
    return LUMO_ERR_OK;
}

uint32_t LUMO_DeInitialize_Library(void)
{
    return LUMO_ERR_OK;
}

/* Reads the allocator and liberator globals and requires both to be non-null; the entry points in
   this file that check initialisation rely on this test. */
int LUMO_IsInitialized(void)
{
    return allocator != NULL && liberator != NULL;
}

/* Either out-pointer may be NULL to skip that hook; initialisation is not checked, so the values
   handed back may be null. */
void LUMO_GetAlloc(nv_alloc_func_ptr_t* alloc, nv_free_func_ptr_t* release)
{
    if (alloc != NULL)
        *alloc = allocator;
    if (release != NULL)
        *release = liberator;
}

/* Before initialisation there are no hooks; no block can exist then either,
 * so these refuse quietly instead of calling through a null hook. */
void* LUMO_Alloc(int32_t size)
{
    /* A negative size such as -1 yields NULL rather than becoming a huge size_t request; zero
       passes through unchanged, unlike in LUMO_AllocBytes. */
    if (size < 0 || allocator == NULL)
        return NULL;
    return allocator((size_t)size);
}

void LUMO_Free(void* block)
{
    if (liberator != NULL)
        liberator(block);
}

/* Unsigned-size variant that the generation units use for primitives and hashing contexts; there
   is no negative case to refuse. */
void* LUMO_AllocBytes(size_t size)
{
    if (allocator == NULL)
        return NULL;
    /* A zero-byte request still yields a distinct block to release. */
    return allocator(size == 0 ? 1 : size);
}

int LUMO_IsTestBuild(void)
{
    return 0;
}

/* ---- instances ------------------------------------------------------------------ */

const LUMO_GostTraits* LUMO_GetGostTraits(HLUMO instance)
{
    /* A null handle and a node without the traits property both give NULL, which callers turn into
       LUMO_ERR_NO_GOST_TRAITS or a fallback. */
    if (instance == NULL)
        return NULL;
    TPX_size_t address = 0;
    HPROP prop = DATA_Find_Prop(LUMO_NODE(instance), NULL, LUMO_PID_GOST_TRAITS);
    /* The traits pointer is held as the property's integer value; a read returning any size other
       than sizeof(TPX_size_t) counts as missing. */
    if (prop == NULL || PROP_Get_Val(prop, &address, sizeof address) != sizeof address)
        return NULL;
    return (const LUMO_GostTraits*)address;
}

/* Hands back the generation's static signature table, not a new object; the result is NULL when
   the instance has no traits. */
const LUMO_AbstractSignatureTraits* LUMO_CreateSignatureTraits(HLUMO instance)
{
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    return traits != NULL ? traits->GetSignatureTraits() : NULL;
}

/* Dispatches to the generation: the 2001 context keeps the instance so it can reach its generator
   state, while the 2012 one ignores it. */
uint32_t LUMO_CreateHashingContext(HLUMO instance, LUMO_AbstractHashingContext** ctx)
{
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    return traits->CreateHashingContext(instance, ctx);
}

/* Falls back to LUMO_GOST_2001 for a null handle or missing traits, so the result alone can't tell
   a 2001 instance from a handle without traits. */
LUMO_GOST LUMO_GetGostVersion(HLUMO instance)
{
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    return traits != NULL ? traits->GetGostVersion() : LUMO_GOST_2001;
}

/* traits must be non-null, because it is dereferenced for PostInit without a check. */
HLUMO LUMO_Instance_Create_Impl(const LUMO_GostTraits* traits)
{
    /* Creates a root node tagged LUMO_PID_INSTANCE; that node itself serves as the handle. */
    HDATA node = DATA_Add(NULL, NULL, LUMO_PID_INSTANCE, 0, 0);
    if (node == NULL)
        return NULL;
    /* The traits property is added before PostInit because post-initialisation code and every
       later call find the generation through it; if adding fails, short-circuiting skips PostInit. */
    if (DATA_Add_Prop(node, NULL, LUMO_PID_GOST_TRAITS, (TPX_size_t)traits, 0) == NULL ||
        traits->PostInit((HLUMO)node) != LUMO_ERR_OK)
    {
        /* Removing the node also drops any properties PostInit added; the 2001 set-up releases its
           own blocks before reporting failure. */
        DATA_Remove(node, NULL);
        return NULL;
    }
    return (HLUMO)node;
}

/* Removes the node only; each generation's DeleteInstance first frees any blocks it referenced
   through pointer properties, then calls this. */
uint32_t LUMO_Instance_Delete_Impl(HLUMO instance)
{
    DATA_Remove(LUMO_NODE(instance), NULL);
    return LUMO_ERR_OK;
}

/* Checks run in this order: an uninitialised library, then a null handle (a no-op success), then a
   node without traits, which is removed directly. */
uint32_t LUMO_Instance_Delete(HLUMO instance)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (instance == NULL)
        return LUMO_ERR_OK;
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_Instance_Delete_Impl(instance);
    return traits->DeleteInstance(instance);
}

/* There is no initialisation check; a null handle reaches LUMO_GetGostTraits and yields
   LUMO_ERR_NO_GOST_TRAITS. The key points at the generation's static array and must not be freed. */
uint32_t LUMO_GetMasterKey(HLUMO instance, const uint8_t** key, uint32_t* size)
{
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    return traits->GetMasterKey(key, size);
}

/* Unlike LUMO_GetMasterKey, a null handle here gives LUMO_ERR_INVALID_PARAMETER, tested before the
   traits lookup. */
uint32_t LUMO_GetAlgorithmLibraryVersion(HLUMO instance, const char** text)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (instance == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    return traits->GetGostLibraryVersionString(instance, text);
}
