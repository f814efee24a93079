/* Property tree: nodes, chains, paths and structure. */
#include <string.h>

#include "tpx_internal.h"

/* ---- the child index ----
 *
 * A node with many children keeps an index of them beside its record: a
 * hash table from child id to child, with the last child, so that adding a
 * child (which must refuse a duplicate id) and finding a child by id do not
 * walk the sibling chain. The index lives in a block just before the node's
 * record, so the record itself keeps its declared fields. It is made once a
 * node has kIndexFrom children, kept in step by every operation that links,
 * unlinks or renames a child, and released with the node. Building or
 * growing it may fail for want of memory: the node then drops its index and
 * its chain is walked as before, so no operation fails because of it.
 *
 * Children are only ever appended, so the order of the chain is the order
 * of the rank each child gets when it enters the index. */

enum
{
    kIndexFrom = 16
};

typedef struct IndexSlot
{
    TPX_Data* node; /* null: empty */
    TPX_size_t rank;
} IndexSlot;

typedef struct ChildIndex
{
    IndexSlot* slots;
    size_t mask; /* slot count - 1; the slot count is a power of two */
    size_t count;
    TPX_size_t next_rank;
    TPX_Data* last;
} ChildIndex;

/* What a node keeps before its record: its index, and the closing property
 * of its chain. A node has that property from its making to its release,
 * so it lives in the node's block instead of a block of its own. The sizes
 * keep the record aligned for every value type (pointers and 64-bit
 * numbers). */
typedef struct NodeHead
{
    ChildIndex* index;
} NodeHead;

enum
{
    /* The closing property: its link and a tpxt_size_t record. */
    kClosingSize = offsetof(TPX_Linked_Property, data) + offsetof(TPX_Val_Property, val) + sizeof(TPX_size_t),
    kHeadSize = sizeof(NodeHead) + kClosingSize
};

static NodeHead* head_of(TPX_Data* n)
{
    return (NodeHead*)((char*)n - kHeadSize);
}

static TPX_Linked_Property* closing_of(TPX_Data* n)
{
    return (TPX_Linked_Property*)((char*)n - kClosingSize);
}

/* A node record of `size` bytes; `size` is a record and its value's room,
 * far below the limit of size_t. */
static TPX_Data* node_alloc(size_t size)
{
    char* block = tpx_zalloc(kHeadSize + size);
    return block ? (TPX_Data*)(block + kHeadSize) : NULL;
}

static void index_free(ChildIndex* ix)
{
    if (!ix)
        return;
    tpx_free(ix->slots);
    tpx_free(ix);
}

static void node_free(TPX_Data* n)
{
    index_free(head_of(n)->index);
    tpx_free(head_of(n));
}

static size_t slot_of(const ChildIndex* ix, TPX_dword pid31)
{
    return (size_t)((pid31 * 0x9E3779B97F4A7C15ull) >> 32) & ix->mask;
}

static IndexSlot* index_slot(ChildIndex* ix, TPX_dword pid31)
{
    for (size_t i = slot_of(ix, pid31);; i = (i + 1) & ix->mask)
    {
        IndexSlot* slot = &ix->slots[i];
        if (!slot->node || PID31(slot->node->value.data.prop.pid) == pid31)
            return slot;
    }
}

/* Puts a child into a slot; the table has room. 0 when another child has
 * the same id: only a child added under the selected-child id can share an
 * id (DATA_Add looks that id up as a path), and a parent holding such a pair
 * keeps no index. */
static int index_place(ChildIndex* ix, TPX_Data* c, TPX_size_t rank)
{
    IndexSlot* slot = index_slot(ix, PID31(c->value.data.prop.pid));
    if (slot->node)
        return slot->node == c;
    slot->node = c;
    slot->rank = rank;
    ++ix->count;
    return 1;
}

