/*
 * Drives a TWorkspace directly, through its click handlers, and checks when the choice between
 * machines and weeks may change. Loaded() fakes the state after an open, in which
 * flagChangeGrouping is false and a click on the other grouping is refused. bttnResetClick lifts
 * that lock and also empties everything Loaded() filled in. The user interface object collects
 * messages instead of showing them, so the tests can count them. The last test covers the sort
 * direction that the two raw data grids share.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis/Workspace.h"

namespace {

const char* const kLockMessage = "Application must be \"Reset\" to change between week and machine!";

class GroupingTest : public ::testing::Test {
protected:
    // Members are constructed in the order they are declared, so ui has to stand before ws, which
    // is built from it.
    TCollectingUserInterface ui;
    TWorkspace ws{ui};

    // What an open leaves behind, without reading a file.
    void Loaded() {
        // This flag decides whether RadioGroup1Click relabels or refuses.
        ws.flagChangeGrouping = false;
        TStem s;
        s.stemKey = 1;
        ws.hprData.stem.push_back(s);
        ws.hprData.stemKeyIndexDict[1] = -1;
        ws.groups = {{"K1", "Maker M / H"}};
        ws.bttnCalculateEnabled = ws.bttnResetEnabled = true;
        ws.sgData.SetCell(0, 0, "StemKey");
        ws.sgData.SetCell(0, 1, "1");
        // Cells are addressed column first, then row. This one lies in the last column and far
        // down, so a reset that cleared just the top rows would be caught.
        ws.sgData.SetCell(9, 999, "last");
        ws.sgDataTriangle.SetCell(0, 0, "StemKey");
        ws.sgDataTriangle.SetCell(3, 4, "x");
        ws.sgAntStam.SetCell(1, 1, "12");
        ws.Series("Series1").AddXY(1, 2);
        ws.Series("serRegr6").AddXY(1, 2);
        ws.Memo2.push_back("y = 1x + 2");
    }
};

TEST_F(GroupingTest, SwitchingWhileOpenRelabels) {
    ws.RadioGroup1Click(TGrouping::Week);
    EXPECT_EQ(ws.lblGrpCategory, "Weeks/Veckor");
    EXPECT_EQ(ws.Series("SeriesMachine3").ShownTitle(), "Week 3");
    EXPECT_EQ(ws.Series("SeriesMachine6Dev").ShownTitle(), "Week 6");
    EXPECT_EQ(ws.Series("serRegr1").ShownTitle(), "Week 1");
    EXPECT_EQ(ws.tabCaptions["TabSheet4"], "Diagram per week");
    EXPECT_EQ(ws.tabCaptions["TabSheet5"], "Trend line per week");
    EXPECT_EQ(ws.tabCaptions["TabSheet8"], "Diagram deviation per week");

    ws.RadioGroup1Click(TGrouping::Harvester);
    EXPECT_EQ(ws.lblGrpCategory, "Harvester/Skördare") << "no colon after a switch";
    EXPECT_EQ(ws.Series("SeriesMachine3").ShownTitle(), "Machine 3");
    EXPECT_EQ(ws.tabCaptions["TabSheet8"], "Diagram deviation per machine");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ws.RadioGroup1Enabled);
}

TEST_F(GroupingTest, AfterOpeningTheGroupingIsLockedUntilReset) {
    Loaded();
    ws.RadioGroup1Click(TGrouping::Week);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, "message");
    EXPECT_EQ(ui.messages[0].text, kLockMessage);
    EXPECT_EQ(ws.grouping, TGrouping::Harvester) << "the selection goes back";
    EXPECT_FALSE(ws.RadioGroup1Enabled);
    // The colon belongs to the starting text and goes at the first switch, so its presence shows
    // that no relabelling ran.
    EXPECT_EQ(ws.lblGrpCategory, "Harvester/Skördare:") << "nothing relabelled";

    ws.RadioGroup1Click(TGrouping::Week);  // a disabled group takes no clicks
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ws.grouping, TGrouping::Harvester);

    ws.bttnResetClick();
    EXPECT_TRUE(ws.RadioGroup1Enabled);
    EXPECT_TRUE(ws.flagChangeGrouping);
    ws.RadioGroup1Click(TGrouping::Week);
    EXPECT_EQ(ws.grouping, TGrouping::Week);
    EXPECT_EQ(ws.lblGrpCategory, "Weeks/Veckor");
    // Still the one message from before the reset, so the click after it was accepted silently.
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(GroupingTest, ResetEmptiesDataListsGridsSeriesAndFigures) {
    Loaded();
    ws.bttnResetClick();
    EXPECT_TRUE(ws.hprData.stem.empty());
    EXPECT_TRUE(ws.hprData.stemKeyIndexDict.empty());
    EXPECT_FALSE(ws.bttnCalculateEnabled);
    EXPECT_FALSE(ws.bttnResetEnabled);
    EXPECT_TRUE(ws.groups.empty());
    // Row 0 holds the headings, so 0 means that no data row is left.
    EXPECT_EQ(ws.sgData.LastUsedRow(), 0);
    EXPECT_EQ(ws.sgData.Cell(0, 0), "StemKey");
    EXPECT_EQ(ws.sgData.Cell(9, 999), "");
    EXPECT_EQ(ws.sgDataTriangle.LastUsedRow(), 0);
    for (const auto& [name, series] : ws.series) EXPECT_TRUE(ws.Series(name).Points().empty()) << name;
    // The figures of the forgotten files go with them; headings as at start.
    EXPECT_EQ(ws.sgAntStam.Cell(1, 1), "");
    EXPECT_EQ(ws.sgAntStam.Cell(1, 0), "Antal stam");
    EXPECT_EQ(ws.sgAntStam.RowCount(), 4);
    EXPECT_EQ(ws.Memo2, (std::vector<std::string>{"Regression lines"}));
    EXPECT_EQ(ws.grouping, TGrouping::Harvester);
}

TEST_F(GroupingTest, RawDataHeaderClicksShareOneDirection) {
    ws.sgData.SetCell(0, 0, "Key");
    ws.sgData.SetCell(0, 1, "b");
    ws.sgData.SetCell(0, 2, "a");
    ws.sgDataTriangle.SetCell(0, 1, "1");
    ws.sgDataTriangle.SetCell(0, 2, "2");
    // The first click sorts ascending, so b, a becomes a, b below the heading.
    ws.sgDataFixedCellClick(ws.sgData, 0);
    EXPECT_EQ(ws.sgData.Cell(0, 1), "a");
    ws.sgDataFixedCellClick(ws.sgDataTriangle, 0);  // the next click on either grid sorts descending
    EXPECT_EQ(ws.sgDataTriangle.Cell(0, 1), "2");
    EXPECT_EQ(ws.sgData.Cell(0, 1), "a");
    // Three letters, nine tabs and the line end make 14 characters: ten columns, of which nine
    // have an empty heading here.
    EXPECT_EQ(ws.bttnCopyRawDataText().substr(0, 14), "Key\t\t\t\t\t\t\t\t\t\r\n");
}

}  // namespace
