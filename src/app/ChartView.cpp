/*
 * Draws a chart either as bars over categories or as points, lines and segments over two value
 * axes, and keeps its own overlays in step with Qt Charts' layout. AddSeries creates the Qt
 * objects and axes, and ShowData then fills them through ShowBars or ShowXY. Segments, binned
 * points, the zero line and the hint are separate graphics items, placed again whenever the plot
 * area changes. The list order_ fixes the sequence of series everywhere, while withPoints_ decides
 * which of them the legend names. Title, legend and axis labels are fitted to the current size, so
 * their order of calls matters.
 */
#include "app/ChartView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPercentBarSeries>
#include <QScatterSeries>
#include <QSet>
#include <QSvgGenerator>
#include <QValueAxis>

#include "app/BinnedPoints.h"
#include "app/ChartLegend.h"
#include "app/CoreText.h"

namespace {

// Bars spread over more integer positions than this are drawn at their
// distinct positions only, so a stray x cannot make millions of categories.
constexpr long long kMaxCategories = 2000;
// The share of a category's width that its bars fill when no series asks for a width of its own.
constexpr qreal kDefaultBarWidth = 0.8;
const QSize kMinimumView(160, 90);
// Above this many points a chart's point series are drawn binned: Qt Charts
// makes a graphics item of every point, which for a season's stems takes
// seconds and hundreds of megabytes, and a report would print each of them.
constexpr size_t kBinnedAbove = 5000;

// Both coordinates must be numbers: a NaN or infinite value would spoil the axis ranges as well as
// the point itself.
bool Finite(const TSeriesPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// An absent name gives the one static empty series, never a temporary. Callers may therefore keep
// the address, and ShowsAlready finds the same address again for a series that is still absent.
const TChartSeries& Find(const std::map<std::string, TChartSeries>& series, const std::string& name) {
    static const TChartSeries kEmpty;
    auto it = series.find(name);
    return it == series.end() ? kEmpty : it->second;
}

QImage CrossMarker(const QColor& color, bool diagonal) {
    QImage image(kMarkerSize, kMarkerSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6));
    // Drawn from 1 to 8 in an image of 9 pixels, which leaves room for the pen's width at the
    // edges.
    const qreal lo = 1, hi = kMarkerSize - 1, mid = kMarkerSize / 2.0;
    if (diagonal) {
        painter.drawLine(QPointF(lo, lo), QPointF(hi, hi));
        painter.drawLine(QPointF(lo, hi), QPointF(hi, lo));
    } else {
        painter.drawLine(QPointF(mid, lo), QPointF(mid, hi));
        painter.drawLine(QPointF(lo, mid), QPointF(hi, mid));
    }
    return image;
}

// QBarCategoryAxis refuses duplicate categories; blanks and repeats are made
// unique with trailing spaces, which do not show.
QStringList UniqueCategories(const QStringList& labels) {
    // For example "A", "", "A", "" become "A", one space, "A" with one space, and two spaces. The
    // order and the number of labels stay as given, so positions on the axis still match the bars'
    // values.
    QStringList unique;
    QSet<QString> used;
    for (QString text : labels) {
        if (text.isEmpty()) text = QStringLiteral(" ");
        while (used.contains(text)) text += QLatin1Char(' ');
        used.insert(text);
        unique << text;
    }
    return unique;
}

// The label's words on lines of at most `room` pixels (a longer word on its own line).
QStringList WrappedLines(const QString& label, const QFontMetrics& metrics, int room) {
    // Greedy: a word joins the last line while the joined text still fits, else it opens a new
    // one. Runs of spaces shrink to one, since empty parts are skipped.
    QStringList lines;
    for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= room)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    // A label without words comes back as it is, so callers can rely on at least one line.
    return lines.isEmpty() ? QStringList{label} : lines;
}

// An unset colour becomes an invalid QColor; the callers here test Valid() first where they want
// to keep the theme's colour.
QColor Color(const TRgb& rgb) { return rgb.Valid() ? QColor(rgb.r, rgb.g, rgb.b) : QColor(); }

Qt::PenStyle PenStyle(TLineStyle style) {
    switch (style) {
        case TLineStyle::Dot: return Qt::DotLine;
        case TLineStyle::Dash: return Qt::DashLine;
        case TLineStyle::DashDot: return Qt::DashDotLine;
        case TLineStyle::DashDotDot: return Qt::DashDotDotLine;
        case TLineStyle::Solid: break;
    }
    return Qt::SolidLine;
}

Qt::BrushStyle BrushStyle(TFill fill) {
    switch (fill) {
        case TFill::Hatched: return Qt::BDiagPattern;
        case TFill::CrossHatched: return Qt::DiagCrossPattern;
        case TFill::Solid: break;
    }
    return Qt::SolidPattern;
}

// Point markers that tell lines apart on paper, beside their dashes.
QImage ShapeMarker(int shape, const QColor& color) {
    QImage image(kMarkerSize, kMarkerSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.4));
    painter.setBrush(color);
    const QRectF box(1, 1, kMarkerSize - 2, kMarkerSize - 2);
    // Shapes repeat after five: numbers 0 to 3 give filled shapes, 4 an open circle, and 5 is the
    // filled circle again.
    switch (shape % 5) {
        case 0: painter.drawEllipse(box); break;
        case 1: painter.drawRect(box); break;
        case 2: painter.drawPolygon(QPolygonF({QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft()})); break;
        case 3:
            painter.drawPolygon(QPolygonF({QPointF(box.center().x(), box.top()), QPointF(box.right(), box.center().y()),
                                           QPointF(box.center().x(), box.bottom()), QPointF(box.left(), box.center().y())}));
            break;
        default:
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(box);
            break;
    }
    return image;
}

// The image a point of the series is drawn with.
QImage MarkerImage(const QScatterSeries& series) {
    // A series with an image marker is drawn with that image; the code below covers markers made
    // of a pen and a brush alone.
    if (!series.lightMarker().isNull()) return series.lightMarker().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int size = int(series.markerSize());
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const qreal pen = series.pen().widthF();
    painter.setPen(series.pen());
    painter.setBrush(series.brush());
    // Inset by half the pen, so that the stroke is not cut: with size 8 and a pen of 1.5 the
    // rectangle starts at 0.75 and is 6.5 wide, and its outer edge runs exactly from 0 to 8.
    painter.drawRect(QRectF(pen / 2, pen / 2, size - pen, size - pen));
    return image;
}

