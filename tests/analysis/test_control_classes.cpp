// Control deviations per diameter and length class: the interval of each
// class's mean, which classes call for a correction and by how much, the
// fleet table, and the profile measure against the caliper.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/ReadHqc.h"
#include "hpr/TextDecode.h"
#include "hpr/WholeFile.h"
#include "hpr/XmlSeqParser.h"
#include "kinds/hqc/ControlClasses.h"
#include "kinds/hqc/ControlMeasurements.h"
#include "kinds/hqc/HqcPresenter.h"

namespace {

const double kNaN = std::nan("");

// A log with one control point: the operator's diameter and the machine's
// deviation from it; lengths only where the operator's is given.
THqcLog Log(int32_t operatorDiameter, int32_t deviation, int32_t operatorLength = 0, int32_t lengthDeviation = 0) {
    THqcLog log;
    log.machine = {true, operatorLength ? operatorLength + lengthDeviation : 0, "",
                   {{50, "Average", operatorDiameter + deviation}}};
    log.operatorMeasurement = {true, operatorLength, "", {{50, "Average", operatorDiameter}}};
    return log;
}

// One machine whose control logs fill the classes of the table below.
THqcMachine Fixture() {
    THqcMachine m;
    m.machineKey = "M-1";
    m.machineManufacturer = "Maker";
    m.machineModel = "H1";
    m.creationDate = "2024-03-20T12:00:00+01:00";
    THqcStem& s = m.stems.emplace_back();
    s.stemKey = 1;
    s.harvDate = "2024-03-10T10:00:00+01:00";
    s.harvDateTime = XMLTimeStamp2DateTime(s.harvDate);
    for (int i = 0; i < 10; ++i) {
        // Class 18- cm: +3, +4 by turns; the same logs −2, −3 cm long by turns at 4.3 m.
        s.logs.push_back(Log(185, 3 + i % 2, 430, -2 - i % 2));
        s.logs.push_back(Log(205, 1 + i % 2));   // 20-: +1, +2
        if (i < 9) s.logs.push_back(Log(245, 5 + i % 2));  // 24-: nine points
        s.logs.push_back(Log(285, i % 2 ? -4 : 9));  // 28-: +9, −4
    }
    s.logs.push_back(Log(300, 7));  // 30-: one point
    // A log the operator did not measure counts as before: no points, no class.
    THqcLog unmeasured = Log(400, 1);
    unmeasured.operatorMeasurement = {};
    s.logs.push_back(unmeasured);
    return m;
}

TEST(ControlClasses, StudentsTQuantiles) {
    // Two-sided 95 % points of the usual tables.
    const std::pair<int, double> cases[] = {{1, 12.7062047}, {2, 4.3026527}, {9, 2.2621572}, {30, 2.0422725},
                                            {200, 1.9718962}};
    for (const auto& [df, t] : cases) EXPECT_NEAR(StudentT975(df), t, 1e-6) << df;
}

// Figures worked by hand: mean, sd (n − 1), mean ± t(0.975, n − 1)·sd/√n.
TEST(ControlClasses, ClassTableOfTheFixture) {
    THqcData data;
    data.machines.push_back(Fixture());
    const THqcResult r = AnalyseControlMeasurements(data, THqcSettings{});
    ASSERT_EQ(r.groups.size(), 1u);
    const THqcFigures& f = r.groups[0];
    EXPECT_EQ(f.logsWithoutOperator, 1);

    struct Case {
        const char* name;
        const THqcClass* got;
        int index, n;
        double mean, sd, low, high;
        bool marked;
        int32_t correction;
    };
    ASSERT_EQ(f.diameterClasses.size(), 5u);
    ASSERT_EQ(f.lengthClasses.size(), 1u);
    const std::vector<THqcClass>& d = f.diameterClasses;
    const Case cases[] = {
        // −3.5 rounds half to even: −4, so the correction is −4 mm.
        {"marked", &d[0], 9, 10, 3.5, 0.527046, 3.122974, 3.877026, true, -4},
        {"interval excludes 0, mean within the threshold", &d[1], 10, 10, 1.5, 0.527046, 1.122974, 1.877026, false, 0},
        {"too few points", &d[2], 12, 9, 5.444444, 0.527046, 5.039321, 5.849568, false, 0},
        {"interval spans 0", &d[3], 14, 10, 2.5, 6.851602, -2.401340, 7.401340, false, 0},
        {"one point: no interval", &d[4], 15, 1, 7, kNaN, kNaN, kNaN, false, 0},
        // Lengths: mean −2.5 cm, the correction +2 cm (half to even).
        {"length class marked", &f.lengthClasses[0], 4, 10, -2.5, 0.527046, -2.877026, -2.122974, true, 2},
    };
    const auto near = [](double got, double want) {
        return std::isnan(want) ? std::isnan(got) : std::fabs(got - want) < 1e-6;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMeanInterval& dev = c.got->deviation;
        EXPECT_EQ(c.got->index, c.index);
        EXPECT_EQ(dev.n, c.n);
        EXPECT_TRUE(near(dev.mean, c.mean)) << dev.mean;
        EXPECT_TRUE(near(dev.sd, c.sd)) << dev.sd;
        EXPECT_TRUE(near(dev.low, c.low)) << dev.low;
        EXPECT_TRUE(near(dev.high, c.high)) << dev.high;
        EXPECT_EQ(c.got->marked, c.marked);
        EXPECT_EQ(c.got->correction, c.correction);
    }
    EXPECT_EQ(f.MarkedClasses(), 2);

    // The settings move the marks: a higher threshold, fewer points needed.
    THqcSettings settings;
    settings.diameterClassRule = {4, 9};
    const THqcFigures g = AnalyseControlMeasurements(data, settings).groups[0];
    EXPECT_FALSE(g.diameterClasses[0].marked);  // 3.5 is within 4
    EXPECT_TRUE(g.diameterClasses[2].marked);   // 9 points now do
    EXPECT_EQ(g.diameterClasses[2].correction, -5);
}

TEST(ControlClasses, CorrelationAndItsInterval) {
    EXPECT_NEAR(Correlation({1, 2, 3, 4}, {2, 4, 5, 9}), 0.964764, 1e-6);
    EXPECT_TRUE(std::isnan(Correlation({1, 2}, {1, 2})));        // too few pairs
    EXPECT_TRUE(std::isnan(Correlation({1, 1, 1}, {1, 2, 3})));  // no spread
    const TRange r = CorrelationInterval(0.5, 28);
    EXPECT_NEAR(r.low, 0.156028, 1e-6);
    EXPECT_NEAR(r.high, 0.735818, 1e-6);
    EXPECT_TRUE(std::isnan(CorrelationInterval(0.5, 3).low));

    const THqcProfileCheck p = ProfileCheck({2, 3, 4, 5}, {4, 4, 6, 6});
    EXPECT_EQ(p.stems, 4);
    EXPECT_DOUBLE_EQ(p.meanPredicted, 3.5);
    EXPECT_DOUBLE_EQ(p.meanMeasured, 5);
    EXPECT_DOUBLE_EQ(p.ratio, 0.7);
    EXPECT_NEAR(p.correlation, 0.894427, 1e-6);
}

THqcData ReadReal(const std::vector<std::string>& files) {
    THqcData data;
    for (const std::string& file : files) {
        const std::string path = testsupport::RealFile(file);
        const std::string text = DecodeHprText(ReadWholeFile(path));
        TXMLSeqParser parser(text, path);
        ReadHqc(data, parser, file);
    }
    return data;
}

// Per class: points, mean and sd as an independent reading of the XML
// (Python's xml.etree with the same rules) gives them; the interval from
// those and the t quantile of the tables.
TEST(ControlClasses, RealFiles) {
    const THqcResult r = AnalyseControlMeasurements(
        ReadReal({"HQC_V0201_Rottne_Forester_H70_20170505.hqc", "HQC_V0201_Vimek_ForesterH70.hqc"}), THqcSettings{});
    ASSERT_EQ(r.groups.size(), 2u);
    struct Case {
        size_t group;
        bool diameter;
        int index, n;
        double mean, sd, low, high;  // the interval from the t tables: mean ± t(0.975, n − 1)·sd/√n
        bool marked;
        int32_t correction;
    };
    const Case cases[] = {
        {0, true, 3, 1, -5, kNaN, kNaN, kNaN, false, 0},
        {0, true, 6, 8, 1.125, 5.330170, -3.331134, 5.581134, false, 0},
        {0, true, 15, 2, -7.5, 0.707107, -13.853104, -1.146896, false, 0},  // far off, but two points
        {0, false, 5, 11, -0.090909, 2.256304, -1.606715, 1.424897, false, 0},
        {1, true, 4, 20, -5.05, 1.986136, -5.979540, -4.120460, true, 5},
        {1, true, 5, 23, -4.043478, 3.183455, -5.420107, -2.666849, true, 4},
        {1, true, 6, 29, -2, 3.605551, -3.371478, -0.628522, false, 0},  // exactly at the threshold
        {1, true, 9, 3, -1, 3, -8.452413, 6.452413, false, 0},
        {1, false, 3, 15, 0.6, 2.028370, -0.523274, 1.723274, false, 0},
        {1, false, 4, 6, 0.333333, 1.505545, -1.246640, 1.913306, false, 0},
    };
    const size_t classCounts[2][2] = {{14, 2}, {7, 2}};
    for (size_t g = 0; g < 2; ++g) {
        EXPECT_EQ(r.groups[g].diameterClasses.size(), classCounts[g][0]);
        EXPECT_EQ(r.groups[g].lengthClasses.size(), classCounts[g][1]);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.group) + (c.diameter ? " dia " : " len ") + std::to_string(c.index));
        const auto& list = c.diameter ? r.groups[c.group].diameterClasses : r.groups[c.group].lengthClasses;
        const THqcClass* found = nullptr;
        for (const THqcClass& k : list)
            if (k.index == c.index) found = &k;
        ASSERT_NE(found, nullptr);
        const TMeanInterval& d = found->deviation;
        EXPECT_EQ(d.n, c.n);
        EXPECT_NEAR(d.mean, c.mean, 1e-6);
        if (c.n < 2) {
            EXPECT_TRUE(std::isnan(d.sd) && std::isnan(d.low) && std::isnan(d.high));
        } else {
            EXPECT_NEAR(d.sd, c.sd, 1e-6);
            EXPECT_NEAR(d.low, c.low, 1e-5);
            EXPECT_NEAR(d.high, c.high, 1e-5);
        }
        EXPECT_EQ(found->marked, c.marked);
        EXPECT_EQ(found->correction, c.correction);
    }
    // Both heads were calibrated after their last control stem, a day and
    // a half before their files were written.
    EXPECT_TRUE(r.groups[0].calibratedAfterControls);
    EXPECT_EQ(r.groups[0].daysSinceDiameterCalibration, 1);
    EXPECT_EQ(r.groups[1].daysSinceDiameterCalibration, 1);
    EXPECT_EQ(r.groups[1].profile.stems, 7);
}

