// Stems without an "Average" profile: the "First" profile on request, the
// per-file account, and the real head that writes only "First".

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/CalcResult.h"
#include "analysis/Workspace.h"
#include "hpr/DatesAndRounding.h"

namespace {

using testsupport::RealFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Six metres tapering in steps of 4 mm every 40 cm: flat sections past the start height.
std::vector<int> Tapering() {
    std::vector<int> d;
    // The integer division k / 4 makes the steps: k = 0 to 3 gives 320, k = 4 to 7 gives 316, and
    // the last value, k = 59, is 320 − 4 × 14 = 264.
    for (int k = 0; k < 60; ++k) d.push_back(320 - 4 * (k / 4));
    return d;
}
const std::vector<int> kAverage = Tapering();
// Told apart from the average by 3 mm everywhere.
std::vector<int> FirstOf(const std::vector<int>& average) {
    // The average values are all multiples of 4, so adding 3 gives values that never occur among
    // them: 320 becomes 323 and 316 becomes 319. A constant shift also keeps the flat sections
    // where they were.
    std::vector<int> out = average;
    for (int& d : out) d += 3;
    return out;
}

// What a generated stem carries. The first four are processed stems that differ in their diameter
// values; Felled is another kind of element, without diameters or logs.
enum class Profiles { AverageOnly, FirstOnly, Both, Neither, Felled };

std::string Values(const std::vector<int>& diams, const char* category) {
    std::string x;
    // Positions are in centimetres, one value every 10 cm, so 60 values reach from 0 to 590.
    for (size_t k = 0; k < diams.size(); ++k)
        x += "<DiameterValue diameterPosition=\"" + std::to_string(10 * k) + "\" diameterMeasurementCategory=\"" +
             category + "\">" + std::to_string(diams[k]) + "</DiameterValue>";
    return x;
}

// Builds one stem, with its key doubling as the stem number. The object, species group and
// operator are the same for all stems; species group 1 is the one that Document() defines.
std::string StemXml(int64_t key, Profiles p) {
    std::string x = "<Stem><StemKey>" + std::to_string(key) +
                    "</StemKey><ObjectKey>1</ObjectKey><SpeciesGroupKey>1</SpeciesGroupKey><OperatorKey>5"
                    "</OperatorKey><HarvestDate>2024-02-14T09:00:00+01:00</HarvestDate><StemNumber>" +
                    std::to_string(key) + "</StemNumber><ProcessingCategory>SingleTreeProcessing</ProcessingCategory>";
    // Returns early, because a felled stem closes with tags of its own and takes none of the parts
    // added below.
    if (p == Profiles::Felled)
        return x + "<SingleTreeFelledStem><DBH>250</DBH><StemVolume stemVolumeCategory=\"m3sub\">0.4</StemVolume>"
                   "</SingleTreeFelledStem></Stem>\n";
    x += "<SingleTreeProcessedStem><DBH>250</DBH>";
    // For Neither the whole StemDiameters element is left out, so the stem still has a DBH and a
    // log but no profile at all.
    if (p != Profiles::Neither) {
        x += "<StemDiameters diameterCategory=\"Over bark\"><DiameterMeasuredStartHeight>0"
             "</DiameterMeasuredStartHeight><DiameterMeasuredEndHeight>1600</DiameterMeasuredEndHeight>";
        // "First" before "Average", as a head writing both directions may.
        if (p == Profiles::FirstOnly || p == Profiles::Both) x += Values(FirstOf(kAverage), "First");
        if (p == Profiles::AverageOnly || p == Profiles::Both) x += Values(kAverage, "Average");
        x += "</StemDiameters>";
    }
    return x + "<Log><LogKey>1</LogKey><ProductKey>3</ProductKey><LogVolume logVolumeCategory=\"m3sub\">0.125"
               "</LogVolume></Log></SingleTreeProcessedStem></Stem>\n";
}

// Wraps the stems in one machine with a single species group. The stems follow in the order given,
// which the tests rely on when they index hprData.stem and the rows of the grid.
std::string Document(const std::vector<std::pair<int64_t, Profiles>>& stems) {
    std::string x =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<HarvestedProduction xmlns=\"urn:skogforsk:stanford2010\">\n"
        "<HarvestedProductionHeader><CreationDate>2024-02-14T10:00:00+01:00</CreationDate>"
        "</HarvestedProductionHeader>\n<Machine><MachineKey>SE-1-2</MachineKey><MachineUserID>H1</MachineUserID>"
        "<MachineBaseManufacturer>Maker</MachineBaseManufacturer><MachineBaseModel>M1</MachineBaseModel>\n"
        "<SpeciesGroupDefinition><SpeciesGroupUserID>Pine</SpeciesGroupUserID><SpeciesGroupName>Tall"
        "</SpeciesGroupName><SpeciesGroupKey>1</SpeciesGroupKey></SpeciesGroupDefinition>\n";
    for (const auto& [key, p] : stems) x += StemXml(key, p);
    return x + "</Machine>\n</HarvestedProduction>\n";
}

// Searches for the word with its quotation marks, so a log line that uses First in another sense
// without them is not picked up. The order of the log is kept.
std::vector<std::string> LinesAboutFirst(const std::vector<std::string>& memo) {
    std::vector<std::string> out;
    for (const auto& line : memo)
        if (line.find("\"First\"") != std::string::npos) out.push_back(line);
    return out;
}

class ProfileChoiceTest : public ::testing::Test {
protected:
    // The order of these members counts: ws is built from ui, and being declared first, dir is
    // destroyed last, after the workspace.
    TempDir dir;
    TCollectingUserInterface ui;
    TWorkspace ws{ui};

