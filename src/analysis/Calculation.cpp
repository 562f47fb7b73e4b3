// "Run calculation": selection, stem measures, acceptance, sums, and every
// grid, series and trend line built from them.

#include "analysis/Calculation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/SpeciesClass.h"
#include "analysis/Stat.h"
#include "analysis/Workspace.h"
#include "grid/DisplayFormat.h"
#include "grid/StrGrdFunctions.h"
#include "hpr/Errors.h"
#include "hpr/NumberText.h"
#include "hpr/XMLFun.h"

// ---- stand-alone pieces -----------------------------------------------------

TStemMeasures StemMeasures(int32_t dbh, float FlatTriangleArea, int32_t SumLength, double factor, double intercept) {
    TStemMeasures m;
    m.TriangleAreaPerCm = static_cast<float>(static_cast<double>(FlatTriangleArea) / SumLength);
    m.PredDiamStdDevAud =
        static_cast<float>(dbh * 0.0097 + (-0.0806) + static_cast<double>(m.TriangleAreaPerCm) * 0.1087);
    m.PredDiamStdDevReference = static_cast<float>(dbh * 0.0097 + (-0.0806));
    m.PredDiamStdDevLimit =
        static_cast<float>(static_cast<double>(m.PredDiamStdDevReference) * factor + intercept);
    return m;
}

const char* SelectionClassText(std::string_view spGrUserID) {
    if (spGrUserID == "FI2_Spruce") return "2";
    if (spGrUserID == "FI1_Pine") return "1";
    return "3";
}

namespace {

// Whether the first `count` characters of `name` (counted as the UTF-16 units
// the name was typed in; the whole name when shorter), with A-Z lower-cased,
// are exactly `target`.
bool LeadingCharsAre(std::string_view name, int count, std::string_view target) {
    size_t end = 0;
    int units = 0;
    while (end < name.size() && units < count) {
        const auto lead = static_cast<unsigned char>(name[end]);
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += len == 4 ? 2 : 1;
        end = std::min(end + len, name.size());
    }
    if (end != target.size()) return false;
    for (size_t i = 0; i < end; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != target[i]) return false;
    }
    return true;
}

}  // namespace

int ChartClass(std::string_view spGrName) {
    if (LeadingCharsAre(spGrName, 4, "tall") || LeadingCharsAre(spGrName, 5, "m\xC3\xA4nty") ||
        LeadingCharsAre(spGrName, 5, "spf"))
        return 1;
    if (LeadingCharsAre(spGrName, 4, "gran") || LeadingCharsAre(spGrName, 5, "kuusi") ||
        LeadingCharsAre(spGrName, 5, "cedar"))
        return 2;
    return 3;
}

double StrToFloatFS(const std::string& text) { return StrToFloat(text); }

int32_t StrToIntSetting(const std::string& text) { return StrToInt(text); }

// ---- the calculation ----------------------------------------------------------

namespace {

const std::string kNotAnalyzed = "Not analyzed";
const std::string kAcceptable = "Acceptable stddev";
const std::string kNotAcceptable = "Not acceptable stddev";

template <size_t N>
using FloatRow = std::array<float, N>;

// The sums of one run. Every element is a float; additions are done in double
// and stored back.
struct TCalcSums {
    std::array<FloatRow<maxDiaCl + 1>, maxTrslg + 1> SumPredStd{};
    std::array<FloatRow<maxDiaCl + 1>, maxTrslg + 1> SumPredStdDev{};
    std::array<FloatRow<maxDiaCl + 1>, maxTrslg + 1> SumPredNo{};
    std::array<FloatRow<maxDiaCl + 1>, maxMachine> SumMchnPredStd{};
    std::array<FloatRow<maxDiaCl + 1>, maxMachine> SumMchnPredStdDev{};
    std::array<FloatRow<maxDiaCl + 1>, maxMachine> SumMchnPredNo{};
    std::array<FloatRow<maxDiaCl + 1>, maxMachine> SumMchnPredVol{};
    std::array<FloatRow<maxVolCl + 1>, maxMachine> SumMchnPredStdV{};
    std::array<FloatRow<maxVolCl + 1>, maxMachine> SumMchnPredStdDevV{};
    std::array<FloatRow<maxVolCl + 1>, maxMachine> SumMchnPredNoV{};
    std::array<FloatRow<maxVolCl + 1>, maxMachine> SumMchnPredVolV{};
    FloatRow<maxDiaCl + 1> SumPredVol_DBH{};
    FloatRow<maxDiaCl + 1> SumPredNoStms_DBH{};
    FloatRow<maxDiaCl + 1> SumPredVol_Accept_DBH{};
    FloatRow<maxWeek + 1> SumPredVol_Week{};
    FloatRow<maxWeek + 1> SumPredNoStms_Week{};
    FloatRow<maxWeek + 1> SumPredVol_Accept_Week{};

