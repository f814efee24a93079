/*
 * Property values and arrays. A value is set and read in the form of its own
 * type; nothing converts between types. `val` arguments of type TPX_size_t
 * carry the value itself for the scalar types that fit (char to dword, bool,
 * int, uint, size_t, long) and a pointer for date, time, datetime, qword,
 * longlong, strings and binary data (a null pointer sets zero / no string /
 * empty).
 *
 * Accepted `size` when setting: 0 or the type's width for fixed types; for
 * tpxt_str the byte count and for tpxt_wstr the unit count (0: up to the
 * terminator); for tpxt_bin the byte count.
 */
#ifndef NVS_PROPERTY_TPX_PROP_H
#define NVS_PROPERTY_TPX_PROP_H

#include "tpx_types.h"

#ifdef __cplusplus
extern "C"
{
#endif

    /* PROP_Init initialises the zeroed record `prop` (PROP_Predict_Size bytes)
     * with `pid` (bit 31 dropped) and the value. Arrays start empty and receive
     * `val`/`size` as inserted items when both are non-zero. Returns 1, or 0 for
     * a code that is not a type or a value that is not accepted (the record then
     * owns nothing). */
    TPX_bool PROP_Init(HPROP prop, TPX_dword pid, TPX_size_t val, TPX_size_t size);

    /* PROP_Free releases what the property owns; arrays end with count and
     * capacity 0. */
    void PROP_Free(HPROP prop);

    /* PROP_Copy copies the value of `src` into `dst`; both must agree in type and
     * array bit. Array items are appended after those `dst` holds. Returns `dst`,
     * or null on failure. */
    HPROP PROP_Copy(HPROP dst, HPROP src);

    /* Size in bytes of the property record for a pid or a type (arrays: of the
     * array record); an unknown type counts as a bare pid. */
    TPX_size_t PROP_Predict_Size(TPX_dword pid);
    TPX_size_t PROP_Predict_Size_Via_Type(TPX_TYPE type, TPX_bool is_array);

    /* Address of the property's value field; a non-null marker that must not be
     * dereferenced for tpxt_nothing, null for a code that is not a type. */
    void* DATA_Get_Property_Item_Addr(HPROP prop);

    /* PROP_Set_Val2 sets the value. `*oldRes` (when given) is set to 0 first and,
     * on success, to the stored size (fixed types: their width; tpxt_str length+1
     * bytes; tpxt_wstr length+1 units; tpxt_bin the byte count; arrays: the bytes
     * inserted, or PROP_Arr_Free's result when the items are released). A size the
     * type does not accept fails and changes nothing; a failed string or binary
     * set leaves the property empty. */
    TPX_bool PROP_Set_Val2(HPROP prop, TPX_size_t val, TPX_size_t size, TPX_size_t* oldRes);
    /* PROP_Set_Val and DATA_Set_Val return the stored size, 0 on failure. */
    TPX_size_t PROP_Set_Val(HPROP prop, TPX_size_t val, TPX_size_t size);
    TPX_size_t DATA_Set_Val(HDATA data, const TPX_dword* addr, TPX_dword prop_id, TPX_size_t val, TPX_size_t size);

    /* PROP_Get_Val with a null `val` returns the size the value needs; otherwise
     * copies into the `size`-byte buffer and returns the bytes written, 0 on
     * failure. Strings are cut to the buffer and always terminated. */
    TPX_size_t PROP_Get_Val(HPROP prop, void* val, TPX_size_t size);
    TPX_size_t DATA_Get_Val(HDATA data, const TPX_dword* addr, TPX_dword prop_id, void* val, TPX_size_t size);

    /* Arrays. */
    TPX_dword PROP_Arr_Count(HPROP prop);
    /* PROP_Arr_Delta returns the previous growth step and stores `new_delta` when
     * it is non-zero; 0 for a non-array. */
    TPX_word PROP_Arr_Delta(HPROP prop, TPX_word new_delta);
    TPX_bool PROP_Arr_Init(HPROP prop);
    /* PROP_Arr_Catch_Mem makes room for count + n items, growing in multiples of
     * the step; on allocation failure nothing changes and 0 is returned. */
    TPX_bool PROP_Arr_Catch_Mem(HPROP prop, TPX_dword n);
    /* PROP_Arr_Free releases every item's data, sets count to 0 and keeps the
     * vector; 0 for a non-array. */
    TPX_bool PROP_Arr_Free(HPROP prop);
    /* PROP_Arr_Insert2 inserts at `pos` (clamped to the count; 0xFFFFFFFF
     * appends). `size` is a byte count: size/isize whole fixed-size items, or one
     * string (0: up to and including its terminator; a terminator is appended
     * when missing) or one binary item. `*oldRes` = bytes stored. */
    TPX_bool PROP_Arr_Insert2(HPROP prop, TPX_dword pos, const void* from, TPX_size_t size, TPX_size_t* oldRes);
    TPX_size_t PROP_Arr_Insert(HPROP prop, TPX_dword pos, const void* from, TPX_size_t size);
    /* PROP_Arr_Get_Items reads items from `pos` (which must exist) into `to` of
     * `count` bytes: whole fixed-size items that fit, or the one string or binary
     * item at `pos`. A null `to` returns the size needed. */
    TPX_size_t PROP_Arr_Get_Items(HPROP prop, TPX_dword pos, void* to, TPX_size_t count);
    /* PROP_Arr_Set_Items overwrites items from `pos` (fixed-size items: `pos` may
     * equal the count and the rest is appended; strings and binary: replaces the
     * item at `pos`). Returns the bytes written, 0 on failure. */
    TPX_size_t PROP_Arr_Set_Items(HPROP prop, TPX_dword pos, const void* from, TPX_size_t count);

#ifdef __cplusplus
}
#endif

#endif /* NVS_PROPERTY_TPX_PROP_H */
