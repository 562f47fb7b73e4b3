#include "hpr/ReadHpr.h"

#include "hpr/HprReader.h"
#include "hpr/HprReaderNodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "hpr/Errors.h"
#include "hpr/MachineHeader.h"
#include "hpr/NodeText.h"
#include "hpr/NumberText.h"
#include "hpr/Utf8.h"
#include "hpr/WholeFile.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/ElementNames.h"
#include "hpr/XmlSeqParser.h"

// Number texts follow the one rule of hpr/NumberText.h.

using namespace hprreader;

namespace {

// Calls f(a.x, b.x) for each carried value x that `bits` names; true when every call was.
template <typename F>
bool VisitCarried(TCarried& a, const TCarried& b, uint32_t bits, F f) {
    bool all = true;
    const auto visit = [&](uint32_t bit, auto& x, const auto& y) {
        if (bits & bit) all = f(x, y) && all;
    };
    visit(kCarriedStemKey, a.stemKey, b.stemKey);
    visit(kCarriedStemNumber, a.stemnumber, b.stemnumber);
    visit(kCarriedOperator, a.opKey, b.opKey);
    visit(kCarriedObject, a.objKey, b.objKey);
    visit(kCarriedSpecies, a.spgrKey, b.spgrKey);
    visit(kCarriedSpecies, a.speciesIndex, b.speciesIndex);
    visit(kCarriedHarvestDate, a.harvDate, b.harvDate);
    visit(kCarriedProcessing, a.procCat, b.procCat);
    visit(kCarriedFellCutStart, a.strFellCutStart, b.strFellCutStart);
    visit(kCarriedFellCutEnd, a.strFellCutEnd, b.strFellCutEnd);
    visit(kCarriedTiltUpStart, a.strTiltUpStart, b.strTiltUpStart);
    visit(kCarriedBoomAngle, a.intBoomAngle, b.intBoomAngle);
    visit(kCarriedBoomExt, a.intBoomExt, b.intBoomExt);
    visit(kCarriedBearing, a.intMachineBearing, b.intMachineBearing);
    visit(kCarriedSatellites, a.intNoOfSatellites, b.intNoOfSatellites);
    return all;
}

// ---- Unicode decimal digits (general category Nd) in the Basic Multilingual Plane.

const char32_t kNdZeros[] = {0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
                             0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0,
                             0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
                             0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};

bool IsDecimalDigit(char32_t c) {
    for (char32_t zero : kNdZeros)
        if (c >= zero && c <= zero + 9) return true;
    return false;
}

// Species group name repairs: UTF-8 text once read as Windows-1252 shows each
// Swedish letter as "Ã" (or "ã") and a second character.
struct TLetterRepair {
    const char* second;  // UTF-8 of the second character
    const char* letter;  // UTF-8 of the letter
};
const TLetterRepair kLetterRepairs[] = {
    {"\xE2\x80\x93", "\xC3\x96"},  // U+2013 -> Ö
    {"\xE2\x80\x9E", "\xC3\x84"},  // U+201E -> Ä
    {"\xE2\x80\xA6", "\xC3\x85"},  // U+2026 -> Å
    {"\xC2\xB6", "\xC3\xB6"},      // U+00B6 -> ö
    {"\xC2\xA4", "\xC3\xA4"},      // U+00A4 -> ä
    {"\xC2\xA5", "\xC3\xA5"},      // U+00A5 -> å
};

std::string RepairSpeciesName(std::string name) {
    for (const auto& rep : kLetterRepairs) {
        const size_t secondLen = std::strlen(rep.second);
        std::string out;
        out.reserve(name.size());
        size_t i = 0;
        while (i < name.size()) {
            // "Ã" is C3 83, "ã" is C3 A3.
            if (i + 2 + secondLen <= name.size() && static_cast<unsigned char>(name[i]) == 0xC3 &&
                (static_cast<unsigned char>(name[i + 1]) == 0x83 || static_cast<unsigned char>(name[i + 1]) == 0xA3) &&
                name.compare(i + 2, secondLen, rep.second) == 0) {
                out += rep.letter;
                i += 2 + secondLen;
            } else {
                out += name[i++];
            }
        }
        name.swap(out);
    }
    return name;
}

// 1900-01-01 as a date value (days since 1899-12-30).
constexpr double kFirstDayOf1900 = 2;

}  // namespace

// ---- The reader, the document and its definitions (the stems: HprStems.cpp) -------------------------------------------------------------------

void TakeCarried(TCarried& into, const TCarried& from, uint32_t bits) {
    VisitCarried(into, from, bits, [](auto& a, const auto& b) {
        a = b;
        return true;
    });
}

bool SameCarried(const TCarried& a, const TCarried& b, uint32_t bits) {
    TCarried copy = a;  // the visit takes a mutable first operand
    return VisitCarried(copy, b, bits, [](const auto& x, const auto& y) { return x == y; });
}

