#include "hpr/DatesAndRounding.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "hpr/Calendar.h"
#include "hpr/Errors.h"
#include "hpr/NumberText.h"

// Date-time values are linear: days since 1899-12-30 00:00:00 plus the time of
// day as fraction, also before that date (the program never meets such dates
// except as the lower bound).

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr int64_t kSecPerDay = 86400;

// Seconds since the Unix epoch <-> date-time value.
double UnixSecondsToDateTime(int64_t secs) {
    return static_cast<double>(secs) / kSecPerDay + static_cast<double>(kUnixEpochDays);
}

// Whole seconds of a date-time value (floor) and the rest in days.
int64_t DateTimeToUnixSeconds(double dt, double& restDays) {
    const double secsF = std::floor((dt - static_cast<double>(kUnixEpochDays)) * kSecPerDay + 1e-7);
    restDays = dt - UnixSecondsToDateTime(static_cast<int64_t>(secsF));
    return static_cast<int64_t>(secsF);
}

[[noreturn]] void BadTimeStamp(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
}

// The system's zone, read once per TZ value. glibc's mktime examines the zone
// again on every call (a stat of /etc/localtime when TZ is unset, several
// microseconds), while localtime_r keeps what it read; so wall clock to instant
// goes through localtime_r wherever the answer is unique, and through mktime
// only near a change of offset, where mktime's own choice is kept.
class TLocalZone {
public:
    // Offset east of UTC in seconds at an instant.
    long OffsetAt(int64_t utcSecs, std::string_view text) {
        FollowTZ();
        const time_t t = static_cast<time_t>(utcSecs);
        std::tm tm{};
        if (!localtime_r(&t, &tm)) BadTimeStamp(text);
        return tm.tm_gmtoff;
    }

    // The tm_gmtoff mktime gives for a wall-clock time (seconds as if UTC);
    // nullopt when mktime fails.
    std::optional<long> OffsetOfWallClock(int64_t wallSecs) {
        FollowTZ();
        if (Covers(wallSecs - kReach, wallSecs + kReach) || Survey(wallSecs)) {
            primeWall_ = wallSecs;
            return quiet_.offset;
        }
        std::tm tm{};
        if (primeWall_) {
            // mktime starts its search from the offset of its previous answer,
            // which decides between the two readings of a repeated hour.
            WallClockTm(*primeWall_, tm);
            mktime(&tm);
        }
        primeWall_.reset();
        WallClockTm(wallSecs, tm);
        if (mktime(&tm) == static_cast<time_t>(-1) && tm.tm_gmtoff == 0) return std::nullopt;
        return tm.tm_gmtoff;
    }

private:
    // Offsets stay within a day; two changes of offset are never closer than
    // kStep, so a stretch whose samples kStep apart agree has one offset.
    static constexpr int64_t kReach = 26 * 3600;
    static constexpr int64_t kStep = 6 * 3600;

    struct TQuiet {
        int64_t from = 0, to = -1;  // instants, inclusive
        long offset = 0;
    };

    // tzset when TZ changed since this thread last looked, as mktime would.
    void FollowTZ() {
        const char* tz = std::getenv("TZ");
        if (known_ && (tz != nullptr) == tzSet_ && (tz == nullptr || tz_ == tz)) return;
        tzset();
        known_ = true;
        tzSet_ = tz != nullptr;
        tz_ = tz ? tz : "";
        quiet_ = {};
        primeWall_.reset();
    }

    bool Covers(int64_t from, int64_t to) const { return quiet_.from <= from && to <= quiet_.to; }

    // The offset at an instant, when the wall clock there is plainly the
    // instant plus the offset (zones with leap seconds are not).
    static std::optional<long> PlainOffset(int64_t t) {
        const time_t tt = static_cast<time_t>(t);
        std::tm tm{};
        if (!localtime_r(&tt, &tm)) return std::nullopt;
        const int64_t wall = DaysFromCivil(tm.tm_year + int64_t{1900}, static_cast<unsigned>(tm.tm_mon + 1),
                                           static_cast<unsigned>(tm.tm_mday)) * kSecPerDay +
                             tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
        if (wall != t + tm.tm_gmtoff) return std::nullopt;
        return tm.tm_gmtoff;
    }

