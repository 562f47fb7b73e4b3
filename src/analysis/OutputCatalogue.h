#pragma once
// Every output of the main window, declared once: its pages, grids, memos,
// charts and chart series, with their names, texts and style hints. The
// workspace creates its grids and series from it, the window builds its pages
// and charts from it, the command-line tool and the exporters list it.
//
// Adding a chart: declare it in kCharts (OutputCatalogue.cpp) with the page it
// sits on and its titles, declare its series in kSeries with the chart's name,
// and compute their points in the presenter (CalcPresenter.cpp). Nothing else
// changes: the window draws it on its page, the command-line tool prints it.
// Adding a grid: declare it in kGrids and fill it in the presenter.
// Adding a page: declare it in kPages with a layout the window knows.

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ChartData.h"
#include "analysis/Translation.h"

// Handles of the outputs the code fills, so that it names each by what it
// holds; the catalogue gives each its declaration and its name (the one the
// window's controls and the JSON carry).
enum class TGridId {
    None,
    RawData,
    StemsPerSpecies,
    MeanStemVolumePerWeek,
    StemsPerGroupAndClass,
    KeyFigures,
    Season,
    Triangles,
    ControlPerGroup,
    ControlStems,
};

enum class TSeriesId {
    None,  // a per-group series (TGroupSeries) or one addressed by its chart
    ScatterPine,
    ScatterSpruce,
    ScatterOther,
    LimitLine,
    ReferenceLine,
    AcceptedPerDbh,
    NotAcceptedPerDbh,
    VolumePerDbh,
    AcceptedPerWeek,
    NotAcceptedPerWeek,
    VolumePerWeek,
    SdPine,
    SdSpruce,
    SdOther,
    SdDeviationPine,
    SdDeviationSpruce,
    SdDeviationOther,
    ControlSd,
    ControlOneToOne,
    ControlShare,
};

// What fills an output.
enum class TOutputSource {
    Calculation,  // "Run calculation"
    Browser,      // the triangle browser
    Log,          // messages of opening and calculating
    ControlMeasurements,  // control-measurement (hqc) files: shown only while some are open
};

// How a page arranges its outputs.
enum class TPageLayout {
    Stacked,     // charts, then grids and memos below them
    Beside,      // charts, with a column of grids and memos on the right
    Split,       // the first chart beside the second (grids below it), with a movable divider
    Controls,    // the window lays the page out around its own controls
    Row,         // charts side by side, grids and memos below them
};

struct TPageDecl {
    std::string name;
    std::string caption;  // with groupCaption: the caption before "machine" or "week"
    TPageLayout layout = TPageLayout::Stacked;
    bool groupCaption = false;
    TOutputSource source = TOutputSource::Calculation;  // ControlMeasurements: shown only with hqc files
};

struct TGridDecl {
    TGridId id = TGridId::None;
    std::string name;
    std::string page;
    int colCount = 5;
    int rowCount = 5;
    int defaultColWidth = 64;
    TOutputSource source = TOutputSource::Calculation;
    std::string sheet;  // its name in a workbook or a CSV file (see SheetName)
};

struct TMemoDecl {
    std::string name;
    std::string page;
    TOutputSource source = TOutputSource::Calculation;
};

struct TChartDecl {
    std::string name;
    std::string page;
    int place = 0;                // order on its page: 0 first (left or top)
    TChartTitles titles;          // before the first calculation
    std::string resultTitle;      // the title once a calculation ran; empty: titles.Title stays
    std::optional<std::pair<double, double>> fixedYRange;  // else the axis follows the values
    bool signedY = false;  // deviations: the axis follows the values on both sides of zero, zero drawn
    bool legendShown = true;
    std::string emptyHint;        // what would fill the chart when it is blank
    TOutputSource source = TOutputSource::Calculation;  // of the chart and its series
    std::string sheet;  // its name in a workbook or a CSV file (see SheetName)
    // For printed pages: the bottom axis's unit (added when its title names
    // none) and the left axis's title with its unit.
    std::string bottomUnit;
    std::string leftAxis;
    // What the series' values are, with the unit, where the left axis shows
    // something else (bars stacked to 100 % show shares of volumes).
    std::string values;
};

// Segments: the points taken in pairs, each pair a line of its own (interval
// bars, limits).
enum class TSeriesKind { Points, Lines, Bars, PercentBars, Segments };
enum class TMarker { Default, DiagonalCross, Cross, HollowSquare };
enum class TLineStyle { Solid, Dot, Dash, DashDot, DashDotDot };
// How a bar is filled: a colour used again for a further group is hatched.
enum class TFill { Solid, Hatched, CrossHatched };

struct TRgb {
    int r = -1, g = 0, b = 0;  // r < 0: the view's own colour
    bool Valid() const { return r >= 0; }
};

