/* Object-type associations and parameter matching: whether a key or type
 * node fits a list's parameters, the association tree an instance builds
 * from the keys of accepted operable key registries, and the lookup of the
 * object types that apply to a list.
 *
 * Parameters are list children whose pid carries an application byte of 1
 * (u32), 2 (string) or 3 (binary) and the caller's 16-bit id; a key or type
 * node carries the same kinds of parameters as properties.  Values are read
 * only in the form their pid's type declares, so a property of an
 * unexpected type never has its value taken for another. */
#include "lumo_chain.h"

#include <string.h>

/* ---- small node helpers ------------------------------------------------------------ */

uint32_t LUMO_KindOf(HDATA node)
{
    return DATA_Get_Id(node, NULL) & LUMO_KIND_MASK;
}

static uint32_t AppOf(uint32_t pid)
{
    return (pid >> 16) & 0xFFu;
}

HDATA LUMO_FindInstanceChild(HLUMO instance, uint32_t pid, uint32_t app)
{
    if (instance == NULL)
        return NULL;
    for (HDATA c = DATA_Get_FirstEx(LUMO_NODE(instance), NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
    {
        uint32_t id = DATA_Get_Id(c, NULL);
        if (AppOf(id) == app && (pid == 0 || id == (pid & TPX_PID_MASK)))
            return c;
    }
    return NULL;
}

HDATA LUMO_NewTypeCollection(void)
{
    return DATA_Add(NULL, NULL, LUMO_PID_TYPE_COLLECTION, 0, 0);
}

uint32_t LUMO_CollectionCount(HDATA collection)
{
    return collection != NULL ? PROP_Arr_Count(DATA_Get_First_Prop(collection, NULL)) : 0;
}

uint32_t LUMO_CollectionItem(HDATA collection, uint32_t index)
{
    uint32_t v = 0;
    if (PROP_Arr_Get_Items(DATA_Get_First_Prop(collection, NULL), index, &v, sizeof v) != sizeof v)
        return 0;
    return v;
}

static int CollectionHas(HDATA collection, uint32_t v)
{
    uint32_t n = LUMO_CollectionCount(collection);
    for (uint32_t i = 0; i < n; ++i)
        if (LUMO_CollectionItem(collection, i) == v)
            return 1;
    return 0;
}

static void CollectionAppend(HDATA collection, uint32_t v)
{
    (void)PROP_Arr_Insert(DATA_Get_First_Prop(collection, NULL), 0xFFFFFFFFu, &v, sizeof v);
}

int LUMO_MoveNode(HDATA set, HDATA node)
{
    if (set == NULL || node == NULL)
        return 0;
    if (DATA_Detach(node, NULL) == NULL)
        return 0;
    if (DATA_Attach(set, NULL, node, 0) == NULL)
    {
        DATA_Remove(node, NULL);
        return 0;
    }
    return 1;
}

uint32_t LUMO_SetStatus(HDATA node, uint32_t status)
{
    return LUMO_SetDwordProp(node, LUMO_PID_RESULT, status);
}

/* ---- typed reads ------------------------------------------------------------------------ */

static int ReadDword(HPROP prop, uint32_t* out)
{
    if (prop == NULL || PROP_Get_Type(prop) != tpxt_dword || TPX_PID_IS_ARRAY(PROP_Get_Id(prop)))
        return 0;
    uint32_t v = 0;
    if (PROP_Get_Val(prop, &v, sizeof v) != sizeof v)
        return 0;
    *out = v;
    return 1;
}

/* A string or binary value as bytes (strings with their terminator, as the
 * tree reports them); anything else reads as empty.  0 only when a copy
 * cannot be made. */
static int ReadBytes(HPROP prop, uint8_t** out, uint32_t* size)
{
    *out = NULL;
    *size = 0;
    TPX_TYPE type = PROP_Get_Type(prop);
    if ((type != tpxt_str && type != tpxt_bin) || TPX_PID_IS_ARRAY(PROP_Get_Id(prop)))
        return 1;
    TPX_size_t n = PROP_Get_Val(prop, NULL, 0);
    if (n == 0)
        return 1;
    if (n > UINT32_MAX)
        return 0;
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

/* Equal byte strings.  A copy that cannot be made counts as unequal: a
 * comparison that cannot be carried out must not let a key through. */
static int SameBytes(HPROP a, HPROP b)
{
    uint8_t *x = NULL, *y = NULL;
    uint32_t nx = 0, ny = 0;
    int equal = 0;
    if (ReadBytes(a, &x, &nx) && ReadBytes(b, &y, &ny))
        equal = nx == ny && (nx == 0 || memcmp(x, y, nx) == 0);
    LUMO_Free(x);
    LUMO_Free(y);
    return equal;
}

/* Compares a parameter value |p| with its counterpart |c| by the
 * parameter's application byte: 1 equal, 0 different. */
static int SameParam(uint32_t app, HPROP p, HPROP c)
{
    switch (app)
    {
    case 1:
    {
        uint32_t a = 0, b = 0;
        return ReadDword(p, &a) && ReadDword(c, &b) && a == b;
    }
    case 2:
        return SameBytes(p, c);
    case 3:
        /* Binary values of different sizes never fit, whatever their type. */
        if (PROP_Get_Val(p, NULL, 0) != PROP_Get_Val(c, NULL, 0))
            return 0;
        return SameBytes(p, c);
    default:
        return 1;
    }
}

/* The first property of |node| (own value first) whose application byte and
 * id equal those of |pid|. */
static HPROP FindCounterpart(HDATA node, uint32_t pid)
{
    for (HPROP prop = DATA_Get_First_Prop(node, NULL); prop != NULL; prop = PROP_Get_Next(prop))
        if ((PROP_Get_Id(prop) & 0x00FFFFFFu) == (pid & 0x00FFFFFFu))
            return prop;
    return NULL;
}

static int IsParamApp(uint32_t app)
{
    return app >= 1 && app <= 3;
}

int LUMO_FindParamList(HDATA hParamList, HDATA hCurrRegData)
{
    if (hParamList == NULL)
        return 1;
    if (hCurrRegData == NULL)
        return 0;
    for (HDATA p = DATA_Get_FirstEx(hParamList, NULL, 0); p != NULL; p = DATA_Get_Next(p, NULL))
    {
        if (LUMO_IsObject(p) == LUMO_ERR_OK)
            continue;
        uint32_t pid = DATA_Get_Id(p, NULL);
        uint32_t app = AppOf(pid);
        if (!IsParamApp(app))
            continue; /* nothing is its counterpart */
        HPROP counterpart = FindCounterpart(hCurrRegData, pid);
        if (counterpart == NULL)
            continue; /* restricts nothing */
        if (!SameParam(app, DATA_Get_First_Prop(p, NULL), counterpart))
            return 0;
    }
    return 1;
}

/* ---- building associations ------------------------------------------------------------------ */

static int ListBringsAssociations(HLUMOLIST list)
{
    if (list == NULL)
        return 0;
    for (HDATA c = DATA_Get_FirstEx(LUMO_NODE(list), NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
    {
        uint32_t kind = LUMO_KindOf(c);
        if (kind == LUMO_OBJ_ASSOC_FILE || kind == LUMO_OBJ_ASSOC_BUFFER)
            return 1;
    }
    return 0;
}

static HDATA AssocRoot(HLUMO instance)
{
    return LUMO_FindInstanceChild(instance, LUMO_PID_TYPE_ASSOCS, LUMO_APP_TYPE_ASSOC);
}

static HDATA NewGroup(HDATA root)
{
    TPX_dword pid = LUMO_FindUniquePID(root, LUMO_PID_TYPE_GROUP);
    if (pid == 0)
        return NULL;
    return DATA_Add(root, NULL, pid, 0, 0);
}

static int IsTypeNode(HDATA node)
{
    return LUMO_KindOf(node) == LUMO_OBJ_TYPE_ASSOC;
}

static int TypeNodeValue(HDATA node, uint32_t* out)
{
    return ReadDword(DATA_Get_First_Prop(node, NULL), out);
}

/* Whether type node |a| carries every parameter of key |k| with an equal
 * value. */
static int Equivalent(HDATA k, HDATA a)
{
    for (HPROP prop = DATA_Get_First_Prop(k, NULL); prop != NULL; prop = PROP_Get_Next(prop))
    {
        uint32_t app = AppOf(PROP_Get_Id(prop));
        if (!IsParamApp(app))
            continue;
        HPROP counterpart = FindCounterpart(a, PROP_Get_Id(prop));
        if (counterpart == NULL || !SameParam(app, prop, counterpart))
            return 0;
    }
    return 1;
}

static int HasEquivalent(HDATA root, HDATA k, uint32_t type)
{
    for (HDATA g = DATA_Get_FirstEx(root, NULL, 0); g != NULL; g = DATA_Get_Next(g, NULL))
        for (HDATA a = DATA_Get_FirstEx(g, NULL, 0); a != NULL; a = DATA_Get_Next(a, NULL))
        {
            uint32_t v = 0;
            if (IsTypeNode(a) && TypeNodeValue(a, &v) && v == type && Equivalent(k, a))
                return 1;
        }
    return 0;
}

uint32_t LUMO_SaveKeyParamsToTypeNode(HDATA hKeyData, HDATA hTypeNode)
{
    if (hKeyData == NULL || hTypeNode == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    int added = 0;
    for (HPROP prop = DATA_Get_First_Prop(hKeyData, NULL); prop != NULL; prop = PROP_Get_Next(prop))
    {
        uint32_t pid = PROP_Get_Id(prop);
        uint32_t id = pid & LUMO_ID_MASK;
        switch (AppOf(pid))
        {
        case 1:
        {
            uint32_t v = 0;
            if (ReadDword(prop, &v) && DATA_Add_Prop(hTypeNode, NULL, LUMO_PID_DWORD_PARAM | id, v, sizeof v) != NULL)
                added = 1;
            break;
        }
        case 2:
        case 3:
        {
            uint8_t* bytes = NULL;
            uint32_t n = 0;
            if (!ReadBytes(prop, &bytes, &n) || n == 0)
                break;
            /* A string keeps the form a string parameter has (up to its
             * terminator); binary data is stored as it is. */
            HPROP stored =
                AppOf(pid) == 2 && PROP_Get_Type(prop) == tpxt_str
                    ? DATA_Add_Prop(hTypeNode, NULL, LUMO_PID_STR_PARAM | id, (TPX_size_t)bytes, 0)
                    : DATA_Add_Prop(hTypeNode, NULL, (AppOf(pid) == 2 ? 0x2A020000u : LUMO_PID_BINARY_PARAM) | id,
                                    (TPX_size_t)bytes, n);
            LUMO_Free(bytes);
            if (stored != NULL)
                added = 1;
            break;
        }
        default:
            break;
        }
    }
    return added ? LUMO_ERR_OK : LUMO_ERR_INVALID_PARAMETER;
}

uint32_t LUMO_PrepareTypeAssocByKeys(HLUMO instance, HLUMOLIST hObjectsList, HDATA hKeysData)
{
    if (instance == NULL || hKeysData == NULL)
        return LUMO_ERR_INVALID_PARAMETER;
    if (ListBringsAssociations(hObjectsList))
        return LUMO_ERR_OK;
    HDATA root = AssocRoot(instance);
    if (root == NULL)
    {
        root = DATA_Add(LUMO_NODE(instance), NULL, LUMO_PID_TYPE_ASSOCS, 0, 0);
        if (root == NULL)
            return LUMO_ERR_DATA_PROCESSING;
        if (NewGroup(root) == NULL)
            return LUMO_ERR_DATA_PROCESSING;
    }
    for (HDATA k = DATA_Get_FirstEx(hKeysData, NULL, 0); k != NULL; k = DATA_Get_Next(k, NULL))
    {
        uint32_t type = 0;
        if (!LUMO_GetDwordProp(k, LUMO_PID_REG_OBJ_TYPE, &type) || type == 0)
            continue;
        if (HasEquivalent(root, k, type))
            continue;

        HDATA group = NULL;
        TPX_dword pid = 0;
        for (HDATA g = DATA_Get_FirstEx(root, NULL, 0); g != NULL && pid == 0; g = DATA_Get_Next(g, NULL))
        {
            pid = LUMO_FindUniquePID(g, LUMO_OBJ_TYPE_ASSOC);
            if (pid != 0)
                group = g;
        }
        if (group == NULL)
        {
            if (LUMO_FindUniquePID(root, LUMO_PID_TYPE_GROUP) == 0)
                continue;
            group = NewGroup(root);
            if (group == NULL)
                return LUMO_ERR_DATA_PROCESSING;
            pid = LUMO_FindUniquePID(group, LUMO_OBJ_TYPE_ASSOC);
            if (pid == 0)
                continue;
        }
        HDATA node = DATA_Add(group, NULL, pid, type, sizeof type);
        if (node == NULL)
            continue;
        /* Keys without parameters restrict nothing and make no association. */
        if (LUMO_SaveKeyParamsToTypeNode(k, node) != LUMO_ERR_OK)
            DATA_Remove(node, NULL);
    }
    return LUMO_ERR_OK;
}

/* ---- looking types up ------------------------------------------------------------------------- */

uint32_t LUMO_FindObjectType(HDATA hRegData, HDATA hParamList, uint32_t dwObjectsType, uint32_t* pbFound,
                             HDATA hCollectionData)
{
    uint32_t result = 0;
    for (HDATA a = DATA_Get_FirstEx(hRegData, NULL, 0); a != NULL; a = DATA_Get_Next(a, NULL))
    {
        uint32_t v = 0;
        if (!IsTypeNode(a) || !TypeNodeValue(a, &v))
            continue;
        int fits = LUMO_FindParamList(hParamList, a);
        if (pbFound != NULL)
            *pbFound = (uint32_t)fits;
        if (!fits)
            continue;
        if (dwObjectsType != 0 && v != dwObjectsType)
            continue;
        result = v;
        if (hCollectionData == NULL)
            return v;
        if (!CollectionHas(hCollectionData, v))
            CollectionAppend(hCollectionData, v);
    }
    return result;
}

uint32_t LUMO_CheckObjectTypeByAssoc(HLUMO instance, HLUMOLIST hObjectsList, HDATA hParamList, uint32_t dwObjectsType,
                                     HDATA hCollectionData)
{
    uint32_t t = dwObjectsType;
    if (t != 0 && hCollectionData != NULL)
    {
        HPROP items = DATA_Get_First_Prop(hCollectionData, NULL);
        if (PROP_Arr_Count(items) == 0)
            CollectionAppend(hCollectionData, t);
        else
            (void)PROP_Arr_Set_Items(items, 0, &t, sizeof t);
    }
    if (instance == NULL)
        return t;
    HDATA root = AssocRoot(instance);
    if (root != NULL)
    {
        for (HDATA g = DATA_Get_FirstEx(root, NULL, 0); g != NULL; g = DATA_Get_Next(g, NULL))
            t = LUMO_FindObjectType(g, hParamList, t, NULL, hCollectionData);
        return t;
    }
    if (hObjectsList == NULL)
        return t;
    root = DATA_Add(LUMO_NODE(instance), NULL, LUMO_PID_TYPE_ASSOCS, 0, 0);
    if (root == NULL)
        return t;
    uint32_t n = 0;
    for (HDATA c = DATA_Get_FirstEx(LUMO_NODE(hObjectsList), NULL, 0); c != NULL; c = DATA_Get_Next(c, NULL))
    {
        if (LUMO_KindOf(c) != LUMO_OBJ_ASSOC_BUFFER)
            continue;
        LUMO_BufferedObject o;
        if (!LUMO_GetBufferedObject(c, &o))
            continue;
        HDATA group = NULL;
        if (LUMO_DeserializeRegBuffer(instance, o.buffer, o.size, o.callback, o.context, LUMO_REG_TYPE_ASSOCIATIONS,
                                      &group) != LUMO_ERR_OK ||
            group == NULL)
            continue;
        uint32_t found = 0;
        t = LUMO_FindObjectType(group, hParamList, t, &found, hCollectionData);
        DATA_Replace_App_ID(group, NULL, LUMO_APP_TYPE_ASSOC, 8);
        if (((DATA_Get_Id(group, NULL) & LUMO_ID_MASK) != n + 1 && !DATA_Replace_ID(group, NULL, (TPX_word)(n + 1))) ||
            DATA_Attach(root, NULL, group, 0) == NULL)
        {
            DATA_Remove(group, NULL);
        }
        else
        {
            ++n;
        }
        if (hCollectionData == NULL && found)
            break;
    }
    return t;
}
