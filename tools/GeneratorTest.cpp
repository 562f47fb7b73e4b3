// The generator writes what the reader expects, in the order it expects it,
// with realistic profiles, and each fault option makes exactly its fault.

#include <gtest/gtest.h>
#include <unistd.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GenOptions.h"
#include "Generator.h"
#include "hpr/Errors.h"
#include "hpr/ProductionText.h"
#include "hpr/WholeFile.h"
#include "hpr/HprData.h"

namespace fs = std::filesystem;

namespace {

class TempFolder {
public:
    TempFolder() {
        // The process id separates test programs running at the same time, the counter the folders
        // within one of them.
        path_ = fs::temp_directory_path() / ("hprgen-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload does not throw for a failed removal; an exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

// ---- a small DOM view of a production file --------------------------------

std::string Text(xmlNode* n) {
    // libxml2 returns an allocated copy, which is freed once its text is in the string. A missing
    // node gives an empty string, so callers that expect a number get an exception from std::stoi.
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

std::string Attr(xmlNode* n, const char* name) {
    xmlChar* c = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

std::string NameOf(xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// Whitespace between tags is a text node in libxml2. Leaving such nodes out lets callers rely on
// places in the list, such as the last child of a stem or the first two of a profile.
std::vector<xmlNode*> Children(xmlNode* n) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    return out;
}

xmlNode* Child(xmlNode* n, const std::string& name) {
    for (xmlNode* c : Children(n))
        if (NameOf(c) == name) return c;
    return nullptr;
}

struct TLogView {
    double m3sob = 0, m3sub = 0;
    int start = 0, length = 0;
};

struct TStemView {
    long long key = 0;
    std::string processing;  // name of the processing element
    std::string category;    // ProcessingCategory
    std::string harvestDate;
    int speciesKey = 0;
    int dbh = 0;
    // -1 stands for a stem without StemBunchKey.
    int bunchKey = -1;
    bool hasDiameters = false;
    std::vector<int> pos, diam;
    std::vector<TLogView> logs;
    std::vector<std::string> processingChildren;
    std::vector<std::string> diameterHeadChildren;  // names of the first two children of StemDiameters
};

struct TDocView {
    std::string creationDate, machineKey;
    std::set<int> speciesKeys;
    std::map<int, std::string> speciesNames;
    std::vector<std::string> machineChildren;
    std::vector<TStemView> stems;
};

TStemView ReadStem(xmlNode* stem) {
    TStemView s;
    s.key = std::stoll(Text(Child(stem, "StemKey")));
    s.speciesKey = std::stoi(Text(Child(stem, "SpeciesGroupKey")));
    s.category = Text(Child(stem, "ProcessingCategory"));
    if (xmlNode* h = Child(stem, "HarvestDate")) s.harvestDate = Text(h);
    // The processing element is taken by place, as the last child, because its name differs by
    // kind.
    xmlNode* p = Children(stem).back();
    s.processing = NameOf(p);
    for (xmlNode* c : Children(p)) {
        const std::string name = NameOf(c);
        s.processingChildren.push_back(name);
        if (name == "DBH") s.dbh = std::stoi(Text(c));
        if (name == "StemBunchKey") s.bunchKey = std::stoi(Text(c));
        if (name == "StemDiameters") {
            s.hasDiameters = true;
            const auto values = Children(c);
            // The first two elements are not readings and only their names are kept; readings
            // start at index 2, with the position in an attribute and the diameter as text. pos
            // and diam therefore stay parallel.
            for (size_t i = 0; i < values.size(); ++i) {
                if (i < 2) {
                    s.diameterHeadChildren.push_back(NameOf(values[i]));
                    continue;
                }
                s.pos.push_back(std::stoi(Attr(values[i], "diameterPosition")));
                s.diam.push_back(std::stoi(Text(values[i])));
            }
        }
        if (name == "Log") {
            TLogView log;
            for (xmlNode* v : Children(c))
                if (NameOf(v) == "LogVolume") {
                    const std::string category = Attr(v, "logVolumeCategory");
                    if (category.rfind("m3sob", 0) == 0) log.m3sob = std::stod(Text(v));
                    if (category.rfind("m3sub", 0) == 0) log.m3sub = std::stod(Text(v));
                }
            log.length = std::stoi(Text(Child(Child(c, "LogMeasurement"), "LogLength")));
            // Logs lie end to end from position 0: after lengths 450 and 430 the third starts at
            // 880.
            log.start = s.logs.empty() ? 0 : s.logs.back().start + s.logs.back().length;
            s.logs.push_back(log);
        }
    }
    return s;
}

TDocView ReadDoc(const std::string& path) {
    xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (!doc) throw std::runtime_error("not well-formed: " + path);
    TDocView view;
    xmlNode* root = xmlDocGetRootElement(doc);
    view.creationDate = Text(Child(Child(root, "HarvestedProductionHeader"), "CreationDate"));
    xmlNode* machine = Child(root, "Machine");
    view.machineKey = Text(Child(machine, "MachineKey"));
    for (xmlNode* c : Children(machine)) {
        const std::string name = NameOf(c);
        // A name is added only when it differs from the previous one. Stems split by another
        // element would therefore leave Stem in the list twice, which ExpectReaderLayout counts.
        if (view.machineChildren.empty() || view.machineChildren.back() != name) view.machineChildren.push_back(name);
        if (name == "SpeciesGroupDefinition") {
            const int key = std::stoi(Text(Child(c, "SpeciesGroupKey")));
            view.speciesKeys.insert(key);
            view.speciesNames[key] = Text(Child(c, "SpeciesGroupName"));
        }
        if (name == "Stem") view.stems.push_back(ReadStem(c));
    }
    // The view owns copies of all strings, so the tree can go before it is returned.
    xmlFreeDoc(doc);
    return view;
}

TGenOptions Options(const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--out", out, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    TGenOptions o;
    EXPECT_TRUE(ParseGenOptions(args, o));
    return o;
}

TGeneratedFile GenerateOne(const std::string& out, std::vector<std::string> extra = {}) {
    const auto files = Generate(Options(out, std::move(extra)));
    // out names the file itself, which holds only while the extra options ask for one file on one
    // machine.
    EXPECT_EQ(files.size(), 1u);
    return files.at(0);
}

bool Ascending(const std::vector<int>& v) { return std::is_sorted(v.begin(), v.end()); }

// Flat runs of at least four equal readings (the ones that give a triangle).
int LongFlatRuns(const std::vector<int>& d) {
    // j runs to the last equal reading and i then jumps past it, so each run counts once. 200 200
    // 200 200 190 190 gives one: the first run has four readings, the second two.
    int runs = 0;
    for (size_t i = 0; i < d.size();) {
        size_t j = i;
        while (j + 1 < d.size() && d[j + 1] == d[i]) ++j;
        if (j - i + 1 >= 4) ++runs;
        i = j + 1;
    }
    return runs;
}

// What the reader relies on in a document, checked on the real file as well
// as on generated ones.
void ExpectReaderLayout(const TDocView& doc) {
    // Definitions before the stems, stems last in the machine.
    ASSERT_FALSE(doc.machineChildren.empty());
    // Both checks work on the collapsed list: Stem must be its last entry and appear once, so
    // nothing may stand between or after the stems.
    EXPECT_EQ(doc.machineChildren.back(), "Stem");
    EXPECT_EQ(std::count(doc.machineChildren.begin(), doc.machineChildren.end(), "Stem"), 1) << "stems interrupted";
    for (const TStemView& s : doc.stems) {
        SCOPED_TRACE("stem " + std::to_string(s.key));
        EXPECT_TRUE(doc.speciesKeys.count(s.speciesKey));
        const auto& c = s.processingChildren;
        // Stems of a bunch begin with their bunch key, which moves DBH and ReferenceDiameter one
        // place on.
        size_t i = c.empty() || c[0] != "StemBunchKey" ? 0 : 1;
        // Guards the two lookups below. A failed ASSERT leaves only this helper, and the calling
        // test goes on.
        ASSERT_LT(i + 1, c.size());
        EXPECT_EQ(c[i], "DBH");
        EXPECT_EQ(c[i + 1], "ReferenceDiameter");
        if (s.processing.find("Felled") != std::string::npos) continue;
        // Grades, then the profile, then the logs.
        std::string order;
        // Children become letters, so two grades, a profile and two logs read GGDLL, which is
        // sorted, while GLD is not. An unknown name becomes ?, which find reports as npos and thus
        // ranks after L.
        for (size_t k = i + 2; k < c.size(); ++k) order += c[k] == "StemGrade" ? 'G' : c[k] == "StemDiameters" ? 'D' : c[k] == "Log" ? 'L' : '?';
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](char a, char b) {
            return std::string("GDL").find(a) < std::string("GDL").find(b);
        })) << order;
        if (s.hasDiameters) {
            ASSERT_EQ(s.diameterHeadChildren.size(), 2u);
            for (const auto& name : s.diameterHeadChildren) EXPECT_NE(name, "DiameterValue");
        }
    }
}

}  // namespace

TEST(Generator, LayoutMatchesTheRealFileTheReaderWasBuiltOn) {
    const TDocView real = ReadDoc(std::string(HPR_REAL_DATA_DIR) + "/HPR_V0302_TimberMaticH_020513_20240117.hpr");
    ASSERT_EQ(real.stems.size(), 37u);
    // This shows that the checks themselves hold for a real document before they judge a generated
    // one.
    ExpectReaderLayout(real);

    TempFolder tmp;
    // Bunches and felled stems are both needed, since a bunch is felled or processed as a whole
    // and each combination has its own element name.
    const auto f = GenerateOne(tmp.file("g.hpr"), {"--stems", "120", "--multi-tree", "0.1", "--felled", "0.1"});
    const TDocView doc = ReadDoc(f.path);
    ASSERT_EQ(doc.stems.size(), 120u);
    ExpectReaderLayout(doc);
    std::set<std::string> kinds;
    for (const auto& s : doc.stems) kinds.insert(s.processing);
    EXPECT_EQ(kinds.size(), 4u) << "all four processing kinds appear";
}

TEST(Generator, SameSeedSameBytesOtherSeedOtherBytes) {
    TempFolder tmp;
    const std::vector<std::string> faults{"--stems", "40", "--dup-stems", "0.1", "--disorder", "0.2", "--multi-tree", "0.1"};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), faults.begin(), faults.end());
        return extra;
    };
    const auto a = GenerateOne(tmp.file("a.hpr"), with({"--seed", "7"}));
    const auto b = GenerateOne(tmp.file("b.hpr"), with({"--seed", "7"}));
    const auto c = GenerateOne(tmp.file("c.hpr"), with({"--seed", "8"}));
    // The two files have different names, so equal bytes also show that the output path does not
    // enter the document.
    EXPECT_EQ(ReadWholeFile(a.path), ReadWholeFile(b.path));
    EXPECT_NE(ReadWholeFile(a.path), ReadWholeFile(c.path));
    // A machine is the same machine whatever else the run writes.
    EXPECT_EQ(MakeMachine(7, 1).key, Generate(Options(tmp.file("d.hpr"), {"--seed", "7", "--first-machine", "1", "--stems", "1"}))[0].machineKey);
    EXPECT_NE(MakeMachine(7, 0).key, MakeMachine(7, 1).key);
}

