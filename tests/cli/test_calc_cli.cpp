// hprtrevald-cli calc: the selection options, the printed results, errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/Workspace.h"
#include "cli/Commands.h"

namespace {

using V = std::vector<std::string>;
using testsupport::RealFile;

const std::string kProfiles = RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");
const std::string kMachine = "John Deere 1170G / John Deere 1170G";

struct CliResult {
    int rc;
    std::string out, err;
    bool Has(const std::string& s) const { return out.find(s) != std::string::npos; }
};

CliResult CalcCli(V args) {
    args.insert(args.begin(), "calc");
    std::ostringstream out, err;
    const int rc = RunCli(args, out, err);
    return {rc, out.str(), err.str()};
}

TEST(CalcCli, RealFilePrintsEveryResult) {
    const CliResult r = CalcCli({kProfiles});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.Has("\"error\":null"));
    EXPECT_TRUE(r.Has("\"messages\":[]"));
    // What open prints comes first, then the results.
    EXPECT_TRUE(r.Has("\"UpDown1\":{\"position\":0,\"max\":36}"));
    EXPECT_TRUE(r.Has("\"StatusPredDiaDev\":\"Acceptable stddev\""));
    EXPECT_TRUE(r.Has("\"sgData\":{\"ColCount\":10,\"RowCount\":38,\"rows\":[[\"stemKey\",\"trsl\",\"dbh\","));
    EXPECT_TRUE(r.Has("[\"2008800\",\"GRAN\",\"326\",\"14426.18950\",\"1300\",\"11.09707\",\"4.28785\",\"0.7120\","
                      "\"Acceptable stddev\",\"\"]"));
    EXPECT_TRUE(r.Has("\"sgAntStam\":{\"ColCount\":2,\"RowCount\":4,\"rows\":[[\"\",\"Antal stam\"],[\"Tall\",\"0\"],"
                      "[\"Gran\",\"0\"],[\"Övr\",\"37\"]]}"));
    EXPECT_TRUE(r.Has("[\"" + kMachine + "\",\"2.01\",\"0.5178\"]"));
    EXPECT_TRUE(r.Has("\"sgMeanStemVol\":{\"ColCount\":20,\"RowCount\":2,\"rows\":[[\"Week\",\"3-\","));
    EXPECT_TRUE(r.Has("\"Memo2\":[\"" + kMachine + " = -1.5014+0.01996*DBH\"]"));
    EXPECT_TRUE(r.Has("\"SerieAccWeek\":{\"title\":\"Acceptable\",\"legendTitle\":\"\",\"points\":[{\"x\":0,"));
    EXPECT_TRUE(r.Has("{\"x\":2,\"y\":12.844001770019531,\"label\":\"Medel\"}"));
    EXPECT_TRUE(r.Has("\"Chart9\":{\"title\":\"Volume acceptable diameter measurements per week (%)\","
                      "\"bottomAxisTitle\":\"Week\"}"));
    for (const auto& series : Outputs().series) EXPECT_TRUE(r.Has("\"" + series.name + "\":{\"title\":")) << series.name;
    for (const auto& chart : Outputs().charts) EXPECT_TRUE(r.Has("\"" + chart.name + "\":{\"title\":")) << chart.name;
}

TEST(CalcCli, SelectionOptions) {
    struct Case {
        V options;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // The file's species are all of the third class.
        {{"--species", "1,2"}, {"[\"Övr\",\"0\"]", "\"Memo2\":[]"}},
        {{"--species", "3"}, {"[\"Övr\",\"37\"]"}},
        // Harvested on 2023-10-27 between 09:44 and 10:36 at +02:00, whatever the local zone.
        {{"--start-date", "2023-10-28"}, {"[\"Övr\",\"0\"]"}},
        {{"--end-date", "2023-10-26T23:59:59"}, {"[\"Övr\",\"0\"]"}},
        {{"--start-date", "2023-10-26", "--end-date", "2023-10-28T00:00:00"}, {"[\"Övr\",\"37\"]"}},
        // No checked group: the results stay cleared.
        {{"--uncheck", "0"},
         {"\"checked\":false", "\"sgData\":{\"ColCount\":10,\"RowCount\":1000,\"rows\":[[\"stemKey\"",
          "\"Memo2\":[\"Regression lines\"]"}},
        {{"--layout", "vol"},
         {"\"sgNoOfStmsPerMachine\":{\"ColCount\":54,", "\"bottomAxisTitle\":\"Stem volume, m3sub\"",
          "[\"\",\"0.00-\",\"0.05-\","}},
        {{"--group", "week"}, {"[\"Week\",\"Avvikelse fr stam utan stamhack (mm)\",\"Medelstam\"]",
                               "\"Memo2\":[\"2024 V. 3 = -1.5014+0.01996*DBH\"]"}},
    };
    for (const auto& c : cases) {
        V args = c.options;
        args.push_back("--no-stems");
        args.push_back(kProfiles);
        const CliResult r = CalcCli(args);
        ASSERT_EQ(r.rc, 0) << c.options[0] << ": " << r.err;
        for (const auto& text : c.expected) EXPECT_TRUE(r.Has(text)) << c.options[0] << " " << text;
    }
}

TEST(CalcCli, WrongUsagePrintsNothingAndExitsTwo) {
    const V cases[] = {{"--species", "4"},
                       {"--species", "1,x"},
                       {"--species", "1,"},
                       {"--uncheck", "first"},
                       {"--uncheck", "1"},  // the file gives one group entry
                       {"--start-date", "2024-02-30"},
                       {"--end-date", "2024-01-01T25:00:00"},
                       {"--end-date", "2024-1-1"},
                       {"--layout", "cm"},
                       {"--browse", "3"}};
    for (const auto& options : cases) {
        V args = options;
        args.push_back(kProfiles);
        const CliResult r = CalcCli(args);
        EXPECT_EQ(r.rc, 2) << options[0] << " " << options[1];
        EXPECT_TRUE(r.out.empty()) << options[0];
        EXPECT_FALSE(r.err.empty()) << options[0];
    }
}

TEST(CalcCli, AFactorThatIsNoNumberEndsTheRunWithStatusOne) {
    const CliResult r = CalcCli({"--factor", "1.4x", "--no-stems", kProfiles});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.Has("\"error\":\"'1.4x' is not a valid floating point value\""));
    EXPECT_TRUE(r.Has("{\"kind\":\"error\",\"text\":\"'1.4x' is not a valid floating point value\"}"));
    EXPECT_TRUE(r.Has("\"Ej inläst stam (nr: 0)\""));
    EXPECT_TRUE(r.Has("\"Ej inläst stam (nr: 36)\""));
    EXPECT_NE(r.err.find("'1.4x' is not a valid floating point value"), std::string::npos);
}

TEST(CalcCli, NoFilesOpenedLeavesTheCalculationUnrun) {
    const CliResult r = CalcCli({"+"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.Has("\"bttnCalculate\":{\"enabled\":false}"));
    EXPECT_TRUE(r.Has("\"sgData\":{\"ColCount\":10,\"RowCount\":1000,\"rows\":[]}"));
}

}  // namespace
