// The calculation on hand-made stems: measures, selection, classes, sums and
// every output they feed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "analysis/Calculation.h"
#include "analysis/SettingsCatalogue.h"
#include "hpr/Errors.h"
#include "hpr/DatesAndRounding.h"
#include "test_calc_support.h"

namespace calctest {
namespace {

using Points = std::vector<TSeriesPoint>;

::testing::AssertionResult SamePoints(const Points& actual, const Points& expected) {
    // Sizes are compared first so that the loop can index both vectors with i. Positions and
    // labels must then match exactly, while heights may differ by 1e-6, which absorbs the step
    // between single and double precision.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " points, expected " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        const auto& a = actual[i];
        const auto& e = expected[i];
        if (a.x != e.x || std::fabs(a.y - e.y) > 1e-6 || a.label != e.label)
            return ::testing::AssertionFailure() << "point " << i << " is (" << a.x << ", " << a.y << ", \""
                                                 << a.label << "\"), expected (" << e.x << ", " << e.y << ", \""
                                                 << e.label << "\")";
    }
    return ::testing::AssertionSuccess();
}

// The log counts stems from 0, so this is the line for the first stem added, which stands in row 1
// of the grid.
const std::string kLog0 = "Ej inläst stam (nr: 0)";

// ---- the measures of one stem -------------------------------------------------

TEST(StemMeasures, TheWorkedExampleInSinglePrecision) {
    // dbh 250 mm, 2.0 triangle area per cm, factor 1.4, intercept 0.3.
    const TStemMeasures ms = StemMeasures(250, 2000.0f, 1000, 1.4, 0.3);
    // 2000 / 1000 gives 2.0 per cm. The reference is 0.0097 × 250 − 0.0806 = 2.3444 and the limit
    // 0.3 + 1.4 × 2.3444 = 3.58216. The float literals with EXPECT_EQ demand the single-precision
    // results themselves, without a tolerance.
    EXPECT_EQ(ms.TriangleAreaPerCm, 2.0f);
    EXPECT_EQ(ms.PredDiamStdDevReference, 2.3444f);
    EXPECT_EQ(ms.PredDiamStdDevAud, 2.5618f);
    EXPECT_EQ(ms.PredDiamStdDevLimit, 3.58216f);
}

TEST(StemMeasures, NoAnalysedLengthGivesNoNumber) {
    // 0 / 0 is NaN and 5 / 0 is infinity, so a length of zero passes through the measures without
    // an exception and the caller has to deal with the value.
    EXPECT_TRUE(std::isnan(StemMeasures(250, 0.0f, 0, 1.4, 0.3).TriangleAreaPerCm));
    EXPECT_TRUE(std::isinf(StemMeasures(250, 5.0f, 0, 1.4, 0.3).TriangleAreaPerCm));
    // A comparison with NaN is false, so a missing value or a missing limit must both end as not
    // acceptable. Rewriting the test as the negation of "above the limit" would turn these two
    // cases round.
    EXPECT_FALSE(IsAcceptable(std::nanf(""), 1.0f));
    EXPECT_FALSE(IsAcceptable(4.0f, std::nanf("")));
}

TEST(ClassRules, ChartClassFromTheSpeciesName) {
    const std::pair<const char*, int> cases[] = {
        {"Tall", 1},        {"Tallskog", 1}, {"TALL", 1},  {"Tal", 3},          {"SPF", 1},   {"spf", 1},
        {"SPF-mix", 3},     {"mänty", 1},    {"Mäntyä", 1}, {"MÄNTY", 3},       {"Gran", 2},  {"granskog", 2},
        {"KUUSI", 2},       {"Cedar", 2},    {"Spruce-pine", 3}, {"Björk", 3},  {"", 3},
    };
    // Tall, Gran and mänty match as beginnings of the name, whereas SPF must be the whole name:
    // "SPF-mix" falls to class 3. Case is ignored for ASCII letters but not for Ä, which is why
    // "Mäntyä" gives 1 and "MÄNTY" gives 3. An empty name also falls to 3.
    for (const auto& [name, expected] : cases) EXPECT_EQ(ChartClass(name), expected) << name;
}

TEST(ClassRules, SelectionClassFromTheUserID) {
    // The results are C strings, so EXPECT_STREQ compares their text and not their addresses.
    // Unlike the chart class, this rule minds case: "fi2_spruce" falls to class 3, as does a bare
    // "1".
    EXPECT_STREQ(SelectionClassText("FI1_Pine"), "1");
    EXPECT_STREQ(SelectionClassText("FI2_Spruce"), "2");
    EXPECT_STREQ(SelectionClassText("fi2_spruce"), "3");
    EXPECT_STREQ(SelectionClassText("1"), "3");
}

// Every decimal setting reads a decimal comma as a point, and nothing else loosely.
TEST(Settings, DecimalsAsTyped) {
    for (const TSettingDecl& setting : SettingsCatalogue()) {
        // Going through the catalogue means a decimal setting added later is held to the same
        // rules without a new test.
        if (setting.number != TSettingNumber::Decimal) continue;
        const auto value = [&](const char* text) { return SettingNumber(setting, text); };
        EXPECT_EQ(value("1.40"), 1.4) << setting.name;
        EXPECT_EQ(value("1,40"), 1.4) << setting.name;
        EXPECT_EQ(value(" -0.3"), -0.3) << setting.name;
        EXPECT_EQ(value("2"), 2.0) << setting.name;
        EXPECT_EQ(value("1e-1"), 0.1) << setting.name;
        // A leading blank was accepted above, but a trailing one is refused, as are hexadecimal
        // numbers, nan and inf, which the C library's strtod would take.
        for (const char* bad : {"", "abc", "1.4.0", "1,4,0", "0x10", ".", "1.4x", "nan", "inf", "-0.3 "})
            EXPECT_FALSE(value(bad)) << setting.name << " '" << bad << "'";
    }
    // The comma is replaced before the text is parsed, so the message quotes '4.x' although '4,x'
    // was typed.
    EXPECT_EQ(SettingError(*FindSetting("edtHqcDiameterLimit"), "4,x"),
              "'4.x' is not a valid floating point value (Control: diameter within ± (mm))");
}

// ---- one stem through the whole calculation ------------------------------------

TEST_F(CalcTest, TheExampleStemInTheRawData) {
    // Fields left out of the braces keep the defaults of TStemSpec, so a test names just what
    // matters to it. This stem gives the same measures as the worked example above.
    AddStem({.dbh = 250, .FlatTriangleArea = 2000, .SumLength = 1000, .m3sub = 0.5, .stemKey = 4711});
    Calculate();
    // Row 0 holds the headers, so the stem with index n stands in row n + 1. The tenth column is
    // empty in the headers and in the stem's row.
    EXPECT_EQ(ws.sgData.Row(0), (std::vector<std::string>{"stemKey", "trsl", "dbh", "FlatTriangleArea",
                                                          "FlatTriangleAreaSumLength", "TriangleAreaPerCm",
                                                          "PredDiamStdDevAud", "m3sub", "Status", ""}));
    EXPECT_EQ(ws.sgData.Row(1), (std::vector<std::string>{"4711", "Tall", "250", "2000.00000", "1000", "2.00000",
                                                          "2.56180", "0.5000", "Acceptable stddev", ""}));
    EXPECT_EQ(ws.sgData.RowCount(), 2);
    EXPECT_EQ(ws.sgData.ColWidth(4), 160);
    EXPECT_EQ(Status(0), "Acceptable stddev");
    // In a test body Points(name) is the fixture's lookup of a series, which hides the vector
    // alias of the same name declared above.
    EXPECT_TRUE(SamePoints(Points("Series1"), {{250, 2.5618f, ""}}));
    // Cell takes the column before the row: this is column 1 of row 1, the number of stems in the
    // first selection class.
    EXPECT_EQ(Cell(ws.sgAntStam, 1, 1), "1");
    EXPECT_EQ(ws.lastError, "");
    EXPECT_TRUE(ui.messages.empty());
    // The busy state is switched on once and off once. The failing run further down must show the
    // same pair, or the user interface would stay busy after an error.
    EXPECT_EQ(ui.busyCalls, (std::vector<bool>{true, false}));
}

TEST_F(CalcTest, DecimalCommaLimitsAreWrittenBackAndUsed) {
    ws.edtUpperLimitFactor = "1,40";
    ws.edtUpperLimitIntercept = "0,3";
    AddStem({.dbh = 300});
    Calculate();
    // The fields themselves change: the comma becomes a point but the digits stay as typed, so
    // "1,40" turns into "1.40" and not "1.4".
    EXPECT_EQ(ws.edtUpperLimitFactor, "1.40");
    EXPECT_EQ(ws.edtUpperLimitIntercept, "0.3");
    // Limit 0.3 + 1.4 × reference, reference 0.0097 × DBH − 0.0806, at DBH 305 and 295.
    EXPECT_TRUE(SamePoints(Points("Series7"), {{305, 4.32906f, ""}, {295, 4.19326f, ""}}));
    // The line runs from the smallest DBH + 5 to the largest − 5. With a single stem of 300 mm the
    // first end, 305, therefore lies to the right of the second, 295. At 305 the reference is
    // 0.0097 × 305 − 0.0806 = 2.8779.
    EXPECT_TRUE(SamePoints(Points("Series8"), {{305, 2.8779f, ""}, {295, 2.7809f, ""}}));
    EXPECT_EQ(ws.lastError, "");
}

TEST_F(CalcTest, LimitTextsThatAreNoNumbersFailEachStemAndThenTheRun) {
    struct Case {
        const char* factor;
        const char* intercept;
        const char* error;
    };
    const Case cases[] = {{"abc", "0.3", "'abc' is not a valid floating point value (Factor (multiplication))"},
                          {"NaN", "0.3", "'NaN' is not a valid floating point value (Factor (multiplication))"},
                          {"1.4", "0,3x", "'0.3x' is not a valid floating point value (Intercept)"}};
    // One stem serves all three cases, because each Calculate starts again from the stored data.
    // What a run adds to, the log and the collected messages, has to be cleared by hand in the
    // loop.
    AddStem({});
    for (const auto& c : cases) {
        ws.Memo1.clear();
        ui.messages.clear();
        ui.busyCalls.clear();
        ws.edtUpperLimitFactor = c.factor;
        ws.edtUpperLimitIntercept = c.intercept;
        Calculate();
        // The same bad text shows up twice: first it stops the stem, which costs a log line and no
        // message, and then it stops the drawing of the lines, which ends the run with one error.
        EXPECT_EQ(ws.Memo1, std::vector<std::string>{kLog0}) << c.factor;
        EXPECT_EQ(Status(0), "Not analyzed");
        EXPECT_EQ(Cell(ws.sgData, 8, 1), "Not analyzed");
        // The key is written before the limits are needed and the triangle area after them, so the
        // first cell is filled and the fourth is empty.
        EXPECT_EQ(Cell(ws.sgData, 0, 1), "1000");
        EXPECT_EQ(Cell(ws.sgData, 3, 1), "");
        EXPECT_EQ(ui.Texts("error"), std::vector<std::string>{c.error});
        EXPECT_EQ(ws.lastError, c.error);
        EXPECT_EQ(ui.busyCalls, (std::vector<bool>{true, false}));
        EXPECT_FALSE(ui.busy);
        // The run ended at the lines: nothing after them was drawn.
        EXPECT_TRUE(Points("Series7").empty());
        EXPECT_TRUE(Points("SerieAccDBH").empty());
        EXPECT_EQ(Cell(ws.sgAntStam, 1, 1), "");
    }
}

// A Max DBH that is no whole number would fail every stem and select none:
// the calculation refuses it, naming the field, as it does the start height.
TEST_F(CalcTest, AMaxDbhThatIsNoIntegerIsRefusedNamingTheField) {
    AddStems(2, {});
    // An exponent, a fraction, a trailing blank and an empty text are all refused. The message
    // quotes the text unchanged, so the blank in '999 ' stays visible.
    for (const char* text : {"abc", "1e9", "999.5", "999 ", ""}) {
        ui.messages.clear();
        ws.Memo1.clear();
        ws.lbledtMaxDBH = text;
        Calculate();
        const std::string error = "'" + std::string(text) + "' is not a valid integer value (Max DBH (mm))";
        EXPECT_EQ(ws.lastError, error);
        EXPECT_EQ(ui.Texts("error"), std::vector<std::string>{error});
        EXPECT_TRUE(ws.Memo1.empty()) << "no stem was tried";
        // A refused run must not leave results marked as current, since the settings on screen no
        // longer belong to them.
        EXPECT_FALSE(ws.resultsCurrent);
    }
    ws.lbledtMaxDBH = "999";
    Calculate();
    EXPECT_EQ(ws.lastError, "");
    EXPECT_EQ(Cell(ws.sgAntStam, 1, 1), "2");
}

// ---- selection ------------------------------------------------------------------

struct SelectionCase {
    const char* name;
    // Runs before the stem is added, so it can change the settings and the stem. A change to the
    // spec made after AddStem would come too late.
    std::function<void(TWorkspace&, TStemSpec&)> setup;
    bool taken;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SelectionCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class Selection : public CalcTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, DecidesWhichStemsTakePart) {
    TStemSpec given;
    // A second ticked group is needed for the GroupUnchecked case. With no group ticked at all the
    // run clears its outputs and lists no stem, and the check of the key in row 1 would fail.
    AddGroup("M2", "Ponsse M2");
    GetParam().setup(ws, given);
    AddStem(given);
    Calculate();
    // Column 3, the triangle area, is filled for stems that take part and left empty for the
    // others, so it tells the two apart even though both are listed.
    EXPECT_EQ(Cell(ws.sgData, 3, 1).empty(), !GetParam().taken);
    EXPECT_EQ(Status(0), GetParam().taken ? "Acceptable stddev" : "Not analyzed");
    EXPECT_EQ(Cell(ws.sgAntStam, 1, 1), GetParam().taken ? "1" : "0");
    EXPECT_EQ(Cell(ws.sgData, 0, 1), "1000");  // listed in every case
    EXPECT_TRUE(ws.Memo1.empty());
}

// Reads the default harvest date of a stem, so the boundary cases keep fitting if that default is
// changed.
double HarvestTime() { return XMLTimeStamp2DateTime(TStemSpec{}.harvDate); }

// Date-times count days, so 1.0 / 86400 is one second. Both ends of the harvest period and the
// largest DBH belong to the selection: equality is taken, while one second or one millimetre
// beyond is not. The case names become test names and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(
        SelectionCase{"DefaultsTakeIt", [](TWorkspace&, TStemSpec&) {}, true},
        SelectionCase{"DbhAtMaxDbh", [](TWorkspace& ws, TStemSpec&) { ws.lbledtMaxDBH = "250"; }, true},
        SelectionCase{"DbhAboveMaxDbh", [](TWorkspace& ws, TStemSpec&) { ws.lbledtMaxDBH = "249"; }, false},
        SelectionCase{"HarvestedAtTheStart", [](TWorkspace& ws, TStemSpec&) { ws.DatePickStart = HarvestTime(); },
                      true},
        SelectionCase{"HarvestedAtTheEnd", [](TWorkspace& ws, TStemSpec&) { ws.DatePickEnd = HarvestTime(); }, true},
        SelectionCase{"HarvestedBeforeTheStart",
                      [](TWorkspace& ws, TStemSpec&) { ws.DatePickStart = HarvestTime() + 1.0 / 86400; }, false},
        SelectionCase{"HarvestedAfterTheEnd",
                      [](TWorkspace& ws, TStemSpec&) { ws.DatePickEnd = HarvestTime() - 1.0 / 86400; }, false},
        SelectionCase{"SpeciesClassUnchecked", [](TWorkspace& ws, TStemSpec&) { ws.chkbxSpecies[0] = false; }, false},
        SelectionCase{"OtherSpeciesClassUnchecked", [](TWorkspace& ws, TStemSpec&) { ws.chkbxSpecies[1] = false; },
                      true},
        SelectionCase{"GroupUnchecked", [](TWorkspace& ws, TStemSpec&) { ws.groups[0].ticked = false; },
                      false},
        SelectionCase{"MachineKeyInOtherCase", [](TWorkspace&, TStemSpec& s) { s.machKey = "m1"; }, true},
        SelectionCase{"MachineNotInTheList", [](TWorkspace&, TStemSpec& s) { s.machKey = "M9"; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalcTest, SelectionClassFromTheUserIdChartClassFromTheName) {
    AddSpecies(7, "1", "Tall");      // selection class 3, chart class 1
    // The two rules disagree on purpose: the user ID gives selection class 2, while the name
    // "Lärk" gives chart class 3. Mixing them up would change which stem passes the check boxes.
    AddSpecies(8, "FI2_Spruce", "Lärk");
    AddSpecies(9, "FI1_Pine", "Unused");
    ws.chkbxSpecies = {false, false, true};
    AddStem({.spGrKey = 7});
    AddStem({.spGrKey = 8});
    Calculate();
    EXPECT_EQ(Status(0), "Acceptable stddev");
    EXPECT_EQ(Status(1), "Not analyzed");
    // This table counts by selection class, so the stem of key 7 is in row 3, although its point
    // is drawn in Series1 by its chart class 1.
    EXPECT_EQ(Cell(ws.sgAntStam, 1, 1), "0");
    EXPECT_EQ(Cell(ws.sgAntStam, 1, 2), "0");
    EXPECT_EQ(Cell(ws.sgAntStam, 1, 3), "1");
    EXPECT_EQ(Points("Series1").size(), 1u);
    EXPECT_TRUE(Points("Series3").empty());
    // The argument is the index in the species list: three species are there from the start, so 3,
    // 4 and 5 are the keys 7, 8 and 9 added here. The class is set when a stem meets the species,
    // which leaves the third at 0.
    EXPECT_EQ(SelectionClass(3), 3);
    EXPECT_EQ(SelectionClass(4), 2);
    EXPECT_EQ(SelectionClass(5), 0);  // met by no stem
    EXPECT_EQ(ws.hprData.spGrDef[3].spGrInfo, "as read");  // the file's text stays
}

TEST_F(CalcTest, EveryGroupBeyondTheSixthIsAnalysedWithSeriesAndRowsOfItsOwn) {
    // The fixture already has the group M1, so adding M2 to M8 makes eight, two more than the six
    // whose series exist without any group.
    for (int k = 2; k <= 8; ++k) AddGroup("M" + std::to_string(k), "Ponsse M" + std::to_string(k));
    AddSpecies(9, "FI1_Pine", "Lärk");
    AddStem({.spGrKey = 9, .machKey = "M7"});
    AddStem({.machKey = "M2"});
    // Five stems of one DBH are the fewest that give a bar, so the eighth group gets bars while
    // the groups with a single stem get none.
    AddStems(5, {.dbh = 310, .machKey = "M8"});
    Calculate();
    EXPECT_TRUE(ui.Texts("message").empty());
    EXPECT_EQ(ws.sgData.Row(1), (std::vector<std::string>{"1000", "Lärk", "250", "2000.00000", "1000", "2.00000",
                                                          "2.56180", "0.5000", "Acceptable stddev", ""}));
    EXPECT_EQ(SelectionClass(3), 1);
    EXPECT_EQ(Status(1), "Acceptable stddev");
    EXPECT_EQ(Cell(ws.sgAntStam, 1, 1), "7");
    EXPECT_EQ(Cell(ws.sgKeyFigure, 0, 2), "Ponsse M2");
    EXPECT_EQ(Cell(ws.sgKeyFigure, 0, 7), "Ponsse M7");
    EXPECT_EQ(Cell(ws.sgKeyFigure, 0, 8), "Ponsse M8");
    // One header row and eight groups. A group keeps its row by its place in the list: M7 is in
    // row 7 although its stem was added first.
    EXPECT_EQ(ws.sgKeyFigure.RowCount(), 9);
    EXPECT_EQ(Cell(ws.sgNoOfStmsPerMachine, 0, 8), "Ponsse M8");
    // Column 28 is the total in the DBH layout.
    EXPECT_EQ(Cell(ws.sgNoOfStmsPerMachine, 28, 8), "5");
    // The eighth group's bars (five stems in one class) and its legend.
    ASSERT_EQ(Points("SeriesMachine8").size(), 1u);
    EXPECT_EQ(ws.Series("SeriesMachine8").LegendTitle(), "Ponsse M8");
    EXPECT_EQ(Points("SeriesMachine8Dev").size(), 1u);
    EXPECT_EQ(ws.Series("serRegr7").LegendTitle(), "Ponsse M7");
    // Reset forgets the groups, and the series beyond the sixth with them.
    ws.bttnResetClick();
    // Counting keys does not create entries, which ws.series["SeriesMachine7"] would do and so
    // spoil the check.
    EXPECT_EQ(ws.series.count("SeriesMachine7"), 0u);
    EXPECT_EQ(ws.series.count("SeriesMachine6"), 1u);
    EXPECT_TRUE(ws.Memo1.empty());
}

TEST_F(CalcTest, NoCheckedGroupLeavesTheOutputsCleared) {
    AddStem({});
    Calculate();
    // Makes sure the first run drew something. Otherwise the empty series below would prove
    // nothing about clearing.
    ASSERT_FALSE(Points("Series1").empty());
    ws.groups[0].ticked = false;
    ui.messages.clear();
    Calculate();
    for (const auto& [name, series] : ws.series) EXPECT_TRUE(Points(name).empty()) << name;
    // The last used row is 0, so the headers are back while the stem row of the first run is gone.
    EXPECT_EQ(ws.sgData.LastUsedRow(), 0);
    EXPECT_EQ(Cell(ws.sgData, 8, 0), "Status");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(ui.busy);
}

// ---- stems that fail or are not analysable ------------------------------------

TEST_F(CalcTest, AStemWithoutAnalysedLengthIsCountedButNotAnalysed) {
    // 0 / 0 would be NaN. The run writes -1 for both measures instead and does not treat the stem
    // as failed, so the log stays empty.
    AddStem({.FlatTriangleArea = 0, .SumLength = 0});
    Calculate();
    EXPECT_EQ(ws.sgData.Row(1), (std::vector<std::string>{"1000", "Tall", "250", "0.00000", "0", "-1", "-1",
                                                          "0.5000", "Not analyzed", ""}));
    EXPECT_EQ(Cell(ws.sgAntStam, 1, 1), "1");
    EXPECT_TRUE(Points("Series1").empty());
    // The stem is left out of the volume sums as well, although its 0.5 m3 is listed and it is
    // counted in its species class.
    EXPECT_TRUE(Points("SerieVolDBH").empty());
    EXPECT_TRUE(ws.Memo1.empty());
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(CalcTest, ANegativeTriangleAreaAsksAndGoesOn) {
    // -500 / 1000 is -0.5 per cm, which puts the value below the reference. The user gets a dialog
    // naming the stem, and the stem is then analysed like any other.
    AddStem({.FlatTriangleArea = -500, .stemKey = 4711});
    Calculate();
    EXPECT_EQ(ui.Texts("dialog"), std::vector<std::string>{"StemKey with underestimated std dev. (troligt fel): 4711"});
    EXPECT_EQ(Status(0), "Acceptable stddev");
    EXPECT_EQ(Points("Series1").size(), 1u);
}

struct FailureCase {
    const char* name;
    std::function<void(TWorkspace&, TStemSpec&)> setup;
    // The blank cells show how far the stem got before it failed, so a change in the order in
    // which cells are written breaks these cases.
    std::vector<std::string> row;  // sgData row 1
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StemFailure : public CalcTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StemFailure, IsLoggedAndTheNextStemGoesOn) {
    TStemSpec given;
    GetParam().setup(ws, given);
    AddStem(given);
    // An ordinary stem after the failing one shows that a failure ends the work on that stem and
    // not the run. lastError stays empty for the same reason.
    AddStem({});
    Calculate();
    EXPECT_EQ(ws.Memo1, std::vector<std::string>{kLog0});
    EXPECT_EQ(ws.sgData.Row(1), GetParam().row);
    EXPECT_EQ(Status(0), "Not analyzed");
    EXPECT_EQ(Status(1), "Acceptable stddev");
    EXPECT_EQ(ws.lastError, "");
}

// An unknown species stops the stem before its key is written. A bad date stops it after the key,
// name, DBH and volume but before the measures. A negative volume stops it later still, when the
// whole row except the status is there.
INSTANTIATE_TEST_SUITE_P(
    Cases, StemFailure,
    ::testing::Values(
        FailureCase{"UnknownSpeciesKey", [](TWorkspace&, TStemSpec& s) { s.spGrKey = 99; },
                    {"", "", "", "", "", "", "", "", "Not analyzed", ""}},
        FailureCase{"CreationDateNoTimestamp", [](TWorkspace&, TStemSpec& s) { s.creationDate = "yesterday"; },
                    {"1000", "Tall", "250", "", "", "", "", "0.5000", "Not analyzed", ""}},
        FailureCase{"HarvestDateNoTimestamp", [](TWorkspace&, TStemSpec& s) { s.harvDate = "soon"; },
                    {"1000", "Tall", "250", "", "", "", "", "0.5000", "Not analyzed", ""}},
        // DBH under 8 cm fails after its point and raw values, before any sum.
        FailureCase{"DbhBelowTheFirstClass", [](TWorkspace&, TStemSpec& s) { s.dbh = 79; },
                    {"1000", "Tall", "79", "2000.00000", "1000", "2.00000", "0.90310", "0.5000", "Not analyzed", ""}},
        FailureCase{"NegativeVolume", [](TWorkspace&, TStemSpec& s) { s.m3sub = -0.1; },
                    {"1000", "Tall", "250", "2000.00000", "1000", "2.00000", "2.56180", "-0.1000", "Not analyzed",
                     ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- classes and sums -------------------------------------------------------------

TEST_F(CalcTest, DbhClassBoundaries) {
    // Raises the limit so that the stem of 1240 mm is selected. It has to fail in its class and
    // not be left out by the selection.
    ws.lbledtMaxDBH = "2000";
    AddStem({.dbh = 619, .m3sub = 0.6});   // 2-cm class 30, 4-cm class 15
    AddStem({.dbh = 700, .m3sub = 0.9});   // 2-cm class 30 (the last), 4-cm class 17: not drawn
    AddStem({.dbh = 79, .m3sub = 0.05});   // below the first class: fails
    AddStem({.dbh = 1240, .m3sub = 2.0});  // 4-cm class 31: fails after the group sums
    Calculate();
    // The numbers are places in the stem list counted from 0, so these are the third and fourth
    // stems, of 79 and 1240 mm.
    EXPECT_EQ(ws.Memo1, (std::vector<std::string>{"Ej inläst stam (nr: 2)", "Ej inläst stam (nr: 3)"}));
    EXPECT_EQ(Status(0), "Acceptable stddev");
    EXPECT_EQ(Status(1), "Acceptable stddev");
    EXPECT_EQ(Status(2), "Not analyzed");
    EXPECT_EQ(Status(3), "Not analyzed");
    EXPECT_EQ(Points("Series1").size(), 4u);  // every stem got its point before failing

    const auto& counts = ws.sgNoOfStmsPerMachine;
    EXPECT_EQ(counts.ColCount(), 34);
    EXPECT_EQ(Cell(counts, 1, 0), "8-");
    EXPECT_EQ(Cell(counts, 27, 0), "60-");
    // Columns begin with class 4, so the column is the class less 3: 619 / 20 gives class 30 and
    // column 27. The stems of 700 and 1240 mm are held at class 30 as well, and the last is
    // counted because it fails only after this sum.
    EXPECT_EQ(Cell(counts, 27, 1), "3");
    EXPECT_EQ(Cell(counts, 28, 0), "Total");
    EXPECT_EQ(Cell(counts, 28, 1), "3");
    EXPECT_EQ(Cell(counts, 0, 1), "Ponsse M1");

    EXPECT_TRUE(SamePoints(Points("SerieVolDBH"), {{15, 0.6f, "60-"}}));
    // The label is the class times 4: class 15 begins at 60 cm. The mean bar at 16 has the 0.6 m3
    // of the drawn class and not the 0.9 m3 of class 17.
    EXPECT_TRUE(SamePoints(Points("SerieAccDBH"), {{15, 0.6f, "60-"}, {16, 0.6f, "Medel"}}));
    EXPECT_TRUE(SamePoints(Points("SerieNotAccDBH"), {{15, 0, "60-"}, {16, 0, "Medel"}}));
    EXPECT_EQ(ws.Series("SerieAccDBH").BarWidthPercent(), 30);
    // Week sums do not depend on the drawn DBH classes: 0.6 + 0.9 = 1.5. The 2.0 m3 of the stem
    // that failed are not in it.
    EXPECT_TRUE(SamePoints(Points("SerieVolWeek"), {{0, 1.5f, "10-"}}));

    // The lines span the analysed DBH range, the largest capped at 1000 mm.
    const auto& reference = Points("Series8");
    ASSERT_EQ(reference.size(), 2u);
    // 79 + 5 = 84: the smallest DBH comes from a stem that failed later, so the range is taken
    // before the classes are worked out. The other end is 1000 − 5 = 995.
    EXPECT_EQ(reference[0].x, 84);
    EXPECT_EQ(reference[1].x, 995);
    // The stem of 1240 mm is in the trend line: three DBH values.
    ASSERT_EQ(ws.Memo2.size(), 1u);
    EXPECT_EQ(ws.Memo2[0].rfind("Ponsse M1 = ", 0), 0u);
}

TEST_F(CalcTest, VolumeClassesAndTheVolumeLayout) {
    ws.rbtnDBH = false;
    ws.decimalSeparator = ',';
    // Volume classes are 0.05 m3 wide and begin in column 1: 0.049 is in class 0 and 0.05 opens
    // class 1. 3.2 would be class 64 but is held at the last one, class 50, in column 51.
    AddStem({.m3sub = 0.049});
    AddStem({.m3sub = 0.05});
    AddStem({.m3sub = 3.2});
    AddStems(5, {.dbh = 300, .m3sub = 0.3});
    Calculate();
    const auto& counts = ws.sgNoOfStmsPerMachine;
    EXPECT_EQ(counts.ColCount(), 54);
    // Column 28 is a class here, 27 × 0.05 = 1.35, where the DBH layout has its total. The labels
    // use the decimal sign of the workspace.
    const std::pair<int, const char*> labels[] = {{1, "0,00-"}, {2, "0,05-"}, {28, "1,35-"}, {51, "2,50-"}};
    for (const auto& [col, label] : labels) EXPECT_EQ(Cell(counts, col, 0), label);
    EXPECT_EQ(Cell(counts, 1, 1), "1");
    EXPECT_EQ(Cell(counts, 2, 1), "1");
    EXPECT_EQ(Cell(counts, 7, 1), "5");
    EXPECT_EQ(Cell(counts, 51, 1), "1");
    EXPECT_EQ(Cell(counts, 52, 0), "");
    EXPECT_EQ(ws.charts["Chart3"].BottomAxisTitle, "Stem volume, m3sub");
    EXPECT_EQ(Cell(ws.sgData, 7, 1), "0,0490");

    // Per machine by volume class; the deviations stay per DBH class.
    const float aud300 = StemMeasures(300, 2000, 1000, 1.4, 0.3).PredDiamStdDevAud;
    const float ref300 = StemMeasures(300, 2000, 1000, 1.4, 0.3).PredDiamStdDevReference;
    EXPECT_TRUE(SamePoints(Points("SeriesMachine1"), {{6, aud300, "0,30-"}}));
    // 300 mm is DBH class 15, while the same five stems stand at volume class 6 in the series
    // before. The subtraction is done in double, and so must the expected value be.
    EXPECT_TRUE(SamePoints(Points("SeriesMachine1Dev"), {{15, aud300 - static_cast<double>(ref300), "30-"}}));
}

TEST_F(CalcTest, BarsNeedFiveStemsInAClass) {
    // One stem short of the five a bar needs, in a class of their own, so nothing from the other
    // species can fill them up.
    AddStems(4, {.dbh = 250, .spGrKey = 1});  // Tall, class 12
    AddStems(5, {.dbh = 300, .spGrKey = 2});  // Gran, class 15
    Calculate();
    const TStemMeasures gran = StemMeasures(300, 2000, 1000, 1.4, 0.3);
    const double dev = gran.PredDiamStdDevAud - static_cast<double>(gran.PredDiamStdDevReference);
    EXPECT_TRUE(Points("Series1Tall").empty());
    EXPECT_TRUE(Points("Series1TallDev").empty());
    EXPECT_TRUE(SamePoints(Points("Series2Gran"), {{15, gran.PredDiamStdDevAud, "30-"}}));
    EXPECT_TRUE(SamePoints(Points("Series2GranDev"), {{15, dev, "30-"}}));
    // The group has nine stems but still gets one bar, because the five are required in each class
    // and not in the group as a whole.
    EXPECT_TRUE(SamePoints(Points("SeriesMachine1"), {{15, gran.PredDiamStdDevAud, "30-"}}));
    EXPECT_TRUE(SamePoints(Points("SeriesMachine1Dev"), {{15, dev, "30-"}}));
    // The table of counts has no such lower bound: class 12 is listed in column 9 with its four
    // stems and takes part in the total of 9.
    EXPECT_EQ(Cell(ws.sgNoOfStmsPerMachine, 9, 1), "4");
    EXPECT_EQ(Cell(ws.sgNoOfStmsPerMachine, 12, 1), "5");
    EXPECT_EQ(Cell(ws.sgNoOfStmsPerMachine, 28, 1), "9");
    EXPECT_EQ(ws.charts["Chart3"].BottomAxisTitle, "DBH-class, cm");
    EXPECT_EQ(ws.Series("SeriesMachine1").LegendTitle(), "Ponsse M1");
    // There is one group, so the second machine series keeps the placeholder legend.
    EXPECT_EQ(ws.Series("SeriesMachine2Dev").LegendTitle(), "-");
}

TEST_F(CalcTest, AcceptanceAtEquality) {
    // Factor 1 and intercept 0 make the limit equal to the reference. With no triangle area the
    // value equals the reference too, so the first stem sits exactly on the limit and must pass.
    ws.edtUpperLimitFactor = "1";
    ws.edtUpperLimitIntercept = "0";
    AddStem({.FlatTriangleArea = 0, .m3sub = 0.4});  // value equals the reference equals the limit
    AddStem({.FlatTriangleArea = 1, .m3sub = 0.1});  // a hair above
    Calculate();
    EXPECT_EQ(Status(0), "Acceptable stddev");
    EXPECT_EQ(Status(1), "Not acceptable stddev");
    EXPECT_EQ(Cell(ws.sgData, 8, 2), "Not acceptable stddev");
    EXPECT_TRUE(SamePoints(Points("SerieAccDBH"), {{6, 0.4f, "24-"}, {16, 0.4f, "Medel"}}));
    // 250 / 40 gives class 6, labelled 6 × 4 = 24. The two volumes stay apart, 0.4 accepted and
    // 0.1 not, in the class and in the mean bar alike.
    EXPECT_TRUE(SamePoints(Points("SerieNotAccDBH"), {{6, 0.1f, "24-"}, {16, 0.1f, "Medel"}}));
    EXPECT_TRUE(SamePoints(Points("SerieAccWeek"), {{0, 0.4f, "10-"}, {2, 0.4f, "Medel"}}));
}

TEST_F(CalcTest, AStemOfWeekFiftyThreeCountsInItsWeek) {
    // The last day of 2020 belongs to ISO week 53. Week tables sized for 52 weeks would lose this
    // stem or make it fail.
    AddStem({.m3sub = 0.7, .creationDate = "2020-12-31T12:00:00"});
    Calculate();
    EXPECT_TRUE(ws.Memo1.empty());
    EXPECT_EQ(Status(0), "Acceptable stddev");
    EXPECT_TRUE(SamePoints(Points("SerieVolDBH"), {{6, 0.7f, "24-"}}));
    EXPECT_TRUE(SamePoints(Points("SerieVolWeek"), {{0, 0.7f, "53-"}}));
    // With one week drawn at 0 the mean bar stands at 2: its place is the number of weeks plus
    // one, which leaves a gap before it.
    EXPECT_TRUE(SamePoints(Points("SerieAccWeek"), {{0, 0.7f, "53-"}, {2, 0.7f, "Medel"}}));
    EXPECT_EQ(Cell(ws.sgMeanStemVol, 1, 0), "53-");
    EXPECT_EQ(ws.weekLabels, std::vector<std::string>{"2020 V. 53"});
}

TEST_F(CalcTest, WeeksRunInCalendarOrderAcrossYearEnds) {
    // ISO weeks: 2021-W01, 2020-W53, 2020-W52 and 2020-W01, which begins on 2019-12-30.
    for (const char* day : {"2021-01-04", "2020-12-28", "2020-12-21", "2019-12-30"})
        AddStem({.m3sub = 0.25, .creationDate = std::string(day) + "T10:00:00"});
    Calculate();
    // The stems were added with the latest week first, so the order comes from sorting. Sorting by
    // week number alone would put both weeks 1 together, whereas here they stand at the two ends.
    EXPECT_TRUE(SamePoints(Points("SerieVolWeek"),
                           {{0, 0.25f, "1-"}, {1, 0.25f, "52-"}, {2, 0.25f, "53-"}, {3, 0.25f, "1-"}}));
    // The labels name the calendar year of the files' creation dates.
    EXPECT_EQ(ws.weekLabels, (std::vector<std::string>{"2019 V. 1", "2020 V. 52", "2020 V. 53", "2021 V. 1"}));
}

TEST_F(CalcTest, WeeksSitSideBySideWithTheMeanBarOneApart) {
    ws.grouping = TGrouping::Week;
    // Drops the group the fixture made. In this grouping the keys are week labels, and they must
    // have the same form as the labels the run makes from the dates, or no stem finds its group.
    ws.groups.clear();
    for (const char* week : {"2024 V. 10", "2024 V. 12", "2023 V. 10"}) AddGroup(week, week);
    // This machine key is in no group, yet the stem must be analysed: grouped by week, a stem
    // finds its group through its date.
    AddStem({.m3sub = 0.5, .machKey = "ignored", .creationDate = "2024-03-06T10:00:00"});
    AddStem({.m3sub = 0.25, .creationDate = "2024-03-20T10:00:00"});
    AddStem({.m3sub = 0.25, .creationDate = "2023-03-08T10:00:00", .harvDate = "2023-03-08T09:00:00"});
    Calculate();
    // Week 10 of two years is two weeks, in calendar order.
    EXPECT_TRUE(SamePoints(Points("SerieVolWeek"), {{0, 0.25f, "10-"}, {1, 0.5f, "10-"}, {2, 0.25f, "12-"}}));
    // Three weeks stand at 0, 1 and 2 and the mean bar at 4. Week 11 has no stems and leaves no
    // empty place between 10 and 12. The mean bar adds up 0.25 + 0.5 + 0.25 = 1.0.
    EXPECT_TRUE(SamePoints(Points("SerieAccWeek"),
                           {{0, 0.25f, "10-"}, {1, 0.5f, "10-"}, {2, 0.25f, "12-"}, {4, 1.0f, "Medel"}}));
    EXPECT_TRUE(SamePoints(Points("SerieNotAccWeek"), {{0, 0, "10-"}, {1, 0, "10-"}, {2, 0, "12-"}, {4, 0, "Medel"}}));
    EXPECT_EQ(ws.weekLabels, (std::vector<std::string>{"2023 V. 10", "2024 V. 10", "2024 V. 12"}));
    const auto& mean = ws.sgMeanStemVol;
    EXPECT_EQ(mean.Row(0)[0], "Week");
    EXPECT_EQ(mean.Row(1)[0], "Mean stem vol");
    EXPECT_EQ(Cell(mean, 1, 0), "10-");
    EXPECT_EQ(Cell(mean, 1, 1), "0.250");
    EXPECT_EQ(Cell(mean, 2, 1), "0.500");
    EXPECT_EQ(Cell(mean, 3, 0), "12-");
    EXPECT_EQ(Cell(mean, 3, 1), "0.250");
    // A label column and room for 19 weeks, kept even when only three are used.
    EXPECT_EQ(mean.ColCount(), 20);
    EXPECT_EQ(Cell(ws.sgKeyFigure, 0, 0), "Week");
    // The key figures keep the order in which the groups were added, so the week of 2023 is in row
    // 3 although the charts put it first.
    EXPECT_EQ(Cell(ws.sgKeyFigure, 0, 3), "2023 V. 10");
    EXPECT_EQ(ws.charts["Chart9"].Title, "Volume acceptable diameter measurements per week (%)");
    EXPECT_EQ(ws.charts["Chart10"].BottomAxisTitle, "Week");
}

TEST_F(CalcTest, MoreThanNineteenWeeksWidenTheMeanVolumeTable) {
    // Steps of seven days from Wednesday 3 January 2024, in ISO week 1, reach each of the weeks 1
    // to 21 once.
    for (int day = 0; day < 21 * 7; day += 7) {
        const double dt = EncodeDateTime(2024, 1, 3) + day;
        int y, m, d;
        DecodeDate(dt, y, m, d);
        // The text takes 19 characters and the closing zero, so 32 leaves room.
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT10:00:00", y, m, d);
        AddStem({.machKey = "M1", .creationDate = text});
    }
    Calculate();
    // 21 weeks and the label column make 22, beyond the usual 20. The last week must then be in
    // column 21.
    EXPECT_EQ(ws.sgMeanStemVol.ColCount(), 22);
    EXPECT_EQ(Cell(ws.sgMeanStemVol, 21, 0), "21-");
    EXPECT_TRUE(ws.Memo1.empty());
}

TEST_F(CalcTest, NothingAnalysedLeavesOnlyTheMeanBars) {
    Calculate();
    // No DBH range: no limit or reference line to draw.
    EXPECT_TRUE(Points("Series7").empty());
    EXPECT_TRUE(Points("Series8").empty());
    // The mean bars are drawn with height 0 even when there is nothing to average, at 16 for the
    // DBH classes and at 0 + 1 = 1 for the weeks.
    EXPECT_TRUE(SamePoints(Points("SerieAccDBH"), {{16, 0, "Medel"}}));
    EXPECT_TRUE(SamePoints(Points("SerieNotAccDBH"), {{16, 0, "Medel"}}));
    EXPECT_TRUE(SamePoints(Points("SerieAccWeek"), {{1, 0, "Medel"}}));
    EXPECT_TRUE(Points("SerieVolDBH").empty());
    EXPECT_TRUE(Points("serRegr1").empty());
    EXPECT_TRUE(ws.Memo2.empty());
    // The group exists but has no analysed stem, so its row shows "-" in place of its name and no
    // figures.
    EXPECT_EQ(ws.sgKeyFigure.Row(1), (std::vector<std::string>{"-", "", ""}));
    EXPECT_EQ(Cell(ws.sgAntStam, 1, 1), "0");
    EXPECT_EQ(ws.sgData.RowCount(), 1);
}

// ---- key figures and trend lines -----------------------------------------------

TEST_F(CalcTest, KeyFiguresAndTrendLinesPerGroup) {
    AddGroup("M2", "Ponsse M2");
    AddGroup("M3", "Ponsse M3");
    AddGroup("M4", "Ponsse M4");
    // All stems here have 2.0 triangle area per cm, which adds 0.2174 to the reference. The three
    // values lie exactly on a line with slope 0.0097 and intercept −0.0806 + 0.2174 = 0.1368.
    AddStem({.dbh = 200, .m3sub = 0.2});
    AddStem({.dbh = 300, .m3sub = 0.4});
    AddStem({.dbh = 400, .m3sub = 0.6});
    AddStem({.machKey = "M2"});
    // Two stems of the same DBH are enough in number but have no spread, so the slope would need a
    // division by zero. The run reports this apart from the case with too few stems.
    AddStems(2, {.machKey = "M3"});
    Calculate();
    // Three lines for four groups: M4 has no analysed stem and is passed over without a message.
    EXPECT_EQ(ws.Memo2, (std::vector<std::string>{"Ponsse M1 = 0.1368+0.00970*DBH",
                                                  "Ponsse M2: för få observationer för en trendlinje",
                                                  "Ponsse M3: alla stammar har samma DBH, ingen trendlinje"}));
    const auto& line = Points("serRegr1");
    ASSERT_EQ(line.size(), 2u);
    // The line is drawn from 100 to 500 mm and not over the stems' own range of 200 to 400.
    EXPECT_EQ(line[0].x, 100);
    EXPECT_NEAR(line[0].y, 0.1368 + 0.97, 1e-5);
    EXPECT_EQ(line[1].x, 500);
    EXPECT_NEAR(line[1].y, 0.1368 + 4.85, 1e-5);
    EXPECT_TRUE(Points("serRegr2").empty());
    EXPECT_TRUE(Points("serRegr3").empty());
    // A group with stems keeps its name in the legend even when it has no trend line, and the "-"
    // is for a group without analysed stems.
    EXPECT_EQ(ws.Series("serRegr2").LegendTitle(), "Ponsse M2");
    EXPECT_EQ(ws.Series("serRegr4").LegendTitle(), "-");

    const auto& key = ws.sgKeyFigure;
    EXPECT_EQ(key.Row(0), (std::vector<std::string>{"Machine", "Avvikelse fr stam utan stamhack (mm)", "Medelstam"}));
    // The deviation is the mean of value less reference, 0.2174 shown as 0.22, and the mean stem
    // is (0.2 + 0.4 + 0.6) / 3 = 0.4.
    EXPECT_EQ(key.Row(1), (std::vector<std::string>{"Ponsse M1", "0.22", "0.4000"}));
    EXPECT_EQ(key.Row(3), (std::vector<std::string>{"Ponsse M3", "0.22", "0.5000"}));
    // A group without analysed stems keeps the label "-" and no figures.
    EXPECT_EQ(key.Row(4), (std::vector<std::string>{"-", "", ""}));
}

TEST_F(CalcTest, RunningTwiceGivesTheSameOutputs) {
    AddGroup("M2", "Ponsse M2");
    // The mix covers a class with enough stems for a bar, a stem that fails and a second group, so
    // that sums from each of these paths would show if a run did not start them from zero.
    AddStems(6, {.dbh = 320});
    AddStem({.dbh = 79});
    AddStems(3, {.dbh = 410, .FlatTriangleArea = 9000, .machKey = "M2"});
    // Joins the cells of the grids, the points of each series and the trend line texts into one
    // string. The log is left out, since it grows with each run and would make the two strings
    // differ.
    auto snapshot = [&] {
        std::ostringstream out;
        for (const TStringGrid* g : {&ws.sgData, &ws.sgAntStam, &ws.sgMeanStemVol, &ws.sgNoOfStmsPerMachine,
                                     &ws.sgKeyFigure})
            for (int r = 0; r <= g->LastUsedRow(); ++r)
                for (const auto& c : g->Row(r)) out << c << '|';
        for (const auto& [name, series] : ws.series)
            for (const auto& p : Points(name)) out << name << p.x << ',' << p.y << p.label << ';';
        for (const auto& line : ws.Memo2) out << line << '\n';
        return out.str();
    };
    Calculate();
    const std::string first = snapshot();
    Calculate();
    EXPECT_EQ(snapshot(), first);
    // One stem, that of 79 mm, fails in each run.
    EXPECT_EQ(ws.Memo1.size(), 2u);  // the log keeps the lines of both runs
}

}  // namespace
}  // namespace calctest
