/*
 * Turns finished control-measurement results into grid cells and chart points; the statistics
 * arrive ready in THqcResult and are only formatted, ordered and placed here. Each table takes the
 * same path: Reset empties the grid and makes it wide enough, the header goes into row 0, and
 * WriteRow adds the data rows below. Figures that are not finite show as "-" in the tables and are
 * left out of the scatter, the share bars and the class intervals. The presenting functions keep
 * no state between calls, and each clears its outputs before filling them, so they can be repeated
 * with new settings.
 */
#include "kinds/hqc/HqcPresenter.h"

#include <algorithm>
#include <cmath>

#include "analysis/Grouping.h"
#include "grid/DisplayFormat.h"
#include "grid/GridOperations.h"

namespace {

// Deviations and shares with the decimals they are worth; "-" where a figure
// has too few values behind it.
TGridCell Fixed(double value, int decimals, char sep) {
    // Tests for finite rather than for NaN alone, so an infinite figure also becomes "-".
    return std::isfinite(value) ? TGridCell::Number(value, {15, decimals}, sep) : TGridCell("-");
}

// A template because the callers pass counts and keys of different integer types, up to size_t
// from a container's size(). The value goes through double, which holds whole numbers exactly up
// to 2^53.
template <typename Count>
TGridCell Whole(Count value, char sep) {
    return TGridCell::Number(static_cast<double>(value), kWholeFormat, sep);
}

// Adds rows as needed but no columns, so Reset must have made the grid wide enough for the cells
// first.
void WriteRow(TStringGrid& grid, int row, const std::vector<TGridCell>& cells) {
    if (row >= grid.RowCount()) grid.SetRowCount(row + 1);
    for (size_t c = 0; c < cells.size(); ++c) grid.SetCell(static_cast<int>(c), row, cells[c]);
}

// Clears the whole old area before cutting the grid to two rows, so no text of an earlier, longer
// result remains. Two rows are the header and one blank row, which is what an empty result shows.
// The grid is only ever widened: if it has more columns than asked for, the extra ones stay,
// blank.
void Reset(TStringGrid& grid, size_t cols) {
    if (grid.ColCount() < static_cast<int>(cols)) grid.SetColCount(static_cast<int>(cols));
    ClearStrGrd(grid, 0, 0, grid.ColCount() - 1, grid.RowCount() - 1);
    grid.SetRowCount(2);
}

std::string Limits(const THqcSettings& s, char sep) {
    return "±" + FormatGeneral(s.diameterLimit, sep) + " mm";
}

// The length limits are two separate values and need not lie evenly around 0, so both ends are
// written out, unlike the single ± of the diameter.
std::string LengthLimits(const THqcSettings& s, char sep) {
    return FormatGeneral(s.lengthLow, sep) + "…" + FormatGeneral(s.lengthHigh, sep) + " cm";
}

}  // namespace

