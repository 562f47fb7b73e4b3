/*
 * Holds the state behind the main window and carries out its clicks: changing the grouping,
 * calculating, resetting, and narrowing the view to one week of the season and back. The output
 * catalogue decides which grids, series and charts exist; the constructor makes them, and later
 * code looks them up by name. bttnCalculateClick is the centre: it gathers settings and selection,
 * keeps the result and hands it to the presenter, and both the tick clicks and the season clicks
 * end in it. Whether that run ended without an error is left in resultsCurrent, on which
 * ExportRefusal decides.
 */
#include "analysis/Workspace.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <memory>
#include <stdexcept>

#include "analysis/CalcPresenter.h"
#include "analysis/CalcResult.h"
#include "analysis/FileKinds.h"
#include "analysis/FlatSections.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/Translation.h"
#include "grid/GridOperations.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/Errors.h"
#include "hpr/PlainText.h"

namespace {

// Runs in the constructor's initializer list, because the grid reference members bind to elements
// of this map and need them to exist already.
std::map<std::string, TStringGrid> CatalogueGrids() {
    std::map<std::string, TStringGrid> grids;
    for (const TGridDecl& g : Outputs().grids)
        grids.try_emplace(g.name, g.name, g.colCount, g.rowCount, g.defaultColWidth);
    return grids;
}

// Deduces a const or a mutable reference from the map it is given, so one body serves both
// overloads of each lookup. An unknown name throws instead of adding an empty entry, as operator[]
// would.
template <typename Map>
auto& Find(Map& map, const std::string& name, const char* what) {
    auto it = map.find(name);
    if (it == map.end()) throw std::logic_error(std::string("no ") + what + " named " + name);
    return it->second;
}

}  // namespace

int FindGroup(const std::vector<TGroup>& groups, std::string_view key) {
    for (size_t k = 0; k < groups.size(); ++k)
        if (EqualsIgnoringAsciiCase(groups[k].key, key)) return static_cast<int>(k);
    return -1;
}

// The references rely on grids being declared before them, since members are initialised in
// declaration order. They stay valid because std::map never moves its elements; erasing a grid or
// replacing the map would leave them dangling.
TWorkspace::TWorkspace(IUserInterface& ui)
    : grids(CatalogueGrids()),
      sgData(Grid(TGridId::RawData)),
      sgDataTriangle(Grid(TGridId::Triangles)),
      sgAntStam(Grid(TGridId::StemsPerSpecies)),
      sgMeanStemVol(Grid(TGridId::MeanStemVolumePerWeek)),
      sgNoOfStmsPerMachine(Grid(TGridId::StemsPerGroupAndClass)),
      sgKeyFigure(Grid(TGridId::KeyFigures)),
      sgSeason(Grid(TGridId::Season)),
      ui_(ui) {
    SetDefaultSettings(*this);
    DatePickStart = EncodeDateTime(2010, 10, 5);
    DatePickEnd = NowDateTime();

    const TOutputCatalogue& outputs = Outputs();
    // operator[] creates the entries here; Series() would throw for a name not yet in the map.
    for (const TSeriesDecl& s : outputs.series) series[s.name].SetTitle(s.title);
    for (const TChartDecl& c : outputs.charts) charts[c.name] = c.titles;
    for (const TPageDecl& p : outputs.pages) tabCaptions[p.name] = PageCaption(p, false);
    PresentInitialTexts(*this);
    // Has to follow the loops above: ClearOutputs looks series up with Series(), which throws
    // until they have been created.
    for (const TFileKindDecl& kind : FileKinds())
        if (kind.outputs) ClearOutputs(*kind.outputs);
}

TWorkspace::~TWorkspace() = default;

TStringGrid& TWorkspace::Grid(const std::string& name) { return Find(grids, name, "grid"); }
const TStringGrid& TWorkspace::Grid(const std::string& name) const { return Find(grids, name, "grid"); }
TChartSeries& TWorkspace::Series(const std::string& name) { return Find(series, name, "chart series"); }
const TChartSeries& TWorkspace::Series(const std::string& name) const { return Find(series, name, "chart series"); }

const std::vector<std::string>& TWorkspace::Memo(const std::string& name) const {
    if (name == "Memo1") return Memo1;
    if (name == "Memo2") return Memo2;
    throw std::logic_error("no memo named " + name);
}

bool TWorkspace::Shows(TOutputSource source) const {
    for (const TFileKindDecl& kind : FileKinds())
        if (kind.outputs == source) return kind.loaded(*this);
    // A source that no file kind claims does not depend on open files, so it is shown.
    return true;
}

