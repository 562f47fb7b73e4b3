/*
 * Condenses the sums of a calculation into a table of weeks by groups, then offers lookups on it:
 * a cell's value for a measure, the range of those values and an order of the rows. Each row's
 * cells run parallel to the overview's weeks, so a cell's index is also its week's index. Grouped
 * by week, the table has a single row over all groups with analysed stems; otherwise each such
 * group has its own.
 */
#include "analysis/SeasonOverview.h"

#include <algorithm>
#include <map>
#include <set>

#include "analysis/CalcResult.h"
#include "analysis/Translation.h"

namespace {

TSeasonCell CellFrom(const TCellSums& sums) {
    TSeasonCell cell;
    cell.stems = sums.analysed;
    cell.volume = sums.volume;
    cell.acceptedVolume = sums.acceptedVolume;
    // Accepted volume 30 of 40 gives 75. This division and the one for the mean run only with a
    // divisor above 0; otherwise the field keeps its default.
    if (cell.volume > 0) cell.share = 100 * cell.acceptedVolume / cell.volume;
    const TKeyFigures key = KeyFiguresOf(sums.predStdDev, sums.predNo, sums.predVol);
    if (key.hasVolume) cell.keyFigure = key.deviation;
    if (sums.analysed > 0) cell.meanSd = sums.sdSum / static_cast<double>(sums.analysed);
    cell.firstHarvest = sums.firstHarvest;
    cell.lastHarvest = sums.lastHarvest;
    return cell;
}

// The row of `groups`: their cells at each week summed in group order.
TSeasonRow RowOf(const TCalcSums& sums, std::vector<size_t> groups, const std::vector<TWeekKey>& weeks) {
    TSeasonRow row;
    row.groups = std::move(groups);
    for (const TWeekKey& week : weeks) {
        TCellSums cell;
        for (size_t m : row.groups) {
            const auto& cells = sums.groups[m].cells;
            // A group without this week adds nothing, but the week still gets a cell below, which
            // keeps the row aligned with the weeks.
            if (const auto it = cells.find(week); it != cells.end()) AddCellSums(cell, it->second);
        }
        row.cells.push_back(CellFrom(cell));
    }
    return row;
}

}  // namespace

std::string SeasonWeekLabel(int32_t labelYear, int32_t week) {
    return std::to_string(labelYear) + " " + Tr("hpr", "V.") + " " + std::to_string(week);
}

TSeasonOverview SeasonOverview(const TCalcResult& result, bool perWeek) {
    TSeasonOverview overview;
    // A calculation that has not run or that failed yields an overview without rows or weeks.
    if (!result.ran || result.error) return overview;
    const TCalcSums& sums = result.sums;
    std::vector<size_t> analysed;  // groups with analysed stems
    std::set<TWeekKey> weeks;
    for (size_t m = 0; m < sums.groups.size(); ++m) {
        bool any = false;
        for (const auto& [key, cell] : sums.groups[m].cells)
            if (cell.analysed > 0) {
                // The set merges the weeks of all groups, without duplicates and in key order. A
                // week enters only if some group analysed stems in it, so weeks without any get no
                // column.
                weeks.insert(key);
                any = true;
            }
        if (any) analysed.push_back(m);
    }
    if (analysed.empty()) return overview;
    overview.weeks.assign(weeks.begin(), weeks.end());
    for (const TWeekKey& key : overview.weeks) {
        // A week whose stems all fell outside the class tables has no label year: its ISO year stands in.
        const auto it = sums.weeks.find(key);
        overview.weekLabels.push_back(SeasonWeekLabel(it != sums.weeks.end() ? it->second.labelYear : key.isoYear, key.week));
    }
    if (perWeek) {
        TSeasonRow& all = overview.rows.emplace_back(RowOf(sums, analysed, overview.weeks));
        all.name = "All";
        // The row's key figure is worked out from the groups' added sums, not by averaging their
        // key figures. Only the three sums that KeyFiguresOf takes are filled in.
        TCellSums total;
        for (size_t m : analysed) {
            AddCellSums(total, TCellSums{.predStdDev = sums.groups[m].predStdDev,
                                         .predNo = sums.groups[m].predNo,
                                         .predVol = sums.groups[m].predVol});
        }
        const TKeyFigures key = KeyFiguresOf(total.predStdDev, total.predNo, total.predVol);
        if (key.hasVolume) all.keyFigure = key.deviation;
        return overview;
    }
    for (size_t m : analysed) {
        // The reference is used only until the next row is added, since growing the vector may
        // move the rows.
        TSeasonRow& row = overview.rows.emplace_back(RowOf(sums, {m}, overview.weeks));
        row.name = m < result.groupNames.size() ? result.groupNames[m] : "-";
        if (m < result.keyFigures.size() && result.keyFigures[m].hasVolume) row.keyFigure = result.keyFigures[m].deviation;
    }
    return overview;
}

std::optional<double> SeasonValue(const TSeasonCell& cell, TSeasonMeasure measure) {
    // An empty cell has no value, so it can't pull the range down to a 0.
    if (cell.Empty()) return std::nullopt;
    switch (measure) {
        case TSeasonMeasure::AcceptableShare: return cell.share;
        case TSeasonMeasure::KeyFigure: return cell.keyFigure;
        case TSeasonMeasure::MeanSd: return cell.meanSd;
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> SeasonRange(const TSeasonOverview& overview, TSeasonMeasure measure) {
    std::optional<std::pair<double, double>> range;
    for (const TSeasonRow& row : overview.rows)
        for (const TSeasonCell& cell : row.cells)
            if (const std::optional<double> v = SeasonValue(cell, measure)) {
                // The first value found sets both ends: 12, 7, 20 ends as 7 to 20. Without any
                // value the range stays unset.
                if (!range) range = std::pair{*v, *v};
                range->first = std::min(range->first, *v);
                range->second = std::max(range->second, *v);
            }
    return range;
}

// Returns row indices and leaves the overview as it is. By key figure the highest comes first,
// rows without one go last, and ties keep their order: figures 3, none, 5, 3 give 2, 0, 3, 1.
std::vector<size_t> SeasonRowOrder(const TSeasonOverview& overview, TSeasonOrder order) {
    std::vector<size_t> rows(overview.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    if (order == TSeasonOrder::KeyFigure)
        std::stable_sort(rows.begin(), rows.end(), [&](size_t a, size_t b) {
            const auto& ka = overview.rows[a].keyFigure;
            const auto& kb = overview.rows[b].keyFigure;
            // Two rows that both lack a figure compare as equal, as the sort requires of its
            // comparison.
            if (!ka || !kb) return ka.has_value() && !kb.has_value();
            return *ka > *kb;
        });
    return rows;
}
