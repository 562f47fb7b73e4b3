/*
 * Arranges a list of entries in a block of columns and paints it. LayOut measures the names, picks
 * the number of columns, stores a box and a shown name per entry in placed_ and sets the size that
 * boundingRect reports; paint only reads those results back. SetFont has to come before LayOut,
 * because font_ is what the names are measured with and later drawn in.
 */
#include "app/ChartLegend.h"

#include <algorithm>
#include <cmath>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QPainter>

namespace {

constexpr qreal kSample = 22;       // width of an entry's sample: a line shows its dashes
constexpr qreal kBox = 12;          // a bar's or point's square
constexpr qreal kSampleGap = 5;     // between the sample and the name
constexpr qreal kColumnGap = 10;    // between columns
constexpr qreal kRowGap = 4;        // between rows
constexpr qreal kMinNameWidth = 48; // an elided name keeps at least this much

}  // namespace

TChartLegend::TChartLegend(QGraphicsItem* parent) : QGraphicsObject(parent) { setZValue(60); }

void TChartLegend::SetFont(const QFont& font) {
    font_ = font;
    font_.setPixelSize(QFontInfo(font).pixelSize());
}

qreal TChartLegend::LayOut(const std::vector<TEntry>& entries, const QRectF& room, qreal maxWidth) {
    // Must precede the change of size_, which boundingRect returns; the scene would otherwise keep
    // an outdated area for the item.
    prepareGeometryChange();
    // The children are the hover rectangles of the previous layout. childItems returns its own
    // list, so deleting them does not disturb the loop.
    for (QGraphicsItem* child : childItems()) delete child;
    placed_.clear();
    columns_ = 0;
    size_ = QSizeF();
    if (entries.empty() || room.height() <= 0) return 0;

    const QFontMetricsF metrics(font_);
    const qreal rowHeight = std::max(metrics.height(), kBox + 2) + kRowGap;
    const auto n = static_cast<int>(entries.size());
    const int rowsFit = std::max(1, static_cast<int>(std::floor((room.height() + kRowGap) / rowHeight)));
    // Both divisions round up, and the rows are counted again so that the columns fill evenly: 5
    // entries with room for 4 rows make 2 columns of 3 rows, thus 3 + 2 rather than 4 + 1.
    columns_ = (n + rowsFit - 1) / rowsFit;
    const int rows = (n + columns_ - 1) / columns_;
    qreal widest = 0;
    for (const TEntry& e : entries) widest = std::max(widest, metrics.horizontalAdvance(e.name));
    // Columns share the width the chart can spare; names longer than their share are elided.
    const qreal share = (maxWidth - (columns_ - 1) * kColumnGap) / columns_ - kSample - kSampleGap;
    // The minimum wins over the share, so with many columns the width returned can exceed
    // maxWidth.
    const qreal nameWidth = std::ceil(std::min(widest, std::max(kMinNameWidth, share)));
    const qreal columnWidth = kSample + kSampleGap + nameWidth;
    size_ = QSizeF(columns_ * columnWidth + (columns_ - 1) * kColumnGap, rows * rowHeight - kRowGap);

    for (int i = 0; i < n; ++i) {
        // Entries run down a column first: with 3 rows, entry 4 lands in column 1, row 1.
        const int column = i / rows, row = i % rows;
        TPlaced p{entries[size_t(i)], QRectF(column * (columnWidth + kColumnGap), row * rowHeight, columnWidth,
                                             rowHeight - kRowGap),
                  metrics.elidedText(entries[size_t(i)].name, Qt::ElideMiddle, nameWidth)};
        // The whole name on hover, over the entry's place.
        auto* hover = new QGraphicsRectItem(p.box, this);
        // With neither pen nor brush the rectangle draws nothing and is there for its tooltip.
        hover->setPen(Qt::NoPen);
        hover->setBrush(Qt::NoBrush);
        hover->setToolTip(p.entry.name);
        placed_.push_back(std::move(p));
    }
    // Centred in the room's height; a block taller than the room starts at its top.
    setPos(room.left(), room.top() + std::max(0.0, (room.height() - size_.height()) / 2));
    update();
    return size_.width();
}

QStringList TChartLegend::ShownNames() const {
    QStringList names;
    for (const TPlaced& p : placed_) names << p.shown;
    return names;
}

void TChartLegend::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(font_);
    for (const TPlaced& p : placed_) {
        const qreal midY = p.box.center().y();
        const QRectF sample(p.box.left(), midY - kBox / 2, kSample, kBox);
        const QRectF box(p.box.left(), midY - kBox / 2, kBox, kBox);
        switch (p.entry.sample) {
            case Sample::Bar:
                painter->setPen(p.entry.pen);
                painter->setBrush(p.entry.brush);
                painter->drawRect(box);
                break;
            case Sample::Line: {
                QPen pen = p.entry.pen;
                // A thick line is thinned to 2 pixels here, so that its sample stays legible
                // beside the name.
                pen.setWidthF(std::min<qreal>(pen.widthF(), 2));
                pen.setCapStyle(Qt::FlatCap);
                painter->setPen(pen);
                painter->drawLine(QPointF(sample.left(), midY), QPointF(sample.right(), midY));
                if (!p.entry.marker.isNull())
                    painter->drawImage(sample.center() - QPointF(p.entry.marker.width(), p.entry.marker.height()) / 2,
                                       p.entry.marker);
                break;
            }
            case Sample::Point:
                if (!p.entry.marker.isNull()) {
                    painter->drawImage(box.center() - QPointF(p.entry.marker.width(), p.entry.marker.height()) / 2,
                                       p.entry.marker);
                } else {
                    painter->setPen(p.entry.pen);
                    painter->setBrush(p.entry.brush);
                    // Inset by 2 on each side, the 12 pixel box leaves an 8 pixel square.
                    painter->drawRect(box.adjusted(2, 2, -2, -2));
                }
                break;
        }
        painter->setPen(Qt::black);
        painter->drawText(QRectF(p.box.left() + kSample + kSampleGap, p.box.top(), p.box.width() - kSample - kSampleGap,
                                 p.box.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, p.shown);
    }
    painter->restore();
}
