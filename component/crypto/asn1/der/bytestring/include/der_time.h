/*
 * DER time values: every time of the container-signature library is a
 * der_time_t, an unsigned count of 100-nanosecond intervals since
 * 1601-01-01 00:00:00 UTC in the proleptic Gregorian calendar, without leap
 * seconds. This module converts it to and from its broken-down form and
 * reads and writes it as DER UTCTime and GeneralizedTime.
 */
#ifndef NVS_CRYPTO_DER_TIME_H
#define NVS_CRYPTO_DER_TIME_H

#include <stdint.h>

#include "bytestring.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef uint64_t der_time_t;

/* 10000-01-01 00:00:00: the writers refuse this value and anything larger. */
#define MaxDerTime ((der_time_t)UINT64_C(0x24C85A5ED1C04000))

    /* GeneralizedTime is the broken-down form of a der_time_t. The ranges hold
     * for a value that passed the readers' validation. */
    typedef struct GeneralizedTime
    {
        uint16_t year;     /* 1601 .. 9999 */
        uint8_t month;     /* 1 .. 12 */
        uint8_t day;       /* 1 .. days of that month */
        uint8_t hours;     /* 0 .. 23 */
        uint8_t minutes;   /* 0 .. 59 */
        uint8_t seconds;   /* 0 .. 60; 60 simply counts as the next minute */
        uint32_t fraction; /* 0 .. 9999999, in 100-ns units */
    } GeneralizedTime;

    /* DER_ConvertToDerTime returns the ticks of |time|. It checks nothing: the
     * caller validates the fields first. */
    der_time_t DER_ConvertToDerTime(const GeneralizedTime* time);

    /* DER_ConvertFromDerTime returns the broken-down form of |derTime|. It
     * checks nothing: the caller keeps |derTime| below MaxDerTime. */
    GeneralizedTime DER_ConvertFromDerTime(der_time_t derTime);

    /* CBS_get_asn1_time reads a UTCTime (YYMMDDHHMMSS "Z"; YY 00-49 is
     * 2000-2049, 50-99 is 1950-1999) or a GeneralizedTime without fraction
     * (YYYYMMDDHHMMSS "Z") into |*outDerTime|. Time-zone offsets and forms
     * without seconds are refused, as are fields out of range. For any other
     * tag nothing is consumed; an element that parsed but holds a bad time has
     * been consumed. |*outDerTime| is written only on success. */
    int CBS_get_asn1_time(CBS* cbs, der_time_t* outDerTime);

    /* CBS_get_asn1_generalized_time reads a GeneralizedTime into |*outDerTime|.
     * With |allowFraction| nonzero a fraction of one or more digits after a "."
     * is accepted, its last digit not "0"; digits past the seventh are dropped.
     * Fails as CBS_get_asn1 does and on any text or field out of rule. */
    int CBS_get_asn1_generalized_time(CBS* cbs, der_time_t* outDerTime, int allowFraction);

    /* CBB_add_asn1_time writes |derTime| as a UTCTime for the years 1950 to
     * 2049 and as a GeneralizedTime otherwise, always without fraction, then
     * flushes |cbb|. A value at or above MaxDerTime fails before anything is
     * written. */
    int CBB_add_asn1_time(CBB* cbb, der_time_t derTime);

    /* CBB_add_asn1_generalized_time writes |derTime| as a GeneralizedTime, with
     * the fraction (trailing zeros removed) when |useFraction| is nonzero and
     * the fraction is not 0, then flushes |cbb|. A value at or above MaxDerTime
     * fails before anything is written. */
    int CBB_add_asn1_generalized_time(CBB* cbb, der_time_t derTime, int useFraction);

#ifdef __cplusplus
}
#endif

#endif /* NVS_CRYPTO_DER_TIME_H */