TEST(Generator, ProfilesTaperDbhAgreesAndLogsMatchTheProfile) {
    TempFolder tmp;
    const TDocView doc = ReadDoc(GenerateOne(tmp.file("p.hpr"), {"--stems", "200"}).path);
    int checked = 0, dbhClose = 0, dbhFromProfile = 0;
    for (const TStemView& s : doc.stems) {
        SCOPED_TRACE("stem " + std::to_string(s.key));
        ASSERT_TRUE(s.hasDiameters);
        ASSERT_GE(s.diam.size(), 2u);
        // Index k is the reading at 10 * k cm, which the index arithmetic below depends on. ASSERT
        // stops the test before a wrong profile is used.
        for (size_t k = 0; k < s.pos.size(); ++k) ASSERT_EQ(s.pos[k], static_cast<int>(10 * k));
        EXPECT_GT(s.diam.front(), s.diam.back());
        EXPECT_GE(s.diam.back(), 40);
        // Index 12 is read below, and shorter profiles are left out of the DBH counts.
        if (s.diam.size() >= 15) {
            ++checked;
            // Index 11 is the reading at 110 cm, index 12 the one at 120 cm, where 4 mm either way
            // counts as close.
            dbhFromProfile += s.dbh == s.diam[11];  // as the real file's head does
            dbhClose += std::abs(s.dbh - s.diam[12]) <= 4;
        }
        // Log volumes come from the profile they cover (cylinders of 10 cm).
        for (const TLogView& log : s.logs) {
            // Sums slices of pi / 4 * d * d * 0.1 m. At 200 mm a slice holds 0.00314 m3, so a 5 m
            // log gives 0.157 with a tolerance of 0.002 + 0.0031. Past the end of the profile the
            // last diameter is used.
            double v = 0;
            for (int k = log.start / 10; k < (log.start + log.length) / 10; ++k)
                v += 3.14159265 / 4 * std::pow(s.diam[static_cast<size_t>(std::min<int>(k, static_cast<int>(s.diam.size()) - 1))] / 1000.0, 2) * 0.1;
            EXPECT_NEAR(log.m3sob, v, 0.002 + 0.02 * v);
        }
        if (!s.logs.empty()) {
            EXPECT_LE(s.logs.back().start + s.logs.back().length, s.pos.back());
        }
    }
    // The shares below say little unless enough stems were counted. For 180 stems more than 171
    // must match index 11 and more than 162 be close, though not all 180.
    ASSERT_GT(checked, 150);
    EXPECT_GT(dbhFromProfile, checked * 95 / 100);
    EXPECT_GT(dbhClose, checked * 9 / 10);
    EXPECT_LT(dbhClose, checked) << "a few stems should trip the DBH diagnostic";
}

