#include "app/Report.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "analysis/OutputCatalogue.h"
#include "analysis/Workspace.h"
#include "app/ChartView.h"
#include "export/ExportFacts.h"

namespace {

constexpr int kResolution = 150;       // painter units per inch
constexpr QSize kChartSize{900, 580};  // the chart's layout size, scaled onto the page
constexpr qreal kCellPadding = 6;
constexpr qreal kMinTablePointSize = 5;

QString Text(const std::string& s) { return QString::fromStdString(s); }

using TTable = std::vector<QStringList>;  // rows of cells; the first row is the header

bool HasPoints(const TChartDecl& chart, const TWorkspace& ws) {
    for (const TSeriesDecl* series : Outputs().SeriesOf(chart.name))
        if (!ws.Series(series->name).Points().empty()) return true;
    return false;
}

// The grid's rows without the columns that are blank below the header.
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
        QStringList row;
        for (int c : columns) row << Text(grid.Cell(c, r));
        table.push_back(row);
    }
    return table;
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

    void Heading(const QString& text, qreal pointSize) {
        SetFont(pointSize, true);
        const qreal h = LineHeight(pointSize) * 1.4;
        if (y_ + h * 2 > body_.bottom()) NewPage();
        painter_.drawText(QRectF(body_.left(), y_, body_.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
        y_ += h;
    }

    void Line(const QString& text, qreal pointSize = 10) {
        SetFont(pointSize, false);
        const qreal h = LineHeight(pointSize) * 1.25;
        if (y_ + h > body_.bottom()) NewPage();
        painter_.drawText(QRectF(body_.left(), y_, body_.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
        y_ += h;
    }

    void Gap(qreal lines = 1) { y_ += LineHeight(10) * lines; }

    // A table with ruled cells; the font shrinks until the widest row fits
    // the page, and rows that do not fit go on to the next page under a
    // repeated header.
    void Table(const TTable& table, qreal pointSize = 9) {
        if (table.empty() || table[0].isEmpty()) return;
        std::vector<qreal> widths;
        while (true) {
            widths = ColumnWidths(table, pointSize);
            const qreal total = std::accumulate(widths.begin(), widths.end(), 0.0);
            if (total <= body_.width() || pointSize <= kMinTablePointSize) break;
            pointSize -= 0.5;
        }
        const qreal h = LineHeight(pointSize) + kCellPadding;
        if (y_ + 2 * h > body_.bottom()) NewPage();
        for (size_t r = 0; r < table.size(); ++r) {
            if (y_ + h > body_.bottom()) {
                NewPage();
                Row(table[0], widths, h, pointSize, true);
            }
            Row(table[r], widths, h, pointSize, r == 0);
        }
        y_ += h * 0.5;
    }

    // The chart drawn as large as the page body allows.
    void Chart(const TChartDecl& decl, const TWorkspace& ws) {
        TChartView view(decl);
        const auto titles = ws.charts.find(decl.name);
        view.ShowData(titles != ws.charts.end() ? titles->second : decl.titles, ws.series);
        view.UsePrintStyles();
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(kChartSize);
        view.show();
        QCoreApplication::processEvents();
        const QRectF space(body_.left(), y_, body_.width(), body_.bottom() - y_);
        QSizeF size = QSizeF(kChartSize).scaled(space.size(), Qt::KeepAspectRatio);
        const QRectF target(space.left() + (space.width() - size.width()) / 2, space.top(), size.width(),
                            size.height());
        view.render(&painter_, target, view.rect());
        y_ = target.bottom();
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

    void Row(const QStringList& cells, const std::vector<qreal>& widths, qreal h, qreal pointSize, bool header) {
        SetFont(pointSize, header);
        qreal x = body_.left();
        for (size_t c = 0; c < widths.size(); ++c) {
            const QRectF cell(x, y_, widths[c], h);
            if (header) painter_.fillRect(cell, QColor(225, 225, 225));
            painter_.setPen(QPen(Qt::black, 0.8));
            painter_.drawRect(cell);
            const QString text = static_cast<qsizetype>(c) < cells.size() ? cells[static_cast<qsizetype>(c)] : QString();
            painter_.drawText(cell.adjusted(kCellPadding, 0, -kCellPadding, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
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
        if (grid.source != TOutputSource::ControlMeasurements) continue;
        report.Table(GridTable(ws.Grid(grid.name)));
        report.Gap();
    }
}

}  // namespace

QString WriteReport(const TWorkspace& ws, const QString& path) {
    {
        TReport report(path);
        if (!report.Begin()) return path + QStringLiteral(": the file could not be written");
        TitlePage(report, ws);
        for (const TChartDecl& chart : Outputs().charts) {
            if (!ws.Shows(chart.source) || !HasPoints(chart, ws)) continue;
            report.NewPage();
            report.Chart(chart, ws);
        }
        report.NewPage();
        TablesPage(report, ws);
        if (ws.Shows(TOutputSource::ControlMeasurements)) {
            report.NewPage();
            ControlMeasurementsPage(report, ws);
        }
        report.End();
    }
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return path + QStringLiteral(": the file could not be written");
    return {};
}
