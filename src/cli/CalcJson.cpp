/*
 * Writes a workspace's results as fields of a JSON object that the caller has opened and must
 * close. WriteCalcFields puts out the calculation's grids, then the season table, then the series
 * and charts through WriteChartFields, and the memos last. The order within grids, charts and
 * memos is that of the output catalogue, while the series follow the workspace's own declarations.
 */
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

// The key is written in both cases, so a reader finds the same fields each time and can tell a
// missing value (null) from a real zero.
void OptionalField(TJsonWriter& json, const char* name, const std::optional<double>& value) {
    json.Key(name);
    if (value)
        json.Value(*value);
    else
        json.Null();
}

void WriteSeason(TJsonWriter& json, const TSeasonOverview& season) {
    json.BeginObject();
    json.Key("weeks");
    json.BeginArray();
    // Labels are matched to weeks by index, so weekLabels must have at least as many entries as
    // weeks.
    for (size_t w = 0; w < season.weeks.size(); ++w) {
        json.BeginObject();
        json.Field("isoYear", season.weeks[w].isoYear);
        json.Field("week", season.weeks[w].week);
        json.Field("label", season.weekLabels[w]);
        json.EndObject();
    }
    json.EndArray();
    json.ArrayField("rows", season.rows, [&](const TSeasonRow& row) {
        json.BeginObject();
        json.Field("name", row.name);
        OptionalField(json, "keyFigure", row.keyFigure);
        json.ArrayField("cells", row.cells, [&](const TSeasonCell& cell) {
            // An empty cell is written as null rather than left out, which keeps each cell's
            // position in the array the same as in row.cells.
            if (cell.Empty()) {
                json.Null();
                return;
            }
            json.BeginObject();
            json.Field("stems", cell.stems);
            json.Field("volume", cell.volume);
            json.Field("acceptedVolume", cell.acceptedVolume);
            OptionalField(json, "share", cell.share);
            OptionalField(json, "keyFigure", cell.keyFigure);
            OptionalField(json, "meanSd", cell.meanSd);
            json.EndObject();
        });
        json.EndObject();
    });
    json.EndObject();
}

}  // namespace

void WriteChartFields(TJsonWriter& json, const TWorkspace& ws, const std::function<bool(TOutputSource)>& wanted) {
    const TOutputCatalogue& outputs = Outputs();
    // A source must pass both the caller's choice and the workspace's own; Shows is not asked
    // about a source the caller has refused.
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
        // A chart without stored titles is still written, with default ones, so its key does not
        // depend on the workspace's content. The lookup uses find because operator[] would insert
        // and cannot be used on a const map.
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
    json.Key("season");
    WriteSeason(json, ws.season);

    // Accepting every source leaves the choice to ws.Shows alone. Series and charts can therefore
    // come from other sources than the calculation, unlike the grids above and the memos below.
    WriteChartFields(json, ws, [](TOutputSource) { return true; });

    for (const TMemoDecl& memo : outputs.memos)
        if (memo.source == TOutputSource::Calculation) json.Field(memo.name, ws.Memo(memo.name));
}