TEST(Generator, BadHeadsLeaveMoreFlatRunsThanGoodOnes) {
    TempFolder tmp;
    // Three machines cover all three head qualities, because quality follows the machine number
    // modulo 3.
    const auto files = Generate(Options(tmp.file("heads"), {"--machines", "3", "--stems", "150"}));
    ASSERT_EQ(files.size(), 3u);
    std::vector<double> runsPerMetre;
    for (const auto& f : files) {
        int runs = 0, points = 0;
        for (const auto& s : ReadDoc(f.path).stems) {
            runs += LongFlatRuns(s.diam);
            points += static_cast<int>(s.diam.size());
        }
        // Ten readings make a metre, so 30 runs in 1500 readings are 0.2 runs per metre. Dividing
        // by length keeps machines comparable when their stems differ in size.
        runsPerMetre.push_back(10.0 * runs / points);
    }
    // Machine 0 measures well, 2 badly.
    EXPECT_LT(runsPerMetre[0] * 1.5, runsPerMetre[1]);
    EXPECT_LT(runsPerMetre[1] * 1.5, runsPerMetre[2]);
}

TEST(Generator, EachFaultOptionMakesItsFault) {
    struct Case {
        std::vector<std::string> option;
        std::function<bool(const TDocView&)> present;  // the fault shows in the document
    };
    // Turns a test on one stem into a test on a document that holds when at least one stem passes.
    auto any = [](auto pred) {
        return [pred](const TDocView& d) { return std::any_of(d.stems.begin(), d.stems.end(), pred); };
    };
    const std::vector<Case> cases = {
        {{"--dup-stems", "0.1"},
         [](const TDocView& d) {
             // A set drops repeats, so fewer keys than stems means a key was used twice.
             std::set<long long> keys;
             for (const auto& s : d.stems) keys.insert(s.key);
             return keys.size() < d.stems.size();
         }},
        {{"--disorder", "0.1"}, any([](const TStemView& s) { return s.hasDiameters && !Ascending(s.pos); })},
        {{"--no-diameters", "0.1"},
         any([](const TStemView& s) { return s.processing == "SingleTreeProcessedStem" && !s.hasDiameters; })},
        {{"--felled", "0.1"},
         any([](const TStemView& s) { return s.processing == "SingleTreeFelledStem" && s.category == "SingleTreeFelling"; })},
        {{"--multi-tree", "0.1"},
         any([](const TStemView& s) { return s.processing == "MultiTreeProcessedStem" && s.bunchKey > 0; })},
    };
    TempFolder tmp;
    const TDocView clean = ReadDoc(GenerateOne(tmp.file("clean.hpr"), {"--stems", "150"}).path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option[0]);
        // Without this, a check that is true for any document would seem to prove the fault.
        EXPECT_FALSE(c.present(clean));
        std::vector<std::string> args{"--stems", "150"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        const TDocView faulty = ReadDoc(GenerateOne(tmp.file("f.hpr"), args).path);
        EXPECT_TRUE(c.present(faulty));
        ExpectReaderLayout(faulty);
    }
}

