/*
 * Property tree: scalar types, property ids, value records and node records.
 *
 * A property id (pid) is 32 bits, least significant first:
 *   bits 0-15  id      identifier within the application
 *   bits 16-23 app_id  application byte
 *   bits 24-29 type    value type, a TPX_TYPE code
 *   bit  30    array   the value is a vector of items of `type`
 *   bit  31    reserved, ignored: every pid comparison uses the low 31 bits
 *
 * The records below are the in-memory layout the library builds; callers
 * hold nodes and properties only through the opaque handles HDATA and HPROP.
 */
#ifndef NVS_PROPERTY_TPX_TYPES_H
#define NVS_PROPERTY_TPX_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    typedef uint8_t TPX_byte;
    typedef uint16_t TPX_word;
    typedef uint32_t TPX_dword;
    typedef uint64_t TPX_qword;
    typedef int TPX_bool;
    typedef size_t TPX_size_t;
    typedef uint16_t TPX_wchar;
    typedef TPX_wchar* TPX_wstr;

    /* Value type codes. 0, 19-39 and 43-63 are not types. */
    typedef enum TPX_TYPE
    {
        tpxt_nothing = 1,
        tpxt_char = 2,
        tpxt_wchar = 3,
        tpxt_short = 4,
        tpxt_long = 5,
        tpxt_byte = 6,
        tpxt_group = 7,
        tpxt_word = 8,
        tpxt_dword = 9,
        tpxt_bool = 10,
        tpxt_date = 11,
        tpxt_time = 12,
        tpxt_datetime = 13,
        tpxt_int = 14,
        tpxt_uint = 15,
        tpxt_qword = 16,
        tpxt_longlong = 17,
        tpxt_size_t = 18,
        tpxt_str = 40,
        tpxt_wstr = 41,
        tpxt_bin = 42,
        /* What PROP_Get_Type and DATA_Get_Type answer when there is no property. */
        tpxt_no_property = 0x01000000
    } TPX_TYPE;

/* Pids with fixed roles. */
#define TPX_PID_MASK 0x7FFFFFFFu       /* the 31 bits every comparison uses */
#define TPX_PID_CLOSING 0x12000001u    /* closes every node's chain; value: the node */
#define TPX_PID_NODE_VALUE 0x01000000u /* the node's own value in lookups and lists */
#define TPX_PID_SELECTED 0x07000001u   /* path element: a group node's selected child */
#define TPX_PID_END_MARKER 0x09000001u /* ends a node's properties in a stream */

#define TPX_MAKE_PID(type, app, id)                                                                                    \
    ((TPX_dword)((((TPX_dword)(type)&0x3Fu) << 24) | (((TPX_dword)(app)&0xFFu) << 16) | ((TPX_dword)(id)&0xFFFFu)))
#define TPX_ARRAY_BIT 0x40000000u
#define TPX_PID_TYPE(pid) ((TPX_TYPE)(((TPX_dword)(pid) >> 24) & 0x3Fu))
#define TPX_PID_IS_ARRAY(pid) (((TPX_dword)(pid)&TPX_ARRAY_BIT) != 0)

    typedef union TPX_Pid
    {
        TPX_dword pid;
        struct
        {
            TPX_dword id : 16;
            TPX_dword app_id : 8;
            TPX_dword type : 6;
            TPX_dword array : 1;
            TPX_dword reserved : 1;
        } f;
    } TPX_Pid;

    typedef struct TPX_struct_date
    {
        TPX_word wYear;
        TPX_word wMonth;
        TPX_word wDayOfWeek;
        TPX_word wDay;
    } TPX_struct_date;

    typedef struct TPX_struct_time
    {
        TPX_word wHour;
        TPX_word wMinute;
        TPX_word wSecond;
        TPX_word wMilliseconds;
    } TPX_struct_time;

    typedef struct TPX_struct_datetime
    {
        TPX_word wYear;
        TPX_word wMonth;
        TPX_word wDayOfWeek;
        TPX_word wDay;
        TPX_word wHour;
        TPX_word wMinute;
        TPX_word wSecond;
        TPX_word wMilliseconds;
    } TPX_struct_datetime;

    /* A binary value; `data` is owned by the property (null when size is 0). */
    typedef struct TPX_Bin_Item
    {
        TPX_dword size;
        TPX_byte* data;
    } TPX_Bin_Item;

    /* The value field of a scalar property; only the member of the type is used. */
    typedef union TPX_Value
    {
        char c;       /* tpxt_char */
        TPX_wchar wc; /* tpxt_wchar */
        int16_t s;    /* tpxt_short */
        int64_t l;    /* tpxt_long */
        TPX_byte b;   /* tpxt_byte, tpxt_group */
        TPX_word w;   /* tpxt_word */
        TPX_dword dw; /* tpxt_dword, tpxt_bool, tpxt_uint */
        int32_t i;    /* tpxt_int */
        TPX_struct_date date;
        TPX_struct_time time;
        TPX_struct_datetime datetime;
        TPX_qword qw;     /* tpxt_qword */
        int64_t ll;       /* tpxt_longlong */
        TPX_size_t st;    /* tpxt_size_t */
        char* str;        /* tpxt_str, owned, null: no string */
        TPX_wchar* wstr;  /* tpxt_wstr, owned, null: no string */
        TPX_Bin_Item bin; /* tpxt_bin */
    } TPX_Value;

    typedef struct TPX_Val_Property
    {
        TPX_Pid prop;
        TPX_Value val;
    } TPX_Val_Property;

    /* An array property: `val` holds `upper` items of `isize` bytes, zero beyond
     * `count`. String items are owned pointers (may be null); binary items are
     * TPX_Bin_Item records owning their data. */
    typedef struct TPX_Arr_Property
    {
        TPX_Pid prop;
        TPX_dword count;
        TPX_dword upper;
        TPX_word delta; /* growth step in items; 0 counts as 1 */
        TPX_word isize;
        void* val;
    } TPX_Arr_Property;

    /* A property record. Records are allocated only as large as their type needs
     * (PROP_Predict_Size), so only the member of the property's form is valid. */
    typedef union TPX_Property
    {
        TPX_Pid prop;
        TPX_Val_Property v;
        TPX_Arr_Property a;
    } TPX_Property;

    typedef struct TPX_Linked_Property
    {
        struct TPX_Linked_Property* next;
        TPX_Property data; /* last: sized by the property's type */
    } TPX_Linked_Property;

    typedef struct TPX_Data
    {
        struct TPX_Data* dad;
        struct TPX_Data* child;
        struct TPX_Data* next;
        TPX_Linked_Property value; /* last: the node's own property, sized by its type */
    } TPX_Data;

    /* Opaque handles: a node, and a property (a chain element's `data` or a
     * node's own property). */
    typedef struct tagHDATA* HDATA;
    typedef struct tagHPROP* HPROP;

/* Process-wide allocation hooks. */
#ifndef NV_ALLOC_FUNC_PTR_T_DEFINED
#define NV_ALLOC_FUNC_PTR_T_DEFINED
    typedef void* (*nv_alloc_func_ptr_t)(size_t size);
    typedef void (*nv_free_func_ptr_t)(void* block);
#endif
    typedef void (*TPX_Lock_Proc)(void* context);

#ifdef __cplusplus
}
#endif

#endif /* NVS_PROPERTY_TPX_TYPES_H */