/* Makes room for one more child: the table stays at most half full. */
static int index_reserve(ChildIndex* ix)
{
    size_t slots = ix->slots ? ix->mask + 1 : 0;
    if ((ix->count + 1) * 2 <= slots)
        return 1;
    size_t grown = slots ? slots * 2 : 64;
    /* grown * sizeof(IndexSlot) cannot wrap: it is at most 4 * count * 16
     * bytes of a table that already fits in memory. */
    IndexSlot* fresh = tpx_zalloc(grown * sizeof(IndexSlot));
    if (!fresh)
        return 0;
    IndexSlot* old = ix->slots;
    ix->slots = fresh;
    ix->mask = grown - 1;
    ix->count = 0;
    for (size_t i = 0; i < slots; ++i)
        if (old[i].node)
            (void)index_place(ix, old[i].node, old[i].rank);
    tpx_free(old);
    return 1;
}

static void index_drop(TPX_Data* parent)
{
    index_free(head_of(parent)->index);
    head_of(parent)->index = NULL;
}

/* Indexes every child of parent; without memory the parent stays without. */
static ChildIndex* index_build(TPX_Data* parent)
{
    ChildIndex* ix = tpx_zalloc(sizeof(ChildIndex));
    if (!ix)
        return NULL;
    head_of(parent)->index = ix;
    for (TPX_Data* c = parent->child; c; c = c->next)
    {
        if (!index_reserve(ix) || !index_place(ix, c, ix->next_rank++))
        {
            index_drop(parent);
            return NULL;
        }
        ix->last = c;
    }
    return ix;
}

/* Removes the child with pid31 from the table (backward-shift deletion,
 * so that no probe sequence is broken). */
static void index_erase(ChildIndex* ix, TPX_Data* c)
{
    IndexSlot* slot = index_slot(ix, PID31(c->value.data.prop.pid));
    if (slot->node != c)
        return;
    size_t i = (size_t)(slot - ix->slots);
    --ix->count;
    for (size_t j = (i + 1) & ix->mask;; j = (j + 1) & ix->mask)
    {
        if (!ix->slots[j].node)
            break;
        size_t home = slot_of(ix, PID31(ix->slots[j].node->value.data.prop.pid));
        /* The entry at j may move to i when its home is not in (i, j]. */
        if (((j - home) & ix->mask) >= ((j - i) & ix->mask))
        {
            ix->slots[i] = ix->slots[j];
            i = j;
        }
    }
    ix->slots[i].node = NULL;
    ix->slots[i].rank = 0;
}

/* Records that c was appended as parent's last child. */
static void index_appended(TPX_Data* parent, TPX_Data* c)
{
    ChildIndex* ix = head_of(parent)->index;
    if (!ix)
        return;
    if (!index_reserve(ix) || !index_place(ix, c, ix->next_rank++))
    {
        index_drop(parent);
        return;
    }
    ix->last = c;
}

/* Records that c, once after prev (null: c was first), left parent. */
static void index_unlinked(TPX_Data* parent, TPX_Data* prev, TPX_Data* c)
{
    ChildIndex* ix = head_of(parent)->index;
    if (!ix)
        return;
    index_erase(ix, c);
    if (ix->last == c)
        ix->last = prev;
}

/* Records that c under parent is about to change its id to new_pid31. */
static void index_renaming(TPX_Data* parent, TPX_Data* c, TPX_dword new_pid31)
{
    ChildIndex* ix = parent ? head_of(parent)->index : NULL;
    if (!ix)
        return;
    TPX_size_t rank = index_slot(ix, PID31(c->value.data.prop.pid))->rank;
    index_erase(ix, c);
    c->value.data.prop.pid = new_pid31;
    /* The caller made sure that no child of parent has the new id. */
    (void)index_place(ix, c, rank);
}

/* The parent's index, made when the parent has grown large enough. */
static ChildIndex* index_for(TPX_Data* parent, size_t children)
{
    ChildIndex* ix = head_of(parent)->index;
    if (!ix && children >= kIndexFrom)
        ix = index_build(parent);
    return ix;
}

/* ---- paths and lookup ---- */

