#pragma once
// Numbers written as text: every whole number and decimal the program reads
// (document values, the analysis settings, the command line's numbers) goes
// through these parsers, under one rule, that of the platform's integer
// conversion:
//
//   number  = spaces sign? digits                      (whole numbers)
//           | spaces sign? mantissa exponent?          (decimals)
//   spaces  = any number of " " (U+0020 only)
//   sign    = "+" | "-"
//   digits  = one or more of "0".."9"
//   mantissa = digits ("." digits?)? | "." digits      ("." is the only separator)
//   exponent = ("e" | "E") sign? digits
//
// Nothing may follow the number, not even a space; no thousands separators,
// no hexadecimal, no infinity or NaN. A whole number outside its type's range
// is not one. A decimal too large for a double is not one; one too small
// becomes zero of its sign. Settings that allow a decimal comma replace it
// before they get here.

#include <cstdint>
#include <string_view>

bool ParseInteger(std::string_view text, int32_t& value);
bool ParseInteger(std::string_view text, int64_t& value);
bool ParseDecimal(std::string_view text, double& value);
