// Control measurements: deviations per log, figures per group and over all,
// the profile measure beside them, and opening hqc files in the workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "analysis/SettingsCatalogue.h"
#include "analysis/Workspace.h"
#include "hpr/ReadHqc.h"
#include "hpr/TextDecode.h"
#include "hpr/WholeFile.h"
#include "hpr/XmlSeqParser.h"
#include "kinds/hqc/ControlMeasurements.h"
#include "kinds/hqc/HqcPresenter.h"

namespace {

const std::string kSmall = std::string(HPR_SOURCE_DIR) + "/tests/data/hqc/control_small.hqc";
// Stems 201 (both "Average" and "First"), 202 (only "First", the same values
// as 201's "Average") and 203 (categories empty or missing) of a machine
// without a user ID.
const std::string kProfiles = std::string(HPR_SOURCE_DIR) + "/tests/data/hqc/control_profiles.hqc";
const std::string kRottne = testsupport::RealFile("HQC_V0201_Rottne_Forester_H70_20170505.hqc");
const std::string kVimek = testsupport::RealFile("HQC_V0201_Vimek_ForesterH70.hqc");

THqcData Read(const std::vector<std::string>& paths) {
    THqcData data;
    for (const auto& path : paths) {
        const std::string text = DecodeHprText(ReadWholeFile(path));
        TXMLSeqParser parser(text, path);
        ReadHqc(data, parser, path);
    }
    return data;
}

THqcMeasurement Measured(int32_t length, std::vector<THqcDiameter> diameters) {
    return {true, length, "", std::move(diameters)};
}

TEST(ControlMeasurements, DeviationsOfOneLog) {
    struct Case {
        const char* name;
        THqcLog log;
        std::vector<double> deviations;
        int notMeasured, unmatched;
        std::optional<int32_t> length;
    };
    const Case cases[] = {
        {"positions matched",
         {1, 0, Measured(400, {{50, "Average", 300}, {150, "Average", 290}}),
          Measured(398, {{50, "Average", 297}, {150, "Average", 293}})},
         {3, -3}, 0, 0, 2},
        {"operator point without a machine point",
         {1, 0, Measured(300, {{50, "Average", 300}}), Measured(301, {{50, "Average", 297}, {350, "Average", 270}})},
         {3}, 0, 1, -1},
        {"First and Second only: their mean",
         {1, 0, Measured(300, {{50, "Average", 250}, {150, "Average", 240}}),
          Measured(300, {{50, "First", 244}, {50, "Second", 248}, {150, "Second", 236}, {150, "First", 240}})},
         {4, 2}, 0, 0, 0},
        {"the average wins over First and Second",
         {1, 0, Measured(300, {{50, "Average", 250}}),
          Measured(300, {{50, "First", 244}, {50, "Average", 245}, {50, "Second", 248}})},
         {5}, 0, 0, 0},
        {"0 means not measured, on either side and in the length",
         {1, 0, Measured(400, {{50, "Average", 300}, {250, "Average", 0}}),
          Measured(0, {{50, "Average", 301}, {250, "Average", 280}})},
         {-1}, 1, 0, std::nullopt},
        {"log without operator measurement",
         {1, 0, Measured(250, {{50, "Average", 200}}), THqcMeasurement{}}, {}, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const THqcLogResult r = CompareLog(c.log);
        std::vector<double> deviations;
        for (const auto& p : r.points) deviations.push_back(p.deviation);
        EXPECT_EQ(deviations, c.deviations);
        EXPECT_EQ(r.notMeasured, c.notMeasured);
        EXPECT_EQ(r.unmatched, c.unmatched);
        EXPECT_EQ(r.lengthDeviation, c.length);
    }
}

// The hand-written document: deviations +3, −3 (log 1, with a 0 and an
// operator-only point), +4, +2 (log 2, First/Second), log 3 unmeasured;
// lengths +2 and −1.
TEST(ControlMeasurements, FiguresOfTheSmallDocument) {
    const THqcData data = Read({kSmall});
    struct Case {
        const char* name;
        THqcSettings settings;
        double shareDia, shareLen;
        const char* group;
        const char* lastDiameterCalibration;
    };
    THqcSettings narrow;
    narrow.diameterLimit = 3;
    narrow.lengthHigh = 1;
    THqcSettings week;
    week.perWeek = true;
    const Case cases[] = {
        {"defaults", THqcSettings{}, 100, 100, "M-7", "2024-03-06T08:00:00+01:00"},
        {"narrower limits", narrow, 75, 50, "M-7", "2024-03-06T08:00:00+01:00"},
        // A week shows the last calibration before its control stems.
        {"per week", week, 100, 100, "2024 V. 10", "2024-03-01T08:00:00+01:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const THqcResult r = AnalyseControlMeasurements(data, c.settings);
        ASSERT_EQ(r.stems.size(), 1u);
        const THqcStemResult& s = r.stems[0];
        EXPECT_EQ(s.points, 4);
        EXPECT_EQ(s.notMeasured, 1);
        EXPECT_EQ(s.unmatched, 1);
        EXPECT_DOUBLE_EQ(s.meanDiameterDeviation, 1.5);
        EXPECT_NEAR(s.measuredSd, 3.109126, 1e-6);
        EXPECT_DOUBLE_EQ(s.meanLengthDeviation, 0.5);
        EXPECT_EQ(s.speciesGroup, "Gran");

        ASSERT_EQ(r.groups.size(), 1u);
        for (const THqcFigures* f : {&r.groups[0], &r.overall}) {
            EXPECT_EQ(f->stems, 1);
            EXPECT_EQ(f->logs, 3);
            EXPECT_EQ(f->logsWithoutOperator, 1);
            EXPECT_EQ(f->points, 4);
            EXPECT_EQ(f->notMeasured, 1);
            EXPECT_NEAR(f->sdDiameterDeviation, 3.109126, 1e-6);
            EXPECT_DOUBLE_EQ(f->shareDiameterWithin, c.shareDia);
            EXPECT_EQ(f->lengths, 2);
            EXPECT_NEAR(f->sdLengthDeviation, 2.121320, 1e-6);
            EXPECT_DOUBLE_EQ(f->shareLengthWithin, c.shareLen);
            EXPECT_EQ(f->lastLengthCalibration, "2024-02-20T08:00:00+01:00");
        }
        EXPECT_EQ(r.groups[0].key, c.group);
        EXPECT_EQ(r.groups[0].lastDiameterCalibration, c.lastDiameterCalibration);
        EXPECT_EQ(r.overall.lastDiameterCalibration, "2024-03-06T08:00:00+01:00");
    }
}

// Figures of the real files as an independent reading of the XML (Python's
// xml.etree with the same rules) gives them.
TEST(ControlMeasurements, RealFiles) {
    struct Case {
        std::string file;
        int stems, logs, points, notMeasured;
        double mean, sd, share, lenMean, lenSd, lenShare;
        std::vector<double> stemSd;
    };
    const Case cases[] = {
        {kRottne, 4, 14, 47, 0, -1.978723, 4.469653, 59.5745, 0.0, 2.075498, 64.2857, {4.7354, 2.9439, 5.0523, 5.7071}},
        {kVimek, 7, 21, 119, 8, -2.470588, 3.209687, 76.4706, 0.523810, 1.860619, 66.6667,
         {2.7225, 3.7097, 2.5944, 5.36, 1.9097, 1.2307, 1.8875}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const THqcResult r = AnalyseControlMeasurements(Read({c.file}), THqcSettings{});
        const THqcFigures& f = r.overall;
        EXPECT_EQ(f.stems, c.stems);
        EXPECT_EQ(f.logs, c.logs);
        EXPECT_EQ(f.points, c.points);
        EXPECT_EQ(f.notMeasured, c.notMeasured);
        EXPECT_EQ(f.unmatched, 0);
        EXPECT_NEAR(f.meanDiameterDeviation, c.mean, 1e-6);
        EXPECT_NEAR(f.sdDiameterDeviation, c.sd, 1e-6);
        EXPECT_NEAR(f.shareDiameterWithin, c.share, 1e-4);
        EXPECT_NEAR(f.meanLengthDeviation, c.lenMean, 1e-6);
        EXPECT_NEAR(f.sdLengthDeviation, c.lenSd, 1e-6);
        EXPECT_NEAR(f.shareLengthWithin, c.lenShare, 1e-4);
        ASSERT_EQ(r.stems.size(), c.stemSd.size());
        for (size_t i = 0; i < r.stems.size(); ++i) {
            EXPECT_NEAR(r.stems[i].measuredSd, c.stemSd[i], 1e-4) << i;
            EXPECT_TRUE(std::isfinite(r.stems[i].predictedSd)) << i;
            EXPECT_GT(r.stems[i].SumLength, 0) << i;
        }
    }
    // Two files of two machines: one group each, the overall over both.
    const THqcResult both = AnalyseControlMeasurements(Read({kRottne, kVimek}), THqcSettings{});
    ASSERT_EQ(both.groups.size(), 2u);
    EXPECT_EQ(both.groups[0].points, 47);
    EXPECT_EQ(both.groups[1].points, 119);
    EXPECT_EQ(both.overall.points, 166);
}

// A steadily tapering profile has no flat sections: its predicted deviation
// is the reference level of its DBH; a stepped one lies above it.
TEST(ControlMeasurements, ProfileMeasureOfTheStem) {
    THqcData data;
    THqcMachine& m = data.machines.emplace_back();
    for (bool stepped : {false, true}) {
        THqcStem& s = m.stems.emplace_back();
        s.dbh = 300;
        for (int k = 0; k < 120; ++k) {
            s.average.positions.push_back(10 * k);
            s.average.diameters.push_back(stepped ? 400 - 12 * (k / 6) : 400 - 2 * k);  // runs of six, then a step
        }
    }
    const THqcResult r = AnalyseControlMeasurements(data, THqcSettings{});
    const double reference = 2.8294f;  // 0.0097 × 300 − 0.0806, in single precision
    EXPECT_DOUBLE_EQ(r.stems[0].predictedSd, reference);
    EXPECT_GT(r.stems[1].FlatTriangleArea, 0);
    EXPECT_GT(r.stems[1].predictedSd, reference);
    // Without measured points the measured deviation is unknown, not 0.
    EXPECT_TRUE(std::isnan(r.stems[0].measuredSd));
}

// A control stem is measured on the profile a production stem would be
// analysed on: "Average", else "First" when the setting asks for it, else
// none; its deviations count either way.
TEST(ControlMeasurements, ProfileChosenAsForAProductionStem) {
    const THqcData data = Read({kProfiles});
    struct Case {
        TProfileFallback fallback;
        std::vector<bool> measured;  // per stem: a predicted SD from a profile
        int profileStems;
    };
    const Case cases[] = {
        {TProfileFallback::None, {true, false, false}, 1},
        {TProfileFallback::First, {true, true, false}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fallback));
        THqcSettings settings;
        settings.flat.StartH = 0;  // the fixture's profiles are 100 cm long
        settings.profileFallback = c.fallback;
        const THqcResult r = AnalyseControlMeasurements(data, settings);
        ASSERT_EQ(r.stems.size(), 3u);
        for (size_t i = 0; i < r.stems.size(); ++i) {
            SCOPED_TRACE(r.stems[i].stemKey);
            EXPECT_EQ(std::isfinite(r.stems[i].predictedSd), c.measured[i]);
            EXPECT_EQ(r.stems[i].SumLength, c.measured[i] ? 100 : 0);
            EXPECT_EQ(r.stems[i].points, 3);
        }
        // 201 keeps its "Average" profile: the values 202 has as "First".
        EXPECT_GT(r.stems[0].FlatTriangleArea, 0);
        if (c.measured[1]) {
            EXPECT_EQ(r.stems[1].FlatTriangleArea, r.stems[0].FlatTriangleArea);
        }
        EXPECT_EQ(r.overall.stems, 3);
        EXPECT_EQ(r.overall.points, 9);
        EXPECT_EQ(r.overall.profile.stems, c.profileStems);
        EXPECT_EQ(r.groups.at(0).name, "Maker H2 / ");
    }
}

// The workspace's setting reaches the control stems at the next calculation;
// the log tells of the stems without an "Average" profile, and the group is
// named as the file table names the machine.
TEST(ControlMeasurements, ProfileSettingTakesEffectWhenTheAnalysisRunsAgain) {
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.lbledtStartH = "0";
    ws.bttnOpenClick(std::vector<std::string>{kProfiles});
    ASSERT_EQ(ws.lastError, "");
    ASSERT_EQ(ws.controls.result.stems.size(), 3u);
    EXPECT_TRUE(std::isnan(ws.controls.result.stems[1].predictedSd));
    EXPECT_EQ(ws.Grid("sgHqcStems").Cell(10, 2), "-");
    EXPECT_NE(std::find(ws.Memo1.begin(), ws.Memo1.end(),
                        "Control stems without an \"Average\" profile: 2, with a \"First\" one: 1 (analysed on it "
                        "when \"Profile when Average is missing\" is \"First\"); a stem without a profile has no "
                        "predicted SD"),
              ws.Memo1.end());
    ASSERT_EQ(ws.openedFiles.size(), 1u);
    EXPECT_EQ(ws.controls.result.groups.at(0).name, ws.openedFiles[0].machine);

    FindSetting("cbxProfileFallback")->set(ws, "First");
    ws.bttnCalculateClick();
    EXPECT_TRUE(std::isfinite(ws.controls.result.stems[1].predictedSd));
    EXPECT_NE(ws.Grid("sgHqcStems").Cell(10, 2), "-");
    EXPECT_TRUE(std::isnan(ws.controls.result.stems[2].predictedSd));
}

TEST(ControlMeasurements, WorkspaceOpensKeepsAndResets) {
    testsupport::TempDir dir;
    const std::string damaged = dir.file("damaged.hqc");
    {
        const std::string text = testsupport::ReadFile(kSmall);
        testsupport::WriteFile(damaged, text.substr(0, text.find("<LogKey>2</LogKey>")));
    }
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    EXPECT_FALSE(ws.Shows(TOutputSource::ControlMeasurements));
    EXPECT_TRUE(ws.Shows(TOutputSource::Calculation));
    ws.bttnOpenClick(std::vector<std::string>{kRottne});
    ASSERT_EQ(ws.lastError, "");
    EXPECT_TRUE(ws.Shows(TOutputSource::ControlMeasurements));
    EXPECT_EQ(ws.controls.result.overall.points, 47);
    EXPECT_TRUE(ws.bttnResetEnabled);
    EXPECT_TRUE(ws.hprData.stem.empty());
    EXPECT_TRUE(ws.groups.empty());  // the group lists belong to the production files

    // A damaged file: a clear error naming it and the line, and what was
    // opened before stays with its figures.
    ws.bttnOpenClick(std::vector<std::string>{kVimek, damaged});
    EXPECT_NE(ws.lastError.find("damaged.hqc"), std::string::npos) << ws.lastError;
    EXPECT_NE(ws.lastError.find("line"), std::string::npos) << ws.lastError;
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().kind, "error");
    EXPECT_GE(ws.controls.data.machines.size(), 2u);
    EXPECT_EQ(ws.controls.result.groups.at(0).points, 47);
    EXPECT_EQ(ws.controls.result.groups.at(1).points, 119);

    // The limits are settings; a calculation takes them up.
    ws.edtHqcDiameterLimit = "2,5";
    ws.bttnCalculateClick();
    EXPECT_LT(ws.controls.result.overall.shareDiameterWithin, 70);

    EXPECT_EQ(ws.Grid("sgHqcMachines").Cell(0, 3), "All");
    EXPECT_FALSE(ws.Series("SeriesHqcSd").Points().empty());

    ws.bttnResetClick();
    EXPECT_TRUE(ws.controls.data.empty());
    EXPECT_TRUE(ws.controls.result.empty());
    EXPECT_FALSE(ws.bttnResetEnabled);
    EXPECT_FALSE(ws.Shows(TOutputSource::ControlMeasurements));
    EXPECT_EQ(ws.Grid("sgHqcMachines").LastUsedRow(), -1);  // every cell blank
    EXPECT_TRUE(ws.Series("SeriesHqcSd").Points().empty());
    EXPECT_TRUE(ws.openedFiles.empty());
}

// A control stem without a harvest date counts in its file's creation week
// (not in week "1899 V. 52"), and the log says so.
TEST(ControlMeasurements, StemWithoutHarvestDateTakesItsFilesCreationWeek) {
    testsupport::TempDir dir;
    std::string text = testsupport::ReadFile(kSmall);
    const std::string harvest = "<HarvestDate>2024-03-05T10:00:00+01:00</HarvestDate>";
    text.erase(text.find(harvest), harvest.size());
    text.replace(text.find("2024-03-08T12:00:00"), 19, "2024-03-20T12:00:00");
    const std::string undated = dir.file("undated.hqc");
    testsupport::WriteFile(undated, text);

    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    ws.RadioGroup1Click(TGrouping::Week);
    ws.bttnOpenClick(std::vector<std::string>{undated});
    ASSERT_EQ(ws.lastError, "");
    ASSERT_EQ(ws.controls.result.groups.size(), 1u);
    EXPECT_EQ(ws.controls.result.groups[0].key, "2024 V. 12");
    EXPECT_NE(std::find(ws.Memo1.begin(), ws.Memo1.end(),
                        "Control stems without a harvest date: 1, counted in the week of the file's creation date "
                        "2024-03-20T12:00:00+01:00"),
              ws.Memo1.end());
}

TEST(ControlMeasurements, FileNamesTheOpenTakes) {
    testsupport::TempDir dir;
    const std::string text = testsupport::ReadFile(kVimek);
    struct Case {
        const char* name;
        bool compressed;
        int points;  // 0: not opened as control measurements
    };
    // A name that says nothing leaves it to the content.
    const Case cases[] = {
        {"v.hqc", false, 119},    {"V.HQC", false, 119}, {"v.hqc.gz", true, 119},
        {"v.Hqc.GZ", true, 119},  {"v.hqc.txt", false, 119}, {"hqc", false, 119}, {"control.gz", true, 119},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(dir.file(c.name), c.compressed ? testsupport::Gzip(text) : text);
        TCollectingUserInterface ui;
        TWorkspace ws(ui);
        ws.bttnOpenClick(std::vector<std::string>{dir.file(c.name)});
        EXPECT_EQ(ws.lastError, "");
        EXPECT_EQ(ws.controls.result.overall.points, c.points);
        EXPECT_EQ(ws.Shows(TOutputSource::ControlMeasurements), c.points > 0);
    }
}

}  // namespace

namespace {

TEST(ControlMeasurements, PageGridsAndSeries) {
    TStringGrid stems{"sgHqcStems", 12, 2}, groups{"sgHqcMachines", 13, 2};
    TChartSeries scatter, line, bars;
    THqcSettings settings;
    settings.diameterLimit = 3;
    PresentControlMeasurements(AnalyseControlMeasurements(Read({kSmall, kRottne}), settings), settings, false, ',',
                               {stems, groups, scatter, line, bars});

    EXPECT_EQ(stems.Row(0)[9], "Measured SD (mm)");
    // The small stem's profile lies below the start height: no prediction.
    EXPECT_EQ(stems.Row(1), (std::vector<std::string>{"Maker H1 / Seven", "101", "Gran", "250", "2024-03-05", "3", "4",
                                                      "1", "1,50", "3,11", "-", "0,50"}));
    EXPECT_EQ(stems.LastUsedRow(), 5);
    EXPECT_EQ(groups.Row(0)[7], "Within ±3 mm (%)");
    EXPECT_EQ(groups.Row(0)[10], "Within -1…2 cm (%)");
    EXPECT_EQ(groups.Row(1)[0], "Maker H1 / Seven");
    EXPECT_EQ(groups.Row(1)[7], "75,0");
    EXPECT_EQ(groups.Row(1)[11], "2024-03-06");
    EXPECT_EQ(groups.Row(3)[0], "All");
    EXPECT_EQ(groups.Row(3)[3], "51");

    // One point per stem with both deviations; the 1:1 line spans them.
    ASSERT_EQ(scatter.Points().size(), 4u);
    EXPECT_EQ(scatter.Points()[0].label, "275926");
    ASSERT_EQ(line.Points().size(), 2u);
    EXPECT_EQ(line.Points()[1].x, line.Points()[1].y);
    EXPECT_GE(line.Points()[1].x, 5.7);
    ASSERT_EQ(bars.Points().size(), 3u);
    EXPECT_DOUBLE_EQ(bars.Points()[0].y, 75);
    EXPECT_EQ(bars.Points()[2].label, "All");
}

}  // namespace
