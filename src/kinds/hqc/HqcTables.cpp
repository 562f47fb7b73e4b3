// The control measurements as the Python module's tables: one row per
// control stem, compared point, group and class.

#include <pybind11/pybind11.h>

#include "Columns.h"
#include "Tables.h"
#include "analysis/Workspace.h"
#include "kinds/hqc/ControlMeasurements.h"
#include "kinds/hqc/HqcPresenter.h"

namespace py = pybind11;

// Builds four tables column by column. Each row must push exactly one value into every column of
// its table, or the columns end up with different lengths and their rows no longer line up. A new
// field therefore needs both a declaration and a push.
py::dict ControlMeasurementTables(const TWorkspace& ws) {
    const THqcResult& r = ws.controls.result;
    TColumns stems;
    stems.Declare<int64_t>("stemKey");
    // These references are kept while more columns are declared, so the code relies on TColumns
    // not moving the columns it already holds. The same goes for the text columns of the other
    // tables.
    auto& machine = stems.Text("machine");
    auto& group = stems.Text("group");
    auto& species = stems.Text("species");
    auto& harvDate = stems.Text("harvDate");
    stems.Declare<int32_t>("dbh");
    // The type declared for a column is the one its Num call names further down; change both
    // together.
    for (const char* n : {"logs", "points", "notMeasured", "unmatched", "SumLength"}) stems.Declare<int32_t>(n);
    for (const char* n : {"meanDiameterDeviation", "measuredSd", "meanLengthDeviation", "FlatTriangleArea",
                          "predictedSd"})
        stems.Declare<double>(n);
    // A point has no row number of its own: stemKey leads back to its stem, and logKey and
    // position tell where on the stem it lies.
    TColumns points;
    points.Declare<int64_t>("stemKey");
    for (const char* n : {"logKey", "position"}) points.Declare<int32_t>(n);
    for (const char* n : {"machine", "operator", "deviation"}) points.Declare<double>(n);
    for (const THqcStemResult& s : r.stems) {
        stems.Num<int64_t>("stemKey").push_back(s.stemKey);
        // An index beyond the machine list gives an empty key, so the stem keeps its row and the
        // list is not read past its end.
        machine.push_back(s.machineIndex < ws.controls.data.machines.size() ? ws.controls.data.machines[s.machineIndex].machineKey
                                                                      : std::string());
        group.push_back(s.groupKey);
        species.push_back(s.speciesGroup);
        // The full text of the date, while the window's table cuts it to ten characters.
        harvDate.push_back(s.harvDate);
        stems.Num<int32_t>("dbh").push_back(s.dbh);
        stems.Num<int32_t>("logs").push_back(static_cast<int32_t>(s.logs.size()));
        stems.Num<int32_t>("points").push_back(s.points);
        stems.Num<int32_t>("notMeasured").push_back(s.notMeasured);
        stems.Num<int32_t>("unmatched").push_back(s.unmatched);
        stems.Num<int32_t>("SumLength").push_back(s.SumLength);
        stems.Num<double>("meanDiameterDeviation").push_back(s.meanDiameterDeviation);
        stems.Num<double>("measuredSd").push_back(s.measuredSd);
        stems.Num<double>("meanLengthDeviation").push_back(s.meanLengthDeviation);
        stems.Num<double>("FlatTriangleArea").push_back(s.FlatTriangleArea);
        stems.Num<double>("predictedSd").push_back(s.predictedSd);
        // A stem without logs or compared points still has its row in stems but adds none here, so
        // the stem table can hold keys that do not occur in points.
        for (const THqcLogResult& l : s.logs)
            for (const THqcPoint& p : l.points) {
                points.Num<int64_t>("stemKey").push_back(s.stemKey);
                points.Num<int32_t>("logKey").push_back(l.logKey);
                points.Num<int32_t>("position").push_back(p.position);
                points.Num<double>("machine").push_back(p.machine);
                points.Num<double>("operator").push_back(p.operatorValue);
                points.Num<double>("deviation").push_back(p.deviation);
            }
    }
    TColumns groups;
    auto& key = groups.Text("key");
    auto& name = groups.Text("name");
    for (const char* n : {"stems", "logs", "logsWithoutOperator", "points", "notMeasured", "unmatched", "lengths"})
        groups.Declare<int32_t>(n);
    for (const char* n : {"meanDiameterDeviation", "sdDiameterDeviation", "shareDiameterWithin",
                          "meanLengthDeviation", "sdLengthDeviation", "shareLengthWithin"})
        groups.Declare<double>(n);
    auto& calDia = groups.Text("lastDiameterCalibration");
    auto& calLen = groups.Text("lastLengthCalibration");
    // Calibration need and the profile measure against the caliper; days
    // since a calibration NaN where there is none.
    for (const char* n : {"daysSinceDiameterCalibration", "daysSinceLengthCalibration"}) groups.Declare<double>(n);
    groups.Declare<bool>("calibratedAfterControls");
    for (const char* n : {"markedClasses", "profileStems"}) groups.Declare<int32_t>(n);
    for (const char* n : {"meanPredictedSd", "meanMeasuredSd", "sdRatio", "sdCorrelation", "sdCorrelationLow",
                          "sdCorrelationHigh"})
        groups.Declare<double>(n);
    TColumns classes;
    auto& classGroup = classes.Text("group");
    auto& classMeasure = classes.Text("measure");
    classes.Declare<int32_t>("class");
    auto& classLabel = classes.Text("label");
    classes.Declare<int32_t>("points");
    for (const char* n : {"mean", "sd", "low", "high"}) classes.Declare<double>(n);
    classes.Declare<bool>("marked");
    classes.Declare<double>("correction");  // NaN where not marked
    // Pointers into r, so the figures are not copied and the overall row can be recognised below
    // by its address.
    std::vector<const THqcFigures*> all;
    for (const THqcFigures& g : r.groups) all.push_back(&g);
    // Added without a test for an empty result, unlike in the window's tables, so the groups table
    // has at least this one row.
    all.push_back(&r.overall);
    for (const THqcFigures* g : all) {
        // Compares addresses, not names or keys. The overall row gets an empty key, which tells it
        // from a group even if a group's name were the same as its own.
        key.push_back(g == &r.overall ? std::string() : g->key);
        name.push_back(g->name);
        groups.Num<int32_t>("stems").push_back(g->stems);
        groups.Num<int32_t>("logs").push_back(g->logs);
        groups.Num<int32_t>("logsWithoutOperator").push_back(g->logsWithoutOperator);
        groups.Num<int32_t>("points").push_back(g->points);
        groups.Num<int32_t>("notMeasured").push_back(g->notMeasured);
        groups.Num<int32_t>("unmatched").push_back(g->unmatched);
        groups.Num<int32_t>("lengths").push_back(g->lengths);
        groups.Num<double>("meanDiameterDeviation").push_back(g->meanDiameterDeviation);
        groups.Num<double>("sdDiameterDeviation").push_back(g->sdDiameterDeviation);
        groups.Num<double>("shareDiameterWithin").push_back(g->shareDiameterWithin);
        groups.Num<double>("meanLengthDeviation").push_back(g->meanLengthDeviation);
        groups.Num<double>("sdLengthDeviation").push_back(g->sdLengthDeviation);
        groups.Num<double>("shareLengthWithin").push_back(g->shareLengthWithin);
        calDia.push_back(g->lastDiameterCalibration);
        calLen.push_back(g->lastLengthCalibration);
        // A column of whole numbers has no NaN, so the days are stored as double: 12 days become
        // 12.0 and a missing calibration NaN, which stays distinct from 0 days.
        const auto days = [](const std::optional<int>& d) { return d ? double(*d) : std::nan(""); };
        groups.Num<double>("daysSinceDiameterCalibration").push_back(days(g->daysSinceDiameterCalibration));
        groups.Num<double>("daysSinceLengthCalibration").push_back(days(g->daysSinceLengthCalibration));
        groups.Num<bool>("calibratedAfterControls").push_back(g->calibratedAfterControls);
        // The same count by which the fleet table sorts its groups first.
        groups.Num<int32_t>("markedClasses").push_back(g->MarkedClasses());
        const THqcProfileCheck& p = g->profile;
        groups.Num<int32_t>("profileStems").push_back(p.stems);
        groups.Num<double>("meanPredictedSd").push_back(p.meanPredicted);
        groups.Num<double>("meanMeasuredSd").push_back(p.meanMeasured);
        groups.Num<double>("sdRatio").push_back(p.ratio);
        groups.Num<double>("sdCorrelation").push_back(p.correlation);
        groups.Num<double>("sdCorrelationLow").push_back(p.correlationInterval.low);
        groups.Num<double>("sdCorrelationHigh").push_back(p.correlationInterval.high);
        // Runs the same loop over both lists, diameters first. The pairs hold pointers to the
        // lists, so no classes are copied.
        for (const auto& [measure, list] : {std::pair{TClassMeasure::Diameter, &g->diameterClasses},
                                            std::pair{TClassMeasure::Length, &g->lengthClasses}})
            for (const THqcClass& c : *list) {
                // Repeats the value of the key column in groups, the empty one for the overall
                // figures included, so the two tables can be joined on it.
                classGroup.push_back(g == &r.overall ? std::string() : g->key);
                classMeasure.push_back(measure == TClassMeasure::Diameter ? "diameter" : "length");
                // The index alone is ambiguous: 9 is the class from 18 cm among diameters but from
                // 9 m among lengths. Read it together with the measure column, or use the label.
                classes.Num<int32_t>("class").push_back(c.index);
                classLabel.push_back(ClassLabel(c, measure));
                classes.Num<int32_t>("points").push_back(c.deviation.n);
                classes.Num<double>("mean").push_back(c.deviation.mean);
                classes.Num<double>("sd").push_back(c.deviation.sd);
                classes.Num<double>("low").push_back(c.deviation.low);
                classes.Num<double>("high").push_back(c.deviation.high);
                classes.Num<bool>("marked").push_back(c.marked);
                // NaN keeps an unmarked class apart from a marked one whose correction is 0, which
                // is why this column is double although corrections are whole numbers.
                classes.Num<double>("correction").push_back(c.marked ? double(c.correction) : std::nan(""));
            }
    }
    // The columns are turned into Python objects only now, after all rows have been pushed.
    py::dict out;
    out["stems"] = stems.Dict();
    out["points"] = points.Dict();
    out["groups"] = groups.Dict();
    out["classes"] = classes.Dict();
    return out;
}
