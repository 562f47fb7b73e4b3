// "Run calculation": selection, stem measures, acceptance and sums, into a
// result of numbers.

#include "analysis/Calculation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/CalcResult.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/SpeciesClass.h"
#include "analysis/Stat.h"
#include "analysis/Translation.h"
#include "analysis/Workspace.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/Errors.h"
#include "hpr/NumberText.h"

// ---- stand-alone pieces -----------------------------------------------------

TStemMeasures StemMeasures(int32_t dbh, float FlatTriangleArea, int32_t SumLength, double factor, double intercept) {
    // The area is divided in double, so a SumLength of 0 gives an infinity or NaN instead of a
    // failure; AnalyseStem stops such a stem before its measures reach the scatter or AddAnalysed.
    // With dbh 200, area 500 and length 1000 the area per cm is 0.5, the reference 200 * 0.0097 -
    // 0.0806 = 1.8594, and the predicted deviation 1.8594 + 0.05435 = 1.91375.
    TStemMeasures m;
    m.TriangleAreaPerCm = static_cast<float>(static_cast<double>(FlatTriangleArea) / SumLength);
    m.PredDiamStdDevAud =
        static_cast<float>(ReferenceLevel(dbh) + static_cast<double>(m.TriangleAreaPerCm) * 0.1087);
    m.PredDiamStdDevReference = static_cast<float>(ReferenceLevel(dbh));
    // Worked out from the reference already stored as float, not from ReferenceLevel again; using
    // the double here could move the last digit and with it a stem on the edge of acceptance.
    // Factor 1.2 and intercept 0.1 turn 1.8594 into about 2.3313.
    m.PredDiamStdDevLimit =
        static_cast<float>(static_cast<double>(m.PredDiamStdDevReference) * factor + intercept);
    return m;
}

// Compares the whole ID with its case; an ID that matches neither text falls into class "3".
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
        // The lead byte gives the length of the UTF-8 sequence. A four-byte character counts as
        // two units, as a surrogate pair does in UTF-16, so "mänty" is five units in six bytes.
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += len == 4 ? 2 : 1;
        // Keeps a sequence cut off at the end of the name from running past it.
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

// Where the count equals the target's length the test is a prefix test: "Granskog" gives 2. "spf"
// is tested over five characters, so it matches just when it is the whole name.
int ChartClass(std::string_view spGrName) {
    if (LeadingCharsAre(spGrName, 4, "tall") || LeadingCharsAre(spGrName, 5, "m\xC3\xA4nty") ||
        LeadingCharsAre(spGrName, 5, "spf"))
        return 1;
    if (LeadingCharsAre(spGrName, 4, "gran") || LeadingCharsAre(spGrName, 5, "kuusi") ||
        LeadingCharsAre(spGrName, 5, "cedar"))
        return 2;
    return 3;
}

template <typename T>
T TParsedSetting<T>::Get() const {
    // The error waits until the value is used. A bad maximum DBH, factor or intercept therefore
    // fails inside the stem that asks for it, and a bad factor or intercept once more in
    // ComputeLimitLines, where it becomes the error of the run.
    if (!value_) throw EConvertError(error_);
    return *value_;
}

// Get is defined in this source, so other sources link against these two instantiations; a setting
// of another type needs its own line here.
template class TParsedSetting<int32_t>;
template class TParsedSetting<double>;

namespace {

// Read by the setting's declared rule; the error names the field by its caption.
template <typename T>
TParsedSetting<T> ParseSetting(const char* name, const std::string& text) {
    // The pointer is followed unchecked: the name has to be one the catalogue declares.
    const TSettingDecl& setting = *FindSetting(name);
    const std::optional<double> value = SettingNumber(setting, text);
    if (!value) return {std::nullopt, SettingError(setting, text)};
    return {static_cast<T>(*value), {}};
}

}  // namespace

TCalcSettings ReadCalcSettings(const std::string& maxDbh, const std::string& factor, const std::string& intercept) {
    return {ParseSetting<int32_t>("lbledtMaxDBH", maxDbh), ParseSetting<double>("edtUpperLimitFactor", factor),
            ParseSetting<double>("edtUpperLimitIntercept", intercept)};
}

const std::string& StatusText(TStemStatus status) {
    // Indexed by the enum's value, so the order must follow TStemStatus. Being static, the texts
    // outlive the returned reference.
    static const std::string texts[] = {"Not analyzed", "Acceptable stddev", "Not acceptable stddev"};
    return texts[static_cast<size_t>(status)];
}