// A hollow marker has no brush: its pen gives the colour.
QColor SeriesColor(const QScatterSeries& series) {
    return series.brush().style() == Qt::NoBrush ? series.pen().color() : series.brush().color();
}

}  // namespace

// Gathers the distinct rounded x of all series, makes positions from them and then fills one value
// list per series. Each list is as long as the categories and follows the order of the argument,
// which ShowBars relies on when it pairs values with bar sets.
TBarLayout LayOutBars(const std::vector<const TChartSeries*>& series) {
    TBarLayout layout;
    layout.values.resize(series.size());
    std::set<long long> distinct;
    for (const TChartSeries* s : series)
        for (const TSeriesPoint& p : s->Points())
            if (std::isfinite(p.x)) distinct.insert(std::llround(p.x));
    // Without a finite x there are no positions: the value lists stay empty, and the series'
    // Categories are not consulted either.
    if (distinct.empty()) return layout;

    std::vector<long long> positions;
    const long long first = *distinct.begin(), last = *distinct.rbegin();
    // A narrow range keeps its gaps: bars at 3 and 6 give the positions 3, 4, 5 and 6, so that the
    // empty classes show as such.
    if (last - first < kMaxCategories) {
        for (long long x = first; x <= last; ++x) positions.push_back(x);
    } else {
        // The set is ordered, so the positions ascend here too, as the binary search in indexOf
        // needs.
        positions.assign(distinct.begin(), distinct.end());
    }
    layout.firstX = static_cast<int>(first);
    const auto indexOf = [&positions](long long x) {
        // Exact only for an x among the positions. Every finite point's x is one; for other
        // numbers this is the next higher position, or the end, so the caller has to compare.
        return static_cast<qsizetype>(std::lower_bound(positions.begin(), positions.end(), x) - positions.begin());
    };

    const auto n = static_cast<qsizetype>(positions.size());
    QStringList labels(n);
    for (size_t i = 0; i < series.size(); ++i) {
        QList<qreal> values(n, 0.0);
        for (const TSeriesPoint& p : series[i]->Points()) {
            if (!std::isfinite(p.x)) continue;
            const qsizetype at = indexOf(std::llround(p.x));
            // Of points that round to the same position the later one wins, for instance x 2.6 and
            // 3.2, which both fall on 3. A value that is no number leaves a bar of height 0.
            values[at] = std::isfinite(p.y) ? p.y : 0.0;
            // The first label that is not empty is kept, across all series, so an earlier series
            // has precedence in naming a class.
            if (labels[at].isEmpty()) labels[at] = Shown(p.label);
        }
        layout.values[i] = values;
    }
    // A class without a bar keeps its place and its label on the axis.
    for (const TChartSeries* s : series)
        for (const auto& [x, label] : s->Categories()) {
            // A category may lie beyond the bars or in a gap between them, so the index is checked
            // for range and for an exact match; labels taken from points are not overwritten.
            const qsizetype at = indexOf(x);
            if (at < n && positions[static_cast<size_t>(at)] == x && labels[at].isEmpty()) labels[at] = Shown(label);
        }
    layout.categories = labels;
    return layout;
}

// Sets up a chart without series or axes; those come with the first AddSeries.
TChartView::TChartView(const QString& name, QWidget* parent) : QChartView(new QChart, parent) {
    setObjectName(name);
    setRenderHint(QPainter::Antialiasing);
    QChart* c = chart();
    QFont titleFont = c->titleFont();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    c->setTitleFont(titleFont);
    c->setTitleBrush(Qt::black);
    c->setBackgroundRoundness(0);
    c->setMargins(QMargins(4, 4, 4, 4));
    // Our own legend, which takes columns where one does not fit.
    c->legend()->hide();
    // A child of the chart item, so the chart deletes it and its position is in the chart's
    // coordinates.
    legend_ = new TChartLegend(c);
    legend_->SetFont(c->legend()->font());
    // The overlays are not known to Qt Charts' layout and would stay at their old place when the
    // plot moves. Each of these calls returns early while its item or axes do not exist yet.
    connect(c, &QChart::plotAreaChanged, this, [this] {
        PlaceHint();
        PlaceZeroLine();
        PlaceSegments();
        PlaceBinnedPoints();
    });
}

// The series go first, because adding them creates the value axis on which the range calls act.
// The legend and the hint depend only on the view's own state.
TChartView::TChartView(const TChartDecl& chart, QWidget* parent) : TChartView(Text(chart.name), parent) {
    for (const TSeriesDecl* series : Outputs().SeriesOf(chart.name)) AddSeries(*series);
    leftAxis_ = chart.leftAxis;
    if (chart.fixedYRange) SetFixedYRange(chart.fixedYRange->first, chart.fixedYRange->second);
    // Comes after the fixed range and clears fixedY_, so a declaration with both ends up with the
    // signed, automatic range.
    if (chart.signedY) SetSignedYRange();
    SetLegendShown(chart.legendShown);
    if (!chart.emptyHint.empty()) SetEmptyHint(Text(chart.emptyHint));
}

// Made with the first series that is not a bar. Later series share the axes.
void TChartView::EnsureXYAxes() {
    if (xValueAxis_) return;
    xValueAxis_ = new QValueAxis;
    yAxis_ = new QValueAxis;
    chart()->addAxis(xValueAxis_, Qt::AlignBottom);
    chart()->addAxis(yAxis_, Qt::AlignLeft);
    // Segments and binned points are placed by the axes' ranges, so a new range moves them even
    // where the plot area stays the same.
    for (QValueAxis* axis : {xValueAxis_, yAxis_})
        connect(axis, &QValueAxis::rangeChanged, this, [this] {
            PlaceSegments();
            PlaceBinnedPoints();
        });
}

