#include "grid/DisplayFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A decimal number: digits d1 d2 ... with the value 0.d1d2... × 10^(exponent + 1),
// i.e. `exponent` is the power of ten of the first digit.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// Exact decimal expansion of |value| (glibc prints doubles exactly).
Decimal Exact(double value) {
    char buf[800];
    std::snprintf(buf, sizeof buf, "%.760e", std::fabs(value));
    Decimal d;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    d.exponent = std::atoi(p + 1);
    return d;
}

// Keeps `keep` digits, rounding half away from zero as the display does.
Decimal RoundTo(Decimal d, int keep) {
    if (keep < 0) return {"0", d.exponent};
    if (static_cast<size_t>(keep) >= d.digits.size()) return d;
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && d.digits[static_cast<size_t>(i)] == '9'; --i) d.digits[static_cast<size_t>(i)] = '0';
        if (i >= 0)
            ++d.digits[static_cast<size_t>(i)];
        else {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exponent;
            if (d.digits.empty()) d.digits = "1";
        }
    }
    if (d.digits.empty()) d.digits = "0";
    return d;
}

bool IsZero(const Decimal& d) { return d.digits.find_first_not_of('0') == std::string::npos; }

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NAN";
    return value > 0 ? "INF" : "-INF";
}

std::string Exponential(bool negative, Decimal d, char sep) {
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    std::string out = negative ? "-" : "";
    out += d.digits[0];
    if (d.digits.size() > 1) {
        out += sep;
        out.append(d.digits, 1);
    }
    out += 'E';
    out += std::to_string(d.exponent);
    return out;
}

// Writes d in fixed notation with exactly `decimals` decimals.
std::string Fixed(bool negative, const Decimal& d, int decimals, char sep) {
    std::string intPart, fracPart;
    if (IsZero(d)) {
        intPart = "0";
        negative = false;
    } else if (d.exponent < 0) {
        intPart = "0";
        fracPart.assign(static_cast<size_t>(-d.exponent - 1), '0');
        fracPart += d.digits;
    } else {
        const size_t intDigits = static_cast<size_t>(d.exponent) + 1;
        intPart = d.digits.substr(0, std::min(intDigits, d.digits.size()));
        intPart.append(intDigits - intPart.size(), '0');
        if (d.digits.size() > intDigits) fracPart = d.digits.substr(intDigits);
    }
    if (decimals >= 0) {
        fracPart.resize(static_cast<size_t>(decimals), '0');
    } else {
        while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
    }
    std::string out = negative ? "-" : "";
    out += intPart;
    if (!fracPart.empty()) {
        out += sep;
        out += fracPart;
    }
    return out;
}

}  // namespace

std::string FormatFixed(double value, int precision, int decimals, char sep) {
    if (!std::isfinite(value)) return NonFinite(value);
    precision = std::max(precision, 1);
    decimals = std::max(decimals, 0);
    const bool negative = std::signbit(value);
    if (value == 0) return Fixed(false, {"0", 0}, decimals, sep);
    const Decimal exact = Exact(value);
    if (exact.exponent + 1 > precision) return Exponential(negative, RoundTo(exact, precision), sep);
    // One rounding: to the significant digits or to the decimals, whichever keeps fewer.
    const int keep = std::min(precision, exact.exponent + 1 + decimals);
    Decimal rounded = RoundTo(exact, keep);
    if (rounded.exponent + 1 > precision) return Exponential(negative, rounded, sep);
    return Fixed(negative, rounded, decimals, sep);
}

std::string FormatGeneral(double value, char sep) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (value == 0) return "0";
    constexpr int precision = 15;
    const bool negative = std::signbit(value);
    const Decimal rounded = RoundTo(Exact(value), precision);
    if (rounded.exponent >= precision || rounded.exponent < -5) return Exponential(negative, rounded, sep);
    return Fixed(negative, rounded, -1, sep);
}
