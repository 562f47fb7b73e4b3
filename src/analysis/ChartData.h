#pragma once
// Chart series and chart titles as plain data: what the windows draw.

#include <string>
#include <utility>
#include <vector>

struct TSeriesPoint {
    double x = 0;
    double y = 0;
    std::string label;
};

struct TChartSeries {
    std::string Title;        // the series' own title
    std::string LegendTitle;  // shown in the legend instead of Title when set
    int BarWidthPercent = 0;  // 0: the chart's default
    std::vector<TSeriesPoint> points;

    void Clear() { points.clear(); }
    void AddXY(double x, double y, std::string label = {}) { points.push_back({x, y, std::move(label)}); }
    const std::string& ShownTitle() const { return LegendTitle.empty() ? Title : LegendTitle; }
};

struct TChartTitles {
    std::string Title;            // first title line
    std::string SubTitle;         // second line, where the chart has one
    std::string BottomAxisTitle;
    std::string LeftAxisTitle;
};
