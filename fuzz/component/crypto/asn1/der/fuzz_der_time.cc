// Time readers of the DER codec on arbitrary bytes. A time that reads must
// write back and read again to the same tick count. The one time that reads
// past the writers' limit is the leap second 9999-12-31 23:59:60, which the
// writers refuse.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "der_time.h"
#include "nvs_fuzz.h"

namespace
{

using nvs_fuzz::check;

template <typename Writer, typename Reader> void roundTrip(Writer writer, Reader reader, der_time_t expected)
{
    CBB cbb;
    if (expected >= MaxDerTime)
    {
        // Only 9999-12-31 23:59:60 with any fraction reads this far.
        check(expected - MaxDerTime < 10000000);
        check(CBB_init(&cbb, 0) && !writer(&cbb) && CBB_len(&cbb) == 0);
        CBB_cleanup(&cbb);
        return;
    }
    uint8_t* out = nullptr;
    size_t outLen = 0;
    check(CBB_init(&cbb, 0) && writer(&cbb) && CBB_finish(&cbb, &out, &outLen));
    CBS in;
    CBS_init(&in, out, outLen);
    der_time_t again = 0;
    check(reader(&in, &again) && CBS_len(&in) == 0 && again == expected);
    std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBS cbs;
    der_time_t t;

    CBS_init(&cbs, data, size);
    if (CBS_get_asn1_time(&cbs, &t))
    {
        roundTrip([&](CBB* c) { return CBB_add_asn1_time(c, t); },
                  [](CBS* in, der_time_t* o) { return CBS_get_asn1_time(in, o); }, t);
    }

    for (int allowFraction = 0; allowFraction <= 1; allowFraction++)
    {
        CBS_init(&cbs, data, size);
        if (CBS_get_asn1_generalized_time(&cbs, &t, allowFraction))
        {
            roundTrip([&](CBB* c) { return CBB_add_asn1_generalized_time(c, t, 1); },
                      [](CBS* in, der_time_t* o) { return CBS_get_asn1_generalized_time(in, o, 1); }, t);
        }
    }

    // Tick counts below the limit survive the broken-down form.
    if (size >= 8)
    {
        uint64_t v;
        std::memcpy(&v, data, sizeof(v));
        v %= MaxDerTime;
        const GeneralizedTime g = DER_ConvertFromDerTime(v);
        check(g.year >= 1601 && g.year <= 9999 && g.month >= 1 && g.month <= 12 && g.day >= 1 && g.day <= 31);
        check(DER_ConvertToDerTime(&g) == v);
    }
    return 0;
}