THprReader::THprReader(THprData& data, TXMLSeqParser& parser, bool includeFelled, const TShowMessage& show)
    : D(data), P(parser), IncludeFelledStems(includeFelled),
      ShowMessage(show ? show : TShowMessage([](const std::string&) {})) {}

std::string THprReader::Text() const { return aNode ? aNode->GetText() : std::string(); }

std::string THprReader::ReadText() {
    P.ReadNextChildNode(aNode);
    return Text();
}

int32_t THprReader::ReadInt() {
    P.ReadNextChildNode(aNode);
    return IntOfText();
}

bool THprReader::EndedAfterStemRun() const {
    return runSeen && runEndedWithMachine && P.StartsRead() == startsAtRunEnd;
}

std::string THprReader::Where(std::string_view what) const {
    std::string s;
    if (!what.empty()) s += "element \"" + std::string(what) + "\"";
    const int line = P.Line();
    if (line > 0) s += (s.empty() ? "" : ", ") + std::string("line ") + std::to_string(line);
    return s.empty() ? s : " (" + s + ")";
}

void THprReader::Fail(const std::string& what, std::string_view element) const {
    throw EConvertError(what + Where(element));
}

int32_t THprReader::Int(const std::string& text, std::string_view what) const {
    return IntegerOfText<int32_t>(text, [&] { return Where(what); });
}

int64_t THprReader::Int64(const std::string& text, std::string_view what) const {
    return IntegerOfText<int64_t>(text, [&] { return Where(what); });
}

int16_t THprReader::Int16(const std::string& text, std::string_view what) const {
    const int32_t v = Int(text, what);
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        throw ERangeError("Range check error: " + text + " does not fit a 16-bit integer" + Where(what));
    return static_cast<int16_t>(v);
}

double THprReader::Decimal(const std::string& text, std::string_view what) const {
    return DecimalOfText(text, [&] { return Where(what); });
}

void THprReader::Read() {
    TBunchCountWriter writer{*this};
    // A document of another kind would otherwise read as one without data.
    if (!P.GoToNextChildElement(aName) || aName != "HarvestedProduction")
        throw EReadError("not a production document: the root element is <" + aName + ">, not <HarvestedProduction>" +
                         Where({}));
    RootChildren();
    TellUndatedStems();
}

void THprReader::TellUndatedStems() {
    if (undatedStems > 1)
        ShowMessage(std::to_string(undatedStems - 1) + " more stems have a harvest date that is not a date; they are "
                    "not analysed either");
    undatedStems = 0;
}

void THprReader::ReadFromStem() {
    TBunchCountWriter writer{*this};
    for (const char* name : {"HarvestedProduction", "Machine", "Stem"})
        if (!P.GoToNextChildElement(aName) || aName != name)
            throw EReadError("A part of the document does not start at a stem");
    MachineChild();
    MachinesFromHere(2);
    RootChildren();
    TellUndatedStems();
}

// Each header and machine is read wherever it stands; anything else is passed
// over whole, so it cannot end the walk early.
void THprReader::RootChildren() {
    bool more = P.GoToNextChildElement(aName);
    while (more) {
        if (aName == "HarvestedProductionHeader")
            while (P.GoToNextChildElement(aName)) HeaderChild();
        else if (aName == "Machine")
            MachinesFromHere(P.Depth());
        else
            P.SkipNextChildNode();
        more = P.GoToNextChildElement(aName);
    }
}

// The rest of the children of the machine open at `depth`, to its end. A stem
// run may end at the machine's end, or at an element after it that is then
// handled here.
void THprReader::MachinesFromHere(size_t depth) {
    while (P.Depth() >= depth) {
        if (afterStemRun) {
            afterStemRun = false;
        } else if (!P.GoToNextChildElement(aName)) {
            continue;
        }
        MachineChild();
    }
}

void THprReader::HeaderChild() {
    if (aName == "CreationDate") {
        const std::string t = ReadText();
        if (D.LastHarvDate.empty()) D.LastHarvDate = t;
        D.creationDate = t;
        createDateTime = DateOfText(t, [this] { return Where(aName); });
        // An empty date reads as 1899-12-30, and no file was made before 1900:
        // the file's stems could only land in a week that never was.
        if (t.empty() || createDateTime < kFirstDayOf1900)
            throw EConvertError("'" + PrintableText(t) + "' is not a valid date and time for the file's creation" + Where(aName));
        createDateStr = t;
    } else if (aName == "ApplicationVersionCreated") {
        D.machineApplicationVersion = ReadText();
    } else {
        P.SkipNextChildNode();
    }
}

