/* Conversions between ticks since 1601 and the broken-down calendar form.
 * Days are counted with the era arithmetic for the proleptic Gregorian
 * calendar (400-year eras of 146097 days, years starting in March so that
 * the leap day is last); 584694 is the day number of 1601-01-01 in that
 * count. */
#include "der_time.h"

#define TICKS_PER_SECOND UINT64_C(10000000)
#define SECONDS_PER_DAY UINT64_C(86400)
#define DAYS_PER_ERA UINT64_C(146097)
#define DAY_NUMBER_1601 UINT64_C(584694)

der_time_t DER_ConvertToDerTime(const GeneralizedTime* time)
{
    /* Unsigned arithmetic throughout: a field out of range gives a wrong
     * value, never undefined behaviour. Callers validate first. */
    uint64_t y;
    uint64_t m;
    if (time->month <= 2)
    {
        y = (uint64_t)time->year - 1;
        m = (uint64_t)time->month + 9;
    }
    else
    {
        y = time->year;
        m = (uint64_t)time->month - 3;
    }
    const uint64_t era = y / 400;
    const uint64_t yoe = y - 400 * era;
    const uint64_t doy = (153 * m + 2) / 5 + time->day - 1;
    const uint64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
    const uint64_t days = DAYS_PER_ERA * era + doe - DAY_NUMBER_1601;
    return (((days * 24 + time->hours) * 60 + time->minutes) * 60 + time->seconds) * TICKS_PER_SECOND + time->fraction;
}

GeneralizedTime DER_ConvertFromDerTime(der_time_t derTime)
{
    GeneralizedTime t;
    t.fraction = (uint32_t)(derTime % TICKS_PER_SECOND);
    const uint64_t s = derTime / TICKS_PER_SECOND;
    t.seconds = (uint8_t)(s % 60);
    t.minutes = (uint8_t)((s / 60) % 60);
    t.hours = (uint8_t)((s / 3600) % 24);
    const uint64_t days = s / SECONDS_PER_DAY;

    const uint64_t z = days + DAY_NUMBER_1601;
    const uint64_t era = z / DAYS_PER_ERA;
    const uint64_t doe = z - DAYS_PER_ERA * era;
    const uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const uint64_t m = (5 * doy + 2) / 153;
    t.day = (uint8_t)(doy - (153 * m + 2) / 5 + 1);
    t.month = (uint8_t)(m < 10 ? m + 3 : m - 9);
    t.year = (uint16_t)(400 * era + yoe + (t.month <= 2 ? 1 : 0));
    return t;
}
