#pragma once
// How far the head's diameters and lengths were from the operator's caliper
// and tape on the control stems, beside the flat-section measure of the same
// stems' profiles.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/FlatSections.h"
#include "analysis/ProfileChoice.h"
#include "hpr/HqcData.h"
#include "kinds/hqc/ControlClasses.h"

struct THqcSettings {
    // At their declared defaults unless set.
    double diameterLimit = SettingDefault("edtHqcDiameterLimit");  // |machine − operator| ≤ this, mm
    double lengthLow = SettingDefault("edtHqcLengthLow");  // machine − operator length within [low, high], cm
    double lengthHigh = SettingDefault("edtHqcLengthHigh");
    bool perWeek = false;  // group by the week of harvest instead of by machine
    TFlatSettings flat;
    TProfileFallback profileFallback = TProfileFallback::None;  // what a stem without "Average" is measured on
    // When a diameter class (mm) or a length class (cm) calls for a correction.
    TClassRule diameterClassRule{SettingDefault("edtHqcDiaThreshold"),
                                 static_cast<int>(SettingDefault("edtHqcMinPoints"))};
    TClassRule lengthClassRule{SettingDefault("edtHqcLenThreshold"), static_cast<int>(SettingDefault("edtHqcMinPoints"))};
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The value at each control position of one measurement: the "Average"
// diameter, or where there is none the mean of the "First" and "Second" ones.
// nullopt marks a position written only as 0 (not measured).
std::map<int32_t, std::optional<double>> ControlDiameters(const THqcMeasurement& m);

struct THqcPoint {
    int32_t position = 0;  // cm from the log's butt end
    double machine = 0;    // mm
    double operatorValue = 0;
    double deviation = 0;  // machine − operator
};

struct THqcLogResult {
    int32_t logKey = 0;
    bool hasOperator = false;
    std::vector<THqcPoint> points;
    int notMeasured = 0;  // positions where either side wrote 0
    int unmatched = 0;    // positions only one side measured
    std::optional<int32_t> lengthDeviation;  // machine − operator, cm
    int32_t operatorLength = 0;              // cm, where lengthDeviation is set
};

THqcLogResult CompareLog(const THqcLog& log);

// Mean and sample standard deviation; NaN where there are too few values.
struct TMeanSd {
    double mean = kNaN;
    double sd = kNaN;
};
TMeanSd MeanSd(const std::vector<double>& values);

struct THqcStemResult {
    size_t machineIndex = 0;  // into THqcData::machines
    int64_t stemKey = 0;
    std::string speciesGroup;
    std::string harvDate;
    double harvDateTime = 0;
    int32_t dbh = 0;
    std::string groupKey;
    std::vector<THqcLogResult> logs;
    int points = 0;
    int notMeasured = 0;
    int unmatched = 0;
    double meanDiameterDeviation = kNaN;
    double measuredSd = kNaN;  // of this stem's diameter deviations
    double meanLengthDeviation = kNaN;
    // The flat-section measure of the profile a production stem would be
    // analysed on; 0, 0 and NaN for a stem without one.
    float FlatTriangleArea = 0;
    int32_t SumLength = 0;
    double predictedSd = kNaN;  // PredDiamStdDevAud; NaN without an analysed length
};

// Figures of one group (machine or week) or of all stems.
struct THqcFigures {
    std::string key;
    std::string name;
    int stems = 0;
    int logs = 0;
    int logsWithoutOperator = 0;
    int points = 0;
    int notMeasured = 0;
    int unmatched = 0;
    double meanDiameterDeviation = kNaN;
    double sdDiameterDeviation = kNaN;
    double shareDiameterWithin = kNaN;  // percent of points within the diameter limit
    int lengths = 0;                    // logs with both lengths measured
    double meanLengthDeviation = kNaN;
    double sdLengthDeviation = kNaN;
    double shareLengthWithin = kNaN;  // percent of lengths within the length limits
    std::string lastDiameterCalibration;  // date text, empty when none
    std::string lastLengthCalibration;

    // Deviations per 2-cm class of the operator's diameter and per 1-m class
    // of the operator's log length.
    std::vector<THqcClass> diameterClasses;
    std::vector<THqcClass> lengthClasses;
    // Whole days from the last calibration to the creation of the latest file
    // of the group's machines; nullopt without a calibration or a date.
    std::optional<int> daysSinceDiameterCalibration;
    std::optional<int> daysSinceLengthCalibration;
    // A calibration later than the group's last control stem: the marked
    // classes may already have been corrected.
    bool calibratedAfterControls = false;
    // The flat-section measure of the stems' profiles against their measured spread.
    THqcProfileCheck profile;
    int MarkedClasses() const;
};

struct THqcResult {
    std::vector<THqcStemResult> stems;
    std::vector<THqcFigures> groups;  // in order of first appearance
    THqcFigures overall;
    bool empty() const { return stems.empty(); }
};

// What the workspace holds of the control measurements.
struct TControlMeasurementState {
    THqcData data;          // the files' machines and stems
    THqcResult result;      // the figures of data
    THqcSettings settings;  // those result was made with
    // The group whose classes the class charts show: an index into
    // result.groups, the last index past them all stems.
    int classGroup = 0;
};

THqcResult AnalyseControlMeasurements(const THqcData& data, const THqcSettings& settings);
