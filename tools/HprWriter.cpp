/*
 * Turns a machine, a file's data and stem records into one XML production document, built directly
 * as text. The order of calls is fixed: WriteDocumentStart leaves the root and Machine elements
 * open, WriteStem appends one stem per call, and WriteDocumentEnd closes both. The text collects
 * in a TOut, which passes it to the FILE in large blocks. Names take their encoding from the text
 * style, while the machine's style decides which extension elements appear. Stems refer to the
 * definitions by keys, so they must be written with the same machine as the start.
 */
#include "HprWriter.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "GenTime.h"
#include "TextEncoding.h"

// The reserve of 4 MiB is twice the flush limit, so a short append does not make the string grow.
// The FILE stays the caller's: it is not closed here and must outlive this object.
TOut::TOut(std::FILE* file) : file_(file) { buf_.reserve(1 << 22); }

TOut::~TOut() {
    try {
        // An exception leaving a destructor ends the program, so whatever Flush throws has to stop
        // here.
        Flush();
    } catch (...) {
        // The owner flushes explicitly to see the error; nothing to do here.
    }
}

TOut& TOut::operator<<(std::string_view text) {
    buf_.append(text);
    // The limit is checked after the append, so the buffer may pass it by one text, and any << can
    // throw on a failed write.
    if (buf_.size() >= (1 << 21)) Flush();
    return *this;
}

TOut& TOut::operator<<(int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room.
    char tmp[24];
    const auto [end, ec] = std::to_chars(tmp, tmp + sizeof tmp, value);
    (void)ec;
    return *this << std::string_view(tmp, static_cast<size_t>(end - tmp));
}

// Prints with fixed decimals and trims from the end: 3.52 with 4 decimals goes from "3.5200" to
// "3.52", and 12 with 3 decimals from "12.000" over "12." to "12".
TOut& TOut::Decimal(double value, int decimals) {
    char tmp[64];
    int len = std::snprintf(tmp, sizeof tmp, "%.*f", decimals, value);
    // Without decimals there is no point to stop at, and trimming would turn 100 into 1.
    if (decimals > 0) {
        while (len > 0 && tmp[len - 1] == '0') --len;
        if (len > 0 && tmp[len - 1] == '.') --len;
    }
    std::string_view text(tmp, static_cast<size_t>(len));
    // A small negative value such as -0.0001 with 3 decimals is trimmed from "-0.000" to "-0" and
    // must lose its sign.
    if (text == "-0") text = "0";
    return *this << text;
}

// The bytes move from buf_ to flushed_, so Bytes() gives the same sum before and after. When the
// write fails, both stay as they were. stdio may still hold data afterwards, so closing the file
// can fail too.
void TOut::Flush() {
    if (buf_.empty()) return;
    if (std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size())
        throw std::runtime_error("cannot write the file (disk full?)");
    flushed_ += static_cast<int64_t>(buf_.size());
    buf_.clear();
}

