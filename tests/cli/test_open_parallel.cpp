#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/Workspace.h"
#include "cli/HprDataJson.h"
#include "cli/WorkspaceJson.h"

namespace {

using testsupport::RealFile;
using testsupport::TempDir;

// Everything an open leaves behind that a user or a later step sees.
struct TOpenOutcome {
    std::string data;
    std::string fields;  // the window's state, the per-file account with its felled stems among it
    std::vector<std::string> memo, groups, boxes;
    std::string error;
    int stemsWithoutDiameters = 0;
};

TOpenOutcome OpenWith(const std::vector<std::string>& files, unsigned workers, int grouping) {
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.openWorkers = workers;
    ws.RadioGroup1ItemIndex = grouping;
    ws.bttnOpenClick(files);
    TOpenOutcome out;
    TJsonWriter json;
    WriteHprData(json, ws.hprData, true);
    out.data = json.str();
    TJsonWriter fields;
    fields.BeginObject();
    WriteWorkspaceFields(fields, ws);
    fields.EndObject();
    out.fields = fields.str();
    out.memo = ws.Memo1;
    for (const auto& item : ws.CheckListBoxMachineName) out.groups.push_back(item.text + (item.checked ? " +" : " -"));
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

std::vector<std::string> Generate(const TempDir& dir, const std::string& name, const std::string& options) {
    const std::string out = dir.file(name);
    const std::string command = std::string(HPR_GENERATOR) + " --quiet --out " + out + " " + options;
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
    std::vector<std::string> files;
    if (std::filesystem::is_directory(out)) {
        for (const auto& e : std::filesystem::directory_iterator(out)) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(out);
    }
    return files;
}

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

TEST(OpenParallel, GeneratedSetsWithDuplicatesAcrossFilesAsTheSerialOpen) {
    TempDir dir;
    // Two machines, weekly files; the second set starts one file later, so
    // two of its files repeat stems of the first.
    const auto first = Generate(dir, "first", "--seed 3 --machines 2 --files 3 --stems 40 --multi-tree 0.2 --dup-stems 0.05");
    const auto later = Generate(dir, "later", "--seed 3 --machines 2 --files 3 --first-file 1 --stems 40 --multi-tree 0.2 --felled 0.1");
    const auto faults = Generate(dir, "faults", "--seed 4 --stems 30 --no-diameters 0.3 --mojibake --windows-1252");
    ExpectSameOpen(Join(first, Join(later, faults)), "generated sets");

    // A broken file ends the open there; the files before it stay.
    const std::string broken = dir.file("broken.hpr");
    testsupport::WriteFile(broken, testsupport::ReadFile(first[1]).substr(0, 5000));
    ExpectSameOpen({first[0], faults[0], broken, first[2]}, "broken file in the middle");
}
