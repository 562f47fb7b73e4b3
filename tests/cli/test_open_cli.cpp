// hprtrevald-cli open: arguments, clicks, the browser and the printed workspace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRun.h"
#include "TestSupport.h"
#include "cli/WorkspaceArgs.h"

namespace {

using namespace clitest;
using testsupport::RealFile;

// The readable file of these tests: 37 stems, all with an average profile. Opened alone with valid
// settings it ends with status 0.
const std::string kProfiles = RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");
// Opened alone this file is refused with a warning and status 1. Clicked before a readable file it
// leaves its warning and adds no stems.
const std::string kNoProfiles = RealFile("HPR_V0201_MaxiXplorer_0310_20170309.hpr");
const std::string kMachineKey = "731fcc0b022841534230ca5c056807f2";

// Runs the open command and demands a parsed document for every exit status but 2, because wrong
// usage prints nothing to parse. The check records a failure without ending the test, so the
// caller still gets the result.
CliResult OpenCli(V args) {
    CliResult r = RunCommand("open", std::move(args));
    if (r.rc != 2) {
        EXPECT_FALSE(r.doc.is_discarded()) << r.out;
    }
    return r;
}

TEST(ParseWorkspaceArgs, SettingsClicksAndOwnOptions) {
    TWorkspaceArgs a;
    std::string error;
    // A "+" ends one click and starts the next, so the last one leaves a third click without a
    // file list. "--browse" is accepted because the second argument names it. Its value comes back
    // through Extra, while the shared settings come back through Setting. Options may also follow
    // file names.
    ASSERT_TRUE(ParseWorkspaceArgs({"--group", "week", "--start-h", "abc", "x.hpr", "y.hpr", "+", "z.hpr", "+",
                                    "--browse", "4", "--no-stems"},
                                   {"--browse"}, a, error))
        << error;
    EXPECT_EQ(a.group, TGrouping::Week);
    EXPECT_EQ(a.Setting("--start-h"), "abc") << "texts are taken verbatim";
    EXPECT_FALSE(a.Setting("--min-dia"));
    EXPECT_TRUE(a.noStems);
    EXPECT_EQ(a.Extra("--browse"), "4");
    ASSERT_EQ(a.clicks.size(), 3u);
    EXPECT_EQ(a.clicks[0], (V{"x.hpr", "y.hpr"}));
    EXPECT_EQ(a.clicks[1], (V{"z.hpr"}));
    EXPECT_FALSE(a.clicks[2]) << "a + with no file is a cancelled dialog";

    // After "--" a text with leading dashes counts as a file. The same `a` is filled again and
    // clicks[0] must hold the new name, so a parse has to replace the three clicks left by the one
    // before.
    ASSERT_TRUE(ParseWorkspaceArgs({"--", "--odd-name.hpr"}, {}, a, error));
    EXPECT_EQ(a.clicks[0], (V{"--odd-name.hpr"}));
}

TEST(ParseWorkspaceArgs, ProfileFallbackAndRepeatedSpeciesNames) {
    TWorkspaceArgs a;
    std::string error;
    ASSERT_TRUE(ParseWorkspaceArgs({"--pine", "FURU", "--spruce", "NO1_Gran", "--pine", "Tall skog",
                                    "--profile-fallback", "first", "a.hpr"},
                                   {}, a, error))
        << error;
    // The word is given in lower case and kept capitalised. The capitalised form is not accepted
    // as input, as the WrongUsage test shows.
    EXPECT_EQ(a.Setting("--profile-fallback"), "First");
    // Repeated species options add up in the order given, joined by a line break, even with
    // another option between them. The profile fallback below replaces its value instead.
    EXPECT_EQ(a.Setting("--pine"), "FURU\nTall skog");
    EXPECT_EQ(a.Setting("--spruce"), "NO1_Gran");
    ASSERT_TRUE(ParseWorkspaceArgs({"--profile-fallback", "first", "--profile-fallback", "none", "a.hpr"}, {}, a,
                                   error));
    EXPECT_EQ(a.Setting("--profile-fallback"), "None") << "the last one given counts";
}

TEST(ParseWorkspaceArgs, WrongUsage) {
    // The list of own options is empty for these cases, so "--browse" is refused here although the
    // first test accepts it. "--start-h" and "--pine" end the arguments without a value, "weekly"
    // is no grouping word, "First" is in the wrong case, and no arguments at all is an error too.
    const V cases[] = {{},
                       {"--start-h"},
                       {"--group", "weekly", "a.hpr"},
                       {"--browse", "1", "a.hpr"},
                       {"--unknown", "a.hpr"},
                       {"--profile-fallback", "First", "a.hpr"},
                       {"--pine"}};
    for (const auto& args : cases) {
        TWorkspaceArgs a;
        std::string error;
        EXPECT_FALSE(ParseWorkspaceArgs(args, {}, a, error)) << (args.empty() ? "" : args[0]);
        EXPECT_FALSE(error.empty());
    }
}

TEST(OpenCli, WrongUsagePrintsNothingAndExitsTwo) {
    // "--browse" is an option of this command, so here it is its value "x" that is refused. A
    // setting without a value is wrong usage, whereas one with an unusable value gets as far as a
    // printed document and status 1, as SettingThatIsNotAWholeNumber expects.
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
    const json& d = r.doc;
    // "--no-stems" takes the stem list out of the document but leaves the count.
    EXPECT_EQ(d.at("hprData").at("stemCount"), 37);
    EXPECT_FALSE(d.at("hprData").contains("stem"));
    EXPECT_TRUE(d.at("error").is_null());
    EXPECT_EQ(d.at("messages"), json::array());
    // Positions count from 0, so 37 stems give a maximum of 36.
    EXPECT_EQ(d.at("UpDown1"), (json{{"position", 3}, {"max", 36}}));
    // The figures can be checked by hand: from 180, 358 to 250, 351 the slope is -7 / 70 = -0.1,
    // and going back to 0 gives 358 + 0.1 * 180 = 376. The long -0.100000001490116 is -0.1 held in
    // single precision and printed with 15 digits, so a change to the number type or the
    // formatting shows up here.
    EXPECT_EQ(GridRow(d, "sgDataTriangle", 1),
              (json{"2009100", "180", "358", "250", "351", "376", "-0.100000001490116", "500", "5", "1250", "", ""}));
    EXPECT_EQ(d.at("strListMchnKey"), (json{kMachineKey}));
    EXPECT_EQ(d.at("CheckListBoxMachine"), (json{{{"text", kMachineKey}, {"checked", true}}}));
    EXPECT_EQ(d.at("bttnCalculate").at("enabled"), true);
    EXPECT_EQ(d.at("bttnReset").at("enabled"), true);
    EXPECT_EQ(d.at("RadioGroup1"), (json{{"enabled", true}, {"itemIndex", 0}}));
    EXPECT_EQ(d.at("flagChangeGrouping"), false);
    EXPECT_EQ(d.at("Memo1").at(0), "MachineKey: " + kMachineKey);
}

TEST(OpenCli, BrowseBeyondTheLastStemStopsThere) {
    // The request for 500 is held at 36, the last of 37 stems. The grid is checked as well, so
    // that the counter cannot stop there while the table shows another stem.
    const CliResult r = OpenCli({"--browse", "500", "--no-stems", kProfiles});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.doc.at("UpDown1"), (json{{"position", 36}, {"max", 36}}));
    EXPECT_EQ(GridRow(r.doc, "sgDataTriangle", 1).at(0), "2012400");
}

