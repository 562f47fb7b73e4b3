// hprtrevald-cli read: production files straight through the reader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "CliRun.h"
#include "TestSupport.h"
#include "hpr/Utf8.h"

namespace {

using namespace clitest;

CliResult ReadCli(V args) {
    CliResult r = RunCommand("read", std::move(args));
    // Exit code 2 means wrong usage, where no JSON is printed. With other codes, failed reads
    // included, the output must parse.
    if (r.rc != 2) {
        EXPECT_FALSE(r.doc.is_discarded()) << r.out;
    }
    return r;
}

// Runs the real program; stderr goes to a file.
CliResult RunBinary(const std::string& args, const testsupport::TempDir& tmp) {
    const std::string errFile = tmp.file("stderr.txt");
    // The arguments go into a shell command unquoted, so paths given here must be free of spaces
    // and shell characters.
    const std::string cmd = std::string(HPR_CLI) + " " + args + " 2>" + errFile;
    // popen passes on standard output alone, which is why standard error takes the way through a
    // file.
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // pclose waits for the program to end, so it has to come before errFile is read below;
    // otherwise the text might be incomplete.
    const int status = pclose(p);
    // A program ended by a signal gives -1, which equals none of the expected exit codes. Output
    // that is not JSON gives a discarded document instead of an exception, and empty output gives
    // null.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, testsupport::ReadFile(errFile),
            out.empty() ? json() : json::parse(out, nullptr, false)};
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
    // Looks at the raw text because the parsed document no longer tells which member came first.
    // rfind with position 0 matches only at the start; the other tests use it the same way.
    EXPECT_EQ(all.out.rfind("{\"hprData\":{", 0), 0u);
    const json& d = all.doc.at("hprData");
    EXPECT_TRUE(all.doc.at("error").is_null());
    EXPECT_EQ(all.doc.at("messages"), json::array());
    EXPECT_EQ(d.at("machineKey"), "731fcc0b022841534230ca5c056807f2");
    // Species group keys, as text, map to their zero-based positions: "843" is the third group,
    // hence 2.
    EXPECT_EQ(d.at("spGrIndexDict"), (json{{"841", 0}, {"842", 1}, {"843", 2}, {"844", 3}}));
    EXPECT_EQ(d.at("stemKeyIndexDict").at("2008800"), -1);
    EXPECT_EQ(d.at("opDef").at(1).at("opName"), "Petter");
    const json& stem = d.at("stem").at(0);
    EXPECT_EQ(stem.at("stemKey"), 2008800);
    EXPECT_EQ(stem.at("dbh"), 326);
    EXPECT_EQ(stem.at("stemGrade").at(0), (json{0, 2}));
    EXPECT_EQ(stem.at("stemGrade").at(1), (json{730, 7}));
    EXPECT_EQ(stem.at("stemGrade").at(2), (json{1770, 2}));
    EXPECT_EQ(stem.at("stemGrade").at(3), (json{0, 0}));
    EXPECT_EQ(stem.at("stemDiam_Avrg").at(0), 409);
    EXPECT_EQ(stem.at("stemDiam_Avrg").at(2), 380);
    EXPECT_EQ(stem.at("FlatSections"), json::array());
    EXPECT_EQ(stem.at("StatusPredDiaDev"), "");
    EXPECT_EQ(stem.at("indikator").at(0), (json{{"start", 0}, {"slut", 0}, {"typ", 0}}));
    // The stem list and stemCount exclude each other: the count appears only with --no-stems,
    // which in turn leaves out the list, as checked below.
    EXPECT_FALSE(d.contains("stemCount"));
    EXPECT_EQ(stem.at("log").at(0).at("m3sub"), 0.226);
    EXPECT_EQ(stem.at("Lat"), 60.70565);

    const CliResult count = ReadCli({"--no-stems", kV0302});
    EXPECT_EQ(count.rc, 0);
    EXPECT_EQ(count.doc.at("hprData").at("stemCount"), 37);
    EXPECT_FALSE(count.doc.at("hprData").contains("stem"));
}

TEST(CliRead, FelledStemsOnlyOnRequest) {
    EXPECT_EQ(ReadCli({"--no-stems", kV0306}).doc.at("hprData").at("stemCount"), 109);
    // The option adds 32 stems to the 109 read without it. Leaving the option out must keep them
    // out of the count.
    EXPECT_EQ(ReadCli({"--include-felled", "--no-stems", kV0306}).doc.at("hprData").at("stemCount"), 141);
}

