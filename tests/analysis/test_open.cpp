#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/OpenText.h"
#include "analysis/Workspace.h"

namespace {

using testsupport::RealFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// ---- small production documents ---------------------------------------------

struct StemSpec {
    int64_t key = 1;
    std::vector<int> diams = {300, 298, 296, 296, 296, 296, 290, 288, 286, 286, 286, 286, 280, 278, 276, 274};
    bool withDiameters = true;
    std::string processCat = "SingleTreeProcessing";
    std::string harvestDate = "2024-02-14T09:00:00+01:00";
};

struct DocSpec {
    std::string machineKey = "SE-1234-56789";
    std::string userId = "H1";
    std::string maker = "Maker";
    std::string model = "M1";
    std::string creationDate = "2024-02-14T10:00:00+01:00";
    std::string contact = "<ContactInformation />";
    std::vector<StemSpec> stems;
};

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
        for (size_t k = 0; k < s.diams.size(); ++k)
            x += "<DiameterValue diameterPosition=\"" + std::to_string(10 * k) +
                 "\" diameterMeasurementCategory=\"Average\">" + std::to_string(s.diams[k]) + "</DiameterValue>";
        x += "</StemDiameters>";
    }
    x += "<Log><LogKey>1</LogKey><ProductKey>3</ProductKey>"
         "<LogVolume logVolumeCategory=\"m3sub\">0.125</LogVolume></Log>"
         "</SingleTreeProcessedStem></Stem>\n";
    return x;
}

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

std::vector<StemSpec> Stems(int64_t firstKey, int count) {
    std::vector<StemSpec> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)].key = firstKey + i;
    return out;
}

// Records the wait state and the progress calls as well as the boxes.
class RecordingUi : public TCollectingUserInterface {
public:
    void SetBusy(bool busy) override { busyChanges.push_back(busy); }
    void Progress(int index, int count, const std::string& path) override {
        progress.push_back(std::to_string(index) + "/" + std::to_string(count) + " " + path);
    }
    std::vector<bool> busyChanges;
    std::vector<std::string> progress;
};

class OpenTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingUi ui;
    TWorkspace ws{ui};

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir.file(name);
        WriteFile(path, text);
        return path;
    }
    std::string Doc(const std::string& name, const DocSpec& d) { return Write(name, HprDocument(d)); }
    void Open(std::vector<std::string> files) { ws.bttnOpenClick(std::move(files)); }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& item : ws.CheckListBoxMachine) keys.push_back(item.text);
        return keys;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& item : ws.CheckListBoxMachineName) names.push_back(item.text);
        return names;
    }
    std::vector<std::string> MemoLinesStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : ws.Memo1)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    bool BusyBalanced() const {
        int depth = 0;
        for (bool b : ui.busyChanges) depth += b ? 1 : -1;
        return depth == 0 && (ui.busyChanges.empty() || !ui.busyChanges.back());
    }
};