void THprReader::MachineChild() {
    // The machine's application version stands in the document header here.
    const TMachineHeader header{&D.machineKey, &D.machineUserID, &D.machineManufacturer, &D.machineModel,
                                &D.machineHeadModel, nullptr};
    if (const std::string* value = MachineHeaderValue(aName, header, [this] { return ReadText(); })) {
        if (value == header.key) {
            machKey = *value;
            try {
                intMachKey = ExtractNumbers(*value, ShowMessage);
            } catch (const EConvertError& e) {
                throw EConvertError(e.what() + Where(aName));
            }
        }
    } else if (aName == "OperatorDefinition") {
        OperatorDefinition();
    } else if (aName == "ObjectDefinition") {
        ObjectDefinition();
    } else if (aName == "ProductDefinition") {
        ProductDefinition();
    } else if (aName == "SpeciesGroupDefinition") {
        SpeciesGroupDefinition();
    } else if (aName == "Stem") {
        if (stopAtFirstStem) {
            runContext = P.OuterStartTags();
            throw TStemReached{};
        }
        StemSequence();
    } else {
        P.SkipNextChildNode();
    }
}

void THprReader::OperatorDefinition() {
    Name.clear();
    while (P.GoToNextChildElement(aName)) {
        if (aName == "OperatorKey") {
            Key = ReadInt();
        } else if (aName == "OperatorUserID") {
            USerID = ReadText();
        } else if (aName == "ContactInformation" && aNode && aNode->GetChildCount() > 0) {
            while (P.GoToNextChildElement(aName)) {
                if (aName == "FirstName")
                    Name = ReadText();
                else if (aName == "LastName" || aName == "Email")
                    Name = Name + " " + ReadText();
                else
                    P.GoToPath("..");
            }
        } else {
            // Going into an element not read here would take its end for the
            // end of the definition.
            P.SkipNextChildNode();
        }
    }
    if (!D.opIndexDict.contains(Key)) {
        D.opDef.push_back(TOpDef{Key, USerID, Name});
        D.opIndexDict[Key] = static_cast<int32_t>(D.opDef.size() - 1);
    }
}

void THprReader::ObjectDefinition() {
    while (P.GoToNextChildElement(aName)) {
        if (aName == "ObjectKey") {
            objKey = ReadInt();
            assigned |= kCarriedObject;
            obj.objKey = objKey;
        } else if (aName == "ObjectName") {
            obj.objName = ReadText();
        } else if (aName == "ObjectUserID") {
            obj.objUserID = ReadText();
        } else if (aName == "ContractNumber") {
            obj.objContractNo = ReadText();
        } else if (aName == "StartDate") {
            obj.startDate = ReadText();
        } else if (aName == "EndDate") {
            obj.endDate = ReadText();
        } else {
            P.GoToPath("..");
        }
    }
    if (!D.objIndexDict.contains(objKey)) {
        D.objDef.push_back(obj);
        D.objIndexDict[objKey] = static_cast<int32_t>(D.objDef.size() - 1);
    }
}

namespace {

// Index of the last definition that is the `same`, or of `working` appended.
template <typename TDef, typename TSame>
int32_t MergeInto(std::vector<TDef>& defs, const TDef& working, TSame same) {
    for (size_t i = defs.size(); i-- > 0;)
        if (same(defs[i])) return static_cast<int32_t>(i);
    defs.push_back(working);
    return static_cast<int32_t>(defs.size() - 1);
}

bool IsEmptyProduct(const TProdDef& d) {
    return d.prodName.empty() && d.prodUserID.empty() && d.prodInfo.empty() && d.modDate.empty() && d.spGrKey == 0;
}

}  // namespace

void THprReader::ProductDefinition() {
    bool unclassified = false;
    while (P.GoToNextChildElement(aName)) {
        if (aName == "ProductKey") {
            prodKey = ReadInt();
        } else if (aName == "ClassifiedProductDefinition") {
            while (P.GoToNextChildElement(aName)) {
                if (aName == "ProductName")
                    prod.prodName = ReadText();
                else if (aName == "ProductUserID")
                    prod.prodUserID = ReadText();
                else if (aName == "ProductInfo")
                    prod.prodInfo = ReadText();
                else if (aName == "ModificationDate")
                    prod.modDate = ReadText();
                else if (aName == "SpeciesGroupKey")
                    prod.spGrKey = AddWrap(ReadInt(), intMachKey);
                else
                    P.GoToPath("..");
            }
        } else {
            // An unclassified product's texts are not read, and anything else is passed over.
            unclassified = unclassified || aName == "UnclassifiedProductDefinition";
            P.GoToPath("..");
        }
    }
    // An unclassified product has a definition of its own with empty texts,
    // not those of the product defined before it; unclassified products share it.
    const int32_t index =
        unclassified ? MergeInto(D.prodDef, TProdDef{}, [](const TProdDef& d) { return IsEmptyProduct(d); })
                     : MergeInto(D.prodDef, prod, [this](const TProdDef& d) { return d.prodUserID == prod.prodUserID; });
    if (!D.prodIndexDict.contains(prodKey)) {
        D.prodIndexDict[prodKey] = index;
        D.prodDef[static_cast<size_t>(index)].prodKeyArr.push_back(prodKey);
    }
}

