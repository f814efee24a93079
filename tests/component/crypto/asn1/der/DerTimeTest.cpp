// DER times: UTCTime and GeneralizedTime readers, fractions, the 1601 and
// 9999 limits, the calendar, and the writers' 1950-2049 rule.
//
// Expected tick counts come from Python's datetime (days between the date
// and 1601-01-01 times 864000000000), cross-checked by the well-known offset
// of 1970-01-01, 116444736000000000.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "DerTestUtil.h"
#include "der_time.h"

using namespace dertest;

namespace
{

// Ticks are tenths of a microsecond, ten million to the second, so each of the seven fraction
// digits maps to one tick place: .1234567 reads as 1234567 ticks.
constexpr uint64_t kSecond = 10000000;
// One day of 86400 seconds is 864000000000 ticks; the calendar walk below multiplies its day count
// by this.
constexpr uint64_t kDay = 86400 * kSecond;
// 1970-01-01 in ticks is 134774 days after 1601-01-01, and 134774 times kDay gives this value.
constexpr der_time_t k1970 = 116444736000000000;

// An element of |tag| whose contents are |text|.
Bytes Element(unsigned tag, const std::string& text)
{
    // Writes a short-form element of one tag byte, one length byte and the text; a single length
    // byte holds only for texts under 128 bytes, which every text in these tests is.
    Bytes out;
    out.push_back(static_cast<uint8_t>(tag));
    out.push_back(static_cast<uint8_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// The readers accept either tag, and CBB_add_asn1_time picks one of them by the 1950-2049 rule.
constexpr unsigned kUtc = CBS_ASN1_UTCTIME;
constexpr unsigned kGen = CBS_ASN1_GENERALIZEDTIME;

}  // namespace

TEST(DerTime, KnownEpochs)
{
    // The initializer order is year, month, day, hours, minutes, seconds, fraction, as the checks
    // on back read them; 1601-01-01 is tick zero.
    GeneralizedTime t = {1970, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(DER_ConvertToDerTime(&t), k1970);
    t = {1601, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(DER_ConvertToDerTime(&t), 0u);
    // The last writable instant is one tick before MaxDerTime, so MaxDerTime itself is the first
    // tick past 9999-12-31 and lies outside the range.
    t = {9999, 12, 31, 23, 59, 59, 9999999};
    EXPECT_EQ(DER_ConvertToDerTime(&t), MaxDerTime - 1);
    const GeneralizedTime back = DER_ConvertFromDerTime(MaxDerTime - 1);
    EXPECT_EQ(back.year, 9999);
    EXPECT_EQ(back.month, 12);
    EXPECT_EQ(back.day, 31);
    EXPECT_EQ(back.seconds, 59);
    EXPECT_EQ(back.fraction, 9999999u);
}

// Every day from 1601-01-01 to 9999-12-31, counted by a plain calendar walk,
// converts both ways.
TEST(DerTime, EveryDayOfTheRange)
{
    // The month table and the Gregorian rule at the leap test give a day count that does not
    // depend on the library's own calendar code.
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    uint64_t dayNumber = 0;
    // The range spans roughly three million days, so reports stop after five failures in case an
    // error repeats on every day.
    int failures = 0;
    for (int year = 1601; year <= 9999 && failures < 5; year++)
    {
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        for (int month = 1; month <= 12; month++)
        {
            const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
            for (int day = 1; day <= days; day++, dayNumber++)
            {
                GeneralizedTime t = {
                    static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day), 0, 0, 0, 0};
                const der_time_t ticks = DER_ConvertToDerTime(&t);
                // Converting back the day's last tick, 23:59:59.9999999, checks the round trip and
                // that no tick spills into the next day.
                const GeneralizedTime back = DER_ConvertFromDerTime(ticks + kDay - 1);
                if (ticks != dayNumber * kDay || back.year != year || back.month != month || back.day != day ||
                    back.hours != 23 || back.minutes != 59 || back.seconds != 59 || back.fraction != 9999999)
                {
                    ADD_FAILURE() << year << "-" << month << "-" << day;
                    failures++;
                }
            }
        }
    }
    // After the walk, dayNumber counts every day of the range, so its ticks equal MaxDerTime, the
    // start of the day after 9999-12-31.
    EXPECT_EQ(dayNumber * kDay, MaxDerTime);
}

TEST(DerTime, Readers)
{
    // "491231235959Z" reads as 141690815990000000, one second before 2050-01-01, which is
    // 141690816000000000 in the GeneralizedTime case. "20240229235960Z" is 12 hours (432000000000
    // ticks) past "20240229120000Z", which makes it midnight of March 1. Fraction digits beyond
    // seven are cut off, so .00000001 adds nothing, and a trailing zero as in .50 is refused.
    struct Case
    {
        unsigned tag;
        const char* text;
        // Cases with 1 go only to CBS_get_asn1_generalized_time, since CBS_get_asn1_time takes no
        // fraction flag; the last case shows a fraction refused when the flag is 0.
        int allowFraction;  // for GeneralizedTime read directly
        bool ok;
        der_time_t ticks;
    } kCases[] = {
        // UTCTime: the 1950-2049 window.
        {kUtc, "491231235959Z", 0, true, 141690815990000000},
        {kUtc, "500101000000Z", 0, true, 110133216000000000},
        {kUtc, "700101000000Z", 0, true, k1970},
        {kUtc, "230517083015Z", 0, true, 133287858150000000},
        // UTCTime: wrong sizes, offsets, missing seconds, fields.
        {kUtc, "4912312359Z", 0, false, 0},
        {kUtc, "49123123595900Z", 0, false, 0},
        {kUtc, "491231235959+0300", 0, false, 0},
        {kUtc, "4912312359+0300", 0, false, 0},
        {kUtc, "491231235959z", 0, false, 0},
        {kUtc, "491331235959Z", 0, false, 0},
        {kUtc, "4912312359 9Z", 0, false, 0},
        // GeneralizedTime: the 1601 and 9999 limits.
        {kGen, "16010101000000Z", 0, true, 0},
        {kGen, "16000101000000Z", 0, false, 0},
        {kGen, "99991231235959Z", 0, true, MaxDerTime - kSecond},
        {kGen, "20500101000000Z", 0, true, 141690816000000000},
        {kGen, "19491231235959Z", 0, true, 110133215990000000},
        // Leap days, month lengths, the leap second.
        {kGen, "20000229000000Z", 0, true, 125962560000000000},
        {kGen, "20240229120000Z", 0, true, 133536816000000000},
        {kGen, "19000229000000Z", 0, false, 0},
        {kGen, "21000229000000Z", 0, false, 0},
        {kGen, "20230229000000Z", 0, false, 0},
        {kGen, "20230431000000Z", 0, false, 0},
        {kGen, "20230432000000Z", 0, false, 0},
        {kGen, "20230100000000Z", 0, false, 0},
        {kGen, "20230001000000Z", 0, false, 0},
        {kGen, "20231301000000Z", 0, false, 0},
        {kGen, "20240229235960Z", 0, true, 133537248000000000},
        {kGen, "20240101240000Z", 0, false, 0},
        {kGen, "20240101006000Z", 0, false, 0},
        {kGen, "20240101000061Z", 0, false, 0},
        // GeneralizedTime: offsets, forms without seconds, signs.
        {kGen, "20240101000000+0300", 0, false, 0},
        {kGen, "202401010000Z", 0, false, 0},
        {kGen, "+2024010100000Z", 0, false, 0},
        // Fractions.
        {kGen, "19700101000000.5Z", 1, true, k1970 + 5000000},
        {kGen, "19700101000000.1234567Z", 1, true, k1970 + 1234567},
        {kGen, "19700101000000.12345678Z", 1, true, k1970 + 1234567},
        {kGen, "19700101000000.0000001Z", 1, true, k1970 + 1},
        {kGen, "19700101000000.00000001Z", 1, true, k1970},
        {kGen, "19700101000000Z", 1, true, k1970},
        {kGen, "19700101000000.50Z", 1, false, 0},
        {kGen, "19700101000000.Z", 1, false, 0},
        {kGen, "19700101000000.1234567a9Z", 1, false, 0},
        {kGen, "19700101000000,5Z", 1, false, 0},
        {kGen, "19700101000000.5", 1, false, 0},
        {kGen, "19700101000000.5Z", 0, false, 0},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        const Bytes in = Element(c.tag, c.text);
        CBS cbs = View(in);
        // Seeding got with 12345 lets a failing read that still wrote its output show up.
        der_time_t got = 12345;
        // Fraction-free GeneralizedTime cases go through both readers: CBS_get_asn1_time here, and
        // the direct reader below.
        if (c.tag == kUtc || !c.allowFraction)
        {
            EXPECT_EQ(CBS_get_asn1_time(&cbs, &got) != 0, c.ok);
            if (c.ok)
            {
                EXPECT_EQ(got, c.ticks);
            }
            else
                EXPECT_EQ(got, 12345u);  // not written on failure
        }
        if (c.tag == kGen)
        {
            // The first read advanced cbs past the element, so a fresh view is needed for the
            // second reader.
            cbs = View(in);
            got = 12345;
            EXPECT_EQ(CBS_get_asn1_generalized_time(&cbs, &got, c.allowFraction) != 0, c.ok);
            if (c.ok)
            {
                EXPECT_EQ(got, c.ticks);
            }
        }
    }
}

TEST(DerTime, LeapSecondIsTheNextMinute)
{
    // A seconds field of 60 is not refused. It rolls into the next minute, so 23:59:60 on the last
    // day of 2023 gives the same tick as midnight on 2024-01-01.
    const Bytes sixty = Element(kGen, "20231231235960Z");
    const Bytes next = Element(kGen, "20240101000000Z");
    CBS a = View(sixty);
    CBS b = View(next);
    der_time_t ta = 0, tb = 1;
    ASSERT_TRUE(CBS_get_asn1_time(&a, &ta));
    ASSERT_TRUE(CBS_get_asn1_time(&b, &tb));
    EXPECT_EQ(ta, tb);
}

// The leap second of the last day reads one second past the last writable
// value; the writers refuse it rather than write a year 10000.
TEST(DerTime, LeapSecondAtTheUpperLimit)
{
    // With seconds 60, the last day of 9999 rolls to MaxDerTime, and the fraction adds 9000002
    // ticks on top of it.
    const Bytes in = Element(kGen, "99991231235960.9000002Z");
    CBS cbs = View(in);
    der_time_t t = 0;
    ASSERT_TRUE(CBS_get_asn1_generalized_time(&cbs, &t, 1));
    EXPECT_EQ(t, MaxDerTime + 9000002);
    const Bytes whole = Element(kGen, "99991231235960Z");
    cbs = View(whole);
    ASSERT_TRUE(CBS_get_asn1_time(&cbs, &t));
    EXPECT_EQ(t, MaxDerTime);
    ScopedCBB b;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    // Both writers refuse a value of MaxDerTime or more and add no bytes.
    EXPECT_FALSE(CBB_add_asn1_time(b.get(), t));
    EXPECT_FALSE(CBB_add_asn1_generalized_time(b.get(), t, 1));
    EXPECT_EQ(CBB_len(b.get()), 0u);
}

TEST(DerTime, ReaderCursor)
{
    // Another tag: nothing consumed. A bad time: the element is consumed.
    const Bytes octets = hexBytes("04 00");
    // "04 00" is an empty OCTET STRING. The reader refuses the tag and leaves both bytes in cbs.
    CBS cbs = View(octets);
    der_time_t t;
    EXPECT_FALSE(CBS_get_asn1_time(&cbs, &t));
    EXPECT_EQ(CBS_len(&cbs), 2u);
    CBS empty;
    CBS_init(&empty, nullptr, 0);
    EXPECT_FALSE(CBS_get_asn1_time(&empty, &t));
    // Month 13 fails after the element was taken, so cbs is left empty.
    const Bytes bad = Element(kGen, "20231301000000Z");
    cbs = View(bad);
    EXPECT_FALSE(CBS_get_asn1_time(&cbs, &t));
    EXPECT_EQ(CBS_len(&cbs), 0u);
}

TEST(DerTime, Writers)
{
    // For example, 141690816000000000 is 2050-01-01 and falls outside UTCTime's window, so
    // CBB_add_asn1_time writes it as GeneralizedTime. The generalized writer with a fraction drops
    // trailing zeros, so 1200000 ticks become .12, and it omits a zero fraction.
    struct Case
    {
        der_time_t ticks;
        int generalizedWithFraction;  // -1: CBB_add_asn1_time
        unsigned tag;
        const char* text;
    } kCases[] = {
        // The 1950-2049 rule.
        {110133215990000000, -1, kGen, "19491231235959Z"},
        {110133216000000000, -1, kUtc, "500101000000Z"},
        {125962560000000000, -1, kUtc, "000229000000Z"},
        {141690815990000000, -1, kUtc, "491231235959Z"},
        {141690816000000000, -1, kGen, "20500101000000Z"},
        {0, -1, kGen, "16010101000000Z"},
        // The fraction is dropped.
        {k1970 + 5000000, -1, kUtc, "700101000000Z"},
        // GeneralizedTime with and without fraction.
        {k1970 + 1200000, 1, kGen, "19700101000000.12Z"},
        {k1970 + 1, 1, kGen, "19700101000000.0000001Z"},
        {k1970 + 1234567, 1, kGen, "19700101000000.1234567Z"},
        {k1970, 1, kGen, "19700101000000Z"},
        {k1970 + 1200000, 0, kGen, "19700101000000Z"},
        {MaxDerTime - 1, 1, kGen, "99991231235959.9999999Z"},
        {MaxDerTime - 1, -1, kGen, "99991231235959Z"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.text);
        ScopedCBB b;
        ASSERT_TRUE(CBB_init(b.get(), 0));
        // A negative flag selects CBB_add_asn1_time; any other value is passed on as the fraction
        // flag.
        ASSERT_TRUE(c.generalizedWithFraction < 0
                        ? CBB_add_asn1_time(b.get(), c.ticks)
                        : CBB_add_asn1_generalized_time(b.get(), c.ticks, c.generalizedWithFraction));
        Bytes out;
        ASSERT_TRUE(Finish(b.get(), &out));
        // Comparing hex text shows both encodings readably when they differ.
        EXPECT_EQ(ToHex(out), ToHex(Element(c.tag, c.text)));
    }
}

TEST(DerTime, WritersRefuseTheLimit)
{
    // The all-ones value is the largest der_time_t, so the refusal is checked at the limit, just
    // past it, and at the top of the type.
    for (der_time_t t : {MaxDerTime, MaxDerTime + 1, ~static_cast<der_time_t>(0)})
    {
        SCOPED_TRACE(t);
        ScopedCBB b;
        ASSERT_TRUE(CBB_init(b.get(), 0));
        // A byte written first shows that a refused time leaves earlier content intact and the
        // builder still open for more.
        ASSERT_TRUE(CBB_add_u8(b.get(), 0xaa));
        EXPECT_FALSE(CBB_add_asn1_time(b.get(), t));
        EXPECT_FALSE(CBB_add_asn1_generalized_time(b.get(), t, 1));
        // Untouched, and still usable.
        EXPECT_EQ(CBB_len(b.get()), 1u);
        EXPECT_TRUE(CBB_add_u8(b.get(), 0xbb));
    }
}

TEST(DerTime, ReadThenWriteDropsTheFraction)
{
    const Bytes in = Element(kGen, "20240101000000.5Z");
    CBS cbs = View(in);
    der_time_t t = 0;
    ASSERT_TRUE(CBS_get_asn1_generalized_time(&cbs, &t, 1));
    ScopedCBB b;
    ASSERT_TRUE(CBB_init(b.get(), 0));
    // 2024 falls inside the 1950-2049 window, so this is written as UTCTime with whole seconds,
    // and the half second read above is lost.
    ASSERT_TRUE(CBB_add_asn1_time(b.get(), t));
    Bytes out;
    ASSERT_TRUE(Finish(b.get(), &out));
    EXPECT_EQ(ToHex(out), ToHex(Element(kUtc, "240101000000Z")));
}