TEST_F(OpenTest, HarvesterGroupingLogsEachFileAndKeepsOneEntryPerMachine) {
    DocSpec a;
    a.stems = Stems(100, 2);
    DocSpec b = a;
    b.stems = Stems(200, 3);
    DocSpec c;
    c.machineKey = "AB1234CD";
    c.userId = "H2";
    c.model = "M2";
    c.stems = Stems(300, 1);
    Open({Doc("a.hpr", a), Doc("b.hpr", b), Doc("c.hpr", c)});

    ASSERT_EQ(ws.lastError, "");
    EXPECT_EQ(ws.hprData.stem.size(), 6u);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"SE-1234-56789", "AB1234CD"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Maker M1 / H1", "Maker M2 / H2"}));
    EXPECT_EQ(ws.strListMchnKey, Keys());
    for (const auto& item : ws.CheckListBoxMachineName) EXPECT_TRUE(item.checked);
    for (const auto& item : ws.CheckListBoxMachine) EXPECT_TRUE(item.checked);
    EXPECT_EQ(MemoLinesStartingWith("Antal stam: "),
              (std::vector<std::string>{"Antal stam: 2", "Antal stam: 5", "Antal stam: 6"}));

    const std::vector<std::string> firstBlock(ws.Memo1.begin(), ws.Memo1.begin() + 12);
    EXPECT_EQ(firstBlock, (std::vector<std::string>{"MachineKey: SE-1234-56789", "Manufacturer: Maker",
                                                    "MachineModel: M1", "Head model: Head 9", "MachineUserID: H1",
                                                    "Version: App 1.0",
                                                    "Sista avverknignstidpunkt: 2024-02-14T10:00:00+01:00",
                                                    "Antal stam: 2", "a.hpr", "", std::string(50, '*'), ""}));
    EXPECT_TRUE(ws.bttnCalculateEnabled);
    EXPECT_TRUE(ws.bttnResetEnabled);
    EXPECT_FALSE(ws.flagChangeGrouping);
    EXPECT_TRUE(BusyBalanced());
    EXPECT_EQ(ui.progress.size(), 3u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OpenTest, FirstOccurrenceOfAKeySurvivesAndChecksAreRenewedByListedFiles) {
    const auto doc = [&](const std::string& key, const std::string& user, int64_t firstKey) {
        DocSpec d;
        d.machineKey = key;
        d.userId = user;
        d.stems = Stems(firstKey, 1);
        return Doc(key + user + ".hpr", d);
    };
    Open({doc("A", "H1", 10), doc("B", "H2", 20), doc("A", "H9", 30), doc("C", "H3", 40), doc("B", "H8", 50)});
    ASSERT_EQ(ws.lastError, "");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Maker M1 / H1", "Maker M1 / H2", "Maker M1 / H3"}));
    EXPECT_EQ(ws.strListMchnKey, Keys());

    // A click whose only file is refused lists nothing and leaves the checks.
    ws.CheckListBoxMachineName[1].checked = ws.CheckListBoxMachine[1].checked = false;
    DocSpec bare;
    bare.stems = Stems(60, 1);
    bare.stems[0].withDiameters = false;
    Open({Doc("bare.hpr", bare)});
    EXPECT_FALSE(ws.CheckListBoxMachineName[1].checked);
    EXPECT_EQ(ws.strListMchnKey, Keys());

    Open({doc("D", "H4", 70)});
    EXPECT_EQ(Keys(), (std::vector<std::string>{"A", "B", "C", "D"}));
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(ws.CheckListBoxMachineName[i].checked && ws.CheckListBoxMachine[i].checked);
}

TEST_F(OpenTest, OpenEndsWithTheFlatSectionsOfEveryStem) {
    ws.lbledtStartH = "20";
    ws.lbledtMinDia = "100";
    DocSpec a;
    a.stems = Stems(7, 2);
    Open({Doc("a.hpr", a)});
    ASSERT_EQ(ws.lastError, "");
    for (const auto& stem : ws.hprData.stem) {
        EXPECT_EQ(stem.FlatTriangleArea, 1425.0f);
        EXPECT_EQ(stem.SumLength, 140);
        EXPECT_EQ(stem.stemDiam, stem.stemDiam_Avrg);
    }
    EXPECT_EQ(ws.sgDataTriangle.Cell(0, 1), "7");
    EXPECT_EQ(ws.sgDataTriangle.Cell(9, 2), "675");
    EXPECT_EQ(ws.UpDown1.max, 1);
}

TEST_F(OpenTest, WeekGroupingUsesCalendarYearAndIsoWeek) {
    testsupport::ScopedTZ tz("Europe/Stockholm");
    ws.RadioGroup1Click(1);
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
    EXPECT_EQ(Keys(), (std::vector<std::string>{"2021 V. 53", "2024 V. 7", "2024 V. 8"}));
    EXPECT_EQ(Names(), Keys());
    EXPECT_EQ(ws.strListMchnKey, Keys());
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
    for (size_t i = 0; i < std::size(cases); ++i) {
        DocSpec d;
        d.machineKey = "M" + std::to_string(i);
        d.stems = Stems(static_cast<int>(i) + 1, 1);
        const std::string text = cases[i].document ? HprDocument(d) : "<notes>nothing to see</notes>";
        files.push_back(Write(cases[i].name, cases[i].gzip ? testsupport::Gzip(text) : text));
        if (cases[i].document) expectedKeys.push_back(static_cast<int64_t>(i) + 1);
    }
    Open(files);
    ASSERT_EQ(ws.lastError, "");
    std::vector<int64_t> keys;
    for (const auto& stem : ws.hprData.stem) keys.push_back(stem.stemKey);
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_EQ(MemoLinesStartingWith("packed.hpr.gz").size(), 1u);
    EXPECT_EQ(MemoLinesStartingWith("Not read: notes").size(), 2u);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Not read, not a production or control-measurement file: notes.txt, notes.gz.");
    EXPECT_EQ(ws.openSummary.rfind(
                  "10 files chosen, 8 read. Not a production or control-measurement file: notes.txt, notes.gz.", 0),
              0u)
        << ws.openSummary;
}

TEST_F(OpenTest, EmptyContactInformationIsRepairedInAnyCase) {
    for (const char* contact : {"<ContactInformation />", "<contactinformation/>", "<CONTACTINFORMATION />"}) {
        TCollectingUserInterface quiet;
        TWorkspace fresh(quiet);
        DocSpec d;
        d.contact = contact;
        d.stems = Stems(1, 1);
        fresh.bttnOpenClick(std::vector<std::string>{Doc("c.hpr", d)});
        ASSERT_EQ(fresh.lastError, "") << contact;
        ASSERT_EQ(fresh.hprData.opDef.size(), 1u) << contact;
        EXPECT_EQ(fresh.hprData.opDef[0].opName, "-") << contact;
    }
}

TEST(RepairContactInformation, ReplacesBothSpellingsOnly) {
    const std::string repaired = "<ContactInformation> <FirstName>-</FirstName> </ContactInformation>";
    const std::string text = "<a><ContactInformation/><contactINFORMATION /><ContactInformation  />"
                             "<ContactInformation>x</ContactInformation><CONTACTInformation/>";
    const std::string want = "<a>" + repaired + repaired + "<ContactInformation  /><ContactInformation>x"
                             "</ContactInformation>" + repaired;
    for (size_t room : {size_t{0}, size_t{1000}}) {  // a new buffer, or the text's own
        std::string t = text;
        t.reserve(t.size() + room);
        EXPECT_TRUE(RepairContactInformation(t));
        EXPECT_EQ(t, want) << room;
    }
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
    Open({Doc("bare.hpr", bare), Doc("good.hpr", good)});
    ASSERT_EQ(ws.lastError, "");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, "warning");
    EXPECT_EQ(ui.messages[0].text, "File not read. File with stems does not include diameter vector: bare.hpr");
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
    EXPECT_EQ(ws.hprData.machineKey, "HEADER-ONLY");
    EXPECT_TRUE(ws.CheckListBoxMachine.empty());
    EXPECT_TRUE(MemoLinesStartingWith("MachineKey").empty());
    EXPECT_TRUE(ws.bttnCalculateEnabled) << "even without stems";
    EXPECT_FALSE(ws.bttnResetEnabled);
    EXPECT_EQ(ws.UpDown1.max, -1);
    EXPECT_EQ(ws.Memo1, (std::vector<std::string>{"Stems error sorting diameter vector:"}));
}

