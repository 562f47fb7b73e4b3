// hprtrevald-cli hqc, and open and calc with control-measurement files among their files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliRun.h"
#include "TestSupport.h"

namespace {

using namespace clitest;
using testsupport::RealFile;

// Runs the hqc command in-process, and open and calc with mixed files, and checks the figures made
// from control measurements. A small sample gives values that can be worked out by hand, and two
// real files give totals per machine and overall. The same figures are read from the document as
// numbers and from the grids as text. RunCommand starts each run from its arguments, so a test
// that compares settings runs the command again.
const std::string kSmall = std::string(HPR_SOURCE_DIR) + "/tests/data/hqc/control_small.hqc";
const std::string kVimek = RealFile("HQC_V0201_Vimek_ForesterH70.hqc");
const std::string kRottne = RealFile("HQC_V0201_Rottne_Forester_H70_20170505.hqc");
const std::string kProfiles = RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");

// Returns a reference into the document, so the result of the run has to stay alive while the
// group is used. Groups count from 0, whereas the first data row of a grid is row 1.
const json& Group(const json& doc, size_t i) { return doc.at("controlMeasurements").at("groups").at(i); }

TEST(HqcCli, PrintsDocumentsFiguresAndThePage) {
    const CliResult r = RunCommand("hqc", {"--hqc-dia-limit", "3", kSmall});
    ASSERT_EQ(r.rc, 0) << r.err;
    const json& d = r.doc;
    ASSERT_FALSE(d.is_discarded()) << r.out;
    EXPECT_TRUE(d.at("error").is_null());
    const json& machine = d.at("hqcData").at(0);
    EXPECT_EQ(machine.at("machineKey"), "M-7");
    EXPECT_EQ(machine.at("stems").at(0).at("stemDiam"), json::array({300, 298, 296}));
    const json& stem = d.at("controlMeasurements").at("stems").at(0);
    EXPECT_EQ(stem.at("logs").at(2).at("hasOperator"), false);
    // The third log has no operator value. The machine data prints null for it and the calculated
    // figures have a flag instead.
    EXPECT_TRUE(machine.at("stems").at(0).at("logs").at(2).at("operator").is_null());
    // The deviation is machine minus operator: 250 - 246 = 4.
    EXPECT_EQ(stem.at("logs").at(1).at("points").at(0),
              (json{{"position", 50}, {"machine", 250}, {"operator", 246}, {"deviation", 4}}));
    EXPECT_EQ(stem.at("points"), 4);
    EXPECT_EQ(stem.at("notMeasured"), 1);
    EXPECT_EQ(stem.at("unmatched"), 1);
    EXPECT_EQ(stem.at("meanDiameterDeviation"), 1.5);
    // Three of the four points are within the limit of 3 mm, which makes 75 percent. The point
    // with a deviation of 4 is the one outside.
    EXPECT_EQ(Group(d, 0).at("shareDiameterWithin"), 75);
    EXPECT_EQ(Group(d, 0).at("lastDiameterCalibration"), "2024-03-06T08:00:00+01:00");
    // The page as the window shows it: its grids, and only its own series and charts.
    EXPECT_EQ(GridRow(d, "sgHqcMachines", 0).at(7), "Within ±3 mm (%)");
    // The grid shows the share with one decimal as text, while the document above holds it as a
    // number.
    EXPECT_EQ(GridRowStarting(d, "sgHqcMachines", "All").at(7), "75.0");
    EXPECT_EQ(GridRow(d, "sgHqcStems", 1).at(1), "101");
    EXPECT_EQ(d.at("series").size(), 11u);  // those of the page's and the calibration page's charts
    EXPECT_EQ(d.at("series").at("SeriesHqcShare").at("points").at(0).at("y"), 75);
    EXPECT_EQ(d.at("charts").at("ChartHqcShare").at("title"), "Diameter points within ±3 mm (%)");
    EXPECT_FALSE(d.contains("Chart1"));
}

TEST(HqcCli, RealFilesPerMachineAndOverAll) {
    const CliResult r = RunCommand("hqc", {"--no-stems", kRottne, kVimek});
    ASSERT_EQ(r.rc, 0) << r.err;
    const json& d = r.doc;
    EXPECT_EQ(d.at("hqcData").at(0).at("stemCount"), 4);
    // The machines keep the order of the arguments, 4 stems and then 7. The overall row below adds
    // them up to 11.
    EXPECT_EQ(d.at("hqcData").at(1).at("stemCount"), 7);
    const json all = GridRowStarting(d, "sgHqcMachines", "All");
    ASSERT_TRUE(all.is_array()) << d.at("sgHqcMachines");
    EXPECT_EQ(all.at(1), "11");
    EXPECT_EQ(all.at(3), "166");
    EXPECT_EQ(all.at(4), "8");
    EXPECT_EQ(GridRow(d, "sgHqcMachines", 1).at(7), "59.6");
    // The second machine has 119 of the 166 points, which leaves 47 for the first. Its 76.5
    // percent fits 91 of 119, and the 59.6 percent above fits 28 of 47.
    EXPECT_EQ(GridRow(d, "sgHqcMachines", 2).at(7), "76.5");
    // This series has a point for each of the 11 stems. The share has 3 points, which fits the two
    // machines and the overall figure.
    EXPECT_EQ(d.at("series").at("SeriesHqcSd").at("points").size(), 11u);
    EXPECT_EQ(d.at("series").at("SeriesHqcShare").at("points").size(), 3u);
}

// Which heads need calibrating: the classes in the figures, the fleet table
// with the head most in need first, the class charts of the first group; the
// class settings as options.
TEST(HqcCli, CalibrationFigures) {
    const CliResult r = RunCommand("hqc", {"--no-stems", kRottne, kVimek});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The groups follow the order of the files, so index 1 is the second file's machine.
    const json& vimek = Group(r.doc, 1);
    EXPECT_EQ(vimek.at("markedClasses"), 2);
    EXPECT_EQ(vimek.at("daysSinceDiameterCalibration"), 1);
    EXPECT_EQ(vimek.at("calibratedAfterControls"), true);
    const json& cls = vimek.at("diameterClasses").at(1);
    EXPECT_EQ(cls.at("label"), "8-");
    EXPECT_EQ(cls.at("points"), 20);
    EXPECT_EQ(cls.at("marked"), true);
    EXPECT_EQ(cls.at("correction"), 5);
    // A class without a correction prints null, so it can be told from a correction of 0.
    EXPECT_TRUE(vimek.at("diameterClasses").at(0).at("correction").is_null());
    EXPECT_EQ(vimek.at("profile").at("stems"), 7);
    // This machine is second among the groups but first in the fleet table, which shows that the
    // table has an order of its own.
    EXPECT_EQ(GridRow(r.doc, "sgHqcFleet", 1).at(0), vimek.at("name"));
    // The two corrections listed are the two marked classes counted above.
    EXPECT_EQ(GridRow(r.doc, "sgHqcFleet", 1).at(4), "dia. 8-: +5 mm; dia. 10-: +4 mm");
    EXPECT_EQ(GridRowStarting(r.doc, "sgHqcProfile", "All").at(1), "11");
    EXPECT_EQ(r.doc.at("charts").at("ChartHqcDiaClass").at("title"),
              "Diameter deviation per 2-cm class (mm): " + Group(r.doc, 0).at("name").get<std::string>());
    EXPECT_EQ(r.doc.at("series").at("SeriesHqcDiaLimits").at("points").size(), 4u);

    // Class 8- has 20 points, one too few for a minimum of 21. Class 10- needs a correction of 4
    // mm, which is below the threshold of 4.5. Together the two settings leave no class marked.
    const CliResult strict = RunCommand("hqc", {"--no-stems", "--hqc-min-points", "21", "--hqc-dia-threshold", "4.5",
                                                kVimek});
    ASSERT_EQ(strict.rc, 0) << strict.err;
    EXPECT_EQ(Group(strict.doc, 0).at("markedClasses"), 0);
    EXPECT_EQ(GridRow(strict.doc, "sgHqcFleet", 1).at(4), "none");
    const CliResult bad = RunCommand("hqc", {"--hqc-min-points", "many", kVimek});
    // A setting that is no number ends the run with status 1 and a document, unlike arguments
    // refused as wrong usage with status 2.
    EXPECT_EQ(bad.rc, 1);
    EXPECT_NE(bad.doc.at("error").get<std::string>().find("many"), std::string::npos) << bad.doc.at("error");
}

TEST(HqcCli, ErrorsAndUsage) {
    testsupport::TempDir dir;
    const std::string damaged = dir.file("damaged.hqc");
    {
        const std::string text = testsupport::ReadFile(kSmall);
        // The text is cut just before the key of a later log, so the XML ends with elements still
        // open. The sample must contain that exact tag: if it were not found, the whole file would
        // be copied and nothing would be damaged.
        testsupport::WriteFile(damaged, text.substr(0, text.find("<LogKey>2</LogKey>")));
    }
    struct Case {
        const char* name;
        V args;
        int rc;
        std::string expected;  // in the error, or in the error output for usage
    };
    // A file that is missing, damaged or given with a bad limit fails during the run and gives 1.
    // A file of another kind, or no file at all, is wrong usage and gives 2.
    const Case cases[] = {
        {"missing file", {"/nonexistent/x.hqc"}, 1, "/nonexistent/x.hqc"},
        {"damaged file", {kVimek, damaged}, 1, "damaged.hqc"},
        {"not an hqc file", {kProfiles}, 2, "not a control-measurement file"},
        {"no files", {"--group", "week"}, 2, "no files given"},
        {"bad limit", {"--hqc-len-low", "x", kSmall}, 1, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = RunCommand("hqc", c.args);
        EXPECT_EQ(r.rc, c.rc);
        // Wrong usage is checked on standard error, and the loop moves on because there is no
        // document to read.
        if (c.rc == 2) {
            EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
            continue;
        }
        ASSERT_FALSE(r.doc.is_discarded()) << r.out;
        EXPECT_NE(r.doc.at("error").get<std::string>().find(c.expected), std::string::npos) << r.doc.at("error");
    }
    // What was read before the damaged file stays, with its figures.
    const CliResult r = RunCommand("hqc", {"--no-stems", kVimek, damaged});
    EXPECT_NE(r.doc.at("error").get<std::string>().find("line"), std::string::npos) << r.doc.at("error");
    // 119 is the same count as for the undamaged file alone, so the failure of the second file
    // took nothing away.
    EXPECT_EQ(Group(r.doc, 0).at("points"), 119);
}

TEST(HqcCli, OpenAndCalcAddControlMeasurementsOnlyWhenGiven) {
    for (const char* command : {"open", "calc"}) {
        SCOPED_TRACE(command);
        // This run without control measurements is the reference that the run with both files is
        // compared with.
        const CliResult plain = RunCommand(command, {"--no-stems", "--group", "week", kProfiles});
        ASSERT_EQ(plain.rc, 0) << plain.err;
        for (const char* key : {"hqcData", "controlMeasurements", "sgHqcMachines", "sgHqcStems"})
            EXPECT_FALSE(plain.doc.contains(key)) << key;

        const CliResult both = RunCommand(command, {"--no-stems", "--group", "week", kProfiles, kVimek});
        ASSERT_EQ(both.rc, 0) << both.err;
        // The production file's results stay as they were; the control
        // measurements come beside them, grouped by week.
        for (const auto& [key, value] : plain.doc.items()) {
            // These four entries may change when a second file is opened, so they are left out.
            // The series get a comparison of their own below, for calc.
            if (key == "Memo1" || key == "series" || key == "charts" || key == "openSummary") continue;
            EXPECT_EQ(both.doc.at(key), value) << key;
        }
        EXPECT_EQ(both.doc.at("hqcData").at(0).at("fileName"), "HQC_V0201_Vimek_ForesterH70.hqc");
        EXPECT_EQ(both.doc.at("hqcData").at(0).at("stemCount"), 7);
        EXPECT_EQ(both.doc.at("controlMeasurements").at("stems").at(0).at("group"), "2017 V. 27");
        const json& all = both.doc.at("controlMeasurements").at("overall");
        EXPECT_EQ(all.at("stems"), 7);
        EXPECT_EQ(all.at("logs"), 21);
        EXPECT_EQ(all.at("points"), 119);
        EXPECT_EQ(all.at("notMeasured"), 8);
        if (std::string(command) == "calc") {
            // Goes through the series of the reference run only, so added series are allowed but a
            // changed or missing one fails.
            for (const auto& [name, series] : plain.doc.at("series").items())
                EXPECT_EQ(both.doc.at("series").at(name), series) << name;
            // One point for each of the 7 stems, as in the hqc command. The axis below says Week
            // because the grouping option applies to control measurements too.
            EXPECT_EQ(both.doc.at("series").at("SeriesHqcSd").at("points").size(), 7u);
            EXPECT_EQ(both.doc.at("charts").at("ChartHqcShare").at("bottomAxisTitle"), "Week");
        }
    }
}

}  // namespace