struct TSeriesStyle {
    TRgb color;
    TMarker marker = TMarker::Default;
    int lineWidth = 0;  // 0: the view's own width
    TLineStyle lineStyle = TLineStyle::Solid;
    TFill fill = TFill::Solid;
};

struct TSeriesDecl {
    TSeriesId id = TSeriesId::None;
    std::string name;
    std::string chart;
    TSeriesKind kind = TSeriesKind::Points;
    std::string title;
    int group = 0;  // from 1: the series of that group (machine or week); 0: none
    TSeriesStyle style;
};

// The colours the declarations name.
inline constexpr TRgb kRed{255, 0, 0};
inline constexpr TRgb kLime{0, 255, 0};
inline constexpr TRgb kGreen{0, 160, 0};
inline constexpr TRgb kOrange{255, 140, 0};
inline constexpr TRgb kDarkRed{128, 0, 0};
inline constexpr TRgb kGray{128, 128, 128};
inline constexpr TRgb kBlue{0, 90, 200};

// For a reader of a workbook or a printed page: a chart's sheet name (what it
// shows, in the words of its page and title) and the units of its axes.
struct TChartDescription {
    const char* chart;
    const char* sheet;
    const char* bottomUnit;  // added to the bottom axis's title where it names none
    const char* leftAxis;    // the left axis's title with its unit
};
void DescribeCharts(std::vector<TChartDecl>& charts, std::initializer_list<TChartDescription> descriptions);

// The outputs a file kind declares in its module (src/kinds/<type>/): its
// pages come after the production files' and before the window's own, its
// grids, charts and series after theirs.
struct TKindOutputs {
    std::vector<TPageDecl> pages;
    std::vector<TGridDecl> grids;
    std::vector<TChartDecl> charts;  // with their sheet names and units
    std::vector<TSeriesDecl> series;
};
TKindOutputs ControlMeasurementOutputs();

struct TOutputCatalogue {
    std::vector<TPageDecl> pages;    // in the order the window shows them
    std::vector<TGridDecl> grids;    // in the order the command-line tool prints them
    std::vector<TMemoDecl> memos;
    std::vector<TChartDecl> charts;  // Chart1 to Chart10, then those of the control measurements
    std::vector<TSeriesDecl> series; // in legend order within each chart, those of six groups

    // Every series for `groups` groups: the per-group ones for each group,
    // and for at least six.
    std::vector<TSeriesDecl> SeriesFor(size_t groups) const;
    std::vector<TSeriesDecl> SeriesOf(const std::string& chart, size_t groups) const;

    const TChartDecl* Chart(const std::string& name) const;
    const TGridDecl& Grid(TGridId id) const;
    const TSeriesDecl& Series(TSeriesId id) const;
    std::vector<const TSeriesDecl*> SeriesOf(const std::string& chart) const;
    std::vector<const TChartDecl*> ChartsOn(const std::string& page) const;  // by place
    std::vector<const TGridDecl*> GridsOn(const std::string& page) const;
    std::vector<const TMemoDecl*> MemosOn(const std::string& page) const;
    // A chart of bars has a category axis; the others plot x against y.
    bool IsBarChart(const std::string& chart) const;
    // What fills a series: that of its chart.
    TOutputSource SourceOf(const TSeriesDecl& series) const;
};

const TOutputCatalogue& Outputs();

// The series drawn once per group.
enum class TGroupSeries {
    Bars,           // predicted standard deviation per DBH or stem-volume class
    DeviationBars,  // its deviation from the reference level per DBH class
    TrendLine,
};
// The name of a group's series; groups count from 0, names from 1 ("SeriesMachine7").
std::string GroupSeriesName(TGroupSeries kind, size_t group);
std::string GroupSeriesName(const char* prefix, size_t group, const char* suffix = "");

// The look of group `group`'s series (from 0): a qualitative palette whose
// first colours are those the six groups always had, then, for groups beyond
// it, the same colours again hatched (bars) or with another dash (lines).
TSeriesStyle GroupSeriesStyle(TGroupSeries kind, size_t group);
inline constexpr size_t kGroupColours = 10;

// The caption a page shows in the grouping mode (week or machine).
std::string PageCaption(const TPageDecl& page, bool perWeek);

// An output's name for a reader of a workbook or CSV file: its sheet name with
// "{group}" as "machine" or "week"; unique and at most 31 characters.
std::string SheetName(const std::string& sheet, bool perWeek);

// Bottom-axis texts of the per-group chart, by the layout of its classes.
inline constexpr const char* kAxisDbhClass = TrMark("hpr", "DBH-class, cm");
inline constexpr const char* kAxisStemVolume = "Stem volume, m3sub";