TEST_F(OpenTest, ShareOfStemsWithoutDiameterVectorRoundsHalfToEven) {
    struct Case {
        int without;
        const char* want;
    };
    for (const Case& c : {Case{1, "12% of single tree processed stems without diameter vector"},
                          Case{3, "38% of single tree processed stems without diameter vector"}}) {
        TCollectingUserInterface quiet;
        TWorkspace fresh(quiet);
        DocSpec d;
        d.stems = Stems(1, 8);
        for (int i = 0; i < c.without; ++i) d.stems[static_cast<size_t>(i) + 1].withDiameters = false;
        d.stems[7].processCat = "MultiTreeProcessing";  // counts among all stems, not as one without vector
        d.stems[7].withDiameters = false;
        fresh.bttnOpenClick(std::vector<std::string>{Doc("p.hpr", d)});
        ASSERT_EQ(fresh.lastError, "");
        ASSERT_EQ(fresh.hprData.stem.size(), 8u);
        ASSERT_EQ(quiet.messages.size(), 1u);
        EXPECT_EQ(quiet.messages[0].kind, "message");
        EXPECT_EQ(quiet.messages[0].text, c.want);
    }
}

TEST_F(OpenTest, EmptyHarvestDateTakesTheFirstCreationDate) {
    DocSpec a;
    a.creationDate = "2024-03-01T10:00:00+01:00";
    a.stems = Stems(1, 1);
    a.stems[0].harvestDate.clear();
    DocSpec b = a;
    b.creationDate = "2024-04-01T10:00:00+01:00";
    b.stems = Stems(2, 1);
    b.stems[0].harvestDate.clear();
    Open({Doc("a.hpr", a), Doc("b.hpr", b)});
    ASSERT_EQ(ws.lastError, "");
    EXPECT_EQ(ws.hprData.stem[0].harvDate, "2024-03-01T10:00:00+01:00");
    EXPECT_EQ(ws.hprData.stem[1].harvDate, "2024-03-01T10:00:00+01:00");
}