// The first bar series settles between plain and percent bars: later calls return at once,
// whatever kind they ask for, and their sets join the same Qt series.
void TChartView::EnsureBarSeries(Kind kind) {
    if (bars_) return;
    bars_ = kind == Kind::PercentBars ? static_cast<QAbstractBarSeries*>(new QPercentBarSeries)
                                      : static_cast<QAbstractBarSeries*>(new QBarSeries);
    bars_->setBarWidth(kDefaultBarWidth);
    // Series and axes must belong to the chart before attachAxis can join them.
    chart()->addSeries(bars_);
    xCategoryAxis_ = new QBarCategoryAxis;
    yAxis_ = new QValueAxis;
    chart()->addAxis(xCategoryAxis_, Qt::AlignBottom);
    chart()->addAxis(yAxis_, Qt::AlignLeft);
    bars_->attachAxis(xCategoryAxis_);
    bars_->attachAxis(yAxis_);
    // Set once and left alone: ShowBars skips the automatic range for percent bars.
    if (kind == Kind::PercentBars) yAxis_->setRange(0, 100);
}

// Creates the Qt object for a declaration and styles it, but gives it no data. A bar series
// becomes a set within the one shared bar series, any other kind a series of its own on the common
// axes.
void TChartView::AddSeries(const TSeriesDecl& series) {
    const std::string& name = series.name;
    const TSeriesKind kind = series.kind;
    const TSeriesStyle& style = series.style;
    const QString qname = Text(name);
    // ShowBars and ShowXY look up each name of this list with at(), so a name listed here needs
    // its entry in barSets_ or xySeries_.
    order_.push_back(name);
    if (kind == Kind::Bars || kind == Kind::PercentBars) {
        EnsureBarSeries(kind);
        auto* set = new QBarSet(qname);
        set->setObjectName(qname);
        // The bar series takes ownership of the set; barSets_ only points at it.
        bars_->append(set);
        if (style.color.Valid()) {
            const QColor color = Color(style.color);
            set->setBrush(QBrush(color, BrushStyle(style.fill)));
            // A group's bars stand apart by white edges, as the chart theme drew them;
            // a hatched one needs its outline.
            const bool whiteEdge = series.group > 0 && style.fill == TFill::Solid;
            set->setBorderColor(whiteEdge ? QColor(Qt::white) : color.darker(130));
        }
        barSets_[name] = set;
        return;
    }

    EnsureXYAxes();
    QXYSeries* s = kind == Kind::Points ? static_cast<QXYSeries*>(new QScatterSeries)
                                        : static_cast<QXYSeries*>(new QLineSeries);
    s->setObjectName(qname);
    s->setName(qname);
    chart()->addSeries(s);  // the theme styles the series here; our style goes on top
    s->attachAxis(xValueAxis_);
    s->attachAxis(yAxis_);
    if (auto* scatter = qobject_cast<QScatterSeries*>(s)) {
        scatter->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        scatter->setMarkerSize(kMarkerSize);
        // Without a declared colour the one given by the theme is used, which is why the series
        // had to be in the chart already.
        const QColor color = style.color.Valid() ? Color(style.color) : scatter->color();
        // The legend draws each series' own marker (LayOutLegend).
        switch (style.marker) {
            case TMarker::DiagonalCross:
            case TMarker::Cross:
                scatter->setColor(color);
                scatter->setLightMarker(CrossMarker(color, style.marker == TMarker::DiagonalCross));
                break;
            case TMarker::HollowSquare:
                // One pixel smaller, as the outline of 1.5 pixels makes up the square's look
                // instead of a filled area.
                scatter->setMarkerSize(kMarkerSize - 1);
                scatter->setBrush(Qt::NoBrush);
                scatter->setPen(QPen(color, 1.5));
                break;
            case TMarker::Default:
                if (style.color.Valid()) scatter->setColor(color);
                break;
        }
    } else {
        // Starts from the theme's pen, so whatever the style leaves open, colour or width, stays
        // as the theme chose it.
        QPen pen = s->pen();
        if (style.color.Valid()) pen.setColor(Color(style.color));
        if (style.lineWidth > 0) pen.setWidth(style.lineWidth);
        pen.setStyle(PenStyle(style.lineStyle));
        s->setPen(pen);
    }
    xySeries_[name] = s;
    if (kind == Kind::Segments) {
        // In the chart, above its grid and lines and below its markers.
        auto* item = new QGraphicsPathItem(chart());
        item->setZValue(3.5);
        // Having an entry here is what marks a series as segments for the rest of the class.
        segmentItems_[name] = item;
    }
}

// Takes the series out of the chart and out of every list that refers to it, so no pointer to a
// deleted object stays behind. An unknown name changes nothing.
void TChartView::RemoveSeries(const std::string& name) {
    if (auto set = barSets_.find(name); set != barSets_.end()) {
        bars_->remove(set->second);  // deletes it
        barSets_.erase(set);
    } else if (auto xy = xySeries_.find(name); xy != xySeries_.end()) {
        // removeSeries hands the ownership back, hence the delete that follows; for a bar set the
        // remove call has already done both.
        chart()->removeSeries(xy->second);
        delete xy->second;
        xySeries_.erase(xy);
        if (auto item = segmentItems_.find(name); item != segmentItems_.end()) {
            delete item->second;
            segmentItems_.erase(item);
            segmentPoints_.erase(name);
        }
    }
    std::erase(order_, name);
    withPoints_.erase(name);
    shownSeries_.erase(name);
    shownRevisions_.erase(name);
}

// Brings the chart to the given list by name: missing names are removed and new ones added. A name
// that stays keeps its Qt object and the style it was added with.
void TChartView::SetSeries(const std::vector<TSeriesDecl>& series) {
    std::vector<std::string> names;
    for (const TSeriesDecl& s : series) names.push_back(s.name);
    if (names == order_) return;
    // Loops over a copy, because RemoveSeries erases from order_.
    for (const std::string& name : std::vector<std::string>(order_))
        if (std::find(names.begin(), names.end(), name) == names.end()) RemoveSeries(name);
    for (const TSeriesDecl& s : series)
        if (std::find(order_.begin(), order_.end(), s.name) == order_.end()) AddSeries(s);
    // AddSeries appends, so the order is set at the end: from a, b to c, b the steps leave b, c,
    // and this line makes it c, b.
    order_ = names;
    shownTitles_.reset();  // drawn afresh by the next ShowData
}

