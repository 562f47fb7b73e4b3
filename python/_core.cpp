// hprtrevald._core: the core for Python. Reading, opening and calculating run
// without the GIL, so threads read in parallel; the results come back as
// columns (numpy arrays and lists) that the package turns into DataFrames.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <cstdint>
#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Columns.h"
#include "Module.h"
#include "Tables.h"
#include "analysis/CalcResult.h"
#include "analysis/FileKinds.h"
#include "analysis/Calculation.h"
#include "kinds/hqc/ControlMeasurements.h"
#include "kinds/hqc/HqcPresenter.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/Stat.h"
#include "analysis/Workspace.h"
#include "cli/CalcSelection.h"
#include "cli/KindCommand.h"
#include "cli/WorkspaceArgs.h"
#include "_fold.h"
#include "hpr/ProductionText.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/HprData.h"
#include "hpr/Utf8.h"

namespace py = pybind11;

py::object HprError;

void RefuseNulByte(const std::string& text, const char* what) {
    if (text.find('\0') == std::string::npos) return;
    throw py::value_error(std::string(what) + " holds a NUL byte: " + PrintableText(text));
}

namespace {

// ---- the workspace: open, calculate, control measurements -------------------------

py::dict Grid(const TStringGrid& grid) {
    py::list rows;
    for (int r = 0; r <= grid.LastUsedRow(); ++r) rows.append(py::cast(grid.Row(r)));
    py::dict g;
    g["ColCount"] = grid.ColCount();
    g["RowCount"] = grid.RowCount();
    g["rows"] = rows;
    return g;
}

py::dict Series(const TChartSeries& series) {
    std::vector<double> x, y;
    std::vector<std::string> label;
    for (const TSeriesPoint& p : series.Points()) {
        x.push_back(p.x);
        y.push_back(p.y);
        label.push_back(p.label);
    }
    py::dict s;
    s["title"] = series.Title();
    s["legendTitle"] = series.LegendTitle();
    s["x"] = Array(x);
    s["y"] = Array(y);
    s["label"] = label;
    return s;
}

// The outputs of one source the workspace shows, in the catalogue's order.
void AddOutputs(py::dict& out, const TWorkspace& ws, TOutputSource source) {
    const TOutputCatalogue& outputs = Outputs();
    py::dict grids, series, charts, memos;
    for (const TGridDecl& g : outputs.grids)
        if (g.source == source) grids[g.name.c_str()] = Grid(ws.Grid(g.name));
    for (const TSeriesDecl& s : ws.SeriesDecls())
        if (outputs.SourceOf(s) == source && ws.Shows(source)) series[s.name.c_str()] = Series(ws.Series(s.name));
    for (const TChartDecl& c : outputs.charts) {
        if (c.source != source || !ws.Shows(source)) continue;
        const auto it = ws.charts.find(c.name);
        const TChartTitles titles = it != ws.charts.end() ? it->second : TChartTitles{};
        py::dict t;
        t["title"] = titles.Title;
        t["bottomAxisTitle"] = titles.BottomAxisTitle;
        charts[c.name.c_str()] = t;
    }
    for (const TMemoDecl& m : outputs.memos)
        if (m.source == source) memos[m.name.c_str()] = ws.Memo(m.name);
    out["grids"] = grids;
    out["series"] = series;
    out["charts"] = charts;
    out["memos"] = memos;
}

// One row per stem, in the order of the raw-data grid: the numbers behind
// its cells and the classes the calculation put the stem in.
py::dict MeasureRows(const TWorkspace& ws, double factor, double intercept) {
    const TCalcResult& r = *ws.lastCalc;
    const THprData& d = ws.hprData;
    const bool perWeek = ws.PerWeek();
    TColumns c;
    for (const char* name : {"stemKey", "dbh", "FlatTriangleAreaSumLength", "selectionClass", "chartClass",
                             "group", "year", "isoYear", "week", "stage"})
        c.Declare<int32_t>(name);
    for (const char* name : {"m3sub", "FlatTriangleArea", "TriangleAreaPerCm", "PredDiamStdDevAud",
                             "PredDiamStdDevReference", "PredDiamStdDevLimit"})
        c.Declare<double>(name);
    c.Declare<bool>("fromFirst");
    c.Declare<bool>("accepted");
    auto& species = c.Text("trsl");
    auto& status = c.Text("Status");
    auto& machKey = c.Text("machKey");
    auto& groupKey = c.Text("groupKey");
    auto& harvDate = c.Text("harvDate");
    auto& creationDate = c.Text("creationDate");
    const double nan = std::nan("");
    for (size_t i = 0; i < d.stem.size() && i < r.stems.size(); ++i) {
        const TStem& st = d.stem[i];
        const TStemRow& row = r.stems[i];
        const bool selected = row.stage >= TStemStage::Selected;
        const bool measured = row.stage == TStemStage::Measured;
        c.Num<int32_t>("stemKey").push_back(row.stage == TStemStage::Unlisted ? static_cast<int32_t>(st.stemKey)
                                                                               : row.stemKey);
        c.Num<int32_t>("dbh").push_back(st.dbh);
        c.Num<int32_t>("FlatTriangleAreaSumLength").push_back(selected ? row.sumLength : 0);
        int selection = 0, chart = 0;
        std::string name;
        if (row.speciesGroup >= 0 && static_cast<size_t>(row.speciesGroup) < d.spGrDef.size()) {
            const TSpGrDef& g = d.spGrDef[static_cast<size_t>(row.speciesGroup)];
            const TSpeciesClasses classes = SpeciesClasses(g, ws.speciesLists);
            selection = classes.selection;
            chart = classes.chart;
            name = g.spGrName;
        }
        c.Num<int32_t>("selectionClass").push_back(selection);
        c.Num<int32_t>("chartClass").push_back(chart);
        int year = 0, isoYear = 0, week = 0;
        std::string label;
        try {
            const double created = XMLTimeStamp2DateTime(st.creationDate.str());
            year = YearOf(created);
            isoYear = IsoWeekYearOf(created);
            week = WeekOf(created);
            label = WeekLabel(created);
        } catch (const std::exception&) {
        }
        const std::string key = perWeek ? label : st.machKey.str();
        c.Num<int32_t>("group").push_back(FindGroup(ws.groups, key));
        c.Num<int32_t>("year").push_back(year);
        c.Num<int32_t>("isoYear").push_back(isoYear);
        c.Num<int32_t>("week").push_back(week);
        c.Num<int32_t>("stage").push_back(static_cast<int32_t>(row.stage));
        c.Num<double>("m3sub").push_back(st.m3sub);
        c.Num<double>("FlatTriangleArea").push_back(selected ? row.flatTriangleArea : nan);
        const TStemMeasures ms = StemMeasures(st.dbh, st.FlatTriangleArea, st.SumLength, factor, intercept);
        c.Num<double>("TriangleAreaPerCm").push_back(measured ? row.triangleAreaPerCm : nan);
        c.Num<double>("PredDiamStdDevAud").push_back(measured ? row.predDiamStdDevAud : nan);
        c.Num<double>("PredDiamStdDevReference").push_back(measured ? ms.PredDiamStdDevReference : nan);
        c.Num<double>("PredDiamStdDevLimit").push_back(measured ? ms.PredDiamStdDevLimit : nan);
        c.Num<bool>("fromFirst").push_back(row.fromFirst);
        c.Num<bool>("accepted").push_back(row.status == TStemStatus::Acceptable);
        species.push_back(name);
        status.push_back(StatusText(row.status));
        machKey.push_back(st.machKey);
        groupKey.push_back(key);
        harvDate.push_back(st.harvDate);
        creationDate.push_back(st.creationDate);
    }
    return c.Dict();
}

// The trend lines' a (or b) per group, as the presenter shows them.
py::array_t<double> TrendCoefficients(const TCalcResult& r, bool a) {
    std::vector<double> v;
    for (size_t m = 0; m < std::max<size_t>(kFixedGroupSeries, r.fits.size()); ++m)
        v.push_back(m < r.fits.size() ? (a ? r.fits[m].a : r.fits[m].b) : std::nan(""));
    return Array(v);
}

py::dict HqcTables(const TWorkspace& ws) {
    const THqcResult& r = ws.hqcResult;
    TColumns stems;
    stems.Declare<int64_t>("stemKey");
    auto& machine = stems.Text("machine");
    auto& group = stems.Text("group");
    auto& species = stems.Text("species");
    auto& harvDate = stems.Text("harvDate");
    stems.Declare<int32_t>("dbh");
    for (const char* n : {"logs", "points", "notMeasured", "unmatched", "SumLength"}) stems.Declare<int32_t>(n);
    for (const char* n : {"meanDiameterDeviation", "measuredSd", "meanLengthDeviation", "FlatTriangleArea",
                          "predictedSd"})
        stems.Declare<double>(n);
    TColumns points;
    points.Declare<int64_t>("stemKey");
    for (const char* n : {"logKey", "position"}) points.Declare<int32_t>(n);
    for (const char* n : {"machine", "operator", "deviation"}) points.Declare<double>(n);
    for (const THqcStemResult& s : r.stems) {
        stems.Num<int64_t>("stemKey").push_back(s.stemKey);
        machine.push_back(s.machineIndex < ws.hqcData.machines.size() ? ws.hqcData.machines[s.machineIndex].machineKey
                                                                      : std::string());
        group.push_back(s.groupKey);
        species.push_back(s.speciesGroup);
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
    std::vector<const THqcFigures*> all;
    for (const THqcFigures& g : r.groups) all.push_back(&g);
    all.push_back(&r.overall);
    for (const THqcFigures* g : all) {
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
        const auto days = [](const std::optional<int>& d) { return d ? double(*d) : std::nan(""); };
        groups.Num<double>("daysSinceDiameterCalibration").push_back(days(g->daysSinceDiameterCalibration));
        groups.Num<double>("daysSinceLengthCalibration").push_back(days(g->daysSinceLengthCalibration));
        groups.Num<bool>("calibratedAfterControls").push_back(g->calibratedAfterControls);
        groups.Num<int32_t>("markedClasses").push_back(g->MarkedClasses());
        const THqcProfileCheck& p = g->profile;
        groups.Num<int32_t>("profileStems").push_back(p.stems);
        groups.Num<double>("meanPredictedSd").push_back(p.meanPredicted);
        groups.Num<double>("meanMeasuredSd").push_back(p.meanMeasured);
        groups.Num<double>("sdRatio").push_back(p.ratio);
        groups.Num<double>("sdCorrelation").push_back(p.correlation);
        groups.Num<double>("sdCorrelationLow").push_back(p.correlationInterval.low);
        groups.Num<double>("sdCorrelationHigh").push_back(p.correlationInterval.high);
        for (const auto& [measure, list] : {std::pair{TClassMeasure::Diameter, &g->diameterClasses},
                                            std::pair{TClassMeasure::Length, &g->lengthClasses}})
            for (const THqcClass& c : *list) {
                classGroup.push_back(g == &r.overall ? std::string() : g->key);
                classMeasure.push_back(measure == TClassMeasure::Diameter ? "diameter" : "length");
                classes.Num<int32_t>("class").push_back(c.index);
                classLabel.push_back(ClassLabel(c, measure));
                classes.Num<int32_t>("points").push_back(c.deviation.n);
                classes.Num<double>("mean").push_back(c.deviation.mean);
                classes.Num<double>("sd").push_back(c.deviation.sd);
                classes.Num<double>("low").push_back(c.deviation.low);
                classes.Num<double>("high").push_back(c.deviation.high);
                classes.Num<bool>("marked").push_back(c.marked);
                classes.Num<double>("correction").push_back(c.marked ? double(c.correction) : std::nan(""));
            }
    }
    py::dict out;
    out["stems"] = stems.Dict();
    out["points"] = points.Dict();
    out["groups"] = groups.Dict();
    out["classes"] = classes.Dict();
    return out;
}

// Runs the workspace as hprtrevald-cli would with `args` (its options and
// files): "open", "calc" (open, then "Run calculation") or "hqc".
py::dict RunWorkspace(const std::vector<std::string>& args, const std::string& command) {
    for (const std::string& arg : args) RefuseNulByte(arg, "an argument");
    TWorkspaceArgs parsed;
    TSelectionArgs selection;
    std::string usage;
    const std::vector<std::string> none;
    if (!ParseWorkspaceArgs(args, command == "calc" ? kSelectionOptions : none, parsed, usage) ||
        (command == "calc" && !ParseSelection(parsed, selection, usage)))
        throw py::value_error(usage);
    const TKindCommandDecl* kind = FindKindCommand(command);
    if (kind) usage = FileOfOtherKind(parsed, kind->kind);
    if (!usage.empty()) throw py::value_error(usage);

    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    bool selectionApplied = true;
    {
        py::gil_scoped_release release;
        ApplySettings(ws, parsed);
        if (RunOpenClicks(ws, parsed) && command == "calc") {
            selectionApplied = ApplySelection(ws, selection, usage);
            if (selectionApplied && ws.bttnCalculateEnabled) ws.bttnCalculateClick();
        }
    }
    if (!selectionApplied) throw py::value_error(usage);

    py::dict out;
    py::list messages;
    for (const TUserMessage& m : ui.messages) messages.append(py::make_tuple(m.kind, m.text));
    out["messages"] = messages;
    out["error"] = ws.lastError.empty() ? py::object(py::none()) : py::object(py::str(ws.lastError));
    out["Memo1"] = ws.Memo1;
    if (command == "calc") {
        AddOutputs(out, ws, TOutputSource::Calculation);
        if (ws.lastCalc && !ws.lastCalc->error) {
            const TCalcSettings s = ReadCalcSettings(ws.lbledtMaxDBH, ws.edtUpperLimitFactor, ws.edtUpperLimitIntercept);
            out["stems"] = MeasureRows(ws, s.factor.Get(), s.intercept.Get());
            out["sums"] = SumsDict(ws.lastCalc->sums, ws.GroupSeriesCount());
            out["sums"]["trendA"] = TrendCoefficients(*ws.lastCalc, true);
            out["sums"]["trendB"] = TrendCoefficients(*ws.lastCalc, false);
        }
        out["tables"] = CalcTables(ws);
    } else if (command == "hqc") {
        AddOutputs(out, ws, TOutputSource::ControlMeasurements);
        out["tables"] = HqcTables(ws);
    }
    py::list groups;
    for (const TGroup& group : ws.groups) groups.append(py::make_tuple(group.key, group.text));
    out["groups"] = groups;
    return out;
}

py::dict Constants() {
    py::dict d;
    d["maxTrslg"] = maxTrslg;
    d["maxDiaCl"] = maxDiaCl;
    d["maxVolCl"] = maxVolCl;
    d["ChartMinNo"] = ChartMinNo;
    d["stageMeasured"] = static_cast<int>(TStemStage::Measured);
    d["stageSelected"] = static_cast<int>(TStemStage::Selected);
    return d;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "hprTrevald's core: reading production files, the calculation and its outputs";
    HprError = py::reinterpret_borrow<py::object>(
        PyErr_NewExceptionWithDoc("hprtrevald.HprError", "A production or control file that cannot be read.",
                                  PyExc_ValueError, nullptr));
    m.attr("HprError") = HprError;
    m.def("read_file", &ReadFile, py::arg("path"), py::arg("include_felled") = false,
          py::arg("args") = std::vector<std::string>{});
    m.def("run_workspace", &RunWorkspace, py::arg("args"), py::arg("command"));
    RegisterFold(m);
    m.attr("constants") = Constants();
}