// Weights each class's mean deviation by its volume. Two stems with deviations summing to 0.6 and
// 1 m3, and one stem with 0.1 and 3 m3, give (0.3 * 1 + 0.1 * 3) / 4 = 0.15, and a mean stem of 4
// / 3 = 1.33 m3. Classes below 4 are left out.
TKeyFigures KeyFiguresOf(const DbhRow& predStdDev, const DbhRow& predNo, const DbhRow& predVol) {
    double TotDev = 0, TotNo = 0, TotVol = 0;
    for (int d2 = 4; d2 <= maxDiaCl; ++d2) {
        const double no = predNo[d2];
        if (no > 0) {
            TotDev += predStdDev[d2] / no * predVol[d2];
            TotNo += no;
        }
        TotVol += predVol[d2];
    }
    TKeyFigures k;
    k.hasVolume = TotVol > 0;
    if (k.hasVolume) {
        k.deviation = TotDev / TotVol;
        k.meanStem = TotVol / TotNo;
    }
    return k;
}

bool TTrendFit::Finite() const { return std::isfinite(a) && std::isfinite(b); }

// ---- the calculation ----------------------------------------------------------

namespace {

// The working state of a single run. It holds references to the caller's inputs and writes
// straight into the caller's result, s_ being that result's sums, so it must not outlive them. The
// remembered conversions below hold for one set of groups.
class TCalculation {
public:
    TCalculation(const THprData& hpr, const TCalcSelection& selection, const TCalcSettings& settings,
                 IUserInterface& ui, TCalcResult& result)
        : hpr_(hpr), sel_(selection), settings_(settings), ui_(ui), r_(result), s_(result.sums) {}
    void Run();

private:
    void ProcessStem(int index);
    void AnalyseStem(const TStem& st, TStemRow& row);
    int GroupIndex(const TStem& st);
    void ConvertCreationDate(const std::string& creationDate);
    void ComputeLimitLines();
    void ComputeGroupFigures();

    const THprData& hpr_;
    const TCalcSelection& sel_;
    const TCalcSettings& settings_;
    IUserInterface& ui_;
    TCalcResult& r_;
    TCalcSums& s_;
    std::vector<std::optional<TSpeciesClasses>> classesOfSpGr_;  // worked out when first met

    // Stems of one file share their creation date and mostly their machine:
    // convert each text once.
    std::string creationText_;
    bool creationValid_ = false;
    TWeekKey creationWeek_;
    int creationYear_ = 0;
    std::string creationLabel_;
    int creationGroup_ = -1;  // group of the week label
    std::string machKeyText_;
    bool machKeyValid_ = false;
    int machKeyGroup_ = -1;
};

void TCalculation::Run() {
    bool anyChecked = false;
    for (const auto& item : sel_.groups) anyChecked = anyChecked || item.ticked;
    if (!anyChecked) return;
    // Stays unset when no group is ticked, which tells a run without work from one that found no
    // stems.
    r_.ran = true;

    classesOfSpGr_.assign(hpr_.spGrDef.size(), std::nullopt);
    r_.speciesNames.reserve(hpr_.spGrDef.size());
    for (const TSpGrDef& spGr : hpr_.spGrDef) r_.speciesNames.push_back(spGr.spGrName);
    // 0 marks a species group that no stem has led to yet, as the classes themselves start at 1.
    r_.selectionClasses.assign(hpr_.spGrDef.size(), 0);
    // Every group gets its sums up front, with or without stems, so index m means the same group
    // here and in the selection.
    s_.groups.resize(sel_.groups.size());

    const int count = static_cast<int>(hpr_.stem.size());
    r_.stems.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) ProcessStem(i);

    try {
        // A setting that cannot be read ends the run here: stem rows and sums remain in the
        // result, the group figures are not computed.
        ComputeLimitLines();
    } catch (const EConvertError& e) {
        r_.error = e.what();
        return;
    }
    ComputeGroupFigures();
}

// ---- the stem loop ------------------------------------------------------------