TEST(Generator, DisorderedProfilesAreAPermutationOfTheAscendingOne) {
    TempFolder tmp;
    const TDocView doc = ReadDoc(GenerateOne(tmp.file("d.hpr"), {"--stems", "100", "--disorder", "0.5"}).path);
    int disordered = 0;
    for (const auto& s : doc.stems) {
        if (Ascending(s.pos)) continue;
        ++disordered;
        // A swap such as 270, 260 must sort back to 260, 270. A repeated or skipped position would
        // break the steps of 10.
        std::vector<int> sorted = s.pos;
        std::sort(sorted.begin(), sorted.end());
        for (size_t k = 0; k < sorted.size(); ++k) EXPECT_EQ(sorted[k], static_cast<int>(10 * k)) << "positions stay distinct";
    }
    EXPECT_GT(disordered, 25);
}

TEST(Generator, MultiTreeBunchesShareKeyAndHarvestDate) {
    TempFolder tmp;
    const TDocView doc = ReadDoc(GenerateOne(tmp.file("m.hpr"), {"--stems", "200", "--multi-tree", "0.2"}).path);
    // Counts stems by bunch key. The count is raised inside the comparison below, so a date is
    // expected exactly when it becomes 1.
    std::map<int, int> members;
    for (size_t i = 0; i < doc.stems.size(); ++i) {
        const auto& s = doc.stems[i];
        if (s.bunchKey < 0) {
            EXPECT_FALSE(s.harvestDate.empty());
            continue;
        }
        EXPECT_EQ(s.category, "MultiTreeProcessing");
        EXPECT_FALSE(s.hasDiameters);
        // Only the first of a bunch carries the harvest date; the reader keeps it for the rest.
        EXPECT_EQ(!s.harvestDate.empty(), ++members[s.bunchKey] == 1);
    }
    ASSERT_FALSE(members.empty());
    for (const auto& [key, n] : members) {
        // Bunches are planned with 2 to 4 stems, but the end of the file can cut the last one
        // short, so 1 is allowed.
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 4);
    }
}

