#pragma once
// Chart series and chart titles as plain data: what the windows draw.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TSeriesPoint {
    double x = 0;
    double y = 0;
    std::string label;
};

// The points and texts of one series. Revision() changes whenever they do,
// so a view redraws a series only when its revision moved.
class TChartSeries {
public:
    const std::string& Title() const { return title_; }  // the series' own title
    // Shown in the legend instead of Title when set.
    const std::string& LegendTitle() const { return legendTitle_; }
    int BarWidthPercent() const { return barWidthPercent_; }  // 0: the chart's default
    const std::vector<TSeriesPoint>& Points() const { return points_; }
    const std::string& ShownTitle() const { return legendTitle_.empty() ? title_ : legendTitle_; }
    // The label of every class a bar series stands in, by position, empty
    // classes included, so that an axis can name a class without a bar.
    const std::vector<std::pair<long long, std::string>>& Categories() const { return categories_; }
    uint64_t Revision() const { return revision_; }

    void SetTitle(std::string title) { Assign(title_, std::move(title)); }
    void SetLegendTitle(std::string title) { Assign(legendTitle_, std::move(title)); }
    void SetBarWidthPercent(int percent) { Assign(barWidthPercent_, percent); }
    void Clear() {
        if (points_.empty() && categories_.empty()) return;
        points_.clear();
        categories_.clear();
        ++revision_;
    }
    void AddCategory(long long position, std::string label) {
        categories_.emplace_back(position, std::move(label));
        ++revision_;
    }
    void AddXY(double x, double y, std::string label = {}) {
        points_.push_back({x, y, std::move(label)});
        ++revision_;
    }
    void SetPoints(std::vector<TSeriesPoint> points) {
        points_ = std::move(points);
        ++revision_;
    }

private:
    template <typename T>
    void Assign(T& field, T value) {
        if (field == value) return;
        field = std::move(value);
        ++revision_;
    }

    std::string title_;
    std::string legendTitle_;
    int barWidthPercent_ = 0;
    std::vector<TSeriesPoint> points_;
    std::vector<std::pair<long long, std::string>> categories_;
    uint64_t revision_ = 0;
};

struct TChartTitles {
    std::string Title;            // first title line
    std::string SubTitle;         // second line, where the chart has one
    std::string BottomAxisTitle;
    std::string LeftAxisTitle;

    bool operator==(const TChartTitles&) const = default;
};
