#pragma once
// The sums of "Run calculation" as one fold: analysed stems go in one at a
// time, in delivery order, and come out as sums per species class, DBH class,
// stem-volume class, group and week. The calculation, the command line and
// the season on Dask all fold stems through this type, so their sums agree to
// the last digit.
//
// Every float sum is added in double and stored back as float after each
// stem, so a sum depends on the order of its stems: sums of disjoint groups
// merge exactly, sums over the fleet only when one side is still empty.

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "analysis/Stat.h"

constexpr int maxTrslg = 3;    // species classes 1..3
constexpr int maxDiaCl = 30;   // 2-cm DBH classes up to 30, 4-cm classes up to 30
constexpr int maxVolCl = 50;   // stem-volume classes 0..50
constexpr int ChartMinNo = 5;  // fewest stems behind a bar

template <size_t N>
using FloatRow = std::array<float, N>;
using DbhRow = FloatRow<maxDiaCl + 1>;
using VolumeRow = FloatRow<maxVolCl + 1>;

// A week of the season: the ISO 8601 week-year and week of a file's creation
// date. Weeks sort in calendar order across year ends.
struct TWeekKey {
    int32_t isoYear = 0;
    int32_t week = 0;
    auto operator<=>(const TWeekKey&) const = default;
};

// The analysed volume of one week over all groups (m3sub), and its stems.
struct TWeekSums {
    int32_t labelYear = 0;  // the calendar year its label names ("2024 V. 1" for 2024-12-30)
    float volume = 0;
    float stems = 0;
    float acceptedVolume = 0;
    // A week shows (a bar, a label) once it has volume.
    bool HasVolume() const { return double(volume) + double(acceptedVolume) > 0; }
};

// One group's stems of one week: what the season overview shows per cell.
struct TCellSums {
    int64_t selected = 0;  // passed the selection
    int64_t analysed = 0;  // with a predicted standard deviation
    float volume = 0;          // m3sub of the analysed stems, as the week sums add it
    float acceptedVolume = 0;
    double sdSum = 0;          // predicted standard deviations, mm
    double deviationSum = 0;   // their deviations from the reference level, mm
    // Per 2-cm DBH class as the group's own rows, for the cell's key figure.
    DbhRow predStdDev{};
    DbhRow predNo{};
    DbhRow predVol{};
    // First and last harvest date (date-time values) of the selected stems;
    // NaN when the stems came without dates.
    double firstHarvest = std::numeric_limits<double>::quiet_NaN();
    double lastHarvest = std::numeric_limits<double>::quiet_NaN();
};

// Adds `more` to `sum`, as the fold adds a later part's cell.
void AddCellSums(TCellSums& sum, const TCellSums& more);

// The stems one group contributed, their volume and that of the acceptable ones (m3sub).
struct TGroupTotals {
    int32_t stems = 0;
    double volume = 0;
    double acceptedVolume = 0;
};

// One group's sums (a harvester or a week).
struct TGroupSums {
    DbhRow predStd{};     // predicted standard deviation per 2-cm DBH class, summed
    DbhRow predStdDev{};  // its deviation from the reference level, summed
    DbhRow predNo{};      // stems
    DbhRow predVol{};     // m3sub
    VolumeRow predStdV{};  // the same per stem-volume class
    VolumeRow predStdDevV{};
    VolumeRow predNoV{};
    VolumeRow predVolV{};
    TRegSums trend;  // the trend line's observations: DBH against predicted standard deviation
    TGroupTotals totals;
    std::map<TWeekKey, TCellSums> cells;
    bool HasStems() const { return trend.n > 0; }
};

// What the fold needs of a stem that passed the selection.
struct TFoldStem {
    size_t group = 0;
    TWeekKey week;
    int32_t labelYear = 0;
    int32_t selectionClass = 1;  // 1..3
    int32_t chartClass = 1;      // 1..3
    int32_t dbh = 0;             // mm
    double m3sub = 0;
    float predDiamStdDevAud = 0;  // mm
    float predDiamStdDevReference = 0;
    float predDiamStdDevLimit = 0;
    double harvestDate = std::numeric_limits<double>::quiet_NaN();  // date-time value
};

struct TCalcSums {
    std::array<DbhRow, maxTrslg + 1> SumPredStd{};  // per chart class 1..3 and 2-cm DBH class
    std::array<DbhRow, maxTrslg + 1> SumPredStdDev{};
    std::array<DbhRow, maxTrslg + 1> SumPredNo{};
    DbhRow SumPredVol_DBH{};  // per 4-cm DBH class
    DbhRow SumPredNoStms_DBH{};
    DbhRow SumPredVol_Accept_DBH{};
    std::map<TWeekKey, TWeekSums> weeks;
    std::vector<TGroupSums> groups;
    std::array<int32_t, maxTrslg> AntStamTrslg{};  // stems per selection class
    int32_t minDbh = 99999;
    int32_t maxDbh = 0;

    TGroupSums& Group(size_t group);
    // A stem that passed the selection.
    void AddSelected(const TFoldStem& stem);
    // A selected stem with a predicted standard deviation. Returns whether it
    // is acceptable, or nothing when it falls outside the class tables: what
    // it added before that point stays, as the calculation has always kept it.
    std::optional<bool> AddAnalysed(const TFoldStem& stem);
    // The sums of `later` added after these: exact for groups only one side
    // has stems in and for sums the other side has not begun.
    void Merge(const TCalcSums& later);
};
