/*
 * Fills the main window's grids, chart series, titles and memos from a calculation held as plain
 * numbers. PresentCalcResult builds a TPresenter for a single call, and its Run clears earlier
 * output before separate methods write their parts into the shared workspace. The reset has to
 * come first, because the later methods append points to the series instead of replacing them. The
 * season table takes its input from the workspace and not from the result, so the season overview
 * must be stored there before the call.
 */
#include "analysis/CalcPresenter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/CalcResult.h"
#include "analysis/Grouping.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/Translation.h"
#include "analysis/Workspace.h"
#include "grid/DisplayFormat.h"
#include "grid/GridOperations.h"
#include "hpr/DatesAndRounding.h"

namespace {

// The sum is widened to double for the addition and rounded back to float each time, so a total
// depends on the order of its values and can differ in the last digits from one kept in double.
void Add(float& sum, double value) { sum = static_cast<float>(static_cast<double>(sum) + value); }

// The label is the lower edge of the class in cm: 2-cm class 6 reads "12-", and 4-cm class 6 in
// the next function reads "24-".
std::string Label2cm(int d2) { return std::to_string(2 * d2) + "-"; }
std::string Label4cm(int d4) { return std::to_string(4 * d4) + "-"; }
std::string LabelWeek(int w) { return std::to_string(w) + "-"; }

// Rows and series are kept for the six groups of the original window even
// when fewer are open; a group beyond the open ones has no sums.
const TGroupSums kNoSums{};

// Keeps references to the result and the workspace, so both must outlive it. Group m maps to row m
// + 1 of the per-group grids, below the heading, and to series m of the per-group charts.
class TPresenter {
public:
    // groups_ can exceed the number of groups in the result, so per-group data must be read
    // through GroupSums and GroupName or behind a size check.
    TPresenter(const TCalcResult& r, const TPresentOptions& o, TWorkspace& ws)
        : r_(r), s_(r.sums), sep_(o.decimalSeparator), perDbh_(o.perDbh), perWeek_(o.perWeek), ws_(ws),
          groups_(std::max<size_t>(kFixedGroupSeries, r.sums.groups.size())) {}

    // The stem rows are written before the error test because they are filled in even when the
    // limit settings could not be read, while what follows needs the sums and lines computed after
    // them.
    void Run() {
        ResetOutputs();
        if (!r_.ran) return;
        SetResultTitles();
        StemRows();
        if (r_.error) return;
        LimitLines();
        AcceptancePerDbh();
        AcceptancePerWeek();
        SpeciesBars();
        GroupBars();
        KeyFigures();
        TrendLines();
        SeasonTable();
        // The counts are indexed from 0 but row 0 holds the heading, so class slot 0 goes to row
        // 1.
        for (int c = 0; c < maxTrslg; ++c)
            ws_.sgAntStam.SetNumber(1, c + 1, s_.AntStamTrslg[static_cast<size_t>(c)], kWholeFormat, sep_);
    }

private:
    std::string Fixed(double value, int precision, int decimals) const {
        return FormatFixed(value, precision, decimals, sep_);
    }

    void ResetOutputs();
    void SetResultTitles();
    void StemRows();
    void LimitLines();
    void AcceptancePerDbh();
    void AcceptancePerWeek();
    void SpeciesBars();
    void GroupBars();
    void KeyFigures();
    void TrendLines();
    void SeasonTable();

    const TCalcResult& r_;
    const TCalcSums& s_;
    const char sep_;
    const bool perDbh_;
    const bool perWeek_;
    TWorkspace& ws_;
    const size_t groups_;  // rows and series per group