TEST_F(OpenTest, CancelledDialogClearsLogAndKeyListButKeepsTheData) {
    DocSpec a;
    a.stems = Stems(1, 2);
    Open({Doc("a.hpr", a)});
    ws.chkbxSpecies = {false, true, false};
    const size_t busyBefore = ui.busyChanges.size();
    ws.bttnOpenClick(std::nullopt);
    EXPECT_TRUE(ws.Memo1.empty());
    EXPECT_TRUE(ws.strListMchnKey.empty());
    EXPECT_EQ(ws.chkbxSpecies, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(ws.hprData.stem.size(), 2u);
    EXPECT_EQ(ws.CheckListBoxMachine.size(), 1u);
    EXPECT_EQ(ui.busyChanges.size(), busyBefore) << "a cancelled dialog shows no wait cursor";
}

TEST_F(OpenTest, CancelledFirstDialogLeavesGroupingOpen) {
    ws.bttnOpenClick(std::nullopt);
    EXPECT_TRUE(ws.flagChangeGrouping);
    EXPECT_FALSE(ws.bttnCalculateEnabled);
}

TEST_F(OpenTest, FailingFileEndsTheClickAndKeepsEarlierFiles) {
    ws.lbledtStartH = "20";
    ws.lbledtMinDia = "100";
    DocSpec a;
    a.stems = Stems(1, 2);
    DocSpec c;
    c.stems = Stems(100, 1);
    const std::string bad = Write("broken.hpr", "<?xml version=\"1.0\"?>\n<HarvestedProduction>\n<Machine>\n"
                                                "<MachineKey>X</MachineKey>\n<Stem><StemDiameters></Machine>\n");
    Open({Doc("a.hpr", a), bad, Doc("c.hpr", c)});

    ASSERT_FALSE(ws.lastError.empty());
    EXPECT_NE(ws.lastError.find(bad), std::string::npos) << ws.lastError;
    EXPECT_NE(ws.lastError.find("line 5"), std::string::npos) << ws.lastError;
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, "error");
    EXPECT_EQ(ui.messages[0].text, ws.lastError);
    EXPECT_EQ(ws.hprData.stem.size(), 2u) << "the earlier file stays, the later one is not read";
    EXPECT_TRUE(ws.strListMchnKey.empty());
    EXPECT_EQ(ws.CheckListBoxMachine.size(), 1u);
    EXPECT_FALSE(ws.bttnCalculateEnabled) << "buttons keep their state";
    EXPECT_FALSE(ws.bttnResetEnabled);
    EXPECT_TRUE(ws.hprData.stem[0].FlatSections.empty()) << "no flat sections for this click";
    EXPECT_TRUE(BusyBalanced());
    EXPECT_EQ(ui.progress.size(), 2u);
    EXPECT_EQ(ws.openStoppedAt, bad);
    EXPECT_FALSE(ws.openCancelled);
}

