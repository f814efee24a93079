/* Helpers shared by the property tree's translation units. */
#ifndef NVS_PROPERTY_TPX_INTERNAL_H
#define NVS_PROPERTY_TPX_INTERNAL_H

#include <stddef.h>
#include <string.h>

#include "tpx_data.h"
#include "tpx_prop.h"

#define PID31(pid) ((TPX_dword)(pid)&TPX_PID_MASK)
/* 0 and TPX_PID_NODE_VALUE (with or without bit 31) name a node's own value. */
#define PID_IS_NODE_VALUE(pid) ((((TPX_dword)(pid)) & ~0x81000000u) == 0)

static inline TPX_Data* tpx_node(HDATA h)
{
    return (TPX_Data*)h;
}
static inline HDATA tpx_hdata(TPX_Data* n)
{
    return (HDATA)n;
}
static inline TPX_Property* tpx_prop(HPROP h)
{
    return (TPX_Property*)h;
}
static inline HPROP tpx_hprop(TPX_Property* p)
{
    return (HPROP)p;
}

static inline TPX_Linked_Property* tpx_link_of(TPX_Property* p)
{
    return (TPX_Linked_Property*)((char*)p - offsetof(TPX_Linked_Property, data));
}

static inline int tpx_is_closing(const TPX_Linked_Property* lp)
{
    return PID31(lp->data.prop.pid) == TPX_PID_CLOSING;
}

/* Allocation through the installed hooks; without hooks every allocation
 * fails instead of calling through a null pointer. */
void* tpx_alloc(size_t size);
void* tpx_zalloc(size_t size);
void tpx_free(void* block);

/* 1 for the type codes of the value table, else 0. */
int tpx_type_valid(TPX_dword type);
/* Width of a fixed-size value (the "read" size), 0 for the others. */
size_t tpx_fixed_width(TPX_dword type);
/* Size of one array item, 0 when the type has no arrays. */
size_t tpx_item_size(TPX_dword type);

/* A string or binary scalar value given when its property is made lies in
 * the property's own block, right after the record: one allocation instead
 * of two. tpx_block_room says how many bytes a block keeps after a record of
 * `pid` made with (val, size): those of the value, and at least 1 for every
 * string or binary scalar, so that this place is always inside the block and
 * never the start of a buffer of its own; 0 for the other forms. Values too
 * large for a block of their own count as none and are set as usual.
 * tpx_prop_init_in_block is PROP_Init for a zeroed record followed by that
 * many bytes of its block. */
size_t tpx_block_room(TPX_dword pid, TPX_size_t val, TPX_size_t size);
TPX_bool tpx_prop_init_in_block(HPROP prop, TPX_dword pid, TPX_size_t val, TPX_size_t size);

#endif
