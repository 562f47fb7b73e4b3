/*
 * Accumulates stems into the sums that the tables and charts are built from, by species class, DBH
 * class, volume class, week and group. A stem that passed the selection goes through AddSelected,
 * and one with a predicted deviation through AddAnalysed, which also reports whether it was
 * acceptable. Partial sums can be built separately and joined with Merge, which adds field by
 * field, so a new sum has to be added there as well.
 */
#include "analysis/CalcSums.h"

#include <algorithm>
#include <cmath>

#include "analysis/Calculation.h"

namespace {

// Rounds to float after each addition, so merged partial sums may differ slightly from sums made
// in one pass.
void Add(float& sum, double value) { sum = static_cast<float>(static_cast<double>(sum) + value); }

template <size_t N>
void AddRow(FloatRow<N>& sum, const FloatRow<N>& more) {
    for (size_t i = 0; i < N; ++i) Add(sum[i], more[i]);
}

}  // namespace

void AddCellSums(TCellSums& sum, const TCellSums& more) {
    sum.selected += more.selected;
    sum.analysed += more.analysed;
    Add(sum.volume, more.volume);
    Add(sum.acceptedVolume, more.acceptedVolume);
    sum.sdSum += more.sdSum;
    sum.deviationSum += more.deviationSum;
    AddRow(sum.predStdDev, more.predStdDev);
    AddRow(sum.predNo, more.predNo);
    AddRow(sum.predVol, more.predVol);
    // fmin and fmax pass over the NaN of a side without dates.
    sum.firstHarvest = std::fmin(sum.firstHarvest, more.firstHarvest);
    sum.lastHarvest = std::fmax(sum.lastHarvest, more.lastHarvest);
}

// Creates the groups up to the index asked for. Do not keep the reference across a call with a
// higher index, since the resize may move the entries.
TGroupSums& TCalcSums::Group(size_t group) {
    if (group >= groups.size()) groups.resize(group + 1);
    return groups[group];
}

void TCalcSums::AddSelected(const TFoldStem& stem) {
    // Classes outside the range are counted in the nearest one: class 2 goes to slot 1, and class
    // 0 is raised to 1 and goes to slot 0.
    ++AntStamTrslg[static_cast<size_t>(std::clamp(stem.selectionClass, 1, maxTrslg) - 1)];
    TCellSums& cell = Group(stem.group).cells[stem.week];
    ++cell.selected;
    cell.firstHarvest = std::fmin(cell.firstHarvest, stem.harvestDate);
    cell.lastHarvest = std::fmax(cell.lastHarvest, stem.harvestDate);
}

