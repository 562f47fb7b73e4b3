// The user's pine and spruce lists beside the built-in species rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/CalcResult.h"
#include "analysis/SpeciesClass.h"
#include "analysis/Workspace.h"
#include "hpr/DatesAndRounding.h"

namespace {

struct MatchCase {
    const char* entry;
    const char* userID;
    const char* name;
    bool matches;
};

TEST(SpeciesLists, EntryNamesGroupByUserIdOrNameStart) {
    const MatchCase cases[] = {
        {"NO1_Furu", "NO1_Furu", "X", true},      // the user ID, exactly
        {"no1_furu", "NO1_Furu", "X", false},     // ... with its letter case
        {"NO1_Fu", "NO1_Furu", "X", false},       // ... whole
        {"furu", "NO1_Furu", "FURU", true},       // the name's start, any case
        {"Fu", "A", "FURU", true},                //
        {"URU", "A", "FURU", false},              // not inside the name
        {"FURUSKOG", "A", "FURU", false},         // not longer than the name
        {"bjør", "A", "BJØRK", true},             // letters beyond A-Z too
        {"świerk", "A", "ŚWIERK", true},          // ... as the grids' sorting folds them
        {"  gran ", "A", "GRAN", true},           // blanks around the entry
        {"", "", "", false},                      // an empty entry names nothing
        {"   ", "A", "   x", false},              //
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeciesEntryMatches(c.entry, c.userID, c.name), c.matches)
            << "'" << c.entry << "' for " << c.userID << " / " << c.name;
}

struct ClassCase {
    const char* userID;
    const char* name;
    TSpeciesLists lists;
    int selection, chart;
};

TEST(SpeciesLists, ListsOnlyWidenTheBuiltInRules) {
    const TSpeciesLists none;
    const TSpeciesLists norwegian{{"FURU"}, {"NO1_Gran"}};
    const ClassCase cases[] = {
        {"NO1_Furu", "FURU", none, 3, 3},
        {"NO1_Furu", "FURU", norwegian, 1, 1},
        {"NO1_Gran", "GRAN", none, 3, 2},       // the name rule knows "gran" already
        {"NO1_Gran", "GRAN", norwegian, 2, 2},
        {"NO1_Lauv", "LAUV", norwegian, 3, 3},
        {"FI1_Pine", "Kuusi", {{}, {"FI1_Pine"}}, 1, 2},  // built-in classes stay
        {"NO1_Gran", "GRAN", {{"GRAN"}, {}}, 1, 2},        // only a class 3 moves
        {"X", "Tall", {{"x"}, {"X"}}, 2, 1},               // pine is looked at first, by name only
        {"X", "Y", {{""}, {" "}}, 3, 3},                   // blank entries change nothing
    };
    for (const auto& c : cases) {
        TSpGrDef g;
        g.spGrUserID = c.userID;
        g.spGrName = c.name;
        const TSpeciesClasses got = SpeciesClasses(g, c.lists);
        EXPECT_EQ(got.selection, c.selection) << c.userID << " / " << c.name;
        EXPECT_EQ(got.chart, c.chart) << c.userID << " / " << c.name;
    }
}

// Norwegian species names: every stem is "Övr" by the built-in user-ID rule;
// the lists split the stems into three classes for the filter, the counts
// and the charts.
struct Outcome {
    std::vector<std::string> counts;  // sgAntStam, classes 1 to 3
    size_t points[3];                 // scatter series of the chart classes
    std::vector<std::string> spGrInfo;
};

const std::string kThreeSpecies =
    std::string(HPR_SOURCE_DIR) + "/tests/data/derived/HPR_V0302_TimberMaticH_six_stems_three_species.hpr";
const std::string kNorwegian = testsupport::RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");

Outcome Calculate(const std::string& file, const TSpeciesLists& lists,
                  std::array<bool, 3> species = {true, true, true}) {
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.speciesLists = lists;
    ws.bttnOpenClick(std::vector<std::string>{file});
    EXPECT_EQ(ws.lastError, "");
    ws.DatePickEnd = EncodeDateTime(2026, 1, 1);
    ws.chkbxSpecies = species;
    ws.bttnCalculateClick();
    Outcome o;
    for (int r = 1; r <= 3; ++r) o.counts.push_back(ws.sgAntStam.Cell(1, r));
    o.points[0] = ws.Series("Series1").Points().size();
    o.points[1] = ws.Series("Series2").Points().size();
    o.points[2] = ws.Series("Series3").Points().size();
    for (size_t g = 0; g < ws.hprData.spGrDef.size(); ++g)
        o.spGrInfo.push_back(ws.hprData.spGrDef[g].spGrUserID + "=" +
                             std::to_string(ws.lastCalc->selectionClasses.at(g)));
    return o;
}

TEST(SpeciesLists, NorwegianNamesSplitIntoThreeClasses) {
    // Two stems each of FURU, GRAN and LAUV; the name rule knows "gran" only.
    const Outcome builtIn = Calculate(kThreeSpecies, {});
    EXPECT_EQ(builtIn.counts, (std::vector<std::string>{"0", "0", "6"}));
    EXPECT_EQ(std::vector<size_t>(builtIn.points, builtIn.points + 3), (std::vector<size_t>{0, 2, 4}));

    for (const TSpeciesLists& lists : {TSpeciesLists{{"NO1_Furu"}, {"gran"}}, TSpeciesLists{{"furu"}, {"NO1_Gran"}}}) {
        const Outcome split = Calculate(kThreeSpecies, lists);
        EXPECT_EQ(split.counts, (std::vector<std::string>{"2", "2", "2"}));
        EXPECT_EQ(std::vector<size_t>(split.points, split.points + 3), (std::vector<size_t>{2, 2, 2}));
    }

    // Unticking "Gran" now leaves the spruce out, and only it.
    const Outcome noSpruce = Calculate(kThreeSpecies, {{"NO1_Furu"}, {"gran"}}, {true, false, true});
    EXPECT_EQ(noSpruce.counts, (std::vector<std::string>{"2", "0", "2"}));
    EXPECT_EQ(std::vector<size_t>(noSpruce.points, noSpruce.points + 3), (std::vector<size_t>{2, 0, 2}));
}

TEST(SpeciesLists, ListsThatNameNothingChangeNothing) {
    const Outcome builtIn = Calculate(kNorwegian, {});
    const Outcome unrelated = Calculate(kNorwegian, {{"FI9_None", ""}, {"Kiefer", " "}});
    EXPECT_EQ(unrelated.counts, builtIn.counts);
    EXPECT_EQ(std::vector<size_t>(unrelated.points, unrelated.points + 3),
              std::vector<size_t>(builtIn.points, builtIn.points + 3));
    EXPECT_EQ(unrelated.spGrInfo, builtIn.spGrInfo);
}

}  // namespace