    std::string Write(const std::string& name, const std::vector<std::pair<int64_t, Profiles>>& stems) {
        const std::string path = dir.file(name);
        WriteFile(path, Document(stems));
        return path;
    }
    // The helper returns void because ASSERT_EQ needs that. A failure here leaves only the helper,
    // and the calling test goes on to its own checks.
    void Open(std::vector<std::string> files) {
        ws.bttnOpenClick(std::move(files));
        ASSERT_EQ(ws.lastError, "");
    }
    std::vector<std::string> FirstLines() const { return LinesAboutFirst(ws.Memo1); }
    // Keeps just the texts, so a test can compare all boxes with a list, and an empty list means
    // that none was shown.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& m : ui.messages) out.push_back(m.text);
        return out;
    }
};

// One row of the table: what the stem carries, the setting, and what must come of it.
struct StemCase {
    const char* name;
    Profiles profiles;
    TProfileFallback fallback;
    bool onFirst;         // the working vector is the "First" profile
    bool analysable;      // it has a working profile, so flat sections and a length
    const char* message;  // the box after opening, or "" for none
};

// Each of the four kinds of processed stem appears with the setting off and on. The setting makes
// a difference in the FirstOnly pair alone; the other pairs expect the same result twice. Names
// become part of the test names, so they must be unique and made of letters and digits.
const StemCase kStemCases[] = {
    {"AverageOnlyOff", Profiles::AverageOnly, TProfileFallback::None, false, true, ""},
    {"AverageOnlyOn", Profiles::AverageOnly, TProfileFallback::First, false, true, ""},
    {"FirstOnlyOff", Profiles::FirstOnly, TProfileFallback::None, false, false,
     "50% of single tree processed stems without diameter vector\n"
     "Of these 1: 1 with only a \"First\" profile, 0 with none."},
    {"FirstOnlyOn", Profiles::FirstOnly, TProfileFallback::First, true, true, ""},
    {"BothOff", Profiles::Both, TProfileFallback::None, false, true, ""},
    {"BothOn", Profiles::Both, TProfileFallback::First, false, true, ""},
    {"NeitherOff", Profiles::Neither, TProfileFallback::None, false, false,
     "50% of single tree processed stems without diameter vector\n"
     "Of these 1: 0 with only a \"First\" profile, 1 with none."},
    {"NeitherOn", Profiles::Neither, TProfileFallback::First, false, false,
     "50% of single tree processed stems without diameter vector\n"
     "Of these 1: 0 with only a \"First\" profile, 1 with none."},
};

// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes. It
// has to stay in the namespace of StemCase to be found.
void PrintTo(const StemCase& c, std::ostream* os) { *os << c.name; }

class StemProfiles : public ProfileChoiceTest, public ::testing::WithParamInterface<StemCase> {};

