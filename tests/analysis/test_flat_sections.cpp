/*
 * Checks the path from a stem's diameter readings to its flat-section area, first step by step and
 * then through the workspace. Readings are ordered by position, FindFlatSections collects runs
 * without taper, LinkFlatSections ties each run to the profile after it, and SectionTriangle gives
 * the slope and height behind the area. AnalyseStem joins these steps for one stem, and
 * AnalyseStems does so for many on several threads. The fixture at the end drives the same
 * analysis from settings held as text and reads the results back from the stems, the memo and the
 * grid. Most expected values are exact, so a changed rounding or comparison shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "analysis/Calculation.h"
#include "analysis/FlatSections.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/UserInterface.h"
#include "analysis/Workspace.h"
#include "hpr/Errors.h"
#include "hpr/NumberText.h"

namespace {

using Ints = std::vector<int32_t>;

// Point k lies at k times step, so Positions(4) gives 0, 10, 20, 30. With the default step a
// section's expected start and end are ten times the indices of its first and last point.
Ints Positions(size_t n, int32_t step = 10) {
    Ints p(n);
    for (size_t k = 0; k < n; ++k) p[k] = static_cast<int32_t>(k) * step;
    return p;
}

// Fills the main and the average pair with the same readings and leaves the second pair and the
// DBH alone, so a test that needs those sets them itself. Without positions the readings are
// spaced 10 cm apart from 0.
TStem MakeStem(int64_t key, const Ints& diams, Ints positions = {}) {
    if (positions.empty()) positions = Positions(diams.size());
    TStem s;
    s.stemKey = key;
    s.stemDiam = s.stemDiam_Avrg = diams;
    s.stemDiamPos = s.stemDiamPos_Avrg = positions;
    return s;
}

// The profile of the worked example: two flat sections, 296 at 20-50 cm and 286 at 80-110 cm.
const Ints kExampleDiams = {300, 298, 296, 296, 296, 296, 290, 288, 286, 286, 286, 286, 280, 278, 276, 274};

// ---- ordering -----------------------------------------------------------------

TEST(FindOrder, CountsStrictlySmallerPositions) {
    // 30 has three smaller positions and gets index 3; both 20s have only the 10 below them and
    // get 1. Index 2 is therefore given to no element, which is the gap the shared-position cases
    // below depend on.
    const Ints pos = {30, 10, 20, 20};
    EXPECT_EQ(FindOrder(pos, 0), 3);
    EXPECT_EQ(FindOrder(pos, 1), 0);
    EXPECT_EQ(FindOrder(pos, 2), 1);
    EXPECT_EQ(FindOrder(pos, 3), 1);  // shared positions share an index
}

TEST(SortingDiameters, OrdersEachPairByItsOwnPositions) {
    struct Case {
        Ints pos, dia, wantPos, wantDia;
    };
    // In the fifth case the indices are 1, 1, 0: reading 1 goes to index 1, reading 2 overwrites
    // it, reading 3 goes to index 0, and index 2 still holds its old 10 and 3. A shared position
    // thus loses one reading and repeats another, while the vector keeps its length.
    const Case cases[] = {
        {{30, 10, 20}, {301, 305, 303}, {10, 20, 30}, {305, 303, 301}},
        {{0, 10, 20}, {3, 2, 1}, {0, 10, 20}, {3, 2, 1}},  // already ascending
        {{}, {}, {}, {}},
        {{40}, {7}, {40}, {7}},
        // Shared positions: the later element wins the shared index; the
        // index nobody reaches keeps what stood there.
        {{20, 20, 10}, {1, 2, 3}, {10, 20, 10}, {3, 2, 3}},
        {{30, 10, 20, 20}, {1, 2, 3, 4}, {10, 20, 20, 30}, {2, 4, 3, 1}},
    };
    for (const auto& c : cases) {
        TStem s = MakeStem(1, c.dia, c.pos);
        // MakeStem leaves the second pair empty, so it is filled here to put the same case through
        // all three pairs.
        s.stemDiam_2nd = c.dia;
        s.stemDiamPos_2nd = c.pos;
        SortingDiameters(s);
        EXPECT_EQ(s.stemDiamPos, c.wantPos);
        EXPECT_EQ(s.stemDiam, c.wantDia);
        EXPECT_EQ(s.stemDiamPos_Avrg, c.wantPos);
        EXPECT_EQ(s.stemDiam_Avrg, c.wantDia);
        EXPECT_EQ(s.stemDiamPos_2nd, c.wantPos);
        EXPECT_EQ(s.stemDiam_2nd, c.wantDia);
    }
}

TEST(SortingDiameters, SecondPairOnlyWithMoreThanOneElement) {
    // The two pairs hold different positions, so the result shows that each keeps its own: 80 and
    // 90 in the second, 0 and 10 in the average pair.
    TStem s = MakeStem(1, {1, 2}, {10, 0});
    s.stemDiam_2nd = {5, 6};
    s.stemDiamPos_2nd = {90, 80};
    SortingDiameters(s);
    EXPECT_EQ(s.stemDiamPos_2nd, (Ints{80, 90}));
    EXPECT_EQ(s.stemDiam_2nd, (Ints{6, 5}));
    EXPECT_EQ(s.stemDiamPos_Avrg, (Ints{0, 10}));  // the average pair by its own positions
}

// ---- whole-number settings ------------------------------------------------------

// Every whole-number setting reads its text as the document reader does.
TEST(NumericSettings, WholeNumbersFollowTheOneNumberRule) {
    // 2147483647 is the largest 32-bit value and one more must fail rather than wrap round. A
    // leading blank is accepted, a trailing one is not.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"250", true}, {" 250", true}, {"+7", true}, {"-5", true}, {"2147483647", true},
                 {"250 ", false}, {"", false}, {"abc", false}, {"12.5", false}, {"2147483648", false},
                 {"1e3", false}, {"0x10", false}, {"$10", false}, {"+-1", false}, {"+", false}, {"-", false}};
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    int integers = 0;
    // Walking the catalogue brings a newly declared whole-number setting under the rule without a
    // change to the loop; only the count checked after it has to follow.
    for (const TSettingDecl& setting : SettingsCatalogue()) {
        if (setting.number != TSettingNumber::Integer) continue;
        ++integers;
        for (const auto& c : cases) {
            int32_t expected = 0;
            // ParseInteger first confirms the table's own verdict and supplies the number that the
            // setting must then give.
            ASSERT_EQ(ParseInteger(c.text, expected), c.valid) << "'" << c.text << "'";
            // Setting a text that is no number does not throw; the error comes when the setting is
            // read as a number.
            setting.set(ws, c.text);
            if (c.valid)
                EXPECT_EQ(SettingInteger(ws, setting.name), expected) << setting.name << " '" << c.text << "'";
            else
                EXPECT_THROW(SettingInteger(ws, setting.name), EConvertError) << setting.name << " '" << c.text << "'";
        }
    }
    EXPECT_EQ(integers, 4) << "start height, minimum diameter, max DBH, control points";
    ws.lbledtStartH = "abc";
    // The message itself is checked, so the exception is caught by hand; ADD_FAILURE reports the
    // case where nothing is thrown. The text must carry the setting's caption as well as the
    // rejected input.
    try {
        SettingInteger(ws, "lbledtStartH");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value (Start height (cm))");
    }
}

// ---- flat-section search ----------------------------------------------------------

struct SectionWant {
    // Start and end are positions in cm, not indices; diam is the diameter the section is recorded
    // with.
    int32_t start, end, diam;
};

TEST(FindFlatSections, FindsRunsAsTheProfileShowsThem) {
    struct Case {
        const char* what;
        Ints diams;
        std::vector<SectionWant> want;
    };
    // In "rise spanned" the readings 300, 302, 300 form one section from 0 to 20, recorded with
    // its first diameter 300, and the 299 ends it. In "rise then drop" the section starts at the
    // first 298 and reaches over the later 300 to 30.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one value", {300}, {}},
        {"run to the end", {300, 300}, {{0, 10, 300}}},
        {"rise spanned", {300, 302, 300, 299}, {{0, 20, 300}}},
        {"rise then drop", {300, 298, 298, 300, 296}, {{10, 30, 298}}},
        // After a rise the start lags: points two apart are compared, so two
        // equal neighbours are missed and three are found.
        {"equal neighbours after a rise", {300, 298, 300, 296, 295, 295, 294}, {}},
        {"three equal after a rise", {300, 298, 300, 296, 296, 296, 290}, {{30, 50, 296}}},
        {"steady taper", {300, 299, 298, 297}, {}},
        {"worked example", kExampleDiams, {{20, 50, 296}, {80, 110, 286}}},
    };
    for (const auto& c : cases) {
        const auto got = FindFlatSections(c.diams, Positions(c.diams.size()));
        // The sizes must agree before the loop, which uses one index for both vectors.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].FlatStart, c.want[k].start) << c.what;
            EXPECT_EQ(got[k].FlatEnd, c.want[k].end) << c.what;
            EXPECT_EQ(got[k].FlatLength, c.want[k].end - c.want[k].start) << c.what;
            EXPECT_EQ(got[k].FlatDiamOb, c.want[k].diam) << c.what;
        }
    }
}

TEST(FindFlatSections, StemWithoutDiameterVectorIsOneZeroLengthSection) {
    // Five hundred equal diameters make a single run, and since the positions are zeros too, it
    // starts and ends at 0.
    const Ints zeros(500, 0);
    const auto got = FindFlatSections(zeros, zeros);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].FlatStart, 0);
    EXPECT_EQ(got[0].FlatEnd, 0);
    TStem s = MakeStem(1, zeros, zeros);
    AnalyseStem(s, {250, 120});
    EXPECT_EQ(FlatSectionsOf(s)[0].FlatStartNextFlat, 0);
    EXPECT_EQ(s.FlatTriangleArea, 0.0f);
    EXPECT_EQ(s.SumLength, 0);

    // A stem read without a diameter element holds no vectors and is analysed
    // as the 500 zeros, also where a negative minimum diameter counts them.
    for (const TFlatSettings settings : {TFlatSettings{250, 120}, TFlatSettings{0, -1}}) {
        TStem held = MakeStem(1, zeros, zeros);
        held.dbh = 200;
        TStem none = held;
        // Only the main pair is emptied and the flag set; everything else is copied from the stem
        // that holds the zeros, so a difference in the results can come only from the missing
        // vectors.
        none.stemDiam = TPackedInts();
        none.stemDiamPos = TPackedInts();
        none.noDiameterElement = true;
        const TStemAnalysisLog a = AnalyseStem(held, settings), b = AnalyseStem(none, settings);
        EXPECT_EQ(b.dbhDiff, a.dbhDiff);
        EXPECT_EQ(b.dia12, a.dia12);
        EXPECT_EQ(none.SumLength, held.SumLength);
        ASSERT_EQ(FlatSectionsOf(none).size(), FlatSectionsOf(held).size());
        EXPECT_EQ(FlatSectionsOf(none)[0].FlatEnd, FlatSectionsOf(held)[0].FlatEnd);
        // The zeros are assumed for the calculation only; the analysis must not store them in the
        // stem.
        EXPECT_TRUE(none.stemDiam.empty());
    }
}

TEST(LinkFlatSections, LastSectionLinksToThePointBeyondItsEnd) {
    struct Case {
        int32_t lastEnd;
        size_t vectorLength;
        int32_t wantStartNext;
        int32_t wantDiamNext;  // stemDiam[j] holds 1000 + j
    };
    // The end is divided by 10, rounded half to even and raised by one to give j. For 495 that is
    // 49.5, 50, then 51, so the link goes to 510 and diameter 1051. With 51 values the last index
    // is 50, so the diameter becomes 0 while the start stays 510.
    const Case cases[] = {
        {495, 60, 510, 1051},  // 49.5 rounds to the even 50
        {485, 60, 490, 1049},  // 48.5 rounds to the even 48
        {495, 51, 510, 0},     // j beyond the vector
        {110, 16, 120, 1012},
    };
    for (const auto& c : cases) {
        Ints diams(c.vectorLength);
        std::iota(diams.begin(), diams.end(), 1000);
        std::vector<TFlatSections> sections(2);
        sections[0].FlatStart = 0;
        sections[0].FlatEnd = 20;
        sections[1].FlatStart = 300;
        sections[1].FlatEnd = c.lastEnd;
        sections[1].FlatDiamOb = -4;
        LinkFlatSections(sections, diams);
        EXPECT_EQ(sections[0].FlatStartNextFlat, 300);
        EXPECT_EQ(sections[0].FlatDiamObNextFlat, 0) << "a negative next diameter links as 0";
        EXPECT_EQ(sections[1].FlatStartNextFlat, c.wantStartNext) << c.lastEnd;
        EXPECT_EQ(sections[1].FlatDiamObNextFlat, c.wantDiamNext) << c.lastEnd;
    }
}

TEST(LinkFlatSections, SingleSectionStaysUnlinked) {
    std::vector<TFlatSections> sections(1);
    // If a single section were linked like a last one, its end of 110 would give 120 and diameter
    // 280; the zeros below show that it is not.
    sections[0].FlatEnd = 110;
    LinkFlatSections(sections, kExampleDiams);
    EXPECT_EQ(sections[0].FlatStartNextFlat, 0);
    EXPECT_EQ(sections[0].FlatDiamObNextFlat, 0);
}

// ---- one stem -----------------------------------------------------------------------

TEST(AnalyseStem, WorkedExample) {
    TStem s = MakeStem(7, kExampleDiams);
    // Start height 20 skips two of the 16 points, and the other 14 all exceed 100, so at 10 cm
    // each the sum is 140.
    AnalyseStem(s, {20, 100});
    EXPECT_EQ(s.SumLength, 140);
    const std::vector<TFlatSections> sections = FlatSectionsOf(s);
    ASSERT_EQ(sections.size(), 2u);
    const auto& f1 = sections[0];
    const auto& f2 = sections[1];
    EXPECT_EQ(f1.FlatDiamObNextFlat, 286);
    EXPECT_EQ(f1.FlatStartNextFlat, 80);
    EXPECT_EQ(f2.FlatDiamObNextFlat, 280);
    EXPECT_EQ(f2.FlatStartNextFlat, 120);
    EXPECT_EQ(f1.TriangleArea, 750.0f);
    EXPECT_EQ(f2.TriangleArea, 675.0f);
    EXPECT_EQ(s.FlatTriangleArea, 1425.0f);

    // The line runs from the section's start to the start of the next: from 296 at 20 to 286 at
    // 80, a slope of -10/60. Over the 30 cm of the section it falls by 5 mm, which is h, and the
    // area is half of 300 mm times 5 mm, or 750. The second section falls 6 mm over 40 cm, giving
    // -0.15, 4.5 and 675.
    const TTriangle t1 = SectionTriangle(f1);
    EXPECT_EQ(t1.b, static_cast<float>(-10.0 / 60.0));
    EXPECT_EQ(t1.a, 299.333343505859375f);
    EXPECT_EQ(t1.h, 5.0f);
    const TTriangle t2 = SectionTriangle(f2);
    EXPECT_EQ(t2.b, -0.15f);
    EXPECT_EQ(t2.a, 298.0f);
    EXPECT_EQ(t2.h, 4.5f);

    std::vector<std::string> texts;
    // The slope and intercept are single-precision values shown with up to 15 significant digits,
    // hence the digits after -0.16666667. The 300 is the section's length in mm.
    for (const TGridCell& cell : TriangleGridRow(7, f1, t1, '.')) texts.push_back(cell.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"7", "20", "296", "80", "286", "299.333343505859", "-0.16666667163372",
                                               "300", "5", "750"}));
    const TGridCell b = TriangleGridRow(7, f2, t2, ',')[6];
    EXPECT_EQ(b.text, "-0,150000005960464");
    EXPECT_EQ(b.number, -0.15f) << "the cell keeps the number it shows";
}

TEST(AnalyseStem, StartIndexRoundsHalfToEven) {
    const Ints diams(30, 200);  // one run over the whole vector; every point counts above the start
    struct Case {
        int32_t startH, wantSumLength;
    };
    // With 30 points, 250 starts at index 25 and leaves five, or 50 cm. 255 gives 25.5, rounded to
    // 26, and leaves four; 245 gives 24.5, rounded to 24, and leaves six. A negative start height
    // counts from the first point.
    for (const Case& c : {Case{250, 50}, Case{255, 40}, Case{245, 60}, Case{0, 300}, Case{-40, 300}}) {
        TStem s = MakeStem(1, diams);
        AnalyseStem(s, {c.startH, 120});
        EXPECT_EQ(s.SumLength, c.wantSumLength) << c.startH;
    }
    TStem s = MakeStem(1, diams);
    AnalyseStem(s, {0, 200});  // the diameter must exceed MinDia
    EXPECT_EQ(s.SumLength, 0);
}

TEST(AnalyseStem, QualifyingNeedsLengthStartAndNextDiameter) {
    struct Case {
        const char* what;
        TFlatSettings settings;
        float wantArea;
    };
    // The sections start at 20 and 80 and their next diameters are 286 and 280. A limit of 280
    // therefore drops only the second, as 280 is not above it, and 286 drops both.
    const Case cases[] = {
        {"both qualify", {20, 100}, 1425},
        {"first starts below StartH", {50, 100}, 675},
        {"StartH equal to the start counts", {80, 100}, 675},
        {"next diameter must exceed MinDia", {20, 280}, 750},
        {"nothing qualifies", {20, 286}, 0},
    };
    for (const auto& c : cases) {
        TStem s = MakeStem(1, kExampleDiams);
        AnalyseStem(s, c.settings);
        EXPECT_EQ(s.FlatTriangleArea, c.wantArea) << c.what;
    }
    // A flat run of three points at 10 cm spacing is 20 cm: never an area.
    TStem s = MakeStem(1, {300, 298, 298, 298, 290, 288, 288, 288, 280, 270});
    // Zero for both settings lets the start and the next diameter pass, so the length alone
    // decides: 20 cm is too short, while the 30 cm sections of the worked example count.
    AnalyseStem(s, {0, 0});
    EXPECT_EQ(FlatSectionsOf(s).size(), 2u);
    EXPECT_EQ(s.FlatTriangleArea, 0.0f);
}

// Every stem of an open analysed on several threads: each stem, its flat
// sections, areas and log as the stems analysed one after another give them.
TEST(AnalyseStems, OnSeveralThreadsAsOneStemAfterAnother) {
    std::vector<TStem> stems;
    for (int64_t k = 0; k < 20000; ++k) {
        Ints diams = kExampleDiams;
        // Adding the same amount to every reading of a stem moves the profile up without changing
        // its steps, so the stems differ but keep their two sections.
        for (int32_t& d : diams) d += static_cast<int32_t>(k % 11);  // the flat sections stay
        Ints positions = Positions(diams.size());
        // The swapped positions 30 and 40 lie above the start height, so the disorder is seen.
        // Both belong to the same flat section with equal diameters, so ordering them leaves the
        // profile unchanged.
        if (k % 97 == 0) std::swap(positions[3], positions[4]);  // a disorder, which the analysis orders
        stems.push_back(MakeStem(k, diams, positions));
        // The DBH is 0 to 8 mm above the reading at index 12, so the stems fall on both sides of
        // the 4 mm limit of the DBH check.
        stems.back().dbh = diams[12] + static_cast<int32_t>(k % 9);
    }
    const TFlatSettings settings{20, 120};
    // The analysis changes stems in place, so the serial run and each threaded run start from
    // their own copy of the untouched input.
    std::vector<TStem> serial = stems;
    std::vector<TStemAnalysisLog> expected;
    for (TStem& s : serial) expected.push_back(AnalyseStem(s, settings));
    for (unsigned cores : {2U, 3U}) {
        std::vector<TStem> parallel = stems;
        const std::vector<TStemAnalysisLog> logs = AnalyseStems(parallel, settings, cores);
        ASSERT_EQ(logs.size(), expected.size());
        for (size_t i = 0; i < stems.size(); ++i) {
            const TStem& a = parallel[i];
            const TStem& b = serial[i];
            ASSERT_EQ(logs[i].disorder, expected[i].disorder) << i;
            ASSERT_EQ(logs[i].disorderPos, expected[i].disorderPos) << i;
            ASSERT_EQ(logs[i].dbhDiff, expected[i].dbhDiff) << i;
            ASSERT_EQ(a.stemDiam, b.stemDiam) << i;
            ASSERT_EQ(a.SumLength, b.SumLength) << i;
            ASSERT_EQ(a.FlatTriangleArea, b.FlatTriangleArea) << i;
            const std::vector<TFlatSections> fa = FlatSectionsOf(a), fb = FlatSectionsOf(b);
            ASSERT_EQ(fa.size(), fb.size()) << i;
            for (size_t f = 0; f < fa.size(); ++f) ASSERT_EQ(fa[f].TriangleArea, fb[f].TriangleArea) << i;
        }
    }
    // Comparing the runs would prove little if no stem had a disorder or an area, so both must
    // occur in the data.
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](const auto& l) { return l.disorder; }), 0);
    EXPECT_GT(std::count_if(serial.begin(), serial.end(), [](const TStem& s) { return s.FlatTriangleArea > 0; }), 0);
}

// ---- the workspace operation ----------------------------------------------------------

class TriangleAreaTest : public ::testing::Test {
protected:
    // ui has to be declared before ws: members are constructed in this order, and the workspace
    // reports its messages to this object.
    TCollectingUserInterface ui;
    TWorkspace ws{ui};

    void AddStem(TStem s) { ws.hprData.stem.push_back(std::move(s)); }
    // Looks for a whole memo line; a part of a line does not match.
    bool MemoHas(const std::string& line) const {
        return std::find(ws.Memo1.begin(), ws.Memo1.end(), line) != ws.Memo1.end();
    }
};

TEST_F(TriangleAreaTest, FirstStemFillsTheGridAndTheBrowserRange) {
    ws.lbledtStartH = "20";
    ws.lbledtMinDia = "100";
    AddStem(MakeStem(501, kExampleDiams));
    AddStem(MakeStem(502, {300, 300, 300, 300, 290, 290, 290, 290, 280}));
    // Row 5 lies below the two rows that the first stem's sections fill, so this text shows
    // whether the run touches anything further down.
    ws.sgDataTriangle.SetCell(3, 5, "left over");
    ws.CalculateStemTriangleArea(ws.hprData);

    EXPECT_EQ(ws.sgDataTriangle.Row(0)[9], "TriangleArea");
    EXPECT_EQ(ws.sgDataTriangle.Row(1)[0], "501");
    EXPECT_EQ(ws.sgDataTriangle.Row(1)[9], "750");
    EXPECT_EQ(ws.sgDataTriangle.Row(2)[1], "80");
    EXPECT_EQ(ws.sgDataTriangle.Row(2)[8], "4.5");
    // Row 3 stays blank although the second stem has sections too: only the first stem goes into
    // the grid.
    EXPECT_EQ(ws.sgDataTriangle.Cell(0, 3), "");
    EXPECT_EQ(ws.sgDataTriangle.Cell(3, 5), "left over") << "rows below the written ones are not cleared";
    // The browser's maximum is the index of the last stem, so two stems give 1.
    EXPECT_EQ(ws.UpDown1.max, 1);
    // The second stem's first section starts at 0, below the start height, and adds nothing. The
    // other runs from 40 to 70 and falls 10 mm over 40 cm, so h is 7.5 and the area half of 300
    // times 7.5.
    EXPECT_EQ(ws.hprData.stem[1].FlatTriangleArea, 1125.0f);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ws.Memo1.front(), "Stems error sorting diameter vector:");
}

// The log counts the stems with a diameter larger than the one before it,
// after the stems' lines; none, no line.
TEST_F(TriangleAreaTest, StemsWithARisingReadingAreCounted) {
    ws.lbledtStartH = "0";
    ws.lbledtMinDia = "100";
    AddStem(MakeStem(1, {300, 299, 298, 298}));
    ws.CalculateStemTriangleArea(ws.hprData);
    EXPECT_EQ(std::count_if(ws.Memo1.begin(), ws.Memo1.end(),
                            [](const std::string& l) { return l.rfind("Stems with a rising", 0) == 0; }),
              0);
    // One stem rises from 300 to 301, the other from 296 to 297. The first stem is analysed again
    // with them, but its repeated 298 is no rise, so the count is 2.
    AddStem(MakeStem(2, {300, 301, 298}));
    AddStem(MakeStem(3, {300, 298, 296, 297}));
    ws.Memo1.clear();
    ws.CalculateStemTriangleArea(ws.hprData);
    EXPECT_EQ(ws.Memo1.back(), "Stems with a rising diameter reading: 2");
}

TEST_F(TriangleAreaTest, DisorderIsLoggedOnceAndOrderedBeforeTheSearch) {
    ws.lbledtStartH = "0";
    ws.lbledtMinDia = "100";
    AddStem(MakeStem(11, {300, 298, 296, 297, 290, 289}, {0, 10, 30, 20, 50, 40}));
    ws.CalculateStemTriangleArea(ws.hprData);
    // The line names the position before the step back: 30 is followed by 20. The later 50 before
    // 40 is ordered as well but gets no line.
    EXPECT_TRUE(MemoHas("StemKey 11 Pos=30"));
    EXPECT_FALSE(MemoHas("StemKey 11 Pos=50")) << "only the first disorder of a stem";
    EXPECT_EQ(ws.hprData.stem[0].stemDiamPos, (Ints{0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(ws.hprData.stem[0].stemDiam_Avrg, (Ints{300, 298, 297, 296, 289, 290}));
}

TEST_F(TriangleAreaTest, DisorderBelowTheStartHeightIsNotSeen) {
    ws.lbledtStartH = "30";
    ws.lbledtMinDia = "100";
    // Start height 30 begins the check at index 3, past the 10 and 0 that stand in the wrong
    // order. The pair stays unsorted, and the run of the two 300s ends at the second one's
    // position, 0.
    AddStem(MakeStem(12, {300, 300, 298, 296, 294}, {10, 0, 20, 30, 40}));
    ws.CalculateStemTriangleArea(ws.hprData);
    EXPECT_EQ(std::count_if(ws.Memo1.begin(), ws.Memo1.end(), [](auto& l) { return l.rfind("StemKey", 0) == 0; }), 0);
    EXPECT_EQ(ws.hprData.stem[0].stemDiamPos[0], 10);
    ASSERT_EQ(FlatSectionsOf(ws.hprData.stem[0]).size(), 1u);
    EXPECT_EQ(FlatSectionsOf(ws.hprData.stem[0])[0].FlatEnd, 0) << "the search walks the given order";
}

TEST_F(TriangleAreaTest, DbhDiagnosticNeedsMoreThanFourMillimetres) {
    ws.lbledtStartH = "0";
    ws.lbledtMinDia = "100";
    Ints diams(20, 250);
    for (size_t k = 0; k < diams.size(); ++k) diams[k] = 300 - static_cast<int32_t>(k);
    diams[12] = 246;
    TStem close = MakeStem(21, diams);
    close.dbh = 250;
    // MakeStem has already copied the readings, so this change reaches only the second stem.
    // Against a DBH of 250, 246 differs by exactly 4 and is not logged, while 245 differs by 5 and
    // is.
    diams[12] = 245;
    TStem far = MakeStem(22, diams);
    far.dbh = 250;
    AddStem(close);
    AddStem(far);
    ws.CalculateStemTriangleArea(ws.hprData);
    EXPECT_FALSE(MemoHas("StemKey 21; DBH=250; DiaVector[12]=246"));
    EXPECT_TRUE(MemoHas("StemKey 22; DBH=250; DiaVector[12]=245"));
    // The heading stands in the memo twice after a single run.
    EXPECT_EQ(std::count(ws.Memo1.begin(), ws.Memo1.end(), "Diff DBH vs DiaVector[12] > 4 mm:"), 2);
}

TEST_F(TriangleAreaTest, SettingThatIsNotAWholeNumberKeepsWhatWasComputed) {
    AddStem(MakeStem(31, kExampleDiams));
    ws.lbledtStartH = "20";
    ws.lbledtMinDia = "100";
    ws.CalculateStemTriangleArea(ws.hprData);
    ASSERT_EQ(ws.hprData.stem[0].FlatTriangleArea, 1425.0f);
    AddStem(MakeStem(32, kExampleDiams));
    // The second stem is added before the failing run: had that run gone through, the browser
    // maximum would be 1 instead of the 0 left by the first run.
    ws.lbledtMinDia = "1,5";
    ws.CalculateStemTriangleArea(ws.hprData);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, "error");
    EXPECT_NE(ui.messages[0].text.find("'1,5'"), std::string::npos);
    EXPECT_EQ(ws.lastError, ui.messages[0].text);
    EXPECT_EQ(ws.hprData.stem[0].FlatTriangleArea, 1425.0f);
    EXPECT_EQ(ws.UpDown1.max, 0) << "the browser range is not updated";
}

TEST_F(TriangleAreaTest, NoStemsNeedNoSettings) {
    // This text would raise an error if it were read; an empty stem list means it is not, and the
    // browser maximum becomes -1.
    ws.lbledtStartH = "abc";
    ws.CalculateStemTriangleArea(ws.hprData);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ws.UpDown1.max, -1);
}

TEST_F(TriangleAreaTest, RepeatedRunsGiveTheSameResults) {
    ws.lbledtStartH = "0";
    ws.lbledtMinDia = "100";
    AddStem(MakeStem(41, {300, 296, 296, 296, 296, 290, 290, 290, 290, 280}, {0, 10, 30, 20, 40, 50, 60, 70, 80, 90}));
    ws.CalculateStemTriangleArea(ws.hprData);
    // A copy is needed because the next run works on the same stem in place. The first run has
    // already put positions 30 and 20 in order, so the second starts from sorted vectors and must
    // still give equal figures.
    const TStem first = ws.hprData.stem[0];
    ws.CalculateStemTriangleArea(ws.hprData);
    const TStem& second = ws.hprData.stem[0];
    EXPECT_EQ(second.FlatTriangleArea, first.FlatTriangleArea);
    EXPECT_EQ(second.SumLength, first.SumLength);
    EXPECT_EQ(FlatSectionsOf(second).size(), FlatSectionsOf(first).size());
}

}  // namespace
