/*
 * Reads a control-measurement document into THqcData and counts the stems and logs held there. A
 * cursor descends through machines, control values and stems, while small elements are read whole
 * and picked apart from their node tree. Each level passes down a reference to the record it
 * fills, so values land in the machine or stem being read. The element name and the line of the
 * last whole read are shared by all levels, and error texts are built from them. Conversion errors
 * are not caught here and end the reading.
 */
#include "hpr/ReadHqc.h"

#include <string_view>

#include "hpr/DatesAndRounding.h"
#include "hpr/DiameterCategory.h"
#include "hpr/Errors.h"
#include "hpr/MachineHeader.h"
#include "hpr/NodeText.h"
#include "hpr/XmlSeqParser.h"

// Summed afresh on each call, so it follows any change to the machines at the cost of a walk over
// them.
size_t THqcData::StemCount() const {
    size_t n = 0;
    for (const auto& m : machines) n += m.stems.size();
    return n;
}

// Visits each stem of each machine: two stems with 3 and 4 logs give 7.
size_t THqcData::LogCount() const {
    size_t n = 0;
    for (const auto& m : machines)
        for (const auto& s : m.stems) n += s.logs.size();
    return n;
}

namespace {

// The cursor walks the document down to stems, logs and calibrations; each of
// those small elements is then read whole and taken from its node tree. Errors
// name the element and the line where the element read whole begins.
class THqcReader {
public:
    // Keeps references to all three arguments, file name included, so they must outlive the
    // reader.
    THqcReader(THqcData& data, TXMLSeqParser& parser, const std::string& fileName)
        : D(data), P(parser), fileName_(fileName) {}

    void Read();

private:
    // The line is that of the element read whole, which may enclose the one named.
    std::string Where(std::string_view element) const {
        std::string s = " (element \"" + std::string(element) + "\"";
        if (element != nodeName_) s += " in \"" + nodeName_ + "\"";
        if (line_ > 0) s += (element != nodeName_ ? " starting at line " : ", line ") + std::to_string(line_);
        return s + ")";
    }
    template <typename T>
    T Integer(const std::string& text, std::string_view element) const {
        // The place is passed as a callable, so its text need not be built unless the conversion
        // asks for it.
        return IntegerOfText<T>(text, [&] { return Where(element); });
    }
    double DateTime(const std::string& text, std::string_view element) const {
        return DateOfText(text, [&] { return Where(element); });
    }
    // The element just reported by the cursor, read whole.
    const TXMLNode& ReadNode() {
        // Line and name are noted before the read moves the parser on; later errors inside the
        // node are reported with them. Callers finish with the returned node before they touch the
        // parser again.
        line_ = P.Line();
        nodeName_ = name_;
        TXMLNode* node = nullptr;
        P.ReadNextChildNode(node);
        return *node;
    }
    std::string ReadText() { return ReadNode().GetText(); }

    void Machine(THqcMachine& m);
    void CalibrationValues(THqcMachine& m);
    THqcCalibration Calibration(const TXMLNode& node, std::string_view adjustmentName);
    void ControlValues(THqcMachine& m);
    void SpeciesGroupDefinition(THqcMachine& m);
    void Stem(THqcMachine& m);
    void ProcessedStem(THqcStem& s);
    void StemDiameters(const TXMLNode& node, THqcStem& s);
    THqcLog Log(const TXMLNode& node);
    void Measurement(const TXMLNode& node, THqcMeasurement& m);

