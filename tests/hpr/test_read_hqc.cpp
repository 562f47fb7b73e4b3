// The control-measurement reader: a small hand-written document, the real
// files, and damaged documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "hpr/Errors.h"
#include "hpr/ReadHqc.h"
#include "hpr/TextDecode.h"
#include "hpr/WholeFile.h"
#include "hpr/XmlSeqParser.h"

namespace {

const std::string kSmall = std::string(HPR_SOURCE_DIR) + "/tests/data/hqc/control_small.hqc";

// Fills the caller's object instead of returning one, so that stems stored before an error can
// still be counted after the exception. The name goes to both the parser and the reader.
void ReadText(THqcData& data, const std::string& text, const std::string& name = "test.hqc") {
    TXMLSeqParser parser(text, name);
    ReadHqc(data, parser, name);
}

THqcData ReadFile(const std::string& path) {
    THqcData data;
    ReadText(data, DecodeHprText(ReadWholeFile(path)), path);
    return data;
}

// Changes only the first occurrence, so the searched text must be specific enough to hit the
// intended place. If it is not found, the test fails but goes on with the text unchanged;
// ASSERT_NE would not compile here, because it returns without a value.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ReadHqc, SmallDocument) {
    const THqcData data = ReadFile(kSmall);
    // ASSERT ends the test here, since indexing an empty vector on the next line would be
    // undefined behaviour.
    ASSERT_EQ(data.machines.size(), 1u);
    const THqcMachine& m = data.machines[0];
    EXPECT_EQ(m.machineKey, "M-7");
    EXPECT_EQ(m.machineUserID, "Seven");
    EXPECT_EQ(m.machineManufacturer, "Maker");
    EXPECT_EQ(m.machineModel, "H1");
    EXPECT_EQ(m.creationDate, "2024-03-08T12:00:00+01:00");
    // Key 2 is the one the stem carries as spGrKey further down; at() throws if no name was stored
    // under it.
    EXPECT_EQ(m.spGrNames.at(2), "Gran");

    ASSERT_EQ(m.diameterCalibrations.size(), 2u);
    EXPECT_EQ(m.diameterCalibrations[0].date, "2024-03-01T08:00:00+01:00");
    EXPECT_EQ(m.diameterCalibrations[0].reason, "Other reason");
    ASSERT_EQ(m.diameterCalibrations[0].adjustments.size(), 1u);
    EXPECT_EQ(m.diameterCalibrations[0].adjustments[0][0], 200);
    EXPECT_EQ(m.diameterCalibrations[0].adjustments[0][1], 203);
    ASSERT_EQ(m.lengthCalibrations.size(), 1u);
    EXPECT_EQ(m.lengthCalibrations[0].speciesGroupUserID, "SPRUCE");
    EXPECT_EQ(m.lengthCalibrations[0].adjustments[0][1], 4);

    ASSERT_EQ(m.stems.size(), 1u);
    const THqcStem& s = m.stems[0];
    EXPECT_EQ(s.stemKey, 101);
    EXPECT_EQ(s.spGrKey, 2);
    EXPECT_EQ(s.dbh, 250);
    EXPECT_EQ(s.harvDate, "2024-03-05T10:00:00+01:00");
    // Both profiles are kept; the analysis chooses.
    EXPECT_EQ(s.average.diameters, (std::vector<int32_t>{300, 298, 296}));
    EXPECT_EQ(s.average.positions, (std::vector<int32_t>{0, 10, 20}));
    // The first profile has one value, 301, against three in the average starting at 300, so
    // swapping the two would show.
    EXPECT_EQ(s.first.diameters, (std::vector<int32_t>{301}));
    EXPECT_EQ(s.first.positions, (std::vector<int32_t>{0}));

    ASSERT_EQ(s.logs.size(), 3u);
    EXPECT_EQ(s.logs[0].machine.length, 400);
    EXPECT_EQ(s.logs[0].operatorMeasurement.length, 398);
    EXPECT_EQ(s.logs[0].operatorMeasurement.diameters.size(), 4u);
    EXPECT_EQ(s.logs[1].operatorMeasurement.diameters[1].category, "Second");
    EXPECT_EQ(s.logs[1].operatorMeasurement.diameters[1].diameter, 248);
    // The third log lacks an operator measurement but is still kept in the list; the present flag
    // is what tells the two situations apart.
    EXPECT_TRUE(s.logs[2].machine.present);
    EXPECT_FALSE(s.logs[2].operatorMeasurement.present);
}

