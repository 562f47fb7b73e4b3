#pragma once
// The season at a glance: each group's analysed stems per week of the last
// calculation, as the season page, its exports and the report show them. The
// figures come from the calculation's sums per group and week (TCellSums).

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/CalcSums.h"

struct TCalcResult;

// What colours a cell.
enum class TSeasonMeasure { AcceptableShare, KeyFigure, MeanSd };
// The order of the rows: the group list's, or the worst key figure first.
enum class TSeasonOrder { List, KeyFigure };

struct TSeasonCell {
    int64_t stems = 0;  // analysed; none: the cell is empty
    double volume = 0;  // m3sub
    double acceptedVolume = 0;
    std::optional<double> share;      // % of the volume acceptable
    std::optional<double> keyFigure;  // mm, as the group's key figure is worked out
    std::optional<double> meanSd;     // mean predicted standard deviation, mm
    // Harvest dates (date-time values) of the stems that passed the selection.
    double firstHarvest = std::numeric_limits<double>::quiet_NaN();
    double lastHarvest = std::numeric_limits<double>::quiet_NaN();
    bool Empty() const { return stems == 0; }
};

struct TSeasonRow {
    std::string name;
    std::vector<size_t> groups;       // the calculation's groups it sums
    std::optional<double> keyFigure;  // of all its stems, mm
    std::vector<TSeasonCell> cells;   // one per week of the overview
};

struct TSeasonOverview {
    std::vector<TWeekKey> weeks;          // calendar order
    std::vector<std::string> weekLabels;  // "2024 V. 7"
    std::vector<TSeasonRow> rows;         // in the order of the group list
    bool Empty() const { return rows.empty(); }
};

// A harvester a row (those with analysed stems); grouped per week, one row
// "All" of every week, since each week group is a column of its own.
TSeasonOverview SeasonOverview(const TCalcResult& result, bool perWeek);

// A week's label: calendar year, " V. " in the interface language and ISO week.
std::string SeasonWeekLabel(int32_t labelYear, int32_t week);

std::optional<double> SeasonValue(const TSeasonCell& cell, TSeasonMeasure measure);
// The smallest and largest value of a measure over the cells; unset when no cell has one.
std::optional<std::pair<double, double>> SeasonRange(const TSeasonOverview& overview, TSeasonMeasure measure);
// A high acceptable share is good; a high deviation or standard deviation is not.
inline bool HigherIsBetter(TSeasonMeasure measure) { return measure == TSeasonMeasure::AcceptableShare; }
// Indices into overview.rows in the order asked for; rows without a key figure last.
std::vector<size_t> SeasonRowOrder(const TSeasonOverview& overview, TSeasonOrder order);
