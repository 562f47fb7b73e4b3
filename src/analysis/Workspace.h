#pragma once
// Everything the main window holds, as plain data, and the operations its
// buttons and lists run. The Qt window owns one workspace and shows it; the
// command-line tool owns one and prints it.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/ChartData.h"
#include "analysis/FlatSections.h"
#include "analysis/Grouping.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/ProfileChoice.h"
#include "analysis/SeasonOverview.h"
#include "analysis/SpeciesClass.h"
#include "analysis/Translation.h"
#include "analysis/UserInterface.h"
#include "grid/StrGrid.h"
#include "hpr/HprData.h"
#include "kinds/hqc/ControlMeasurements.h"

// A harvester or a week in the group list.
struct TGroup {
    std::string key;   // the machine key, or the week label
    std::string text;  // as the list shows it: maker, model and user id, or the week label
    bool ticked = true;  // the calculation analyses ticked groups only
};

// The first group whose key equals `key` in any ASCII letter case; -1 when none.
int FindGroup(const std::vector<TGroup>& groups, std::string_view key);

// A file the open button read.
struct TOpenedFile {
    std::string name;          // without its folder
    std::string machine;       // maker, model and user id, as the group list shows them
    std::string creationDate;  // as the file states it
    size_t stems = 0;          // the stems it added
    bool controlMeasurements = false;  // an hqc file: its stems are in controls.data, not hprData
};

// A file an open did not read, or stopped at, and why.
struct TRefusedFile {
    std::string name;  // without its folder
    std::string reason;
};

// One group's results as a summary reads them (only groups with stems).
struct TGroupSummary {
    std::string key;  // machine key or week label
    std::string name;
    int stems = 0;
    double volume = 0;          // m3sub
    double acceptedVolume = 0;  // m3sub of the stems with an acceptable predicted SD
    std::optional<double> keyFigure;            // mm, when the group has volume
    std::optional<std::array<double, 2>> trend;  // a and b of predicted SD = a + b·DBH
};

struct TUpDown {
    int position = 0;
    int max = 100;  // the control's default before the first open
};

struct TFlatSettings;
struct TFileReadAhead;
struct TFileKindDecl;
// What one click of the open button carries from file to file (OpenFiles.cpp).
struct TOpenRun;
struct TCalcResult;

class TWorkspace {
public:
    explicit TWorkspace(IUserInterface& ui);
    ~TWorkspace();
    TWorkspace(const TWorkspace&) = delete;
    TWorkspace& operator=(const TWorkspace&) = delete;

    // ---- data --------------------------------------------------------------
    THprData hprData;
    // Control measurements opened beside the production files, and their figures.
    TControlMeasurementState controls;  // of the hqc files opened

    // Files one open reads at the same time: 0 as many as there are cores, 1
    // one after the other. Every count gives the same result.
    unsigned openWorkers = 0;
    // A file at least this large is read in parts, one per worker, when it is
    // the only file read at the time. Every size gives the same result.
    size_t openSplitBytes = size_t{16} << 20;
    // The files of the last open that were read in turn where they could
    // have been read ahead or in parts, each as "file: reason". The result is
    // the same; this tells where the cores went unused.
    std::vector<std::string> openInTurn;

    // The harvesters or weeks of the open files, in the order first met.
    std::vector<TGroup> groups;

    TGrouping grouping = TGrouping::Harvester;
    bool PerWeek() const { return grouping == TGrouping::Week; }
    std::vector<std::string> GroupKeys() const;
    bool RadioGroup1Enabled = true;
    bool flagChangeGrouping = true;

    // The settings, declared with their defaults in the settings catalogue
    // (SettingsCatalogue.h); texts verbatim as typed.
    std::string lbledtStartH;
    std::string lbledtMinDia;
    std::string lbledtMaxDBH;
    std::string edtUpperLimitFactor;
    std::string edtUpperLimitIntercept;
    // Limits of the control measurements: diameter within ±limit mm, length
    // deviation within low…high cm.
    std::string edtHqcDiameterLimit;
    std::string edtHqcLengthLow;
    std::string edtHqcLengthHigh;
    // When a class of the control deviations calls for a correction: its mean
    // beyond the threshold (diameter mm, length cm), with at least this many points.
    std::string edtHqcDiaThreshold;
    std::string edtHqcLenThreshold;
    std::string edtHqcMinPoints;
    // What a stem without an "Average" profile is analysed on.
    TProfileFallback ProfileFallback = TProfileFallback::None;
    // Species names that join the pine and spruce classes.
    TSpeciesLists speciesLists;
    // The interface language: "Default" (the program's own texts) or "English".
    std::string Language = "Default";
    // CSV text cells that a spreadsheet would run as formulas get a leading "'".
    bool csvQuoteFormulaTexts = false;