// Once fixedY_ is set, SetAutoYRange leaves the axis alone, so data no longer change the range.
void TChartView::SetFixedYRange(double min, double max) {
    fixedY_ = true;
    if (!yAxis_) return;
    yAxis_->setRange(min, max);
}

// Lets the value axis reach below zero and adds a line at zero. Called after the series have been
// added, it can connect to their axis, so that the line follows each new range.
void TChartView::SetSignedYRange() {
    fixedY_ = false;
    signedY_ = true;
    zeroLine_ = new QGraphicsLineItem;
    zeroLine_->setPen(QPen(Qt::black, 1));
    zeroLine_->setZValue(50);  // above the grid and the bars
    chart()->scene()->addItem(zeroLine_);
    if (yAxis_) {
        connect(yAxis_, &QValueAxis::rangeChanged, this, [this] { PlaceZeroLine(); });
        // Gives the range 0 to 1 until data arrive.
        SetAutoYRange(0, 0);
    }
}

void TChartView::PlaceZeroLine() {
    if (!zeroLine_ || !yAxis_) return;
    const QRectF area = chart()->plotArea();
    const double min = yAxis_->min(), max = yAxis_->max();
    // The line shows only where zero lies strictly inside the range; at either end the plot's edge
    // already marks it.
    const bool shown = !area.isEmpty() && min < 0 && max > 0;
    zeroLine_->setVisible(shown);
    if (!shown) return;
    // Measured from the top, where the maximum is: with a range of -5 to 15 and a plot 200 high,
    // zero lies 200 * 15 / 20 = 150 below the top.
    const double y = area.top() + area.height() * max / (max - min);
    zeroLine_->setLine(area.left(), y, area.right(), y);
}

// Rebuilds the path of each segment series from segmentPoints_, in which every two neighbours are
// the ends of one segment. Runs after a change of data, ranges, plot area or pens, since each of
// them enters the path or its look.
void TChartView::PlaceSegments() {
    if (segmentItems_.empty() || !xValueAxis_ || !yAxis_) return;
    const QRectF area = chart()->plotArea();
    const double x0 = xValueAxis_->min(), x1 = xValueAxis_->max(), y0 = yAxis_->min(), y1 = yAxis_->max();
    // Keeps the divisions below from a zero width. When it fails the paths are still set, but
    // empty, so no segments remain from an earlier layout.
    const bool placeable = !area.isEmpty() && x1 > x0 && y1 > y0;
    const auto at = [&](const QPointF& p) {
        // With x from 0 to 10 on a plot that starts at 50 and is 200 wide, x = 4 falls on 50 + 200
        // * 4 / 10 = 130. The y runs upwards, hence the subtraction from the bottom.
        return QPointF(area.left() + area.width() * (p.x() - x0) / (x1 - x0),
                       area.bottom() - area.height() * (p.y() - y0) / (y1 - y0));
    };
    constexpr qreal kCap = 4;  // half the width of an interval's ends, pixels
    for (auto& [name, item] : segmentItems_) {
        QPainterPath path;
        const QList<QPointF>& points = segmentPoints_[name];
        // Ends beyond the value axis are cut at the plot's edge, without a cap.
        const auto inside = [&](double y) { return std::clamp(y, y0, y1); };
        // Goes pair by pair; i + 1 is tested so that a lone last point is never read as a segment.
        for (qsizetype i = 0; placeable && i + 1 < points.size(); i += 2) {
            const QPointF& p = points[i];
            const QPointF& q = points[i + 1];
            const QPointF a = at({p.x(), inside(p.y())}), b = at({q.x(), inside(q.y())});
            path.moveTo(a);
            path.lineTo(b);
            // Only upright segments are intervals with caps; slanted or level ones are plain
            // lines.
            if (p.x() == q.x())
                for (const auto& [end, y] : {std::pair{a, p.y()}, std::pair{b, q.y()}}) {
                    // Tests the value before clamping: an end that was cut would otherwise look
                    // like a real limit lying on the plot's edge.
                    if (y < y0 || y > y1) continue;
                    path.moveTo(end.x() - kCap, end.y());
                    path.lineTo(end.x() + kCap, end.y());
                }
        }
        // The empty Qt series still holds the pen, so the theme, AddSeries and UsePrintStyles set
        // the look there and it is copied here on each call.
        QPen pen = xySeries_.at(name)->pen();
        // Flat ends stop exactly at the value; other caps would lengthen the segment by half the
        // pen's width.
        pen.setCapStyle(Qt::FlatCap);
        item->setPen(pen);
        item->setPath(path);
    }
}

bool TChartView::ShowsZeroLine() const { return zeroLine_ && zeroLine_->isVisible(); }

void TChartView::SetLegendShown(bool shown) {
    legendShown_ = shown;
    LayOutLegend();
}

// Compares the titles and, for each series, the address of the data and its revision. The stored
// address is only compared, never followed, so it does no harm if that data has gone since.
bool TChartView::ShowsAlready(const TChartTitles& titles, const std::map<std::string, TChartSeries>& series) const {
    if (!shownTitles_ || *shownTitles_ != titles) return false;
    for (const std::string& name : order_) {
        const TChartSeries& now = Find(series, name);
        auto shown = shownSeries_.find(name);
        // Both maps are filled and erased together, so a name found in the first is in the second
        // as well and at() does not throw.
        if (shown == shownSeries_.end() || shown->second != &now || shownRevisions_.at(name) != now.Revision())
            return false;
    }
    return true;
}

