#pragma once
// A scatter of many points drawn from counts per cell: Qt Charts makes a
// graphics item of every point, which for a season's stems takes seconds and
// hundreds of megabytes, and a report would print each of them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <QColor>
#include <QGraphicsItem>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

// The size of a point's marker, in the chart's pixels.
inline constexpr int kMarkerSize = 9;

// How many of a series' points fall in each cell of a grid of `columns` ×
// `rows` cells laid over the axes' ranges: a scatter of many points is drawn
// from these counts. Row 0 is the top of the plot (the largest y).
struct TPointBins {
    int columns = 0;
    int rows = 0;
    std::vector<uint32_t> counts;  // row by row, `columns` cells each
    size_t outside = 0;            // points beyond the ranges, not drawn
    uint32_t At(int column, int row) const { return counts[size_t(row) * size_t(columns) + size_t(column)]; }
};
TPointBins BinPoints(const QList<QPointF>& points, const QRectF& ranges, int columns, int rows);

// The point series of a chart drawn as counts per cell of the plot (see
// kBinnedAbove), into an image of the plot's size at the painting device's
// resolution, made again when the points, the plot or the device change.
class TBinnedPointsItem : public QGraphicsItem {
public:
    struct TSeries {
        std::string name;
        QList<QPointF> points;
        QColor color;
        QImage marker;
    };

    explicit TBinnedPointsItem(QGraphicsItem* parent) : QGraphicsItem(parent) {
        setZValue(3.6);  // above the grid, below the lines
    }

    void SetSeries(std::vector<TSeries> series) {
        series_ = std::move(series);
        drawn_.clear();
        cache_ = QImage();
        update();
    }
    const std::vector<TSeries>& Series() const { return series_; }
    const std::map<std::string, TPointBins>& Drawn() const { return drawn_; }

    // The plot's rectangle in the chart and the axes' ranges.
    void Place(const QRectF& area, const QRectF& ranges) {
        if (area == area_ && ranges == ranges_) return;
        prepareGeometryChange();
        area_ = area;
        ranges_ = ranges;
        cache_ = QImage();
        update();
    }

    QRectF boundingRect() const override { return area_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    void Render(const QSize& pixels, qreal scale);

    std::vector<TSeries> series_;
    QRectF area_, ranges_;
    QImage cache_;
    std::map<std::string, TPointBins> drawn_;
};