    // Samples the stretch every reading of the wall-clock time could fall in,
    // extending the known quiet stretch when it joins it.
    bool Survey(int64_t wallSecs) {
        const int64_t from = wallSecs - kReach, to = wallSecs + kReach;
        const std::optional<long> first = PlainOffset(from);
        if (!first) return false;
        for (int64_t t = from + kStep;; t += kStep) {
            const int64_t at = std::min(t, to);
            if (PlainOffset(at) != first) return false;
            if (at == to) break;
        }
        if (quiet_.offset == *first && from <= quiet_.to + 1 && quiet_.from <= to + 1)
            quiet_ = {std::min(from, quiet_.from), std::max(to, quiet_.to), *first};
        else
            quiet_ = {from, to, *first};
        return true;
    }

    static void WallClockTm(int64_t wallSecs, std::tm& tm) {
        const int64_t days = wallSecs >= 0 ? wallSecs / kSecPerDay : (wallSecs - (kSecPerDay - 1)) / kSecPerDay;
        const int64_t sod = wallSecs - days * kSecPerDay;
        int64_t y;
        unsigned m, d;
        CivilFromDays(days, y, m, d);
        tm = {};
        tm.tm_year = static_cast<int>(y - 1900);
        tm.tm_mon = static_cast<int>(m) - 1;
        tm.tm_mday = static_cast<int>(d);
        tm.tm_hour = static_cast<int>(sod / 3600);
        tm.tm_min = static_cast<int>(sod / 60 % 60);
        tm.tm_sec = static_cast<int>(sod % 60);
        tm.tm_isdst = -1;
    }

    bool known_ = false, tzSet_ = false;
    std::string tz_;
    TQuiet quiet_;
    std::optional<int64_t> primeWall_;  // last wall-clock time answered without mktime
};

TLocalZone& LocalZone() {
    thread_local TLocalZone zone;
    return zone;
}

// The local wall-clock time of an instant, as a date-time value.
double UtcToLocal(int64_t utcSecs, std::string_view text) {
    return UnixSecondsToDateTime(utcSecs + LocalZone().OffsetAt(utcSecs, text));
}


// Reads a run of ASCII digits at pos; false when there is none.
bool DigitRun(std::string_view s, size_t& pos, int64_t& value) {
    const size_t start = pos;
    value = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
        if (value < 1000000000000LL) value = value * 10 + (s[pos] - '0');
        ++pos;
    }
    return pos > start;
}

struct TWallClock {
    int64_t year = 1;
    unsigned month = 1, day = 1;
    int64_t hour = 0, minute = 0, second = 0;
    bool hasZone = false;
    int64_t zoneMinutes = 0;  // signed offset east of UTC
};

// Time part: hh[:mm[:ss[.fff]]][Z|(+|-)hh[:mm]].
void ParseTime(std::string_view t, std::string_view whole, TWallClock& w) {
    size_t pos = 0;
    if (!DigitRun(t, pos, w.hour)) BadTimeStamp(whole);
    if (pos < t.size()) {
        if (t[pos] != ':') BadTimeStamp(whole);
        ++pos;
        if (!DigitRun(t, pos, w.minute)) BadTimeStamp(whole);
        if (pos < t.size() && t[pos] == ':') {
            ++pos;
            if (!DigitRun(t, pos, w.second)) BadTimeStamp(whole);
        }
        if (pos < t.size() && t[pos] == '.') {
            ++pos;
            int64_t ignored;
            DigitRun(t, pos, ignored);  // the fraction enters separately
        }
        if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) {
            const bool negative = t[pos] == '-';
            ++pos;
            int64_t zh = 0, zm = 0;
            if (!DigitRun(t, pos, zh)) BadTimeStamp(whole);
            if (pos < t.size() && t[pos] == ':') {
                ++pos;
                if (!DigitRun(t, pos, zm)) BadTimeStamp(whole);
            }
            if (zh > 23 || zm > 59) BadTimeStamp(whole);
            w.hasZone = true;
            w.zoneMinutes = (negative ? -1 : 1) * (zh * 60 + zm);
        }
        // Anything else after the seconds (such as "Z") applies no offset.
    }
    if (w.hour > 23 || w.minute > 59 || w.second > 59) BadTimeStamp(whole);
}