void TWorkspace::AnalyseOpenKinds() {
    for (const TFileKindDecl& kind : FileKinds())
        if (kind.analyse && kind.loaded(*this)) kind.analyse(*this);
}

void TWorkspace::ClearOutputs(TOutputSource source) {
    const TOutputCatalogue& outputs = Outputs();
    for (const TGridDecl& g : outputs.grids) {
        if (g.source != source) continue;
        TStringGrid& grid = Grid(g.name);
        // Starts at row 0, so the heading cells are emptied too, unlike the clearing of the raw
        // data in Reset.
        ClearStrGrd(grid, 0, 0, grid.ColCount() - 1, grid.RowCount() - 1);
        grid.SetRowCount(2);
    }
    for (const TSeriesDecl& s : outputs.series)
        if (outputs.SourceOf(s) == source) Series(s.name).Clear();
    for (const TChartDecl& c : outputs.charts)
        if (c.source == source) charts[c.name] = c.titles;
}

// While flagChangeGrouping is false, the first click explains why the change is refused and locks
// the control, so further clicks return silently. Only the texts change here; the figures wait for
// the next calculation.
void TWorkspace::RadioGroup1Click(TGrouping chosen) {
    if (!RadioGroup1Enabled) return;  // a disabled group takes no clicks
    lastError.clear();
    if (!flagChangeGrouping) {
        ui_.ShowMessage("Application must be \"Reset\" to change between week and machine!");
        // The grouping stays; the control locks until Reset.
        RadioGroup1Enabled = false;
        return;
    }
    grouping = chosen;
    const bool week = PerWeek();
    lblGrpCategory = week ? TrMark("hpr", "Weeks/Veckor") : TrMark("hpr", "Harvester/Skördare");
    const std::string groupWord = week ? "Week " : "Machine ";
    // Series with group 0 belong to no single group and keep their legend. Group 3 becomes "Week
    // 3" or "Machine 3".
    for (const TSeriesDecl& s : Outputs().SeriesFor(GroupSeriesCount()))
        if (s.group > 0) Series(s.name).SetLegendTitle(groupWord + std::to_string(s.group));
    for (const TPageDecl& p : Outputs().pages)
        if (p.groupCaption) tabCaptions[p.name] = PageCaption(p, week);
}

void TWorkspace::bttnResetClick() {
    lastError.clear();
    openStoppedAt.clear();
    openSummary.clear();
    openCancelled = false;
    flagChangeGrouping = true;
    RadioGroup1Enabled = true;
    openedFiles.clear();
    lastCalc.reset();
    refusedFiles.clear();
    openNotices.clear();
    dataPeriod.reset();
    groupSummaries.clear();
    weekLabels.clear();
    season = {};
    seasonReturn_.reset();
    bttnCalculateEnabled = false;
    bttnResetEnabled = false;
    // From row 1 on, so the heading row of both grids stays.
    for (TStringGrid* grid : {&sgData, &sgDataTriangle})
        ClearStrGrd(*grid, 0, 1, grid->ColCount() - 1, grid->RowCount() - 1);
    ClearFiguresOfCalculation();
    for (auto& [name, s] : series) s.Clear();
    // The list must be empty before the series are sized: GroupSeriesCount() then falls back to
    // its minimum, and the sets added for further groups are erased.
    groups.clear();
    SizeGroupSeries();
    for (const TFileKindDecl& kind : FileKinds()) kind.reset(*this);
    resultsCurrent = false;
    // Left empty, this keeps the next calculation from taking the settings as changed and
    // analysing stems again.
    appliedAtOpen_.clear();
    analysedStems_ = 0;
    stemLogs_.clear();
}

void TWorkspace::ClearFiguresOfCalculation() {
    // The small result grids at their size and with their headings as at
    // start, the charts' titles and the trend equations: they tell of the
    // files Reset forgets.
    for (const TGridDecl& g : Outputs().grids) {
        // The raw-data grid is recognised by its address and skipped; Reset has already emptied
        // its data rows and leaves its size and headings alone.
        if (g.source != TOutputSource::Calculation || &Grid(g.name) == &sgData) continue;
        TStringGrid& grid = Grid(g.name);
        ClearStrGrd(grid, 0, 0, grid.ColCount() - 1, grid.RowCount() - 1);
        grid.SetColCount(g.colCount);
        grid.SetRowCount(g.rowCount);
    }
    for (const TChartDecl& c : Outputs().charts)
        if (c.source == TOutputSource::Calculation) charts[c.name] = c.titles;
    Memo2.clear();
    // Comes after the clearing, which begins at row 0 and would wipe any headings written before
    // it.
    PresentInitialTexts(*this);
}

