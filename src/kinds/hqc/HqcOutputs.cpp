// The control measurements' pages, grids, charts and series, shown only
// while control-measurement files are open.

#include <optional>
#include <string>
#include <utility>

#include "analysis/OutputCatalogue.h"

namespace {

// Sets what the control-measurement charts have in common, so a declaration below gives only what
// differs. The page is preset to TabSheetHqc; a chart for another page must overwrite it
// afterwards, as ClassChart does. A yRange of nullopt leaves fixedYRange without a value.
TChartDecl HqcChart(const char* name, int place, TChartTitles titles, std::optional<std::pair<double, double>> yRange,
                    bool legendShown, const char* hint) {
    TChartDecl chart;
    chart.name = name;
    chart.page = "TabSheetHqc";
    chart.place = place;
    chart.titles = std::move(titles);
    chart.fixedYRange = yRange;
    chart.legendShown = legendShown;
    chart.emptyHint = hint;
    chart.source = TOutputSource::ControlMeasurements;
    return chart;
}

// Deviations per class of the calibration page: either side of zero.
TChartDecl ClassChart(const char* name, int place, TChartTitles titles, const char* hint) {
    // HqcChart has already set the other page, so the assignment below has to come after this
    // call.
    TChartDecl chart = HqcChart(name, place, std::move(titles), std::nullopt, true, hint);
    chart.page = "TabSheetHqcCalibration";
    chart.signedY = true;
    return chart;
}

}  // namespace

// The entries refer to each other by name only: a grid or chart names its page, a series names its
// chart. A renamed string must therefore change in each list here, and in the presenter and report
// code that uses the same names.
TKindOutputs ControlMeasurementOutputs() {
    using L = TPageLayout;
    using S = TOutputSource;
    using K = TSeriesKind;
    using M = TMarker;
    TKindOutputs out;
    out.pages = {{"TabSheetHqc", "Control measurements", L::Row, false, S::ControlMeasurements},
                 {"TabSheetHqcCalibration", "Calibration", L::Row, false, S::ControlMeasurements}};
    // The first number of an entry equals the number of header cells the presenter writes for that
    // table, for example 13 for the groups and 9 for a class table. The report prints the grids of
    // TabSheetHqc by walking this list, so their order here is also their order on paper.
    out.grids = {
        {TGridId::ControlPerGroup, "sgHqcMachines", "TabSheetHqc", 13, 2, 40, S::ControlMeasurements, "Control per {group}"},
        {TGridId::ControlStems, "sgHqcStems", "TabSheetHqc", 12, 2, 40, S::ControlMeasurements, "Control stems"},
        {TGridId::None, "sgHqcProfile", "TabSheetHqc", 8, 2, 40, S::ControlMeasurements, "Profile vs caliper per {group}"},
        {TGridId::None, "sgHqcFleet", "TabSheetHqcCalibration", 10, 2, 40, S::ControlMeasurements, "Calibration need per {group}"},
        {TGridId::None, "sgHqcDiaClasses", "TabSheetHqcCalibration", 9, 2, 40, S::ControlMeasurements, "Diameter classes per {group}"},
        {TGridId::None, "sgHqcLenClasses", "TabSheetHqcCalibration", 9, 2, 40, S::ControlMeasurements, "Length classes per {group}"}};
    // The place counts from 0 again on each page: two charts on TabSheetHqc, two on
    // TabSheetHqcCalibration.
    out.charts = {
        HqcChart("ChartHqcSd", 0,
                 {"Measured against predicted stdev diameter (mm)", "", "Predicted stdev (flat sections)",
                  "Measured stdev"},
                 std::nullopt, true, "A point per control stem whose profile has a length to measure over"),
        HqcChart("ChartHqcShare", 1, {"Diameter points within the limit (%)", "", "Machine", "%"},
                 std::pair<double, double>{0, 100}, false, "A bar per group with measured diameter points, then all"),
        ClassChart("ChartHqcDiaClass", 0,
                   {"Diameter deviation per 2-cm class (mm)", "", "Operator's diameter (cm)", "Deviation (mm)"},
                   "A point per 2-cm class of the operator's diameter with measured points"),
        ClassChart("ChartHqcLenClass", 1,
                   {"Length deviation per 1-m class (cm)", "", "Operator's log length (m)", "Deviation (cm)"},
                   "A point per 1-m class of the operator's log length with both lengths measured"),
    };
    // Needs out.charts filled first, and the names here must equal the chart names above.
    DescribeCharts(out.charts, {
        {"ChartHqcSd", "Control measured SD (mm)", "mm", "Measured stdev, mm"},
        {"ChartHqcShare", "Control within limit (%)", "", "Diameter points within the limit, %"},
        {"ChartHqcDiaClass", "Diameter deviation per class", "", "Machine − operator diameter, mm"},
        {"ChartHqcLenClass", "Length deviation per class", "", "Machine − operator length, cm"},
    });
    out.series.push_back({TSeriesId::ControlSd, "SeriesHqcSd", "ChartHqcSd", K::Points, "Control stems", 0, {kRed, M::DiagonalCross}});
    out.series.push_back({TSeriesId::ControlOneToOne, "SeriesHqcOneToOne", "ChartHqcSd", K::Lines, "1:1", 0, {kGray, M::Default, 2}});
    out.series.push_back({TSeriesId::ControlShare, "SeriesHqcShare", "ChartHqcShare", K::Bars, "Within the limit", 0, {kGreen}});
    // Builds the names from one stem: "Dia" gives ChartHqcDiaClass with SeriesHqcDiaMean,
    // SeriesHqcDiaMarked, SeriesHqcDiaInterval and SeriesHqcDiaLimits. PresentClassCharts puts the
    // same series names together on its own, so both places must change together.
    for (const std::string what : {"Dia", "Len"}) {
        const std::string chart = "ChartHqc" + what + "Class";
        out.series.push_back({TSeriesId::None, "SeriesHqc" + what + "Mean", chart, K::Points, "Mean", 0, {kBlue, M::HollowSquare}});
        // Marked classes have a series of their own because the colour belongs to the series, not
        // to the point.
        out.series.push_back({TSeriesId::None, "SeriesHqc" + what + "Marked", chart, K::Points, "Mean, marked", 0, {kRed, M::HollowSquare}});
        out.series.push_back({TSeriesId::None, "SeriesHqc" + what + "Interval", chart, K::Segments, "95 % interval", 0, {kBlue, M::Default, 2}});
        out.series.push_back({TSeriesId::None, "SeriesHqc" + what + "Limits", chart, K::Segments, "Limits", 0,
                     {kDarkRed, M::Default, 2, TLineStyle::Dash}});
    }
    return out;
}
