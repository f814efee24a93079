/* Property values and arrays. */
#include <stdint.h>
#include <string.h>

#include "tpx_internal.h"

/* Type codes form two contiguous runs, tpxt_nothing through tpxt_size_t and tpxt_str through
   tpxt_bin; any code between or outside them is refused here, and nearly every entry point below
   checks this first. */
int tpx_type_valid(TPX_dword type)
{
    return (type >= tpxt_nothing && type <= tpxt_size_t) || (type >= tpxt_str && type <= tpxt_bin);
}

/* Bytes a fixed-size value takes; tpxt_nothing, the string types, binary and unknown codes give 0,
   which set_fixed, PROP_Get_Val and PROP_Copy rely on to tell fixed types apart. */
size_t tpx_fixed_width(TPX_dword type)
{
    switch (type)
    {
    case tpxt_char:
    case tpxt_byte:
    case tpxt_group:
        return 1;
    case tpxt_wchar:
    case tpxt_short:
    case tpxt_word:
        return 2;
    case tpxt_dword:
    case tpxt_bool:
    case tpxt_int:
    case tpxt_uint:
        return 4;
    case tpxt_long:
    case tpxt_date:
    case tpxt_time:
    case tpxt_qword:
    case tpxt_longlong:
    case tpxt_size_t:
        return 8;
    case tpxt_datetime:
        return 16;
    default:
        return 0;
    }
}

/* Arrays of strings hold one pointer per item and binary arrays one TPX_Bin_Item per item, so
   these are item sizes in the array buffer, not value sizes; tpxt_nothing gives 0. */
size_t tpx_item_size(TPX_dword type)
{
    switch (type)
    {
    case tpxt_str:
        return sizeof(char*);
    case tpxt_wstr:
        return sizeof(TPX_wchar*);
    case tpxt_bin:
        return sizeof(TPX_Bin_Item);
    default:
        return tpx_fixed_width(type);
    }
}

/* Size of the value field in a scalar record. */
static size_t value_field_size(TPX_dword type)
{
    /* Gives the same sizes as tpx_item_size for every type code, so a scalar's value field and an
       array item of the same type have equal width. */
    switch (type)
    {
    case tpxt_str:
        return sizeof(char*);
    case tpxt_wstr:
        return sizeof(TPX_wchar*);
    case tpxt_bin:
        return sizeof(TPX_Bin_Item);
    default:
        return tpx_fixed_width(type);
    }
}

static int is_array(const TPX_Property* p)
{
    return TPX_PID_IS_ARRAY(p->prop.pid);
}
static TPX_dword type_of(const TPX_Property* p)
{
    return TPX_PID_TYPE(p->prop.pid);
}

/* Invalid types and tpxt_nothing scalars need only the pid header; every array takes the whole
   array record whatever its type; a scalar takes the header up to the value field plus that field.
   room_of uses this size to find an in-block value, so changing it moves where such values lie. */
TPX_size_t PROP_Predict_Size_Via_Type(TPX_TYPE type, TPX_bool is_arr)
{
    if (!tpx_type_valid((TPX_dword)type))
        return sizeof(TPX_Pid);
    if (is_arr)
        return sizeof(TPX_Arr_Property);
    if (type == tpxt_nothing)
        return sizeof(TPX_Pid);
    return offsetof(TPX_Val_Property, val) + value_field_size((TPX_dword)type);
}

TPX_size_t PROP_Predict_Size(TPX_dword pid)
{
    return PROP_Predict_Size_Via_Type(TPX_PID_TYPE(pid), TPX_PID_IS_ARRAY(pid));
}

/* An array yields the address of its count; a tpxt_nothing scalar yields one static byte shared by
   all such properties, so callers get a non-null address with no value of the property behind it. */
void* DATA_Get_Property_Item_Addr(HPROP prop)
{
    static char nothing_marker;
    TPX_Property* p = tpx_prop(prop);
    if (!p || !tpx_type_valid(type_of(p)))
        return NULL;
    if (is_array(p))
        return &p->a.count;
    if (type_of(p) == tpxt_nothing)
        return &nothing_marker;
    return &p->v.val;
}

/* ---- strings ---- */

