#pragma once
// Diameter-profile ordering and the flat-section measure, and the workspace
// operation that runs them over every stem after an open.
//
// A badly measuring harvester head repeats one diameter over a stretch and
// then jumps; such a flat run followed by a step is a "flat section", and the
// triangle between it and the straight line to the next one is its area.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/SettingsCatalogue.h"
#include "grid/StrGrid.h"
#include "hpr/HprData.h"

// Count of positions strictly smaller than stemDiamPos[n]: the index element n
// takes in the ascending order when positions are distinct.
int32_t FindOrder(const std::vector<int32_t>& stemDiamPos, int32_t n);

// Orders the working, the average and (when it has more than one element) the
// second pair of the stem by their own positions. Elements sharing a position
// land on the same index; the later one wins there and unreached indices keep
// what stood there before.
void SortingDiameters(TStem& stem);

// The flat-section settings, in cm and mm; at their declared defaults unless set.
struct TFlatSettings {
    int32_t StartH = static_cast<int32_t>(SettingDefault("lbledtStartH"));
    int32_t MinDia = static_cast<int32_t>(SettingDefault("lbledtMinDia"));
};

// Index from which points count towards the analysed length: StartH / 10
// rounded half to even.
int32_t StartIndexOf(int32_t StartH);

// The flat sections of a working vector, in the order found, links unset.
std::vector<TFlatSections> FindFlatSections(const std::vector<int32_t>& stemDiam,
                                            const std::vector<int32_t>& stemDiamPos);

// Links each section to the next one; the last (when there are two or more)
// to the point just beyond its end, reading positions as 10 × index.
void LinkFlatSections(std::vector<TFlatSections>& sections, const std::vector<int32_t>& stemDiam);

// The straight line from a section's start to the next section's start, and
// how far the section lies above it at its end. Each value is computed in
// double and stored in single precision.
struct TTriangle {
    bool exists = false;  // the next start lies beyond this start
    float a = 0;          // intercept, mm
    float b = 0;          // slope, mm per cm
    float dia = 0;        // the line at the section's end, mm
    float h = 0;          // triangle height, mm
};
TTriangle SectionTriangle(const TFlatSections& section);

// Section length in mm (the triangle's base).
int64_t TriangleBaseMm(const TFlatSections& section);

// h × base / 2 in double precision, mm².
double TriangleAreaOf(const TFlatSections& section, const TTriangle& triangle);

// Only sections at least 30 cm long that start at or above StartH and whose
// next diameter exceeds MinDia get an area.
constexpr int32_t kMinFlatLength = 30;
bool SectionQualifies(const TFlatSections& section, const TTriangle& triangle, const TFlatSettings& settings);

// The ten cells of a triangle-grid row.
std::vector<TGridCell> TriangleGridRow(int64_t stemKey, const TFlatSections& section, const TTriangle& triangle,
                                       char decimalSeparator);
extern const std::vector<TGridCell> kTriangleGridHeader;

// Diagnostics of one stem's analysis, for the log.
struct TStemAnalysisLog {
    bool disorder = false;
    int32_t disorderPos = 0;  // position of the first point found out of order
    bool dbhDiff = false;     // DBH and diameter index 12 differ by more than 4 mm
    int32_t dia12 = 0;
    // A searched diameter larger than the one before it: the search's start
    // then lags behind (docs/measures.md, "Flat sections").
    bool risingReading = false;
};

// Analysed length, order check (ordering the stem when needed), flat
// sections, links and triangle areas of one stem; the stem keeps the
// settings, the total area and the length.
TStemAnalysisLog AnalyseStem(TStem& stem, const TFlatSettings& settings);

// The flat sections of a stem as its last AnalyseStem found them: linked,
// with the areas under the settings it kept. None before the first.
std::vector<TFlatSections> FlatSectionsOf(const TStem& stem);

// AnalyseStem over every stem from index `from` on, on up to `cores` threads
// (0: every core); the logs in the stems' order.
std::vector<TStemAnalysisLog> AnalyseStems(std::vector<TStem>& stems, const TFlatSettings& settings, unsigned cores,
                                           size_t from = 0);
