#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "grid/DisplayFormat.h"

namespace {

struct FixedCase {
    double value;
    int precision;
    int decimals;
    const char* expected;
};

TEST(FormatFixed, RoundsOnceAndPadsDecimals) {
    const FixedCase cases[] = {
        {2.5618000507354736, 9, 5, "2.56180"},   // a single-precision value widened
        {0.049, 7, 4, "0.0490"},
        {1425, 7, 0, "1425"},
        {1234.56789, 7, 4, "1234.5680"},         // 7 significant digits, then zeros
        {0.0625, 5, 3, "0.063"},                 // an exact half rounds away from zero
        {-0.5, 7, 0, "-1"},
        {9.9999, 3, 2, "10.00"},                 // rounding carries into a new digit
        {-0.000001, 9, 5, "0.00000"},            // no minus sign on a zero result
        {0, 4, 0, "0"},
        {12345678, 4, 0, "1.235E7"},             // integer part longer than the precision
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals), c.expected) << c.value;
}

TEST(FormatFixed, UsesTheGivenSeparator) { EXPECT_EQ(FormatFixed(0.05, 5, 2, ','), "0,05"); }

TEST(FormatGeneral, FifteenSignificantDigitsWithoutTrailingZeros) {
    const std::pair<double, const char*> cases[] = {
        {static_cast<double>(-1.0f / 6.0f), "-0.16666667163372"},
        {750, "750"},
        {4.5, "4.5"},
        {0.00001, "0.00001"},
        {1e-6, "1E-6"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {0, "0"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(FormatGeneral(value), expected) << value;
    EXPECT_EQ(FormatGeneral(-0.25, ','), "-0,25");
}

TEST(DisplayFormats, NonFiniteValues) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatFixed(std::nan(""), 9, 5), "NAN");
    EXPECT_EQ(FormatGeneral(inf), "INF");
    EXPECT_EQ(FormatGeneral(-inf), "-INF");
}

}  // namespace
