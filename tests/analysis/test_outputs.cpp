// The output catalogue, the workspace built from it, revisions of series,
// and the calculation's result of numbers before any text is formatted.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "analysis/CalcResult.h"
#include "analysis/OutputCatalogue.h"
#include "test_calc_support.h"

namespace calctest {
namespace {

// Inserting into a set reports a duplicate through the second member of its result. Pages have a
// set of their own, while grids, memos, charts and series share one, so a grid and a series may
// not have the same name either.
TEST(OutputCatalogue, EveryDeclarationIsUniqueAndPlaced) {
    const TOutputCatalogue& outputs = Outputs();
    std::set<std::string> pages, names;
    // The pages must be collected before anything is placed, because placed() looks its page up in
    // this set.
    for (const TPageDecl& p : outputs.pages) EXPECT_TRUE(pages.insert(p.name).second) << p.name;
    const auto placed = [&](const std::string& name, const std::string& page) {
        EXPECT_TRUE(names.insert(name).second) << name << " is declared twice";
        EXPECT_TRUE(pages.count(page)) << name << " sits on the undeclared page " << page;
    };
    for (const TGridDecl& g : outputs.grids) placed(g.name, g.page);
    for (const TMemoDecl& m : outputs.memos) placed(m.name, m.page);
    for (const TChartDecl& c : outputs.charts) {
        placed(c.name, c.page);
        const auto series = outputs.SeriesOf(c.name);
        EXPECT_FALSE(series.empty()) << c.name << " has no series";
        // A chart draws either bars on categories or points and lines on values.
        for (const TSeriesDecl* s : series) {
            const bool bar = s->kind == TSeriesKind::Bars || s->kind == TSeriesKind::PercentBars;
            // Each series is compared with the answer for its whole chart, so one line among bars
            // fails whichever kind IsBarChart reports.
            EXPECT_EQ(bar, outputs.IsBarChart(c.name)) << s->name << " in " << c.name;
        }
    }
    for (const TSeriesDecl& s : outputs.series) {
        EXPECT_TRUE(names.insert(s.name).second) << s.name << " is declared twice";
        // A series names its chart, not a page; it gets its page through the chart.
        EXPECT_NE(outputs.Chart(s.chart), nullptr) << s.name << " is drawn on the undeclared chart " << s.chart;
    }
    // Charts sharing a page are ordered by their place on it.
    ASSERT_EQ(outputs.ChartsOn("TabSheet9").size(), 2u);
    // Chart8 comes before Chart7, so the order follows neither the number nor the name.
    EXPECT_EQ(outputs.ChartsOn("TabSheet9")[0]->name, "Chart8");
    EXPECT_EQ(outputs.ChartsOn("TabSheet9")[1]->name, "Chart7");
}

TEST(OutputCatalogue, PageCaptionsNameTheGrouping) {
    // The last case asks for weeks on a page whose caption speaks of species, so perWeek must
    // leave that caption alone.
    const struct {
        const char* page;
        bool perWeek;
        const char* caption;
    } cases[] = {{"TabSheet4", false, "Diagram per machine"},
                 {"TabSheet4", true, "Diagram per week"},
                 {"TabSheet8", true, "Diagram deviation per week"},
                 {"TabSheet3", true, "Diagram per species"}};
    for (const auto& c : cases) {
        const auto& pages = Outputs().pages;
        const auto page = std::find_if(pages.begin(), pages.end(), [&](const TPageDecl& p) { return p.name == c.page; });
        // This has to stop the test on a miss, since the next line dereferences the iterator.
        ASSERT_NE(page, pages.end());
        EXPECT_EQ(PageCaption(*page, c.perWeek), c.caption) << c.page;
    }
}

TEST(OutputCatalogue, TheWorkspaceHoldsEveryDeclaredOutput) {
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    for (const TGridDecl& g : Outputs().grids) {
        const TStringGrid& grid = ws.Grid(g.name);
        EXPECT_EQ(grid.Name(), g.name);
        EXPECT_EQ(grid.ColCount(), g.colCount) << g.name;
        EXPECT_EQ(grid.RowCount(), g.rowCount) << g.name;
    }
    for (const TSeriesDecl& s : Outputs().series) EXPECT_EQ(ws.Series(s.name).Title(), s.title);
    for (const TChartDecl& c : Outputs().charts) EXPECT_EQ(ws.charts.at(c.name), c.titles);
    for (const TMemoDecl& m : Outputs().memos) EXPECT_NO_THROW(ws.Memo(m.name));
    // Each declared series was found above and their names are unique, so equal counts mean the
    // workspace has no undeclared series besides.
    EXPECT_EQ(ws.series.size(), Outputs().series.size());
    // An unknown name must throw instead of yielding an empty grid, so that a misspelt output is
    // noticed.
    EXPECT_THROW(ws.Grid("sgMissing"), std::logic_error);
}

TEST(ChartSeries, RevisionMovesOnlyWhenTheContentChanges) {
    const struct {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(TChartSeries&);
        bool moves;
    } cases[] = {
        {"a point", [](TChartSeries& s) { s.AddXY(1, 2); }, true},
        {"clearing points", [](TChartSeries& s) { s.Clear(); }, true},
        {"the same legend title", [](TChartSeries& s) { s.SetLegendTitle("Machine 1"); }, false},
        {"another legend title", [](TChartSeries& s) { s.SetLegendTitle("Week 1"); }, true},
        {"the same bar width", [](TChartSeries& s) { s.SetBarWidthPercent(30); }, false},
        {"another title", [](TChartSeries& s) { s.SetTitle("Tall"); }, true},
    };
    for (const auto& c : cases) {
        // A fresh series for each case keeps one change from affecting the next. It starts with a
        // point, a legend title and a bar width, so that clearing has something to remove and the
        // "same" cases really repeat a value.
        TChartSeries s;
        s.AddXY(0, 0);
        s.SetLegendTitle("Machine 1");
        s.SetBarWidthPercent(30);
        // Read after the setup, which may move the revision itself.
        const uint64_t before = s.Revision();
        c.change(s);
        // Just the fact of a change is compared, not the size of the step, so a setter may raise
        // the revision by more than one.
        EXPECT_EQ(s.Revision() != before, c.moves) << c.what;
    }
    TChartSeries empty;
    empty.Clear();
    EXPECT_EQ(empty.Revision(), 0u) << "clearing an empty series changes nothing";
}

// ---- the result of numbers ------------------------------------------------------

class CalcResultTest : public CalcTest {
protected:
    // Calls the calculation directly with the workspace's data, groups, dates and species, so the
    // tests see numbers and not the text of the grids. The settings arrive as strings, as a user
    // would type them, which lets a test pass something that is no number. The constant term of
    // the limit stays at 0.3.
    TCalcResult Run(const std::string& maxDbh = "999", const std::string& factor = "1.4") {
        const TCalcSettings settings = ReadCalcSettings(maxDbh, factor, "0.3");
        const TCalcSelection selection{ws.groups, false,
                                       ws.DatePickStart, ws.DatePickEnd, ws.chkbxSpecies, {}};
        return ::Calculate(ws.hprData, selection, settings, ui);
    }
};

TEST_F(CalcResultTest, EveryStemGetsAsFarAsItsDataAllows) {
    const struct {
        const char* what;
        // Fields a case leaves out keep the defaults of TStemSpec, so each row shows just what
        // sets its stem apart from an accepted one.
        TStemSpec stem;
        TStemStage stage;
        TStemStatus status;
    } cases[] = {
        {"measured and accepted", {}, TStemStage::Measured, TStemStatus::Acceptable},
        {"measured, too uneven", {.FlatTriangleArea = 90000}, TStemStage::Measured, TStemStatus::NotAcceptable},
        {"no measured length", {.SumLength = 0}, TStemStage::NoLength, TStemStatus::NotAnalyzed},
        {"above the largest DBH", {.dbh = 1200}, TStemStage::Listed, TStemStatus::NotAnalyzed},
        {"below the smallest class", {.dbh = 70}, TStemStage::Measured, TStemStatus::NotAnalyzed},
        {"unknown species group", {.spGrKey = 9}, TStemStage::Unlisted, TStemStatus::NotAnalyzed},
    };
    // Stems go in by table order and the results keep it, which is why r.stems[i] can be compared
    // with cases[i]. A new case in the middle shifts the indices expected in unreadStems, which
    // count from 0.
    for (const auto& c : cases) AddStem(c.stem);
    const TCalcResult r = Run();
    ASSERT_TRUE(r.ran);
    // The loop below indexes r.stems by the table's length, so a shorter result must end the test
    // here.
    ASSERT_EQ(r.stems.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(r.stems[i].stage, cases[i].stage) << cases[i].what;
        EXPECT_EQ(r.stems[i].status, cases[i].status) << cases[i].what;
    }
    // The stems that failed part-way are listed as unread, their points kept.
    EXPECT_EQ(r.unreadStems, (std::vector<int>{4, 5}));
    // One point for each stem that reached the Measured stage: cases 0, 1 and 4. Case 4 keeps its
    // point although it is also listed as unread.
    EXPECT_EQ(r.scatter[1].size(), 3u);
    EXPECT_EQ(r.sums.AntStamTrslg[0], 4);
    EXPECT_EQ(r.groupNames, std::vector<std::string>{"Ponsse M1"});  // one per group of the list
    EXPECT_FALSE(r.error);
}

// With DBH 200 and 300 the range is 200 to 300, so the lines run from 205 to 295.
TEST_F(CalcResultTest, LinesAndFitsFollowTheStems) {
    AddStem({.dbh = 200});
    AddStem({.dbh = 300});
    const TCalcResult r = Run();
    // The reference line runs 5 mm inside the DBH range, in single precision.
    EXPECT_EQ(r.referenceLine[0].x, 205);
    EXPECT_EQ(r.referenceLine[1].x, 295);
    EXPECT_EQ(r.referenceLine[0].y, 1.9079f);  // 205 × 0.0097 − 0.0806
    // In steps: 295 × 0.0097 is 2.8615, less 0.0806 is 2.7809, times 1.4 is 3.89326, plus 0.3 is
    // 4.19326. The f suffix matters, since the comparison is exact and the same number in double
    // precision would differ.
    EXPECT_EQ(r.limitLine[1].y, 4.19326f);  // 0.3 + 1.4 × (295 × 0.0097 − 0.0806)
    EXPECT_EQ(r.fits[0].count, 2);
    EXPECT_TRUE(r.fits[0].Finite());
    // The fit is calculated from the points, so the slope gets a tolerance where the line ends
    // above are compared exactly.
    EXPECT_NEAR(r.fits[0].b, 0.0097, 1e-6);  // equal triangle areas: the slope of the reference
    EXPECT_EQ(r.fits.size(), 1u);  // one per group of the list
    EXPECT_TRUE(r.keyFigures[0].hasVolume);
    EXPECT_DOUBLE_EQ(r.keyFigures[0].meanStem, 0.5);
}

TEST_F(CalcResultTest, SettingsThatAreNotNumbers) {
    AddStem({});
    // A maximum DBH that is no number fails each stem; limits that are none stop after the stems.
    const TCalcResult badMax = Run("4x0");
    // The same stem is unread in both runs; what tells them apart is error, which stays unset for
    // a bad maximum DBH and is set for a bad factor.
    EXPECT_EQ(badMax.unreadStems, (std::vector<int>{0}));
    EXPECT_FALSE(badMax.error);
    const TCalcResult badFactor = Run("999", "abc");
    EXPECT_EQ(badFactor.unreadStems, (std::vector<int>{0}));
    // Must hold before the next line dereferences error.
    ASSERT_TRUE(badFactor.error);
    EXPECT_EQ(*badFactor.error, "'abc' is not a valid floating point value (Factor (multiplication))");
}

TEST_F(CalcResultTest, NoGroupCheckedRunsNothing) {
    AddStem({});
    // The data still has a stem, so an empty result can come only from the group being unticked.
    ws.groups[0].ticked = false;
    const TCalcResult r = Run();
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(r.stems.empty());
}

}  // namespace
}  // namespace calctest
