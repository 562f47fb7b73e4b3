/*
 * Turns text into whole numbers and doubles, writing the caller's variable only on success. Both
 * paths drop leading spaces and a plus sign, then let from_chars convert. Decimals are first
 * matched against the grammar by hand, and a range error is afterwards sorted into overflow, which
 * fails, or underflow, which gives a signed zero.
 */
#include "hpr/NumberText.h"

#include <charconv>
#include <string>


namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading spaces and a plus sign off; the sign stays when it is a minus
// (from_chars takes a minus but no plus).
std::string_view NumberBody(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // "+-1" is no number; from_chars would read the minus.
        if (!s.empty() && s.front() == '-') return {};
    }
    return s;
}

template <typename T>
bool ParseWhole(std::string_view text, T& value) {
    const std::string_view s = NumberBody(text);
    const char* last = s.data() + s.size();
    T v{};
    const auto [ptr, ec] = std::from_chars(s.data(), last, v, 10);
    // from_chars stops at the first character it can't use, so "12 " converts in part and only the
    // ptr test rejects it.
    if (s.empty() || ec != std::errc() || ptr != last) return false;
    value = v;
    return true;
}

size_t SkipDigits(std::string_view s, size_t i) {
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i;
}

// Decimal exponent of the value's leading digit, roughly: enough to tell an
// overflow from an underflow, which lie hundreds of powers apart.
long MagnitudeOf(std::string_view s) {
    // Needs text ParseDecimal has already matched, since the first character is read unchecked.
    // For "0.001e5" the two zeros after the point give -2, and the exponent makes it 3.
    size_t i = s.front() == '-' ? 1 : 0;
    long magnitude = 0;
    bool significant = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        significant = significant || s[i] != '0';
        if (significant) ++magnitude;
    }
    if (!significant && i < s.size() && s[i] == '.')
        for (++i; i < s.size() && s[i] == '0'; ++i) --magnitude;
    i = s.find_first_of("eE");
    if (i == std::string_view::npos) return magnitude;
    ++i;
    const bool negative = s[i] == '-';
    if (s[i] == '+' || s[i] == '-') ++i;
    long exponent = 0;
    // The cap keeps a long row of exponent digits from overflowing.
    for (; i < s.size() && exponent < 100000; ++i) exponent = exponent * 10 + (s[i] - '0');
    return magnitude + (negative ? -exponent : exponent);
}

}  // namespace

bool ParseInteger(std::string_view text, int32_t& value) { return ParseWhole(text, value); }
bool ParseInteger(std::string_view text, int64_t& value) { return ParseWhole(text, value); }

bool ParseDecimal(std::string_view text, double& value) {
    const std::string_view s = NumberBody(text);
    size_t i = !s.empty() && s.front() == '-' ? 1 : 0;
    const size_t intEnd = SkipDigits(s, i);
    size_t digits = intEnd - i;
    i = intEnd;
    if (i < s.size() && s[i] == '.') {
        const size_t fracEnd = SkipDigits(s, i + 1);
        digits += fracEnd - i - 1;
        i = fracEnd;
    }
    // Rejects "." and "-", and also "inf" and "nan", which from_chars would accept; "5." and ".5"
    // pass.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t expEnd = SkipDigits(s, i);
        if (expEnd == i) return false;
        i = expEnd;
    }
    if (i != s.size()) return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ptr != s.data() + s.size()) return false;
    if (ec == std::errc::result_out_of_range) {
        // One error code covers both directions: "1e999" gives 1000 and fails, "1e-999" gives -998
        // and becomes zero.
        if (MagnitudeOf(s) > 0) return false;
        v = s.front() == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}
