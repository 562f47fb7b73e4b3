// hprtrevald-cli calc: the selection options, the printed results, errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CliRun.h"
#include "TestSupport.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/Workspace.h"

namespace {

using namespace clitest;
using testsupport::RealFile;

// Runs the calc command in-process on harvester files and compares its exit status, printed JSON
// and error text with fixed figures. CalcCli hands the arguments to RunCommand, which captures
// both output streams and parses standard output; the tests then read grid cells by row and
// column, as text. Status 0 comes with results, 1 with a document that carries an error, and 2
// with no document. The last test makes its own input with the generator program and compares one
// joint run with a separate run for each harvester.
const std::string kProfiles = RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");
const std::string kMachine = "John Deere 1170G / John Deere 1170G";

CliResult CalcCli(V args) { return RunCommand("calc", std::move(args)); }

TEST(CalcCli, RealFilePrintsEveryResult) {
    const CliResult r = CalcCli({kProfiles});
    // The status has to be asserted before the document is read. With empty output doc stays a
    // JSON null, which does not count as discarded, and at() on a null throws instead of showing
    // r.err.
    ASSERT_EQ(r.rc, 0) << r.err;
    const json& d = r.doc;
    ASSERT_FALSE(d.is_discarded()) << r.out;
    EXPECT_TRUE(d.at("error").is_null());
    EXPECT_EQ(d.at("messages"), json::array());
    // What open prints comes first, then the results.
    EXPECT_EQ(d.at("UpDown1"), (json{{"position", 0}, {"max", 36}}));
    EXPECT_EQ(d.at("hprData").at("stem").at(0).at("StatusPredDiaDev"), "Acceptable stddev");
    EXPECT_EQ(d.at("sgData").at("ColCount"), 10);
    // The 38 rows are one header row and 37 stems. The stem position above counts from 0, so its
    // maximum is 36.
    EXPECT_EQ(d.at("sgData").at("RowCount"), 38);
    EXPECT_EQ(GridRow(d, "sgData", 0).at(2), "dbh");
    // Cells are compared as text, so the number of decimals is part of the result: "0.7120" keeps
    // its last zero. The row has ten cells to match ColCount, and the empty last cell is printed
    // too.
    EXPECT_EQ(GridRow(d, "sgData", 1), (json{"2008800", "GRAN", "326", "14426.18950", "1300", "11.09707", "4.28785",
                                             "0.7120", "Acceptable stddev", ""}));
    // The counts add up to the file's 37 stems. The stem in the row above names its species GRAN
    // and is still counted under Övr, so this grid does not count by that name. Row 3 is the one
    // the selection tests read.
    EXPECT_EQ(d.at("sgAntStam").at("rows"),
              json::array({json::array({"", "Antal stam"}), json::array({"Tall", "0"}), json::array({"Gran", "0"}),
                           json::array({"Övr", "37"})}));
    EXPECT_EQ(GridRowStarting(d, "sgKeyFigure", kMachine), (json{kMachine, "2.01", "0.5178"}));
    EXPECT_EQ(d.at("sgMeanStemVol").at("ColCount"), 20);
    EXPECT_EQ(GridRow(d, "sgMeanStemVol", 0).at(1), "3-");
    EXPECT_EQ(d.at("Memo2"), (json{kMachine + " = -1.5014+0.01996*DBH"}));
    const json& accWeek = d.at("series").at("SerieAccWeek");
    EXPECT_EQ(accWeek.at("title"), "Acceptable");
    EXPECT_EQ(accWeek.at("points").at(0).at("x"), 0);
    bool mean = false;
    // The point may stand anywhere in the series, so the loop looks through the whole list. The
    // comparison of y is exact, with no tolerance, which means that a change in the arithmetic or
    // in the printing of numbers shows up here.
    for (const auto& p : accWeek.at("points")) mean = mean || p == json{{"x", 2}, {"y", 12.844001770019531}, {"label", "Medel"}};
    EXPECT_TRUE(mean) << accWeek.dump();
    EXPECT_EQ(d.at("charts").at("Chart9"),
              (json{{"title", "Volume acceptable diameter measurements per week (%)"}, {"bottomAxisTitle", "Week"}}));
    // Every series and chart but those of the control measurements, which come only with hqc files.
    const TOutputCatalogue& outputs = Outputs();
    // Comparing contains() with the source condition checks both directions: a series of another
    // source must be printed, and a control-measurement series must be absent. The list comes from
    // the catalogue, so a series added there is covered without a change here.
    for (const auto& series : outputs.series)
        EXPECT_EQ(d.at("series").contains(series.name), outputs.SourceOf(series) != TOutputSource::ControlMeasurements)
            << series.name;
    // A chart carries its source itself, whereas the source of a series is looked up through
    // SourceOf.
    for (const auto& chart : outputs.charts)
        EXPECT_EQ(d.at("charts").contains(chart.name), chart.source != TOutputSource::ControlMeasurements) << chart.name;
}

TEST(CalcCli, SelectionOptions) {
    // Two plain strings in braces make a JSON array, not an object, so these have the shape of a
    // grid row. They stand for no stem selected and all 37 selected.
    const json none = json{"Övr", "0"}, all = json{"Övr", "37"};
    struct Case {
        V options;
        // The checks capture none and all by reference, which works because they are called before
        // this test function returns.
        std::function<void(const json&)> check;
    };
    const Case cases[] = {
        // The file's species are all of the third class.
        {{"--species", "1,2"}, [&](const json& d) {
             EXPECT_EQ(GridRow(d, "sgAntStam", 3), none);
             // With no stem selected the calculation still runs and leaves the list of regression
             // lines empty. An unchecked group gives a different result below, where the initial
             // text stays.
             EXPECT_EQ(d.at("Memo2"), json::array());
         }},
        {{"--species", "3"}, [&](const json& d) { EXPECT_EQ(GridRow(d, "sgAntStam", 3), all); }},
        // Harvested on 2023-10-27 between 09:44 and 10:36 at +02:00, whatever the local zone.
        {{"--start-date", "2023-10-28"}, [&](const json& d) { EXPECT_EQ(GridRow(d, "sgAntStam", 3), none); }},
        {{"--end-date", "2023-10-26T23:59:59"}, [&](const json& d) { EXPECT_EQ(GridRow(d, "sgAntStam", 3), none); }},
        {{"--start-date", "2023-10-26", "--end-date", "2023-10-28T00:00:00"},
         [&](const json& d) { EXPECT_EQ(GridRow(d, "sgAntStam", 3), all); }},
        // No checked group: the results stay cleared.
        {{"--uncheck", "0"}, [&](const json& d) {
             EXPECT_EQ(d.at("CheckListBoxMachine").at(0).at("checked"), false);
             // 1000 is the row count of the grid before a calculation fills it, the same as when
             // no file is opened. A calculated grid for this file would have 38 rows.
             EXPECT_EQ(d.at("sgData").at("RowCount"), 1000);
             EXPECT_EQ(GridRow(d, "sgData", 0).at(0), "stemKey");
             // The memo still holds its initial text, which shows that the calculation did not
             // replace it with an empty list.
             EXPECT_EQ(d.at("Memo2"), (json{"Regression lines"}));
         }},
        {{"--layout", "vol"}, [&](const json& d) {
             EXPECT_EQ(d.at("sgNoOfStmsPerMachine").at("ColCount"), 54);
             // The axis title is looked for in all the charts, so the test does not depend on
             // which of them has the volume axis.
             bool volumeAxis = false;
             for (const auto& chart : d.at("charts")) volumeAxis = volumeAxis || chart.at("bottomAxisTitle") == "Stem volume, m3sub";
             EXPECT_TRUE(volumeAxis);
             const json& header = GridRow(d, "sgNoOfStmsPerMachine", 0);
             // The header starts with an empty corner cell, then the lower bounds of the volume
             // classes in steps of 0.05.
             EXPECT_EQ((json{header.at(0), header.at(1), header.at(2)}), (json{"", "0.00-", "0.05-"}));
         }},
        {{"--group", "week"}, [&](const json& d) {
             EXPECT_EQ(GridRow(d, "sgKeyFigure", 0), (json{"Week", "Avvikelse fr stam utan stamhack (mm)", "Medelstam"}));
             // The stems were harvested in October 2023, but their group is week 3 of 2024. That
             // is the ISO week of 2024-01-17, the date in the file's name, so the week here does
             // not follow the harvest date.
             EXPECT_EQ(d.at("Memo2"), (json{"2024 V. 3 = -1.5014+0.01996*DBH"}));
         }},
    };
    for (const auto& c : cases) {
        // The options are copied because the two shared arguments are appended to them; the file
        // comes last.
        V args = c.options;
        args.push_back("--no-stems");
        args.push_back(kProfiles);
        const CliResult r = CalcCli(args);
        ASSERT_EQ(r.rc, 0) << c.options[0] << ": " << r.err;
        ASSERT_FALSE(r.doc.is_discarded()) << c.options[0];
        // Each case needs at least an option and its value, since both are read here to name the
        // case in a failure.
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        c.check(r.doc);
    }
}

TEST(CalcCli, WrongUsagePrintsNothingAndExitsTwo) {
    // Each case has one bad value beside a readable file, so the value is what causes the refusal.
    // Among them are a class outside 1 to 3, an empty item after a comma, a day that February
    // lacks, hour 25 and a month without its leading zero. Group indexes start at 0, so with one
    // group index 1 is already out of range.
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
    const std::string message = "'1.4x' is not a valid floating point value (Factor (multiplication))";
    const CliResult r = CalcCli({"--factor", "1.4x", "--no-stems", kProfiles});
    // A bad factor is a failed run, not wrong usage: the status is 1 and a document is still
    // printed. The same message has to appear as the error, as the last message and on standard
    // error.
    EXPECT_EQ(r.rc, 1);
    ASSERT_FALSE(r.doc.is_discarded()) << r.out;
    EXPECT_EQ(r.doc.at("error"), message);
    EXPECT_EQ(r.doc.at("messages").back(), (json{{"kind", "error"}, {"text", message}}));
    const json& log = r.doc.at("Memo1");
    // Stems 0 and 36 are the first and last of the file's 37, so the log is checked at both ends
    // of the range.
    EXPECT_NE(std::find(log.begin(), log.end(), "Ej inläst stam (nr: 0)"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Ej inläst stam (nr: 36)"), log.end());
    EXPECT_NE(r.err.find(message), std::string::npos);
}

// The date filter selects the same stems whichever file comes first: the
// undated stems of the second file take their own file's creation date.
TEST(CalcCli, UndatedStemsAreSelectedTheSameInEitherOrder) {
    const std::string undated = RealFile("HPR_V0303_MaxiXplorer_0324_20220424.hpr");
    for (const V& files : {V{kProfiles, undated}, V{undated, kProfiles}}) {
        // The stems of the first profile file date from October 2023 and fall outside this end
        // date. The five stems that remain therefore come from the undated file. If they took the
        // date of the other file when it comes first, they would drop out in that order.
        V args = {"--profile-fallback", "first", "--no-stems", "--end-date", "2023-01-01"};
        args.insert(args.end(), files.begin(), files.end());
        const CliResult r = CalcCli(args);
        ASSERT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(GridRow(r.doc, "sgAntStam", 3), (json{"Övr", "5"})) << files[0];
    }
}

TEST(CalcCli, NoFilesOpenedLeavesTheCalculationUnrun) {
    // The lone plus sign names no file, and the run still ends with status 0 and a full document.
    const CliResult r = CalcCli({"+"});
    ASSERT_EQ(r.rc, 0) << r.err;
    ASSERT_FALSE(r.doc.is_discarded()) << r.out;
    EXPECT_EQ(r.doc.at("bttnCalculate").at("enabled"), false);
    // RowCount is the size of the grid, while rows lists what has been filled in, so 1000 rows go
    // with an empty list here.
    EXPECT_EQ(r.doc.at("sgData"), (json{{"ColCount", 10}, {"RowCount", 1000}, {"rows", json::array()}}));
}

}  // namespace

// Eight harvesters, each with files from 2020-12-18 (ISO week 51) into 2021:
// the season in one calculation gives every harvester the figures it has alone.
TEST(CalcCli, EightHarvestersAcrossAYearEndAsEachAlone) {
    const testsupport::TempDir dir;
    std::vector<V> fleet;
    for (int m = 0; m < 8; ++m) {
        // Each harvester gets a folder of its own, so its four files can be listed without those
        // of the others.
        const std::string out = dir.file("m" + std::to_string(m));
        const std::string command = std::string(HPR_GENERATOR) + " --quiet --year-turn --files 4 --stems 40" +
                                    " --machines 1 --first-machine " + std::to_string(m) + " --out " + out;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        V files;
        for (const auto& e : std::filesystem::directory_iterator(out)) files.push_back(e.path().string());
        // A directory iterator gives the files in no specified order. Sorting makes the order of
        // the arguments the same in each run.
        std::sort(files.begin(), files.end());
        ASSERT_EQ(files.size(), 4u);
        fleet.push_back(files);
    }
    // The end date lies well after the generated weeks, so the date filter cuts nothing off. The
    // single runs below use the same options, or the figures could not be compared.
    V all{"--end-date", "2030-01-01", "--no-stems"};
    for (const V& files : fleet) all.insert(all.end(), files.begin(), files.end());
    const CliResult season = CalcCli(all);
    ASSERT_EQ(season.rc, 0) << season.err;
    const json& d = season.doc;
    EXPECT_EQ(d.at("messages"), json::array());
    ASSERT_EQ(d.at("strListMchnKey").size(), 8u);
    // Nine rows are one header and eight harvesters.
    EXPECT_EQ(d.at("sgKeyFigure").at("rows").size(), 9u);
    EXPECT_TRUE(d.at("series").contains("SeriesMachine8"));
    EXPECT_TRUE(d.at("series").contains("serRegr8"));
    // The series are numbered from 1, so 8 is the last one and 9 must not exist.
    EXPECT_FALSE(d.at("series").contains("serRegr9"));
    // The weeks in calendar order: 51 and 52 of 2020, 53 of 2020 (2021-01-01), 1 of 2021.
    std::vector<std::string> weeks;
    for (const json& p : d.at("series").at("SerieVolWeek").at("points")) weeks.push_back(p.at("label"));
    EXPECT_EQ(weeks, (std::vector<std::string>{"51-", "52-", "53-", "1-"}));
    // The season page: a row per harvester, a cell per week, in the same order.
    std::vector<std::string> labels;
    for (const json& w : d.at("season").at("weeks")) labels.push_back(w.at("label"));
    // ISO week 53 of 2020 runs to 2021-01-03, and the label puts the calendar year 2021 before it.
    // Sorting by year and number of the label would place "2021 V. 1" before "2021 V. 53", so the
    // expected order follows the dates.
    EXPECT_EQ(labels, (std::vector<std::string>{"2020 V. 51", "2020 V. 52", "2021 V. 53", "2021 V. 1"}));
    ASSERT_EQ(d.at("season").at("rows").size(), 8u);
    // One header row and four weeks for each of eight harvesters make 33 rows.
    EXPECT_EQ(d.at("sgSeason").at("rows").size(), 1u + 8 * 4);
    // Row 0 is the header and rows 1 to 4 are the weeks of the first harvester, so row 4 is its
    // last week.
    EXPECT_EQ(GridRow(d, "sgSeason", 4).at(1), "2021 V. 1");

    for (size_t m = 0; m < fleet.size(); ++m) {
        V alone{"--end-date", "2030-01-01", "--no-stems"};
        alone.insert(alone.end(), fleet[m].begin(), fleet[m].end());
        const CliResult one = CalcCli(alone);
        ASSERT_EQ(one.rc, 0) << one.err;
        // Position m must be the same harvester in both runs before its figures are compared;
        // otherwise the differences below would mean nothing.
        ASSERT_EQ(one.doc.at("strListMchnKey").at(0), d.at("strListMchnKey").at(m));
        const std::string row = std::to_string(m + 1);
        // Grids have a header, so harvester m is in row m + 1 of the joint run and in row 1 of its
        // own. The memo and the season rows have no header and use m and 0.
        EXPECT_EQ(GridRow(d, "sgKeyFigure", m + 1), GridRow(one.doc, "sgKeyFigure", 1)) << m;
        EXPECT_EQ(GridRow(d, "sgNoOfStmsPerMachine", m + 1), GridRow(one.doc, "sgNoOfStmsPerMachine", 1)) << m;
        EXPECT_EQ(d.at("Memo2").at(m), one.doc.at("Memo2").at(0)) << m;
        EXPECT_EQ(d.at("season").at("rows").at(m), one.doc.at("season").at("rows").at(0)) << m;
        const std::string bars = "SeriesMachine" + row;
        // Just the points are compared, because the series has a different number in the two runs.
        EXPECT_EQ(d.at("series").at(bars).at("points"), one.doc.at("series").at("SeriesMachine1").at("points")) << m;
        EXPECT_EQ(d.at("series").at("serRegr" + row).at("points"), one.doc.at("series").at("serRegr1").at("points"));
    }
}
