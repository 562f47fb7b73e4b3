/*
 * Checks a cell's text against a strict number form by hand, then lets from_chars convert it. The
 * position `at` moves past sign, digits, decimals and exponent in turn, and there is no number
 * unless it reaches the end of the text. The decimals counted on the way give the format.
 */
#include "export/CellNumber.h"

#include <cctype>
#include <charconv>

namespace {

size_t Digits(const std::string& text, size_t at) {
    size_t n = 0;
    while (at + n < text.size() && std::isdigit(static_cast<unsigned char>(text[at + n]))) ++n;
    return n;
}

}  // namespace

std::optional<TCellNumber> ReadCellNumber(const std::string& text, char decimalSeparator) {
    size_t at = text.size() > 1 && text[0] == '-' ? 1 : 0;
    const size_t whole = Digits(text, at);
    if (whole == 0 || (whole > 1 && text[at] == '0')) return std::nullopt;
    at += whole;
    size_t decimals = 0;
    if (at < text.size() && text[at] == decimalSeparator) {
        decimals = Digits(text, at + 1);
        if (decimals == 0) return std::nullopt;
        at += 1 + decimals;
    }
    bool exponent = false;
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        size_t digitsAt = at + 1;
        if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-')) ++digitsAt;
        const size_t n = Digits(text, digitsAt);
        if (n == 0) return std::nullopt;
        at = digitsAt + n;
        exponent = true;
    }
    if (at != text.size()) return std::nullopt;

    std::string plain = text;
    // from_chars knows only "."; the first separator found is the decimal one, since only a sign
    // and digits precede it.
    if (decimals > 0) plain[plain.find(decimalSeparator)] = '.';
    TCellNumber number;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), number.value);
    if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    // With ",", "-1,50" gives -1.5 and "0.00"; with ".", "1.5E3" gives 1500 and "0.0E+00".
    number.format = decimals > 0 ? "0." + std::string(decimals, '0') : "0";
    if (exponent) number.format += "E+00";
    return number;
}
