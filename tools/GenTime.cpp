/*
 * Converts between UTC instants and Swedish local time by arithmetic on day numbers, without
 * consulting the system's time zone. Parsing subtracts the summer or winter offset from a local
 * time, and the two formatters add it before splitting the result into date and time of day. The
 * functions keep no state. Divisions that may meet instants before 1970 round downwards.
 */
#include "GenTime.h"

#include <cstdio>

#include "hpr/Calendar.h"

namespace {

// Day number of the last Sunday of a month (1970-01-01 was a Thursday).
int64_t LastSunday(int64_t y, unsigned m) {
    const int64_t last = m == 12 ? DaysFromCivil(y + 1, 1, 1) - 1 : DaysFromCivil(y, m + 1, 1) - 1;
    // Day 0 was a Thursday, hence the 4; adding 7 keeps the remainder non-negative before 1970.
    // Day 19813 (2024-03-31) gives 3 + 7 + 4 = 14, so 0, a Sunday.
    const int64_t weekday = ((last % 7) + 7 + 4) % 7;  // 0 = Sunday
    return last - weekday;
}

// Plain division would round -1 / 1000 to 0; this gives -1, so the remainder stays within 0..999.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int SwedishOffset(int64_t utcSeconds) {
    int64_t y;
    unsigned m, d;
    CivilFromDays(FloorDiv(utcSeconds, 86400), y, m, d);
    // Summer time from 01:00 UTC on the last Sunday of March to 01:00 UTC on
    // the last Sunday of October.
    const int64_t start = LastSunday(y, 3) * 86400 + 3600;
    const int64_t end = LastSunday(y, 10) * 86400 + 3600;
    return utcSeconds >= start && utcSeconds < end ? 7200 : 3600;
}

std::optional<int64_t> ParseLocalTimestamp(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const std::string t(text);
    int consumed = 0;
    const int n = std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed);
    if (n != 3 || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    if (static_cast<size_t>(consumed) != t.size()) {
        int c2 = 0;
        const std::string rest = t.substr(static_cast<size_t>(consumed));
        if (std::sscanf(rest.c_str(), "T%2d:%2d:%2d%n", &h, &mi, &s, &c2) != 3) {
            s = 0;
            if (std::sscanf(rest.c_str(), "T%2d:%2d%n", &h, &mi, &c2) != 2) return std::nullopt;
        }
        // %n tells how much was matched, so trailing characters make the text invalid.
        if (static_cast<size_t>(c2) != rest.size() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    }
    const int64_t local = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
    // The offset at the local instant read as UTC is right except within an
    // hour of a switch, which is good enough for a generator.
    return local - SwedishOffset(local - 3600);
}

std::string FormatTimestamp(int64_t utcMs, int extraDigits, int extra) {
    const int64_t utcSeconds = FloorDiv(utcMs, 1000);
    // -1 ms splits into second -1 and 999 ms, never a negative fraction.
    const int ms = static_cast<int>(utcMs - utcSeconds * 1000);
    const int offset = SwedishOffset(utcSeconds);
    const int64_t local = utcSeconds + offset;
    const int64_t days = FloorDiv(local, 86400);
    const int64_t secs = local - days * 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    char buf[64];
    int len = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<int>(y), m, d,
                            static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                            static_cast<int>(secs % 60), ms);
    if (extraDigits > 0) len += std::snprintf(buf + len, sizeof buf - static_cast<size_t>(len), "%0*d", extraDigits, extra);
    // Both offsets are whole hours, so the minutes can be fixed.
    std::snprintf(buf + len, sizeof buf - static_cast<size_t>(len), "+%02d:00", offset / 3600);
    return buf;
}

// The offset can move the date: 23:30 UTC in July belongs to the next local day.
std::string LocalDateStamp(int64_t utcSeconds) {
    const int64_t local = utcSeconds + SwedishOffset(utcSeconds);
    int64_t y;
    unsigned m, d;
    CivilFromDays(FloorDiv(local, 86400), y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(y), m, d);
    return buf;
}