    THqcData& D;
    TXMLSeqParser& P;
    const std::string& fileName_;
    // Nested loops overwrite this one name, so each level tests it right after the cursor reports
    // an element and not after descending into a child.
    std::string name_;
    std::string nodeName_;  // the element last read whole
    int line_ = 0;
};

// Each reported element is used up in one of three ways: descended into, read whole or skipped. A
// new branch must do one of these too, to keep the cursor in step.
void THqcReader::Read() {
    if (!P.GoToPath("HarvestingQualityControl"))
        throw EReadError("not a control-measurement document: no <HarvestingQualityControl> element");
    std::string creationDate;
    while (P.GoToNextChildElement(name_)) {
        if (name_ == "HarvestingQualityControlHeader") {
            while (P.GoToNextChildElement(name_)) {
                if (name_ == "CreationDate") {
                    creationDate = ReadText();
                    // Called only for its check: the result is dropped, and a malformed date
                    // throws here while the text itself is kept.
                    DateTime(creationDate, "CreationDate");
                } else {
                    P.SkipNextChildNode();
                }
            }
        } else if (name_ == "Machine") {
            // The machine is stored before it is filled, which is why its finished stems and
            // calibrations survive a later error. The reference stays valid because no other
            // machine is added until Machine returns.
            THqcMachine& m = D.machines.emplace_back();
            m.fileName = fileName_;
            // Copied at this moment, so a machine gets the date only from a header that stands
            // before it.
            m.creationDate = creationDate;
            Machine(m);
        } else {
            P.SkipNextChildNode();
        }
    }
}

void THqcReader::Machine(THqcMachine& m) {
    const TMachineHeader header{&m.machineKey, &m.machineUserID, &m.machineManufacturer, &m.machineModel, nullptr,
                                &m.machineApplicationVersion};
    while (P.GoToNextChildElement(name_)) {
        // On true the value has been dealt with, and the loop must go on without reading or
        // skipping the element a second time.
        if (MachineHeaderValue(name_, header, [this] { return ReadText(); })) continue;
        if (name_ == "CalibrationValues") {
            CalibrationValues(m);
        } else if (name_ == "ControlValues") {
            ControlValues(m);
        } else if (name_ == "SpeciesGroupDefinition") {
            // Version 3.0 documents define the species under the machine.
            SpeciesGroupDefinition(m);
        } else {
            P.SkipNextChildNode();
        }
    }
}

void THqcReader::CalibrationValues(THqcMachine& m) {
    while (P.GoToNextChildElement(name_)) {
        if (name_ == "DiameterCalibration") {
            // The calibration is complete before it is appended, so one that throws leaves no
            // entry behind.
            m.diameterCalibrations.push_back(Calibration(ReadNode(), "DiameterCalibrationAdjustment"));
        } else if (name_ == "LengthCalibration") {
            m.lengthCalibrations.push_back(Calibration(ReadNode(), "LengthCalibrationAdjustment"));
        } else {
            P.SkipNextChildNode();
        }
    }
}

// Both kinds of calibration share this layout; the adjustment name selects the children to take
// and the attribute holding their position. Children may come in any order, and for single values
// a repeated child replaces the earlier one.
THqcCalibration THqcReader::Calibration(const TXMLNode& node, std::string_view adjustmentName) {
    THqcCalibration c;
    const auto& children = node.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i) {
        const TXMLNode& child = *children.Get(i);
        const std::string& n = child.NodeName();
        if (n == "SpeciesGroupUserID") {
            c.speciesGroupUserID = child.GetText();
        } else if (n == "OperatorKey") {
            c.opKey = Integer<int32_t>(child.GetText(), n);
        } else if (n == "CalibrationDate") {
            c.date = child.GetText();
            c.dateTime = DateTime(c.date, n);
        } else if (n.size() > 6 && n.compare(n.size() - 6, 6, "Reason") == 0) {
            // Matches by ending, since the first part of the name may vary: "CalibrationReason"
            // has 17 characters and its last 6 are compared. A bare "Reason" fails the length
            // test.
            c.reason = child.GetText();
        } else if (n == adjustmentName) {
            // The position attribute is named after the kind of calibration.
            const std::string posName = adjustmentName == "DiameterCalibrationAdjustment"
                                            ? "diameterCalibrationPosition"
                                            : "lengthCalibrationPosition";
            const std::string pos = child.GetAttribute(posName);
            // An adjustment with an empty position counts as position 0; any other text must
            // convert.
            c.adjustments.push_back({pos.empty() ? 0 : Integer<int32_t>(pos, n), Integer<int32_t>(child.GetText(), n)});
        }
    }
    // Checked after the loop because the date may be the last child.
    if (c.date.empty()) throw EConvertError("calibration without a date" + Where(node.NodeName()));
    return c;
}

void THqcReader::SpeciesGroupDefinition(THqcMachine& m) {
    const TXMLNode& node = ReadNode();
    std::string key, name;
    const auto& children = node.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i) {
        const TXMLNode& child = *children.Get(i);
        if (child.NodeName() == "SpeciesGroupKey") key = child.GetText();
        if (child.NodeName() == "SpeciesGroupName") name = child.GetText();
    }
    // Key and name are collected first, as either may come first. A definition without a key is
    // dropped, and a repeated key takes the later name, whether it was defined under the machine
    // or under its control values.
    if (!key.empty()) m.spGrNames[Integer<int32_t>(key, "SpeciesGroupKey")] = name;
}

void THqcReader::ControlValues(THqcMachine& m) {
    while (P.GoToNextChildElement(name_)) {
        if (name_ == "SpeciesGroupDefinition") {
            SpeciesGroupDefinition(m);
        } else if (name_ == "Stem") {
            Stem(m);
        } else {
            P.SkipNextChildNode();
        }
    }
}

