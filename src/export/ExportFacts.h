#pragma once
// What a workbook's first sheet and a report's title page say about the
// results: the program and when it calculated, every setting that changes
// them (from the settings catalogue), the grouping, the selection, the
// harvest dates the results cover, the files read and those refused with why,
// and what opening them told the user.

#include <optional>
#include <string>
#include <vector>

#include "analysis/ChartData.h"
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

// Whose stem each stem of hprData is, in its order: the harvester (machine
// key), the file it came from (name without its folder; empty when the open
// files' stem counts do not add up) and the week label of the file's creation
// date ("2024 V. 10"; empty when the date cannot be read).
struct TStemOwner {
    std::string harvester;
    std::string file;
    std::string week;
};
std::vector<TStemOwner> StemOwners(const TWorkspace& ws);
// The index in openedFiles of each stem's file; empty when the counts do not add up.
std::vector<int> FileOfStems(const TWorkspace& ws);
// The raw data's columns after the grid's: the StemOwners fields.
extern const std::vector<std::string> kStemOwnerHeader;

// A cell's number as exports write it: the significant digits of its fixed
// format (a spreadsheet's format can only round to decimals), or for the
// general format the shortest decimal of a single-precision value.
double ShownValue(double value, TNumberFormat format);
// A single-precision value, widened, as the shortest decimal that reads back
// as the same float: 289.33334 rather than 289.333343505859.
double ShortestOfFloat(double value);

// The class a bar stands for, as a reader names it: a DBH or volume class
// from its label up to the next class's ("20-24"), a week of the week charts
// with its year ("2024 V. 10", from `weekLabels` by the bar's place); other
// labels ("Medel") as they are.
std::string ClassOfBar(const TChartSeries& series, const TSeriesPoint& point, const std::vector<std::string>& weekLabels);

// Columns of a grid up to the last holding a cell, its heading included: the
// grids' spare columns are left out of exports.
int UsedColumns(const TStringGrid& grid);
