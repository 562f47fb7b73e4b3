/*
 * Paints the season heatmap, with a row per harvest group and a column per week, and its legend,
 * for the PDF report and the window alike. SeasonGeometry divides an area into labels, header and
 * cells; PaintSeason paints into that division and CellAt reads a position back from it, so both
 * need the same geometry. SeasonScale fixes the ends of the colour scale and SeasonColour maps
 * values onto it, for cells and legend. TSeasonView keeps its own overview and row order and turns
 * pointer positions into cells.
 */
#include "app/SeasonView.h"

#include <algorithm>
#include <cmath>

#include <QDate>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "app/CoreText.h"

namespace {

constexpr qreal kPad = 4;
constexpr qreal kMinCell = 14;  // the smallest cell the window draws before it scrolls
const QColor kPoor(215, 48, 39);
const QColor kMiddle(254, 224, 139);
const QColor kGood(26, 152, 80);

// Mixes channel by channel: t = 0 gives a, t = 1 gives b. SeasonColour keeps t between 0 and 1, so
// the channels stay in range.
QColor Blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Shares print without decimals, the other measures with two: 87.6 shows as 88 in a cell or at the
// legend's ends, 1.234 as 1.23.
QString Number(double value, TSeasonMeasure measure) {
    return QString::number(value, 'f', measure == TSeasonMeasure::AcceptableShare ? 0 : 2);
}

// The value counts days from the date below, with the time of day as its fraction. floor drops the
// time: 2.75 falls on the second day after that date, and -0.25 on the day before it, where a
// plain cast would give day 0.
QString Day(double dateTime) {
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(dateTime))).toString(Qt::ISODate);
}

// An empty cell: hatched on white, unlike any colour of the scale.
void PaintEmpty(QPainter& painter, const QRectF& cell) {
    painter.fillRect(cell, Qt::white);
    painter.fillRect(cell, QBrush(QColor(150, 150, 150), Qt::BDiagPattern));
}

}  // namespace

std::optional<TSeasonScale> SeasonScale(const TSeasonOverview& overview, TSeasonMeasure measure) {
    const auto range = SeasonRange(overview, measure);
    if (!range) return std::nullopt;
    TSeasonScale scale{range->first, range->second, measure};
    // Shares run up to the whole volume acceptable, the best there is, over
    // at least 10 points; the others over their values, at least 0.2 mm
    // wide, widened towards the poor end.
    if (measure == TSeasonMeasure::AcceptableShare) {
        // Shares from 93 to 97 get a scale of 90 to 100; shares from 62 to 97 get one of 62 to
        // 100.
        scale.high = 100;
        scale.low = std::min(scale.low, 90.0);
    } else {
        // Values from 1.50 to 1.55 get a scale up to 1.70. The minimum width also keeps high above
        // low, on which the division in SeasonColour relies.
        scale.high = std::max(scale.high, scale.low + 0.2);
    }
    return scale;
}

// On a share scale of 90 to 100, 95 gives t = 0.5 and so kMiddle, while 97.5 gives 0.75, halfway
// from kMiddle to kGood. Values off the scale take the colour of the nearer end.
QColor SeasonColour(double value, const TSeasonScale& scale) {
    double t = (value - scale.low) / (scale.high - scale.low);
    // clamp cannot bring NaN into range, so a value that is not finite takes the middle colour.
    t = std::clamp(std::isfinite(t) ? t : 0.5, 0.0, 1.0);
    if (!HigherIsBetter(scale.measure)) t = 1 - t;  // t: 0 poor, 1 good
    return t < 0.5 ? Blend(kPoor, kMiddle, 2 * t) : Blend(kMiddle, kGood, 2 * t - 1);
}

QString SeasonMeasureName(TSeasonMeasure measure) {
    switch (measure) {
        case TSeasonMeasure::AcceptableShare: return QStringLiteral("Acceptable volume (%)");
        case TSeasonMeasure::KeyFigure: return QStringLiteral("Key figure (mm)");
        case TSeasonMeasure::MeanSd: return QStringLiteral("Mean predicted stdev (mm)");
    }
    return {};
}