    // Selection inputs of the left panel and the per-machine page.
    std::array<bool, 3> chkbxSpecies{true, true, true};  // classes 1, 2, 3
    double DatePickStart = 0;  // date-time values
    double DatePickEnd = 0;
    bool rbtnDBH = true;  // rbtnVol is its opposite
    bool rbtnVol() const { return !rbtnDBH; }

    // The files read since the last "Reset", in order.
    std::vector<TOpenedFile> openedFiles;

    // The files the opens since the last "Reset" did not read, in order, and
    // every text those opens showed the user.
    std::vector<TRefusedFile> refusedFiles;
    std::vector<std::string> openNotices;

    // What the last calculation covered: the first and last harvest date of
    // the stems that passed the selection (unset when none did), and when it
    // ran (seconds since 1970).
    std::optional<std::array<double, 2>> dataPeriod;
    long long calculatedAt = 0;
    std::vector<TGroupSummary> groupSummaries;
    // The weeks of the last calculation's week charts, in their order, as
    // labels with their year ("2024 V. 7").
    std::vector<std::string> weekLabels;
    // Every group's stems per week of the last calculation (the season page).
    TSeasonOverview season;

    // Memos as lines.
    std::vector<std::string> Memo1;
    std::vector<std::string> Memo2;
    // What each file of the last open brought, beside the log.
    std::vector<TFileAccount> fileAccount;

    // Grids, series and chart titles by name, one for every declaration of
    // the output catalogue (OutputCatalogue.h).
    std::map<std::string, TStringGrid> grids;
    std::map<std::string, TChartSeries> series;
    std::map<std::string, TChartTitles> charts;
    TStringGrid& Grid(const std::string& name);
    const TStringGrid& Grid(const std::string& name) const;
    TStringGrid& Grid(TGridId id) { return Grid(Outputs().Grid(id).name); }
    const TStringGrid& Grid(TGridId id) const { return Grid(Outputs().Grid(id).name); }
    TChartSeries& Series(TSeriesId id) { return Series(Outputs().Series(id).name); }
    const TChartSeries& Series(TSeriesId id) const { return Series(Outputs().Series(id).name); }
    TChartSeries& Series(TGroupSeries kind, size_t group) { return Series(GroupSeriesName(kind, group)); }
    // Series are kept for every group of the list, and for at least six.
    size_t GroupSeriesCount() const;
    // The catalogue's series as this workspace has them: every group's.
    std::vector<TSeriesDecl> SeriesDecls() const { return Outputs().SeriesFor(GroupSeriesCount()); }
    std::vector<TSeriesDecl> SeriesOf(const std::string& chart) const {
        return Outputs().SeriesOf(chart, GroupSeriesCount());
    }
    TChartSeries& Series(const std::string& name);
    const TChartSeries& Series(const std::string& name) const;
    // Memo1 or Memo2 by name.
    const std::vector<std::string>& Memo(const std::string& name) const;
    // Whether outputs of this source are shown (and printed, exported): those
    // of the control measurements only while hqc files are open.
    bool Shows(TOutputSource source) const;

    // The grids the core fills, by their names.
    TStringGrid& sgData;
    TStringGrid& sgDataTriangle;
    TStringGrid& sgAntStam;
    TStringGrid& sgMeanStemVol;
    TStringGrid& sgNoOfStmsPerMachine;
    TStringGrid& sgKeyFigure;
    TStringGrid& sgSeason;

    // Texts the grouping mode changes.
    std::string lblGrpCategory = TrMark("hpr", "Harvester/Skördare:");
    std::map<std::string, std::string> tabCaptions;  // TabSheet name -> caption

    TUpDown UpDown1;
    bool bttnCalculateEnabled = false;
    bool bttnResetEnabled = false;
    bool AscendingOrder = false;
    int nStemsWithoutDiamVector = 0;

    // Decimal separator of displayed numbers: the user's locale in the
    // windows, "." for the command-line tool.
    char decimalSeparator = '.';

    // A calculation of the files now open ran without an error: what the
    // exports would write belongs to them.
    bool resultsCurrent = false;
    // Why the workbook or the report cannot be written now; empty when they can.
    std::string ExportRefusal() const;
    // The numbers behind the outputs of the last "Run calculation"; null
    // before the first and after "Reset".
    std::shared_ptr<const TCalcResult> lastCalc;

    // Text of the error that ended the last operation, empty when none.
    std::string lastError;
    // The first file the last open did not read because it was cancelled;
    // empty when it ran to its end.
    std::string openStoppedAt;
    // What the last open read and what not, for the status line.
    std::string openSummary;
    bool openCancelled = false;