// Each case stem comes after a plain one, so that every file has diameters.
TEST_P(StemProfiles, WorkingVectorCountsAndAccount) {
    const StemCase& c = GetParam();
    ws.ProfileFallback = c.fallback;
    Open({Write("one.hpr", {{1, Profiles::AverageOnly}, {7, c.profiles}})});

    ASSERT_EQ(ws.hprData.stem.size(), 2u);
    // Index 1 is the case stem with key 7; index 0 is the plain one before it. That makes one stem
    // of two, hence the 50% in the messages.
    const TStem& s = ws.hprData.stem[1];
    EXPECT_EQ(s.stemDiamFromFirst, c.onFirst);
    const bool hasAverage = c.profiles == Profiles::AverageOnly || c.profiles == Profiles::Both;
    // Off "First", the working vector must equal whatever the average vector holds, also when the
    // stem has no average.
    EXPECT_EQ(s.stemDiam, c.onFirst ? FirstOf(kAverage) : s.stemDiam_Avrg.Values());
    if (hasAverage) {
        EXPECT_EQ(s.stemDiam_Avrg, kAverage);
    }
    // A length above zero is the sign that flat sections were found, which takes a working
    // profile.
    EXPECT_EQ(s.SumLength > 0, c.analysable) << s.SumLength;
    // An empty message in the table stands for no box at all, not for a box with empty text.
    EXPECT_EQ(Messages(), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});

    ASSERT_EQ(ws.fileAccount.size(), 1u);
    const TFileAccount& a = ws.fileAccount[0];
    EXPECT_EQ(a.file, "one.hpr");
    EXPECT_TRUE(a.read);
    // The three counts below divide the stems read between them: 2 + 0 + 0 with an average, 1 + 1
    // + 0 for FirstOnly and 1 + 0 + 1 for Neither.
    EXPECT_EQ(a.stemsRead, 2);
    EXPECT_EQ(a.withAverage, hasAverage ? 2 : 1);
    // Counts what the file contains, so it is 1 with the setting off as well as on. Whether the
    // profile was used shows in analysedOnFirst.
    EXPECT_EQ(a.firstOnly, c.profiles == Profiles::FirstOnly ? 1 : 0);
    EXPECT_EQ(a.withoutProfile, c.profiles == Profiles::Neither ? 1 : 0);
    EXPECT_EQ(a.analysedOnFirst, c.onFirst ? 1 : 0);
    // Only a file with "First"-only stems has something to say about them.
    EXPECT_EQ(a.note.empty(), c.profiles != Profiles::FirstOnly) << a.note;
    // The note speaks of what the setting would do only while it is off.
    if (c.profiles == Profiles::FirstOnly && !c.onFirst) {
        EXPECT_NE(a.note.find("would analyse"), std::string::npos) << a.note;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StemProfiles, ::testing::ValuesIn(kStemCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileChoiceTest, LogNamesStemsOnFirstAndExplainsOnceOnlyWhenAsked) {
    const std::vector<std::pair<int64_t, Profiles>> a = {
        {11, Profiles::FirstOnly}, {12, Profiles::AverageOnly}, {13, Profiles::FirstOnly}, {14, Profiles::Felled}};
    const std::vector<std::pair<int64_t, Profiles>> b = {{21, Profiles::FirstOnly}};
    const std::string fileA = Write("a.hpr", a), fileB = Write("b.hpr", b);

    // Off: the log says nothing of "First", the account says what the
    // setting would do; the felled stem is passed over and counted.
    Open({fileA, fileB});
    EXPECT_EQ(FirstLines(), std::vector<std::string>{});
    ASSERT_EQ(ws.fileAccount.size(), 2u);
    // File a has four stems, but the felled one is left out of stemsRead and counted in
    // felledSkipped.
    EXPECT_EQ(ws.fileAccount[0].stemsRead, 3);
    EXPECT_EQ(ws.fileAccount[0].firstOnly, 2);
    EXPECT_EQ(ws.fileAccount[0].felledSkipped, 1);
    EXPECT_EQ(ws.fileAccount[1].felledSkipped, 0);
    // The share is taken over both files: stems 11, 13 and 21 out of 11, 12, 13 and 21 make 75%.
    // The felled stem 14 is in neither number.
    EXPECT_EQ(Messages(), std::vector<std::string>{"75% of single tree processed stems without diameter vector\n"
                                                   "Of these 3: 3 with only a \"First\" profile, 0 with none."});

    // On, opening again: the earlier stems are taken on "First" as well; the
    // log names this click's stems per file and explains once.
    ui.messages.clear();
    // Drops the stems of the first opening, so the rows checked further down are those of the
    // second opening alone.
    ws.bttnResetClick();
    ws.ProfileFallback = TProfileFallback::First;
    Open({fileA, fileB});
    EXPECT_TRUE(ui.messages.empty());
    const std::vector<std::string> extra = FirstLines();
    // One line for each of the two files and one explanation between them. The size must be
    // certain before the lines are indexed.
    ASSERT_EQ(extra.size(), 3u);
    // Inside the file's block, after its name.
    EXPECT_EQ(std::find(ws.Memo1.begin(), ws.Memo1.end(), extra[0]) - ws.Memo1.begin(), 9);
    EXPECT_EQ(extra[0], "Analysed on the \"First\" profile (2 stems): 11, 13");
    EXPECT_NE(extra[1].find("calibrated on averaged diameters"), std::string::npos);
    EXPECT_EQ(extra[2], "Analysed on the \"First\" profile (1 stem): 21");
    EXPECT_EQ(ws.fileAccount[0].analysedOnFirst, 2);

    // The raw-data grid marks them, under a heading it has only then.
    ws.bttnCalculateClick();
    EXPECT_EQ(ws.sgData.Cell(9, 0), "Profile");
    // Rows follow the reading order 11, 12, 13, 21. Stem 12 has an average and stays unmarked, and
    // felled stem 14 has no row.
    const std::vector<std::string> marks = {"First", "", "First", "First"};
    // Row 0 is the heading, so mark r belongs to row r + 1.
    for (size_t r = 0; r < marks.size(); ++r) EXPECT_EQ(ws.sgData.Cell(9, int(r) + 1), marks[r]) << r;
    for (size_t r = 0; r < marks.size(); ++r)
        EXPECT_NE(ws.lastCalc->stems[r].status, TStemStatus::NotAnalyzed) << r;
}

// The only stem has no profile, so the file is refused even with the setting on. It still gets an
// entry in the account, with nothing read and a note, and lastError stays empty.
TEST_F(ProfileChoiceTest, RefusedFileIsAccountedFor) {
    const std::string path = dir.file("nodiam.hpr");
    WriteFile(path, Document({{1, Profiles::Neither}}));
    ws.ProfileFallback = TProfileFallback::First;
    Open({path});
    ASSERT_EQ(ws.fileAccount.size(), 1u);
    EXPECT_FALSE(ws.fileAccount[0].read);
    EXPECT_EQ(ws.fileAccount[0].stemsRead, 0);
    EXPECT_FALSE(ws.fileAccount[0].note.empty());
    // The next open starts a new account, like the log.
    ws.bttnOpenClick(std::vector<std::string>{});
    // An open without files is enough to clear the account.
    EXPECT_TRUE(ws.fileAccount.empty());
}

// Everything the calculation shows, but the profile column of the raw data.
std::vector<std::string> Outputs(const TWorkspace& ws) {
    // Flattens grids, series and memo into one list of strings, so that two runs can be compared
    // with a single equality.
    std::vector<std::string> out;
    for (int r = 0; r <= ws.sgData.LastUsedRow(); ++r) {
        std::vector<std::string> row = ws.sgData.Row(r);
        // Cuts or pads each row to columns 0 to 8, which drops column 9 with the profile mark.
        // That column is bound to differ between the twins.
        row.resize(9);
        for (const auto& cell : row) out.push_back(cell);
    }
    for (const TStringGrid* g : {&ws.sgAntStam, &ws.sgNoOfStmsPerMachine, &ws.sgKeyFigure})
        for (int r = 0; r <= g->LastUsedRow(); ++r)
            for (const auto& cell : g->Row(r)) out.push_back(cell);
    for (const auto& [name, series] : ws.series)
        for (const auto& p : series.Points())
            out.push_back(name + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + p.label);
    for (const auto& line : ws.Memo2) out.push_back(line);
    return out;
}

// A generated head written twice with the same values, once as "Average" and
// once as "First" only: on "First" the second analyses as the first does.
TEST_F(ProfileChoiceTest, GeneratedFirstOnlyTwinAnalysesLikeItsAverage) {
    const std::string average = dir.file("average.hpr"), first = dir.file("first.hpr");
    // Both files come from the same options and the same seed; --first-only is all that sets the
    // second apart. HPR_GENERATOR must be defined as the generator's path when the test is built.
    const std::string gen = std::string(HPR_GENERATOR) + " --quiet --stems 80 --seed 12 --disorder 0.2 --no-diameters 0.05";
    ASSERT_EQ(std::system((gen + " --out " + average).c_str()), 0);
    ASSERT_EQ(std::system((gen + " --first-only --out " + first).c_str()), 0);

    // Each run has a workspace of its own, so no stems, log lines or settings carry over from one
    // to the next.
    const auto run = [](const std::string& file, TProfileFallback fallback) {
        TCollectingUserInterface localUi;
        TWorkspace w(localUi);
        w.ProfileFallback = fallback;
        w.bttnOpenClick(std::vector<std::string>{file});
        // EXPECT and not ASSERT, since a fatal check cannot be used in a function that returns a
        // value.
        EXPECT_EQ(w.lastError, "");
        // The date pickers are part of the selection, so the end is pinned to a fixed day before
        // the calculation starts.
        w.DatePickEnd = EncodeDateTime(2026, 1, 1);
        w.bttnCalculateClick();
        return Outputs(w);
    };
    const std::vector<std::string> onAverage = run(average, TProfileFallback::None);
    // Guards the comparisons below: two runs that analysed nothing would be equal too.
    ASSERT_GT(std::count(onAverage.begin(), onAverage.end(), "Acceptable stddev"), 10);
    EXPECT_EQ(run(first, TProfileFallback::First), onAverage);
    EXPECT_EQ(run(average, TProfileFallback::First), onAverage) << "a stem with \"Average\" keeps it";
    const std::vector<std::string> off = run(first, TProfileFallback::None);
    // Without the setting the twin yields no acceptable stem, so the equality above is owed to the
    // fallback.
    EXPECT_EQ(std::count(off.begin(), off.end(), "Acceptable stddev"), 0);
}

// The real head that writes only "First": nothing analysable by default,
// every stem analysed on request.
TEST_F(ProfileChoiceTest, RealFirstOnlyHead) {
    const std::string file = RealFile("HPR_V0303_MaxiXplorer_0324_20220424.hpr");
    for (const bool on : {false, true}) {
        // Adds the pass to a failure's text, as both passes run the same checks.
        SCOPED_TRACE(on ? "First" : "none");
        TCollectingUserInterface localUi;
        TWorkspace w(localUi);
        // In the first pass the setting is not touched, so that pass also checks the default.
        if (on) w.ProfileFallback = TProfileFallback::First;
        w.bttnOpenClick(std::vector<std::string>{file});
        ASSERT_EQ(w.lastError, "");
        w.DatePickEnd = EncodeDateTime(2026, 1, 1);
        w.bttnCalculateClick();

        ASSERT_EQ(w.hprData.stem.size(), 5u);
        ASSERT_EQ(w.fileAccount.size(), 1u);
        // The same in both passes, since it describes the file; only analysedOnFirst follows the
        // setting.
        EXPECT_EQ(w.fileAccount[0].firstOnly, 5);
        EXPECT_EQ(w.fileAccount[0].withAverage, 0);
        EXPECT_EQ(w.fileAccount[0].analysedOnFirst, on ? 5 : 0);
        // On "First", the three stems thick enough past the start height are
        // analysed; the two thin ones have no length to analyse.
        std::vector<std::string> statuses;
        for (const TStemRow& s : w.lastCalc->stems) statuses.push_back(StatusText(s.status));
        const std::string na = "Not analyzed", ok = "Acceptable stddev", notOk = "Not acceptable stddev";
        // In the order of the file. Two acceptable and one not acceptable make the three analysed
        // stems.
        const std::vector<std::string> want = on ? std::vector<std::string>{ok, na, notOk, na, ok}
                                                 : std::vector<std::string>(5, na);
        EXPECT_EQ(statuses, want);
        // The three series are added up because a stem's point may be in any of them; the sum must
        // match the analysed stems.
        const size_t points = w.Series("Series1").Points().size() + w.Series("Series2").Points().size() +
                              w.Series("Series3").Points().size();
        EXPECT_EQ(points, on ? 3u : 0u);
        // All five rows are marked, the two unanalysed ones included: the mark says which profile
        // a stem works on, not that it was analysed.
        for (int r = 1; r <= 5; ++r) EXPECT_EQ(w.sgData.Cell(9, r), on ? "First" : "");
        EXPECT_EQ(w.sgData.Cell(9, 0), on ? "Profile" : "");
        // One line naming the stems and one explaining the profile.
        EXPECT_EQ(LinesAboutFirst(w.Memo1).size(), on ? 2u : 0u);
        std::vector<std::string> boxes;
        for (const auto& m : localUi.messages) boxes.push_back(m.text);
        const std::vector<std::string> wantBoxes =
            on ? std::vector<std::string>{}
               : std::vector<std::string>{"100% of single tree processed stems without diameter vector\n"
                                          "Of these 5: 5 with only a \"First\" profile, 0 with none."};
        EXPECT_EQ(boxes, wantBoxes);
    }
}

}  // namespace
