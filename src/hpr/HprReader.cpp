#include "hpr/ReadHpr.h"

#include "hpr/HprReader.h"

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

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool EndsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// Wrapping 32-bit addition, as the keys of documents are combined.
int32_t AddWrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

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

// An element with no content whose name is none of the names expected where it
// stands: it carries no value and takes no one's place.
// 1900-01-01 as a date value (days since 1899-12-30).
constexpr double kFirstDayOf1900 = 2;

bool IsReadableDate(std::string_view text) {
    try {
        XMLTimeStamp2DateTime(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

bool IsStrayEmpty(const TXMLNode& node, std::initializer_list<std::string_view> expected) {
    if (node.NodeType() != TXMLNode::Kind::Element || node.GetChildCount() > 0) return false;
    for (std::string_view name : expected)
        if (node.NodeName() == name) return false;
    return true;
}

// The first child node of `node` that is not a stray empty element.
const TXMLNode* FirstChild(const TXMLNode& node, std::initializer_list<std::string_view> expected) {
    const TXMLChildNodeList& children = node.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i)
        if (!IsStrayEmpty(*children.Get(i), expected)) return children.Get(i);
    return nullptr;
}

}  // namespace

// ---- The reader -------------------------------------------------------------------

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
    if (!D.opIndexDict->contains(Key)) {
        D.opDef.push_back(TOpDef{Key, USerID, Name});
        (*D.opIndexDict)[Key] = static_cast<int32_t>(D.opDef.size() - 1);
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
    if (!D.objIndexDict->contains(objKey)) {
        D.objDef.push_back(obj);
        (*D.objIndexDict)[objKey] = static_cast<int32_t>(D.objDef.size() - 1);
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
    if (!D.prodIndexDict->contains(prodKey)) {
        (*D.prodIndexDict)[prodKey] = index;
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
    if (!D.spGrIndexDict->contains(SpeciesGroupKey)) {
        (*D.spGrIndexDict)[SpeciesGroupKey] = index;
        D.spGrDef[static_cast<size_t>(index)].spGrKeyArr.push_back(SpeciesGroupKey);
    }
}

// ---- Stems ----------------------------------------------------------------------

void THprReader::StemSequence() {
    runContext = P.OuterStartTags();
    do {
        ReadStem();
        P.GoToNextChildElement(aName);
    } while (aName == "Stem");
    runSeen = true;
    runEndedWithMachine = aName.empty() && P.Depth() == 1;
    startsAtRunEnd = P.StartsRead();
    afterStemRun = !aName.empty();  // an element after the run, to be handled as a machine child
}

// Reads the stem element that is open, to its end.
void THprReader::ReadStem() {
    antIndik = 0;
    logCount = 0;
    indicators = INDIKARR{};
    latStr.clear();
    lonStr.clear();
    altStr.clear();
    const size_t depth = P.Depth();
    for (;;) {
        if (!P.GoToNextChildElement(aName)) {
            if (P.Depth() < depth) return;  // the end of the stem
            continue;                       // the end of an element gone into
        }
        if (!StemChild()) return;
    }
}

// One child of a stem; false when the rest of the stem has been passed over.
bool THprReader::StemChild() {
    bool isOpen = false;
    switch (MatchName(kStemChildNames, aName)) {
        case TStemChild::StemKey:
            P.ReadNextChildNode(aNode);
            stemKey = Int64(Text(), aName);
            assigned |= kCarriedStemKey;
            return DuplicateStem();
        case TStemChild::ObjectKey:
            objKey = ReadInt();
            assigned |= kCarriedObject;
            break;
        case TStemChild::OperatorKey:
            opKey = ReadInt();
            assigned |= kCarriedOperator;
            break;
        case TStemChild::HarvestDate:
            harvDate = ReadText();
            assigned |= kCarriedHarvestDate;
            // The calculation cannot place such a stem and passes over it; this says which and
            // why, once a document: a box for each would bury the user.
            if (!harvDate.empty() && !IsReadableDate(harvDate) && ++undatedStems == 1)
                ShowMessage("Stem " + std::to_string(stemKey) + ": the harvest date '" + PrintableText(harvDate) +
                            "' is not a date" + Where(aName) + "; the stem is not analysed");
            break;
        case TStemChild::SpeciesGroupKey: {
            spgrKey = AddWrap(ReadInt(), intMachKey);
            const auto it = D.spGrIndexDict->find(spgrKey);
            if (it == D.spGrIndexDict->end())
                throw EReadError("Species group key " + Text() + " of stem " + std::to_string(stemKey) +
                                 " has no species group definition" + Where(aName));
            speciesIndex = it->second;
            assigned |= kCarriedSpecies;
            break;
        }
        case TStemChild::StemNumber:
            P.ReadNextChildNode(aNode);
            stemnumber = Int64(Text(), aName);
            assigned |= kCarriedStemNumber;
            break;
        case TStemChild::Processing:
            procCat = ReadText();
            assigned |= kCarriedProcessing;
            break;
        case TStemChild::Coordinates:
            // Coordinates: the first three children of a base machine position.
            P.ReadNextChildElementHeader(aNode, isOpen);
            if (StartsWith(aNode->GetAttribute("receiverPosition"), "B")) {
                latStr.clear();
                lonStr.clear();
                altStr.clear();
                // The first three child elements, whatever their names.
                std::string* const values[] = {&latStr, &lonStr, &altStr};
                size_t taken = 0;
                while (isOpen && taken < 3 && P.ReadNextChildNode(aNode))
                    if (!IsStrayEmpty(*aNode, {"Latitude", "Longitude", "Altitude"})) *values[taken++] = Text();
            }
            // An empty element is closed already; going to its parent would pass over the stem.
            if (isOpen) P.GoToPath("..");
            break;
        case TStemChild::Extension:
            while (P.GoToNextChildElement(aName)) ExtensionChild();
            break;
        case TStemChild::Boom:
            P.ReadNextChildElementHeader(aNode, isOpen);
            if (isOpen) {
                if (StartsWith(aNode->GetAttribute("boomPositioningCategory"), "F"))
                    while (P.GoToNextChildElement(aName)) BoomChild();
                else
                    P.GoToPath("..");
            }
            break;
        case TStemChild::FelledStem:
            if (IncludeFelledStems) {
                FelledStem();
            } else {
                ++D.felledStemsPassedOver;
                P.GoToPath("..");
            }
            break;
        case TStemChild::ProcessedStem:
            ProcessedStem();
            break;
        case TStemChild::Other:
            P.GoToPath("..");
            break;
    }
    return true;
}

// After a stem key: registers it, or passes over a stem its machine delivered before.
bool THprReader::DuplicateStem() {
    if (stemKey < std::numeric_limits<int32_t>::min() || stemKey > std::numeric_limits<int32_t>::max())
        throw ERangeError("Range check error: stem key " + std::to_string(stemKey) +
                          " does not fit a 32-bit integer" + Where(aName));
    const auto k32 = static_cast<int32_t>(stemKey);
    const int32_t last = static_cast<int32_t>(D.stem.size()) - 1;
    TIndexDict& delivered = D.stemKeysByMachine[machKey];
    const auto it = delivered.find(k32);
    if (it == delivered.end()) {
        delivered[k32] = last;
        D.stemKeyIndexDict->emplace(k32, last);
        return true;
    }
    ++D.stemsDeliveredBefore;
    // The key of a stem that was not stored points at whichever stem came
    // next; only a stem that really has this key takes the earlier date.
    const size_t pos = static_cast<size_t>(it->second + 1);
    if (pos < D.stem.size() && D.stem[pos].stemKey == stemKey) {
        TStem& S = D.stem[pos];
        if (XMLTimeStamp2DateTime(S.creationDate.str()) > createDateTime) S.creationDate = texts.Text(createDateStr);
    }
    P.GoToPath("..");
    return false;
}

void THprReader::ExtensionChild() {
    switch (MatchName(kStemExtensionNames, aName)) {
        case TStemExtensionChild::FellCutStart:
            strFellCutStart = ReadText();
            assigned |= kCarriedFellCutStart;
            break;
        case TStemExtensionChild::FellCutEnd:
            strFellCutEnd = ReadText();
            assigned |= kCarriedFellCutEnd;
            break;
        case TStemExtensionChild::TiltUpStart:
            strTiltUpStart = ReadText();
            assigned |= kCarriedTiltUpStart;
            break;
        case TStemExtensionChild::CraneAngle:
            intBoomAngle = ReadInt();
            assigned |= kCarriedBoomAngle;
            break;
        case TStemExtensionChild::MachineBearing:
            intMachineBearing = ReadInt();
            assigned |= kCarriedBearing;
            break;
        case TStemExtensionChild::NumberOfSatellites:
            intNoOfSatellites = ReadInt();
            assigned |= kCarriedSatellites;
            break;
        case TStemExtensionChild::Defect:
            P.ReadNextChildNode(aNode);
            if (antIndik < maxIndikCount) {
                ++antIndik;
                INDIKREC& rec = indicators[antIndik];
                rec.start = Int16(aNode->GetAttribute("defectStartPosition"), "defectStartPosition");
                rec.slut = Int16(aNode->GetAttribute("defectEndPosition"), "defectEndPosition");
                rec.typ = Int16(Text(), aName);
            }
            break;
        case TStemExtensionChild::Other:
            P.SkipNextChildNode();
            break;
    }
}

void THprReader::BoomChild() {
    switch (MatchName(kBoomNames, aName)) {
        case TBoomChild::BoomAngle:
            intBoomAngle = ReadInt();
            assigned |= kCarriedBoomAngle;
            break;
        case TBoomChild::BoomExtension:
            intBoomExt = ReadInt();
            assigned |= kCarriedBoomExt;
            break;
        case TBoomChild::MachineBearing:
            intMachineBearing = ReadInt();
            assigned |= kCarriedBearing;
            break;
        case TBoomChild::NumberOfSatellites:
            intNoOfSatellites = ReadInt();
            assigned |= kCarriedSatellites;
            break;
        case TBoomChild::Other:
            P.SkipNextChildNode();
            break;
    }
}

// A new stem at the end of the array: stems are bounded by memory alone.
TStem& THprReader::BeginStem() {
    D.stem.emplace_back();
    stemInProgress = true;
    return D.stem.back();
}

// The next child of a felled or processed stem, read in turn by position; an
// empty element of a name no step expects is passed over, so it cannot stand
// in for the part after it.
bool THprReader::NextStemPart() {
    while (P.GoToNextChildElement(aName)) {
        if (MatchName(kStemPartNames, aName) != TStemPart::Other || !P.PendingElementIsEmpty()) return true;
        P.SkipNextChildNode();
    }
    return false;
}

// ---- Multi-tree bunches
//
// A stem with a bunch key counts itself and the multi-tree stems of the same
// key directly before it, and that count goes into all of them. Counted by
// walking back, a bunch of n stems costs n^2 steps; instead the length of the
// run that ends at the last stem is kept up to date, and the count is written
// into a bunch's stems once the bunch can grow no more (a later count of the
// same bunch starts at the same stem and covers the earlier one).

// Stems directly before the last one that are multi-tree stems with its bunch key.
size_t THprReader::RunBeforeLast() {
    const size_t last = D.stem.size() - 1;
    const TStem& S = D.stem[last];
    if (last == 0) return 0;
    const TStem& prev = D.stem[last - 1];
    if (!prev.mth || prev.stemBunchKey != S.stemBunchKey) return 0;
    if (bunchRunEnd == last - 1) return bunchRun;
    // The first stem of this document after stems read before: walk back once.
    size_t n = 0;
    while (n < last && D.stem[last - 1 - n].mth && D.stem[last - 1 - n].stemBunchKey == S.stemBunchKey) ++n;
    return n;
}

void THprReader::CountBunch() {
    const size_t last = D.stem.size() - 1;
    const size_t n = RunBeforeLast() + 1;
    const size_t start = last + 1 - n;
    if (bunchCount.n > 0 && bunchCount.start != start) WriteBunchCount();
    bunchCount = {start, n};
}

// After the last stem's bunch key: the run of multi-tree stems of its key that ends there.
void THprReader::KeepBunchRun() {
    const size_t last = D.stem.size() - 1;
    bunchRun = D.stem[last].mth ? RunBeforeLast() + 1 : 0;
    bunchRunEnd = last;
}

void THprReader::WriteBunchCount() {
    const size_t end = std::min(bunchCount.start + bunchCount.n, D.stem.size());
    for (size_t i = bunchCount.start; i < end; ++i) D.stem[i].NoMTHStems = static_cast<int32_t>(bunchCount.n);
    bunchCount = {};
}

// Stores a stem: the values gathered so far, its bunch, DBH and reference diameter.
void THprReader::StoreStem(TStem& S) {
    usedUnassigned |= kCarriedAll & ~assigned;
    S.stemKey = stemKey;
    S.objKey = objKey;
    S.opKey = opKey;
    S.harvDate = texts.Text(harvDate);
    S.spGrKey = spgrKey;
    S.stemNo = stemnumber;
    S.ProcessCat = texts.Text(procCat);
    if (!latStr.empty()) S.Lat = Decimal(latStr, "latitude");
    if (!lonStr.empty()) S.Long = Decimal(lonStr, "longitude");
    if (!altStr.empty()) S.Alt = Decimal(altStr, "altitude");
    S.FellCutStartTime = texts.Text(strFellCutStart);
    S.FellCutEndTime = texts.Text(strFellCutEnd);
    S.TiltUpStartTime = texts.Text(strTiltUpStart);
    S.BoomAngle = intBoomAngle;
    S.BoomExt = intBoomExt;
    S.MachineBearing = intMachineBearing;
    S.indikator = TIndicators(indicators, antIndik);
    S.antalindik = static_cast<int16_t>(antIndik);
    S.NoOfSatellites = intNoOfSatellites;
    S.mth = FitsRow(stemName, kMultiTreeStemName);
    if (speciesIndex < 0 || speciesIndex > 255)
        throw ERangeError("Range check error: species index " + std::to_string(speciesIndex) +
                          " of stem " + std::to_string(stemKey) + " does not fit 0..255" + Where(stemName));
    S.trsl = static_cast<uint8_t>(speciesIndex);

    if (NextStemPart() && FitsRow(aName, kBunchKeyName)) {
        S.stemBunchKey = ReadInt();
        CountBunch();
        NextStemPart();
    }
    KeepBunchRun();
    // An empty name means the processing element has ended already; reading on
    // would take the stem's next children (or the next stem) for its content.
    if (!FitsRow(aName, kDbhName) && !aName.empty()) {
        P.SkipNextChildNode();  // at most one element before the diameter at breast height
        NextStemPart();
    }
    if (FitsRow(aName, kDbhName)) {
        S.dbh = ReadInt();
        NextStemPart();
    }
    if (FitsRow(aName, kReferenceDiameterName)) {
        S.refDiam = ReadInt();
        NextStemPart();
    }
}

void THprReader::FelledStem() {
    stemName = aName;
    const size_t depth = P.Depth();
    TStem& S = BeginStem();
    StoreStem(S);
    if (FitsRow(aName, kStemVolumeName)) {
        P.ReadNextChildNode(aNode);
        if (StartsWith(aNode->GetAttribute("stemVolumeCategory"), "m3so")) P.ReadNextChildNode(aNode);
        if (aNode && StartsWith(aNode->GetAttribute("stemVolumeCategory"), "m3su"))
            S.m3sub = Decimal(Text(), aNode->NodeName());
    }
    // The rest of the felled-stem element, when it has not ended yet.
    while (P.Depth() >= depth) P.GoToPath("..");
    stemInProgress = false;
}

void THprReader::ProcessedStem() {
    stemName = aName;
    const size_t depth = P.Depth();
    TStem& S = BeginStem();
    prevLogs = 0;
    logsCut = false;
    S.creationDate = texts.Text(D.creationDate);
    StoreStem(S);

    grades.assign(maxGradeCount, {0, 0});
    int j = 0;
    while (FitsRow(aName, kStemGradeName)) {
        P.ReadNextChildNode(aNode);
        if (j < maxGradeCount) {
            const TXMLNode* first = FirstChild(*aNode, {"GradeValue"});
            const std::string& start = first ? first->GetAttribute("gradeStartPosition") : std::string();
            grades[static_cast<size_t>(j)] = {Int(start, "gradeStartPosition"), IntOfText()};
        }
        ++j;
        NextStemPart();
    }
    S.stemGrade = TGradeRows(grades);

    if (FitsRow(aName, kStemDiametersName)) {
        ReadDiameters(S);
    } else {
        // No diameter element: the vectors stay empty and read as 500 zeros each.
        S.noDiameterElement = true;
    }

    S.m3sob = S.m3sub = 0;
    S.machKey = texts.Text(machKey);
    // Logs are gathered in a reused buffer and stored at their final number.
    logs.assign(maxLogCount, TLog{});
    if (FitsRow(aName, kLogName)) ReadLog();
    while (P.Depth() >= depth && P.GoToNextChildElement(aName)) {
        if (FitsRow(aName, kLogName))
            ReadLog();
        else
            P.GoToPath("..");
    }
    S.log.assign(logs.begin(), logs.begin() + prevLogs + logCount);
    prevLogs = logCount;
    stemInProgress = false;
}

// The children of "StemDiameters" from the third on, straight from the
// parser's events; values are gathered in reused buffers so each stem gets
// vectors of its own length only. A bad value is reported as a read of the
// whole element would report it: the first one examined, once the element
// has been read to its end.
void THprReader::ReadDiameters(TStem& S) {
    for (auto* v : {&avrg, &avrgPos, &second, &secondPos, &first, &firstPos}) v->clear();
    std::string badText;
    const char* badWhat = nullptr;
    const auto take = [&](const std::string& text, const char* what, int32_t& v) {
        if (ParseInteger(text, v)) return true;
        badText = text;
        badWhat = what;
        return false;
    };
    constexpr auto kMax = static_cast<size_t>(maxDiameterCount);
    P.ReadNextChildValues("diameterMeasurementCategory", "diameterPosition",
                          [&](int i, const std::string& cat, const std::string& pos, const std::string& text) {
                              if (i < 2 || badWhat || avrg.size() >= kMax) return;
                              std::vector<int32_t>* values = nullptr;
                              std::vector<int32_t>* positions = nullptr;
                              if (cat == "Average") {
                                  values = &avrg, positions = &avrgPos;
                              } else if (cat == "Second" && second.size() < kMax) {
                                  values = &second, positions = &secondPos;
                              } else if (cat == "First" && first.size() < kMax) {
                                  values = &first, positions = &firstPos;
                              } else {
                                  return;
                              }
                              int32_t d, p;
                              if (!take(text, "DiameterValue", d) || !take(pos, "diameterPosition", p)) return;
                              values->push_back(d);
                              positions->push_back(p);
                          });
    if (badWhat) Fail("'" + badText + "' is not a valid integer value", badWhat);
    S.stemDiam = S.stemDiam_Avrg = avrg;
    S.stemDiamPos = S.stemDiamPos_Avrg = avrgPos;
    S.stemDiam_2nd = second;
    S.stemDiamPos_2nd = secondPos;
    S.stemDiam_1st = first;
    S.stemDiamPos_1st = firstPos;
}

// ---- Logs -------------------------------------------------------------------------

// Reads the log element that is open, to its end.
void THprReader::ReadLog() {
    TStem& S = D.stem.back();
    if (logCount == maxLogCount) {
        // The stem's further logs are passed over, with one message.
        if (!logsCut)
            ShowMessage("Stam med fler än " + std::to_string(maxLogCount) +
                        " stockar finns i filen. Inläsning av stam avbryts.");
        logsCut = true;
        P.SkipNextChildNode();
        return;
    }
    ++logCount;
    TLog& L = logs[static_cast<size_t>(prevLogs + logCount - 1)];
    L.m3sub = 0;
    L.m3sob = 0;
    S.LastLogStartTime = TStemText();
    if (logCount == 1) S.FirstLogStartTime = TStemText();

    const size_t depth = P.Depth();
    for (;;) {
        if (!P.GoToNextChildElement(aName)) {
            if (P.Depth() < depth) return;  // the end of the log
            continue;                       // the end of an element gone into
        }
        LogChild(S, L);
    }
}

// One child of the log L of stem S.
void THprReader::LogChild(TStem& S, TLog& L) {
    switch (MatchName(kLogChildNames, aName)) {
        case TLogChild::LogKey:
            P.ReadNextChildNode(aNode);
            break;
        case TLogChild::ProductKey:
            L.prodKey = ReadInt();
            break;
        case TLogChild::LogVolume: {
            P.ReadNextChildNode(aNode);
            const std::string& cat = aNode->GetAttribute("logVolumeCategory");
            const double v = Decimal(Text(), aName);
            if (StartsWith(cat, "m3so")) {
                S.m3sob += v;
                L.m3sob = v;
            } else if (StartsWith(cat, "m3su")) {
                S.m3sub += v;
                L.m3sub = v;
            }
            break;
        }
        case TLogChild::Cutting: {
            P.ReadNextChildNode(aNode);
            const TXMLNode* reason = FirstChild(*aNode, {"CuttingReason"});
            L.manCutReason = reason ? texts.Text(reason->GetText()) : TStemText();
            break;
        }
        case TLogChild::StepInto:
            // The next step goes into the element (or ends at it when it holds only text).
            break;
        case TLogChild::Extension:
            while (P.GoToNextChildElement(aName)) LogExtensionChild(S, L);
            break;
        case TLogChild::Diameter: {
            P.ReadNextChildNode(aNode);
            const std::string& cat = aNode->GetAttribute("logDiameterCategory");
            if (EndsWith(cat, "p ob")) {
                L.diamTopOb = IntOfText();
                S.diamLastCutOb = L.diamTopOb;
            } else if (EndsWith(cat, "p ub")) {
                L.diamTopUb = IntOfText();
                S.diamLastCutUb = L.diamTopUb;
            }
            break;
        }
        case TLogChild::Length:
            L.logLength = ReadInt();
            break;
        case TLogChild::Other:
            P.SkipNextChildNode();
            break;
    }
}

void THprReader::LogExtensionChild(TStem& S, TLog& L) {
    switch (MatchName(kLogExtensionNames, aName)) {
        case TLogExtensionChild::CuttingStart:
            L.LogCutStartTime = texts.Text(ReadText());
            S.LastLogStartTime = L.LogCutStartTime;
            if (logCount == 1) S.FirstLogStartTime = L.LogCutStartTime;
            break;
        case TLogExtensionChild::CuttingEnd:
            L.LogCutEndTime = texts.Text(ReadText());
            break;
        case TLogExtensionChild::LogPrice:
            P.ReadNextChildNode(aNode);
            L.price = Decimal(Text(), aName);
            break;
        case TLogExtensionChild::Other:
            P.SkipNextChildNode();
            break;
    }
}

void ReadHpr_Oxml(THprData& HprData, TXMLSeqParser& hprOXml, bool IncludeFelledStems,
                  const TShowMessage& showMessage) {
    if (!HprData.spGrIndexDict || !HprData.prodIndexDict || !HprData.opIndexDict || !HprData.objIndexDict ||
        !HprData.stemKeyIndexDict)
        throw EReadError("The production data has no index dictionaries; create them before reading");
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
