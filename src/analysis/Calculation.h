#pragma once
// The pieces of "Run calculation" that stand on their own: the limits of the
// class tables, the measures of one stem, the class rules and the reading of
// the limit settings. TWorkspace::bttnCalculateClick puts them together.

#include <cstdint>
#include <string>
#include <string_view>

constexpr int maxTrslg = 3;     // species classes 1..3
constexpr int maxMachine = 6;   // groups 0..5
constexpr int maxDiaCl = 30;    // 2-cm DBH classes up to 30, 4-cm classes up to 30
constexpr int maxVolCl = 50;    // stem-volume classes 0..50
constexpr int maxWeek = 52;     // week sums 0..52
constexpr int ChartMinNo = 5;   // fewest stems behind a bar

// Measures of one stem; each is worked out in double and stored as float.
struct TStemMeasures {
    float TriangleAreaPerCm = 0;
    float PredDiamStdDevReference = 0;
    float PredDiamStdDevAud = 0;
    float PredDiamStdDevLimit = 0;
};

TStemMeasures StemMeasures(int32_t dbh, float FlatTriangleArea, int32_t SumLength, double factor, double intercept);

// The acceptance test; a NaN on either side is not accepted.
inline bool IsAcceptable(float PredDiamStdDevLimit, float PredDiamStdDevAud) {
    return PredDiamStdDevLimit >= PredDiamStdDevAud;
}

// Selection class as written into spGrInfo: "1", "2" or "3".
const char* SelectionClassText(std::string_view spGrUserID);

// Chart class 1..3 from a species group name.
int ChartClass(std::string_view spGrName);

// Limit settings as typed: decimal numbers with "." (after the commas were
// replaced), whole numbers in plain decimal. Both throw EConvertError.
double StrToFloatFS(const std::string& text);
int32_t StrToIntSetting(const std::string& text);
