#pragma once
// What "Run calculation" shows, as JSON, for hprtrevald-cli calc.

#include "cli/Json.h"

class TWorkspace;

// The keys sgData, sgAntStam, sgMeanStemVol, sgNoOfStmsPerMachine,
// sgKeyFigure, series (every series of the window: title, legendTitle,
// points), charts (title, bottomAxisTitle) and Memo2, into the open object.
void WriteCalcFields(TJsonWriter& json, const TWorkspace& ws);
