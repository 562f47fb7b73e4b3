// The control measurements' pages of the PDF report: their tables, the
// fleet's calibration need, then a page per machine (or week).

#include "kinds/hqc/HqcReport.h"

#include <cmath>
#include <map>
#include <optional>

#include "analysis/Grouping.h"
#include "analysis/Workspace.h"
#include "app/CoreText.h"
#include "app/ReportDocument.h"
#include "hpr/PlainText.h"
#include "kinds/hqc/HqcPresenter.h"

namespace {

// The share of diameter points within the limit of the control stems of the
// group with this key (a machine key, compared as the calculation compares
// them, or a week label); nullopt when the group has no control stems.
std::optional<double> ControlShareOf(const TWorkspace& ws, const std::string& key) {
    for (const THqcFigures& g : ws.controls.result.groups)
        if (EqualsIgnoringAsciiCase(g.key, key))
            return g.shareDiameterWithin;
    return std::nullopt;
}

void TablesPage(TReport& report, const TWorkspace& ws) {
    report.Heading(QStringLiteral("Control measurements"), 14);
    for (const TGridDecl& grid : Outputs().grids) {
        if (grid.source != TOutputSource::ControlMeasurements || grid.page != "TabSheetHqc") continue;
        // A control stem is named by its machine and key.
        report.Table(GridTable(ws.Grid(grid.name)), 9, grid.name == "sgHqcStems" ? 2 : 1);
        report.Gap();
    }
}


// The rows of a class grid that belong to one group (its name in the first column).
TTable GroupRows(const TStringGrid& grid, const std::string& group, bool markedOnly) {
    TTable table;
    for (int r = 0; r < grid.RowCount(); ++r) {
        if (r > 0 && (grid.Cell(0, r) != group || (markedOnly && grid.Cell(7, r) != "yes"))) continue;
        QStringList row;
        for (int c = 1; c < grid.ColCount(); ++c) row << (r == 0 ? Shown(grid.Cell(c, r)) : Text(grid.Cell(c, r)));
        table.push_back(row);
    }
    return table;
}

// The fleet at a glance, then a page per machine (or week): its marked
// classes with their suggested corrections, its class charts, and what its
// calibrations and its profile measure say.
void CalibrationPages(TReport& report, const TWorkspace& ws) {
    report.NewPage();
    report.Heading(QStringLiteral("Calibration: the heads most in need first"), 14);
    report.Table(GridTable(ws.Grid("sgHqcFleet")), 9);
    report.Paragraph(QStringLiteral(
        "A class is marked when the 95 % interval of its mean deviation (Student's t) excludes 0, the mean lies "
        "beyond the threshold (") + Text(ws.edtHqcDiaThreshold) + QStringLiteral(" mm for diameters, ") +
        Text(ws.edtHqcLenThreshold) + QStringLiteral(" cm for lengths) and the class holds at least ") +
        Text(ws.edtHqcMinPoints) + QStringLiteral(
        " points; its suggested correction is the negated mean, rounded to whole mm or cm. Days since: from the last "
        "calibration to the creation of the file. \"Calibrated after the controls\": the head was calibrated after its "
        "last control stem, so the corrections may have been made already."), 9);

    std::vector<std::pair<const TChartDecl*, TChartTitles>> charts;
    for (const TChartDecl* chart : Outputs().ChartsOn(kCalibrationPage)) charts.push_back({chart, chart->titles});
    for (size_t i = 0; i < ws.controls.result.groups.size(); ++i) {
        const THqcFigures& g = ws.controls.result.groups[i];
        report.NewPage();
        report.Heading(QStringLiteral("Calibration: ") + QString::fromUtf8(GroupingName(ws.grouping)) + QStringLiteral(" ") +
                           Text(g.name), 14);
        const auto calibration = [](const std::string& date, const std::optional<int>& days) {
            if (date.empty()) return QStringLiteral("none in the file");
            if (!days) return Text(date.substr(0, 10));
            return Text(date.substr(0, 10)) +
                   QStringLiteral(" (%1 %2 before the file)").arg(*days).arg(*days == 1 ? "day" : "days");
        };
        report.Line(QStringLiteral("Last diameter calibration: ") +
                    calibration(g.lastDiameterCalibration, g.daysSinceDiameterCalibration) +
                    QStringLiteral("; last length calibration: ") +
                    calibration(g.lastLengthCalibration, g.daysSinceLengthCalibration) +
                    (g.calibratedAfterControls ? QStringLiteral("; calibrated after the controls") : QString()));
        const THqcProfileCheck& p = g.profile;
        report.Line(QStringLiteral("Profile measure against the caliper: %1 stems, mean predicted SD %2 mm, mean "
                                   "measured SD %3 mm, r = %4")
                        .arg(p.stems)
                        .arg(std::isfinite(p.meanPredicted) ? Fixed(p.meanPredicted, 2) : QStringLiteral("-"))
                        .arg(std::isfinite(p.meanMeasured) ? Fixed(p.meanMeasured, 2) : QStringLiteral("-"))
                        .arg(std::isfinite(p.correlation) ? Fixed(p.correlation, 2) : QStringLiteral("-")));
        report.Gap(0.5);
        bool anyMarked = false;
        for (const auto& [grid, what] : {std::pair{"sgHqcDiaClasses", "Diameter"}, std::pair{"sgHqcLenClasses", "Length"}}) {
            const TTable marked = GroupRows(ws.Grid(grid), g.name, true);
            if (marked.size() < 2) continue;
            anyMarked = true;
            report.Line(QStringLiteral("%1 classes marked for a correction:").arg(QString::fromUtf8(what)), 10);
            report.Table(marked, 9);
        }
        if (!anyMarked) report.Line(QStringLiteral("No class is marked for a correction."), 10);
        std::map<std::string, TChartSeries> series = ws.series;
        PresentClassCharts(&g, ws.controls.settings, [&series](const std::string& name) -> TChartSeries& { return series[name]; });
        report.Charts(ws, charts, series);
    }

    report.NewPage();
    for (const char* grid : {"sgHqcDiaClasses", "sgHqcLenClasses"}) {
        report.Heading(QString::fromUtf8(grid == std::string("sgHqcDiaClasses") ? "Deviations per diameter class"
                                                                                  : "Deviations per length class"), 13);
        // No week years: a class's label ("10-") is no week's.
        report.Table(GridTable(ws.Grid(grid)), 9);
        report.Gap();
    }
}

}  // namespace

void AddControlSummaryRow(TTable& table, const TWorkspace& ws, const std::string& groupKey, const QString& groupWord) {
    if (!ws.Shows(TOutputSource::ControlMeasurements)) return;
    const auto share = ControlShareOf(ws, groupKey);
    table.push_back({QStringLiteral("Control measurements: diameter points within ±") + Text(ws.edtHqcDiameterLimit) +
                         QStringLiteral(" mm (%)"),
                     !share                  ? QStringLiteral("none for this ") + groupWord.toLower()
                     : std::isfinite(*share) ? Fixed(*share, 1)
                                             : QStringLiteral("-")});
}

void ControlMeasurementPages(TReport& report, const TWorkspace& ws) {
    if (!ws.Shows(TOutputSource::ControlMeasurements)) return;
    report.NewPage();
    TablesPage(report, ws);
    CalibrationPages(report, ws);
}
