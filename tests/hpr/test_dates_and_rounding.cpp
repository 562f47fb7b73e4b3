/*
 * Checks timestamp parsing, local-to-UTC conversion, calendar arithmetic, rounding and tolerant
 * comparison on date-times held as doubles: days since 1899-12-30, with the time of day as the
 * fraction. Parsing and UTC conversion depend on the TZ of the process, so their tests hold a
 * ScopedTZ while they run and mostly compare within a fifth of a millisecond. The UTC conversion
 * is also compared exactly with a reference built on mktime, over stretches where the offset
 * changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

#include "TestSupport.h"
#include "hpr/Errors.h"
#include "hpr/DatesAndRounding.h"

namespace {

// One millisecond as a fraction of a day. Doubles near 43,600 are about 7e-12 apart, less than a
// thousandth of this, so a tolerance of 0.2 * kMs absorbs rounding but still catches a result one
// millisecond off.
constexpr double kMs = 1.0 / 86400000.0;

double DT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

}  // namespace

TEST(XMLTimeStamp, WallClockTextsKeepTheirValueInEveryZone) {
    struct Case {
        const char* text;
        double expected;
    };
    // Fractions of a second are cut, not rounded, to milliseconds: .9996 stays at 999 instead of
    // carrying into second 13. Empty text and the year 50 both give MinDateTime, which is
    // 0100-01-01.
    const Case cases[] = {
        {"2019-05-14T10:35:12", DT(2019, 5, 14, 10, 35, 12)},
        {"2019-05-14T10:35:12.5", DT(2019, 5, 14, 10, 35, 12, 500)},
        {"2019-05-14T10:35:12.12345", DT(2019, 5, 14, 10, 35, 12, 123)},
        {"2019-05-14T10:35:12.9996", DT(2019, 5, 14, 10, 35, 12, 999)},
        {"2019-05-14", DT(2019, 5, 14)},
        {"2019-5-4T7:05", DT(2019, 5, 4, 7, 5)},
        {"2019-05-14T10", DT(2019, 5, 14, 10)},
        {"2024-01-01T00:00:00", DT(2024, 1, 1)},
        {"", MinDateTime},
        {"0050-01-01", MinDateTime},
    };
    for (const char* zone : {"UTC", "Europe/Stockholm", "America/New_York"}) {
        testsupport::ScopedTZ tz(zone);
        for (const auto& c : cases)
            EXPECT_NEAR(XMLTimeStamp2DateTime(c.text), c.expected, 0.2 * kMs) << zone << " " << c.text;
    }
}

TEST(XMLTimeStamp, ZonedTextsGiveLocalTimeOfTheInstant) {
    struct Case {
        const char* zone;
        const char* text;
        double expected;
    };
    // The text's offset is taken off to reach UTC, then the offset of TZ at that instant is added:
    // 10:35:12-05:00 is 15:35:12 UTC, and New York, four hours behind in May, reads 11:35:12.
    const Case cases[] = {
        {"UTC", "2019-05-14T10:35:12+02:00", DT(2019, 5, 14, 8, 35, 12)},
        {"Europe/Stockholm", "2019-05-14T10:35:12+02:00", DT(2019, 5, 14, 10, 35, 12)},
        {"UTC", "2019-05-14T08:35:12Z", DT(2019, 5, 14, 8, 35, 12)},
        {"Europe/Stockholm", "2019-05-14T08:35:12Z", DT(2019, 5, 14, 10, 35, 12)},
        {"UTC", "2019-05-14T10:35:12-05:00", DT(2019, 5, 14, 15, 35, 12)},
        {"America/New_York", "2019-05-14T10:35:12-05:00", DT(2019, 5, 14, 11, 35, 12)},
        // Winter: Stockholm one hour ahead of UTC.
        {"Europe/Stockholm", "2024-01-17T11:33:41.9700227+01:00", DT(2024, 1, 17, 11, 33, 41, 970)},
        {"America/New_York", "2024-01-17T11:33:41.9700227+01:00", DT(2024, 1, 17, 5, 33, 41, 970)},
        // Crossing midnight into the previous day.
        {"UTC", "2024-03-01T01:00:00+02:00", DT(2024, 2, 29, 23)},
        // A date with a zone and no time: the offset is taken off the UTC reading.
        {"UTC", "2019-05-14+02:00", DT(2019, 5, 13, 22)},
        {"Europe/Stockholm", "2019-05-14+02:00", DT(2019, 5, 14)},
    };
    for (const auto& c : cases) {
        testsupport::ScopedTZ tz(c.zone);
        EXPECT_NEAR(XMLTimeStamp2DateTime(c.text), c.expected, 0.2 * kMs) << c.zone << " " << c.text;
    }
}

TEST(XMLTimeStamp, TimeAloneGivesTimeOfDay) {
    for (const char* zone : {"UTC", "Europe/Stockholm", "America/New_York"}) {
        testsupport::ScopedTZ tz(zone);
        // The day part is 0 when the text has no date, so midnight gives 0.0 and not the value of
        // today.
        EXPECT_NEAR(XMLTimeStamp2DateTime("10:35:12"), (10 * 3600 + 35 * 60 + 12) / 86400.0, 0.2 * kMs) << zone;
        EXPECT_NEAR(XMLTimeStamp2DateTime("00:00:00"), 0.0, 0.2 * kMs) << zone;
    }
    // UTC adds no offset of its own, so only the zone in the text moves the time, on whatever day
    // the test runs.
    testsupport::ScopedTZ tz("UTC");
    // A zone shifts the time of day and wraps into [0, 1).
    EXPECT_NEAR(XMLTimeStamp2DateTime("01:00:00+02:00"), 23 / 24.0, 0.2 * kMs);
    // 22:00 at five hours behind is 27:00 UTC, which wraps to 3:00; the case above wraps the other
    // way, from -1:00 to 23:00.
    EXPECT_NEAR(XMLTimeStamp2DateTime("22:00:00-05:00"), 3 / 24.0, 0.2 * kMs);
}

TEST(XMLTimeStamp, BadTextsRaiseConvertErrorQuotingTheText) {
    testsupport::ScopedTZ tz("UTC");
    // The texts mix fields out of range, a day that February lacks, and texts that stop after a
    // separator or sign. An hour without minutes is accepted alone but not with a zone after it,
    // as in T10Z.
    for (const char* text : {"201", "2019-13-01", "2019-00-10", "2019-02-30", "2019-05-14T24:00:00",
                             "2019-05-14T10:60", "2019-05-14T10:35:60", "2019-05-14T", "abcd-01-01",
                             "2019-05-14T10:35:12+25:00", "2019-05-14T10:35:12+02:60", "2019-05-14T10:",
                             "2019-05-14T10Z", "2019-05-14T10:35:12+",
                             // A time alone is read on today's date; the error quotes the text alone.
                             "vasket", "10:60", "25:00:00", "10:35:12+25:00"}) {
        try {
            XMLTimeStamp2DateTime(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid date and time");
        }
    }
}

TEST(XMLTimeStamp, AroundDaylightSavingChange) {
    testsupport::ScopedTZ tz("Europe/Stockholm");
    // The last hour before the spring change and the first after it.
    EXPECT_NEAR(XMLTimeStamp2DateTime("2024-03-31T01:30:00"), DT(2024, 3, 31, 1, 30), 0.2 * kMs);
    EXPECT_NEAR(XMLTimeStamp2DateTime("2024-03-31T03:30:00"), DT(2024, 3, 31, 3, 30), 0.2 * kMs);
    // Clocks jump from 02:00 to 03:00 at 01:00 UTC, so these two instants lie one hour apart in
    // UTC but two on the local clock: the first takes offset +1, the second +2.
    EXPECT_NEAR(XMLTimeStamp2DateTime("2024-03-31T00:30:00Z"), DT(2024, 3, 31, 1, 30), 0.2 * kMs);
    EXPECT_NEAR(XMLTimeStamp2DateTime("2024-03-31T01:30:00Z"), DT(2024, 3, 31, 3, 30), 0.2 * kMs);
}

TEST(DatesAndRounding, CountOccurrences) {
    // Two hyphens in the date and the sign of the zone make 3.
    EXPECT_EQ(CountOccurrences("-", "2019-05-14T10:35:12-05:00"), 3);
    EXPECT_EQ(CountOccurrences("", "abc"), 0);
    // Matches may overlap: the pattern starts at positions 0 and 1.
    EXPECT_EQ(CountOccurrences("aa", "aaa"), 2);
    EXPECT_EQ(CountOccurrences("ab", "a"), 0);
    EXPECT_EQ(CountOccurrences("A", "aaa"), 0);
}

TEST(DatesAndRounding, RoundingAndFloor) {
    EXPECT_EQ(RoundProper(999.5), 1000);
    // This value tells the two rules apart: RoundProper moves the half up to 3, while
    // RoundHalfEven goes to the even 2. For 999.5 both rules would give 1000.
    EXPECT_EQ(RoundProper(2.5), 3);
    EXPECT_EQ(RoundProper(2.4), 2);
    // A value very close to a whole number, on either side, comes back unchanged instead of being
    // floored; 2.7 is too far away and drops to 2.
    EXPECT_EQ(RealFloor(2 + 1e-9), 2 + 1e-9);
    EXPECT_EQ(RealFloor(-2.5), -3);
    EXPECT_EQ(RealFloor(2.7), 2);
    EXPECT_EQ(RealFloor(3 - 1e-10), 3 - 1e-10);
    EXPECT_EQ(RealFloorInt(-2.5), -3);
    // A result that an integer cannot hold is an error, not a wrapped value: 3e9 is above
    // 2147483647, and NaN has no integer at all.
    EXPECT_THROW(RealFloorInt(3e9), ERangeError);
    EXPECT_THROW(RoundProper(std::nan("")), ERangeError);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_THROW(RoundHalfEven(1e12), ERangeError);
}

TEST(DatesAndRounding, TolerantComparisons) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    // The tolerance lies between 0.5e-8 and 2e-8. A smaller gap counts as equal, which makes
    // less-than false and greater-or-equal true.
    EXPECT_FALSE(RealLessThan(1, 1 + 0.5e-8));
    EXPECT_TRUE(RealGreaterThanOrEqualTo(1, 1 + 0.5e-8));
    EXPECT_TRUE(RealLessThan(1, 1 + 2e-8));
    EXPECT_FALSE(RealGreaterThanOrEqualTo(1, 1 + 2e-8));
    EXPECT_TRUE(RealLessThan(1, inf));
    // Infinity minus infinity is NaN, so a difference tested against a tolerance cannot settle
    // this case; equal infinities must still count as equal.
    EXPECT_FALSE(RealLessThan(inf, inf));
    EXPECT_TRUE(RealLessThan(-inf, 1));
    EXPECT_FALSE(RealLessThan(1, -inf));
    EXPECT_TRUE(RealGreaterThanOrEqualTo(inf, inf));
    EXPECT_FALSE(RealGreaterThanOrEqualTo(-inf, 0));
    // With NaN both comparisons are false, so neither may be written as the negation of the other.
    EXPECT_FALSE(RealLessThan(nan, 1));
    EXPECT_FALSE(RealGreaterThanOrEqualTo(nan, 1));
    EXPECT_FALSE(RealLessThan(1, nan));
}

TEST(DatesAndRounding, LocalTimeToUtcTime) {
    {
        testsupport::ScopedTZ tz("Europe/Stockholm");
        // The offset is the one in force on the given date: two hours in May, one in January.
        EXPECT_NEAR(LocalTimeToUtcTime(DT(2019, 5, 14, 10)), DT(2019, 5, 14, 8), 0.2 * kMs);
        EXPECT_NEAR(LocalTimeToUtcTime(DT(2019, 1, 14, 10, 0, 0, 250)), DT(2019, 1, 14, 9, 0, 0, 250), 0.2 * kMs);
    }
    testsupport::ScopedTZ tz("America/New_York");
    EXPECT_NEAR(LocalTimeToUtcTime(DT(2019, 1, 14, 22)), DT(2019, 1, 15, 3), 0.2 * kMs);
}

TEST(DatesAndRounding, CalendarHelpers) {
    EXPECT_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDateTime(100, 1, 1), MinDateTime);
    // 2024-02-12 is day 45334, and 18 of 24 hours add 0.75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 2, 12, 18), 45334.75);
    int y, m, d;
    DecodeDate(45334.75, y, m, d);
    // Packing the parts into one number checks all three at once: 2024 * 10000 + 2 * 100 + 12.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240212);
    struct Week {
        int y, m, d;
        int year, week;
    };
    // ISO weeks at year ends; the label keeps the calendar year.
    const Week weeks[] = {{2024, 2, 12, 2024, 7}, {2021, 1, 3, 2021, 53}, {2020, 12, 31, 2020, 53},
                          {2024, 12, 30, 2024, 1}, {2023, 1, 1, 2023, 52}, {2023, 1, 2, 2023, 1}};
    for (const auto& w : weeks) {
        // The last millisecond of the day shows up any rounding into the next one: 2021-01-03 is a
        // Sunday in week 53, and the day after starts week 1.
        const double dt = EncodeDateTime(w.y, w.m, w.d, 23, 59, 59, 999);
        EXPECT_EQ(YearOf(dt), w.year);
        EXPECT_EQ(WeekOf(dt), w.week) << w.y << "-" << w.m << "-" << w.d;
    }
    EXPECT_EQ(WeekLabel(EncodeDateTime(2024, 2, 12)), "2024 V. 7");
    EXPECT_EQ(WeekLabel(EncodeDateTime(2024, 12, 30)), "2024 V. 1");
    const double now = NowDateTime();
    EXPECT_GT(now, EncodeDateTime(2020, 1, 1));
}

namespace {

// Wall clock to UTC straight through mktime, as a plain reading of the zone.
double LocalTimeToUtcByMktime(double local) {
    // 25569 is the number of days from 1899-12-30 to 1970-01-01. The small addend lets a product
    // that lands just short of a whole second still floor to that second.
    const double secsF = std::floor((local - 25569.0) * 86400.0 + 1e-7);
    const auto secs = static_cast<time_t>(secsF);
    std::tm tm{};
    // gmtime_r only splits the wall-clock seconds into fields; mktime then reads those fields as
    // local time, and -1 in tm_isdst leaves it to decide whether summer time applies.
    gmtime_r(&secs, &tm);
    tm.tm_isdst = -1;
    // -1 is mktime's error value but also the valid instant one second before 1970, so it counts
    // as failure only when the offset is zero too.
    if (mktime(&tm) == static_cast<time_t>(-1) && tm.tm_gmtoff == 0) return local;
    // tm_gmtoff holds seconds east of UTC, so 7200 takes off two hours. Subtracting from the
    // original value keeps the milliseconds that the whole seconds dropped.
    return local - static_cast<double>(tm.tm_gmtoff) / 86400.0;
}

}  // namespace

// The zone is read once; every answer stays what mktime gives, also in the
// hours a change of offset skips or repeats, and after TZ changes.
TEST(DatesAndRounding, LocalTimeToUtcTimeMatchesMktimeAcrossZonesAndChanges) {
    struct Stretch {
        double from, to, step;
    };
    const double minute = 1.0 / 1440;
    // Steps of 7, 9, 11 and 17 minutes do not divide an hour, so the samples drift through it
    // instead of hitting the same minutes each time.
    const Stretch stretches[] = {
        {DT(2024, 3, 29), DT(2024, 4, 2), 7 * minute + 13 * kMs * 1000},  // spring change in Europe
        {DT(2024, 10, 25), DT(2024, 10, 29), 5 * minute},                  // autumn change, hour repeated
        {DT(2024, 3, 8), DT(2024, 3, 12), 11 * minute},                    // spring change in America
        {DT(2011, 12, 28), DT(2012, 1, 2), 17 * minute},                   // a day skipped in Apia
        {DT(2024, 4, 5), DT(2024, 4, 8), 9 * minute},                      // half-hour change at Lord Howe
        {DT(1970, 1, 1), DT(2031, 1, 1), 3.1},                             // decades, a sample every few days
        {DT(2024, 10, 27, 2, 30), DT(2024, 10, 27, 1, 30), -1.0 / 24},     // backwards through the repeat
    };
    // A null zone means TZ unset. The last entry spells out its own rules: summer time from the
    // second Sunday of March to the first Sunday of November.
    for (const char* zone : {static_cast<const char*>(nullptr), "UTC", "Europe/Stockholm", "America/New_York",
                             "Pacific/Apia", "Australia/Lord_Howe", "Asia/Kolkata", "right/Europe/Stockholm",
                             "EST5EDT,M3.2.0,M11.1.0"}) {
        testsupport::ScopedTZ tz(zone);
        for (const auto& s : stretches) {
            std::vector<double> times;
            // The sign of the step picks the end test, so one loop also serves the backward
            // stretch. Storing the times gives both runs identical doubles.
            for (double t = s.from; s.step > 0 ? t < s.to : t > s.to; t += s.step) times.push_back(t);
            // mktime starts from its previous answer, so both runs start from the same one.
            std::vector<double> expected;
            LocalTimeToUtcByMktime(DT(2000, 1, 1));
            for (double t : times) expected.push_back(LocalTimeToUtcByMktime(t));
            // The reference run is finished before this one starts. Interleaving the calls would
            // change the previous answer mktime starts from, which can decide how a repeated hour
            // is read.
            LocalTimeToUtcTime(DT(2000, 1, 1));
            for (size_t i = 0; i < times.size(); ++i)
                ASSERT_EQ(LocalTimeToUtcTime(times[i]), expected[i]) << (zone ? zone : "TZ unset") << " " << times[i];
        }
    }
}

// TZ set after a conversion, without tzset, takes effect at the next one.
TEST(DatesAndRounding, TimeStampsFollowTZChanges) {
    const char* text = "2024-06-01T12:00:00Z";
    testsupport::ScopedTZ tz("Europe/Stockholm");
    EXPECT_NEAR(XMLTimeStamp2DateTime(text), DT(2024, 6, 1, 14), 0.2 * kMs);
    setenv("TZ", "America/New_York", 1);
    EXPECT_NEAR(XMLTimeStamp2DateTime(text), DT(2024, 6, 1, 8), 0.2 * kMs);
    EXPECT_NEAR(LocalTimeToUtcTime(DT(2024, 6, 1, 8)), DT(2024, 6, 1, 12), 0.2 * kMs);
    unsetenv("TZ");
    const double noon = DT(2024, 6, 1, 12);
    // With TZ unset the machine's own zone applies, so its offset is derived: if local noon is
    // 10:00 UTC, the difference is two hours and noon UTC reads 14:00.
    EXPECT_NEAR(XMLTimeStamp2DateTime(text), noon + (noon - LocalTimeToUtcByMktime(noon)), 0.2 * kMs);
}
