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
#include "_fold.h"
#include "analysis/CalcResult.h"
#include "analysis/Calculation.h"
#include "analysis/FileKinds.h"
#include "analysis/OutputCatalogue.h"
#include "analysis/Stat.h"
#include "analysis/Workspace.h"
#include "cli/CalcSelection.h"
#include "cli/KindCommand.h"
#include "cli/WorkspaceArgs.h"
#include "hpr/DatesAndRounding.h"
#include "hpr/HprData.h"
#include "hpr/ProductionText.h"
#include "hpr/Utf8.h"

namespace py = pybind11;

// Empty until the module's initialisation creates the exception class, so nothing may raise it
// earlier.
py::object HprError;

void RefuseNulByte(const std::string& text, const char* what) {
    if (text.find('\0') == std::string::npos) return;
    throw py::value_error(std::string(what) + " holds a NUL byte: " + PrintableText(text));
}

namespace {

// ---- the workspace: open, calculate, control measurements -------------------------

py::dict Grid(const TStringGrid& grid) {
    py::list rows;
    // The last used row is included and the rows after it are left out, so "rows" can be shorter
    // than "RowCount".
    for (int r = 0; r <= grid.LastUsedRow(); ++r) rows.append(py::cast(grid.Row(r)));
    py::dict g;
    g["ColCount"] = grid.ColCount();
    g["RowCount"] = grid.RowCount();
    g["rows"] = rows;
    return g;
}

// Splits the points into three parallel columns: index i of x, y and label belongs to the same
// point.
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
    // Series and charts also need the workspace to show the source, while grids and memos are
    // given on a matching source alone.
    for (const TSeriesDecl& s : ws.SeriesDecls())
        if (outputs.SourceOf(s) == source && ws.Shows(source)) series[s.name.c_str()] = Series(ws.Series(s.name));
    for (const TChartDecl& c : outputs.charts) {
        if (c.source != source || !ws.Shows(source)) continue;
        const auto it = ws.charts.find(c.name);
        // A chart whose titles were never set still gets its entry, with default titles, so a
        // caller finds each chart of a shown source by name.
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
    // Dereferenced without a test: the caller must have checked that a calculation has run.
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
    // The numeric columns are all declared before the first row, which fixes their order ahead of
    // the text columns; the Num calls in the loop then find the existing vectors.
    c.Declare<bool>("fromFirst");
    c.Declare<bool>("accepted");
    // Each call of Text adds the name to the column order, so it is called once per column and the
    // reference kept. The references stay valid because a std::map does not move its elements.
    auto& species = c.Text("trsl");
    auto& status = c.Text("Status");
    auto& machKey = c.Text("machKey");
    auto& groupKey = c.Text("groupKey");
    auto& harvDate = c.Text("harvDate");
    auto& creationDate = c.Text("creationDate");
    const double nan = std::nan("");
    // Stem i and result row i belong together, and the shorter of the two lists ends the table.
    for (size_t i = 0; i < d.stem.size() && i < r.stems.size(); ++i) {
        const TStem& st = d.stem[i];
        const TStemRow& row = r.stems[i];
        // This comparison relies on the order of TStemStage: a stage declared after Selected also
        // counts as selected, whereas measured is one exact stage.
        const bool selected = row.stage >= TStemStage::Selected;
        const bool measured = row.stage == TStemStage::Measured;
        // An unlisted row takes its key from the stem itself instead of from the result row.
        c.Num<int32_t>("stemKey").push_back(row.stage == TStemStage::Unlisted ? static_cast<int32_t>(st.stemKey)
                                                                               : row.stemKey);
        c.Num<int32_t>("dbh").push_back(st.dbh);
        // An integer column has no NaN, so a stem that was not selected shows 0 here; the double
        // columns below use NaN for the same case.
        c.Num<int32_t>("FlatTriangleAreaSumLength").push_back(selected ? row.sumLength : 0);
        // A species group outside the definitions leaves both classes at 0 and the species name
        // empty.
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
            // The conversion throws on a date it cannot read, before anything is assigned: the
            // stem then keeps its row, with year, isoYear and week 0 and an empty label.
            const double created = XMLTimeStamp2DateTime(st.creationDate.str());
            year = YearOf(created);
            isoYear = IsoWeekYearOf(created);
            week = WeekOf(created);
            label = WeekLabel(created);
        } catch (const std::exception&) {
        }
        // The key follows the grouping in force, week label or machine key, and is both looked up
        // among the groups and given out as "groupKey". When grouping per week, an unreadable date
        // gives an empty key.
        const std::string key = perWeek ? label : st.machKey.str();
        c.Num<int32_t>("group").push_back(FindGroup(ws.groups, key));
        c.Num<int32_t>("year").push_back(year);
        c.Num<int32_t>("isoYear").push_back(isoYear);
        c.Num<int32_t>("week").push_back(week);
        c.Num<int32_t>("stage").push_back(static_cast<int32_t>(row.stage));
        c.Num<double>("m3sub").push_back(st.m3sub);
        c.Num<double>("FlatTriangleArea").push_back(selected ? row.flatTriangleArea : nan);
        // The reference and limit are worked out again from the stem's own values with the factor
        // and intercept passed in; they reach the table for measured stems only.
        const TStemMeasures ms = StemMeasures(st.dbh, st.FlatTriangleArea, st.SumLength, factor, intercept);
        c.Num<double>("TriangleAreaPerCm").push_back(measured ? row.triangleAreaPerCm : nan);
        c.Num<double>("PredDiamStdDevAud").push_back(measured ? row.predDiamStdDevAud : nan);
        c.Num<double>("PredDiamStdDevReference").push_back(measured ? ms.PredDiamStdDevReference : nan);
        c.Num<double>("PredDiamStdDevLimit").push_back(measured ? ms.PredDiamStdDevLimit : nan);
        c.Num<bool>("fromFirst").push_back(row.fromFirst);
        c.Num<bool>("accepted").push_back(row.status == TStemStatus::Acceptable);
        // Every column gets exactly one value per pass, also where the value is unknown; a skipped
        // push would shift the later rows of that column against the others.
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
    // The list is at least kFixedGroupSeries long, and longer when there are more fits. With two
    // fits and a larger kFixedGroupSeries, the first two entries are numbers and the rest NaN.
    std::vector<double> v;
    for (size_t m = 0; m < std::max<size_t>(kFixedGroupSeries, r.fits.size()); ++m)
        v.push_back(m < r.fits.size() ? (a ? r.fits[m].a : r.fits[m].b) : std::nan(""));
    return Array(v);
}

// Runs the workspace as hprtrevald-cli would with `args` (its options and
// files): "open", "calc" (open, then "Run calculation") or a file kind's
// command ("hqc").
py::dict RunWorkspace(const std::vector<std::string>& args, const std::string& command) {
    // Checked before parsing, so that no path is cut short at a NUL byte on its way to the file
    // system.
    for (const std::string& arg : args) RefuseNulByte(arg, "an argument");
    TWorkspaceArgs parsed;
    TSelectionArgs selection;
    std::string usage;
    const std::vector<std::string> none;
    if (!ParseWorkspaceArgs(args, command == "calc" ? kSelectionOptions : none, parsed, usage) ||
        (command == "calc" && !ParseSelection(parsed, selection, usage)))
        throw py::value_error(usage);
    // Null when the command belongs to no file kind; the check of the files' kind and the kind's
    // tables are then passed over.
    const TKindCommandDecl* kind = FindKindCommand(command);
    if (kind) usage = FileOfOtherKind(parsed, kind->kind);
    if (!usage.empty()) throw py::value_error(usage);

    // Declared before the workspace that refers to it, so it is destroyed after it; its collected
    // messages are read once the run is over.
    TCollectingUserInterface ui;
    TWorkspace ws(ui);
    bool selectionApplied = true;
    {
        // Nothing in this block may touch a Python object, since other Python threads run
        // meanwhile. The lock is taken again at the closing brace, before the results are built.
        py::gil_scoped_release release;
        ApplySettings(ws, parsed);
        // The calculation needs opens that succeeded, a selection that could be applied and an
        // enabled button; if one is lacking, the run goes on to report what the workspace holds.
        if (RunOpenClicks(ws, parsed) && command == "calc") {
            selectionApplied = ApplySelection(ws, selection, usage);
            if (selectionApplied && ws.bttnCalculateEnabled) ws.bttnCalculateClick();
        }
    }
    // A refused selection is only noted inside the block and raised here, with the GIL held again.
    if (!selectionApplied) throw py::value_error(usage);

    py::dict out;
    py::list messages;
    for (const TUserMessage& m : ui.messages) messages.append(py::make_tuple(m.kind, m.text));
    out["messages"] = messages;
    out["error"] = ws.lastError.empty() ? py::object(py::none()) : py::object(py::str(ws.lastError));
    out["Memo1"] = ws.Memo1;
    if (command == "calc") {
        AddOutputs(out, ws, TOutputSource::Calculation);
        // "stems" and "sums" are present only after a calculation without error, so a caller must
        // test for them; "tables" is added for "calc" in either case.
        if (ws.lastCalc && !ws.lastCalc->error) {
            // Factor and intercept are read from the same edit fields of the workspace, for the
            // reference and limit columns of MeasureRows.
            const TCalcSettings s = ReadCalcSettings(ws.lbledtMaxDBH, ws.edtUpperLimitFactor, ws.edtUpperLimitIntercept);
            out["stems"] = MeasureRows(ws, s.factor.Get(), s.intercept.Get());
            out["sums"] = SumsDict(ws.lastCalc->sums, ws.GroupSeriesCount());
            out["sums"]["trendA"] = TrendCoefficients(*ws.lastCalc, true);
            out["sums"]["trendB"] = TrendCoefficients(*ws.lastCalc, false);
        }
        out["tables"] = CalcTables(ws);
    } else if (kind) {
        // A file kind that has a command must also name its output source, which is dereferenced
        // here.
        AddOutputs(out, ws, *FileKind(kind->kind).outputs);
        out["tables"] = KindTables(kind->kind, ws);
    }
    py::list groups;
    for (const TGroup& group : ws.groups) groups.append(py::make_tuple(group.key, group.text));
    out["groups"] = groups;
    return out;
}

// The stage numbers come from the same enum as the "stage" column of MeasureRows, so Python can
// compare the two without numbers of its own.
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
    // Derived from ValueError, so Python code that catches ValueError catches this one too.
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