static TPX_Data* child_with_id(TPX_Data* n, TPX_dword id)
{
    ChildIndex* ix = head_of(n)->index;
    if (ix)
        return index_slot(ix, id)->node;
    size_t children = 0;
    for (TPX_Data* c = n->child; c; c = c->next, ++children)
        if (PID31(c->value.data.prop.pid) == id)
            return c;
    (void)index_for(n, children);
    return NULL;
}

static TPX_Data* step(TPX_Data* cur, TPX_dword element)
{
    TPX_dword e = PID31(element);
    if (e != TPX_PID_SELECTED)
        return child_with_id(cur, e);
    TPX_Data* c = cur->child;
    TPX_dword own = cur->value.data.prop.pid;
    if (TPX_PID_TYPE(own) == tpxt_group && !TPX_PID_IS_ARRAY(own))
    {
        for (unsigned v = cur->value.data.v.val.b; c && v; --v)
            c = c->next;
    }
    return c;
}

HDATA DATA_Find(HDATA data, const TPX_dword* addr)
{
    TPX_Data* cur = tpx_node(data);
    if (!cur || !addr)
        return data;
    for (; cur && PID31(*addr) != 0; ++addr)
        cur = step(cur, *addr);
    return tpx_hdata(cur);
}

HPROP DATA_Find_Prop(HDATA data, const TPX_dword* addr, TPX_dword prop_id)
{
    TPX_Data* n = tpx_node(DATA_Find(data, addr));
    if (!n)
        return NULL;
    if (PID_IS_NODE_VALUE(prop_id))
        return tpx_hprop(&n->value.data);
    TPX_dword id = PID31(prop_id);
    for (TPX_Linked_Property* lp = n->value.next; lp; lp = lp->next)
        if (PID31(lp->data.prop.pid) == id)
            return tpx_hprop(&lp->data);
    return NULL;
}

TPX_size_t DATA_Set_Val(HDATA data, const TPX_dword* addr, TPX_dword prop_id, TPX_size_t val, TPX_size_t size)
{
    HPROP p = DATA_Find_Prop(data, addr, prop_id);
    return p ? PROP_Set_Val(p, val, size) : 0;
}

TPX_size_t DATA_Get_Val(HDATA data, const TPX_dword* addr, TPX_dword prop_id, void* val, TPX_size_t size)
{
    HPROP p = DATA_Find_Prop(data, addr, prop_id);
    return p ? PROP_Get_Val(p, val, size) : 0;
}

/* The nodes that share a level with n: its parent's children, or for a node
 * without parent the node and its following siblings. */
static TPX_Data* level_head(TPX_Data* n)
{
    return n->dad ? n->dad->child : n;
}

static int level_has(TPX_Data* head, TPX_dword pid31)
{
    if (head->dad)
        return child_with_id(head->dad, pid31) != NULL;
    for (TPX_Data* c = head; c; c = c->next)
        if (PID31(c->value.data.prop.pid) == pid31)
            return 1;
    return 0;
}

/* 1 when `n` is `root` or lies below it. */
static int is_within(const TPX_Data* n, const TPX_Data* root)
{
    for (; n; n = n->dad)
        if (n == root)
            return 1;
    return 0;
}

/* ---- creating ---- */

/* A property with its value; a string or binary value shares its block. */
static TPX_Linked_Property* new_linked(TPX_dword pid, TPX_size_t val, TPX_size_t size)
{
    TPX_Linked_Property* lp =
        tpx_zalloc(offsetof(TPX_Linked_Property, data) + PROP_Predict_Size(pid) + tpx_block_room(pid, val, size));
    if (!lp)
        return NULL;
    if (!tpx_prop_init_in_block(tpx_hprop(&lp->data), pid, val, size))
    {
        PROP_Free(tpx_hprop(&lp->data));
        tpx_free(lp);
        return NULL;
    }
    return lp;
}

static void free_linked(TPX_Linked_Property* lp)
{
    PROP_Free(tpx_hprop(&lp->data));
    tpx_free(lp);
}

/* The node's closing property, made afresh in its place in the node's
 * block and not yet linked. */
