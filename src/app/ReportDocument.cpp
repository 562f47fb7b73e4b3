/*
 * Lays out headings, text, tables, charts and the season heatmap on PDF pages. The drawing methods
 * share one painter and the write position y_: they measure what they are about to draw, draw it
 * and move y_ below it, and text, tables and charts call NewPage where the room runs out. Begin
 * must succeed before anything is drawn, and End must finish the last page, because a footer is
 * painted when its page is left. Tables pass from Table through Block to Row, split first by
 * columns and then by rows.
 */
#include "app/ReportDocument.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>

#include "analysis/Translation.h"
#include "analysis/Workspace.h"
#include "app/ChartView.h"
#include "app/CoreText.h"
#include "app/SeasonView.h"

namespace {

constexpr int kResolution = 150;       // painter units per inch
constexpr QSize kChartSize{900, 580};  // the chart's layout size, scaled onto the page
constexpr QSize kSideBySideChartSize{600, 460};
constexpr qreal kCellPadding = 6;
constexpr qreal kMinTablePointSize = 8;  // readable on paper; wider tables are split by columns

// Whether a cell holds a number (right-aligned in tables).
bool IsNumber(const QString& text) {
    // The whole text must parse: "12.5" is a number, while "-", "12 mm" and an empty cell are not
    // and stay left-aligned.
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

// The chart's titles as printed: the axes name their units.
TChartTitles PrintedTitles(const TChartDecl& decl, TChartTitles titles) {
    titles.BottomAxisTitle = Tr("hpr", titles.BottomAxisTitle);  // before its unit is added
    // A title that already holds a comma is taken to name its unit. "DBH" with the unit "mm"
    // prints as "DBH, mm".
    if (!decl.bottomUnit.empty() && titles.BottomAxisTitle.find(',') == std::string::npos)
        titles.BottomAxisTitle += ", " + decl.bottomUnit;
    if (!decl.leftAxis.empty()) titles.LeftAxisTitle = decl.leftAxis;
    return titles;
}

}  // namespace

TTable GridTable(const TStringGrid& grid) {
    // Row 0 is the header and does not count: a column is kept for the first filled cell below it.
    // A grid with nothing below its header yields rows without cells, which Table skips.
    std::vector<int> columns;
    for (int c = 0; c < grid.ColCount(); ++c)
        for (int r = 1; r < grid.RowCount(); ++r)
            if (!grid.Cell(c, r).empty()) {
                columns.push_back(c);
                break;
            }
    TTable table;
    for (int r = 0; r < grid.RowCount(); ++r) {
        // A row is dropped only if its first cell is "-" and the rest are empty; "-" with a figure
        // beside it stays.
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

// The page layout has to be set before Begin, where the first page starts. writer_ is declared
// before painter_ and so is destroyed after it, as a painter must not outlive the device it paints
// on.
TReport::TReport(const QString& path) : writer_(path) {
    writer_.setResolution(kResolution);
    writer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
    writer_.setTitle(QStringLiteral("hprTrevald report"));
    writer_.setCreator(QStringLiteral("hprTrevald"));
}

bool TReport::Begin() {
    if (!painter_.begin(&writer_)) return false;
    // The painter's origin already lies inside the margins, so only the size of the paint area is
    // used. body_ leaves two 8 pt lines at the foot for Footer.
    const QRect paint = writer_.pageLayout().paintRectPixels(kResolution);
    page_ = QRectF(0, 0, paint.width(), paint.height());
    body_ = page_.adjusted(0, 0, 0, -LineHeight(8) * 2);
    StartPage();
    return true;
}

void TReport::End() {
    Footer();
    painter_.end();
}

// Footer comes first: it belongs to the page being left and must print the number before StartPage
// raises it.
void TReport::NewPage() {
    Footer();
    writer_.newPage();
    StartPage();
}

void TReport::Heading(const QString& text, qreal pointSize) {
    while (pointSize > 9 && TextWidth(text, pointSize, true) > body_.width()) pointSize -= 0.5;
    SetFont(pointSize, true);
    const qreal line = LineHeight(pointSize) * 1.4;
    const qreal wrapped =
        painter_.boundingRect(QRectF(0, 0, body_.width(), 1e6), Qt::TextWordWrap, text).height();
    const qreal h = std::max(line, wrapped + line - LineHeight(pointSize));
    // Asks for one more line below the heading, so that it does not stand alone at the foot of a
    // page.
    if (y_ + h + line > body_.bottom()) NewPage();
    painter_.drawText(QRectF(body_.left(), y_, body_.width(), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                      text);
    y_ += h;
}

void TReport::Line(const QString& text, qreal pointSize) {
    SetFont(pointSize, false);
    const qreal h = LineHeight(pointSize) * 1.25;
    if (y_ + h > body_.bottom()) NewPage();
    painter_.drawText(QRectF(body_.left(), y_, body_.width(), h), Qt::AlignLeft | Qt::AlignVCenter, text);
    y_ += h;
}

void TReport::Paragraph(const QString& text, qreal pointSize) {
    SetFont(pointSize, false);
    const QRectF room(body_.left(), y_, body_.width(), body_.bottom() - y_);
    const QRectF needed = painter_.boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft, text);
    if (needed.height() > room.height()) NewPage();
    // Built anew from y_, which NewPage may just have moved to the top. A paragraph moves to the
    // next page as a whole and is not split.
    const QRectF box(body_.left(), y_, body_.width(), needed.height());
    painter_.drawText(box, Qt::TextWordWrap | Qt::AlignLeft, text);
    y_ += needed.height() + LineHeight(pointSize) * 0.25;
}

// May push y_ past the end of the body; the page break is left to whatever is drawn next.
void TReport::Gap(qreal lines) { y_ += LineHeight(10) * lines; }

void TReport::Table(const TTable& table, qreal pointSize, size_t keyColumns) {
    if (table.empty() || table[0].isEmpty()) return;
    std::vector<qreal> widths;
    // Goes down by 0.5 pt until the table fits or 8 pt is reached: a start at 9 tries 9, 8.5 and
    // 8. A table still too wide is split into column blocks below.
    while (true) {
        widths = ColumnWidths(table, pointSize);
        const qreal total = std::accumulate(widths.begin(), widths.end(), 0.0);
        if (total <= body_.width() || pointSize <= kMinTablePointSize) break;
        pointSize -= 0.5;
    }
    keyColumns = std::clamp<size_t>(keyColumns, 1, widths.size());
    size_t from = keyColumns;
    // Picks the key columns and then as many columns from `first` on as fit. One further column is
    // taken however wide it is, or the loop below would not advance. With a body of 1500 and
    // widths 300, 700, 700 and 700, the blocks hold columns 0 and 1, 0 and 2, then 0 and 3.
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

void TReport::Chart(const TChartDecl& decl, const TWorkspace& ws, const std::map<std::string, TChartSeries>& series) {
    const auto titles = ws.charts.find(decl.name);
    Charts(ws, {{&decl, titles != ws.charts.end() ? titles->second : decl.titles}}, series);
}

void TReport::Charts(const TWorkspace& ws, const std::vector<std::pair<const TChartDecl*, TChartTitles>>& charts,
                     const std::map<std::string, TChartSeries>& series) {
    if (charts.empty()) return;
    // With less than a third of the body left the charts would be scaled down too far, so they
    // start on a new page.
    if (body_.bottom() - y_ < body_.height() / 3) NewPage();
    const qreal width = body_.width() / static_cast<qreal>(charts.size());
    qreal bottom = y_;
    for (size_t i = 0; i < charts.size(); ++i) {
        const TChartDecl& decl = *charts[i].first;
        TChartView view(decl);
        view.SetSeries(ws.SeriesOf(decl.name));  // every group's
        view.ShowData(PrintedTitles(decl, charts[i].second), series);
        view.UsePrintStyles();
        // The view has to be shown for its layout to run, but must not appear on screen. Events
        // are processed once for that layout and again after the legend is placed, before
        // rendering. This needs the application object and the GUI thread.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        // Beside each other, on a smaller layout whose texts stay readable.
        view.resize(charts.size() > 1 ? kSideBySideChartSize : kChartSize);
        view.show();
        QCoreApplication::processEvents();
        view.LayOutLegend();
        QCoreApplication::processEvents();
        const QRectF space(body_.left() + width * static_cast<qreal>(i), y_, width, body_.bottom() - y_);
        // Keeps the layout's proportions: 900 × 580 in a space of 1500 × 1000 becomes 1500 × 967,
        // centred across and set at the top.
        QSizeF size = QSizeF(view.size()).scaled(space.size(), Qt::KeepAspectRatio);
        const QRectF target(space.left() + (space.width() - size.width()) / 2, space.top(), size.width(),
                            size.height());
        view.render(&painter_, target, view.rect());
        bottom = std::max(bottom, target.bottom());
    }
    y_ = bottom;
}

// Breaks no page itself, so the caller provides the room. The geometry is measured with the 9 pt
// font set here, and PaintSeason draws with the painter's font, so the font must not change in
// between. Cells grow to at most 4 by 1.6 line heights.
void TReport::Season(const TSeasonOverview& overview, TSeasonMeasure measure) {
    SetFont(9, false);
    const qreal line = LineHeight(9);
    PaintSeasonLegend(painter_, QRectF(body_.left(), y_, body_.width(), line * 1.6), overview, measure);
    y_ += line * 2;
    const QRectF area(body_.left(), y_, body_.width(), body_.bottom() - y_);
    const TSeasonGeometry g = SeasonGeometry(QFontMetricsF(painter_.font(), &writer_), area, overview, line * 4, line * 1.6);
    PaintSeason(painter_, g, overview, SeasonRowOrder(overview, TSeasonOrder::List), measure);
    y_ = g.cells.bottom();
}

void TReport::StartPage() {
    ++pageNumber_;
    y_ = body_.top();
}

void TReport::Footer() {
    SetFont(8, false);
    const QRectF foot(page_.left(), body_.bottom(), page_.width(), page_.bottom() - body_.bottom());
    painter_.drawText(foot, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("hprTrevald report"));
    painter_.drawText(foot, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Page %1").arg(pageNumber_));
}

void TReport::SetFont(qreal pointSize, bool bold) {
    QFont font = painter_.font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    painter_.setFont(font);
}

// Measures against writer_, which gives page units instead of screen pixels, and on a copy of the
// font, which leaves the painter's own unchanged.
qreal TReport::TextWidth(const QString& text, qreal pointSize, bool bold) {
    QFont font = painter_.font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return QFontMetricsF(font, &writer_).horizontalAdvance(text);
}

qreal TReport::LineHeight(qreal pointSize) {
    QFont font = painter_.font();
    font.setPointSizeF(pointSize);
    return QFontMetricsF(font, &writer_).height();
}

std::vector<qreal> TReport::ColumnWidths(const TTable& table, qreal pointSize) {
    QFont font = painter_.font();
    font.setPointSizeF(pointSize);
    font.setBold(true);  // the widest of both weights
    const QFontMetricsF metrics(font, &writer_);
    // The header row sets the number of columns; cells beyond it are not measured.
    std::vector<qreal> widths(static_cast<size_t>(table[0].size()), 0);
    for (const QStringList& row : table)
        for (qsizetype c = 0; c < row.size() && c < static_cast<qsizetype>(widths.size()); ++c)
            widths[static_cast<size_t>(c)] =
                std::max(widths[static_cast<size_t>(c)], metrics.horizontalAdvance(row[c]) + 2 * kCellPadding);
    return widths;
}

void TReport::FitToPage(std::vector<qreal>& widths) const {
    const qreal total = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (total <= body_.width() || widths.empty()) return;
    qreal& widest = *std::max_element(widths.begin(), widths.end());
    // Takes the whole excess from the widest column but leaves it at least a quarter of its width.
    // With a body of 1000 and widths 200 and 1200, the excess is 400 and the wide column shrinks
    // to 800.
    widest = std::max(widest - (total - body_.width()), widest / 4);
}

// Has to use the same font, width and padding as Row, or wrapped cells would not fit the boxes
// drawn for them. An empty cell still counts as one line.
qreal TReport::RowHeight(const QStringList& cells, const std::vector<qreal>& widths, qreal pointSize, bool header) {
    SetFont(pointSize, header);
    qreal h = LineHeight(pointSize);
    for (size_t c = 0; c < widths.size() && static_cast<qsizetype>(c) < cells.size(); ++c) {
        const QRectF room(0, 0, widths[c] - 2 * kCellPadding, 1e6);
        h = std::max(h, painter_.boundingRect(room, Qt::TextWordWrap, cells[static_cast<qsizetype>(c)]).height());
    }
    return h + kCellPadding;
}

void TReport::Block(const TTable& table, const std::vector<qreal>& widths, qreal pointSize) {
    const qreal headerHeight = RowHeight(table[0], widths, pointSize, true);
    // Asks for the header and one more row of its height, so that a header is not left alone at
    // the foot of a page.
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

// Sets the font itself, because a page break in Block leaves the footer's font on the painter. It
// does not check the room: Block has done so and passes the height from RowHeight.
void TReport::Row(const QStringList& cells, const std::vector<qreal>& widths, qreal h, qreal pointSize, bool header) {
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
