#pragma once
// The control-measurement figures as the window shows them: a table per
// control stem, a table per machine (or week), the measured against the
// predicted standard deviation, and the share within the diameter limit.

#include <functional>
#include <string>

#include "analysis/ChartData.h"
#include "grid/StrGrid.h"
#include "kinds/hqc/ControlMeasurements.h"

struct THqcOutputs {
    TStringGrid& stems;
    TStringGrid& groups;
    TChartSeries& sdScatter;  // x predicted, y measured, one point per stem
    TChartSeries& oneToOne;   // the line where both agree
    TChartSeries& shareBars;  // share within the diameter limit per group, then over all
};

void PresentControlMeasurements(const THqcResult& result, const THqcSettings& settings, bool perWeek,
                                char decimalSeparator, THqcOutputs out);

// The calibration figures: the fleet table (groups most in need first), the
// deviations per diameter and per length class, and the profile measure
// against the caliper per group.
struct TCalibrationOutputs {
    TStringGrid& fleet;
    TStringGrid& diameterClasses;
    TStringGrid& lengthClasses;
    TStringGrid& profile;
};

void PresentCalibration(const THqcResult& result, const THqcSettings& settings, bool perWeek, char decimalSeparator,
                        TCalibrationOutputs out);

// One class chart: the classes' means (those marked apart), their intervals
// as pairs of points (x, low), (x, high), and the limits as pairs from the
// first class to the last. x is the class's middle: cm for diameters, m for lengths.
struct TClassChartOutputs {
    TChartSeries& mean;
    TChartSeries& marked;
    TChartSeries& interval;
    TChartSeries& limits;
};

enum class TClassMeasure { Diameter, Length };

void PresentClassChart(const std::vector<THqcClass>& classes, TClassMeasure measure, double limitLow,
                       double limitHigh, TClassChartOutputs out);

// Both class charts of a group (null: empty charts) with the limits of the
// settings, into the series of the output catalogue's names that `series` gives.
void PresentClassCharts(const THqcFigures* group, const THqcSettings& settings,
                        const std::function<TChartSeries&(const std::string&)>& series);

// A class's label as the class tables and charts show it: its lower bound,
// "18-" (cm) for a diameter class, "4-" (m) for a length class.
std::string ClassLabel(const THqcClass& c, TClassMeasure measure);
