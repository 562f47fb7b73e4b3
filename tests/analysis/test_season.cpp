// The season overview against the calculation's sums per group and week, and
// the drill-down from one of its cells to that harvester's week and back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/CalcResult.h"
#include "analysis/SeasonOverview.h"
#include "analysis/Workspace.h"
#include "hpr/DatesAndRounding.h"
#include "test_calc_support.h"

namespace {

// Three generated harvesters of differing heads, four weekly files each across a year's end.
class SeasonFleetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        const std::string gen = std::string(HPR_GENERATOR) +
                                " --quiet --machines 3 --files 4 --stems 60 --seed 5 --year-turn --out " + dir_->file("fleet");
        ASSERT_EQ(std::system(gen.c_str()), 0);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void Open(bool perWeek) {
        ws.RadioGroup1Click(perWeek ? TGrouping::Week : TGrouping::Harvester);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir_->file("fleet"))) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        ws.bttnOpenClick(files);
        ASSERT_EQ(ws.lastError, "");
        ws.DatePickEnd = EncodeDateTime(2026, 1, 1);
        ws.bttnCalculateClick();
        ASSERT_EQ(ws.lastError, "");
    }

    static testsupport::TempDir* dir_;
    calctest::TTestUserInterface ui;
    TWorkspace ws{ui};
};
testsupport::TempDir* SeasonFleetTest::dir_ = nullptr;

// Every figure of a cell is that of its sums; the key figure as the group's.
void ExpectCellOf(const TSeasonCell& cell, const TCellSums& sums) {
    EXPECT_EQ(cell.stems, sums.analysed);
    EXPECT_DOUBLE_EQ(cell.volume, sums.volume);
    EXPECT_DOUBLE_EQ(cell.acceptedVolume, sums.acceptedVolume);
    ASSERT_TRUE(cell.share && cell.keyFigure && cell.meanSd);
    EXPECT_DOUBLE_EQ(*cell.share, 100.0 * sums.acceptedVolume / sums.volume);
    EXPECT_DOUBLE_EQ(*cell.meanSd, sums.sdSum / static_cast<double>(sums.analysed));
    EXPECT_DOUBLE_EQ(*cell.keyFigure, KeyFiguresOf(sums.predStdDev, sums.predNo, sums.predVol).deviation);
    EXPECT_EQ(cell.firstHarvest, sums.firstHarvest);
    EXPECT_EQ(cell.lastHarvest, sums.lastHarvest);
}

TEST_F(SeasonFleetTest, CellsAreTheSumsPerHarvesterAndWeekInCalendarOrder) {
    Open(false);
    const TSeasonOverview& season = ws.season;
    EXPECT_EQ(season.weekLabels, (std::vector<std::string>{"2020 V. 51", "2020 V. 52", "2021 V. 53", "2021 V. 1"}));
    ASSERT_EQ(season.rows.size(), 3u);
    const TCalcResult& r = *ws.lastCalc;
    size_t rowsOfGrid = 0;
    for (size_t i = 0; i < season.rows.size(); ++i) {
        const TSeasonRow& row = season.rows[i];
        ASSERT_EQ(row.groups, std::vector<size_t>{i});
        EXPECT_EQ(row.name, r.groupNames[i]);
        EXPECT_EQ(row.keyFigure, r.keyFigures[i].deviation);
        for (size_t w = 0; w < season.weeks.size(); ++w) {
            SCOPED_TRACE(row.name + " " + season.weekLabels[w]);
            ExpectCellOf(row.cells[w], r.sums.groups[i].cells.at(season.weeks[w]));
            ++rowsOfGrid;
        }
    }
    // The page's table: a row per harvester and week, the header above.
    EXPECT_EQ(ws.sgSeason.Cell(0, 1), season.rows[0].name);
    EXPECT_EQ(ws.sgSeason.Cell(1, 1), "2020 V. 51");
    EXPECT_EQ(ws.sgSeason.LastUsedRow(), static_cast<int>(rowsOfGrid));

    // Rows by key figure: the largest deviation first.
    const std::vector<size_t> order = SeasonRowOrder(season, TSeasonOrder::KeyFigure);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_GE(*season.rows[order[0]].keyFigure, *season.rows[order[1]].keyFigure);
    EXPECT_GE(*season.rows[order[1]].keyFigure, *season.rows[order[2]].keyFigure);
}