TEST(OpenCli, FurtherClicksAndACancelledDialog) {
    // Three clicks: a file that is refused, a file that is read, and a cancelled dialog. The
    // status is still 0, since a refused click does not spoil a later one that reads something.
    const CliResult r = OpenCli({"--group", "week", "--no-stems", kNoProfiles, "+", kProfiles, "+"});
    ASSERT_EQ(r.rc, 0) << r.err;
    const json& d = r.doc;
    EXPECT_EQ(d.at("hprData").at("stemCount"), 37);
    // Messages are collected over all clicks, so the warning of the first click is still there
    // after the second has succeeded.
    EXPECT_EQ(d.at("messages").at(0).at("kind"), "warning");
    // The cancelled dialog changed nothing: the log and the key list of the click before stay.
    EXPECT_EQ(d.at("Memo1").at(0), "MachineKey: 731fcc0b022841534230ca5c056807f2");
    // Grouped by week, the list holds the week's text where an ungrouped open holds the machine
    // key.
    EXPECT_EQ(d.at("strListMchnKey"), (json{"2024 V. 3"}));
    EXPECT_EQ(d.at("CheckListBoxMachine"), (json{{{"text", "2024 V. 3"}, {"checked", true}}}));
    EXPECT_EQ(d.at("RadioGroup1").at("itemIndex"), 1);
}

