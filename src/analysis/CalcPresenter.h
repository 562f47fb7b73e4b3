#pragma once
// Turns a calculation's numbers into what the main window shows: the grids'
// texts, the chart series with their labels, and the titles, in the display
// formats with the given decimal separator.

#include <string>

class TWorkspace;
struct TCalcResult;

struct TPresentOptions {
    char decimalSeparator = '.';
    bool perDbh = true;    // the per-group table and chart by DBH class, else by stem-volume class
    bool perWeek = false;  // groups are weeks, else machines
};

// Writes `result` into the workspace's outputs. A result that did not run
// only resets them; one that stopped at an error shows the stems only.
void PresentCalcResult(const TCalcResult& result, const TPresentOptions& options, TWorkspace& ws);

// A trend line "a+b*DBH" as the trend-line memo writes it (a to 4 decimals,
// b to 5, each of at most 7 significant digits); `plus` and `times` join them.
std::string TrendEquation(double a, double b, char decimalSeparator = '.', const std::string& plus = "+",
                          const std::string& times = "*DBH");

// The texts the outputs show before any calculation.
void PresentInitialTexts(TWorkspace& ws);
