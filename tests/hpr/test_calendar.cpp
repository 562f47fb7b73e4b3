/*
 * Checks the day count from 1970-01-01 in both directions for known dates, then walks each day
 * from 1800 through 2200 so that DaysFromCivil and DaysInMonth must agree on where each month
 * ends.
 */
#include <gtest/gtest.h>

#include "hpr/Calendar.h"

TEST(Calendar, DayNumbersOfKnownDates) {
    const struct {
        int64_t y;
        unsigned m, d;
        int64_t days;
    } cases[] = {
        {1970, 1, 1, 0},
        {1899, 12, 30, -kUnixEpochDays},  // date-time value 0
        {2000, 2, 29, 11016},             // leap day of a year divisible by 400
        {2000, 3, 1, 11017},
        {2024, 2, 14, 19767},
        {1900, 3, 1, -25508},             // 1900 has no 29 February
        {100, 1, 1, -657434 - kUnixEpochDays},
        {-1, 12, 31, -719529},
    };
    // Each row runs both ways, so negative day counts and negative years are checked for the
    // inverse too.
    for (const auto& c : cases) {
        EXPECT_EQ(DaysFromCivil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        int64_t y;
        unsigned m, d;
        CivilFromDays(c.days, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
}

TEST(Calendar, ConsecutiveDaysWalkEveryMonthOfFourCenturies) {
    // The counter is seeded once and then only stepped, so a wrong month length shifts the next
    // comparison.
    int64_t days = DaysFromCivil(1800, 1, 1);
    for (int64_t y = 1800; y < 2201; ++y)
        for (unsigned m = 1; m <= 12; ++m)
            for (unsigned d = 1; d <= DaysInMonth(y, m); ++d, ++days) ASSERT_EQ(DaysFromCivil(y, m, d), days);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2023));
}