    // ---- operations --------------------------------------------------------
    // "Open hpr-files..": the files chosen in the dialog, or nullopt when
    // the dialog was cancelled.
    void bttnOpenClick(const std::optional<std::vector<std::string>>& chosenFiles);
    // Flat sections and triangle areas of every stem, the triangle grid of
    // the first stem and the browser range.
    void CalculateStemTriangleArea(THprData& myMachine);
    // "Run calculation".
    void bttnCalculateClick();
    // The control-measurement figures of controls.data with the current settings
    // and grouping, onto their page; an unreadable setting ends it with an error.
    void CalculateControlMeasurements();
    // The class charts of the calibration page for the group at `index` into
    // controls.result.groups (one past them: all stems); another index shows the first.
    void ShowControlClasses(int index);
    // That group's figures; null when there is none.
    const THqcFigures* ControlClassGroup(int index) const;
    // "Reset".
    void bttnResetClick();
    // A click on the grouping radio group.
    void RadioGroup1Click(TGrouping chosen);
    // A click in the group list, after the ticks in `groups` changed.
    void CheckListBoxMachineNameClick();
    // The browser after UpDown1.position moved.
    void UpDown1Click();
    // Steps the browser to `position` as clicks would, clamped to its range.
    void BrowseTo(int position);
    // A double click on a cell of the season page: the row's group(s) alone
    // ticked and the dates narrowed to when the cell's stems were harvested,
    // then calculated, so every page shows that harvester's week. Nothing
    // happens on an empty cell.
    void SeasonDrillDown(size_t row, size_t week);
    // Back to the ticks and dates from before the first drill-down, calculated.
    void SeasonWholeSeason();
    bool SeasonDrilled() const { return seasonReturn_.has_value(); }
    // A click on header cell `col` of sgData or sgDataTriangle.
    void sgDataFixedCellClick(TStringGrid& grid, int col);
    // The two copy buttons: the clipboard text.
    std::string bttnCopyRawDataText() const;
    std::string bttnCopyRawTrianlgeText() const;

    IUserInterface& ui() { return ui_; }

    // Start height and minimum diameter as whole numbers; throws EConvertError
    // naming the field when a text is not one.
    TFlatSettings ReadFlatSettings() const;

private:
    // The file kinds' rows run their kind's reader and reset.
    friend const TFileKindDecl& ProductionKind();
    friend const TFileKindDecl& ControlMeasurementKind();

    void OpenFiles(const std::vector<std::string>& files, TOpenRun& run);
    // The status line's account of an open: files chosen, read and not read.
    void SummariseOpen(size_t chosen, size_t read, const TOpenRun& run);
    // Names each species group whose selection class and chart class differ.
    void NoteSpeciesClasses();
    void OpenOneFile(const std::string& path, TOpenRun& run, TFileReadAhead* ahead);
    void OpenHqcFile(const std::string& path);
    // The analyses of the file kinds whose files are open (FileKinds.h).
    void AnalyseOpenKinds();
    // The outputs of `source` as before anything filled them.
    void ClearOutputs(TOutputSource source);
    // Reset's part of the calculation's outputs beyond the raw-data grid and the series.
    void ClearFiguresOfCalculation();
    void AddGroupEntry();
    void RemoveDuplicateGroups();
    void StemTriangleAreas(THprData& myMachine);
    // The texts of the settings that take effect when files are opened.
    std::vector<std::string> OpenSettingsTexts() const;
    // Working profiles and flat sections of every stem again, with the
    // settings as they are now.
    void ReanalyseStems();
    void ShowFirstStemTriangles(const TStem& stem, const TFlatSettings& settings);
    void SetUpDownMax(int max);
    // The series of the groups, one set for each of GroupSeriesCount().
    void SizeGroupSeries();
    // groupSummaries and weekLabels from a calculation's result.
    void SummariseGroups(const TCalcResult& result);

    // The ticks of the group list, and ticking them; both lists alike.
    std::vector<bool> GroupTicks() const;
    void TickGroups(const std::vector<bool>& ticks);

    IUserInterface& ui_;
    // What the whole-season button returns to: the ticks and dates before the first drill-down.
    struct TSeasonReturn {
        std::vector<bool> ticks;
        double start = 0;
        double end = 0;
    };
    std::optional<TSeasonReturn> seasonReturn_;
    // The open settings the stems were last analysed with; empty before an open analysed any.
    std::vector<std::string> appliedAtOpen_;
    // The first stems that have their working profile and were analysed with
    // appliedAtOpen_, and what their analysis found.
    size_t analysedStems_ = 0;
    std::vector<TStemAnalysisLog> stemLogs_;
};

