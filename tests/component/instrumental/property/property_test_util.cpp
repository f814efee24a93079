/*
 * Compares two property trees for tests and reports the first mismatch as a path string, or an
 * empty string when they match. Diff checks a node's first property, then its remaining properties
 * pairwise, then its children recursively. DiffProp compares ids first, then the item count and
 * growth step for arrays; string, wide string and binary arrays compare item by item, and every
 * other property compares its whole value.
 */
#include "property_test_util.h"

#include <sstream>

namespace proptest
{
namespace
{

std::string HexId(TPX_dword id)
{
    std::ostringstream s;
    s << "0x" << std::hex << id;
    return s.str();
}

Bytes ValueOf(HPROP p)
{
    TPX_size_t need = PROP_Get_Val(p, nullptr, 0);
    Bytes b(need + 1);
    // The size is asked with a null buffer first; the resize keeps only the bytes actually copied.
    TPX_size_t got = PROP_Get_Val(p, b.data(), b.size());
    b.resize(got);
    return b;
}

Bytes ItemOf(HPROP p, TPX_dword i)
{
    TPX_size_t need = PROP_Arr_Get_Items(p, i, nullptr, 0);
    Bytes b(need + 2);
    TPX_size_t got = PROP_Arr_Get_Items(p, i, b.data(), need);
    b.resize(got);
    return b;
}

std::string DiffProp(HPROP a, HPROP b, const std::string& where)
{
    if (PROP_Get_Id(a) != PROP_Get_Id(b))
        return where + ": id " + HexId(PROP_Get_Id(a)) + " vs " + HexId(PROP_Get_Id(b));
    if (PROP_Get_Id(a) & TPX_ARRAY_BIT)
    {
        if (PROP_Arr_Count(a) != PROP_Arr_Count(b))
            return where + ": item count";
        // A step of 0 leaves the step unchanged and only reads it.
        if (PROP_Arr_Delta(a, 0) != PROP_Arr_Delta(b, 0))
            return where + ": growth step";
        TPX_TYPE t = PROP_Get_Type(a);
        if (t == tpxt_str || t == tpxt_wstr || t == tpxt_bin)
        {
            for (TPX_dword i = 0; i < PROP_Arr_Count(a); ++i)
                if (ItemOf(a, i) != ItemOf(b, i))
                    return where + ": item " + std::to_string(i);
            // Item-wise arrays stop here and skip the whole-value comparison below.
            return {};
        }
    }
    if (ValueOf(a) != ValueOf(b))
        return where + ": value " + hexText(ValueOf(a)) + " vs " + hexText(ValueOf(b));
    return {};
}

}  // namespace

std::string Diff(HDATA a, HDATA b, const std::string& where)
{
    if (!a || !b)
        return where + ": missing node";
    // The first property is compared under the node's own path; the loop starts after it.
    std::string d = DiffProp(DATA_Get_First_Prop(a, nullptr), DATA_Get_First_Prop(b, nullptr), where);
    if (!d.empty())
        return d;
    HPROP pa = PROP_Get_Next(DATA_Get_First_Prop(a, nullptr));
    HPROP pb = PROP_Get_Next(DATA_Get_First_Prop(b, nullptr));
    for (; pa && pb; pa = PROP_Get_Next(pa), pb = PROP_Get_Next(pb))
    {
        d = DiffProp(pa, pb, where + "/prop " + HexId(PROP_Get_Id(pa)));
        if (!d.empty())
            return d;
    }
    // Either list running past the other means the counts differ.
    if (pa || pb)
        return where + ": property count";
    HDATA ca = DATA_Get_FirstEx(a, nullptr, 0);
    HDATA cb = DATA_Get_FirstEx(b, nullptr, 0);
    for (; ca && cb; ca = DATA_Get_Next(ca, nullptr), cb = DATA_Get_Next(cb, nullptr))
    {
        d = Diff(ca, cb, where + "/" + HexId(DATA_Get_Id(ca, nullptr)));
        if (!d.empty())
            return d;
    }
    if (ca || cb)
        return where + ": child count";
    return {};
}

}  // namespace proptest
