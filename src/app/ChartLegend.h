#pragma once
// A chart's legend that fits any number of series: its entries in as many
// columns beside the plot as the chart's height needs, each name whole or
// elided with the whole name in its tooltip. Qt Charts' own legend keeps one
// column and cuts what does not fit, which a fleet of harvesters outgrows.
//
// The legend lives in the chart's scene, so that a chart rendered onto paper
// carries it too.

#include <QBrush>
#include <QFont>
#include <QGraphicsObject>
#include <QImage>
#include <QPen>
#include <QString>
#include <vector>

class TChartLegend : public QGraphicsObject {
    Q_OBJECT
public:
    enum class Sample { Bar, Line, Point };
    struct TEntry {
        QString name;
        Sample sample = Sample::Bar;
        QBrush brush;
        QPen pen;
        QImage marker;  // drawn over a line or as the point; null: a square of brush and pen
    };

    explicit TChartLegend(QGraphicsItem* parent = nullptr);

    // The entries in `room` (the chart's height beside its plot, at most
    // `maxWidth` wide); returns the width taken, 0 without entries.
    qreal LayOut(const std::vector<TEntry>& entries, const QRectF& room, qreal maxWidth);
    // In pixels, so that a chart painted onto paper measures and draws its names alike.
    void SetFont(const QFont& font);

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), size_); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // As laid out: the name shown for each entry (elided where too long) and the columns.
    QStringList ShownNames() const;
    int Columns() const { return columns_; }

private:
    struct TPlaced {
        TEntry entry;
        QRectF box;
        QString shown;
    };
    std::vector<TPlaced> placed_;
    QSizeF size_;
    QFont font_;
    int columns_ = 0;
};