namespace {

// Indexed by TMachine::style, which must be 0 or 1.
const char* const kVendorNamespace[2] = {"http://www.example.com/xml/forestry", "urn:example:harvester-extension"};

// Converts last, so that escaping still works on UTF-8.
std::string Name(std::string_view utf8, const TTextStyle& style) {
    const std::string escaped = XmlEscape(utf8);
    return style.windows1252 ? Utf8ToWindows1252(escaped) : escaped;
}

// Mojibake is applied to the raw name, before escaping and conversion, so both flags of the style
// can be set at once.
std::string SpeciesName(std::string_view utf8, const TTextStyle& style) {
    return Name(style.mojibake ? Mojibake(utf8) : std::string(utf8), style);
}

// "\t" repeated: the nesting depth of a line.
std::string_view Tabs(int depth) {
    // Static, because the returned view points into it. A depth above 16 would get 16 tabs; the
    // callers here go to 6.
    static const std::string tabs(16, '\t');
    return std::string_view(tabs).substr(0, static_cast<size_t>(depth));
}

// Writes the text as it is, so a value with markup characters or non-ASCII letters has to pass
// through Name first. The view may point to a temporary string, since TOut copies the bytes before
// the call ends.
void Element(TOut& out, int depth, std::string_view name, std::string_view text) {
    out << Tabs(depth) << "<" << name << ">" << text << "</" << name << ">\n";
}

// Takes int arguments too, even a literal 0: converting between integers is preferred to building
// a string_view from a null pointer.
void Element(TOut& out, int depth, std::string_view name, int64_t value) {
    out << Tabs(depth) << "<" << name << ">" << value << "</" << name << ">\n";
}

void WriteOperator(TOut& out, const TOperator& op, const TTextStyle& style) {
    out << "\t\t<OperatorDefinition>\n";
    Element(out, 3, "OperatorKey", op.key);
    out << "\t\t\t<OperatorUserID agency=\"Other\">" << Name(op.userId, style) << "</OperatorUserID>\n";
    if (op.emptyContact) {
        out << "\t\t\t<ContactInformation />\n";
    } else {
        out << "\t\t\t<ContactInformation>\n";
        Element(out, 4, "FirstName", Name(op.firstName, style));
        Element(out, 4, "LastName", Name(op.lastName, style));
        Element(out, 4, "Email", Name(op.email, style));
        out << "\t\t\t</ContactInformation>\n";
    }
    out << "\t\t</OperatorDefinition>\n";
}

// The index s gives the table row, the presentation order counted from 1, and the key. With a key
// base of 100, species 2 gets order 3 and key 102. WriteProduct and WriteStem form the key by the
// same sum, and all three must agree.
void WriteSpeciesGroup(TOut& out, const TMachine& m, int s, const std::string& modified, const TTextStyle& style) {
    const TSpeciesInfo& sp = kSpecies[s];
    out << "\t\t<SpeciesGroupDefinition>\n"
        << "\t\t\t<SpeciesGroupModificationDate modificationAuthor=\"\">" << modified << "</SpeciesGroupModificationDate>\n"
        << "\t\t\t<SpeciesGroupUserID agency=\"Other\">" << sp.userId << "</SpeciesGroupUserID>\n";
    Element(out, 3, "SpeciesGroupName", SpeciesName(sp.name, style));
    out << "\t\t\t<SpeciesGroupInfo modificationRestricted=\"false\">" << sp.info << "</SpeciesGroupInfo>\n";
    Element(out, 3, "SpeciesGroupPresentationOrder", s + 1);
    out << "\t\t\t<DBHHeight modificationRestricted=\"false\">130</DBHHeight>\n"
        << "\t\t\t<Grades modificationRestricted=\"false\">\n\t\t\t\t<StartGrade>1</StartGrade>\n";
    for (int g = 1; g <= 4; ++g)
        out << "\t\t\t\t<Grade>\n\t\t\t\t\t<GradeNumber>" << g << "</GradeNumber>\n\t\t\t\t\t<GradeName>Kv" << g
            << "</GradeName>\n\t\t\t\t</Grade>\n";
    out << "\t\t\t</Grades>\n"
        << "\t\t\t<BarkFunction barkFunctionCategory=\"Swedish Zacco\" modificationRestricted=\"false\">\n"
        << "\t\t\t\t<SwedishZacco>\n\t\t\t\t\t<ConstantA>3.52</ConstantA>\n\t\t\t\t\t<FactorB>";
    out.Decimal(sp.barkFactor / 2, 4);
    out << "</FactorB>\n\t\t\t\t</SwedishZacco>\n\t\t\t</BarkFunction>\n"
        << "\t\t\t<ButtEndProfileExtrapolation buttEndProfileExtrapolationMethod=\"ExtrapolationFunction\" "
           "modificationRestricted=\"false\">\n\t\t\t\t<ReferenceHeight>130</ReferenceHeight>\n"
        << "\t\t\t</ButtEndProfileExtrapolation>\n";
    Element(out, 3, "SpeciesGroupKey", m.speciesKeyBase + s);
    out << "\t\t</SpeciesGroupDefinition>\n";
}

struct TProductText {
    const char* name;      // UTF-8
    const char* group;
    const char* userId;
};

void WriteProduct(TOut& out, const TMachine& m, int key, int s, bool sawlog, const std::string& modified,
                  const TTextStyle& style) {
    // Species 2 and 3 have null pointers here, so sawlog may be true only for 0 and 1.
    // WriteDocumentStart relies on kSpecies[s].sawlogs for this; setting it for another species
    // needs a row here first.
    static const TProductText saw[kSpeciesCount] = {
        {"Talltimmer", "Timmer", "SE#TT#STD#v3"}, {"Grantimmer", "Timmer", "SE#GT#STD#v3"}, {}, {}};
    // Each species gets a pulpwood product, so a species added to the table needs a row here as
    // well.
    static const TProductText pulp[kSpeciesCount] = {
        {"Tallmassaved", "Massaved", "SE#TM#STD#v3"},
        {"Granmassaved", "Massaved", "SE#GM#STD#v3"},
        {"Björkmassaved", "Massaved", "SE#BM#STD#v3"},
        {"Lövmassaved övrigt", "Massaved", "SE#LM#STD#v3"}};
    const TProductText& p = sawlog ? saw[s] : pulp[s];
    out << "\t\t<ProductDefinition>\n";
    Element(out, 3, "ProductKey", key);
    out << "\t\t\t<ClassifiedProductDefinition>\n";
    Element(out, 4, "ProductName", Name(p.name, style));
    Element(out, 4, "ModificationDate", modified);
    out << "\t\t\t\t<ProductInfo modificationRestricted=\"false\">" << key << "</ProductInfo>\n";
    Element(out, 4, "ProductGroupName", p.group);
    out << "\t\t\t\t<ProductMatrixes>\n";
    // A small price list: a handful of diameter and length classes.
    for (int d = 0; d < 3; ++d)
        for (int l = 0; l < 3; ++l) {
            // Sawlogs get diameter limits of 150, 200 and 250 and lengths of 370, 460 and 550;
            // pulpwood gets 50, 80 and 110 with 300, 400 and 500. The price follows both classes
            // for sawlogs but only the diameter for pulpwood: d = 2, l = 1 costs 540 or 270.
            const int dia = sawlog ? 150 + 50 * d : 50 + 30 * d;
            const int len = sawlog ? 370 + 90 * l : 300 + 100 * l;
            out << "\t\t\t\t\t<ProductMatrixItem diameterClassLowerLimit=\"" << dia << "\" lengthClassLowerLimit=\""
                << len << "\">\n\t\t\t\t\t\t<Price>" << (sawlog ? 400 + 60 * d + 20 * l : 250 + 10 * d)
                << "</Price>\n\t\t\t\t\t\t<BuckingCriteria>No limit</BuckingCriteria>\n\t\t\t\t\t</ProductMatrixItem>\n";
        }
    out << "\t\t\t\t</ProductMatrixes>\n"
        << "\t\t\t\t<ProductUserID agency=\"Other\">" << p.userId << "</ProductUserID>\n";
    Element(out, 4, "SpeciesGroupKey", m.speciesKeyBase + s);
    out << "\t\t\t</ClassifiedProductDefinition>\n\t\t</ProductDefinition>\n";
}

// The object and its single sub-object share file.objectKey. WriteStem writes the stem's objectKey
// in both places, so the two records must carry the same number.
void WriteObject(TOut& out, const TMachine& m, const TFileInfo& file, const TTextStyle& style) {
    static const char* const names[] = {"Skärvallen 2:14", "Åsbacken 1:7", "Björkhöjden 3:2", "Norra Lövåsen 5:1"};
    // Neighbouring file numbers of a machine get different names: machine 1 with file 2 takes
    // index 3. The sum must not be negative.
    const char* name = names[(m.number + file.number) % 4];
    const std::string start = FormatTimestamp(file.creationMs - int64_t{9} * 86400000);
    out << "\t\t<ObjectDefinition>\n"
        << "\t\t\t<ObjectUserID agency=\"Other\">VO-" << file.objectKey << "-" << m.number << "</ObjectUserID>\n";
    Element(out, 3, "ObjectName", Name(name, style));
    out << "\t\t\t<ObjectModificationDate modificationAuthor=\"\">" << start << "</ObjectModificationDate>\n"
        << "\t\t\t<ForestCertification>FSC</ForestCertification>\n"
        << "\t\t\t<LoggingOrganisation>\n\t\t\t\t<ContactInformation>\n\t\t\t\t\t<Address />\n"
           "\t\t\t\t</ContactInformation>\n\t\t\t\t<District />\n\t\t\t</LoggingOrganisation>\n"
        << "\t\t\t<ContractNumber ContractCategory=\"1\">" << 4000 + file.objectKey << "</ContractNumber>\n";
    Element(out, 3, "ObjectKey", file.objectKey);
    Element(out, 3, "StartDate", start);
    out << "\t\t\t<SubObject>\n\t\t\t\t<SubObjectUserID agency=\"Other\">SO-" << file.objectKey
        << "</SubObjectUserID>\n\t\t\t\t<SubObjectName>01</SubObjectName>\n";
    Element(out, 4, "SubObjectKey", file.objectKey);
    out << "\t\t\t</SubObject>\n\t\t</ObjectDefinition>\n";
}

// The hemispheres are fixed text, so positions must lie north of the equator and east of
// Greenwich.
void WriteCoordinates(TOut& out, const TStemRecord& s) {
    out << "\t\t\t<StemCoordinates receiverPosition=\"Base machine position\" coordinateReferenceSystem=\"WGS84\">\n"
        << "\t\t\t\t<Latitude latitudeCategory=\"North\">";
    out.Decimal(s.lat, 7);
    out << "</Latitude>\n\t\t\t\t<Longitude longitudeCategory=\"East\">";
    out.Decimal(s.lon, 7);
    out << "</Longitude>\n";
    Element(out, 4, "Altitude", s.alt);
    out << "\t\t\t</StemCoordinates>\n";
}

void WriteStemExtension(TOut& out, const TMachine& m, const TStemRecord& s) {
    const char* ns = kVendorNamespace[m.style];
    out << "\t\t\t<Extension>\n";
    // Style 0 gets one constant element; the record's satellites and defects are used by style 1
    // alone.
    if (m.style == 0) {
        out << "\t\t\t\t<CabinBoomDistance xmlns=\"" << ns << "\">0</CabinBoomDistance>\n";
    } else {
        // The times are counted back from the harvest: the cut starts 14 s before it and ends 12.2
        // s before, and the tilt starts 11.4 s before.
        const int64_t cut = s.harvestMs - 14000;
        out << "\t\t\t\t<FellCutStartTime xmlns=\"" << ns << "\">" << FormatTimestamp(cut) << "</FellCutStartTime>\n"
            << "\t\t\t\t<FellCutEndTime xmlns=\"" << ns << "\">" << FormatTimestamp(cut + 1800) << "</FellCutEndTime>\n"
            << "\t\t\t\t<TiltUpStartTime xmlns=\"" << ns << "\">" << FormatTimestamp(cut + 2600) << "</TiltUpStartTime>\n"
            << "\t\t\t\t<NumberOfSatellites xmlns=\"" << ns << "\">" << s.satellites << "</NumberOfSatellites>\n";
        // The number written is derived from the start position and lies between 1 and 5: a start
        // of 370 gives 1 + 37 % 5 = 3.
        for (const auto& [start, end] : s.defects)
            out << "\t\t\t\t<StandIn_UserDefinedDefect xmlns=\"" << ns << "\" defectStartPosition=\"" << start
                << "\" defectEndPosition=\"" << end << "\">" << 1 + (start / 10) % 5 << "</StandIn_UserDefinedDefect>\n";
    }
    out << "\t\t\t</Extension>\n";
}

void WriteBoom(TOut& out, const char* category, int angle, int extension, int bearing) {
    out << "\t\t\t<BoomPositioning boomPositioningCategory=\"" << category << "\">\n";
    Element(out, 4, "BoomAngle", angle);
    Element(out, 4, "BoomExtension", extension);
    Element(out, 4, "MachineBearing", bearing);
    out << "\t\t\t</BoomPositioning>\n";
}

// diam[k] belongs to position 10 * k, so 4 values end at height 30. The profile needs at least one
// value, as the end height is reckoned from the count.
void WriteDiameters(TOut& out, const TStemRecord& s) {
    const std::vector<int>& diam = s.plan->diam;
    const int n = static_cast<int>(diam.size());
    out << "\t\t\t\t<StemDiameters diameterCategory=\"Over bark\">\n";
    Element(out, 5, "DiameterMeasuredStartHeight", 0);
    Element(out, 5, "DiameterMeasuredEndHeight", 10 * (n - 1));
    for (int i = 0; i < n; ++i) {
        // A filled order must be a permutation of the profile's indices. Position and value both
        // come from k, so {2, 0, 1, 3} writes positions 20, 0, 10, 30 and each diameter keeps its
        // own.
        const int k = s.order.empty() ? i : s.order[static_cast<size_t>(i)];
        out << "\t\t\t\t\t<DiameterValue diameterPosition=\"" << 10 * k << "\" diameterMeasurementCategory=\""
            << s.diameterCategory << "\">" << diam[static_cast<size_t>(k)] << "</DiameterValue>\n";
    }
    out << "\t\t\t\t</StemDiameters>\n";
}

// The number counts from 1 within the stem and serves both as the key and for the times. The
// estimated flag changes the names of the volume categories, not the values.
void WriteLog(TOut& out, const TMachine& m, const TStemRecord& s, const TLogPlan& log, int number, bool estimated) {
    out << "\t\t\t\t<Log>\n";
    Element(out, 5, "LogKey", number);
    Element(out, 5, "ProductKey", log.productKey);
    const char* ob = estimated ? "m3sobEstimated" : "m3sob";
    const char* ub = estimated ? "m3subEstimated" : "m3sub";
    const std::pair<const char*, double> volumes[] = {{"m3 (price)", log.m3sub}, {ob, log.m3sob}, {ub, log.m3sub}};
    for (const auto& [category, value] : volumes) {
        out << "\t\t\t\t\t<LogVolume logVolumeCategory=\"" << category << "\" logMeasurementCategory=\"Machine\">";
        out.Decimal(value, 3);
        out << "</LogVolume>\n";
    }
    out << "\t\t\t\t\t<CuttingCategory>\n\t\t\t\t\t\t<CuttingReason>" << log.cutReason
        << "</CuttingReason>\n\t\t\t\t\t</CuttingCategory>\n";
    if (m.style == 1) {
        const char* ns = kVendorNamespace[1];
        // Logs start 1.5 s apart and take 0.7 s each: the first runs from 5.5 to 6.2 s after the
        // harvest, the second from 7.0 s.
        const int64_t start = s.harvestMs + 4000 + int64_t{1500} * number;
        out << "\t\t\t\t\t<Extension>\n"
            << "\t\t\t\t\t\t<CuttingStartTime xmlns=\"" << ns << "\">" << FormatTimestamp(start) << "</CuttingStartTime>\n"
            << "\t\t\t\t\t\t<CuttingEndTime xmlns=\"" << ns << "\">" << FormatTimestamp(start + 700) << "</CuttingEndTime>\n"
            << "\t\t\t\t\t\t<LogPrice xmlns=\"" << ns << "\">";
        // The rate depends on the top diameter, not on the product or its price matrix: 0.2 m3
        // gives 124 with a top of 160 and 58 with a top of 140.
        out.Decimal(log.m3sub * (log.topOb >= 150 ? 620.0 : 290.0), 2);
        out << "</LogPrice>\n\t\t\t\t\t</Extension>\n";
    }
    out << "\t\t\t\t\t<LogMeasurement logMeasurementCategory=\"Machine\">\n";
    const std::pair<const char*, int> diameters[] = {
        {"Mid ob", log.midOb}, {"Mid ub", log.midUb}, {"Top ob", log.topOb}, {"Top ub", log.topUb}};
    for (const auto& [category, value] : diameters)
        out << "\t\t\t\t\t\t<LogDiameter logDiameterCategory=\"" << category << "\">" << value << "</LogDiameter>\n";
    Element(out, 6, "LogLength", log.length);
    out << "\t\t\t\t\t</LogMeasurement>\n\t\t\t\t</Log>\n";
}

const char* ProcessingElement(TStemKind kind) {
    // Without a default label a compiler can warn when a new kind lacks its case. The return below
    // the switch serves values outside the enumerators.
    switch (kind) {
        case TStemKind::SingleProcessed: return "SingleTreeProcessedStem";
        case TStemKind::MultiProcessed: return "MultiTreeProcessedStem";
        case TStemKind::SingleFelled: return "SingleTreeFelledStem";
        case TStemKind::MultiFelled: return "MultiTreeFelledStem";
    }
    return "";
}

void WriteProcessing(TOut& out, const TMachine& m, const TStemRecord& s) {
    const TStemPlan& p = *s.plan;
    const char* element = ProcessingElement(p.kind);
    out << "\t\t\t<" << element << ">\n";
    if (IsMultiTree(p.kind)) Element(out, 4, "StemBunchKey", s.bunchKey);
    Element(out, 4, "DBH", p.dbh);
    out << "\t\t\t\t<ReferenceDiameter referenceDiameterHeight=\"90\">" << p.refDiam << "</ReferenceDiameter>\n";
    // A felled stem writes no logs that could carry volumes, so its estimates stand on the stem
    // itself.
    if (IsFelled(p.kind)) {
        out << "\t\t\t\t<StemVolume stemVolumeCategory=\"m3sobEstimated\">";
        out.Decimal(p.m3sob, 3);
        out << "</StemVolume>\n\t\t\t\t<StemVolume stemVolumeCategory=\"m3subEstimated\">";
        out.Decimal(p.m3sub, 3);
        out << "</StemVolume>\n";
    } else {
        for (const auto& [start, grade] : p.grades)
            out << "\t\t\t\t<StemGrade>\n\t\t\t\t\t<GradeValue gradeStartPosition=\"" << start << "\">" << grade
                << "</GradeValue>\n\t\t\t\t</StemGrade>\n";
        if (s.writeDiameters) WriteDiameters(out, s);
        int number = 0;
        // Numbering restarts for each stem, so a LogKey is unique only together with its stem.
        for (const auto& log : p.logs) WriteLog(out, m, s, log, ++number, IsMultiTree(p.kind));
    }
    out << "\t\t\t</" << element << ">\n";
}

}  // namespace