void TCalculation::ProcessStem(int index) {
    const TStem& st = hpr_.stem[static_cast<size_t>(index)];
    TStemRow& row = r_.stems[static_cast<size_t>(index)];
    // Set ahead of the try, so a stem that fails carries it too.
    row.fromFirst = st.stemDiamFromFirst;
    try {
        AnalyseStem(st, row);
    } catch (const std::exception&) {
        // What the stem contributed before the failure stays.
        r_.unreadStems.push_back(index);
    }
}

// Takes one stem as far as it gets, raising row.stage on the way; an early return or an exception
// leaves the stage last reached. The order of the steps decides what a rejected or failing stem
// still leaves in the result.
void TCalculation::AnalyseStem(const TStem& st, TStemRow& row) {
    const auto found = hpr_.spGrIndexDict.find(st.spGrKey);
    if (found == hpr_.spGrIndexDict.end()) throw ERangeError("Item not found");
    const int spGrIndex = found->second;
    if (spGrIndex < 0 || static_cast<size_t>(spGrIndex) >= hpr_.spGrDef.size())
        throw ERangeError("species group index out of range");
    const TSpGrDef& spGr = hpr_.spGrDef[static_cast<size_t>(spGrIndex)];

    row.stage = TStemStage::Listed;
    row.stemKey = st.stemKey;
    row.speciesGroup = spGrIndex;
    row.dbh = st.dbh;
    row.m3sub = st.m3sub;
    // Needed when grouping by machine as well, since the fold files each stem under its creation
    // week. It must come before GroupIndex, which returns the group found here when grouping per
    // week.
    ConvertCreationDate(st.creationDate);
    const int m = GroupIndex(st);

    auto& classes = classesOfSpGr_[static_cast<size_t>(spGrIndex)];
    // Done ahead of the filters, so selectionClasses is also filled for species whose stems are
    // all filtered out.
    if (!classes) classes = SpeciesClasses(spGr, sel_.speciesLists);
    r_.selectionClasses[static_cast<size_t>(spGrIndex)] = static_cast<int8_t>(classes->selection);
    const int selectionClass = classes->selection;
    const double HarvDate = XMLTimeStamp2DateTime(st.harvDate.str());

    if (st.dbh > settings_.maxDbh.Get()) return;
    // Written as a negated range so that a NaN date is rejected; two separate "outside"
    // comparisons would both be false and let it through.
    if (!(sel_.start <= HarvDate && HarvDate <= sel_.end)) return;
    if (!sel_.species[static_cast<size_t>(selectionClass - 1)]) return;
    if (m < 0 || static_cast<size_t>(m) >= sel_.groups.size() || !sel_.groups[static_cast<size_t>(m)].ticked) return;
    // The first stem past the filters opens the period at its own date. This comes before the
    // factor and intercept are read, so a stem failing there has still widened it.
    if (!r_.harvestPeriod) r_.harvestPeriod = std::array<double, 2>{HarvDate, HarvDate};
    (*r_.harvestPeriod)[0] = std::min((*r_.harvestPeriod)[0], HarvDate);
    (*r_.harvestPeriod)[1] = std::max((*r_.harvestPeriod)[1], HarvDate);

    const TStemMeasures ms =
        StemMeasures(st.dbh, st.FlatTriangleArea, st.SumLength, settings_.factor.Get(), settings_.intercept.Get());
    // Both values start from the same reference level, so this holds just when the area per cm is
    // negative. The dialog does not stop the stem; it is still added.
    if (ms.PredDiamStdDevReference > ms.PredDiamStdDevAud)
        ui_.ShowDialog("StemKey with underestimated std dev. (troligt fel): " + std::to_string(st.stemKey));

    // Filled by position: the order must follow the fields of TFoldStem. The week is that of the
    // creation date, not of the harvest.
    const TFoldStem stem{static_cast<size_t>(m), creationWeek_, creationYear_, selectionClass, classes->chart,
                         st.dbh, st.m3sub, ms.PredDiamStdDevAud, ms.PredDiamStdDevReference,
                         ms.PredDiamStdDevLimit, HarvDate};
    // Comes before the length test, so a stem without length counts as selected though never as
    // analysed.
    s_.AddSelected(stem);
    row.stage = TStemStage::Selected;
    row.flatTriangleArea = st.FlatTriangleArea;
    row.sumLength = st.SumLength;
    if (st.SumLength <= 0) {
        row.stage = TStemStage::NoLength;
        return;
    }

    row.stage = TStemStage::Measured;
    row.triangleAreaPerCm = ms.TriangleAreaPerCm;
    row.predDiamStdDevAud = ms.PredDiamStdDevAud;
    // The point is added before the class tables are checked, so a stem that falls outside them
    // still shows in the scatter while it is also listed in unreadStems.
    r_.scatter[static_cast<size_t>(classes->chart)].push_back(
        {static_cast<double>(st.dbh), static_cast<double>(ms.PredDiamStdDevAud)});
    const std::optional<bool> accepted = s_.AddAnalysed(stem);
    if (!accepted) throw ERangeError("DBH or stem volume outside the class tables");
    row.status = *accepted ? TStemStatus::Acceptable : TStemStatus::NotAcceptable;
}