// row is an index into overview.rows, not a position on screen. at() throws for an index outside
// the overview.
QString SeasonCellText(const TSeasonOverview& overview, size_t row, size_t week) {
    const TSeasonRow& r = overview.rows.at(row);
    const TSeasonCell& cell = r.cells.at(week);
    QString text = Text(r.name) + QStringLiteral(" — ") + Text(overview.weekLabels.at(week));
    if (cell.Empty()) return text + QStringLiteral("\nNo stems");
    const auto figure = [](const std::optional<double>& v, int decimals, const char* unit) {
        return v ? QString::number(*v, 'f', decimals) + QString::fromUtf8(unit) : QStringLiteral("-");
    };
    text += QStringLiteral("\nStems: %1").arg(cell.stems);
    text += QStringLiteral("\nVolume: %1 m³sub").arg(cell.volume, 0, 'f', 3);
    text += QStringLiteral("\nAcceptable volume: ") + figure(cell.share, 1, " %");
    text += QStringLiteral("\nKey figure: ") + figure(cell.keyFigure, 2, " mm");
    text += QStringLiteral("\nMean predicted stdev: ") + figure(cell.meanSd, 2, " mm");
    // The line is left out unless the two values form a proper span.
    if (cell.firstHarvest <= cell.lastHarvest)
        text += QStringLiteral("\nHarvested %1 – %2").arg(Day(cell.firstHarvest), Day(cell.lastHarvest));
    return text;
}

std::optional<std::pair<size_t, size_t>> TSeasonGeometry::CellAt(const QPointF& at, size_t rows,
                                                                 size_t weeks) const {
    // Positions left of or above the cells are refused before the casts, since a negative number
    // has no size_t value. The size checks prevent a division by zero.
    if (cellWidth <= 0 || cellHeight <= 0 || at.x() < cells.left() || at.y() < cells.top()) return std::nullopt;
    // With cells that start at 100 and are 20 wide, x = 145 gives 2.25 and so column 2.
    const auto col = static_cast<size_t>((at.x() - cells.left()) / cellWidth);
    const auto row = static_cast<size_t>((at.y() - cells.top()) / cellHeight);
    if (row >= rows || col >= weeks) return std::nullopt;
    return std::pair{row, col};
}

// The metrics must belong to the font that is painted with later, or the labels will not fit the
// room given to them here.
TSeasonGeometry SeasonGeometry(const QFontMetricsF& metrics, const QRectF& area, const TSeasonOverview& overview,
                               qreal maxCellWidth, qreal maxCellHeight) {
    qreal labelWidth = 0, headerHeight = 0;
    for (const TSeasonRow& row : overview.rows) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(Text(row.name)));
    // The week labels are painted upwards, so the widest one sets the header's height.
    for (const std::string& label : overview.weekLabels)
        headerHeight = std::max(headerHeight, metrics.horizontalAdvance(Text(label)));
    labelWidth = std::min(labelWidth + 2 * kPad, area.width() * 0.35);  // a long name is elided
    headerHeight += 2 * kPad;
    TSeasonGeometry g;
    g.labels = QRectF(area.left(), area.top() + headerHeight, labelWidth, area.height() - headerHeight);
    g.header = QRectF(area.left() + labelWidth, area.top(), area.width() - labelWidth, headerHeight);
    // Counts at least one row and one week, so that an empty overview does not divide by zero.
    const auto rows = static_cast<qreal>(std::max<size_t>(1, overview.rows.size()));
    const auto weeks = static_cast<qreal>(std::max<size_t>(1, overview.weeks.size()));
    // Cells shrink to fit but do not grow past the maximum. A width of 1200 gives 52 weeks about
    // 23 each; 10 weeks would get 120 but are held at a maximum of 90, which leaves the rest of
    // the width blank.
    g.cellWidth = std::min(maxCellWidth, g.header.width() / weeks);
    g.cellHeight = std::min(maxCellHeight, g.labels.height() / rows);
    g.cells = QRectF(g.header.left(), g.labels.top(), g.cellWidth * weeks, g.cellHeight * rows);
    return g;
}

