// hprtrevald-cli hqc, and calc with control-measurement files among its files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/Commands.h"

namespace {

using V = std::vector<std::string>;
using testsupport::RealFile;

const std::string kSmall = std::string(HPR_SOURCE_DIR) + "/tests/data/hqc/control_small.hqc";
const std::string kVimek = RealFile("HQC_V0201_Vimek_ForesterH70.hqc");
const std::string kProfiles = RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");

struct CliResult {
    int rc;
    std::string out, err;
    bool Has(const std::string& s) const { return out.find(s) != std::string::npos; }
};

CliResult Cli(V args) {
    std::ostringstream out, err;
    const int rc = RunCli(args, out, err);
    return {rc, out.str(), err.str()};
}

TEST(HqcCli, PrintsDocumentsAndFigures) {
    const CliResult r = Cli({"hqc", "--hqc-dia-limit", "3", kSmall});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.Has("\"error\":null"));
    EXPECT_TRUE(r.Has("\"machineKey\":\"M-7\""));
    EXPECT_TRUE(r.Has("\"stemDiam\":[300,298,296]"));
    EXPECT_TRUE(r.Has("\"operator\":null"));  // the log without operator measurement
    EXPECT_TRUE(r.Has("{\"position\":50,\"machine\":250,\"operator\":246,\"deviation\":4}"));
    EXPECT_TRUE(r.Has("\"points\":4,\"notMeasured\":1,\"unmatched\":1,\"meanDiameterDeviation\":1.5,"));
    EXPECT_TRUE(r.Has("\"shareDiameterWithin\":75,"));
    EXPECT_TRUE(r.Has("\"lastDiameterCalibration\":\"2024-03-06T08:00:00+01:00\""));
}

TEST(HqcCli, ErrorsAndUsage) {
    struct Case {
        const char* name;
        V args;
        int rc;
        std::string expected;  // in the output, or in the error output for usage
    };
    const Case cases[] = {
        {"missing file", {"hqc", "/nonexistent/x.hqc"}, 1, "/nonexistent/x.hqc"},
        {"not an hqc file", {"hqc", kProfiles}, 2, "not a control-measurement file"},
        {"no files", {"hqc", "--group", "week"}, 2, "no files given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_NE((c.rc == 2 ? r.err : r.out).find(c.expected), std::string::npos) << r.out << r.err;
    }
}

TEST(HqcCli, CalcAddsControlMeasurementsOnlyWhenGiven) {
    const CliResult plain = Cli({"calc", "--no-stems", "--group", "week", kProfiles});
    ASSERT_EQ(plain.rc, 0) << plain.err;
    EXPECT_FALSE(plain.Has("controlMeasurements"));
    EXPECT_FALSE(plain.Has("hqcData"));

    const CliResult both = Cli({"calc", "--no-stems", "--group", "week", kProfiles, kVimek});
    ASSERT_EQ(both.rc, 0) << both.err;
    // The production file's results stay as they were; the control
    // measurements follow them, grouped by week.
    EXPECT_EQ(both.out.substr(0, both.out.find("\"Memo1\"")), plain.out.substr(0, plain.out.find("\"Memo1\"")));
    EXPECT_TRUE(both.Has("\"sgKeyFigure\""));
    EXPECT_TRUE(both.Has("\"hqcData\":[{\"fileName\":\"HQC_V0201_Vimek_ForesterH70.hqc\""));
    EXPECT_TRUE(both.Has("\"stemCount\":7"));
    EXPECT_TRUE(both.Has("\"group\":\"2017 V. 27\""));
    EXPECT_TRUE(both.Has("\"key\":\"all\",\"name\":\"All\",\"stems\":7,\"logs\":21,\"logsWithoutOperator\":0,"
                         "\"points\":119,\"notMeasured\":8,"));
}

}  // namespace