TEST(Generator, EncodingsOfNames) {
    TempFolder tmp;
    const std::string plain = ReadWholeFile(GenerateOne(tmp.file("u.hpr"), {"--stems", "2"}).path);
    const std::string bom = ReadWholeFile(GenerateOne(tmp.file("b.hpr"), {"--stems", "2", "--bom"}).path);
    const std::string cp1252 = ReadWholeFile(GenerateOne(tmp.file("w.hpr"), {"--stems", "2", "--windows-1252"}).path);
    const std::string moji = ReadWholeFile(GenerateOne(tmp.file("m.hpr"), {"--stems", "2", "--mojibake"}).path);

    EXPECT_EQ(plain.rfind("<?xml", 0), 0u);
    EXPECT_NE(plain.find("<SpeciesGroupName>Björk</SpeciesGroupName>"), std::string::npos);
    // The mark is the only difference; the option must not touch the random streams.
    EXPECT_EQ(bom, "\xEF\xBB\xBF" + plain);
    // Windows-1252: one byte per Swedish letter, no byte-order mark.
    EXPECT_EQ(cp1252.rfind("<?xml", 0), 0u);
    EXPECT_NE(cp1252.find("<SpeciesGroupName>Bj\xF6rk</SpeciesGroupName>"), std::string::npos);
    // The literal is split after \xC5, since b and e are hex digits and would be read as part of
    // the escape.
    EXPECT_NE(cp1252.find("<BusinessName>Skogsentreprenad \xC5" "berg AB</BusinessName>"), std::string::npos);
    // C3 is the first byte of å, ä and ö in UTF-8, so its absence shows that no such letter was
    // left unconverted.
    EXPECT_EQ(cp1252.find("\xC3"), std::string::npos);
    // Mojibake: the pairs the reader mends, Ö through U+2013; other names stay sound.
    EXPECT_NE(moji.find("<SpeciesGroupName>Bj\xC3\x83\xC2\xB6rk</SpeciesGroupName>"), std::string::npos);
    // Each UTF-8 byte is taken as a Windows-1252 character and encoded again: Ö is C3 96, C3
    // becomes C3 83, and 96 is the dash U+2013, E2 80 93.
    EXPECT_NE(moji.find("<SpeciesGroupName>\xC3\x83\xE2\x80\x93vr l\xC3\x83\xC2\xB6v</SpeciesGroupName>"), std::string::npos);
    EXPECT_NE(moji.find("<BusinessName>Skogsentreprenad Åberg AB</BusinessName>"), std::string::npos);
}

