#pragma once
// The control-measurement figures as the window shows them: a table per
// control stem, a table per machine (or week), the measured against the
// predicted standard deviation, and the share within the diameter limit.

#include "analysis/ChartData.h"
#include "analysis/ControlMeasurements.h"
#include "grid/StrGrid.h"

struct THqcOutputs {
    TStringGrid& stems;
    TStringGrid& groups;
    TChartSeries& sdScatter;  // x predicted, y measured, one point per stem
    TChartSeries& oneToOne;   // the line where both agree
    TChartSeries& shareBars;  // share within the diameter limit per group, then over all
};

void PresentControlMeasurements(const THqcResult& result, const THqcSettings& settings, bool perWeek,
                                char decimalSeparator, THqcOutputs out);