// Fills the chart in a fixed order: title, series, hint, axis titles, legend, then the title
// again. The legend reads the title's number of lines and the series' names and pens, and so has
// to come after both.
void TChartView::ShowData(const TChartTitles& titles, const std::map<std::string, TChartSeries>& series) {
    // Most operations change few charts; redrawing thousands of points
    // after every browser step would make the window lag.
    if (ShowsAlready(titles, series)) return;
    shownTitles_ = titles;
    for (const std::string& name : order_) {
        const TChartSeries& now = Find(series, name);
        // Noted before drawing, for the comparison in the next call. The address refers to the
        // caller's map, or to the static empty series for an absent name.
        shownSeries_[name] = &now;
        shownRevisions_[name] = now.Revision();
    }

    const QString title = Shown(titles.Title), sub = Shown(titles.SubTitle);
    titleText_ = sub.isEmpty() ? title : title + QLatin1Char('\n') + sub;
    // A first fit, so that LayOutLegend below finds the new title and can leave room for its
    // lines.
    FitTitle();

    if (bars_)
        ShowBars(series);
    else
        ShowXY(series);
    // The hint shows as long as no series has a point with finite x and y, so data made up only of
    // non-numbers count as blank too.
    blank_ = true;
    for (const std::string& name : order_)
        for (const TSeriesPoint& p : Find(series, name).Points())
            if (Finite(p)) blank_ = false;
    PlaceHint();

    QAbstractAxis* bottom = bars_ ? static_cast<QAbstractAxis*>(xCategoryAxis_) : xValueAxis_;
    if (bottom) bottom->setTitleText(Shown(titles.BottomAxisTitle));
    // The values' name and unit, as the printed chart gives them.
    leftTitle_ = Shown(leftAxis_.empty() ? titles.LeftAxisTitle : leftAxis_);
    FitLeftAxisTitle();
    LayOutLegend();
    // LayOutLegend may have changed the right margin and with it the room for the title, so the
    // lines are broken once more.
    FitTitle();
}

void TChartView::FitTitle() {
    // A title wider than the chart goes on lines rather than being cut.
    const QStringList parts = titleText_.split(QLatin1Char('\n'));
    // The view's width without the chart's margins and with 24 pixels to spare.
    const int room = width() - chart()->margins().left() - chart()->margins().right() - 24;
    QFont normal = chart()->titleFont();
    normal.setBold(false);
    const auto wrapped = [room](const QString& text, const QFont& font) {
        // Wrapped as plain text, then escaped, and only then given its breaks: escaping first
        // would falsify the measured widths, and escaping last would turn the breaks into visible
        // text.
        return WrappedLines(text, QFontMetrics(font), room).join(QLatin1Char('\n')).toHtmlEscaped().replace(
            QLatin1Char('\n'), QStringLiteral("<br/>"));
    };
    QString html = wrapped(parts.value(0), chart()->titleFont());
    if (parts.size() > 1)
        html += QStringLiteral("<br/><span style=\"font-weight:normal\">") + wrapped(parts.value(1), normal) +
                QStringLiteral("</span>");
    // Set only when it differs, which spares the chart a new layout on every resize.
    if (chart()->title() != html) chart()->setTitle(html);
}

void TChartView::FitLeftAxisTitle() {
    if (!yAxis_) return;
    // A title longer than the axis goes on lines rather than being cut.
    const QFontMetrics metrics(yAxis_->titleFont());
    // Qt Charts measures a title with its text frame's margins, hence the allowance.
    const qreal room = (chart()->plotArea().height() > 0 ? chart()->plotArea().height() : height() * 0.6) - 20;
    QStringList lines;
    for (const QString& word : leftTitle_.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= room)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << word;
    }
    // Escaped after measuring, since the joined lines are shown as rich text.
    for (QString& line : lines) line = line.toHtmlEscaped();
    const QString shown = lines.size() > 1 ? lines.join(QStringLiteral("<br>")) : leftTitle_;
    // As with the chart's title, an unchanged text is not set again.
    if (yAxis_->titleText() != shown) yAxis_->setTitleText(shown);
}

// The title as given, without the breaks that fitting may have put into the axis.
QString TChartView::LeftAxisTitle() const { return yAxis_ ? leftTitle_ : QString(); }

// Picks the value axis' range from the extremes of the data. Zero is always part of it, and a
// range of no height, as with all values 0, becomes 0 to 1.
void TChartView::SetAutoYRange(double minY, double maxY) {
    if (fixedY_ || !yAxis_) return;
    if (signedY_) {
        // Values from -3 to -1 thus give -3 to 0, and values from 2 to 7 give 0 to 7.
        const double low = std::min(0.0, minY), high = std::max(0.0, maxY);
        yAxis_->setRange(low, high > low ? high : low + 1);
    } else {
        yAxis_->setRange(0, maxY > 0 ? maxY : 1);
    }
    // Widens the range to round tick values, so the axis may reach a little past the data.
    yAxis_->applyNiceNumbers();
    // Called directly as well, because an unchanged range sends no signal.
    PlaceZeroLine();
}

