#include "grid/DisplayFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// |value| to 40 significant digits, correctly rounded. Printing the whole
// expansion costs microseconds, and the grids format numbers per stem.
constexpr int kLeadingDigits = 40;

Decimal Leading(double value) {
    char buf[96];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   kLeadingDigits - 1);
    *res.ptr = '\0';
    Decimal d;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    d.exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    return d;
}

// Whether the digits after the first `keep` read 5000… or 4999… to the end:
// only then can the rounding of 40 digits differ from that of the expansion.
bool NearHalf(const Decimal& d, int keep) {
    if (static_cast<size_t>(keep) >= d.digits.size()) return true;
    const char first = d.digits[static_cast<size_t>(keep)];
    const char rest = first == '5' ? '0' : first == '4' ? '9' : '\0';
    return rest != '\0' && d.digits.find_first_not_of(rest, static_cast<size_t>(keep) + 1) == std::string::npos;
}

// Digits of |value| that round at `keepOf(exponent)` digits exactly as its
// full expansion does.
template <typename KeepOf>
Decimal DigitsToRound(double value, KeepOf keepOf) {
    Decimal d = Leading(value);
    const int keep = keepOf(d.exponent);
    if (keep >= 0 && (keep >= kLeadingDigits - 1 || NearHalf(d, keep))) return Exact(value);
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

// |value| × 10^decimals rounded half away from zero, worked out exactly in
// integers: the common case of the fixed format without printing digits.
// False when the result needs `precision` digits or more, or the numbers do
// not fit; the digit path takes those.
bool ScaledInteger(double value, int precision, int decimals, uint64_t& scaled) {
    static constexpr uint64_t kPow5[] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125};
    if (decimals > 9 || precision > 18) return false;
    int e = 0;
    const double fraction = std::frexp(std::fabs(value), &e);  // |value| = fraction · 2^e
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    e -= 53;
    // mantissa · 5^decimals < 2^74; the product with 2^(e + decimals) is the scaled value.
    const unsigned __int128 n = static_cast<unsigned __int128>(mantissa) * kPow5[decimals];
    const int shift = e + decimals;
    unsigned __int128 q = 0;
    if (shift >= 0) {
        if (shift > 40) return false;
        q = n << shift;
    } else if (-shift < 100) {
        const int s = -shift;
        q = n >> s;
        const unsigned __int128 rest = n - (q << s);
        if (rest >= (static_cast<unsigned __int128>(1) << (s - 1))) ++q;
    }
    uint64_t limit = 1;
    for (int i = 0; i < precision; ++i) limit *= 10;
    if (q >= limit) return false;
    scaled = static_cast<uint64_t>(q);
    return true;
}

std::string WriteScaled(bool negative, uint64_t scaled, int decimals, char sep) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, scaled);
    std::string digits(buf, res.ptr);
    if (digits.size() < static_cast<size_t>(decimals) + 1) digits.insert(0, decimals + 1 - digits.size(), '0');
    std::string out = negative && scaled != 0 ? "-" : "";
    out.append(digits, 0, digits.size() - static_cast<size_t>(decimals));
    if (decimals > 0) {
        out += sep;
        out.append(digits, digits.size() - static_cast<size_t>(decimals));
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
    uint64_t scaled = 0;
    if (ScaledInteger(value, precision, decimals, scaled)) return WriteScaled(negative, scaled, decimals, sep);
    auto keepOf = [&](int exponent) {
        // One rounding: to the significant digits or to the decimals, whichever keeps fewer.
        return exponent + 1 > precision ? precision : std::min(precision, exponent + 1 + decimals);
    };
    const Decimal digits = DigitsToRound(value, keepOf);
    if (digits.exponent + 1 > precision) return Exponential(negative, RoundTo(digits, precision), sep);
    Decimal rounded = RoundTo(digits, keepOf(digits.exponent));
    if (rounded.exponent + 1 > precision) return Exponential(negative, rounded, sep);
    return Fixed(negative, rounded, decimals, sep);
}

std::string FormatGeneral(double value, char sep) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (value == 0) return "0";
    constexpr int precision = 15;
    const bool negative = std::signbit(value);
    const Decimal rounded = RoundTo(DigitsToRound(value, [](int) { return precision; }), precision);
    if (rounded.exponent >= precision || rounded.exponent < -5) return Exponential(negative, rounded, sep);
    return Fixed(negative, rounded, -1, sep);
}

std::string FormatNumber(double value, TNumberFormat format, char sep) {
    return format.precision > 0 ? FormatFixed(value, format.precision, format.decimals, sep)
                                : FormatGeneral(value, sep);
}