// order lists row indices from top to bottom, so place i shows overview.rows[order[i]]. The cells
// are filled first, then the dividing lines are drawn over them and the frame last; in another
// order the fills would cover the lines.
void PaintSeason(QPainter& painter, const TSeasonGeometry& g, const TSeasonOverview& overview,
                 const std::vector<size_t>& order, TSeasonMeasure measure) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    const std::optional<TSeasonScale> scale = SeasonScale(overview, measure);
    painter.save();
    painter.setPen(Qt::black);
    for (size_t w = 0; w < overview.weeks.size(); ++w) {
        // Upwards, ending just above its column.
        const qreal x = g.cells.left() + (static_cast<qreal>(w) + 0.5) * g.cellWidth;
        painter.save();
        // After the turn, x runs up the page and y to the right. A rectangle centred on y = 0 is
        // therefore centred on its column, and its text starts at the bottom.
        painter.translate(x, g.header.bottom() - kPad);
        painter.rotate(-90);
        painter.drawText(QRectF(0, -metrics.height() / 2, g.header.height(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, Text(overview.weekLabels[w]));
        painter.restore();
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const TSeasonRow& row = overview.rows[order[i]];
        const qreal y = g.cells.top() + static_cast<qreal>(i) * g.cellHeight;
        const QRectF label(g.labels.left(), y, g.labels.width() - kPad, g.cellHeight);
        painter.setPen(Qt::black);
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                         metrics.elidedText(Text(row.name), Qt::ElideMiddle, label.width()));
        for (size_t w = 0; w < row.cells.size(); ++w) {
            const QRectF cell(g.cells.left() + static_cast<qreal>(w) * g.cellWidth, y, g.cellWidth, g.cellHeight);
            const std::optional<double> value = SeasonValue(row.cells[w], measure);
            if (!value || !scale) {
                PaintEmpty(painter, cell);
                // Stems without this figure (no volume) are told from no stems by a dash.
                if (!row.cells[w].Empty()) painter.drawText(cell, Qt::AlignCenter, QStringLiteral("–"));
            } else {
                const QColor colour = SeasonColour(*value, *scale);
                painter.fillRect(cell, colour);
                const QString number = Number(*value, measure);
                // The figure is left out where it would spill over its cell; the colour still
                // shows the value.
                if (metrics.horizontalAdvance(number) + 2 <= cell.width() && metrics.height() <= cell.height()) {
                    // kGood has a lightness of about 0.35 and gets white text; kPoor with about
                    // 0.50 and kMiddle with about 0.77 get black.
                    painter.setPen(colour.lightnessF() < 0.45 ? Qt::white : Qt::black);
                    painter.drawText(cell, Qt::AlignCenter, number);
                    // Back to black, or the dash in a later cell of this row could come out white.
                    painter.setPen(Qt::black);
                }
            }
        }
    }
    // Thin white lines between the cells keep neighbours apart.
    painter.setPen(QPen(Qt::white, 1));
    for (size_t w = 1; w < overview.weeks.size(); ++w) {
        const qreal x = g.cells.left() + static_cast<qreal>(w) * g.cellWidth;
        painter.drawLine(QPointF(x, g.cells.top()), QPointF(x, g.cells.bottom()));
    }
    for (size_t i = 1; i < order.size(); ++i) {
        const qreal y = g.cells.top() + static_cast<qreal>(i) * g.cellHeight;
        painter.drawLine(QPointF(g.cells.left(), y), QPointF(g.cells.right(), y));
    }
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    // A brush left on the painter would fill the frame and cover the cells.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(g.cells);
    painter.restore();
}

// x is the running position from left to right: the name, the scale between its two ends, then the
// swatch for empty cells. Without a scale the swatch follows the name directly.
void PaintSeasonLegend(QPainter& painter, const QRectF& area, const TSeasonOverview& overview,
                       TSeasonMeasure measure) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    const std::optional<TSeasonScale> scale = SeasonScale(overview, measure);
    painter.save();
    painter.setPen(Qt::black);
    qreal x = area.left();
    const qreal h = std::min(area.height(), metrics.height() * 1.4);
    const qreal y = area.top() + (area.height() - h) / 2;
    const qreal gap = metrics.horizontalAdvance(QStringLiteral("  "));  // between the legend's parts, in its font
    const QString name = SeasonMeasureName(measure) + QStringLiteral(":");
    painter.drawText(QRectF(x, y, metrics.horizontalAdvance(name) + kPad, h), Qt::AlignLeft | Qt::AlignVCenter, name);
    x += metrics.horizontalAdvance(name) + gap;
    if (scale) {
        // Each end named: "poor 90" … "100 good", or the other way round.
        const bool highGood = HigherIsBetter(measure);
        const QString low = (highGood ? QStringLiteral("poor ") : QStringLiteral("good ")) + Number(scale->low, measure);
        const QString high = Number(scale->high, measure) + (highGood ? QStringLiteral(" good") : QStringLiteral(" poor"));
        const qreal bar = std::max<qreal>(80, std::min<qreal>(240, area.width() / 4));
        painter.drawText(QRectF(x, y, metrics.horizontalAdvance(low) + kPad, h), Qt::AlignLeft | Qt::AlignVCenter, low);
        x += metrics.horizontalAdvance(low) + gap / 2;
        QLinearGradient gradient(x, 0, x + bar, 0);
        // The stops come from SeasonColour, so the bar shows the same colours as the cells. The
        // one at i = 5 falls on the middle colour, where the two blends meet.
        for (int i = 0; i <= 10; ++i) {
            const double t = i / 10.0;
            gradient.setColorAt(t, SeasonColour(scale->low + t * (scale->high - scale->low), *scale));
        }
        const QRectF barRect(x, y + h * 0.15, bar, h * 0.7);
        painter.fillRect(barRect, gradient);
        painter.drawRect(barRect);
        x += bar + gap / 2;
        painter.drawText(QRectF(x, y, metrics.horizontalAdvance(high) + kPad, h), Qt::AlignLeft | Qt::AlignVCenter, high);
        x += metrics.horizontalAdvance(high) + 2 * gap;
    }
    const QRectF swatch(x, y + h * 0.15, h * 1.2, h * 0.7);
    PaintEmpty(painter, swatch);
    painter.drawRect(swatch);
    x += swatch.width() + gap / 2;
    const QString empty = QStringLiteral("no stems");
    painter.drawText(QRectF(x, y, metrics.horizontalAdvance(empty) + kPad, h), Qt::AlignLeft | Qt::AlignVCenter, empty);
    painter.restore();
}

