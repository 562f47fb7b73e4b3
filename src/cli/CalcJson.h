#pragma once
// What "Run calculation" shows, as JSON, for hprtrevald-cli calc.

#include <functional>

#include "analysis/OutputCatalogue.h"
#include "cli/Json.h"

class TWorkspace;

// Every output the calculation fills, in the order of the output catalogue,
// into the open object: its grids (sgData, sgAntStam, sgMeanStemVol,
// sgNoOfStmsPerMachine, sgKeyFigure), series (title, legendTitle, points),
// charts (title, bottomAxisTitle) and memos (Memo2). Series and charts of
// the control measurements are among them only while hqc files are open.
void WriteCalcFields(TJsonWriter& json, const TWorkspace& ws);

// "series" and "charts" of the outputs the workspace shows whose source
// `wanted` accepts, in the order of the output catalogue.
void WriteChartFields(TJsonWriter& json, const TWorkspace& ws, const std::function<bool(TOutputSource)>& wanted);
