/*
 * Turns option texts into a TSelectionArgs and later sets that selection on a workspace.
 * ParseSelection checks what the text alone can show; ApplySelection must wait until the groups
 * are filled, since it checks indices against them. Both stop at the first error with a message,
 * and what was set before it stays set.
 */
#include "cli/CalcSelection.h"

#include <chrono>
#include <sstream>

#include "analysis/Workspace.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/NumberText.h"

namespace {

// Takes exactly `len` digits from `pos`, so signs, spaces and short texts fail. On failure `value`
// may be unchanged or hold the digits read so far. The callers ask for at most four digits, which
// cannot overflow.
bool ReadNumber(const std::string& text, size_t pos, size_t len, int& value) {
    if (pos + len > text.size()) return false;
    value = 0;
    for (size_t i = pos; i < pos + len; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS", local time, as a date-time value.
bool ParseDateArg(const std::string& text, double& value) {
    // The length alone picks the form, 10 characters for a date and 19 with a time, and it also
    // makes the fixed separator positions below valid indices.
    if (text.size() != 10 && text.size() != 19) return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!ReadNumber(text, 0, 4, y) || text[4] != '-' || !ReadNumber(text, 5, 2, mo) || text[7] != '-' ||
        !ReadNumber(text, 8, 2, d))
        return false;
    if (text.size() == 19 && (text[10] != 'T' || !ReadNumber(text, 11, 2, h) || text[13] != ':' ||
                              !ReadNumber(text, 14, 2, mi) || text[16] != ':' || !ReadNumber(text, 17, 2, s)))
        return false;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                           std::chrono::day{static_cast<unsigned>(d)}};
    // date.ok() knows the length of each month: 2023-02-29 is refused and 2024-02-29 accepted.
    // Year 0000 reads as digits but stops at the first test.
    if (y < 1 || !date.ok() || h > 23 || mi > 59 || s > 59) return false;
    value = EncodeDateTime(y, mo, d, h, mi, s);
    return true;
}

// A comma-separated list of whole numbers; the empty text is the empty list.
bool ParseIntList(const std::string& text, std::vector<int>& values) {
    values.clear();
    if (text.empty()) return true;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int v = 0;
        if (!ParseInteger(item, v)) return false;
        values.push_back(v);
    }
    // getline gives no empty last item after a final comma, so "1,2," would pass as 1 and 2
    // without this test.
    return text.back() != ',';
}

}  // namespace

bool ParseSelection(const TWorkspaceArgs& args, TSelectionArgs& sel, std::string& error) {
    if (const auto species = args.Extra("--species")) {
        std::vector<int> classes;
        if (!ParseIntList(*species, classes)) {
            error = "--species takes class numbers such as 1,3, not '" + *species + "'";
            return false;
        }
        // A given list replaces the default of all three classes: "1,3" gives true, false, true,
        // and an empty list clears them all. Repeated classes change nothing.
        sel.species = {false, false, false};
        for (int c : classes) {
            if (c < 1 || c > 3) {
                error = "--species takes the classes 1, 2 and 3, not " + std::to_string(c);
                return false;
            }
            sel.species[static_cast<size_t>(c - 1)] = true;
        }
    }
    if (const auto uncheck = args.Extra("--uncheck")) {
        if (!ParseIntList(*uncheck, sel.uncheck)) {
            error = "--uncheck takes group-list indices such as 0,2, not '" + *uncheck + "'";
            return false;
        }
    }
    // Both dates share one check; the third character of the name, 's' or 'e', then picks the
    // start or the end. An option not given leaves its value unset.
    for (const char* name : {"--start-date", "--end-date"}) {
        if (const auto text = args.Extra(name)) {
            double value = 0;
            if (!ParseDateArg(*text, value)) {
                error = std::string(name) + " takes YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, not '" + *text + "'";
                return false;
            }
            (name[2] == 's' ? sel.start : sel.end) = value;
        }
    }
    if (const auto layout = args.Extra("--layout")) {
        if (*layout != "dbh" && *layout != "vol") {
            error = "--layout takes dbh or vol, not '" + *layout + "'";
            return false;
        }
        sel.perDbh = *layout == "dbh";
    }
    return true;
}

namespace {

// Clears the ticks of the listed groups, as clicks in the group list would
// (without the calculation each click runs).
bool UncheckGroups(TWorkspace& ws, const std::vector<int>& indices, std::string& error) {
    for (int i : indices) {
        // With three groups the valid indices are 0 to 2. Groups cleared before a refused index
        // stay cleared.
        if (i < 0 || static_cast<size_t>(i) >= ws.groups.size()) {
            error = "--uncheck " + std::to_string(i) + ": the group list has " + std::to_string(ws.groups.size()) +
                    " entries";
            return false;
        }
        ws.groups[static_cast<size_t>(i)].ticked = false;
    }
    return true;
}

}  // namespace

bool ApplySelection(TWorkspace& ws, const TSelectionArgs& selection, std::string& error) {
    // Species and layout are overwritten even when their options were not given, with the defaults
    // of TSelectionArgs. The dates differ: without an option the workspace keeps its own.
    ws.chkbxSpecies = selection.species;
    if (selection.start) ws.DatePickStart = *selection.start;
    if (selection.end) ws.DatePickEnd = *selection.end;
    ws.rbtnDBH = selection.perDbh;
    return UncheckGroups(ws, selection.uncheck, error);
}
