#pragma once
// The PDF report's pages as they are written: headings, lines, paragraphs,
// ruled tables and charts on A4 landscape pages, each page with its number.
// The report (Report.cpp) and the file kinds' report parts write through it.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include "analysis/OutputCatalogue.h"
#include "analysis/SeasonOverview.h"
#include "grid/StrGrid.h"

class TChartSeries;
class TWorkspace;

using TTable = std::vector<QStringList>;  // rows of cells; the first row is the header

// The grid's rows without the columns that are blank below the header and
// without the rows of empty group slots ("-" and nothing else).
TTable GridTable(const TStringGrid& grid);

// A number with a fixed count of decimals.
inline QString Fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

class TReport {
public:
    explicit TReport(const QString& path);

    bool Begin();
    void End();

    void NewPage();

    // A heading on one line: a long one in a smaller font, down to 9 pt, and
    // wrapped where it is still too long (a harvester's long name).
    void Heading(const QString& text, qreal pointSize);

    void Line(const QString& text, qreal pointSize = 10);

    // Text wrapped to the page's width.
    void Paragraph(const QString& text, qreal pointSize = 10);

    void Gap(qreal lines = 1);

    // A table with ruled cells; the font shrinks down to 8 pt until the widest
    // row fits the page, a table still too wide goes on in further column
    // blocks (each repeating the first `keyColumns`), and rows that do not fit go
    // on to the next page under a repeated header.
    void Table(const TTable& table, qreal pointSize = 9, size_t keyColumns = 1);

    // The chart drawn as large as the page body allows.
    void Chart(const TChartDecl& decl, const TWorkspace& ws, const std::map<std::string, TChartSeries>& series);

    // Charts side by side in the room left on the page, each with its titles.
    void Charts(const TWorkspace& ws, const std::vector<std::pair<const TChartDecl*, TChartTitles>>& charts,
                const std::map<std::string, TChartSeries>& series);

    // The season's heatmap in the room left on the page, its legend above it.
    void Season(const TSeasonOverview& overview, TSeasonMeasure measure);

private:
    void StartPage();

    void Footer();

    void SetFont(qreal pointSize, bool bold);

    qreal TextWidth(const QString& text, qreal pointSize, bool bold);

    qreal LineHeight(qreal pointSize);

    std::vector<qreal> ColumnWidths(const TTable& table, qreal pointSize);

    // A block wider than the page (a long text in one column) narrows its
    // widest column to fit; that column's cells wrap. Otherwise the cells past
    // the page's edge, right-aligned numbers first, would not be printed.
    void FitToPage(std::vector<qreal>& widths) const;

    // The height of a row whose cells wrap within their widths.
    qreal RowHeight(const QStringList& cells, const std::vector<qreal>& widths, qreal pointSize, bool header);

    void Block(const TTable& table, const std::vector<qreal>& widths, qreal pointSize);

    void Row(const QStringList& cells, const std::vector<qreal>& widths, qreal h, qreal pointSize, bool header);

    QPdfWriter writer_;
    QPainter painter_;
    QRectF page_, body_;
    qreal y_ = 0;
    int pageNumber_ = 0;
};