// Date part [-]yyyy-m-d, then optionally "T" and a time. An error quotes
// `quoted`, the text as the file holds it (before today's date was put in
// front of a time alone).
TWallClock ParseTimeStamp(std::string_view s, std::string_view quoted) {
    TWallClock w;
    if (s.empty()) return w;  // 0001-01-01T00:00:00
    const size_t tPos = s.find('T');
    const std::string_view date = s.substr(0, tPos);
    if (date.size() < 4) BadTimeStamp(quoted);
    size_t pos = 0;
    const bool negativeYear = date[0] == '-';
    if (negativeYear) ++pos;
    const size_t yearStart = pos;
    int64_t year, month, day;
    if (!DigitRun(date, pos, year) || pos - yearStart < 4) BadTimeStamp(quoted);
    if (pos >= date.size() || date[pos] != '-') BadTimeStamp(quoted);
    ++pos;
    if (!DigitRun(date, pos, month)) BadTimeStamp(quoted);
    if (pos >= date.size() || date[pos] != '-') BadTimeStamp(quoted);
    ++pos;
    if (!DigitRun(date, pos, day)) BadTimeStamp(quoted);
    // Whatever follows the day of a date without time is ignored.
    if (year > 999999 || month < 1 || month > 12) BadTimeStamp(quoted);
    w.year = negativeYear ? -year : year;
    w.month = static_cast<unsigned>(month);
    if (day < 1 || day > DaysInMonth(w.year, w.month)) BadTimeStamp(quoted);
    w.day = static_cast<unsigned>(day);
    if (tPos != std::string_view::npos) ParseTime(s.substr(tPos + 1), quoted, w);
    return w;
}

std::string PadNumber(int64_t v, int width) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

bool IsPosInf(double AValue) { return std::isinf(AValue) && AValue > 0; }
bool IsNegInf(double AValue) { return std::isinf(AValue) && AValue < 0; }

}  // namespace

int32_t CountOccurrences(std::string_view SubText, std::string_view Text) {
    if (SubText.empty()) return 0;
    int32_t count = 0;
    for (size_t i = 0; i + SubText.size() <= Text.size(); ++i)
        if (Text.compare(i, SubText.size(), SubText) == 0) ++count;
    return count;
}

double LocalTimeToUtcTime(double ALocalTime) {
    double rest;
    const int64_t secs = DateTimeToUnixSeconds(ALocalTime, rest);
    const std::optional<long> offset = LocalZone().OffsetOfWallClock(secs);
    if (!offset) return ALocalTime;
    return ALocalTime - static_cast<double>(*offset) * 1000.0 / kMsPerDay;
}

double RealFloor(double R) {
    const double F = R - std::trunc(R);
    const double FracR = std::fabs(F);
    if (FracR >= EPSILON && RealLessThan(FracR, 1)) return F > 0 ? R - F : R - (1 - FracR);
    return R;
}