// Passes the points to where they are drawn: segments to segmentPoints_, many scattered points to
// the binned item, and the rest to their Qt series. On the way it collects the extremes for the
// axes.
void TChartView::ShowXY(const std::map<std::string, TChartSeries>& series) {
    // The x limits start the wrong way round, and if they still are at the end, there was no
    // point. The y limits start at 0, so the value axis includes it.
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = 0, maxY = 0;
    size_t scattered = 0;
    for (const std::string& name : order_)
        if (qobject_cast<QScatterSeries*>(xySeries_.at(name))) scattered += Find(series, name).Points().size();
    // The scatter series count together: 3000 and 2500 points exceed the limit of 5000, and both
    // are binned. Lines and segments do not count.
    const bool binned = scattered > kBinnedAbove;
    std::vector<TBinnedPointsItem::TSeries> binnedSeries;
    for (const std::string& name : order_) {
        const TChartSeries& data = Find(series, name);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(data.Points().size()));
        const bool segments = segmentItems_.count(name) > 0;
        const std::vector<TSeriesPoint>& given = data.Points();
        for (size_t i = 0; i < given.size(); ++i) {
            const TSeriesPoint& p = given[i];
            // A non-number cannot be placed; a segment needs both its ends.
            if (segments && (i + 1 >= given.size() || !Finite(p) || !Finite(given[i + 1]))) {
                // Skips the partner too. Pairs begin at even indices, and dropping only one end
                // would join the ends of different segments from there on.
                ++i;
                continue;
            }
            if (!Finite(p)) continue;
            points.append(QPointF(p.x, p.y));
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            // An upright segment (an interval) does not stretch the value
            // axis, lest one class of two points dwarf the rest: it runs to
            // the plot's edge.
            const bool upright = segments && given[i + 1].x == p.x;
            // An interval from (3, 2) to (3, 90) widens the x range to include 3 but leaves maxY
            // as it was.
            if (!upright) {
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            if (segments) {
                // Advances to the second end, so the loop's own step goes on to the next pair. The
                // check above has made sure that it exists and is finite.
                const TSeriesPoint& q = given[++i];
                points.append(QPointF(q.x, q.y));
                minX = std::min(minX, q.x);
                maxX = std::max(maxX, q.x);
                if (!upright) {
                    minY = std::min(minY, q.y);
                    maxY = std::max(maxY, q.y);
                }
            }
        }
        QXYSeries* s = xySeries_.at(name);
        auto* scatter = qobject_cast<QScatterSeries*>(s);
        if (segmentItems_.count(name)) {
            segmentPoints_[name] = points;  // drawn by PlaceSegments; the series stays empty
        } else if (binned && scatter) {
            // Points from an earlier, smaller set of data have to go, or Qt Charts would draw them
            // beneath the binned ones.
            if (s->count() > 0) s->clear();
            binnedSeries.push_back({name, points, SeriesColor(*scatter), MarkerImage(*scatter)});
        } else {
            s->replace(points);
        }
        s->setName(Shown(data.ShownTitle()));
        // Decides whether LayOutLegend lists the series. It goes by the points kept, so a series
        // of non-numbers alone gets no entry.
        if (points.isEmpty())
            withPoints_.erase(name);
        else
            withPoints_.insert(name);
    }
    if (binned && !binned_) binned_ = new TBinnedPointsItem(chart());
    // Once made, the item stays. When the data are few again it receives an empty list here, which
    // clears the old picture.
    if (binned_) binned_->SetSeries(std::move(binnedSeries));
    if (!xValueAxis_) return;
    // No point in any series, so a plain range of 0 to 1.
    if (minX > maxX) {
        xValueAxis_->setRange(0, 1);
    } else {
        // A single x needs a range of some width: 7 becomes 6 to 8.
        if (minX == maxX) {
            minX -= 1;
            maxX += 1;
        }
        xValueAxis_->setRange(minX, maxX);
        xValueAxis_->applyNiceNumbers();
    }
    SetAutoYRange(minY, maxY);
    // A changed range has already led here through rangeChanged, but with equal ranges only these
    // calls bring the new points onto the plot.
    PlaceSegments();
    PlaceBinnedPoints();
}

void TChartView::PlaceBinnedPoints() {
    if (!binned_ || !xValueAxis_ || !yAxis_) return;
    // The ranges form a rectangle whose top is the smallest y and whose bottom is the largest.
    // BinPoints counts on this when it measures rows down from bottom().
    binned_->Place(chart()->plotArea(), QRectF(QPointF(xValueAxis_->min(), yAxis_->min()),
                                               QPointF(xValueAxis_->max(), yAxis_->max())));
}

// No value means that the series is not drawn binned, which differs from a binned series with 0
// points. Points outside the axes' ranges are included in the count.
std::optional<size_t> TChartView::BinnedPointCount(const QString& name) const {
    if (!binned_) return std::nullopt;
    for (const TBinnedPointsItem::TSeries& s : binned_->Series())
        if (s.name == name.toStdString()) return size_t(s.points.size());
    return std::nullopt;
}

// The counts arise while painting, so they are empty between new data and the next paint, and
// after a mere change of place they are still those of the paint before.
TPointBins TChartView::DrawnBins(const QString& name) const {
    if (!binned_) return {};
    const auto drawn = binned_->Drawn().find(name.toStdString());
    return drawn == binned_->Drawn().end() ? TPointBins{} : drawn->second;
}

// Lays out all series together, so that they share one set of categories, then refills each bar
// set and the axis.
void TChartView::ShowBars(const std::map<std::string, TChartSeries>& series) {
    std::vector<const TChartSeries*> data;
    // Index i means the same series in data, layout.values and order_, on which the loop below
    // depends.
    for (const std::string& name : order_) data.push_back(&Find(series, name));
    const TBarLayout layout = LayOutBars(data);

    double minY = 0, maxY = 0;
    int barWidthPercent = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
        QBarSet* set = barSets_.at(order_[i]);
        // The values are replaced as a whole, because the number of categories may differ from
        // last time.
        if (set->count() > 0) set->remove(0, set->count());
        set->append(layout.values[i]);
        set->setLabel(Shown(data[i]->ShownTitle()));
        if (data[i]->Points().empty())
            withPoints_.erase(order_[i]);
        else
            withPoints_.insert(order_[i]);
        for (qreal v : layout.values[i]) {
            minY = std::min(minY, static_cast<double>(v));
            maxY = std::max(maxY, static_cast<double>(v));
        }
        // All bars share one width, so the widest request decides.
        barWidthPercent = std::max(barWidthPercent, data[i]->BarWidthPercent());
    }
    categories_ = layout.categories;
    xCategoryAxis_->clear();
    xCategoryAxis_->append(UniqueCategories(layout.categories));
    FitCategoryLabels();  // may show them on lines
    // A request of 60 percent becomes 0.6; with no request the default applies.
    bars_->setBarWidth(barWidthPercent > 0 ? barWidthPercent / 100.0 : kDefaultBarWidth);
    // Percent bars keep the range of 0 to 100 from EnsureBarSeries, as their sums do not follow
    // the raw values.
    if (!qobject_cast<QPercentBarSeries*>(bars_)) SetAutoYRange(minY, maxY);
}

// Null for an unknown name and for a bar series, which BarSet finds instead. The chart keeps the
// ownership.
QXYSeries* TChartView::XYSeries(const QString& name) const {
    auto it = xySeries_.find(name.toStdString());
    return it == xySeries_.end() ? nullptr : it->second;
}

