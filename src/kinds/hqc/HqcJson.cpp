/*
 * Streams control measurements to JSON, both as they were read and as they were analysed.
 * WriteControlMeasurementFields is the entry for a whole workspace: it writes the machines read,
 * then the figures, then the grids, as keys of an object the caller has opened and closes itself.
 * The same writer is handed down through the helpers, so the order of the calls is the order of
 * the output, and an object begun by a helper has to be ended there before its parent's next key.
 * Nothing is kept between calls.
 */
#include "kinds/hqc/HqcJson.h"

#include <optional>

#include "analysis/OutputCatalogue.h"
#include "analysis/Workspace.h"
#include "cli/WorkspaceJson.h"
#include "kinds/hqc/HqcPresenter.h"

namespace {

// Serves the diameter and the length calibrations alike; only the key tells the reader which list
// it is.
void WriteCalibrations(TJsonWriter& json, std::string_view key, const std::vector<THqcCalibration>& list) {
    json.ArrayField(key, list, [&](const THqcCalibration& c) {
        json.BeginObject();
        json.Field("date", c.date);
        json.Field("speciesGroupUserID", c.speciesGroupUserID);
        json.Field("opKey", c.opKey);
        json.Field("reason", c.reason);
        // An adjustment is a bare pair told apart by order alone: element 0 is the position,
        // element 1 the value, so {130, -2} becomes position 130, value -2.
        json.ArrayField("adjustments", c.adjustments, [&](const std::array<int32_t, 2>& a) {
            json.BeginObject();
            json.Field("position", a[0]);
            json.Field("value", a[1]);
            json.EndObject();
        });
        json.EndObject();
    });
}

// The key is written whether or not the side measured, so a log has both "machine" and "operator".
// A null means no measurement at all, unlike an object whose diameters are empty.
void WriteMeasurement(TJsonWriter& json, std::string_view key, const THqcMeasurement& m) {
    json.Key(key);
    // The key is already out at this point, so a value must follow; returning without the null
    // would leave the key dangling and the JSON invalid.
    if (!m.present) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Field("length", m.length);
    json.Field("date", m.date);
    json.ArrayField("diameters", m.diameters, [&](const THqcDiameter& d) {
        json.BeginObject();
        json.Field("position", d.position);
        json.Field("category", d.category);
        json.Field("diameter", d.diameter);
        json.EndObject();
    });
    json.EndObject();
}

// Writes the stem as read, not its figures. The profile is picked by whether "Average" has
// diameters, without consulting the profileFallback setting, so the one shown here need not be one
// the analysis measured on.
void WriteStem(TJsonWriter& json, const THqcStem& s) {
    json.BeginObject();
    json.Field("stemKey", static_cast<long long>(s.stemKey));
    json.Field("stemNumber", static_cast<long long>(s.stemNumber));
    json.Field("spGrKey", s.spGrKey);
    json.Field("opKey", s.opKey);
    json.Field("harvDate", s.harvDate);
    json.Field("dbh", s.dbh);
    // The "Average" profile, or the "First" one where the head wrote no average.
    const THqcProfile& profile = s.average.diameters.empty() ? s.first : s.average;
    // Diameters and positions are taken from the one profile chosen above, so the two arrays
    // belong together; choosing separately for each could pair the diameters of one profile with
    // the positions of the other.
    json.Field("stemDiam", profile.diameters);
    json.Field("stemDiamPos", profile.positions);
    json.ArrayField("logs", s.logs, [&](const THqcLog& log) {
        json.BeginObject();
        json.Field("logKey", log.logKey);
        json.Field("productKey", log.productKey);
        WriteMeasurement(json, "machine", log.machine);
        WriteMeasurement(json, "operator", log.operatorMeasurement);
        json.EndObject();
    });
    json.EndObject();
}

// Keeps the key and writes null for a missing value, so a reader can tell "unknown" from a real 0,
// such as a length deviation of exactly 0 cm.
template <typename T>
void OptionalField(TJsonWriter& json, std::string_view key, const std::optional<T>& value) {
    json.Key(key);
    if (value)
        json.Value(*value);
    else
        json.Null();
}

// The measure only affects the label; index, statistics and correction are written the same way
// for both kinds of class.
void WriteClasses(TJsonWriter& json, std::string_view key, const std::vector<THqcClass>& classes,
                  TClassMeasure measure) {
    json.ArrayField(key, classes, [&](const THqcClass& c) {
        json.BeginObject();
        json.Field("class", c.index);
        json.Field("label", ClassLabel(c, measure));
        json.Field("points", c.deviation.n);
        json.Field("mean", c.deviation.mean);
        json.Field("sd", c.deviation.sd);
        json.Field("low", c.deviation.low);
        json.Field("high", c.deviation.high);
        json.Field("marked", c.marked);
        // The correction is given only for a marked class. For others it is null, so that a figure
        // nobody is asked to apply does not look like advice.
        json.Key("correction");
        if (c.marked)
            json.Value(c.correction);
        else
            json.Null();
        json.EndObject();
    });
}

// One shape for a machine, a week and all stems together, so a reader can handle "overall" like
// any entry of "groups". Means, deviations and shares start as NaN and are passed to the writer as
// they stand.
void WriteFigures(TJsonWriter& json, const THqcFigures& f) {
    json.BeginObject();
    json.Field("key", f.key);
    json.Field("name", f.name);
    json.Field("stems", f.stems);
    json.Field("logs", f.logs);
    json.Field("logsWithoutOperator", f.logsWithoutOperator);
    json.Field("points", f.points);
    json.Field("notMeasured", f.notMeasured);
    json.Field("unmatched", f.unmatched);
    json.Field("meanDiameterDeviation", f.meanDiameterDeviation);
    json.Field("sdDiameterDeviation", f.sdDiameterDeviation);
    json.Field("shareDiameterWithin", f.shareDiameterWithin);
    json.Field("lengths", f.lengths);
    json.Field("meanLengthDeviation", f.meanLengthDeviation);
    json.Field("sdLengthDeviation", f.sdLengthDeviation);
    json.Field("shareLengthWithin", f.shareLengthWithin);
    json.Field("lastDiameterCalibration", f.lastDiameterCalibration);
    json.Field("lastLengthCalibration", f.lastLengthCalibration);
    // Null without a calibration or a date; 0 means less than one whole day had passed.
    OptionalField(json, "daysSinceDiameterCalibration", f.daysSinceDiameterCalibration);
    OptionalField(json, "daysSinceLengthCalibration", f.daysSinceLengthCalibration);
    json.Field("calibratedAfterControls", f.calibratedAfterControls);
    json.Field("markedClasses", f.MarkedClasses());
    WriteClasses(json, "diameterClasses", f.diameterClasses, TClassMeasure::Diameter);
    WriteClasses(json, "lengthClasses", f.lengthClasses, TClassMeasure::Length);
    // The profile check gets an object of its own because its "stems" is a different count from
    // the group's "stems" above; side by side the two keys would clash.
    const THqcProfileCheck& p = f.profile;
    json.Key("profile");
    json.BeginObject();
    json.Field("stems", p.stems);
    json.Field("meanPredictedSd", p.meanPredicted);
    json.Field("meanMeasuredSd", p.meanMeasured);
    json.Field("ratio", p.ratio);
    json.Field("correlation", p.correlation);
    json.Field("correlationLow", p.correlationInterval.low);
    json.Field("correlationHigh", p.correlationInterval.high);
    json.EndObject();
    json.EndObject();
}

}  // namespace

