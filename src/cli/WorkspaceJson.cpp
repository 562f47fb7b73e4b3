/*
 * Writes the state of a workspace as one JSON document. PrintWorkspaceResult opens the outer
 * object and passes the same streaming writer to each part in turn, so the order of the calls is
 * the order of the keys. Each part must close whatever it opens, because the next one goes on
 * writing at that point.
 */
#include "cli/WorkspaceJson.h"

#include "analysis/OutputCatalogue.h"
#include "analysis/Workspace.h"
#include "cli/CalcJson.h"
#include "cli/CommandOutput.h"
#include "cli/HprDataJson.h"
#include "cli/KindCommand.h"

namespace {

// The group list as the window's two lists show it: by key (hidden) or by text.
void WriteCheckList(TJsonWriter& json, const std::vector<TGroup>& groups, std::string TGroup::* shown) {
    json.BeginArray();
    for (const TGroup& group : groups) {
        json.BeginObject();
        // The member pointer selects the text, so both lists come from the same groups: entry i of
        // either one is the same group with the same tick.
        json.Field("text", group.*shown);
        json.Field("checked", group.ticked);
        json.EndObject();
    }
    json.EndArray();
}

void WriteEnabled(TJsonWriter& json, bool enabled) {
    json.BeginObject();
    json.Field("enabled", enabled);
    json.EndObject();
}

}  // namespace

void WriteGrid(TJsonWriter& json, const TStringGrid& grid) {
    json.BeginObject();
    json.Field("ColCount", grid.ColCount());
    json.Field("RowCount", grid.RowCount());
    json.Key("rows");
    json.BeginArray();
    const int last = grid.LastUsedRow();
    // The bound is inclusive, and a negative one leaves the array empty. RowCount can therefore be
    // larger than the number of rows written.
    for (int r = 0; r <= last; ++r) json.Value(grid.Row(r));
    json.EndArray();
    json.EndObject();
}

void WriteWorkspaceFields(TJsonWriter& json, const TWorkspace& ws) {
    json.Field("Memo1", ws.Memo1);
    json.Key("CheckListBoxMachine");
    WriteCheckList(json, ws.groups, &TGroup::key);
    json.Key("CheckListBoxMachineName");
    WriteCheckList(json, ws.groups, &TGroup::text);
    json.Field("strListMchnKey", ws.GroupKeys());
    for (const TGridDecl& grid : Outputs().grids) {
        // Only grids with the Browser source belong here. The catalogue's name serves both as the
        // JSON key and to look up the grid.
        if (grid.source != TOutputSource::Browser) continue;
        json.Key(grid.name);
        WriteGrid(json, ws.Grid(grid.name));
    }
    json.Key("UpDown1");
    json.BeginObject();
    json.Field("position", ws.UpDown1.position);
    json.Field("max", ws.UpDown1.max);
    json.EndObject();
    json.Key("bttnCalculate");
    WriteEnabled(json, ws.bttnCalculateEnabled);
    json.Key("bttnReset");
    WriteEnabled(json, ws.bttnResetEnabled);
    json.Key("RadioGroup1");
    json.BeginObject();
    json.Field("enabled", ws.RadioGroup1Enabled);
    // Written as the enumerator's number, so reordering TGrouping would change the output.
    json.Field("itemIndex", static_cast<int>(ws.grouping));
    json.EndObject();
    json.Field("flagChangeGrouping", ws.flagChangeGrouping);
    json.Field("openSummary", ws.openSummary);
    json.ArrayField("fileAccount", ws.fileAccount, [&](const TFileAccount& a) {
        json.BeginObject();
        json.Field("file", a.file);
        json.Field("read", a.read);
        json.Field("stemsRead", a.stemsRead);
        json.Field("withAverage", a.withAverage);
        json.Field("firstOnly", a.firstOnly);
        json.Field("withoutProfile", a.withoutProfile);
        json.Field("felledSkipped", a.felledSkipped);
        json.Field("deliveredBefore", a.deliveredBefore);
        json.Field("analysedOnFirst", a.analysedOnFirst);
        json.Field("note", a.note);
        json.EndObject();
    });
}

int PrintWorkspaceResult(std::ostream& out, std::ostream& err, const TWorkspace& ws,
                         const std::vector<TUserMessage>& messages, bool includeStems, bool withCalcFields) {
    TJsonWriter json;
    json.BeginObject();
    json.Key("hprData");
    // The calculation is only lent to the writer; the pointer is null while the workspace holds
    // none.
    WriteHprData(json, ws.hprData, includeStems, ws.lastCalc.get());
    WriteMessagesAndError(json, messages, ws.lastError);
    WriteWorkspaceFields(json, ws);
    if (withCalcFields) WriteCalcFields(json, ws);
    WriteKindFields(json, ws, includeStems);
    // The outer object is still open when the writer is handed over. The fields above are written
    // after an error too, and lastError is passed on again for the exit status.
    return EndDocument(json, out, err, ws.lastError);
}