QBarSet* TChartView::BarSet(const QString& name) const {
    auto it = barSets_.find(name.toStdString());
    return it == barSets_.end() ? nullptr : it->second;
}

QString TChartView::BottomAxisTitle() const {
    if (xCategoryAxis_) return xCategoryAxis_->titleText();
    return xValueAxis_ ? xValueAxis_->titleText() : QString();
}

// Tries to break the labels into lines that fit their category and turns all of them upright if a
// single one does not. It starts from categories_, the unbroken labels, so a wider view can undo
// an earlier choice.
void TChartView::FitCategoryLabels() {
    if (!xCategoryAxis_ || categories_.isEmpty()) return;
    const QFontMetrics metrics(xCategoryAxis_->labelsFont());
    const qreal plotWidth = chart()->plotArea().width() > 0 ? chart()->plotArea().width() : width() * 0.7;
    // Qt Charts elides a label short of its category's full width, hence the margin.
    const qreal span = plotWidth / categories_.size();
    // The first term is the smaller below 80 pixels per category, the second above: 60 pixels
    // leave 36 for text, 100 leave 72.
    const int room = int(std::min(span - 24, span * 0.8 - 8));
    // Labels that do not fit their category go on up to three lines, as names
    // of machines do; else they are turned upright rather than cut.
    QStringList shown;
    bool fits = true;
    for (const QString& label : categories_) {
        const QStringList lines = WrappedLines(label, metrics, room);
        fits = fits && lines.size() <= 3;
        // A word longer than the room stands alone on a line and still does not fit, which the
        // number of lines would not reveal.
        for (const QString& line : lines) fits = fits && metrics.horizontalAdvance(line) <= room;
        if (lines.size() == 1) {
            shown << label;
            continue;
        }
        QStringList escaped;
        for (const QString& line : lines) escaped << line.toHtmlEscaped();
        shown << escaped.join(QStringLiteral("<br>"));
    }
    // If anything failed to fit, the unbroken labels are used for the upright text. They are made
    // unique again in either case, since the axis refuses repeats.
    shown = UniqueCategories(fits ? shown : categories_);
    const int angle = fits ? 0 : -90;
    // Leaves an axis alone that already shows this, so that resizing does not rebuild the labels
    // each time.
    if (xCategoryAxis_->categories() == shown && xCategoryAxis_->labelsAngle() == angle) return;
    // Labels made anew after the angle changed: Qt Charts would keep those
    // elided for the former angle.
    xCategoryAxis_->setLabelsAngle(angle);
    xCategoryAxis_->clear();
    xCategoryAxis_->append(shown);
}

void TChartView::resizeEvent(QResizeEvent* event) {
    // Legend and title for the new size, before the chart takes it.
    LayOutLegend();
    // After the legend, whose width sets the margin that limits the title.
    FitTitle();
    QChartView::resizeEvent(event);
    // Qt Charts keeps the view at least as large as the largest minimum its
    // chart ever had, the legend's room included; the legend adapts to less,
    // so the window can shrink again.
    setMinimumSize(kMinimumView);
    // These read the plot area and therefore wait until the chart has taken the new size.
    FitLeftAxisTitle();
    FitCategoryLabels();
    PlaceHint();
}

void TChartView::SetEmptyHint(const QString& hint) {
    emptyHint_ = hint;
    PlaceHint();
}

// Empty unless the hint is visible at the moment, so it tells more than whether a hint was set.
QString TChartView::ShownHint() const { return hintItem_ && hintItem_->isVisible() ? hintItem_->text() : QString(); }

// Shows the hint in the middle of the plot while blank_ holds. The item is made at the first need
// and afterwards only hidden and shown.
void TChartView::PlaceHint() {
    const bool shown = blank_ && !emptyHint_.isEmpty();
    if (!hintItem_) {
        if (!shown) return;
        hintItem_ = new QGraphicsSimpleTextItem;
        hintItem_->setZValue(100);
        hintItem_->setBrush(QColor(90, 90, 90));
        chart()->scene()->addItem(hintItem_);
    }
    hintItem_->setVisible(shown);
    if (!shown) return;
    hintItem_->setText(emptyHint_);
    // Before the first layout the plot area is empty, and the hint is centred in the view instead.
    const QRectF area = chart()->plotArea().isEmpty() ? QRectF(rect()) : chart()->plotArea();
    const QRectF text = hintItem_->boundingRect();
    // Subtracting the text's own centre accounts for its size, as setPos moves the item's origin
    // and not its middle.
    hintItem_->setPos(area.center() - text.center());
}

// Takes the widget as it is on screen, at its current size and with the overlays that are visible.
bool TChartView::SavePng(const QString& path) { return grab().save(path, "PNG"); }

bool TChartView::SaveSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size());
    svg.setViewBox(rect());
    svg.setTitle(titleText_);
    QPainter painter;
    // Fails when the file cannot be written, before anything is drawn.
    if (!painter.begin(&svg)) return false;
    // Target and source have the same size, so the drawing is not scaled.
    render(&painter, QRectF(rect()), rect());
    return painter.end();
}

