#include "grid/DisplayFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace {

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NAN";
    return value > 0 ? "INF" : "-INF";
}

// Significant digits of |value| rounded to `precision` digits, and the
// decimal exponent of the first digit.
void Digits(double value, int precision, std::string& digits, int& exponent) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    exponent = std::atoi(p + 1);
}

std::string Exponential(double value, int precision, char sep) {
    std::string digits;
    int exponent = 0;
    Digits(value, precision, digits, exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = value < 0 ? "-" : "";
    out += digits[0];
    if (digits.size() > 1) {
        out += sep;
        out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
}

void SetSeparator(std::string& s, char sep) {
    for (char& c : s)
        if (c == '.') c = sep;
}

bool AllZeroDigits(const std::string& s) {
    for (char c : s)
        if (c >= '1' && c <= '9') return false;
    return true;
}

}  // namespace

std::string FormatFixed(double value, int precision, int decimals, char sep) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (precision < 1) precision = 1;
    if (value == 0) value = 0;  // no "-0"
    std::string digits;
    int exponent = 0;
    Digits(value, precision, digits, exponent);
    if (value != 0 && exponent + 1 > precision) return Exponential(value, precision, sep);

    char buf[512];
    const int decimalsAfterPrecision = precision - 1 - exponent;
    std::string out;
    if (decimals <= decimalsAfterPrecision || value == 0) {
        // One rounding, straight to the wanted decimals.
        std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
        out = buf;
    } else {
        // Rounded to the significant digits first, then padded with zeros.
        std::snprintf(buf, sizeof buf, "%.*f", std::max(decimalsAfterPrecision, 0), value);
        out = buf;
        const int have = decimalsAfterPrecision > 0 ? decimalsAfterPrecision : 0;
        if (have == 0 && decimals > 0) out += '.';
        out.append(static_cast<size_t>(decimals - have), '0');
    }
    if (out[0] == '-' && AllZeroDigits(out)) out.erase(0, 1);
    SetSeparator(out, sep);
    return out;
}

std::string FormatGeneral(double value, char sep) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (value == 0) return "0";
    constexpr int precision = 15;
    std::string digits;
    int exponent = 0;
    Digits(value, precision, digits, exponent);
    if (exponent >= precision || exponent < -5) return Exponential(value, precision, sep);

    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = value < 0 ? "-" : "";
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out += '.';
            out.append(digits, intDigits);
        }
    }
    SetSeparator(out, sep);
    return out;
}
