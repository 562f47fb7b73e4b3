#pragma once
// Control measurements as JSON: the documents read, and their figures.

#include "cli/Json.h"
#include "hpr/HqcData.h"
#include "kinds/hqc/ControlMeasurements.h"

// The value of "hqcData": one object per machine read. Without stems, the
// stem array is left out and "stemCount" given instead.
void WriteHqcData(TJsonWriter& json, const THqcData& data, bool includeStems);

// The value of "controlMeasurements": per stem (with its logs and points),
// per group and over all.
void WriteControlMeasurements(TJsonWriter& json, const THqcResult& result);

class TWorkspace;

// The control measurements of the workspace as keys of the open object:
// "hqcData", "controlMeasurements", then the grids of the page "Control
// measurements" (sgHqcMachines, sgHqcStems) in the order of the output catalogue.
void WriteControlMeasurementFields(TJsonWriter& json, const TWorkspace& ws, bool includeStems);
