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
