#pragma once
// The in-memory model of everything read from production files.
//
// Texts are UTF-8. The record layouts follow the production-file reader and
// the analysis that extends them; every field is there, filled or not (the
// JSON writes those the program fills).

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "hpr/StemValues.h"

using TIndexDict = std::unordered_map<int32_t, int32_t>;

constexpr int maxDiameterCount = 500;
constexpr int maxGradeCount = 20;
constexpr int maxIndikCount = 15;
constexpr int maxLogCount = 30;

struct INDIKREC {
    int16_t start = 0;  // defect start position
    int16_t slut = 0;   // defect end position
    int16_t typ = 0;    // defect type code
};

// Entries 1..15 are used (index 0 is unused so indices match the file's numbering).
struct INDIKARR {
    std::array<INDIKREC, maxIndikCount + 1> entries{};
    INDIKREC& operator[](int i) { return entries[static_cast<size_t>(i)]; }
    const INDIKREC& operator[](int i) const { return entries[static_cast<size_t>(i)]; }
};

// A stem's indicators as INDIKARR reads them, holding the entries in use only.
class TIndicators {
public:
    TIndicators() = default;
    TIndicators(const INDIKARR& entries, int count);
    INDIKREC operator[](int i) const;

private:
    TPackedInts values_;  // start, end and type of entries 1, 2, ...
};

// The 20 grade rows of a processed stem (none for a felled one), holding the
// rows up to the last one with a grade.
class TGradeRows {
public:
    TGradeRows() = default;
    TGradeRows(const std::vector<std::array<int32_t, 2>>& rows);
    size_t size() const { return table_ ? static_cast<size_t>(maxGradeCount) : 0; }
    std::array<int32_t, 2> operator[](size_t i) const;

private:
    TPackedInts values_;  // start position and grade of rows 0, 1, ...
    bool table_ = false;
};

struct TFlatSections {
    int32_t FlatStart = 0;
    int32_t FlatEnd = 0;
    int32_t FlatLength = 0;
    int32_t FlatDiamOb = 0;
    int32_t FlatDiamObNextFlat = 0;
    int32_t FlatStartNextFlat = 0;
    float TriangleArea = 0;
};

struct TLog {
    int32_t prodKey = 0;
    int32_t diamTopOb = 0;
    int32_t diamTopUb = 0;
    int32_t logLength = 0;
    double m3sob = 0;
    double m3sub = 0;
    double price = 0;
    TStemText manCutReason;
    TStemText LogCutEndTime;
    TStemText LogCutStartTime;
};

// One stem. Diameter profiles, texts, grades and indicators are held
// compactly (hpr/StemValues.h); values the reader writes with fixed values
// are constants. The flat sections are not kept: they follow from the working
// profile and the settings recorded with it (analysis/FlatSections.h).
struct TStem {
    int64_t stemKey = 0;
    int64_t stemNo = 0;
    int64_t stemBunchKey = 0;
    double m3sob = 0;
    double m3sub = 0;
    double Lat = 0;
    double Long = 0;
    double Alt = 0;
    TStemText machKey;
    TStemText harvDate;
    TStemText creationDate;
    TStemText ProcessCat;
    TStemText FellCutEndTime;
    TStemText FellCutStartTime;
    TStemText LastLogStartTime;
    TStemText FirstLogStartTime;
    TStemText TiltUpStartTime;
    int32_t objKey = 0;
    int32_t spGrKey = 0;
    int32_t opKey = 0;
    int32_t dbh = 0;
    int32_t refDiam = 0;
    int32_t diamLastCutOb = 0;
    int32_t diamLastCutUb = 0;
    int32_t BoomAngle = 0;
    int32_t BoomExt = 0;
    int32_t MachineBearing = 0;
    int32_t NoMTHStems = 0;
    int32_t NoOfSatellites = 0;
    uint8_t trsl = 0;
    bool mth = false;
    // The working vector was taken from the "First" profile (opening, on request).
    bool stemDiamFromFirst = false;
    // A processed stem without a diameter element: its vectors stay empty and
    // read as 500 zeros each (ProfileOrZeros), so that such stems cost no memory.
    bool noDiameterElement = false;
    int16_t antalindik = 0;
    TIndicators indikator;
    TGradeRows stemGrade;  // 20 rows of (start position, grade)
    TPackedInts stemDiam;
    TPackedInts stemDiamPos;
    TPackedInts stemDiam_Avrg;
    TPackedInts stemDiamPos_Avrg;
    TPackedInts stemDiam_2nd;
    TPackedInts stemDiamPos_2nd;
    // The "First" measuring direction, which some heads write instead of "Average".
    TPackedInts stemDiam_1st;
    TPackedInts stemDiamPos_1st;
    // The flat-section measure: the settings it was taken with, and its sums.
    bool flatAnalysed = false;
    int32_t flatStartH = 0;
    int32_t flatMinDia = 0;
    float FlatTriangleArea = 0;
    int32_t SumLength = 0;
    std::vector<TLog> log;
};

struct TOpDef {
    int32_t opKey = 0;
    std::string opUserID;
    std::string opName;
};

struct TSpGrDef {
    std::string spGrModDate;
    std::string spGrUserID;
    std::string spGrName;
    std::string spGrInfo;
    std::vector<int32_t> spGrKeyArr;
    std::string BuppExtrapolationCat;
    std::string barkFuncCat;
};

struct TProdDef {
    std::vector<int32_t> prodKeyArr;
    std::string prodName;
    std::string modDate;
    std::string prodInfo;
    std::string prodUserID;
    int32_t spGrKey = 0;
};

struct TObjDef {
    std::string objUserID;
    std::string objContractNo;
    int32_t objKey = 0;
    std::string objName;
    std::string startDate;
    std::string endDate;
};

struct THprData {
    // Each definition's key to its index in its list; a stem's key to the index before it.
    TIndexDict spGrIndexDict;
    TIndexDict prodIndexDict;
    TIndexDict opIndexDict;
    TIndexDict objIndexDict;
    TIndexDict stemKeyIndexDict;

    std::vector<TOpDef> opDef;
    std::vector<TSpGrDef> spGrDef;
    std::vector<TProdDef> prodDef;
    std::vector<TObjDef> objDef;
    std::string creationDate;
    std::vector<TStem> stem;
    std::string LastHarvDate;
    // Felled-stem elements the reader passed over without storing a stem.
    int32_t felledStemsPassedOver = 0;
    // Stem keys each machine delivered, by machine key: stem keys are unique
    // within one machine only, so a stem is passed over as delivered before
    // when its own machine delivered its key. stemKeyIndexDict keeps the
    // first stem of each key, whichever machine delivered it.
    std::unordered_map<std::string, TIndexDict> stemKeysByMachine;
    // Stems passed over because their machine delivered them before.
    int32_t stemsDeliveredBefore = 0;
    std::string machineKey;
    std::string machineUserID;
    std::string machineManufacturer;
    std::string machineModel;
    std::string machineHeadModel;
    std::string machineApplicationVersion;

    // Every field to its empty value.
    void Clear();
};

// One of the stem's diameter or position vectors (`v` is its own member) as
// the analysis and the printed data take it: 500 zeros for a processed stem
// that had no diameter element, else `v`.
std::vector<int32_t> ProfileOrZeros(const TStem& stem, const TPackedInts& v);
// The same into `out`, which keeps its room.
void ProfileOrZerosInto(const TStem& stem, const TPackedInts& v, std::vector<int32_t>& out);
