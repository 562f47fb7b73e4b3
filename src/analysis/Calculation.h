#pragma once
// "Run calculation": the limits of the class tables, the measures of one
// stem, the class rules, the limit settings, and Calculate, which puts them
// together into a result of numbers (CalcResult.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/CalcSums.h"
#include "analysis/SpeciesClass.h"

// The specified window shows six groups: the per-group series and rows
// exist for at least that many, and for every group beyond.
constexpr int kFixedGroupSeries = 6;

// Predicted diameter standard deviation of a stem measured without fault:
// the reference level, in double.
inline double ReferenceLevel(double dbh) { return dbh * 0.0097 + (-0.0806); }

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

// Selection class of a species group by its user ID: "1", "2" or "3".
const char* SelectionClassText(std::string_view spGrUserID);

// Chart class 1..3 from a species group name.
int ChartClass(std::string_view spGrName);

// Limit settings as typed: decimal numbers with "." (after the commas were
// replaced), whole numbers in plain decimal. Both throw EConvertError.

class EConvertError;

// A setting text read once per run; a text that is not a number fails every
// use of it, as reading it again would.
template <typename T>
class TParsedSetting {
public:
    TParsedSetting(std::optional<T> value, std::string error) : value_(value), error_(std::move(error)) {}
    T Get() const;  // throws EConvertError with the parser's message
    bool Valid() const { return value_.has_value(); }

private:
    std::optional<T> value_;
    std::string error_;
};

// The limit settings of one run, each parsed once.
struct TCalcSettings {
    TParsedSetting<int32_t> maxDbh;
    TParsedSetting<double> factor;
    TParsedSetting<double> intercept;
};
TCalcSettings ReadCalcSettings(const std::string& maxDbh, const std::string& factor, const std::string& intercept);

struct TGroup;
struct THprData;
class IUserInterface;
struct TCalcResult;

// What the left panel selects.
struct TCalcSelection {
    const std::vector<TGroup>& groups;  // ticks decide; keys are machine keys or week labels
    bool perWeek = false;
    double start = 0;  // harvest dates from start to end, inclusive
    double end = 0;
    std::array<bool, maxTrslg> species{};  // selection classes 1..3
    TSpeciesLists speciesLists;             // names that put a species group into class 1 or 2
};

// "Run calculation" over every stem of `hpr`; reports doubtful stems on `ui`.
TCalcResult Calculate(const THprData& hpr, const TCalcSelection& selection, const TCalcSettings& settings,
                      IUserInterface& ui);

enum class TStemStatus : uint8_t { NotAnalyzed, Acceptable, NotAcceptable };

// The status text a stem's row shows.
const std::string& StatusText(TStemStatus status);
