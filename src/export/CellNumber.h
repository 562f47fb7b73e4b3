#pragma once
// A grid cell's text read back as the number it shows, with a spreadsheet
// number format that shows it the same way.

#include <optional>
#include <string>

struct TCellNumber {
    double value = 0;
    std::string format;  // "0", "0.00", "0.0E+00", ...
};

// Plain decimal numbers only: an optional "-", digits, the decimal separator
// with digits, an exponent. Texts a number would not show the same way (a
// leading zero as in "007", a "+", blanks, "5." or ".5") stay text.
std::optional<TCellNumber> ReadCellNumber(const std::string& text, char decimalSeparator);
