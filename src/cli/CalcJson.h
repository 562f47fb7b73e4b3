#pragma once
// What "Run calculation" shows, as JSON, for hprtrevald-cli calc.

#include "cli/Json.h"

class TWorkspace;

// Every output the calculation fills, in the order of the output catalogue,
// into the open object: its grids (sgData, sgAntStam, sgMeanStemVol,
// sgNoOfStmsPerMachine, sgKeyFigure), series (title, legendTitle, points),
// charts (title, bottomAxisTitle) and memos (Memo2).
void WriteCalcFields(TJsonWriter& json, const TWorkspace& ws);
