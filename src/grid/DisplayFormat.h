#pragma once
// The two display formats of numbers, with the decimal separator as a
// parameter (the windows pass the user's, the command-line tool ".").

#include <string>

// Rounded to `precision` significant digits and written with exactly
// `decimals` decimals; exponent notation when the integer part needs more
// than `precision` digits.
std::string FormatFixed(double value, int precision, int decimals, char decimalSeparator = '.');

// Up to 15 significant digits, trailing zeros dropped; fixed notation from
// 0.00001 up to 15 integer digits, exponent notation otherwise.
std::string FormatGeneral(double value, char decimalSeparator = '.');

// A display format as data, so that what shows a number elsewhere (the
// workbook, a CSV file) shows it the same way: fixed with `precision` and
// `decimals`, or the general format where `precision` is 0.
struct TNumberFormat {
    int precision = 0;
    int decimals = 0;
    bool operator==(const TNumberFormat&) const = default;
};
constexpr TNumberFormat kGeneralFormat{};
// Whole numbers: fixed without decimals.
constexpr TNumberFormat kWholeFormat{15, 0};

std::string FormatNumber(double value, TNumberFormat format, char decimalSeparator = '.');