int32_t RealFloorInt(double R) {
    const double t = std::trunc(RealFloor(R));
    if (!(t >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          t <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw ERangeError("Range check error: " + std::to_string(R) + " does not fit a 32-bit integer");
    return static_cast<int32_t>(t);
}

int32_t RoundProper(double X) { return RealFloorInt(X + 0.5); }

bool RealLessThan(double R1, double R2) {
    if (IsPosInf(R2)) return !IsPosInf(R1);
    if (IsNegInf(R2) || IsPosInf(R1)) return false;
    if (IsNegInf(R1)) return true;
    return R1 - R2 < -EPSILON;
}

bool RealGreaterThanOrEqualTo(double R1, double R2) {
    if (IsPosInf(R1) || IsNegInf(R2)) return true;
    if (IsPosInf(R2) || IsNegInf(R1)) return false;
    return R1 - R2 > -EPSILON;
}


double XMLTimeStamp2DateTime(std::string_view TimeStamp) {
    std::string text(TimeStamp);

    // 1. Fractional seconds.
    const size_t FractionIndex = text.find('.');
    std::string FracSecS = "0.0";
    if (FractionIndex != std::string::npos) {
        size_t end = FractionIndex + 1;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        FracSecS = "0." + text.substr(FractionIndex + 1, end - FractionIndex - 1);
    }
    double frac = 0;
    if (!ParseDecimal(FracSecS, frac)) frac = 0;
    int32_t MilliSeconds = RoundProper(frac * 1000);
    if (MilliSeconds == 1000) MilliSeconds = 999;
    const double MSecsFromFractions = MilliSeconds / kMsPerDay;

    // 2. Counting.
    const int32_t MinusCount = CountOccurrences("-", text);
    const int32_t PlusCount = CountOccurrences("+", text);
    const bool HasDatePart = MinusCount > 1 || text.empty();
    bool HasExplicitTimeZone;
    char TimeZoneDelimiter;
    if (PlusCount > 0) {
        HasExplicitTimeZone = true;
        TimeZoneDelimiter = '+';
    } else {
        HasExplicitTimeZone = MinusCount % 2 == 1;
        TimeZoneDelimiter = '-';
    }

    // 3. Zone offset (used for a date with a zone and no time).
    double TimeOffset = 0;
    if (HasExplicitTimeZone) {
        const std::string TimeZoneString = text.substr(text.rfind(TimeZoneDelimiter) + 1);
        if (TimeZoneString.size() == 5 && TimeZoneString[2] == ':') {
            int HourOffset = 0, MinuteOffset = 0;
            if (!ParseInteger(std::string_view(TimeZoneString).substr(0, 2), HourOffset)) HourOffset = 0;
            if (!ParseInteger(std::string_view(TimeZoneString).substr(3, 2), MinuteOffset)) MinuteOffset = 0;
            if (HourOffset >= 24 || MinuteOffset >= 60) BadTimeStamp(TimeStamp);
            TimeOffset = (HourOffset * 60.0 + MinuteOffset) / 1440.0;
            if (TimeZoneDelimiter == '-') TimeOffset = -TimeOffset;
        }
    }

    // 4. Today's date for a time alone.
    double today = 0;
    if (!HasDatePart) {
        today = std::floor(NowDateTime());
        int y, m, d;
        DecodeDate(today, y, m, d);
        text = PadNumber(y, 4) + "-" + PadNumber(m, 2) + "-" + PadNumber(d, 2) + "T" + text;
    }

    // 5. Flags.
    const bool HasDateAndTimePart = text.find('T') != std::string::npos;
    const bool HasUTCForce = text.find('Z') != std::string::npos;

    // 6. Parse, as an instant, to local time.
    const TWallClock w = ParseTimeStamp(text, TimeStamp);
    int64_t secs = DaysFromCivil(w.year, w.month, w.day) * kSecPerDay + w.hour * 3600 + w.minute * 60 + w.second;
    if (w.hasZone) secs -= w.zoneMinutes * 60;
    double result = UtcToLocal(secs, TimeStamp) + MSecsFromFractions;

    // 7. Zone handling.
    if (!HasExplicitTimeZone && !HasUTCForce)
        result = LocalTimeToUtcTime(result);
    else if (HasExplicitTimeZone && !HasDateAndTimePart)
        result -= TimeOffset;

    // 8. Time alone: the time of day only.
    if (!HasDatePart) {
        result -= today;
        while (RealGreaterThanOrEqualTo(result, 1)) result -= 1;
        while (RealLessThan(result, 0)) result += 1;
    }

    // 9. Lower bound.
    return std::max(result, MinDateTime);
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                         kUnixEpochDays;
    return static_cast<double>(days) + (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMsPerDay;
}

void DecodeDate(double dt, int& year, int& month, int& day) {
    int64_t y;
    unsigned m, d;
    // A hair of tolerance so 0.9999999999 of a day still belongs to the day it ends.
    CivilFromDays(static_cast<int64_t>(std::floor(dt + 1e-9)) - kUnixEpochDays, y, m, d);
    year = static_cast<int>(y);
    month = static_cast<int>(m);
    day = static_cast<int>(d);
}

double NowDateTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t t = ts.tv_sec;
    std::tm tm{};
    localtime_r(&t, &tm);
    return UnixSecondsToDateTime(static_cast<int64_t>(ts.tv_sec) + tm.tm_gmtoff) +
           static_cast<double>(ts.tv_nsec / 1000000) / kMsPerDay;
}

int YearOf(double dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return y;
}

namespace {

// The Thursday of the ISO 8601 week of a date, as days since 1970-01-01: the
// week belongs to that Thursday's year.
int64_t IsoThursday(double dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    const int64_t days = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
    // ISO weekday, Monday 1 .. Sunday 7 (1970-01-01 was a Thursday).
    const int64_t wd = ((days % 7 + 7) % 7 + 3) % 7 + 1;
    return days - wd + 4;
}

}  // namespace

int WeekOf(double dt) {
    const int64_t thursday = IsoThursday(dt);
    int64_t ty;
    unsigned tm, td;
    CivilFromDays(thursday, ty, tm, td);
    const int64_t jan1 = DaysFromCivil(ty, 1, 1);
    return static_cast<int>((thursday - jan1) / 7 + 1);
}

int IsoWeekYearOf(double dt) {
    int64_t ty;
    unsigned tm, td;
    CivilFromDays(IsoThursday(dt), ty, tm, td);
    return static_cast<int>(ty);
}

std::string WeekLabel(double dt) { return std::to_string(YearOf(dt)) + " V. " + std::to_string(WeekOf(dt)); }

int32_t RoundHalfEven(double X) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(X);
    std::fesetround(saved);
    if (!(r >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          r <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw ERangeError("Range check error: " + std::to_string(X) + " does not fit a 32-bit integer");
    return static_cast<int32_t>(r);
}
