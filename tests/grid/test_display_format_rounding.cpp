// The fixed and general formats take shortcuts for speed (integer rounding,
// 40 leading digits); each must round exactly as the full decimal expansion.

#include <gtest/gtest.h>

#include "grid/DisplayFormat.h"

namespace {

TEST(FormatFixedRounding, MatchesTheExactExpansionNearHalves) {
    struct Case {
        double value;
        int precision;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {2.675, 9, 2, "2.67"},                        // stored just below the half
        {1.005, 7, 2, "1.00"},
        {0.125, 5, 2, "0.13"},                        // an exact half goes away from zero
        {-0.125, 5, 2, "-0.13"},
        {2.5, 4, 0, "3"},
        {123456789.5, 9, 0, "123456790"},
        {999999999.5, 9, 0, "1E9"},                   // the rounding needs a tenth digit
        {4503599627370497.0, 17, 0, "4503599627370497"},
        {0.1, 18, 9, "0.100000000"},
        {4e-9, 9, 9, "0.000000004"},
        {1e-320, 9, 5, "0.00000"},
        {0.30000000000000004, 17, 17, "0.30000000000000004"},  // more decimals than the shortcut takes
        {0.00048828125, 15, 10, "0.0004882813"},      // an exact half past nine decimals
        {1.5e300, 3, 2, "1.5E300"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals), c.expected)
            << c.value << " " << c.precision << " " << c.decimals;
}

TEST(FormatGeneralRounding, FifteenDigitsNearHalves) {
    EXPECT_EQ(FormatGeneral(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatGeneral(1.0000000000000005), "1");    // 1.000000000000000444… below the half
    EXPECT_EQ(FormatGeneral(1.2345678901234567), "1.23456789012346");
}

}  // namespace