static size_t wstr_len(const TPX_wchar* s)
{
    /* Counts units up to the zero terminator; the pointer must not be null, which tpx_wstr_length
       checks for its callers. */
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

/* ---- values in their property's block ---- */

static int is_var_scalar(TPX_dword pid)
{
    /* Only non-array string, wide string and binary records can carry their value in the
       property's own block. */
    TPX_dword type = TPX_PID_TYPE(pid);
    return !TPX_PID_IS_ARRAY(pid) && (type == tpxt_str || type == tpxt_wstr || type == tpxt_bin);
}

/* Where a string or binary value of `p` lies when it lies in p's block. */
static void* room_of(const TPX_Property* p)
{
    /* Address just past the record as sized by PROP_Predict_Size; it only holds a value for blocks
       made with tpx_block_room bytes, and otherwise serves release_buffer purely as an address to
       compare against. */
    return (char*)p + PROP_Predict_Size(p->prop.pid);
}

/* Releases a value's buffer, unless it is the room in the property's block,
 * which goes with the block. */
static void release_buffer(const TPX_Property* p, void* buffer)
{
    if (buffer != room_of(p))
        tpx_free(buffer);
}

/* The bytes the value set from (val, size) takes: a string with its
 * terminator, a binary value's bytes; 0 for none, for a size the setters
 * refuse, and for a value too large to share a block (it would make the
 * block's size wrap). */
static size_t value_bytes(TPX_dword pid, TPX_size_t val, TPX_size_t size)
{
    /* Example: a string "abc" with size 0 gives len 3 and 4 bytes; with size 5, five characters
       are counted whatever they hold, giving 6. A wide string of 3 units gives 4 units of bytes.
       Binary gives size itself, so size 0 gives 0 just as set_bin treats it as a clear. */
    if (!is_var_scalar(pid) || !val)
        return 0;
    size_t bytes = 0;
    switch (TPX_PID_TYPE(pid))
    {
    case tpxt_str:
    {
        size_t len = size ? size : strlen((const char*)val);
        bytes = len < SIZE_MAX / 2 ? len + 1 : 0;
        break;
    }
    case tpxt_wstr:
    {
        size_t len = size ? size : wstr_len((const TPX_wchar*)val);
        bytes = len < SIZE_MAX / 4 ? (len + 1) * sizeof(TPX_wchar) : 0;
        break;
    }
    default:
        bytes = size <= UINT32_MAX && size < SIZE_MAX / 2 ? size : 0;
        break;
    }
    return bytes;
}

size_t tpx_block_room(TPX_dword pid, TPX_size_t val, TPX_size_t size)
{
    if (!is_var_scalar(pid))
        return 0;
    size_t bytes = value_bytes(pid, val, size);
    /* Example: a string "hi" keeps 3 bytes after the record; a null string or an over-long value
       still keeps 1, so room_of never equals a heap buffer the setters allocate later. */
    return bytes ? bytes : 1;
}

/* The block must have the room tpx_block_room reported for the same (pid, val, size). When
   value_bytes is 0 (null, empty binary or too large) the value goes through PROP_Init and the
   ordinary setters; otherwise the pid is stored with bit 31 cleared and the value copied into the
   room, so later setters reuse or skip it through release_buffer. */
TPX_bool tpx_prop_init_in_block(HPROP prop, TPX_dword pid, TPX_size_t val, TPX_size_t size)
{
    TPX_Property* p = tpx_prop(prop);
    size_t bytes = value_bytes(pid, val, size);
    if (!p || !bytes)
        return PROP_Init(prop, pid, val, size);
    p->prop.pid = PID31(pid);
    char* room = room_of(p);
    switch (TPX_PID_TYPE(pid))
    {
    case tpxt_str:
        /* Exactly bytes - 1 characters are copied and then terminated, so an explicit size copies
           that many characters even past an embedded terminator. */
        memmove(room, (const void*)val, bytes - 1);
        room[bytes - 1] = 0;
        p->v.val.str = room;
        break;
    case tpxt_wstr:
    {
        TPX_wchar* w = (TPX_wchar*)(void*)room;
        /* One unit of the counted room is kept for the terminator: room for 4 units stores 3
           characters and a zero. */
        size_t units = bytes / sizeof(TPX_wchar) - 1;
        memmove(w, (const void*)val, units * sizeof(TPX_wchar));
        w[units] = 0;
        p->v.val.wstr = w;
        break;
    }
    default:
        memmove(room, (const void*)val, bytes);
        p->v.val.bin.data = (TPX_byte*)room;
        /* value_bytes already refused sizes above UINT32_MAX, so this narrowing keeps the whole
           size. */
        p->v.val.bin.size = (TPX_dword)bytes;
        break;
    }
    return 1;
}

TPX_size_t tpx_wstr_length(const TPX_wchar* wstr)
{
    return wstr ? wstr_len(wstr) : 0;
}

/* Neither pointer may be null; the first differing unit decides the sign, and strings equal up to
   a shared terminator give 0. */
int tpx_wstr_cmp(const TPX_wchar* lhs, const TPX_wchar* rhs)
{
    size_t i = 0;
    for (;; ++i)
    {
        if (lhs[i] != rhs[i])
            return lhs[i] > rhs[i] ? 1 : -1;
        if (!lhs[i])
            return 0;
    }
}

/* ---- scalar set ---- */

static void release_scalar(TPX_Property* p)
{
    /* Frees only the heap buffers of string and binary values (never the in-block room) and clears
       the fields, so the record can be freed or set again; fixed types own no memory. */
    switch (type_of(p))
    {
    case tpxt_str:
        release_buffer(p, p->v.val.str);
        p->v.val.str = NULL;
        break;
    case tpxt_wstr:
        release_buffer(p, p->v.val.wstr);
        p->v.val.wstr = NULL;
        break;
    case tpxt_bin:
        release_buffer(p, p->v.val.bin.data);
        p->v.val.bin.data = NULL;
        p->v.val.bin.size = 0;
        break;
    default:
        break;
    }
}

/* size must be 0 or exactly the type's width: tpxt_int accepts 0 or 4 and refuses 8. Narrow types
   take val itself, truncated; the 8- and 16-byte date, time, qword and longlong types take an
   address. On success oldRes gets the width. */
static TPX_bool set_fixed(TPX_Property* p, TPX_dword type, TPX_size_t val, TPX_size_t size, TPX_size_t* oldRes)
{
    size_t width = tpx_fixed_width(type);
    if (size != 0 && size != width)
        return 0;
    TPX_Value* v = &p->v.val;
    switch (type)
    {
    case tpxt_char:
        v->c = (char)val;
        break;
    case tpxt_wchar:
        v->wc = (TPX_wchar)val;
        break;
    case tpxt_short:
        v->s = (int16_t)val;
        break;
    case tpxt_long:
        v->l = (int64_t)val;
        break;
    case tpxt_byte:
    case tpxt_group:
        v->b = (TPX_byte)val;
        break;
    case tpxt_word:
        v->w = (TPX_word)val;
        break;
    case tpxt_dword:
    case tpxt_bool:
    case tpxt_uint:
        v->dw = (TPX_dword)val;
        break;
    case tpxt_int:
        v->i = (int32_t)val;
        break;
    case tpxt_size_t:
        v->st = val;
        break;
    case tpxt_date:
    case tpxt_time:
    case tpxt_datetime:
    case tpxt_qword:
    case tpxt_longlong:
        /* These are passed by address; a null address sets zero. */
        if (val)
            memcpy(v, (const void*)val, width);
        else
            memset(v, 0, width);
        break;
    default:
        /* Type codes with no case here are refused and leave the value as it was. */
        return 0;
    }
    if (oldRes)
        *oldRes = width;
    return 1;
}

/* size 0 takes the length from strlen; otherwise size characters are copied and terminated. The
   current buffer, including an in-block room, is reused when its strlen equals the new length. A
   failed allocation releases the old value, so failure leaves the property empty, not unchanged.
   memmove tolerates a source inside the current buffer. Setting "abc" stores 4 in oldRes. */
static TPX_bool set_str(TPX_Property* p, TPX_size_t val, TPX_size_t size, TPX_size_t* oldRes)
{
    char* cur = p->v.val.str;
    if (!val)
    {
        release_buffer(p, cur);
        p->v.val.str = NULL;
        return 1;
    }
    const char* src = (const char*)val;
    size_t len = size ? size : strlen(src);
    if (len == SIZE_MAX)
        return 0; /* length + 1 must not wrap */
    char* dst = cur;
    if (!cur || strlen(cur) != len)
    {
        dst = tpx_alloc(len + 1);
        if (!dst)
        {
            release_buffer(p, cur);
            p->v.val.str = NULL;
            return 0;
        }
    }
    memmove(dst, src, len);
    dst[len] = 0;
    if (dst != cur)
        release_buffer(p, cur);
    p->v.val.str = dst;
    if (oldRes)
        *oldRes = len + 1;
    return 1;
}

/* Works like set_str but in units; oldRes receives units including the terminator, not bytes:
   L"ab" reports 3. */
static TPX_bool set_wstr(TPX_Property* p, TPX_size_t val, TPX_size_t size, TPX_size_t* oldRes)
{
    TPX_wchar* cur = p->v.val.wstr;
    if (!val)
    {
        release_buffer(p, cur);
        p->v.val.wstr = NULL;
        return 1;
    }
    const TPX_wchar* src = (const TPX_wchar*)val;
    size_t len = size ? size : wstr_len(src);
    if (len >= SIZE_MAX / sizeof(TPX_wchar) - 1)
        return 0; /* (length + 1) units in bytes */
    TPX_wchar* dst = cur;
    if (!cur || wstr_len(cur) != len)
    {
        dst = tpx_alloc((len + 1) * sizeof(TPX_wchar));
        if (!dst)
        {
            release_buffer(p, cur);
            p->v.val.wstr = NULL;
            return 0;
        }
    }
    memmove(dst, src, len * sizeof(TPX_wchar));
    dst[len] = 0;
    if (dst != cur)
        release_buffer(p, cur);
    p->v.val.wstr = dst;
    if (oldRes)
        *oldRes = len + 1;
    return 1;
}

/* A null pointer or size 0 clears the value and reports success; an existing buffer of equal size
   is overwritten in place, and a failed allocation leaves the value cleared. */
static TPX_bool set_bin(TPX_Property* p, TPX_size_t val, TPX_size_t size, TPX_size_t* oldRes)
{
    TPX_Bin_Item* b = &p->v.val.bin;
    if (!val || !size)
    {
        release_buffer(p, b->data);
        b->data = NULL;
        b->size = 0;
        return 1;
    }
    if (size > UINT32_MAX)
        return 0; /* the record keeps a 32-bit size */
    TPX_byte* dst = b->data;
    if (!dst || b->size != size)
    {
        dst = tpx_alloc(size);
        if (!dst)
        {
            release_buffer(p, b->data);
            b->data = NULL;
            b->size = 0;
            return 0;
        }
    }
    memmove(dst, (const void*)val, size);
    if (dst != b->data)
        release_buffer(p, b->data);
    b->data = dst;
    b->size = (TPX_dword)size;
    if (oldRes)
        *oldRes = size;
    return 1;
}

/* oldRes is zeroed first so every failure reports 0. For arrays a non-empty value is appended
   after the existing items (the position clamps to count) rather than replacing them, and an empty
   one frees all items, reporting 1 on success. A tpxt_nothing scalar succeeds and reports 0. */
TPX_bool PROP_Set_Val2(HPROP prop, TPX_size_t val, TPX_size_t size, TPX_size_t* oldRes)
{
    if (oldRes)
        *oldRes = 0;
    TPX_Property* p = tpx_prop(prop);
    if (!p)
        return 0;
    TPX_dword type = type_of(p);
    if (!tpx_type_valid(type))
        return 0;
    if (is_array(p))
    {
        if (val && size)
            return PROP_Arr_Insert2(prop, 0xFFFFFFFFu, (const void*)val, size, oldRes);
        TPX_bool r = PROP_Arr_Free(prop);
        if (oldRes)
            *oldRes = (TPX_size_t)r;
        return r;
    }
    switch (type)
    {
    case tpxt_nothing:
        return 1;
    case tpxt_str:
        return set_str(p, val, size, oldRes);
    case tpxt_wstr:
        return set_wstr(p, val, size, oldRes);
    case tpxt_bin:
        return set_bin(p, val, size, oldRes);
    default:
        return set_fixed(p, type, val, size, oldRes);
    }
}

/* Returns what PROP_Set_Val2 stored (bytes, or units for wide strings), 0 on failure; a clear or a
   tpxt_nothing set also gives 0, so the result alone cannot tell those from failure. */
TPX_size_t PROP_Set_Val(HPROP prop, TPX_size_t val, TPX_size_t size)
{
    TPX_size_t stored = 0;
    return PROP_Set_Val2(prop, val, size, &stored) ? stored : 0;
}

/* ---- init, free, copy ---- */

TPX_bool PROP_Init(HPROP prop, TPX_dword pid, TPX_size_t val, TPX_size_t size)
{
    TPX_Property* p = tpx_prop(prop);
    if (!p)
        return 0;
    /* The pid is written before the type check, so even a refused type leaves it in the record.
       For scalars the record must be zeroed or hold a releasable value, since the setters read and
       may free the current pointer. */
    p->prop.pid = PID31(pid);
    if (!tpx_type_valid(TPX_PID_TYPE(pid)))
        return 0;
    if (TPX_PID_IS_ARRAY(pid))
    {
        /* PROP_Arr_Init resets count, capacity and buffer without freeing any earlier buffer. */
        if (!PROP_Arr_Init(prop))
            return 0;
        if (val && size)
            return PROP_Arr_Insert2(prop, 0xFFFFFFFFu, (const void*)val, size, NULL);
        return 1;
    }
    return PROP_Set_Val2(prop, val, size, NULL);
}

/* Frees every item and then the item buffer for arrays, or the value's heap buffer for scalars;
   the pid and the record itself stay. tpxt_nothing arrays own nothing and are left alone. */
void PROP_Free(HPROP prop)
{
    TPX_Property* p = tpx_prop(prop);
    if (!p || !tpx_type_valid(type_of(p)))
        return;
    if (is_array(p))
    {
        if (type_of(p) == tpxt_nothing)
            return;
        PROP_Arr_Free(prop);
        tpx_free(p->a.val);
        p->a.val = NULL;
        p->a.upper = 0;
        return;
    }
    release_scalar(p);
}

/* Appends src's items to dst; items already in dst stay. Strings are inserted one by one, each
   calling PROP_Arr_Catch_Mem(1), so dst's delta is first widened to cover the whole count: delta 4
   and count 10 give 4 * 3 = 12, one allocation of 12 slots. A null string or empty binary item
   stops the copy, keeping the items copied so far. */
static TPX_bool copy_array(TPX_Property* dst, const TPX_Property* src)
{
    const TPX_Arr_Property* s = &src->a;
    TPX_Arr_Property* d = &dst->a;
    if (s->val && s->count)
    {
        TPX_dword step = s->delta ? s->delta : 1;
        if (step < s->count)
        {
            /* Grow the destination in one step: step * ceil(count / step), kept to 16 bits. */
            uint64_t want = (uint64_t)step * ((s->count + step - 1) / step);
            d->delta = (TPX_word)(want > 0xFFFF ? 0xFFFF : want);
        }
        TPX_dword type = type_of(src);
        if (type == tpxt_str || type == tpxt_wstr)
        {
            for (TPX_dword i = 0; i < s->count; ++i)
            {
                const void* item = ((void* const*)s->val)[i];
                if (!item || !PROP_Arr_Insert2(tpx_hprop(dst), 0xFFFFFFFFu, item, 0, NULL))
                    return 0;
            }
        }
        else if (type == tpxt_bin)
        {
            for (TPX_dword i = 0; i < s->count; ++i)
            {
                const TPX_Bin_Item* item = &((const TPX_Bin_Item*)s->val)[i];
                if (!item->size || !item->data ||
                    !PROP_Arr_Insert2(tpx_hprop(dst), 0xFFFFFFFFu, item->data, item->size, NULL))
                    return 0;
            }
        }
        else
        {
            /* Fixed-size items go in with one insert of count * isize bytes. */
            if (!PROP_Arr_Insert2(tpx_hprop(dst), 0xFFFFFFFFu, s->val, (TPX_size_t)s->count * s->isize, NULL))
                return 0;
        }
    }
    /* dst ends with src's delta; when src's is 0, dst keeps the widened one. */
    if (s->delta)
        d->delta = s->delta;
    return 1;
}

/* Both must have the same type and array bit; on success dst is returned, otherwise NULL. Copying
   a property onto itself does nothing. A null source string clears dst, since the setters treat a
   null value as a clear. */
HPROP PROP_Copy(HPROP dst, HPROP src)
{
    TPX_Property* d = tpx_prop(dst);
    TPX_Property* s = tpx_prop(src);
    if (!d || !s)
        return NULL;
    /* Type and array bit must agree. */
    if (((d->prop.pid ^ s->prop.pid) & 0x7F000000u) != 0)
        return NULL;
    TPX_dword type = type_of(s);
    if (!tpx_type_valid(type))
        return NULL;
    if (d == s)
        return dst;
    if (is_array(s))
    {
        if (type == tpxt_nothing)
            return NULL;
        return copy_array(d, s) ? dst : NULL;
    }
    switch (type)
    {
    case tpxt_nothing:
        return dst;
    case tpxt_str:
        return PROP_Set_Val2(dst, (TPX_size_t)s->v.val.str, 0, NULL) ? dst : NULL;
    case tpxt_wstr:
        return PROP_Set_Val2(dst, (TPX_size_t)s->v.val.wstr, 0, NULL) ? dst : NULL;
    case tpxt_bin:
        return PROP_Set_Val2(dst, (TPX_size_t)s->v.val.bin.data, s->v.val.bin.size, NULL) ? dst : NULL;
    default:
        memcpy(&d->v.val, &s->v.val, tpx_fixed_width(type));
        return dst;
    }
}

/* ---- reading ---- */

static TPX_size_t get_array_val(const TPX_Property* p, void* out, TPX_size_t size)
{
    /* With out null this returns the bytes a full read needs. Otherwise strings are packed back to
       back, each terminated, and the item that overflows is cut: items "ab" and "cde" with size 6
       give "ab\0cd\0" and 6. Null string items are skipped. */
    const TPX_Arr_Property* a = &p->a;
    TPX_dword type = type_of(p);
    unsigned char* o = out;
    if (type == tpxt_str)
    {
        char* const* items = a->val;
        if (!out)
        {
            TPX_size_t sum = 0;
            for (TPX_dword i = 0; i < a->count; ++i)
                if (items[i])
                    sum += strlen(items[i]) + 1;
            return sum;
        }
        if (!a->count || size <= 1)
            return 0;
        TPX_size_t written = 0;
        for (TPX_dword i = 0; i < a->count; ++i)
        {
            if (!items[i])
                continue;
            if (written + 1 >= size)
                break;
            size_t len = strlen(items[i]);
            size_t room = size - written - 1;
            if (len > room)
                len = room;
            memcpy(o + written, items[i], len);
            o[written + len] = 0;
            written += len + 1;
        }
        return written;
    }
    if (type == tpxt_wstr)
    {
        TPX_wchar* const* items = a->val;
        if (!out)
        {
            TPX_size_t sum = 0;
            for (TPX_dword i = 0; i < a->count; ++i)
                if (items[i])
                    sum += 2 * wstr_len(items[i]) + 2;
            return sum;
        }
        if (!a->count || size <= 2)
            return 0;
        TPX_size_t written = 0;
        for (TPX_dword i = 0; i < a->count; ++i)
        {
            if (!items[i])
                continue;
            if (written + 2 >= size)
                break;
            size_t remaining = size - written;
            size_t units = wstr_len(items[i]);
            if ((units + 2) * 2 > remaining)
                units = remaining / 2 >= 2 ? remaining / 2 - 2 : 0;
            memcpy(o + written, items[i], units * 2);
            o[written + units * 2] = 0;
            o[written + units * 2 + 1] = 0;
            written += units * 2 + 2;
        }
        return written;
    }
    if (type == tpxt_bin)
    {
        /* Binary items are concatenated with no separators, so item boundaries are not recoverable
           from the output; the last item that does not fit is cut at size. */
        const TPX_Bin_Item* items = a->val;
        if (!out)
        {
            TPX_size_t sum = 0;
            for (TPX_dword i = 0; i < a->count; ++i)
                sum += items[i].size;
            return sum;
        }
        TPX_size_t written = 0;
        for (TPX_dword i = 0; i < a->count && written < size; ++i)
        {
            size_t n = items[i].size;
            if (n > size - written)
                n = size - written;
            if (n)
                memcpy(o + written, items[i].data, n);
            written += n;
        }
        return written;
    }
    TPX_size_t total = (TPX_size_t)a->count * a->isize;
    if (!out)
        return total;
    /* Only whole items are copied: isize 4 and size 10 give 8 bytes. */
    TPX_size_t fit = size / a->isize * a->isize;
    TPX_size_t n = total < fit ? total : fit;
    if (n)
        memcpy(out, a->val, n);
    return n;
}

/* With val null this returns the bytes a full read needs, terminator included. A string read is
   always terminated and cut to fit: "hello" into 4 bytes gives "hel\0" and 4. A null string writes
   an empty string and returns 0. A fixed value needs at least its width or nothing is copied. */
TPX_size_t PROP_Get_Val(HPROP prop, void* val, TPX_size_t size)
{
    const TPX_Property* p = tpx_prop(prop);
    if (!p)
        return 0;
    TPX_dword type = type_of(p);
    if (!tpx_type_valid(type))
        return 0;
    if (is_array(p))
        return type == tpxt_nothing ? 0 : get_array_val(p, val, size);
    unsigned char* o = val;
    switch (type)
    {
    case tpxt_nothing:
        return 0;
    case tpxt_str:
    {
        const char* s = p->v.val.str;
        if (!s)
        {
            if (o && size >= 1)
                o[0] = 0;
            return 0;
        }
        size_t need = strlen(s) + 1;
        if (!o)
            return need;
        size_t n = need < size ? need : size;
        if (!n)
            return 0;
        memcpy(o, s, n - 1);
        o[n - 1] = 0;
        return n;
    }
    case tpxt_wstr:
    {
        const TPX_wchar* s = p->v.val.wstr;
        if (!s)
        {
            if (o && size >= 2)
                o[0] = o[1] = 0;
            return 0;
        }
        size_t need = 2 * wstr_len(s) + 2;
        if (!o)
            return need;
        size_t n = need < size ? need : size;
        if (n < 2)
            return 0;
        memcpy(o, s, n - 2);
        o[n - 2] = o[n - 1] = 0;
        return n;
    }
    case tpxt_bin:
    {
        const TPX_Bin_Item* b = &p->v.val.bin;
        if (!b->size || !b->data)
            return 0;
        if (!o)
            return b->size;
        size_t n = b->size < size ? b->size : size;
        if (n)
            memcpy(o, b->data, n);
        return n;
    }
    default:
    {
        size_t width = tpx_fixed_width(type);
        if (!o)
            return width;
        if (size < width)
            return 0;
        memcpy(o, &p->v.val, width);
        return width;
    }
    }
}

/* ---- arrays ---- */

static TPX_Arr_Property* as_array(HPROP prop)
{
    /* Every array entry point goes through this, so non-arrays, invalid types and tpxt_nothing
       arrays are refused alike. */
    TPX_Property* p = tpx_prop(prop);
    if (!p || !is_array(p))
        return NULL;
    TPX_dword type = type_of(p);
    if (!tpx_type_valid(type) || type == tpxt_nothing)
        return NULL;
    return &p->a;
}

TPX_dword PROP_Arr_Count(HPROP prop)
{
    TPX_Arr_Property* a = as_array(prop);
    return a ? a->count : 0;
}

/* new_delta 0 only reads the current growth step. */
TPX_word PROP_Arr_Delta(HPROP prop, TPX_word new_delta)
{
    TPX_Arr_Property* a = as_array(prop);
    if (!a)
        return 0;
    TPX_word old = a->delta;
    if (new_delta)
        a->delta = new_delta;
    return old;
}

/* Must run before any other array call on a fresh record; it drops any earlier buffer pointer
   without freeing it and sets the growth step to 1. */
TPX_bool PROP_Arr_Init(HPROP prop)
{
    TPX_Arr_Property* a = as_array(prop);
    if (!a)
        return 0;
    a->count = 0;
    a->upper = 0;
    a->val = NULL;
    a->delta = 1;
    a->isize = (TPX_word)tpx_item_size(TPX_PID_TYPE(a->prop.pid));
    return 1;
}

/* Ensures capacity for count + n items, growing by whole multiples of delta: count 5, upper 8, n
   6, delta 4 give need 11, grow 4 and capacity 12. The buffer is replaced, old items copied and
   the rest zeroed, so pointers into the old buffer become invalid. */
TPX_bool PROP_Arr_Catch_Mem(HPROP prop, TPX_dword n)
{
    TPX_Arr_Property* a = as_array(prop);
    if (!a)
        return 0;
    uint64_t need = (uint64_t)a->count + n;
    if (need <= a->upper)
        return 1;
    uint64_t step = a->delta ? a->delta : 1;
    uint64_t grow = (need - a->upper + step - 1) / step * step;
    uint64_t cap = a->upper + grow;
    if (cap > UINT32_MAX)
        return 0; /* counts are 32-bit */
    if (cap > SIZE_MAX / a->isize)
        return 0;
    void* v = tpx_alloc((size_t)cap * a->isize);
    if (!v)
        return 0;
    size_t used = (size_t)a->count * a->isize;
    if (used)
        memcpy(v, a->val, used);
    memset((char*)v + used, 0, (size_t)cap * a->isize - used);
    tpx_free(a->val);
    a->val = v;
    a->upper = (TPX_dword)cap;
    return 1;
}

/* Frees the string and binary items and zeroes fixed ones, then sets count to 0; the buffer and
   upper stay, so later inserts reuse the capacity. */
TPX_bool PROP_Arr_Free(HPROP prop)
{
    TPX_Arr_Property* a = as_array(prop);
    if (!a)
        return 0;
    TPX_dword type = TPX_PID_TYPE(a->prop.pid);
    if (a->val)
    {
        if (type == tpxt_str || type == tpxt_wstr)
        {
            void** items = a->val;
            for (TPX_dword i = 0; i < a->count; ++i)
            {
                tpx_free(items[i]);
                items[i] = NULL;
            }
        }
        else if (type == tpxt_bin)
        {
            TPX_Bin_Item* items = a->val;
            for (TPX_dword i = 0; i < a->count; ++i)
            {
                tpx_free(items[i].data);
                items[i].data = NULL;
                items[i].size = 0;
            }
        }
        else
        {
            memset(a->val, 0, (size_t)a->count * a->isize);
        }
    }
    a->count = 0;
    return 1;
}

/* Opens a gap of n items at pos (room must already be there). */
static void open_gap(TPX_Arr_Property* a, TPX_dword pos, TPX_dword n)
{
    /* The caller must have made room with PROP_Arr_Catch_Mem and keep pos <= count; count is not
       changed here. */
    char* base = a->val;
    size_t tail = (size_t)(a->count - pos) * a->isize;
    if (tail)
        memmove(base + (size_t)(pos + n) * a->isize, base + (size_t)pos * a->isize, tail);
}

/* Builds an owned string item from `size` bytes (0: up to and including the
 * terminator), terminated when the bytes do not end with one. */
static void* make_string_item(TPX_dword type, const void* from, TPX_size_t size, size_t* stored)
{
    /* For a narrow string size 0 copies through the terminator; a size of 3 for "abc" copies three
       bytes and adds a terminator, storing 4. The wide case zeroes the last unit before copying,
       so 5 bytes give 3 units whose last holds only the odd byte, and the extra allocated unit
       always terminates. size must be at least 1 for narrow strings. */
    if (type == tpxt_str)
    {
        size_t n = size ? size : strlen(from) + 1;
        int add = ((const char*)from)[n - 1] != 0;
        if (n > SIZE_MAX - 1)
            return NULL;
        char* s = tpx_alloc(n + add);
        if (!s)
            return NULL;
        memcpy(s, from, n);
        if (add)
            s[n] = 0;
        *stored = n + add;
        return s;
    }
    /* Wide: whole units; an odd byte count takes the last byte as a unit's low half. */
    size_t bytes = size ? size : (wstr_len(from) + 1) * sizeof(TPX_wchar);
    if (bytes > SIZE_MAX - 4)
        return NULL;
    size_t units = (bytes + 1) / 2;
    TPX_wchar* w = tpx_alloc((units + 1) * sizeof(TPX_wchar));
    if (!w)
        return NULL;
    w[units - 1] = 0;
    memcpy(w, from, bytes);
    int add = w[units - 1] != 0;
    w[units] = 0;
    *stored = (units + add) * sizeof(TPX_wchar);
    return w;
}

/* pos past the end clamps to count, so 0xFFFFFFFF appends. Capacity is secured before the item is
   built, so a later failure leaves count and items unchanged. Fixed types take whole items only:
   isize 4 and size 10 insert 2 items and ignore 2 bytes; a size under one item is refused. oldRes
   gets the bytes stored. */
TPX_bool PROP_Arr_Insert2(HPROP prop, TPX_dword pos, const void* from, TPX_size_t size, TPX_size_t* oldRes)
{
    if (oldRes)
        *oldRes = 0;
    TPX_Arr_Property* a = as_array(prop);
    if (!a || !from)
        return 0;
    if (pos > a->count)
        pos = a->count;
    TPX_dword type = TPX_PID_TYPE(a->prop.pid);
    if (type == tpxt_str || type == tpxt_wstr)
    {
        if (!PROP_Arr_Catch_Mem(prop, 1))
            return 0;
        size_t stored = 0;
        void* item = make_string_item(type, from, size, &stored);
        if (!item)
            return 0;
        open_gap(a, pos, 1);
        ((void**)a->val)[pos] = item;
        a->count++;
        if (oldRes)
            *oldRes = stored;
        return 1;
    }
    if (type == tpxt_bin)
    {
        if (!size || size > UINT32_MAX)
            return 0;
        if (!PROP_Arr_Catch_Mem(prop, 1))
            return 0;
        TPX_byte* data = tpx_alloc(size);
        if (!data)
            return 0;
        memcpy(data, from, size);
        open_gap(a, pos, 1);
        TPX_Bin_Item* items = a->val;
        items[pos].size = (TPX_dword)size;
        items[pos].data = data;
        a->count++;
        if (oldRes)
            *oldRes = size;
        return 1;
    }
    TPX_size_t n = size / a->isize;
    if (!n || n > UINT32_MAX)
        return 0;
    if (!PROP_Arr_Catch_Mem(prop, (TPX_dword)n))
        return 0;
    open_gap(a, pos, (TPX_dword)n);
    memcpy((char*)a->val + (size_t)pos * a->isize, from, n * a->isize);
    a->count += (TPX_dword)n;
    if (oldRes)
        *oldRes = n * a->isize;
    return 1;
}

/* Returns the bytes PROP_Arr_Insert2 stored, or 0 on failure. */
TPX_size_t PROP_Arr_Insert(HPROP prop, TPX_dword pos, const void* from, TPX_size_t size)
{
    TPX_size_t stored = 0;
    return PROP_Arr_Insert2(prop, pos, from, size, &stored) ? stored : 0;
}

/* String and binary arrays return the single item at pos; fixed arrays return items from pos to
   the end, as many whole items as count bytes hold. With to null this gives the bytes needed. */
TPX_size_t PROP_Arr_Get_Items(HPROP prop, TPX_dword pos, void* to, TPX_size_t count)
{
    TPX_Arr_Property* a = as_array(prop);
    if (!a || pos >= a->count)
        return 0;
    TPX_dword type = TPX_PID_TYPE(a->prop.pid);
    unsigned char* o = to;
    if (type == tpxt_str)
    {
        const char* s = ((char* const*)a->val)[pos];
        if (!s)
            return 0;
        size_t need = strlen(s) + 1;
        if (!o)
            return need;
        size_t n = need < count ? need : count;
        if (!n)
            return 0;
        memcpy(o, s, n - 1);
        o[n - 1] = 0;
        return n;
    }
    if (type == tpxt_wstr)
    {
        const TPX_wchar* s = ((TPX_wchar* const*)a->val)[pos];
        if (!s)
            return 0;
        size_t need = 2 * wstr_len(s) + 2;
        if (!o)
            return need;
        /* An odd byte count is rounded down to whole units. */
        size_t n = need <= count ? need : (count & ~(TPX_size_t)1);
        if (n < 2)
            return 0;
        memcpy(o, s, n - 2);
        o[n - 2] = o[n - 1] = 0;
        return n;
    }
    if (type == tpxt_bin)
    {
        const TPX_Bin_Item* b = &((const TPX_Bin_Item*)a->val)[pos];
        if (!o)
            return b->size;
        size_t n = b->size < count ? b->size : count;
        if (n)
            memcpy(o, b->data, n);
        return n;
    }
    TPX_size_t avail = a->count - pos;
    if (!o)
        return avail * a->isize;
    TPX_size_t n = count / a->isize;
    if (n > avail)
        n = avail;
    if (!n)
        return 0;
    memcpy(o, (const char*)a->val + (size_t)pos * a->isize, n * a->isize);
    return n * a->isize;
}

/* String and binary items replace exactly one existing item at pos; they never append. Unlike the
   scalar setters, a failed allocation keeps the old item. The last byte or unit copied is forced
   to zero, so count must include the terminator: "abc" with count 3 stores "ab". */
TPX_size_t PROP_Arr_Set_Items(HPROP prop, TPX_dword pos, const void* from, TPX_size_t count)
{
    TPX_Arr_Property* a = as_array(prop);
    if (!a || !from)
        return 0;
    TPX_dword type = TPX_PID_TYPE(a->prop.pid);
    if (type == tpxt_str)
    {
        if (pos >= a->count)
            return 0;
        char** slot = &((char**)a->val)[pos];
        size_t n = count ? count : strlen(from) + 1;
        char* s = *slot;
        if (!s || strlen(s) + 1 != n)
        {
            s = tpx_alloc(n);
            if (!s)
                return 0;
        }
        memmove(s, from, n);
        s[n - 1] = 0;
        if (s != *slot)
            tpx_free(*slot);
        *slot = s;
        return n;
    }
    if (type == tpxt_wstr)
    {
        if (pos >= a->count)
            return 0;
        TPX_wchar** slot = &((TPX_wchar**)a->val)[pos];
        size_t units = count ? count / 2 : wstr_len(from) + 1;
        if (!units)
            return 0;
        TPX_wchar* w = *slot;
        if (!w || wstr_len(w) + 1 != units)
        {
            w = tpx_alloc(units * sizeof(TPX_wchar));
            if (!w)
                return 0;
        }
        memmove(w, from, units * sizeof(TPX_wchar));
        w[units - 1] = 0;
        if (w != *slot)
            tpx_free(*slot);
        *slot = w;
        return units * sizeof(TPX_wchar);
    }
    if (type == tpxt_bin)
    {
        if (pos >= a->count || !count || count > UINT32_MAX)
            return 0;
        TPX_Bin_Item* b = &((TPX_Bin_Item*)a->val)[pos];
        TPX_byte* d = b->data;
        if (!d || b->size != count)
        {
            d = tpx_alloc(count);
            if (!d)
                return 0;
        }
        memmove(d, from, count);
        if (d != b->data)
            tpx_free(b->data);
        b->data = d;
        b->size = (TPX_dword)count;
        return count;
    }
    /* Fixed items overwrite from pos and extend past the end: count 3, pos 2 and three items
       overwrite one, append two and leave count 5; pos equal to count just appends. */
    if (pos > a->count)
        return 0;
    TPX_size_t n = count / a->isize;
    if (!n || n > UINT32_MAX)
        return 0;
    TPX_size_t over = a->count - pos;
    if (over > n)
        over = n;
    /* Make room first so that a failure leaves the items as they were. */
    if (n > over && !PROP_Arr_Catch_Mem(prop, (TPX_dword)(n - over)))
        return 0;
    memcpy((char*)a->val + (size_t)pos * a->isize, from, over * a->isize);
    if (n > over)
    {
        memcpy((char*)a->val + (size_t)a->count * a->isize, (const char*)from + over * a->isize, (n - over) * a->isize);
        a->count += (TPX_dword)(n - over);
    }
    return n * a->isize;
}
