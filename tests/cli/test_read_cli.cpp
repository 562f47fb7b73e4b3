// hprtrevald-cli read: production files straight through the reader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "TestSupport.h"
#include "cli/Commands.h"

using V = std::vector<std::string>;

namespace {

struct CliResult {
    int rc;
    std::string out, err;
};

CliResult ReadCli(V args) {
    args.insert(args.begin(), "read");
    std::ostringstream out, err;
    const int rc = RunCli(args, out, err);
    return {rc, out.str(), err.str()};
}

// Runs the real program; stderr goes to a file.
CliResult RunBinary(const std::string& args, const testsupport::TempDir& tmp) {
    const std::string errFile = tmp.file("stderr.txt");
    const std::string cmd = std::string(HPR_CLI) + " " + args + " 2>" + errFile;
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, testsupport::ReadFile(errFile)};
}

bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

const std::string kV0302 = testsupport::RealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr");
const std::string kV0306 = testsupport::RealFile("HPR_V0306_TimberMaticH_021015_20241119.hpr");

std::string SmallDoc(const std::string& stems) {
    return "<HarvestedProduction><HarvestedProductionHeader><CreationDate>2024-01-17T11:33:41</CreationDate>"
           "</HarvestedProductionHeader><Machine><MachineKey>K</MachineKey><SpeciesGroupDefinition>"
           "<SpeciesGroupKey>1</SpeciesGroupKey><SpeciesGroupUserID>P</SpeciesGroupUserID></SpeciesGroupDefinition>" +
           stems + "</Machine></HarvestedProduction>";
}

}  // namespace

TEST(CliRead, RealFileWithAndWithoutStems) {
    const CliResult all = ReadCli({kV0302});
    EXPECT_EQ(all.rc, 0) << all.err;
    EXPECT_TRUE(all.err.empty());
    EXPECT_EQ(all.out.rfind("{\"hprData\":{", 0), 0u);
    for (const char* part :
         {"\"error\":null", "\"messages\":[]", "\"machineKey\":\"731fcc0b022841534230ca5c056807f2\"",
          "\"spGrIndexDict\":{\"841\":0,\"842\":1,\"843\":2,\"844\":3}", "\"stemKeyIndexDict\":{\"2008800\":-1,",
          "\"stemKey\":2008800", "\"dbh\":326", "\"stemGrade\":[[0,2],[730,7],[1770,2],[0,0]",
          "\"stemDiam_Avrg\":[409,393,380,", "\"m3sub\":0.226", "\"FlatSections\":[]", "\"StatusPredDiaDev\":\"\"",
          "\"indikator\":[{\"start\":0,\"slut\":0,\"typ\":0}", "\"opName\":\"Petter\"", "\"Lat\":60.70565"})
        EXPECT_TRUE(Has(all.out, part)) << part;
    EXPECT_FALSE(Has(all.out, "\"stemCount\""));

    const CliResult count = ReadCli({"--no-stems", kV0302});
    EXPECT_EQ(count.rc, 0);
    EXPECT_TRUE(Has(count.out, "\"stemCount\":37"));
    EXPECT_FALSE(Has(count.out, "\"stem\":["));
}

TEST(CliRead, FelledStemsOnlyOnRequest) {
    EXPECT_TRUE(Has(ReadCli({"--no-stems", kV0306}).out, "\"stemCount\":109"));
    EXPECT_TRUE(Has(ReadCli({"--include-felled", "--no-stems", kV0306}).out, "\"stemCount\":141"));
}

