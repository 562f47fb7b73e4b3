// The calculation's fold: partial folds of disjoint groups merge into the
// fold of all their stems, to the last digit.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/CalcSums.h"

namespace {

// Builds a repeatable series for one group, with the seed shifting where each cycle starts. The
// multipliers share no factor with their moduli, so the values run through the whole range before
// repeating: with seed 1, dbh starts at 90 + 37 * 1 = 127, then 90 + 37 * 8 = 386.
std::vector<TFoldStem> Stems(size_t group, int count, int seed) {
    std::vector<TFoldStem> stems;
    for (int i = 0; i < count; ++i) {
        TFoldStem s;
        s.group = group;
        // With seed 1 the first four stems fall in 2021 week 52, 2021 week 53, 2020 week 52 and
        // 2020 week 53.
        s.week = {2020 + (i / 2 + seed) % 2, 52 + (i % 2)};  // weeks of two years
        s.labelYear = s.week.isoYear;
        s.selectionClass = 1 + (i + seed) % 3;
        s.chartClass = s.selectionClass;
        s.dbh = 90 + 37 * ((i * 7 + seed) % 13);
        s.m3sub = 0.013 * ((i * 5 + seed) % 29 + 1);
        s.predDiamStdDevAud = 1.7f + 0.31f * static_cast<float>((i * 3 + seed) % 11);
        s.predDiamStdDevReference = 1.9f;
        s.predDiamStdDevLimit = 3.2f;
        stems.push_back(s);
    }
    return stems;
}

// Passes each stem through both steps, so every stem here counts as selected and as analysed.
void Fold(TCalcSums& sums, const std::vector<TFoldStem>& stems) {
    for (const TFoldStem& s : stems) {
        sums.AddSelected(s);
        sums.AddAnalysed(s);
    }
}

TEST(CalcSums, FoldsOfDisjointGroupsMergeIntoTheFoldOfAllTheirStems) {
    const auto first = Stems(0, 40, 1), second = Stems(1, 30, 5);
    TCalcSums whole, a, b;
    Fold(whole, first);
    Fold(whole, second);
    Fold(a, first);
    Fold(b, second);
    a.Merge(b);

    // Only group 0 was folded into a, so the merge has to extend its list for group 1.
    ASSERT_EQ(a.groups.size(), 2u);
    for (size_t m = 0; m < 2; ++m) {
        const TGroupSums &got = a.groups[m], &want = whole.groups[m];
        // Exact equality is fair here, since each group's stems were added on one side only and in
        // the same order as in whole.
        EXPECT_EQ(got.predStd, want.predStd) << m;
        EXPECT_EQ(got.predVol, want.predVol) << m;
        EXPECT_EQ(got.predNoV, want.predNoV) << m;
        EXPECT_EQ(got.trend.n, want.trend.n) << m;
        EXPECT_EQ(got.trend.SumXY, want.trend.SumXY) << m;
        EXPECT_EQ(got.totals.volume, want.totals.volume) << m;
        // With equal sizes, looking up each wanted key also rules out extra cells.
        ASSERT_EQ(got.cells.size(), want.cells.size()) << m;
        for (const auto& [key, cell] : want.cells) {
            EXPECT_EQ(got.cells.at(key).analysed, cell.analysed);
            EXPECT_EQ(got.cells.at(key).volume, cell.volume);
            EXPECT_EQ(got.cells.at(key).sdSum, cell.sdSum);
        }
    }
    EXPECT_EQ(a.AntStamTrslg, whole.AntStamTrslg);
    EXPECT_EQ(a.minDbh, whole.minDbh);
    EXPECT_EQ(a.maxDbh, whole.maxDbh);
    // The sums over all groups are whole's where one side had not begun them.
    TCalcSums none;
    // Adding two subtotals can round differently from one running sum, so the sums across groups
    // are compared exactly only after a merge into an empty object.
    none.Merge(whole);
    EXPECT_EQ(none.SumPredStd, whole.SumPredStd);
    EXPECT_EQ(none.SumPredVol_Accept_DBH, whole.SumPredVol_Accept_DBH);
    ASSERT_GT(whole.weeks.size(), 1u);
    ASSERT_EQ(none.weeks.size(), whole.weeks.size());
    for (const auto& [key, week] : whole.weeks) EXPECT_EQ(none.weeks.at(key).volume, week.volume);
}

}  // namespace
