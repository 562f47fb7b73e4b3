#pragma once
// The tidy tables of the Python module: what the core holds as numbers, one
// row per stem, profile point, flat section, group and output point, with
// names that say what a column holds and in which unit.

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "analysis/FileKinds.h"
#include "analysis/FlatSections.h"
#include "analysis/ProfileChoice.h"
#include "hpr/HprData.h"

class TWorkspace;

// The settings of an open that shape a stem's profile and flat sections, from
// hprtrevald-cli's options; throws pybind11::value_error on wrong ones.
struct TOpenSettings {
    TFlatSettings flat;
    TProfileFallback fallback = TProfileFallback::None;
};
TOpenSettings OpenSettingsOf(const std::vector<std::string>& args);

// "profiles" and "flat_sections" of one document just read; analyses its
// stems' flat sections with `settings` as an open would.
void AddDocumentTables(pybind11::dict& out, THprData& data, const TOpenSettings& settings);

// After "Run calculation": "stems", "groups", "flat_sections" and a table per
// output of the calculation in the output catalogue.
pybind11::dict CalcTables(const TWorkspace& ws);

// A file kind's own tables, after its command has opened its files: "stems",
// "points", "groups" and "classes" of the control measurements.
pybind11::dict ControlMeasurementTables(const TWorkspace& ws);
pybind11::dict KindTables(TFileKind kind, const TWorkspace& ws);