// Fills the stem table, the group table, the scatter with its 1:1 line, and the share bars, in
// that order. The 1:1 line depends on the scatter's points, and the bars reuse the row list of the
// group table.
void PresentControlMeasurements(const THqcResult& result, const THqcSettings& settings, bool perWeek, char sep,
                                THqcOutputs out) {
    const std::string groupWord = GroupHeading(perWeek);

    const std::vector<TGridCell> stemHeader = {groupWord,    "StemKey",          "Species",
                                               "DBH",        "Harvest date",     "Logs",
                                               "Points",     "Not measured",     "Mean dia. dev. (mm)",
                                               "Measured SD (mm)", "Predicted SD (mm)", "Mean length dev. (cm)"};
    Reset(out.stems, stemHeader.size());
    WriteRow(out.stems, 0, stemHeader);
    int row = 1;
    for (const auto& s : result.stems) {
        // Finds the group's display name by its key, with an exact comparison. If no group has the
        // key, the key itself is shown, so the stem still gets its row.
        const auto group = std::find_if(result.groups.begin(), result.groups.end(),
                                        [&](const THqcFigures& f) { return f.key == s.groupKey; });
        // The cells must follow the order of stemHeader. substr(0, 10) keeps the date part of an
        // ISO date and time; a shorter or empty text passes through unchanged.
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
    // Points into result instead of copying, so result must outlive this list. The overall figures
    // come last, and only when the result is not empty; otherwise the table would end in a total
    // over nothing.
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
        // A point needs both coordinates, so a stem lacking either deviation is left out here
        // although it has a row in the table.
        if (!std::isfinite(s.predictedSd) || !std::isfinite(s.measuredSd)) continue;
        out.sdScatter.AddXY(s.predictedSd, s.measuredSd, std::to_string(s.stemKey));
        top = std::max({top, s.predictedSd, s.measuredSd});
    }
    out.oneToOne.Clear();
    // Without any point the 1:1 line stays empty too. Otherwise its end is the largest value on
    // either axis rounded up to a multiple of 5: 12.3 / 5 = 2.46, rounded up to 3, gives 15, so
    // the line runs from (0, 0) to (15, 15).
    if (!out.sdScatter.Points().empty()) {
        // To a round end, where the chart's axis tends to end too.
        top = std::ceil(top / 5) * 5;
        out.oneToOne.AddXY(0, 0);
        out.oneToOne.AddXY(top, top);
    }

    out.shareBars.Clear();
    double x = 0;
    // x advances also for a group without a share, so a bar's position matches its row in the
    // group table. With shares of 90, none and 85 the bars stand at 0 and 2, and 1 stays free.
    for (const THqcFigures* f : rows) {
        if (std::isfinite(f->shareDiameterWithin)) out.shareBars.AddXY(x, f->shareDiameterWithin, f->name);
        ++x;
    }
}

std::string ClassLabel(const THqcClass& c, TClassMeasure measure) {
    // Diameter classes are 2 cm wide and length classes 1 m, so index 9 reads "18-" as a diameter
    // and "9-" as a length.
    return std::to_string(measure == TClassMeasure::Diameter ? 2 * c.index : c.index) + "-";
}

namespace {

// Only positive values need a sign added: std::to_string writes the minus itself, and 0 stays
// plain.
std::string Signed(int32_t value) { return (value > 0 ? "+" : "") + std::to_string(value); }

// "dia. 18-: -3 mm; length 4-: +2 cm", "none" without a marked class.
std::string MarkedText(const THqcFigures& f) {
    // Lists the diameter classes before the length classes. The separator is added only once there
    // is text, so it also falls correctly between the two loops.
    std::string text;
    for (const THqcClass& c : f.diameterClasses)
        if (c.marked)
            text += (text.empty() ? "" : "; ") + std::string("dia. ") + ClassLabel(c, TClassMeasure::Diameter) + ": " +
                    Signed(c.correction) + " mm";
    for (const THqcClass& c : f.lengthClasses)
        if (c.marked)
            text += (text.empty() ? "" : "; ") + std::string("length ") + ClassLabel(c, TClassMeasure::Length) + ": " +
                    Signed(c.correction) + " cm";
    return text.empty() ? "none" : text;
}

// Most marked classes first, then the smallest share within the diameter
// limit, then the largest mean deviation from 0.
bool MoreInNeed(const THqcFigures* a, const THqcFigures* b) {
    if (a->MarkedClasses() != b->MarkedClasses()) return a->MarkedClasses() > b->MarkedClasses();
    // 101 lies above any percentage, so a group without a share comes after those with one.
    // Replacing NaN also keeps the comparison a strict weak ordering, which std::stable_sort
    // requires; with NaN in it the order would be undefined.
    const double sa = std::isfinite(a->shareDiameterWithin) ? a->shareDiameterWithin : 101;
    const double sb = std::isfinite(b->shareDiameterWithin) ? b->shareDiameterWithin : 101;
    if (sa != sb) return sa < sb;
    // -1 lies below any absolute value, so a group without a mean comes last among otherwise equal
    // groups.
    const double ma = std::isfinite(a->meanDiameterDeviation) ? std::fabs(a->meanDiameterDeviation) : -1;
    const double mb = std::isfinite(b->meanDiameterDeviation) ? std::fabs(b->meanDiameterDeviation) : -1;
    return ma > mb;
}

// Tests whether there is a value, not whether it is 0: a calibration on the day itself shows 0, a
// missing one "-".
TGridCell Days(const std::optional<int>& days, char sep) { return days ? Whole(*days, sep) : TGridCell("-"); }

// Writes one row per class, group after group, for either measure. A group without classes gets no
// row at all.
void ClassRows(TStringGrid& grid, const std::vector<const THqcFigures*>& rows, TClassMeasure measure,
               const std::string& groupWord, const std::string& unit, char sep) {
    const std::string u = " (" + unit + ")";
    const std::vector<TGridCell> header = {groupWord,
                                           measure == TClassMeasure::Diameter ? "Class (cm)" : "Class (m)",
                                           "Points",
                                           "Mean dev." + u,
                                           "SD" + u,
                                           "95 % interval from" + u,
                                           "95 % interval to" + u,
                                           "Marked",
                                           "Suggested correction" + u};
    Reset(grid, header.size());
    WriteRow(grid, 0, header);
    int row = 1;
    for (const THqcFigures* f : rows)
        for (const THqcClass& c : measure == TClassMeasure::Diameter ? f->diameterClasses : f->lengthClasses) {
            const TMeanInterval& d = c.deviation;
            // The report's GroupRows picks rows by the name in column 0 and by "yes" in column 7,
            // so moving these columns or changing that word would break its tables of marked
            // classes.
            WriteRow(grid, row++,
                     {f->name, ClassLabel(c, measure), Whole(d.n, sep), Fixed(d.mean, 2, sep), Fixed(d.sd, 2, sep),
                      Fixed(d.low, 2, sep), Fixed(d.high, 2, sep), c.marked ? "yes" : "",
                      c.marked ? TGridCell::Number(c.correction, kWholeFormat, sep) : TGridCell("")});
        }
}

}  // namespace