    std::array<int32_t, maxTrslg> AntStamTrslg{};
    std::array<int32_t, maxMachine> AntStam{};
    std::array<double, maxMachine> TotDev{};
    std::array<double, maxMachine> TotNo{};
    std::array<double, maxMachine> TotVol{};
    int32_t minDbh = 99999;
    int32_t maxDbh = 0;
};

void Add(float& sum, double value) { sum = static_cast<float>(static_cast<double>(sum) + value); }

std::string Label2cm(int d2) { return std::to_string(2 * d2) + "-"; }
std::string Label4cm(int d4) { return std::to_string(4 * d4) + "-"; }
std::string LabelWeek(int w) { return std::to_string(w) + "-"; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A setting text read once per run; a text that is not a number fails every
// stem that reads it, as reading it again would.
template <typename T>
class TParsedSetting {
public:
    template <typename Parse>
    TParsedSetting(const std::string& text, Parse parse) {
        try {
            value_ = parse(text);
        } catch (const EConvertError& e) {
            error_ = e.what();
        }
    }
    T Get() const {
        if (!value_) throw EConvertError(error_);
        return *value_;
    }

private:
    std::optional<T> value_;
    std::string error_;
};

class TCalculation {
public:
    explicit TCalculation(TWorkspace& ws);
    void Run();

private:
    // Output side.
    void ResetOutputs();
    void SetRunTimeTitles();
    void WriteStemStart(const TStem& st, int row, const TSpGrDef& spGr);
    void DrawLimitLines();
    void DrawAcceptancePerDbh();
    void DrawAcceptancePerWeek();
    void DrawSpeciesBars();
    void DrawGroupBars();
    void WriteKeyFigures();
    void DrawTrendLines();

    // Stem loop.
    void ProcessStem(int index);
    void AnalyseStem(TStem& st, int row);
    void TakeAnalysedStem(TStem& st, int row, int m, int chartClass, const TStemMeasures& ms);
    int GroupIndex(const TStem& st);
    void ConvertCreationDate(const std::string& creationDate);
    void ComputeGroupTotals();

    TWorkspace& ws_;
    THprData& hpr_;
    std::unique_ptr<TCalcSums> sums_ = std::make_unique<TCalcSums>();
    // Observations for the trend lines, allocated once per run.
    std::unique_ptr<StatDataTyp[]> StatDataX_;
    std::unique_ptr<StatDataTyp[]> StatDataY_;
    std::array<std::string, maxMachine> MchnModel_;
    std::vector<std::optional<TSpeciesClasses>> classesOfSpGr_;  // worked out when first met

    TParsedSetting<int32_t> maxDbh_;
    TParsedSetting<double> factor_;
    TParsedSetting<double> intercept_;

    // Stems of one file share their creation date and mostly their machine:
    // convert each text once.
    std::string creationText_;
    bool creationValid_ = false;
    int creationWeek_ = 0;
    std::string creationLabel_;
    int creationGroup_ = -1;  // group of the week label
    std::string machKeyText_;
    bool machKeyValid_ = false;
    int machKeyGroup_ = -1;

    TChartSeries* scatter_[maxTrslg + 1] = {};
    TChartSeries* machine_[maxMachine] = {};
    TChartSeries* machineDev_[maxMachine] = {};
};

TCalculation::TCalculation(TWorkspace& ws)
    : ws_(ws),
      hpr_(ws.hprData),
      maxDbh_(ws.lbledtMaxDBH, StrToIntSetting),
      factor_(ws.edtUpperLimitFactor, StrToFloatFS),
      intercept_(ws.edtUpperLimitIntercept, StrToFloatFS) {
    scatter_[1] = &ws.Series("Series1");
    scatter_[2] = &ws.Series("Series2");
    scatter_[3] = &ws.Series("Series3");
    for (int m = 0; m < maxMachine; ++m) {
        machine_[m] = &ws.Series("SeriesMachine" + std::to_string(m + 1));
        machineDev_[m] = &ws.Series("SeriesMachine" + std::to_string(m + 1) + "Dev");
    }
}

void TCalculation::Run() {
    ResetOutputs();
    bool anyChecked = false;
    for (const auto& item : ws_.CheckListBoxMachine) anyChecked = anyChecked || item.checked;
    if (!anyChecked) return;
    SetRunTimeTitles();

    MchnModel_.fill("-");
    StatDataX_ = std::make_unique_for_overwrite<StatDataTyp[]>(maxMachine);
    StatDataY_ = std::make_unique_for_overwrite<StatDataTyp[]>(maxMachine);
    classesOfSpGr_.assign(hpr_.spGrDef.size(), std::nullopt);

    if (ws_.CheckListBoxMachine.size() > static_cast<size_t>(maxMachine))
        ws_.ui().ShowMessage("För många veckor eller maskiner! Enbart de första 6 visas!");
    sums_->minDbh = 99999;
    sums_->maxDbh = 0;

    const int count = static_cast<int>(hpr_.stem.size());
    for (int i = 0; i < count; ++i) ProcessStem(i);

    ws_.sgData.SetRowCount(count + 1);
    DrawLimitLines();
    DrawAcceptancePerDbh();
    DrawAcceptancePerWeek();
    DrawSpeciesBars();
    DrawGroupBars();
    ComputeGroupTotals();
    WriteKeyFigures();
    DrawTrendLines();
    for (int c = 0; c < maxTrslg; ++c) ws_.sgAntStam.SetCell(1, c + 1, std::to_string(sums_->AntStamTrslg[c]));
}

// ---- outputs before the loop --------------------------------------------------

void TCalculation::ResetOutputs() {
    static const char* const headers[] = {"stemKey",           "trsl", "dbh", "FlatTriangleArea", "FlatTriangleAreaSumLength",
                                          "TriangleAreaPerCm", "PredDiamStdDevAud", "m3sub", "Status"};
    auto& sg = ws_.sgData;
    for (int c = 0; c < 9; ++c) sg.SetCell(c, 0, headers[c]);
    // The profile column is headed only when a stem was analysed on its "First" profile.
    const bool anyFirst = std::any_of(hpr_.stem.begin(), hpr_.stem.end(),
                                      [](const TStem& st) { return st.stemDiamFromFirst; });
    sg.SetCell(9, 0, anyFirst ? "Profile" : "");
    sg.SetColWidth(3, 100);
    sg.SetColWidth(4, 160);
    sg.SetColWidth(5, 120);
    sg.SetColWidth(6, 140);
    ClearStrGrd(sg, 0, 1, sg.ColCount() - 1, sg.RowCount() - 1);

    auto& counts = ws_.sgNoOfStmsPerMachine;
    counts.SetColWidth(0, 120);
    counts.SetColCount(ws_.rbtnVol() ? 54 : 34);
    ClearStrGrd(counts, 0, 0, counts.ColCount() - 1, counts.RowCount() - 1);

    for (const auto& name : kSeriesNames) ws_.Series(name).Clear();
}

void TCalculation::SetRunTimeTitles() {
    ws_.Series("SerieAccDBH").Title = "Acceptable";
    ws_.Series("SerieAccWeek").Title = "Acceptable";
    ws_.Series("SerieNotAccDBH").Title = "Not acceptable";
    ws_.Series("SerieNotAccWeek").Title = "Not acceptable";
    ws_.charts["Chart8"].Title = "Volume acceptable diameter measurements per DBH-class (%)";
    ws_.charts["Chart7"].Title = "Volume  per DBH-class (total m3sub)";
    ws_.charts["Chart9"].Title = "Volume acceptable diameter measurements per week (%)";
    ws_.charts["Chart10"].Title = "Total volume per week (m3sub)";
    ws_.charts["Chart9"].BottomAxisTitle = "Week";
    ws_.charts["Chart10"].BottomAxisTitle = "Week";
}

// ---- the stem loop ------------------------------------------------------------

void TCalculation::ProcessStem(int index) {
    TStem& st = hpr_.stem[static_cast<size_t>(index)];
    try {
        AnalyseStem(st, index + 1);
    } catch (const std::exception&) {
        // What the stem contributed before the failure stays.
        ws_.Memo1.push_back("Ej inläst stam (nr: " + std::to_string(index) + ")");
    }
    ws_.sgData.SetCell(8, index + 1, st.StatusPredDiaDev);
}

void TCalculation::AnalyseStem(TStem& st, int row) {
    st.StatusPredDiaDev = kNotAnalyzed;

    if (!hpr_.spGrIndexDict) throw ERangeError("no species group dictionary");
    const auto found = hpr_.spGrIndexDict->find(st.spGrKey);
    if (found == hpr_.spGrIndexDict->end()) throw ERangeError("Item not found");
    const int spGrIndex = found->second;
    if (spGrIndex < 0 || static_cast<size_t>(spGrIndex) >= hpr_.spGrDef.size())
        throw ERangeError("species group index out of range");
    TSpGrDef& spGr = hpr_.spGrDef[static_cast<size_t>(spGrIndex)];

    WriteStemStart(st, row, spGr);
    ConvertCreationDate(st.creationDate);
    const int m = GroupIndex(st);
    if (m >= maxMachine) return;  // listed, counted nowhere

    auto& classes = classesOfSpGr_[static_cast<size_t>(spGrIndex)];
    if (!classes) classes = SpeciesClasses(spGr, ws_.speciesLists);
    spGr.spGrInfo = std::to_string(classes->selection);
    const int selectionClass = classes->selection;
    const double HarvDate = XMLTimeStamp2DateTime(st.harvDate);

    if (st.dbh > maxDbh_.Get()) return;
    if (!(ws_.DatePickStart <= HarvDate && HarvDate <= ws_.DatePickEnd)) return;
    if (!ws_.chkbxSpecies[static_cast<size_t>(selectionClass - 1)]) return;
    if (m < 0 || static_cast<size_t>(m) >= ws_.CheckListBoxMachine.size() ||
        !ws_.CheckListBoxMachine[static_cast<size_t>(m)].checked)
        return;

    const double factor = factor_.Get();
    const double intercept = intercept_.Get();
    const TStemMeasures ms = StemMeasures(st.dbh, st.FlatTriangleArea, st.SumLength, factor, intercept);
    if (ms.PredDiamStdDevReference > ms.PredDiamStdDevAud)
        ws_.ui().ShowDialog("StemKey with underestimated std dev. (troligt fel): " + std::to_string(st.stemKey));

    ++sums_->AntStamTrslg[static_cast<size_t>(selectionClass - 1)];
    ws_.sgData.SetCell(3, row, FormatFixed(st.FlatTriangleArea, 9, 5, ws_.decimalSeparator));
    ws_.sgData.SetCell(4, row, FormatFixed(st.SumLength, 7, 0, ws_.decimalSeparator));
    if (st.SumLength <= 0) {
        ws_.sgData.SetCell(5, row, "-1");
        ws_.sgData.SetCell(6, row, "-1");
        return;
    }

    TakeAnalysedStem(st, row, m, classes->chart, ms);
}

void TCalculation::WriteStemStart(const TStem& st, int row, const TSpGrDef& spGr) {
    auto& sg = ws_.sgData;
    sg.SetCell(0, row, std::to_string(st.stemKey));
    sg.SetCell(1, row, spGr.spGrName);
    sg.SetCell(2, row, std::to_string(st.dbh));
    sg.SetCell(7, row, FormatFixed(st.m3sub, 7, 4, ws_.decimalSeparator));
    if (st.stemDiamFromFirst) sg.SetCell(9, row, "First");
}

void TCalculation::ConvertCreationDate(const std::string& creationDate) {
    if (creationValid_ && creationDate == creationText_) return;
    creationValid_ = false;
    const double dt = XMLTimeStamp2DateTime(creationDate);
    creationWeek_ = WeekOf(dt);
    creationLabel_ = WeekLabel(dt);
    creationGroup_ = -1;
    for (size_t k = 0; k < ws_.strListMchnKey.size(); ++k)
        if (EqualsIgnoringCase(ws_.strListMchnKey[k], creationLabel_)) {
            creationGroup_ = static_cast<int>(k);
            break;
        }
    creationText_ = creationDate;
    creationValid_ = true;
}

int TCalculation::GroupIndex(const TStem& st) {
    if (ws_.RadioGroup1ItemIndex == 1) return creationGroup_;
    if (!machKeyValid_ || st.machKey != machKeyText_) {
        machKeyGroup_ = -1;
        for (size_t k = 0; k < ws_.strListMchnKey.size(); ++k)
            if (EqualsIgnoringCase(ws_.strListMchnKey[k], st.machKey)) {
                machKeyGroup_ = static_cast<int>(k);
                break;
            }
        machKeyText_ = st.machKey;
        machKeyValid_ = true;
    }
    return machKeyGroup_;
}

void TCalculation::TakeAnalysedStem(TStem& st, int row, int m, int chartClass, const TStemMeasures& ms) {
    TCalcSums& s = *sums_;
    const char sep = ws_.decimalSeparator;
    const double aud = ms.PredDiamStdDevAud;
    const double dev = aud - static_cast<double>(ms.PredDiamStdDevReference);

    s.minDbh = std::min(s.minDbh, st.dbh);
    s.maxDbh = std::max(s.maxDbh, st.dbh);
    ws_.sgData.SetCell(5, row, FormatFixed(ms.TriangleAreaPerCm, 9, 5, sep));
    ws_.sgData.SetCell(6, row, FormatFixed(ms.PredDiamStdDevAud, 9, 5, sep));
    scatter_[chartClass]->AddXY(st.dbh, aud);

    const int d2 = std::min(st.dbh / 20, maxDiaCl);
    if (d2 < 4) throw ERangeError("2-cm DBH class below 4");
    Add(s.SumPredStd[chartClass][d2], aud);
    Add(s.SumPredStdDev[chartClass][d2], dev);
    Add(s.SumPredNo[chartClass][d2], 1);

    Add(s.SumMchnPredStd[m][d2], aud);
    Add(s.SumMchnPredStdDev[m][d2], dev);
    Add(s.SumMchnPredNo[m][d2], 1);
    Add(s.SumMchnPredVol[m][d2], st.m3sub);

    MchnModel_[m] = ws_.CheckListBoxMachineName.at(static_cast<size_t>(m)).text;

    // A full buffer keeps its count; the stem is left out of the trend line.
    if (s.AntStam[m] >= MaxAntObs) throw ERangeError("too many observations for one group");
    const int32_t obs = ++s.AntStam[m];
    StatDataX_[m][obs] = st.dbh;
    StatDataY_[m][obs] = aud;

    const double volume = st.m3sub * 20;
    if (!(volume >= 0)) throw ERangeError("stem volume class below 0");
    const int v = volume > maxVolCl ? maxVolCl : static_cast<int>(volume);
    Add(s.SumMchnPredStdV[m][v], aud);
    Add(s.SumMchnPredStdDevV[m][v], dev);
    Add(s.SumMchnPredNoV[m][v], 1);
    Add(s.SumMchnPredVolV[m][v], st.m3sub);

    const int d4 = st.dbh / 40;
    if (d4 > maxDiaCl) throw ERangeError("4-cm DBH class above 30");
    Add(s.SumPredVol_DBH[d4], st.m3sub);
    Add(s.SumPredNoStms_DBH[d4], 1);

    const bool accepted = IsAcceptable(ms.PredDiamStdDevLimit, ms.PredDiamStdDevAud);
    if (accepted) Add(s.SumPredVol_Accept_DBH[d4], st.m3sub);
    st.StatusPredDiaDev = accepted ? kAcceptable : kNotAcceptable;

    const int w = creationWeek_;
    if (w < 0 || w > maxWeek) throw ERangeError("week number above 52");
    Add(s.SumPredVol_Week[w], st.m3sub);
    Add(s.SumPredNoStms_Week[w], 1);
    if (accepted) Add(s.SumPredVol_Accept_Week[w], st.m3sub);
}

// ---- outputs after the loop ---------------------------------------------------

void TCalculation::DrawLimitLines() {
    TCalcSums& s = *sums_;
    if (s.maxDbh > 1000) s.maxDbh = 1000;
    const double x1 = s.minDbh + 5;
    const double x2 = s.maxDbh - 5;
    auto limit = [&](double x) {
        const double factor = StrToFloatFS(ws_.edtUpperLimitFactor);
        const double intercept = StrToFloatFS(ws_.edtUpperLimitIntercept);
        return static_cast<double>(static_cast<float>(intercept + factor * (x * 0.0097 - 0.0806)));
    };
    auto reference = [](double x) { return static_cast<double>(static_cast<float>(x * 0.0097 - 0.0806)); };
    auto& limitLine = ws_.Series("Series7");
    limitLine.AddXY(x1, limit(x1));
    limitLine.AddXY(x2, limit(x2));
    auto& referenceLine = ws_.Series("Series8");
    referenceLine.AddXY(x1, reference(x1));
    referenceLine.AddXY(x2, reference(x2));
}

void TCalculation::DrawAcceptancePerDbh() {
    const TCalcSums& s = *sums_;
    auto& acc = ws_.Series("SerieAccDBH");
    auto& notAcc = ws_.Series("SerieNotAccDBH");
    auto& vol = ws_.Series("SerieVolDBH");
    acc.BarWidthPercent = 30;
    notAcc.BarWidthPercent = 30;
    float total = 0, totalAccept = 0;
    // Only classes up to 60-64 cm are drawn and summed.
    for (int d4 = 2; d4 <= 15; ++d4) {
        const double all = s.SumPredVol_DBH[d4];
        const double accepted = s.SumPredVol_Accept_DBH[d4];
        if (!(all + accepted > 0)) continue;
        const std::string label = Label4cm(d4);
        acc.AddXY(d4, accepted, label);
        notAcc.AddXY(d4, all - accepted, label);
        vol.AddXY(d4, all, label);
        Add(total, all);
        Add(totalAccept, accepted);
    }
    acc.AddXY(16, totalAccept, "Medel");
    notAcc.AddXY(16, static_cast<double>(total) - totalAccept, "Medel");
}

void TCalculation::DrawAcceptancePerWeek() {
    const TCalcSums& s = *sums_;
    auto& grid = ws_.sgMeanStemVol;
    ClearStrGrd(grid, 0, 0, grid.ColCount() - 1, grid.RowCount() - 1);
    grid.SetColCount(20);
    grid.SetCell(0, 0, "Week");
    grid.SetCell(0, 1, "Mean stem vol");
    grid.SetColWidth(0, 100);

    auto& acc = ws_.Series("SerieAccWeek");
    auto& notAcc = ws_.Series("SerieNotAccWeek");
    auto& vol = ws_.Series("SerieVolWeek");
    float total = 0, totalAccept = 0;
    int n = 0;
    for (int w = 0; w <= maxWeek; ++w) {
        const double all = s.SumPredVol_Week[w];
        const double accepted = s.SumPredVol_Accept_Week[w];
        if (!(all + accepted > 0)) continue;
        const std::string label = LabelWeek(w);
        acc.AddXY(n, accepted, label);
        notAcc.AddXY(n, all - accepted, label);
        vol.AddXY(n, all, label);
        grid.SetCell(n + 1, 0, label);
        grid.SetCell(n + 1, 1,
                     FormatFixed(all / static_cast<double>(s.SumPredNoStms_Week[w]), 5, 3, ws_.decimalSeparator));
        Add(total, all);
        Add(totalAccept, accepted);
        ++n;
    }
    // The table grows rather than hiding weeks beyond its 19 columns.
    grid.SetColCount(std::max(20, n + 1));
    acc.AddXY(n + 1, totalAccept, "Medel");
    notAcc.AddXY(n + 1, static_cast<double>(total) - totalAccept, "Medel");
}

void TCalculation::DrawSpeciesBars() {
    const TCalcSums& s = *sums_;
    static const char* const names[][2] = {
        {"Series1Tall", "Series1TallDev"}, {"Series2Gran", "Series2GranDev"}, {"Series3Ovr", "Series3OvrDev"}};
    for (int c = 1; c <= maxTrslg; ++c) {
        auto& stdSeries = ws_.Series(names[c - 1][0]);
        auto& devSeries = ws_.Series(names[c - 1][1]);
        for (int d2 = 6; d2 <= maxDiaCl; ++d2) {
            const double no = s.SumPredNo[c][d2];
            if (!(no >= ChartMinNo)) continue;
            const std::string label = Label2cm(d2);
            stdSeries.AddXY(d2, s.SumPredStd[c][d2] / no, label);
            devSeries.AddXY(d2, s.SumPredStdDev[c][d2] / no, label);
        }
    }
}

void TCalculation::DrawGroupBars() {
    const TCalcSums& s = *sums_;
    auto& grid = ws_.sgNoOfStmsPerMachine;
    const char sep = ws_.decimalSeparator;
    const bool perDbh = ws_.rbtnDBH;
    for (int m = 0; m < maxMachine; ++m) {
        for (int d2 = 4; d2 <= maxDiaCl; ++d2) {
            const double no = s.SumMchnPredNo[m][d2];
            const std::string label = Label2cm(d2);
            if (perDbh && no >= ChartMinNo) machine_[m]->AddXY(d2, s.SumMchnPredStd[m][d2] / no, label);
            if (no >= ChartMinNo) machineDev_[m]->AddXY(d2, s.SumMchnPredStdDev[m][d2] / no, label);
            if (perDbh) {
                grid.SetCell(d2 - 3, 0, label);
                if (no > 0) grid.SetCell(d2 - 3, m + 1, FormatFixed(no, 4, 0, sep));
                ws_.charts["Chart3"].BottomAxisTitle = "DBH-class, cm";
            }
        }
        if (m == 0 && perDbh) {
            int64_t total = 0;
            for (int d2 = 4; d2 <= maxDiaCl; ++d2) total += RoundHalfEven(s.SumMchnPredNo[0][d2]);
            grid.SetCell(28, 0, "Total");
            grid.SetCell(28, 1, std::to_string(total));
        }
        if (!perDbh) {
            for (int v = 0; v <= maxVolCl; ++v) {
                const double no = s.SumMchnPredNoV[m][v];
                const std::string label = FormatFixed(v / 20.0, 5, 2, sep) + "-";
                if (no >= ChartMinNo) machine_[m]->AddXY(v, s.SumMchnPredStdV[m][v] / no, label);
                grid.SetCell(v + 1, 0, label);
                if (no > 0) grid.SetCell(v + 1, m + 1, FormatFixed(no, 4, 0, sep));
                ws_.charts["Chart3"].BottomAxisTitle = "Stem volume, m3sub";
            }
        }
        grid.SetCell(0, m + 1, MchnModel_[m]);
        machine_[m]->LegendTitle = MchnModel_[m];
        machineDev_[m]->LegendTitle = MchnModel_[m];
    }
}

void TCalculation::ComputeGroupTotals() {
    TCalcSums& s = *sums_;
    for (int m = 0; m < maxMachine; ++m) {
        s.TotDev[m] = 0;
        s.TotNo[m] = 0;
        s.TotVol[m] = 0;
        for (int d2 = 4; d2 <= maxDiaCl; ++d2) {
            const double no = s.SumMchnPredNo[m][d2];
            if (no > 0) {
                s.TotDev[m] += s.SumMchnPredStdDev[m][d2] / no * s.SumMchnPredVol[m][d2];
                s.TotNo[m] += no;
            }
            s.TotVol[m] += s.SumMchnPredVol[m][d2];
        }
    }
}

void TCalculation::WriteKeyFigures() {
    const TCalcSums& s = *sums_;
    auto& grid = ws_.sgKeyFigure;
    const char sep = ws_.decimalSeparator;
    ClearStrGrd(grid, 0, 0, grid.ColCount() - 1, grid.RowCount() - 1);
    grid.SetCell(0, 0, ws_.RadioGroup1ItemIndex == 1 ? "Week" : "Machine");
    grid.SetCell(1, 0, "Avvikelse fr stam utan stamhack (mm)");
    grid.SetCell(2, 0, "Medelstam");
    for (int m = 0; m < maxMachine; ++m) {
        grid.SetCell(0, m + 1, MchnModel_[m]);
        if (s.TotVol[m] > 0) {
            grid.SetCell(1, m + 1, FormatFixed(s.TotDev[m] / s.TotVol[m], 5, 2, sep));
            grid.SetCell(2, m + 1, FormatFixed(s.TotVol[m] / s.TotNo[m], 6, 4, sep));
        }
    }
}

void TCalculation::DrawTrendLines() {
    const TCalcSums& s = *sums_;
    const char sep = ws_.decimalSeparator;
    ws_.Memo2.clear();
    for (int m = 0; m < maxMachine; ++m) {
        double a = 0, b = 0, S = 0;
        int32_t error = 0;
        LinjReg(s.AntStam[m], StatDataY_[m], StatDataX_[m], a, b, S, error);
        auto& line = ws_.Series("serRegr" + std::to_string(m + 1));
        const bool finite = std::isfinite(a) && std::isfinite(b);
        // A fit of fewer than two DBH values has no line to draw.
        if (finite) {
            line.AddXY(100, a + b * 100);
            line.AddXY(500, a + b * 500);
        }
        line.LegendTitle = MchnModel_[m];
        if (s.AntStam[m] <= 0) continue;
        if (finite)
            ws_.Memo2.push_back(MchnModel_[m] + " = " + FormatFixed(a, 7, 4, sep) + "+" + FormatFixed(b, 7, 5, sep) +
                                "*DBH");
        else if (s.AntStam[m] == 1)
            ws_.Memo2.push_back(MchnModel_[m] + ": för få observationer för en trendlinje");
        else
            ws_.Memo2.push_back(MchnModel_[m] + ": alla stammar har samma DBH, ingen trendlinje");
    }
}

// The wait cursor is off again however the calculation ends.
class TBusy {
public:
    explicit TBusy(IUserInterface& ui) : ui_(ui) { ui_.SetBusy(true); }
    ~TBusy() { ui_.SetBusy(false); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    IUserInterface& ui_;
};

}  // namespace

void TWorkspace::bttnCalculateClick() {
    TBusy busy(ui());
    lastError.clear();
    ReplaceDecSep(edtUpperLimitFactor);
    ReplaceDecSep(edtUpperLimitIntercept);
    try {
        TCalculation(*this).Run();
    } catch (const std::exception& e) {
        lastError = e.what();
        ui().ShowError(lastError);
    }
}
