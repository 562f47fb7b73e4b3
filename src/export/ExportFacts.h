#pragma once
// What a workbook's first sheet and a report's title page say about the
// results: the program and when it calculated, every setting that changes
// them (from the settings catalogue), the grouping, the selection, the
// harvest dates the results cover, the files read and those refused with why,
// and what opening them told the user.

#include <optional>
#include <string>
#include <vector>

#include "grid/StrGrid.h"

class TWorkspace;

struct TFact {
    std::string label;
    std::string value;                  // as the window shows it
    std::optional<double> number = {};  // where the value is a number
    TNumberFormat format = {};          // the number's, with as many decimals as the value shows
};

struct TFileFact {
    std::string name;
    std::string machine;
    std::string creationDate;
    long long stems = 0;
};

struct TRefusedFact {
    std::string name;
    std::string reason;
};

struct TExportFacts {
    std::vector<TFact> facts;
    std::vector<TFileFact> files;
    std::vector<TRefusedFact> refused;  // files the opens did not read
    std::vector<std::string> notices;   // what the opens told the user
};

TExportFacts CollectExportFacts(const TWorkspace& ws);

// A date-time value as "YYYY-MM-DD".
std::string DateText(double dateTime);

// Seconds since 1970 as local "YYYY-MM-DD HH:MM:SS +hhmm".
std::string LocalTimeText(long long secondsSinceEpoch);

// Whether a grid's cell stays empty in a workbook or CSV file: the predicted-SD
// cells (-1) of a stem "Not analyzed" in the raw data, which a spreadsheet's
// mean would count.
bool LeftEmptyInExports(const std::string& gridName, const TStringGrid& grid, int col, int row);

// The triangle grid's header and rows for every analysed stem, as the
// triangle browser lists them one stem at a time; throws when the flat-section
// settings are not numbers.
std::vector<std::vector<TGridCell>> AllTriangleRows(const TWorkspace& ws);

