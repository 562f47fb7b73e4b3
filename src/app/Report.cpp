#include "app/Report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "analysis/CalcPresenter.h"
#include "kinds/hqc/HqcPresenter.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/Translation.h"
#include "analysis/Workspace.h"
#include "app/ChartView.h"
#include "app/CoreText.h"
#include "app/SeasonView.h"
#include "export/ExportFacts.h"
#include "hpr/PlainText.h"

namespace {

constexpr int kResolution = 150;       // painter units per inch
constexpr QSize kChartSize{900, 580};  // the chart's layout size, scaled onto the page
constexpr QSize kSideBySideChartSize{600, 460};
constexpr qreal kCellPadding = 6;
constexpr qreal kMinTablePointSize = 8;  // readable on paper; wider tables are split by columns

using TTable = std::vector<QStringList>;  // rows of cells; the first row is the header

bool HasPoints(const TChartDecl& chart, const TWorkspace& ws) {
    for (const TSeriesDecl& series : ws.SeriesOf(chart.name))
        if (!ws.Series(series.name).Points().empty()) return true;
    return false;
}

// Whether a cell holds a number (right-aligned in tables).
bool IsNumber(const QString& text) {
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

// The grid's rows without the columns that are blank below the header and
// without the rows of empty group slots ("-" and nothing else).
TTable GridTable(const TStringGrid& grid) {
    std::vector<int> columns;
    for (int c = 0; c < grid.ColCount(); ++c)
        for (int r = 1; r < grid.RowCount(); ++r)
            if (!grid.Cell(c, r).empty()) {
                columns.push_back(c);
                break;
            }
    TTable table;
    for (int r = 0; r < grid.RowCount(); ++r) {
        bool emptySlot = r > 0 && grid.Cell(0, r) == "-";
        for (int c = 1; c < grid.ColCount() && emptySlot; ++c) emptySlot = grid.Cell(c, r).empty();
        if (emptySlot) continue;
        QStringList row;
        // The headings and the rows' labels in the interface language.
        for (int c : columns) {
            const std::string& cell = grid.Cell(c, r);
            row << (r == 0 || c == 0 ? Shown(cell) : Text(cell));
        }
        table.push_back(row);
    }
    return table;
}

// The chart's titles as printed: the axes name their units.
TChartTitles PrintedTitles(const TChartDecl& decl, TChartTitles titles) {
    titles.BottomAxisTitle = Tr("hpr", titles.BottomAxisTitle);  // before its unit is added
    if (!decl.bottomUnit.empty() && titles.BottomAxisTitle.find(',') == std::string::npos)
        titles.BottomAxisTitle += ", " + decl.bottomUnit;
    if (!decl.leftAxis.empty()) titles.LeftAxisTitle = decl.leftAxis;
    return titles;
}

constexpr const char* kWeekCharts[] = {"Chart9", "Chart10"};

bool IsWeekChart(const std::string& chart) {
    return std::any_of(std::begin(kWeekCharts), std::end(kWeekCharts), [&chart](const char* c) { return chart == c; });
}

// The week charts' series as printed: their labels with their year, by the
// week's place on the axis. The other charts print the workspace's series as
// they are (a season's scatter is not copied).
std::map<std::string, TChartSeries> PrintedWeekSeries(const TWorkspace& ws) {
    std::map<std::string, TChartSeries> series;
    const auto relabel = [&ws](double x, const std::string& label) {
        const auto at = static_cast<size_t>(x);
        return x >= 0 && at < ws.weekLabels.size() && static_cast<double>(at) == x ? ws.weekLabels[at] : label;
    };
    for (const char* chart : kWeekCharts)
        for (const TSeriesDecl& decl : ws.SeriesOf(chart)) {
            TChartSeries& s = series[decl.name];
            if (const auto shown = ws.series.find(decl.name); shown != ws.series.end()) s = shown->second;
            std::vector<TSeriesPoint> points = s.Points();
            for (TSeriesPoint& p : points) p.label = relabel(p.x, p.label);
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

class TReport {
public:
    explicit TReport(const QString& path) : writer_(path) {
        writer_.setResolution(kResolution);
        writer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                          QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
        writer_.setTitle(QStringLiteral("hprTrevald report"));
        writer_.setCreator(QStringLiteral("hprTrevald"));
    }

    bool Begin() {
        if (!painter_.begin(&writer_)) return false;
        const QRect paint = writer_.pageLayout().paintRectPixels(kResolution);
        page_ = QRectF(0, 0, paint.width(), paint.height());
        body_ = page_.adjusted(0, 0, 0, -LineHeight(8) * 2);
        StartPage();
        return true;
    }
    void End() {
        Footer();
        painter_.end();
    }

    void NewPage() {
        Footer();
        writer_.newPage();
        StartPage();
    }

    // A heading on one line: a long one in a smaller font, down to 9 pt, and
    // wrapped where it is still too long (a harvester's long name).
    void Heading(const QString& text, qreal pointSize) {
        while (pointSize > 9 && TextWidth(text, pointSize, true) > body_.width()) pointSize -= 0.5;
        SetFont(pointSize, true);
        const qreal line = LineHeight(pointSize) * 1.4;
        const qreal wrapped =
            painter_.boundingRect(QRectF(0, 0, body_.width(), 1e6), Qt::TextWordWrap, text).height();
        const qreal h = std::max(line, wrapped + line - LineHeight(pointSize));
        if (y_ + h + line > body_.bottom()) NewPage();
        painter_.drawText(QRectF(body_.left(), y_, body_.width(), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                          text);
        y_ += h;
    }

    void Line(const QString& text, qreal pointSize = 10) {
        SetFont(pointSize, false);
        const qreal h = LineHeight(pointSize) * 1.25;
        if (y_ + h > body_.bottom()) NewPage();
        painter_.drawText(QRectF(body_.left(), y_, body_.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
        y_ += h;
    }

    // Text wrapped to the page's width.
    void Paragraph(const QString& text, qreal pointSize = 10) {
        SetFont(pointSize, false);
        const QRectF room(body_.left(), y_, body_.width(), body_.bottom() - y_);
        const QRectF needed = painter_.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, text);
        if (needed.height() > room.height()) NewPage();
        const QRectF box(body_.left(), y_, body_.width(), needed.height());
        painter_.drawText(box, Qt::TextWordWrap | Qt::AlignLeft, text);
        y_ += needed.height() + LineHeight(pointSize) * 0.25;
    }

    void Gap(qreal lines = 1) { y_ += LineHeight(10) * lines; }

    // A table with ruled cells; the font shrinks down to 8 pt until the widest
    // row fits the page, a table still too wide goes on in further column
    // blocks (each repeating the first `keyColumns`), and rows that do not fit go
    // on to the next page under a repeated header.
    void Table(const TTable& table, qreal pointSize = 9, size_t keyColumns = 1) {
        if (table.empty() || table[0].isEmpty()) return;
        std::vector<qreal> widths;
        while (true) {
            widths = ColumnWidths(table, pointSize);
            const qreal total = std::accumulate(widths.begin(), widths.end(), 0.0);
            if (total <= body_.width() || pointSize <= kMinTablePointSize) break;
            pointSize -= 0.5;
        }
        keyColumns = std::clamp<size_t>(keyColumns, 1, widths.size());
        size_t from = keyColumns;
        const auto columnsOf = [&](size_t first) {
            std::vector<size_t> columns;
            qreal used = 0;
            for (size_t c = 0; c < keyColumns; ++c) {
                columns.push_back(c);
                used += widths[c];
            }
            for (size_t c = first; c < widths.size(); ++c) {
                if (columns.size() > keyColumns && used + widths[c] > body_.width()) break;
                columns.push_back(c);
                used += widths[c];
            }
            return columns;
        };
        do {
            const std::vector<size_t> columns = columnsOf(from);
            TTable block;
            for (const QStringList& row : table) {
                QStringList cells;
                for (size_t c : columns) cells << (static_cast<qsizetype>(c) < row.size() ? row[static_cast<qsizetype>(c)] : QString());
                block.push_back(cells);
            }
            std::vector<qreal> blockWidths;
            for (size_t c : columns) blockWidths.push_back(widths[c]);
            FitToPage(blockWidths);
            Block(block, blockWidths, pointSize);
            from = columns.back() + 1;
        } while (from < widths.size());
    }

    // The chart drawn as large as the page body allows.
    void Chart(const TChartDecl& decl, const TWorkspace& ws, const std::map<std::string, TChartSeries>& series) {
        const auto titles = ws.charts.find(decl.name);
        Charts(ws, {{&decl, titles != ws.charts.end() ? titles->second : decl.titles}}, series);
    }

    // Charts side by side in the room left on the page, each with its titles.
    void Charts(const TWorkspace& ws, const std::vector<std::pair<const TChartDecl*, TChartTitles>>& charts,
                const std::map<std::string, TChartSeries>& series) {
        if (charts.empty()) return;
        if (body_.bottom() - y_ < body_.height() / 3) NewPage();
        const qreal width = body_.width() / static_cast<qreal>(charts.size());
        qreal bottom = y_;
        for (size_t i = 0; i < charts.size(); ++i) {
            const TChartDecl& decl = *charts[i].first;
            TChartView view(decl);
            view.SetSeries(ws.SeriesOf(decl.name));  // every group's
            view.ShowData(PrintedTitles(decl, charts[i].second), series);
            view.UsePrintStyles();
            view.setAttribute(Qt::WA_DontShowOnScreen);
            // Beside each other, on a smaller layout whose texts stay readable.
            view.resize(charts.size() > 1 ? kSideBySideChartSize : kChartSize);
            view.show();
            QCoreApplication::processEvents();
            view.LayOutLegend();
            QCoreApplication::processEvents();
            const QRectF space(body_.left() + width * static_cast<qreal>(i), y_, width, body_.bottom() - y_);
            QSizeF size = QSizeF(view.size()).scaled(space.size(), Qt::KeepAspectRatio);
            const QRectF target(space.left() + (space.width() - size.width()) / 2, space.top(), size.width(),
                                size.height());
            view.render(&painter_, target, view.rect());
            bottom = std::max(bottom, target.bottom());
        }
        y_ = bottom;
    }

    // The season's heatmap in the room left on the page, its legend above it.
    void Season(const TSeasonOverview& overview, TSeasonMeasure measure) {
        SetFont(9, false);
        const qreal line = LineHeight(9);
        PaintSeasonLegend(painter_, QRectF(body_.left(), y_, body_.width(), line * 1.6), overview, measure);
        y_ += line * 2;
        const QRectF area(body_.left(), y_, body_.width(), body_.bottom() - y_);
        const TSeasonGeometry g = SeasonGeometry(QFontMetricsF(painter_.font(), &writer_), area, overview, line * 4, line * 1.6);
        PaintSeason(painter_, g, overview, SeasonRowOrder(overview, TSeasonOrder::List), measure);
        y_ = g.cells.bottom();
    }

private:
    void StartPage() {
        ++pageNumber_;
        y_ = body_.top();
    }

    void Footer() {
        SetFont(8, false);
        const QRectF foot(page_.left(), body_.bottom(), page_.width(), page_.bottom() - body_.bottom());
        painter_.drawText(foot, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("hprTrevald report"));
        painter_.drawText(foot, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Page %1").arg(pageNumber_));
    }

    void SetFont(qreal pointSize, bool bold) {
        QFont font = painter_.font();
        font.setPointSizeF(pointSize);
        font.setBold(bold);
        painter_.setFont(font);
    }

    qreal TextWidth(const QString& text, qreal pointSize, bool bold) {
        QFont font = painter_.font();
        font.setPointSizeF(pointSize);
        font.setBold(bold);
        return QFontMetricsF(font, &writer_).horizontalAdvance(text);
    }

    qreal LineHeight(qreal pointSize) {
        QFont font = painter_.font();
        font.setPointSizeF(pointSize);
        return QFontMetricsF(font, &writer_).height();
    }

    std::vector<qreal> ColumnWidths(const TTable& table, qreal pointSize) {
        QFont font = painter_.font();
        font.setPointSizeF(pointSize);
        font.setBold(true);  // the widest of both weights
        const QFontMetricsF metrics(font, &writer_);
        std::vector<qreal> widths(static_cast<size_t>(table[0].size()), 0);
        for (const QStringList& row : table)
            for (qsizetype c = 0; c < row.size() && c < static_cast<qsizetype>(widths.size()); ++c)
                widths[static_cast<size_t>(c)] =
                    std::max(widths[static_cast<size_t>(c)], metrics.horizontalAdvance(row[c]) + 2 * kCellPadding);
        return widths;
    }

    // A block wider than the page (a long text in one column) narrows its
    // widest column to fit; that column's cells wrap. Otherwise the cells past
    // the page's edge, right-aligned numbers first, would not be printed.
    void FitToPage(std::vector<qreal>& widths) const {
        const qreal total = std::accumulate(widths.begin(), widths.end(), 0.0);
        if (total <= body_.width() || widths.empty()) return;
        qreal& widest = *std::max_element(widths.begin(), widths.end());
        widest = std::max(widest - (total - body_.width()), widest / 4);
    }

    // The height of a row whose cells wrap within their widths.
    qreal RowHeight(const QStringList& cells, const std::vector<qreal>& widths, qreal pointSize, bool header) {
        SetFont(pointSize, header);
        qreal h = LineHeight(pointSize);
        for (size_t c = 0; c < widths.size() && static_cast<qsizetype>(c) < cells.size(); ++c) {
            const QRectF room(0, 0, widths[c] - 2 * kCellPadding, 1e6);
            h = std::max(h, painter_.boundingRect(room, Qt::TextWordWrap, cells[static_cast<qsizetype>(c)]).height());
        }
        return h + kCellPadding;
    }

    void Block(const TTable& table, const std::vector<qreal>& widths, qreal pointSize) {
        const qreal headerHeight = RowHeight(table[0], widths, pointSize, true);
        if (y_ + 2 * headerHeight > body_.bottom()) NewPage();
        for (size_t r = 0; r < table.size(); ++r) {
            const qreal h = RowHeight(table[r], widths, pointSize, r == 0);
            if (y_ + h > body_.bottom()) {
                NewPage();
                Row(table[0], widths, headerHeight, pointSize, true);
            }
            Row(table[r], widths, h, pointSize, r == 0);
        }
        y_ += LineHeight(pointSize) * 0.5;
    }

    void Row(const QStringList& cells, const std::vector<qreal>& widths, qreal h, qreal pointSize, bool header) {
        SetFont(pointSize, header);
        qreal x = body_.left();
        for (size_t c = 0; c < widths.size(); ++c) {
            const QRectF cell(x, y_, widths[c], h);
            if (header) painter_.fillRect(cell, QColor(225, 225, 225));
            painter_.setPen(QPen(Qt::black, 0.8));
            painter_.drawRect(cell);
            const QString text = static_cast<qsizetype>(c) < cells.size() ? cells[static_cast<qsizetype>(c)] : QString();
            const Qt::Alignment across = !header && IsNumber(text) ? Qt::AlignRight : Qt::AlignLeft;
            painter_.drawText(cell.adjusted(kCellPadding, 0, -kCellPadding, 0),
                              across | Qt::AlignVCenter | Qt::TextWordWrap, text);
            x += widths[c];
        }
        y_ += h;
    }

    QPdfWriter writer_;
    QPainter painter_;
    QRectF page_, body_;
    qreal y_ = 0;
    int pageNumber_ = 0;
};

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

QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// The share of diameter points within the limit of the control stems of the
// group with this key (a machine key, compared as the calculation compares
// them, or a week label); nullopt when the group has no control stems.
std::optional<double> ControlShare(const TWorkspace& ws, const std::string& key) {
    for (const THqcFigures& g : ws.hqcResult.groups)
        if (EqualsIgnoringAsciiCase(g.key, key))
            return g.shareDiameterWithin;
    return std::nullopt;
}

// One page per harvester (or week): what a reader wants first.
void SummaryPages(TReport& report, const TWorkspace& ws) {
    const bool perWeek = ws.PerWeek();
    const QString word = perWeek ? QStringLiteral("Week") : QStringLiteral("Harvester");
    for (const TGroupSummary& g : ws.groupSummaries) {
        report.NewPage();
        report.Heading(QStringLiteral("Summary: ") + word + QStringLiteral(" ") + Text(g.name), 16);
        report.Gap(0.5);
        TTable table{{QStringLiteral("Figure"), QStringLiteral("Value")}};
        table.push_back({QStringLiteral("Stems analysed"), QString::number(g.stems)});
        table.push_back({QStringLiteral("Volume analysed (m³sub)"), Fixed(g.volume, 3)});
        table.push_back({QStringLiteral("Share of acceptable volume (%)"),
                         g.volume > 0 ? Fixed(100 * g.acceptedVolume / g.volume, 1) : QStringLiteral("-")});
        table.push_back({QStringLiteral("Key figure: ") + Text(Tr("hpr", "Avvikelse fr stam utan stamhack (mm)")),
                         g.keyFigure ? Fixed(*g.keyFigure, 2) : QStringLiteral("-")});
        table.push_back({QStringLiteral("Trend line: predicted stdev (mm) ="),
                         g.trend ? Text(TrendEquation((*g.trend)[0], (*g.trend)[1], '.', " + ", " × DBH (mm)"))
                                 : QStringLiteral("- (too few DBH values)")});
        if (ws.Shows(TOutputSource::ControlMeasurements)) {
            const auto share = ControlShare(ws, g.key);
            table.push_back({QStringLiteral("Control measurements: diameter points within ±") +
                                 Text(ws.edtHqcDiameterLimit) + QStringLiteral(" mm (%)"),
                             !share ? QStringLiteral("none for this ") + word.toLower()
                             : std::isfinite(*share) ? Fixed(*share, 1)
                                                     : QStringLiteral("-")});
        }
        report.Table(table, 12);
        report.Gap();
        report.Paragraph(QStringLiteral("A stem is acceptable when its predicted stdev of diameter lies at or below the "
                                   "acceptance limit for its DBH; the key figure is the volume-weighted mean of how far "
                                   "the predicted stdev lies above the reference level."), 10);
    }
}

// Every harvester's weeks at a glance, coloured by the share of acceptable volume.
void SeasonPage(TReport& report, const TWorkspace& ws) {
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

void ControlMeasurementsPage(TReport& report, const TWorkspace& ws) {
    report.Heading(QStringLiteral("Control measurements"), 14);
    for (const TGridDecl& grid : Outputs().grids) {
        if (grid.source != TOutputSource::ControlMeasurements || grid.page != "TabSheetHqc") continue;
        // A control stem is named by its machine and key.
        report.Table(GridTable(ws.Grid(grid.name)), 9, grid.name == "sgHqcStems" ? 2 : 1);
        report.Gap();
    }
}

constexpr const char* kCalibrationPage = "TabSheetHqcCalibration";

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
    const bool perWeek = ws.PerWeek();
    for (size_t i = 0; i < ws.hqcResult.groups.size(); ++i) {
        const THqcFigures& g = ws.hqcResult.groups[i];
        report.NewPage();
        report.Heading(QStringLiteral("Calibration: ") + (perWeek ? QStringLiteral("Week ") : QStringLiteral("Harvester ")) +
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
        PresentClassCharts(&g, ws.hqcSettings, [&series](const std::string& name) -> TChartSeries& { return series[name]; });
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

// A chart's page heading: its page's caption and its title, then its subtitle.
void ChartHeading(TReport& report, const TChartDecl& chart, const TWorkspace& ws) {
    const bool perWeek = ws.PerWeek();
    QString page;
    for (const TPageDecl& p : Outputs().pages)
        if (p.name == chart.page) page = Text(Tr("hpr", PageCaption(p, perWeek)));
    const auto titles = ws.charts.find(chart.name);
    const TChartTitles& t = titles != ws.charts.end() ? titles->second : chart.titles;
    report.Heading(page + QStringLiteral(" — ") + Text(Tr("hpr", t.Title)), 13);
    if (!t.SubTitle.empty()) report.Line(Text(Tr("hpr", t.SubTitle)), 10);
}

}  // namespace

QString WriteReport(const TWorkspace& ws, const QString& path) {
    {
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
        if (ws.Shows(TOutputSource::ControlMeasurements)) {
            report.NewPage();
            ControlMeasurementsPage(report, ws);
            CalibrationPages(report, ws);
        }
        report.End();
    }
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return path + QStringLiteral(": the file could not be written");
    return {};
}
