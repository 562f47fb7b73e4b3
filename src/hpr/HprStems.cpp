// The production-file reader's stems: their values, diameters, multi-tree
// bunches and logs (the document and its definitions: HprReader.cpp).

#include "hpr/HprReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "hpr/DiameterCategory.h"
#include "hpr/ElementNames.h"
#include "hpr/HprReaderNodes.h"
#include "hpr/NodeText.h"
#include "hpr/NumberText.h"
#include "hpr/Utf8.h"

using namespace hprreader;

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
            const auto it = D.spGrIndexDict.find(spgrKey);
            if (it == D.spGrIndexDict.end())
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
        D.stemKeyIndexDict.emplace(k32, last);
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
                              switch (DiameterCategoryOf(cat)) {
                                  case TDiameterCategory::Average:
                                      values = &avrg, positions = &avrgPos;
                                      break;
                                  case TDiameterCategory::Second:
                                      if (second.size() >= kMax) return;
                                      values = &second, positions = &secondPos;
                                      break;
                                  case TDiameterCategory::First:
                                      if (first.size() >= kMax) return;
                                      values = &first, positions = &firstPos;
                                      break;
                                  case TDiameterCategory::Other:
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