static TPX_Linked_Property* new_closing(TPX_Data* n)
{
    TPX_Linked_Property* lp = closing_of(n);
    lp->next = NULL;
    (void)PROP_Init(tpx_hprop(&lp->data), TPX_PID_CLOSING, (TPX_size_t)n, 0);
    return lp;
}

/* Links n after `last`, the parent's last child, or as its first child when
 * `last` is NULL. */
static void link_after(TPX_Data* parent, TPX_Data* last, TPX_Data* n)
{
    n->dad = parent;
    n->next = NULL;
    if (last)
        last->next = n;
    else
        parent->child = n;
    index_appended(parent, n);
}

/* The last child of parent (NULL for none). */
static TPX_Data* last_child(TPX_Data* parent)
{
    ChildIndex* ix = head_of(parent)->index;
    if (ix)
        return ix->last;
    size_t children = 0;
    TPX_Data* last = parent->child;
    for (; last && last->next; last = last->next)
        ++children;
    (void)index_for(parent, children);
    return last;
}

static void append_child(TPX_Data* parent, TPX_Data* n)
{
    link_after(parent, last_child(parent), n);
}

/* 1 when a child of parent has pid31, else 0 with *last set to the last
 * child (NULL for none). Adding a child needs both answers. */
static int children_have_or_last(TPX_Data* parent, TPX_dword pid31, TPX_Data** last)
{
    if (child_with_id(parent, pid31))
        return 1;
    *last = last_child(parent);
    return 0;
}

HDATA DATA_Add(HDATA dad, const TPX_dword* addr, TPX_dword pid, TPX_size_t val, TPX_size_t data_size)
{
    TPX_Data* parent = NULL;
    TPX_Data* last = NULL;
    pid = PID31(pid);
    if (dad)
    {
        /* A path that does not resolve is a failure, not a request for a root. */
        parent = tpx_node(DATA_Find(dad, addr));
        if (!parent)
            return NULL;
        if (pid == 0)
            return NULL;
        if (pid == TPX_PID_SELECTED)
        {
            /* As a path element this id selects a child instead of naming one. */
            TPX_dword path[2] = {pid, 0};
            if (DATA_Find(tpx_hdata(parent), path))
                return NULL;
            last = last_child(parent);
        }
        else if (children_have_or_last(parent, pid, &last))
        {
            return NULL;
        }
    }
    if (pid == TPX_PID_CLOSING)
        return NULL;
    TPX_Data* n = node_alloc(offsetof(TPX_Data, value) + offsetof(TPX_Linked_Property, data) + PROP_Predict_Size(pid) +
                             tpx_block_room(pid, val, data_size));
    if (!n)
        return NULL;
    if (!tpx_prop_init_in_block(tpx_hprop(&n->value.data), pid, val, data_size))
    {
        PROP_Free(tpx_hprop(&n->value.data));
        node_free(n);
        return NULL;
    }
    n->value.next = new_closing(n);
    if (parent)
        link_after(parent, last, n);
    return tpx_hdata(n);
}

/* Links lp just before the last element of n's chain (the closing property). */
static void insert_before_closing(TPX_Data* n, TPX_Linked_Property* lp)
{
    TPX_Linked_Property* prev = &n->value;
    while (prev->next && prev->next->next)
        prev = prev->next;
    lp->next = prev->next;
    prev->next = lp;
}

HPROP DATA_Add_Prop(HDATA data, const TPX_dword* addr, TPX_dword prop_id, TPX_size_t val, TPX_size_t data_size)
{
    TPX_Data* n = tpx_node(DATA_Find(data, addr));
    if (!n)
        return NULL;
    if (DATA_Find_Prop(tpx_hdata(n), NULL, prop_id))
        return NULL;
    TPX_Linked_Property* lp = new_linked(prop_id, val, data_size);
    if (!lp)
        return NULL;
    insert_before_closing(n, lp);
    return tpx_hprop(&lp->data);
}

/* ---- linking ---- */

