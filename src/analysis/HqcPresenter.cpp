/*
 * Turns finished control-measurement figures into two text grids and three chart series; nothing
 * is measured here, values are only formatted, filtered and placed. Both tables are filled the
 * same way: the grid is emptied, its header goes to row 0 and the data follow from row 1. The
 * group table and the share bars walk one shared list of rows, so their order agrees. A figure
 * that is not finite becomes a dash in a table and is left out of a chart. The outputs are
 * references to the caller's grids and series, whose former content is replaced on each call.
 */
#include "analysis/HqcPresenter.h"

#include <algorithm>
#include <cmath>

#include "grid/DisplayFormat.h"
#include "grid/GridOperations.h"

namespace {

// Deviations and shares with the decimals they are worth; "-" where a figure
// has too few values behind it.
TGridCell Fixed(double value, int decimals, char sep) {
    return std::isfinite(value) ? TGridCell::Number(value, {15, decimals}, sep) : TGridCell("-");
}

// A template so that counts and keys of different integer types share one path; the conversion to
// double is exact up to 2^53.
template <typename Count>
TGridCell Whole(Count value, char sep) {
    return TGridCell::Number(static_cast<double>(value), kWholeFormat, sep);
}

void WriteRow(TStringGrid& grid, int row, const std::vector<TGridCell>& cells) {
    // Rows grow on demand, columns do not: Reset must have made the grid wide enough first.
    if (row >= grid.RowCount()) grid.SetRowCount(row + 1);
    for (size_t c = 0; c < cells.size(); ++c) grid.SetCell(static_cast<int>(c), row, cells[c]);
}

// Columns are only ever added, so a grid that was wider keeps its extra columns, blanked. Clearing
// comes before the cut to two rows, which leaves a header and one blank row when there are no
// data.
void Reset(TStringGrid& grid, size_t cols) {
    if (grid.ColCount() < static_cast<int>(cols)) grid.SetColCount(static_cast<int>(cols));
    ClearStrGrd(grid, 0, 0, grid.ColCount() - 1, grid.RowCount() - 1);
    grid.SetRowCount(2);
}

std::string Limits(const THqcSettings& s, char sep) {
    return "±" + FormatGeneral(s.diameterLimit, sep) + " mm";
}

std::string LengthLimits(const THqcSettings& s, char sep) {
    return FormatGeneral(s.lengthLow, sep) + "…" + FormatGeneral(s.lengthHigh, sep) + " cm";
}

}  // namespace

// The settings only word the column headings here, so they must be the ones the shares in the
// result were computed with. Likewise perWeek only picks the heading word; the groups arrive
// already formed.
void PresentControlMeasurements(const THqcResult& result, const THqcSettings& settings, bool perWeek, char sep,
                                THqcOutputs out) {
    const std::string groupWord = perWeek ? "Week" : "Machine";

    const std::vector<TGridCell> stemHeader = {groupWord,    "StemKey",          "Species",
                                               "DBH",        "Harvest date",     "Logs",
                                               "Points",     "Not measured",     "Mean dia. dev. (mm)",
                                               "Measured SD (mm)", "Predicted SD (mm)", "Mean length dev. (cm)"};
    Reset(out.stems, stemHeader.size());
    WriteRow(out.stems, 0, stemHeader);
    int row = 1;
    for (const auto& s : result.stems) {
        // A stem holds only its group's key; the name is looked up, and the key itself is shown
        // when no group matches.
        const auto group = std::find_if(result.groups.begin(), result.groups.end(),
                                        [&](const THqcFigures& f) { return f.key == s.groupKey; });
        WriteRow(out.stems, row++,
                 {group != result.groups.end() ? group->name : s.groupKey, Whole(s.stemKey, sep), s.speciesGroup,
                  Whole(s.dbh, sep), s.harvDate.substr(0, 10), Whole(s.logs.size(), sep), Whole(s.points, sep),
                  Whole(s.notMeasured, sep), Fixed(s.meanDiameterDeviation, 2, sep), Fixed(s.measuredSd, 2, sep),
                  Fixed(s.predictedSd, 2, sep), Fixed(s.meanLengthDeviation, 2, sep)});
    }

    const std::vector<TGridCell> groupHeader = {groupWord,
                                                "Stems",
                                                "Logs",
                                                "Points",
                                                "Not measured",
                                                "Mean dia. dev. (mm)",
                                                "SD dia. dev. (mm)",
                                                "Within " + Limits(settings, sep) + " (%)",
                                                "Mean length dev. (cm)",
                                                "SD length dev. (cm)",
                                                "Within " + LengthLimits(settings, sep) + " (%)",
                                                "Last diameter calibration",
                                                "Last length calibration"};
    Reset(out.groups, groupHeader.size());
    WriteRow(out.groups, 0, groupHeader);
    row = 1;
    // Pointers into the result, which outlives them; the overall row comes last and is absent when
    // the result is empty.
    std::vector<const THqcFigures*> rows;
    for (const auto& g : result.groups) rows.push_back(&g);
    if (!result.empty()) rows.push_back(&result.overall);
    for (const THqcFigures* f : rows) {
        WriteRow(out.groups, row++,
                 {f->name, Whole(f->stems, sep), Whole(f->logs, sep), Whole(f->points, sep), Whole(f->notMeasured, sep),
                  Fixed(f->meanDiameterDeviation, 2, sep), Fixed(f->sdDiameterDeviation, 2, sep),
                  Fixed(f->shareDiameterWithin, 1, sep), Fixed(f->meanLengthDeviation, 2, sep),
                  Fixed(f->sdLengthDeviation, 2, sep), Fixed(f->shareLengthWithin, 1, sep),
                  f->lastDiameterCalibration.substr(0, 10), f->lastLengthCalibration.substr(0, 10)});
    }

    out.sdScatter.Clear();
    double top = 0;
    for (const auto& s : result.stems) {
        // A stem needs both deviations to be a point, and only plotted stems stretch the line
        // below.
        if (!std::isfinite(s.predictedSd) || !std::isfinite(s.measuredSd)) continue;
        out.sdScatter.AddXY(s.predictedSd, s.measuredSd, std::to_string(s.stemKey));
        top = std::max({top, s.predictedSd, s.measuredSd});
    }
    out.oneToOne.Clear();
    if (!out.sdScatter.Points().empty()) {
        // To a round end, where the chart's axis tends to end too.
        top = std::ceil(top / 5) * 5;
        // Rounded up to a multiple of 5: a largest value of 7.2 gives 10, and 10 stays 10.
        out.oneToOne.AddXY(0, 0);
        out.oneToOne.AddXY(top, top);
    }

    out.shareBars.Clear();
    double x = 0;
    for (const THqcFigures* f : rows) {
        if (std::isfinite(f->shareDiameterWithin)) out.shareBars.AddXY(x, f->shareDiameterWithin, f->name);
        // Advances for a skipped group too, leaving a gap, so a bar at x belongs to table row x +
        // 1.
        ++x;
    }
}
