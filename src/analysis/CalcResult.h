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

template <size_t N>
using FloatRow = std::array<float, N>;

// The sums of one run. Every element is a float; additions are done in double
// and stored back.
struct TCalcSums {
    std::array<FloatRow<maxDiaCl + 1>, maxTrslg + 1> SumPredStd{};
    std::array<FloatRow<maxDiaCl + 1>, maxTrslg + 1> SumPredStdDev{};
    std::array<FloatRow<maxDiaCl + 1>, maxTrslg + 1> SumPredNo{};
    std::array<FloatRow<maxDiaCl + 1>, maxMachine> SumMchnPredStd{};
    std::array<FloatRow<maxDiaCl + 1>, maxMachine> SumMchnPredStdDev{};
    std::array<FloatRow<maxDiaCl + 1>, maxMachine> SumMchnPredNo{};
    std::array<FloatRow<maxDiaCl + 1>, maxMachine> SumMchnPredVol{};
    std::array<FloatRow<maxVolCl + 1>, maxMachine> SumMchnPredStdV{};
    std::array<FloatRow<maxVolCl + 1>, maxMachine> SumMchnPredStdDevV{};
    std::array<FloatRow<maxVolCl + 1>, maxMachine> SumMchnPredNoV{};
    std::array<FloatRow<maxVolCl + 1>, maxMachine> SumMchnPredVolV{};
    FloatRow<maxDiaCl + 1> SumPredVol_DBH{};
    FloatRow<maxDiaCl + 1> SumPredNoStms_DBH{};
    FloatRow<maxDiaCl + 1> SumPredVol_Accept_DBH{};
    FloatRow<maxWeek + 1> SumPredVol_Week{};
    FloatRow<maxWeek + 1> SumPredNoStms_Week{};
    FloatRow<maxWeek + 1> SumPredVol_Accept_Week{};

    std::array<int32_t, maxTrslg> AntStamTrslg{};  // stems per selection class
    std::array<int32_t, maxMachine> AntStam{};     // observations per group
    int32_t minDbh = 99999;
    int32_t maxDbh = 0;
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

// The stems one group contributed, their volume and that of the acceptable ones (m3sub).
struct TGroupTotals {
    int32_t stems = 0;
    double volume = 0;
    double acceptedVolume = 0;
};

// Volume-weighted deviation from the reference (mm) and mean stem volume of one group.
struct TKeyFigures {
    bool hasVolume = false;
    double deviation = 0;
    double meanStem = 0;
};

struct TCalcResult {
    bool ran = false;  // false when no group was checked: the outputs are only reset
    std::vector<TStemRow> stems;             // one per stem, in the order of hprData.stem
    std::vector<std::string> speciesNames;   // of the species groups the rows point to
    std::vector<int> unreadStems;            // indices of stems the calculation could not take
    std::array<std::vector<TXY>, maxTrslg + 1> scatter;  // per chart class 1..3: DBH, predicted std dev

    // Set when the limit settings were not numbers: nothing after the stems was computed.
    std::optional<std::string> error;

    std::array<TXY, 2> limitLine{};      // the acceptance limit over the DBH range
    std::array<TXY, 2> referenceLine{};  // the reference level over the DBH range
    TCalcSums sums;
    std::array<std::string, maxMachine> groupNames;  // "-" for a group without stems
    std::array<TTrendFit, maxMachine> fits;
    std::array<TKeyFigures, maxMachine> keyFigures;
    std::array<TGroupTotals, maxMachine> groupTotals;
    // The year of each week index, from the creation date of the stems counted there; 0 when none.
    std::array<int, maxWeek + 1> weekYears{};
    // First and last harvest date (date-time values) of the stems that passed
    // the selection; unset when none did.
    std::optional<std::array<double, 2>> harvestPeriod;
};