static void unlink_node(TPX_Data* n)
{
    TPX_Data* dad = n->dad;
    if (dad)
    {
        TPX_Data* prev = NULL;
        if (dad->child == n)
        {
            dad->child = n->next;
        }
        else
        {
            prev = dad->child;
            while (prev && prev->next != n)
                prev = prev->next;
            if (prev)
                prev->next = n->next;
        }
        index_unlinked(dad, prev, n);
        n->dad = NULL;
    }
    n->next = NULL;
}

HDATA DATA_Detach(HDATA node, const TPX_dword* addr)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    if (!n)
        return NULL;
    unlink_node(n);
    return tpx_hdata(n);
}

HDATA DATA_Attach(HDATA dad, const TPX_dword* addr, HDATA node, TPX_dword flags)
{
    TPX_Data* n = tpx_node(node);
    if (!n)
        return NULL;
    TPX_Data* target = NULL;
    if (dad)
    {
        target = tpx_node(DATA_Find(dad, addr));
        if (!target)
            return NULL;
    }
    if (!target)
    {
        unlink_node(n);
        return node;
    }
    TPX_dword id = PID31(n->value.data.prop.pid);
    if (!(flags & 4))
    {
        /* A node cannot become its own descendant: that would make a cycle. */
        if (is_within(target, n))
            return NULL;
        if (child_with_id(target, id))
            return NULL;
        unlink_node(n);
        append_child(target, n);
        return node;
    }
    if (target->dad && is_within(target->dad, n))
        return NULL;
    if (is_within(target, n))
        return NULL;
    if (level_has(level_head(target), id))
        return NULL;
    unlink_node(n);
    if (target->dad)
    {
        append_child(target->dad, n);
        return node;
    }
    TPX_Data* last = target;
    while (last->next)
        last = last->next;
    last->next = n;
    n->dad = NULL;
    return node;
}

/* ---- navigation ---- */

TPX_dword DATA_Get_Id(HDATA node, const TPX_dword* addr)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    return n ? PID31(n->value.data.prop.pid) : 0;
}

HDATA DATA_Get_Dad(HDATA node, const TPX_dword* addr)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    return n ? tpx_hdata(n->dad) : NULL;
}

HDATA DATA_Get_FirstEx(HDATA node, const TPX_dword* addr, TPX_dword flags)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    if (!n)
        return NULL;
    if (flags & 4)
        return n->dad ? tpx_hdata(n->dad->child) : NULL;
    return tpx_hdata(n->child);
}

HDATA DATA_Get_LastEx(HDATA node, const TPX_dword* addr, TPX_dword flags)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    if (!n)
        return NULL;
    if (!(flags & 4))
        return tpx_hdata(last_child(n));
    TPX_Data* c = n;
    while (c->next)
        c = c->next;
    return tpx_hdata(c);
}

HDATA DATA_Get_Next(HDATA node, const TPX_dword* addr)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    return n ? tpx_hdata(n->next) : NULL;
}

HDATA DATA_Get_Prev(HDATA node, const TPX_dword* addr)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    if (!n || !n->dad)
        return NULL;
    for (TPX_Data* c = n->dad->child; c; c = c->next)
        if (c->next == n)
            return tpx_hdata(c);
    return NULL;
}

TPX_bool DATA_Get_Rank(HDATA node, TPX_size_t* rank)
{
    TPX_Data* n = tpx_node(node);
    if (!n || !n->dad || !rank)
        return 0;
    ChildIndex* ix = head_of(n->dad)->index;
    if (!ix)
        return 0;
    IndexSlot* slot = index_slot(ix, PID31(n->value.data.prop.pid));
    if (slot->node != n)
        return 0;
    *rank = slot->rank;
    return 1;
}

HPROP DATA_Get_First_Prop(HDATA data, const TPX_dword* addr)
{
    TPX_Data* n = tpx_node(DATA_Find(data, addr));
    return n ? tpx_hprop(&n->value.data) : NULL;
}

HPROP PROP_Get_Next(HPROP prop)
{
    if (!prop)
        return NULL;
    TPX_Linked_Property* next = tpx_link_of(tpx_prop(prop))->next;
    if (!next || tpx_is_closing(next))
        return NULL;
    return tpx_hprop(&next->data);
}

