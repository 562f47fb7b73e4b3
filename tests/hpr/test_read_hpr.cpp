/*
 * Builds small harvested-production documents as text, reads them into a THprData record with
 * ReadHpr_Oxml and compares the record, the messages and the thrown errors with expected values.
 * Doc wraps header and machine content, while Stem, Log and Volume supply the pieces placed inside
 * it. A Reading keeps one record over several Read calls, so the order of the reads matters
 * wherever a test checks merging, duplicate keys or values carried over. Other tests read real
 * sample files against known figures, compare stem profiles with those of the control-measurement
 * reader, and check the decoding of raw bytes into UTF-8 text.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "hpr/Errors.h"
#include "hpr/ProductionText.h"
#include "hpr/ReadHpr.h"
#include "hpr/ReadHqc.h"
#include "hpr/TextDecode.h"
#include "hpr/WholeFile.h"
#include "hpr/XmlSeqParser.h"

namespace {

// Takes five lines. The error tests expect exact line numbers in the document, so a line added or
// removed here shifts them. The creation date is also the LastHarvDate that several tests expect.
const std::string kHeader =
    "<HarvestedProductionHeader>\n"
    "  <CreationDate>2024-01-17T11:33:41+01:00</CreationDate>\n"
    "  <ModificationDate>2024-01-18T00:00:00</ModificationDate>\n"
    "  <ApplicationVersionCreated>App 1</ApplicationVersionCreated>\n"
    "</HarvestedProductionHeader>\n";

// Machine key number 1; species group key 1 becomes 2.
const std::string kMachine =
    "<MachineKey>M-1</MachineKey>\n"
    "<SpeciesGroupDefinition><SpeciesGroupKey>1</SpeciesGroupKey><SpeciesGroupUserID>Pine</SpeciesGroupUserID>"
    "<SpeciesGroupName>Furu</SpeciesGroupName><SpeciesGroupInfo>1</SpeciesGroupInfo></SpeciesGroupDefinition>\n";

std::string Doc(const std::string& machineBody, const std::string& header = kHeader) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<HarvestedProduction xmlns=\"urn:skogforsk:stanford2010\">\n" +
           header + "<Machine machineCategory=\"Harvester\">\n" + machineBody + "</Machine>\n</HarvestedProduction>\n";
}

// A stem with a processed-stem element; `children` come before it.
std::string Stem(long long key, const std::string& processed, const std::string& children = "",
                 const std::string& element = "SingleTreeProcessedStem") {
    return "<Stem>\n  <StemKey>" + std::to_string(key) +
           "</StemKey>\n  <SpeciesGroupKey>1</SpeciesGroupKey>\n  <ProcessingCategory>SingleTreeProcessing</ProcessingCategory>\n" +
           children + "  <" + element + ">\n" + processed + "  </" + element + ">\n</Stem>\n";
}

std::string Log(const std::string& body) { return "<Log>" + body + "</Log>\n"; }

// The value goes in as text and not as a number, so that a test can also write a malformed one
// such as "0,5".
std::string Volume(const char* cat, const char* value) {
    return std::string("<LogVolume logVolumeCategory=\"") + cat + "\">" + value + "</LogVolume>";
}

// One record together with the messages collected while filling it. Neither is reset between
// reads: a second Read adds to what the first one stored, which the tests on merging and
// duplicates depend on.
struct Reading {
    THprData data;
    std::vector<std::string> messages;
    // Each call makes a parser of its own, while data and messages live on. The name given to the
    // parser turns up again in the text of a malformed-XML error. Felled stems are left out unless
    // asked for.
    void Read(const std::string& doc, bool includeFelled = false) {
        TXMLSeqParser parser(doc, "test.hpr");
        ReadHpr_Oxml(data, parser, includeFelled, [this](const std::string& m) { messages.push_back(m); });
    }
    // An empty result means that the read ended without an exception. What was stored before a
    // failure stays in data, so a test can check both the error text and the stems kept.
    std::string ErrorOf(const std::string& doc) {
        try {
            Read(doc);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

std::string ReadRealFile(const std::string& name) {
    return LoadProductionText(testsupport::RealFile(name));
}

}  // namespace

// ---- Real files ----------------------------------------------------------------

TEST(ReadHprRealFiles, ValuesMatchTheFiles) {
    struct Case {
        const char* file;
        bool includeFelled;
        size_t stems;
        size_t index;  // a stem to check
        int64_t stemKey, stemNo;
        int dbh;
        size_t avrgLength;  // 500 zeros without a diameter element
        int firstDiam;
        size_t logs;
        double m3sub, m3sob;
    };
    // The rows take the first and the last stem of each file, such as indexes 0 and 36 of 37. The
    // last row reads the third file again with felled stems included: 141 stems instead of 109, so
    // 32 more, while the stem at index 0 stays the same.
    const Case cases[] = {
        {"HPR_V0201_MaxiXplorer_0310_20170309.hpr", false, 9, 0, 163859, 99, 181, 500, 0, 6, 0.2773, 0.3163},
        {"HPR_V0201_MaxiXplorer_0310_20170309.hpr", false, 9, 8, 163867, 107, 207, 500, 0, 5, 0.3418, 0.3865},
        {"HPR_V0302_TimberMaticH_020513_20240117.hpr", false, 37, 0, 2008800, 1, 326, 179, 409, 4, 0.712, 0.787},
        {"HPR_V0302_TimberMaticH_020513_20240117.hpr", false, 37, 36, 2012400, 37, 270, 157, 342, 3, 0.486, 0.541},
        {"HPR_V0306_TimberMaticH_021015_20241119.hpr", false, 109, 0, 24745400, 1, 114, 500, 0, 1, 0.039, 0.039},
        {"HPR_V0306_TimberMaticH_021015_20241119.hpr", false, 109, 108, 24758400, 140, 152, 500, 0, 2, 0.102, 0.117},
        {"HPR_V0306_TimberMaticH_021015_20241119.hpr", true, 141, 0, 24745400, 1, 114, 500, 0, 1, 0.039, 0.039},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Reading r;
        r.Read(ReadRealFile(c.file), c.includeFelled);
        EXPECT_TRUE(r.messages.empty());
        // Must stop the test on a mismatch, since the next line indexes into the vector.
        ASSERT_EQ(r.data.stem.size(), c.stems);
        const TStem& s = r.data.stem[c.index];
        EXPECT_EQ(s.stemKey, c.stemKey);
        EXPECT_EQ(s.stemNo, c.stemNo);
        EXPECT_EQ(s.dbh, c.dbh);
        // ProfileOrZeros stands in for a profile the file did not give: it returns 500 zeros where
        // the stem's own vector is empty. An expected length of 500 with first diameter 0
        // therefore means a stem without a diameter element, which the check on noDiameterElement
        // below confirms.
        EXPECT_EQ(ProfileOrZeros(s, s.stemDiam_Avrg).size(), c.avrgLength);
        EXPECT_EQ(ProfileOrZeros(s, s.stemDiam).size(), c.avrgLength);
        EXPECT_EQ(ProfileOrZeros(s, s.stemDiam_Avrg)[0], c.firstDiam);
        EXPECT_EQ(s.stemDiam_Avrg.empty(), s.noDiameterElement) << "no vector is held where the file gave none";
        EXPECT_EQ(s.log.size(), c.logs);
        EXPECT_NEAR(s.m3sub, c.m3sub, 1e-9);
        EXPECT_NEAR(s.m3sob, c.m3sob, 1e-9);
        EXPECT_EQ(s.stemGrade.size(), 20u);
        // The dictionary holds the stem's position minus one, so the first stem maps to -1 and the
        // stem at index 36 to 35. Code that looks a stem up has to add one to the stored value.
        EXPECT_EQ(r.data.stemKeyIndexDict.at(static_cast<int32_t>(c.stemKey)), static_cast<int32_t>(c.index) - 1);
    }
}

TEST(ReadHprRealFiles, HeaderDefinitionsAndStemDetails) {
    Reading r;
    r.Read(ReadRealFile("HPR_V0302_TimberMaticH_020513_20240117.hpr"));
    const THprData& d = r.data;
    EXPECT_EQ(d.machineKey, "731fcc0b022841534230ca5c056807f2");
    EXPECT_EQ(d.machineModel, "1170G");
    EXPECT_EQ(d.machineHeadModel, "H423 (H413)");
    EXPECT_EQ(d.machineApplicationVersion, "SilviA 2022.2.0.1");
    EXPECT_EQ(d.creationDate, "2024-01-17T11:33:41.9700227+01:00");
    // On the first read into an empty record LastHarvDate takes the creation date. Later reads
    // leave it alone, as the definitions tests show.
    EXPECT_EQ(d.LastHarvDate, d.creationDate);
    // Machine key number 731 + 0 + 22 + 5 + 56 + 2 = 816 is added to species group keys.
    ASSERT_EQ(d.spGrDef.size(), 4u);
    EXPECT_EQ(d.spGrDef[1].spGrName, "GRAN");
    // The stored key is the key in the file plus the machine key number: 26 + 816 = 842. The
    // stem's spGrKey further down has been shifted in the same way.
    EXPECT_EQ(d.spGrDef[1].spGrKeyArr, std::vector<int32_t>{842});
    ASSERT_EQ(d.opDef.size(), 2u);
    EXPECT_EQ(d.opDef[1].opName, "Petter");
    const TStem& s = d.stem[0];
    EXPECT_EQ(s.spGrKey, 842);
    EXPECT_EQ(s.trsl, 1);
    EXPECT_EQ(s.refDiam, 379);
    EXPECT_DOUBLE_EQ(s.Lat, 60.70565);
    EXPECT_DOUBLE_EQ(s.Alt, 401);
    EXPECT_EQ(s.BoomAngle, 356);  // the "Felling" positioning, not the later one
    EXPECT_EQ(s.BoomExt, 4759);
    // A grade is a pair of start position and grade value, in that order.
    EXPECT_EQ((s.stemGrade[1]), (std::array<int32_t, 2>{730, 7}));
    // The profile has 179 values ten units apart starting at 0, so the last one, at index 178,
    // lies at 1780.
    EXPECT_EQ(s.stemDiamPos_Avrg[178], 1780);
    EXPECT_EQ(s.diamLastCutOb, 71);
    EXPECT_EQ(s.diamLastCutUb, 64);
    EXPECT_EQ(s.log[1].prodKey, 170);
    EXPECT_EQ(s.log[1].logLength, 434);
    EXPECT_EQ(s.log[1].manCutReason, "Other manual");
    EXPECT_EQ(s.machKey, d.machineKey);
    EXPECT_EQ(s.creationDate, d.creationDate);

    Reading m;
    m.Read(ReadRealFile("HPR_V0306_TimberMaticH_021015_20241119.hpr"));
    // Multi-tree processed stems come in pairs of one bunch.
    for (int32_t key : {24749600, 24749601, 24753100}) {
        // The stored number is one less than the stem's place in the vector, hence the added one.
        const TStem& t = m.data.stem[static_cast<size_t>(m.data.stemKeyIndexDict.at(key) + 1)];
        EXPECT_TRUE(t.mth);
        EXPECT_EQ(t.NoMTHStems, 2) << key;
    }
}

TEST(ReadHprRealFiles, SecondReadOfSameFileAddsNoStems) {
    Reading r;
    const std::string text = ReadRealFile("HPR_V0201_MaxiXplorer_0310_20170309.hpr");
    r.Read(text);
    r.Read(text);
    EXPECT_EQ(r.data.stem.size(), 9u);
    // The same machine key gives the same shifted species keys, so the second read finds its
    // groups already present and adds neither definitions nor dictionary entries.
    EXPECT_EQ(r.data.spGrDef.size(), 4u);
    EXPECT_EQ(r.data.spGrIndexDict.size(), 4u);
}

// ---- Document, header and definitions ----------------------------------------

TEST(ReadHprDefinitions, HeadersOfLaterDocumentsWinExceptLastHarvDate) {
    Reading r;
    const std::string second =
        "<HarvestedProductionHeader><CreationDate>2024-02-01T00:00:00</CreationDate></HarvestedProductionHeader>\n";
    // The second header carries only a creation date. That date replaces the first one,
    // LastHarvDate keeps the first, and the application version stays because the second header
    // has none to put in its place.
    r.Read(Doc(kMachine, kHeader + second));  // two headers in one document
    EXPECT_EQ(r.data.creationDate, "2024-02-01T00:00:00");
    EXPECT_EQ(r.data.LastHarvDate, "2024-01-17T11:33:41+01:00");
    EXPECT_EQ(r.data.machineApplicationVersion, "App 1");
    r.Read(Doc("<MachineKey>X</MachineKey>", "<HarvestedProductionHeader><CreationDate>2025-01-01</CreationDate>"
                                             "</HarvestedProductionHeader>"));
    EXPECT_EQ(r.data.creationDate, "2025-01-01");
    EXPECT_EQ(r.data.LastHarvDate, "2024-01-17T11:33:41+01:00");
    EXPECT_EQ(r.data.machineKey, "X");
    // After Clear the next header sets LastHarvDate again. Without it the date of the first
    // document would remain, as the check just above shows for the same header date.
    r.data.Clear();
    r.Read(Doc("", "<HarvestedProductionHeader><CreationDate>2025-01-01</CreationDate></HarvestedProductionHeader>"));
    EXPECT_EQ(r.data.LastHarvDate, "2025-01-01");
}

TEST(ReadHprDefinitions, SpeciesGroupsMergeByUserIdAcrossMachines) {
    Reading r;
    const std::string sg =
        "<SpeciesGroupDefinition><SpeciesGroupKey>1</SpeciesGroupKey><SpeciesGroupUserID>Pine</SpeciesGroupUserID>"
        "<SpeciesGroupName>Furu</SpeciesGroupName>"
        "<BarkFunction barkFunctionCategory=\"Swedish Zacco\"><Inner>1</Inner></BarkFunction>"
        "<ButtEndProfileExtrapolation buttEndProfileExtrapolationMethod=\"Linear\"/>"
        "</SpeciesGroupDefinition>\n";
    // The machine key number here is 123 + 56789 = 56912, so species key 1 becomes 56913. The next
    // machine gives 123 and with it key 124.
    r.Read(Doc("<MachineKey>SE-1234-56789</MachineKey>" + sg));
    r.Read(Doc("<MachineKey>AB1234CD</MachineKey>" + sg));
    r.Read(Doc("<MachineKey></MachineKey>" + sg));  // number 0: the key stays as written
    // The user ID "Pine" decides that the three definitions are one group. Its key array collects
    // the shifted keys in the order they were read, and the dictionary leads the keys of both
    // numbered machines to index 0.
    ASSERT_EQ(r.data.spGrDef.size(), 1u);
    EXPECT_EQ(r.data.spGrDef[0].spGrKeyArr, (std::vector<int32_t>{56913, 124, 1}));
    EXPECT_EQ(r.data.spGrIndexDict.at(56913), 0);
    EXPECT_EQ(r.data.spGrIndexDict.at(124), 0);
    EXPECT_EQ(r.data.spGrDef[0].barkFuncCat, "Swedish Zacco");
    EXPECT_EQ(r.data.spGrDef[0].BuppExtrapolationCat, "Linear");
}

TEST(ReadHprDefinitions, SpeciesNamesAreRepaired) {
    struct Case {
        const char* written;
        const char* stored;
    };
    // The written names are UTF-8 bytes that were taken for Windows-1252 characters and encoded as
    // UTF-8 once more. For example ö is C3 B6, read as Ã and ¶, which become C3 83 C2 B6. The
    // repair has to turn such pairs back while leaving an Ã that no matching character follows.
    const Case cases[] = {
        {"Bj\xC3\x83\xC2\xB6rk", "Bj\xC3\xB6rk"},                // Ã¶ -> ö
        {"\xC3\xA3\xE2\x80\x93vrigt", "\xC3\x96vrigt"},          // ã– -> Ö (either case of Ã)
        {"\xC3\x83\xE2\x80\x9E\xC3\x83\xE2\x80\xA6", "\xC3\x84\xC3\x85"},  // Ã„Ã… -> ÄÅ
        {"L\xC3\x83\xC2\xA4gg \xC3\x83\xC2\xA5s", "L\xC3\xA4gg \xC3\xA5s"},
        {"Gran \xC3\x83", "Gran \xC3\x83"},  // a lone Ã stays
    };
    for (const auto& c : cases) {
        // A new record for each case, because all the cases use the user ID "x" and groups with
        // the same user ID merge into one definition.
        Reading r;
        r.Read(Doc("<SpeciesGroupDefinition><SpeciesGroupUserID>x</SpeciesGroupUserID><SpeciesGroupName>" +
                   std::string(c.written) + "</SpeciesGroupName></SpeciesGroupDefinition>"));
        ASSERT_EQ(r.data.spGrDef.size(), 1u);
        EXPECT_EQ(r.data.spGrDef[0].spGrName, c.stored);
    }
}

TEST(ReadHprDefinitions, ProductsKeepTheirFirstMapping) {
    Reading r;
    // The nested Other element is there to show that unknown content with children of its own is
    // passed over without upsetting the reading of the next definition.
    auto product = [](const char* key, const char* userID, const char* name) {
        return std::string("<ProductDefinition><ProductKey>") + key +
               "</ProductKey><ClassifiedProductDefinition><ProductName>" + name + "</ProductName><ProductUserID>" +
               userID + "</ProductUserID><SpeciesGroupKey>1</SpeciesGroupKey><ProductInfo>i</ProductInfo>"
               "<ModificationDate>2024</ModificationDate><Other><Deep/></Other></ClassifiedProductDefinition>"
               "</ProductDefinition>\n";
    };
    // Both products have user ID "A", so keys 7 and 8 share definition 0, which keeps the name
    // that came first, "Saw".
    r.Read(Doc(kMachine + product("7", "A", "Saw") + product("8", "A", "Saw2")));
    // Key 7 now comes with user ID "B". That makes a second definition, but the key is already
    // mapped and stays with definition 0.
    r.Read(Doc(kMachine + product("7", "B", "Pulp")));
    ASSERT_EQ(r.data.prodDef.size(), 2u);
    EXPECT_EQ(r.data.prodIndexDict.at(7), 0);
    EXPECT_EQ(r.data.prodIndexDict.at(8), 0);
    EXPECT_EQ(r.data.prodDef[0].prodKeyArr, (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(r.data.prodDef[0].prodName, "Saw");
    // Species key 1 in the product is shifted by machine number 1, just as in the species
    // definitions, so the two still match.
    EXPECT_EQ(r.data.prodDef[0].spGrKey, 2);
    // The definition exists without any key leading to it, since its one key had been taken by the
    // first document.
    EXPECT_TRUE(r.data.prodDef[1].prodKeyArr.empty());
    EXPECT_EQ(r.data.prodDef[1].prodName, "Pulp");
}

// An unclassified product takes no texts of the product defined before it:
// each file's unclassified key maps to one definition with empty texts.
TEST(ReadHprDefinitions, UnclassifiedProductsHaveAnEmptyDefinitionOfTheirOwn) {
    auto classified = [](const char* key, const char* userID, const char* name) {
        return std::string("<ProductDefinition><ProductKey>") + key +
               "</ProductKey><ClassifiedProductDefinition><ProductName>" + name + "</ProductName><ProductUserID>" +
               userID + "</ProductUserID><SpeciesGroupKey>1</SpeciesGroupKey></ClassifiedProductDefinition>"
               "</ProductDefinition>\n";
    };
    // The product name inside the unclassified element must not reach the record: the stored texts
    // are expected to be empty.
    auto unclassified = [](const char* key) {
        return std::string("<ProductDefinition><ProductKey>") + key +
               "</ProductKey><UnclassifiedProductDefinition><ProductName>Unclassified</ProductName>"
               "</UnclassifiedProductDefinition></ProductDefinition>\n";
    };
    Reading r;
    // The unclassified product stands between two classified ones, so that texts leaking from the
    // one before it, or into the one after it, would show up.
    r.Read(Doc(kMachine + classified("7", "A", "Massev_FSC") + unclassified("999999") + classified("8", "B", "Saw")));
    r.Read(Doc(kMachine + classified("7", "A", "Massev_FSC") + unclassified("2147483647")));
    // Products A and B plus one shared unclassified definition. The unclassified key of the second
    // document joins the existing definition and makes no fourth.
    ASSERT_EQ(r.data.prodDef.size(), 3u);
    // 2147483647 is the largest 32-bit signed value. Product keys are stored as written, without
    // the machine number that is added to species keys; adding 1 to this one would overflow.
    for (int32_t key : {999999, 2147483647}) {
        const TProdDef& d = r.data.prodDef.at(static_cast<size_t>(r.data.prodIndexDict.at(key)));
        EXPECT_EQ(d.prodName, "") << key;
        EXPECT_EQ(d.prodUserID, "") << key;
        EXPECT_EQ(d.prodInfo, "") << key;
        EXPECT_EQ(d.spGrKey, 0) << key;
        EXPECT_EQ(d.prodKeyArr, (std::vector<int32_t>{999999, 2147483647}));
    }
    // Products defined after it keep what the file gives them.
    const TProdDef& saw = r.data.prodDef.at(static_cast<size_t>(r.data.prodIndexDict.at(8)));
    EXPECT_EQ(saw.prodName, "Saw");
    EXPECT_EQ(saw.prodUserID, "B");
    EXPECT_EQ(r.data.prodDef.at(static_cast<size_t>(r.data.prodIndexDict.at(7))).prodName, "Massev_FSC");
}

TEST(ReadHprDefinitions, OperatorsAndObjects) {
    Reading r;
    const std::string ops =
        "<OperatorDefinition><OperatorKey>3</OperatorKey><OperatorUserID>u3</OperatorUserID>"
        "<ContactInformation><FirstName>Anna</FirstName><Phone>1</Phone><LastName>Berg</LastName><Email>x</Email>"
        "</ContactInformation></OperatorDefinition>\n"
        "<OperatorDefinition><OperatorKey>4</OperatorKey><OperatorUserID>u4</OperatorUserID>"
        "<ContactInformation><LastName>Berg</LastName></ContactInformation></OperatorDefinition>\n"
        "<OperatorDefinition><OperatorKey>3</OperatorKey><OperatorUserID>again</OperatorUserID></OperatorDefinition>\n"
        "<ObjectDefinition><ObjectKey>7</ObjectKey><ObjectUserID>o7</ObjectUserID><ObjectName>Skogen</ObjectName>"
        "<ContractNumber>C1</ContractNumber><StartDate>2024-01-01</StartDate><SubObject><SubObjectKey>1</SubObjectKey>"
        "</SubObject><EndDate>2024-02-01</EndDate></ObjectDefinition>\n"
        "<ObjectDefinition><ObjectKey>8</ObjectKey></ObjectDefinition>\n";
    r.Read(Doc(ops));
    // The third definition repeats operator key 3 and is dropped: two operators remain, and the
    // first keeps user ID "u3" rather than "again".
    ASSERT_EQ(r.data.opDef.size(), 2u);
    // First name, last name and e-mail text are joined with spaces, and the phone number between
    // them in the file is left out.
    EXPECT_EQ(r.data.opDef[0].opName, "Anna Berg x");
    EXPECT_EQ(r.data.opDef[0].opUserID, "u3");
    // Without a first name the separating space still leads the text. "Anna" is not taken over
    // from the operator before, unlike the object name below, which is.
    EXPECT_EQ(r.data.opDef[1].opName, " Berg");
    ASSERT_EQ(r.data.objDef.size(), 2u);
    EXPECT_EQ(r.data.objDef[0].objName, "Skogen");
    EXPECT_EQ(r.data.objDef[0].objContractNo, "C1");
    // EndDate follows the nested SubObject, so the check also shows that the children of SubObject
    // do not end the reading of the object early.
    EXPECT_EQ(r.data.objDef[0].endDate, "2024-02-01");
    // A second definition keeps what it does not carry from the first.
    EXPECT_EQ(r.data.objDef[1].objKey, 8);
    EXPECT_EQ(r.data.objDef[1].objName, "Skogen");
}

TEST(ReadHprDefinitions, ExtractNumbers) {
    struct Case {
        const char* key;
        int32_t number;
    };
    // The number is a sum over runs of digits. In these cases a run followed by other characters
    // counts with its first three digits, and a run that ends the key with up to five.
    // "SE-1234-56789" gives 123 + 56789 = 56912, "X99999999" gives 99999 and "12-3" gives 12 + 3 =
    // 15. A key without digits gives 0.
    const Case cases[] = {
        {"SE-1234-56789", 56912}, {"AB1234CD", 123}, {"X99999999", 99999}, {"KEY", 0}, {"", 0},
        {"7", 7}, {"12-3", 15},
        {"A\xD9\xA1\xD9\xA2-5", 5},  // Arabic-Indic digits form a run, but only ASCII runs convert
    };
    for (const auto& c : cases) {
        std::vector<std::string> messages;
        // The key with Arabic-Indic digits still yields 5 from its ASCII run. The run that cannot
        // be converted adds nothing and is reported through the callback.
        EXPECT_EQ(ExtractNumbers(c.key, [&](const std::string& m) { messages.push_back(m); }), c.number) << c.key;
        if (std::string(c.key).find('\xD9') != std::string::npos)
            EXPECT_EQ(messages, std::vector<std::string>{"Error reading MachineKey."});
        else
            EXPECT_TRUE(messages.empty()) << c.key;
    }
    // With no callback to take the message, and a run of non-ASCII digits at the end of the key,
    // the conversion error reaches the caller.
    EXPECT_THROW(ExtractNumbers("AB\xD9\xA1", nullptr), EConvertError);
}

TEST(ReadHprDefinitions, ClearedRecordReadsAsNew) {
    Reading r;
    r.Read(Doc(kMachine + Stem(1, "<DBH>100</DBH>")));
    // Clear has to empty the dictionaries along with the vectors. If the stem keys survived, the
    // same document read again would count stem 1 as a duplicate and store nothing.
    r.data.Clear();
    EXPECT_TRUE(r.data.stem.empty());
    EXPECT_TRUE(r.data.LastHarvDate.empty());
    EXPECT_TRUE(r.data.spGrIndexDict.empty());
    EXPECT_TRUE(r.data.stemKeyIndexDict.empty());
    r.Read(Doc(kMachine + Stem(1, "<DBH>100</DBH>")));  // the old key is gone with the reset
    EXPECT_EQ(r.data.stem.size(), 1u);
    EXPECT_EQ(r.data.LastHarvDate, "2024-01-17T11:33:41+01:00");
}

// Another kind of document is refused, naming its root, rather than read as one without data.
TEST(ReadHprDefinitions, DocumentsWithoutProductionAreRefusedAndAddNothing) {
    Reading r;
    r.Read(Doc(kMachine + Stem(1, "<DBH>100</DBH>")));
    try {
        r.Read("<?xml version=\"1.0\"?><Other><Machine><Stem><StemKey>2</StemKey></Stem></Machine></Other>");
        ADD_FAILURE() << "read without an error";
    } catch (const EReadError& e) {
        // The text is compared in full, so the root's name, the expected name and the line number
        // are all part of what the reader promises.
        EXPECT_STREQ(e.what(), "not a production document: the root element is <Other>, not <HarvestedProduction> "
                               "(line 1)");
    }
    // The refused document has a stem with key 2 inside a Machine element. Neither the stem vector
    // nor the key dictionary may have taken it.
    EXPECT_EQ(r.data.stem.size(), 1u);
    EXPECT_EQ(r.data.stemKeyIndexDict.size(), 1u);
}

// ---- Stems ------------------------------------------------------------------------

TEST(ReadHprStems, DuplicateStemKeys) {
    Reading r;
    r.Read(Doc(kMachine + Stem(1, "<DBH>100</DBH>") + Stem(1, "<DBH>999</DBH>") + Stem(2, "<DBH>200</DBH>")));
    // The second stem with key 1 is dropped whole and the first keeps its diameter of 100. Stem 2,
    // after the duplicate, is read as usual.
    ASSERT_EQ(r.data.stem.size(), 2u);
    EXPECT_EQ(r.data.stem[0].dbh, 100);
    EXPECT_EQ(r.data.stem[1].dbh, 200);
    // The same key in an earlier-created document moves the creation date back.
    const std::string earlier =
        "<HarvestedProductionHeader><CreationDate>2023-12-01T00:00:00</CreationDate></HarvestedProductionHeader>";
    const std::string later =
        "<HarvestedProductionHeader><CreationDate>2025-12-01T00:00:00</CreationDate></HarvestedProductionHeader>";
    // A repeat in a document created later changes nothing, not even the date.
    r.Read(Doc(kMachine + Stem(2, "<DBH>300</DBH>"), later));
    EXPECT_EQ(r.data.stem[1].creationDate, "2024-01-17T11:33:41+01:00");
    // Only the creation date of stem 2 moves back to 2023. Its diameter stays 200 although the
    // document says 300, and stem 3, which is new, is added after it.
    r.Read(Doc(kMachine + Stem(2, "<DBH>300</DBH>") + Stem(3, "<DBH>50</DBH>"), earlier));
    ASSERT_EQ(r.data.stem.size(), 3u);
    EXPECT_EQ(r.data.stem[1].creationDate, "2023-12-01T00:00:00");
    EXPECT_EQ(r.data.stem[1].dbh, 200);
    EXPECT_EQ(r.data.stem[2].stemKey, 3);
}

TEST(ReadHprStems, FelledStemsAreRegisteredButStoredOnlyOnRequest) {
    // Stem 5 has a reference diameter but no volumes. Stem 6 has volumes but no species group key,
    // which tests what a stem gets when the file leaves these out.
    const std::string felled =
        "<Stem><StemKey>5</StemKey><SpeciesGroupKey>1</SpeciesGroupKey><SingleTreeFelledStem><DBH>120</DBH>"
        "<ReferenceDiameter>130</ReferenceDiameter></SingleTreeFelledStem></Stem>\n"
        "<Stem><StemKey>6</StemKey><SingleTreeFelledStem><DBH>121</DBH>"
        "<StemVolume stemVolumeCategory=\"m3sobEstimated\">0.06</StemVolume>"
        "<StemVolume stemVolumeCategory=\"m3subEstimated\">0.051</StemVolume><More/></SingleTreeFelledStem></Stem>\n";
    const std::string doc = Doc(kMachine + felled + Stem(7, "<DBH>100</DBH>"));
    Reading without;
    without.Read(doc);
    ASSERT_EQ(without.data.stem.size(), 1u);
    EXPECT_EQ(without.data.stem[0].stemKey, 7);
    // The key is recorded even though the stem itself is not stored, so the dictionary can hold
    // more keys than there are stems in the vector.
    EXPECT_EQ(without.data.stemKeyIndexDict.count(5), 1u);
    EXPECT_EQ(without.data.stemKeyIndexDict.count(6), 1u);

    Reading with;
    with.Read(doc, true);
    ASSERT_EQ(with.data.stem.size(), 3u);
    EXPECT_EQ(with.data.stem[0].dbh, 120);
    EXPECT_EQ(with.data.stem[0].refDiam, 130);
    // Without a volume element the volume is 0. For stem 6 below it comes from the
    // "m3subEstimated" entry, although the "m3sobEstimated" one stands before it.
    EXPECT_EQ(with.data.stem[0].m3sub, 0);
    // A felled stem gets no creation date, unlike the processed stems, which take the date of the
    // document.
    EXPECT_TRUE(with.data.stem[0].creationDate.empty());
    EXPECT_TRUE(with.data.stem[0].log.empty());
    EXPECT_DOUBLE_EQ(with.data.stem[1].m3sub, 0.051);
    EXPECT_EQ(with.data.stem[1].trsl, 0);  // species carried over from the stem before
    EXPECT_EQ(with.data.stem[2].stemKey, 7);
    EXPECT_EQ(with.data.stem[2].dbh, 100);
}

TEST(ReadHprStems, CoordinatesExtensionAndBoom) {
    // Only the positioning marked "Felling" may set the boom values, so the angle of 40 in the
    // last element must not replace 356. Unknown elements inside the extension and the positioning
    // are passed over.
    const std::string first =
        "  <StemCoordinates receiverPosition=\"Base machine position\"><Latitude>60.5</Latitude>"
        "<Longitude>12.25</Longitude><Altitude>401</Altitude></StemCoordinates>\n"
        "  <Extension><FellCutStartTime>t1</FellCutStartTime><FellCutEndTime>t2</FellCutEndTime>"
        "<TiltUpStartTime>t3</TiltUpStartTime><CraneAngle>11</CraneAngle><NumberOfSatellites>9</NumberOfSatellites>"
        "<Unknown><X/></Unknown>"
        "<StandIn_UserDefinedDefect defectStartPosition=\"10\" defectEndPosition=\"20\">3</StandIn_UserDefinedDefect>"
        "</Extension>\n"
        "  <BoomPositioning boomPositioningCategory=\"Felling\"><BoomAngle>356</BoomAngle><BoomExtension>4759"
        "</BoomExtension><MachineBearing>7</MachineBearing><Other>1</Other></BoomPositioning>\n"
        "  <BoomPositioning boomPositioningCategory=\"Last log cut\"><BoomAngle>40</BoomAngle></BoomPositioning>\n";
    // Has another receiver position and an empty "Felling" element, to separate the values reset
    // for each stem from those that carry over.
    const std::string second =
        "  <StemCoordinates receiverPosition=\"Crane tip\"><Latitude>1</Latitude><Longitude>2</Longitude>"
        "<Altitude>3</Altitude></StemCoordinates>\n  <BoomPositioning boomPositioningCategory=\"Felling\"/>\n";
    Reading r;
    r.Read(Doc(kMachine + Stem(1, "<DBH>100</DBH>", first) + Stem(2, "<DBH>101</DBH>", second)));
    ASSERT_EQ(r.data.stem.size(), 2u);
    const TStem& a = r.data.stem[0];
    EXPECT_DOUBLE_EQ(a.Lat, 60.5);
    EXPECT_DOUBLE_EQ(a.Long, 12.25);
    EXPECT_DOUBLE_EQ(a.Alt, 401);
    EXPECT_EQ(a.FellCutStartTime, "t1");
    EXPECT_EQ(a.FellCutEndTime, "t2");
    EXPECT_EQ(a.TiltUpStartTime, "t3");
    EXPECT_EQ(a.BoomAngle, 356);
    EXPECT_EQ(a.BoomExt, 4759);
    EXPECT_EQ(a.MachineBearing, 7);
    EXPECT_EQ(a.NoOfSatellites, 9);
    // Defects are counted from 1: the first one stands in indikator[1], with its start and end
    // taken from the attributes and its type from the element text.
    EXPECT_EQ(a.antalindik, 1);
    EXPECT_EQ(a.indikator[1].start, 10);
    EXPECT_EQ(a.indikator[1].slut, 20);
    EXPECT_EQ(a.indikator[1].typ, 3);
    const TStem& b = r.data.stem[1];
    EXPECT_EQ(b.Lat, 0);  // not a base-machine position: no coordinates, even after a stem with some
    EXPECT_EQ(b.Alt, 0);
    EXPECT_EQ(b.BoomAngle, 356);  // carried over
    // Defects and coordinates start afresh with each stem, while the boom angle keeps the value of
    // the stem before when none is given.
    EXPECT_EQ(b.antalindik, 0);
    EXPECT_EQ(b.indikator[1].typ, 0);
    EXPECT_EQ(b.dbh, 101);  // an empty positioning element does not swallow the stem
}

TEST(ReadHprStems, DefectLimitAndRange) {
    std::string defects = "<Extension>";
    for (int i = 1; i <= 17; ++i)
        defects += "<StandIn_UserDefinedDefect defectStartPosition=\"" + std::to_string(i) +
                   "\" defectEndPosition=\"0\">" + std::to_string(i) + "</StandIn_UserDefinedDefect>";
    defects += "</Extension>\n";
    Reading r;
    r.Read(Doc(kMachine + Stem(1, "<DBH>100</DBH>", defects)));
    ASSERT_EQ(r.data.stem.size(), 1u);
    // Seventeen defects are written and the first fifteen kept. As they are numbered from 1, the
    // last one stands at index 15 with type 15; the two beyond the limit are dropped without an
    // error.
    EXPECT_EQ(r.data.stem[0].antalindik, 15);
    EXPECT_EQ(r.data.stem[0].indikator[15].typ, 15);

    Reading bad;
    const std::string err = bad.ErrorOf(Doc(kMachine + Stem(1, "<DBH>100</DBH>",
                                                            "<Extension><StandIn_UserDefinedDefect defectStartPosition"
                                                            "=\"40000\" defectEndPosition=\"0\">1"
                                                            "</StandIn_UserDefinedDefect></Extension>")));
    // A position that does not fit ends the read with the number quoted in the error, and the stem
    // being read is not stored.
    EXPECT_NE(err.find("40000"), std::string::npos) << err;
    EXPECT_TRUE(bad.data.stem.empty());
}

TEST(ReadHprStems, DbhReferenceAndGrades) {
    std::string grades;
    // Grade i starts at i * 100 and has the value i + 1. Of the 22 written the first 20 are kept,
    // so the last stored pair is {1900, 20}.
    for (int i = 0; i < 22; ++i)
        grades += "<StemGrade><GradeValue gradeStartPosition=\"" + std::to_string(i * 100) + "\">" +
                  std::to_string(i + 1) + "</GradeValue></StemGrade>";
    Reading r;
    r.Read(Doc(kMachine + Stem(1, "<DBH>326</DBH><ReferenceDiameter>379</ReferenceDiameter>" + grades) +
               Stem(2, "<Other>1</Other><DBH>200</DBH>") +                // one element before DBH is passed over
               Stem(3, "<Other>1</Other><Another>2</Another><DBH>300</DBH>")));  // two are too many
    ASSERT_EQ(r.data.stem.size(), 3u);
    const TStem& a = r.data.stem[0];
    EXPECT_EQ(a.dbh, 326);
    EXPECT_EQ(a.refDiam, 379);
    ASSERT_EQ(a.stemGrade.size(), 20u);
    EXPECT_EQ((a.stemGrade[0]), (std::array<int32_t, 2>{0, 1}));
    EXPECT_EQ((a.stemGrade[19]), (std::array<int32_t, 2>{1900, 20}));
    EXPECT_EQ(r.data.stem[1].dbh, 200);
    // The diameter is 0, not the 200 of the stem before, so a DBH that is not found does not carry
    // a value over.
    EXPECT_EQ(r.data.stem[2].dbh, 0);
    // The grades of the first stem do not carry over either: a stem without grades holds zero
    // pairs.
    EXPECT_EQ((r.data.stem[1].stemGrade[0]), (std::array<int32_t, 2>{0, 0}));
}

TEST(ReadHprStems, DiameterVectors) {
    // Places the values ten units apart whatever their category. The two height elements come
    // first because the reader does not examine the first two children.
    auto diameters = [](const std::vector<std::pair<const char*, int>>& values) {
        std::string s = "<StemDiameters><DiameterMeasuredStartHeight>0</DiameterMeasuredStartHeight>";
        s += "<DiameterMeasuredEndHeight>1</DiameterMeasuredEndHeight>";
        int pos = 0;
        for (const auto& [cat, v] : values)
            s += std::string("<DiameterValue diameterPosition=\"") + std::to_string(pos++ * 10) +
                 "\" diameterMeasurementCategory=\"" + cat + "\">" + std::to_string(v) + "</DiameterValue>";
        return s + "</StemDiameters>";
    };
    std::vector<std::pair<const char*, int>> many;
    // Even steps are "Average" and odd ones "Second", giving 300 of each with values falling from
    // 400. The next loop adds 300 more averages, 600 in all, to run past the limit of 500.
    for (int i = 0; i < 600; ++i) many.push_back({i % 2 ? "Second" : "Average", 400 - i / 2});
    for (int i = 0; i < 300; ++i) many.push_back({"Average", 1});
    Reading r;
    r.Read(Doc(kMachine + Stem(1, "<DBH>1</DBH>" + diameters({{"Average", 409}, {"Second", 300}, {"Other", 5}, {"Average", 393}})) +
               Stem(2, "<DBH>1</DBH>") + Stem(3, "<DBH>1</DBH>" + diameters(many))));
    ASSERT_EQ(r.data.stem.size(), 3u);
    const TStem& a = r.data.stem[0];
    EXPECT_EQ(a.stemDiam_Avrg, (std::vector<int32_t>{409, 393}));
    // Positions are those in the file and not the rank within a category: the second average is
    // the fourth value written and so lies at 30.
    EXPECT_EQ(a.stemDiamPos_Avrg, (std::vector<int32_t>{0, 30}));
    EXPECT_EQ(a.stemDiam, a.stemDiam_Avrg);
    EXPECT_EQ(a.stemDiamPos, a.stemDiamPos_Avrg);
    EXPECT_EQ(a.stemDiam_2nd, (std::vector<int32_t>{300}));
    EXPECT_EQ(a.stemDiamPos_2nd, (std::vector<int32_t>{10}));
    const TStem& none = r.data.stem[1];
    EXPECT_TRUE(none.noDiameterElement);
    EXPECT_FALSE(a.noDiameterElement);
    // Runs over all eight profile vectors. They stay empty in the stem, and ProfileOrZeros gives
    // the 500 zeros to callers that need a full-length profile.
    for (const auto* v : {&none.stemDiam, &none.stemDiamPos, &none.stemDiam_Avrg, &none.stemDiamPos_Avrg,
                          &none.stemDiam_2nd, &none.stemDiamPos_2nd, &none.stemDiam_1st, &none.stemDiamPos_1st}) {
        EXPECT_TRUE(v->empty()) << "nothing held";
        EXPECT_EQ(ProfileOrZeros(none, *v), std::vector<int32_t>(500, 0));
    }
    const TStem& c = r.data.stem[2];
    EXPECT_EQ(c.stemDiam_Avrg.size(), 500u);
    // Index 299 is the last average of the first loop, written at i = 598, so its value is 400 -
    // 299 = 101. After it come the ones added by the second loop, up to index 499.
    EXPECT_EQ(c.stemDiam_Avrg[299], 101);
    EXPECT_EQ(c.stemDiam_Avrg[499], 1);
    EXPECT_EQ(c.stemDiam_2nd.size(), 300u);  // none examined after the 500th average value

    // The first two children are never examined, whatever they are.
    Reading q;
    q.Read(Doc(kMachine + Stem(1, "<DBH>1</DBH><StemDiameters>"
                                  "<DiameterValue diameterPosition=\"0\" diameterMeasurementCategory=\"Average\">1</DiameterValue>"
                                  "<DiameterValue diameterPosition=\"10\" diameterMeasurementCategory=\"Average\">2</DiameterValue>"
                                  "<DiameterValue diameterPosition=\"20\" diameterMeasurementCategory=\"Average\">3</DiameterValue>"
                                  "</StemDiameters>")));
    // The averages 1 and 2 are the first two children and are passed over, which leaves the third.
    EXPECT_EQ(q.data.stem[0].stemDiam_Avrg, std::vector<int32_t>{3});
}

// A control-measurement file's stem profile is read by the same rule: only
// "Average" makes the "Average" profile and only "First" the "First" one; an
// empty, missing or differently written category belongs to neither.
TEST(ReadHprStems, ProfilesAsTheControlMeasurementReaderTakesThem) {
    // The value for index k is 300 - k at position 10 * k. "Average" stands at 0 and 6, giving 300
    // and 294, and "First" at 1 and 5, giving 299 and 295. The lower-case and upper-case spellings
    // have to drop out.
    const std::vector<std::string> categories = {"Average", "First", "", "average", "Second", "First", "Average",
                                                 "AVERAGE", "Other"};
    std::string diameters = "<StemDiameters><DiameterMeasuredStartHeight>0</DiameterMeasuredStartHeight>"
                            "<DiameterMeasuredEndHeight>1</DiameterMeasuredEndHeight>";
    for (size_t k = 0; k < categories.size(); ++k)
        diameters += "<DiameterValue diameterPosition=\"" + std::to_string(10 * k) +
                     "\" diameterMeasurementCategory=\"" + categories[k] + "\">" + std::to_string(300 - k) +
                     "</DiameterValue>";
    // The last value has no category attribute at all, so 291 must be missing from both profiles.
    diameters += "<DiameterValue diameterPosition=\"90\">291</DiameterValue></StemDiameters>";
    Reading production;
    production.Read(Doc(kMachine + Stem(1, "<DBH>1</DBH>" + diameters)));
    ASSERT_EQ(production.data.stem.size(), 1u);
    const TStem& p = production.data.stem[0];
    EXPECT_EQ(p.stemDiam_Avrg, (std::vector<int32_t>{300, 294}));

    // Wraps the very same diameter text in the other document type, so that a difference between
    // the two results can come only from the readers.
    const std::string document = "<HarvestingQualityControl><Machine><ControlValues><Stem><StemKey>1</StemKey>"
                                 "<SingleTreeProcessedStem>" + diameters +
                                 "</SingleTreeProcessedStem></Stem></ControlValues></Machine></HarvestingQualityControl>";
    THqcData control;
    TXMLSeqParser parser(document, "test.hqc");
    ReadHqc(control, parser, "test.hqc");
    ASSERT_EQ(control.StemCount(), 1u);
    const THqcStem& c = control.machines[0].stems[0];
    EXPECT_EQ(c.average.diameters, p.stemDiam_Avrg);
    EXPECT_EQ(c.average.positions, p.stemDiamPos_Avrg);
    EXPECT_EQ(c.first.diameters, p.stemDiam_1st);
    EXPECT_EQ(c.first.positions, p.stemDiamPos_1st);
    EXPECT_EQ(c.first.diameters, (std::vector<int32_t>{299, 295}));
}

TEST(ReadHprStems, MultiTreeBunches) {
    auto mt = [](long long key, int bunch) {
        return Stem(key, "<StemBunchKey>" + std::to_string(bunch) + "</StemBunchKey><DBH>100</DBH>", "",
                    "MultiTreeProcessedStem");
    };
    Reading r;
    r.Read(Doc(kMachine + Stem(1, "<DBH>1</DBH>") + mt(2, 4) + mt(3, 4) + mt(4, 4) + mt(5, 9) + Stem(6, "<DBH>1</DBH>")));
    ASSERT_EQ(r.data.stem.size(), 6u);
    // Stems 2 to 4 share bunch 4 and are given the count 3, stem 5 is alone in bunch 9 and gets 1,
    // and the single-tree stems at both ends get 0.
    const int expected[] = {0, 3, 3, 3, 1, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(r.data.stem[i].NoMTHStems, expected[i]) << i;
    EXPECT_TRUE(r.data.stem[1].mth);
    EXPECT_EQ(r.data.stem[1].stemBunchKey, 4);
    EXPECT_EQ(r.data.stem[1].dbh, 100);
    EXPECT_FALSE(r.data.stem[0].mth);
}

// Bunch counts against the rule itself (count back over the multi-tree stems of
// the same key, write the count into all of them), on sequences of single-tree
// stems, multi-tree stems with and without a bunch key, and bunches running on
// from one document into the next.
TEST(ReadHprStems, BunchCountsFollowTheRuleAcrossDocuments) {
    struct TPlan {
        bool mth;
        int bunch;  // 0: no bunch key element
    };
    // The fixed seed makes each run test the same sequences, so a failure named by round and stem
    // number can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<TPlan> plan;
        const int stems = 1 + static_cast<int>(random() % 60);
        // About four stems in five are multi-tree and the bunch key is 0, 1 or 2. So few keys make
        // neighbours with the same bunch common.
        for (int i = 0; i < stems; ++i) plan.push_back({random() % 5 != 0, static_cast<int>(random() % 3)});
        std::vector<TStem> expected(plan.size());
        for (size_t last = 0; last < plan.size(); ++last) {
            expected[last].mth = plan[last].mth;
            expected[last].stemBunchKey = plan[last].bunch;
            // A stem without a bunch key neither counts nor changes the counts of the stems before
            // it.
            if (plan[last].bunch == 0) continue;
            // The stem itself counts as one even if it is a single-tree stem; only the stems
            // before it must be multi-tree. Two multi-tree stems followed by a single-tree stem,
            // all with key 1, give 3 for all three. A further stem with key 1 then finds a
            // single-tree stem before it and starts again at 1.
            size_t n = 1;
            while (n <= last && expected[last - n].mth && expected[last - n].stemBunchKey == plan[last].bunch) ++n;
            // Writes the count into the whole run, overwriting the smaller count set when the stem
            // before was handled.
            for (size_t k = 0; k < n; ++k) expected[last - k].NoMTHStems = static_cast<int32_t>(n);
        }
        // Split into two documents somewhere.
        const size_t split = random() % (plan.size() + 1);
        std::string docs[2];
        for (size_t i = 0; i < plan.size(); ++i) {
            const std::string bunch =
                plan[i].bunch ? "<StemBunchKey>" + std::to_string(plan[i].bunch) + "</StemBunchKey>" : "";
            // The comparison gives index 1 for stems before the split and 0 for the rest. With
            // split 3 of 5 stems, the first three go into docs[1] and the last two into docs[0].
            // Keys run from 1 over both parts, so none is dropped as a duplicate.
            docs[i < split] += Stem(static_cast<long long>(i + 1), bunch + "<DBH>100</DBH>", "",
                                    plan[i].mth ? "MultiTreeProcessedStem" : "SingleTreeProcessedStem");
        }
        Reading r;
        // docs[1] holds the earlier stems and must be read first. The other way round, the stems
        // would be stored in an order that no longer matches the expected list.
        r.Read(Doc(kMachine + docs[1]));
        r.Read(Doc(kMachine + docs[0]));
        ASSERT_EQ(r.data.stem.size(), plan.size());
        for (size_t i = 0; i < plan.size(); ++i)
            ASSERT_EQ(r.data.stem[i].NoMTHStems, expected[i].NoMTHStems) << "round " << round << ", stem " << i;
    }
}

// A stray byte after the document is reported as such once every stem before it is read.
TEST(ReadHprStems, ContentAfterTheDocumentKeepsEveryStem) {
    Reading r;
    // The "x" comes after the closing root tag, so both stems are complete by the time the parser
    // meets it.
    const std::string error = r.ErrorOf(Doc(kMachine + Stem(1, "<DBH>1</DBH>") + Stem(2, "<DBH>2</DBH>")) + "x");
    EXPECT_NE(error.find("there is content after the end of the document"), std::string::npos) << error;
    ASSERT_EQ(r.data.stem.size(), 2u);
    EXPECT_EQ(r.data.stem[1].dbh, 2);
}

// A machine whose stems end it is followed by a second machine: both are read.
TEST(ReadHprStems, MachinesOneAfterAnother) {
    // Doc opens and closes a machine of its own. Closing that one midway and opening another makes
    // two machines that share the outer tags.
    const std::string doc = Doc(kMachine + Stem(1, "<DBH>1</DBH>") + "</Machine>\n<Machine>\n" + kMachine +
                                Stem(2, "<DBH>2</DBH>"));
    Reading r;
    r.Read(doc);
    ASSERT_EQ(r.data.stem.size(), 2u);
    EXPECT_EQ(r.data.stem[1].dbh, 2);
}

// Stems are bounded by memory alone: a document read after 100000 stems adds all of its own.
TEST(ReadHprStems, NoStemLimit) {
    Reading r;
    // The filler stems are added straight to the vector without registering keys, so keys 1 to 3
    // of the document are new. 99999 + 3 = 100002.
    r.data.stem.resize(99999);
    r.Read(Doc(kMachine + Stem(1, "<DBH>1</DBH>") + Stem(2, "<DBH>2</DBH>") + Stem(3, "<DBH>3</DBH>")));
    EXPECT_TRUE(r.messages.empty());
    ASSERT_EQ(r.data.stem.size(), 100002u);
    EXPECT_EQ(r.data.stem[99999].stemKey, 1);
    EXPECT_EQ(r.data.stem.back().stemKey, 3);
    EXPECT_EQ(r.data.stem.back().dbh, 3);
}

// ---- Logs -------------------------------------------------------------------------

TEST(ReadHprLogs, VolumesDiametersAndTimes) {
    // Covers entries that must be ignored, such as the price volume, the "Mid ob" diameter and
    // unknown elements, next to a second "Top ob" value that replaces the first. The second log
    // leaves out the under-bark diameter and the times.
    const std::string logs =
        Log("<LogKey>1</LogKey><ProductKey>165</ProductKey>" + Volume("m3 (price)", "9") + Volume("m3sob", "0.248") +
            Volume("m3sub", "0.226") +
            "<CuttingCategory><CuttingReason>Other manual</CuttingReason><Extra/></CuttingCategory>"
            "<Extension><CuttingStartTime>s1</CuttingStartTime><CuttingEndTime>e1</CuttingEndTime>"
            "<LogPrice>12.5</LogPrice><Other>1</Other></Extension>"
            "<LogMeasurement><LogDiameter logDiameterCategory=\"Top ob\">295</LogDiameter>"
            "<LogDiameter logDiameterCategory=\"Top ub\">281</LogDiameter>"
            "<LogDiameter logDiameterCategory=\"Mid ob\">999</LogDiameter>"
            "<LogDiameter logDiameterCategory=\"Top ob\">290</LogDiameter><LogLength>303</LogLength></LogMeasurement>") +
        Log("<ProductKey>170</ProductKey>" + Volume("m3sob", "0.266") + Volume("m3sub", "0.242") +
            "<LogMeasurement><LogDiameter logDiameterCategory=\"Top ob\">269</LogDiameter><LogLength>434</LogLength>"
            "</LogMeasurement>");
    Reading r;
    r.Read(Doc(kMachine + Stem(1, "<DBH>1</DBH>" + logs) + Stem(2, "<DBH>1</DBH>")));
    ASSERT_EQ(r.data.stem.size(), 2u);
    const TStem& s = r.data.stem[0];
    ASSERT_EQ(s.log.size(), 2u);
    // The stem volume is the sum over its logs, 0.248 + 0.266 = 0.514. A small tolerance is needed
    // because these decimals have no exact binary form.
    EXPECT_NEAR(s.m3sob, 0.514, 1e-12);
    EXPECT_NEAR(s.m3sub, 0.468, 1e-12);
    const TLog& a = s.log[0];
    EXPECT_EQ(a.prodKey, 165);
    EXPECT_DOUBLE_EQ(a.m3sob, 0.248);
    EXPECT_DOUBLE_EQ(a.m3sub, 0.226);
    EXPECT_EQ(a.manCutReason, "Other manual");
    EXPECT_EQ(a.LogCutStartTime, "s1");
    EXPECT_EQ(a.LogCutEndTime, "e1");
    EXPECT_DOUBLE_EQ(a.price, 12.5);
    EXPECT_EQ(a.diamTopOb, 290);  // the last of each kind wins
    EXPECT_EQ(a.diamTopUb, 281);
    EXPECT_EQ(a.logLength, 303);
    EXPECT_EQ(s.log[1].prodKey, 170);
    EXPECT_EQ(s.log[1].logLength, 434);
    EXPECT_EQ(s.diamLastCutOb, 269);
    // The last log has no under-bark diameter, so the 281 of the first log remains, while the
    // over-bark value does come from the last log.
    EXPECT_EQ(s.diamLastCutUb, 281);
    EXPECT_EQ(s.FirstLogStartTime, "s1");
    EXPECT_EQ(s.LastLogStartTime, "");  // the second log had none
    const TStem& none = r.data.stem[1];
    EXPECT_TRUE(none.log.empty());
    // The volume sums start from zero for each stem, so nothing of the first stem's 0.514 shows up
    // here.
    EXPECT_EQ(none.m3sob, 0);
    EXPECT_EQ(none.m3sub, 0);
}

TEST(ReadHprLogs, AtMostThirtyLogsPerStem) {
    std::string logs;
    // 0.5 and 0.25 are exact in binary, so the sums over the thirty logs kept, 15.0 and 7.5, can
    // be compared without a tolerance.
    for (int i = 0; i < 31; ++i) logs += Log(Volume("m3sob", "0.5") + Volume("m3sub", "0.25"));
    Reading r;
    r.Read(Doc(kMachine + Stem(1, "<DBH>1</DBH>" + logs) + Stem(2, "<DBH>7</DBH>" + Log(Volume("m3sub", "1")))));
    // Too many logs is not an error that ends the read. It is reported once through the message
    // callback, the stem is stored with its first 30 logs, and the next stem is read in full.
    EXPECT_EQ(r.messages,
              std::vector<std::string>{"Stam med fler än 30 stockar finns i filen. Inläsning av stam avbryts."});
    ASSERT_EQ(r.data.stem.size(), 2u);
    EXPECT_EQ(r.data.stem[0].log.size(), 30u);
    EXPECT_DOUBLE_EQ(r.data.stem[0].m3sob, 15.0);
    EXPECT_DOUBLE_EQ(r.data.stem[0].m3sub, 7.5);
    EXPECT_EQ(r.data.stem[1].dbh, 7);
    EXPECT_EQ(r.data.stem[1].log.size(), 1u);
}

// ---- Errors -----------------------------------------------------------------------

TEST(ReadHprErrors, BadValuesEndTheReadAndKeepWhatWasStored) {
    struct Case {
        std::string stem;  // the second stem of the document
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {Stem(2, "<DBH>12x</DBH>"), {"'12x' is not a valid integer value (element \"DBH\", line 23)"}},
        {Stem(2, "<DBH>12 </DBH>"), {"'12 ' is not a valid integer value"}},
        {Stem(2, "<DBH>1</DBH>" + Log(Volume("m3sub", "0,5"))), {"'0,5' is not a valid floating point value"}},
        {"<Stem><StemKey>3</StemKey><SpeciesGroupKey>77</SpeciesGroupKey></Stem>", {"77", "species group"}},
        {"<Stem><StemKey>4294967296</StemKey></Stem>", {"4294967296"}},
        {"<Stem><StemKey>abc</StemKey></Stem>", {"'abc' is not a valid integer value", "StemKey"}},
        {Stem(2, "<DBH>1</DBH>", "<StemCoordinates receiverPosition=\"Base\"><Latitude>N60</Latitude><Longitude>1"
                                 "</Longitude><Altitude>1</Altitude></StemCoordinates>"),
         {"'N60'"}},
        {Stem(2, "<DBH>1</DBH><StemGrade><GradeValue>3</GradeValue></StemGrade>"), {"gradeStartPosition"}},
    };
    for (const auto& c : cases) {
        Reading r;
        // Puts the faulty stem between two good ones. Stem 1 shows what is kept, and stem 9 must
        // not appear, since the read ends at the fault.
        const std::string err = r.ErrorOf(Doc(kMachine + Stem(1, "<DBH>100</DBH>") + c.stem + Stem(9, "<DBH>9</DBH>")));
        for (const auto& part : c.expected) EXPECT_NE(err.find(part), std::string::npos) << c.stem << " -> " << err;
        ASSERT_EQ(r.data.stem.size(), 1u) << c.stem;
        EXPECT_EQ(r.data.stem[0].dbh, 100);
        EXPECT_EQ(r.data.spGrDef.size(), 1u);
    }
    // Spaces before a number are no fault (the one rule for numbers in text).
    Reading spaced;
    spaced.Read(Doc(kMachine + Stem(1, "<DBH>  12</DBH>")));
    ASSERT_EQ(spaced.data.stem.size(), 1u);
    EXPECT_EQ(spaced.data.stem[0].dbh, 12);
}

// A bad diameter value is reported once the whole diameter element is read:
// the first bad one examined, named by its element, at the line the read stands
// on then; values not examined (the first two children, other categories,
// after the 500th average) are never converted.
TEST(ReadHprErrors, BadDiameterValueNamesItsElementAndLine) {
    // One value a line: (category, position text, value text).
    using Value = std::tuple<std::string, std::string, std::string>;
    // Three lines come before the first value, and then one line per value. If errors were
    // reported at the bad value itself, the expected line numbers would differ from case to case.
    const auto diameters = [](const std::vector<Value>& values) {
        std::string s = "<StemDiameters>\n<DiameterMeasuredStartHeight>0</DiameterMeasuredStartHeight>\n"
                        "<DiameterMeasuredEndHeight>1</DiameterMeasuredEndHeight>\n";
        for (const auto& [cat, pos, v] : values)
            s += "<DiameterValue diameterPosition=\"" + pos + "\" diameterMeasurementCategory=\"" + cat + "\">" + v +
                 "</DiameterValue>\n";
        return s + "</StemDiameters>\n";
    };
    const auto good = [](int n, const char* cat = "Average") {
        std::vector<Value> v;
        for (int i = 0; i < n; ++i) v.emplace_back(cat, std::to_string(i * 10), std::to_string(300 - i));
        return v;
    };
    // Takes the list by value, so the caller's list is left as it was, and calls can be nested to
    // place two bad values.
    const auto with = [](std::vector<Value> v, size_t at, Value bad) {
        v.insert(v.begin() + static_cast<long>(at), std::move(bad));
        return v;
    };
    struct Case {
        const char* what;
        std::vector<Value> values;
        std::string error;  // empty: read without error
    };
    const Case cases[] = {
        {"bad value at the start", with(good(20), 0, {"Average", "0", "3x1"}),
         "'3x1' is not a valid integer value (element \"DiameterValue\", line 24)"},
        {"bad value in the middle", with(good(20), 10, {"Average", "100", "2.5"}),
         "'2.5' is not a valid integer value (element \"DiameterValue\", line 24)"},
        {"bad value at the end", with(good(20), 20, {"Average", "200", "-"}),
         "'-' is not a valid integer value (element \"DiameterValue\", line 24)"},
        {"empty value", with(good(5), 2, {"Average", "20", ""}),
         "'' is not a valid integer value (element \"DiameterValue\", line 24)"},
        {"value with spaces", with(good(5), 2, {"Average", "20", "25 0"}),
         "'25 0' is not a valid integer value (element \"DiameterValue\", line 24)"},
        {"bad position", with(good(5), 4, {"Second", "4O", "250"}),
         "'4O' is not a valid integer value (element \"diameterPosition\", line 24)"},
        {"the first of two bad values", with(with(good(5), 1, {"First", "10", "a"}), 3, {"Average", "30", "b"}),
         "'a' is not a valid integer value (element \"DiameterValue\", line 24)"},
        {"other category", with(good(5), 2, {"Other", "x", "y"}), ""},
        {"after the 500th average", with(good(500), 500, {"Average", "x", "y"}), ""},
        {"spaces around a value", with(good(5), 2, {"Average", " 20", "  250"}), ""},
    };
    for (const auto& c : cases) {
        Reading r;
        const std::string err =
            r.ErrorOf(Doc(kMachine + Stem(1, "<DBH>100</DBH>") + Stem(2, "<DBH>1</DBH>\n" + diameters(c.values))));
        EXPECT_EQ(err, c.error) << c.what;
        // A bad diameter costs the whole second stem, while the first one stays.
        EXPECT_EQ(r.data.stem.size(), c.error.empty() ? 2u : 1u) << c.what;
    }
}

TEST(ReadHprErrors, MalformedDocumentKeepsCompleteStemsReadBeforeTheFault) {
    std::string stems;
    // Stem i has diameter i and one log, so a stem that is missing, doubled or half read shows up
    // in the loop at the end.
    for (int i = 1; i <= 400; ++i) stems += Stem(i, "<DBH>" + std::to_string(i) + "</DBH>" + Log(Volume("m3sub", "0.1")));
    Reading r;
    r.Read(Doc(kMachine + Stem(1000, "<DBH>5</DBH>")));
    // The Broken element is closed by the wrong tag, so the fault lies after all 400 complete
    // stems.
    const std::string err = r.ErrorOf(Doc(kMachine + stems + "<Stem><StemKey>5000</StemKey><Broken></Stem>"));
    EXPECT_NE(err.find("malformed XML at line"), std::string::npos) << err;
    EXPECT_NE(err.find("test.hpr"), std::string::npos) << err;
    // The parser reads ahead, so the fault surfaces somewhat before its place.
    ASSERT_GT(r.data.stem.size(), 100u);
    // The stem from the first read plus at most 400 from the second. Stem 5000 is incomplete and
    // must not be counted.
    ASSERT_LE(r.data.stem.size(), 401u);
    EXPECT_EQ(r.data.stem[0].stemKey, 1000);
    // Index 0 holds the stem of the first read, so the stem with key i stands at index i.
    for (size_t i = 1; i < r.data.stem.size(); ++i) {
        EXPECT_EQ(r.data.stem[i].dbh, static_cast<int32_t>(i));
        EXPECT_EQ(r.data.stem[i].log.size(), 1u);
    }
}

// The error quotes the file's text as it stands, also where a time alone
// (no date part) is read on today's date.
TEST(ReadHprErrors, BadCreationDateNamesTheText) {
    for (const std::string text : {"2024-13-01", "vasket", "25:00"}) {
        Reading r;
        const std::string err = r.ErrorOf(Doc(kMachine, "<HarvestedProductionHeader><CreationDate>" + text +
                                                            "</CreationDate></HarvestedProductionHeader>"));
        // Searching backwards from position 0 can match only at the very start, so this checks how
        // the message begins and leaves its end, with the line number, open.
        EXPECT_EQ(err.rfind("'" + text + "' is not a valid date and time (element \"CreationDate\"", 0), 0u) << err;
    }
}

// ---- Decoding -----------------------------------------------------------------------

TEST(DecodeHprText, ByteOrderMarksUtf8AndWindows1252) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The UTF-16 inputs contain zero bytes, so their length has to be given; otherwise the string
    // would end at the first one. The surrogate pair D83D DE00 stands for U+1F600, four bytes in
    // UTF-8. In the Windows-1252 row E5 80 81 alone would be valid UTF-8, but the stray 9F after
    // it makes the whole text count as 1252.
    const Case cases[] = {
        {"\xEF\xBB\xBF<a>\xC3\xA5</a>", "<a>\xC3\xA5</a>"},
        {std::string("\xFF\xFE<\0a\0>\0\xE5\0", 10), "<a>\xC3\xA5"},
        {std::string("\xFE\xFF\0<\0a\xD8\x3D\xDE\x00", 10), "<a\xF0\x9F\x98\x80"},
        {"<a>\xC3\xA5</a>", "<a>\xC3\xA5</a>"},                      // valid UTF-8 stays
        {"<a>\xE5\x80\x81\x9F</a>", "<a>\xC3\xA5\xE2\x82\xAC\xC2\x81\xC5\xB8</a>"},  // 1252: å € U+0081 Ÿ
        {"\xC3", "\xC3\x83"},                                         // a cut UTF-8 sequence is 1252
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeHprText(c.bytes), c.text);
    // A high surrogate followed by an ordinary letter has no valid meaning, and in the next check
    // a single byte is left over after the mark. Both are refused rather than replaced by some
    // other character.
    EXPECT_THROW(DecodeHprText(std::string("\xFF\xFE\x3D\xD8\x41\x00", 6)), EReadError);
    EXPECT_THROW(DecodeHprText(std::string("\xFF\xFE\x41", 3)), EReadError);
    EXPECT_EQ(TextBeforeNul(std::string("ab\0cd", 5)), "ab");
}

TEST(DecodeHprText, UnreadablePathsAreNamed) {
    testsupport::TempDir tmp;
    // One path does not exist and the other is a directory. Both have to fail with an error that
    // names the path.
    for (const std::string& path : {std::string("/nonexistent/dir/x.hpr"), tmp.path().string()}) {
        try {
            ReadWholeFile(path);
            ADD_FAILURE() << path;
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
    // The buffer-reusing form gives the same texts.
    for (const std::string& bytes : {std::string("\xEF\xBB\xBF<a/>"), std::string("<a>\xE5</a>"), std::string("<a/>")})
        EXPECT_EQ(DecodeHprText(std::string(bytes)), DecodeHprText(std::string_view(bytes)));
}