void TWorkspace::CheckListBoxMachineNameClick() {
    bttnCalculateClick();
}

// The toggle starts false and flips before sorting, so the first click passes true. A click on
// column 2 and then one on column 5 therefore sort in opposite directions. A column outside the
// grid returns before the flip and leaves the direction as it was.
void TWorkspace::sgDataFixedCellClick(TStringGrid& grid, int col) {
    if (col < 0 || col >= grid.ColCount()) return;
    // One direction toggle for every column of both grids.
    AscendingOrder = !AscendingOrder;
    SortingStringGrid(grid, col, AscendingOrder);
}

void TWorkspace::bttnCalculateClick() {
    const TBusyScope busy(ui());
    lastError.clear();
    // Dropped before anything can throw, so a run that fails early does not leave the previous
    // result behind as the current one.
    lastCalc.reset();
    // The decimal comma of the two limit fields is shown as the point it reads as.
    edtUpperLimitFactor = DecimalPointed(edtUpperLimitFactor);
    edtUpperLimitIntercept = DecimalPointed(edtUpperLimitIntercept);
    try {
        // Settings that take effect at open and changed since: the stems
        // again with them, as Reset and a new open would give.
        if (!appliedAtOpen_.empty() && !hprData.stem.empty() && OpenSettingsTexts() != appliedAtOpen_)
            ReanalyseStems();
        // A Max DBH that is no whole number would select no stem: refused, as
        // the start height is.
        SettingInteger(*this, "lbledtMaxDBH");
        const TCalcSettings settings = ReadCalcSettings(lbledtMaxDBH, edtUpperLimitFactor, edtUpperLimitIntercept);
        const TCalcSelection selection{groups, PerWeek(), DatePickStart, DatePickEnd, chkbxSpecies, speciesLists};
        // Must precede the presenting, since looking up the series of a group that has none yet
        // throws.
        SizeGroupSeries();
        const auto result = std::make_shared<TCalcResult>(Calculate(hprData, selection, settings, ui()));
        lastCalc = result;
        season = SeasonOverview(*result, PerWeek());
        PresentCalcResult(*result, {decimalSeparator, rbtnDBH, PerWeek()}, *this);
        dataPeriod = result->harvestPeriod;
        SummariseGroups(*result);
        calculatedAt = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
        // An error carried inside the result is raised only now, after the figures have been
        // presented and summarised. It then takes the same path as a thrown one: lastError is set
        // and the box shown, while lastCalc keeps the result.
        if (result->error) throw EConvertError(*result->error);
    } catch (const std::exception& e) {
        lastError = e.what();
        ui().ShowError(lastError);
    }
    // Runs even when the calculation above failed, as the other kinds have figures of their own.
    // lastError is read only afterwards, so an error recorded there also keeps resultsCurrent
    // false.
    AnalyseOpenKinds();
    resultsCurrent = lastError.empty();
}

void TWorkspace::SummariseGroups(const TCalcResult& result) {
    groupSummaries.clear();
    weekLabels.clear();
    for (const auto& [key, week] : result.sums.weeks)
        if (week.HasVolume())
            weekLabels.push_back(SeasonWeekLabel(week.labelYear, key.week));
    // m is the same group in sums.groups, groupNames, keyFigures and fits.
    for (size_t m = 0; m < result.sums.groups.size(); ++m) {
        const TGroupTotals& totals = result.sums.groups[m].totals;
        // Skipped groups leave no gap: if group 1 of 0, 1 and 2 has no stems, group 2 becomes
        // summary 1. Match summaries to groups by key, not by position.
        if (totals.stems == 0) continue;
        TGroupSummary& g = groupSummaries.emplace_back();
        if (m < groups.size()) g.key = groups[m].key;  // the calculation's group m
        g.name = result.groupNames[m];
        g.stems = totals.stems;
        g.volume = totals.volume;
        g.acceptedVolume = totals.acceptedVolume;
        // Left unset without volume, so a missing key figure cannot be mistaken for a deviation of
        // 0. The trend below is likewise set only for a fit with points and finite coefficients.
        if (result.keyFigures[m].hasVolume) g.keyFigure = result.keyFigures[m].deviation;
        if (result.fits[m].count > 0 && result.fits[m].Finite())
            g.trend = std::array<double, 2>{result.fits[m].a, result.fits[m].b};
    }
}