HDATA PROP_Get_Dad(HPROP prop)
{
    if (!prop)
        return NULL;
    TPX_Linked_Property* lp = tpx_link_of(tpx_prop(prop));
    while (lp->next)
        lp = lp->next;
    if (!tpx_is_closing(lp))
        return NULL;
    return (HDATA)lp->data.v.val.st;
}

TPX_dword PROP_Get_Id(HPROP prop)
{
    return prop ? PID31(tpx_prop(prop)->prop.pid) : TPX_PID_NODE_VALUE;
}

TPX_TYPE PROP_Get_Type(HPROP prop)
{
    return prop ? TPX_PID_TYPE(tpx_prop(prop)->prop.pid) : tpxt_no_property;
}

TPX_TYPE DATA_Get_Type(HDATA data, const TPX_dword* addr, TPX_dword pid)
{
    return PROP_Get_Type(DATA_Find_Prop(data, addr, pid));
}

/* ---- removing ---- */

void DATA_Free(HDATA data)
{
    TPX_Data* n = tpx_node(data);
    if (!n)
        return;
    TPX_Linked_Property* lp = n->value.next;
    while (lp)
    {
        TPX_Linked_Property* next = lp->next;
        /* The closing property goes with the node's block. */
        if (lp != closing_of(n))
            free_linked(lp);
        lp = next;
    }
    n->value.next = NULL;
    PROP_Free(tpx_hprop(&n->value.data));
}

static void release_node(TPX_Data* n)
{
    DATA_Free(tpx_hdata(n));
    node_free(n);
}

/* Releases n (already detached) with its subtree. Iterative, so that the
 * depth of a tree cannot exhaust the stack. */
static void release_subtree(TPX_Data* n)
{
    TPX_Data* cur = n;
    for (;;)
    {
        while (cur->child)
            cur = cur->child;
        if (cur == n)
            break;
        TPX_Data* dad = cur->dad;
        dad->child = cur->next;
        release_node(cur);
        cur = dad;
    }
    release_node(n);
}

TPX_bool DATA_Remove(HDATA node, const TPX_dword* addr)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    if (!n)
        return 0;
    unlink_node(n);
    release_subtree(n);
    return 1;
}

TPX_bool DATA_Remove_Prop_ID(HDATA data, const TPX_dword* addr, TPX_dword prop_id)
{
    TPX_Data* n = tpx_node(DATA_Find(data, addr));
    if (!n)
        return 0;
    TPX_dword id = PID31(prop_id);
    if (PID_IS_NODE_VALUE(prop_id) || id == TPX_PID_CLOSING || id == PID31(n->value.data.prop.pid))
        return 0;
    for (TPX_Linked_Property* prev = &n->value; prev->next; prev = prev->next)
    {
        TPX_Linked_Property* lp = prev->next;
        if (PID31(lp->data.prop.pid) == id)
        {
            prev->next = lp->next;
            free_linked(lp);
            return 1;
        }
    }
    return 0;
}

TPX_bool DATA_Remove_Prop_H(HDATA data, const TPX_dword* addr, HPROP prop)
{
    TPX_Data* n = tpx_node(DATA_Find(data, addr));
    if (!n || !prop || tpx_prop(prop) == &n->value.data)
        return 0;
    for (TPX_Linked_Property* prev = &n->value; prev->next; prev = prev->next)
    {
        TPX_Linked_Property* lp = prev->next;
        if (tpx_hprop(&lp->data) == prop)
        {
            if (tpx_is_closing(lp))
                return 0;
            prev->next = lp->next;
            free_linked(lp);
            return 1;
        }
    }
    return 0;
}

/* ---- renaming ---- */

static void rename_node(TPX_Data* n, TPX_dword pid31)
{
    if (n->dad && head_of(n->dad)->index)
        index_renaming(n->dad, n, pid31);
    else
        n->value.data.prop.pid = pid31;
}