void WriteHqcData(TJsonWriter& json, const THqcData& data, bool includeStems) {
    json.ArrayField("hqcData", data.machines, [&](const THqcMachine& m) {
        json.BeginObject();
        json.Field("fileName", m.fileName);
        json.Field("creationDate", m.creationDate);
        json.Field("machineKey", m.machineKey);
        json.Field("machineUserID", m.machineUserID);
        json.Field("machineManufacturer", m.machineManufacturer);
        json.Field("machineModel", m.machineModel);
        json.Field("machineApplicationVersion", m.machineApplicationVersion);
        json.Key("spGrNames");
        json.BeginObject();
        // JSON member names must be strings, so the numeric species group key is converted: key 3
        // becomes the member "3" holding the name.
        for (const auto& [key, name] : m.spGrNames) json.Field(std::to_string(key), name);
        json.EndObject();
        WriteCalibrations(json, "diameterCalibrations", m.diameterCalibrations);
        WriteCalibrations(json, "lengthCalibrations", m.lengthCalibrations);
        // Exactly one of "stems" and "stemCount" is written, so the presence of either tells a
        // reader which form it has.
        if (includeStems)
            json.ArrayField("stems", m.stems, [&](const THqcStem& s) { WriteStem(json, s); });
        else
            json.Field("stemCount", static_cast<long long>(m.stems.size()));
        json.EndObject();
    });
}

