// hprtrevald-cli open: arguments, clicks, the browser and the printed workspace.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/Commands.h"
#include "cli/WorkspaceArgs.h"

namespace {

using V = std::vector<std::string>;
using testsupport::RealFile;

const std::string kProfiles = RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");
const std::string kNoProfiles = RealFile("HPR_V0201_MaxiXplorer_0310_20170309.hpr");

struct CliResult {
    int rc;
    std::string out, err;
    bool Has(const std::string& s) const { return out.find(s) != std::string::npos; }
};

CliResult OpenCli(V args) {
    args.insert(args.begin(), "open");
    std::ostringstream out, err;
    const int rc = RunCli(args, out, err);
    return {rc, out.str(), err.str()};
}

TEST(ParseWorkspaceArgs, SettingsClicksAndOwnOptions) {
    TWorkspaceArgs a;
    std::string error;
    ASSERT_TRUE(ParseWorkspaceArgs({"--group", "week", "--start-h", "abc", "x.hpr", "y.hpr", "+", "z.hpr", "+",
                                    "--browse", "4", "--no-stems"},
                                   {"--browse"}, a, error))
        << error;
    EXPECT_EQ(a.group, 1);
    EXPECT_EQ(a.startH, "abc") << "texts are taken verbatim";
    EXPECT_FALSE(a.minDia);
    EXPECT_TRUE(a.noStems);
    EXPECT_EQ(a.Extra("--browse"), "4");
    ASSERT_EQ(a.clicks.size(), 3u);
    EXPECT_EQ(a.clicks[0], (V{"x.hpr", "y.hpr"}));
    EXPECT_EQ(a.clicks[1], (V{"z.hpr"}));
    EXPECT_FALSE(a.clicks[2]) << "a + with no file is a cancelled dialog";

    ASSERT_TRUE(ParseWorkspaceArgs({"--", "--odd-name.hpr"}, {}, a, error));
    EXPECT_EQ(a.clicks[0], (V{"--odd-name.hpr"}));
}

TEST(ParseWorkspaceArgs, WrongUsage) {
    const V cases[] = {{}, {"--start-h"}, {"--group", "weekly", "a.hpr"}, {"--browse", "1", "a.hpr"},
                       {"--unknown", "a.hpr"}};
    for (const auto& args : cases) {
        TWorkspaceArgs a;
        std::string error;
        EXPECT_FALSE(ParseWorkspaceArgs(args, {}, a, error)) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(error.empty());
    }
}

TEST(OpenCli, WrongUsagePrintsNothingAndExitsTwo) {
    for (const V& args : {V{}, V{"--browse", "x", kProfiles}, V{"--group", "month", kProfiles}, V{"--min-dia"}}) {
        const CliResult r = OpenCli(args);
        EXPECT_EQ(r.rc, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(OpenCli, RealFileWithBrowse) {
    const CliResult r = OpenCli({"--start-h", "20", "--browse", "3", "--no-stems", kProfiles});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.Has("\"stemCount\":37"));
    EXPECT_FALSE(r.Has("\"stem\":["));
    EXPECT_TRUE(r.Has("\"error\":null"));
    EXPECT_TRUE(r.Has("\"messages\":[]"));
    EXPECT_TRUE(r.Has("\"UpDown1\":{\"position\":3,\"max\":36}"));
    EXPECT_TRUE(r.Has("[\"2009100\",\"180\",\"358\",\"250\",\"351\",\"376\",\"-0.100000001490116\",\"500\",\"5\","
                      "\"1250\",\"\",\"\"]"));
    EXPECT_TRUE(r.Has("\"strListMchnKey\":[\"731fcc0b022841534230ca5c056807f2\"]"));
    EXPECT_TRUE(r.Has("\"CheckListBoxMachine\":[{\"text\":\"731fcc0b022841534230ca5c056807f2\",\"checked\":true}]"));
    EXPECT_TRUE(r.Has("\"bttnCalculate\":{\"enabled\":true},\"bttnReset\":{\"enabled\":true}"));
    EXPECT_TRUE(r.Has("\"RadioGroup1\":{\"enabled\":true,\"itemIndex\":0},\"flagChangeGrouping\":false"));
    EXPECT_TRUE(r.Has("\"Memo1\":[\"MachineKey: 731fcc0b022841534230ca5c056807f2\""));
}

TEST(OpenCli, BrowseBeyondTheLastStemStopsThere) {
    const CliResult r = OpenCli({"--browse", "500", "--no-stems", kProfiles});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.Has("\"UpDown1\":{\"position\":36,\"max\":36}"));
    EXPECT_TRUE(r.Has("[\"2012400\","));
}

TEST(OpenCli, FurtherClicksAndACancelledDialog) {
    const CliResult r = OpenCli({"--group", "week", "--no-stems", kNoProfiles, "+", kProfiles, "+"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.Has("\"stemCount\":37"));
    EXPECT_TRUE(r.Has("\"kind\":\"warning\""));
    EXPECT_TRUE(r.Has("\"Memo1\":[]")) << "the cancelled dialog cleared the log";
    EXPECT_TRUE(r.Has("\"strListMchnKey\":[]"));
    EXPECT_TRUE(r.Has("\"CheckListBoxMachine\":[{\"text\":\"2024 V. 3\",\"checked\":true}]"));
    EXPECT_TRUE(r.Has("\"itemIndex\":1"));
}

TEST(OpenCli, ErrorIsPrintedAndEndsWithStatusOne) {
    testsupport::TempDir dir;
    const std::string bad = dir.file("bad.hpr");
    testsupport::WriteFile(bad, "<HarvestedProduction><Machine><Stem><StemDiameters></Machine>");
    const CliResult r = OpenCli({"--no-stems", kProfiles, "+", bad, "+", kProfiles});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.Has("\"error\":\"" + bad));
    EXPECT_TRUE(r.Has("\"kind\":\"error\""));
    EXPECT_NE(r.err.find(bad), std::string::npos);
    EXPECT_TRUE(r.Has("\"Memo1\":[]")) << "the failing click cleared the log and no later click ran";
    EXPECT_TRUE(r.Has("\"stemCount\":37"));
}

TEST(OpenCli, SettingThatIsNotAWholeNumber) {
    const CliResult r = OpenCli({"--min-dia", "12.5", "--no-stems", kProfiles});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.Has("\"error\":\"'12.5' is not a valid integer value (Min diameter ob/pb (mm))\""));
    EXPECT_TRUE(r.Has("\"UpDown1\":{\"position\":0,\"max\":100}")) << "the range is not updated";
}

TEST(OpenCli, StemsCarryTheirFlatSections) {
    const CliResult r = OpenCli({kProfiles});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.Has("\"FlatTriangleArea\":14426.189453125"));
    EXPECT_TRUE(r.Has("\"SumLength\":1300"));
}

}  // namespace
