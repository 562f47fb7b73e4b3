#pragma once
// THprData as JSON: every field the program fills, by its model name.

#include "cli/Json.h"
#include "hpr/HprData.h"

// Writes the value of the "hprData" field (one object). Without stems, the
// stem array is left out and "stemCount" given instead.
void WriteHprData(TJsonWriter& json, const THprData& data, bool includeStems);

void WriteStem(TJsonWriter& json, const TStem& stem);