void TCalculation::ConvertCreationDate(const std::string& creationDate) {
    if (creationValid_ && creationDate == creationText_) return;
    // Cleared first and set again last: if a conversion throws halfway, the next stem converts
    // anew instead of pairing the old text with mixed values.
    creationValid_ = false;
    const double dt = XMLTimeStamp2DateTime(creationDate);
    // The ISO week-year and the calendar year can differ: 2024-12-30 lies in week 1 of 2025 while
    // its label names 2024, hence both are kept.
    creationWeek_ = {IsoWeekYearOf(dt), WeekOf(dt)};
    creationYear_ = YearOf(dt);
    creationLabel_ = WeekLabel(dt);
    creationGroup_ = FindGroup(sel_.groups, creationLabel_);
    creationText_ = creationDate;
    creationValid_ = true;
}

int TCalculation::GroupIndex(const TStem& st) {
    if (sel_.perWeek) return creationGroup_;
    // The flag tells "nothing looked up yet" from a key that equals the text's starting value. A
    // key without a group is remembered as well.
    if (!machKeyValid_ || st.machKey != machKeyText_) {
        machKeyGroup_ = FindGroup(sel_.groups, st.machKey.str());
        machKeyText_ = st.machKey;
        machKeyValid_ = true;
    }
    return machKeyGroup_;
}

// ---- after the loop -----------------------------------------------------------

void TCalculation::ComputeLimitLines() {
    // The cap is written back into the result's sums, not just used for the lines.
    if (s_.maxDbh > 1000) s_.maxDbh = 1000;
    // The lines end 5 mm inside the DBH range: stems from 80 to 400 give 85 to 395, with reference
    // levels 0.7439 and 3.7509.
    const double x1 = s_.minDbh + 5;
    const double x2 = s_.maxDbh - 5;
    const auto limit = [&](double x) {
        // Read even when no stem was selected, so a faulty text is always reported. With both
        // faulty, the factor's message is the one shown.
        const double factor = settings_.factor.Get();
        const double intercept = settings_.intercept.Get();
        return static_cast<double>(static_cast<float>(intercept + factor * ReferenceLevel(x)));
    };
    const auto reference = [](double x) { return static_cast<double>(static_cast<float>(ReferenceLevel(x))); };
    r_.limitLine = {TXY{x1, limit(x1)}, TXY{x2, limit(x2)}};
    r_.referenceLine = {TXY{x1, reference(x1)}, TXY{x2, reference(x2)}};
}

void TCalculation::ComputeGroupFigures() {
    const size_t groups = s_.groups.size();
    r_.groupNames.assign(groups, "-");
    r_.keyFigures.assign(groups, {});
    r_.fits.assign(groups, {});
    for (size_t m = 0; m < groups; ++m) {
        const TGroupSums& g = s_.groups[m];
        // Groups without an analysed stem keep the "-", and their figures and fit are still given
        // an entry so that the indexes stay parallel.
        if (g.HasStems()) r_.groupNames[m] = sel_.groups[m].text;

        r_.keyFigures[m] = KeyFiguresOf(g.predStdDev, g.predNo, g.predVol);

        TTrendFit& fit = r_.fits[m];
        double S = 0;
        int32_t error = 0;
        fit.count = g.trend.n;
        // S and error are not passed on; the coefficients and the count are what the result keeps.
        LinjRegSums(g.trend, fit.a, fit.b, S, error);
    }
}

}  // namespace

TCalcResult Calculate(const THprData& hpr, const TCalcSelection& selection, const TCalcSettings& settings,
                      IUserInterface& ui) {
    TCalcResult result;
    TCalculation(hpr, selection, settings, ui, result).Run();
    return result;
}
