#include "cli/CalcJson.h"

#include "analysis/Workspace.h"
#include "cli/WorkspaceJson.h"

namespace {

void WriteSeries(TJsonWriter& json, const TChartSeries& series) {
    json.BeginObject();
    json.Field("title", series.Title);
    json.Field("legendTitle", series.LegendTitle);
    json.ArrayField("points", series.points, [&](const TSeriesPoint& p) {
        json.BeginObject();
        json.Field("x", p.x);
        json.Field("y", p.y);
        json.Field("label", p.label);
        json.EndObject();
    });
    json.EndObject();
}

}  // namespace

void WriteCalcFields(TJsonWriter& json, const TWorkspace& ws) {
    const std::pair<const char*, const TStringGrid*> grids[] = {{"sgData", &ws.sgData},
                                                                {"sgAntStam", &ws.sgAntStam},
                                                                {"sgMeanStemVol", &ws.sgMeanStemVol},
                                                                {"sgNoOfStmsPerMachine", &ws.sgNoOfStmsPerMachine},
                                                                {"sgKeyFigure", &ws.sgKeyFigure}};
    for (const auto& [name, grid] : grids) {
        json.Key(name);
        WriteGrid(json, *grid);
    }

    json.Key("series");
    json.BeginObject();
    for (const auto& name : kSeriesNames) {
        json.Key(name);
        WriteSeries(json, ws.series.at(name));
    }
    json.EndObject();

    json.Key("charts");
    json.BeginObject();
    for (const auto& name : kChartNames) {
        const auto it = ws.charts.find(name);
        const TChartTitles titles = it != ws.charts.end() ? it->second : TChartTitles{};
        json.Key(name);
        json.BeginObject();
        json.Field("title", titles.Title);
        json.Field("bottomAxisTitle", titles.BottomAxisTitle);
        json.EndObject();
    }
    json.EndObject();

    json.Field("Memo2", ws.Memo2);
}
