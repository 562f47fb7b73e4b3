#include "analysis/SpeciesClass.h"

#include <cstdint>

#include "analysis/Calculation.h"

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The next character of UTF-8 `s` at `i`, with A-Z and the Latin-1 capitals
// (À to Þ, without ×) in lower case, so "BJØRK" and "Bjørk" compare equal.
char32_t NextFolded(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    char32_t c = b0;
    size_t len = 1;
    if (b0 >= 0xC0 && b0 < 0xE0 && i + 1 < s.size()) {
        c = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        len = 2;
    } else if (b0 >= 0xE0 && b0 < 0xF0 && i + 2 < s.size()) {
        c = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
            (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
        len = 3;
    } else if (b0 >= 0xF0 && i + 3 < s.size()) {
        c = ((b0 & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
            ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
        len = 4;
    }
    i += len;
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
    return c;
}

bool StartsWithFolded(std::string_view name, std::string_view prefix) {
    size_t i = 0, j = 0;
    while (j < prefix.size()) {
        if (i >= name.size() || NextFolded(name, i) != NextFolded(prefix, j)) return false;
    }
    return true;
}

bool AnyEntryMatches(const std::vector<std::string>& entries, const TSpGrDef& spGr) {
    for (const std::string& e : entries)
        if (SpeciesEntryMatches(e, spGr.spGrUserID, spGr.spGrName)) return true;
    return false;
}

}  // namespace

bool SpeciesEntryMatches(std::string_view entry, std::string_view spGrUserID, std::string_view spGrName) {
    entry = Trimmed(entry);
    if (entry.empty()) return false;
    return entry == spGrUserID || StartsWithFolded(spGrName, entry);
}

TSpeciesClasses SpeciesClasses(const TSpGrDef& spGr, const TSpeciesLists& lists) {
    TSpeciesClasses c;
    c.selection = SelectionClassText(spGr.spGrUserID)[0] - '0';
    c.chart = ChartClass(spGr.spGrName);
    if (c.selection != 3 && c.chart != 3) return c;
    const int listed = AnyEntryMatches(lists.pine, spGr) ? 1 : AnyEntryMatches(lists.spruce, spGr) ? 2 : 3;
    if (c.selection == 3) c.selection = listed;
    if (c.chart == 3) c.chart = listed;
    return c;
}
