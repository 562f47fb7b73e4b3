#pragma once
// The season page's heatmap: a row per harvester, a column per week, each
// cell coloured by the chosen measure, an empty cell (no stems) hatched. The
// window shows it in TSeasonView; the report paints it with the same functions.

#include <optional>
#include <utility>
#include <vector>

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "analysis/SeasonOverview.h"

class QFontMetricsF;
class QPainter;

// The span the colours run over: the values' own (shares up to 100 %),
// widened to a least span so that equal values do not look like extremes.
struct TSeasonScale {
    double low = 0;
    double high = 1;
    TSeasonMeasure measure = TSeasonMeasure::AcceptableShare;
};
std::optional<TSeasonScale> SeasonScale(const TSeasonOverview& overview, TSeasonMeasure measure);
// Green for good, through yellow, to red for poor.
QColor SeasonColour(double value, const TSeasonScale& scale);

// What the measure shows, with its unit.
QString SeasonMeasureName(TSeasonMeasure measure);
// A cell's figures, one a line; an empty cell says it has no stems.
QString SeasonCellText(const TSeasonOverview& overview, size_t row, size_t week);

// Where the parts of the heatmap lie in `area`.
struct TSeasonGeometry {
    QRectF labels;  // the rows' names
    QRectF header;  // the weeks' labels, written upwards
    QRectF cells;
    qreal cellWidth = 0;
    qreal cellHeight = 0;
    // The row (index into the order given) and week at a point, if on a cell.
    std::optional<std::pair<size_t, size_t>> CellAt(const QPointF& at, size_t rows, size_t weeks) const;
};
// `cellWidth` and `cellHeight` bound the cells' size (the report's page is fixed, the window scrolls).
TSeasonGeometry SeasonGeometry(const QFontMetricsF& metrics, const QRectF& area, const TSeasonOverview& overview,
                               qreal maxCellWidth, qreal maxCellHeight);
void PaintSeason(QPainter& painter, const TSeasonGeometry& geometry, const TSeasonOverview& overview,
                 const std::vector<size_t>& order, TSeasonMeasure measure);
// The colour bar from low to high with its ends' values, and the swatch of an empty cell.
void PaintSeasonLegend(QPainter& painter, const QRectF& area, const TSeasonOverview& overview, TSeasonMeasure measure);

class TSeasonView : public QWidget {
    Q_OBJECT
public:
    explicit TSeasonView(QWidget* parent = nullptr);
    void Show(const TSeasonOverview& overview, TSeasonMeasure measure, TSeasonOrder order, const QString& emptyHint);
    // The text of the cell at a point of the widget; empty off the cells.
    QString ToolTipAt(const QPoint& at);
    // The overview's row and week at a point, if on a cell.
    std::optional<std::pair<size_t, size_t>> CellAt(const QPoint& at);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }

signals:
    // A double click on a cell: its row of the overview and its week.
    void CellActivated(size_t row, size_t week);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TSeasonGeometry Geometry();

    TSeasonOverview overview_;
    TSeasonMeasure measure_ = TSeasonMeasure::AcceptableShare;
    std::vector<size_t> order_;
    QString emptyHint_;
};

// The legend of the heatmap as a widget of its own, above the scrolling cells.
class TSeasonLegend : public QWidget {
public:
    explicit TSeasonLegend(QWidget* parent = nullptr);
    void Show(const TSeasonOverview& overview, TSeasonMeasure measure);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TSeasonOverview overview_;
    TSeasonMeasure measure_ = TSeasonMeasure::AcceptableShare;
};