TPX_bool DATA_Replace_ID(HDATA node, const TPX_dword* addr, TPX_word id)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    if (!n)
        return 0;
    TPX_dword pid = (PID31(n->value.data.prop.pid) & 0x7FFF0000u) | id;
    if (pid == TPX_PID_CLOSING || level_has(level_head(n), pid))
        return 0;
    rename_node(n, pid);
    return 1;
}

static void retag(TPX_Data* n, TPX_byte app_id)
{
    TPX_dword pid = (PID31(n->value.data.prop.pid) & 0x7F00FFFFu) | ((TPX_dword)app_id << 16);
    if (pid == TPX_PID_CLOSING || level_has(level_head(n), pid))
        return;
    rename_node(n, pid);
}

TPX_bool DATA_Replace_App_ID(HDATA node, const TPX_dword* addr, TPX_byte app_id, TPX_dword flags)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    if (!n)
        return 0;
    /* The node (unless flag 2) and its following siblings, level by level in
     * order; then, unless flag 8, everything below them in pre-order, which
     * also visits every level first to last. */
    for (TPX_Data* s = n; s; s = s->next)
        if (s != n || !(flags & 2))
            retag(s, app_id);
    if (flags & 8)
        return 1;
    for (TPX_Data* s = n; s; s = s->next)
    {
        TPX_Data* cur = s->child;
        while (cur)
        {
            retag(cur, app_id);
            if (cur->child)
            {
                cur = cur->child;
                continue;
            }
            while (cur != s && !cur->next)
                cur = cur->dad;
            if (cur == s)
                break;
            cur = cur->next;
        }
    }
    return 1;
}

/* ---- iteration ---- */

static TPX_size_t for_each(TPX_Data* n, TPX_dword flags, For_Each_Proc proc, void* user_data)
{
    TPX_size_t r;
    if (!(flags & 2) && (r = proc(tpx_hdata(n), user_data)) != 0)
        return r;
    if (!(flags & 1))
    {
        if (!(flags & 8) && n->child && (r = for_each(n->child, (flags & ~6u) | 4u, proc, user_data)) != 0)
            return r;
        if (flags & 4)
            for (TPX_Data* s = n->next; s; s = s->next)
                if ((r = for_each(s, flags & ~6u, proc, user_data)) != 0)
                    return r;
        return 0;
    }
    if (flags & 4)
        for (TPX_Data* s = n->next; s; s = s->next)
            if ((r = for_each(s, flags & ~6u, proc, user_data)) != 0)
                return r;
    if (!(flags & 8) && n->child)
        return for_each(n->child, (flags & ~6u) | 4u, proc, user_data);
    return 0;
}

TPX_size_t DATA_For_Each(HDATA node, const TPX_dword* addr, TPX_dword flags, For_Each_Proc proc, void* user_data)
{
    TPX_Data* n = tpx_node(DATA_Find(node, addr));
    if (!n || !proc)
        return 0;
    return for_each(n, flags, proc, user_data);
}

/* ---- copy ---- */

/* The (val, size) that gives a new property the value of the string or
 * binary scalar `p`, so that the copy is made with its value in one block;
 * 0 for the other forms, which are copied with PROP_Copy. */
static int scalar_source(const TPX_Property* p, TPX_size_t* val, TPX_size_t* size)
{
    if (TPX_PID_IS_ARRAY(p->prop.pid))
        return 0;
    switch (TPX_PID_TYPE(p->prop.pid))
    {
    case tpxt_str:
        *val = (TPX_size_t)p->v.val.str;
        *size = 0;
        return 1;
    case tpxt_wstr:
        *val = (TPX_size_t)p->v.val.wstr;
        *size = 0;
        return 1;
    case tpxt_bin:
        *val = (TPX_size_t)p->v.val.bin.data;
        *size = p->v.val.bin.size;
        return 1;
    default:
        return 0;
    }
}

/* Adds to `target` copies of the additional properties of `src`, in src's
 * order, before target's closing property. */