std::vector<std::string> TWorkspace::GroupKeys() const {
    std::vector<std::string> keys;
    for (const TGroup& group : groups) keys.push_back(group.key);
    return keys;
}

std::vector<bool> TWorkspace::GroupTicks() const {
    std::vector<bool> ticks;
    for (const TGroup& group : groups) ticks.push_back(group.ticked);
    return ticks;
}

void TWorkspace::TickGroups(const std::vector<bool>& ticks) {
    // Groups beyond the end of ticks are unticked: with three groups, {true, false} gives true,
    // false, false. Surplus ticks are ignored.
    for (size_t i = 0; i < groups.size(); ++i) groups[i].ticked = i < ticks.size() && ticks[i];
}

void TWorkspace::SeasonDrillDown(size_t row, size_t week) {
    if (row >= season.rows.size() || week >= season.weeks.size()) return;
    const TSeasonRow& shown = season.rows[row];
    const TSeasonCell& cell = shown.cells[week];
    // Written as a negated <= so that a date that is NaN is refused as well as a reversed pair.
    if (cell.Empty() || !(cell.firstHarvest <= cell.lastHarvest)) return;
    // Saved by the first drill-down only. Going from one cell straight to another keeps the
    // original ticks and dates, not those of the first cell.
    if (!seasonReturn_) seasonReturn_ = TSeasonReturn{GroupTicks(), DatePickStart, DatePickEnd};
    // A week is that of its files' creation, whose stems may have been
    // harvested weeks before: the dates are those of the cell's first and
    // last stem, so the other pages show the cell's stems and no others. A
    // second to spare on each side, as the window's date fields round them.
    constexpr double second = 1.0 / (24 * 60 * 60);
    DatePickStart = cell.firstHarvest - second;
    DatePickEnd = cell.lastHarvest + second;
    // A row of several groups (every week's) ticks those with stems that week.
    const auto hasStems = [&](size_t m) {
        // The cell is already known not to be empty, so a row of one group needs no lookup.
        if (shown.groups.size() == 1) return true;
        if (!lastCalc || m >= lastCalc->sums.groups.size()) return false;
        const auto& cells = lastCalc->sums.groups[m].cells;
        const auto it = cells.find(season.weeks[week]);
        return it != cells.end() && it->second.analysed > 0;
    };
    std::vector<bool> ticks(groups.size(), false);
    for (size_t m : shown.groups)
        if (m < ticks.size()) ticks[m] = hasStems(m);
    TickGroups(ticks);
    // Has to stay last: the calculation assigns season and lastCalc anew, after which shown and
    // cell no longer refer to valid rows.
    bttnCalculateClick();
}

void TWorkspace::SeasonWholeSeason() {
    if (!seasonReturn_) return;
    TickGroups(seasonReturn_->ticks);
    DatePickStart = seasonReturn_->start;
    DatePickEnd = seasonReturn_->end;
    // Cleared so that SeasonDrilled() turns false and the next drill-down saves the ticks and
    // dates afresh.
    seasonReturn_.reset();
    bttnCalculateClick();
}

size_t TWorkspace::GroupSeriesCount() const {
    return std::max<size_t>(kFixedGroupSeries, groups.size());
}

// Brings the series map in line with the group count: missing series are added with their titles,
// existing ones keep their points and legends, and those no longer wanted are erased. With a
// minimum of six, a list of eight groups adds the sets for 7 and 8, and an emptied list removes
// them again. References to erased series become invalid.
void TWorkspace::SizeGroupSeries() {
    const std::string groupWord = std::string(GroupHeading(PerWeek())) + " ";
    std::set<std::string> wanted;
    for (const TSeriesDecl& s : Outputs().SeriesFor(GroupSeriesCount())) {
        wanted.insert(s.name);
        if (series.count(s.name)) continue;
        TChartSeries& added = series[s.name];
        added.SetTitle(s.title);
        added.SetLegendTitle(groupWord + std::to_string(s.group));
    }
    std::erase_if(series, [&wanted](const auto& entry) { return !wanted.count(entry.first); });
}

// A run that fails while reading its settings can leave earlier figures on the grids;
// resultsCurrent is false then, so they are refused too.
std::string TWorkspace::ExportRefusal() const {
    if (resultsCurrent) return {};
    return "Nothing to export yet: \"Run calculation\" for the files now open first.";
}

std::string TWorkspace::bttnCopyRawDataText() const { return CopyAllStrGrd(sgData, decimalSeparator); }

std::string TWorkspace::bttnCopyRawTrianlgeText() const { return CopyAllStrGrd(sgDataTriangle, decimalSeparator); }