// Adds the stem in steps and returns no value when it falls outside a class range on the way. What
// was added before that point stays, so a cell's analysed count can exceed the stems in its DBH
// classes.
std::optional<bool> TCalcSums::AddAnalysed(const TFoldStem& stem) {
    const double aud = stem.predDiamStdDevAud;
    const double dev = aud - static_cast<double>(stem.predDiamStdDevReference);
    TGroupSums& g = Group(stem.group);
    TCellSums& cell = g.cells[stem.week];
    ++cell.analysed;
    cell.sdSum += aud;
    cell.deviationSum += dev;
    minDbh = std::min(minDbh, stem.dbh);
    maxDbh = std::max(maxDbh, stem.dbh);

    // DBH is in mm, so 253 gives class 12 (24 cm). Larger stems are gathered in the top class.
    const int d2 = std::min(stem.dbh / 20, maxDiaCl);
    if (d2 < 4) return std::nullopt;  // below the smallest class
    const auto c = static_cast<size_t>(std::clamp(stem.chartClass, 1, maxTrslg));
    Add(SumPredStd[c][d2], aud);
    Add(SumPredStdDev[c][d2], dev);
    Add(SumPredNo[c][d2], 1);
    Add(g.predStd[d2], aud);
    Add(g.predStdDev[d2], dev);
    Add(g.predNo[d2], 1);
    Add(g.predVol[d2], stem.m3sub);
    Add(cell.predStdDev[d2], dev);
    Add(cell.predNo[d2], 1);
    Add(cell.predVol[d2], stem.m3sub);
    g.trend.Add(stem.dbh, aud);

    const double volume = stem.m3sub * 20;
    if (!(volume >= 0)) return std::nullopt;  // no volume class
    // Volume 0.37 gives 7.4 and so class 7. The limit is tested before the cast, because
    // converting a double too large for int is undefined.
    const int v = volume > maxVolCl ? maxVolCl : static_cast<int>(volume);
    Add(g.predStdV[v], aud);
    Add(g.predStdDevV[v], dev);
    Add(g.predNoV[v], 1);
    Add(g.predVolV[v], stem.m3sub);

    // No lower check is needed, since class 4 above already means a DBH of at least 80 and thus d4
    // of at least 2.
    const int d4 = stem.dbh / 40;
    if (d4 > maxDiaCl) return std::nullopt;  // above the largest 4-cm class
    Add(SumPredVol_DBH[d4], stem.m3sub);
    Add(SumPredNoStms_DBH[d4], 1);
    const bool accepted = IsAcceptable(stem.predDiamStdDevLimit, stem.predDiamStdDevAud);
    if (accepted) Add(SumPredVol_Accept_DBH[d4], stem.m3sub);

    // Reached after the range checks, so week volumes, cell volumes and group totals cover the
    // same stems.
    TWeekSums& week = weeks[stem.week];
    week.labelYear = stem.labelYear;
    Add(week.volume, stem.m3sub);
    Add(week.stems, 1);
    if (accepted) Add(week.acceptedVolume, stem.m3sub);
    Add(cell.volume, stem.m3sub);
    if (accepted) Add(cell.acceptedVolume, stem.m3sub);

    ++g.totals.stems;
    g.totals.volume += stem.m3sub;
    if (accepted) g.totals.acceptedVolume += stem.m3sub;
    return accepted;
}

void TCalcSums::Merge(const TCalcSums& later) {
    for (size_t c = 0; c <= maxTrslg; ++c) {
        AddRow(SumPredStd[c], later.SumPredStd[c]);
        AddRow(SumPredStdDev[c], later.SumPredStdDev[c]);
        AddRow(SumPredNo[c], later.SumPredNo[c]);
    }
    AddRow(SumPredVol_DBH, later.SumPredVol_DBH);
    AddRow(SumPredNoStms_DBH, later.SumPredNoStms_DBH);
    AddRow(SumPredVol_Accept_DBH, later.SumPredVol_Accept_DBH);
    for (const auto& [key, w] : later.weeks) {
        TWeekSums& mine = weeks[key];
        // The label year is overwritten, not summed, so the sums passed in should be the later
        // ones.
        mine.labelYear = w.labelYear;
        Add(mine.volume, w.volume);
        Add(mine.stems, w.stems);
        Add(mine.acceptedVolume, w.acceptedVolume);
    }
    for (size_t m = 0; m < later.groups.size(); ++m) {
        const TGroupSums& o = later.groups[m];
        TGroupSums& g = Group(m);
        AddRow(g.predStd, o.predStd);
        AddRow(g.predStdDev, o.predStdDev);
        AddRow(g.predNo, o.predNo);
        AddRow(g.predVol, o.predVol);
        AddRow(g.predStdV, o.predStdV);
        AddRow(g.predStdDevV, o.predStdDevV);
        AddRow(g.predNoV, o.predNoV);
        AddRow(g.predVolV, o.predVolV);
        g.trend.Add(o.trend);
        g.totals.stems += o.totals.stems;
        g.totals.volume += o.totals.volume;
        g.totals.acceptedVolume += o.totals.acceptedVolume;
        for (const auto& [key, cell] : o.cells) AddCellSums(g.cells[key], cell);
    }
    for (size_t c = 0; c < AntStamTrslg.size(); ++c) AntStamTrslg[c] += later.AntStamTrslg[c];
    minDbh = std::min(minDbh, later.minDbh);
    maxDbh = std::max(maxDbh, later.maxDbh);
}