TEST(CliRead, FilesAccumulateAndFirstErrorEndsTheCommand) {
    testsupport::TempDir tmp;
    const std::string broken = tmp.file("broken.hpr");
    testsupport::WriteFile(broken, SmallDoc("<Stem><StemKey>1</StemKey><SpeciesGroupKey>1</SpeciesGroupKey>"
                                            "<SingleTreeProcessedStem><DBH>1x</DBH></SingleTreeProcessedStem></Stem>"));
    const std::string never = tmp.file("never.hpr");
    testsupport::WriteFile(never, SmallDoc(""));
    // The order matters: a good file, one whose DBH is '1x', then one that would read without
    // error. The error must name the second file, while the 37 stems of the first remain in the
    // output.
    const CliResult r = ReadCli({"--no-stems", kV0302, broken, never});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.doc.at("hprData").at("stemCount"), 37);  // the first file stays
    EXPECT_EQ(r.doc.at("error").get<std::string>().rfind(broken + ": '1x' is not a valid integer value", 0), 0u)
        << r.doc.at("error");
    EXPECT_TRUE(Has(r.err, broken));
    EXPECT_TRUE(Has(r.err, "DBH"));
}

TEST(CliRead, CompressedFilesReadLikePlainOnes) {
    testsupport::TempDir tmp;
    const std::string packed = tmp.file("v0306.hpr.gz");
    testsupport::WriteFile(packed, testsupport::Gzip(testsupport::ReadFile(kV0306)));
    const CliResult r = ReadCli({"--include-felled", packed});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The whole JSON is compared, although the two files have different names, so the output must
    // not depend on the name or the packing.
    EXPECT_EQ(r.doc, ReadCli({"--include-felled", kV0306}).doc);
}

TEST(CliRead, BadFilesEndWithClearError) {
    testsupport::TempDir tmp;
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    std::string binary;
    // 7919 is odd, so each run of 256 steps yields each byte value once: 0, 239, 222 and so on.
    // The 4096 bytes hold 16 such runs, zero bytes included.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) % 256);
    std::string attributes;
    // The names a0 to a4999 are all different because XML forbids repeating an attribute within an
    // element. That leaves the number of attributes, 5000 against a limit of 1000, as the cause of
    // the error.
    for (int i = 0; i < 5000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    const auto created = [](const std::string& date) {
        std::string doc = SmallDoc("");
        // 19 is the length of the date text being replaced. An empty `date` leaves the
        // CreationDate element in place without content.
        return doc.replace(doc.find("2024-01-17T11:33:41"), 19, date);
    };
    // Each input has to fail with its own message. The truncated one ends after 150 bytes, inside
    // the end tag of MachineKey ("</Ma"). The two binary inputs differ by four leading letters,
    // and that alone changes the expected message.
    const Case cases[] = {
        {"truncated.hpr", SmallDoc("<Stem><StemKey>1</StemKey>").substr(0, 150), "malformed XML at line 1"},
        {"binary.hpr", binary, "the file is not a UTF-8/Windows-1252 text file"},
        {"binary-late.hpr", "data" + binary, "malformed XML"},
        {"empty.hpr", "", "the document is empty"},
        {"undefined.hpr", SmallDoc("<Stem><StemKey>1</StemKey><SpeciesGroupKey>9</SpeciesGroupKey></Stem>"),
         "Species group key 9 of stem 1 has no species group definition"},
        {"external.hpr", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>",
         "document type declarations are not allowed"},
        {"attributes.hpr.gz", testsupport::Gzip(SmallDoc("<Stem" + attributes + "/>")),
         "the document exceeds a limit of the XML parser: element <Stem> has more than 1000 attributes"},
        {"control.hpr", "<?xml version=\"1.0\"?>\n<HarvestingQualityControl/>",
         "not a production document: the root element is <HarvestingQualityControl>, not <HarvestedProduction> "
         "(line 2)"},
        {"no-creation-date.hpr", created(""), "'' is not a valid date and time for the file's creation"},
        {"year-one.hpr", created("0001-01-01T00:00:00"),
         "'0001-01-01T00:00:00' is not a valid date and time for the file's creation"},
    };
    for (const auto& c : cases) {
        const std::string path = tmp.file(c.name);
        testsupport::WriteFile(path, c.bytes);
        const CliResult r = ReadCli({path});
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_TRUE(Has(r.err, path)) << r.err;
        EXPECT_TRUE(Has(r.err, c.expected)) << r.err;
        // The JSON error begins with the path, while standard error only has to contain it.
        EXPECT_EQ(r.doc.at("error").get<std::string>().rfind(path, 0), 0u) << c.name;
    }
    // A file that cannot be opened counts as a failed read with exit code 1, not as wrong usage
    // with 2.
    const CliResult missing = ReadCli({tmp.file("missing.hpr")});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_TRUE(Has(missing.err, tmp.file("missing.hpr")));
}

TEST(CliRead, ReaderMessagesAreListed) {
    testsupport::TempDir tmp;
    std::string logs;
    // One log more than the 30 named in the message.
    for (int i = 0; i < 31; ++i) logs += "<Log><LogKey>1</LogKey></Log>";
    const std::string path = tmp.file("logs.hpr");
    testsupport::WriteFile(path, SmallDoc("<Stem><StemKey>1</StemKey><SpeciesGroupKey>1</SpeciesGroupKey>"
                                          "<SingleTreeProcessedStem><DBH>1</DBH>" +
                                          logs + "</SingleTreeProcessedStem></Stem>"));
    const CliResult r = ReadCli({"--no-stems", path});
    // Giving up on the stem is reported as a message, not as an error, so the command still
    // succeeds.
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.doc.at("messages"), (json{{{"kind", "message"},
                                           {"text", "Stam med fler än 30 stockar finns i filen. Inläsning av stam avbryts."}}}));
    // A harvest date the calculation cannot place: which stem, what text, where.
    std::string undated;
    // Keys 7, 8 and 9 share the same bad date. Only the first is described in full; the other two
    // are summed up in one further message, so the list has two entries for three stems.
    for (int key = 7; key < 10; ++key)
        undated += "<Stem><StemKey>" + std::to_string(key) + "</StemKey><HarvestDate>2024-13-45x</HarvestDate>"
                   "<SpeciesGroupKey>1</SpeciesGroupKey></Stem>";
    testsupport::WriteFile(path, SmallDoc(undated));
    const CliResult dated = ReadCli({"--no-stems", path});
    EXPECT_EQ(dated.rc, 0);
    EXPECT_EQ(dated.doc.at("messages"),
              (json{{{"kind", "message"},
                     {"text", "Stem 7: the harvest date '2024-13-45x' is not a date (element \"HarvestDate\", line 1); "
                              "the stem is not analysed"}},
                    {{"kind", "message"},
                     {"text", "2 more stems have a harvest date that is not a date; they are not analysed either"}}}));
}