// Cancel ends the click before the next file as an error there would, but
// with nothing to show; the workspace names the file it stopped at.
TEST_F(OpenTest, CancelStopsBeforeTheNextFileWithoutAnError) {
    class CancellingUi : public RecordingUi {
    public:
        bool CancelRequested() override { return progress.size() >= 2; }
    } cancelling;
    TWorkspace w{cancelling};
    DocSpec a, b, c;
    a.stems = Stems(1, 2);
    b.machineKey = "SE-OTHER";
    b.stems = Stems(10, 3);
    c.stems = Stems(100, 1);
    const std::vector<std::string> files = {Doc("a.hpr", a), Doc("b.hpr", b), Doc("c.hpr", c)};
    w.bttnOpenClick(files);

    EXPECT_TRUE(cancelling.messages.empty());
    EXPECT_TRUE(w.lastError.empty());
    EXPECT_TRUE(w.openCancelled);
    EXPECT_EQ(w.openStoppedAt, files[2]);
    EXPECT_EQ(w.hprData.stem.size(), 5u) << "the file being read when Cancel came is finished";
    EXPECT_TRUE(w.strListMchnKey.empty());
    EXPECT_EQ(w.CheckListBoxMachine.size(), 2u);
    EXPECT_FALSE(w.bttnCalculateEnabled) << "buttons keep their state";
    EXPECT_TRUE(w.hprData.stem[0].FlatSections.empty()) << "no flat sections for this click";

    // The next click that runs to its end forgets where the last one stopped.
    w.bttnOpenClick(std::vector<std::string>{});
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
    EXPECT_EQ(ws.lastError.rfind(path, 0), 0u) << ws.lastError;
    EXPECT_NE(ws.lastError.find("25x"), std::string::npos) << ws.lastError;
}

TEST_F(OpenTest, MissingFileIsReportedByName) {
    Open({dir.file("missing.hpr")});
    EXPECT_NE(ws.lastError.find("missing.hpr"), std::string::npos) << ws.lastError;
    EXPECT_TRUE(ws.hprData.stem.empty());
}

TEST_F(OpenTest, TextAfterANulCharacterIsNotParsed) {
    DocSpec a;
    a.stems = Stems(1, 1);
    std::string text = HprDocument(a);
    text += std::string(1, '\0') + "<<< not xml";
    Open({Write("nul.hpr", text)});
    EXPECT_EQ(ws.lastError, "");
    EXPECT_EQ(ws.hprData.stem.size(), 1u);
}

TEST_F(OpenTest, LaterClicksAddStemsAndRefreshEveryWorkingVector) {
    ws.lbledtStartH = "20";
    ws.lbledtMinDia = "100";
    DocSpec a;
    a.stems = Stems(1, 1);
    Open({Doc("a.hpr", a)});
    ASSERT_EQ(ws.hprData.stem[0].FlatTriangleArea, 1425.0f);
    ws.hprData.stem[0].stemDiam.assign(16, 500);  // anything but the measured vector

    DocSpec b;
    b.machineKey = "AB1234CD";
    b.stems = Stems(2, 1);
    Open({Doc("b.hpr", b), Doc("a-again.hpr", a)});
    ASSERT_EQ(ws.lastError, "");
    EXPECT_EQ(ws.hprData.stem.size(), 2u) << "a stem key met again is not stored twice";
    EXPECT_EQ(ws.hprData.stem[0].stemDiam, ws.hprData.stem[0].stemDiam_Avrg);
    EXPECT_EQ(ws.hprData.stem[0].FlatTriangleArea, 1425.0f);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"SE-1234-56789", "AB1234CD"}));
    EXPECT_EQ(ws.strListMchnKey, Keys());
    EXPECT_EQ(MemoLinesStartingWith("MachineKey: ").size(), 2u) << "the log shows this click's files only";
}

// ---- real production files ------------------------------------------------------

