#include "cli/CalcJson.h"

#include "analysis/OutputCatalogue.h"
#include "analysis/Workspace.h"
#include "cli/WorkspaceJson.h"

namespace {

void WriteSeries(TJsonWriter& json, const TChartSeries& series) {
    json.BeginObject();
    json.Field("title", series.Title());
    json.Field("legendTitle", series.LegendTitle());
    json.ArrayField("points", series.Points(), [&](const TSeriesPoint& p) {
        json.BeginObject();
        json.Field("x", p.x);
        json.Field("y", p.y);
        json.Field("label", p.label);
        json.EndObject();
    });
    json.EndObject();
}

}  // namespace

void WriteChartFields(TJsonWriter& json, const TWorkspace& ws, const std::function<bool(TOutputSource)>& wanted) {
    const TOutputCatalogue& outputs = Outputs();
    const auto shown = [&](TOutputSource source) { return wanted(source) && ws.Shows(source); };
    json.Key("series");
    json.BeginObject();
    for (const TSeriesDecl& series : ws.SeriesDecls()) {
        if (!shown(outputs.SourceOf(series))) continue;
        json.Key(series.name);
        WriteSeries(json, ws.Series(series.name));
    }
    json.EndObject();

    json.Key("charts");
    json.BeginObject();
    for (const TChartDecl& chart : outputs.charts) {
        if (!shown(chart.source)) continue;
        const auto it = ws.charts.find(chart.name);
        const TChartTitles titles = it != ws.charts.end() ? it->second : TChartTitles{};
        json.Key(chart.name);
        json.BeginObject();
        json.Field("title", titles.Title);
        json.Field("bottomAxisTitle", titles.BottomAxisTitle);
        json.EndObject();
    }
    json.EndObject();
}

void WriteCalcFields(TJsonWriter& json, const TWorkspace& ws) {
    const TOutputCatalogue& outputs = Outputs();
    for (const TGridDecl& grid : outputs.grids) {
        if (grid.source != TOutputSource::Calculation) continue;
        json.Key(grid.name);
        WriteGrid(json, ws.Grid(grid.name));
    }

    WriteChartFields(json, ws, [](TOutputSource) { return true; });

    for (const TMemoDecl& memo : outputs.memos)
        if (memo.source == TOutputSource::Calculation) json.Field(memo.name, ws.Memo(memo.name));
}