TEST(OpenCli, ErrorIsPrintedAndEndsWithStatusOne) {
    testsupport::TempDir dir;
    const std::string bad = dir.file("bad.hpr");
    // Stem and StemDiameters are still open when Machine is closed, so the text is not well-formed
    // and the read has to fail.
    testsupport::WriteFile(bad, "<HarvestedProduction><Machine><Stem><StemDiameters></Machine>");
    const CliResult r = OpenCli({"--no-stems", kProfiles, "+", bad, "+", kProfiles});
    EXPECT_EQ(r.rc, 1);
    const json& d = r.doc;
    // rfind with position 0 can match only at the start, so a result of 0 means the error begins
    // with the full path. The log below is expected to give just the file name.
    EXPECT_EQ(d.at("error").get<std::string>().rfind(bad, 0), 0u) << d.at("error");
    EXPECT_EQ(d.at("messages").back().at("kind"), "error");
    EXPECT_NE(r.err.find(bad), std::string::npos);
    EXPECT_EQ(d.at("Memo1").at(0).get<std::string>().rfind("Not read: bad.hpr: ", 0), 0u)
        << "the failing click's log names the file; no later click ran";
    EXPECT_EQ(d.at("hprData").at("stemCount"), 37);
}

// A file cut inside a stem has no diameter element either; the open reports
// the cut, as the read does, instead of refusing the file for want of profiles.
TEST(OpenCli, FileCutInsideAStemIsReportedAsTheReadReportsIt) {
    testsupport::TempDir dir;
    const std::string cut = dir.file("cut.hpr");
    const std::string whole = testsupport::ReadFile(kNoProfiles);
    // Without this check a missing tag would go unnoticed: npos + 6 wraps round to 5, and a file
    // of five characters would be written.
    const size_t stem = whole.find("<Stem>");
    ASSERT_NE(stem, std::string::npos);
    // The 6 is the length of "<Stem>", so the file ends right after the opening tag.
    testsupport::WriteFile(cut, whole.substr(0, stem + 6));

    // The read command supplies the expected text, so the open is held to the very same wording
    // and not to a copy of it kept here.
    const CliResult read = RunCommand("read", {cut});
    const std::string error = read.doc.at("error").get<std::string>();
    EXPECT_NE(error.find("the document ends before element <Stem> is closed"), std::string::npos) << error;
    for (const V& files : {V{cut}, V{kProfiles, cut}}) {  // alone, and read ahead with another file
        const CliResult open = OpenCli(files);
        EXPECT_EQ(open.rc, 1);
        EXPECT_EQ(open.doc.at("error"), error);
        EXPECT_EQ(open.doc.at("messages").back().at("kind"), "error");
    }
    // Whole, the same file is refused with the warning as before; nothing read is no success.
    const CliResult refused = OpenCli({kNoProfiles});
    // The warning alone would not give status 1, as FurtherClicksAndACancelledDialog ends with 0
    // despite one. It is 1 here because no file was read at all.
    EXPECT_EQ(refused.rc, 1);
    EXPECT_EQ(refused.doc.at("messages").at(0).at("kind"), "warning");
    EXPECT_EQ(refused.doc.at("error"), "None of the files given could be read");
}

