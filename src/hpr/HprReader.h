#pragma once
// The production-file reader's walk of one document, with the values it
// carries from element to element: what reading one document in parts needs
// (hpr/SplitRead.h). Everything else reads through ReadHpr_Oxml.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hpr/ReadHpr.h"
#include "hpr/HprData.h"

class TXMLNode;
class TXMLSeqParser;

// Values a stem takes over from the stems before it when it does not name them itself.
struct TCarried {
    int64_t stemKey = 0;
    int64_t stemnumber = 0;
    int32_t opKey = 0;
    int32_t objKey = 0;  // also set by an object definition
    int32_t spgrKey = 0;
    int32_t speciesIndex = 0;
    std::string harvDate, procCat;
    std::string strFellCutStart, strFellCutEnd, strTiltUpStart;
    int32_t intBoomAngle = 0, intBoomExt = 0, intMachineBearing = 0, intNoOfSatellites = 0;
};

// One bit per carried value; the species key and its index go together.
enum : uint32_t {
    kCarriedStemKey = 1U << 0,
    kCarriedStemNumber = 1U << 1,
    kCarriedOperator = 1U << 2,
    kCarriedObject = 1U << 3,
    kCarriedSpecies = 1U << 4,
    kCarriedHarvestDate = 1U << 5,
    kCarriedProcessing = 1U << 6,
    kCarriedFellCutStart = 1U << 7,
    kCarriedFellCutEnd = 1U << 8,
    kCarriedTiltUpStart = 1U << 9,
    kCarriedBoomAngle = 1U << 10,
    kCarriedBoomExt = 1U << 11,
    kCarriedBearing = 1U << 12,
    kCarriedSatellites = 1U << 13,
    kCarriedAll = (1U << 14) - 1,
};

// `into` takes the values of `from` that `bits` name.
void TakeCarried(TCarried& into, const TCarried& from, uint32_t bits);
// The values `bits` name are equal in both.
bool SameCarried(const TCarried& a, const TCarried& b, uint32_t bits);

// Everything the reader carries between elements, its scratch buffers aside.
struct TReaderState : TCarried {
    int32_t intMachKey = 0;
    std::string machKey;
    std::string createDateStr;
    double createDateTime = 0;
    // Working definitions: a definition keeps what the one before named and it does not.
    TObjDef obj;
    TProdDef prod;
    TSpGrDef spGr;
    int32_t Key = 0;
    std::string USerID;
    std::string Name;
    int32_t prodKey = 0;
    int32_t SpeciesGroupKey = 0;
};

class THprReader : private TReaderState {
public:
    THprReader(THprData& data, TXMLSeqParser& parser, bool includeFelled, const TShowMessage& show);

    // The document from its start.
    void Read();
    // The document from a stem that the parser opens next, inside the
    // elements "HarvestedProduction" and "Machine" that it opens first, read
    // on to the end as Read() reads on from such a stem.
    void ReadFromStem();
    // Read() stops at the first stem of a machine, by throwing TStemReached.
    bool stopAtFirstStem = false;
    struct TStemReached {};

    TReaderState& State() { return *this; }
    const TReaderState& State() const { return *this; }
    // True while a stem is being stored: the last stem is not complete yet.
    bool StemInProgress() const { return stemInProgress; }

    // Carried values the document set, and those a stem took before it did.
    uint32_t assigned = 0;
    uint32_t usedUnassigned = 0;
    // The last run of stems ended with the end of its machine, and no element started after it.
    bool EndedAfterStemRun() const;
    // Start tags of the elements around the last run of stems (or the stem Read() stopped at).
    const std::string& RunContext() const { return runContext; }

private:
    // Values of the element just read.
    std::string Text() const;
    int32_t Int(const std::string& text, std::string_view what) const;
    int64_t Int64(const std::string& text, std::string_view what) const;
    double Decimal(const std::string& text, std::string_view what) const;
    int16_t Int16(const std::string& text, std::string_view what) const;
    int32_t IntOfText() const { return Int(Text(), aName); }
    std::string ReadText();
    int32_t ReadInt();
    std::string Where(std::string_view what) const;
    [[noreturn]] void Fail(const std::string& what, std::string_view element) const;

    void RootChildren();
    void MachinesFromHere(size_t depth);
    void HeaderChild();
    void MachineChild();
    void OperatorDefinition();
    void ObjectDefinition();
    void ProductDefinition();
    void SpeciesGroupDefinition();

    void StemSequence();
    void ReadStem();
    bool StemChild();
    bool DuplicateStem();
    void ExtensionChild();
    void BoomChild();
    TStem& BeginStem();
    bool NextStemPart();
    size_t RunBeforeLast();
    void CountBunch();
    void KeepBunchRun();
    void WriteBunchCount();
    // Writes the last bunch count when a read ends, however it ends.
    struct TBunchCountWriter {
        THprReader& reader;
        ~TBunchCountWriter() { reader.WriteBunchCount(); }
    };
    void StoreStem(TStem& S);
    void FelledStem();
    void ProcessedStem();
    void ReadDiameters(TStem& S);
    void ReadLog();
    void LogChild(TStem& S, TLog& L);
    void LogExtensionChild(TStem& S, TLog& L);

    THprData& D;
    TXMLSeqParser& P;
    const bool IncludeFelledStems;
    const TShowMessage ShowMessage;
    // Stems whose harvest date is no date: the first is named, the others counted.
    int undatedStems = 0;
    void TellUndatedStems();

    std::string aName;
    TXMLNode* aNode = nullptr;

    // Values of the stem being stored, set again for every stem.
    int32_t antIndik = 0;
    INDIKARR indicators;
    std::string latStr, lonStr, altStr;
    int32_t logCount = 0, prevLogs = 0;
    std::string stemName;  // name of the processing element of the stem being stored
    bool stemInProgress = false;
    bool logsCut = false;       // the stem has more logs than are kept
    bool afterStemRun = false;  // a stem run ended at an element of the machine not yet handled
    // Reused buffers of the stem being stored.
    std::vector<int32_t> avrg, avrgPos, second, secondPos, first, firstPos;
    std::vector<std::array<int32_t, 2>> grades;
    std::vector<TLog> logs;
    // Texts of this document, each held once.
    TTextInterner texts;

    // The last run of stems: the tags around it, how and where it ended.
    // The last bunch count not yet written, and the run of multi-tree stems
    // of one key that ends at stem bunchRunEnd.
    struct {
        size_t start = 0, n = 0;
    } bunchCount;
    size_t bunchRun = 0;
    size_t bunchRunEnd = SIZE_MAX;

    std::string runContext;
    bool runSeen = false;
    bool runEndedWithMachine = false;
    size_t startsAtRunEnd = 0;
};
