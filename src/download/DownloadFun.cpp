/*
 * Helpers for listing text, file names and times that share no state. ListingLines cuts a raw
 * listing into lines and ParseListingLine parts one line into facts and name. fixFtpDateStr brings
 * a compact time into the layout ParseDateTimeSeconds accepts, whose result is on the same scale
 * as DayStartSeconds, so the two can be compared. FileTypeWanted recognises the joined text
 * FileTypeChoices offers, so both must join alike.
 */
#include "download/DownloadFun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <ctime>

#include "hpr/Calendar.h"
#include "hpr/PlainText.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// A text shorter than n comes back whole.
std::string Right(const std::string& s, size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

// The caller must make sure that pos + count lies within the text. Signs and spaces are refused,
// unlike with the library's number parsers.
bool ReadDigits(const std::string& text, size_t pos, size_t count, int& value) {
    value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

void Split(char Delimiter, const std::string& Str, std::vector<std::string>& ListOfStrings) {
    ListOfStrings.clear();
    if (Str.empty()) return;
    size_t pos = 0;
    for (;;) {
        std::string field;
        // Quotes count only at the start of a field; further in they are plain text. Cut at ";",
        // the text "a;""b"x;c gives the fields a;"bx and c.
        if (pos < Str.size() && Str[pos] == '"') {
            ++pos;
            while (pos < Str.size()) {
                if (Str[pos] == '"') {
                    if (pos + 1 < Str.size() && Str[pos + 1] == '"') {
                        field += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                field += Str[pos++];
            }
        }
        // After a closing delimiter pos equals the size; substr then gives an empty text, so "a;"
        // yields a and an empty field. An unclosed quote has taken everything up to the end.
        const size_t end = Str.find(Delimiter, pos);
        field += Str.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        ListOfStrings.push_back(field);
        if (end == std::string::npos) return;
        pos = end + 1;
    }
}

std::optional<TListingEntry> ParseListingLine(const std::string& line) {
    const size_t space = line.find(' ');
    // A missing ";" is npos, which is greater than the space's position, so one comparison covers
    // both cases. "size=5; a b.hpr" gives "size=5;" and "a b.hpr".
    if (space == std::string::npos || line.find(';') > space) return std::nullopt;
    return TListingEntry{line.substr(0, space), line.substr(space + 1)};
}

int32_t finddir(const std::string& gpx, const std::vector<std::string>& dirlist) {
    for (size_t i = 0; i < dirlist.size(); ++i)
        if (Right(dirlist[i], 4) == gpx) return static_cast<int32_t>(i);
    return -1;
}

std::string fixFtpDateStr(const std::string& adatestr) {
    // Guards substr, which throws when the position is past the end. A short "20240131" becomes
    // "2024-01-31 ::", which ParseDateTimeSeconds refuses; characters after the fourteenth are
    // dropped.
    auto piece = [&](size_t pos, size_t n) { return pos < adatestr.size() ? adatestr.substr(pos, n) : std::string(); };
    return piece(0, 4) + "-" + piece(4, 2) + "-" + piece(6, 2) + " " + piece(8, 2) + ":" + piece(10, 2) + ":" +
           piece(12, 2);
}

std::optional<int64_t> ParseDateTimeSeconds(const std::string& text) {
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    int y, mo, d, h, mi, s;
    if (!ReadDigits(text, 0, 4, y) || !ReadDigits(text, 5, 2, mo) || !ReadDigits(text, 8, 2, d) ||
        !ReadDigits(text, 11, 2, h) || !ReadDigits(text, 14, 2, mi) || !ReadDigits(text, 17, 2, s))
        return std::nullopt;
    // The month is checked before DaysInMonth is asked about it. 2023-02-29 is refused, and so is
    // a leap second written as 60.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || static_cast<unsigned>(d) > DaysInMonth(y, static_cast<unsigned>(mo)) ||
        h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    // Shifts the day count to the 1899-12-30 base, so 1899-12-31 00:00:01 gives 86401. Present-day
    // values exceed 32 bits, hence int64_t.
    const int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) + kUnixEpochDays;
    return days * kSecondsPerDay + h * 3600 + mi * 60 + s;
}

// The fraction of the value is the time of day and is dropped: 2.75 gives 172800.
int64_t DayStartSeconds(double value) { return static_cast<int64_t>(std::floor(value)) * kSecondsPerDay; }

std::string NowLocalText() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
    return buf;
}

std::vector<std::string> FileTypeChoices(const std::vector<std::string>& kindTypes) {
    std::vector<std::string> choices = kindTypes;
    // With a single type the joined text would only repeat it.
    if (kindTypes.size() > 1) choices.push_back(Joined(kindTypes, "; "));
    return choices;
}

bool FileTypeWanted(const std::string& name, const std::string& fileTypeText,
                    const std::vector<std::string>& kindTypes) {
    // Six characters hold a three-letter type and ".gz": "a.hpr.gz" gives "hpr.gz". The comparison
    // is case-sensitive.
    const std::string tail = Right(name, 6);
    auto oneOf = [&](const std::vector<std::string>& types) {
        return std::any_of(types.begin(), types.end(), [&](const std::string& t) { return tail == t + ".gz"; });
    };
    if (fileTypeText.size() == 3) return tail == fileTypeText + ".gz";
    if (!kindTypes.empty() && fileTypeText == Joined(kindTypes, "; ")) return oneOf(kindTypes);
    if (fileTypeText == "hpr; mom") return oneOf({"mom", "hpr"});
    if (fileTypeText == "hpr; fpr; mom") return oneOf({"mom", "hpr", "fpr"});
    if (fileTypeText == "hpr; pri") return oneOf({"pri", "hpr"});
    return true;
}

namespace {
// Where char is signed, bytes from 0x80 up are negative; without the cast, UTF-8 letters would
// count as control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }
}  // namespace

bool HasControlCharacter(const std::string& text) { return std::any_of(text.begin(), text.end(), IsControl); }

bool IsPlainFileName(const std::string& name) {
    // "." is refused only as the whole name, so ".a" passes, while ".." is refused as any
    // beginning. The backslash counts as a separator too.
    return !name.empty() && name != "." && name.rfind("..", 0) != 0 && name.find_first_of("/\\") == std::string::npos &&
           !HasControlCharacter(name);
}

std::string DestinationPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::vector<std::string> ListingLines(const std::string& data) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(pos, end - pos);
        // Takes off one CR at most. Blank lines stay as empty entries: "a\r\n\nb" gives a, an
        // empty line and b.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}