TEST(OpenCli, SettingThatIsNotAWholeNumber) {
    // The parser takes setting texts as they are, so "12.5" passes it and is refused only during
    // the open. That is why a document is printed and the status is 1, not 2.
    const CliResult r = OpenCli({"--min-dia", "12.5", "--no-stems", kProfiles});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.doc.at("error"), "'12.5' is not a valid integer value (Min diameter ob/pb (mm))");
    EXPECT_EQ(r.doc.at("UpDown1"), (json{{"position", 0}, {"max", 100}})) << "the range is not updated";
}

TEST(OpenCli, FileAccountOfEveryFile) {
    const std::string firstOnly = RealFile("HPR_V0303_MaxiXplorer_0324_20220424.hpr");
    const CliResult off = OpenCli({"--no-stems", kProfiles, firstOnly});
    ASSERT_EQ(off.rc, 0) << off.err;
    const json& account = off.doc.at("fileAccount");
    ASSERT_EQ(account.size(), 2u);
    EXPECT_EQ(account.at(0), (json{{"file", "HPR_V0302_TimberMaticH_020513_20240117.hpr"},
                                   {"read", true},
                                   {"stemsRead", 37},
                                   {"withAverage", 37},
                                   {"firstOnly", 0},
                                   {"withoutProfile", 0},
                                   {"felledSkipped", 0},
                                   {"deliveredBefore", 0},
                                   {"analysedOnFirst", 0},
                                   {"note", ""}}));
    const json& first = account.at(1);
    // All five stems have only a "First" profile. They count as read, but without the fallback
    // none of them is analysed.
    EXPECT_EQ(first.at("stemsRead"), 5);
    EXPECT_EQ(first.at("withAverage"), 0);
    EXPECT_EQ(first.at("firstOnly"), 5);
    EXPECT_EQ(first.at("analysedOnFirst"), 0);
    EXPECT_EQ(first.at("note").get<std::string>().rfind("5 with only a", 0), 0u) << first.at("note");

    // The same files with the fallback on: the five stems move to analysedOnFirst and the note
    // changes with them.
    const CliResult on = OpenCli({"--no-stems", "--profile-fallback", "first", kProfiles, firstOnly});
    ASSERT_EQ(on.rc, 0) << on.err;
    EXPECT_EQ(on.doc.at("fileAccount").at(1).at("analysedOnFirst"), 5);
    EXPECT_EQ(on.doc.at("fileAccount").at(1).at("note"), "5 analysed on their \"First\" profile");
    EXPECT_EQ(on.doc.at("messages"), json::array());
}

TEST(OpenCli, StemsCarryTheirFlatSections) {
    const CliResult r = OpenCli({kProfiles});
    ASSERT_EQ(r.rc, 0) << r.err;
    const json& stem = r.doc.at("hprData").at("stem").at(0);
    // An exact comparison works because the fraction is 97/512, which binary floating point holds
    // without rounding.
    EXPECT_EQ(stem.at("FlatTriangleArea"), 14426.189453125);
    EXPECT_EQ(stem.at("SumLength"), 1300);
}

TEST(OpenCli, CompressedFilesOpenLikePlainOnes) {
    testsupport::TempDir dir;
    const std::string packed = dir.file("profiles.hpr.gz");
    testsupport::WriteFile(packed, testsupport::Gzip(testsupport::ReadFile(kProfiles)));
    const CliResult plain = OpenCli({"--no-stems", kProfiles});
    const CliResult r = OpenCli({"--no-stems", packed});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.doc.at("hprData"), plain.doc.at("hprData"));
    EXPECT_EQ(r.doc.at("sgDataTriangle"), plain.doc.at("sgDataTriangle"));
    // The log names the file as it was given, with its .gz ending, so this line is checked by
    // itself and the logs are not compared as a whole.
    EXPECT_EQ(r.doc.at("Memo1").at(8), "profiles.hpr.gz");
}

}  // namespace