// A double click on a cell: the calculation of that harvester alone over the
// cell's harvest dates has exactly the cell's stems, so its key figure is
// the cell's; the whole season comes back as it was.
TEST_F(SeasonFleetTest, DrillDownShowsTheCellOnEveryPageAndReturns) {
    Open(false);
    const TSeasonOverview before = ws.season;
    const double start = ws.DatePickStart, end = ws.DatePickEnd;
    const TSeasonCell cell = before.rows[1].cells[2];

    ws.SeasonDrillDown(1, 2);
    ASSERT_EQ(ws.lastError, "");
    EXPECT_TRUE(ws.SeasonDrilled());
    for (size_t m = 0; m < 3; ++m) EXPECT_EQ(ws.groups[m].ticked, m == 1);
    EXPECT_LE(ws.DatePickStart, cell.firstHarvest);
    EXPECT_GT(ws.DatePickStart, cell.firstHarvest - 2.0 / 86400);
    EXPECT_GE(ws.DatePickEnd, cell.lastHarvest);
    EXPECT_LT(ws.DatePickEnd, cell.lastHarvest + 2.0 / 86400);
    ASSERT_EQ(ws.season.rows.size(), 1u);
    ASSERT_EQ(ws.season.weekLabels, std::vector<std::string>{before.weekLabels[2]});
    const TSeasonCell& shown = ws.season.rows[0].cells[0];
    EXPECT_EQ(shown.stems, cell.stems);
    EXPECT_EQ(shown.volume, cell.volume);
    EXPECT_EQ(shown.keyFigure, cell.keyFigure);
    EXPECT_EQ(ws.lastCalc->keyFigures[1].deviation, *cell.keyFigure) << "one formula for a group and a cell";
    ASSERT_EQ(ws.groupSummaries.size(), 1u);
    EXPECT_EQ(ws.groupSummaries[0].stems, cell.stems);

    // A second drill-down still returns to the whole season.
    ws.SeasonDrillDown(0, 0);
    ws.SeasonWholeSeason();
    EXPECT_FALSE(ws.SeasonDrilled());
    EXPECT_EQ(ws.DatePickStart, start);
    EXPECT_EQ(ws.DatePickEnd, end);
    for (const TGroup& group : ws.groups) EXPECT_TRUE(group.ticked);
    ASSERT_EQ(ws.season.rows.size(), before.rows.size());
    for (size_t i = 0; i < before.rows.size(); ++i)
        for (size_t w = 0; w < before.weeks.size(); ++w) {
            EXPECT_EQ(ws.season.rows[i].cells[w].stems, before.rows[i].cells[w].stems);
            EXPECT_EQ(ws.season.rows[i].cells[w].keyFigure, before.rows[i].cells[w].keyFigure);
        }
}

// Grouped per week every group is one week: one row "All", whose cells are
// the week groups' own figures.
TEST_F(SeasonFleetTest, PerWeekOneRowOfAllHarvesters) {
    Open(true);
    const TSeasonOverview& season = ws.season;
    ASSERT_EQ(season.rows.size(), 1u);
    EXPECT_EQ(season.rows[0].name, "All");
    ASSERT_EQ(season.weeks.size(), 4u);
    const TCalcResult& r = *ws.lastCalc;
    for (size_t w = 0; w < season.weeks.size(); ++w) {
        const auto m = static_cast<size_t>(FindGroup(ws.groups, season.weekLabels[w]));
        ASSERT_LT(m, r.groupNames.size()) << season.weekLabels[w];
        const TSeasonCell& cell = season.rows[0].cells[w];
        EXPECT_EQ(cell.stems, r.sums.groups[m].totals.stems);
        EXPECT_DOUBLE_EQ(*cell.keyFigure, r.keyFigures[m].deviation);
    }
    // Its drill-down ticks the week's group alone.
    const std::string label = season.weekLabels[3];
    ws.SeasonDrillDown(0, 3);
    for (const TGroup& group : ws.groups) EXPECT_EQ(group.ticked, group.key == label) << group.key;
}

class SeasonTest : public calctest::CalcTest {};

// A harvester without stems in a week has an empty cell: no figure, no row
// in the table, and a double click on it changes nothing.
TEST_F(SeasonTest, EmptyCellIsNoZero) {
    AddGroup("M2", "Ponsse M2");
    calctest::TStemSpec week10;
    AddStems(6, week10);
    calctest::TStemSpec week11 = week10;
    week11.creationDate = "2024-03-13T10:00:00";
    week11.harvDate = "2024-03-12T08:00:00";
    AddStems(5, week11);
    week11.machKey = "M2";
    week11.FlatTriangleArea = 6000;
    AddStems(5, week11);
    ws.DatePickEnd = EncodeDateTime(2026, 1, 1);
    Calculate();
    ASSERT_EQ(ws.lastError, "");

    const TSeasonOverview& season = ws.season;
    ASSERT_EQ(season.weekLabels, (std::vector<std::string>{"2024 V. 10", "2024 V. 11"}));
    ASSERT_EQ(season.rows.size(), 2u);
    const TSeasonCell& empty = season.rows[1].cells[0];
    EXPECT_TRUE(empty.Empty());
    for (TSeasonMeasure m : {TSeasonMeasure::AcceptableShare, TSeasonMeasure::KeyFigure, TSeasonMeasure::MeanSd})
        EXPECT_FALSE(SeasonValue(empty, m).has_value());
    EXPECT_EQ(season.rows[0].cells[0].stems, 6);
    EXPECT_EQ(season.rows[1].cells[1].stems, 5);
    EXPECT_EQ(SeasonRowOrder(season, TSeasonOrder::KeyFigure), (std::vector<size_t>{1, 0})) << "the poorer head first";
    EXPECT_EQ(ws.sgSeason.LastUsedRow(), 3);
    EXPECT_EQ(ws.sgSeason.Cell(0, 3), "Ponsse M2");
    EXPECT_EQ(ws.sgSeason.Cell(1, 3), "2024 V. 11");

    ws.SeasonDrillDown(1, 0);
    EXPECT_FALSE(ws.SeasonDrilled());
    EXPECT_TRUE(ws.groups[0].ticked);
    ws.SeasonWholeSeason();  // nothing to return to
    EXPECT_EQ(ws.season.rows.size(), 2u);

    // Reset forgets the overview and the way back.
    ws.SeasonDrillDown(0, 1);
    EXPECT_TRUE(ws.SeasonDrilled());
    ws.bttnResetClick();
    EXPECT_FALSE(ws.SeasonDrilled());
    EXPECT_TRUE(ws.season.Empty());
}

}  // namespace