    // Returns a reference, so the fallback has to be an object that outlives the call, which is
    // why kNoSums sits at namespace scope.
    const TGroupSums& GroupSums(size_t m) const { return m < s_.groups.size() ? s_.groups[m] : kNoSums; }
    // The "-" fallback equals the name of a group without analysed stems, so GroupBars can test
    // for both with one comparison.
    const std::string& GroupName(size_t m) const {
        static const std::string none = "-";
        return m < r_.groupNames.size() ? r_.groupNames[m] : none;
    }
};

void TPresenter::ResetOutputs() {
    static const char* const headers[] = {"stemKey",           "trsl", "dbh", "FlatTriangleArea", "FlatTriangleAreaSumLength",
                                          "TriangleAreaPerCm", "PredDiamStdDevAud", "m3sub", "Status"};
    auto& sg = ws_.sgData;
    for (int c = 0; c < 9; ++c) sg.SetCell(c, 0, headers[c]);
    // The profile column is headed only when a stem was analysed on its "First" profile.
    const bool anyFirst = std::any_of(r_.stems.begin(), r_.stems.end(), [](const TStemRow& st) { return st.fromFirst; });
    sg.SetCell(9, 0, anyFirst ? "Profile" : "");
    sg.SetColWidth(3, 100);
    sg.SetColWidth(4, 160);
    sg.SetColWidth(5, 120);
    sg.SetColWidth(6, 140);
    // Clearing starts at row 1 so that the headings written above stay.
    ClearStrGrd(sg, 0, 1, sg.ColCount() - 1, sg.RowCount() - 1);

    auto& counts = ws_.sgNoOfStmsPerMachine;
    counts.SetColWidth(0, 120);
    // The width depends on whether the columns are DBH or volume classes, and is set before
    // clearing so that the cleared range spans the new width.
    counts.SetColCount(perDbh_ ? 34 : 54);
    ClearStrGrd(counts, 0, 0, counts.ColCount() - 1, counts.RowCount() - 1);

    for (auto& [name, series] : ws_.series) series.Clear();

    auto& season = ws_.sgSeason;
    // Cleared while the old row count still stands, so the range includes the rows dropped by the
    // shrink to a heading and one blank row.
    ClearStrGrd(season, 0, 0, season.ColCount() - 1, season.RowCount() - 1);
    season.SetRowCount(2);
}

void TPresenter::SetResultTitles() {
    for (const TChartDecl& chart : Outputs().charts)
        if (!chart.resultTitle.empty()) ws_.charts[chart.name].Title = chart.resultTitle;
}

// Writes stem i to row i + 1 and fills in as many columns as its stage allows. The comparisons
// with >= rely on the declaration order of TStemStage, so a new stage must be inserted at its
// right place there.
void TPresenter::StemRows() {
    auto& sg = ws_.sgData;
    for (size_t i = 0; i < r_.stems.size(); ++i) {
        const TStemRow& st = r_.stems[i];
        const int row = static_cast<int>(i) + 1;
        // The tag keeps the stem's index in the result alongside the row.
        sg.SetRowTag(row, static_cast<int64_t>(i));
        // This test also guards the species lookup: an unlisted stem may still have speciesGroup
        // -1, which would index far outside speciesNames.
        if (st.stage >= TStemStage::Listed) {
            sg.SetNumber(0, row, st.stemKey, kWholeFormat, sep_);
            sg.SetCell(1, row, r_.speciesNames[static_cast<size_t>(st.speciesGroup)]);
            sg.SetNumber(2, row, st.dbh, kWholeFormat, sep_);
            sg.SetNumber(7, row, st.m3sub, {7, 4}, sep_);
            if (st.fromFirst) sg.SetCell(9, row, "First");
        }
        if (st.stage >= TStemStage::Selected) {
            sg.SetNumber(3, row, st.flatTriangleArea, {9, 5}, sep_);
            sg.SetNumber(4, row, st.sumLength, {7, 0}, sep_);
        }
        // Without a length there is no area per cm to show, so both measured columns get -1, which
        // sets these stems apart from unselected ones, whose cells stay blank.
        if (st.stage == TStemStage::NoLength) {
            sg.SetNumber(5, row, -1, kWholeFormat, sep_);
            sg.SetNumber(6, row, -1, kWholeFormat, sep_);
        } else if (st.stage == TStemStage::Measured) {
            sg.SetNumber(5, row, st.triangleAreaPerCm, {9, 5}, sep_);
            sg.SetNumber(6, row, st.predDiamStdDevAud, {9, 5}, sep_);
        }
        sg.SetCell(8, row, StatusText(st.status));
    }
    for (int index : r_.unreadStems)
        ws_.Memo1.push_back(WithArg(Tr("hpr", "Ej inläst stam (nr: %1)"), std::to_string(index)));
    static const TSeriesId scatter[] = {TSeriesId::ScatterPine, TSeriesId::ScatterSpruce, TSeriesId::ScatterOther};
    // The scatter array is indexed by chart class from 1, while the list of series ids starts at
    // 0, hence c - 1.
    for (int c = 1; c <= maxTrslg; ++c) {
        TChartSeries& series = ws_.Series(scatter[c - 1]);
        for (const TXY& p : r_.scatter[static_cast<size_t>(c)]) series.AddXY(p.x, p.y);
    }
    // One row more than the stems for the heading, so an empty result leaves the heading row
    // alone.
    sg.SetRowCount(static_cast<int>(r_.stems.size()) + 1);
}

void TPresenter::LimitLines() {
    // With nothing analysed there is no DBH range to draw them over.
    if (std::all_of(r_.scatter.begin(), r_.scatter.end(), [](const auto& points) { return points.empty(); })) return;
    for (const TXY& p : r_.limitLine) ws_.Series(TSeriesId::LimitLine).AddXY(p.x, p.y);
    for (const TXY& p : r_.referenceLine) ws_.Series(TSeriesId::ReferenceLine).AddXY(p.x, p.y);
}

// Splits the volume of each 4-cm class into accepted and not accepted parts, then adds a closing
// bar built from the sums over the drawn classes.
void TPresenter::AcceptancePerDbh() {
    auto& acc = ws_.Series(TSeriesId::AcceptedPerDbh);
    auto& notAcc = ws_.Series(TSeriesId::NotAcceptedPerDbh);
    auto& vol = ws_.Series(TSeriesId::VolumePerDbh);
    acc.SetBarWidthPercent(30);
    notAcc.SetBarWidthPercent(30);
    float total = 0, totalAccept = 0;
    // Only classes up to 60-64 cm are drawn and summed.
    for (int d4 = 2; d4 <= 15; ++d4)
        for (TChartSeries* series : {&acc, &notAcc, &vol}) series->AddCategory(d4, Label4cm(d4));
    // Categories were registered for the whole range above, so a class skipped here still has its
    // label on the axis. The negated test also skips a NaN volume.
    for (int d4 = 2; d4 <= 15; ++d4) {
        const double all = s_.SumPredVol_DBH[d4];
        const double accepted = s_.SumPredVol_Accept_DBH[d4];
        if (!(all + accepted > 0)) continue;
        const std::string label = Label4cm(d4);
        acc.AddXY(d4, accepted, label);
        notAcc.AddXY(d4, all - accepted, label);
        vol.AddXY(d4, all, label);
        Add(total, all);
        Add(totalAccept, accepted);
    }
    // Position 16 follows the last class, 15. The bar holds summed volumes, not an average:
    // classes of 10 with 8 accepted and 30 with 12 accepted give 20 accepted and 20 not.
    acc.AddXY(16, totalAccept, TrMark("hpr", "Medel"));
    notAcc.AddXY(16, static_cast<double>(total) - totalAccept, TrMark("hpr", "Medel"));
}

// Bars and table columns follow a running index n over the weeks with volume, not the week number,
// so a week without volume leaves no gap.
void TPresenter::AcceptancePerWeek() {
    auto& grid = ws_.sgMeanStemVol;
    ClearStrGrd(grid, 0, 0, grid.ColCount() - 1, grid.RowCount() - 1);
    grid.SetColCount(20);
    grid.SetCell(0, 0, "Week");
    grid.SetCell(0, 1, "Mean stem vol");
    grid.SetColWidth(0, 100);

    auto& acc = ws_.Series(TSeriesId::AcceptedPerWeek);
    auto& notAcc = ws_.Series(TSeriesId::NotAcceptedPerWeek);
    auto& vol = ws_.Series(TSeriesId::VolumePerWeek);
    float total = 0, totalAccept = 0;
    int n = 0;
    for (const auto& [key, week] : s_.weeks) {
        const double all = week.volume;
        const double accepted = week.acceptedVolume;
        if (!week.HasVolume()) continue;
        const std::string label = LabelWeek(key.week);
        acc.AddXY(n, accepted, label);
        notAcc.AddXY(n, all - accepted, label);
        vol.AddXY(n, all, label);
        grid.SetCell(n + 1, 0, label);
        // AddAnalysed adds a stem along with each volume, so the divisor is at least 1 here. A
        // week of 4 stems and 2 m3 shows a mean of 0.5.
        grid.SetNumber(n + 1, 1, all / static_cast<double>(week.stems), {5, 3}, sep_);
        Add(total, all);
        Add(totalAccept, accepted);
        ++n;
    }
    // The table grows rather than hiding weeks beyond its 19 columns.
    grid.SetColCount(std::max(20, n + 1));
    // At n + 1 the closing bar leaves one free position after the weeks: three weeks stand at 0 to
    // 2 and this bar at 4.
    acc.AddXY(n + 1, totalAccept, TrMark("hpr", "Medel"));
    notAcc.AddXY(n + 1, static_cast<double>(total) - totalAccept, TrMark("hpr", "Medel"));
}

// Draws the mean predicted deviation and the mean difference from the reference per 2-cm class, by
// dividing the sums by the stem count. It starts at class 6 (12 cm), although the sums begin at
// class 4.
void TPresenter::SpeciesBars() {
    static const TSeriesId names[][2] = {{TSeriesId::SdPine, TSeriesId::SdDeviationPine},
                                         {TSeriesId::SdSpruce, TSeriesId::SdDeviationSpruce},
                                         {TSeriesId::SdOther, TSeriesId::SdDeviationOther}};
    for (int c = 1; c <= maxTrslg; ++c) {
        auto& stdSeries = ws_.Series(names[c - 1][0]);
        auto& devSeries = ws_.Series(names[c - 1][1]);
        for (int d2 = 6; d2 <= maxDiaCl; ++d2)
            for (TChartSeries* series : {&stdSeries, &devSeries}) series->AddCategory(d2, Label2cm(d2));
        for (int d2 = 6; d2 <= maxDiaCl; ++d2) {
            const double no = s_.SumPredNo[c][d2];
            // A class with fewer than ChartMinNo stems keeps its category but gets no bar, so that
            // a handful of stems does not show up as a mean.
            if (!(no >= ChartMinNo)) continue;
            const std::string label = Label2cm(d2);
            stdSeries.AddXY(d2, s_.SumPredStd[c][d2] / no, label);
            devSeries.AddXY(d2, s_.SumPredStdDev[c][d2] / no, label);
        }
    }
}

// Fills the per-group stem table and two bar series per group. The first series and the table
// switch between DBH and volume classes with perDbh_, while the deviation bars stay on DBH classes
// in both modes.
void TPresenter::GroupBars() {
    auto& grid = ws_.sgNoOfStmsPerMachine;
    // The row count is raised here when needed but not lowered.
    grid.SetRowCount(std::max(grid.RowCount(), static_cast<int>(groups_) + 1));
    for (size_t m = 0; m < groups_; ++m) {
        const TGroupSums& g = GroupSums(m);
        const int row = static_cast<int>(m) + 1;
        TChartSeries& machine = ws_.Series(TGroupSeries::Bars, m);
        TChartSeries& machineDev = ws_.Series(TGroupSeries::DeviationBars, m);
        for (int d2 = 4; d2 <= maxDiaCl; ++d2) {
            if (perDbh_) machine.AddCategory(d2, Label2cm(d2));
            machineDev.AddCategory(d2, Label2cm(d2));
            const double no = g.predNo[d2];
            const std::string label = Label2cm(d2);
            if (perDbh_ && no >= ChartMinNo) machine.AddXY(d2, g.predStd[d2] / no, label);
            if (no >= ChartMinNo) machineDev.AddXY(d2, g.predStdDev[d2] / no, label);
            if (perDbh_) {
                // Class 4 is the first one summed and goes to column 1, next to the group name.
                // The table shows a count from the first stem on, whereas the bars need
                // ChartMinNo.
                grid.SetCell(d2 - 3, 0, label);
                if (no > 0) grid.SetNumber(d2 - 3, row, no, {4, 0}, sep_);
            }
        }
        // Every group with stems gets its total; the first row always has one.
        if (perDbh_ && (m == 0 || GroupName(m) != "-")) {
            // The counts are floats built by adding ones, so they are rounded to whole numbers
            // before they are added as integers.
            int64_t total = 0;
            for (int d2 = 4; d2 <= maxDiaCl; ++d2) total += RoundHalfEven(g.predNo[d2]);
            grid.SetCell(28, 0, "Total");
            grid.SetNumber(28, row, total, kWholeFormat, sep_);
        }
        if (!perDbh_) {
            for (int v = 0; v <= maxVolCl; ++v) {
                const double no = g.predNoV[v];
                // Volume classes are 0.05 m3 wide, the inverse of the factor 20 in AddAnalysed, so
                // class 7 is labelled from 0.35.
                const std::string label = Fixed(v / 20.0, 5, 2) + "-";
                machine.AddCategory(v, label);
                if (no >= ChartMinNo) machine.AddXY(v, g.predStdV[v] / no, label);
                grid.SetCell(v + 1, 0, label);
                if (no > 0) grid.SetNumber(v + 1, row, no, {4, 0}, sep_);
            }
        }
        const std::string& name = GroupName(m);
        grid.SetCell(0, row, name);
        machine.SetLegendTitle(name);
        machineDev.SetLegendTitle(name);
    }
    ws_.charts["Chart3"].BottomAxisTitle = perDbh_ ? kAxisDbhClass : kAxisStemVolume;
}

void TPresenter::KeyFigures() {
    auto& grid = ws_.sgKeyFigure;
    ClearStrGrd(grid, 0, 0, grid.ColCount() - 1, grid.RowCount() - 1);
    grid.SetCell(0, 0, GroupHeading(perWeek_));
    grid.SetCell(1, 0, TrMark("hpr", "Avvikelse fr stam utan stamhack (mm)"));
    grid.SetCell(2, 0, TrMark("hpr", "Medelstam"));
    grid.SetRowCount(std::max(grid.RowCount(), static_cast<int>(groups_) + 1));
    for (size_t m = 0; m < groups_; ++m) {
        const int row = static_cast<int>(m) + 1;
        grid.SetCell(0, row, GroupName(m));
        // Groups padded up to the fixed number, and groups without volume, keep their name with
        // blank figures.
        if (m >= r_.keyFigures.size() || !r_.keyFigures[m].hasVolume) continue;
        grid.SetNumber(1, row, r_.keyFigures[m].deviation, {5, 2}, sep_);
        grid.SetNumber(2, row, r_.keyFigures[m].meanStem, {6, 4}, sep_);
    }
}

// Draws one line per group and writes its equation, or the reason for its absence, to the memo.
// Clearing the memo also removes the text that PresentInitialTexts put there.
void TPresenter::TrendLines() {
    ws_.Memo2.clear();
    for (size_t m = 0; m < groups_; ++m) {
        const TTrendFit fit = m < r_.fits.size() ? r_.fits[m] : TTrendFit{0, NAN, NAN};
        const std::string& name = GroupName(m);
        TChartSeries& line = ws_.Series(TGroupSeries::TrendLine, m);
        // A fit of fewer than two DBH values has no line to draw.
        if (fit.Finite()) {
            // Two points are enough for a straight line, and its ends are fixed whatever DBH range
            // was observed. With a = 2 and b = 0.01 it runs from 3 at DBH 100 to 7 at 500.
            line.AddXY(100, fit.a + fit.b * 100);
            line.AddXY(500, fit.a + fit.b * 500);
        }
        line.SetLegendTitle(name);
        // A group without observations has its legend set above but gets no memo line.
        if (fit.count <= 0) continue;
        if (fit.Finite())
            ws_.Memo2.push_back(name + " = " + TrendEquation(fit.a, fit.b, sep_));
        else if (fit.count == 1)
            ws_.Memo2.push_back(name + ": " + Tr("hpr", "för få observationer för en trendlinje"));
        else
            ws_.Memo2.push_back(name + ": " + Tr("hpr", "alla stammar har samma DBH, ingen trendlinje"));
    }
}

// One row per group and week with stems, in the order of the group list and the calendar.
void TPresenter::SeasonTable() {
    // Reads ws_.season, where the cells of a group run parallel to the weeks, so each group needs
    // at least as many cells as there are weeks.
    auto& grid = ws_.sgSeason;
    const TSeasonOverview& season = ws_.season;
    const char* const headers[] = {perWeek_ ? "Machines" : "Machine", "Week", "Stems", "Volume (m3sub)",
                                   "Acceptable volume (m3sub)", "Acceptable (%)",
                                   TrMark("hpr", "Avvikelse fr stam utan stamhack (mm)"), "Mean predicted SD (mm)"};
    for (int c = 0; c < 8; ++c) grid.SetCell(c, 0, headers[c]);
    int row = 0;
    for (const TSeasonRow& group : season.rows)
        for (size_t w = 0; w < season.weeks.size(); ++w) {
            const TSeasonCell& cell = group.cells[w];
            if (cell.Empty()) continue;
            ++row;
            if (row >= grid.RowCount()) grid.SetRowCount(row + 1);
            grid.SetCell(0, row, group.name);
            grid.SetCell(1, row, season.weekLabels[w]);
            grid.SetNumber(2, row, static_cast<double>(cell.stems), kWholeFormat, sep_);
            grid.SetNumber(3, row, cell.volume, {7, 3}, sep_);
            grid.SetNumber(4, row, cell.acceptedVolume, {7, 3}, sep_);
            // The last three figures are optional, and a missing one leaves its cell blank instead
            // of showing zero.
            if (cell.share) grid.SetNumber(5, row, *cell.share, {5, 1}, sep_);
            if (cell.keyFigure) grid.SetNumber(6, row, *cell.keyFigure, {5, 2}, sep_);
            if (cell.meanSd) grid.SetNumber(7, row, *cell.meanSd, {5, 2}, sep_);
        }
    // Trims the table to the rows written, with a minimum of two: three filled cells give four
    // rows, and none leave a blank row under the heading.
    grid.SetRowCount(std::max(2, row + 1));
}

}  // namespace

// The joining text is inserted whatever the sign of b, which comes from the formatted number
// itself.
std::string TrendEquation(double a, double b, char decimalSeparator, const std::string& plus,
                          const std::string& times) {
    return FormatFixed(a, 7, 4, decimalSeparator) + plus + FormatFixed(b, 7, 5, decimalSeparator) + times;
}

void PresentCalcResult(const TCalcResult& result, const TPresentOptions& options, TWorkspace& ws) {
    TPresenter(result, options, ws).Run();
}

// Run writes just the numbers beside these species headings and does not restore the headings, so
// they must be set here beforehand.
void PresentInitialTexts(TWorkspace& ws) {
    ws.sgAntStam.SetCell(1, 0, TrMark("hpr", "Antal stam"));
    ws.sgAntStam.SetCell(0, 1, TrMark("hpr", "Tall"));
    ws.sgAntStam.SetCell(0, 2, TrMark("hpr", "Gran"));
    ws.sgAntStam.SetCell(0, 3, TrMark("hpr", "Övr"));
    ws.Memo2.push_back("Regression lines");
}