static int copy_props(TPX_Data* target, const TPX_Data* src)
{
    for (const TPX_Linked_Property* lp = src->value.next; lp; lp = lp->next)
    {
        if (tpx_is_closing(lp))
            continue;
        TPX_size_t val = 0;
        TPX_size_t size = 0;
        if (scalar_source(&lp->data, &val, &size))
        {
            if (!DATA_Add_Prop(tpx_hdata(target), NULL, lp->data.prop.pid, val, size))
                return 0;
            continue;
        }
        HPROP p = DATA_Add_Prop(tpx_hdata(target), NULL, lp->data.prop.pid, 0, 0);
        if (!p || !PROP_Copy(p, tpx_hprop((TPX_Property*)&lp->data)))
            return 0;
    }
    return 1;
}

/* Gives the existing node `target` copies of the value and additional
 * properties of `src`, in src's order, with a fresh closing property last. */
static int copy_values(TPX_Data* target, const TPX_Data* src)
{
    DATA_Free(tpx_hdata(target));
    target->value.next = new_closing(target);
    if (!PROP_Copy(tpx_hprop(&target->value.data), tpx_hprop((TPX_Property*)&src->value.data)))
        return 0;
    return copy_props(target, src);
}

/* A new node under `parent` (null: a root) that copies the value and
 * additional properties of `src`; null on failure, with nothing left. */
static TPX_Data* copy_new(TPX_Data* parent, const TPX_Data* src)
{
    TPX_dword id = PID31(src->value.data.prop.pid);
    TPX_size_t val = 0;
    TPX_size_t size = 0;
    int in_block = scalar_source(&src->value.data, &val, &size);
    TPX_Data* target = tpx_node(DATA_Add(tpx_hdata(parent), NULL, id, val, size));
    if (!target)
        return NULL;
    if ((in_block || PROP_Copy(tpx_hprop(&target->value.data), tpx_hprop((TPX_Property*)&src->value.data))) &&
        copy_props(target, src))
        return target;
    DATA_Remove(tpx_hdata(target), NULL);
    return NULL;
}

static TPX_Data* copy_node(TPX_Data* parent, TPX_Data* copy, TPX_dword flags, int* ok)
{
    TPX_Data* target = NULL;
    if (!(flags & 2))
    {
        TPX_dword id = PID31(copy->value.data.prop.pid);
        int created = 0;
        target = parent ? child_with_id(parent, id) : NULL;
        if (target && target != copy)
        {
            if (!copy_values(target, copy))
            {
                *ok = 0;
                return NULL;
            }
        }
        else if (!target)
        {
            target = copy_new(parent, copy);
            if (!target)
            {
                *ok = 0;
                return NULL;
            }
            created = 1;
        }
        if (flags & 4)
        {
            for (TPX_Data* s = copy->next; s; s = s->next)
            {
                copy_node(parent, s, flags & ~6u, ok);
                if (!*ok)
                    break;
            }
        }
        if (*ok && !(flags & 8) && copy->child)
            copy_node(target, copy->child, (flags & ~6u) | 4u, ok);
        if (!*ok)
        {
            if (created)
                DATA_Remove(tpx_hdata(target), NULL);
            return NULL;
        }
        return target;
    }
    if (!(flags & 8) && copy->child)
        copy_node(parent, copy->child, (flags & ~6u) | 4u, ok);
    return NULL;
}

HDATA DATA_Copy(HDATA dad, const TPX_dword* addr, HDATA copy, TPX_dword flags)
{
    TPX_Data* src = tpx_node(copy);
    if (!src)
        return NULL;
    TPX_Data* parent = NULL;
    if (dad)
    {
        parent = tpx_node(DATA_Find(dad, addr));
        if (!parent)
            return NULL;
        /* Copying a node into its own subtree would keep feeding the walk with
         * the nodes it creates. */
        if (is_within(parent, src))
            return NULL;
    }
    else if (flags & 2)
    {
        return NULL;
    }
    int ok = 1;
    TPX_Data* r = copy_node(parent, src, flags, &ok);
    return ok ? tpx_hdata(r) : NULL;
}
