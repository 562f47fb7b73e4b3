/*
 * Gives a species group one class from its user ID and one from its name; the user's lists decide
 * only where the built-in rule left a class at 3.
 */
#include "analysis/SpeciesClass.h"

#include <cstdint>

#include "analysis/Calculation.h"
#include "hpr/Utf8.h"

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool AnyEntryMatches(const std::vector<std::string>& entries, const TSpGrDef& spGr) {
    for (const std::string& e : entries)
        if (SpeciesEntryMatches(e, spGr.spGrUserID, spGr.spGrName)) return true;
    return false;
}

}  // namespace

bool SpeciesEntryMatches(std::string_view entry, std::string_view spGrUserID, std::string_view spGrName) {
    entry = Trimmed(entry);
    // An empty entry would otherwise be the start of every name and match every group.
    if (entry.empty()) return false;
    return entry == spGrUserID || FoldCase(spGrName).starts_with(FoldCase(entry));
}

TSpeciesClasses SpeciesClasses(const TSpGrDef& spGr, const TSpeciesLists& lists) {
    TSpeciesClasses c;
    // Turns the leading digit into its number, '2' into 2.
    c.selection = SelectionClassText(spGr.spGrUserID)[0] - '0';
    c.chart = ChartClass(spGr.spGrName);
    if (c.selection != 3 && c.chart != 3) return c;
    // Pine wins when both lists name the group.
    const int listed = AnyEntryMatches(lists.pine, spGr) ? 1 : AnyEntryMatches(lists.spruce, spGr) ? 2 : 3;
    if (c.selection == 3) c.selection = listed;
    if (c.chart == 3) c.chart = listed;
    return c;
}
