#pragma once
// The control measurements' part of the PDF report (app/Report.cpp).

#include <string>

#include <QString>

#include "app/ReportDocument.h"

class TWorkspace;

// The page name of the calibration charts, which print one group at a time.
inline constexpr const char* kCalibrationPage = "TabSheetHqcCalibration";

// A group's summary row: the share of its control stems' diameter points
// within the limit; nothing while no control measurements are shown.
void AddControlSummaryRow(TTable& table, const TWorkspace& ws, const std::string& groupKey, const QString& groupWord);

// Their tables and the calibration pages, after the production tables.
void ControlMeasurementPages(TReport& report, const TWorkspace& ws);