// Must be called once, before the first stem. It returns inside the open Machine element, where
// the stems belong.
void WriteDocumentStart(TOut& out, const TMachine& m, const TFileInfo& file, const TTextStyle& style) {
    // The added digits are computed from the time itself, so equal times give equal text: 2000 ms
    // gives 2 * 7919 % 10000 = 5838.
    const std::string created = FormatTimestamp(file.creationMs, 4, CreationDigits(file.creationMs));
    // 200 days are 17280000000 ms, too many for a 32-bit int, so the product has to be formed in
    // 64 bits.
    const std::string modified = FormatTimestamp(file.creationMs - int64_t{86400000} * 200);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<HarvestedProduction areaUnit=\"ha\" diameterUnit=\"mm\" lengthUnit=\"cm\" volumeUnit=\"m3\" "
           "weightUnit=\"kg\" version=\"3.4\" messageType=\"hpr\" versionDate=\"2018-01-01\" "
           "xsi:schemaLocation=\"urn:skogforsk:stanford2010 HarvestedProduction_V3p4.xsd\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns=\"urn:skogforsk:stanford2010\">\n"
           "\t<HarvestedProductionHeader>\n";
    Element(out, 2, "SenderApplication", m.application);
    Element(out, 2, "CreationDate", created);
    Element(out, 2, "ModificationDate", created);
    Element(out, 2, "ApplicationVersionCreated", m.application);
    Element(out, 2, "CountryCode", 752);
    out << "\t</HarvestedProductionHeader>\n\t<Machine machineCategory=\"Harvester\">\n";
    Element(out, 2, "MachineKey", m.key);
    out << "\t\t<MachineUserID agency=\"Other\">" << Name(m.userId, style) << "</MachineUserID>\n"
        << "\t\t<MachineOwnerID />\n";
    Element(out, 2, "MachineApplicationVersion", m.application);
    Element(out, 2, "MachineBaseManufacturer", Name(m.manufacturer, style));
    out << "\t\t<MachineBaseModel baseModelYear=\"2021\">" << Name(m.model, style) << "</MachineBaseModel>\n"
        << "\t\t<LoggingContractor>\n\t\t\t<Address />\n\t\t\t<BusinessName>" << Name("Skogsentreprenad Åberg AB", style)
        << "</BusinessName>\n\t\t</LoggingContractor>\n";
    for (const auto& op : m.operators) WriteOperator(out, op, style);
    Element(out, 2, "MachineHeadManufacturer", Name(m.manufacturer, style));
    out << "\t\t<MachineHeadModel headModelYear=\"2021\">" << Name(m.headModel, style) << "</MachineHeadModel>\n";
    for (int s = 0; s < kSpeciesCount; ++s) WriteSpeciesGroup(out, m, s, modified, style);
    for (int s = 0; s < kSpeciesCount; ++s) {
        if (kSpecies[s].sawlogs) WriteProduct(out, m, SawlogProductKey(s), s, true, modified, style);
        WriteProduct(out, m, PulpProductKey(s), s, false, modified, style);
    }
    // This key is the largest 32-bit signed int; no other product may use it.
    out << "\t\t<ProductDefinition>\n\t\t\t<ProductKey>2147483647</ProductKey>\n"
           "\t\t\t<UnclassifiedProductDefinition>\n\t\t\t\t<ProductName>Unclassified</ProductName>\n";
    Element(out, 4, "ModificationDate", modified);
    out << "\t\t\t</UnclassifiedProductDefinition>\n\t\t</ProductDefinition>\n";
    WriteObject(out, m, file, style);
}