// Stem and log counts, profile lengths and calibrations as an independent
// read of the XML (Python's xml.etree) counts them.
// Version 3.0 documents define the species under the machine, before the
// control values.
TEST(ReadHqc, SpeciesDefinedUnderTheMachine) {
    // Must match the sample down to its spaces and line breaks, because Replaced compares
    // literally.
    const std::string definition =
        "<SpeciesGroupDefinition>\n        <SpeciesGroupKey>2</SpeciesGroupKey>\n        "
        "<SpeciesGroupName>Gran</SpeciesGroupName>\n      </SpeciesGroupDefinition>";
    // The definition is taken out before it is put back elsewhere. In the other order the text
    // would hold two copies, and Replaced would drop whichever came first.
    std::string text = Replaced(DecodeHprText(ReadWholeFile(kSmall)), definition, "");
    text = Replaced(text, "version=\"2.1\"", "version=\"3.0\"");
    text = Replaced(text, "<ControlValues>", definition + "\n    <ControlValues>");
    THqcData data;
    ReadText(data, text);
    ASSERT_EQ(data.machines.size(), 1u);
    EXPECT_EQ(data.machines[0].spGrNames.at(2), "Gran");
    EXPECT_EQ(data.machines[0].stems.size(), 1u);
}

TEST(ReadHqc, RealFiles) {
    struct Case {
        const char* file;
        size_t stems, logs, profileValues, diameterCalibrations, lengthCalibrations;
        const char* manufacturer;
    };
    const Case cases[] = {
        {"HQC_V0201_Rottne_Forester_H70_20170505.hqc", 4, 14, 717, 6, 6, "Rottneindusri"},
        {"HQC_V0201_Vimek_ForesterH70.hqc", 7, 21, 813, 10, 1, "Vimek"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const THqcData data = ReadFile(testsupport::RealFile(c.file));
        ASSERT_EQ(data.machines.size(), 1u);
        const THqcMachine& m = data.machines[0];
        EXPECT_EQ(data.StemCount(), c.stems);
        EXPECT_EQ(data.LogCount(), c.logs);
        // Sums the average profiles over the stems of the machine, so the expected 717 or 813 is a
        // total per file, not per stem.
        size_t profile = 0;
        for (const auto& s : m.stems) {
            profile += s.average.diameters.size();
            // Each diameter belongs to the position at the same index, so the two lists must be
            // equally long.
            EXPECT_EQ(s.average.diameters.size(), s.average.positions.size());
            EXPECT_GT(s.dbh, 0);
            for (const auto& log : s.logs) EXPECT_TRUE(log.machine.present && log.operatorMeasurement.present);
        }
        EXPECT_EQ(profile, c.profileValues);
        EXPECT_EQ(m.diameterCalibrations.size(), c.diameterCalibrations);
        EXPECT_EQ(m.lengthCalibrations.size(), c.lengthCalibrations);
        // Searching backwards from index 0 can match only at the start, so this is a prefix test
        // and the name in the file may be longer.
        EXPECT_EQ(m.machineManufacturer.rfind(c.manufacturer, 0), 0u) << m.machineManufacturer;
    }
}

// Each case breaks the document in one way and checks two things: that the error text names the
// fault, and how many complete stems remain in the data afterwards.
TEST(ReadHqc, DamagedDocumentsNameWhatAndWhere) {
    const std::string good = DecodeHprText(ReadWholeFile(kSmall));
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // part of the error text
        size_t stemsKept;
    };
    // Repeats the closing tag because the replacement consumes it; the document stays well formed
    // and only the DBH value 2x0 is bad.
    const std::string secondStem = "<Stem><StemKey>102</StemKey><SingleTreeProcessedStem><DBH>2x0</DBH>"
                                   "</SingleTreeProcessedStem></Stem>\n    </ControlValues>";
    // In the first case the last character of 25O is the letter O, not a zero. A bad value inside
    // a log is reported with the line where the Log element starts. The cut-off case relies on its
    // marker being in the sample: otherwise substr would return the whole document, which reads
    // without error.
    const Case cases[] = {
        {"integer", Replaced(good, "<DBH>250</DBH>", "<DBH>25O</DBH>"),
         "'25O' is not a valid integer value (element \"DBH\", line 44)", 0},
        {"log value", Replaced(good, "<LogLength>398</LogLength>", "<LogLength>39,8</LogLength>"),
         "'39,8' is not a valid integer value (element \"LogLength\" in \"Log\" starting at line 51)", 0},
        {"date", Replaced(good, "2024-03-05T10:00:00+01:00", "5 March"), "(element \"HarvestDate\", line 42)", 0},
        {"cut off", good.substr(0, good.find("<LogKey>2</LogKey>")), "malformed XML", 0},
        {"stem after a good one", Replaced(good, "    </ControlValues>", secondStem),
         "'2x0' is not a valid integer value (element \"DBH\"", 1},
        {"other kind", "<HarvestedProduction><Machine/></HarvestedProduction>", "not a control-measurement document",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the try block so that it outlives the exception, and new for each case
        // so that no stems carry over.
        THqcData data;
        try {
            ReadText(data, c.text);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // A stem counts only once it has been read whole: damage inside the first stem leaves 0,
        // while a bad second stem leaves the first one in place, giving 1.
        EXPECT_EQ(data.StemCount(), c.stemsKept);
    }
}

}  // namespace
