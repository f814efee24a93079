/* Checking objects against a prepared registry set: an object is vouched
 * for when its hash is an entry of a prepared hash registry of an associated
 * object type (signed-by 1), or when it carries an embedded signature that
 * verifies with a key of the operable key registries, the NV key registry
 * or the master key (signed-by 2).
 *
 * The check works on a working set of copies of the list's objects; a copy
 * leaves the set when its object is vouched for, so what remains at the end
 * is exactly what failed, and only those objects keep a status. A copy holds
 * what the check reads of its object: an object given by its hash is held
 * as its hash, status and pinned entry. */
#include "lumo_chain.h"

#include <stdlib.h>
#include <string.h>

/* ---- signed-by ------------------------------------------------------------------------ */

uint32_t LUMO_ParList_SetSignedByProp(HLUMO instance, HLUMOLISTOBJ object, uint32_t dwSignedBy)
{
    /* Two properties are written: the fixed caller pid and the pid the traits name. A failure of
       the first write is ignored, so only the second write decides the returned code. */
    if (instance == NULL || object == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    HDATA node = LUMO_NODE(object);
    (void)LUMO_SetBinProp(node, LUMO_CALLER_PID(LUMO_OBJPROP_SIGNED_BY), &dwSignedBy, sizeof dwSignedBy);
    return LUMO_SetBinProp(node, LUMO_CALLER_PID(traits->GetCheckedObjSignedByPropId()), &dwSignedBy,
                           sizeof dwSignedBy);
}

/* Reads back only the signed-by id the traits name. size goes in as the room in *signed_by and is
   passed by address to LUMO_ParList_GetObjectProp. */
uint32_t LUMO_ParList_GetSignedByProp(HLUMOLIST list, HLUMOLISTOBJ object, HLUMO instance, uint32_t* signed_by)
{
    if (list == NULL || object == NULL || instance == NULL || signed_by == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    uint32_t size = sizeof *signed_by;
    return LUMO_ParList_GetObjectProp(list, object, traits->GetCheckedObjSignedByPropId(), signed_by, &size);
}

/* Strips both signed-by properties from every child of the list. A signed-by value left after a
   check therefore marks only objects that this check vouched for, never one left from an earlier
   run. */
static void ClearSignedBy(HLUMOLIST list, const LUMO_GostTraits* traits)
{
    for (HDATA c = DATA_Get_FirstEx(LUMO_NODE(list), NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
    {
        (void)DATA_Remove_Prop_ID(c, NULL, LUMO_CALLER_PID(LUMO_OBJPROP_SIGNED_BY));
        (void)DATA_Remove_Prop_ID(c, NULL, LUMO_CALLER_PID(traits->GetCheckedObjSignedByPropId()));
    }
}

/* ---- the working set ------------------------------------------------------------------------ */

/* Copies |pid| of |from|, when it has one, to |to|. */
static int CopyPropIfAny(HDATA from, HDATA to, TPX_dword pid)
{
    /* An absent property counts as success (1), since there is nothing to copy. The result is 0
       only when adding the property or copying its value failed. */
    HPROP prop = DATA_Find_Prop(from, NULL, pid);
    if (prop == NULL)
        return 1;
    HPROP copy = DATA_Add_Prop(to, NULL, pid, 0, 0);
    return copy != NULL && PROP_Copy(copy, prop) != NULL;
}

/* The copy of |object| in the working set |set|. Given an instance, an
 * object given by its hash is copied as what the check reads of it: its
 * hash (LUMO_CopyHashOnly), its status and its pinned entry; the caller's
 * own properties, a file's name for one, stay in the list alone. Any other
 * object, and one whose hash cannot be had here, is copied whole. */
static HDATA CopyObject(HLUMO instance, HDATA set, HDATA object)
{
    /* With no instance, or when LUMO_CopyHashOnly yields no copy, the object is copied whole. */
    HDATA copy = instance != NULL ? LUMO_CopyHashOnly(instance, set, object) : NULL;
    if (copy == NULL)
        return DATA_Copy(set, NULL, object, 0);
    /* The check reads the status and the pin besides the hash. If either cannot be carried over,
       the partial copy is dropped and the whole object is copied instead, so a copy never lacks
       them. */
    if (CopyPropIfAny(object, copy, LUMO_PID_RESULT) &&
        CopyPropIfAny(object, copy, LUMO_CALLER_PID(LUMO_OBJPROP_REG_INDEX)))
        return copy;
    DATA_Remove(copy, NULL);
    return DATA_Copy(set, NULL, object, 0);
}

/* LUMO_CopyObjectsTree; with an instance, copies made by CopyObject. */
static HDATA CopyObjects(HLUMO instance, HDATA list)
{
    /* The set is a detached list node, not a child of the list, and the caller removes it. */
    HDATA set = DATA_Add(NULL, NULL, LUMO_PID_LIST, 0, 0);
    if (set == NULL)
        return NULL;
    for (HDATA c = DATA_Get_FirstEx(list, NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
    {
        uint32_t kind = LUMO_KindOf(c);
        /* Only file, buffer and hash objects are checked. Other children, such as parameters, stay
           out of the set. */
        if (kind != LUMO_OBJ_FILE && kind != LUMO_OBJ_BUFFER && kind != LUMO_OBJ_HASH)
            continue;
        /* If the copy fails, that object is left out of the set and the loop goes on. */
        HDATA copy = CopyObject(instance, set, c);
        if (copy == NULL)
            continue;
        /* A copy with no status starts as HASH_NOT_FOUND. A copy that no stage vouches for then
           always carries a failure status. */
        uint32_t status = 0;
        if (!LUMO_GetDwordProp(copy, LUMO_PID_RESULT, &status))
            (void)LUMO_SetStatus(copy, LUMO_ERR_HASH_NOT_FOUND);
        /* The back-link stores the list node's address as an integer, and
           LUMO_FindCorrespondingListObject turns it back. Without this link no result could reach
           the list, so a failure here discards the whole set. */
        if (LUMO_AddOrSetProperty(copy, NULL, LUMO_PID_LIST_OBJECT, (TPX_size_t)c, 0) == NULL)
        {
            DATA_Remove(set, NULL);
            return NULL;
        }
    }
    return set;
}

/* The public form has no instance, so every object is copied whole. */
HDATA LUMO_CopyObjectsTree(HDATA list)
{
    return CopyObjects(NULL, list);
}

HDATA LUMO_FindCorrespondingListObject(HDATA object)
{
    /* The address is used only when the property holds exactly sizeof(TPX_size_t) bytes. It names
       a node of the caller's list, so it points at a live node only while the list keeps that
       node. */
    HPROP prop = DATA_Find_Prop(object, NULL, LUMO_PID_LIST_OBJECT);
    TPX_size_t address = 0;
    if (prop == NULL || PROP_Get_Val(prop, &address, sizeof address) != sizeof address)
        return NULL;
    return (HDATA)address;
}

/* Copies a binary property of |from| to |to| under the same id.  |exact| is
 * the size it must have (0: any, also empty). */
static uint32_t CopyBin(HDATA from, HDATA to, TPX_dword pid, uint32_t exact, uint32_t missing)
{
    /* A property that is absent, not binary or of the wrong size gives |missing|, so each caller
       picks the error for its case. For example, a hash of any length other than |exact| yields
       |missing| when exact is LUMO_HASH_SIZE. */
    HPROP prop = DATA_Find_Prop(from, NULL, pid);
    if (prop == NULL || PROP_Get_Type(prop) != tpxt_bin)
        return missing;
    TPX_size_t n = PROP_Get_Val(prop, NULL, 0);
    if (exact != 0 && n != exact)
        return missing;
    uint8_t* bytes = NULL;
    uint32_t size = 0;
    if (!LUMO_DupBinProp(from, pid, &bytes, &size))
        return LUMO_ERR_NOT_ENOUGH_MEMORY;
    uint32_t result = LUMO_SetBinProp(to, pid, bytes, size);
    LUMO_Free(bytes);
    return result;
}

/* ---- hash registries ------------------------------------------------------------------------- */

/* Whether an entry vouches for |hash|: only an entry of the full hash length
 * that equals it.  A shorter entry would let any object whose hash starts
 * with its bytes through, so it vouches for nothing. */
static int EntryMatches(const uint8_t* entry, TPX_size_t entry_size, const uint8_t* hash, uint32_t hash_size)
{
    /* hash_size 0 never matches, so an empty hash never equals an empty entry. */
    return entry_size == hash_size && hash_size != 0 && memcmp(entry, hash, hash_size) == 0;
}

static int ArrayItemMatches(HPROP array, uint32_t index, const uint8_t* hash, uint32_t hash_size)
{
    /* The size is checked against the 64-byte buffer before the entry is read. The second read
       must return the same length as the first. */
    uint8_t entry[64];
    TPX_size_t n = PROP_Arr_Get_Items(array, index, NULL, 0);
    if (n == 0 || n != hash_size || n > sizeof entry)
        return 0;
    if (PROP_Arr_Get_Items(array, index, entry, sizeof entry) != n)
        return 0;
    return EntryMatches(entry, n, hash, hash_size);
}

static int ChildMatches(HDATA child, const uint8_t* hash, uint32_t hash_size)
{
    /* A child's entry is its first property. Binary and string values count; array properties do
       not. */
    HPROP value = DATA_Get_First_Prop(child, NULL);
    TPX_TYPE type = PROP_Get_Type(value);
    if ((type != tpxt_bin && type != tpxt_str) || TPX_PID_IS_ARRAY(PROP_Get_Id(value)))
        return 0;
    uint8_t entry[64];
    TPX_size_t n = PROP_Get_Val(value, NULL, 0);
    if (n == 0 || n != hash_size || n > sizeof entry)
        return 0;
    if (PROP_Get_Val(value, entry, sizeof entry) != n)
        return 0;
    return EntryMatches(entry, n, hash, hash_size);
}

/* The entries of one hash registry that can vouch for a hash (exactly
 * LUMO_HASH_SIZE bytes, read as ArrayItemMatches and ChildMatches read
 * them), sorted, so that checking many objects against one registry does
 * not read the whole registry once per object. */
typedef struct
{
    /* Entries are packed back to back, so entry k starts at k * LUMO_HASH_SIZE. */
    uint8_t* entries; /* count * LUMO_HASH_SIZE bytes */
    /* Counts the entries actually kept. This can be fewer than the registry holds, because entries
       of other lengths are skipped. */
    uint32_t count;
} HashIndex;

/* Compares in memcmp order over the whole entry. The same comparator sorts the entries and
   searches them, as bsearch requires. */
static int CompareEntries(const void* a, const void* b)
{
    return memcmp(a, b, LUMO_HASH_SIZE);
}

static void SwapEntries(uint8_t* a, uint8_t* b)
{
    uint8_t t[LUMO_HASH_SIZE];
    memcpy(t, a, LUMO_HASH_SIZE);
    memcpy(a, b, LUMO_HASH_SIZE);
    memcpy(b, t, LUMO_HASH_SIZE);
}

/* Moves the entry at |i| down the max-heap of |count| entries. */
static void SiftDown(uint8_t* entries, size_t i, size_t count)
{
    /* Children of i sit at 2i+1 and 2i+2, and the loop stops once neither is larger than i. For
       example, i=1 in a heap of 5 compares entries 3 and 4. */
    for (;;)
    {
        size_t largest = i;
        size_t left = 2 * i + 1;
        size_t right = left + 1;
        if (left < count && CompareEntries(entries + left * LUMO_HASH_SIZE, entries + largest * LUMO_HASH_SIZE) > 0)
            largest = left;
        if (right < count && CompareEntries(entries + right * LUMO_HASH_SIZE, entries + largest * LUMO_HASH_SIZE) > 0)
            largest = right;
        if (largest == i)
            return;
        SwapEntries(entries + i * LUMO_HASH_SIZE, entries + largest * LUMO_HASH_SIZE);
        i = largest;
    }
}

/* Sorts the entries in place (heapsort): qsort may take a second buffer as
 * large as all of them, at the moment the check holds the most. */
static void SortEntries(uint8_t* entries, size_t count)
{
    /* The heap is built from the last parent down; for count 5, i-1 runs 1 then 0. The largest
       entry is then moved to the end again and again while the heap shrinks, which leaves
       ascending order. */
    for (size_t i = count / 2; i > 0; --i)
        SiftDown(entries, i - 1, count);
    for (size_t end = count; end > 1; --end)
    {
        SwapEntries(entries, entries + (end - 1) * LUMO_HASH_SIZE);
        SiftDown(entries, 0, end - 1);
    }
}

/* 1 with |index| filled (count may be 0); 0 when memory ran out, and the
 * caller reads the registry entry by entry instead. */
static int BuildHashIndex(HDATA hRegData, HashIndex* index)
{
    /* Both fields are cleared first, so the caller can free entries whatever this returns. */
    index->entries = NULL;
    index->count = 0;
    /* A registry holds its entries either as one array property or as children. The array is used
       when present, the same order CheckObjectByHashRegData follows. */
    HPROP array = DATA_Find_Prop(hRegData, NULL, LUMO_PID_HASH_ARRAY);
    uint32_t capacity = 0;
    if (array != NULL)
    {
        /* Capacity is an upper bound: every item or child is counted, and entries of other lengths
           are skipped later. */
        capacity = PROP_Arr_Count(array);
    }
    else
    {
        for (HDATA c = DATA_Get_FirstEx(hRegData, NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
            ++capacity;
    }
    /* An empty registry succeeds with count 0, and IndexHas then matches nothing. */
    if (capacity == 0)
        return 1;
    /* capacity * 32 cannot wrap size_t: capacity is a 32-bit count. */
    index->entries = (uint8_t*)LUMO_AllocBytes((size_t)capacity * LUMO_HASH_SIZE);
    if (index->entries == NULL)
        return 0;
    uint8_t entry[64];
    if (array != NULL)
    {
        for (uint32_t i = 0; i < capacity; ++i)
        {
            TPX_size_t n = PROP_Arr_Get_Items(array, i, NULL, 0);
            /* Only exact-length entries enter the index, the same ones ArrayItemMatches could
               match. */
            if (n != LUMO_HASH_SIZE || PROP_Arr_Get_Items(array, i, entry, sizeof entry) != n)
                continue;
            memcpy(index->entries + (size_t)index->count++ * LUMO_HASH_SIZE, entry, LUMO_HASH_SIZE);
        }
    }
    else
    {
        /* The count bound keeps every write within the capacity counted above. */
        for (HDATA c = DATA_Get_FirstEx(hRegData, NULL, 0); c != NULL && index->count < capacity;
             c = DATA_Get_Next(c, NULL))
        {
            HPROP value = DATA_Get_First_Prop(c, NULL);
            TPX_TYPE type = PROP_Get_Type(value);
            if ((type != tpxt_bin && type != tpxt_str) || TPX_PID_IS_ARRAY(PROP_Get_Id(value)))
                continue;
            TPX_size_t n = PROP_Get_Val(value, NULL, 0);
            if (n != LUMO_HASH_SIZE || PROP_Get_Val(value, entry, sizeof entry) != n)
                continue;
            memcpy(index->entries + (size_t)index->count++ * LUMO_HASH_SIZE, entry, LUMO_HASH_SIZE);
        }
    }
    /* Sorting is what makes the bsearch in IndexHas valid. */
    SortEntries(index->entries, index->count);
    return 1;
}

static int IndexHas(const HashIndex* index, const uint8_t* hash, uint32_t hash_size)
{
    /* A hash of the wrong length, or an empty index, never matches. */
    if (hash_size != LUMO_HASH_SIZE || index->count == 0)
        return 0;
    return bsearch(hash, index->entries, index->count, LUMO_HASH_SIZE, CompareEntries) != NULL;
}

/* LUMO_CheckObjectByHashRegData; with |index| (the registry's entries) an
 * object without a pinned entry is looked up there. */
static uint32_t CheckObjectByHashRegData(HLUMO instance, HDATA hRegData, HDATA hObject, HDATA hCorrespondingObject,
                                         const HashIndex* index)
{

    /* The traits name the external-sign hash property copied to the list node below. */
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    if (hRegData == NULL || hObject == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    uint32_t pinned = 0;
    /* A pin names the one registry entry (array index or child position) that may vouch for the
       object. A pinned object skips the index and is compared with that entry alone. */
    int has_pin = LUMO_GetBinProp(hObject, LUMO_CALLER_PID(LUMO_OBJPROP_REG_INDEX), &pinned, sizeof pinned);

    (void)LUMO_SetStatus(hObject, LUMO_ERR_HASH_NOT_FOUND);
    uint8_t* hash = NULL;
    uint32_t hash_size = 0;
    /* The hash LUMO_PrepareObjectHash yields is freed on every path below. */
    uint32_t result = LUMO_PrepareObjectHash(instance, hObject, &hash, &hash_size);
    /* With a list node, hObject must carry the external-sign hash at exactly LUMO_HASH_SIZE bytes,
       and it is copied to that node. Otherwise the check fails with HASH_NOT_FOUND before any
       entry is read. */
    if (result == LUMO_ERR_OK && hCorrespondingObject != NULL)
        result = CopyBin(hObject, hCorrespondingObject, traits->GetCheckedObjExternalSignHashPropId(), LUMO_HASH_SIZE,
                         LUMO_ERR_HASH_NOT_FOUND);
    /* Only full-length hashes go on, because no kept entry can match any other length. */
    if (result == LUMO_ERR_OK && hash_size != LUMO_HASH_SIZE)
        result = LUMO_ERR_HASH_NOT_FOUND;
    if (result != LUMO_ERR_OK)
    {
        LUMO_Free(hash);
        (void)LUMO_SetStatus(hObject, result);
        return result;
    }

    /* Lookup order: the index for unpinned objects, else the array property, else the children. */
    int matched = 0;
    HPROP array = DATA_Find_Prop(hRegData, NULL, LUMO_PID_HASH_ARRAY);
    if (index != NULL && !has_pin)
    {
        matched = IndexHas(index, hash, hash_size);
    }
    else if (array != NULL)
    {
        uint32_t count = PROP_Arr_Count(array);
        /* A pin at or past the array's end is out of range, for example pin 4 in a 4-item array.
           The object's status becomes OUT_OF_RANGE, but the call returns HASH_NOT_FOUND. */
        if (has_pin && pinned >= count)
        {
            LUMO_Free(hash);
            (void)LUMO_SetStatus(hObject, LUMO_ERR_OUT_OF_RANGE);
            return LUMO_ERR_HASH_NOT_FOUND;
        }
        /* With a pin, the loop starts at the pinned item and breaks after it. Without one, it
           stops at the first match. */
        for (uint32_t i = has_pin ? pinned : 0; i < count && !matched; ++i)
        {
            matched = ArrayItemMatches(array, i, hash, hash_size);
            if (has_pin)
                break;
        }
    }
    else
    {
        /* index counts child positions, so a pin refers to the children's order. */
        uint32_t index = 0;
        HDATA c = DATA_Get_FirstEx(hRegData, NULL, 0);
        for (; c != NULL && !matched; c = DATA_Get_Next(c, NULL), ++index)
        {
            if (has_pin && index != pinned)
                continue;
            matched = ChildMatches(c, hash, hash_size);
            if (has_pin)
                break;
        }
        /* c is NULL only after walking past every child, and index is then the child count. With 3
           children and pin 5, index ends at 3 ≤ 5, giving OUT_OF_RANGE. With pin 2 the loop breaks
           at child 2 while c is non-null, so a mismatch there is plain HASH_NOT_FOUND. */
        if (has_pin && c == NULL && index <= pinned && !matched)
        {
            LUMO_Free(hash);
            (void)LUMO_SetStatus(hObject, LUMO_ERR_OUT_OF_RANGE);
            return LUMO_ERR_HASH_NOT_FOUND;
        }
    }
    LUMO_Free(hash);
    /* A mismatch leaves the copy in the set with its HASH_NOT_FOUND status. */
    if (!matched)
        return LUMO_ERR_HASH_NOT_FOUND;
    /* A copy that is vouched for leaves the working set, and hObject must not be used afterwards. */
    DATA_Remove(hObject, NULL);
    return LUMO_ERR_OK;
}

/* The public form has no index, so each entry is read in turn. */
uint32_t LUMO_CheckObjectByHashRegData(HLUMO instance, HDATA hRegData, HDATA hObject, HDATA hCorrespondingObject)
{
    return CheckObjectByHashRegData(instance, hRegData, hObject, hCorrespondingObject, NULL);
}

uint32_t LUMO_CheckObjectsByHashRegData(HLUMO instance, HDATA hObjects, HDATA hRegData)
{
    /* An empty set is reported as DATA_PROCESSING, not as success. */
    HDATA o = DATA_Get_FirstEx(hObjects, NULL, 0);
    if (o == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    HashIndex index;
    /* The index is built once per registry. If memory runs out, objects are still checked entry by
       entry. */
    const int indexed = BuildHashIndex(hRegData, &index);
    uint32_t result = LUMO_ERR_HASH_NOT_FOUND;
    while (o != NULL)
    {
        /* next is taken first because a match removes o from the set. */
        HDATA next = DATA_Get_Next(o, NULL);
        HDATA list_node = LUMO_FindCorrespondingListObject(o);
        /* result is overwritten each round, so the call returns only the last object's outcome.
           The set itself shows which objects failed. */
        result = CheckObjectByHashRegData(instance, hRegData, o, list_node, indexed ? &index : NULL);
        if (result == LUMO_ERR_OK && list_node != NULL)
            (void)LUMO_ParList_SetSignedByProp(instance, (HLUMOLISTOBJ)list_node, 1);
        o = next;
    }
    LUMO_Free(index.entries);
    return result;
}

/* ---- embedded signatures ------------------------------------------------------------------------ */

uint32_t LUMO_CheckObjectByInsideSign(HLUMO instance, HDATA hObject, HDATA hKeysData, HDATA hCorrespondingObject)
{
    /* With no list node, only the signature counts: success removes the copy, failure stamps its
       status. */
    uint32_t r = LUMO_CheckObject(instance, hObject, hKeysData);
    if (hCorrespondingObject == NULL)
    {
        if (r == LUMO_ERR_OK)
            DATA_Remove(hObject, NULL);
        else
            (void)LUMO_SetStatus(hObject, r);
        return r;
    }
    uint32_t copy;
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(instance);
    if (instance == NULL || hObject == NULL)
    {
        copy = LUMO_ERR_INVALID_PARAMETER;
    }
    else if (traits == NULL)
    {
        copy = LUMO_ERR_NO_GOST_TRAITS;
    }
    else
    {
        /* With a list node, three values must reach it: the object's hash (exactly LUMO_HASH_SIZE
           bytes), its signature (any length) and its signature position (exactly 8 bytes). The
           first one missing stops the chain with its own error. */
        copy = CopyBin(hObject, hCorrespondingObject, traits->GetCheckedObjHashPropId(), LUMO_HASH_SIZE,
                       LUMO_ERR_HASH_NOT_FOUND);
        if (copy == LUMO_ERR_OK)
            copy =
                CopyBin(hObject, hCorrespondingObject, traits->GetCheckedObjSignPropId(), 0, LUMO_ERR_SIGN_NOT_FOUND);
        if (copy == LUMO_ERR_OK)
        {
            HPROP pos = DATA_Find_Prop(hObject, NULL, traits->GetCheckedObjSignPosPropId());
            uint64_t position = 0;
            if (pos == NULL || PROP_Get_Val(pos, NULL, 0) != sizeof position ||
                PROP_Get_Val(pos, &position, sizeof position) != sizeof position)
                copy = LUMO_ERR_SIGN_NOT_FOUND;
            else if (LUMO_AddOrSetProperty(hCorrespondingObject, NULL, traits->GetCheckedObjSignPosPropId(),
                                           (TPX_size_t)&position, sizeof position) == NULL)
                copy = LUMO_UNKNOWN_ERROR;
        }
    }
    /* The copy leaves the set only when the signature verified and all three values were copied. A
       verified signature whose properties could not be copied still counts as a failure. */
    if (r == LUMO_ERR_OK && copy == LUMO_ERR_OK)
    {
        DATA_Remove(hObject, NULL);
        return LUMO_ERR_OK;
    }
    /* A signature error takes precedence over a copying error. */
    uint32_t status = r != LUMO_ERR_OK ? r : copy;
    (void)LUMO_SetStatus(hObject, status);
    return status;
}

uint32_t LUMO_CheckObjectsByInsideSign(HLUMO instance, HDATA hObjects, HDATA hKeysData)
{
    /* Same walk as the hash-registry version; signed-by 2 marks an embedded signature. */
    HDATA o = DATA_Get_FirstEx(hObjects, NULL, 0);
    if (o == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    /* Only the last object's outcome is returned. */
    uint32_t result = LUMO_ERR_INVALID_SIGN;
    while (o != NULL)
    {
        HDATA next = DATA_Get_Next(o, NULL);
        HDATA list_node = LUMO_FindCorrespondingListObject(o);
        result = LUMO_CheckObjectByInsideSign(instance, o, hKeysData, list_node);
        if (result == LUMO_ERR_OK && list_node != NULL)
            (void)LUMO_ParList_SetSignedByProp(instance, (HLUMOLISTOBJ)list_node, 2);
        o = next;
    }
    return result;
}

/* ---- the check ------------------------------------------------------------------------------------ */

static HDATA HashContainer(HLUMO instance, uint32_t type)
{
    /* Hash registries are looked up per type, with the type's low 16 bits in the pid. For example,
       type 0x00120034 is searched as LUMO_PID_HASH_REGS | 0x0034. */
    return LUMO_FindInstanceChild(instance, LUMO_PID_HASH_REGS | (type & 0xFFFFu), LUMO_APP_HASH_REG);
}

static int Empty(HDATA set)
{
    /* True when no copy remains, that is, when every object has been vouched for. */
    return DATA_Get_FirstEx(set, NULL, 0) == NULL;
}

/* Checks the remaining objects with the keys a registry tree gives for
 * |type| and the list's parameters; 1 when none remains. */
static int CheckWithRegistry(HLUMO instance, HDATA list, HDATA set, HDATA reg, uint32_t type, HDATA params)
{
    /* Each registry gets a fresh keys tree, so its keys are never used with the next registry. The
       tree is removed before returning. */
    HDATA keys = DATA_Add(NULL, NULL, LUMO_PID_KEY_REG, 0, 0);
    if (keys == NULL)
        return 0;
    /* When the registry gives no keys for this type and these parameters, nothing is checked and
       the set stays as it was. */
    if (LUMO_FindKeyData(params, type, reg, keys) != NULL)
        (void)LUMO_CheckObjectsByInsideSign(instance, set, keys);
    DATA_Remove(keys, NULL);
    (void)LUMO_ProcessObjectsError(list, set, 0);
    return Empty(set);
}

uint32_t LUMO_CheckObjectsUsingRegsSet(HLUMO hLUMO, HLUMOLIST hObjectsList, uint32_t dwObjectsType)
{
    /* The stages run in a fixed order, and each checks only what earlier stages left. The first
       stage that empties the set makes the call return OK. */
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (hLUMO == NULL || hObjectsList == NULL)
    {
        /* With a list but no instance, the list is still handed INVALID_PARAMETER through
           LUMO_ProcessObjectsError. */
        if (hObjectsList != NULL)
            (void)LUMO_ProcessObjectsError(LUMO_NODE(hObjectsList), NULL, LUMO_ERR_INVALID_PARAMETER);
        return LUMO_ERR_INVALID_PARAMETER;
    }
    const LUMO_GostTraits* traits = LUMO_GetGostTraits(hLUMO);
    if (traits == NULL)
        return LUMO_ERR_NO_GOST_TRAITS;
    HDATA list = LUMO_NODE(hObjectsList);
    /* Cleared before any stage, so every signed-by value on return comes from this call. */
    ClearSignedBy(hObjectsList, traits);

    HDATA set = CopyObjects(hLUMO, list);
    if (set == NULL || Empty(set))
    {
        /* No set at all gives DATA_PROCESSING. A set holding no file, buffer or hash object gives
           OBJECT_NOT_FOUND. */
        uint32_t code = set == NULL ? LUMO_ERR_DATA_PROCESSING : LUMO_ERR_OBJECT_NOT_FOUND;
        if (set != NULL)
            DATA_Remove(set, NULL);
        (void)LUMO_ProcessObjectsError(list, NULL, code);
        return code;
    }

    /* Hash registries of the associated types. Their outcome is not the
     * call's: an object they vouch for leaves the set, one they do not keeps
     * its status for the stages below, and the result is decided by the last
     * stage that runs. */
    HDATA collection = LUMO_NewTypeCollection();
    /* Without a collection, the hash stage is skipped and the signature stages still run. */
    if (collection != NULL)
    {
        (void)LUMO_CheckObjectTypeByAssoc(hLUMO, hObjectsList, list, dwObjectsType, collection);
        uint32_t count = LUMO_CollectionCount(collection);
        for (uint32_t i = 0; i < count && !Empty(set); ++i)
        {
            uint32_t t = LUMO_CollectionItem(collection, i);
            /* A type of 0, or one with no hash container, offers no registry to try. */
            HDATA container = t != 0 ? HashContainer(hLUMO, t) : NULL;
            if (container == NULL)
                continue;
            /* Every hash registry of the type is tried until the set is empty. */
            for (HDATA reg = DATA_Get_FirstEx(container, NULL, 0); reg != NULL && !Empty(set);
                 reg = DATA_Get_Next(reg, NULL))
                (void)LUMO_CheckObjectsByHashRegData(hLUMO, set, reg);
            (void)LUMO_ProcessObjectsError(list, set, 0);
        }
        DATA_Remove(collection, NULL);
    }
    if (Empty(set))
    {
        (void)LUMO_ProcessObjectsError(list, set, 0);
        DATA_Remove(set, NULL);
        return LUMO_ERR_OK;
    }

    (void)LUMO_ProcessObjectsError(list, set, 0);
    /* Embedded signatures: operable keys (last registry first), NV keys, then
     * the master key. */
    HDATA operable = LUMO_FindInstanceChild(hLUMO, LUMO_PID_OPERABLE_KEY_REGS, LUMO_APP_OPERABLE_REG);
    /* Operable registries are tried from last to first, with type 0 and the list as parameters.
       The first one that empties the set ends the call with OK. */
    for (HDATA reg = DATA_Get_LastEx(operable, NULL, 0); operable != NULL && reg != NULL;
         reg = DATA_Get_Prev(reg, NULL))
    {
        if (CheckWithRegistry(hLUMO, list, set, reg, 0, list))
        {
            DATA_Remove(set, NULL);
            return LUMO_ERR_OK;
        }
    }
    HDATA nv = LUMO_FindInstanceChild(hLUMO, 0, LUMO_APP_NV_KEY_REG);
    /* The NV registry is asked for its operable-key keys. */
    if (nv != NULL && CheckWithRegistry(hLUMO, list, set, nv, LUMO_REG_TYPE_OPERABLE_KEYS, list))
    {
        DATA_Remove(set, NULL);
        return LUMO_ERR_OK;
    }
    const uint8_t* master = NULL;
    uint32_t master_size = 0;
    /* The master key is parsed as a serialized NV-key registry into its own keys tree. */
    uint32_t r = LUMO_GetMasterKey(hLUMO, &master, &master_size);
    HDATA keys = r == LUMO_ERR_OK ? DATA_Add(NULL, NULL, LUMO_PID_KEY_REG, 0, 0) : NULL;
    if (r == LUMO_ERR_OK && keys == NULL)
        r = LUMO_ERR_DATA_PROCESSING;
    if (r == LUMO_ERR_OK)
        r = LUMO_FindKeysTreeInBuffer(hLUMO, NULL, LUMO_REG_TYPE_NV_KEY, master, master_size, keys);
    if (r == LUMO_ERR_OK)
    {
        (void)LUMO_CheckObjectsByInsideSign(hLUMO, set, keys);
        /* Only this last stage decides a failure: objects still left give NOT_ALL_OBJECTS_FOUND. A
           master key that cannot be read or parsed returns that error instead, with no further
           check. */
        r = Empty(set) ? LUMO_ERR_OK : LUMO_ERR_NOT_ALL_OBJECTS_FOUND;
        (void)LUMO_ProcessObjectsError(list, set, 0);
    }
    if (keys != NULL)
        DATA_Remove(keys, NULL);
    DATA_Remove(set, NULL);
    return r;
}

/* ---- other checks ------------------------------------------------------------------------------------ */

uint32_t LUMO_IsRegsSetPrepared(HLUMO hLUMO, HLUMOLIST hObjectsList, uint32_t dwObjectsType)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    /* Both the NV key registry and the operable key registries must exist before anything else is
       checked. */
    if (LUMO_FindInstanceChild(hLUMO, 0, LUMO_APP_NV_KEY_REG) == NULL ||
        LUMO_FindInstanceChild(hLUMO, LUMO_PID_OPERABLE_KEY_REGS, LUMO_APP_OPERABLE_REG) == NULL)
        return LUMO_ERR_REGS_NOT_INITIALIZED;
    /* An explicit type needs a hash container of its own. */
    if (dwObjectsType != 0)
        return HashContainer(hLUMO, dwObjectsType) != NULL ? LUMO_ERR_OK : LUMO_ERR_REGS_NOT_INITIALIZED;
    HDATA collection = LUMO_NewTypeCollection();
    if (collection == NULL)
        return LUMO_ERR_DATA_PROCESSING;
    (void)LUMO_CheckObjectTypeByAssoc(hLUMO, hObjectsList, hObjectsList != NULL ? LUMO_NODE(hObjectsList) : NULL, 0,
                                      collection);
    /* Take association types [0, 7, 9]. 0 is skipped; 7, with no container, sets REG_NOT_FOUND; 9,
       with one, gives OK and stops the loop. One prepared type is enough, and having no nonzero
       type at all also gives OK. */
    uint32_t count = LUMO_CollectionCount(collection);
    uint32_t result = LUMO_ERR_OK;
    int any = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t t = LUMO_CollectionItem(collection, i);
        if (t == 0)
            continue;
        any = 1;
        result = LUMO_ERR_REG_NOT_FOUND;
        if (HashContainer(hLUMO, t) != NULL)
        {
            result = LUMO_ERR_OK;
            break;
        }
    }
    DATA_Remove(collection, NULL);
    return any ? result : LUMO_ERR_OK;
}

uint32_t LUMO_CheckObjectsUsingInsideSignAndKeyRegsList(HLUMO hLUMO, HLUMOLIST hObjectsList, uint32_t dwObjectsType,
                                                        HLUMOLIST hRegsList)
{
    if (!LUMO_IsInitialized())
        return LUMO_ERR_NOT_INITIALIZED;
    if (hLUMO == NULL || hObjectsList == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* Only the NV-key type may come without a registry list, since its keys come from the master
       key. */
    if (dwObjectsType != LUMO_REG_TYPE_NV_KEY && hRegsList == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    HDATA keys = DATA_Add(NULL, NULL, LUMO_PID_KEY_REG, 0, 0);
    if (keys == NULL)
        return LUMO_UNKNOWN_ERROR;
    uint32_t result;
    /* NV-key objects are checked with the master key parsed as a key registry, with the object
       list as the filter. */
    if (dwObjectsType == LUMO_REG_TYPE_NV_KEY)
    {
        const uint8_t* master = NULL;
        uint32_t master_size = 0;
        result = LUMO_GetMasterKey(hLUMO, &master, &master_size);
        if (result == LUMO_ERR_OK)
            result = LUMO_FindKeysTreeInBuffer(hLUMO, hObjectsList, dwObjectsType, master, master_size, keys);
        if (result == LUMO_ERR_OK)
            result = LUMO_CheckObjectList(hLUMO, hObjectsList, keys);
    }
    else
    {
        /* Each registry of the list adds its keys to one tree, and result keeps the last
           registry's code. Once any keys were found, the outcome is LUMO_CheckObjectList's
           instead. An empty registry list gives UNKNOWN_ERROR. */
        HDATA reg = DATA_Get_FirstEx(LUMO_NODE(hRegsList), NULL, 0);
        result = LUMO_UNKNOWN_ERROR;
        for (; reg != NULL; reg = DATA_Get_Next(reg, NULL))
            result = LUMO_FindKeysTreeInObject(hLUMO, hRegsList, dwObjectsType, reg, keys);
        if (DATA_Get_FirstEx(keys, NULL, 0) != NULL)
            result = LUMO_CheckObjectList(hLUMO, hObjectsList, keys);
    }
    DATA_Remove(keys, NULL);
    return result;
}

uint32_t LUMO_CompareObjectsIgnoreSign(HLUMO hLUMO, HLUMOLIST list)
{
    if (hLUMO == NULL || list == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    /* The first hashed object's hash, up to 64 bytes, becomes the reference that all others must
       equal. */
    uint8_t reference[64];
    uint32_t reference_size = 0;
    int have = 0;
    uint32_t result = LUMO_ERR_OK;
    /* Each error sets result, which the loop condition checks, so the loop stops at the first
       failure. The continue statements inside the switch continue this loop. */
    for (HDATA n = DATA_Get_FirstEx(LUMO_NODE(list), NULL, 0); n != NULL && result == LUMO_ERR_OK;
         n = DATA_Get_Next(n, NULL))
    {
        uint8_t* hash = NULL;
        uint32_t size = 0;
        switch (LUMO_KindOf(n))
        {
        case LUMO_OBJ_BUFFER:
        {
            LUMO_BufferedObject o;
            uint8_t digest[LUMO_HASH_SIZE];
            uint8_t* sign = NULL;
            uint32_t sign_size = 0;
            /* Buffered objects are hashed by LUMO_HashBufferFindSign. An object with no signature
               (SIGN_NOT_FOUND) still gives its digest and is compared. */
            uint32_t r = LUMO_GetBufferedObject(n, &o)
                             ? LUMO_HashBufferFindSign(hLUMO, o.buffer, o.size, o.callback, o.context, digest,
                                                       LUMO_HASH_SIZE, &sign, &sign_size, NULL)
                             : LUMO_ERR_INVALID_PARAMETER;
            LUMO_Free(sign);
            if (r != LUMO_ERR_OK && r != LUMO_ERR_SIGN_NOT_FOUND)
            {
                result = LUMO_ERR_CANNOT_CALC_OBJ_HASH;
                continue;
            }
            hash = (uint8_t*)LUMO_AllocBytes(LUMO_HASH_SIZE);
            if (hash == NULL)
            {
                result = LUMO_ERR_NOT_ENOUGH_MEMORY;
                continue;
            }
            memcpy(hash, digest, LUMO_HASH_SIZE);
            size = LUMO_HASH_SIZE;
            break;
        }
        case LUMO_OBJ_HASH:
            /* A hash object's hash is its value, read with pid 0. */
            if (!LUMO_DupBinProp(n, 0, &hash, &size) || hash == NULL)
            {
                result = LUMO_ERR_CANNOT_CALC_OBJ_HASH;
                continue;
            }
            break;
        /* File objects cannot be compared here, so they fail the call. */
        case LUMO_OBJ_FILE:
            result = LUMO_ERR_CANNOT_CALC_OBJ_HASH;
            continue;
        /* Other children, such as parameters, are skipped. */
        default:
            continue;
        }
        if (!have)
        {
            /* A first hash longer than the reference buffer fails as OBJECTS_NOT_EQUAL. */
            if (size > sizeof reference)
            {
                result = LUMO_ERR_OBJECTS_NOT_EQUAL;
            }
            else
            {
                memcpy(reference, hash, size);
                reference_size = size;
                have = 1;
            }
        }
        else if (size != reference_size || memcmp(reference, hash, size) != 0)
        {
            /* Sizes must match before bytes are compared, so hashes of different lengths differ
               without any memcmp. */
            result = LUMO_ERR_OBJECTS_NOT_EQUAL;
        }
        LUMO_Free(hash);
    }
    /* An empty list, or one with no buffer or hash object, returns OK. */
    return result;
}