// Takes no includeStems flag: the stems analysed are listed with their logs and points even when
// the machines' raw stems are reduced to a count.
void WriteControlMeasurements(TJsonWriter& json, const THqcResult& result) {
    json.Key("controlMeasurements");
    json.BeginObject();
    json.ArrayField("stems", result.stems, [&](const THqcStemResult& s) {
        json.BeginObject();
        json.Field("stemKey", static_cast<long long>(s.stemKey));
        json.Field("speciesGroup", s.speciesGroup);
        json.Field("harvDate", s.harvDate);
        json.Field("dbh", s.dbh);
        json.Field("group", s.groupKey);
        json.Field("points", s.points);
        json.Field("notMeasured", s.notMeasured);
        json.Field("unmatched", s.unmatched);
        json.Field("meanDiameterDeviation", s.meanDiameterDeviation);
        json.Field("measuredSd", s.measuredSd);
        json.Field("meanLengthDeviation", s.meanLengthDeviation);
        json.Field("FlatTriangleArea", s.FlatTriangleArea);
        json.Field("SumLength", s.SumLength);
        json.Field("predictedSd", s.predictedSd);
        json.ArrayField("logs", s.logs, [&](const THqcLogResult& log) {
            json.BeginObject();
            json.Field("logKey", log.logKey);
            json.Field("hasOperator", log.hasOperator);
            json.Field("notMeasured", log.notMeasured);
            json.Field("unmatched", log.unmatched);
            // Null where the two lengths could not be compared. The points below are independent
            // of it, so a log can have points and no length deviation.
            OptionalField(json, "lengthDeviation", log.lengthDeviation);
            json.ArrayField("points", log.points, [&](const THqcPoint& p) {
                json.BeginObject();
                json.Field("position", p.position);
                json.Field("machine", p.machine);
                json.Field("operator", p.operatorValue);
                // Signed, machine minus operator: 254 mm against 250 mm gives 4, and a negative
                // value means the head measured too small.
                json.Field("deviation", p.deviation);
                json.EndObject();
            });
            json.EndObject();
        });
        json.EndObject();
    });
    json.ArrayField("groups", result.groups, [&](const THqcFigures& f) { WriteFigures(json, f); });
    json.Key("overall");
    WriteFigures(json, result.overall);
    json.EndObject();
}

void WriteControlMeasurementFields(TJsonWriter& json, const TWorkspace& ws, bool includeStems) {
    WriteHqcData(json, ws.controls.data, includeStems);
    WriteControlMeasurements(json, ws.controls.result);
    // The grids are found by their source in the output catalogue, so a grid declared there for
    // control measurements appears here without a change to this loop, under its catalogue name.
    for (const TGridDecl& grid : Outputs().grids) {
        if (grid.source != TOutputSource::ControlMeasurements) continue;
        json.Key(grid.name);
        WriteGrid(json, ws.Grid(grid.name));
    }
}
