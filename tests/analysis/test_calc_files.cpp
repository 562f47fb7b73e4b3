// The calculation after opening real and generated production files.

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>
#include <string>

#include "TestSupport.h"
#include "analysis/CalcResult.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/Workspace.h"

namespace {

// The tests below rely on these two files, opened together, giving exactly two groups.
const std::string kGoodHead = std::string(HPR_SAMPLES_DIR) + "/good-head_2024-03-08.hpr";
const std::string kPoorHead = std::string(HPR_SAMPLES_DIR) + "/poor-head_2024-03-08.hpr";

// Takes the first of rows 1 to 6 whose column 0 starts with the group's text and parses column 1
// as a number. rfind with position 0 can match only at the very start, so a label with more text
// after the name still counts. A cell that holds no number, such as "-", makes std::stod throw,
// which fails the test.
double KeyFigure(const TWorkspace& ws, const std::string& group) {
    for (int r = 1; r <= 6; ++r)
        if (ws.sgKeyFigure.Cell(0, r).rfind(group, 0) == 0) return std::stod(ws.sgKeyFigure.Cell(1, r));
    // ADD_FAILURE records the failure but does not stop the test, so a value still has to be
    // returned.
    ADD_FAILURE() << "no key figure for " << group;
    return 0;
}

TEST(CalcFiles, TwoHarvestersAreToldApart) {
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.bttnOpenClick(std::vector<std::string>{kGoodHead, kPoorHead});
    ASSERT_EQ(ws.lastError, "");
    ws.bttnCalculateClick();
    ASSERT_EQ(ws.lastError, "");

    // Every stem is listed with its status; the analysed ones are the scatter points.
    const auto& stems = ws.hprData.stem;
    ASSERT_GT(stems.size(), 100u);
    // The extra row is the heading, which is why stem i is looked up in grid row i + 1 below.
    EXPECT_EQ(ws.sgData.RowCount(), static_cast<int>(stems.size()) + 1);
    std::map<std::string, int> statuses;
    for (size_t i = 0; i < stems.size(); ++i) {
        // The calculation's stems run parallel to hprData.stem, so one index serves both.
        const std::string& status = StatusText(ws.lastCalc->stems[i].status);
        ++statuses[status];
        EXPECT_EQ(ws.sgData.Cell(0, static_cast<int>(i) + 1), std::to_string(stems[i].stemKey));
        EXPECT_EQ(ws.sgData.Cell(8, static_cast<int>(i) + 1), status);
    }
    // Checked before the lookups by text below, because operator[] would add an entry for a status
    // that never occurred.
    EXPECT_EQ(statuses.size(), 3u);
    // Stems with the third status must not be plotted, so the three series together hold just the
    // two analysed statuses.
    const size_t points =
        ws.Series("Series1").Points().size() + ws.Series("Series2").Points().size() + ws.Series("Series3").Points().size();
    EXPECT_EQ(points, static_cast<size_t>(statuses["Acceptable stddev"] + statuses["Not acceptable stddev"]));
    for (const auto& line : ws.Memo1) EXPECT_EQ(line.find("Ej inläst stam"), std::string::npos) << line;

    // The head that measures badly steps further from a smooth profile.
    EXPECT_GT(KeyFigure(ws, "Nordhem"), KeyFigure(ws, "Torvik"));
    EXPECT_EQ(ws.Memo2.size(), 2u);
}

// Settings that take effect at open, changed afterwards: "Run calculation"
// gives what Reset and a new open with them give; a text that is no number
// is refused naming its field.
TEST(CalcFiles, RunCalculationAppliesOpenSettingsChangedSinceTheOpen) {
    // make_tuple copies the rows, so each call is a snapshot that can be compared between
    // workspaces.
    const auto outputs = [](const TWorkspace& ws) {
        return std::make_tuple(ws.sgData.Row(1), ws.sgData.Row(20), ws.sgKeyFigure.Row(1), ws.sgKeyFigure.Row(2),
                               ws.Series("Series1").Points().size(), ws.sgDataTriangle.Row(1));
    };
    const std::vector<std::string> samples = {kGoodHead, kPoorHead};
    const std::vector<std::string> firstOnly = {testsupport::RealFile("HPR_V0303_MaxiXplorer_0324_20220424.hpr")};
    const std::vector<std::tuple<const char*, const char*, std::vector<std::string>>> changes = {
        {"lbledtStartH", "300", samples}, {"lbledtMinDia", "100", samples}, {"cbxProfileFallback", "First", firstOnly}};
    for (const auto& [name, value, files] : changes) {
        SCOPED_TRACE(name);
        const TSettingDecl* setting = FindSetting(name);
        TCollectingUserInterface ui;
        TWorkspace changed(ui);
        changed.bttnOpenClick(files);
        // Set between open and calculation, so the calculation itself has to notice that the
        // opened data no longer fits the setting.
        setting->set(changed, value);
        changed.bttnCalculateClick();
        ASSERT_EQ(changed.lastError, "");

        TWorkspace fresh(ui);
        setting->set(fresh, value);
        fresh.bttnOpenClick(files);
        fresh.bttnCalculateClick();
        ASSERT_EQ(fresh.lastError, "");
        EXPECT_EQ(outputs(changed), outputs(fresh));

        TWorkspace before(ui);  // the change matters on these files
        before.bttnOpenClick(files);
        before.bttnCalculateClick();
        // Without this the equality above would also hold if the setting were ignored altogether.
        EXPECT_NE(outputs(before), outputs(fresh));
    }

    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.bttnOpenClick(std::vector<std::string>{kGoodHead});
    // The last character is the letter O, not a zero. A parser that stopped at the first non-digit
    // would accept 25, so this checks that the whole text must be a number.
    ws.lbledtStartH = "25O";
    ws.bttnCalculateClick();
    EXPECT_EQ(ws.lastError, "'25O' is not a valid integer value (Start height (cm))");
}

TEST(CalcFiles, AClickInTheGroupListRecalculatesWithoutTheUncheckedGroup) {
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.bttnOpenClick(std::vector<std::string>{kGoodHead, kPoorHead});
    ASSERT_EQ(ws.groups.size(), 2u);
    ws.groups[1].ticked = false;
    // No calculation has run before this, so the click handler alone must produce lastCalc and the
    // tables.
    ws.CheckListBoxMachineNameClick();
    ASSERT_EQ(ws.lastError, "");
    ASSERT_EQ(ws.Memo2.size(), 1u);
    EXPECT_EQ(ws.Memo2[0].rfind(ws.groups[0].text + " = ", 0), 0u);
    // The unticked group keeps its place: groups[1] belongs to row 2, which shows a dash instead
    // of moving up or vanishing.
    EXPECT_EQ(ws.sgKeyFigure.Cell(0, 2), "-");
    for (size_t i = 0; i < ws.hprData.stem.size(); ++i) {
        // The group's stems stay in hprData and are only marked as not analysed, so ticking it
        // again needs no new open.
        if (ws.hprData.stem[i].machKey == ws.groups[1].key) {
            EXPECT_EQ(ws.lastCalc->stems[i].status, TStemStatus::NotAnalyzed);
        }
    }
}

TEST(CalcFiles, RealFileWithProfiles) {
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.bttnOpenClick(std::vector<std::string>{testsupport::RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr")});
    ws.bttnCalculateClick();
    ASSERT_EQ(ws.lastError, "");
    // Its species groups are not the two named ones: all in the third selection class.
    EXPECT_EQ(ws.sgAntStam.Cell(1, 3), "37");
    // A stem's species key leads through spGrIndexDict to the index in selectionClasses. at()
    // throws on a key or index that is missing, so a gap fails the test.
    for (const auto& st : ws.hprData.stem)
        EXPECT_EQ(ws.lastCalc->selectionClasses.at(static_cast<size_t>(ws.hprData.spGrIndexDict.at(st.spGrKey))), 3);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
