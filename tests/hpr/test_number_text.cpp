// One rule for every number in text: leading spaces, a sign, ASCII digits,
// nothing after.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "hpr/Errors.h"
#include "hpr/NodeText.h"
#include "hpr/NumberText.h"

namespace {

// The readers add where in the document the text stood; here it stood nowhere.
std::string Nowhere() { return {}; }

// Folds the success flag and the output into one optional, so a row can be compared in one step
// and a parsed 0 stays distinct from no number.
std::optional<int64_t> Whole64(const std::string& text) {
    int64_t v = 0;
    return ParseInteger(text, v) ? std::optional<int64_t>(v) : std::nullopt;
}

// Valid digits can still be out of range here: 2147483648 gives a value in Whole64 but nullopt in
// this one.
std::optional<int32_t> Whole32(const std::string& text) {
    int32_t v = 0;
    return ParseInteger(text, v) ? std::optional<int32_t>(v) : std::nullopt;
}

std::optional<double> Decimal(const std::string& text) {
    double v = 0;
    return ParseDecimal(text, v) ? std::optional<double>(v) : std::nullopt;
}

}  // namespace

TEST(NumberText, WholeNumbers) {
    // Values past a limit are rejected, not wrapped: 9223372036854775808 is INT64_MAX + 1 and
    // gives nullopt even at 64 bits, while INT64_MIN still fits. A tab or newline in front is not
    // skipped as a space is.
    const struct {
        const char* text;
        std::optional<int64_t> value;  // nullopt: not a whole number
        // False for texts that are no number as well as for values outside the 32-bit range.
        bool fits32;
    } cases[] = {
        {"250", 250, true},
        {" 250", 250, true},
        {"   -5", -5, true},
        {"+7", 7, true},
        {" +7", 7, true},
        {"007", 7, true},
        {"-0", 0, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483648LL, true},
        {"2147483648", 2147483648LL, false},
        {"-9223372036854775808", INT64_MIN, false},
        {"9223372036854775808", std::nullopt, false},
        {"250 ", std::nullopt, false},
        {"\t250", std::nullopt, false},
        {"\n250", std::nullopt, false},
        {"12 3", std::nullopt, false},
        {"+ 1", std::nullopt, false},
        {"- 1", std::nullopt, false},
        {"+-1", std::nullopt, false},
        {"-+1", std::nullopt, false},
        {"", std::nullopt, false},
        {" ", std::nullopt, false},
        {"+", std::nullopt, false},
        {"-", std::nullopt, false},
        {"12.5", std::nullopt, false},
        {"1e3", std::nullopt, false},
        {"0x10", std::nullopt, false},
        {"$10", std::nullopt, false},
        {"1,000", std::nullopt, false},
        {"\xD9\xA1", std::nullopt, false},  // an Arabic-Indic digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Whole64(c.text), c.value) << "'" << c.text << "'";
        const auto v32 = Whole32(c.text);
        EXPECT_EQ(v32.has_value(), c.value && c.fits32) << "'" << c.text << "'";
        // Both optionals must hold a value before they are dereferenced; a mismatch has already
        // been reported above.
        if (v32 && c.value) {
            EXPECT_EQ(*v32, *c.value) << "'" << c.text << "'";
        }
        if (c.value && c.fits32) {
            // IntegerOfText throws where ParseInteger returns false, and a value out of range
            // raises the same error type as malformed text.
            EXPECT_EQ(IntegerOfText<int32_t>(c.text, Nowhere), *c.value);
        } else {
            EXPECT_THROW(IntegerOfText<int32_t>(c.text, Nowhere), EConvertError) << "'" << c.text << "'";
        }
    }
    // A failed parse must leave the output alone. Starting from 42 and not 0 makes a stray write
    // of zero visible.
    int32_t untouched = 42;
    EXPECT_FALSE(ParseInteger("x", untouched));
    EXPECT_EQ(untouched, 42);
}

TEST(NumberText, Decimals) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1.40", 1.4},
        {" -0.3", -0.3},
        {"+2", 2.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e-1", 0.1},
        {"2E+2", 200.0},
        {"1.5e3", 1500.0},
        {"1e-400", 0.0},          // too small: zero
        {"-1e-400", -0.0},
        {"0.000e999999", 0.0},
        {"1e400", std::nullopt},  // too large: no number
        {"-1e400", std::nullopt},
        {"-0.3 ", std::nullopt},
        {"1,4", std::nullopt},
        {"1.4.0", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1.4x", std::nullopt},
        {"0x10", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"Infinity", std::nullopt},
        {"", std::nullopt},
        {"\t1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = Decimal(c.text);
        // The comparison is exact: 1e-1 must give the same double as the literal 0.1.
        EXPECT_EQ(v, c.value) << "'" << c.text << "'";
        if (v && c.value) {
            // -0.0 equals 0.0, so the comparison above cannot tell whether -1e-400 kept its sign;
            // signbit can.
            EXPECT_EQ(std::signbit(*v), std::signbit(*c.value)) << "'" << c.text << "'";
        }
        if (c.value) {
            EXPECT_EQ(DecimalOfText(c.text, Nowhere), *c.value);
        } else {
            EXPECT_THROW(DecimalOfText(c.text, Nowhere), EConvertError) << "'" << c.text << "'";
        }
    }
    // EXPECT_THROW looks only at the type, so the wording is checked here. Nowhere supplies an
    // empty place, and the message must then hold nothing beyond this sentence.
    try {
        DecimalOfText("1.4x", Nowhere);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1.4x' is not a valid floating point value");
    }
}
