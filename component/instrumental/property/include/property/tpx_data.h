/*
 * Property tree: library hooks, nodes, property chains, paths and the
 * structural operations. Every operation reports failure by a null handle or
 * a zero result; none writes messages, raises or aborts.
 *
 * Paths (`addr`): arrays of pids ended by an element whose low 31 bits are
 * zero. A null path, or one whose first element is zero, names the start node
 * itself. Each element selects the direct child with that id (31-bit
 * compare); TPX_PID_SELECTED selects the child at the position held by the
 * current node's tpxt_group value, or the first child when the current node
 * is not a group node. An operation taking (node, addr) first resolves the
 * path with DATA_Find and fails when that yields null.
 *
 * Every node's property chain ends with the closing property
 * (TPX_PID_CLOSING) whose tpxt_size_t value is the node's own address; it is
 * never returned by PROP_Get_Next and cannot be removed.
 */
#ifndef NVS_PROPERTY_TPX_DATA_H
#define NVS_PROPERTY_TPX_DATA_H

#include "tpx_types.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* The installed allocation hooks. Every node, property, string, binary buffer
     * and array vector comes from `allocator` and goes back through `liberator`. */
    extern nv_alloc_func_ptr_t allocator;
    extern nv_free_func_ptr_t liberator;

    /* DATA_Init_Library installs `alloc` and `free_proc` as the allocation hooks.
     * Both must be non-null. Returns 0 when a hook is already installed and
     * differs from the one given (the old pair stays), otherwise 1; installing the
     * same pair again succeeds. */
    TPX_bool DATA_Init_Library(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t free_proc);

    /* DATA_Init_LibraryEx is DATA_Init_Library bracketed by `lock` and `unlock`
     * (called with `context`) when both are given; it keeps them as the lock hooks
     * even when the installation check fails. Without both lock hooks it is
     * DATA_Init_Library. */
    TPX_bool DATA_Init_LibraryEx(nv_alloc_func_ptr_t alloc, nv_free_func_ptr_t free_proc, TPX_Lock_Proc lock,
                                 TPX_Lock_Proc unlock, void* context);

    /* DATA_Deinit_Library clears the allocation hooks (under the lock hooks when
     * installed, which it clears too). Returns 1 when both hooks were set, else 0.
     * Trees still alive are not touched. */
    TPX_bool DATA_Deinit_Library(void);

    /* DATA_Add creates a node with pid `pid` (bit 31 dropped) and its own value
     * set from `val` and `data_size` as PROP_Init does, and appends it as the last
     * child of the node that (dad, addr) names. A null `dad` creates a new root.
     * Fails (null) when the parent already has a child with that id (pid 0 names
     * the parent itself and so always fails under a parent), when the value is not
     * accepted, or on allocation failure; nothing is left behind. */
    HDATA DATA_Add(HDATA dad, const TPX_dword* addr, TPX_dword pid, TPX_size_t val, TPX_size_t data_size);

    /* DATA_Add_Prop adds an additional property `prop_id` to the node, just
     * before the closing property. Fails when the node already has a property
     * with that id (0 and TPX_PID_NODE_VALUE name the node's own value), when the
     * value is not accepted, or on allocation failure. */
    HPROP DATA_Add_Prop(HDATA data, const TPX_dword* addr, TPX_dword prop_id, TPX_size_t val, TPX_size_t data_size);

    /* DATA_Attach moves `node` (with its subtree) under the node (dad, addr) as
     * its last child; with flags & 4 after the last sibling of that node's level
     * instead. A null `dad` detaches `node` and makes it a root. Fails (null)
     * when `dad` is given but the path finds nothing, when the target level
     * already holds a node with `node`'s id, or when `node` would end up below
     * itself.
     *
     * A chain of roots (flags & 4 on a root) has no parent to unlink from: its
     * members are detached and removed from its first node, or the caller keeps
     * the node before a member and clears that link itself. */
    HDATA DATA_Attach(HDATA dad, const TPX_dword* addr, HDATA node, TPX_dword flags);

    /* DATA_Detach unlinks the node from its parent and siblings and returns it
     * as a root the caller must remove; null when not found. */
    HDATA DATA_Detach(HDATA node, const TPX_dword* addr);

    /* DATA_Copy deep-copies `copy` under the node (dad, addr), or into a new root
     * when `dad` is null: flags 2 copies only the children, 4 also the following
     * siblings, 8 leaves out the children. A child of the same id that exists
     * receives the values and properties in place and keeps its own children.
     * Returns the target node (null with flag 2, and on failure; a node this call
     * created is removed again). A copy into `copy`'s own subtree fails. */
    HDATA DATA_Copy(HDATA dad, const TPX_dword* addr, HDATA copy, TPX_dword flags);

    /* DATA_Find resolves a path below `data`; null when `data` is null or an
     * element finds nothing. */
    HDATA DATA_Find(HDATA data, const TPX_dword* addr);

    /* DATA_Find_Prop: for `prop_id` 0 or TPX_PID_NODE_VALUE the node's own
     * property, otherwise the additional property with that id; null when none. */
    HPROP DATA_Find_Prop(HDATA data, const TPX_dword* addr, TPX_dword prop_id);

    TPX_dword DATA_Get_Id(HDATA node, const TPX_dword* addr); /* 31 bits; 0 when not found */
    HDATA DATA_Get_Dad(HDATA node, const TPX_dword* addr);    /* null for a root */
    /* Without flags & 4 the first (last) child; with it the first node of the
     * node's level (the last node of the chain starting at the node). */
    HDATA DATA_Get_FirstEx(HDATA node, const TPX_dword* addr, TPX_dword flags);
    HDATA DATA_Get_LastEx(HDATA node, const TPX_dword* addr, TPX_dword flags);
    HDATA DATA_Get_Next(HDATA node, const TPX_dword* addr);
    HDATA DATA_Get_Prev(HDATA node, const TPX_dword* addr);
    HPROP DATA_Get_First_Prop(HDATA data, const TPX_dword* addr); /* the node's own property */
    /* DATA_Get_Rank: 1 with *rank set when the node's parent keeps an index of
     * its children (a parent with many children does); ranks grow along the
     * parent's child chain, so two children are in the order of their ranks.
     * 0 when the node has no parent or its parent keeps no index: the chain is
     * then short and may be walked. */
    TPX_bool DATA_Get_Rank(HDATA node, TPX_size_t* rank);

    /* PROP_Get_Next: the next property of the chain, null at the closing property.
     * From a node's own property it yields the first additional property. */
    HPROP PROP_Get_Next(HPROP prop);
    /* PROP_Get_Dad: the node owning the property's chain, or null. */
    HDATA PROP_Get_Dad(HPROP prop);
    /* PROP_Get_Id: the pid in 31 bits; TPX_PID_NODE_VALUE for a null handle. */
    TPX_dword PROP_Get_Id(HPROP prop);
    /* PROP_Get_Type: the type code; tpxt_no_property (0x01000000) for null. */
    TPX_TYPE PROP_Get_Type(HPROP prop);
    TPX_TYPE DATA_Get_Type(HDATA data, const TPX_dword* addr, TPX_dword pid);

    /* DATA_Remove releases the node with its whole subtree after detaching it;
     * its following siblings stay. 0 when not found. */
    TPX_bool DATA_Remove(HDATA node, const TPX_dword* addr);
    /* DATA_Free releases every additional property (closing one included) and
     * what the node's own property owns; the node, its links and children stay. */
    void DATA_Free(HDATA data);
    /* DATA_Remove_Prop_ID removes the first additional property with `prop_id`;
     * 0 for the closing id, 0, TPX_PID_NODE_VALUE, the node's own id, or none. */
    TPX_bool DATA_Remove_Prop_ID(HDATA data, const TPX_dword* addr, TPX_dword prop_id);
    /* DATA_Remove_Prop_H removes `prop` from the node's chain; 0 for null, the
     * closing property, the node's own property or a property of another chain. */
    TPX_bool DATA_Remove_Prop_H(HDATA data, const TPX_dword* addr, HPROP prop);

    /* DATA_Replace_ID replaces the low 16 bits of the node's pid; fails when any
     * node of its level (the node included) already has the new pid. */
    TPX_bool DATA_Replace_ID(HDATA node, const TPX_dword* addr, TPX_word id);
    /* DATA_Replace_App_ID sets the application byte on the node (unless flags & 2),
     * its following siblings, and (unless flags & 8) every node below; a node
     * whose level already holds the new pid is left unchanged. */
    TPX_bool DATA_Replace_App_ID(HDATA node, const TPX_dword* addr, TPX_byte app_id, TPX_dword flags);

    /* DATA_For_Each calls `proc` on the nodes the flags select: 1 siblings
     * before children, 2 skip the start node, 4 include the following siblings,
     * 8 do not descend. The first non-zero result stops the walk and is
     * returned; 0 when every call returned 0 or the node is not found. */
    typedef TPX_size_t (*For_Each_Proc)(HDATA node, void* user_data);
    TPX_size_t DATA_For_Each(HDATA node, const TPX_dword* addr, TPX_dword flags, For_Each_Proc proc, void* user_data);

    /* Wide strings: 16-bit units ended by a zero unit. */
    TPX_size_t tpx_wstr_length(const TPX_wchar* wstr);
    /* tpx_wstr_cmp compares as unsigned units: 1, -1 or 0. */
    int tpx_wstr_cmp(const TPX_wchar* lhs, const TPX_wchar* rhs);

#ifdef __cplusplus
}
#endif

#endif /* NVS_PROPERTY_TPX_DATA_H */