TEST(Generator, TargetSizeIsReached) {
    TempFolder tmp;
    const auto f = GenerateOne(tmp.file("t.hpr"), {"--target-mb", "3"});
    EXPECT_NEAR(static_cast<double>(f.bytes), 3e6, 0.03e6);
    // The writer counts bytes itself; comparing with the disk shows that nothing was left in a
    // buffer.
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(f.path)), f.bytes);
    const TDocView doc = ReadDoc(f.path);
    EXPECT_EQ(static_cast<int>(doc.stems.size()), f.stems);
    // Harvest dates stay before the creation date even though the count was estimated.
    EXPECT_LT(doc.stems.back().harvestDate.substr(0, 10), doc.creationDate.substr(0, 10));
}

TEST(Generator, SeveralFilesAcrossTheYearTurn) {
    TempFolder tmp;
    const auto files = Generate(Options(tmp.file("y"), {"--machines", "2", "--files", "4", "--year-turn", "--stems", "5"}));
    ASSERT_EQ(files.size(), 8u);
    // Files come machine by machine, so i % 4 gives the file number for both machines. Steps of
    // seven days put two files on each side of the new year.
    const std::vector<std::string> days{"2020-12-18", "2020-12-25", "2021-01-01", "2021-01-08"};
    const std::vector<std::string> weekBefore{"2020-12-11", "2020-12-18", "2020-12-25", "2021-01-01"};
    std::set<std::string> keys, paths;
    std::set<long long> stemKeys;
    for (size_t i = 0; i < files.size(); ++i) {
        const TDocView doc = ReadDoc(files[i].path);
        EXPECT_EQ(doc.creationDate.substr(0, 10), days[i % 4]);
        EXPECT_EQ(doc.machineKey, files[i].machineKey);
        keys.insert(doc.machineKey);
        paths.insert(files[i].path);
        for (const auto& s : doc.stems) {
            EXPECT_TRUE(stemKeys.insert(s.key).second) << "stem keys are unique across files and machines";
            EXPECT_LT(s.harvestDate, doc.creationDate);
            EXPECT_GE(s.harvestDate.substr(0, 10), weekBefore[i % 4]);
        }
    }
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(paths.size(), 8u);
    // files[2] is file number 2 of the first machine, written as 03 because names count from 1.
    EXPECT_NE(files[2].path.find("_20210101_03.hpr"), std::string::npos);
}

TEST(Generator, OneFileOrFiftySameStems) {
    // Splitting a machine's stems over files changes headers and dates, not the profiles.
    TempFolder tmp;
    const TDocView one = ReadDoc(GenerateOne(tmp.file("one.hpr"), {"--stems", "20"}).path);
    const auto parts = Generate(Options(tmp.file("parts"), {"--files", "4", "--stems", "5"}));
    // The document returned by ReadDoc lives until its loop ends, so its stems can be moved out.
    std::vector<TStemView> split;
    for (const auto& f : parts)
        for (auto& s : ReadDoc(f.path).stems) split.push_back(std::move(s));
    ASSERT_EQ(split.size(), one.stems.size());
    for (size_t i = 0; i < split.size(); ++i) {
        // Equal profiles need one stem stream running through the four files, equal keys one
        // serial.
        EXPECT_EQ(split[i].diam, one.stems[i].diam);
        EXPECT_EQ(split[i].key, one.stems[i].key);
    }
}

TEST(Generator, BadOptionsAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"--stems", "10"},                                       // no --out
        {"--out", "x", "--stems", "ten"},
        {"--out", "x", "--disorder", "1.5"},
        {"--out", "x", "--bom", "--windows-1252"},
        {"--out", "x", "--frobnicate"},
        {"--out", "x", "--creation-date", "2024-13-01"},
        {"--out", "x", "--machines", "0"},
        {"--out", "x", "--seed"},
    };
    for (const auto& args : bad) {
        TGenOptions o;
        EXPECT_THROW(ParseGenOptions(args, o), EUsage) << args.back();
    }
    TGenOptions o;
    // --help is no error: it returns false and does without --out, unlike the first case above.
    EXPECT_FALSE(ParseGenOptions({"--help"}, o));
    EXPECT_TRUE(ParseGenOptions({"--out=f.hpr", "--seed=5", "--bom"}, o));
    EXPECT_EQ(o.seed, 5u);
    EXPECT_EQ(o.out, "f.hpr");
}

