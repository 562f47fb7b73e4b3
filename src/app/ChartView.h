#pragma once
// One chart of the main window: a chart view named after the chart whose
// series are named after the workspace's series, drawn from the workspace's
// points.
//
// Bars are categorical in Qt Charts, so each integer x from the smallest to
// the largest bar position becomes one category: a bar added at x stands at
// x with its label, and positions without bars stay as gaps.

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include <QChartView>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QStringList>

#include "analysis/ChartData.h"
#include "analysis/OutputCatalogue.h"
#include "app/BinnedPoints.h"

class QAbstractBarSeries;
class TChartLegend;
class QBarCategoryAxis;
class QBarSet;
class QGraphicsLineItem;
class QGraphicsPathItem;
class QGraphicsSimpleTextItem;
class QValueAxis;
class QXYSeries;

// Categories and bar values of one bar chart, its series given in order.
struct TBarLayout {
    QStringList categories;            // one per x position, unique, gaps blank
    std::vector<QList<qreal>> values;  // per series, one per category, 0 in gaps
    int firstX = 0;                    // x of the first category
};
TBarLayout LayOutBars(const std::vector<const TChartSeries*>& series);


class TChartView : public QChartView {
    Q_OBJECT
public:
    using Kind = TSeriesKind;

    explicit TChartView(const QString& name, QWidget* parent = nullptr);
    // A chart as the output catalogue declares it, with its series.
    explicit TChartView(const TChartDecl& chart, QWidget* parent = nullptr);

    // Series are added in legend order. A chart holds either bars or
    // points and lines.
    void AddSeries(const TSeriesDecl& series);
    // Exactly these series, in this order: those of groups come and go with
    // the group list.
    void SetSeries(const std::vector<TSeriesDecl>& series);
    std::vector<std::string> SeriesNames() const { return order_; }
    void SetFixedYRange(double min, double max);
    // The left axis spans the values on both sides of zero, with the zero line drawn.
    void SetSignedYRange();
    void SetLegendShown(bool shown);
    // The line a blank chart shows in its middle, saying what would fill it.
    void SetEmptyHint(const QString& hint);
    QString ShownHint() const;  // empty while the chart shows data

    // Titles, legend texts and points as the workspace holds them now;
    // redraws only when the titles or a series' revision changed.
    void ShowData(const TChartTitles& titles, const std::map<std::string, TChartSeries>& series);

    // What the chart shows, by the workspace's names.
    QXYSeries* XYSeries(const QString& name) const;
    QBarSet* BarSet(const QString& name) const;
    QAbstractBarSeries* Bars() const { return bars_; }
    QStringList Categories() const { return categories_; }  // gaps are empty
    QString TitleText() const { return titleText_; }
    QString BottomAxisTitle() const;
    QValueAxis* YAxis() const { return yAxis_; }
    QString LeftAxisTitle() const;
    const TChartLegend* Legend() const { return legend_; }
    bool ShowsZeroLine() const;
    // Point series of many points are drawn binned, their Qt series left
    // empty: the points the binned drawing holds of `name`, and the cells
    // as last drawn (empty before the first paint). Nothing when not binned.
    std::optional<size_t> BinnedPointCount(const QString& name) const;
    TPointBins DrawnBins(const QString& name) const;

    bool SavePng(const QString& path);
    bool SaveSvg(const QString& path);

    // Tells series apart without colour, for print: every line its own dash
    // pattern with its points marked, every bar set its own hatch. Scatter
    // series keep their marker shapes, which already differ.
    void UsePrintStyles();
    // The legend anew: an entry for each series with points, in columns that
    // fit beside the plot (after restyling, or a resize without events).
    void LayOutLegend();

signals:
    // The right-click menu's offers of the whole results.
    void WorkbookAsked();
    void ReportAsked();
    void CsvAsked();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool ShowsAlready(const TChartTitles& titles, const std::map<std::string, TChartSeries>& series) const;
    void ShowXY(const std::map<std::string, TChartSeries>& series);
    void ShowBars(const std::map<std::string, TChartSeries>& series);
    void EnsureXYAxes();
    void EnsureBarSeries(Kind kind);
    void SetAutoYRange(double minY, double maxY);
    void PlaceZeroLine();
    void PlaceSegments();
    void PlaceBinnedPoints();
    void FitCategoryLabels();
    void FitLeftAxisTitle();
    void FitTitle();
    void RemoveSeries(const std::string& name);
    void PlaceHint();
    void SaveAsAsked(const QString& format);

    std::vector<std::string> order_;
    std::set<std::string> withPoints_;  // series that have points: the legend names only those
    std::map<std::string, QXYSeries*> xySeries_;
    std::map<std::string, QBarSet*> barSets_;
    // Segments: drawn over the plot from their pairs of points, their line
    // series (empty) giving the legend entry and the pen.
    std::map<std::string, QGraphicsPathItem*> segmentItems_;
    std::map<std::string, QList<QPointF>> segmentPoints_;
    // Point series drawn binned (see BinnedPointCount); made at the first.
    TBinnedPointsItem* binned_ = nullptr;
    QAbstractBarSeries* bars_ = nullptr;
    QValueAxis* xValueAxis_ = nullptr;
    QBarCategoryAxis* xCategoryAxis_ = nullptr;
    QValueAxis* yAxis_ = nullptr;
    bool fixedY_ = false;
    bool signedY_ = false;
    QGraphicsLineItem* zeroLine_ = nullptr;
    bool legendShown_ = true;
    TChartLegend* legend_ = nullptr;
    std::string leftAxis_;  // the left axis's title with its unit, where the titles give none
    QString leftTitle_;     // as shown, whole
    bool blank_ = true;
    QString emptyHint_;
    QGraphicsSimpleTextItem* hintItem_ = nullptr;
    QString titleText_;
    QStringList categories_;
    // What the chart shows now, to skip redrawing the same.
    std::optional<TChartTitles> shownTitles_;
    std::map<std::string, const TChartSeries*> shownSeries_;
    std::map<std::string, uint64_t> shownRevisions_;
};
