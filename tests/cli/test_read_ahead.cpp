/*
 * Checks that reading documents apart and appending them leaves the same data, messages and error
 * text as reading them one after another into one THprData. String builders put together small
 * documents; ReadInTurn produces the reference result, and ReadAheadEach the result under test.
 * The latter reads each document into a fresh, prepared part, offers it to AppendReadAhead, and
 * reads the document again into the shared data when the part is refused. Both fill a TOutcome,
 * which the table test compares field by field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/HprDataJson.h"
#include "hpr/ReadAhead.h"
#include "hpr/XmlSeqParser.h"

namespace {

std::string Header(const std::string& date) {
    return "<HarvestedProductionHeader><CreationDate>" + date +
           "</CreationDate><ApplicationVersionCreated>App 1</ApplicationVersionCreated></HarvestedProductionHeader>\n";
}

// Species group key 1 becomes 1 + the machine key number.
std::string Machine(const std::string& key, const std::string& species = "Pine") {
    // The operator, product and species group keys are the same for each machine, so documents of
    // two machines reuse keys with different contents: operator 5 is op-M-1 in one and op-M-2 in
    // the other.
    return "<MachineKey>" + key + "</MachineKey><MachineUserID>U-" + key +
           "</MachineUserID>\n<OperatorDefinition><OperatorKey>5</OperatorKey><OperatorUserID>op-" + key +
           "</OperatorUserID></OperatorDefinition>\n<ProductDefinition><ProductKey>3</ProductKey>"
           "<ClassifiedProductDefinition><ProductUserID>Saw</ProductUserID><SpeciesGroupKey>1</SpeciesGroupKey>"
           "</ClassifiedProductDefinition></ProductDefinition>\n"
           "<SpeciesGroupDefinition><SpeciesGroupKey>1</SpeciesGroupKey><SpeciesGroupUserID>" + species +
           "</SpeciesGroupUserID><SpeciesGroupName>" + species + "</SpeciesGroupName></SpeciesGroupDefinition>\n";
}

std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<HarvestedProduction xmlns=\"urn:skogforsk:stanford2010\">\n" +
           body + "</HarvestedProduction>\n";
}

// A header without a creation date.
const std::string kUndatedHeader =
    "<HarvestedProductionHeader><ApplicationVersionCreated>App 2</ApplicationVersionCreated>"
    "</HarvestedProductionHeader>\n";

std::string InMachine(const std::string& body) { return "<Machine>\n" + body + "</Machine>\n"; }

// The stem refers to species group 1 and product 3, the keys Machine defines. `processed` goes in
// front of the log, and `element` names both the start and the end tag around them.
std::string Stem(long long key, const std::string& processed = "<DBH>250</DBH>",
                 const std::string& element = "SingleTreeProcessedStem") {
    return "<Stem><StemKey>" + std::to_string(key) +
           "</StemKey><SpeciesGroupKey>1</SpeciesGroupKey><ProcessingCategory>SingleTreeProcessing"
           "</ProcessingCategory><" + element + ">" + processed +
           "<Log><ProductKey>3</ProductKey></Log></" + element + "></Stem>\n";
}

std::string MultiTree(long long key, int bunch) {
    return Stem(key, "<StemBunchKey>" + std::to_string(bunch) + "</StemBunchKey><DBH>100</DBH>",
                "MultiTreeProcessedStem");
}

struct TOutcome {
    std::string data;  // as JSON
    std::vector<std::string> messages;
    std::string error;
    // Stays empty after ReadInTurn. An entry is also false when the separate reading threw, and
    // documents after a final error have no entry.
    std::vector<bool> appended;  // per document: taken from its own reading

    std::string Json(const THprData& d) {
        TJsonWriter json;
        WriteHprData(json, d, true);
        return json.str();
    }
};

// An exception passes to the caller; messages reported before it stay in `messages`.
void ReadDoc(THprData& data, const std::string& doc, std::vector<std::string>& messages) {
    TXMLSeqParser parser(doc, "test.hpr");
    ReadHpr_Oxml(data, parser, false, [&](const std::string& m) { messages.push_back(m); });
}

TOutcome ReadInTurn(const std::vector<std::string>& docs) {
    TOutcome out;
    THprData data;
    try {
        // The first document that throws ends the loop, so later ones are not read. The data is
        // turned into JSON even then, which makes the state left behind by an error part of the
        // comparison.
        for (const auto& doc : docs) ReadDoc(data, doc, out.messages);
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    out.data = out.Json(data);
    return out;
}

// Each document read on its own first; where it cannot be appended, in turn.
TOutcome ReadAheadEach(const std::vector<std::string>& docs) {
    TOutcome out;
    THprData data;
    try {
        for (const auto& doc : docs) {
            THprData part;
            PrepareReadAhead(part);
            // Kept apart from out.messages: if the part is refused, the second reading reports its
            // messages again, and they would otherwise be listed twice.
            std::vector<std::string> partMessages;
            bool read = true;
            try {
                ReadDoc(part, doc, partMessages);
            } catch (const std::exception&) {
                // The error text is dropped on purpose. The document is read again below, and the
                // error that counts is the one thrown there, with the earlier documents already in
                // `data`.
                read = false;
            }
            // A part whose reading failed is never offered for appending. A refusal has to leave
            // `data` as it was, because the fallback reads into the same object.
            const bool appended = read && AppendReadAhead(data, part);
            // Recorded before the fallback, which may throw: in the error case the result is
            // {true, false}, with no entry for the third document.
            out.appended.push_back(appended);
            if (appended)
                out.messages.insert(out.messages.end(), partMessages.begin(), partMessages.end());
            else
                ReadDoc(data, doc, out.messages);
        }
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    out.data = out.Json(data);
    return out;
}

}  // namespace

TEST(ReadAhead, AppendingGivesWhatReadingInTurnGives) {
    // The first document of each case: stems 1 and 2, then multi-tree stem 3 in bunch 4. The
    // refused cases build on these numbers, one repeating stem key 2 between the new keys 5 and 6,
    // another starting with stem 7 in bunch 4 again.
    const std::string a = Doc(Header("2024-01-17T11:33:41+01:00") +
                              InMachine(Machine("M-1") + Stem(1) + Stem(2) + MultiTree(3, 4)));
    struct Case {
        const char* name;
        std::vector<std::string> docs;
        std::vector<bool> appended;
    };
    // `appended` tells which way each document is expected to go; the first is true in each case,
    // as it meets empty data. A message during reading does not prevent appending, whereas a
    // species group defined only in an earlier document does.
    const Case cases[] = {
        {"another machine, species merged by user ID",
         {a, Doc(Header("2024-01-18T10:00:00+01:00") +
                 InMachine(Machine("M-2") + "<SpeciesGroupDefinition><SpeciesGroupKey>7</SpeciesGroupKey>"
                                            "<SpeciesGroupUserID>Spruce</SpeciesGroupUserID></SpeciesGroupDefinition>" +
                           Stem(10) + Stem(11, "<DBH>1</DBH>") +
                           "<Stem><StemKey>12</StemKey><SpeciesGroupKey>7</SpeciesGroupKey>"
                           "<SingleTreeProcessedStem><DBH>3</DBH></SingleTreeProcessedStem></Stem>"))},
         {true, true}},
        {"new species first", {a, Doc(Header("2024-01-18") + InMachine(Machine("M-3", "Birch") + Stem(20)))}, {true, true}},
        {"a stem key met before", {a, Doc(Header("2024-01-10") + InMachine(Machine("M-1") + Stem(5) + Stem(2) + Stem(6)))},
         {true, false}},
        {"a bunch running on", {a, Doc(Header("2024-01-18") + InMachine(Machine("M-1") + MultiTree(7, 4) + Stem(8)))},
         {true, false}},
        {"header and machine fields left out",
         {a, Doc(kUndatedHeader + InMachine("<SpeciesGroupDefinition><SpeciesGroupKey>1</SpeciesGroupKey><SpeciesGroupUserID>Pine"
                           "</SpeciesGroupUserID></SpeciesGroupDefinition>" + Stem(30) + Stem(31)))},
         {true, true}},
        {"stems before the creation date",
         {a, Doc(kUndatedHeader + InMachine(Machine("M-4") + Stem(40)) + Header("2024-02-01T00:00:00+01:00") +
                 InMachine(Stem(41)))},
         {true, true}},
        {"species known only from before",
         {a, Doc(kUndatedHeader + InMachine("<MachineKey>M-1</MachineKey>" + Stem(50)))}, {true, false}},
        {"species unknown", {a, Doc(kUndatedHeader + InMachine("<MachineKey>M-9</MachineKey>" + Stem(60)))}, {true, false}},
        {"a message while reading",
         {a, Doc(Header("2024-01-19") + InMachine(Machine("\xD9\xA3\xD9\xA4-x-2") + Stem(70)))}, {true, true}},
        {"an error after some stems",
         {a, Doc(Header("2024-01-19") + InMachine(Machine("M-1") + Stem(80) + "<Stem><StemKey>x</StemKey></Stem>")),
          Doc(kUndatedHeader + InMachine(Stem(90)))},
         {true, false}},
    };
    for (const auto& c : cases) {
        const TOutcome serial = ReadInTurn(c.docs);
        const TOutcome ahead = ReadAheadEach(c.docs);
        EXPECT_EQ(ahead.data, serial.data) << c.name;
        EXPECT_EQ(ahead.messages, serial.messages) << c.name;
        EXPECT_EQ(ahead.error, serial.error) << c.name;
        // Without this check, code that refused each part would pass the three comparisons above,
        // since the fallback is the plain reading itself.
        EXPECT_EQ(ahead.appended, c.appended) << c.name;
    }
}

// No number of stems before refuses a file read ahead: stems are bounded by memory alone.
TEST(ReadAhead, StemsBeyondAHundredThousandAreAppended) {
    THprData data;
    // 99999 default stems plus the two read below give 100001, so the append crosses the hundred
    // thousand.
    data.stem.resize(99999);
    THprData part;
    PrepareReadAhead(part);
    std::vector<std::string> messages;
    ReadDoc(part, Doc(Header("2024-01-19") + InMachine(Machine("M-1") + Stem(1) + Stem(2))), messages);
    std::string why;
    EXPECT_TRUE(AppendReadAhead(data, part, &why)) << why;
    ASSERT_EQ(data.stem.size(), 100001u);
    // The last stem is the second one of the part, so appended stems keep their order behind the
    // existing ones.
    EXPECT_EQ(data.stem.back().stemKey, 2);
    EXPECT_EQ(data.machineKey, "M-1");
}