TEST_F(OpenTest, RealFileWithDiameterProfiles) {
    const std::string path = RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");
    Open({path});
    ASSERT_EQ(ws.lastError, "");
    ASSERT_EQ(ws.hprData.stem.size(), 37u);
    const TStem& first = ws.hprData.stem[0];
    EXPECT_EQ(first.stemKey, 2008800);
    EXPECT_EQ(first.stemDiam.size(), 179u);
    EXPECT_EQ(first.SumLength, 1300);
    EXPECT_EQ(first.FlatSections.size(), 21u);
    EXPECT_EQ(first.FlatTriangleArea, 14426.189453125f);
    EXPECT_EQ(ws.hprData.stem[15].FlatTriangleArea, 135491.34375f);
    EXPECT_EQ(ws.hprData.stem[33].FlatTriangleArea, 0.0f);

    EXPECT_EQ(ws.sgDataTriangle.LastUsedRow(), 9);
    EXPECT_EQ(ws.sgDataTriangle.Row(1),
              (std::vector<std::string>{"2008800", "400", "284", "460", "283", "290.666656494141", "-0.0166666675359011",
                                        "500", "0.833343505859375", "208.335876464844", "", ""}));
    EXPECT_EQ(ws.UpDown1.max, 36);

    EXPECT_EQ(MemoLinesStartingWith("StemKey "),
              (std::vector<std::string>{"StemKey 2009100; DBH=374; DiaVector[12]=369"}));
    EXPECT_EQ(MemoLinesStartingWith("MachineKey: "),
              (std::vector<std::string>{"MachineKey: 731fcc0b022841534230ca5c056807f2"}));
    EXPECT_EQ(MemoLinesStartingWith("Sista "),
              (std::vector<std::string>{"Sista avverknignstidpunkt: 2024-01-17T11:33:41.9700227+01:00"}));
    ASSERT_EQ(ws.CheckListBoxMachineName.size(), 1u);
    EXPECT_EQ(ws.CheckListBoxMachineName[0].text, ws.hprData.machineManufacturer + " " + ws.hprData.machineModel +
                                                      " / " + ws.hprData.machineUserID);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OpenTest, RealFilesWithoutDiameterProfilesAreRefused) {
    const std::vector<std::string> names = {"HPR_V0306_TimberMaticH_021015_20241119.hpr",
                                            "HPR_V0201_MaxiXplorer_0310_20170309.hpr"};
    Open({RealFile(names[0]), RealFile(names[1]), RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr")});
    ASSERT_EQ(ws.lastError, "");
    ASSERT_EQ(ui.messages.size(), 2u);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ui.messages[i].kind, "warning");
        EXPECT_EQ(ui.messages[i].text, "File not read. File with stems does not include diameter vector: " + names[i]);
    }
    EXPECT_EQ(ws.hprData.stem.size(), 37u);
}

TEST_F(OpenTest, RealFileInWeekGrouping) {
    testsupport::ScopedTZ tz("Europe/Stockholm");
    ws.RadioGroup1Click(1);
    Open({RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr")});
    ASSERT_EQ(ws.lastError, "");
    EXPECT_EQ(Keys(), (std::vector<std::string>{"2024 V. 3"}));
}

TEST_F(OpenTest, GroupListClickCopiesChecksAndRunsTheCalculation) {
    Open({RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr")});
    ASSERT_EQ(ws.lastError, "");
    ws.CheckListBoxMachineNameClick();
    const int rowsChecked = ws.sgData.LastUsedRow();
    EXPECT_GT(rowsChecked, 0) << "the calculation ran";
    const size_t pointsChecked = ws.Series("Series3").Points().size();
    ASSERT_GT(pointsChecked, 0u);

    ws.CheckListBoxMachineName[0].checked = false;
    ws.CheckListBoxMachineNameClick();
    EXPECT_FALSE(ws.CheckListBoxMachine[0].checked);
    EXPECT_EQ(ws.Series("Series3").Points().size(), 0u) << "the unchecked machine's stems are left out";
}

}  // namespace
