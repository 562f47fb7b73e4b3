/*
 * Steps a TWorkspace through three hand-made stems and checks the triangle grid that each step
 * fills, together with sorting, copying and error reporting. SetUp enters the settings, adds the
 * stems and runs the area calculation first, so stored areas exist before a test browses. A test
 * then moves with BrowseTo, or sets UpDown1.position and calls UpDown1Click, and reads the result
 * through grid() and DataRows(). Settings are texts read at the click, so a test may change them
 * between steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/Workspace.h"

namespace {

using Ints = std::vector<int32_t>;
using Row = std::vector<std::string>;

// The averaged arrays get the same values as the raw ones, so the expected numbers hold whichever
// set is read. Positions run 0, 10, 20 and so on, one per diameter.
TStem MakeStem(int64_t key, const Ints& diams) {
    TStem s;
    s.stemKey = key;
    s.stemDiam = s.stemDiam_Avrg = diams;
    Ints positions;
    for (size_t k = 0; k < diams.size(); ++k) positions.push_back(static_cast<int32_t>(k) * 10);
    s.stemDiamPos = s.stemDiamPos_Avrg = positions;
    return s;
}

const Ints kExampleDiams = {300, 298, 296, 296, 296, 296, 290, 288, 286, 286, 286, 286, 280, 278, 276, 274};

class BrowserTest : public ::testing::Test {
protected:
    // Must stand before ws: members are built in declaration order, and ws is constructed from ui.
    TCollectingUserInterface ui;
    TWorkspace ws{ui};

    void SetUp() override {
        ws.lbledtStartH = "20";
        ws.lbledtMinDia = "100";
        ws.hprData.stem.push_back(MakeStem(1, {300, 299, 298, 297}));               // no section
        ws.hprData.stem.push_back(MakeStem(2, {300, 300, 298, 297}));               // one section, no triangle
        ws.hprData.stem.push_back(MakeStem(3, kExampleDiams));                      // the worked example
        ws.CalculateStemTriangleArea(ws.hprData);
    }
    const TStringGrid& grid() const { return ws.sgDataTriangle; }
    int DataRows() const { return grid().LastUsedRow(); }
};

TEST_F(BrowserTest, ShowsTheQualifyingTrianglesOfTheStemReached) {
    ws.BrowseTo(2);
    EXPECT_EQ(ws.UpDown1.position, 2);
    ASSERT_EQ(DataRows(), 2);
    // The flat at 296 runs from 20 to 50 and the next starts at 80 with 286, giving slope -10/60
    // and intercept 299.33. At 50 that line is at 291, 5 below the flat, so the area is 300 × 5 /
    // 2 = 750.
    EXPECT_EQ(grid().Row(1), (Row{"3", "20", "296", "80", "286", "299.333343505859", "-0.16666667163372", "300", "5",
                                  "750", "", ""}));
    EXPECT_EQ(grid().Row(2), (Row{"3", "80", "286", "120", "280", "298", "-0.150000005960464", "300", "4.5", "675",
                                  "", ""}));
    EXPECT_EQ(grid().Cell(0, 0), "StemKey") << "the header row stays";
}

TEST_F(BrowserTest, ReadsTheSettingsAtTheClickAndLeavesStoredAreas) {
    // Start height 50 drops the flat at 20 from the grid, while the stored area keeps 750 + 675 =
    // 1425 from SetUp.
    ws.lbledtStartH = "50";
    ws.BrowseTo(2);
    ASSERT_EQ(DataRows(), 1);
    EXPECT_EQ(grid().Cell(1, 1), "80");
    EXPECT_EQ(ws.hprData.stem[2].FlatTriangleArea, 1425.0f);
}

TEST_F(BrowserTest, StemsWithoutQualifyingSections) {
    ws.BrowseTo(0);
    EXPECT_EQ(DataRows(), 0) << "no section: nothing below the headers";
    ws.BrowseTo(1);
    EXPECT_EQ(DataRows(), 1);
    EXPECT_EQ(grid().Row(1), (Row{"2", "", "", "", "", "", "", "", "", "", "", ""})) << "only the key";
}

TEST_F(BrowserTest, StepsStayInsideTheRange) {
    ws.BrowseTo(99);
    EXPECT_EQ(ws.UpDown1.position, 2);
    ws.BrowseTo(-5);
    EXPECT_EQ(ws.UpDown1.position, 0);
    ws.UpDown1.position = 1;  // one step right from the first stem, as the control moves
    ws.UpDown1Click();
    EXPECT_EQ(grid().Cell(0, 1), "2");
}

TEST_F(BrowserTest, PositionWithoutStemLeavesTheGridCleared) {
    ws.BrowseTo(2);
    ws.hprData.stem.clear();
    ws.UpDown1Click();
    EXPECT_EQ(DataRows(), 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BrowserTest, SettingThatIsNotAWholeNumberIsReported) {
    // The last character is the letter O. The stem's key still reaches the grid although the
    // setting fails.
    ws.lbledtMinDia = "12O";
    ws.BrowseTo(2);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, "error");
    EXPECT_EQ(ws.lastError, ui.messages[0].text);
    EXPECT_NE(ws.lastError.find("'12O'"), std::string::npos);
    EXPECT_EQ(grid().Cell(0, 1), "3");
    // A stem whose sections are all shorter than 30 cm never needs the settings.
    ws.BrowseTo(1);
    EXPECT_EQ(ws.lastError, "");
}

TEST_F(BrowserTest, HeaderClicksSortOneWayThenTheOther) {
    ws.BrowseTo(2);
    ws.sgDataFixedCellClick(ws.sgDataTriangle, 1);  // "FlatStart"
    EXPECT_TRUE(ws.AscendingOrder);
    EXPECT_EQ(grid().Cell(1, 1), "20");
    // A second click on the same column flips AscendingOrder, so 80 comes before 20.
    ws.sgDataFixedCellClick(ws.sgDataTriangle, 1);
    EXPECT_FALSE(ws.AscendingOrder);
    EXPECT_EQ(grid().Cell(1, 1), "80");
    EXPECT_EQ(grid().Cell(9, 1), "675") << "whole rows move";
    EXPECT_EQ(ws.sgData.LastUsedRow(), -1) << "the other grid is untouched";
}

// The copy writes every number, negative slopes included, with the decimal
// sign the grid shows (the user's locale's in the window).
TEST_F(BrowserTest, CopyButtonGivesTheGridWithOneDecimalSign) {
    for (const char separator : {',', '.'}) {
        ws.decimalSeparator = separator;
        ws.BrowseTo(2);
        const std::string text = ws.bttnCopyRawTrianlgeText();
        const std::string other = separator == ',' ? "." : ",";
        const std::string sep(1, separator);
        EXPECT_EQ(text.rfind("StemKey\tFlatStart\t", 0), 0u);
        EXPECT_NE(text.find("\t-0" + sep + "150000005960464\t300\t4" + sep + "5\t675\t\t\r\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("\t299" + sep + "333343505859\t"), std::string::npos);
        EXPECT_EQ(text.find(other), std::string::npos) << text;
    }
}

}  // namespace
