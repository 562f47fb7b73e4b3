/*
 * Checks how an open turns chosen production files into stems, groups, log lines and message
 * boxes, and what it leaves behind when files are refused, unreadable or cancelled. A test
 * typically fills a DocSpec, HprDocument renders it as XML, and the fixture writes it to a
 * temporary folder for bttnOpenClick to read back, so reading, grouping and flat-section analysis
 * run together. Results are then read from the workspace's fields and from a user interface that
 * records its calls. Settings such as the start height and minimum diameter have to be in place
 * before the open, because the open itself runs the analysis. Two helpers, the text budget and the
 * contact repair, are also tested directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "analysis/FlatSections.h"
#include "analysis/OpenText.h"
#include "analysis/Workspace.h"
#include "hpr/DatesAndRounding.h"

namespace {

using testsupport::RealFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// ---- small production documents ---------------------------------------------

struct StemSpec {
    // Stem keys must differ between the files of one test unless a repeat is the point, since a
    // stem whose key was already read is not stored a second time.
    int64_t key = 1;
    // Sixteen values that StemXml places at positions 0, 10, ... 150. The equal runs, 296 at 20 to
    // 50 and 286 at 80 to 110, are the flat stretches, so changing a value moves the areas that
    // tests compare exactly, such as 1425.
    std::vector<int> diams = {300, 298, 296, 296, 296, 296, 290, 288, 286, 286, 286, 286, 280, 278, 276, 274};
    // False leaves out the whole StemDiameters element rather than writing an empty one.
    bool withDiameters = true;
    std::string processCat = "SingleTreeProcessing";
    // An empty string omits the HarvestDate element, which makes the stem take its file's creation
    // date.
    std::string harvestDate = "2024-02-14T09:00:00+01:00";
    std::string profile = "Average";  // the diameters' measurement category
};

// The header and machine fields of one file with usable defaults, so a test sets only what it is
// about. Two specs left at the default machineKey fall into the same harvester group.
struct DocSpec {
    std::string machineKey = "SE-1234-56789";
    std::string userId = "H1";
    std::string maker = "Maker";
    std::string model = "M1";
    std::string creationDate = "2024-02-14T10:00:00+01:00";
    // Raw markup, not text: it is pasted into the operator definition as it stands, which lets a
    // test try different spellings of the empty element.
    std::string contact = "<ContactInformation />";
    std::vector<StemSpec> stems;
};

// Renders one stem as a single line of XML. The species group key 1 and operator key 5 written
// here refer to the definitions HprDocument writes, so the two functions have to change together.
// The DBH is the same for each stem, and tests that spoil it search for the exact text
// <DBH>250</DBH>.
std::string StemXml(const StemSpec& s) {
    std::string x = "<Stem><StemKey>" + std::to_string(s.key) +
                    "</StemKey><ObjectKey>1</ObjectKey><SpeciesGroupKey>1</SpeciesGroupKey>"
                    "<OperatorKey>5</OperatorKey>";
    if (!s.harvestDate.empty()) x += "<HarvestDate>" + s.harvestDate + "</HarvestDate>";
    x += "<StemNumber>" + std::to_string(s.key) + "</StemNumber><ProcessingCategory>" + s.processCat +
         "</ProcessingCategory><SingleTreeProcessedStem><DBH>250</DBH>";
    if (s.withDiameters) {
        x += "<StemDiameters diameterCategory=\"Over bark\"><DiameterMeasuredStartHeight>0</DiameterMeasuredStartHeight>"
             "<DiameterMeasuredEndHeight>1000</DiameterMeasuredEndHeight>";
        // The position is ten times the index, so the last default value, k = 15, stands at 150.
        for (size_t k = 0; k < s.diams.size(); ++k)
            x += "<DiameterValue diameterPosition=\"" + std::to_string(10 * k) +
                 "\" diameterMeasurementCategory=\"" + s.profile + "\">" + std::to_string(s.diams[k]) + "</DiameterValue>";
        x += "</StemDiameters>";
    }
    x += "<Log><LogKey>1</LogKey><ProductKey>3</ProductKey>"
         "<LogVolume logVolumeCategory=\"m3sub\">0.125</LogVolume></Log>"
         "</SingleTreeProcessedStem></Stem>\n";
    return x;
}

// Joins the header, the machine with its operator and species definitions, and then the stems in
// the order given. Field values are inserted without XML escaping, so a plain text field must not
// contain < or &. With no stems the result is still a well-formed document, which is how the
// header-only test gets its file.
std::string HprDocument(const DocSpec& d) {
    std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<HarvestedProduction xmlns=\"urn:skogforsk:stanford2010\">\n"
                    "<HarvestedProductionHeader><CreationDate>" + d.creationDate +
                    "</CreationDate><ApplicationVersionCreated>App 1.0</ApplicationVersionCreated>"
                    "</HarvestedProductionHeader>\n<Machine>\n<MachineKey>" + d.machineKey +
                    "</MachineKey><MachineUserID>" + d.userId + "</MachineUserID><MachineBaseManufacturer>" +
                    d.maker + "</MachineBaseManufacturer><MachineBaseModel>" + d.model +
                    "</MachineBaseModel><MachineHeadModel>Head 9</MachineHeadModel>\n"
                    "<OperatorDefinition><OperatorKey>5</OperatorKey><OperatorUserID>op5</OperatorUserID>" +
                    d.contact + "</OperatorDefinition>\n"
                    "<SpeciesGroupDefinition><SpeciesGroupUserID>Pine</SpeciesGroupUserID><SpeciesGroupName>Tall"
                    "</SpeciesGroupName><SpeciesGroupInfo>1</SpeciesGroupInfo><SpeciesGroupKey>1</SpeciesGroupKey>"
                    "</SpeciesGroupDefinition>\n";
    for (const auto& s : d.stems) x += StemXml(s);
    x += "</Machine>\n</HarvestedProduction>\n";
    return x;
}

// Builds default stems with consecutive keys: Stems(100, 2) gives 100 and 101. The count must not
// be negative, as the cast to size_t would turn it into a huge size.
std::vector<StemSpec> Stems(int64_t firstKey, int count) {
    std::vector<StemSpec> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)].key = firstKey + i;
    return out;
}

// Records the wait state and the progress calls as well as the boxes.
class RecordingUi : public TCollectingUserInterface {
public:
    // Keeps the order of the calls and not just the latest state, because BusyBalanced replays
    // them.
    void SetBusy(bool busy) override { busyChanges.push_back(busy); }
    // Stores one entry per call, so the size of the list tells how many files the open has
    // announced so far.
    void Progress(int index, int count, const std::string& path) override {
        progress.push_back(std::to_string(index) + "/" + std::to_string(count) + " " + path);
    }
    std::vector<bool> busyChanges;
    std::vector<std::string> progress;
};

// Gives each test its own folder, recorder and workspace, so nothing read by one test is seen by
// another. Tests that need several independent opens build further workspaces themselves but still
// write their files through this fixture.
class OpenTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingUi ui;
    // Has to stay declared after ui: members are initialised in declaration order, and the
    // workspace is constructed with the recorder it reports to.
    TWorkspace ws{ui};

    // Returns the full path, which is what an open expects. Writing the same name again within a
    // test reuses the same path.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        WriteFile(path, text);
        return path;
    }
    std::string Doc(const std::string& name, const DocSpec& d) { return Write(name, HprDocument(d)); }
    // Stands for a confirmed file dialog. A cancelled one is passed as std::nullopt straight to
    // bttnOpenClick, which this helper cannot express.
    void Open(std::vector<std::string> files) { ws.bttnOpenClick(std::move(files)); }
    // Keeps the order of the group list, so comparisons also check that groups appear in order of
    // first occurrence.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const TGroup& group : ws.groups) keys.push_back(group.key);
        return keys;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const TGroup& group : ws.groups) names.push_back(group.text);
        return names;
    }
    // Calling rfind with position 0 can match only at the start of the line, so this is a prefix
    // test. It is case-sensitive: "packed.hpr.gz" does not find a line that begins with
    // "PACKED2.HPR.GZ".
    std::vector<std::string> MemoLinesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : ws.Memo1)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    // Replays the wait-state calls as a depth, +1 for busy and -1 for idle. True, false ends at 0
    // and passes; true, true, false ends at 1 and fails. False, true also ends at 0 but fails on
    // the second condition, since the last call would leave the wait cursor showing. No calls at
    // all counts as balanced.
    bool BusyBalanced() const {
        int depth = 0;
        for (bool b : ui.busyChanges) depth += b ? 1 : -1;
        return depth == 0 && (ui.busyChanges.empty() || !ui.busyChanges.back());
    }
};

TEST_F(OpenTest, HarvesterGroupingLogsEachFileAndKeepsOneEntryPerMachine) {
    DocSpec a;
    a.stems = Stems(100, 2);
    // Copies the machine of the first file, so a.hpr and b.hpr share a key and must end up as one
    // entry with 2 + 3 stems.
    DocSpec b = a;
    b.stems = Stems(200, 3);
    DocSpec c;
    c.machineKey = "AB1234CD";
    c.userId = "H2";
    c.model = "M2";
    c.stems = Stems(300, 1);
    Open({Doc("a.hpr", a), Doc("b.hpr", b), Doc("c.hpr", c)});

    // An ASSERT, not an EXPECT: after a failed open the checks below would index into lists that
    // may be too short.
    ASSERT_EQ(ws.lastError, "");
    EXPECT_EQ(ws.hprData.stem.size(), 6u);
    // Three files but two keys, listed in the order in which each was first met.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"SE-1234-56789", "AB1234CD"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Maker M1 / H1", "Maker M2 / H2"}));
    for (const TGroup& group : ws.groups) EXPECT_TRUE(group.ticked);
    EXPECT_EQ(MemoLinesStartingWith("Antal stam: "),
              (std::vector<std::string>{"Antal stam: 2", "Antal stam: 3", "Antal stam: 1"}))
        << "each block counts its own file's stems";

    // One log block is twelve lines: nine of data ending with the file name, a blank, fifty
    // asterisks and another blank. Taking the first twelve requires the log to hold at least that
    // many, which the three blocks provide.
    const std::vector<std::string> firstBlock(ws.Memo1.begin(), ws.Memo1.begin() + 12);
    EXPECT_EQ(firstBlock, (std::vector<std::string>{"MachineKey: SE-1234-56789", "Manufacturer: Maker",
                                                    "MachineModel: M1", "Head model: Head 9", "MachineUserID: H1",
                                                    "Version: App 1.0",
                                                    "Sista avverknignstidpunkt: 2024-02-14T10:00:00+01:00",
                                                    "Antal stam: 2", "a.hpr", "", std::string(50, '*'), ""}));
    EXPECT_TRUE(ws.bttnCalculateEnabled);
    EXPECT_TRUE(ws.bttnResetEnabled);
    // The open has turned this off; it is still on when the first dialog was cancelled, as
    // CancelledFirstDialogLeavesGroupingOpen shows.
    EXPECT_FALSE(ws.flagChangeGrouping);
    EXPECT_TRUE(BusyBalanced());
    // One progress call per file, even though two of the files share a group.
    EXPECT_EQ(ui.progress.size(), 3u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OpenTest, FirstOccurrenceOfAKeySurvivesAndChecksAreRenewedByListedFiles) {
    // Builds a one-stem file named after key and user, such as AH1.hpr, so files with the same key
    // do not overwrite each other. The caller passes distinct stem keys so that no stem is dropped
    // as a repeat.
    const auto doc = [&](const std::string& key, const std::string& user, int64_t firstKey) {
        DocSpec d;
        d.machineKey = key;
        d.userId = user;
        d.stems = Stems(firstKey, 1);
        return Doc(key + user + ".hpr", d);
    };
    // Keys arrive as A, B, A, C, B. The later A and B files carry users H9 and H8, which must not
    // replace the names made from H1 and H2.
    Open({doc("A", "H1", 10), doc("B", "H2", 20), doc("A", "H9", 30), doc("C", "H3", 40), doc("B", "H8", 50)});
    ASSERT_EQ(ws.lastError, "");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Maker M1 / H1", "Maker M1 / H2", "Maker M1 / H3"}));

    // A click whose only file is refused lists nothing and leaves the checks.
    ws.groups[1].ticked = false;
    DocSpec bare;
    bare.stems = Stems(60, 1);
    // Its only stem now lacks diameters, which makes the open refuse the whole file.
    bare.stems[0].withDiameters = false;
    Open({Doc("bare.hpr", bare)});
    EXPECT_FALSE(ws.groups[1].ticked);

    // This file is accepted and listed, so the open ticks the whole list again, including the
    // entry unticked above and not just the new one.
    Open({doc("D", "H4", 70)});
    EXPECT_EQ(Keys(), (std::vector<std::string>{"A", "B", "C", "D"}));
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(ws.groups[i].ticked);
}

TEST_F(OpenTest, OpenEndsWithTheFlatSectionsOfEveryStem) {
    // Set before the open, since the flat sections are computed while it runs and not at a later
    // click.
    ws.lbledtStartH = "20";
    ws.lbledtMinDia = "100";
    DocSpec a;
    a.stems = Stems(7, 2);
    Open({Doc("a.hpr", a)});
    ASSERT_EQ(ws.lastError, "");
    for (const auto& stem : ws.hprData.stem) {
        // Compared exactly, as is usual for these areas: 1425 is a whole number that a float holds
        // without rounding. Both stems have the default diameters and so the same result.
        EXPECT_EQ(stem.FlatTriangleArea, 1425.0f);
        EXPECT_EQ(stem.SumLength, 140);
        EXPECT_EQ(stem.stemDiam, stem.stemDiam_Avrg);
    }
    // Cell takes the column first and then the row. Row 1 is the first data row and its column 0
    // holds the stem key, here 7, the first stem read.
    EXPECT_EQ(ws.sgDataTriangle.Cell(0, 1), "7");
    EXPECT_EQ(ws.sgDataTriangle.Cell(9, 2), "675");
    // The highest index and not the count: two stems give 1, and an open without stems gives -1.
    EXPECT_EQ(ws.UpDown1.max, 1);
}

TEST_F(OpenTest, WeekGroupingUsesCalendarYearAndIsoWeek) {
    // Fixes the time zone until the end of the test, so the weeks do not depend on the machine
    // that runs it. It has to come before the open.
    testsupport::ScopedTZ tz("Europe/Stockholm");
    // The grouping is chosen before the first open, because that open switches flagChangeGrouping
    // off.
    ws.RadioGroup1Click(TGrouping::Week);
    struct File {
        const char* date;
        int64_t firstKey;
    };
    const File files[] = {{"2021-01-01T10:00:00+01:00", 10},  // ISO week 53 of 2020, calendar year 2021
                          {"2024-02-14T10:00:00+01:00", 20},
                          {"2024-02-12T08:00:00+01:00", 30},  // the same ISO week
                          {"2024-02-19T08:00:00+01:00", 40}};
    std::vector<std::string> paths;
    for (const auto& f : files) {
        DocSpec d;
        d.creationDate = f.date;
        d.stems = Stems(f.firstKey, 1);
        paths.push_back(Doc(std::to_string(f.firstKey) + ".hpr", d));
    }
    Open(paths);
    ASSERT_EQ(ws.lastError, "");
    // Four files give three groups: 14 and 12 February 2024 both lie in week 7, while Monday the
    // 19th starts week 8. The first key joins the calendar year 2021 to week 53, which ISO counts
    // to 2020.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"2021 V. 53", "2024 V. 7", "2024 V. 8"}));
    // In week grouping the text shown is the key itself, unlike the maker, model and user shown
    // for harvesters.
    EXPECT_EQ(Names(), Keys());
}

// Production files by their name in any case, compressed or not; a file of
// another name by its content; anything else is named as not read.
TEST_F(OpenTest, FilesAreReadByTheirNameElseByTheirContent) {
    const struct {
        const char* name;
        bool gzip;
        bool document;  // false: a text that is no production file
    } cases[] = {
        {"upper.HPR", false, true},     {"other.thp", false, true},  {"packed.hpr.gz", true, true},
        {"PACKED2.HPR.GZ", true, true}, {".hpr.gz", true, true},     {"other.thp.gz", true, true},
        {"plain.gz", true, true},       {"a.gz.hpr", false, true},   {"notes.txt", false, false},
        {"notes.gz", true, false},
    };
    std::vector<std::string> files;
    std::vector<int64_t> expectedKeys;
    // The index ties each case to its result: case i has stem key i + 1, so a key missing from the
    // list points at the file that was not read.
    for (size_t i = 0; i < std::size(cases); ++i) {
        DocSpec d;
        d.machineKey = "M" + std::to_string(i);
        d.stems = Stems(static_cast<int>(i) + 1, 1);
        const std::string text = cases[i].document ? HprDocument(d) : "<notes>nothing to see</notes>";
        files.push_back(Write(cases[i].name, cases[i].gzip ? testsupport::Gzip(text) : text));
        // Only real documents contribute a key. The notes files must add no stem, whether they are
        // packed or not.
        if (cases[i].document) expectedKeys.push_back(static_cast<int64_t>(i) + 1);
    }
    Open(files);
    ASSERT_EQ(ws.lastError, "");
    std::vector<int64_t> keys;
    for (const auto& stem : ws.hprData.stem) keys.push_back(stem.stemKey);
    // Also proves that stems keep the order of the chosen files.
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_EQ(MemoLinesStartingWith("packed.hpr.gz").size(), 1u);
    EXPECT_EQ(MemoLinesStartingWith("Not read: notes").size(), 2u);
    // Both unrecognised files share one box, named in the order they were chosen.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Not read, not a production or control-measurement file: notes.txt, notes.gz.");
    // Ten cases less the two notes files leaves 8 read. Only the start of the summary is compared,
    // so further text may follow.
    EXPECT_EQ(ws.openSummary.rfind(
                  "10 files chosen, 8 read. Not a production or control-measurement file: notes.txt, notes.gz.", 0),
              0u)
        << ws.openSummary;
}

TEST_F(OpenTest, EmptyContactInformationIsRepairedInAnyCase) {
    // A new workspace for each spelling keeps the operator list at one entry and lets stem key 1
    // be read again. The file c.hpr is simply overwritten each time.
    for (const char* contact : {"<ContactInformation />", "<contactinformation/>", "<CONTACTINFORMATION />"}) {
        TCollectingUserInterface quiet;
        TWorkspace fresh(quiet);
        DocSpec d;
        d.contact = contact;
        d.stems = Stems(1, 1);
        fresh.bttnOpenClick(std::vector<std::string>{Doc("c.hpr", d)});
        ASSERT_EQ(fresh.lastError, "") << contact;
        ASSERT_EQ(fresh.hprData.opDef.size(), 1u) << contact;
        // The dash comes from the FirstName that the repair puts into the empty element.
        EXPECT_EQ(fresh.hprData.opDef[0].opName, "-") << contact;
    }
}

// The unpacked text an open holds at once is bounded: a file that states a text
// over the budget waits until no other file's text is held, and is named.
TEST(TextTurn, AFileOverTheBudgetWaitsForTheOthersAndIsNamed) {
    TempDir dir;
    // A small gzip file whose trailer states 600 MB, as a file of repeated text would.
    std::string bomb = testsupport::Gzip("<HarvestedProduction/>");
    const uint32_t stated = 600u << 20;
    // Overwrites the last four bytes, where gzip keeps the unpacked size with the lowest byte
    // first. 600 << 20 is 0x25800000, so the bytes become 00, 00, 80, 25. Only the stated size
    // changes; the packed data stays tiny.
    for (int i = 0; i < 4; ++i) bomb[bomb.size() - 4 + static_cast<size_t>(i)] = static_cast<char>(stated >> (8 * i));
    const std::string big1 = dir.file("big1.hpr.gz"), big2 = dir.file("big2.hpr.gz"), small = dir.file("small.hpr");
    WriteFile(big1, bomb);
    WriteFile(big2, bomb);
    WriteFile(small, "<HarvestedProduction/>");
    {
        // Both turns live in one scope on one thread. If small texts excluded each other, the
        // second constructor would block here for good.
        const TTextTurn a(small), b(small);  // small texts are held side by side
        EXPECT_EQ(a.Notice(), "");
    }
    std::atomic<bool> secondHeld{false};
    // Held in an optional so that the turn can be given up in the middle of the test; a plain
    // local would keep it until the end, and the join below would never return.
    std::optional<TTextTurn> first(std::in_place, big1);
    EXPECT_EQ(first->Notice(), "big1.hpr.gz unpacks to 600 MB of text: it was read while no other file's text was held");
    // The constructor of the turn is what waits, so secondHeld is set only once the second file
    // has been let in. The flag is atomic because two threads use it.
    std::thread second([&] {
        const TTextTurn turn(big2);
        secondHeld = true;
    });
    // Gives the second thread time to start and reach its wait before the flag is looked at.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // An EXPECT, so that a failure still reaches the join: returning with a joinable std::thread
    // would end the whole program.
    EXPECT_FALSE(secondHeld) << "a second large text while the first is held";
    // Must come before the join, as the second thread can finish only after this turn is released.
    first.reset();
    second.join();
    EXPECT_TRUE(secondHeld);
}

TEST(RepairContactInformation, ReplacesBothSpellingsOnly) {
    // At 67 characters it is longer than the 21 or 22 of the elements it replaces, so each repair
    // makes the text grow.
    const std::string repaired = "<ContactInformation> <FirstName>-</FirstName> </ContactInformation>";
    // Three elements are to be replaced, with no space or one space before the slash and in mixed
    // case. The one with two spaces and the one with content must come through unchanged.
    const std::string text = "<a><ContactInformation/><contactINFORMATION /><ContactInformation  />"
                             "<ContactInformation>x</ContactInformation><CONTACTInformation/>";
    const std::string want = "<a>" + repaired + repaired + "<ContactInformation  /><ContactInformation>x"
                             "</ContactInformation>" + repaired;
    // The three repairs add 46 + 45 + 46 = 137 characters. With 1000 reserved the result fits in
    // the buffer the string already has.
    for (size_t room : {size_t{0}, size_t{1000}}) {  // a new buffer, or the text's own
        std::string t = text;
        t.reserve(t.size() + room);
        EXPECT_TRUE(RepairContactInformation(t));
        EXPECT_EQ(t, want) << room;
    }
    // Also checks the return value: false when there was nothing to replace.
    std::string untouched = "<ContactInformation><FirstName>A</FirstName></ContactInformation>";
    EXPECT_FALSE(RepairContactInformation(untouched));
    // The search looks at sixteen bytes at once: every place an element can
    // take within and across those blocks, next to tags it must leave alone.
    for (size_t pad = 0; pad < 40; ++pad) {
        const std::string filler(pad, '/');
        std::string t = "<a>" + filler + "<ContactInformation />" + filler + "<b/><ContactInformation/></a>";
        EXPECT_TRUE(RepairContactInformation(t));
        EXPECT_EQ(t, "<a>" + filler + repaired + filler + "<b/>" + repaired + "</a>") << pad;
    }
}

TEST_F(OpenTest, FileWithStemsButNoDiameterVectorIsNotRead) {
    DocSpec good;
    good.stems = Stems(1, 1);
    DocSpec bare;
    bare.machineKey = "NO-DIAMETERS";
    bare.stems = Stems(50, 2);
    for (auto& s : bare.stems) s.withDiameters = false;
    // The refused file comes first, to show that it neither stops the open nor leaves its machine
    // key in the group list.
    Open({Doc("bare.hpr", bare), Doc("good.hpr", good)});
    ASSERT_EQ(ws.lastError, "");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, "warning");
    EXPECT_EQ(ui.messages[0].text, "File not read. File with stems does not include diameter vector: bare.hpr");
    // Only the good file's stem; the two stems of the refused file are not kept.
    EXPECT_EQ(ws.hprData.stem.size(), 1u);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"SE-1234-56789"}));
    EXPECT_EQ(MemoLinesStartingWith("MachineKey: ").size(), 1u);
    EXPECT_TRUE(BusyBalanced());
}

TEST_F(OpenTest, FileWithoutStemsIsReadButNotListed) {
    DocSpec header;
    header.machineKey = "HEADER-ONLY";
    Open({Doc("h.hpr", header)});
    ASSERT_EQ(ws.lastError, "");
    // The header was taken over although the file adds no group and no log block.
    EXPECT_EQ(ws.hprData.machineKey, "HEADER-ONLY");
    EXPECT_TRUE(ws.groups.empty());
    EXPECT_TRUE(MemoLinesStartingWith("MachineKey").empty());
    EXPECT_TRUE(ws.bttnCalculateEnabled) << "even without stems";
    EXPECT_FALSE(ws.bttnResetEnabled);
    EXPECT_EQ(ws.UpDown1.max, -1);
    // The heading of the sorting check is written even when there are no stems to list under it.
    EXPECT_EQ(ws.Memo1, (std::vector<std::string>{"Stems error sorting diameter vector:"}));
}

// The specified line, then how many of those stems have only a "First"
// profile (which "Profile when Average is missing" can analyse) and how many none.
TEST_F(OpenTest, ShareOfStemsWithoutDiameterVectorRoundsHalfToEven) {
    struct Case {
        int none;
        int firstOnly;
        const char* want;
    };
    // One of eight is 12.5% and becomes 12; three of eight is 37.5% and becomes 38. Both cases are
    // needed: rounding half up would give 13 for the first, and cutting off would give 37 for the
    // second.
    for (const Case& c : {Case{1, 0, "12% of single tree processed stems without diameter vector\n"
                                     "Of these 1: 0 with only a \"First\" profile, 1 with none."},
                          Case{1, 2, "38% of single tree processed stems without diameter vector\n"
                                     "Of these 3: 2 with only a \"First\" profile, 1 with none."}}) {
        TCollectingUserInterface quiet;
        TWorkspace fresh(quiet);
        DocSpec d;
        d.stems = Stems(1, 8);
        // Stems without a profile start at index 1 and those with only a "First" profile at index
        // 4, and index 7 is the multi-tree stem. Neither count may go above 3, or the sets would
        // overlap and the expected text would be wrong.
        for (int i = 0; i < c.none; ++i) d.stems[static_cast<size_t>(i) + 1].withDiameters = false;
        for (int i = 0; i < c.firstOnly; ++i) d.stems[static_cast<size_t>(i) + 4].profile = "First";
        d.stems[7].processCat = "MultiTreeProcessing";  // counts among all stems, not as one without vector
        d.stems[7].withDiameters = false;
        fresh.bttnOpenClick(std::vector<std::string>{Doc("p.hpr", d)});
        ASSERT_EQ(fresh.lastError, "");
        ASSERT_EQ(fresh.hprData.stem.size(), 8u);
        // The file is read and gets a "message", not the "warning" of a refused file, because some
        // of its stems do have diameters.
        ASSERT_EQ(quiet.messages.size(), 1u);
        EXPECT_EQ(quiet.messages[0].kind, "message");
        EXPECT_EQ(quiet.messages[0].text, c.want);
    }
}

// A stem without a harvest date takes its own file's creation date, so the
// date filter selects the same stems whichever file is opened first; each
// log block names its own file's date.
TEST_F(OpenTest, EmptyHarvestDateTakesItsOwnFilesCreationDateInEitherOrder) {
    DocSpec a;
    a.creationDate = "2024-03-01T10:00:00+01:00";
    a.stems = Stems(1, 1);
    a.stems[0].harvestDate.clear();
    DocSpec b = a;
    b.machineKey = "SE-OTHER";
    b.creationDate = "2024-04-01T10:00:00+01:00";
    // Keys 2 and 3. Only stem 2 loses its harvest date, so stem 3 shows that a date given in the
    // file is kept.
    b.stems = Stems(2, 2);
    b.stems[0].harvestDate.clear();
    const std::string pathA = Doc("a.hpr", a), pathB = Doc("b.hpr", b);
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> dateLines;
    };
    const std::string lineA = "Sista avverknignstidpunkt: " + a.creationDate;
    const std::string lineB = "Sista avverknignstidpunkt: " + b.creationDate;
    // Each order gets its own workspace; a second open in the same one would treat the stems as
    // already read.
    for (const Case& c : {Case{{pathA, pathB}, {lineA, lineB}}, Case{{pathB, pathA}, {lineB, lineA}}}) {
        TCollectingUserInterface quiet;
        TWorkspace w(quiet);
        w.lbledtStartH = "20";
        w.lbledtMinDia = "100";
        w.bttnOpenClick(c.files);
        ASSERT_EQ(w.lastError, "");
        // Keyed by stem, so the comparison does not depend on the order of the files.
        std::map<int64_t, std::string> dates;
        for (const TStem& stem : w.hprData.stem) dates[stem.stemKey] = stem.harvDate;
        EXPECT_EQ(dates, (std::map<int64_t, std::string>{
                             {1, a.creationDate}, {2, b.creationDate}, {3, "2024-02-14T09:00:00+01:00"}}));
        std::vector<std::string> dateLines;
        for (const std::string& line : w.Memo1)
            if (line.rfind("Sista ", 0) == 0) dateLines.push_back(line);
        EXPECT_EQ(dateLines, c.dateLines);
        // The header value keeps the first file's date.
        EXPECT_EQ(w.hprData.LastHarvDate, c.files[0] == pathA ? a.creationDate : b.creationDate);

        // The end date between the two creation dates selects the same stems in both orders.
        w.DatePickEnd = EncodeDateTime(2024, 3, 15);
        // With the end date at 15 March, stem 1 (1 March) and stem 3 (14 February) are inside and
        // stem 2 (1 April) is outside. Had stem 2 been given the date of a.hpr, the total would be
        // 3.
        w.bttnCalculateClick();
        ASSERT_EQ(w.lastError, "");
        int stems = 0;
        for (const TGroupSummary& g : w.groupSummaries) stems += g.stems;
        EXPECT_EQ(stems, 2) << "stem 1 (dated by a.hpr) and stem 3";
    }
}

// A cancelled dialog leaves everything as it was: the log, the key list the
// calculation groups by, the species.
TEST_F(OpenTest, CancelledDialogChangesNothing) {
    ws.lbledtStartH = "20";
    ws.lbledtMinDia = "100";
    DocSpec a;
    a.stems = Stems(1, 2);
    Open({Doc("a.hpr", a)});
    // A mixed pattern, so that setting all species to the same state would be noticed.
    ws.chkbxSpecies = {true, false, true};
    const std::vector<std::string> log = ws.Memo1;
    const std::vector<std::string> keys = ws.GroupKeys();
    // The open above has already recorded wait-state changes, so the cancelled click is judged by
    // the difference.
    const size_t busyBefore = ui.busyChanges.size();
    ws.bttnOpenClick(std::nullopt);
    EXPECT_EQ(ws.Memo1, log);
    EXPECT_EQ(ws.GroupKeys(), keys);
    EXPECT_EQ(ws.chkbxSpecies, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(ws.hprData.stem.size(), 2u);
    EXPECT_EQ(ws.groups.size(), 1u);
    EXPECT_EQ(ui.busyChanges.size(), busyBefore) << "a cancelled dialog shows no wait cursor";
    ws.bttnCalculateClick();
    ASSERT_EQ(ws.groupSummaries.size(), 1u);
    EXPECT_EQ(ws.groupSummaries[0].stems, 2) << "the calculation still finds the harvester";
}

TEST_F(OpenTest, CancelledFirstDialogLeavesGroupingOpen) {
    ws.bttnOpenClick(std::nullopt);
    // The cancelled click does not count as a first open: the grouping can still be changed and
    // there is nothing to calculate.
    EXPECT_TRUE(ws.flagChangeGrouping);
    EXPECT_FALSE(ws.bttnCalculateEnabled);
}

// A file that cannot be read is passed over: the open goes on, names every
// such file in one box at its end, and lists and analyses what was read.
TEST_F(OpenTest, FilesThatCannotBeReadArePassedOverInOneBox) {
    DocSpec a;
    a.stems = Stems(1, 2);
    DocSpec c;
    c.machineKey = "SE-OTHER";
    c.stems = Stems(100, 1);
    const std::string broken = Write("broken.hpr", "<?xml version=\"1.0\"?>\n<HarvestedProduction>\n<Machine>\n"
                                                   "<MachineKey>X</MachineKey>\n<Stem><StemDiameters></Machine>\n");
    // Two good stems, then one whose DBH is no number: the file fails part-way.
    DocSpec cut = c;
    cut.machineKey = "SE-CUT";
    cut.stems = Stems(200, 3);
    std::string cutText = HprDocument(cut);
    // Stems(200, 3) makes 202 the third key. All stems have the same DBH text, so the search for
    // it has to start from this stem.
    const size_t third = cutText.find("<StemKey>202<");
    cutText.replace(cutText.find("<DBH>250</DBH>", third), 14, "<DBH>25x</DBH>");
    const std::string partly = Write("partly.hpr", cutText);
    // The same machine's first two stems again, whole: read, not passed over as delivered before.
    DocSpec again = cut;
    // Stems 200 and 201 occur in partly.hpr as well. They count as new here only if the failed
    // file's stems were taken out again completely.
    again.stems = Stems(200, 2);
    const std::string whole = Doc("again.hpr", again);

    const std::vector<std::string> files = {Doc("a.hpr", a), broken, partly, Doc("c.hpr", c), whole};
    // Both ways of reading must give the same stems, order and messages, so one set of
    // expectations serves both. Each pass starts with an empty workspace.
    for (unsigned workers : {1U, 2U}) {  // read in turn, and read ahead
        SCOPED_TRACE(workers);
        RecordingUi rec;
        TWorkspace w{rec};
        w.lbledtStartH = "20";
        w.lbledtMinDia = "100";
        w.openWorkers = workers;
        w.bttnOpenClick(files);

        ASSERT_EQ(rec.messages.size(), 1u) << "one box for every file not read";
        EXPECT_EQ(rec.messages[0].kind, "error");
        EXPECT_EQ(rec.messages[0].text, w.lastError);
        // The error text gives the full path as it was passed in, while refusedFiles below holds
        // just the file name.
        EXPECT_EQ(w.lastError.rfind("Files that could not be read:\n" + broken, 0), 0u) << w.lastError;
        EXPECT_NE(w.lastError.find("line 5"), std::string::npos) << w.lastError;
        EXPECT_NE(w.lastError.find("\n" + partly), std::string::npos) << w.lastError;
        EXPECT_NE(w.lastError.find("25x"), std::string::npos) << w.lastError;
        std::vector<std::string> refused;
        for (const TRefusedFile& f : w.refusedFiles) refused.push_back(f.name);
        EXPECT_EQ(refused, (std::vector<std::string>{"broken.hpr", "partly.hpr"}));

        std::vector<int64_t> keys;
        for (const TStem& stem : w.hprData.stem) keys.push_back(stem.stemKey);
        // Stems 200 and 201 come last because they are from again.hpr, the fifth file, and not
        // from partly.hpr, the third.
        EXPECT_EQ(keys, (std::vector<int64_t>{1, 2, 100, 200, 201})) << "nothing of the failed files stays";
        // A leftover of partly.hpr would turn up here as stems met a second time.
        EXPECT_EQ(w.hprData.stemsDeliveredBefore, 0);
        EXPECT_EQ(w.GroupKeys(), (std::vector<std::string>{"SE-1234-56789", "SE-OTHER", "SE-CUT"}));
        // One block each for a.hpr, c.hpr and again.hpr; the two failed files write none.
        EXPECT_EQ(std::count_if(w.Memo1.begin(), w.Memo1.end(),
                                [](const std::string& l) { return l.rfind("MachineKey: ", 0) == 0; }),
                  3);
        EXPECT_TRUE(w.bttnCalculateEnabled);
        EXPECT_TRUE(w.bttnResetEnabled);
        EXPECT_FALSE(FlatSectionsOf(w.hprData.stem[0]).empty()) << "what was read is analysed";
        EXPECT_FALSE(rec.busyChanges.empty() || rec.busyChanges.back());
        // The two files that failed were announced too, so all five count.
        EXPECT_EQ(rec.progress.size(), 5u);
        EXPECT_TRUE(w.openStoppedAt.empty());

        w.bttnCalculateClick();
        // The calculation clears the error text left by the open.
        EXPECT_EQ(w.lastError, "");
        EXPECT_EQ(w.groupSummaries.size(), 3u);
    }
}

// Cancel ends the open before the next file; what was read is listed and
// analysed, and the files not read are named.
TEST_F(OpenTest, CancelKeepsWhatWasReadAndAnalysesIt) {
    class CancellingUi : public RecordingUi {
    public:
        // Turns true once the second file has been announced. The open finishes b.hpr and stops
        // before c.hpr, which is why 2 + 3 stems are expected.
        bool CancelRequested() override { return progress.size() >= 2; }
    } cancelling;
    TWorkspace w{cancelling};
    w.lbledtStartH = "20";
    w.lbledtMinDia = "100";
    DocSpec a, b, c;
    a.stems = Stems(1, 2);
    b.machineKey = "SE-OTHER";
    b.stems = Stems(10, 3);
    c.stems = Stems(100, 1);
    const std::vector<std::string> files = {Doc("a.hpr", a), Doc("b.hpr", b), Doc("c.hpr", c)};
    w.bttnOpenClick(files);

    // Cancelling is not an error: no box appears and lastError stays empty.
    EXPECT_TRUE(cancelling.messages.empty());
    EXPECT_TRUE(w.lastError.empty());
    EXPECT_TRUE(w.openCancelled);
    // The full path of the first file that was not read.
    EXPECT_EQ(w.openStoppedAt, files[2]);
    EXPECT_EQ(w.hprData.stem.size(), 5u) << "the file being read when Cancel came is finished";
    EXPECT_EQ(w.GroupKeys(), (std::vector<std::string>{"SE-1234-56789", "SE-OTHER"}));
    EXPECT_TRUE(w.bttnCalculateEnabled);
    EXPECT_FALSE(FlatSectionsOf(w.hprData.stem[0]).empty());
    // The file left out by the cancel is listed in the same place as files that were refused.
    ASSERT_EQ(w.refusedFiles.size(), 1u);
    EXPECT_EQ(w.refusedFiles[0].name, "c.hpr");
    w.bttnCalculateClick();
    EXPECT_EQ(w.groupSummaries.size(), 2u);

    // The next click that runs to its end forgets where the last one stopped.
    w.bttnOpenClick(std::vector<std::string>{});
    // An empty list is a click that runs to its end and renews this state, whereas std::nullopt
    // stands for a cancelled dialog and changes nothing.
    EXPECT_TRUE(w.openStoppedAt.empty());
    EXPECT_FALSE(w.openCancelled);
}

TEST_F(OpenTest, ReaderErrorNamesTheFileAndTheBadText) {
    DocSpec a;
    a.stems = Stems(1, 1);
    std::string text = HprDocument(a);
    text.replace(text.find("<DBH>250</DBH>"), 14, "<DBH>25x</DBH>");
    const std::string path = Write("baddbh.hpr", text);
    Open({path});
    // With a single failed file the text begins directly with its path, without the heading used
    // when two fail.
    EXPECT_EQ(ws.lastError.rfind(path, 0), 0u) << ws.lastError;
    EXPECT_NE(ws.lastError.find("25x"), std::string::npos) << ws.lastError;
}

TEST_F(OpenTest, MissingFileIsReportedByName) {
    // Only the path is formed and no file is written, so opening it has to fail.
    Open({dir.file("missing.hpr")});
    EXPECT_NE(ws.lastError.find("missing.hpr"), std::string::npos) << ws.lastError;
    EXPECT_TRUE(ws.hprData.stem.empty());
}

TEST_F(OpenTest, TextAfterANulCharacterIsNotParsed) {
    DocSpec a;
    a.stems = Stems(1, 1);
    std::string text = HprDocument(a);
    // The NUL is built as a one-character string, since a literal starting with it would end there
    // when converted and add nothing.
    text += std::string(1, '\0') + "<<< not xml";
    Open({Write("nul.hpr", text)});
    EXPECT_EQ(ws.lastError, "");
    EXPECT_EQ(ws.hprData.stem.size(), 1u);
}

// A later click analyses the stems it adds; the stems of earlier clicks again
// only when a setting that takes effect at open changed since, as one click
// of every file would.
TEST_F(OpenTest, LaterClicksAddStemsAndAnalyseAllAgainOnlyAfterAChangedSetting) {
    ws.lbledtStartH = "20";
    ws.lbledtMinDia = "100";
    DocSpec a;
    a.stems = Stems(1, 1);
    const std::string aPath = Doc("a.hpr", a);
    Open({aPath});
    ASSERT_EQ(ws.hprData.stem[0].FlatTriangleArea, 1425.0f);

    DocSpec b;
    b.machineKey = "AB1234CD";
    b.stems = Stems(2, 1);
    const std::string bPath = Doc("b.hpr", b);
    // The second file repeats stem 1 under another file name, so it is the stem key that decides
    // what counts as already read.
    Open({bPath, Doc("a-again.hpr", a)});
    ASSERT_EQ(ws.lastError, "");
    EXPECT_EQ(ws.hprData.stem.size(), 2u) << "a stem key met again is not stored twice";
    EXPECT_EQ(ws.hprData.stem[0].stemDiam, ws.hprData.stem[0].stemDiam_Avrg);
    EXPECT_EQ(ws.hprData.stem[0].FlatTriangleArea, 1425.0f);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"SE-1234-56789", "AB1234CD"}));
    // a-again.hpr adds no stem but still gets its log block, which makes two blocks for this
    // click.
    EXPECT_EQ(MemoLinesStartingWith("MachineKey: ").size(), 2u) << "the log shows this click's files only";
    EXPECT_EQ(MemoLinesStartingWith("Diff DBH vs DiaVector[12]").size(), 2u) << "and every stem's check";

    // The new minimum lies above the 286 run of the default diameters, so the area of the first
    // stem can no longer be 1425.
    ws.lbledtMinDia = "290";
    DocSpec c;
    c.machineKey = "CD5678EF";
    c.stems = Stems(3, 1);
    const std::string cPath = Doc("c.hpr", c);
    Open({cPath});
    // The yardstick: the same three files opened in one click with the new setting. Three clicks
    // with a change in between must end with the same values.
    TCollectingUserInterface onceUi;
    TWorkspace once(onceUi);
    once.lbledtStartH = "20";
    once.lbledtMinDia = "290";
    once.bttnOpenClick(std::vector<std::string>{aPath, bPath, cPath});
    ASSERT_EQ(ws.hprData.stem.size(), 3u);
    // Rules out that stem 1 kept the result of the first click.
    EXPECT_NE(ws.hprData.stem[0].FlatTriangleArea, 1425.0f);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(ws.hprData.stem[k].FlatTriangleArea, once.hprData.stem[k].FlatTriangleArea) << k;
        EXPECT_EQ(ws.hprData.stem[k].SumLength, once.hprData.stem[k].SumLength) << k;
    }
    EXPECT_EQ(MemoLinesStartingWith("Diff DBH vs DiaVector[12]").size(), 3u);
}

// ---- real production files ------------------------------------------------------

TEST_F(OpenTest, RealFileWithDiameterProfiles) {
    const std::string path = RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");
    Open({path});
    ASSERT_EQ(ws.lastError, "");
    ASSERT_EQ(ws.hprData.stem.size(), 37u);
    const TStem& first = ws.hprData.stem[0];
    // The figures below are pinned to this one file and compared exactly, so even a reordering of
    // float arithmetic in the analysis can show up here.
    EXPECT_EQ(first.stemKey, 2008800);
    EXPECT_EQ(first.stemDiam.size(), 179u);
    EXPECT_EQ(first.SumLength, 1300);
    EXPECT_EQ(FlatSectionsOf(first).size(), 21u);
    EXPECT_EQ(first.FlatTriangleArea, 14426.189453125f);
    EXPECT_EQ(ws.hprData.stem[15].FlatTriangleArea, 135491.34375f);
    // A stem may end with no flat area at all and still be kept in the list.
    EXPECT_EQ(ws.hprData.stem[33].FlatTriangleArea, 0.0f);

    EXPECT_EQ(ws.sgDataTriangle.LastUsedRow(), 9);
    EXPECT_EQ(ws.sgDataTriangle.Row(1),
              (std::vector<std::string>{"2008800", "400", "284", "460", "283", "290.666656494141", "-0.0166666675359011",
                                        "500", "0.833343505859375", "208.335876464844", "", ""}));
    // 37 stems, so the highest index is 36.
    EXPECT_EQ(ws.UpDown1.max, 36);

    EXPECT_EQ(MemoLinesStartingWith("StemKey "),
              (std::vector<std::string>{"StemKey 2009100; DBH=374; DiaVector[12]=369"}));
    EXPECT_EQ(MemoLinesStartingWith("MachineKey: "),
              (std::vector<std::string>{"MachineKey: 731fcc0b022841534230ca5c056807f2"}));
    EXPECT_EQ(MemoLinesStartingWith("Sista "),
              (std::vector<std::string>{"Sista avverknignstidpunkt: 2024-01-17T11:33:41.9700227+01:00"}));
    ASSERT_EQ(ws.groups.size(), 1u);
    EXPECT_EQ(ws.groups[0].text, ws.hprData.machineManufacturer + " " + ws.hprData.machineModel +
                                                      " / " + ws.hprData.machineUserID);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OpenTest, RealFilesWithoutDiameterProfilesAreRefused) {
    const std::vector<std::string> names = {"HPR_V0306_TimberMaticH_021015_20241119.hpr",
                                            "HPR_V0201_MaxiXplorer_0310_20170309.hpr"};
    // The two refused files come before the good one, and its 37 stems must still arrive.
    Open({RealFile(names[0]), RealFile(names[1]), RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr")});
    ASSERT_EQ(ws.lastError, "");
    // Files without diameters get one warning each, unlike unreadable files, which share a single
    // box.
    ASSERT_EQ(ui.messages.size(), 2u);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ui.messages[i].kind, "warning");
        EXPECT_EQ(ui.messages[i].text, "File not read. File with stems does not include diameter vector: " + names[i]);
    }
    EXPECT_EQ(ws.hprData.stem.size(), 37u);
}

TEST_F(OpenTest, RealFileInWeekGrouping) {
    testsupport::ScopedTZ tz("Europe/Stockholm");
    ws.RadioGroup1Click(TGrouping::Week);
    Open({RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr")});
    ASSERT_EQ(ws.lastError, "");
    // 17 January 2024, the date this file reports in its log block, lies in ISO week 3.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"2024 V. 3"}));
}

TEST_F(OpenTest, GroupListClickCopiesChecksAndRunsTheCalculation) {
    Open({RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr")});
    ASSERT_EQ(ws.lastError, "");
    ws.CheckListBoxMachineNameClick();
    const int rowsChecked = ws.sgData.LastUsedRow();
    EXPECT_GT(rowsChecked, 0) << "the calculation ran";
    const size_t pointsChecked = ws.Series("Series3").Points().size();
    // Without points here, the zero expected after unticking would prove nothing.
    ASSERT_GT(pointsChecked, 0u);

    ws.groups[0].ticked = false;
    // Changing the tick alone does not calculate; the click takes over the ticks and redraws the
    // series.
    ws.CheckListBoxMachineNameClick();
    EXPECT_FALSE(ws.groups[0].ticked);
    EXPECT_EQ(ws.Series("Series3").Points().size(), 0u) << "the unchecked machine's stems are left out";
}

}  // namespace
