/*
 * Opens and reads the same input serially and in parallel and demands the same result, so the
 * serial way is the reference throughout. The OpenParallel tests drive a whole workspace with 1, 2
 * and 4 workers and compare its data, fields, log, groups, messages and error as text. The
 * OpenSplit tests mostly go one level down and compare one text read whole with the same text read
 * in 2, 3 and 4 parts. Input comes from samples, real files, a generator program and edits of its
 * output. Each run starts from fresh data, because stems met before are passed over and would
 * change the next result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/Workspace.h"
#include "cli/HprDataJson.h"
#include "cli/WorkspaceJson.h"
#include "hpr/ProductionText.h"
#include "hpr/ReadAhead.h"
#include "hpr/SplitRead.h"
#include "hpr/TextDecode.h"
#include "hpr/XmlSeqParser.h"
#include "hpr/ReadHpr.h"

namespace {

using testsupport::ReadFile;
using testsupport::RealFile;
using testsupport::TempDir;

// Everything an open leaves behind that a user or a later step sees.
struct TOpenOutcome {
    std::string data;
    std::string fields;  // the window's state, the per-file account with its felled stems among it
    // Groups and message boxes are flattened to text, a group with " +" or " -" for its tick and a
    // box as "kind: text", so a plain comparison covers them and a failure is readable.
    std::vector<std::string> memo, groups, boxes;
    std::string error;
    int stemsWithoutDiameters = 0;
};

// Performs one open in a workspace of its own and takes down the outcome. The settings have to be
// in place before the click, which does the reading. The user interface is declared first and
// therefore outlives the workspace that was given it.
TOpenOutcome OpenWith(const std::vector<std::string>& files, unsigned workers, int grouping) {
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.openWorkers = workers;
    ws.openSplitBytes = 1;  // a file opened alone is read in parts whatever its size
    ws.grouping = static_cast<TGrouping>(grouping);
    ws.bttnOpenClick(files);
    TOpenOutcome out;
    TJsonWriter json;
    WriteHprData(json, ws.hprData, true);
    out.data = json.str();
    TJsonWriter fields;
    // WriteWorkspaceFields writes members only, so the enclosing object is opened and closed here.
    fields.BeginObject();
    WriteWorkspaceFields(fields, ws);
    fields.EndObject();
    out.fields = fields.str();
    out.memo = ws.Memo1;
    for (const TGroup& group : ws.groups) out.groups.push_back(group.text + (group.ticked ? " +" : " -"));
    for (const auto& m : ui.messages) out.boxes.push_back(m.kind + ": " + m.text);
    out.error = ws.lastError;
    out.stemsWithoutDiameters = ws.nStemsWithoutDiamVector;
    return out;
}

// Opens with one worker, the reference, and with several.
void ExpectSameOpen(const std::vector<std::string>& files, const std::string& name) {
    for (int grouping : {0, 1}) {
        const TOpenOutcome serial = OpenWith(files, 1, grouping);
        for (unsigned workers : {2U, 4U}) {
            const TOpenOutcome parallel = OpenWith(files, workers, grouping);
            const std::string where = name + ", " + std::to_string(workers) + " workers, grouping " + std::to_string(grouping);
            EXPECT_EQ(parallel.data, serial.data) << where;
            EXPECT_EQ(parallel.fields, serial.fields) << where;
            EXPECT_EQ(parallel.memo, serial.memo) << where;
            EXPECT_EQ(parallel.groups, serial.groups) << where;
            EXPECT_EQ(parallel.boxes, serial.boxes) << where;
            EXPECT_EQ(parallel.error, serial.error) << where;
            EXPECT_EQ(parallel.stemsWithoutDiameters, serial.stemsWithoutDiameters) << where;
        }
    }
}

// Runs the generator through the shell and returns the files it made, one or several depending on
// whether the options made it write a file or a directory. A failed command is recorded as a test
// failure but does not stop the caller, since a function with a return value cannot use the ASSERT
// macros.
std::vector<std::string> Generate(const TempDir& dir, const std::string& name, const std::string& options) {
    const std::string out = dir.file(name);
    const std::string command = std::string(HPR_GENERATOR) + " --quiet --out " + out + " " + options;
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    std::vector<std::string> files;
    if (std::filesystem::is_directory(out)) {
        for (const auto& e : std::filesystem::directory_iterator(out)) files.push_back(e.path().string());
        // The order of a directory listing is unspecified. Sorting makes indexes such as first[1]
        // mean the same file on every run and fixes the order of opening.
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(out);
    }
    return files;
}

// `a` is a copy, so the caller's list stays as it was and can be joined again.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(OpenParallel, SamplesAndRealFilesAsTheSerialOpen) {
    const std::string samples = HPR_SAMPLES_DIR;
    const std::vector<std::string> sampleFiles = {samples + "/good-head_2024-03-08.hpr",
                                                  samples + "/good-head_2024-03-15_faults.hpr",
                                                  samples + "/poor-head_2024-03-08.hpr"};
    ExpectSameOpen(sampleFiles, "samples");
    std::vector<std::string> real;
    for (const char* name : {"HPR_V0201_MaxiXplorer_0310_20170309.hpr", "HPR_V0302_TimberMaticH_020513_20240117.hpr",
                             "HPR_V0303_MaxiXplorer_0324_20220424.hpr", "HPR_V0306_TimberMaticH_021015_20241119.hpr",
                             "HQC_V0201_Vimek_ForesterH70.hqc"})
        real.push_back(RealFile(name));
    ExpectSameOpen(real, "real files");
    // The same files twice: every stem of the second round is met before.
    ExpectSameOpen(Join(real, Join(sampleFiles, real)), "real files and samples twice");
}

// The open tells which files it read in turn instead of ahead, and why.
TEST(OpenParallel, FilesReadInTurnAreNamedWithTheReason) {
    const std::string profiles = RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    // More than one worker is needed here, as the test is about files that would otherwise be read
    // ahead.
    ws.openWorkers = 2;
    // The second copy holds only stem keys the first has already brought, so it alone must be
    // listed, with its name and the key that caused it.
    ws.bttnOpenClick(std::vector<std::string>{profiles, profiles});
    ASSERT_EQ(ws.openInTurn.size(), 1u);
    EXPECT_EQ(ws.openInTurn[0].rfind("HPR_V0302_TimberMaticH_020513_20240117.hpr: stem key ", 0), 0u) << ws.openInTurn[0];
    EXPECT_NE(ws.openInTurn[0].find("was met before"), std::string::npos) << ws.openInTurn[0];
    // The same workspace is used again on purpose: an entry left from the click before would make
    // the list non-empty.
    ws.bttnOpenClick(std::vector<std::string>{RealFile("HPR_V0306_TimberMaticH_021015_20241119.hpr")});
    EXPECT_TRUE(ws.openInTurn.empty()) << "each open tells of its own files";
}

TEST(OpenParallel, GeneratedSetsWithDuplicatesAcrossFilesAsTheSerialOpen) {
    TempDir dir;
    // Two machines, weekly files; the second set starts one file later, so
    // two of its files repeat stems of the first.
    const auto first = Generate(dir, "first", "--seed 3 --machines 2 --files 3 --stems 40 --multi-tree 0.2 --dup-stems 0.05");
    // The same seed makes the overlap: with files 0 to 2 in the first set and 1 to 3 in this one,
    // files 1 and 2 of each machine come twice.
    const auto later = Generate(dir, "later", "--seed 3 --machines 2 --files 3 --first-file 1 --stems 40 --multi-tree 0.2 --felled 0.1");
    const auto faults = Generate(dir, "faults", "--seed 4 --stems 30 --no-diameters 0.3 --mojibake --windows-1252");
    ExpectSameOpen(Join(first, Join(later, faults)), "generated sets");

    // A broken file ends the open there; the files before it stay.
    const std::string broken = dir.file("broken.hpr");
    testsupport::WriteFile(broken, testsupport::ReadFile(first[1]).substr(0, 5000));
    // The file after the broken one is there to be left out. Workers may have read it already by
    // the time the error is met, and nothing of it may show in the outcome.
    ExpectSameOpen({first[0], faults[0], broken, first[2]}, "broken file in the middle");
}

// Stem keys are unique within one machine only: a second machine's stems with
// the same keys are read; a file delivered twice is passed over the second time.
TEST(OpenParallel, TwoMachinesWithTheSameStemKeysAndAFileDeliveredTwice) {
    TempDir dir;
    const std::string first = Generate(dir, "first.hpr", "--seed 5 --stems 60 --multi-tree 0.1")[0];
    std::string text = ReadFile(first);
    // Start of the key's text, just behind the opening tag. Only what stands between the tags is
    // replaced, so every stem key stays equal to the one in the first file.
    const size_t key = text.find("<MachineKey>") + std::string("<MachineKey>").size();
    text.replace(key, text.find("</MachineKey>") - key, "ANOTHER-MACHINE");
    const std::string second = dir.file("second.hpr");
    testsupport::WriteFile(second, text);
    ExpectSameOpen({first, second, first}, "two machines with the same keys, one file twice");

    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.bttnOpenClick(std::vector<std::string>{first, second, first});
    ASSERT_EQ(ws.lastError, "");
    ASSERT_EQ(ws.fileAccount.size(), 3u);
    // The generator decides how many stems there are, so the count of the first file serves as the
    // measure for the other two: all of them read from the second, none from the third, 2 * stems
    // in total.
    const int stems = ws.fileAccount[0].stemsRead;
    EXPECT_GT(stems, 0);
    EXPECT_EQ(ws.fileAccount[1].stemsRead, stems) << "the other machine's stems are read";
    EXPECT_EQ(ws.fileAccount[1].deliveredBefore, 0);
    EXPECT_EQ(ws.fileAccount[2].stemsRead, 0);
    EXPECT_EQ(ws.fileAccount[2].deliveredBefore, stems);
    EXPECT_EQ(ws.hprData.stem.size(), static_cast<size_t>(2 * stems));
    EXPECT_NE(ws.openSummary.find("Every stem delivered before by the same machine: first.hpr"), std::string::npos)
        << ws.openSummary;
    // The repeated delivery is told to the user in a single message that names the file. The
    // second machine's equal keys must not raise one.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("first.hpr"), std::string::npos);

    // The second machine's file opened alone, read in parts, after the first.
    const auto twoClicks = [&](unsigned workers) {
        TCollectingUserInterface quiet;
        TWorkspace w(quiet);
        w.openWorkers = workers;
        w.openSplitBytes = 1;
        w.bttnOpenClick(std::vector<std::string>{first});
        w.bttnOpenClick(std::vector<std::string>{second});
        TJsonWriter json;
        WriteHprData(json, w.hprData, true);
        return json.str();
    };
    EXPECT_EQ(twoClicks(4), twoClicks(1));
}

// ---- One file read in parts on several cores ------------------------------------

namespace {

// The reader's result as text: the data, what the JSON leaves out, the messages.
std::string ReadResult(const THprData& data, const std::vector<std::string>& messages) {
    TJsonWriter json;
    WriteHprData(json, data, true);
    // Stems passed over leave no trace in the stem list, so their number is added here to make a
    // wrong count visible.
    std::string out = json.str() + "\nfelled passed over: " + std::to_string(data.felledStemsPassedOver);
    // Positions and diameters are paired by index, so the position list must be at least as long
    // as the diameter list.
    for (const TStem& s : data.stem)
        for (size_t i = 0; i < s.stemDiam_1st.size(); ++i)
            out += " " + std::to_string(s.stemDiamPos_1st[i]) + ":" + std::to_string(s.stemDiam_1st[i]);
    for (const auto& m : messages) out += "\n" + m;
    return out;
}

// The reference result. The data gets the same PrepareReadAhead as in the reads by parts, so both
// start from the same state. An exception becomes a last line of the text, behind whatever had
// been read by then.
std::string ReadInOne(const std::string& text, bool felled) {
    THprData data;
    PrepareReadAhead(data);
    std::vector<std::string> messages;
    std::string error;
    try {
        TXMLSeqParser parser(TextBeforeNul(text), "doc");
        ReadHpr_Oxml(data, parser, felled, [&](const std::string& m) { messages.push_back(m); });
    } catch (const std::exception& e) {
        error = std::string("\nerror: ") + e.what();
    }
    return ReadResult(data, messages) + error;
}

// Reads `text` in 2, 3 and 4 parts, keeping the text or giving it back as
// the parts are read (reading on from a part then loads it again): where the
// parts are taken (always, when `split`), they give what one read gives.
void ExpectPartsAsOneRead(const std::string& text, const std::string& name, bool split) {
    for (bool felled : {false, true}) {
        const std::string one = ReadInOne(text, felled);
        for (unsigned parts : {2U, 3U, 4U}) {
            for (bool release : {false, true}) {
                // Fresh data for every combination, since stems left from an earlier read would
                // count as duplicates in the next.
                THprData data;
                PrepareReadAhead(data);
                std::vector<std::string> messages;
                // The reader may empty the text it is given, so it gets a copy. The original stays
                // whole for the reload function, which hands out a new copy at each call.
                std::string given = text;
                const TPartsReadOptions reload{[&] { return text; }};
                const bool taken = release
                                       ? ReadHprInParts(data, given, "doc", felled, messages, parts, nullptr, reload)
                                       : ReadHprInParts(data, text, "doc", felled, messages, parts);
                const std::string where = name + ", " + std::to_string(parts) + " parts" +
                                          (felled ? ", felled stems" : "") + (release ? ", text given back" : "");
                if (split) {
                    EXPECT_TRUE(taken) << where;
                }
                if (taken) {
                    EXPECT_EQ(ReadResult(data, messages), one) << where;
                }
            }
        }
    }
}

// Texts made from `text` by an edit near its middle, after the stem boundary there.
size_t StemAfterMiddle(const std::string& text) { return text.find("<Stem>", text.size() / 2); }

std::string Inserted(std::string text, const std::string& what) {
    return text.insert(StemAfterMiddle(text), what);
}

// Removes each such element in the second half. After an erase `at` already points to what
// followed the element, so the search goes on from there without a step forward. `open` may lack
// its closing bracket, as "<BoomPositioning" does, to match a tag with attributes too. Every
// opening needs its closing tag behind it.
std::string WithoutAfterMiddle(std::string text, const std::string& open, const std::string& close) {
    for (size_t at = text.find(open, text.size() / 2); at != std::string::npos; at = text.find(open, at)) {
        const size_t end = text.find(close, at);
        // The length includes the closing tag: for <A>xy</A> at 100 the closing tag is found at
        // 105, and 105 + 4 - 100 = 9 characters go.
        text.erase(at, end + close.size() - at);
    }
    return text;
}

// Returns the first element from `from` on, tags included, so that it can be inserted elsewhere as
// it is. The element must be present, as substr throws for a start of npos.
std::string FirstElement(const std::string& text, const std::string& open, const std::string& close, size_t from = 0) {
    const size_t at = text.find(open, from);
    return text.substr(at, text.find(close, at) + close.size() - at);
}

}  // namespace

TEST(OpenSplit, PartsOfSamplesRealAndGeneratedFilesReadAsOneRead) {
    TempDir dir;
    std::vector<std::string> files = {std::string(HPR_SAMPLES_DIR) + "/good-head_2024-03-08.hpr",
                                      std::string(HPR_SAMPLES_DIR) + "/poor-head_2024-03-08.hpr"};
    for (const char* name : {"HPR_V0201_MaxiXplorer_0310_20170309.hpr", "HPR_V0302_TimberMaticH_020513_20240117.hpr",
                             "HPR_V0303_MaxiXplorer_0324_20220424.hpr", "HPR_V0306_TimberMaticH_021015_20241119.hpr"})
        files.push_back(RealFile(name));
    // Duplicate keys, bunches of multi-tree stems across the cuts, felled stems,
    // decoded texts, "First" profiles.
    for (const char* options : {"--seed 5 --stems 300 --multi-tree 1 --felled 0.1 --dup-stems 0.05",
                                "--seed 6 --stems 200 --no-diameters 0.3 --mojibake --windows-1252",
                                "--seed 8 --stems 200 --first-only --disorder 0.1 --bom"})
        files.push_back(Generate(dir, "g" + std::to_string(files.size()) + ".hpr", options)[0]);
    // All of these are well-formed single documents, so the reader has to accept the split. Were
    // it allowed to decline, the comparison could be skipped without notice.
    for (const auto& file : files) ExpectPartsAsOneRead(LoadProductionText(file), file, true);
}

TEST(OpenSplit, DocumentsPartsCouldReadDifferentlyReadAsOneRead) {
    TempDir dir;
    const std::string text =
        LoadProductionText(Generate(dir, "g.hpr", "--seed 9 --stems 240 --multi-tree 0.2 --felled 0.05")[0]);
    const std::string firstKey = FirstElement(text, "<StemKey>", "</StemKey>");
    // Taken from the stem behind the middle, so the replacement below is sure to fall in the
    // second half.
    const std::string keyAfter = FirstElement(text, "<StemKey>", "</StemKey>", StemAfterMiddle(text));
    std::string duplicate = text;
    // The second half now repeats the very first key of the file. A part that starts in the middle
    // cannot know this from its own stems, so the duplicate has to be found when the parts are put
    // together.
    duplicate.replace(duplicate.find(keyAfter, text.size() / 2), keyAfter.size(), firstKey);
    const struct {
        const char* what;
        std::string text;
        // True where the parts must be taken, false where declining is also right. If they are
        // taken after all, the result is still compared. The comment case holds a "<Stem>" that a
        // plain search for the tag would mistake for a boundary, and the last two make the single
        // read fail or end early.
        bool split;
    } cases[] = {
        {"a stem key of the first half again in the second", duplicate, true},
        {"stems of the second half without an operator", WithoutAfterMiddle(text, "<OperatorKey>", "</OperatorKey>"), true},
        {"stems of the second half without boom positions",
         WithoutAfterMiddle(text, "<BoomPositioning", "</BoomPositioning>"), true},
        {"a definition between the stems",
         Inserted(text, FirstElement(text, "<SpeciesGroupDefinition>", "</SpeciesGroupDefinition>")), false},
        {"a comment holding a stem", Inserted(text, "<!-- <Stem> -->"), false},
        {"a second machine", Inserted(text, "</Machine><Machine>"), false},
        {"a damaged value", Inserted(text, "<Stem><StemKey>x</StemKey></Stem>"), false},
        {"a document cut off", text.substr(0, text.size() * 3 / 4), false},
    };
    for (const auto& c : cases) ExpectPartsAsOneRead(c.text, c.what, c.split);
}

TEST(OpenSplit, OneLargeFileOpenedInPartsAsTheSerialOpen) {
    TempDir dir;
    // The raw file content is used here, not LoadProductionText, because the text is written to
    // disk again and the open does its own loading.
    const std::string text = ReadFile(Generate(dir, "g.hpr", "--seed 12 --stems 200 --multi-tree 0.2 --dup-stems 0.05")[0]);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"generated", text},
        {"damaged in the second half", Inserted(text, "<Stem><StemKey>x</StemKey></Stem>")},
        {"cut off in the second half", text.substr(0, text.size() * 3 / 4)},
    };
    for (const auto& c : cases) {
        // The description serves as the file name too, so each case gets a file of its own.
        const std::string file = dir.file(std::string(c.what) + ".hpr");
        testsupport::WriteFile(file, c.text);
        ExpectSameOpen({file}, c.what);
    }
    ExpectSameOpen({std::string(HPR_SAMPLES_DIR) + "/good-head_2024-03-15_faults.hpr"}, "sample with faults");
    ExpectSameOpen({RealFile("HQC_V0201_Vimek_ForesterH70.hqc")}, "a file of another type");
}

// How far the file read in turn has come, as the window's dialog gets it.
class TProgressUserInterface : public TCollectingUserInterface {
public:
    // Keeps the values in the order they arrive, which is what the test below examines.
    void FileProgress(int percent) override { percents.push_back(percent); }
    std::vector<int> percents;
};

TEST(OpenSplit, OneFileReportsRisingProgressEndingAt100) {
    TempDir dir;
    const std::string file = Generate(dir, "g.hpr", "--seed 12 --stems 400")[0];
    for (unsigned workers : {1U, 2U}) {  // one read, and two parts
        TProgressUserInterface ui;
        TWorkspace ws(ui);
        ws.openWorkers = workers;
        ws.openSplitBytes = 1;
        ws.bttnOpenClick(std::vector<std::string>{file});
        // An empty list shows that the file was not sent back to being read in turn, so the run
        // with two workers does test progress over two parts.
        ASSERT_EQ(ws.openInTurn, std::vector<std::string>{}) << workers;
        const std::vector<int>& p = ui.percents;
        // Besides asking for a reasonable number of steps, this guards the access to the last two
        // values below.
        ASSERT_GE(p.size(), 5U) << workers;
        // adjacent_find looks for a neighbour that does not rise. Finding none means strictly
        // rising values: 10, 20, 20 would fail on the second pair.
        EXPECT_TRUE(std::adjacent_find(p.begin(), p.end(), std::greater_equal<int>()) == p.end()) << workers;
        EXPECT_EQ(p.back(), 100) << workers;
        EXPECT_LE(p[p.size() - 2], 99) << workers;
    }
}
