#include "app/BinnedPoints.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace {

// A cell of the binned drawing, in the chart's pixels: every stem colours its cell.
constexpr qreal kBinPixels = 2;
// Where no more than this many points of a series lie within a marker's
// reach they are drawn as markers (outliers stand out); denser cells are
// shaded by their count.
constexpr uint32_t kFewPoints = 3;

}  // namespace

TPointBins BinPoints(const QList<QPointF>& points, const QRectF& ranges, int columns, int rows) {
    TPointBins bins;
    bins.columns = std::max(columns, 0);
    bins.rows = std::max(rows, 0);
    bins.counts.assign(size_t(bins.columns) * size_t(bins.rows), 0);
    const double x0 = ranges.left(), y1 = ranges.bottom();
    const double width = ranges.width(), height = ranges.height();
    for (const QPointF& p : points) {
        const double across = (p.x() - x0) / width, down = (y1 - p.y()) / height;
        // NaN fails both tests and counts as outside.
        if (bins.counts.empty() || !(across >= 0 && across <= 1) || !(down >= 0 && down <= 1)) {
            ++bins.outside;
            continue;
        }
        // A point on the far edge belongs to the last cell.
        const int c = std::min(int(across * bins.columns), bins.columns - 1);
        const int r = std::min(int(down * bins.rows), bins.rows - 1);
        ++bins.counts[size_t(r) * size_t(bins.columns) + size_t(c)];
    }
    return bins;
}

void TBinnedPointsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (area_.isEmpty() || series_.empty()) return;
    // A printed page is drawn at its own resolution, not the screen's.
    const QTransform& device = painter->deviceTransform();
    const qreal scale = std::clamp(std::hypot(device.m11(), device.m12()), 1.0, 4.0);
    const QSize pixels = (area_.size() * scale).toSize();
    if (pixels.isEmpty()) return;
    if (cache_.size() != pixels) Render(pixels, scale);
    painter->drawImage(area_, cache_);
}

void TBinnedPointsItem::Render(const QSize& pixels, qreal scale) {
    cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    cache_.fill(Qt::transparent);
    drawn_.clear();
    QPainter painter(&cache_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int columns = std::max(1, int(std::ceil(pixels.width() / (kBinPixels * scale))));
    const int rows = std::max(1, int(std::ceil(pixels.height() / (kBinPixels * scale))));
    const qreal cellWidth = qreal(pixels.width()) / columns, cellHeight = qreal(pixels.height()) / rows;
    const int reach = int(std::ceil(kMarkerSize / 2.0 / kBinPixels));
    for (const TSeries& s : series_) {
        const TPointBins bins = BinPoints(s.points, ranges_, columns, rows);
        // Sums over the cells above and left of each corner: the points
        // within a marker's reach of a cell in four look-ups.
        std::vector<uint64_t> sums(size_t(columns + 1) * size_t(rows + 1), 0);
        const auto sum = [&sums, columns](int c, int r) -> uint64_t& { return sums[size_t(r) * size_t(columns + 1) + size_t(c)]; };
        uint32_t most = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const uint32_t n = bins.At(c, r);
                most = std::max(most, n);
                sum(c + 1, r + 1) = n + sum(c, r + 1) + sum(c + 1, r) - sum(c, r);
            }
        const double range = std::log(std::max<double>(most, 2));
        QColor shade = s.color;
        std::vector<QPointF> lone;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const uint32_t n = bins.At(c, r);
                if (n == 0) continue;
                const int c0 = std::max(0, c - reach), c1 = std::min(columns, c + reach + 1);
                const int r0 = std::max(0, r - reach), r1 = std::min(rows, r + reach + 1);
                const uint64_t near = sum(c1, r1) - sum(c0, r1) - sum(c1, r0) + sum(c0, r0);
                const QRectF cell(c * cellWidth, r * cellHeight, cellWidth, cellHeight);
                if (near <= kFewPoints) {
                    lone.push_back(cell.center());
                    continue;
                }
                // One point shows clearly; the most crowded cell is opaque.
                shade.setAlphaF(float(0.4 + 0.6 * std::log(double(n)) / range));
                painter.fillRect(cell, shade);
            }
        const QSizeF marker = QSizeF(s.marker.size()) * scale;
        for (const QPointF& at : lone)
            painter.drawImage(QRectF(at - QPointF(marker.width() / 2, marker.height() / 2), marker), s.marker);
        drawn_[s.name] = bins;
    }
}