TEST(ControlClasses, FleetTableAndClassChart) {
    THqcData data;
    // A head without marked classes and without calibrations, then the fixture's.
    THqcMachine plain;
    plain.machineKey = "M-0";
    plain.machineManufacturer = "Maker";
    plain.machineModel = "H0";
    THqcStem& s = plain.stems.emplace_back();
    for (int i = 0; i < 4; ++i) s.logs.push_back(Log(200 + 20 * i, i % 2));
    data.machines.push_back(plain);
    data.machines.push_back(Fixture());
    THqcCalibration calibration;
    calibration.date = "2024-03-01T08:00:00+01:00";
    calibration.dateTime = XMLTimeStamp2DateTime(calibration.date);
    data.machines[1].diameterCalibrations.push_back(calibration);

    THqcSettings settings;
    const THqcResult r = AnalyseControlMeasurements(data, settings);
    TStringGrid fleet{"sgHqcFleet", 10, 2}, dia{"sgHqcDiaClasses", 9, 2}, len{"sgHqcLenClasses", 9, 2},
        profile{"sgHqcProfile", 8, 2};
    PresentCalibration(r, settings, false, ',', {fleet, dia, len, profile});
    // The head in need first, with its corrections and its calibration.
    EXPECT_EQ(fleet.Row(1), (std::vector<std::string>{"Maker H1 / ", "40", "3,27", "62,5",
                                                      "dia. 18-: -4 mm; length 4-: +2 cm",
                                                      "2024-03-01", "19", "none in the file", "-", "no"}));
    EXPECT_EQ(fleet.Row(2)[0], "Maker H0 / ");
    EXPECT_EQ(fleet.Row(2)[4], "none");
    EXPECT_EQ(fleet.Row(2)[5], "none in the file");
    EXPECT_EQ(dia.Row(0)[8], "Suggested correction (mm)");
    // The first group's four classes, then the fixture's five; the one-point class has no interval.
    EXPECT_EQ(dia.Row(5),
              (std::vector<std::string>{"Maker H1 / ", "18-", "10", "3,50", "0,53", "3,12", "3,88", "yes", "-4"}));
    EXPECT_EQ(dia.Row(9), (std::vector<std::string>{"Maker H1 / ", "30-", "1", "7,00", "-", "-", "-", "", ""}));
    EXPECT_EQ(dia.Row(10)[0], "All");
    EXPECT_EQ(len.Row(1),
              (std::vector<std::string>{"Maker H1 / ", "4-", "10", "-2,50", "0,53", "-2,88", "-2,12", "yes", "2"}));

    TChartSeries mean, marked, interval, limits;
    PresentClassChart(r.groups[1].diameterClasses, TClassMeasure::Diameter, -4, 4, {mean, marked, interval, limits});
    ASSERT_EQ(marked.Points().size(), 1u);
    EXPECT_EQ(marked.Points()[0].x, 19);  // the middle of 18-20 cm
    EXPECT_EQ(marked.Points()[0].label, "18-");
    EXPECT_EQ(mean.Points().size(), 4u);
    EXPECT_EQ(interval.Points().size(), 8u);  // a pair per class with an interval
    EXPECT_DOUBLE_EQ(interval.Points()[0].y, r.groups[1].diameterClasses[0].deviation.low);
    ASSERT_EQ(limits.Points().size(), 4u);
    EXPECT_EQ(limits.Points()[0].x, 18);
    EXPECT_EQ(limits.Points()[1].x, 32);
    EXPECT_EQ(limits.Points()[2].y, 4);
}

}  // namespace