// Fills four tables. The fleet table is sorted by need and has no overall row; the class and
// profile tables keep the result's order and end with the overall figures.
void PresentCalibration(const THqcResult& result, const THqcSettings& settings, bool perWeek, char sep,
                        TCalibrationOutputs out) {
    const std::string groupWord = GroupHeading(perWeek);
    // The pointers are sorted, not the groups, since result is const and the other tables need its
    // own order.
    std::vector<const THqcFigures*> fleet;
    for (const auto& g : result.groups) fleet.push_back(&g);
    // Stable, so groups that tie on all three criteria keep their order from the result.
    std::stable_sort(fleet.begin(), fleet.end(), MoreInNeed);
    const std::vector<TGridCell> fleetHeader = {groupWord,
                                                "Points",
                                                "Mean dia. dev. (mm)",
                                                "Within " + Limits(settings, sep) + " (%)",
                                                "Marked classes: suggested correction",
                                                "Last diameter calibration",
                                                "Days since (dia.)",
                                                "Last length calibration",
                                                "Days since (length)",
                                                "Calibrated after the controls"};
    Reset(out.fleet, fleetHeader.size());
    WriteRow(out.fleet, 0, fleetHeader);
    int row = 1;
    const auto calibration = [](const std::string& date) { return date.empty() ? "none in the file" : date.substr(0, 10); };
    for (const THqcFigures* f : fleet)
        WriteRow(out.fleet, row++,
                 {f->name, Whole(f->points, sep), Fixed(f->meanDiameterDeviation, 2, sep),
                  Fixed(f->shareDiameterWithin, 1, sep), MarkedText(*f), calibration(f->lastDiameterCalibration),
                  Days(f->daysSinceDiameterCalibration, sep), calibration(f->lastLengthCalibration),
                  Days(f->daysSinceLengthCalibration, sep), f->calibratedAfterControls ? "yes" : "no"});

    std::vector<const THqcFigures*> rows;
    for (const auto& g : result.groups) rows.push_back(&g);
    if (!result.empty()) rows.push_back(&result.overall);
    ClassRows(out.diameterClasses, rows, TClassMeasure::Diameter, groupWord, "mm", sep);
    ClassRows(out.lengthClasses, rows, TClassMeasure::Length, groupWord, "cm", sep);

    const std::vector<TGridCell> profileHeader = {groupWord,
                                                  "Stems with both",
                                                  "Mean predicted SD (mm)",
                                                  "Mean measured SD (mm)",
                                                  "Predicted / measured",
                                                  "Correlation r",
                                                  "r 95 % interval from",
                                                  "r 95 % interval to"};
    Reset(out.profile, profileHeader.size());
    WriteRow(out.profile, 0, profileHeader);
    row = 1;
    for (const THqcFigures* f : rows) {
        const THqcProfileCheck& p = f->profile;
        WriteRow(out.profile, row++,
                 {f->name, Whole(p.stems, sep), Fixed(p.meanPredicted, 2, sep), Fixed(p.meanMeasured, 2, sep),
                  Fixed(p.ratio, 2, sep), Fixed(p.correlation, 2, sep), Fixed(p.correlationInterval.low, 2, sep),
                  Fixed(p.correlationInterval.high, 2, sep)});
    }
}