TEST(CliRead, FilesAccumulateAndFirstErrorEndsTheCommand) {
    testsupport::TempDir tmp;
    const std::string broken = tmp.file("broken.hpr");
    testsupport::WriteFile(broken, SmallDoc("<Stem><StemKey>1</StemKey><SpeciesGroupKey>1</SpeciesGroupKey>"
                                            "<SingleTreeProcessedStem><DBH>1x</DBH></SingleTreeProcessedStem></Stem>"));
    const std::string never = tmp.file("never.hpr");
    testsupport::WriteFile(never, SmallDoc(""));
    const CliResult r = ReadCli({"--no-stems", kV0302, broken, never});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(Has(r.out, "\"stemCount\":37"));  // the first file stays
    EXPECT_TRUE(Has(r.out, "\"error\":\"" + broken + ": '1x' is not a valid integer value"));
    EXPECT_TRUE(Has(r.err, broken));
    EXPECT_TRUE(Has(r.err, "DBH"));
}

TEST(CliRead, BadFilesEndWithClearError) {
    testsupport::TempDir tmp;
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) % 256);
    const Case cases[] = {
        {"truncated.hpr", SmallDoc("<Stem><StemKey>1</StemKey>").substr(0, 150), "malformed XML at line 1"},
        {"binary.hpr", binary, "malformed XML"},
        {"empty.hpr", "", "the document is empty"},
        {"undefined.hpr", SmallDoc("<Stem><StemKey>1</StemKey><SpeciesGroupKey>9</SpeciesGroupKey></Stem>"),
         "Species group key 9 of stem 1 has no species group definition"},
        {"external.hpr", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>",
         "document type declarations are not allowed"},
    };
    for (const auto& c : cases) {
        const std::string path = tmp.file(c.name);
        testsupport::WriteFile(path, c.bytes);
        const CliResult r = ReadCli({path});
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_TRUE(Has(r.err, path)) << r.err;
        EXPECT_TRUE(Has(r.err, c.expected)) << r.err;
        EXPECT_TRUE(Has(r.out, "\"error\":\"" + path)) << c.name;
    }
    const CliResult missing = ReadCli({tmp.file("missing.hpr")});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(Has(missing.err, tmp.file("missing.hpr")));
}

TEST(CliRead, ReaderMessagesAreListed) {
    testsupport::TempDir tmp;
    std::string logs;
    for (int i = 0; i < 31; ++i) logs += "<Log><LogKey>1</LogKey></Log>";
    const std::string path = tmp.file("logs.hpr");
    testsupport::WriteFile(path, SmallDoc("<Stem><StemKey>1</StemKey><SpeciesGroupKey>1</SpeciesGroupKey>"
                                          "<SingleTreeProcessedStem><DBH>1</DBH>" +
                                          logs + "</SingleTreeProcessedStem></Stem>"));
    const CliResult r = ReadCli({"--no-stems", path});
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(Has(r.out, "\"messages\":[{\"kind\":\"message\",\"text\":\"Stam med fler än 30 stockar finns i filen. "
                           "Inläsning av stam avbryts.\"}]"))
        << r.out;
}

TEST(CliRead, WrongUsage) {
    for (const V& args : {V{}, V{"--no-stems"}, V{"--bogus", kV0302}, V{"-x", kV0302}}) {
        const CliResult r = ReadCli(args);
        EXPECT_EQ(r.rc, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(CliRead, TheProgramItself) {
    testsupport::TempDir tmp;
    const CliResult ok = RunBinary("read --no-stems " + kV0302, tmp);
    EXPECT_EQ(ok.rc, 0);
    EXPECT_TRUE(Has(ok.out, "\"stemCount\":37"));
    EXPECT_TRUE(ok.err.empty());
    const CliResult usage = RunBinary("read", tmp);
    EXPECT_EQ(usage.rc, 2);
    EXPECT_TRUE(usage.out.empty());
    EXPECT_FALSE(usage.err.empty());
    const CliResult bad = RunBinary("read " + tmp.file("missing.hpr"), tmp);
    EXPECT_EQ(bad.rc, 1);
    EXPECT_TRUE(Has(bad.out, "\"error\":\""));
    EXPECT_TRUE(Has(bad.err, "missing.hpr"));
}