// Makes the series differ without colour: bars by hatch and edge, lines by dash and point shape.
// It changes the series' own pens and brushes, and the legend takes its samples from those.
void TChartView::UsePrintStyles() {
    static const Qt::PenStyle kDashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    static const Qt::BrushStyle kHatches[] = {Qt::SolidPattern, Qt::BDiagPattern, Qt::CrossPattern,
                                              Qt::FDiagPattern, Qt::HorPattern, Qt::DiagCrossPattern,
                                              Qt::VerPattern, Qt::Dense5Pattern};
    // Beyond the hatches, the bars' edges dash too: a fleet's bars differ
    // without colour up to 40 groups.
    static const Qt::PenStyle kEdges[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    size_t line = 0, bar = 0, marked = 0;
    std::vector<Qt::PenStyle> declared;  // the styles lines were declared with
    // Gathered before any pen is changed, as the loop below would otherwise mistake its own dashes
    // for declared ones.
    for (const auto& [name, series] : xySeries_)
        if (auto* lines = qobject_cast<QLineSeries*>(series); lines && lines->pen().style() != Qt::SolidLine)
            declared.push_back(lines->pen().style());
    for (const std::string& name : order_) {
        if (auto set = barSets_.find(name); set != barSets_.end()) {
            const QColor color = set->second->color();
            // The edge changes after each full round of 8 hatches: bar 11 gets hatch 3 and edge 1,
            // and 8 hatches with 5 edges give 40 pairs.
            set->second->setBrush(QBrush(color, kHatches[bar % std::size(kHatches)]));
            set->second->setPen(QPen(Qt::black, 1, kEdges[bar / std::size(kHatches) % std::size(kEdges)]));
            ++bar;
            continue;
        }
        auto* lines = qobject_cast<QLineSeries*>(xySeries_.at(name));
        // Point series keep their markers.
        if (!lines) continue;
        QPen pen = lines->pen();
        // A line drawn dotted or dashed keeps its style; solid ones take the
        // next dash, so that every line differs without colour.
        if (pen.style() == Qt::SolidLine) {
            while (std::find(declared.begin(), declared.end(), kDashes[line % std::size(kDashes)]) != declared.end() &&
                   line < 2 * std::size(kDashes))
                ++line;
            pen.setStyle(kDashes[line++ % std::size(kDashes)]);
        }
        lines->setPen(pen);
        // The Qt series of segments is empty and has no points to mark; it still used up a dash
        // above, which its path receives through PlaceSegments.
        if (segmentItems_.count(name)) continue;
        // Each line its own point shape as well: dashes alone repeat after five.
        lines->setLightMarker(ShapeMarker(static_cast<int>(marked++), pen.color()));
        lines->setPointsVisible(true);
    }
    // The paths and the legend hold copies of the pens and brushes, so both have to be refreshed.
    PlaceSegments();
    LayOutLegend();
}

// Builds an entry for each series with points from its present name, pen and brush, lets the
// legend arrange them, and then reserves the width it took as the chart's right margin.
void TChartView::LayOutLegend() {
    std::vector<TChartLegend::TEntry> entries;
    for (const std::string& name : order_) {
        if (!legendShown_ || !withPoints_.count(name)) continue;
        TChartLegend::TEntry e;
        if (auto set = barSets_.find(name); set != barSets_.end()) {
            e.name = set->second->label();
            e.brush = set->second->brush();
            e.pen = set->second->pen();
        } else if (auto xy = xySeries_.find(name); xy != xySeries_.end()) {
            QXYSeries* s = xy->second;
            e.name = s->name();
            e.pen = s->pen();
            e.brush = s->brush();
            if (auto* scatter = qobject_cast<QScatterSeries*>(s)) {
                e.sample = TChartLegend::Sample::Point;
                // Null for a hollow square, and the legend then draws a square with the series'
                // own pen and brush.
                e.marker = scatter->lightMarker();
            } else {
                e.sample = TChartLegend::Sample::Line;
                // Lines have visible points only after UsePrintStyles, so on screen the sample is
                // the bare line.
                if (s->pointsVisible()) e.marker = s->lightMarker();
            }
        }
        entries.push_back(std::move(e));
    }
    const QSizeF size = this->size();
    const QFontMetricsF title(chart()->titleFont());
    // FitTitle joins lines with this very break, so breaks plus one is the number of lines: two
    // lines of 20 pixels put the top at 8 + 40 = 48.
    const qreal top = 8 + title.height() * (chart()->title().count(QStringLiteral("<br/>")) + 1);
    // The legend may take up to two fifths of the chart's width.
    const qreal width = legend_->LayOut(entries, QRectF(0, top, 0, size.height() - top - 8), size.width() * 0.4);
    // LayOut has placed the legend by the room's left edge, 0; only now is its width known, and it
    // moves to the right edge while its y stays.
    legend_->setX(size.width() - width - 6);
    legend_->setVisible(width > 0);
    // In a view 800 wide a legend of 120 starts at 674, and the margin of 134 ends the chart at
    // 666, 8 pixels short of it. Without entries the margin is as narrow as the others.
    const QMargins margins(4, 4, width > 0 ? static_cast<int>(std::ceil(width)) + 14 : 4, 4);
    // Setting margins lays out the chart again, so it is done only when they change.
    if (chart()->margins() != margins) chart()->setMargins(margins);
}

// The menu lives on the stack, which works because exec returns only after a choice or a
// dismissal.
void TChartView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Save chart as PNG..."), this, [this] { SaveAsAsked(QStringLiteral("PNG")); });
    menu.addAction(QStringLiteral("Save chart as SVG..."), this, [this] { SaveAsAsked(QStringLiteral("SVG")); });
    menu.addAction(QString::fromUtf8("Save as CSV…"), this, &TChartView::CsvAsked);
    menu.addSeparator();
    menu.addAction(QString::fromUtf8("Export workbook…"), this, &TChartView::WorkbookAsked);
    menu.addAction(QString::fromUtf8("Report…"), this, &TChartView::ReportAsked);
    menu.exec(event->globalPos());
}

void TChartView::SaveAsAsked(const QString& format) {
    // The format doubles as the suffix in lower case, so "PNG" gives ".png".
    const QString suffix = QLatin1Char('.') + format.toLower();
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save chart as ") + format,
                                                objectName() + suffix,
                                                format + QStringLiteral(" images (*") + suffix + QLatin1Char(')'));
    // An empty path means that the dialog was cancelled.
    if (path.isEmpty()) return;
    // The suffix always matches the format: "yield" becomes "yield.png", and "yield.jpg" becomes
    // "yield.jpg.png". A suffix in capitals is accepted as typed.
    if (!path.endsWith(suffix, Qt::CaseInsensitive)) path += suffix;
    const bool saved = format == QStringLiteral("SVG") ? SaveSvg(path) : SavePng(path);
    if (!saved)
        QMessageBox::warning(this, QStringLiteral("hprTrevald"), QStringLiteral("Could not save the chart as ") + path);
}