void PresentClassChart(const std::vector<THqcClass>& classes, TClassMeasure measure, double limitLow,
                       double limitHigh, TClassChartOutputs out) {
    // Clears before the test for empty classes, so that a group without any leaves a blank chart,
    // not the previous group's points.
    for (TChartSeries* s : {&out.mean, &out.marked, &out.interval, &out.limits}) s->Clear();
    if (classes.empty()) return;
    const double width = measure == TClassMeasure::Diameter ? 2 : 1;  // cm or m
    for (const THqcClass& c : classes) {
        // The middle of the class: diameter index 9 gives 2 * 9 + 1 = 19 cm under the label "18-",
        // length index 4 gives 4.5 m under "4-".
        const double x = width * c.index + width / 2;
        const std::string label = ClassLabel(c, measure);
        (c.marked ? out.marked : out.mean).AddXY(x, c.deviation.mean, label);
        // Both ends are added together or not at all, because the series is read as pairs; a
        // single point would shift all later segments.
        if (std::isfinite(c.deviation.low)) {
            out.interval.AddXY(x, c.deviation.low, label);
            out.interval.AddXY(x, c.deviation.high, label);
        }
    }
    // From the lower edge of the first class to the upper edge of the last, so indices 9 to 12
    // give 18 to 26 cm. This relies on the classes being in ascending order of index.
    const double from = width * classes.front().index, to = width * (classes.back().index + 1);
    for (double limit : {limitLow, limitHigh}) {
        out.limits.AddXY(from, limit);
        out.limits.AddXY(to, limit);
    }
}

// Takes its series through a callback, so the same code can fill the window's series or, as in the
// report, a separate copy for each group.
void PresentClassCharts(const THqcFigures* group, const THqcSettings& settings,
                        const std::function<TChartSeries&(const std::string&)>& series) {
    const auto show = [&](const std::string& what, TClassMeasure measure, double low, double high) {
        const std::string prefix = "SeriesHqc" + what;
        const bool dia = measure == TClassMeasure::Diameter;
        // A null group becomes an empty vector, which makes PresentClassChart just clear the
        // series. The four references are held at the same time, so `series` must return ones that
        // survive its later calls, as those into a std::map do.
        PresentClassChart(group ? (dia ? group->diameterClasses : group->lengthClasses) : std::vector<THqcClass>{},
                          measure, low, high,
                          {series(prefix + "Mean"), series(prefix + "Marked"), series(prefix + "Interval"),
                           series(prefix + "Limits")});
    };
    // The diameter limit is one number used on both sides of 0; the length limits are passed as
    // they are, low end first.
    show("Dia", TClassMeasure::Diameter, -settings.diameterLimit, settings.diameterLimit);
    show("Len", TClassMeasure::Length, settings.lengthLow, settings.lengthHigh);
}