// Kind, species and measures come from the plan; keys, time and place come from the record. The
// plan pointer must not be null.
void WriteStem(TOut& out, const TMachine& m, const TStemRecord& s) {
    const TStemPlan& p = *s.plan;
    out << "\t\t<Stem>\n";
    Element(out, 3, "StemKey", s.key);
    Element(out, 3, "ObjectKey", s.objectKey);
    Element(out, 3, "SubObjectKey", s.objectKey);
    Element(out, 3, "SpeciesGroupKey", m.speciesKeyBase + p.species);
    Element(out, 3, "OperatorKey", s.operatorKey);
    // Leaving out the date does not make harvestMs unused: the extensions of style 1 still compute
    // their times from it.
    if (s.writeHarvestDate) Element(out, 3, "HarvestDate", FormatTimestamp(s.harvestMs));
    Element(out, 3, "StemNumber", s.stemNumber);
    Element(out, 3, "ProcessingCategory", ProcessingCategory(p.kind));
    WriteCoordinates(out, s);
    WriteStemExtension(out, m, s);
    if (m.style == 1) out << "\t\t\t<StumpTreatment>false</StumpTreatment>\n";
    WriteBoom(out, "Felling", s.boomAngle, s.boomExtension, s.machineBearing);
    // The last cut is derived from the felling position: angle 340 wraps to 20, and an extension
    // of 501 becomes 375. The multiplication comes first, since 3 / 4 alone is 0 in integers.
    if (!IsFelled(p.kind)) WriteBoom(out, "Last log cut", (s.boomAngle + 40) % 360, s.boomExtension * 3 / 4, s.machineBearing);
    WriteProcessing(out, m, s);
    out << "\t\t</Stem>\n";
}

// The last block may still be in TOut afterwards; the caller has to Flush to learn whether it was
// written.
void WriteDocumentEnd(TOut& out) { out << "\t</Machine>\n</HarvestedProduction>\n"; }