namespace {

THprData ReadWithReader(const std::string& path, bool includeFelled) {
    THprData data;
    // The empty callback drops the strings the reader hands it, and the tests judge the data
    // alone.
    ReadHprFile(data, path, includeFelled, [](const std::string&) {});
    return data;
}

}  // namespace

TEST(Generator, TheReaderTakesEveryGeneratedStemAsWritten) {
    TempFolder tmp;
    const std::string path = GenerateOne(tmp.file("r.hpr"), {"--stems", "150", "--multi-tree", "0.1", "--felled", "0.1",
                                                             "--dup-stems", "0.05", "--no-diameters", "0.05",
                                                             "--disorder", "0.1", "--bom"}).path;
    const TDocView doc = ReadDoc(path);
    // A key met again is skipped; felled stems count only when asked for.
    std::vector<const TStemView*> firsts;
    // Keys are registered for felled stems too. A processed stem whose key first stood on a felled
    // one is therefore not expected, even when felled stems are left out. The pointers refer into
    // doc, which must stay unchanged.
    std::set<long long> seen;
    for (const auto& s : doc.stems)
        if (seen.insert(s.key).second) firsts.push_back(&s);
    // Without a repeat the skipping would go untested.
    ASSERT_LT(firsts.size(), doc.stems.size()) << "some keys are duplicated";

    for (const bool felled : {false, true}) {
        SCOPED_TRACE(felled ? "with felled stems" : "processed stems only");
        const THprData data = ReadWithReader(path, felled);
        std::vector<const TStemView*> expected;
        for (const auto* s : firsts)
            if (felled || s->processing.find("Felled") == std::string::npos) expected.push_back(s);
        ASSERT_EQ(data.stem.size(), expected.size());
        EXPECT_EQ(data.machineKey, doc.machineKey);
        EXPECT_EQ(data.creationDate, doc.creationDate);
        for (size_t i = 0; i < expected.size(); ++i) {
            const TStem& got = data.stem[i];
            const TStemView& want = *expected[i];
            SCOPED_TRACE("stem " + std::to_string(want.key));
            EXPECT_EQ(got.stemKey, want.key);
            EXPECT_EQ(got.dbh, want.dbh);
            EXPECT_EQ(got.ProcessCat, want.category);
            if (want.processing.find("Felled") != std::string::npos) continue;
            if (want.hasDiameters) {
                // The profile in the order written, out-of-order positions included.
                EXPECT_EQ(got.stemDiam_Avrg, want.diam);
                EXPECT_EQ(got.stemDiamPos_Avrg, want.pos);
            } else {
                EXPECT_EQ(ProfileOrZeros(got, got.stemDiam_Avrg), std::vector<int32_t>(500, 0)) << "no profile reads as zeros";
            }
            double m3sub = 0;
            for (const auto& log : want.logs) m3sub += log.m3sub;
            // The reader's volume is compared with the sum over the logs; the tolerance covers
            // rounding in the addition.
            EXPECT_NEAR(got.m3sub, m3sub, 1e-9);
            EXPECT_EQ(got.log.size(), want.logs.size());
        }
    }
}

TEST(Generator, TheReaderMendsEveryNameEncoding) {
    TempFolder tmp;
    for (const std::string option : {"--bom", "--windows-1252", "--mojibake"}) {
        SCOPED_TRACE(option);
        const THprData data = ReadWithReader(GenerateOne(tmp.file("e.hpr"), {"--stems", "3", option}).path, false);
        std::set<std::string> names;
        for (const auto& sp : data.spGrDef) names.insert(sp.spGrName);
        // Whichever way the letters were written, reading has to give the same four names in
        // UTF-8; comparing whole sets also fails on an additional, unmended spelling.
        EXPECT_EQ(names, (std::set<std::string>{"Tall", "Gran", "Björk", "Övr löv"}));
        EXPECT_EQ(data.stem.size(), 3u);
    }
}