TEST(CliRead, WrongUsage) {
    // Two calls name no file, and two pair a real file with an unknown option, so there the option
    // alone is at fault.
    for (const V& args : {V{}, V{"--no-stems"}, V{"--bogus", kV0302}, V{"-x", kV0302}}) {
        const CliResult r = ReadCli(args);
        EXPECT_EQ(r.rc, 2);
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(CliRead, TheProgramItself) {
    testsupport::TempDir tmp;
    // Goes through the shell and a separate process, so the exit status and the split between the
    // two output streams are those a script would see.
    const CliResult ok = RunBinary("read --no-stems " + kV0302, tmp);
    EXPECT_EQ(ok.rc, 0);
    EXPECT_EQ(ok.doc.at("hprData").at("stemCount"), 37);
    EXPECT_TRUE(ok.err.empty());
    const CliResult usage = RunBinary("read", tmp);
    EXPECT_EQ(usage.rc, 2);
    EXPECT_TRUE(usage.out.empty());
    EXPECT_FALSE(usage.err.empty());
    const CliResult bad = RunBinary("read " + tmp.file("missing.hpr"), tmp);
    EXPECT_EQ(bad.rc, 1);
    EXPECT_TRUE(bad.doc.at("error").is_string()) << bad.out;
    EXPECT_TRUE(Has(bad.err, "missing.hpr"));
}

// A file name with bytes that are no UTF-8 and a terminal escape: the JSON
// stays valid and the message on standard error carries neither raw.
TEST(ReadCli, OddFileNamesGiveValidJsonAndPrintableMessages) {
    testsupport::TempDir dir;
    const std::string path = dir.file("bad\xFF\x1B[2J.hpr");
    // The elements are left open so that reading fails and the file name has to appear in both
    // outputs.
    testsupport::WriteFile(path, "<HarvestedProduction><Machine>");
    const CliResult r = RunCommand("read", {path});
    EXPECT_EQ(r.rc, 1);
    ASSERT_FALSE(r.doc.is_discarded()) << r.out;
    // The byte that is no UTF-8 becomes U+FFFD, the bytes EF BF BD. The escape character is back
    // in the string here because the JSON has been parsed; in valid JSON text it can only stand
    // escaped.
    EXPECT_NE(r.doc.at("error").get<std::string>().find("bad\xEF\xBF\xBD\x1B[2J.hpr"), std::string::npos);
    EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
    EXPECT_TRUE(IsValidUtf8(r.err)) << r.err;
    // Standard error shows the escape character as the four printable characters \x1B, so a
    // terminal does not act on it.
    EXPECT_NE(r.err.find("bad\xEF\xBF\xBD\\x1B[2J.hpr"), std::string::npos) << r.err;
}