// Builds the stem in a local, so an error in any of its values or logs discards it and the machine
// keeps only finished stems.
void THqcReader::Stem(THqcMachine& m) {
    THqcStem s;
    while (P.GoToNextChildElement(name_)) {
        if (name_ == "StemKey") {
            s.stemKey = Integer<int64_t>(ReadText(), "StemKey");
        } else if (name_ == "StemNumber") {
            s.stemNumber = Integer<int64_t>(ReadText(), "StemNumber");
        } else if (name_ == "SpeciesGroupKey") {
            s.spGrKey = Integer<int32_t>(ReadText(), "SpeciesGroupKey");
        } else if (name_ == "OperatorKey") {
            s.opKey = Integer<int32_t>(ReadText(), "OperatorKey");
        } else if (name_ == "HarvestDate") {
            s.harvDate = ReadText();
            s.harvDateTime = DateTime(s.harvDate, "HarvestDate");
        } else if (name_ == "SingleTreeProcessedStem") {
            // Fills the same stem, so several of these elements would add their logs and diameters
            // to one record.
            ProcessedStem(s);
        } else {
            P.SkipNextChildNode();
        }
    }
    m.stems.push_back(std::move(s));
}

void THqcReader::ProcessedStem(THqcStem& s) {
    while (P.GoToNextChildElement(name_)) {
        if (name_ == "DBH") {
            s.dbh = Integer<int32_t>(ReadText(), "DBH");
        } else if (name_ == "StemDiameters") {
            // Read whole, so a faulty diameter is reported with the line where the enclosing
            // "StemDiameters" begins.
            StemDiameters(ReadNode(), s);
        } else if (name_ == "Log") {
            s.logs.push_back(Log(ReadNode()));
        } else {
            P.SkipNextChildNode();
        }
    }
}

// Sorts the values into the average and first profiles by category; other categories are passed
// over without converting their numbers.
void THqcReader::StemDiameters(const TXMLNode& node, THqcStem& s) {
    const auto& children = node.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i) {
        const TXMLNode& child = *children.Get(i);
        if (child.NodeName() != "DiameterValue") continue;
        const TDiameterCategory category = DiameterCategoryOf(child.GetAttribute("diameterMeasurementCategory"));
        THqcProfile* profile = category == TDiameterCategory::Average ? &s.average
                               : category == TDiameterCategory::First ? &s.first
                                                                      : nullptr;
        if (!profile) continue;
        profile->diameters.push_back(Integer<int32_t>(child.GetText(), "DiameterValue"));
        // Diameters and positions are parallel lists: a value 215 at position 130 puts both at the
        // same index. If this conversion throws, the lists differ in length, but the unfinished
        // stem is discarded with them.
        profile->positions.push_back(Integer<int32_t>(child.GetAttribute("diameterPosition"), "DiameterValue"));
    }
}

THqcLog THqcReader::Log(const TXMLNode& node) {
    THqcLog log;
    const auto& children = node.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i) {
        const TXMLNode& child = *children.Get(i);
        const std::string& n = child.NodeName();
        if (n == "LogKey") {
            log.logKey = Integer<int32_t>(child.GetText(), n);
        } else if (n == "ProductKey") {
            log.productKey = Integer<int32_t>(child.GetText(), n);
        } else if (n == "LogMeasurement") {
            // Only these two exact spellings are taken; a measurement by anyone else leaves the
            // log unchanged.
            const std::string& who = child.GetAttribute("logMeasurementCategory");
            if (who == "Machine")
                Measurement(child, log.machine);
            else if (who == "Operator")
                Measurement(child, log.operatorMeasurement);
        }
    }
    return log;
}

void THqcReader::Measurement(const TXMLNode& node, THqcMeasurement& m) {
    // Set before any child is looked at, so even an empty element counts as a measurement made,
    // distinct from one that is absent.
    m.present = true;
    const auto& children = node.GetChildNodes();
    for (int i = 0; i < children.GetCount(); ++i) {
        const TXMLNode& child = *children.Get(i);
        const std::string& n = child.NodeName();
        if (n == "LogLength") {
            m.length = Integer<int32_t>(child.GetText(), n);
        } else if (n == "MeasurementDate") {
            // Kept as the document writes it, with no date conversion.
            m.date = child.GetText();
        } else if (n == "ControlLogDiameter") {
            THqcDiameter d;
            // Unlike a calibration adjustment, the position has no default here: its text goes to
            // the conversion as it is.
            d.position = Integer<int32_t>(child.GetAttribute("diameterPosition"), n);
            d.category = child.GetAttribute("diameterMeasurementCategory");
            d.diameter = Integer<int32_t>(child.GetText(), n);
            m.diameters.push_back(std::move(d));
        }
    }
}

}  // namespace

// The reader lives only for this call, so its references to the arguments hold throughout. Calling
// again with the same data adds further machines after those already there.
void ReadHqc(THqcData& data, TXMLSeqParser& parser, const std::string& fileName) {
    THqcReader(data, parser, fileName).Read();
}
