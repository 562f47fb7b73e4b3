#pragma once
// What "Run calculation" computes, as numbers: the row of every stem, the
// sums per class, group, week and volume class, the trend-line fits and the
// key figures. No text is formatted here; the presenter (CalcPresenter.h)
// turns a result into the grids' texts and the chart series.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/CalcSums.h"
#include "analysis/Calculation.h"

// How far a stem got through the calculation; later stages add their fields.
enum class TStemStage : uint8_t {
    Unlisted,   // its species group could not be found: only the status is shown
    Listed,     // key, species, DBH and volume
    Selected,   // passed the selection: flat triangle area and length too
    NoLength,   // selected, but without a length to measure over
    Measured,   // the triangle area per cm and the predicted standard deviation too
};

struct TStemRow {
    TStemStage stage = TStemStage::Unlisted;
    TStemStatus status = TStemStatus::NotAnalyzed;
    int32_t stemKey = 0;
    int32_t speciesGroup = -1;  // index into TCalcResult::speciesNames
    int32_t dbh = 0;
    float m3sub = 0;
    float flatTriangleArea = 0;
    int32_t sumLength = 0;
    float triangleAreaPerCm = 0;
    float predDiamStdDevAud = 0;
    bool fromFirst = false;  // analysed on the stem's "First" profile
};

struct TXY {
    double x = 0;
    double y = 0;
};

// y = a + b·x over `count` observations; a and b are not finite when fewer
// than two distinct DBH values were observed.
struct TTrendFit {
    int32_t count = 0;
    double a = 0;
    double b = 0;
    bool Finite() const;
};

// Volume-weighted deviation from the reference (mm) and mean stem volume of one group.
struct TKeyFigures {
    bool hasVolume = false;
    double deviation = 0;
    double meanStem = 0;
};

// The key figures of stems summed per 2-cm DBH class: the deviation is the
// volume-weighted mean of the classes' mean deviations. A group's and a
// season cell's alike.
TKeyFigures KeyFiguresOf(const DbhRow& predStdDev, const DbhRow& predNo, const DbhRow& predVol);

struct TCalcResult {
    bool ran = false;  // false when no group was checked: the outputs are only reset
    std::vector<TStemRow> stems;             // one per stem, in the order of hprData.stem
    std::vector<std::string> speciesNames;   // of the species groups the rows point to
    // Per species group: its selection class 1..3 once a stem of it was met, else 0.
    std::vector<int8_t> selectionClasses;
    std::vector<int> unreadStems;            // indices of stems the calculation could not take
    std::array<std::vector<TXY>, maxTrslg + 1> scatter;  // per chart class 1..3: DBH, predicted std dev

    // Set when the limit settings were not numbers: nothing after the stems was computed.
    std::optional<std::string> error;

    std::array<TXY, 2> limitLine{};      // the acceptance limit over the DBH range
    std::array<TXY, 2> referenceLine{};  // the reference level over the DBH range
    TCalcSums sums;
    // Per group, in the order of the group list: its name once a stem of it
    // was analysed ("-" before), its trend line and key figures.
    std::vector<std::string> groupNames;
    std::vector<TTrendFit> fits;
    std::vector<TKeyFigures> keyFigures;
    // First and last harvest date (date-time values) of the stems that passed
    // the selection; unset when none did.
    std::optional<std::array<double, 2>> harvestPeriod;
};