void THprReader::SpeciesGroupDefinition() {
    while (P.GoToNextChildElement(aName)) {
        if (aName == "SpeciesGroupUserID") {
            spGr.spGrUserID = ReadText();
        } else if (aName == "SpeciesGroupName") {
            spGr.spGrName = RepairSpeciesName(ReadText());
        } else if (aName == "SpeciesGroupInfo") {
            spGr.spGrInfo = ReadText();
        } else if (aName == "SpeciesGroupKey") {
            SpeciesGroupKey = AddWrap(ReadInt(), intMachKey);
        } else if (aName == "SpeciesGroupModificationDate") {
            spGr.spGrModDate = ReadText();
        } else if (aName == "BarkFunction") {
            P.ReadNextChildNode(aNode);
            spGr.barkFuncCat = aNode->GetAttribute("barkFunctionCategory");
        } else if (aName == "ButtEndProfileExtrapolation") {
            P.ReadNextChildNode(aNode);
            spGr.BuppExtrapolationCat = aNode->GetAttribute("buttEndProfileExtrapolationMethod");
        } else {
            P.GoToPath("..");
        }
    }
    const int32_t index =
        MergeInto(D.spGrDef, spGr, [this](const TSpGrDef& d) { return d.spGrUserID == spGr.spGrUserID; });
    if (!D.spGrIndexDict.contains(SpeciesGroupKey)) {
        D.spGrIndexDict[SpeciesGroupKey] = index;
        D.spGrDef[static_cast<size_t>(index)].spGrKeyArr.push_back(SpeciesGroupKey);
    }
}

void ReadHpr_Oxml(THprData& HprData, TXMLSeqParser& hprOXml, bool IncludeFelledStems,
                  const TShowMessage& showMessage) {
    const size_t stemsBefore = HprData.stem.size();
    THprReader reader(HprData, hprOXml, IncludeFelledStems, showMessage);
    try {
        reader.Read();
        hprOXml.ReadToEnd();
    } catch (...) {
        // A stem whose reading failed half-way is not kept; the stems stored
        // before it, and everything else read so far, stay.
        if (HprData.stem.size() > stemsBefore && reader.StemInProgress()) HprData.stem.pop_back();
        throw;
    }
}

void ReserveStemsFor(THprData& HprData, size_t textBytes) {
    constexpr size_t kSmallestStemBytes = 100;  // "<Stem><StemKey>1</StemKey>...": no stem is shorter
    const size_t room = HprData.stem.size() + textBytes / kSmallestStemBytes;
    if (room <= HprData.stem.capacity()) return;
    // At least doubled: files opened one at a time would otherwise move every stem for each.
    const size_t grown = std::max(room, 2 * HprData.stem.capacity());
    HprData.stem.reserve(HugePageAllocationBytes(grown * sizeof(TStem)) / sizeof(TStem));
    // A large file's records fill megabytes, which page by page cost as much as its text did.
    AdviseHugePages(HprData.stem.data(), HprData.stem.capacity() * sizeof(TStem));
}

int32_t ExtractNumbers(std::string_view s, const TShowMessage& showMessage) {
    if (s.empty()) return 0;
    uint32_t sum = 0;
    size_t i = 0;
    while (i < s.size()) {
        size_t next = i;
        if (!IsDecimalDigit(DecodeUtf8(s, next))) {
            i = next;
            continue;
        }
        // A maximal run of digits: its byte range and its characters.
        std::vector<std::pair<size_t, size_t>> chars;  // byte offset and length of each digit
        size_t j = i;
        while (j < s.size()) {
            size_t k = j;
            if (!IsDecimalDigit(DecodeUtf8(s, k))) break;
            chars.emplace_back(j, k - j);
            j = k;
        }
        const bool atEnd = j == s.size();
        const size_t take = std::min(chars.size(), static_cast<size_t>(atEnd ? 5 : 3));
        const std::string_view digits = s.substr(i, chars[take - 1].first + chars[take - 1].second - i);
        int32_t value = 0;
        if (ParseInteger(digits, value)) {
            sum += static_cast<uint32_t>(value);
        } else if (atEnd) {
            throw EConvertError("'" + std::string(digits) + "' is not a valid integer value (MachineKey \"" +
                                std::string(s) + "\")");
        } else if (showMessage) {
            showMessage("Error reading MachineKey.");
        }
        i = j;
    }
    return static_cast<int32_t>(sum);
}
