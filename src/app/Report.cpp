/*
 * Writes the results held in a workspace to a PDF. WriteReport opens a TReport on the path and
 * hands it to one helper per section in print order: title page, group summaries, season heatmap,
 * charts, tables and control measurements. The helpers read the workspace without changing it and
 * share the report's write position, so the order of the calls is the order of the pages. The week
 * charts draw from a relabelled copy of their series, the other charts from the workspace's own.
 */
#include "app/Report.h"

#include <algorithm>
#include <map>
#include <vector>

#include <QFileInfo>

#include "analysis/CalcPresenter.h"
#include "analysis/Grouping.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/Translation.h"
#include "analysis/Workspace.h"
#include "app/CoreText.h"
#include "app/ReportDocument.h"
#include "export/ExportFacts.h"
#include "hpr/PlainText.h"
#include "kinds/hqc/HqcReport.h"

namespace {

// Decides whether a chart gets a page: one series with a point is enough. It looks at the
// workspace's series, which holds for the week charts too, as their printed copies keep the same
// number of points.
bool HasPoints(const TChartDecl& chart, const TWorkspace& ws) {
    for (const TSeriesDecl& series : ws.SeriesOf(chart.name))
        if (!ws.Series(series.name).Points().empty()) return true;
    return false;
}

// Spelled as in the chart declarations. IsWeekChart and PrintedWeekSeries both read this list, so
// a chart added here gets relabelled series and prints from them.
constexpr const char* kWeekCharts[] = {"Chart9", "Chart10"};

bool IsWeekChart(const std::string& chart) {
    return std::any_of(std::begin(kWeekCharts), std::end(kWeekCharts), [&chart](const char* c) { return chart == c; });
}

// The week charts' series as printed: their labels with their year, by the
// week's place on the axis. The other charts print the workspace's series as
// they are (a season's scatter is not copied).
std::map<std::string, TChartSeries> PrintedWeekSeries(const TWorkspace& ws) {
    std::map<std::string, TChartSeries> series;
    // Takes x as an index into weekLabels only if it is a whole number within range; otherwise the
    // label stays as it was. With three week labels, x = 1 gives weekLabels[1], while 1.5 is cut
    // to 1 and fails the comparison with x, and 3 is out of range.
    const auto relabel = [&ws](double x, const std::string& label) {
        const auto at = static_cast<size_t>(x);
        return x >= 0 && at < ws.weekLabels.size() && static_cast<double>(at) == x ? ws.weekLabels[at] : label;
    };
    for (const char* chart : kWeekCharts)
        for (const TSeriesDecl& decl : ws.SeriesOf(chart)) {
            // The entry is made even when the workspace has no series of that name; it is then a
            // blank series.
            TChartSeries& s = series[decl.name];
            if (const auto shown = ws.series.find(decl.name); shown != ws.series.end()) s = shown->second;
            std::vector<TSeriesPoint> points = s.Points();
            for (TSeriesPoint& p : points) p.label = relabel(p.x, p.label);
            // The new series is filled property by property, so one that is not copied here would
            // be missing from the printed week charts.
            TChartSeries relabelled;
            relabelled.SetTitle(s.Title());
            relabelled.SetLegendTitle(s.LegendTitle());
            relabelled.SetBarWidthPercent(s.BarWidthPercent());
            for (const auto& [position, label] : s.Categories())
                relabelled.AddCategory(position, relabel(position, label));
            relabelled.SetPoints(std::move(points));
            s = std::move(relabelled);
        }
    return series;
}

// Needs no NewPage, since Begin has already started the first page. The files table prints its
// header even with no files; the two sections after it appear only when they have entries.
void TitlePage(TReport& report, const TWorkspace& ws) {
    const TExportFacts facts = CollectExportFacts(ws);
    report.Heading(QStringLiteral("hprTrevald report"), 22);
    report.Gap();
    TTable settings{{QStringLiteral("Setting"), QStringLiteral("Value")}};
    for (const TFact& fact : facts.facts) settings.push_back({Text(fact.label), Text(fact.value)});
    report.Table(settings, 10);
    report.Gap();
    report.Heading(QStringLiteral("Files opened"), 13);
    TTable files{{QStringLiteral("File"), QStringLiteral("Machine"), QStringLiteral("Creation date"),
                  QStringLiteral("Stems")}};
    for (const TFileFact& file : facts.files)
        files.push_back({Text(file.name), Text(file.machine), Text(file.creationDate), QString::number(file.stems)});
    report.Table(files, 10);
    if (!facts.refused.empty()) {
        report.Heading(QStringLiteral("Files not read"), 13);
        TTable refused{{QStringLiteral("File"), QStringLiteral("Reason")}};
        for (const TRefusedFact& file : facts.refused) refused.push_back({Text(file.name), Text(file.reason)});
        report.Table(refused, 10);
    }
    if (!facts.notices.empty()) {
        report.Heading(QStringLiteral("Messages while opening"), 13);
        for (const std::string& notice : facts.notices) report.Line(Text(notice));
    }
}

// One page per harvester (or week): what a reader wants first.
void SummaryPages(TReport& report, const TWorkspace& ws) {
    const QString word = QString::fromUtf8(GroupingName(ws.grouping));
    for (const TGroupSummary& g : ws.groupSummaries) {
        report.NewPage();
        report.Heading(QStringLiteral("Summary: ") + word + QStringLiteral(" ") + Text(g.name), 16);
        report.Gap(0.5);
        TTable table{{QStringLiteral("Figure"), QStringLiteral("Value")}};
        table.push_back({QStringLiteral("Stems analysed"), QString::number(g.stems)});
        table.push_back({QStringLiteral("Volume analysed (m³sub)"), Fixed(g.volume, 3)});
        // Without volume the share would divide by zero, so a dash is printed. With 45 of 60 m³sub
        // accepted it is 100 * 45 / 60 = 75.0.
        table.push_back({QStringLiteral("Share of acceptable volume (%)"),
                         g.volume > 0 ? Fixed(100 * g.acceptedVolume / g.volume, 1) : QStringLiteral("-")});
        table.push_back({QStringLiteral("Key figure: ") + Text(Tr("hpr", "Avvikelse fr stam utan stamhack (mm)")),
                         g.keyFigure ? Fixed(*g.keyFigure, 2) : QStringLiteral("-")});
        table.push_back({QStringLiteral("Trend line: predicted stdev (mm) ="),
                         g.trend ? Text(TrendEquation((*g.trend)[0], (*g.trend)[1], '.', " + ", " × DBH (mm)"))
                                 : QStringLiteral("- (too few DBH values)")});
        AddControlSummaryRow(table, ws, g.key, word);
        report.Table(table, 12);
        report.Gap();
        report.Paragraph(QStringLiteral("A stem is acceptable when its predicted stdev of diameter lies at or below the "
                                   "acceptance limit for its DBH; the key figure is the volume-weighted mean of how far "
                                   "the predicted stdev lies above the reference level."), 10);
    }
}

// Every harvester's weeks at a glance, coloured by the share of acceptable volume.
void SeasonPage(TReport& report, const TWorkspace& ws) {
    // Leaves before NewPage, so that an empty season does not produce a blank page.
    if (ws.season.Empty()) return;
    report.NewPage();
    report.Heading(Shown(TrMark("hpr", "Säsong")) + QStringLiteral(" — acceptable volume per ") +
                       (ws.PerWeek() ? QStringLiteral("week (all harvesters in one row)")
                                                     : QStringLiteral("harvester and week")),
                   13);
    report.Line(QStringLiteral("Each cell: the share of the analysed volume whose predicted stdev lies within the "
                               "acceptance limit; a hatched cell had no stems that week."), 9);
    report.Season(ws.season, TSeasonMeasure::AcceptableShare);
}

// Starts no page of its own: WriteReport does that just before the call.
void TablesPage(TReport& report, const TWorkspace& ws) {
    report.Heading(QStringLiteral("Key figures"), 14);
    report.Table(GridTable(ws.Grid("sgKeyFigure")));
    report.Gap();
    report.Heading(QStringLiteral("Stems per group and class"), 14);
    report.Table(GridTable(ws.Grid("sgNoOfStmsPerMachine")));
    report.Gap();
    report.Heading(QStringLiteral("Stems per species class"), 14);
    report.Table(GridTable(ws.Grid("sgAntStam")));
    report.Gap();
    report.Heading(QStringLiteral("Trend lines"), 14);
    for (const std::string& line : ws.Memo2)
        if (!line.empty()) report.Line(Text(line));
}

// A chart's page heading: its page's caption and its title, then its subtitle.
void ChartHeading(TReport& report, const TChartDecl& chart, const TWorkspace& ws) {
    const bool perWeek = ws.PerWeek();
    QString page;
    for (const TPageDecl& p : Outputs().pages)
        if (p.name == chart.page) page = Text(Tr("hpr", PageCaption(p, perWeek)));
    const auto titles = ws.charts.find(chart.name);
    // Titles set in the workspace win over the declared ones. TReport::Chart makes the same
    // choice, so the heading and the chart agree.
    const TChartTitles& t = titles != ws.charts.end() ? titles->second : chart.titles;
    report.Heading(page + QStringLiteral(" — ") + Text(Tr("hpr", t.Title)), 13);
    if (!t.SubTitle.empty()) report.Line(Text(Tr("hpr", t.SubTitle)), 10);
}

}  // namespace

QString WriteReport(const TWorkspace& ws, const QString& path) {
    {
        // The inner block ends the report's life before the file is examined below, so the writer
        // has let go of it by then.
        TReport report(path);
        if (!report.Begin()) return path + QStringLiteral(": the file could not be written");
        TitlePage(report, ws);
        SummaryPages(report, ws);
        SeasonPage(report, ws);
        const std::map<std::string, TChartSeries> weeks = PrintedWeekSeries(ws);
        for (const TChartDecl& chart : Outputs().charts) {
            // The class charts print on the calibration pages, one group at a time.
            if (!ws.Shows(chart.source) || !HasPoints(chart, ws) || chart.page == kCalibrationPage) continue;
            report.NewPage();
            ChartHeading(report, chart, ws);
            report.Chart(chart, ws, IsWeekChart(chart.name) ? weeks : ws.series);
        }
        report.NewPage();
        TablesPage(report, ws);
        ControlMeasurementPages(report, ws);
        report.End();
    }
    // A successful Begin does not prove that the pages reached the disk, so a missing or empty
    // file also counts as a failure.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return path + QStringLiteral(": the file could not be written");
    return {};
}
