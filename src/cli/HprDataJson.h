#pragma once
// THprData as JSON: every field the program fills, by its model name.

#include "cli/Json.h"
#include "hpr/HprData.h"

struct TCalcResult;

// Writes the value of the "hprData" field (one object). Without stems, the
// stem array is left out and "stemCount" given instead.
// With a calculation's result, each stem's status and each species group's
// selection class are the result's; without, a stem's status is empty and a
// group's info as read.
void WriteHprData(TJsonWriter& json, const THprData& data, bool includeStems, const TCalcResult* calc = nullptr);

void WriteStem(TJsonWriter& json, const TStem& stem, const std::string& status);