// ---- the window's heatmap -----------------------------------------------------

TSeasonView::TSeasonView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SeasonHeatmap"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// order_ holds indices into overview_, so the two must be replaced together. updateGeometry is
// needed because minimumSizeHint depends on the rows, weeks and labels.
void TSeasonView::Show(const TSeasonOverview& overview, TSeasonMeasure measure, TSeasonOrder order,
                       const QString& emptyHint) {
    overview_ = overview;
    measure_ = measure;
    order_ = SeasonRowOrder(overview_, order);
    emptyHint_ = emptyHint;
    updateGeometry();
    update();
}

// The padding and the limits of 90 and 32 must match those in paintEvent, or the pointer would
// find other cells than the ones painted.
TSeasonGeometry TSeasonView::Geometry() {
    return SeasonGeometry(QFontMetricsF(font()), QRectF(rect()).adjusted(kPad, kPad, -kPad, -kPad), overview_, 90, 32);
}

// Allows kMinCell per week and a line of text per row: 52 weeks need 52 * 14 = 728 pixels beside
// the labels, which count for at most 300.
QSize TSeasonView::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    qreal labelWidth = 0, headerHeight = 0;
    for (const TSeasonRow& row : overview_.rows) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(Text(row.name)));
    for (const std::string& label : overview_.weekLabels)
        headerHeight = std::max(headerHeight, metrics.horizontalAdvance(Text(label)));
    const qreal cell = std::max(kMinCell, metrics.height() + 2);
    return QSize(static_cast<int>(std::min<qreal>(labelWidth, 300) + static_cast<qreal>(overview_.weeks.size()) * kMinCell + 6 * kPad),
                 static_cast<int>(headerHeight + static_cast<qreal>(overview_.rows.size()) * cell + 6 * kPad));
}

// Turns the row's place on screen into its index in overview_.rows, the index that SeasonCellText
// and CellActivated are given.
std::optional<std::pair<size_t, size_t>> TSeasonView::CellAt(const QPoint& at) {
    const auto hit = Geometry().CellAt(at, order_.size(), overview_.weeks.size());
    if (!hit) return std::nullopt;
    return std::pair{order_[hit->first], hit->second};
}

// An empty text means that there is no cell at the position, and event then hides the tooltip. A
// cell without stems gets its text but no double-click hint.
QString TSeasonView::ToolTipAt(const QPoint& at) {
    const auto cell = CellAt(at);
    if (!cell) return {};
    return SeasonCellText(overview_, cell->first, cell->second) +
           (overview_.rows[cell->first].cells[cell->second].Empty()
                ? QString()
                : QStringLiteral("\nDouble-click: this week alone on every page"));
}

void TSeasonView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    if (overview_.Empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, emptyHint_);
        return;
    }
    const TSeasonGeometry g = SeasonGeometry(QFontMetricsF(painter.font(), painter.device()), QRectF(rect()).adjusted(kPad, kPad, -kPad, -kPad), overview_, 90, 32);
    PaintSeason(painter, g, overview_, order_, measure_);
}

bool TSeasonView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The cell is looked up in the widget's coordinates, while the tooltip is placed in the
        // screen's. The event counts as handled even without a text, so QWidget's own tooltip
        // handling does not run.
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

// Passes on the row's index in the overview, so the receiver does not depend on the order shown.
// Positions outside the cells emit nothing.
void TSeasonView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (const auto cell = CellAt(event->position().toPoint())) emit CellActivated(cell->first, cell->second);
}

TSeasonLegend::TSeasonLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SeasonLegend"));
    // Two lines of text leave room for the 1.4 line heights that PaintSeasonLegend uses.
    setMinimumHeight(QFontMetrics(font()).height() * 2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Has to be given the same overview and measure as the heatmap, or the scale shown would not fit
// the colours there.
void TSeasonLegend::Show(const TSeasonOverview& overview, TSeasonMeasure measure) {
    overview_ = overview;
    measure_ = measure;
    update();
}

void TSeasonLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintSeasonLegend(painter, QRectF(rect()), overview_, measure_);
}
